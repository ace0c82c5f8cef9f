// The stage object: what a stage module makes for one battle start (`store.level`), with the
// stage's locations, the stage data file and the fields its hooks and the level system set.
//
// A stage module is C++ code: a subclass of Stage registered under the stage's name
// ("level01") by the game's list of stage modules (GameModule::register_stages). A stage
// without a module is played from its data and location files alone, as a plain Stage.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/co.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"

struct Store;
struct Entity;

// A build site of the locations file.
struct StageHolder {
  std::string id;  // a whole number written as text, sometimes zero-padded ("04")
  std::string style;
  std::string type;
  zcore::Point pos;
  zcore::Point rally_pos;
};

// A defend point. Exits of a locations file carry `id`; those made by defend-point entities
// of a stage data file carry `exit_id`.
struct StageExit {
  std::string id;
  std::optional<int> exit_id;
  zcore::Point pos;
};

// Where the wave flag of a path is shown: the entrance of path n is the one whose `path_id` is
// n (a locations file lists them by path index, so its entry n gets path_id n when it gives
// none). A stage may leave paths without one: their waves show no flag.
struct StageEntrance {
  zcore::Point pos;
  double r = 0;               // direction toward the edge, radians from +x
  std::optional<double> len;  // the farthest the flag may move out
  std::optional<int> path_id;
};

struct StageSpawner {
  std::string id;
  zcore::Point pos;
  zcore::Point dest_pos;
};

struct StageLocations {
  std::vector<StageHolder> holders;
  std::vector<StageExit> exits;
  std::vector<StageEntrance> entrances;
  std::vector<StageSpawner> spawners;
  // The holder heights were adjusted (every load adjusts its own fresh record once).
  bool _patched_y = false;

  // The entrance of path `pi`, or null when the path has none. Every reader of the entrances
  // asks this, never a list position: flags may skip a path.
  const StageEntrance* entrance_of_path(int pi) const {
    for (const StageEntrance& e : entrances) {
      if (e.path_id == pi) return &e;
    }
    return nullptr;
  }
  // Adds an entrance, keeping the list ordered by path (a later one of the same path after).
  void add_entrance(StageEntrance e) {
    auto at =
        std::upper_bound(entrances.begin(), entrances.end(), e.path_id.value_or(0),
                         [](int pi, const StageEntrance& x) { return pi < x.path_id.value_or(0); });
    entrances.insert(at, std::move(e));
  }
  // Adds an exit, keeping the list ordered by `exit_id`: the first exit is the hero's default
  // starting point.
  void add_exit(StageExit e) {
    auto at =
        std::upper_bound(exits.begin(), exits.end(), e.exit_id.value_or(0),
                         [](int id, const StageExit& x) { return id < x.exit_id.value_or(0); });
    exits.insert(at, std::move(e));
  }
};

struct PanExtension {
  double top = 0;
  double bottom = 0;
};

// Holder number to its neighbours: right, up, left, down (each a holder number or none).
using NavMeshRow = std::array<std::optional<int>, 4>;
using NavMesh = std::map<int, NavMeshRow>;

struct Stage {
  virtual ~Stage() = default;

  // Hooks, all in tick time. `init` runs when the level system starts the battle (after the
  // grid, the paths and the waves are loaded, before the templates are patched); `load` runs
  // after the templates are patched and the data file's entities are queued.
  virtual void init(Store* store) {}
  virtual void load(Store* store) {}
  // The stage's script, resumed once per tick by the level system. A stage without one
  // returns an empty routine (not valid) and counts as complete at once.
  virtual zcore::Co<void> update(Store* store) { return {}; }
  // Whether the power of a HUD mode ("POWER_1") may be cast at a point its own rule refuses;
  // asked during the player's tap. No stage of this build allows more.
  virtual bool fn_can_power(Store* store, std::string_view gui_mode, zcore::Point p) {
    return false;
  }

  std::string name;

  // Static fields (a stage data file replaces them).
  std::vector<std::string> required_textures;
  std::vector<std::string> required_sounds;
  std::optional<bool> locked_hero;
  // Entry i for power button i; a missing entry of a non-empty list keeps its button locked.
  std::optional<std::vector<bool>> locked_powers;
  std::optional<std::vector<std::string>> locked_towers;
  std::optional<int> max_upgrade_level;
  std::optional<zcore::Point> custom_spawn_pos;
  std::optional<PanExtension> pan_extension;
  std::optional<int> show_comic_idx;
  std::optional<NavMesh> nav_mesh;
  // The templates the stage's script makes by name (its set pieces and closing scenes). A stage
  // that lists them has the pages of the stage sets (go_stages_...) read like the unit pages:
  // only those on which its data or these templates draw. Without the list every set page is.
  std::optional<std::vector<std::string>> scripted_templates;

  // Per-mode rules set by `init` (and `update`).
  bool show_next_wave_balloon = false;
  bool manual_hero_insertion = false;

  // A challenge's restrictions, copied on by the level system.
  std::optional<int> tower_count;
  std::optional<int> upgrade_level;
  std::optional<std::vector<std::string>> locked_items;
  std::optional<std::string> forced_hero;
  std::optional<int> forced_hero_level;
  std::optional<int> forced_hero_skills_level;

  // The stage data file with the mode's overrides applied (nil when the stage has none).
  zcore::Value data;
  StageLocations locations;

  // The controller of the moon on the stages that have one (its `moon_controller` component
  // says whether the moon is up); null elsewhere.
  std::shared_ptr<Entity> moon_controller;
  // The villain of the last campaign stage, set where it stands at the final boss's home and
  // kept after its death (its `id` and last `pos` aim the boss's first, harmless volley at its
  // remains); null on every other stage and mode.
  std::shared_ptr<Entity> guy;

  // The level system's: the running script, and whether it has ended.
  zcore::Co<void> co;
  bool run_complete = false;
  // The parts of the stage that could not be loaded ("module", "data" when it was made;
  // "grid", "paths", "waves" at the last battle start). A stage with any is never played.
  std::vector<std::string> load_failures;
  // When the wait for graveyards began (has_alive_enemies).
  std::optional<double> _graveyards_check_ts;
};

using StagePtr = std::shared_ptr<Stage>;

namespace stage_modules {

// Makes the stage object of a module; may throw (a module that cannot be set up).
using Factory = std::function<StagePtr()>;

// Registers the module of a stage name (again: the factory given replaces the one before).
void add(std::string name, Factory factory);
// The factory of a stage name, or nothing.
const Factory* find(std::string_view name);
// Drops a registration (tests).
void remove(std::string_view name);
// Every registered stage name, sorted.
std::vector<std::string> names();

}  // namespace stage_modules
