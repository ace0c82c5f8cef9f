// sound_db: the game's one sound object.
//
// It reads the sound definitions of the sound folder ("settings", "sounds", "groups" and
// "extra", table-literal files), loads sound groups (the audio sources of their files) on
// loader threads, counts the uses of groups and files, and plays sounds by id. Callers queue
// play and stop requests; once per frame `update` applies the stops, reclaims finished
// sources and starts the requests that are due, within each source group's limit.
// Main loop only, except the loader threads, which only make audio sources.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "lib/zcore/co.h"
#include "lib/zcore/value.h"
#include "platform/audio.h"

namespace sound {

// One sound id's definition; also the defaults of each play request.
struct SoundDefinition {
  std::vector<std::string> files;
  std::optional<std::string> source_group;
  std::string mode;  // "sequence", "random", "concurrent"; else the first file
  std::optional<double> gain;
  std::optional<std::pair<double, double>> gain_range;  // {min, max}
  bool loop = false;
  std::optional<double> delay;
  std::optional<double> chance;
  std::optional<int> every;
  std::optional<double> ignore;
  bool ref_counted = false;
  bool interruptible = false;
  bool stream = false;
  std::optional<double> seek;

  // Reads the fields of a definition table; unknown fields are ignored.
  static SoundDefinition from_value(const zcore::Value& v);
};

// Fields of a play request that override the definition for that request only.
struct SoundOptions {
  std::optional<std::vector<std::string>> files;
  std::optional<std::string> source_group;
  std::optional<std::string> mode;
  std::optional<double> gain;
  std::optional<std::pair<double, double>> gain_range;
  std::optional<bool> loop;
  std::optional<double> delay;
  std::optional<double> chance;
  std::optional<int> every;
  std::optional<double> ignore;
  std::optional<bool> ref_counted;
  std::optional<bool> interruptible;
  std::optional<double> seek;

  static SoundOptions from_value(const zcore::Value& v);
  SoundDefinition apply_to(const SoundDefinition& def) const;
};

struct SoundGroup {
  std::vector<std::string> files;
  std::vector<std::string> sounds;
  bool stream = false;
  bool keep = false;
};

struct SourceGroup {
  int max_sources = 1;
};

struct ActiveEntry {
  std::string id;
  std::shared_ptr<platform::audio::Source> source;
  double ref_vol = 1.0;
};

struct SoundExtra {
  double last_play_ts = 0.0;
  int every_counter = 0;
  int sequence = 1;  // 1-based position in `files`
};

struct SoundRequest {
  std::string id;
  SoundDefinition options;  // the definition with the request's options written over it
  double qts = 0.0;
};

struct StopRequest {
  std::optional<std::string> id;
  std::optional<std::string> gid;
};

class SoundDb {
 public:
  // Starts afresh from the sound folder; false (logged) when a definition file is missing or
  // does not yield a table. Stops and forgets everything loaded before.
  bool init(const std::string& path);
  // Back to the state before init (tests).
  void reset();

  void queue_load_group(const std::string& name);
  // One step of the queued loading; true when nothing is left to load.
  bool queue_load_done();
  // Loads one group; with `yielding` it suspends between polling rounds (the pump runs it).
  zcore::Co<void> load_group(std::string name, bool yielding);
  // Loads one group at once on the calling thread.
  void load_group_now(const std::string& name);
  void unload_group(const std::string& name);

  void queue(const std::string& id, const SoundOptions* options = nullptr);
  void queue(const std::string& id, const SoundOptions& options) { queue(id, &options); }
  void stop(const std::string& id);
  void stop_group(const std::string& gid);
  void stop_all();
  void pause();
  void resume();
  bool sound_is_playing(const std::string& id);

  void set_main_gain_fx(double gain);
  void set_main_gain_music(double gain);
  void set_groups_gains(const std::map<std::string, double>& gains);

  // The per-frame step, dt in seconds of frame time.
  void update(double dt);

  // Internal steps, public for tests.
  void play(SoundRequest& request);
  void _play(const SoundRequest& request,
             std::vector<std::shared_ptr<platform::audio::Source>>& pool);
  void _stop_sources(const StopRequest& req);
  std::shared_ptr<platform::audio::Source> get_or_create_source(
      std::vector<std::shared_ptr<platform::audio::Source>>& pool);

  // State (the module's fields).
  std::string path, files_path;
  bool initialized = false;
  std::map<std::string, SoundDefinition> sounds;
  std::map<std::string, std::shared_ptr<SoundGroup>> groups;
  // Looked up by name at every play (the walks over them do not depend on their order).
  std::unordered_map<std::string, SourceGroup> source_groups;
  std::unordered_map<std::string, std::vector<ActiveEntry>> active_sources;
  std::unordered_map<std::string, double> group_gains;
  std::unordered_map<std::string, std::vector<std::shared_ptr<platform::audio::Source>>> sources;
  std::map<std::string, int> source_uses;
  std::map<std::string, int> sounds_uses;
  std::unordered_map<std::string, SoundExtra> sound_extras;
  std::unordered_map<std::string, int> ref_counters;
  double ts = 0.0;
  bool paused = false;
  std::optional<std::string> global_source_mode;
  std::vector<SoundRequest> request_queue;
  std::vector<StopRequest> stop_queue;
  std::vector<std::string> load_queue;
  std::optional<std::string> load_queue_current;
  int groups_total = 0;
  int groups_done = 0;
  double group_progress = 0.0;
  double progress = 0.0;

  static constexpr int _MAX_THREADS = 8;

 private:
  struct FileEntry {
    std::string name;
    bool stream = false;
  };
  std::vector<FileEntry> group_file_list(const SoundGroup& g) const;
  void release_file(const std::string& file);
  zcore::Co<void> loader_;
};

// The effect groups that `set_main_gain_fx` sets.
const std::vector<std::string>& fx_source_groups();

}  // namespace sound

extern sound::SoundDb sound_db;
