// Stage loading and the helpers that insert what a stage declares.
//
// For the director and the level editor it builds the stage object from the stage module, its
// data file (with the game mode's overrides) and its locations file. For the level system it
// inserts the data file's entities and invalid path ranges and the selected hero, and tells
// whether enemies are still alive; stage scripts use it to insert backgrounds, defend points,
// towers on their holders and extra heroes; boss scripts and the wave system to kill what is
// left. It also reads and writes entity fields by property path, evaluates data files in their
// sandbox and writes stage data files for the editor. It keeps no state of its own.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "all/entity.h"
#include "all/stage.h"
#include "lib/zcore/value.h"

struct Store;
namespace zcore {
struct DataEnv;
}

namespace level_utils {

// Queue an entity for insertion or removal at the start of the next tick.
void queue_insert(Store* store, const EntityPtr& e);
void queue_remove(Store* store, const EntityPtr& e);

// The value at a property path of an entity ("render.sprites[1].name"); nothing (logged)
// when the path leads nowhere.
std::optional<zcore::Value> eval_get_prop(Entity& e, std::string_view path);
// Stores a value at a property path; false (logged) when the path or the value does not fit.
bool eval_set_prop(Entity& e, std::string_view path, const zcore::Value& value);

// The stage object of `name` with its data and locations, or nullptr when the stage module
// cannot be set up. The data and locations are always those of `store->level_name`; a data
// file that is there but cannot be read is listed as "data" in the stage's `load_failures`
// (a stage without one is no failure).
StagePtr load_level(Store* store, const std::string& name);

// Loads the level model of a battle start in its order: the grid, the paths (with the
// visible area) and the wave table of store->level_name and store->level_mode. A file that
// is missing or cannot be read leaves its model empty (never another stage's); paths without
// a path that has nodes fail as "paths", and a wave table that sends creeps on a path the
// stage lacks fails as "waves". The failures are logged, listed in the stage object's
// `load_failures` (after the ones of its making) and returned.
std::vector<std::string> load_battle_model(Store* store);

// Whether the entity database holds a template of that name.
bool template_exists(std::string_view name);

// The templates the battle's stage uses and the registry lacks, sorted: the wave table's
// creeps, the data file's entities and the selected hero.
std::vector<std::string> missing_templates(Store* store);

// What a stage that cannot be played says: "stage level97: its waves could not be loaded"
// (the failures joined by ", ").
std::string failures_text(const std::string& stage_name, const std::vector<std::string>& failures);

// A data file evaluated in the stage sandbox (the constants, v, r, V, zm, fts, math).
struct EvalResult {
  std::optional<zcore::Value> data;
  std::string error;
};
EvalResult eval_file(const std::string& filename);
// That sandbox, for other readers of stage content (the stage tools' sources).
const zcore::DataEnv& stage_data_env();
// The stage data file of store->level_name with the overrides of store->level_mode applied,
// or nothing; *failed tells a file that is there but cannot be read (or is not a table) from
// a stage that has none.
std::optional<zcore::Value> load_data(Store* store, bool* failed = nullptr);
// Applies the overrides of a game mode to a data table, recording the replaced values in
// `_before_ov` (NULL for keys the base lacked).
void apply_mode_overrides(const zcore::Value& data, int mode);
// Puts the base values back from `_before_ov` (the editor, before saving).
void restore_mode_overrides(const zcore::Value& data);
// The locations file of store->level_name, adjusted (holders raised by 4, exits by id), or
// nothing.
std::optional<StageLocations> load_locations(Store* store);
// The same from an evaluated locations record.
StageLocations locations_from_value(const zcore::Value& v);
// Writes the stage data file (development builds only).
bool save_data(const zcore::Value& data, const std::string& name);
// The text save_data writes.
std::string data_text(const zcore::Value& data);

// Creates and queues the entities of an entity list.
void insert_entities(Store* store, const zcore::Value& items, bool store_back_references = false);
// Adds each {path_id, from, to, flags} to the paths.
void insert_invalid_path_ranges(Store* store, const zcore::Value& ranges);
// Queues a defend-point decal at each exit.
void insert_defend_points(Store* store, const std::vector<StageExit>* points, int style);
// Queues a tower or holder at each holder: templates[holder id], else "tower_holder".
void insert_holders(Store* store, const std::vector<StageHolder>* holders,
                    const std::map<std::string, std::string>* templates = nullptr);
// Creates and queues a tower or holder; nullptr when the template does not exist.
EntityPtr insert_tower(Store* store, std::string_view template_name, std::string_view style,
                       zcore::Point pos, zcore::Point rally_pos, std::optional<double> spent,
                       const zcore::Value& holder_id);
// Queues a background picture at the field's centre.
EntityPtr insert_background(Store* store, const std::string& name, std::optional<double> z = {},
                            std::optional<double> sort_y = {},
                            std::optional<double> quad_trim = {});
// Creates and queues a hero: `name`, else the selected hero, else the default hero (then the
// main hero with the save slot's experience and skills); nullptr when none is inserted.
EntityPtr insert_hero(Store* store, std::optional<std::string> name = {},
                      std::optional<zcore::Point> pos = {});

// Entities of the table with that template name and editor tag (each optional), in id order.
std::vector<EntityPtr> list_entities(const std::map<int, EntityPtr>& t,
                                     std::optional<std::string> template_name = {},
                                     std::optional<double> tag = {});

struct AliveEnemies {
  bool alive = false;
  int in_play = 0;
  int pending = 0;
};
AliveEnemies has_alive_enemies(Store* store,
                               const std::vector<std::string>& excluded_templates = {});
// Kills every enemy but bosses (minibosses included) and stops what makes more.
void kill_all_enemies(Store* store, bool discard_gold = false, bool keep_spawners = false);

// The frame of a background picture as it was loaded and as inset by `quad_trim` pixels
// (negative shrinks): the first two trim values decrease by it and the last two increase by
// twice it; the source rectangle (x, y, w, h) changes the same way.
struct FrameRects {
  std::array<int, 4> trim{};
  std::array<int, 4> f_quad{};
  friend bool operator==(const FrameRects&, const FrameRects&) = default;
};
FrameRects inset_frame(const FrameRects& as_loaded, double quad_trim);

// An atlas frame record as the image database holds it: its rectangles, changed in place, and
// how to rebuild its quad from them. `identity` tells one loaded record from another.
struct AtlasFrameAccess {
  const void* identity = nullptr;
  std::array<int, 4>* trim = nullptr;
  std::array<int, 4>* f_quad = nullptr;
  std::function<void()> rebuild_quad;
};
// Finds the frame record of a picture (nothing when no loaded atlas has it). By default the
// image database's; tests install their own (an empty function restores the default).
using AtlasFrameLookup = std::function<std::optional<AtlasFrameAccess>(const std::string& name)>;
void set_atlas_frame_lookup(AtlasFrameLookup lookup);
// Insets the frame of a picture by `quad_trim`, always from the frame as it was loaded: a
// second battle start (a restart) on the same loaded atlas gives the same frame, not one
// inset twice. False when the picture has no frame.
bool apply_background_trim(const std::string& name, double quad_trim);

}  // namespace level_utils
