// The level editor's tool model: which of its five tools is shown and active, the keyboard
// shortcuts (run on key release), the pointer routing to the active tool, the coordinate
// transforms between the window and the world, and the grid tool (paint type and flags, brush,
// painting, the grid's size and origin fields and the cell label). The window of the tool
// panels drives it; tests drive it directly. Frame time, on the main loop.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/zcore/log.h"
#include "lib/zcore/vector.h"

namespace game_editor {

class GameEditor;

inline constexpr int BRUSH_MIN = 1;
inline constexpr int BRUSH_MAX = 21;

class EditorGui {
 public:
  explicit EditorGui(GameEditor& editor) : editor_(editor) {}

  // The five tools, in the window's order.
  static const std::vector<std::string>& tool_names();

  // Shows a tool's panel and selects it; nothing while no stage is loaded.
  void show_tool(const std::string& tool);
  void hide_tool(const std::string& tool);
  void toggle_tool(const std::string& tool);
  bool shown(const std::string& tool) const;
  const std::optional<std::string>& active_tool() const { return active_; }

  // A key released: the active tool's shortcut for it runs. True when one ran.
  bool key_released(const std::string& key);

  // Pointer reports in window pixels (button from 1; `held` while a button is down).
  void pointer_click(double x, double y, int button);
  void pointer_move(double x, double y, std::optional<int> held_button);

  // Window and world coordinates.
  zcore::Point u2g(double x, double y) const;
  zcore::Point g2u(double wx, double wy, bool snap = false) const;

  // The grid tool.
  int brush_size() const { return brush_size_; }
  int paint() const { return paint_; }
  void set_grid_paint_type(int type);
  void toggle_grid_paint_flag(int flag);
  void grid_brush_size_change(int delta);
  void grid_paint(double wx, double wy, int button);
  // The "grid_size" and "grid_offset" fields changed.
  void update_grid_prop(const std::string& prop, double x, double y);
  // The fields' values from the grid ("grid_size", "grid_offset").
  std::pair<double, double> grid_field(const std::string& prop) const;
  // The cell label at a world point: the clamped indexes ("%s,%s") and print_cell's text.
  std::pair<std::string, std::string> grid_cell_info(double wx, double wy) const;

  // After every stage load: the level field, the grid fields.
  void level_loaded(int idx);
  int level_field() const { return level_field_; }

  // The brush outline the editor draws while the grid tool tracks the pointer.
  struct ToolPointer {
    std::optional<std::string> tool;
    double x = 0, y = 0;
    int size = 1;
  };
  const ToolPointer& tool_pointer() const { return pointer_; }

 private:
  GameEditor& editor_;
  std::map<std::string, bool> shown_;
  std::optional<std::string> active_;
  int brush_size_ = 1;
  int paint_ = 0;
  int level_field_ = 1;
  ToolPointer pointer_;
};

// The logger of the tool panels, "game_editor_gui".
zcore::Logger& gui_log();

}  // namespace game_editor
