// The HUD's gesture surface: the full-screen view under every other view of the HUD that
// takes what reaches the battlefield. One finger (or the held mouse) pans the battle camera
// with damping and a glide on release, two fingers pinch its zoom, the wheel zooms it, and a
// press released where it started (within the window's drag threshold, and without having
// panned the camera) is a tap, handed to the HUD's `select_pos` at its HUD point.
//
// The framework reports a touch also as mouse presses and releases flagged as touches: the tap
// comes from those (the window's click), the gestures from the touch events alone.
//
// Main loop only; coordinates are the view's own, which are HUD units.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "lib/zcore/vector.h"
#include "lib/zframe/zui.h"
#include "platform/timer.h"

struct GameCamera;
namespace platform {
class Timer;
}

namespace game_gui {

class TouchView : public zframe::zui::ZView {
 public:
  TouchView();

  struct Finger {
    int64_t id = 0;
    zcore::Point start, last;
  };
  // The finger id of the held mouse.
  static constexpr int64_t MOUSE_FINGER = -1;

  std::vector<Finger> touch_fingers;
  std::map<int, bool> mousestate;
  // The last six pan velocities (camera pixels per second), written in turn.
  std::array<zcore::Point, 6> inertia_deltas{};
  int inertia_idx = 0;
  zcore::Point inertia_last_pos;
  double inertia_duration = 0.5;
  double inertia_factor = 0.5;
  double inertia_dt = 1.0 / 30;
  double pan_damping = 0.6;
  // A pan starts beyond this many HUD units times the HUD's scale from the finger's start.
  double drag_threshold = 2;
  // Set once the finger has moved the camera: its release is no tap.
  bool panned = false;
  // The camera tween of the last released pan's glide.
  platform::TimerHandle glide;

  void finger_down(int64_t id, double x, double y);
  void finger_move(int64_t id, double x, double y);
  void finger_up(int64_t id, double x, double y);
  // One wheel step: up zooms in by 1.1, down out by 0.9.
  void wheel(bool up);
  // Ends every gesture: the pan target, the fingers, the samples and (enabled) the glide of a
  // released pan. A camera move the game makes itself (a ring's fit, a scripted pan) goes on:
  // the pointer passing onto a button on its way to a tap must not stop it halfway.
  void abandon();

  void update(double dt) override;

 private:
  GameCamera* camera() const;
  platform::Timer* camera_timer() const;
  double gui_scale() const;
};

}  // namespace game_gui
