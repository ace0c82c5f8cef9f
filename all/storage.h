// The one door to the player's saved data: the settings record, the global record (one per
// installation) and the three save slots, each a whole table in a file of its own in the save
// directory.
//
// A load returns the file layer's cached table for that file: every caller that loads the same
// file gets the same table, changes it in place and saves it back at the moment of the change.
// Loading a slot validates and repairs it. Saves and deletions send signals on the bus
// (SGN_SETTINGS_SAVED, SGN_SLOT_SAVED, SGN_SLOT_DELETED, SGN_SLOT_CHANGED), whose listeners run
// before the operation returns.
//
// Nothing the player saved is destroyed by the game itself: a slot file that cannot be read, or
// that lacks a part every slot needs, is moved aside under a numbered name beside it
// ("slot_1.damaged-1.tbl") before the slot counts as absent.
//
// The shell reaches it through its settings hook: with
//   shell::main.settings_store = &storage_settings_store();
// the first settings load starts storage over the framework's save directory (PhysicsFS's
// write directory for the save identity), and the frame loop's update of the hook runs
// storage.update(dt). The director's start runs
// storage.import_plist(storage.config().older_plist_path) once per launch. Tests start it
// over a folder of their own: storage.init(std::make_shared<storage_io::DirectoryFileSystem>(dir)).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "all/storage_io_generic.h"
#include "lib/zcore/value.h"

// What storage needs to know about the build and this game's rules. The defaults are this
// build's values; tests and the start-up code change them.
struct StorageConfig {
  std::string game;            // VH_GAME
  std::string platform;        // VH_PLATFORM
  std::string version_string;  // the version record's `string`, stamped on every slot save
  std::string bundle_id;       // the version record's `bundle_id`
  // The one data-file extension of the save files.
  std::string extension = ".tbl";
  // Names the file layer (the features table's `storage_io`); empty: the generic layer.
  std::string storage_io;

  // Game settings read by the slot queries, restore and import.
  int last_level = 22;
  int max_stars = 110;
  int endless_levels_count = 2;
  std::vector<double> hero_xp_thresholds = {1300,  5300,  11300, 19300, 31800,
                                            46800, 64300, 88300, 115300};
  bool hero_xp_ephemeral = false;

  // Where the older phone edition left its save (Android): "/data/data/" + bundle id +
  // "/files/.Defaults.plist". A setting, so tests point it at fixtures.
  std::string older_plist_path;
  // The install folder of the first game's older desktop edition (its .NET-format slots).
  std::string older_dotnet_dir;
  // The older edition's leaderboard ids of the endless scores, per endless stage (81, 82) and
  // difficulty (1 to 3).
  std::array<std::array<std::string, 3>, 2> older_endless_leaderboards = {{
      {"grp.endless_81_casual", "grp.endless_81_normal", "grp.endless_81_veteran"},
      {"grp.endless_82_casual", "grp.endless_82_normal", "grp.endless_82_veteran"},
  }};

  // The seconds since the epoch (the settings' timestamp).
  std::function<double()> now;
  // The property-list text of the platform's user-defaults store (iOS builds only): absent here.
  std::function<std::optional<std::string>()> user_defaults_reader;
  // The older-slot parser of the first game's desktop edition: a slot record from the bytes of
  // one older slot file, or nil and an error text. Absent in this build.
  std::function<std::pair<zcore::Value, std::string>(std::string_view bytes)> dotnet_slot_parser;

  // The values of this build.
  static StorageConfig defaults();
};

struct SlotStats {
  double progress = 0;
  int heroic = 0;
  int iron = 0;
};

class Storage {
 public:
  static constexpr const char* SETTINGS_FILE = "settings";
  static constexpr const char* GLOBAL_FILE = "global";
  static constexpr const char* SLOT_FILE_FMT = "slot_%d";
  static const std::vector<std::string> SETTINGS_PARAMS;
  static const std::vector<std::string> SLOT_MANDATORY_KEYS;

  // Starts afresh over the given save directory: new caches, no active slot, the file layer
  // named by `config.storage_io`.
  void init(std::shared_ptr<storage_io::SaveFileSystem> files,
            StorageConfig config = StorageConfig::defaults());
  StorageConfig& config() { return config_; }
  storage_io::FileLayer* layer() { return layer_.get(); }

  // A file layer that the features table may name (the platform services register theirs).
  using LayerFactory = std::function<std::unique_ptr<storage_io::FileLayer>(
      std::shared_ptr<storage_io::SaveFileSystem>)>;
  static void register_layer(const std::string& name, LayerFactory factory);

  // ---- records
  zcore::Value load_settings();
  bool save_settings(const zcore::Value& record, bool should_sync = false);
  zcore::Value load_global();
  bool save_global(const zcore::Value& record, bool should_sync = false);
  // The validated and repaired slot, or nil.
  zcore::Value load_slot(std::optional<int> idx = std::nullopt, bool force = false);
  // Stamps `version_string` and writes the slot. False when no index is known or the write fails.
  bool save_slot(const zcore::Value& record, std::optional<int> idx = std::nullopt,
                 bool should_sync = false);
  // While one is alive, the slot saves of a step that saves several times (a battle's outcome:
  // each award, then the rewards) are held and the slot is written once, when the outermost
  // scope ends, with the last record given and a sync if any save asked for one. A save of
  // another slot writes the held one first, and so does a load of the held slot that would not
  // give the held record; a deletion drops it. The step's saves return true; a failed write at
  // the end is logged as any failed save.
  class HeldSlotSaves {
   public:
    explicit HeldSlotSaves(Storage& s);
    ~HeldSlotSaves();
    HeldSlotSaves(const HeldSlotSaves&) = delete;
    HeldSlotSaves& operator=(const HeldSlotSaves&) = delete;

   private:
    Storage& storage_;
  };
  bool delete_slot(std::optional<int> idx);
  zcore::Value new_slot(int idx);
  zcore::Value create_slot(int idx);
  void set_active_slot(std::optional<int> idx);
  std::optional<int> active_slot_idx;
  std::string get_settings_name() const;
  bool is_busy() const;
  void update(double dt);

  // ---- files
  zcore::Value load_record_file(const std::string& name, bool force_load = false);
  bool write_record_file(const std::string& name, const zcore::Value& table, bool commit = false);
  bool remove(const std::string& name, bool commit = false);
  // Moves slot idx's file aside under a numbered name beside it that says why
  // ("slot_1.replaced-1.tbl"), as a damaged slot is kept, and logs it; the new name, or nullopt
  // when there is no such file or it could not be moved.
  std::optional<std::string> keep_slot_aside(int idx, const std::string& why);
  // Writes `record` as slot idx in one atomic write (as save_slot). A slot file already there is
  // first copied beside it under a numbered name ("slot_1.replaced-1.tbl"), so the replaced
  // progress is kept. False (logged) when the copy or the write fails: the slot file then holds
  // what it held.
  bool replace_slot(const zcore::Value& record, int idx, bool should_sync = false);
  std::string serialize_slot_text(const zcore::Value& table) const;
  // The value a save text describes, or nil; nothing is cached. nullopt stands for no text.
  zcore::Value deserialize_slot_text(std::optional<std::string_view> text) const;

  // ---- slot queries and restore
  std::string get_slot_name(int idx) const;
  double get_slot_progress(const zcore::Value& slot) const;
  SlotStats get_slot_stats(const zcore::Value& slot) const;
  double get_challenge_progress(const zcore::Value& slot) const;
  zcore::Value get_best_slot(const zcore::Value& a, const zcore::Value& b) const;
  // A new slot built from a restore record, not saved; nil when the record is not valid. Fields
  // of the wrong type are refused one by one with a logged error.
  zcore::Value restore_slot(const zcore::Value& record);
  // The restore service's JSON answer as a record; nullopt when it is not readable JSON.
  static std::optional<zcore::Value> read_restore_json(std::string_view text);

  // ---- older saves
  void import_plist(const std::string& file);
  bool patch_applied(const zcore::Value& global, const std::string& file);
  void import_dotnet(const std::string& dir);

 private:
  storage_io::LoadResult load_record(const std::string& name, bool force);
  void keep_damaged(const std::string& name, const char* what);
  std::string slot_file(int idx) const;
  const zcore::Value& slot_template();
  bool ready() const;
  bool write_slot(const zcore::Value& record, int idx, bool should_sync);
  void write_held_slot();

  StorageConfig config_ = StorageConfig::defaults();
  std::shared_ptr<storage_io::SaveFileSystem> files_;
  std::unique_ptr<storage_io::FileLayer> layer_;
  zcore::Value template_;
  bool template_loaded_ = false;
  // The slot save held by the open HeldSlotSaves scopes.
  struct HeldSave {
    zcore::Value record;
    int idx = 0;
    bool should_sync = false;
  };
  int hold_depth_ = 0;
  std::optional<HeldSave> held_;
};

extern Storage storage;

namespace shell {
class SettingsStore;
}
// The shell's settings hook served by storage (see above).
shell::SettingsStore& storage_settings_store();
