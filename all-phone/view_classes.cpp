#include "all-phone/view_classes.h"

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_alerts.h"
#include "all-phone/hud/game_gui_bag.h"
#include "all-phone/hud/game_gui_effects.h"
#include "all-phone/hud/game_gui_flags.h"
#include "all-phone/hud/game_gui_menu.h"
#include "all-phone/hud/game_gui_notifications.h"
#include "all-phone/hud/game_gui_portraits.h"
#include "all-phone/hud/game_gui_powers.h"
#include "all-phone/map/achievements_room.h"
#include "all-phone/map/challenge_editor.h"
#include "all-phone/map/challenges_room.h"
#include "all-phone/map/encyclopedia.h"
#include "all-phone/map/hero_room.h"
#include "all-phone/map/map_offers.h"
#include "all-phone/map/map_panels.h"
#include "all-phone/map/map_views.h"
#include "all-phone/map/upgrades_room.h"
#include "all-phone/phone_widgets.h"
#include "all-phone/screens/restore_views.h"
#include "all-phone/screens/slot_card.h"
#include "all/editor/game_editor_widgets.h"
#include "all/gg_classes.h"
#include "all/screens/fullads_views.h"
#include "all/screens/message_view.h"

namespace view_classes {

void register_all() {
  // The styled widgets every other family builds on, then the phone's.
  gg::register_classes();
  gg::register_phone_classes();
  // The shop's pop-ups and the message box (the HUD and the map open them).
  shop_views::register_classes();
  shop_views::register_fullads_classes();
  // The battle's HUD, area by area.
  game_gui::register_widget_classes();
  game_gui::register_effect_classes();
  game_gui::register_flag_classes();
  game_gui::register_tower_menu_classes();
  game_gui::register_portrait_classes();
  game_gui::register_power_classes();
  game_gui::register_bag_classes();
  game_gui::register_alert_classes();
  game_gui::register_notification_classes();
  // The world map, its panels and its rooms.
  map_views::register_classes();
  map_panels::register_classes();
  encyclopedia::register_classes();
  hero_room::register_classes();
  achievements_room::register_classes();
  map_offers::register_classes();
  challenges_room::register_classes();
  challenge_editor::register_classes();
  upgrades_room::register_classes();
  // The save slots' cards and the restore panel.
  slot_card::register_classes();
  restore_views::register_classes();
  // The level editor's widgets (its window's template is checked in every build).
  game_editor::register_classes();
}

}  // namespace view_classes
