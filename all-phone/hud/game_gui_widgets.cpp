// The HUD's gesture surface as a view class, and the HUD's helper for views that keep their
// pointer events (each HUD area lists its own classes; the list of view classes calls them all).
#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_camera.h"
#include "all/gg_classes.h"

namespace game_gui {

void register_widget_classes() {
  gg::register_like<TouchView>("TouchView", "ZView");
}

void keep_pointer_events(zui::ZView& v) {
  v.propagate_on_down = v.propagate_on_up = v.propagate_on_click = false;
  v.propagate_on_touch_down = v.propagate_on_touch_up = v.propagate_on_touch_move = false;
  v.propagate_on_enter = false;
}

}  // namespace game_gui
