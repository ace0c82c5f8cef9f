// The map's upgrades room: its button in the bottom bar, its wiring to the map's star counts and
// timer, and its opening and closing over the dark background.
#include "all-phone/map/screen_map.h"
#include "all-phone/map/upgrades_room.h"

namespace zui = zframe::zui;

void ScreenMap::wire_upgrades() {
  if (zui::ZView* button = view("map_upgrades_button")) {
    button->hidden = false;
    button->on_click = [this](int, double, double, bool, bool) {
      queue_sound("GUIButtonCommon");
      if (zui::ZView* b = view("map_balloon_upgrades_view")) b->hidden = true;
      show_upgrades();
      return false;
    };
  }
  auto* room = dynamic_cast<upgrades_room::UpgradesView*>(view("upgrades_view"));
  if (!room) {
    map_progress::logger().error("the map has no upgrades room");
    return;
  }
  room->total_stars = &total_stars;
  room->spent_stars = &spent_stars;
  room->timer = timer_.get();
  room->on_done = [this] { hide_upgrades(); };
  room->on_changed = [this] { update_badges(); };
  room->build();
}

void ScreenMap::show_upgrades() {
  tween_show_view(view("modal_bg_view"));
  tween_show_view(view("upgrades_view"));
}

void ScreenMap::hide_upgrades() {
  update_badges();
  tween_hide_view(view("modal_bg_view"));
  tween_hide_view(view("upgrades_view"));
}
