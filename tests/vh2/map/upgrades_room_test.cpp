// The world map's upgrades room with this game's tree and slot template, on slots written to a
// scratch save: which upgrades the stars allow, buying in order within a class, the fifth level,
// the reset's refund, the whole tree bought, and slots whose purchases cost more than their
// stars. Everything goes through taps on the map's window.
#include <string>
#include <vector>

#include "all-phone/map/upgrades_room.h"
#include "tests/all-phone/map/screen_map_fixture.h"
#include "vh2/game_module.h"

namespace {

using upgrades_room::UpgradeItemView;
using upgrades_room::UpgradesView;
using zcore::Value;
namespace zui = zframe::zui;
using State = UpgradeItemView::State;

const std::vector<std::string> kClasses = {"archers", "barracks", "mages",
                                           "engineers", "rain", "reinforcements"};

class UpgradesRoom : public map_fixture::MapScreen {
 protected:
  void SetUp() override {
    test_support::WithScreen<ScreenMap>::SetUp();
    if (IsSkipped()) return;
    save_ = std::make_unique<battle_setup::ScratchSave>("upgrades_room", vh2_game());
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    zcore::random_seed(7);
  }

  // Stages 1 to `stages` won in campaign with `stars` each (the next one unlocked), normal
  // difficulty, the bought levels as given.
  void slot_with(int stages, int stars, const std::string& upgrades = "{}") {
    std::string levels = "{";
    for (int i = 1; i <= stages; ++i)
      levels += "[" + std::to_string(i) + "] = {stars = " + std::to_string(stars) + ", [1] = 2},";
    if (stages < 22) levels += "[" + std::to_string(stages + 1) + "] = {}";
    levels += "}";
    write_slot("{difficulty = 2, levels = " + levels + "}");
    Value slot = storage.load_slot(1, true);
    Value u = slot["upgrades"];
    const Value given = test_data::node(upgrades);
    given.as_table()->for_each([&](const Value& k, const Value& v) { u.set(k, v); });
    ASSERT_TRUE(storage.save_slot(slot, 1));
  }

  // The map opened, its bars in, the room opened by its button.
  void open_room() {
    open();
    frames(1.5);
    tap("map_upgrades_button");
    frames(0.1);
    room = dynamic_cast<UpgradesView*>(v("upgrades_view"));
    ASSERT_TRUE(room);
    ASSERT_TRUE(shown("upgrades_view"));
  }
  UpgradeItemView& item(const std::string& name) {
    UpgradeItemView* i = room->item(name);
    EXPECT_TRUE(i) << name;
    return *i;
  }
  void tap_item(const std::string& name) {
    tap(item(name));
    frames(0.3);
  }
  void tap_room(const std::string& id) {
    tap(id);
    frames(0.3);
  }
  std::string counter() { return text("upgrades_stars_available_label"); }
  double fill(const std::string& cls) { return room->progress_fill(cls)->size.y; }
  bool buy_shown() {
    zui::ZView* b = v("upgrades_buy_button");
    return room->buy_target() && !b->is_disabled() && b->pos.y == 210;
  }
  bool buy_hidden() {
    zui::ZView* b = v("upgrades_buy_button");
    return !room->buy_target() && b->is_disabled() && b->pos.y == 140;
  }
  int saved(const std::string& cls) { return slot()["upgrades"][cls.c_str()].int_or(-1); }
  std::vector<std::string> available() {
    std::vector<std::string> out;
    for (UpgradeItemView* i : room->items())
      if (i->state == State::available) out.push_back(i->upgrade_name);
    return out;
  }

  UpgradesView* room = nullptr;
};

TEST_F(UpgradesRoom, ANewSlotShowsEveryUpgradeGreyAndNothingToBuy) {
  write_slot("{difficulty = 2, levels = {[1] = {}}}");
  open_room();
  EXPECT_EQ(counter(), "0");
  ASSERT_EQ(room->items().size(), 30u);
  for (UpgradeItemView* i : room->items()) {
    EXPECT_EQ(i->state, State::unavailable) << i->upgrade_name;
    EXPECT_EQ(*i->image_name, fmt::sprintf("upgrades_icons_off_%04i", i->upgrade.icon));
    EXPECT_TRUE(i->get_child_by_id("upgrade_item_price_on")->hidden);
    EXPECT_FALSE(i->get_child_by_id("upgrade_item_price_off")->hidden);
  }
  EXPECT_EQ(room->selected(), &item("archer_improved_aim"));
  EXPECT_TRUE(buy_hidden());
  EXPECT_TRUE(v("upgrades_reset_button")->is_disabled());
  EXPECT_TRUE(shown("modal_bg_view"));
}

TEST_F(UpgradesRoom, OneStarBuysTheFirstLevelsPricedOneAndTheBuyMovesUpTheClass) {
  slot_with(1, 1);
  open_room();
  EXPECT_EQ(counter(), "1");
  EXPECT_EQ(available(),
            (std::vector<std::string>{"archer_improved_aim", "barrack_defensive_techniques",
                                      "mage_rune_of_power", "engineer_smoothbore"}));
  for (const char* priced_two : {"rain_burning_skies", "reinforcement_level_1"})
    EXPECT_EQ(item(priced_two).state, State::unavailable) << priced_two;
  // The first item is selected, with its board and the buy button out.
  EXPECT_EQ(text("upgrades_selected_name_label"), "IMPROVED AIM");
  EXPECT_EQ(text("upgrades_selected_cost_label"), "1");
  EXPECT_EQ(image("upgrades_selected_icon"), "upgrades_icons_0001");
  EXPECT_TRUE(buy_shown());

  tap_room("upgrades_buy_button");
  EXPECT_EQ(sounds("GUIBuyUpgrade"), 1);
  EXPECT_EQ(counter(), "0");
  EXPECT_EQ(item("archer_improved_aim").state, State::bought);
  EXPECT_DOUBLE_EQ(fill("archers"), room->item_height());
  EXPECT_DOUBLE_EQ(fill("barracks"), 0);
  EXPECT_TRUE(available().empty());
  EXPECT_EQ(room->selected(), &item("archer_lumbermill"));
  EXPECT_EQ(image("upgrades_selected_icon"), "upgrades_icons_off_0002");
  EXPECT_TRUE(buy_hidden());
  EXPECT_FALSE(v("upgrades_reset_button")->is_disabled());
  EXPECT_EQ(saved("archers"), 1);
  EXPECT_EQ(saved("barracks"), 0);

  // The purchase is the slot's: the next visit replays it.
  open_room();
  EXPECT_EQ(counter(), "0");
  EXPECT_EQ(item("archer_improved_aim").state, State::bought);
  EXPECT_DOUBLE_EQ(fill("archers"), room->item_height());
}

TEST_F(UpgradesRoom, TheFifthLevelStaysSelectedWithItsCheckAndNoBuyButton) {
  slot_with(2, 3, "{archers = 4}");
  open_room();
  EXPECT_EQ(counter(), "0");  // 6 stars, 6 spent on the first four archer levels
  slot_with(3, 3, "{archers = 4}");
  open_room();
  ASSERT_EQ(counter(), "3");
  tap_item("archer_twin_shot");
  EXPECT_EQ(sounds("GUIQuickMenuOpen"), 1);
  EXPECT_TRUE(buy_shown());
  EXPECT_FALSE(shown("upgrades_selected_check"));

  tap_room("upgrades_buy_button");
  EXPECT_EQ(room->selected(), &item("archer_twin_shot"));
  EXPECT_TRUE(buy_hidden());
  EXPECT_TRUE(shown("upgrades_selected_check"));
  EXPECT_LT(v("upgrades_selected_check")->ts, 0.5);  // its animation started again
  EXPECT_DOUBLE_EQ(fill("archers"), 5 * room->item_height());
  EXPECT_EQ(counter(), "0");
  EXPECT_EQ(saved("archers"), 5);

  // A bought item shows its check and no buy button.
  tap_item("archer_lumbermill");
  EXPECT_TRUE(shown("upgrades_selected_check"));
  EXPECT_TRUE(buy_hidden());
}

TEST_F(UpgradesRoom, ResetRefundsEveryStarAndWritesZeroForEveryClass) {
  slot_with(4, 3, "{archers = 2, barracks = 1, rain = 1}");
  open_room();
  EXPECT_EQ(counter(), "7");  // 12 - (1 + 1) - 1 - 2
  tap_room("upgrades_reset_button");
  EXPECT_EQ(sounds("GUIButtonCommon"), 2);  // the map's button, then the reset
  EXPECT_EQ(counter(), "12");
  for (const std::string& c : kClasses) {
    EXPECT_DOUBLE_EQ(fill(c), 0) << c;
    EXPECT_EQ(saved(c), 0) << c;
  }
  EXPECT_EQ(available(),
            (std::vector<std::string>{"archer_improved_aim", "barrack_defensive_techniques",
                                      "mage_rune_of_power", "engineer_smoothbore",
                                      "rain_burning_skies", "reinforcement_level_1"}));
  EXPECT_EQ(room->selected(), &item("archer_improved_aim"));
  EXPECT_TRUE(v("upgrades_reset_button")->is_disabled());
  EXPECT_TRUE(buy_shown());
}

TEST_F(UpgradesRoom, WhatTheSlotBoughtSetsTheRemainder) {
  struct Case {
    int stages, stars;
    const char* counter;
    bool something_to_buy;
  };
  const std::string all_five =
      "{archers = 5, barracks = 5, mages = 5, engineers = 5, rain = 5, reinforcements = 5}";
  // The whole tree (65 stars) with 66 stars earned; with 5 earned, 60 more spent than earned.
  for (const Case& c : {Case{22, 3, "1", false}, Case{5, 1, "-60", false}}) {
    SCOPED_TRACE(c.counter);
    slot_with(c.stages, c.stars, all_five);
    open_room();
    EXPECT_EQ(counter(), c.counter);
    EXPECT_TRUE(available().empty());
    EXPECT_TRUE(buy_hidden());
    EXPECT_FALSE(shown("upgrade_points_to_spend_view"));
    EXPECT_FALSE(v("upgrades_reset_button")->is_disabled());
  }
  // A reset gives the overspent slot its five stars.
  tap_room("upgrades_reset_button");
  EXPECT_EQ(counter(), "5");
  EXPECT_EQ(available().size(), 6u);
}

TEST_F(UpgradesRoom, DoneAndTheBackKeyCloseTheRoomAndCountTheBadge) {
  slot_with(2, 3);
  open_room();
  tap_room("upgrades_buy_button");  // archer_improved_aim: 5 of 6 left
  tap_room("upgrades_done_button");
  EXPECT_FALSE(shown("upgrades_view"));
  EXPECT_FALSE(shown("modal_bg_view"));
  EXPECT_EQ(text("upgrade_points_to_spend_view"), "5");
  EXPECT_TRUE(shown("upgrade_points_to_spend_view"));
  EXPECT_TRUE(outcomes.empty());

  tap("map_upgrades_button");
  frames(0.1);
  ASSERT_TRUE(shown("upgrades_view"));
  EXPECT_EQ(room->selected(), &item("archer_lumbermill"));  // the selection is kept
  key("escape");
  EXPECT_FALSE(shown("upgrades_view"));
  EXPECT_TRUE(outcomes.empty());  // the back key closed the room, the map stays
}

}  // namespace
