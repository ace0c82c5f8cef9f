/*
 * Builds a stage from its files and fills a store with the entities that stand on it. load_level
 * makes the stage object and lays data and locations over it, load_battle_model fills the global
 * grid, path and wave databases, and the insert functions create entities, adjust them and hand
 * them to queue_insert. The file names come from store->level_name, so that must be set before
 * loading, and the paths must be loaded before path ranges are inserted. The remaining code counts
 * or kills enemies and keeps the registry of stage factories that load_level consults.
 */
#include "all/level_utils.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/game.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_text.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "all/wave_db.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/dump.h"
#include "lib/zcore/log.h"
#include "lib/zframe/battle_time.h"
#include "lib/zframe/image_db.h"

namespace level_utils {

namespace {

using zcore::Point;
using zcore::Value;

// A hero standing at y shows its body and health bar up to this far above it, and its width
// this far either side.
constexpr double kHeroTopMargin = 80;
constexpr double kHeroSideMargin = 30;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("level_utils");
  return l;
}

// Takes both {x = 5, y = 7} and {5, 7}, choosing the form for each coordinate by itself. One
// missing coordinate becomes 0, so {x = 5} reads as (5, 0); with neither a number there is no
// point at all.
std::optional<Point> read_point(const Value& v) {
  if (!v.is_table()) return std::nullopt;
  const Value& x = v["x"].is_nil() ? v[1] : v["x"];
  const Value& y = v["y"].is_nil() ? v[2] : v["y"];
  if (!x.is_number() && !y.is_number()) return std::nullopt;
  return Point{x.number_or(0), y.number_or(0)};
}

// Number and text ids end up in one form, so a holder with id 3 and one with id "3" find the same
// entry in the template map of insert_holders.
std::string id_text(const Value& v) {
  if (v.is_string()) return v.as_string();
  if (v.is_number()) return level_files::number_text(v.as_number());
  return "";
}

std::vector<std::string> string_list(const Value& v) {
  std::vector<std::string> out;
  for (int i = 1; i <= v.length(); ++i) {
    // Entries that are not text are dropped and the rest close up, so positions in the result may
    // differ from those in the data.
    if (v[i].is_string()) out.push_back(v[i].as_string());
  }
  return out;
}

using utils::first_sprite;

// Fills a name pattern with one number field ("build_terrain_%04i").
void fill_sprite_style(Entity& e, int style) {
  Sprite* s = first_sprite(e);
  // A name without a pattern is left as it is, which also makes a second call on a filled name
  // harmless. With style 2, "build_terrain_%04i" becomes "build_terrain_0002".
  if (!s || s->name.find('%') == std::string::npos) return;
  if (auto filled = zcore::checked_sprintf(s->name, style)) {
    s->name = *filled;
  } else {
    log().error("sprite name %s of %s takes no style number", s->name, e.template_name);
  }
}

// The templates that stage rules name by their template name.
bool is_template(const Entity& e, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), e.template_name) != names.end();
}

// Sets a flag named by text where the entity has such a field (templates of other content
// may declare it); entities without it are left alone.
void set_flag_if_present(Entity& e, std::string_view field) {
  std::string err;
  refl::Cursor c = refl::resolve(refl::cursor(&e), field, &err);
  if (c) c.ops->set(c.ptr, Value(true), &err);
}

NavMesh read_nav_mesh(const Value& v) {
  NavMesh mesh;
  if (!v.is_table()) return mesh;
  v.as_table()->for_each([&](const Value& k, const Value& row) {
    // Rows under a key that is not an integer, or that are not tables, are left out without a
    // message.
    if (!k.is_integer() || !row.is_table()) return;
    NavMeshRow r;
    for (int i = 1; i <= 4; ++i) {
      const Value& n = row[i];
      // An integer is taken as it stands, zero and negatives included. Text counts only if it
      // parses to a positive integer: "7" sets the slot, while "x" parses to 0 and leaves the slot
      // as NavMeshRow made it.
      if (n.is_integer()) {
        r[static_cast<size_t>(i - 1)] = n.int_or(0);
      } else if (n.is_string()) {
        const Value num(std::strtod(n.as_string().c_str(), nullptr));
        if (num.is_integer() && num.int_or(0) > 0) r[static_cast<size_t>(i - 1)] = num.int_or(0);
      }
    }
    mesh[k.int_or(0)] = r;
  });
  return mesh;
}

// Copies the ten keys of a stage data file onto the stage object; a key the data lacks
// becomes unset there.
void copy_data_keys(Stage& s, const Value& d) {
  s.required_textures = string_list(d["required_textures"]);
  s.required_sounds = string_list(d["required_sounds"]);
  s.locked_hero =
      d["locked_hero"].is_nil() ? std::nullopt : std::optional<bool>(d["locked_hero"].truthy());
  // Reset first, because the stage's factory may have set a value; a key of the wrong type
  // therefore ends up unset, just like an absent one. The optional fields below follow the same
  // pattern.
  s.locked_powers.reset();
  if (d["locked_powers"].is_table()) {
    std::vector<bool> l;
    // A hole keeps its button locked, like a missing entry.
    for (int i = 1; i <= d["locked_powers"].length(); ++i) {
      const Value& e = d["locked_powers"][i];
      l.push_back(e.is_nil() || e.truthy());
    }
    s.locked_powers = l;
  }
  s.locked_towers.reset();
  // An empty table gives an empty list, which stays distinct from the unset state of a missing
  // key.
  if (d["locked_towers"].is_table()) s.locked_towers = string_list(d["locked_towers"]);
  s.max_upgrade_level.reset();
  if (d["max_upgrade_level"].is_number()) s.max_upgrade_level = d["max_upgrade_level"].int_or(0);
  s.custom_spawn_pos = read_point(d["custom_spawn_pos"]);
  s.pan_extension.reset();
  if (d["pan_extension"].is_table()) {
    s.pan_extension = PanExtension{d["pan_extension"]["top"].number_or(0),
                                   d["pan_extension"]["bottom"].number_or(0)};
  }
  s.show_comic_idx.reset();
  if (d["show_comic_idx"].is_number()) s.show_comic_idx = d["show_comic_idx"].int_or(0);
  s.nav_mesh.reset();
  if (d["nav_mesh"].is_table()) s.nav_mesh = read_nav_mesh(d["nav_mesh"]);
}

}  // namespace

bool template_exists(std::string_view name) {
  auto it = entity_db.entities.find(name);
  // A name that is registered but holds a null pointer counts as absent.
  return it != entity_db.entities.end() && it->second;
}

// The sandbox of stage data files: the constants (as data files see them, without a
// target) and the content helpers.
const zcore::DataEnv& stage_data_env() {
  // Built on the first call and kept for the life of the program, so the constants are read once
  // and later changes to them do not reach stage data files.
  static const zcore::DataEnv env = [] {
    zcore::DataEnv e = zcore::DataEnv::with_helpers();
    const Value constants = with_signal_names(constants_table(""));
    constants.as_table()->for_each([&](const Value& k, const Value& v) {
      if (k.is_string()) e.constants[k.as_string()] = v;
    });
    return e;
  }();
  return env;
}

namespace {

// Order of entity records in a written data file: by template, then y, then x, then game
// mode. A total order (records without a position come first), so sorting is well defined.
bool record_less(const Value& a, const Value& b) {
  const bool ta = a.is_table() && a["template"].is_string();
  const bool tb = b.is_table() && b["template"].is_string();
  if (ta != tb) return tb;  // records without a template keep their place before the others
  if (!ta) return false;
  const std::string& na = a["template"].as_string();
  const std::string& nb = b["template"].as_string();
  if (na != nb) return na < nb;
  // Records of one template are ordered by height first: (x 900, y 100) comes before (x 50, y
  // 200), and x decides only where y is equal.
  const auto pa = read_point(a["pos"]);
  const auto pb = read_point(b["pos"]);
  if (pa.has_value() != pb.has_value()) return pb.has_value();
  if (!pa) return false;
  if (pa->y != pb->y) return pa->y < pb->y;
  if (pa->x != pb->x) return pa->x < pb->x;
  const Value& ma = a["editor.game_mode"];
  const Value& mb = b["editor.game_mode"];
  if (ma.is_number() && mb.is_number()) return ma.as_number() < mb.as_number();
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Queues and properties

void queue_insert(Store* store, const EntityPtr& e) {
  if (!store || !e) return;
  // The running simulation queues entities for its own store. A store it does not hold, for which
  // this test fails, gets the entity straight into its pending list.
  if (simulation.store == store) {
    simulation.queue_insert_entity(e);
  } else {
    // Clears the mark of an earlier removal, which would otherwise make queue_remove ignore this
    // entity from now on.
    e->pending_removal = false;
    store->pending_inserts.push_back(e);
  }
}

void queue_remove(Store* store, const EntityPtr& e) {
  if (!store || !e) return;
  if (simulation.store == store) {
    simulation.queue_remove_entity(e);
  } else if (!e->pending_removal) {
    e->pending_removal = true;
    store->pending_removals.push_back(e);
  }
}

std::optional<Value> eval_get_prop(Entity& e, std::string_view path) {
  std::string err;
  // A path that cannot be read is logged and gives nullopt, so callers can tell it from a property
  // whose value is nil.
  auto v = refl::get(refl::cursor(&e), path, &err);
  if (!v) log().error("cannot read %s of %s: %s", std::string(path), e.template_name, err);
  return v;
}

bool eval_set_prop(Entity& e, std::string_view path, const Value& value) {
  log().debug("prop_name:%s prop_value:%s", std::string(path), value.describe());
  std::string err;
  if (!refl::set(refl::cursor(&e), path, value, &err)) {
    log().error("cannot set %s of %s to %s: %s", std::string(path), e.template_name,
                value.describe(), err);
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Loading

StagePtr load_level(Store* store, const std::string& name) {
  StagePtr stage;
  // A registered factory makes the stage; without one a plain Stage is used and that is no
  // failure. A factory that throws or returns null ends the load with nullptr.
  if (const stage_modules::Factory* make = stage_modules::find(name)) {
    try {
      stage = (*make)();
    } catch (const std::exception& ex) {
      log().error("Error loading level %s: %s", name, ex.what());
      return nullptr;
    }
    if (!stage) {
      log().error("Error loading level %s: %s", name, "the module made no stage");
      return nullptr;
    }
  } else {
    log().debug("Level file does not exist for %s", name);
    stage = std::make_shared<Stage>();
  }
  // Set after the factory has run, so the name is the requested one whatever the factory put
  // there.
  stage->name = name;
  bool data_failed = false;
  if (auto data = load_data(store, &data_failed)) {
    stage->data = *data;
    store->level_terrain_type = (*data)["level_terrain_type"].int_or(store->level_terrain_type);
    // Runs only when data was loaded. A stage without a data file keeps what its factory set,
    // whereas a loaded file unsets each of these keys it does not mention.
    copy_data_keys(*stage, *data);
  }
  // A missing data file leaves data_failed false; only one that exists but cannot be used is
  // recorded as a failure.
  if (data_failed) stage->load_failures.push_back("data");
  // Replaces the stage's locations as a whole, and only on success, so a factory's own locations
  // survive when there is no readable file.
  if (auto loc = load_locations(store)) stage->locations = std::move(*loc);
  return stage;
}

std::vector<std::string> load_battle_model(Store* store) {
  std::vector<std::string> failed;
  if (!grid_db.load(store->level_name)) failed.push_back("grid");
  const VisibleCoords& vc = store->visible_coords;
  std::optional<PathDb::VisibleCoords> visible;
  // A box with no width and no height means the view has not been set, and path_db is then loaded
  // without one.
  if (vc.top != vc.bottom || vc.left != vc.right) {
    visible = PathDb::VisibleCoords{vc.top, vc.left, vc.bottom, vc.right};
  }
  if (!path_db.load(store->level_name, visible)) failed.push_back("paths");
  if (!wave_db.load(store->level_name, store->level_mode)) {
    // Checked only when the paths loaded. Otherwise path uses would be held against a database
    // that failed to load, and the waves would be blamed for it.
    failed.push_back("waves");
  } else if (std::find(failed.begin(), failed.end(), "paths") == failed.end()) {
    // Creeps sent on a path the stage lacks would have no road: the waves do not fit it.
    bool fits = true;
    // Goes through the whole list rather than stopping at the first misfit, so the log names them
    // all, while "waves" is added to the failures once.
    for (const WaveDb::PathUse& u : wave_db.path_uses()) {
      if (path_db.node_count(u.path) > 0) continue;
      log().error("stage %s: %s sends creeps on path %d, which the stage lacks (it has %d)",
                  store->level_name, u.where, u.path, path_db.count());
      fits = false;
    }
    if (!fits) failed.push_back("waves");
  }
  for (const std::string& f : failed) {
    log().error("stage %s: its %s could not be loaded", store->level_name, f);
  }
  if (store->level) {
    // The failures of the stage's making stay; those of an earlier start are replaced.
    std::vector<std::string>& list = store->level->load_failures;
    std::erase_if(list,
                  [](const std::string& f) { return f == "grid" || f == "paths" || f == "waves"; });
    list.insert(list.end(), failed.begin(), failed.end());
  }
  return failed;
}

std::vector<std::string> missing_templates(Store* store) {
  // The set removes duplicates and puts the result in name order. The wave groups come from the
  // global wave_db, so load_battle_model has to run first for them to belong to this stage.
  std::set<std::string> used;
  for (const WaveGroupPtr& g : wave_db.groups()) {
    if (!g) continue;
    for (const WaveRecord& w : g->waves) {
      for (const SpawnRow& row : w.spawns) {
        // Rows whose max is 0 are passed over, so a template named only there is not reported as
        // missing.
        if (row.max > 0 && !row.creep.empty()) used.insert(row.creep);
        if (row.max > 0 && row.creep_aux && !row.creep_aux->empty()) used.insert(*row.creep_aux);
      }
    }
  }
  if (store->level) {
    const Value& items = store->level->data["entities_list"];
    for (int i = 1; i <= items.length(); ++i) {
      if (items[i]["template"].is_string()) used.insert(items[i]["template"].as_string());
    }
  }
  if (store->selected_hero && !store->selected_hero->empty()) used.insert(*store->selected_hero);
  std::vector<std::string> out;
  for (const std::string& n : used) {
    if (!template_exists(n)) out.push_back(n);
  }
  return out;
}

std::string failures_text(const std::string& stage_name, const std::vector<std::string>& failures) {
  std::string parts;
  // Joins the names with commas: "grid" and "paths" give "its grid, paths could not be loaded".
  for (const std::string& f : failures) parts += (parts.empty() ? "" : ", ") + f;
  return fmt::sprintf("stage %s: its %s could not be loaded", stage_name, parts);
}

EvalResult eval_file(const std::string& filename) {
  EvalResult out;
  level_files::ReadResult r = level_files::read(filename, &stage_data_env());
  // The error is both logged and returned; out.data is then left at its default, so callers should
  // look at the error first.
  if (!r.ok()) {
    out.error = r.error;
    log().info("Error loading file %s: %s", filename, r.error);
    return out;
  }
  out.data = r.value;
  return out;
}

void apply_mode_overrides(const Value& data, int mode) {
  // Lays the overrides for one mode over the data, in place. With gold = 5 and an override of gold
  // = 9, extra = 1, the data ends with 9 and 1 and `_before_ov` holds gold = 5 and the marker for
  // extra. restore_mode_overrides must run before another mode is applied, because each call saves
  // whatever values it finds as the base.
  const Value& ov = data.at({"level_mode_overrides", mode});
  if (!ov.is_table()) return;
  Value before = data["_before_ov"].is_table() ? data["_before_ov"] : Value::table();
  ov.as_table()->for_each([&](const Value& k, const Value& v) {
    const Value& base = data[k];
    // The marker records that the key was absent, as storing nil in a table would leave no trace
    // of it. The deep copy keeps the saved value apart from later edits to the live one.
    before.set(k, base.is_nil() ? Value(NULL_MARKER) : zcore::deep_copy(base));
    data.set(k, v);
  });
  data.set("_before_ov", before);
}

void restore_mode_overrides(const Value& data) {
  const Value before = data["_before_ov"];
  if (!before.is_table()) return;
  before.as_table()->for_each([&](const Value& k, const Value& v) {
    if (v.is_string() && v.as_string() == NULL_MARKER) {
      // Setting nil takes the key out again, which returns the data to the state before the
      // override added it.
      data.set(k, Value());
    } else {
      data.set(k, v);
    }
  });
  // Drops the saved values, so a second restore finds no table and changes nothing.
  data.set("_before_ov", Value());
}

std::optional<Value> load_data(Store* store, bool* failed) {
  const std::string file = level_files::level_file(store->level_name, "_data");
  level_files::ReadResult r = level_files::read(file, &stage_data_env());
  // Written on every path, so the caller may pass an uninitialised flag. It turns true for a file
  // that is present but broken or does not hold a table, and stays false for a missing one.
  if (failed) *failed = false;
  if (r.status == level_files::ReadStatus::missing) {
    log().info("Error loading file %s: %s", file, r.error);
    return std::nullopt;
  }
  if (!r.ok() || !r.value.is_table()) {
    log().error("stage data of %s could not be loaded: %s", store->level_name,
                r.ok() ? std::string("it is not a table") : r.error);
    if (failed) *failed = true;
    return std::nullopt;
  }
  // The returned table already has the overrides of store->level_mode applied, with the base
  // values kept under `_before_ov`.
  apply_mode_overrides(r.value, store->level_mode);
  return r.value;
}

StageLocations locations_from_value(const Value& v) {
  StageLocations loc;
  loc._patched_y = v["_patched_y"].truthy();
  const Value& holders = v["holders"];
  for (int i = 1; i <= holders.length(); ++i) {
    const Value& h = holders[i];
    StageHolder out;
    out.id = id_text(h["id"]);
    out.style = h["style"].string_or("");
    out.type = h["type"].string_or("default");
    out.pos = read_point(h["pos"]).value_or(Point{});
    out.rally_pos = read_point(h["rally_pos"]).value_or(Point{});
    loc.holders.push_back(std::move(out));
  }
  const Value& exits = v["exits"];
  for (int i = 1; i <= exits.length(); ++i) {
    StageExit out;
    out.id = id_text(exits[i]["id"]);
    out.pos = read_point(exits[i]["pos"]).value_or(Point{});
    loc.exits.push_back(std::move(out));
  }
  const Value& entrances = v["entrances"];
  for (int i = 1; i <= entrances.length(); ++i) {
    const Value& e = entrances[i];
    StageEntrance out;
    out.pos = read_point(e["pos"]).value_or(Point{});
    out.r = e["r"].number_or(0);
    if (e["len"].is_number()) out.len = e["len"].as_number();
    // Listed by path index.
    out.path_id = e["path_id"].is_number() ? e["path_id"].int_or(0) : i;
    loc.entrances.push_back(out);
  }
  const Value& spawners = v["spawners"];
  for (int i = 1; i <= spawners.length(); ++i) {
    const Value& s = spawners[i];
    loc.spawners.push_back(StageSpawner{id_text(s["id"]), read_point(s["pos"]).value_or(Point{}),
                                        read_point(s["dest_pos"]).value_or(Point{})});
  }
  // A locations file stores holders 4 lower than where they stand.
  if (!loc._patched_y) {
    for (StageHolder& h : loc.holders) {
      h.pos.y += 4;
      h.rally_pos.y += 4;
    }
    loc._patched_y = true;
  }
  // Ids compare as text, so "10" comes before "2". The order matters beyond display: insert_hero
  // falls back to the first exit in this list.
  std::stable_sort(loc.exits.begin(), loc.exits.end(),
                   [](const StageExit& a, const StageExit& b) { return a.id < b.id; });
  return loc;
}

std::optional<StageLocations> load_locations(Store* store) {
  const std::string file = level_files::level_file(store->level_name, "_loc");
  level_files::ReadResult r = level_files::read(file);
  // Any read failure counts as having no locations, a broken file included, and is logged as
  // information only.
  if (!r.ok()) {
    log().info("Level has no locations file %s: %s", file, r.error);
    return std::nullopt;
  }
  return locations_from_value(r.value);
}

std::string data_text(const Value& data) {
  level_text::Options o;
  o.one_line = false;
  o.indent = 4;
  // These keys are bookkeeping rather than stage data. Leaving out `_before_ov` does not undo the
  // overrides: data that still has them applied is written with the overriding values, so
  // restore_mode_overrides belongs before this call.
  o.skip_keys = {"_before_ov", "_id", "_idx", "frames", "locations"};
  o.list_less = record_less;
  return "return " + level_text::to_text(data, o) + "\n";
}

bool save_data(const Value& data, const std::string& name) {
  // Outside development builds nothing is written and the caller gets false, the same answer as
  // for a failed write.
  if (!DEBUG) {
    log().error("stage data is only written by development builds");
    return false;
  }
  const std::string file = level_files::level_file(name, "_data");
  std::string error;
  if (!level_files::write_file(file, data_text(data), &error)) {
    log().error("Failed to save %s - error: %s", file, error);
    return false;
  }
  log().info("saved stage data %s", file);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Inserting

void insert_entities(Store* store, const Value& items, bool store_back_references) {
  if (!items.is_table()) return;
  Value idx;
  if (store_back_references) {
    // A fresh table on each call, mapping entity id to record, so links from an earlier insertion
    // do not linger in it.
    idx = Value::table();
    items.set("_idx", idx);
  }
  for (int i = 1; i <= items.length(); ++i) {
    const Value& item = items[i];
    // A bad record is logged and skipped; the ones after it are still inserted.
    if (!item.is_table() || !item["template"].is_string()) {
      log().error("template name missing in idx:%s : %s", i, zcore::getdump(item));
      continue;
    }
    const std::string& tpl = item["template"].as_string();
    if (!template_exists(tpl)) {
      // Templates known to be pending are skipped without an error, so the log shows just the
      // names nobody expects to be missing.
      if (!pending_content::has("template", tpl)) {
        log().error("template named %s could not be found", tpl);
      }
      continue;
    }
    EntityPtr e = entity_db.create_entity(tpl);
    if (!e) continue;
    item.as_table()->for_each([&](const Value& k, const Value& v) {
      if (!k.is_string()) return;
      const std::string& key = k.as_string();
      // `template` has already been used to create the entity, and `_id` may be left over from an
      // earlier insertion with back references; neither is a property to set.
      if (key == "template" || key == "_id") return;
      // Typed fields hold their own copy either way; the editor keeps records and entities
      // tied through `_id` and `_idx` instead.
      const Value value = store_back_references ? v : zcore::deep_copy(v);
      std::string err;
      if (!refl::set(refl::cursor(e.get()), key, value, &err)) {
        log().error("item %s (%s): cannot set %s: %s", i, tpl, key, err);
      }
    });
    // Tested after the record's keys are set, since the record itself may carry the game mode.
    // Mode 0 fits every mode. A skipped entity is never queued and its record gets no new `_id`.
    if (e->editor && e->editor->game_mode != 0 && e->editor->game_mode != store->level_mode) {
      log().debug("skipping item %s. game mode mismatch", tpl);
      continue;
    }
    // Has to follow the property loop too, because the record can set the style that fills the
    // sprite pattern.
    if (e->tower && e->tower->terrain_style) fill_sprite_style(*e, *e->tower->terrain_style);
    if (e->sound_events && e->sound_events->mute_on_level_insert) e->sound_events->insert.clear();
    queue_insert(store, e);
    if (store_back_references) {
      item.set("_id", e->id);
      idx.set(e->id, item);
    }
  }
}

void insert_invalid_path_ranges(Store* store, const Value& ranges) {
  if (!ranges.is_table()) return;
  for (int i = 1; i <= ranges.length(); ++i) {
    const Value& r = ranges[i];
    const int pi = r["path_id"].int_or(0);
    // Paths are numbered from 1. A missing path_id reads as 0 and is refused here, and with no
    // paths loaded every range is refused.
    if (pi < 1 || pi > path_db.count()) {
      log().error("invalid path range %d names no path (%s)", i, r["path_id"].describe());
      continue;
    }
    // Keeps an absent bound apart from a bound of 0, so path_db can tell an open end from a given
    // one.
    auto num = [&](const char* key) -> std::optional<int> {
      if (r[key].is_number()) return r[key].int_or(0);
      return std::nullopt;
    };
    std::optional<uint32_t> flags;
    if (r["flags"].is_number()) flags = static_cast<uint32_t>(r["flags"].as_number());
    path_db.add_invalid_range(pi, num("from"), num("to"), flags);
  }
}

void insert_defend_points(Store* store, const std::vector<StageExit>* points, int style) {
  if (!points) {
    log().info("store.level.locations.exits does not exist");
    return;
  }
  for (const StageExit& p : *points) {
    EntityPtr e = entity_db.create_entity("decal_defend_point");
    if (!e) continue;
    if (e->pos) {
      e->pos->x = p.pos.x;
      e->pos->y = p.pos.y;
    }
    if (style == TERRAIN_STYLE_UNDERGROUND) {
      if (Sprite* s = first_sprite(*e)) s->name = "defendFlag_underground_0069";
    }
    // Already an exit: its insertion must not register it again.
    e->editor.reset();
    queue_insert(store, e);
  }
}

void insert_holders(Store* store, const std::vector<StageHolder>* holders,
                    const std::map<std::string, std::string>* templates) {
  if (!holders) {
    log().info("store.level.locations.holders does not exist");
    return;
  }
  for (const StageHolder& h : *holders) {
    std::string tpl = "tower_holder";
    // Both a null map and an id the map lacks lead to the plain "tower_holder".
    if (templates) {
      if (auto it = templates->find(h.id); it != templates->end()) tpl = it->second;
    }
    insert_tower(store, tpl, h.style, h.pos, h.rally_pos, std::nullopt, Value(h.id));
  }
}

EntityPtr insert_tower(Store* store, std::string_view template_name, std::string_view style,
                       Point pos, Point rally_pos, std::optional<double> spent,
                       const Value& holder_id) {
  EntityPtr e = entity_db.create_entity(template_name);
  if (!e) return nullptr;
  if (e->pos) {
    e->pos->x = pos.x;
    e->pos->y = pos.y;
  } else {
    log().error("tower %s has no position", e->template_name);
  }
  const int style_number = terrain_style(style);
  if (e->tower) {
    e->tower->spent = spent.value_or(0);
    // Style 0 stands for an unknown name: it is logged, the template's own terrain style stays,
    // and the sprite pattern is not filled below.
    if (style_number != 0) {
      e->tower->terrain_style = style_number;
    } else {
      log().error("holder %s has the unknown style %s", holder_id.describe(), std::string(style));
    }
    e->tower->default_rally_pos = rally_pos;
    e->tower->holder_id = holder_id;
  }
  if (style_number != 0) fill_sprite_style(*e, style_number);
  // Reads the rally point back from the tower, so it must come after the assignment above. A
  // barrack on an entity without a tower keeps its template's rally point.
  if (e->barrack && e->tower) e->barrack->rally_pos = e->tower->default_rally_pos;
  if (e->ui) e->ui->nav_mesh_id = holder_id;
  queue_insert(store, e);
  return e;
}

namespace {

AtlasFrameLookup& frame_lookup() {
  static AtlasFrameLookup f;
  return f;
}

// Per picture: which record was trimmed, its rectangles as loaded and as left by the trim.
struct TrimmedFrame {
  // Kept as an address for comparison and never followed, so it may outlive the record it came
  // from.
  const void* identity = nullptr;
  FrameRects as_loaded;
  FrameRects applied;
};
std::map<std::string, TrimmedFrame>& trimmed_frames() {
  static std::map<std::string, TrimmedFrame> m;
  return m;
}

}  // namespace

void set_atlas_frame_lookup(AtlasFrameLookup lookup) {
  frame_lookup() = std::move(lookup);
  // The remembered rectangles belong to frames from the previous lookup and say nothing about
  // those of the new one.
  trimmed_frames().clear();
}

// The image database's frame of a picture.
std::optional<AtlasFrameAccess> image_db_frame(const std::string& name) {
  zframe::AtlasFramePtr f = zframe::image_db.s(name, true);
  if (!f) return std::nullopt;
  zframe::AtlasFrame* raw = f.get();
  // The pointers do not own the frame: the shared pointer ends with this function, so the result
  // is for immediate use while the image database still holds the picture.
  return AtlasFrameAccess{
      raw, &raw->trim, &raw->f_quad, [raw] {
        // The quad holds its own copy of the rectangle, so it has to be built anew after f_quad
        // changes, or drawing would go on with the old numbers.
        raw->quad = platform::Quad{
            static_cast<double>(raw->f_quad[0]), static_cast<double>(raw->f_quad[1]),
            static_cast<double>(raw->f_quad[2]), static_cast<double>(raw->f_quad[3]),
            static_cast<double>(raw->a_size[0]), static_cast<double>(raw->a_size[1])};
      }};
}

bool apply_background_trim(const std::string& name, double quad_trim) {
  std::optional<AtlasFrameAccess> frame =
      frame_lookup() ? frame_lookup()(name) : image_db_frame(name);
  // False means nothing was changed, either because the picture is unknown or because its record
  // lacks one of the two rectangles.
  if (!frame || !frame->trim || !frame->f_quad) return false;
  const FrameRects now{*frame->trim, *frame->f_quad};
  auto& known = trimmed_frames();
  auto it = known.find(name);
  // The same record still as this module left it: start from its loaded form. A record
  // loaded since (or changed by someone else) is taken as it stands now.
  const bool ours =
      it != known.end() && it->second.identity == frame->identity && it->second.applied == now;
  // Starting from the loaded form keeps repeated calls from adding up: with a first trim value of
  // 10 and quad_trim 2, the first call gives 8 and a second call gives 8 again rather than 6.
  const FrameRects as_loaded = ours ? it->second.as_loaded : now;
  const FrameRects inset = inset_frame(as_loaded, quad_trim);
  *frame->trim = inset.trim;
  *frame->f_quad = inset.f_quad;
  if (frame->rebuild_quad) frame->rebuild_quad();
  known[name] = TrimmedFrame{frame->identity, as_loaded, inset};
  return true;
}

FrameRects inset_frame(const FrameRects& f, double quad_trim) {
  // The fraction is cut off, so 2.7 acts as 2. A positive value enlarges the rectangle by q on
  // each side and a negative one shrinks it: with q = 2, {10, 10, 100, 50} becomes {8, 8, 104,
  // 54}.
  const int q = static_cast<int>(quad_trim);
  FrameRects out = f;
  out.trim[0] -= q;
  out.trim[1] -= q;
  out.trim[2] += 2 * q;
  out.trim[3] += 2 * q;
  out.f_quad[0] -= q;
  out.f_quad[1] -= q;
  out.f_quad[2] += 2 * q;
  out.f_quad[3] += 2 * q;
  return out;
}

EntityPtr insert_background(Store* store, const std::string& name, std::optional<double> z,
                            std::optional<double> sort_y, std::optional<double> quad_trim) {
  EntityPtr e = entity_db.create_entity("decal");
  if (!e) return nullptr;
  e->name = "background";
  if (e->pos) {
    e->pos->x = REF_W / 2;
    e->pos->y = REF_H / 2;
  }
  if (Sprite* s = first_sprite(*e)) {
    s->anchor = Point{0.5, 0.5};
    s->animated = false;
    s->name = name;
    s->z = z.value_or(Z_OBJECTS);
    s->sort_y = sort_y;
  }
  // This changes the picture's frame record, not the entity, so other sprites drawn from the same
  // record are affected as well.
  if (quad_trim) apply_background_trim(name, *quad_trim);
  queue_insert(store, e);
  return e;
}

EntityPtr insert_hero(Store* store, std::optional<std::string> name, std::optional<Point> pos) {
  Stage* stage = store->level.get();
  if (stage && stage->locked_hero.value_or(false)) {
    log().debug("hero locked for level. will not insert");
    return nullptr;
  }
  // Leaving out the name is what makes this the main hero, who is stored in store->main_hero and
  // gets the saved xp and skills. A named hero gets neither.
  const bool main_hero = !name.has_value();
  std::string tpl;
  if (name) {
    tpl = *name;
  } else if (store->selected_hero && !store->selected_hero->empty()) {
    tpl = *store->selected_hero;
  } else {
    tpl = game_module().default_hero();
  }
  if (tpl.empty()) {
    // With no hero to place, the stage is marked as locked, and further calls for it return at the
    // top.
    if (stage) stage->locked_hero = true;
    return nullptr;
  }
  if (!template_exists(tpl)) {
    // A hero not built yet was said once at the battle's start.
    if (!pending_content::has("template", tpl)) log().error("Could not create hero named %s", tpl);
    return nullptr;
  }
  EntityPtr hero = entity_db.create_entity(tpl);
  if (!hero) {
    log().error("Could not create hero named %s", tpl);
    return nullptr;
  }
  Point at;
  // The first source that applies wins: the caller's position, the stage's spawn point if this
  // hero uses one, the first exit, then the centre of the field.
  if (pos) {
    at = *pos;
  } else if (hero->hero && hero->hero->use_custom_spawn_point && stage && stage->custom_spawn_pos) {
    at = *stage->custom_spawn_pos;
  } else if (stage && !stage->locations.exits.empty()) {
    at = stage->locations.exits.front().pos;
  } else {
    // No exit and no spawn point: the middle of the field, where the hero can be seen.
    log().error("no exit to place hero %s at; placed at the field's centre", tpl);
    at = Point{REF_W / 2, REF_H / 2};
  }
  // A position given by the caller is taken exactly, even outside the view.
  if (!pos) {
    // A spawn point at the field's edge (an exit where the road leaves it) would show the hero
    // half outside: the hero starts whole inside what the first view shows. A screen wider
    // than the field's widest shape shows less of its height (the camera zoomed to fill the
    // width, centred).
    VisibleCoords vc = store->visible_coords;
    // Narrows a local copy, and only for the store shown by the running game. With the view from 0
    // to 768 and min_zoom 1.2, cut is 768 * (1 - 1/1.2) / 2 = 64, leaving 64 to 704.
    if (game && game->battle_store.get() == store && game->camera && game->camera->min_zoom > 1) {
      const double cut = (vc.top - vc.bottom) * (1 - 1 / game->camera->min_zoom) / 2;
      vc.top -= cut;
      vc.bottom += cut;
    }
    // std::clamp needs its lower bound not above the upper, so a view of 110 or less in height is
    // left alone; that covers a box not yet set. With a view from 0 to 768, an exit at y 0 puts
    // the hero at 30 and one at 768 puts it at 688.
    if (vc.top > vc.bottom + kHeroTopMargin + kHeroSideMargin)
      at.y = std::clamp(at.y, vc.bottom + kHeroSideMargin, vc.top - kHeroTopMargin);
    if (vc.right > vc.left + 2 * kHeroSideMargin)
      at.x = std::clamp(at.x, vc.left + kHeroSideMargin, vc.right - kHeroSideMargin);
  }
  if (hero->pos) {
    hero->pos->x = at.x;
    hero->pos->y = at.y;
  }
  // Both points move with the hero; otherwise they would keep the template's values.
  if (hero->nav_rally) {
    hero->nav_rally->center = at;
    hero->nav_rally->pos = at;
  }
  if (main_hero) {
    store->main_hero = hero;
    const Value& status = store->selected_hero_status;
    if (hero->hero && status["skills"].is_table() && status["xp"].is_number()) {
      const double xp = status["xp"].as_number();
      hero->hero->xp = xp;
      // When no level can be found for the xp, the template's level stays.
      hero->hero->level = game_module().hero_level_for_xp(xp).value_or(hero->hero->level);
      status["skills"].as_table()->for_each([&](const Value& k, const Value& v) {
        const std::string skill = k.is_string() ? k.as_string() : k.describe();
        auto it = hero->hero->skills.find(skill);
        // Saved skills only adjust those the template has. An unknown one is logged and not added,
        // and a level that is not a number leaves the template's level in place.
        if (it == hero->hero->skills.end()) {
          log().error("hero %s status missing skill %s", tpl, skill);
          return;
        }
        it->second.level = v.int_or(it->second.level);
      });
    } else {
      log().error("Active slot has no hero status or xp info for %s", tpl);
    }
  }
  // Queued before the signal goes out, so its receivers get a hero that is already placed,
  // levelled and on its way into the store.
  queue_insert(store, hero);
  signals::emit(SGN_HERO_ADDED, hero);
  if (main_hero && hero->hero) {
    log().info("main_hero: %s, h.level:%d", tpl, hero->hero->level);
    for (const auto& [skill, s] : hero->hero->skills) {
      log().info("\t hero skill %s level: %d", skill, s.level);
    }
  }
  return hero;
}

std::vector<EntityPtr> list_entities(const std::map<int, EntityPtr>& t,
                                     std::optional<std::string> template_name,
                                     std::optional<double> tag) {
  std::vector<EntityPtr> out;
  // The map runs in id order, and so does the result. Given both filters, an entity must pass
  // both; one without an editor tag fails any tag filter.
  for (const auto& [id, e] : t) {
    if (!e) continue;
    if (template_name && e->template_name != *template_name) continue;
    if (tag && !(e->editor && e->editor->tag && *e->editor->tag == *tag)) continue;
    out.push_back(e);
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Enemies

AliveEnemies has_alive_enemies(Store* store, const std::vector<std::string>& excluded) {
  // Counts what keeps the battle going and, once nothing is left, holds the answer at alive for a
  // while if graveyards stand. The call is not a pure question: it starts and resets the stage's
  // `_graveyards_check_ts`. During that wait `alive` is true with both counts at 0, so callers
  // should read `alive` rather than add up the counts.
  AliveEnemies out;
  auto excluded_template = [&](const Entity& e) {
    return std::find(excluded.begin(), excluded.end(), e.template_name) != excluded.end();
  };
  std::vector<EntityPtr> graveyards;
  for (const auto& [id, e] : entity_list(store)) {
    if (!e) continue;
    // Collected before the filters below, so a graveyard takes part in the wait even if it does
    // not count as an enemy itself.
    if (e->graveyard) graveyards.push_back(e);
    // Asked every tick once the waves are over, of every entity: what the entity is comes first,
    // as most of the table (bullets, effects, towers) is none of these and its script is never
    // looked at.
    const bool counts =
        (e->enemy && !(e->health && e->health->dead)) || (e->enemy && e->death_spawns) ||
        (e->spawner && !e->spawner->eternal) || !e->picked_enemies.empty() ||
        (e->tunnel && !e->tunnel->picked_enemies.empty()) || e->template_name == "nav_faerie";
    // An enemy with death_spawns counts even when dead, since its spawns may still come; other
    // enemies stop counting once health says they are dead.
    if (!counts) continue;
    // An entity whose script is neither active nor has runs left no longer counts.
    if (!e->main_script || !(e->main_script->co.active() || e->main_script->runs > 0)) continue;
    if (excluded_template(*e)) continue;
    ++out.in_play;
  }
  for (const EntityPtr& e : store->pending_inserts) {
    if (e && (e->enemy || e->template_name == "nav_faerie")) ++out.pending;
  }
  out.alive = out.in_play > 0 || out.pending > 0;

  Stage* stage = store->level.get();
  if (!stage) return out;
  // New enemies cancel a wait in progress, so the next quiet spell starts again from its full
  // length.
  if (out.alive) {
    if (stage->_graveyards_check_ts) {
      log().debug("enemies appear. resetting graveyard timeout check");
      stage->_graveyards_check_ts.reset();
    }
    return out;
  }
  if (graveyards.empty()) return out;
  // The first quiet check only notes the time and still answers alive, which gives the graveyards
  // a chance to raise something.
  if (!stage->_graveyards_check_ts) {
    log().debug("starting new graveyard timeout check");
    stage->_graveyards_check_ts = store->tick_ts;
    out.alive = true;
    return out;
  }
  for (const EntityPtr& g : graveyards) {
    // One interrupted graveyard ends the wait at once, with alive still false.
    if (g->spawner && g->spawner->interrupt) return out;
  }
  double wait = 0;
  for (const EntityPtr& g : graveyards) {
    wait = std::max(wait, g->graveyard->dead_time + g->graveyard->check_interval.value_or(0)) +
           2 * store->tick_length;
  }
  // Once the time is up the start time stays set, so later calls go on answering false until
  // enemies appear.
  if (!zframe::time_exceeded(store->tick_ts - *stage->_graveyards_check_ts, wait)) {
    out.alive = true;
  } else {
    log().debug("graveyard wait done");
  }
  return out;
}

void kill_all_enemies(Store* store, bool discard_gold, bool keep_spawners) {
  // Works on a copied list of pointers, so queueing removals below cannot disturb the loop, and
  // entities still waiting to be inserted are hit as well.
  std::vector<EntityPtr> all;
  for (const auto& [id, e] : store->entities) {
    if (e) all.push_back(e);
  }
  for (const EntityPtr& e : store->pending_inserts) {
    if (e) all.push_back(e);
  }
  for (const EntityPtr& e : all) {
    Entity& x = *e;
    // Bosses are spared unless they also carry the miniboss flag, and an enemy without a vis
    // component is passed over.
    if (x.enemy && x.vis && (!(x.vis->flags & F_BOSS) || (x.vis->flags & F_MINIBOSS))) {
      // An enemy immune to all damage keeps its hp, but still loses its gold and regeneration
      // below.
      if (x.health && x.health->immune_to != DAMAGE_ALL) {
        x.health->hp = 0;
        if (x.death_spawns) x.health->last_damage_types = DAMAGE_NO_SPAWNS;
      }
      if (discard_gold) x.enemy->gold = 0;
      x.vis->bans |= F_MOD;
      // A cooldown this long never runs out in a battle, so regeneration cannot lift the hp from 0
      // again.
      if (x.regen) x.regen->cooldown = 1e99;
    }
    if (x.template_name == "soldier_rag" && x.health) x.health->hp = 0;
    if (!keep_spawners) {
      if (x.spawner) x.spawner->interrupt = true;
      if (is_template(x, {"graveyard_controller", "swamp_controller"})) {
        set_flag_if_present(x, "interrupt");
      }
    }
    // Outside the keep_spawners test, so these are interrupted even when the spawners are to go
    // on.
    if (is_template(x, {"twister", "mod_timelapse", "aura_bullet_balrog"})) {
      set_flag_if_present(x, "interrupt");
    }
    // These are queued for removal outright instead of being brought down through their health.
    if (is_template(x, {"nav_faerie", "mod_drider_poison", "decal_drider_cocoon",
                        "mod_dark_spitters", "mod_balrog"})) {
      queue_remove(store, e);
    }
  }
}

}  // namespace level_utils

// ---------------------------------------------------------------------------------------------
// Stage modules

namespace stage_modules {

namespace {
std::map<std::string, Factory, std::less<>>& registry() {
  // Made on first use, so stage modules can register from static initialisers in any order.
  // std::less<> allows lookups by string_view without building a string.
  static std::map<std::string, Factory, std::less<>> r;
  return r;
}
}  // namespace

void add(std::string name, Factory factory) {
  // A second factory under the same name replaces the first.
  registry()[std::move(name)] = std::move(factory);
}

const Factory* find(std::string_view name) {
  auto it = registry().find(name);
  // The pointer leads into the map: adding other names leaves it valid, removing this name does
  // not.
  return it == registry().end() ? nullptr : &it->second;
}

void remove(std::string_view name) {
  auto it = registry().find(name);
  if (it != registry().end()) registry().erase(it);
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (const auto& [name, factory] : registry()) out.push_back(name);
  return out;
}

}  // namespace stage_modules
