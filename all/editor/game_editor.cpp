/*
 * Runs the stage editor's screen: it loads a stage, shows it under painted overlays and writes the
 * edited result back. init must come first; level_load then fills the store, grid, path curves,
 * entities and navigation mesh, and level_save writes them to the stage's files or its sources.
 * Changes mark an overlay dirty, and draw repaints the visible ones that need it before it
 * composes the picture. Entities that come from a stage's module are remembered by id, so they are
 * shown but kept out of the saved record.
 */
#include "all/editor/game_editor.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <map>

#include "all/battle_request.h"
#include "all/components/all.h"
#include "all/editor/stage_sources.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/render_batches.h"
#include "all/systems.h"
#include "all/systems_render.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/dump.h"
#include "lib/zcore/log.h"
#include "platform/frame_rate.h"

namespace game_editor {

namespace gfx = platform::graphics;
using platform::DrawMode;
using zcore::Point;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("game_editor");
  return l;
}

namespace {

// The texture groups the editor loads with itself, and the reference height of its art.
const std::vector<std::string> REQUIRED_TEXTURES = {"go_decals", "go_towers", "go_special_towers",
                                                    "go_stages_common", "go_editor"};
constexpr double REF_RES = texture_size_alias("ipad");

// Table values merged key by key, other values replaced, so keys the editor does not know
// about survive a save.
void deep_merge(const Value& into, const Value& from) {
  from.as_table()->for_each([&](const Value& k, const Value& v) {
    // A table Value is a handle to shared content, so recursing into cur changes the table inside
    // `into`. Merging {pos={x=2}} into {pos={x=1, z=5}} gives {pos={x=2, z=5}}; a key absent from
    // `from` is not removed.
    const Value cur = into[k];
    if (v.is_table() && cur.is_table()) {
      deep_merge(cur, v);
    } else {
      into.set(k, v);
    }
  });
}

// A whole number within range; nothing (an error logged) for anything else.
std::optional<int> whole_number(double v, zcore::IntRange range, const char* what) {
  std::optional<int> n;
  // An infinity equals its own floor, so it needs the isfinite test. 3 passes, 3.5 does not, and
  // checked_int then applies the range.
  if (std::isfinite(v) && v == std::floor(v)) n = zcore::checked_int(v, range);
  if (!n) {
    log().error("%s %s is not a whole number from %d to %d", what, level_files::number_text(v),
                range.lo, range.hi);
  }
  return n;
}

// Text on an overlay canvas, which is painted with y up: upright at the world point.
void print_upright(const std::string& text, double x, double y, double size) {
  gfx::push();
  // Moving first makes the flip turn about the text's own point; flipping first would mirror its
  // position too.
  gfx::translate(x, y);
  gfx::scale(1, -1);
  gfx::print(text, 0, 0, 0, size, size);
  gfx::pop();
}

Value nav_mesh_value(const NavMesh& mesh) {
  Value t = Value::table();
  for (const auto& [n, row] : mesh) {
    Value r = Value::table();
    // Slots 0 to 3 become keys 1 to 4, and a slot without a neighbour gets no key: {5, none, 7,
    // none} is written as {1=5, 3=7}.
    for (int i = 1; i <= 4; ++i) {
      if (row[static_cast<size_t>(i - 1)]) r.set(i, *row[static_cast<size_t>(i - 1)]);
    }
    t.set(n, r);
  }
  return t;
}


}  // namespace

std::optional<int> id_number(const Value& v) {
  if (v.is_number()) return zcore::checked_int(v.as_number());
  if (v.is_string()) {
    const std::string& s = v.as_string();
    char* end = nullptr;
    // The whole string must be a number: "12" gives 12, while "12a", "1.5" and the empty string
    // give nothing.
    const double d = std::strtod(s.c_str(), &end);
    if (!s.empty() && end && *end == '\0' && d == std::floor(d)) return zcore::checked_int(d);
  }
  return std::nullopt;
}

GameEditor::GameEditor() {
  required_textures = REQUIRED_TEXTURES;
  ref_res = REF_RES;
}

void GameEditor::init(double w, double h, DoneCallback done) {
  screen_w = w;
  screen_h = h;
  done_ = std::move(done);
  // Kept for the first update, which starts the requested stage and then drops them.
  if (const EditorArgs* a = args.get<EditorArgs>()) args_ = *a;
  texture_size_ =
      args_ && !args_->texture_size.empty() ? args_->texture_size : std::string("iphonehd");
  game_scale = 1 / texture_size_factor(texture_size_, "game_editor");
  // Centres the scaled reference area. 1000 pixels of it on a screen 1200 wide start at 100; an
  // area larger than the screen gives a negative origin.
  game_ref_origin = {(screen_w - REF_W * game_scale) / 2, (screen_h - REF_H * game_scale) / 2};
  render_utils::init();
  store = std::make_shared<Store>();
  simulation.init(store.get(), systems::table(), systems::EDITOR_ORDER, TICK_LENGTH);
  undo_stack.clear();
  // Stays off until level_load has succeeded, so nothing is recorded without a stage.
  undo_active = false;
  for (OverlayState& o : overlays_) o = OverlayState{};
  safe_frame_visible = true;
  module_entities.clear();
  // The gui gets a reference to this editor, so it is built after the store, the simulation and
  // the scale are in place.
  gui = std::make_unique<EditorGui>(*this);
  gui->init(w, h);
}

void GameEditor::update(double dt) {
  if (args_ && args_->custom) {
    const int stage = *args_->custom;
    // The number was copied out above because this destroys the arguments. Clearing them before
    // the load makes the request run once, even if the load fails.
    args_.reset();
    level_load(stage, GAME_MODE_CAMPAIGN);
  } else {
    args_.reset();
  }
  simulation.update(dt);
  if (gui) gui->update(dt);
}

void GameEditor::destroy() {
  if (gui) gui->destroy();
  for (OverlayState& o : overlays_) o.canvas.reset();
  render_utils::destroy();
}

bool GameEditor::on_input(const platform::Event& e) {
  return gui && gui->on_input(e);
}

bool GameEditor::level_load(double idx_in, double mode_in) {
  const std::optional<int> idx = whole_number(idx_in, battle_request::STAGES, "stage");
  const std::optional<int> mode = whole_number(mode_in, battle_request::MODES, "game mode");
  // Both numbers are checked before anything changes, so a refused one leaves the current stage
  // loaded. A failure further down leaves the new, unfinished store in place with undo off.
  if (!idx || !mode) return false;
  const std::string name = battle_request::level_name(*idx);
  log().info("loading level %s", name);
  undo_active = false;
  store = std::make_shared<Store>();
  // The simulation works on a plain pointer to the store, so it must be set up again whenever the
  // store is replaced.
  simulation.init(store.get(), systems::table(), systems::EDITOR_ORDER, TICK_LENGTH);
  game_module().load_animations();
  game_module().load_templates();
  // These ids belong to the previous store; left in, they could keep entities of the new stage out
  // of its save.
  module_entities.clear();
  store->level_idx = *idx;
  store->level_name = name;
  store->level_mode = *mode;
  store->level_difficulty = DIFFICULTY_EASY;
  store->level = level_utils::load_level(store.get(), name);
  if (!store->level) return false;
  Stage& stage = *store->level;
  const bool has_module = stage_modules::find(name) != nullptr;
  if (!stage.data.is_table()) {
    // A stage without a data file is edited from an empty record; a stage without a module
    // gets its file at the save.
    if (has_module) {
      log().info("stage %s keeps its content in its module", name);
    } else {
      log().warning("stage %s has no data file; starting from an empty one", name);
    }
    stage.data = Value::table();
    stage.data.set("entities_list", Value::table());
  }
  if (director::Director* d = director::get()) {
    std::vector<std::string> groups = stage.required_textures;
    if (!groups.empty())
      d->load_texture_groups(groups, texture_size_, REF_RES, false, "game_editor", this);
  }

  // A stage without a grid file gets an empty one (its first save writes it); a file that is
  // there but cannot be read is an error the grid's loader logs.
  const bool has_grid_file = std::filesystem::exists(level_files::level_file(name, "_grid"));
  if (!has_grid_file) log().info("stage %s has no grid file; starting from an empty grid", name);
  if (!has_grid_file || !grid_db.load(name)) {
    grid_db.init_grid(GridDb::EDITOR_GRID_W, GridDb::EDITOR_GRID_H, GridDb::EDITOR_GRID_OX, 0,
                      GridDb::DEFAULT_CELL_SIZE);
  }
  mark_dirty(Overlay::grid);
  path_db.init();
  // A module's set-up reads the sampled paths (its invalid ranges, its flags); the editor edits
  // the curves.
  if (has_module && std::filesystem::exists(level_files::level_file(name, "_paths")))
    path_db.load(name);
  path_db.load_curves(name);
  // paint_paths draws from the beziers, not from the nodes, so they must be built before the
  // overlay is painted.
  for (PathDb::PathCurve& c : path_db.path_curves) c.build_beziers();
  // The preview belongs to the stage loaded before.
  path_points.clear();
  mark_dirty(Overlay::paths);

  if (has_module) {
    // The module's holders, backgrounds, flags and decorations, shown and never written.
    try {
      stage.init(store.get());
      stage.load(store.get());
    } catch (const std::exception& ex) {
      // Loading goes on after a failure, with whatever the module had set up before it threw.
      log().error("stage %s: its module failed in the editor: %s", name, ex.what());
    }
  }
  const Value list = stage.data["entities_list"];
  if (list.is_table()) level_utils::insert_entities(store.get(), list, true);
  mark_dirty(Overlay::entities);
  for (int i = 0; i < 2; ++i) simulation.update(1.0 / 30);
  if (has_module) {
    // The index maps the ids of recorded entities to their items. In a stage with a module, an
    // entity missing from it did not come from the data, so it is marked as not to be saved;
    // without an index that holds for all of them.
    const Value index = list["_idx"];
    for (const auto& [id, e] : store->entities) {
      if (!index.is_table() || index[id].is_nil()) module_entities.insert(id);
    }
  }

  if (!stage.nav_mesh) {
    stage.nav_mesh = NavMesh{};
  }
  // Must follow the insertion of the entities: rows are kept by the holder numbers found on them,
  // so an earlier call would drop rows that are in use.
  sanitize_nav_mesh();
  mark_dirty(Overlay::nav);

  // Entries name entities by id, and those ids mean nothing in the new store.
  undo_stack.clear();
  undo_active = true;
  if (gui) gui->level_loaded(*idx);
  return true;
}

// Brings the mesh in line with the holders: collects the numbers in use, adds an empty row for
// each new one and drops the rows of the others. A kept row may still name a neighbour that is
// gone; paint_nav leaves such a link out.
void GameEditor::sanitize_nav_mesh() {
  if (!has_stage()) return;
  Stage& stage = *store->level;
  if (!stage.nav_mesh) stage.nav_mesh = NavMesh{};
  NavMesh& mesh = *stage.nav_mesh;
  std::set<int> numbers;
  for (const auto& [id, e] : store->entities) {
    // An entity without a mesh number of its own takes its tower's holder_id. This is stored on
    // the entity, so later readers such as paint_nav find it there.
    if (e->ui && e->ui->nav_mesh_id.is_nil() && e->tower && !e->tower->holder_id.is_nil())
      e->ui->nav_mesh_id = e->tower->holder_id;
    if (!e->ui) continue;
    const std::optional<int> n = id_number(e->ui->nav_mesh_id);
    if (!n) continue;
    if (*n == 0) log().error("WARNING: tower[%s] holder_id cannot be 0!!", id);
    numbers.insert(*n);
  }
  // Holders of another game mode are not shown but are written back: their rows stay.
  const Value list = stage.data["entities_list"];
  for (int i = 1; list.is_table() && i <= list.length(); ++i) {
    const Value item = list[i];
    // An item with an _id has its entity in the store, counted above while it exists. What is left
    // are the items without one.
    if (!item.is_table() || !item["_id"].is_nil()) continue;
    // The path is a single key with the dot in it, the form in which serialize_entity writes
    // properties.
    Value id = item["ui.nav_mesh_id"];
    if (id.is_nil()) id = item["tower.holder_id"];
    if (std::optional<int> n = id_number(id)) numbers.insert(*n);
  }
  // try_emplace leaves an existing row and its neighbours untouched.
  for (int n : numbers) mesh.try_emplace(n);
  for (auto it = mesh.begin(); it != mesh.end();) {
    // erase returns the next element; advancing an erased iterator would be invalid.
    it = numbers.count(it->first) ? std::next(it) : mesh.erase(it);
  }
  // Only a record the editor writes holds it (a module's mesh stays in the module).
  if (!stage_modules::find(store->level_name)) stage.data.set("nav_mesh", nav_mesh_value(mesh));
}

void GameEditor::nav_mesh_edited() {
  if (!has_stage() || !store->level->nav_mesh || !stage_modules::find(store->level_name)) return;
  // Writes the mesh as source text for the module, one row per holder with its neighbours right,
  // top, left, bottom and 0 for none: {3, {5, 0, 7, 0}}.
  std::string rows;
  for (const auto& [n, row] : *store->level->nav_mesh) {
    if (!rows.empty()) rows += ",\n";
    rows += fmt::sprintf("{%d, {%d, %d, %d, %d}}", n, row[0].value_or(0), row[1].value_or(0),
                         row[2].value_or(0), row[3].value_or(0));
  }
  log().info("stage %s: its navigation mesh lives in its module; nav_mesh_of({%s})",
             store->level_name, rows);
}

bool GameEditor::level_save(std::optional<double> idx_in) {
  if (!idx_in) return false;
  if (!has_stage()) {
    log().error("no stage is loaded; nothing saved");
    return false;
  }
  const std::optional<int> idx = whole_number(*idx_in, battle_request::STAGES, "stage");
  if (!idx) return false;
  if constexpr (!DEBUG) {
    log().error("stages are only written by development builds");
    return false;
  }
  const bool has_module = stage_modules::find(store->level_name) != nullptr;
  // Kept because the store is renamed just below, while the stage's sources and its music group
  // are still found by the old name.
  const std::string from = store->level_name;
  store->level_idx = *idx;
  store->level_name = battle_request::level_name(*idx);
  const std::string& name = store->level_name;
  log().info("saving level %s", name);
  bool ok = true;
  if (const std::optional<std::string> dir = stage_sources::find_dir(from)) {
    // A stage made from sources stays what the stage tool makes of them: the painted cells go
    // into its grid source and its files are made anew from the sources.
    std::string error;
    ok = stage_sources::save(*dir, from, name, grid_db, &error, &path_db);
    if (!ok) log().error("stage %s could not be saved from its sources: %s", name, error);
  } else {
    ok = path_db.save_curves(name);
    // The call stands before ok, so the grid is written even when the curves failed; the other
    // order would skip it.
    ok = grid_db.save(name) && ok;
  }
  if (has_module) {
    // Its entities, rules and mesh live in its module: a data file would hide the module's
    // own fields behind the keys it lacks.
    log().info("stage %s keeps its data in its module; no data file written", name);
    return ok;
  }
  serialize_level();
  // The battle plays a stage's music by its number: saved as another stage, it takes the music
  // group of that number.
  const Value sounds = store->level->data["required_sounds"];
  // What follows "level" is taken over as written, so "level05" gives "music_stage05".
  const std::string old_music = "music_stage" + from.substr(std::string("level").size());
  for (int i = 1; sounds.is_table() && i <= sounds.length() && from != name; ++i) {
    if (sounds[i] == Value(old_music))
      sounds.set(i, "music_stage" + name.substr(std::string("level").size()));
  }
  // Saving works on a copy, so the record being edited stays as it is. The data is written even if
  // the paths or the grid failed, but the result is then still false.
  return level_utils::save_data(zcore::deep_copy(store->level->data), name) && ok;
}

std::vector<EntityPtr> GameEditor::entities_at_pos(double wx, double wy, double size) const {
  std::vector<EntityPtr> found;
  if (!store) return found;
  for (const auto& [id, e] : store->entities) {
    if (!e->pos) continue;
    const Point& p = *e->pos;
    // A square reaching size to each side, borders excluded: size 10 around x 100 finds positions
    // above 90 and below 110.
    if (p.x > wx - size && p.x < wx + size && p.y > wy - size && p.y < wy + size)
      found.push_back(e);
  }
  return found;
}

Value GameEditor::serialize_entity(Entity& e) const {
  Value item = Value::table();
  item.set("template", e.template_name);
  if (e.pos) {
    Value p = Value::table();
    p.set("x", e.pos->x);
    p.set("y", e.pos->y);
    item.set("pos", p);
  }
  item.set("_id", e.id);
  if (e.editor) {
    // Beyond template, position and id, only the properties listed by the editor component are
    // written. One that cannot be read is left out, so a merge keeps its recorded value. The deep
    // copy stops the record from sharing tables with the live entity.
    for (const EditorProp& prop : e.editor->props) {
      if (std::optional<Value> v = level_utils::eval_get_prop(e, prop.path))
        item.set(prop.path, zcore::deep_copy(*v));
    }
  }
  return item;
}

// Updates the loaded record in place instead of building a new one, so fields and items the editor
// does not handle stay in it.
void GameEditor::serialize_level() {
  if (!has_stage()) return;
  const Value data = store->level->data;
  Value list = data["entities_list"];
  if (!list.is_table()) {
    list = Value::table();
    data.set("entities_list", list);
  }
  Value index = list["_idx"];
  if (!index.is_table()) {
    index = Value::table();
    list.set("_idx", index);
  }
  for (const auto& [id, e] : store->entities) {
    if (e->editor && e->editor->scaffold) continue;
    if (module_entities.count(id)) continue;
    const Value item = serialize_entity(*e);
    // The index and the list hold the same table for an item, so merging into this one also
    // changes the list.
    const Value known = index[id];
    if (known.is_table()) {
      deep_merge(known, item);
    } else {
      // A new item goes into both the list and the index; without the index entry the next save
      // would append it a second time.
      list.set(list.length() + 1, item);
      index.set(id, item);
    }
  }
  // The mesh as the tools left it: a neighbour set by a selector changes the mesh alone.
  if (store->level->nav_mesh && !stage_modules::find(store->level_name))
    data.set("nav_mesh", nav_mesh_value(*store->level->nav_mesh));
  level_utils::restore_mode_overrides(data);
}

void GameEditor::undo_push_entity(bool from_drag, int id,
                                  std::vector<std::pair<std::string, Value>> props) {
  if (!undo_active) return;
  // Further steps of a drag add nothing: the entry on top already holds the values from before it,
  // so one undo takes back the whole movement.
  if (from_drag && !undo_stack.empty() && undo_stack.back().from_drag &&
      undo_stack.back().id == id) {
    log().debug("undo: updated last entry:%s", id);
    return;
  }
  UndoEntry entry;
  entry.from_drag = from_drag;
  entry.id = id;
  entry.props = std::move(props);
  log().debug("undo: new entry: %s", id);
  undo_stack.push_back(std::move(entry));
  // Over the limit, the oldest entries go first.
  if (undo_stack.size() > UNDO_LIMIT)
    undo_stack.erase(undo_stack.begin(),
                     undo_stack.begin() + static_cast<long>(undo_stack.size() - UNDO_LIMIT));
}

void GameEditor::undo_pop() {
  if (undo_stack.empty()) return;
  // The entry leaves the stack before it is applied, so one whose entity has gone cannot block
  // those beneath it.
  const UndoEntry entry = std::move(undo_stack.back());
  undo_stack.pop_back();
  if (entry.type != "entity") return;
  auto it = store ? store->entities.find(entry.id) : decltype(store->entities.end()){};
  if (!store || it == store->entities.end()) {
    log().error("Undo could not find entity with id:%s", entry.id);
    return;
  }
  for (const auto& [path, value] : entry.props)
    level_utils::eval_set_prop(*it->second, path, value);
  mark_dirty(Overlay::entities);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void GameEditor::repaint_overlays() {
  for (Overlay o : OVERLAYS) {
    OverlayState& s = overlay(o);
    // A hidden overlay keeps its dirty mark and is painted once it is shown again. A clean one is
    // painted only if it has no canvas.
    if (!s.visible || (!s.dirty && s.canvas)) continue;
    s.dirty = false;
    s.repaints += 1;
    paint(o);
  }
}

void GameEditor::paint(Overlay o) {
  OverlayState& s = overlay(o);
  const int w = static_cast<int>(std::lround(screen_w)),
            h = static_cast<int>(std::lround(screen_h));
  std::string err;
  // If no canvas can be made the pointer stays null: draw passes over the overlay, and
  // repaint_overlays tries again on the next frame.
  s.canvas = w > 0 && h > 0 ? gfx::new_canvas(w, h, 0, &err) : nullptr;
  if (!s.canvas) return;
  const platform::CanvasPtr prev = gfx::get_canvas();
  const platform::Color col = gfx::get_color();
  gfx::set_canvas(s.canvas);
  gfx::clear(platform::Color{0, 0, 0, 0});
  gfx::push();
  // Drops the caller's transform, so the canvas is painted in its own pixels.
  gfx::origin();
  // World y points up and canvas y down, hence the negative scale. With a height of 768, origin 0
  // and scale 0.5, world y 100 lands at 768 - 50 = 718.
  gfx::translate(game_ref_origin.x, screen_h - game_ref_origin.y);
  gfx::scale(game_scale, -game_scale);
  switch (o) {
    case Overlay::paths:
      paint_paths();
      break;
    case Overlay::grid:
      paint_grid();
      break;
    case Overlay::entities:
      paint_entities();
      break;
    case Overlay::nav:
      paint_nav();
      break;
  }
  gfx::pop();
  gfx::set_canvas(prev);
  gfx::set_color(col);
}

void GameEditor::paint_grid() {
  const double c = grid_db.cell_size;
  for (int i = 1; i <= grid_db.grid_w; ++i) {
    for (int j = 1; j <= grid_db.grid_h; ++j) {
      const std::array<int, 3> col = GridDb::grid_color(grid_db.get_cell(i, j));
      gfx::set_color(col[0], col[1], col[2], 255);
      // Cells count from 1, so cell 1 starts at the grid's origin and cell 3 two cell sizes
      // further on.
      gfx::rectangle(DrawMode::fill, grid_db.ox + (i - 1) * c, grid_db.oy + (j - 1) * c, c, c);
    }
  }
}

void GameEditor::paint_entities() {
  for (const auto& [id, e] : store->entities) {
    if (!e->pos) continue;
    // The cross of an entity whose first sprite is hidden is drawn fainter, so it can still be
    // found.
    const bool hidden = e->render && !e->render->sprites.empty() && e->render->sprites[0].hidden;
    gfx::set_color(0, 0, 255, hidden ? 50 : 200);
    gfx::rectangle(DrawMode::fill, e->pos->x - 4, e->pos->y - 1, 8, 2);
    gfx::rectangle(DrawMode::fill, e->pos->x - 1, e->pos->y - 4, 2, 8);
  }
}

void GameEditor::paint_paths() {
  gfx::set_line_width(3);
  gfx::set_color(255, 128, 128, 255);
  for (size_t pi = 0; pi < path_db.path_curves.size(); ++pi) {
    const PathDb::PathCurve& c = path_db.path_curves[pi];
    std::vector<double> pts;
    for (const auto& b : c.beziers) {
      // Each curve becomes 20 straight pieces through 21 points. Where two curves meet, the shared
      // point is added twice, which does not change the line's course.
      for (int k = 0; k <= 20; ++k) {
        const Point p = b.eval(k / 20.0);
        pts.push_back(p.x);
        pts.push_back(p.y);
      }
    }
    // Two points, that is four numbers, are the least that make a line.
    if (pts.size() >= 4) gfx::line(pts);
    if (!c.nodes.empty()) {
      gfx::set_color(0, 0, 255, 255);
      gfx::circle(DrawMode::fill, c.nodes[0].x, c.nodes[0].y, 10, 6);
      // Its number (from 1) beside its first anchor.
      print_upright(std::to_string(pi + 1), c.nodes[0].x + 12, c.nodes[0].y + 8, 1.5);
      // The marker changed the colour; the next path's line needs its own again.
      gfx::set_color(255, 128, 128, 255);
    }
  }
  // The previewed path's sampled nodes, then the paths tool's selected nodes.
  gfx::set_color(255, 255, 0, 255);
  for (const PathDb::Path& path : path_points)
    for (const PathDb::SubPath& sub : path)
      for (const Point& p : sub) gfx::rectangle(DrawMode::fill, p.x - 1, p.y - 1, 2, 2);
  gfx::set_color(255, 255, 255, 255);
  if (gui) {
    for (const EditorGui::PathNode& n : gui->path_nodes_selected()) {
      // Path and node numbers count from 1 and come from the gui, so they are checked against the
      // current curves before use.
      if (n.pi < 1 || n.pi > static_cast<int>(path_db.path_curves.size())) continue;
      const auto& nodes = path_db.path_curves[static_cast<size_t>(n.pi - 1)].nodes;
      if (n.ni < 1 || n.ni > static_cast<int>(nodes.size())) continue;
      const Point& p = nodes[static_cast<size_t>(n.ni - 1)];
      gfx::rectangle(DrawMode::line, p.x - 4, p.y - 4, 8, 8);
    }
  }
  // Every node of the chosen path, anchors larger than handles.
  if (gui && gui->path_selected() && *gui->path_selected() >= 1 &&
      *gui->path_selected() <= static_cast<int>(path_db.path_curves.size())) {
    const auto& nodes = path_db.path_curves[static_cast<size_t>(*gui->path_selected() - 1)].nodes;
    gfx::set_color(128, 255, 128, 255);
    for (size_t k = 0; k < nodes.size(); ++k) {
      // Nodes run anchor, handle, handle, anchor, so indices 0, 3, 6 and so on are anchors.
      const double r = k % 3 == 0 ? 3 : 2;
      gfx::circle(DrawMode::fill, nodes[k].x, nodes[k].y, r, 6);
    }
  }
}

void GameEditor::paint_nav() {
  if (!has_stage() || !store->level->nav_mesh) return;
  const NavMesh& mesh = *store->level->nav_mesh;
  std::map<int, Point> holders;
  for (const auto& [id, e] : store->entities) {
    if (!e->ui || !e->pos) continue;
    // If two entities share a number, the later one in the store gives the position.
    if (std::optional<int> n = id_number(e->ui->nav_mesh_id)) holders[*n] = *e->pos;
  }
  // Each holder's number beside it (upright: the canvas is drawn with y up), light blue when
  // its row has a neighbour, dark grey otherwise.
  for (const auto& [n, at] : holders) {
    auto row = mesh.find(n);
    const bool linked = row != mesh.end() && std::any_of(row->second.begin(), row->second.end(),
                                                         [](const auto& s) { return s.has_value(); });
    const std::string t = std::to_string(n);
    // A black copy, one unit right and below, goes first as a shadow to keep the number readable
    // on the art.
    gfx::set_color(0, 0, 0, 255);
    print_upright(t, at.x + 6, at.y + 17, 2);
    linked ? gfx::set_color(120, 180, 255, 255) : gfx::set_color(90, 90, 90, 255);
    print_upright(t, at.x + 5, at.y + 18, 2);
  }
  gfx::set_line_width(2);
  for (const auto& [n, row] : mesh) {
    auto from = holders.find(n);
    if (from == holders.end()) continue;
    // Right, top, left, bottom: from beside the holder to beside the neighbour.
    const Point off[4] = {{40, 0}, {0, 15}, {-40, 0}, {0, -15}};
    for (size_t slot = 0; slot < 4; ++slot) {
      if (!row[slot]) continue;
      auto to = holders.find(*row[slot]);
      if (to == holders.end()) continue;
      // Both ends are lifted by 10 and moved towards each other. From a holder at (100,100) to its
      // right neighbour at (300,100) the line runs from (140,110) to (260,110), with the arrow's
      // base at x 155 and its tip at 165.
      const Point a{from->second.x + off[slot].x, from->second.y + 10 + off[slot].y};
      const Point b{to->second.x - off[slot].x, to->second.y + 10 - off[slot].y};
      gfx::set_color(255, 255, 255, 50);
      gfx::line(a.x, a.y, b.x, b.y);
      // The arrowhead towards the neighbour: a base 20 wide 15 from the start, the tip 10 on.
      const double len = std::hypot(b.x - a.x, b.y - a.y);
      // Coinciding ends have no direction, and the division below would be by zero.
      if (len <= 0) continue;
      const Point d{(b.x - a.x) / len, (b.y - a.y) / len};
      const Point base{a.x + d.x * 15, a.y + d.y * 15};
      const double tri[6] = {base.x - d.y * 10, base.y + d.x * 10, base.x + d.y * 10,
                             base.y - d.x * 10, base.x + d.x * 10, base.y + d.y * 10};
      gfx::set_color(255, 255, 255, 100);
      gfx::polygon(DrawMode::fill, tri);
    }
  }
}

void GameEditor::draw_safe_frames() {
  auto sx = [&](double x) { return game_ref_origin.x + x * game_scale; };
  // The frames go straight to the screen, where y points down, so the flip is done here by hand.
  // REF_H therefore gives the upper edge, and the rectangles start from it with positive heights.
  auto sy = [&](double y) { return screen_h - game_ref_origin.y - y * game_scale; };
  gfx::set_line_width(2);
  gfx::set_color(0, 0, 0, 255);
  gfx::line(sx(0), sy(0), sx(0), sy(REF_H));
  gfx::line(sx(REF_W), sy(0), sx(REF_W), sy(REF_H));
  gfx::print("4:3", sx(0) + 4, sy(REF_H) + 4);
  gfx::set_color(0, 0, 255, 255);
  const double wide = REF_H * 16 / 9;
  // The 16:9 frame is wider than the 4:3 area and shares its centre, so its left edge lies at a
  // negative world x.
  const double left = (REF_W - wide) / 2;
  gfx::rectangle(DrawMode::line, sx(left), sy(REF_H), wide * game_scale, REF_H * game_scale);
  gfx::print("16:9", sx(left) + 4, sy(REF_H) + 4);
  if (has_stage() && store->level->pan_extension) {
    const Value pe = store->level->data["pan_extension"];
    gfx::set_color(0, 0, 140, 255);
    auto pan_line = [&](double y, const Value& v) {
      gfx::line(sx(left), sy(y), sx(left + wide), sy(y));
      gfx::print(fmt::sprintf("pan extension:%s", level_files::number_text(v.number_or(0))),
                 sx(left) + 4, sy(y) + 4);
    };
    // The top extension is measured upwards from REF_H, the bottom one from world y 0, so a
    // negative bottom lies below the area.
    if (pe["top"].is_number()) pan_line(REF_H + pe["top"].as_number(), pe["top"]);
    if (pe["bottom"].is_number()) pan_line(pe["bottom"].as_number(), pe["bottom"]);
  }
  gfx::set_color(140, 0, 0, 255);
  gfx::rectangle(DrawMode::line, sx(122), sy(620), (902 - 122) * game_scale,
                 (620 - 148) * game_scale);
  gfx::print("tower centers safe area", sx(122) + 4, sy(620) + 4);
}

void GameEditor::draw() {
  // Comes before any drawing to the screen, because painting switches to other canvases and back.
  repaint_overlays();
  const platform::Color col = gfx::get_color();
  if (store) {
    render_utils::new_frame();
    gfx::push();
    gfx::translate(game_ref_origin.x, game_ref_origin.y);
    gfx::scale(game_scale);
    render_utils::draw_frames_range(render_frames_in_order(store.get()), 1, Z_GUI - 1);
    gfx::pop();
  }
  const auto [mode, alpha_mode] = gfx::get_blend_mode();
  // The colours on the canvases were already multiplied by their alpha when painted; plain alpha
  // blending would apply it again and darken half-transparent parts.
  gfx::set_blend_mode(platform::BlendMode::alpha, platform::BlendAlphaMode::premultiplied);
  for (Overlay o : OVERLAYS) {
    const OverlayState& s = overlay(o);
    if (!s.visible || !s.canvas) continue;
    const double a = o == Overlay::grid ? 100 : 255;
    // Premultiplied colours fade only if all four channels shrink together: the grid is laid over
    // the stage at 100/255, about 39 percent.
    gfx::set_color(a, a, a, a);
    gfx::draw(*s.canvas, 0, 0);
  }
  gfx::set_blend_mode(mode, alpha_mode);
  if (gui && gui->tool_pointer().tool == "grid") {
    const EditorGui::ToolPointer& p = gui->tool_pointer();
    // The brush size is in cells: size 3 with cells of 10 units at scale 0.5 gives a square of 15
    // pixels around the pointer.
    const double side = p.size * grid_db.cell_size * game_scale;
    const Point c = gui->g2u(p.x, p.y);
    gfx::set_line_width(1);
    gfx::set_color(255, 255, 255, 200);
    gfx::rectangle(DrawMode::line, c.x - side / 2, c.y - side / 2, side, side);
  }
  if (safe_frame_visible) draw_safe_frames();
  // Gives the gui the colour that was set when draw began, whatever the overlays and frames used.
  gfx::set_color(col);
  if (gui) gui->draw();
}

std::shared_ptr<director::Item> make_screen() {
  return std::make_shared<GameEditor>();
}

}  // namespace game_editor
