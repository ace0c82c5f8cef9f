/*
 * Turns touches, mouse presses and wheel steps on the battlefield into pans, pinches, zooms and
 * taps. The constructor's handlers feed touches and the held mouse into one list of fingers. A
 * single finger writes a target position on the camera, and the per-frame update eases the camera
 * towards it. Releasing a finger averages the recent pan velocities and may start a glide, which
 * the next lone finger cancels. Camera and timer are looked up through the running HUD at each
 * use, so without a HUD or a camera the gestures move nothing.
 */
#include "all-phone/hud/game_gui_camera.h"

#include <algorithm>
#include <cmath>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_effects.h"

namespace game_gui {

using zcore::Point;

TouchView::TouchView() {
  // The camera's damping and glide run on its update, shown or not.
  update_when_hidden();
  on_touch_down = [this](int64_t id, double x, double y, double, double, double) {
    finger_down(id, x, y);
    return false;
  };
  on_touch_move = [this](int64_t id, double x, double y, double, double, double) {
    finger_move(id, x, y);
    return false;
  };
  on_touch_up = [this](int64_t id, double x, double y, double, double, double) {
    finger_up(id, x, y);
    return false;
  };
  // `panned` is cleared before the touch test because a touch arrives here too, and its click
  // reads the flag as well. Touches then stop here: on_touch_down has its own entry for them, and
  // a second one under MOUSE_FINGER would make one finger look like a pinch.
  on_down = [this](int button, double x, double y, bool istouch) {
    panned = false;
    if (button == 2 || istouch) return false;
    mousestate[button] = true;
    finger_down(MOUSE_FINGER, x, y);
    return false;
  };
  on_up = [this](int button, double x, double y, zframe::zui::ZView*, bool istouch) {
    if (istouch) return false;
    mousestate.erase(button);
    finger_up(MOUSE_FINGER, x, y);
    return false;
  };
  on_click = [this](int button, double x, double y, bool, bool moved) {
    if (button != 1 || moved || panned) return false;
    if (GameGui* gui = current()) {
      const Point p = GameGui::to_window(*this, {x, y});
      gui->select_pos(p.x, p.y);
    }
    return false;
  };
  on_scroll = [this](int button, double, double, bool istouch) {
    if (!istouch) wheel(button == zframe::zui::BUTTON_WHEEL_UP);
    return false;
  };
  on_exit = [this](zframe::zui::ZView*) { abandon(); };
}

GameCamera* TouchView::camera() const {
  GameGui* gui = current();
  return gui && gui->game && gui->game->camera ? &*gui->game->camera : nullptr;
}

platform::Timer* TouchView::camera_timer() const {
  GameGui* gui = current();
  return gui ? gui->timer() : nullptr;
}

double TouchView::gui_scale() const {
  GameGui* gui = current();
  return gui ? gui->gui_scale : 1;
}

// An id already in the list is not added twice. Only a lone finger resets the samples and stops a
// glide; a second one begins a pinch and leaves them as they are.
void TouchView::finger_down(int64_t id, double x, double y) {
  if (std::none_of(touch_fingers.begin(), touch_fingers.end(),
                   [id](const Finger& f) { return f.id == id; }))
    touch_fingers.push_back({id, {x, y}, {x, y}});
  if (touch_fingers.size() != 1) return;
  inertia_deltas.fill({});
  GameCamera* c = camera();
  if (!c) return;
  inertia_last_pos = {c->x, c->y};
  // A new touch stops a glide at once.
  if (platform::Timer* t = camera_timer()) c->cancel_tween(*t);
}

void TouchView::finger_move(int64_t id, double x, double y) {
  GameCamera* c = camera();
  const double gs = gui_scale();
  if (touch_fingers.size() == 1 && touch_fingers[0].id == id) {
    Finger& f = touch_fingers[0];
    const double limit = drag_threshold * gs;
    if (c && (std::fabs(x - f.start.x) > limit || std::fabs(y - f.start.y) > limit)) {
      // The target starts from the camera's own place, and update() moves the camera after it. A
      // finger's way in HUD units times the HUD scale over the zoom gives the camera's way: at
      // scale 2 and zoom 1.6, 4 units to the left move the target 5 to the right.
      if (!c->damped_x) c->damped_x = c->x;
      if (!c->damped_y) c->damped_y = c->y;
      *c->damped_x += (f.last.x - x) * gs / c->zoom;
      *c->damped_y += (f.last.y - y) * gs / c->zoom;
      inertia_idx = (inertia_idx + 1) % int(inertia_deltas.size());
      inertia_deltas[inertia_idx] = {(*c->damped_x - inertia_last_pos.x) / inertia_dt,
                                     (*c->damped_y - inertia_last_pos.y) / inertia_dt};
      inertia_last_pos = {*c->damped_x, *c->damped_y};
      panned = true;
    }
    // Movement below the threshold is not added later.
    f.last = {x, y};
    return;
  }
  if (touch_fingers.size() != 2) return;
  const int moving = touch_fingers[0].id == id ? 0 : touch_fingers[1].id == id ? 1 : -1;
  if (moving < 0) return;
  Finger& f = touch_fingers[moving];
  const Point q = touch_fingers[1 - moving].last;
  const Point n{x, y};
  const double before = zcore::V::dist(f.last.x, f.last.y, q.x, q.y);
  // The zoom follows the ratio of the distances: fingers 100 apart that spread to 110 multiply it
  // by 1.1. Fingers on the same spot are skipped, as the ratio would divide by zero.
  if (c && before > 0) {
    c->zoom *= zcore::V::dist(n.x, n.y, q.x, q.y) / before;
    c->clamp();
  }
  f.last = n;
}

void TouchView::finger_up(int64_t id, double, double) {
  for (auto it = touch_fingers.rbegin(); it != touch_fingers.rend(); ++it) {
    if (it->id == id) {
      touch_fingers.erase(std::next(it).base());
      break;
    }
  }
  GameCamera* c = camera();
  if (!c) return;
  // The pan's target goes before the glide starts; left in place, it would pull the camera back
  // once the glide is over.
  c->damped_x.reset();
  c->damped_y.reset();
  // All six slots count, unused ones as zero, so a very short pan glides less. An average of 400
  // pixels per second glides 400 * 0.5 * 0.5 = 100 pixels; 1 or less on both axes starts no glide.
  Point avg;
  for (const Point& d : inertia_deltas) avg = avg + d;
  avg = {avg.x / double(inertia_deltas.size()), avg.y / double(inertia_deltas.size())};
  inertia_deltas.fill({});
  if (std::fabs(avg.x) > 1 || std::fabs(avg.y) > 1) {
    if (platform::Timer* t = camera_timer()) {
      const double k = inertia_duration * inertia_factor;
      c->tween(*t, inertia_duration, c->x + avg.x * k, c->y + avg.y * k, std::nullopt, "out-quad");
      glide = c->tweener.value_or(platform::TimerHandle{});
    }
  }
}

void TouchView::wheel(bool up) {
  GameCamera* c = camera();
  if (!c) return;
  c->zoom *= up ? 1.1 : 0.9;
  c->clamp();
}

void TouchView::abandon() {
  if (GameCamera* c = camera()) {
    c->damped_x.reset();
    c->damped_y.reset();
    if (!is_disabled() && c->tweener && *c->tweener == glide)
      if (platform::Timer* t = camera_timer()) c->cancel_tween(*t);
  }
  touch_fingers.clear();
  mousestate.clear();
  inertia_deltas.fill({});
}

void TouchView::update(double dt) {
  ZView::update(dt);
  inertia_dt = dt;
  GameCamera* c = camera();
  if (!c) return;
  zframe::zui::ZWindow* w = get_window();
  // The held mouse is polled each frame. Holding it still after a pan fills the samples with
  // values near zero, so its release then starts no glide.
  if (mousestate.count(1) && w && !is_disabled()) {
    auto [px, py, down] = w->get_mouse_position();
    (void)down;
    auto [vx, vy] = screen_to_view(px, py);
    finger_move(MOUSE_FINGER, vx, vy);
  } else if (c->tweener) {
    // No damping while gliding or during scripted moves.
    c->clamp();
    return;
  }
  // Per frame, not scaled by the frame's length.
  auto damp = [this](double& at, std::optional<double>& target) {
    // Each frame closes 0.6 of the gap: 10 units become 4, then 1.6, then 0.64. Below 0.01 the
    // target is dropped, and the next pan movement takes a new one from the camera.
    if (!target) return;
    at += (*target - at) * pan_damping;
    if (std::fabs(*target - at) < 0.01) target.reset();
  };
  damp(c->x, c->damped_x);
  damp(c->y, c->damped_y);
  c->clamp();
}

}  // namespace game_gui
