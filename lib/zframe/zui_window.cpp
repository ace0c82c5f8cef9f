/*
 * Routes input to the views under the pointer and keys to the responder and the focused view.
 * Positions lose the window's origin, go through screen_to_view for the hit test and reach
 * handlers in each view's own space. A press records its point, the view that may be dragged and
 * the view that may be clicked; update moves the dragged view from these, and release uses them to
 * choose between a drop and a click. Links to views are weak, so they are locked before use and
 * may turn out empty.
 */
#include "lib/zframe/zui_window.h"

#include <algorithm>
#include <cmath>

#include "lib/zcore/log.h"

namespace zframe::zui {

namespace g = platform::graphics;

namespace {

zcore::Logger& log() {
  return logger();
}

// The handler's point: the pointer (display pixels minus origin) in the view's own space.
std::pair<double, double> local(const ZView& v, const Point& p) {
  auto [x, y] = v.screen_to_view(p.x, p.y);
  return {double(x), double(y)};
}

// The direction of an offset (y down) in a navigation mode, or "" for none.
std::string direction(double dx, double dy, const std::string& mode) {
  // Splits the plane into four sectors along the diagonals, and a tie goes to the earlier test:
  // (10, 10) is "right", (-5, 5) is "left". A zero offset also gives "right".
  if (mode == "+" || mode == "normal") {
    if (std::fabs(dy) <= dx) return "right";
    if (dx <= -std::fabs(dy)) return "left";
    if (std::fabs(dx) <= dy) return "down";
    return "up";
  }
  if (mode == "vertical") return dy > 5 ? "down" : dy < -5 ? "up" : "";
  if (mode == "horizontal") return dx > 5 ? "right" : dx < -5 ? "left" : "";
  return "";
}

}  // namespace

void ZWindow::initialize(const InitArgs& args) {
  ZView::initialize(args);
  // Set after the base: a node cannot change them; screens set them after building.
  origin = {0, 0};
  drag_threshold = 4;
  focused.reset();
}

void ZWindow::relink(const CloneMap& map) {
  ZView::relink(map);
  for (auto* link : {&focused, &responder, &drag_view, &click_start_view, &hover_view})
    relink_view(*link, map);
}

bool ZWindow::set_field(const std::string& key, const Value& v) {
  if (key == "origin") {
    // Each axis is taken only if it is a number, so a value with just x leaves origin.y as it was.
    if (v["x"].is_number()) origin.x = v["x"].as_number();
    if (v["y"].is_number()) origin.y = v["y"].as_number();
    return true;
  }
  return ZView::set_field(key, v);
}

Value ZWindow::get_field(const std::string& key) const {
  if (key == "origin") return Value::map({{"x", origin.x}, {"y", origin.y}});
  return ZView::get_field(key);
}

ZWindow::Pointer ZWindow::pointer() const {
  if (read_pointer) return read_pointer();
  // On a phone the first finger down is the pointer, pressed; else the mouse.
  const std::vector<platform::event::Touch> touches = platform::event::get_touches();
  if (!touches.empty()) return {touches.front().x, touches.front().y, true};
  auto [x, y] = platform::event::get_mouse_position();
  return {x, y, platform::event::is_mouse_down(1)};
}

bool ZWindow::on_input(const platform::Event& e) {
  using T = platform::EventType;
  switch (e.type) {
    case T::mousepressed:
      return mousepressed(e.x, e.y, e.button, e.istouch);
    case T::mousereleased:
      return mousereleased(e.x, e.y, e.button, e.istouch);
    case T::wheelmoved:
      return wheelmoved(e.dx, e.dy);
    case T::touchpressed:
      return touchpressed(e.id, e.x, e.y, e.dx, e.dy, e.pressure);
    case T::touchreleased:
      return touchreleased(e.id, e.x, e.y, e.dx, e.dy, e.pressure);
    case T::touchmoved:
      return touchmoved(e.id, e.x, e.y, e.dx, e.dy, e.pressure);
    case T::keypressed:
      return keypressed(e.key, e.isrepeat);
    case T::keyreleased:
      return keyreleased(e.key);
    case T::textinput:
      textinput(e.text);
      // Tested after the handler ran: the event counts as taken if the responder is still alive,
      // whether or not it has an on_textinput.
      return !responder.expired();
    default:
      return false;
  }
}

void ZWindow::draw() {
  g::push();
  g::translate(origin.x, origin.y);
  g::set_color(255, 255, 255, 255);
  ZView::draw();
  g::pop();
}

void ZWindow::draw_child(ZView& child) {
  g::push();
  // The steps act on the child's points in reverse: subtract the anchor, rotate, scale, then add
  // the origin. With anchor (50, 20), scale 2, no rotation and origin (10, 0), the point (60, 20)
  // lands at (30, 0).
  g::translate(origin.x, origin.y);
  g::scale(scale.x, scale.y);
  g::rotate(-r);
  g::translate(-anchor.x, -anchor.y);
  child.draw();
  g::pop();
}

std::tuple<double, double, bool> ZWindow::get_mouse_position() const {
  Pointer p = pointer();
  bool down = p.down;
  // The second button counts as down here but not in pointer(), so it does not drag in update. A
  // read_pointer function has the full say on its own down state.
  if (!read_pointer) down = down || platform::event::is_mouse_down(2);
  return {p.x - origin.x, p.y - origin.y, down};
}

bool ZWindow::mousepressed(double x, double y, int button, bool istouch) {
  Point p{x - origin.x, y - origin.y};
  press_point = p;
  auto [wx, wy] = screen_to_view(p.x, p.y);
  auto hits = hit_all(wx, wy);
  bool wheel = button == BUTTON_WHEEL_UP || button == BUTTON_WHEEL_DOWN;
  if (button == 1 || button == 2) {
    drag_view.reset();
    // The first hit that can be dragged is kept. A view that cannot, and has propagate_drag off,
    // ends the search and so shields draggable views later in the list.
    for (const auto& v : hits)
      if (v->can_drag || !v->propagate_drag) {
        if (v->can_drag) drag_view = v;
        break;
      }
  } else if (!wheel) {
    log().error("mouse button %d is not handled", button);
    return false;
  }
  click_start_view.reset();
  for (const auto& v : hits) {
    if (v->on_click) {
      click_start_view = v;
      break;
    }
    if (!v->propagate_on_click) break;
  }
  // A handler that returns false takes the event and ends the walk. The propagate flag is read
  // only where there is no handler, so a handler that returns true passes the event on even with
  // the flag off.
  for (const auto& v : hits) {
    auto [lx, ly] = local(*v, p);
    if (wheel) {
      if (v->on_scroll) {
        if (!v->on_scroll(button, lx, ly, istouch)) return true;
      } else if (!v->propagate_on_scroll) {
        return true;
      }
    } else if (v->on_down) {
      if (!v->on_down(button, lx, ly, istouch)) return true;
    } else if (!v->propagate_on_down) {
      return true;
    }
  }
  return false;
}

bool ZWindow::wheelmoved(double, double dy) {
  // The wheel goes through mousepressed as a button press; the event gives only amounts, so the
  // place is the pointer's current one.
  auto [x, y] = std::tuple{pointer().x, pointer().y};
  int button = dy > 0 ? BUTTON_WHEEL_UP : dy < 0 ? BUTTON_WHEEL_DOWN : 0;
  return mousepressed(x, y, button, false);
}

bool ZWindow::mousereleased(double x, double y, int button, bool istouch) {
  if (!press_point) return false;
  Point p{x - origin.x, y - origin.y};
  // The threshold is scaled to display pixels: 4 at scale 2 allows 8 pixels on either axis, and
  // exactly 8 is not yet a move.
  double limit = drag_threshold * scale.x;
  bool moved = std::fabs(p.x - press_point->x) > limit || std::fabs(p.y - press_point->y) > limit;
  auto [wx, wy] = screen_to_view(p.x, p.y);
  auto hits = hit_all(wx, wy);
  // The lock keeps the dragged view alive through the callbacks, and the link is cleared first so
  // that the drag is already over for them.
  ViewPtr drag = drag_view.lock();
  drag_view.reset();
  if (moved && drag) {
    for (const auto& v : hits) {
      // The dragged view is told of its drop only if it is itself among the hits, and is then not
      // offered itself as a drop target.
      if (v == drag && v->on_dropped) {
        v->on_dropped(istouch);
        continue;
      }
      if (v->on_drop) {
        if (!v->on_drop(drag.get(), istouch)) return true;
      } else if (!v->propagate_on_drop) {
        return true;
      }
    }
    // A drop stands in for the whole release: neither on_up nor on_click runs after it.
    return false;
  }
  bool taken = false;
  for (const auto& v : hits) {
    auto [lx, ly] = local(*v, p);
    if (v->on_up) {
      if (!v->on_up(button, lx, ly, drag.get(), istouch)) {
        taken = true;
        break;
      }
    } else if (!v->propagate_on_up) {
      taken = true;
      break;
    }
  }
  // The click walk is separate from the on_up walk, so an on_up that returns false does not
  // prevent a click. Only the view chosen at the press can be clicked, and it must still be under
  // the pointer; moved lets its handler judge a sloppy click.
  ViewPtr start = click_start_view.lock();
  for (const auto& v : hits) {
    if (v == start && v->on_click) {
      auto [lx, ly] = local(*v, p);
      taken = true;
      if (!v->on_click(button, lx, ly, istouch, moved)) break;
    } else if (!v->propagate_on_click) {
      break;
    }
  }
  return taken;
}

bool ZWindow::walk_touch(ZView::TouchFn ZView::*handler, bool ZView::*propagate, int64_t id,
                         double x, double y, double dx, double dy, double pressure) {
  Point p{x - origin.x, y - origin.y};
  auto [wx, wy] = screen_to_view(p.x, p.y);
  for (const auto& v : hit_all(wx, wy)) {
    // The member pointers pick which handler and flag to read, so down, up and move share the
    // stopping rule of mouse presses. Only the position is converted; dx, dy and pressure pass
    // through unchanged.
    const ZView::TouchFn& fn = (*v).*handler;
    if (fn) {
      auto [lx, ly] = local(*v, p);
      if (!fn(id, lx, ly, dx, dy, pressure)) return true;
    } else if (!((*v).*propagate)) {
      return true;
    }
  }
  return false;
}

bool ZWindow::touchpressed(int64_t id, double x, double y, double dx, double dy, double pr) {
  return walk_touch(&ZView::on_touch_down, &ZView::propagate_on_touch_down, id, x, y, dx, dy, pr);
}
bool ZWindow::touchreleased(int64_t id, double x, double y, double dx, double dy, double pr) {
  return walk_touch(&ZView::on_touch_up, &ZView::propagate_on_touch_up, id, x, y, dx, dy, pr);
}
bool ZWindow::touchmoved(int64_t id, double x, double y, double dx, double dy, double pr) {
  return walk_touch(&ZView::on_touch_move, &ZView::propagate_on_touch_move, id, x, y, dx, dy, pr);
}

void ZWindow::update(double dt) {
  ZView::update(dt);
  Pointer ptr = pointer();
  Point p{ptr.x - origin.x, ptr.y - origin.y};
  if (ptr.down) {
    // The first frame of a press has no earlier point, so its step is zero and the view cannot
    // jump.
    Point d = last_pointer ? p - *last_pointer : Point{};
    double limit = drag_threshold * scale.x;
    // Distance is measured from the press, but the view moves by each frame's step alone. At scale
    // 1 and threshold 4, steps of 3 leave it still at 3 and move it by 3 at 6, so it trails the
    // pointer by 3.
    bool beyond = press_point && (std::fabs(p.x - press_point->x) > limit ||
                                  std::fabs(p.y - press_point->y) > limit);
    if (beyond) {
      if (ViewPtr drag = drag_view.lock()) {
        // A start view with on_exit is told once that the press left it and loses its click, even
        // if the pointer comes back within the threshold before release.
        if (ViewPtr start = click_start_view.lock(); start && start->on_exit) {
          start->on_exit(nullptr);
          click_start_view.reset();
        }
        drag->pos.x += d.x / scale.x;
        drag->pos.y += d.y / scale.y;
        if (drag->drag_limits) {
          const Rect& l = *drag->drag_limits;
          auto clamp = [](double v, double a, double b) {
            // A limit's size may be negative: position 0 with size -100 allows -100 to 0. The min
            // and max keep the bounds in order, as std::clamp requires.
            return std::clamp(v, std::min(a, a + b), std::max(a, a + b));
          };
          drag->pos.x = clamp(drag->pos.x, l.pos.x, l.size.x);
          drag->pos.y = clamp(drag->pos.y, l.pos.y, l.size.y);
        }
      }
    }
    last_pointer = p;
  } else {
    last_pointer.reset();
  }
  auto [wx, wy] = screen_to_view(p.x, p.y);
  // Runs after the base's update and the drag, so it tests the views where they now are. A view
  // that blocks on_enter without handling it still becomes the hover view, which hides those
  // beneath it.
  ViewPtr hover = hit_topmost(wx, wy, [](ZView* v) {
    return !v->hidden && (!v->propagate_on_enter || v->on_enter || v->on_exit);
  });
  ViewPtr last = hover_view.lock();
  if (hover != last) {
    ViewPtr drag = drag_view.lock();
    if (last && last->on_exit) last->on_exit(drag.get());
    // With disable_mouse_enter set the view is still recorded below, so clearing the flag later
    // brings no late on_enter for it.
    if (hover && hover->on_enter && !disable_mouse_enter) hover->on_enter(drag.get());
    hover_view = hover;
  }
}

void ZWindow::focus_view(const ViewPtr& view) {
  if (ViewPtr old = focused.lock()) {
    // Cleared before the callbacks, so on_defocus finds nothing focused. The second reset below
    // drops any focus that on_defocus set, and the requested view wins.
    focused.reset();
    old->set_focused_state(false);
    if (old->on_defocus) old->on_defocus();
  }
  focused.reset();
  if (view) {
    focused = view;
    view->set_focused_state(true);
    if (view->on_focus) view->on_focus();
  }
}

ViewPtr ZWindow::find_next_focus(ZView& root, ZView* current, const std::string& key,
                                 bool reverse) {
  struct Candidate {
    ViewPtr view;
    Point at;
  };
  std::vector<Candidate> list;
  std::function<void(ZView&)> collect = [&](ZView& v) {
    // Leaves out the whole subtree, whereas focus_nav_ignore leaves out only the view itself and
    // still visits its children.
    if (v.is_disabled() || v.hidden) return;
    if (v.on_keypressed && !v.focus_nav_ignore) {
      Point p = v.focus_nav_offset.value_or(v.anchor);
      // Points are brought into the root's space so that views with different parents can be
      // compared.
      auto [x, y] = v.view_to_view(p.x, p.y, root);
      list.push_back(
          {std::static_pointer_cast<ZView>(v.shared_from_this()), {double(x), double(y)}});
    }
    for (ZView* c : v.child_views()) collect(*c);
  };
  collect(root);
  if (list.empty()) return nullptr;
  // This is the Tab order: focus_order first, then top to bottom, then left to right.
  std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) {
    if (a.view->focus_order != b.view->focus_order)
      return a.view->focus_order < b.view->focus_order;
    if (a.at.y != b.at.y) return a.at.y < b.at.y;
    return a.at.x < b.at.x;
  });
  auto me = std::find_if(list.begin(), list.end(),
                         [&](const Candidate& c) { return c.view.get() == current; });
  // With no usable current view, Tab with shift starts at the last candidate and any other key at
  // the first.
  if (!current || me == list.end())
    return key == "tab" && reverse ? list.back().view : list.front().view;
  ViewPtr self = me->view;
  // An override comes before the usual search for any key, Tab included. If its target is gone,
  // the search goes on as usual.
  if (auto o = current->focus_nav_override.find(key); o != current->focus_nav_override.end()) {
    if (o->second.none) return self;
    if (ViewPtr v = o->second.view.lock()) return v;
  }
  if (key == "tab") {
    long i = me - list.begin(), n = long(list.size());
    // Adding n before the second remainder keeps the index from going negative: from 0 of 3 in
    // reverse, -1 becomes 2.
    return list[size_t(((i + (reverse ? -1 : 1)) % n + n) % n)].view;
  }
  if (key != "up" && key != "down" && key != "left" && key != "right") return self;
  bool vertical = key == "up" || key == "down";
  std::vector<std::string> passes;
  if (current->focus_nav_dir)
    passes = {*current->focus_nav_dir};
  else
    passes = {"+", vertical ? "vertical" : "horizontal"};
  Point from = me->at;
  for (const std::string& mode : passes) {
    double wx = 1, wy = 1;
    // Sideways distance weighs three times as much, to favour views in line. For "down", (0, 60)
    // scores 3600 and beats the nearer (30, 40) with 2700 + 1600 = 4300.
    if (mode == "+") (vertical ? wx : wy) = 3;
    std::vector<Candidate> order = list;
    std::stable_sort(order.begin(), order.end(), [&](const Candidate& a, const Candidate& b) {
      auto d = [&](const Candidate& c) {
        double dx = c.at.x - from.x, dy = c.at.y - from.y;
        return wx * dx * dx + wy * dy * dy;
      };
      return d(a) < d(b);
    });
    for (const Candidate& c : order)
      if (c.view.get() != current && direction(c.at.x - from.x, c.at.y - from.y, mode) == key)
        return c.view;
  }
  return self;
}

void ZWindow::set_responder(const ViewPtr& view) {
  responder = view;
}

bool ZWindow::keypressed(const std::string& key, bool isrepeat) {
  ViewPtr resp = responder.lock();
  if (resp && resp->on_keypressed && resp->on_keypressed(key, isrepeat)) return true;
  ViewPtr cur = focused.lock();
  if (cur && cur->on_keypressed && cur->on_keypressed(key, isrepeat)) return true;
  if (!resp) return false;
  bool reverse = key == "tab" && shift_down
                     ? shift_down()
                     : key == "tab" && (platform::event::is_key_down("lshift") ||
                                        platform::event::is_key_down("rshift"));
  // The responder is the root of the search. With no candidate the result is null and the focus is
  // cleared; if the search returns the current view, it is defocused and focused again.
  focus_view(find_next_focus(*resp, cur.get(), key, reverse));
  return true;
}

bool ZWindow::keyreleased(const std::string& key) {
  ViewPtr resp = responder.lock();
  return resp && resp->on_keyreleased ? resp->on_keyreleased(key) : false;
}

void ZWindow::textinput(const std::string& text) {
  ViewPtr resp = responder.lock();
  if (resp && resp->on_textinput) resp->on_textinput(text);
}

}  // namespace zframe::zui
