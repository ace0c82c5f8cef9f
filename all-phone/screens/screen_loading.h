// The loading screen: two doors that slide in from the sides and close over the outgoing
// screen, stay closed while the director swaps the screens' assets, and slide back to reveal
// the incoming screen. A transition item that never leaves memory: the director initialises
// the same object again for every switch and drives it through its states
//   "initial" -> close() -> "close_requested" -> update -> "closing" -> 0.7 s -> "closed"
//   -> open() -> "open_requested" -> update -> "opening" -> 0.4 s -> "open".
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "all/director.h"
#include "platform/event.h"
#include "platform/timer.h"

namespace screen_loading {

class ScreenLoading final : public director::Item {
 public:
  ScreenLoading();

  // Door layout in reference units of the 480 x 320 layout.
  static constexpr double ref_w = 480, ref_h = 320;
  double transition_time = 0.3;

  void init(double w, double h, DoneCallback done) override;
  void close() override { transition_state = "close_requested"; }
  void open() override { transition_state = "open_requested"; }
  void update(double dt) override;
  void draw() override;
  void destroy() override;
  // Taps, clicks and keys during a transition reach no screen; keys go on to the input state
  // machine.
  bool on_input(const platform::Event&) override { return false; }

  // The layout (window pixels per unit, origin, size) and the halves' positions.
  double scale = 1, origin_x = 0, origin_y = 0, sw = ref_w, sh = ref_h;
  double left_x = 0, right_x = ref_w;

  // Sounds (the sound database unless a test replaces them).
  std::function<void(const std::string& id)> play_sound;
  std::function<void()> stop_all_sounds;

 private:
  void start_closing();
  void start_opening();
  platform::Timer timer_;
};

// Registers the module "screen_loading" with the director (one shared object).
void register_screen();

}  // namespace screen_loading
