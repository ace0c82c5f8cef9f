/*
 * Runs the editor's tool window: it builds the window from a template, binds the controls by id to
 * actions, and sends keys and pointer events to the active tool. Input reaches the window first,
 * and a key release it does not take becomes a tool shortcut. Without a window the same handlers
 * are called directly and stored fields replace the widgets' values. Pointer positions are turned
 * into world coordinates before the tools use them. Edits to the grid, the paths and the entities
 * mark their overlay dirty, and the editor repaints it at the next draw.
 */
#include "all/editor/game_editor_gui.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>
#include "all/components/all.h"
#include "all/editor/game_editor.h"
#include "all/editor/game_editor_widgets.h"
#include "all/editor/path_edit.h"
#include "all/entity.h"
#include "all/path_db.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "constants.h"
#include "lib/zframe/zui_db.h"

namespace game_editor {

// The child logger is looked up on the first call and the reference is kept for later ones.
zcore::Logger& gui_log() {
  static zcore::Logger& l = zcore::log::root().child("game_editor_gui");
  return l;
}

namespace {

// The "general" tool has no overlay and gives nothing, so showing or hiding it leaves the overlays
// alone.
std::optional<Overlay> overlay_of(const std::string& tool) {
  if (tool == "grid") return Overlay::grid;
  if (tool == "entities") return Overlay::entities;
  if (tool == "paths") return Overlay::paths;
  if (tool == "nav") return Overlay::nav;
  return std::nullopt;
}

const platform::Color TITLE_PLAIN{220, 220, 220, 255};
const platform::Color TITLE_SELECTED{255, 255, 200, 255};

// The paint type buttons and the flag buttons with their keys' terrain bits.
struct PaintButton {
  const char* id;
  int bits;
};
// Types exclude one another and flags combine. The current brush, paint_, holds one of these types
// together with any set of the flags below, and TERRAIN_PROPS_MASK separates the two parts.
const PaintButton PAINT_TYPES[] = {{"paint_type_none", TERRAIN_NONE},
                                   {"paint_type_land", TERRAIN_LAND},
                                   {"paint_type_water", TERRAIN_WATER},
                                   {"paint_type_cliff", TERRAIN_CLIFF}};
const PaintButton PAINT_FLAGS[] = {{"paint_flag_shallow", TERRAIN_SHALLOW},
                                   {"paint_flag_nowalk", TERRAIN_NOWALK},
                                   {"paint_flag_faerie", TERRAIN_FAERIE},
                                   {"paint_flag_ice", TERRAIN_ICE}};

// A click handler that runs `fn` and takes the click.
std::function<bool(int, double, double, bool, bool)> tap(std::function<void()> fn) {
  return [fn = std::move(fn)](int, double, double, bool, bool) {
    fn();
    return false;
  };
}

}  // namespace

EditorGui::~EditorGui() {
  destroy();
}

// If the template cannot be read, no window is built and the editor keeps running on the fallbacks
// for a missing window.
void EditorGui::init(double w, double h) {
  const zcore::Value node = zframe::zui_db.get_table(TEMPLATE);
  if (!node.is_table()) {
    gui_log().error("the window template %s could not be read", TEMPLATE);
    return;
  }
  build_window(node, w, h);
}

// The previous window is destroyed first, so this can be called again. A node that gives no window
// therefore leaves none, not the old one.
bool EditorGui::build_window(const zcore::Value& node, double w, double h) {
  destroy();
  window_ = zframe::zui::build_as<zframe::zui::ZWindow>(node);
  if (!window_) {
    gui_log().error("the window template %s gives no window", TEMPLATE);
    return false;
  }
  window_->scale = {1, 1};
  // The size must be set before wire_window, which copies it to the picker.
  window_->size = {w, h};
  window_h_ = h;
  wire_window();
  return true;
}

void EditorGui::destroy() {
  if (window_) window_->destroy();
  window_.reset();
}

// Gives null for an unknown id as well as for a missing window, so a caller has to test the result
// before using it.
zframe::zui::ZView* EditorGui::view(const std::string& id) const {
  return window_ ? window_->get_child_by_id(id) : nullptr;
}

void EditorGui::update(double dt) {
  if (window_) window_->update(dt);
}

void EditorGui::draw() {
  if (window_) window_->draw();
}

// A key release that the window takes never reaches the shortcuts. Only one it leaves over is
// offered to the active tool.
bool EditorGui::on_input(const platform::Event& e) {
  using T = platform::EventType;
  if (window_) {
    const bool taken = window_->on_input(e);
    if (e.type == T::keyreleased && !taken) return key_released(e.key);
    return taken;
  }
  switch (e.type) {
    case T::keyreleased:
      return key_released(e.key);
    case T::mousepressed:
      down_tool(e.button, e.x, e.y);
      return true;
    case T::mousemoved:
      move_tool(e.x, e.y, held_);
      return true;
    case T::mousereleased:
      // The button is released before the click is handled. The click may select an entity, which
      // records its position for undo, and that record must not count as part of a drag.
      up_tool(e.button, e.x, e.y);
      click_tool(e.button, e.x, e.y);
      return true;
    default:
      return false;
  }
}

// Connects the template's controls to the tools by id. A control the template lacks is skipped,
// and the rest are still connected. Needs window_ with its final size.
void EditorGui::wire_window() {
  using zframe::zui::ZView;
  if (auto* picker = dynamic_cast<ZEPicker*>(view("picker"))) {
    picker->gui = this;
    picker->size = window_->size;
  } else {
    gui_log().error("the editor window has no picker");
  }
  auto on_tap = [&](const std::string& id, std::function<void()> fn) {
    if (ZView* v = view(id)) v->on_click = tap(std::move(fn));
  };
  // The number is read when the button is clicked, so a loaded stage can be saved under another
  // number typed into the field.
  on_tap("tools_save", [this] { editor_.level_save(level_field()); });
  on_tap("tools_load", [this] { editor_.level_load(level_field(), mode_field()); });
  on_tap("tools_undo", [this] { undo(); });
  if (auto* pos = dynamic_cast<ZEPointerPos*>(view("tools_pointer_pos"))) {
    pos->fill = [this](ZEPointerPos& label) {
      const auto [x, y, down] = window_->get_mouse_position();
      (void)down;
      const zcore::Point w = u2g(x, y);
      if (label.lt)
        label.lt->text =
            fmt::sprintf("%s,%s", level_files::number_text(w.x), level_files::number_text(w.y));
    };
  }
  // Each panel fits its layout of controls (its third child).
  std::vector<std::string> panels = tool_names();
  panels.push_back("tools");
  for (const std::string& id : panels) fit_panel(id);
  // A tool's name is also its panel's id and forms the ids of its controls: "grid" gives
  // tools_grid, grid_title and grid_close. Panels start hidden, and a click on a panel or its
  // title makes that tool active.
  for (const std::string& tool : tool_names()) {
    if (ZView* panel = view(tool)) {
      panel->hidden = true;
      panel->on_click = tap([this, tool] { select_tool(tool); });
    }
    on_tap("tools_" + tool, [this, tool] { toggle_tool(tool); });
    on_tap(tool + "_title", [this, tool] { select_tool(tool); });
    on_tap(tool + "_close", [this, tool] { hide_tool(tool); });
  }
  if (auto* b = dynamic_cast<ZEButton*>(view("tg_safe_frame"))) {
    b->on_click = tap([this, b] {
      editor_.safe_frame_visible = !editor_.safe_frame_visible;
      editor_.safe_frame_visible ? b->activate() : b->deactivate();
    });
    // The button is set once here to match the flag, since its handler runs only on a click.
    editor_.safe_frame_visible ? b->activate() : b->deactivate();
  }
  if (auto* cell = dynamic_cast<ZECellInfo*>(view("cell_info"))) {
    cell->fill = [this](ZECellInfo& label) {
      const auto [x, y, down] = window_->get_mouse_position();
      (void)down;
      const zcore::Point w = u2g(x, y);
      const auto [idx, text] = grid_cell_info(w.x, w.y);
      if (label.lt) label.lt->text = idx;
      if (label.gt) label.gt->text = text;
    };
  }
  for (const PaintButton& b : PAINT_TYPES)
    on_tap(b.id, [this, bits = b.bits] { set_grid_paint_type(bits); });
  for (const PaintButton& b : PAINT_FLAGS)
    on_tap(b.id, [this, bits = b.bits] { toggle_grid_paint_flag(bits); });
  on_tap("brush_size_inc", [this] { grid_brush_size_change(2); });
  on_tap("brush_size_dec", [this] { grid_brush_size_change(-2); });
  // Both fields share one handler; the field's prop_name tells update_grid_prop which value
  // changed.
  for (const char* id : {"grid_size", "grid_offset"}) {
    if (auto* f = dynamic_cast<ZEPropCoords*>(view(id))) {
      f->on_change = [this](ZEPropCoords& field) {
        update_grid_prop(field.prop_name.value_or(""), field.value.x, field.value.y);
      };
    }
  }
  for (const char* id : {"path_create", "path_duplicate", "path_remove", "path_move_up",
                         "path_move_down", "path_flip", "path_preview", "path_node_extend",
                         "path_node_subdivide", "path_node_remove"})
    on_tap(id, [this, id = std::string(id)] { path_button(id); });
  if (auto* f = dynamic_cast<ZEPropBool*>(view("path_active"))) {
    f->on_change = [this](ZEPropBool& field) {
      if (path_selection_fits(false))
        path_edit::set_path_active(path_db, path_nodes_.front().pi, field.value.truthy());
    };
  }
  if (auto* f = dynamic_cast<ZEPropNum*>(view("path_connects_to"))) {
    f->on_change = [this](ZEPropNum& field) {
      if (!path_selection_fits(false)) return;
      const int pi = path_nodes_.front().pi;
      // The field holds a decimal number, so it is rounded to a path index: 2.6 asks for path 3.
      // When the connection is refused, the field goes back to the stored one, or to -1 if the
      // path has none. It is set quietly so that this handler does not run again.
      if (!path_edit::set_path_connection(path_db, pi, static_cast<int>(std::lround(field.value)))) {
        const auto it = path_db.path_connections.find(pi);
        field.set_value(it == path_db.path_connections.end() ? -1 : it->second, true);
      }
    };
  }
  if (auto* f = dynamic_cast<ZEPropCoords*>(view("path_node_pos"))) {
    f->on_change = [this](ZEPropCoords& field) {
      if (!path_selection_fits(false)) return;
      const PathNode n = path_nodes_.front();
      path_edit::set_node_pos(path_db, n.pi, n.ni, field.value.x, field.value.y);
      editor_.mark_dirty(Overlay::paths);
    };
  }
  if (auto* f = dynamic_cast<ZEPropNum*>(view("path_node_width"))) {
    f->on_change = [this](ZEPropNum& field) {
      if (!path_selection_fits(true)) return;
      const PathNode n = path_nodes_.front();
      path_edit::set_node_width(path_db, n.pi, n.ni, field.value);
      editor_.mark_dirty(Overlay::paths);
    };
  }
  for (const char* id : {"nav_adds_missing_numbers", "nav_nearest_sel", "nav_nearest_all",
                         "nav_clear_all", "nav_renumber_holders"})
    on_tap(id, [this, id = std::string(id)] { nav_button(id); });
  const char* const selectors[] = {"nav_id_right", "nav_id_top", "nav_id_left", "nav_id_bottom"};
  // Edges count from 1 in the order right, top, left, bottom, while the array starts at 0: edge 3
  // uses selectors[2], nav_id_left.
  for (int edge = 1; edge <= 4; ++edge) {
    if (auto* s = dynamic_cast<ZEEnum*>(view(selectors[edge - 1])))
      s->on_change = [this, edge](ZEEnum& field) { set_nav_mesh(field, edge); };
  }
  // The node controls stay hidden at the start, as no node is selected yet.
  if (ZView* group = view("paths_node_selected")) group->hidden = true;
  on_tap("entities_insert", [this] { insert_entity(); });
  on_tap("entities_search", [this] { search_entity_suggestions(); });
  on_tap("entities_show", [this] { set_template_hidden(false); });
  on_tap("entities_hide", [this] { set_template_hidden(true); });
  on_tap("entities_duplicate", [this] { duplicate_entity(); });
  on_tap("entities_delete", [this] { delete_entity(); });
  if (auto* f = dynamic_cast<ZEPropCoords*>(view("entities_pos"))) {
    f->on_change = [this](ZEPropCoords& field) {
      update_entity_prop(field.prop_name.value_or(""),
                         zcore::Value::map({{"x", field.value.x}, {"y", field.value.y}}), true);
    };
  }
  if (auto* f = dynamic_cast<ZEProp*>(view("entities_insert_template")))
    f->on_change = [this](ZEProp& field) { insert_template_ = field.value; };
  if (ZView* group = view("entities_selected")) group->hidden = true;
  // Set quietly, so insert_template_ does not change; insert_template reads the field first and so
  // still finds this default.
  if (auto* f = dynamic_cast<ZEProp*>(view("entities_insert_template")))
    f->set_value("tower_holder", true);
  if (auto* f = dynamic_cast<ZEPropNum*>(view("tools_level_name"))) f->set_value(1, true);
  // Also lights the paint buttons to match the brush, which is why it comes after they are
  // connected.
  set_grid_paint_type(TERRAIN_NONE);
}

// Expects the panel's children in the order close button, title, controls. The panel ends 5 units
// below the controls: controls at y 24 with height 100 give a height of 129.
void EditorGui::fit_panel(const std::string& id) {
  zframe::zui::ZView* panel = view(id);
  if (!panel) return;
  const std::vector<zframe::zui::ZView*> parts = panel->child_views();
  if (parts.size() < 3) {
    gui_log().error("the editor panel %s lacks its close button, title or controls", id);
    return;
  }
  if (auto* l = dynamic_cast<ZELayout*>(parts[2])) l->update_layout();
  panel->size.y = parts[2]->pos.y + parts[2]->size.y + 5;
}

// These names serve as tool keys and as view ids, so a name changed here must change in the window
// template and in overlay_of as well.
const std::vector<std::string>& EditorGui::tool_names() {
  static const std::vector<std::string> names = {"general", "entities", "paths", "grid", "nav"};
  return names;
}

// Does nothing without a loaded stage or for an unknown name. The shown state is recorded even
// when there is no panel to reveal.
void EditorGui::show_tool(const std::string& tool) {
  if (!editor_.has_stage()) return;
  if (std::find(tool_names().begin(), tool_names().end(), tool) == tool_names().end()) return;
  shown_[tool] = true;
  if (zframe::zui::ZView* panel = view(tool)) panel->hidden = false;
  select_tool(tool);
  // Making an overlay visible also marks it dirty, so it is painted afresh with whatever changed
  // while it was hidden.
  if (std::optional<Overlay> o = overlay_of(tool)) editor_.set_visible(*o, true);
  if (tool == "grid") update_grid_tool();
  if (tool == "paths") {
    path_selected_.reset();
    update_paths_list();
  }
}

// Also drops what the tool had picked, so opening it again starts without the old path or holder.
// No tool is active afterwards, and shortcuts stay idle until one is selected.
void EditorGui::hide_tool(const std::string& tool) {
  shown_[tool] = false;
  if (zframe::zui::ZView* panel = view(tool)) panel->hidden = true;
  deselect_tool(tool);
  if (std::optional<Overlay> o = overlay_of(tool)) {
    editor_.set_visible(*o, false);
    editor_.mark_dirty(*o);
  }
  if (tool == "grid") pointer_.tool.reset();
  if (tool == "paths") path_selected_.reset();
  if (tool == "nav") nav_selected_ = 0;
  active_.reset();
}

void EditorGui::toggle_tool(const std::string& tool) {
  shown(tool) ? hide_tool(tool) : show_tool(tool);
}

// The other tools are deselected first because deselect_tool clears the window's focus. Doing it
// last would take the focus away again from the template field.
void EditorGui::select_tool(const std::string& tool) {
  for (const std::string& other : tool_names())
    if (other != tool) deselect_tool(other);
  active_ = tool;
  if (zframe::zui::ZView* title = view(tool + "_title")) title->colors.background = TITLE_SELECTED;
  // Typing goes into the template field while no entity is selected.
  if (tool == "entities" && window_ && !entity_selected_) {
    if (zframe::zui::ZView* field = view("entities_insert_template"))
      window_->set_responder(std::static_pointer_cast<zframe::zui::ZView>(field->shared_from_this()));
  }
}

void EditorGui::deselect_tool(const std::string& tool) {
  if (window_) window_->set_responder(nullptr);
  if (zframe::zui::ZView* title = view(tool + "_title")) title->colors.background = TITLE_PLAIN;
}

// The selection is cleared first, since its fields would go on showing the values that undo_pop is
// about to replace. Clearing it pushes no undo entry, so the newest step is still the one to undo.
void EditorGui::undo() {
  select_entity(nullptr);
  editor_.undo_pop();
}

// A tool that was never opened has no entry and counts as hidden.
bool EditorGui::shown(const std::string& tool) const {
  auto it = shown_.find(tool);
  return it != shown_.end() && it->second;
}

// Gives false for a key the active tool does not use. The same key can mean different things to
// different tools, so the active tool is checked before the key.
bool EditorGui::key_released(const std::string& key) {
  if (active_ == "paths") return paths_key(key);
  if (active_ == "entities") {
    if (key != "up" && key != "down" && key != "left" && key != "right") return false;
    move_entity(key);
    return true;
  }
  if (active_ != "grid") return false;
  // The table is built once and shared, so its handlers take the GUI as an argument and capture
  // nothing.
  static const std::map<std::string, std::function<void(EditorGui&)>> grid_keys = {
      {"q", [](EditorGui& g) { g.set_grid_paint_type(TERRAIN_NONE); }},
      {"e", [](EditorGui& g) { g.set_grid_paint_type(TERRAIN_LAND); }},
      {"w", [](EditorGui& g) { g.set_grid_paint_type(TERRAIN_WATER); }},
      {"c", [](EditorGui& g) { g.set_grid_paint_type(TERRAIN_CLIFF); }},
      {"s", [](EditorGui& g) { g.toggle_grid_paint_flag(TERRAIN_SHALLOW); }},
      {"d", [](EditorGui& g) { g.toggle_grid_paint_flag(TERRAIN_NOWALK); }},
      {"f", [](EditorGui& g) { g.toggle_grid_paint_flag(TERRAIN_FAERIE); }},
      {"g", [](EditorGui& g) { g.toggle_grid_paint_flag(TERRAIN_ICE); }},
      {"=", [](EditorGui& g) { g.grid_brush_size_change(2); }},
      {"-", [](EditorGui& g) { g.grid_brush_size_change(-2); }},
  };
  auto it = grid_keys.find(key);
  if (it == grid_keys.end()) return false;
  it->second(*this);
  return true;
}

void EditorGui::click_tool(int button, double x, double y) {
  pointer_click(x, y, button);
}

// The held button is recorded for every tool, as update_entity_prop reads it to recognise a drag.
// The paths tool acts on the press and not on the click, so that one gesture can pick nodes and
// drag them. Button 2 modifies the picked nodes, or selects when there are none.
void EditorGui::down_tool(int button, double x, double y) {
  held_ = button;
  if (active_ != "paths") return;
  const zcore::Point w = u2g(x, y);
  if (button == 2 && !path_nodes_.empty()) {
    path_node_modify(w);
  } else {
    path_nodes_select(w.x, w.y);
  }
}

void EditorGui::up_tool(int, double, double) {
  held_.reset();
}

void EditorGui::move_tool(double x, double y, std::optional<int> held) {
  pointer_move(x, y, held);
}

void EditorGui::pointer_click(double x, double y, int button) {
  const zcore::Point w = u2g(x, y);
  if (active_ == "entities") {
    // A click on empty ground finds nothing and so clears the selection.
    select_entity(entities_select(w.x, w.y, PICK_SIZE));
    return;
  }
  if (active_ == "nav") {
    const Entity* picked = nullptr;
    // Hits come in id order and the first one with a navigation mesh wins, so other entities lying
    // over a holder do not block the pick. With no such hit, null is passed on.
    for (const EntityPtr& e : editor_.entities_at_pos(w.x, w.y, NAV_PICK_SIZE)) {
      if (e->ui && e->ui->has_nav_mesh) {
        picked = e.get();
        break;
      }
    }
    select_entity_nav(picked);
    return;
  }
  if (active_ != "grid") return;
  // Painting on the click as well as on the move lets a press without any movement paint.
  grid_paint(w.x, w.y, button);
}

// Moving with a button held paints on the grid, or drags the selected entity or path nodes. An
// entity is placed at the pointer itself, without keeping the offset at which it was grabbed.
void EditorGui::pointer_move(double x, double y, std::optional<int> held_button) {
  const zcore::Point w = u2g(x, y);
  if (active_ == "grid") {
    pointer_ = ToolPointer{std::string("grid"), w.x, w.y, brush_size_};
    if (held_button) grid_paint(w.x, w.y, *held_button);
  } else if (active_ == "entities") {
    if (held_button && entity_selected_) entities_move(w.x, w.y);
  } else if (active_ == "paths") {
    if (held_button && !path_nodes_.empty()) path_nodes_move(w.x, w.y, false);
  } else {
    pointer_.tool.reset();
  }
}

// Window y grows downwards and world y upwards, so y is measured from the bottom of the screen.
// With scale 2, origin (100, 0) and screen height 800, the point (300, 600) becomes ((300 - 100) /
// 2, (800 - 600) / 2) = (100, 100). The scale must not be zero.
zcore::Point EditorGui::u2g(double x, double y) const {
  const double g = editor_.game_scale;
  const zcore::Point r = editor_.game_ref_origin;
  return {(x - r.x) / g, (editor_.screen_h - y - r.y) / g};
}

// The inverse of u2g: with the same numbers, (100, 100) gives (300, 600). Snapping rounds to whole
// pixels, so a snapped point may not convert back exactly.
zcore::Point EditorGui::g2u(double wx, double wy, bool snap) const {
  const double g = editor_.game_scale;
  const zcore::Point r = editor_.game_ref_origin;
  zcore::Point p{wx * g + r.x, editor_.screen_h - (wy * g + r.y)};
  if (snap) p = {std::round(p.x), std::round(p.y)};
  return p;
}

// Replaces the type and keeps the flags already set in the brush.
void EditorGui::set_grid_paint_type(int type) {
  paint_ = type | (paint_ & TERRAIN_PROPS_MASK);
  show_paint_buttons();
}

// A second call with the same flag takes it out again; the type and the other flags stay.
void EditorGui::toggle_grid_paint_flag(int flag) {
  paint_ ^= flag;
  show_paint_buttons();
}

void EditorGui::show_paint_buttons() {
  for (const PaintButton& b : PAINT_TYPES) {
    // The type part is compared as a whole, so only the button of the current type lights up. The
    // flags below are tested bit by bit, and several can be lit together.
    if (auto* v = dynamic_cast<ZEButton*>(view(b.id)))
      (paint_ & ~TERRAIN_PROPS_MASK) == b.bits ? v->activate() : v->deactivate();
  }
  for (const PaintButton& b : PAINT_FLAGS) {
    if (auto* v = dynamic_cast<ZEButton*>(view(b.id)))
      (paint_ & b.bits) ? v->activate() : v->deactivate();
  }
}

// The buttons pass steps of 2 because grid_paint halves the size in whole numbers: sizes 3 and 4
// both cover three cells a side, so a step of 1 could change nothing.
void EditorGui::grid_brush_size_change(int delta) {
  brush_size_ = std::clamp(brush_size_ + delta, BRUSH_MIN, BRUSH_MAX);
}

// Paints a square centred on the cell under the point. Brush size 5 gives half = 2, so i and j run
// from -2 to 2 and 25 cells are set.
void EditorGui::grid_paint(double wx, double wy, int button) {
  const int half = (brush_size_ - 1) / 2;
  // Button 2 paints with TERRAIN_NOWALK flipped: a brush without the flag adds it, and a brush
  // that has it leaves it out. The brush itself is unchanged.
  const int value = button == 2 ? (paint_ ^ TERRAIN_NOWALK) : paint_;
  const double c = GridDb::DEFAULT_CELL_SIZE;
  for (int i = -half; i <= half; ++i) {
    for (int j = -half; j <= half; ++j) grid_db.set_cell_type(wx + i * c, wy + j * c, value);
  }
  editor_.mark_dirty(Overlay::grid);
}

// The size is rounded to whole cells, so 88.4 becomes 88, while the offset keeps its fraction. An
// unknown name is logged and causes no repaint.
void EditorGui::update_grid_prop(const std::string& prop, double x, double y) {
  if (prop == "grid_size") {
    grid_db.set_grid_size(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
  } else if (prop == "grid_offset") {
    grid_db.set_grid_offset(x, y);
  } else {
    gui_log().error("Property view %s has no prop_name or prop_type", prop);
    return;
  }
  editor_.mark_dirty(Overlay::grid);
}

// Any name other than "grid_size" gives the offset.
std::pair<double, double> EditorGui::grid_field(const std::string& prop) const {
  if (prop == "grid_size") return {grid_db.grid_w, grid_db.grid_h};
  return {grid_db.ox, grid_db.oy};
}

std::pair<std::string, std::string> EditorGui::grid_cell_info(double wx, double wy) const {
  const GridDb::CellAt c = grid_db.cell_type(wx, wy);
  return {fmt::sprintf("%d,%d", c.i, c.j), GridDb::print_cell(c.value)};
}

void EditorGui::update_grid_tool() {
  for (const char* id : {"grid_size", "grid_offset"}) {
    if (auto* f = dynamic_cast<ZEPropCoords*>(view(id))) {
      const auto [x, y] = grid_field(id);
      // Set quietly, because the fields' on_change would otherwise write these same values back to
      // the grid.
      f->set_value({x, y}, true);
    }
  }
}

// Drops every selection, since entity ids, path nodes and holders picked before belong to the
// previous stage. The number is stored in level_field_ too, for use without a window.
void EditorGui::level_loaded(int idx) {
  level_field_ = idx;
  path_nodes_.clear();
  path_selected_.reset();
  nav_selected_ = 0;
  entity_selected_.reset();
  select_entity(nullptr);
  show_path_node(std::nullopt);
  // A hidden paths panel needs no refresh here, because show_tool rebuilds the list when it opens.
  if (shown("paths")) update_paths_list();
  if (auto* f = dynamic_cast<ZEPropNum*>(view("tools_level_name"))) f->set_value(idx, true);
  update_grid_tool();
}

double EditorGui::level_field() const {
  if (auto* f = dynamic_cast<ZEPropNum*>(view("tools_level_name"))) return f->value;
  return level_field_;
}

// Without the field a stage loads in campaign mode.
double EditorGui::mode_field() const {
  if (auto* f = dynamic_cast<ZEPropNum*>(view("tools_game_mode"))) return f->value;
  return GAME_MODE_CAMPAIGN;
}

}  // namespace game_editor
