// The game's tower menu table as the HUD reads it, over this game's templates: its content,
// the rings it gives on a stage's restrictions, power prices and tooltips, and the sale.
#include "all/tower_menus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "all/stage.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "vh2/game_module.h"

namespace {

using tower_menus::Action;
using tower_menus::Button;

// Fixture for tests that ask tower_menus directly: towers go into a bare store and no system ever
// ticks, so a ring or price depends just on the table, the entity and the store. SetUp and
// TearDown renew texts, templates and stage but leave the menu table alone, so a test that changes
// texts must call reload() itself.
class TowerMenus : public ::testing::Test {
 protected:
  // The members are built before SetUp runs, so the game is already installed when the templates
  // are loaded here.
  void SetUp() override {
    i18n::reset();
    entity_db.load();
    store.level = std::make_shared<Stage>();
  }
  void TearDown() override {
    i18n::reset();
    // TearDown runs before the members are destroyed, so the game is still installed while the
    // templates are swapped for an empty module list.
    entity_db.load(std::vector<EntityDb::Module>{});
  }

  // Puts the entity straight into the store under its id, with no queue or tick, so counts over
  // the store see it at once. A template that cannot be created records a failure and gives null,
  // so the name must exist where the result is dereferenced.
  EntityPtr insert(const std::string& tpl) {
    EntityPtr e = entity_db.create_entity(tpl);
    EXPECT_TRUE(e) << tpl;
    if (e) store.entities[e->id] = e;
    return e;
  }
  // "place: what" for every button of the entity's ring, in the table's order.
  std::vector<std::string> ring_of(const Entity& e) {
    // An empty optional means the entity opens no menu. It is told apart from a ring without
    // buttons, which would give an empty list here.
    std::optional<std::vector<Button>> r = tower_menus::ring(table(), e, store);
    if (!r) return {"no ring"};
    std::vector<std::string> out;
    for (const Button& b : *r) {
      // A locked button is written as its picture alone, without action or argument: a locked mage
      // build on place 3 reads "3: main_icons_0014".
      std::string what = b.locked ? std::string(tower_menus::LOCKED_IMAGE)
                                  : std::string(tower_menus::action_word(b.item->action));
      if (!b.locked && b.item->arg) what += " " + *b.item->arg;
      out.push_back(std::to_string(b.place) + ": " + what);
    }
    return out;
  }
  // Builds the table on first use and afterwards hands out the current one, so a change of
  // language does not show here until someone calls reload().
  const tower_menus::Table& table() {
    if (tower_menus::current().types.empty()) tower_menus::reload();
    return tower_menus::current();
  }
  // Finds an item by type, level and place. A missing one comes back as a default item with static
  // lifetime, so the caller's expectation fails on a wrong value and no null is dereferenced.
  const tower_menus::Item& item(const char* type, int level, int place) {
    const tower_menus::Entry* entry = table().find(type, level);
    static const tower_menus::Item none;
    if (!entry) return none;
    for (const tower_menus::Item& it : *entry) {
      if (it.place == place) return it;
    }
    return none;
  }

  // Declared before the store, so it is built first and destroyed last.
  game_module_test::InstalledGame installed{vh2_game()};
  Store store;
};

TEST_F(TowerMenus, TheTableHoldsEveryTypeLevelAndItem) {
  // Has to exist before reload(), since it is there to catch errors logged while the table is
  // built.
  LogCapture log({"tower_menus"});
  const tower_menus::Table& t = tower_menus::reload();
  EXPECT_FALSE(log.has("ERROR")) << (log.lines.empty() ? "" : log.lines.front());
  // These totals pin the whole table: adding or removing a type, level or button must change them
  // too. There are more entries than types because a type can have several levels.
  EXPECT_EQ(t.types.size(), 27u);
  EXPECT_EQ(t.entry_count(), 34);
  EXPECT_EQ(t.item_count(), 95);
  // The stage tower with an empty list opens no menu; the camps' base type has none at all.
  ASSERT_TRUE(t.types.count("archer_hammerhold"));
  EXPECT_TRUE(t.types.at("archer_hammerhold").empty());
  EXPECT_FALSE(t.find("archer_hammerhold", 1));
  EXPECT_FALSE(t.types.count("mercenaries_pirates"));
  // The archer type is in the table but has no level 4. A missing level gives null just as an
  // empty type does.
  EXPECT_FALSE(t.find("archer", 4));

  // Pictures by kind, previews, sounds and the keys of the texts.
  const tower_menus::Item& build = item("holder", 1, 3);
  EXPECT_EQ(build.action, Action::upgrade);
  EXPECT_EQ(build.arg, "tower_build_mage");
  EXPECT_EQ(build.image, "main_icons_0003");
  EXPECT_EQ(build.check, "main_icons_0019");
  EXPECT_EQ(build.halo, "glow_ico_main");
  EXPECT_EQ(build.preview, "mage");
  ASSERT_TRUE(build.tt_title && build.tt_desc);
  EXPECT_EQ(build.tt_title->key, "TOWER_MAGE_1_NAME");
  EXPECT_EQ(build.tt_desc->key, "TOWER_MAGE_1_DESCRIPTION");
  const tower_menus::Item& sell = item("barrack", 2, 9);
  EXPECT_EQ(sell.action, Action::sell);
  EXPECT_EQ(sell.image, "ico_sell_0001");
  EXPECT_EQ(sell.check, "ico_sell_0002");
  EXPECT_EQ(item("barrack", 2, 8).image, "sub_icons_0001");
  EXPECT_EQ(item("neptune", 1, 8).action, Action::point);
  EXPECT_EQ(item("pirate_camp", 1, 5).attack, 2);
  EXPECT_EQ(item("holder_blocked_underground", 1, 5).arg, "tower_holder");
  const tower_menus::Item& counter = item("assassin", 1, 5);
  EXPECT_EQ(counter.action, Action::upgrade_power);
  EXPECT_EQ(counter.check, "special_icons_0020");
  EXPECT_EQ(counter.sounds, std::vector<std::string>{"AssassinTauntCounter"});
  ASSERT_TRUE(counter.tt_phrase);
  EXPECT_EQ(counter.tt_phrase->key, "TOWER_ASSASSIN_COUNTER_NOTE");
  ASSERT_EQ(counter.tt_list.size(), 3u);
  EXPECT_EQ(counter.tt_list[2].title.key, "TOWER_ASSASSIN_COUNTER_NAME_3");
  // A key listed once serves every entry; the neptune tower's power has no sound or note.
  const tower_menus::Item& ray = item("neptune", 1, 5);
  ASSERT_EQ(ray.tt_list.size(), 3u);
  EXPECT_EQ(ray.tt_list[2].desc.key, "SPECIAL_NEPTUNE_TOWER_UPGRADE_DESCRIPTION_1");
  EXPECT_TRUE(ray.sounds.empty());
  EXPECT_FALSE(ray.tt_phrase);
  EXPECT_EQ(item("mecha", 1, 1).tt_list.size(), 2u);
}

TEST_F(TowerMenus, TextsAreTranslatedWhenTheTableIsRead) {
  // Replaces the whole English message map, so every other key is missing from here on.
  i18n::msgs()["en"] = zcore::Value::map({{"TOWER_MAGE_1_NAME", "Mage Tower"}});
  tower_menus::reload();
  EXPECT_EQ(item("holder", 1, 3).tt_title->text, "Mage Tower");
  // A key the language lacks shows as itself.
  EXPECT_EQ(item("holder", 1, 1).tt_title->text, "TOWER_ARCHER_1_NAME");
  i18n::msgs()["en"] = zcore::Value::map({{"TOWER_MAGE_1_NAME", "Magierturm"}});
  // The messages have changed, but the item keeps the text it got at the last reload.
  EXPECT_EQ(item("holder", 1, 3).tt_title->text, "Mage Tower") << "until the next battle";
  tower_menus::reload();
  EXPECT_EQ(item("holder", 1, 3).tt_title->text, "Magierturm");
}

TEST_F(TowerMenus, RingsOfTheBasicLines) {
  // At level 3 the line forks: two upgrades on places 1 and 2 instead of the single one on place 5
  // that lower levels have.
  EXPECT_EQ(ring_of(*insert("tower_archer_3")),
            (std::vector<std::string>{"1: tw_upgrade tower_totem", "2: tw_upgrade tower_crossbow",
                                      "9: tw_sell"}));
  EXPECT_EQ(
      ring_of(*insert("tower_barrack_1")),
      (std::vector<std::string>{"5: tw_upgrade tower_barrack_2", "8: tw_rally", "9: tw_sell"}));
  EXPECT_EQ(ring_of(*insert("tower_holder_blocked_jungle")),
            (std::vector<std::string>{"5: tw_unblock tower_holder"}));
  // A construction site has no menu.
  EXPECT_EQ(ring_of(*insert("tower_build_mage")), (std::vector<std::string>{"no ring"}));
  // A tower that cannot be sold leaves the sale out.
  EntityPtr mage = insert("tower_mage_2");
  // Set on this entity alone. The table still holds the sale button, and ring() drops it on seeing
  // the flag.
  mage->tower->can_be_sold = false;
  EXPECT_EQ(ring_of(*mage), (std::vector<std::string>{"5: tw_upgrade tower_mage_3"}));
}

TEST_F(TowerMenus, TheStageLocksBuildsAndUpgradesByName) {
  EntityPtr holder = insert("tower_holder");
  EntityPtr archer = insert("tower_archer_1");
  // The lock list is matched against the template a button's argument names: the construction site
  // for a build, the next tower for an upgrade. A locked button keeps its place in the ring.
  store.level->locked_towers = std::vector<std::string>{"tower_build_mage"};
  EXPECT_EQ(ring_of(*holder),
            (std::vector<std::string>{"1: tw_upgrade tower_build_archer",
                                      "2: tw_upgrade tower_build_barrack", "3: main_icons_0014",
                                      "4: tw_upgrade tower_build_engineer"}));
  store.level->locked_towers = std::vector<std::string>{"tower_archer_2"};
  EXPECT_EQ(ring_of(*archer), (std::vector<std::string>{"5: main_icons_0014", "9: tw_sell"}));

  // With the tower limit reached, free holders lock their four builds; upgrades stay.
  store.level->locked_towers.reset();
  // The store holds a free holder and one archer tower, so the count is 1 against a limit of 2.
  // The site added below makes it 2, which already counts as reached.
  store.level->tower_count = 2;
  EXPECT_FALSE(tower_menus::tower_limit_reached(store)) << "holders do not count";
  insert("tower_build_barrack");  // a construction site counts
  EXPECT_TRUE(tower_menus::tower_limit_reached(store));
  EXPECT_EQ(ring_of(*holder),
            (std::vector<std::string>{"1: main_icons_0014", "2: main_icons_0014",
                                      "3: main_icons_0014", "4: main_icons_0014"}));
  // Upgrading adds no tower to the count, so the limit does not lock it.
  EXPECT_EQ(ring_of(*archer),
            (std::vector<std::string>{"5: tw_upgrade tower_archer_2", "9: tw_sell"}));
}

TEST_F(TowerMenus, PricesTheButtonsShow) {
  EntityPtr holder = insert("tower_holder");
  EXPECT_EQ(tower_menus::item_price(item("holder", 1, 4), *holder), 125)
      << "a build shows the price of the tower its site builds";
  // An upgrade shows the price of the tower it leads to, here tower_archer_2, not that of the
  // tower standing there.
  EXPECT_EQ(tower_menus::item_price(item("archer", 1, 5), *insert("tower_archer_1")), 110);
  EXPECT_EQ(tower_menus::item_price(item("holder_blocked_underground", 1, 5),
                                    *insert("tower_holder_blocked_underground")),
            200);
  EXPECT_FALSE(tower_menus::item_price(item("archer", 1, 9), *holder)) << "the sale has none";
}

TEST_F(TowerMenus, APowerShowsThePriceAndTheTooltipOfItsNextLevel) {
  // A power on its own, attached to no tower: price and tooltip follow from its numbers and the
  // item's list.
  Power p;
  p.max_level = 3;
  p.price_base = 250;
  p.price_inc = 150;
  const tower_menus::Item& twister = item("archmage", 1, 1);
  std::vector<double> prices;
  std::vector<std::string> tips;
  // Runs up to and including max_level, so the last round asks about a power with nothing left to
  // buy.
  for (p.level = 0; p.level <= 3; ++p.level) {
    prices.push_back(tower_menus::power_price(p).value_or(-1));
    const tower_menus::Tooltip* tip = tower_menus::power_tooltip(twister, p);
    tips.push_back(tip ? tip->title.key : "none");
  }
  // The first level costs price_base and each later one price_inc alone, not a growing sum: 250,
  // then 150 and 150. At level 3 of 3 there is no price, written as -1.
  EXPECT_EQ(prices, (std::vector<double>{250, 150, 150, -1}));
  EXPECT_EQ(tips, (std::vector<std::string>{"TOWER_ARCHMAGE_TWISTER_NAME_1",
                                            "TOWER_ARCHMAGE_TWISTER_NAME_2",
                                            "TOWER_ARCHMAGE_TWISTER_NAME_3", "none"}));
  // The pickpocket has two levels and three entries: the third never shows.
  const tower_menus::Item& pick = item("assassin", 1, 7);
  ASSERT_EQ(pick.tt_list.size(), 3u);
  p.max_level = 2;
  // The tooltip is the entry after the current level: level 1 shows entry 2. At level 2 the
  // maximum is reached, which gives null although a third entry exists.
  p.level = 1;
  EXPECT_EQ(tower_menus::power_tooltip(pick, p)->title.key, "TOWER_ASSASSIN_PICK_NAME_2");
  p.level = 2;
  EXPECT_FALSE(tower_menus::power_tooltip(pick, p));
  // A list shorter than the levels shows its last entry; a power bought from level 1 (the
  // neptune's ray) starts on entry 2.
  const tower_menus::Item& missile = item("mecha", 1, 1);
  p.max_level = 3;
  // Level 2 would need entry 3, but the missile's list has two, so the last one is used.
  p.level = 2;
  EXPECT_EQ(tower_menus::power_tooltip(missile, p)->title.key, "TOWER_MECH_MISSILE_NAME_2");
  p.level = 1;
  EXPECT_EQ(tower_menus::power_price(p), 150);
}

TEST_F(TowerMenus, TheSaleTellsTheRefundOfThisMoment) {
  EntityPtr archer = insert("tower_archer_1");
  archer->tower->spent = 70;
  EXPECT_EQ(tower_menus::sale_text(*archer, store).title, "Sell Tower");
  EXPECT_EQ(tower_menus::sale_text(*archer, store).desc, "Sell this tower and get a 70 GP refund.");
  // At group 0 the full amount comes back, and from group 1 on 0.6 of it: 70 gives 42, and the 180
  // spent after an upgrade gives 108. The text is worked out on each call, so no reload is needed.
  store.wave_group_number = 1;
  EXPECT_EQ(tower_menus::sale_text(*archer, store).desc, "Sell this tower and get a 42 GP refund.");
  archer->tower->spent = 70 + 110;
  EXPECT_EQ(tower_menus::sale_text(*archer, store).desc,
            "Sell this tower and get a 108 GP refund.");
}

TEST_F(TowerMenus, ATranslationWithTheWrongDirectivesStillShowsTheRefund) {
  EntityPtr archer = insert("tower_engineer_1");
  // In wave group 2 the refund is 0.6 of 125, the 75 in every expected text below.
  archer->tower->spent = 125;
  store.wave_group_number = 2;
  // The English sentence is itself the message key, so it also serves as the text when a
  // translation cannot be used.
  const std::string key = "Sell this tower and get a %s GP refund.";
  struct Case {
    const char* translation;
    const char* shown;
  };
  // The cases keep pointers into this string, so it must outlive the loop and stay unchanged.
  const std::string english = "Sell this tower and get a 75 GP refund.";
  // A translation is accepted if it takes exactly one amount. %d will do as well as %s, and %% is
  // a literal percent sign that does not count as an amount.
  for (const Case& c : {Case{"Verkaufen: %s Gold.", "Verkaufen: 75 Gold."},
                        Case{"Refund %d", "Refund 75"}, Case{"100%% of %s", "100% of 75"},
                        // Two amounts, none, a cut or an unknown directive: the text as written
                        // in the game, with the amount.
                        Case{"Refund %s and %s", english.c_str()}, Case{"Refund", english.c_str()},
                        Case{"Refund %", english.c_str()}, Case{"Refund %.5", english.c_str()},
                        Case{"Refund %k", english.c_str()}}) {
    SCOPED_TRACE(c.translation);
    i18n::msgs()["en"] = zcore::Value::map({{key, c.translation}});
    // A new capture for each case, so a message logged for an earlier translation is not counted
    // again.
    LogCapture log({"tower_menus"});
    EXPECT_EQ(tower_menus::sale_text(*archer, store).desc, c.shown);
    // Compares contents, since one side is a std::string. The message must be logged exactly when
    // the English text stands in, and not for an accepted translation.
    EXPECT_EQ(log.has("does not take one refund"), c.shown == english);
  }
}

}  // namespace

namespace {

// The camp's volley buttons: enabled while the gold left covers the price (exactly 60 for the
// three shots), and confirming one only starts the point selection; the camp pays on firing.
TEST_F(TowerMenus, ACampVolleyStartsThePointSelectionAndIsPaidLater) {
  EntityPtr camp = insert("tower_pirate_camp");
  ASSERT_TRUE(camp && camp->user_selection);
  // Picks the button by action and argument together, as the action alone does not tell the
  // volleys apart.
  const tower_menus::Item* three =
      tower_menus::ring_item(table(), *camp, store, {Action::buy_attack}, std::string("3"));
  ASSERT_TRUE(three);
  EXPECT_EQ(tower_menus::item_price(*three, *camp), 60);
  store.player_gold = 59;
  EXPECT_EQ(tower_menus::disabled_reason(*three, *camp, store), "not enough gold");
  // confirm() checks the price itself: with 59 gold it refuses and leaves the selection untouched.
  EXPECT_FALSE(tower_menus::confirm(*three, camp, store));
  EXPECT_FALSE(camp->user_selection->in_progress);
  store.player_gold = 60;
  // A leftover point from an earlier selection. Confirming must clear it, or it could pass for the
  // player's new choice.
  camp->user_selection->new_pos = Point{1, 1};
  // No reason means the button is enabled.
  EXPECT_FALSE(tower_menus::disabled_reason(*three, *camp, store));
  EXPECT_TRUE(tower_menus::confirm(*three, camp, store));
  EXPECT_TRUE(camp->user_selection->in_progress);
  EXPECT_FALSE(camp->user_selection->new_pos);
  // The selection carries the button's argument, which tells later which volley was chosen.
  EXPECT_EQ(camp->user_selection->arg.value.number_or(0), 3);
  EXPECT_EQ(store.player_gold, 60);
}

}  // namespace
