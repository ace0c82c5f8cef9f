/*
 * Drives map decorations that wait, fade, travel along a path and switch animations, all from
 * values read once in initialize. Each update first settles the wait, then may start a fade, then
 * either moves along the path through path_step or checks whether the current play has ended and a
 * new wait begins. The clock ts is shared by waits and animations, so it is set back to 0 whenever
 * one of them starts. While a fade runs or the view is disabled, these steps stand still.
 */
#include "all-phone/map/map_decos.h"

#include <cmath>

#include "all-phone/map/map_views.h"
#include "lib/zcore/random.h"

namespace map_views {

namespace {

using zcore::Point;
using zcore::Value;
namespace zui = zframe::zui;

// A point as data gives it: v(x, y) or {x, y}.
std::optional<Point> point_of(const Value& v) {
  // Named coordinates are tried before positional ones; a value with neither complete pair gives
  // nothing.
  if (!v.is_table()) return std::nullopt;
  if (v["x"].is_number() && v["y"].is_number())
    return Point{v["x"].as_number(), v["y"].as_number()};
  if (v[1].is_number() && v[2].is_number()) return Point{v[1].as_number(), v[2].as_number()};
  return std::nullopt;
}

// The prefix is required. Missing frame numbers stay unset so that later code can apply its own
// defaults.
std::optional<zui::Animation> animation_of(const Value& v) {
  if (!v.is_table() || !v["prefix"].is_string()) return std::nullopt;
  zui::Animation a;
  a.prefix = v["prefix"].as_string();
  if (v["from"].is_number()) a.from = v["from"].int_or(1);
  if (v["to"].is_number()) a.to = v["to"].int_or(1);
  return a;
}

std::optional<double> number_of(const Value& v) {
  if (v.is_number()) return v.as_number();
  return std::nullopt;
}

}  // namespace

void MapDecoView::initialize(const zui::InitArgs& args) {
  zui::ZImageView::initialize(args);
  const Value& w = props["wait"];
  if (w.is_table() && w[1].is_number() && w[2].is_number())
    wait = std::pair<int, int>{w[1].int_or(0), w[2].int_or(0)};
  fade_in_time = number_of(props["fade_in_time"]);
  fade_out_time = number_of(props["fade_out_time"]);
  fade_in_alpha = props["fade_in_alpha"].number_or(1);
  fade_out_alpha = props["fade_out_alpha"].number_or(0);
  const Value& p = props["path"];
  // Unreadable points are dropped, so every path index counts the accepted points, not the entries
  // in the data.
  for (int i = 1; p.is_table() && i <= p.length(); ++i)
    if (auto pt = point_of(p[i])) path.push_back(*pt);
  speed = props["speed"].number_or(0);
  loop_path = props["loop_path"].truthy();
  path_angle_offset = number_of(props["path_angle_offset"]);
  const Value& pa = props["path_animations"];
  for (int i = 1; pa.is_table() && i <= pa.length(); ++i)
    if (auto a = animation_of(pa[i])) path_animations.push_back(*a);
  const Value& pi = props["path_idx_animations"];
  for (int i = 1; pi.is_table() && i <= pi.length(); ++i)
    if (auto a = animation_of(pi[i]))
      path_idx_animations.push_back({*a, pi[i]["path_idx"].int_or(0)});
  disabled = props["disabled"].truthy();
  debug_path = props["debug_path"].truthy();
  // Decorations take no input.
  propagate_on_down = propagate_on_up = propagate_on_click = true;
  ts = 0;
  // Starts hidden, so even the first play comes after a random wait.
  if (wait) {
    hidden = true;
    wait_for = zcore::random(wait->first, wait->second);
  }
}

void MapDecoView::enable() {
  hidden = false;
  disabled = false;
  path_finished = false;
  ts = 0;
}

// A view outside a map host still gets a timer, so its fades do not depend on where it is placed.
platform::Timer& MapDecoView::fade_timer() {
  if (MapHost* h = host_of(this)) return h->map_timer();
  return platform::default_timer();
}

// Resetting the clock makes the animation start at its beginning and lets animation_finished()
// measure from here.
void MapDecoView::play(const zui::Animation& a, bool looped) {
  animation = a;
  loop = looped;
  ts = 0;
}

// Without an animation there is nothing to wait for, so the answer is true. The view's own fps
// wins over the animation's: with a last frame of 24 at 12 fps, the play is over once ts reaches 2
// seconds.
bool MapDecoView::animation_finished() const {
  if (!animation) return true;
  const double rate = fps ? *fps : animation->fps ? *animation->fps : zui::ZUI_FPS;
  return ts >= animation->to.value_or(animation->from.value_or(1)) / rate;
}

void MapDecoView::update(double dt) {
  // The markers go to the parent because path points are positions in its space. They are added
  // once: red for the first point, blue for the last, white between.
  if (!path.empty() && debug_path && !markers_added_ && parent) {
    markers_added_ = true;
    const zui::ClassInfo* c = zui::find_class("ZView");
    for (size_t i = 0; c && i < path.size(); ++i) {
      auto m = std::dynamic_pointer_cast<zui::ZView>(c->create({{"size", Value::list({1, 1})}}));
      if (!m) break;
      m->pos = path[i];
      m->colors.background = i == 0                 ? platform::Color{255, 0, 0, 255}
                             : i + 1 == path.size() ? platform::Color{0, 0, 255, 255}
                                                    : platform::Color{255, 255, 255, 255};
      parent->add_child(m);
    }
  }
  zui::ZImageView::update(dt);
  if (disabled || fading) return;
  if (wait_for) {
    if (!(ts > *wait_for)) return;
    wait_for.reset();
    hidden = false;
    // Lets a view that has completed its path travel it again after the wait.
    path_finished = false;
    ts = 0;
  }
  // Tells which end of the fade the view is at. With the default alphas 1 and 0 this is 0.5: an
  // opacity of 1 qualifies for fading out, and 0 for fading in.
  const double h = (fade_in_alpha - fade_out_alpha) / 2;
  const bool has_path = !path.empty();
  if (fade_out_time && alpha > h && (!has_path || path_finished)) {
    fading = true;
    // A path view that has faded out stays frozen until enable() is called.
    if (has_path) disabled = true;
    fade_ = fade_timer().tween(*fade_out_time, &alpha, fade_out_alpha, platform::Ease("linear"),
                               [this] { fading = false; });
  } else if (fade_in_time && alpha <= h && (!has_path || (!path_idx && !path_finished))) {
    alpha = fade_out_alpha;
    fading = true;
    fade_ = fade_timer().tween(*fade_in_time, &alpha, fade_in_alpha, platform::Ease("linear"),
                               [this] { fading = false; });
  }
  // This also runs in the frame that starts a fade-in, which puts the view on its first point
  // before the fade holds back further movement.
  if (has_path && !path_finished) {
    path_step(dt);
    return;
  }
  if (animation_finished() && wait) {
    // A view without an animation stays visible, but still goes through the wait.
    if (animation) hidden = true;
    wait_for = zcore::random(wait->first, wait->second);
    ts = 0;
  }
}

// Moves one step and then picks the animation. path_idx counts from 1 while the vector counts from
// 0, so path[path_idx] is the point after the one last left.
void MapDecoView::path_step(double dt) {
  bool started = false, arrived = false;
  if (path_from && path_to) {
    const Point to = *path_to;
    const double dx = to.x - pos.x, dy = to.y - pos.y;
    const double heading = std::atan2(dy, dx);
    const double d = std::sqrt(dx * dx + dy * dy);
    const double step = speed * dt;
    // Landing exactly on the point prevents overshooting. At speed 60 and dt 0.1 the step is 6: a
    // point 4 away is reached, one 10 away is not.
    if (d <= step) {
      pos = to;
      arrived = true;
    } else {
      pos = {pos.x + std::cos(heading) * step, pos.y + std::sin(heading) * step};
    }
    if (path_angle_offset) r = *path_angle_offset - heading;
  } else if (!path_idx) {
    // Zero lets the start share the arrival code below, which raises it to 1 and places the view
    // on the first point.
    path_idx = 0;
    started = true;
  }
  const int n = static_cast<int>(path.size());
  bool finishing = false;
  if (started || arrived) {
    path_idx = *path_idx + 1;
    path_from = path[static_cast<size_t>(*path_idx - 1)];
    path_to =
        *path_idx < n ? std::optional<Point>(path[static_cast<size_t>(*path_idx)]) : std::nullopt;
    pos = *path_from;
    // What is left of the step is not carried over: at most one point a frame.
    finishing = *path_idx == n;
    if (!path_to) {
      if (loop_path) {
        // The closing leg runs from the last point to the first, and arriving there raises the
        // index to 1 again.
        path_idx = 0;
        path_from = path.back();
        path_to = path.front();
        pos = path.back();
      } else {
        // With the index cleared, the next journey counts as a new start and may fade in again.
        path_idx.reset();
        path_from.reset();
        path_finished = true;
      }
    }
  }
  if (path_animations.size() == 3) {
    if (started) {
      play(path_animations[0], false);
      ani_idx = 1;
    } else if (finishing) {
      play(path_animations[2], false);
      ani_idx = 3;
    } else if (ani_idx == 1 && animation_finished()) {
      play(path_animations[1], true);
      ani_idx = 2;
    }
  } else if (path_animations.empty() && path_idx) {
    // An entry begins when the path index equals its own and keeps looping until another entry
    // matches. Comparing ani_idx stops it from restarting every frame.
    for (size_t k = 0; k < path_idx_animations.size(); ++k)
      if (path_idx_animations[k].path_idx == *path_idx && ani_idx != static_cast<int>(k) + 1) {
        play(path_idx_animations[k].animation, true);
        ani_idx = static_cast<int>(k) + 1;
      }
  }
}

}  // namespace map_views
