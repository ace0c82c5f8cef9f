// The backpack of the battle HUD over a battle screen whose systems only count: the button's
// modes, opening and closing it by taps, choosing and firing items, the counts kept in the save
// slot, the first wave's unlock, the items a stage locks, and the coins' gnome and the hearts.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_bag.h"
#include "all-phone/hud/game_gui_effects.h"
#include "all/components/script.h"
#include "all/entity_db.h"
#include "all/game_debug.h"
#include "all/i18n.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/support/expected_errors.h"

namespace {

using game_gui::BagButton;
using game_gui::BagItemButton;
using zcore::Point;
using zcore::Value;
namespace ui = game_gui;
namespace zui = zframe::zui;

class HudBag : public hud_fixture::HudBattle {
 protected:
  // Each test writes the slot's bag before its battle: the HUD reads it when it is built.
  bool battle_at_set_up() const override { return false; }
  void SetUp() override {
    HudBattle::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    shop_.on = false;
  }
  // The battle and its HUD, with the slot's bag holding `bag` and the stage's `locked_items`.
  void start(std::vector<std::pair<std::string, double>> bag = {},
             std::optional<std::vector<std::string>> locked_items = std::nullopt) {
    Value slot = storage.load_slot();
    for (const auto& [item, n] : bag) slot["bag"].set(item, n);
    ASSERT_TRUE(storage.save_slot(slot));
    // Past the first wave, which frees the items' use (each test unlocks the HUD's button).
    start_battle([&](Store& s) {
      s.level->locked_items = locked_items;
      s.wave_group_number = 1;
    });
    if (HasFatalFailure()) return;
    button = hud->bag_button();
    ASSERT_TRUE(button);
  }
  void TearDown() override { HudBattle::TearDown(); }
  // The remote value `ingame_shop`, as the backpack reads it.
  struct ShopInBattle : services::RemoteConfig {
    bool on = false;
    Value v(const std::string& key) const override {
      return key == "ingame_shop" ? Value(on) : Value();
    }
  } shop_;
  services::Scoped<services::RemoteConfig> shop_installed_{shop_};
  BagItemButton& item(const std::string& name) {
    auto* b = hud->view_as<BagItemButton>("bag_item_" + name);
    EXPECT_TRUE(b) << name;
    return *b;
  }
  std::string qty(const std::string& name) {
    auto* l = dynamic_cast<zui::ZLabel*>(item(name).qty);
    return l ? l->text : "?";
  }
  double saved(const std::string& name) {
    return storage.load_slot(1, true)["bag"][name.c_str()].number_or(-1);
  }
  int children_with_image(const std::string& layer, const std::string& image) {
    int n = 0;
    for (zui::ZView* c : hud->view(layer)->child_views())
      n += c->image_name == image && !c->is_destroyed();
    return n;
  }
  // The icon of the button that is shown, or "" when none is.
  std::string shown_icon() {
    std::string out;
    for (zui::ZView* c : button->get_child_by_id("bag_button_icons")->child_views())
      if (!c->hidden) out += c->id;
    return out;
  }
  // A point on the battlefield, in HUD units.
  static constexpr Point kField{200, 160};

  BagButton* button = nullptr;
};

TEST_F(HudBag, TheButtonsModes) {
  start();
  struct Case {
    std::string mode;
    std::optional<std::string> item;
    std::string recorded;
    bool disabled;
    std::string image;
    std::string icon;
  };
  const std::vector<Case> cases = {
      {"unlocked", {}, "unlocked", false, "power_portrait_backpack_0001", ""},
      {"selected", {}, "selected", false, "power_portrait_backpack_0002", ""},
      {"item", "freeze", "item", false, "power_portrait_backpack_icons", "freeze"},
      {"whatever", {}, "default", false, "power_portrait_backpack_0001", ""},
      {"locked", {}, "locked", true, "power_portrait_backpack_0001", ""},
  };
  EXPECT_EQ(button->mode, "locked") << "made locked";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    button->set_mode(c.mode, c.item);
    EXPECT_EQ(button->mode, c.recorded);
    EXPECT_EQ(button->is_disabled(), c.disabled);
    EXPECT_EQ(button->image_name.value_or(""), c.image);
    EXPECT_EQ(shown_icon(), c.icon);
    EXPECT_EQ(button->selected_item, c.mode == "item" ? c.item : std::nullopt);
    EXPECT_TRUE(button->colors.tint == std::nullopt) << "never tinted";
    // The closed doors show a padlock, not an empty frame; an open bag shows none.
    zui::ZView* lock = button->get_child_by_id("lock");
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->hidden, c.mode != "locked");
    EXPECT_EQ(lock->image_name.value_or(""), "main_icons_0014");
  }
  // Locked: the doors stand closed on their first frame; unlocked: they open and run.
  for (const char* d : {"left_door", "right_door"}) {
    zui::ZView* door = button->get_child_by_id(d);
    ASSERT_TRUE(door && door->animation);
    EXPECT_FALSE(door->hidden);
    EXPECT_TRUE(door->animation->paused);
  }
  button->set_mode("unlocked");
  frames(0.2);
  for (const char* d : {"left_door", "right_door"}) {
    zui::ZView* door = button->get_child_by_id(d);
    EXPECT_FALSE(door->animation->paused);
    EXPECT_GT(door->ts, 0.1);
  }
}

TEST_F(HudBag, TapsOpenCloseChooseAndPutBack) {
  start({{"coins", 2}, {"freeze", 1}});
  // Locked, a tap goes through to the battlefield and the backpack stays shut.
  tap_view("bag_button");
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_FALSE(shown("bag_contents_view"));

  hud->unlock_bag();
  tap_view("bag_button");
  EXPECT_EQ(hud->mode, ui::GUI_MODE_BAG);
  EXPECT_EQ(button->mode, "selected");
  EXPECT_TRUE(shown("bag_contents_view"));
  EXPECT_EQ(sounds("GUISpellSelect"), 1);
  tap_view("bag_button");
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_EQ(button->mode, "default");
  EXPECT_FALSE(shown("bag_contents_view"));

  // An empty item cannot be chosen; the bar swallows the tap.
  tap_view("bag_button");
  tap_view("bag_item_hearts");
  EXPECT_EQ(hud->mode, ui::GUI_MODE_BAG);
  tap_view("bag_item_coins");
  EXPECT_EQ(hud->mode, ui::GUI_MODE_BAG_ITEM);
  EXPECT_EQ(button->mode, "item");
  EXPECT_EQ(button->selected_item, std::optional<std::string>("coins"));
  EXPECT_EQ(hud->selected_bag_item, "coins");
  EXPECT_EQ(shown_icon(), "coins");
  EXPECT_FALSE(shown("bag_contents_view"));

  // Tapping the backpack with an item chosen puts it back without firing.
  const size_t entities = store().entities.size();
  tap_view("bag_button");
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_EQ(button->mode, "default");
  EXPECT_EQ(hud->selected_bag_item, "");
  EXPECT_EQ(saved("coins"), 2);
  EXPECT_EQ(store().entities.size(), entities);

  // Escape drops an open backpack as any other choice.
  tap_view("bag_button");
  tap_view("bag_item_freeze");
  platform::Event esc;
  esc.type = platform::EventType::keypressed;
  esc.key = "escape";
  game->on_input(esc);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_EQ(button->mode, "default");
}

TEST_F(HudBag, TheFirstWaveUnlocksByTheBagTheShopAndTheChallenge) {
  const std::vector<std::string> all_six = ui::BAG_ITEMS;
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, double>> bag;
    bool ingame_shop;
    std::optional<std::vector<std::string>> locked_items;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"empty bag, no shop", {{"coins", 0}}, false, {}, "locked"},
      {"one item", {{"dynamite", 1}}, false, {}, "unlocked"},
      {"empty bag, shop in battle", {}, true, {}, "unlocked"},
      {"challenge locking all six", {{"coins", 3}}, true, all_six, "locked"},
      {"challenge locking some",
       {{"coins", 3}},
       false,
       std::vector<std::string>{"coins", "hearts"},
       "unlocked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value slot = storage.load_slot();
    slot.set("bag", Value::table());
    ASSERT_TRUE(storage.save_slot(slot));
    shop_.on = c.ingame_shop;
    start(c.bag, c.locked_items);
    hud->unlock_bag_at_first_wave();
    EXPECT_EQ(button->mode, c.expected);
    game->destroy();
    game.reset();
  }
}

TEST_F(HudBag, ALockedItemIsDisabledThoughTheSlotHoldsSome) {
  start({{"freeze", 2}, {"dynamite", 1}}, std::vector<std::string>{"freeze"});
  EXPECT_TRUE(item("freeze").locked);
  EXPECT_FALSE(item("freeze").usable());
  EXPECT_EQ(qty("freeze"), "2");
  EXPECT_TRUE(item("dynamite").usable());
  EXPECT_FALSE(item("coins").usable()) << "none in the slot";
  EXPECT_EQ(item("freeze").but->image_name.value_or(""), "backPack_icons_off_0004");
  EXPECT_EQ(item("dynamite").but->image_name.value_or(""), "backPack_icons_0003");
  // With the shop in battle a locked item still shows no "+".
  shop_.on = true;
  hud->refresh_bag_items();
  EXPECT_TRUE(item("freeze").plus->hidden);
  EXPECT_FALSE(item("coins").plus->hidden);
  EXPECT_TRUE(item("coins").qty->hidden);
  EXPECT_FALSE(item("dynamite").qty->hidden);
}

// The debug key that fills the bag fills the HUD's backpack too: every item view enabled with
// 9999 shown, locked ones included, and the slot holds 9999 of each.
TEST_F(HudBag, TheDebugFillKeyFillsTheBackpackAndTheSlot) {
  if constexpr (!DEBUG) GTEST_SKIP() << "development builds only";
  start({{"freeze", 2}}, std::vector<std::string>{"dynamite"});
  ASSERT_EQ(game_debug::press_keys(*game, {"shift+v"}), 1);
  for (const std::string& name : ui::BAG_ITEMS) {
    SCOPED_TRACE(name);
    EXPECT_EQ(qty(name), "9999");
    EXPECT_TRUE(item(name).usable());
    EXPECT_FALSE(item(name).but->is_disabled());
    EXPECT_EQ(saved(name), 9999);
  }
}

TEST_F(HudBag, TheLastCoinsLeaveZeroAndPayWithTheGnome) {
  shop_.on = true;
  start({{"coins", 1}});
  hud->unlock_bag();
  tap_view("bag_button");
  tap_view("bag_item_coins");
  tap_hud(kField);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_EQ(button->mode, "default");
  EXPECT_EQ(saved("coins"), 0) << "saved at once";
  EXPECT_EQ(qty("coins"), "0");
  EXPECT_FALSE(item("coins").usable());
  EXPECT_FALSE(item("coins").plus->hidden) << "the shop's \"+\" instead of the count";
  EXPECT_TRUE(item("coins").qty->hidden);
  EXPECT_EQ(sounds("InAppExtraGold"), 1);

  zui::ZView* gnome = hud->view("user_item_gold_gnome_view");
  ASSERT_TRUE(gnome);
  EXPECT_FALSE(gnome->hidden);
  frames(0.5);
  EXPECT_EQ(store().player_gold, 250);
  EXPECT_GT(gnome->alpha, 0.99);
  frames(0.6);
  EXPECT_EQ(store().player_gold, 750) << "500 a second later";
  frames(0.3);
  EXPECT_TRUE(gnome->hidden) << "gone after its fade";
  EXPECT_EQ(gnome->pos.x, 112);

  // The "+" opens the HUD's item shop on the item.
  tap_view("bag_button");
  tap_view(*item("coins").plus);
  ASSERT_TRUE(hud->view("shop_view"));
  EXPECT_FALSE(hud->view("shop_view")->hidden);
  EXPECT_EQ(text(hud->view("shop_view"), "shop_board_title"), i18n::_("INAPP_NAME_0006"));
}

TEST_F(HudBag, FiveHeartsFlyToTheTopBarAndCountOneByOne) {
  start({{"hearts", 1}});
  hud->unlock_bag();
  tap_view("bag_button");
  tap_view("bag_item_hearts");
  tap_hud(kField);
  EXPECT_EQ(children_with_image("layer_gui_hud", "heart_0001"), 5);
  std::vector<int> lives;
  for (int i = 0; i < 45; ++i) {
    frames(1.0 / 30);
    lives.push_back(store().lives);
  }
  EXPECT_EQ(store().lives, 8);
  // One heart lands every 0.15 s from 0.8 s on: the lives never jump by more than one a frame.
  for (size_t i = 1; i < lives.size(); ++i) EXPECT_LE(lives[i] - lives[i - 1], 1) << i;
  EXPECT_EQ(children_with_image("layer_gui_hud", "heart_0001"), 0) << "each removed on arrival";
  EXPECT_EQ(qty("hearts"), "0");
}

TEST_F(HudBag, WithoutAnActiveSlotNothingFiresAndEveryButtonShowsZero) {
  test_log::FixtureGap gap({"storage.ERROR"});
  start({{"dynamite", 2}});
  hud->unlock_bag();
  tap_view("bag_button");
  tap_view("bag_item_dynamite");
  ASSERT_EQ(hud->mode, ui::GUI_MODE_BAG_ITEM);
  storage.active_slot_idx.reset();  // as before a slot is chosen
  signals::emit(SGN_SHOP_GEMS_CHANGED);
  for (const std::string& i : ui::BAG_ITEMS) {
    EXPECT_EQ(qty(i), "0") << i;
    EXPECT_FALSE(item(i).usable()) << i;
  }
  const size_t entities = store().entities.size();
  tap_hud(kField);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_BAG_ITEM) << "refused: the item stays chosen";
  EXPECT_EQ(store().entities.size(), entities);
  EXPECT_TRUE(shown("feedback_error_view"));
  storage.set_active_slot(1);
  EXPECT_EQ(saved("dynamite"), 2);
}

TEST_F(HudBag, CountsFollowTheSlotAndNeverGoBelowZero) {
  start({{"coins", -3}, {"freeze", 2.5}});
  EXPECT_EQ(qty("coins"), "0");
  EXPECT_FALSE(item("coins").usable());
  EXPECT_EQ(qty("freeze"), "2");
  item("freeze").show_count(-1);
  EXPECT_EQ(qty("freeze"), "0");
  // A purchase elsewhere: the handler reads the slot again.
  Value slot = storage.load_slot();
  slot["bag"].set("atomic_bomb", 4);
  ASSERT_TRUE(storage.save_slot(slot));
  signals::emit(SGN_SHOP_GEMS_CHANGED);
  EXPECT_EQ(qty("atomic_bomb"), "4");
  EXPECT_TRUE(item("atomic_bomb").usable());
  EXPECT_EQ(qty("freeze"), "2");
}

TEST_F(HudBag, OnlyTheBombsTapMarkFollowsTheWorld) {
  struct Case {
    std::string item;
    bool pinned;
  };
  for (const Case& c : std::vector<Case>{{"freeze", false}, {"atomic_bomb", true}}) {
    SCOPED_TRACE(c.item);
    // Every point is good for this test.
    EntityPtr t = entity_db.get_template("user_item_" + c.item);
    ASSERT_TRUE(t && t->user_selection);
    t->user_selection->can_select_point_fn = {};
    start({{c.item, 1}});
    hud->unlock_bag();
    tap_view("bag_button");
    tap_view("bag_item_" + c.item);
    tap_hud(kField);
    EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
    auto* mark = hud->view_as<ui::WorldImageView>("feedback_ok_view");
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->hidden);
    EXPECT_EQ(mark->wx.has_value(), c.pinned);
    EXPECT_EQ(qty(c.item), "0");
    game->destroy();
    game.reset();
  }
}

}  // namespace
