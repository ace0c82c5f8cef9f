// The view classes the HUD template names, registered once: the styled widgets, the gesture
// surface, each area's own widgets (every area registers its classes from its own file) and the
// shop's pop-ups.
#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_alerts.h"
#include "all-phone/hud/game_gui_bag.h"
#include "all-phone/hud/game_gui_camera.h"
#include "all-phone/hud/game_gui_flags.h"
#include "all-phone/hud/game_gui_menu.h"
#include "all-phone/hud/game_gui_portraits.h"
#include "all-phone/hud/game_gui_powers.h"
#include "all/gg_classes.h"
#include "all/screens/message_view.h"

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
