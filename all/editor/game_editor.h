// The level editor (development builds only): a director item with a store and a simulation
// of its own that runs only the editor's systems, so a stage's entities are shown over its
// sprites but never play. It loads one stage by number and mode, keeps an undo history of
// entity edits, paints overlays of the paths, the terrain grid, the entities and the
// navigation mesh, and writes the stage's paths, grid and data files back.
//
//   auto ed = std::make_shared<game_editor::GameEditor>();
//   ed->init(w, h, {});
//   ed->level_load(97, GAME_MODE_CAMPAIGN);   // or the start-up option -custom 97
//   ed->level_save(79);                       // writes "level79_paths", "_grid", "_data"
//
// Everything runs on the main loop: the store's ticks on the editor's own simulation (frame
// time fed as tick time, so editor scripts animate their markers), the overlays in draw.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "all/director.h"
#include "all/path_db.h"
#include "all/editor/game_editor_gui.h"
#include "all/screen_switch.h"
#include "all/store.h"
#include "lib/zcore/value.h"
#include "platform/graphics.h"

namespace game_editor {

// The newest entries the undo stack keeps.
inline constexpr size_t UNDO_LIMIT = 1000;
// Half the side of the square `entities_at_pos` searches by default, in world units.
inline constexpr double PICK_SIZE = 4;

// One undo step: the property paths of one entity and the values to put back.
struct UndoEntry {
  std::string type = "entity";
  bool from_drag = false;
  int id = 0;
  std::vector<std::pair<std::string, zcore::Value>> props;
};

enum class Overlay { paths, grid, entities, nav };
inline constexpr std::array<Overlay, 4> OVERLAYS = {Overlay::paths, Overlay::grid,
                                                    Overlay::entities, Overlay::nav};

struct OverlayState {
  bool visible = false;
  bool dirty = true;
  int repaints = 0;  // times the overlay's image was painted (tests, tools)
  platform::CanvasPtr canvas;
};

class GameEditor : public director::Item {
 public:
  GameEditor();

  // Builds the editor for a window of w x h pixels: an empty store and its simulation, no
  // stage, an empty undo history, the safe frames shown.
  void init(double w, double h, DoneCallback done) override;
  // Each frame: the stage of `custom` is loaded on the first one; then one simulation update.
  void update(double dt) override;
  // Each frame: repaints the visible overlays that are marked dirty, then draws the stage's
  // frames, the overlays and the safe frames.
  void draw() override;
  void destroy() override;
  bool on_input(const platform::Event& e) override;

  // The start-up arguments (set before the first update).
  void set_args(EditorArgs a) { args_ = std::move(a); }

  // Loads stage idx in game mode `mode`: a fresh store and templates, the stage object, its
  // data file's entities with back references, the grid (an empty 88 x 48 grid when it has
  // none) and the path curves, two ticks of the editor systems, the navigation mesh made to
  // match the holders. False (an error logged, nothing read) for a number that is no stage or
  // mode, or a stage that cannot be set up.
  bool level_load(double idx, double mode);
  // Writes the loaded content as stage idx (the store's stage becomes idx): the paths, the grid
  // and, for a stage without a module, the data file. A stage made from sources is written
  // through them (stage_sources.h): its painted cells go into its grid source and its paths,
  // grid and locations files are made from the sources. False (an error logged, nothing
  // written) without a loaded stage or for a number that is no stage.
  bool level_save(std::optional<double> idx);

  // Entities whose position lies strictly inside the square of half-side `size` around the
  // point, in id order.
  std::vector<EntityPtr> entities_at_pos(double wx, double wy, double size = PICK_SIZE) const;
  // The data-list item of an entity: template, position, `_id` and its editable properties.
  zcore::Value serialize_entity(Entity& e) const;
  // Brings the data record up to date with the store's entities before writing it.
  void serialize_level();

  // Records the previous values of an entity's properties (nothing while no stage is loaded).
  // Consecutive drags of one entity make one entry, which keeps the values from before the
  // drag; the stack keeps the newest UNDO_LIMIT entries.
  void undo_push_entity(bool from_drag, int id,
                        std::vector<std::pair<std::string, zcore::Value>> props);
  // Restores the newest entry and drops it; an entry whose entity is gone is dropped with an
  // error logged; an empty stack does nothing.
  void undo_pop();

  // Makes the navigation mesh match the store's holders (ids from the holders' numbers, a row
  // for each, none for a number no entity has) and writes it into the data record.
  void sanitize_nav_mesh();
  // After a navigation tool edit: a module stage's mesh lives in its module, so it is logged in
  // the module's `nav_mesh_of` row form for pasting (and never written to a data file).
  void nav_mesh_edited();

  void mark_dirty(Overlay o) { overlay(o).dirty = true; }
  void set_visible(Overlay o, bool v) {
    overlay(o).visible = v;
    if (v) overlay(o).dirty = true;
  }
  OverlayState& overlay(Overlay o) { return overlays_[static_cast<size_t>(o)]; }
  // Repaints each visible overlay whose image is missing or marked dirty (draw's first step).
  void repaint_overlays();

  // State the tool panels read and write.
  std::shared_ptr<Store> store;
  Simulation simulation;
  double screen_w = 0, screen_h = 0;
  double game_scale = 1;
  zcore::Point game_ref_origin;
  std::vector<UndoEntry> undo_stack;
  bool undo_active = false;
  bool safe_frame_visible = true;
  // The sampled nodes of the path the paths tool previews (painted until the next preview or load).
  std::vector<PathDb::Path> path_points;
  // Entities a stage module made (its holders, backgrounds, flags): shown, never written.
  std::set<int> module_entities;
  bool has_stage() const { return store && store->level != nullptr; }
  // The tool panels' model (made by init).
  std::unique_ptr<EditorGui> gui;

 private:
  void paint(Overlay o);
  void paint_grid();
  void paint_entities();
  void paint_paths();
  void paint_nav();
  void draw_safe_frames();

  std::optional<EditorArgs> args_;
  std::string texture_size_ = "iphonehd";
  std::array<OverlayState, 4> overlays_;
  DoneCallback done_;
};

// The number a navigation id or holder id names (text or number), or nothing.
std::optional<int> id_number(const zcore::Value& v);

// The level editor's item for the director (development builds only).
std::shared_ptr<director::Item> make_screen();

// The logger of the level editor, "game_editor".
zcore::Logger& log();

}  // namespace game_editor
