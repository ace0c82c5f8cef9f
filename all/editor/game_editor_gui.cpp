#include "all/editor/game_editor_gui.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>
#include "all/editor/game_editor.h"
#include "all/grid_db.h"
#include "constants.h"

namespace game_editor {

zcore::Logger& gui_log() {
  static zcore::Logger& l = zcore::log::root().child("game_editor_gui");
  return l;
}

namespace {

std::optional<Overlay> overlay_of(const std::string& tool) {
  if (tool == "grid") return Overlay::grid;
  if (tool == "entities") return Overlay::entities;
  if (tool == "paths") return Overlay::paths;
  if (tool == "nav") return Overlay::nav;
  return std::nullopt;
}

}  // namespace

const std::vector<std::string>& EditorGui::tool_names() {
  static const std::vector<std::string> names = {"general", "entities", "paths", "grid", "nav"};
  return names;
}

void EditorGui::show_tool(const std::string& tool) {
  if (!editor_.has_stage()) return;
  if (std::find(tool_names().begin(), tool_names().end(), tool) == tool_names().end()) return;
  shown_[tool] = true;
  active_ = tool;
  if (std::optional<Overlay> o = overlay_of(tool)) editor_.set_visible(*o, true);
}

void EditorGui::hide_tool(const std::string& tool) {
  shown_[tool] = false;
  if (std::optional<Overlay> o = overlay_of(tool)) {
    editor_.set_visible(*o, false);
    editor_.mark_dirty(*o);
  }
  if (tool == "grid") pointer_.tool.reset();
  active_.reset();
}

void EditorGui::toggle_tool(const std::string& tool) {
  shown(tool) ? hide_tool(tool) : show_tool(tool);
}

bool EditorGui::shown(const std::string& tool) const {
  auto it = shown_.find(tool);
  return it != shown_.end() && it->second;
}

bool EditorGui::key_released(const std::string& key) {
  if (active_ != "grid") return false;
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

void EditorGui::pointer_click(double x, double y, int button) {
  if (active_ != "grid") return;
  const zcore::Point w = u2g(x, y);
  grid_paint(w.x, w.y, button);
}

void EditorGui::pointer_move(double x, double y, std::optional<int> held_button) {
  const zcore::Point w = u2g(x, y);
  if (active_ == "grid") {
    pointer_ = ToolPointer{std::string("grid"), w.x, w.y, brush_size_};
    if (held_button) grid_paint(w.x, w.y, *held_button);
  } else if (active_ != "entities" && active_ != "paths") {
    pointer_.tool.reset();
  }
}

zcore::Point EditorGui::u2g(double x, double y) const {
  const double g = editor_.game_scale;
  const zcore::Point r = editor_.game_ref_origin;
  return {(x - r.x) / g, (editor_.screen_h - y - r.y) / g};
}

zcore::Point EditorGui::g2u(double wx, double wy, bool snap) const {
  const double g = editor_.game_scale;
  const zcore::Point r = editor_.game_ref_origin;
  zcore::Point p{wx * g + r.x, editor_.screen_h - (wy * g + r.y)};
  if (snap) p = {std::round(p.x), std::round(p.y)};
  return p;
}

void EditorGui::set_grid_paint_type(int type) {
  paint_ = type | (paint_ & TERRAIN_PROPS_MASK);
}

void EditorGui::toggle_grid_paint_flag(int flag) {
  paint_ ^= flag;
}

void EditorGui::grid_brush_size_change(int delta) {
  brush_size_ = std::clamp(brush_size_ + delta, BRUSH_MIN, BRUSH_MAX);
}

void EditorGui::grid_paint(double wx, double wy, int button) {
  const int half = (brush_size_ - 1) / 2;
  const int value = button == 2 ? (paint_ ^ TERRAIN_NOWALK) : paint_;
  const double c = GridDb::DEFAULT_CELL_SIZE;
  for (int i = -half; i <= half; ++i) {
    for (int j = -half; j <= half; ++j) grid_db.set_cell_type(wx + i * c, wy + j * c, value);
  }
  editor_.mark_dirty(Overlay::grid);
}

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

std::pair<double, double> EditorGui::grid_field(const std::string& prop) const {
  if (prop == "grid_size") return {grid_db.grid_w, grid_db.grid_h};
  return {grid_db.ox, grid_db.oy};
}

std::pair<std::string, std::string> EditorGui::grid_cell_info(double wx, double wy) const {
  const GridDb::CellAt c = grid_db.cell_type(wx, wy);
  return {fmt::sprintf("%d,%d", c.i, c.j), GridDb::print_cell(c.value)};
}

void EditorGui::level_loaded(int idx) {
  level_field_ = idx;
}

}  // namespace game_editor
