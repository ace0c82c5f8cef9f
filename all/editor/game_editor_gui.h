// The level editor's tool panels: the window built from the template "game_editor_gui" (the
// tools panel with the level fields, save, load and undo, and one panel per tool), which of its
// five tools is shown and active, the keyboard shortcuts (run on key release), the picker's
// pointer reports routed to the active tool, the coordinate transforms between the window and
// the world, and the grid tool (paint type and flags, brush, painting, the grid's size and
// origin fields and the cell label). The editor forwards its input here and draws the window
// on top of the stage; tests drive the model directly or tap the window. Frame time, main loop.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/zui_window.h"
#include "all/entity.h"
#include "platform/event.h"

namespace game_editor {

class GameEditor;
class ZEEnum;

inline constexpr int BRUSH_MIN = 1;
inline constexpr int BRUSH_MAX = 21;

class EditorGui {
 public:
  explicit EditorGui(GameEditor& editor) : editor_(editor) {}
  ~EditorGui();

  // The window's template.
  static constexpr const char* TEMPLATE = "game_editor_gui";

  // Builds and wires the window of w x h pixels from the template (logged when it cannot be
  // built; the model then works without a window).
  void init(double w, double h);
  // Builds and wires the window from a template node.
  bool build_window(const zcore::Value& node, double w, double h);
  void destroy();
  // Frame time: every view's update (the picker, the live labels).
  void update(double dt);
  void draw();
  // Every input event: to the window; a key release the window does not take runs the active
  // tool's shortcut. Without a window, pointer events go straight to the tool routing.
  bool on_input(const platform::Event& e);
  zframe::zui::ZWindow* window() { return window_.get(); }
  // The window's view of that id (nullptr when there is none).
  zframe::zui::ZView* view(const std::string& id) const;

  // The picker's reports, in window coordinates (held: 1 or 2 while that button is held on it).
  void click_tool(int button, double x, double y);
  void down_tool(int button, double x, double y);
  void up_tool(int button, double x, double y);
  void move_tool(double x, double y, std::optional<int> held);

  // The five tools, in the window's order.
  static const std::vector<std::string>& tool_names();

  // Shows a tool's panel and selects it; nothing while no stage is loaded.
  void show_tool(const std::string& tool);
  void hide_tool(const std::string& tool);
  void toggle_tool(const std::string& tool);
  // The tool becomes the active one, its title highlighted; every other one is deselected.
  void select_tool(const std::string& tool);
  void deselect_tool(const std::string& tool);
  bool shown(const std::string& tool) const;
  // The undo button: the newest undo entry restored.
  void undo();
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

  // Refills the grid fields from the grid, silently.
  void update_grid_tool();

  // After every stage load: the level field, the grid fields.
  void level_loaded(int idx);
  // The level and mode fields' values (as the fields hold them, whole or not).
  double level_field() const;
  double mode_field() const;

  // The entities tool: entities picked by a click (stepping through a heap), the selected one's
  // position and property rows as fields whose changes are recorded for undo, moved by drags and
  // arrow keys, and insert, delete, duplicate, hide, show and search by the template field.
  // Entities a stage module placed can be selected and looked at; edits of them, and inserting
  // or duplicating in a module stage, are refused with a logged line.
  const std::optional<int>& entity_selected() const { return entity_selected_; }
  // The entity the click at a world point picks (none for empty space), in half size `half`.
  EntityPtr entities_select(double wx, double wy, double half);
  void select_entity(const EntityPtr& e);
  // A field of the selected entity changed (its property name is the path).
  void update_entity_prop(const std::string& path, const zcore::Value& value, bool coords);
  void entities_move(double wx, double wy);
  void move_entity(const std::string& direction);
  void insert_entity();
  void delete_entity();
  void duplicate_entity();
  void set_template_hidden(bool hidden);
  void search_entity_suggestions();
  const std::vector<std::string>& suggestions() const { return suggestions_; }
  // The insert field's text.
  std::string insert_template() const;

  // The paths tool: a path chosen in the list, its nodes picked in the square of side
  // NODE_SELECTION_WINDOW around a press, dragged, moved by keys, and the path operations of
  // path_edit.h run on the first selected node's path. A kept selection whose path or node no
  // longer exists is cleared before an operation uses it.
  struct PathNode {
    int pi = 0;
    int ni = 0;
    friend bool operator==(const PathNode&, const PathNode&) = default;
  };
  static constexpr double NODE_SELECTION_WINDOW = 8;
  const std::vector<PathNode>& path_nodes_selected() const { return path_nodes_; }
  const std::optional<int>& path_selected() const { return path_selected_; }
  void update_paths_list();
  // Highlights the list row of a path (none: no row).
  void select_list_path(std::optional<int> pi);
  // A node selected (added to the selection with `add`); none clears the selection.
  void select_node(std::optional<PathNode> n, bool add = false);
  // Selects the chosen path's nodes in the area (the selection square around the point without a
  // size); whether any node is selected.
  bool path_nodes_select(double x, double y, std::optional<zcore::Point> size = {});
  // Fills the node group from a node; nothing shown (an error logged) for a missing path or node.
  void show_path_node(std::optional<PathNode> n);
  // By keys: every selected node by (x, y) times 1 (10 with shift); by pointer: the first one to
  // (x, y).
  void path_nodes_move(double x, double y, bool by_keys);
  // Extends at an end node or subdivides at an inner anchor (toward the point when given).
  void path_node_modify(std::optional<zcore::Point> at = {});
  void path_node_remove();
  // The paths panel's buttons by id ("path_create", "path_move_up", ...).
  void path_button(const std::string& id);

  // The navigation tool: a holder picked by a click (half size NAV_PICK_SIZE), its number and its
  // four neighbour selectors (right, top, left, bottom), and the mesh buttons of nav_tool.h.
  static constexpr double NAV_PICK_SIZE = 24;
  int nav_entity_selected() const { return nav_selected_; }
  // An entity with a number becomes the edited holder (the mesh tidied first, the selectors
  // filled and written back); anything else clears the panel.
  void select_entity_nav(const Entity* e);
  // A selector changed: the holder's row entry for edge 1..4.
  void set_nav_mesh(const ZEEnum& selector, int edge);
  // The navigation panel's buttons by id ("nav_clear_all", ...).
  void nav_button(const std::string& id);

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
  double level_field_ = 1;
  ToolPointer pointer_;
  std::shared_ptr<zframe::zui::ZWindow> window_;
  double window_h_ = 0;
  // The button held on the picker (without a window: on the editor).
  std::optional<int> held_;
  std::vector<PathNode> path_nodes_;
  std::optional<int> path_selected_;
  int nav_selected_ = 0;
  std::optional<int> entity_selected_;
  std::string insert_template_ = "tower_holder";
  std::vector<std::string> suggestions_;
  // The selected entity while it is in the store.
  EntityPtr selected_entity() const;
  // False (logged) when a module placed the entity, or for a module stage (`e` none).
  bool editable(const Entity* e, const char* what) const;
  void fill_custom_props(Entity& e);
  // Lays a panel's controls out again and fits the panel to them.
  void fit_panel(const std::string& id);

  // Drops a selection whose path or node no longer exists; true when one node of it is left
  // (exactly one with `single`).
  bool path_selection_fits(bool single);
  bool paths_key(const std::string& key);

  void wire_window();
  // Shows the paint type's and flags' buttons as `paint_` has them.
  void show_paint_buttons();
};

// The logger of the tool panels, "game_editor_gui".
zcore::Logger& gui_log();

}  // namespace game_editor
