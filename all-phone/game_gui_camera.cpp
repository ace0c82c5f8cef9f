/*
 * Decides at release whether a press was a tap: pressing clears the pan flag, and a button 1
 * release without movement or panning selects the HUD point.
 */
#include "all-phone/game_gui_camera.h"

#include "all-phone/game_gui.h"
#include "all-phone/game_gui_effects.h"

namespace game_gui {

TouchView::TouchView() {
  on_down = [this](int, double, double, bool) {
    panned = false;
    return true;
  };
  on_click = [this](int button, double x, double y, bool, bool moved) {
    if (button != 1 || moved || panned) return false;
    if (GameGui* gui = current()) {
      const zcore::Point p = GameGui::to_window(*this, {x, y});
      gui->select_pos(p.x, p.y);
    }
    return false;
  };
}

}  // namespace game_gui
