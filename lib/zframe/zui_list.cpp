/*
 * Stacks rows into one tall content and moves them through a single offset, `scroll_origin_y`,
 * which the wheel, the scroller drag and the jump methods all change. Rows are placed once, when
 * added, and `content_height` is both the next row's position and the basis of limits and thumb
 * size. Wheel events move the offset at once, while a press on the track only records a pointer
 * position that `update` polls against on later frames. `draw` derives the thumb from the same
 * offset, so it has no position of its own to keep in step.
 */
#include "lib/zframe/zui_list.h"

#include <algorithm>
#include <cmath>

#include "lib/zframe/zui_mixins.h"
#include "lib/zframe/zui_window.h"
#include "platform/clock.h"

namespace zframe::zui {

namespace g = platform::graphics;
using platform::Color;

namespace {

using Down = OwnHandler<ZScrollList, &ZScrollList::on_list_down>;
using Up = OwnHandler<ZScrollList, &ZScrollList::on_list_up>;
using Exit = OwnHandler<ZScrollList, &ZScrollList::on_list_exit>;
using Scroll = OwnHandler<ZScrollList, &ZScrollList::on_list_scroll>;

// Wheel steps of the acceleration: one unit at least, thirty at most.
constexpr double MIN_WHEEL_STEP = 1;
constexpr double MAX_WHEEL_STEP = 30;
// Steps closer together than this (seconds), in one direction, accelerate.
constexpr double WHEEL_ACCELERATION_WINDOW = 0.25;

// The scroller's colour names, made once: drawing a frame allocates nothing.
const std::string& track_colour() {
  static const std::string name = "scroller_background";
  return name;
}
const std::string& thumb_colour() {
  static const std::string name = "scroller_foreground";
  return name;
}

}  // namespace

void ZScrollList::initialize(const InitArgs& args) {
  ZView::initialize(args);
  // After the node: rows are always clipped and the wheel always stops here.
  clip = true;
  propagate_on_scroll = false;
  // `try_emplace` leaves a colour that is already present alone, so these greys are only defaults.
  colors.other.try_emplace(track_colour(), Color{220, 220, 220, 255});
  colors.other.try_emplace(thumb_colour(), Color{180, 180, 180, 255});
  content_height = 0;
  last_wheel_.reset();
  track_drag_y_.reset();
  // The track rectangle is computed from the current size, width and margin, so it has to come
  // after the base's initialize; a later change to any of them needs another call.
  set_scroller_size();
  on_down = Down{this};
  on_up = Up{this};
  on_exit = Exit{this};
  on_scroll = Scroll{this};
}

// Copied handler slots still point at the source list until they are rebound here. The copy also
// drops a drag in progress, since the press belonged to the source.
void ZScrollList::relink(const CloneMap& map) {
  ZView::relink(map);
  Down::rebind(on_down, map);
  Up::rebind(on_up, map);
  Exit::rebind(on_exit, map);
  Scroll::rebind(on_scroll, map);
  track_drag_y_.reset();
}

bool ZScrollList::set_field(const std::string& key, const Value& v) {
  struct NumberField {
    const char* name;
    double ZScrollList::*field;
  };
  static const NumberField numbers[] = {{"scroll_amount", &ZScrollList::scroll_amount},
                                        {"scroll_acceleration", &ZScrollList::scroll_acceleration},
                                        {"scroller_width", &ZScrollList::scroller_width},
                                        {"scroller_margin", &ZScrollList::scroller_margin}};
  for (const auto& n : numbers)
    if (key == n.name) {
      if (v.is_number()) this->*n.field = v.as_number();
      return v.is_number();
    }
  if (key == "scroller_hidden") {
    scroller_hidden = v.truthy();
    return true;
  }
  return ZView::set_field(key, v);
}

Value ZScrollList::get_field(const std::string& key) const {
  if (key == "scroll_amount") return scroll_amount;
  if (key == "scroll_acceleration") return scroll_acceleration;
  if (key == "scroller_width") return scroller_width;
  if (key == "scroller_margin") return scroller_margin;
  if (key == "scroller_hidden") return scroller_hidden;
  return ZView::get_field(key);
}

void ZScrollList::set_scroller_size(std::optional<double> width, std::optional<double> margin) {
  if (width) scroller_width = *width;
  if (margin) scroller_margin = *margin;
  // With a list 200 wide, width 16 and margin 4, the track starts at x 176 and is 24 wide, the
  // margin lying on both sides of the thumb.
  scroller_rect = Rect{{size.x - scroller_width - 2 * scroller_margin, 0},
                       {scroller_width + 2 * scroller_margin, size.y}};
}

double ZScrollList::time_now() const {
  return now ? now() : platform::clock::get_game_time();
}

bool ZScrollList::in_track(double x, double y) const {
  const Rect& r = scroller_rect;
  return x >= r.pos.x && x <= r.pos.x + r.size.x && y >= r.pos.y && y <= r.pos.y + r.size.y;
}

// Content shorter than the list makes `min_scroll` positive, so the bounds are sorted before
// `std::clamp`, which requires low <= high. List height 100 with content 300 allows -200 to 0;
// with content 60 it allows 0 to 40.
void ZScrollList::clamp_scroll() {
  double lo = min_scroll();
  scroll_origin_y = std::clamp(scroll_origin_y, std::min(lo, 0.0), std::max(lo, 0.0));
}

void ZScrollList::clear_rows() {
  content_height = 0;
  scroll_origin_y = 0;
  remove_children();
}

// The row's height is read only now: resizing it afterwards moves neither the later rows nor
// `content_height`.
void ZScrollList::add_row(const ViewPtr& row) {
  if (!row) return;
  row->pos.y = content_height;
  content_height += row->size.y;
  add_child(row);
}

bool ZScrollList::is_at_bottom() const {
  // The left side is the content y at the list's lower edge: height 100 at offset -200 gives 300,
  // the end of content 300 high.
  return size.y - scroll_origin_y >= content_height;
}

bool ZScrollList::is_at_top() const {
  return scroll_origin_y == 0;
}

void ZScrollList::scroll_to_bottom() {
  scroll_origin_y = min_scroll();
}

void ZScrollList::scroll_to_top() {
  scroll_origin_y = 0;
}

void ZScrollList::scroll_to_show_y(double y) {
  scroll_origin_y = -(y - size.y / 2);
  clamp_scroll();
}

bool ZScrollList::on_list_scroll(int button, double, double, bool) {
  if (!content_taller()) return false;
  int direction = button == BUTTON_WHEEL_UP ? 1 : button == BUTTON_WHEEL_DOWN ? -1 : 0;
  if (direction == 0) return false;
  double now_ts = time_now();
  double step = scroll_amount;
  // With amount 5 and acceleration 2, quick steps go 5, 10, 20, 30. A pause or a change of
  // direction starts again at `scroll_amount`, which is itself not clamped.
  if (scroll_acceleration > 0 && last_wheel_ && last_wheel_->direction == direction &&
      now_ts - last_wheel_->ts < WHEEL_ACCELERATION_WINDOW)
    step = std::clamp(last_wheel_->amount * scroll_acceleration, MIN_WHEEL_STEP, MAX_WHEEL_STEP);
  last_wheel_ = WheelStep{step, now_ts, direction};
  // Up brings earlier rows into view: the rows move down.
  scroll_origin_y += direction * step;
  clamp_scroll();
  return false;
}

bool ZScrollList::on_list_down(int button, double x, double y, bool) {
  if (button == 1 && in_track(x, y) && content_taller()) track_drag_y_ = y;
  return false;
}

bool ZScrollList::on_list_up(int, double, double, ZView*, bool) {
  track_drag_y_.reset();
  return false;
}

void ZScrollList::on_list_exit(ZView*) {
  track_drag_y_.reset();
}

void ZScrollList::update(double dt) {
  ZView::update(dt);
  if (!track_drag_y_ || !content_taller()) return;
  ZWindow* w = get_window();
  if (!w) return;
  auto [px, py, down] = w->get_mouse_position();
  if (!down) return;
  auto [x, y] = screen_to_view(px, py);
  // Leaving the track sideways pauses the drag.
  if (!in_track(x, y)) return;
  // Pointer travel that matches one `scroll_amount`: height 108, margin 4, content 400 and amount
  // 10 give 10 * 100 / 400 = 2.5 units.
  double step = scroll_amount * (size.y - 2 * scroller_margin) / content_height;
  // Written as a negation so that NaN is refused along with zero and negative steps, before the
  // division below.
  if (!(step > 0)) return;
  double a = y - *track_drag_y_;
  if (std::fabs(a) < step) return;
  // Only whole steps are taken and the remainder stays for later frames: a move of -6 with step
  // 2.5 gives n = -2, the anchor moves by -5 and -1 is left over.
  double n = (a > 0 ? 1 : -1) * std::floor(std::fabs(a) / step);
  *track_drag_y_ += n * step;
  // The content moves against the pointer. The anchor advances even when the clamp holds the
  // offset, so turning back at an end responds without first retracing the overshoot.
  scroll_origin_y -= n * scroll_amount;
  clamp_scroll();
}

void ZScrollList::draw() {
  if (hidden || is_destroyed()) return;
  ZView::draw();
  if (scroller_hidden || !content_taller()) return;
  Color entry = g::get_color();
  double f = entry.a / 255 * alpha;
  auto fill = [&](const Color& c, double x, double y, double w, double h) {
    g::set_color(c.r, c.g, c.b, c.a * f);
    g::rectangle(platform::DrawMode::fill, x, y, w, h);
  };
  g::push();
  // The scroller is drawn after the base, hence over the rows, and sets up the view's scale,
  // rotation and anchor itself.
  g::scale(scale.x, scale.y);
  g::rotate(-r);
  g::translate(-anchor.x, -anchor.y);
  const Rect& t = scroller_rect;
  fill(colors.other[track_colour()], t.pos.x, t.pos.y, t.size.x, t.size.y);
  double track = size.y - 2 * scroller_margin;
  // With height 108, margin 4, content 400 and offset -100, the thumb starts at 4 + 0.25 * 100 =
  // 29 and is 27 high.
  fill(colors.other[thumb_colour()], size.x - scroller_width - scroller_margin,
       scroller_margin + (-scroll_origin_y / content_height) * track, scroller_width,
       (size.y / content_height) * track);
  g::pop();
  g::set_color(entry);
}

}  // namespace zframe::zui
