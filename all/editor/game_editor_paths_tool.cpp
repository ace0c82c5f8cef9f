// The paths tool of the editor's tool panels (see game_editor_gui.h).
#include <algorithm>

#include <fmt/printf.h>
#include "all/editor/game_editor.h"
#include "all/editor/game_editor_gui.h"
#include "all/editor/game_editor_widgets.h"
#include "all/editor/path_edit.h"
#include "all/path_db.h"
#include "lib/zframe/zui_list.h"

namespace game_editor {

namespace pe = path_edit;
using zframe::zui::ZView;

namespace {

// Lists the paths of path_db, selects their nodes and runs the path_edit.h operations on them. The
// shared state is path_nodes_, the selected nodes, and path_selected_, the chosen path; both hold
// numbers counted from 1, not references, so they can outlive what they name. Operations on
// existing paths therefore pass path_selection_fits first. After a change in the number or order
// of paths, the list is rebuilt before a node is selected, so that the highlight finds its row.
const platform::Color ROW_SELECTED{0, 0, 0, 40};
const platform::Color ROW_PLAIN{0, 0, 0, 0};

}  // namespace

// Rebuilds every row, since a row's id and text are the path's current number and shift when paths
// are removed or moved. The highlight is then restored from path_selected_.
void EditorGui::update_paths_list() {
  auto* list = dynamic_cast<zframe::zui::ZScrollList*>(view("paths_list"));
  if (!list) return;
  list->clear_rows();
  const int count = static_cast<int>(path_db.path_curves.size());
  for (int pi = 1; pi <= count; ++pi) {
    auto row = make_widget<zframe::zui::ZLabel>("ZLabel", {list->size.x, 20});
    if (!row) return;
    row->id = fmt::sprintf("paths_list_%d", pi);
    row->text = fmt::sprintf("%d", pi);
    row->text_align = "left";
    row->font_name = WIDGET_FONT;
    row->font_size = WIDGET_FONT_SIZE;
    row->on_click = [this, pi](int, double, double, bool, bool) {
      select_node(PathNode{pi, 1});
      return false;
    };
    list->add_row(row);
  }
  select_list_path(path_selected_);
}

void EditorGui::select_list_path(std::optional<int> pi) {
  const int count = static_cast<int>(path_db.path_curves.size());
  for (int k = 1; k <= count; ++k) {
    // An empty `pi` equals no number, so every row turns plain.
    if (ZView* row = view(fmt::sprintf("paths_list_%d", k)))
      row->colors.background = pi == k ? ROW_SELECTED : ROW_PLAIN;
  }
}

void EditorGui::select_node(std::optional<PathNode> n, bool add) {
  if (n) {
    // Adding to an empty selection counts as a plain selection, which also highlights the path's
    // row; later additions leave the list alone.
    if (add && !path_nodes_.empty()) {
      path_nodes_.push_back(*n);
    } else {
      path_nodes_ = {*n};
      select_list_path(n->pi);
    }
    show_path_node(n);
    path_selected_ = n->pi;
  } else {
    path_nodes_.clear();
    path_selected_.reset();
    show_path_node(std::nullopt);
    select_list_path(std::nullopt);
  }
  editor_.mark_dirty(Overlay::paths);
}

bool EditorGui::path_nodes_select(double x, double y, std::optional<zcore::Point> size) {
  const zcore::Point s = size.value_or(zcore::Point{NODE_SELECTION_WINDOW, NODE_SELECTION_WINDOW});
  // With a size, the point is the area's corner; without one it is the centre, so x = 100 covers
  // 96 to 104, both ends included.
  const zcore::Point from = size ? zcore::Point{x, y} : zcore::Point{x - s.x / 2, y - s.y / 2};
  // Read before the selection is cleared, which also resets path_selected_. A hit sets it again
  // through select_node; a pick that hits nothing leaves no path chosen.
  const std::optional<int> pi = path_selected_;
  select_node(std::nullopt);
  if (!pi || !pe::has_path(path_db, *pi)) return false;
  const auto& nodes = path_db.path_curves[static_cast<size_t>(*pi - 1)].nodes;
  for (size_t k = 0; k < nodes.size(); ++k) {
    const zcore::Point& p = nodes[k];
    if (p.x >= from.x && p.x <= from.x + s.x && p.y >= from.y && p.y <= from.y + s.y)
      select_node(PathNode{*pi, static_cast<int>(k) + 1}, true);
  }
  return !path_nodes_.empty();
}

void EditorGui::show_path_node(std::optional<PathNode> n) {
  ZView* group = view("paths_node_selected");
  auto relayout = [this] {
    if (auto* props = dynamic_cast<ZELayout*>(view("paths_props"))) props->update_layout();
  };
  if (!n) {
    if (group) group->hidden = true;
    relayout();
    return;
  }
  if (!pe::has_path(path_db, n->pi)) {
    gui_log().error("Path id not found:%s", n->pi);
    return;
  }
  if (!pe::has_node(path_db, n->pi, n->ni)) {
    gui_log().error("Path node id not found:%s", n->ni);
    return;
  }
  const PathDb::PathCurve& c = path_db.path_curves[static_cast<size_t>(n->pi - 1)];
  const bool anchor = pe::is_anchor(n->ni);
  // One width per three nodes: nodes 1, 4 and 7 give indexes 0, 1 and 2. The index is used only
  // for anchors, and the width field is hidden for handles.
  const size_t wi = static_cast<size_t>((n->ni - 1) / 3);
  if (auto* f = dynamic_cast<ZEPropBool*>(view("path_active"))) {
    const size_t ai = static_cast<size_t>(n->pi - 1);
    // A path beyond the end of active_paths counts as active: path 4 with three flags stored shows
    // true.
    f->set_value(ai >= path_db.active_paths.size() || path_db.active_paths[ai]);
  }
  if (auto* f = dynamic_cast<ZEPropNum*>(view("path_connects_to"))) {
    const auto it = path_db.path_connections.find(n->pi);
    // -1 stands for a path without a connection.
    f->set_value(it == path_db.path_connections.end() ? -1 : it->second);
  }
  if (auto* f = dynamic_cast<ZEProp*>(view("path_node_id")))
    f->set_value(fmt::sprintf("%d / %s", n->ni, anchor ? "node" : "handle"), true);
  if (auto* f = dynamic_cast<ZEPropCoords*>(view("path_node_pos")))
    f->set_value(c.nodes[static_cast<size_t>(n->ni - 1)], true);
  if (auto* f = dynamic_cast<ZEPropNum*>(view("path_node_width"))) {
    if (anchor && wi < c.widths.size()) f->set_value(c.widths[wi], true);
    f->hidden = !anchor;
  }
  if (group) {
    // The group is laid out first, with the width field shown or hidden, then the panel around it.
    group->hidden = false;
    if (auto* l = dynamic_cast<ZELayout*>(group)) l->update_layout();
  }
  relayout();
}

bool EditorGui::path_selection_fits(bool single) {
  const bool all_there = std::all_of(path_nodes_.begin(), path_nodes_.end(), [](const PathNode& n) {
    return pe::has_node(path_db, n.pi, n.ni);
  });
  // One missing node drops the whole selection and the chosen path. Having several nodes when
  // `single` is asked only returns false and keeps them.
  if (!all_there) select_node(std::nullopt);
  if (path_nodes_.empty()) return false;
  return !single || path_nodes_.size() == 1;
}

void EditorGui::path_nodes_move(double x, double y, bool by_keys) {
  if (!path_selection_fits(false)) return;
  auto* field = dynamic_cast<ZEPropCoords*>(view("path_node_pos"));
  if (by_keys) {
    const double step = shift_held() ? 10 : 1;
    for (const PathNode& n : path_nodes_) {
      // The position is copied before set_node_pos changes it, so node and field get the same
      // result: from (100, 50), "up" with shift gives (100, 60) in both.
      const zcore::Point p = path_db.path_curves[static_cast<size_t>(n.pi - 1)]
                                 .nodes[static_cast<size_t>(n.ni - 1)];
      pe::set_node_pos(path_db, n.pi, n.ni, p.x + x * step, p.y + y * step);
      // After the loop the field holds the position of the last selected node, the one select_node
      // showed.
      if (field) field->set_value({p.x + x * step, p.y + y * step}, true);
    }
  } else {
    const PathNode& n = path_nodes_.front();
    pe::set_node_pos(path_db, n.pi, n.ni, x, y);
    if (field) field->set_value({x, y}, true);
  }
  editor_.mark_dirty(Overlay::paths);
}

void EditorGui::path_node_modify(std::optional<zcore::Point> at) {
  if (!path_selection_fits(true)) return;
  const PathNode n = path_nodes_.front();
  const int count = static_cast<int>(path_db.path_curves[static_cast<size_t>(n.pi - 1)].nodes.size());
  if (n.ni == 1 || n.ni == count) {
    if (!pe::extend_path(path_db, n.pi, n.ni, at)) return;
    // Counted again because the path has grown: extending at node 1 selects the new first node,
    // extending at the other end the new last one.
    const int last = static_cast<int>(path_db.path_curves[static_cast<size_t>(n.pi - 1)].nodes.size());
    select_node(PathNode{n.pi, n.ni == 1 ? 1 : last});
  } else {
    if (!pe::subdivide_path(path_db, n.pi, n.ni, at)) return;
    select_node(PathNode{n.pi, n.ni + 1});
  }
  editor_.mark_dirty(Overlay::paths);
}

void EditorGui::path_node_remove() {
  if (!path_selection_fits(true)) return;
  const PathNode n = path_nodes_.front();
  if (!pe::remove_path_node(path_db, n.pi, n.ni)) return;
  show_path_node(std::nullopt);
  // Called for its side effect: the selection is cleared if its number is now past the path's end.
  // Otherwise it stays and names the node that took that place, with the node group hidden.
  path_selection_fits(true);
  editor_.mark_dirty(Overlay::paths);
}

void EditorGui::path_button(const std::string& id) {
  // Handled before the selection check, because creating a path needs no selected node; the other
  // buttons need exactly one.
  if (id == "path_create") {
    const int pi = pe::create_path(path_db);
    update_paths_list();
    select_node(PathNode{pi, 1});
    return;
  }
  if (!path_selection_fits(true)) return;
  const int pi = path_nodes_.front().pi;
  const int count = static_cast<int>(path_db.path_curves.size());
  if (id == "path_duplicate") {
    const int copy = pe::duplicate_path(path_db, pi);
    update_paths_list();
    select_node(PathNode{copy, 1});
  } else if (id == "path_remove") {
    pe::remove_path(path_db, pi);
    update_paths_list();
    show_path_node(std::nullopt);
    // Removing path 5 of 5 clears the selection, as no path 5 is left; removing path 3 keeps it if
    // the path now numbered 3 has such a node.
    path_selection_fits(true);
  } else if (id == "path_move_up" || id == "path_move_down") {
    const int to = pi + (id == "path_move_up" ? -1 : 1);
    // Path 1 moved up would become 0 and the last one count + 1; both stop here, before the list
    // is rebuilt.
    if (to < 1 || to > count || !pe::change_path_idx(path_db, pi, to)) return;
    update_paths_list();
    // The selection follows the path to its new number.
    select_node(PathNode{to, 1});
  } else if (id == "path_flip") {
    pe::flip_path(path_db, pi);
    select_node(PathNode{pi, 1});
  } else if (id == "path_preview") {
    // When no points come back, the editor keeps the ones it had.
    if (auto points = pe::preview_path_points(path_db, pi)) editor_.path_points = std::move(*points);
  } else if (id == "path_node_extend" || id == "path_node_subdivide") {
    // Both buttons share one call: the selected node's place decides, an end node extending and an
    // inner one subdividing.
    path_node_modify();
  } else if (id == "path_node_remove") {
    path_node_remove();
  }
  editor_.mark_dirty(Overlay::paths);
}

bool EditorGui::paths_key(const std::string& key) {
  static const std::map<std::string, zcore::Point> moves = {
      {"up", {0, 1}}, {"down", {0, -1}}, {"left", {-1, 0}}, {"right", {1, 0}}};
  if (const auto it = moves.find(key); it != moves.end()) {
    path_nodes_move(it->second.x, it->second.y, true);
    // The key counts as taken even when nothing is selected and nothing moves.
    return true;
  }
  if (key == "delete" || key == "backspace") {
    path_node_remove();
    return true;
  }
  return false;
}

}  // namespace game_editor
