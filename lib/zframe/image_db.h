// zframe::image_db: every frame of the texture atlases and the page images that hold them.
//
// Atlases come in groups (one frame catalogue and its pages) loaded at a reference scale and
// counted per group key ("%s-%.6f" of name and scale), so a group that two screens share stays
// loaded until both released it. `s` gives a frame's record by name, `i` a page (or run-time
// image) by key. Queued loading decodes pages on up to eight worker threads while the main
// loop keeps drawing; images and canvases are made on the main loop only. Main loop only.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/graphics.h"
#include "platform/thread.h"

namespace zframe {

// A frame of an atlas catalogue, completed by the database. Shared: a name and its aliases
// give the very same record.
struct AtlasFrame {
  std::array<int, 2> size{};
  std::array<int, 4> trim{};  // left, top, right, bottom
  std::string a_name;
  std::array<int, 2> a_size{};
  std::array<int, 4> f_quad{};  // x, y, w, h
  std::vector<std::string> alias;
  bool defer = false;
  // Added by the database.
  std::string group;
  platform::Quad quad;
  std::string atlas;
  double ref_scale = 1.0;

  // Shrinks the stored rectangle by `px` on every side (a stage insets its background frame).
  void inset(int px);
};
using AtlasFramePtr = std::shared_ptr<AtlasFrame>;

struct ImageRef {
  platform::TexturePtr image;
  int width = 0;
  int height = 0;
};

// A page key: the file name without a final ".png", ".jpg", ".pkm", ".astc" and ".dds", each
// removed in that order from the end.
std::string page_key(const std::string& file_name);
// "%s-%.6f" of a group name and scale.
std::string group_key(const std::string& name, double ref_scale);

class ImageDb {
 public:
  static constexpr int _MAX_THREADS = 8;

  void queue_load_atlas(double ref_scale, const std::string& path, const std::string& name);
  // One step of the queued loading; true when every queued group is in.
  bool queue_load_done();
  void load_atlas(double ref_scale, const std::string& path, const std::string& name);
  // A group's catalogue only, counted like a loaded group: its frames resolve by name with
  // their sizes, and its pages wait as deferred pages until something draws from them. What
  // runs battles without drawing needs no graphics context.
  void load_catalogue(double ref_scale, const std::string& path, const std::string& name);
  // Registers a group's frames and deferred pages; the page files still to load, or nothing.
  std::optional<std::vector<std::string>> preload_atlas(double ref_scale, const std::string& path,
                                                        const std::string& name);
  void unload_atlas(const std::string& name, double ref_scale = 1.0);
  void purge_atlas();
  // A group queued for its catalogue only: its frames are registered with the queue, its pages
  // held back until `load_pages` names what is drawn. A held page that is drawn anyway is
  // read then, with a warning (the screen's list missed it). A later plain load of the group
  // reads the pages still held.
  void queue_load_catalogue(double ref_scale, const std::string& path, const std::string& name);
  // Reads the held pages of a group, and its deferred ones, on which a frame `wanted` accepts
  // lies (on the workers, before it returns); the number read. Without active graphics they
  // stay deferred.
  int load_pages(const std::string& name, double ref_scale,
                 const std::function<bool(const std::string& frame)>& wanted);

  struct LoadedFile {
    std::string key;
    platform::TexturePtr image;
    int width = 0, height = 0;
  };
  std::optional<LoadedFile> load_image_file(const std::string& fn, const std::string& path);

  void add_image(const std::string& name, platform::TexturePtr image, const std::string& group,
                 double scale = 1.0);
  void remove_image(const std::string& name);

  std::optional<ImageRef> i(const std::optional<std::string>& name, bool optional = false);
  // The page if it is read; nothing for a page still waiting (deferred or held), which this
  // does not read, and for an unknown one, which it does not report.
  std::optional<ImageRef> i_if_read(const std::string& name) const;
  AtlasFramePtr s(const std::optional<std::string>& name, bool optional = false);

  std::string get_short_stats() const;
  std::string get_stats() const;
  // Loads every page image and catalogue of whole folders (no groups, no counts).
  void load(double ref_scale = 1.0, std::vector<std::string> custom_paths = {"images/ipad"});

  // Back to the state of a fresh process (tests).
  void reset();

  // A stamp that changes whenever the frames change (and at frames_changed): a list of frames
  // looked up once and kept elsewhere is good while it was filled under the present stamp.
  // Stamps come from one counter for the process, so a reset database never repeats one.
  uint64_t frames_stamp() const { return frames_stamp_; }
  void frames_changed();

  // State.
  struct ImageEntry {
    platform::TexturePtr image;  // null for a deferred (or failed deferred) page
    int width = 0, height = 0;
    bool deferred = false;
    std::string file, folder;  // of a deferred page
    bool held = false;         // of a catalogue queued alone: its first draw is warned of
  };
  struct QueuedGroup {
    double ref_scale;
    std::string path, name;
    bool catalogue_only = false;
  };
  struct Job {
    std::string file, folder;  // an empty file means "QUIT"
  };
  struct Result {
    enum class Kind { Ok, Error, Done } kind = Kind::Done;
    std::string key, file, reason;
    platform::ImageDataPtr pixels;
    platform::CompressedImageDataPtr compressed;
    int width = 0, height = 0;
  };
  struct Worker {
    std::unique_ptr<platform::Thread> thread;
    platform::ChannelPtr<Job> in;
    platform::ChannelPtr<Result> out;
    std::vector<std::string> files;  // the page files handed to it (statistics and tests)
    ~Worker();
  };

  std::unordered_map<std::string, AtlasFramePtr> db_atlas;
  std::map<std::string, ImageEntry> db_images;
  std::map<std::string, int> atlas_uses;
  std::deque<QueuedGroup> load_queue;
  std::deque<std::pair<std::string, std::string>> image_name_queue;
  std::vector<std::unique_ptr<Worker>> threads;
  int last_thread_used = 1;
  std::optional<double> queue_load_start_time;
  std::set<std::string> missing_images;
  std::set<std::string> missing_sprites;
  bool use_canvas = true;
  // Pages read because they were drawn while still deferred or held, since the start.
  int pages_read_on_draw = 0;
  uint64_t frames_stamp_ = next_frames_stamp();
  static uint64_t next_frames_stamp();

  // How many workers each pump run started, newest last (tests and statistics).
  std::vector<int> runs_started_workers;
  // Tests may pretend the graphics are inactive (the game in the background).
  std::optional<bool> graphics_active_override;

 private:
  bool graphics_active() const;
  void make_page_image(Result& r);
  platform::TexturePtr image_from_compressed(const platform::CompressedImageData& data,
                                             const std::string& what);
  void start_workers();
  // Every group's own records by name, and the order groups were registered in, so that a
  // name two loaded groups hold falls back to the other group when one is unloaded.
  std::map<std::string, std::map<std::string, AtlasFramePtr>> group_frames_;
  std::map<std::string, uint64_t> group_order_;
  uint64_t registrations_ = 0;
  // The held pages of a group (page key -> file), and the group's folder.
  std::vector<std::pair<std::string, std::string>> held_pages(const std::string& group_key);
};

extern ImageDb image_db;

}  // namespace zframe
