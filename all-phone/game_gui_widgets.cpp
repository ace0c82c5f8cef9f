// The classes that the HUD template names for widgets of their own still to come (the gesture
// surface, the tower menu with its tooltip, hero portraits, power buttons, the backpack, the
// off-screen alerts, the incoming-wave tooltip, the shop's pop-ups), registered as their plain base classes so the
// window keeps its whole tree: every id, place and size the HUD reads is there. Each widget's
// own file replaces its line here when it lands.
#include "all-phone/game_gui.h"
#include "all-phone/game_gui_camera.h"
#include "all-phone/game_gui_powers.h"
#include "all/gg_classes.h"

namespace game_gui {

void register_widget_classes() {
  static const bool once = [] {
    gg::register_classes();
    gg::register_like<TouchView>("TouchView", "ZView");
    gg::register_like<zui::ZView>("IncomingTooltip", "ZView");
    gg::register_like<zui::ZView>("TowerMenuTooltip", "ZView");
    gg::register_like<zui::ZView>("TowerMenu", "ZView", {"max_scale"});
    gg::register_like<zui::ZImageView>("HeroPortrait", "ZImageView");
    register_power_classes();
    gg::register_like<zui::ZView>("BagItemButton", "ZView", {"item", "image_suffix"});
    gg::register_like<zui::ZImageButton>("BagButton", "ZImageButton",
                                         {"selected_image_name", "icon_bg_image_name"});
    gg::register_like<zui::ZView>("AlertsView", "ZView");
    // The shop's pop-ups, which come with the shop.
    for (const char* shop : {"ShopView", "GemsStoreView", "IapProgressView", "MessageView"})
      gg::register_like<zui::ZView>(shop, "ZView");
    return true;
  }();
  (void)once;
}

}  // namespace game_gui
