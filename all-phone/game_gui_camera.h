// The HUD's gesture surface: the full-screen view under every other view of the HUD that
// takes what reaches the battlefield. A press released where it started (within the window's
// drag threshold, and without having panned the camera) is a tap, handed to the HUD's
// `select_pos` at its HUD point.
#pragma once

#include "lib/zframe/zui.h"

namespace game_gui {

class TouchView : public zframe::zui::ZView {
 public:
  TouchView();
  // Set once the finger has moved the camera: its release is no tap.
  bool panned = false;
};

}  // namespace game_gui
