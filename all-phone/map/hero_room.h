// The hero room of the world map ("hero_room_view", its own template "hero_room_view"): the
// slider of the selectable heroes, the hero on display with its level, experience and stats,
// the choice of the hero for battle, the store's heroes for sale, and the five skill slots
// (template "hero_skill_view") with their train and reset buttons.
//
//   map.show_hero_room();                   // the selected hero
//   map.show_hero_room("hero_pirate", true); // after its purchase, with the flash
//
// Everything the room writes (the choice and its experience, skill levels, seen marks) goes
// into the active slot at once. The slider is built once per map entry in the order in force
// then; its items look their entry up by name in the map's `hero_data` at every display. The
// flashes and the arrows run on the map's timer. Main loop only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"

class ScreenMap;

namespace hero_room {

namespace zui = zframe::zui;

// The room's container: the map it belongs to.
class HeroRoomView : public zui::ZView {
 public:
  ScreenMap* map = nullptr;
};

// One portrait of the slider.
class HeroSliderItemView : public zui::ZImageView {
 public:
  static constexpr double FLASH = 0.2, SELECT_FLASH = 0.8;

  void initialize(const zui::InitArgs& args) override;
  // Builds the portrait of the hero (the template's `hero_name` when built from a node).
  void init_hero(const std::string& name);
  // Displays this hero in the room.
  void show(bool flash = false);
  // Chooses this hero for battle.
  void select();
  // Buys this hero from the store (the buy button: no arguments).
  void buy_iap(const std::string& currency = "", bool immediate = false);
  void restore_iap();
  // The advert-funded store's hire: a hero hired for crowns shows its lease's time left once a
  // second; at its end the store syncs its purchases, the hero data is read again and the room
  // shows the hero again.
  void init_fullads_counter();

  std::string hero_name;
  zui::ZView *locked_image = nullptr, *border_image = nullptr, *check_image = nullptr,
             *onsale_image = nullptr, *flash_view = nullptr;

 private:
  ScreenMap* map();
  // The advert-funded store's sale: the crowns and gems buttons with their prices.
  void show_fullads_sale(ScreenMap& m);
  platform::TimerHandle counter_;
};

// One skill slot.
class HeroSkillItemView : public zui::ZView {
 public:
  void initialize(const zui::InitArgs& args) override;
  void load(const std::string& hero, const std::string& skill, const zcore::Value& record,
            int remaining_points);
  void select();
  void train();
  // Every skill of the hero the first slot was loaded for back to 0.
  static void reset_skills(const std::vector<zui::ZView*>& items);

  std::string hero_name, skill_name;
  int level = 0;
  std::optional<int> cost;
  int remaining_points = 0;
  std::string title, desc;

 private:
  ScreenMap* map();
};

// The slider's items in order.
std::vector<HeroSliderItemView*> slider_items(zui::ZView* slider);

void register_classes();

}  // namespace hero_room
