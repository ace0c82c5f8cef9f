#include "lib/zframe/zui_table.h"

#include <algorithm>
#include <cmath>

namespace zframe::zui {

namespace {

// A view argument given as a template node.
ViewPtr view_arg(const InitArgs& args, const char* name) {
  auto it = args.find(name);
  if (it == args.end() || !it->second.is_table()) return nullptr;
  return std::dynamic_pointer_cast<ZView>(build(it->second));
}

// The copy of a view in a cloned subtree, else the view itself.
ViewPtr follow(const ViewPtr& v, const CloneMap& map) {
  if (!v) return v;
  auto it = map.find(v.get());
  if (it == map.end()) return v;
  return std::dynamic_pointer_cast<ZView>(it->second->shared_from_this());
}

}  // namespace

void ZTable::initialize(const InitArgs& args) {
  ZView::initialize(args);
  // After the node: cells are always clipped and the wheel stops here.
  clip = true;
  propagate_on_scroll = false;
  cell_view = view_arg(args, "cell_view");
  start_view = view_arg(args, "start_view");
  end_view = view_arg(args, "end_view");
  total_height = 0;
  visible_.clear();
  pool_.clear();
}

std::shared_ptr<ZTable> ZTable::create(Point size, ViewPtr cell, ViewPtr start, ViewPtr end) {
  const ClassInfo* c = find_class("ZTable");
  if (!c) return nullptr;
  auto t = std::dynamic_pointer_cast<ZTable>(
      c->create({{"size", Value::map({{"x", size.x}, {"y", size.y}})}}));
  if (!t) return nullptr;
  t->cell_view = std::move(cell);
  t->start_view = std::move(start);
  t->end_view = std::move(end);
  return t;
}

bool ZTable::set_field(const std::string& key, const Value& v) {
  // The views act only through the initializer's arguments.
  if (key == "cell_view" || key == "start_view" || key == "end_view") return true;
  return ZView::set_field(key, v);
}

Value ZTable::get_field(const std::string& key) const {
  auto node = [](const ViewPtr& v) { return v ? v->serialize() : Value(); };
  if (key == "cell_view") return node(cell_view);
  if (key == "start_view") return node(start_view);
  if (key == "end_view") return node(end_view);
  return ZView::get_field(key);
}

void ZTable::relink(const CloneMap& map) {
  ZView::relink(map);
  // The copy's children are copies of the cells in view; the pool stays with the original.
  std::map<int, ViewPtr> visible;
  for (const auto& [i, cell] : visible_) visible[i] = follow(cell, map);
  visible_ = std::move(visible);
  pool_.clear();
  start_view = follow(start_view, map);
  end_view = follow(end_view, map);
}

void ZTable::set_data(const Value& d) {
  data = d;
  int n = entry_count();
  double h = cell_height();
  double start_h = start_view ? start_view->size.y : 0;
  double end_h = end_view ? end_view->size.y : 0;
  total_height = h * n + start_h + end_h;
  first_cell_y = start_h;
  last_cell_y = n * h + first_cell_y;
  // The cells show the old list: each is prepared again when it is next in view.
  for (auto& [i, cell] : visible_) {
    remove_child(cell.get());
    pool_.push_back(cell);
  }
  visible_.clear();
}

std::pair<int, int> ZTable::visible_range() const {
  double h = cell_height();
  int n = entry_count();
  if (!(h > 0) || n == 0) return {1, 0};
  double top = -scroll_origin_y, bottom = top + size.y;
  // A cell is in view when any part of it is: it ends below the top and starts above the bottom.
  int first = int(std::floor((top - first_cell_y) / h)) + 1;
  int last = int(std::ceil((bottom - first_cell_y) / h));
  return {std::max(first, 1), std::min(last, n)};
}

ViewPtr ZTable::take_cell() {
  if (!pool_.empty()) {
    ViewPtr c = pool_.back();
    pool_.pop_back();
    return c;
  }
  auto c = std::dynamic_pointer_cast<ZView>(cell_view->clone());
  if (c) ++cells_made_;
  return c;
}

void ZTable::place_extra(const ViewPtr& view, double y, bool shown) {
  if (!view) return;
  bool attached = view->parent == this;
  if (shown && !attached) {
    view->pos.y = y;
    add_child(view);
  } else if (!shown && attached) {
    remove_child(view.get());
  }
}

void ZTable::update(double dt) {
  if (is_destroyed()) return;
  double h = cell_height();
  if (cell_view && !(h > 0) && !reported_height_) {
    reported_height_ = true;
    logger().error("table %s has a cell view without height: no cells shown", id);
  }
  auto [first, last] = visible_range();
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (it->first >= first && it->first <= last) {
      ++it;
      continue;
    }
    remove_child(it->second.get());
    pool_.push_back(std::move(it->second));
    it = visible_.erase(it);
  }
  for (int i = first; i <= last; ++i) {
    if (visible_.count(i)) continue;
    ViewPtr cell = take_cell();
    if (!cell) {
      logger().error("table %s cannot make a cell of its prototype", id);
      break;
    }
    cell->pos.y = first_cell_y + (i - 1) * h;
    add_child(cell);
    visible_[i] = cell;
    if (prepare_cell) prepare_cell(*cell, i, data[i]);
  }
  double top = -scroll_origin_y, bottom = top + size.y;
  auto in_view = [&](double y0, double y1) { return y1 > top && y0 < bottom; };
  if (start_view) place_extra(start_view, 0, in_view(0, start_view->size.y));
  if (end_view)
    place_extra(end_view, last_cell_y, in_view(last_cell_y, last_cell_y + end_view->size.y));
  ZView::update(dt);
}

}  // namespace zframe::zui
