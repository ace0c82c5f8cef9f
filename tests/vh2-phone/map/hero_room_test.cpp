// The hero roster and the hero room on the game's own templates and settings: the hero tables of
// the map data, the set in force with a store, the stats of the room through each hero's
// level-up, the slider, the choice, purchases through the desktop store stand-in, the skills
// with their train and reset buttons, and the map's hero badge and balloon.
#include <filesystem>
#include <fstream>
#include <set>

#include "all-phone/map/hero_room.h"
#include "all-phone/map/hero_roster.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/gui_utils.h"
#include "all/i18n.h"
#include "all/pending_content.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_http.h"
#include "all/services/platform_services_utils.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_store.h"
#include "tests/all-phone/map/screen_map_fixture.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"
#include "vh2/game_module.h"

namespace {

namespace pb = platform::phone_bridge;
namespace zui = zframe::zui;
using hero_roster::Availability;
using zcore::Value;

// A store whose answers the test sets.
class FakeStore : public platform_services::IapStore {
 public:
  // The defaults describe a store that has finished its purchase sync and knows of no premium
  // pass. Tests flip `premium` to bring in the pass and clear `valid` to play the time before the
  // first sync, when an unowned hero cannot yet be told from one whose purchase is still
  // unreported.
  bool premium = false, valid = true;
  std::set<std::string> bought;
  bool init(const std::string&, const Value&) override { return inited = true; }
  std::optional<int> sync_products() override { return 1; }
  std::optional<int> sync_purchases(bool) override { return 1; }
  void restore_purchases() override {}
  std::optional<int> sync_purchase_history() override { return 1; }
  std::optional<int> purchase_product(const std::string&, const std::string&) override {
    return 1;
  }
  // The `rfind` with position 0 is a prefix test, so ids that do not begin with "hero_" get an
  // empty value. `owned` is worked out from `bought` at each call, so a test can change that set
  // between two questions and get the new answer at once.
  Value get_product(const std::string& id, bool) override {
    if (id.rfind("hero_", 0) != 0) return {};
    return Value::map({{"id", id}, {"owned", bought.count(id) > 0}, {"price", "$2.99"}});
  }
  std::vector<std::string> get_offers() override { return {}; }
  std::vector<std::string> get_hero_sales() override { return {}; }
  std::string get_formatted_currency(double, const std::optional<std::string>&) override {
    return "";
  }
  bool is_premium() const override { return premium; }
  bool is_premium_valid() const override { return valid; }
  const platform_services::SyncTimes& get_sync_status() const override { return times; }
  // Kept as a member because `get_sync_status` hands out a reference, which has to outlive the
  // call.
  platform_services::SyncTimes times;
};

// The map fixture with this game's own data in place of what the base class set up. Tests run
// without a store, and so on the free hero set, unless they call `start_store()`; that has to come
// before `open()` so that the map finds the running services.
class HeroRoom : public map_fixture::MapScreen {
 protected:
  void SetUp() override {
    MapScreen::SetUp();
    // A skip or a fatal failure in the base `SetUp` ends that function alone, so this one must
    // look for it and stop by itself before it touches a half-built fixture.
    if (IsSkipped() || HasFatalFailure()) return;
    // The game's own templates, settings and slot template.
    save_.reset();
    // The old save is dropped in a step of its own: a plain assignment would build the new one
    // first and destroy the old one afterwards, so that both would live at the same time for a
    // moment.
    save_ = std::make_unique<battle_setup::ScratchSave>("hero_room", vh2_game());
    entity_db.load();
    hero_roster::reload_map_data();
  }
  void TearDown() override {
    close();
    if (started_) platform_services::registry().shutdown();
    if (store_stand_in_) {
      desktop_services::off();
    }
    MapScreen::TearDown();
  }

  // The desktop store stand-in online with the whole catalogue, started as the game starts it.
  void start_store() {
    store_stand_in_ = true;
    desktop_services::on([this] { return now; });
    // The services begin with an empty global record, so purchases noted there by an earlier test
    // cannot make a hero look owned.
    storage.save_global(Value::table());
    // The price text given here is the one the purchase test later expects to read on the buy
    // button.
    map_fixture::stock_desktop_store("$2.99", 2990000, 0.5);
    platform_services::registry().init(true);
    platform_services::registry().init(false);
    started_ = true;
    ASSERT_TRUE(platform_services::running_iap());
  }
  // Moves the clock, then the services, then the screen, so that each frame sees what the services
  // did in the same step. The small tolerance keeps rounding from adding a step: 0.1 added ten
  // times gives a little less than 1, and without the tolerance `run(1)` would make an eleventh
  // round.
  void run(double seconds, double dt = 0.1) {
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      now += dt;
      if (started_) platform_services::registry().update(dt);
      frames(dt, dt);
    }
  }
  // A slot with `records` stage records (stage 1..records won or open).
  static std::string levels(int records) {
    // Builds a piece of slot text to be put inside an outer table: `levels(2)` gives `levels =
    // {{stars = 3},{stars = 3},}`, and `levels(0)` an empty table. The number of records is what
    // opens heroes: one bound to stage 3 needs at least three.
    std::string s = "levels = {";
    for (int i = 1; i <= records; ++i) s += "{stars = 3},";
    return s + "}";
  }
  // Looks the portrait up anew at each call, so it can be used again after the map was opened
  // afresh. It gives null for a hero the slider does not hold, and the tests use the result
  // unchecked, so they ask for heroes of the set in force.
  hero_room::HeroSliderItemView* item(const std::string& hero) {
    for (auto* i : hero_room::slider_items(v("hero_room_heroes_slider")))
      if (i->hero_name == hero) return i;
    return nullptr;
  }
  // Slots count from 1 to 5. The result is null both when there is no such view and when the view
  // is of another type.
  hero_room::HeroSkillItemView* skill_slot(int i) {
    return dynamic_cast<hero_room::HeroSkillItemView*>(v("hero_room_skill_" + std::to_string(i)));
  }
  // A view that does not exist counts as not disabled, so an expectation of false says nothing
  // about whether the button is there.
  bool disabled(const std::string& id) { return v(id) && v(id)->is_disabled(); }
  // Goes through the slot and not through the views, so tests can tell what was stored from what
  // the room displays. A hero without a status gives an empty value, which the callers turn into
  // -1 or another number that cannot be mistaken for a stored one.
  Value status(const std::string& hero) { return slot()["heroes"]["status"][hero.c_str()]; }

  double now = 1700000000;
  bool started_ = false, store_stand_in_ = false;
};

// ---------------------------------------------------------------------------------------------
// The tables and the set in force

TEST_F(HeroRoom, TheMapDataHoldsBothHeroSetsAsTheRosterGivesThem) {
  // Positions count from 1, as in the map data's own order lists, whereas `HeroSet::order` counts
  // from 0: the pirate is at 5 in the purchase order and 3 in the free one here, and at `order[4]`
  // and `order[2]` in the next test. Stage 0 means open from the start.
  struct Row {
    const char* hero;
    int icon;
    int iap_stage;  // -1: sold in the store
    int iap_level, iap_pos, free_stage, free_level, free_pos;
  } rows[] = {
      {"hero_alric", 1, 0, 1, 1, 0, 1, 1},         {"hero_mirage", 2, 4, 2, 2, 3, 2, 2},
      {"hero_beastmaster", 3, 7, 4, 3, 7, 4, 5},   {"hero_voodoo_witch", 15, 9, 6, 4, 9, 6, 6},
      {"hero_pirate", 4, -1, 4, 5, 5, 4, 3},       {"hero_wizard", 6, -1, 4, 6, 9, 4, 7},
      {"hero_priest", 5, -1, 4, 7, 5, 4, 4},       {"hero_giant", 8, -1, 5, 8, 12, 5, 8},
      {"hero_alien", 7, -1, 6, 9, 16, 5, 9},       {"hero_crab", 10, -1, 5, 10, 16, 5, 10},
      {"hero_monk", 11, -1, 5, 11, 16, 5, 11},     {"hero_van_helsing", 12, -1, 5, 12, 16, 5, 12},
      {"hero_minotaur", 14, -1, 5, 13, 16, 5, 13}, {"hero_monkey_god", 16, -1, 5, 14, 16, 5, 14},
      {"hero_dragon", 9, -1, 6, 15, 16, 6, 15},    {"hero_dracolich", 13, -1, 6, 16, 16, 6, 16},
  };
  const Value& md = hero_roster::map_data();
  for (const char* set : {"hero_data_iap", "hero_data_free", "hero_order_iap", "hero_order_free"})
    ASSERT_TRUE(md[set].is_table()) << set;
  // The rows above also number sixteen, each with a position of its own, so a hero added to the
  // data but not to this table fails here instead of going unnoticed. The orders are lists and
  // have a length; the data tables are keyed by hero, so their keys are counted.
  EXPECT_EQ(md["hero_order_iap"].length(), 16);
  EXPECT_EQ(md["hero_order_free"].length(), 16);
  EXPECT_EQ(md["hero_data_iap"].as_table()->count(), 16u);
  EXPECT_EQ(md["hero_data_free"].as_table()->count(), 16u);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.hero);
    const Value& p = md["hero_data_iap"][r.hero];
    const Value& f = md["hero_data_free"][r.hero];
    EXPECT_EQ(p["icon_idx"].int_or(0), r.icon);
    EXPECT_EQ(f["icon_idx"].int_or(0), r.icon);
    if (r.iap_stage < 0) {
      // A store hero must have no stage at all, not stage 0: the premium test below shows that 0
      // makes a hero available at once.
      EXPECT_TRUE(p["iap"].truthy());
      EXPECT_TRUE(p["available_at_stage"].is_nil());
    } else {
      EXPECT_FALSE(p["iap"].truthy());
      // The fallback is -1 because 0 is a real value here, Alric's stage. With 0 as the fallback a
      // missing field would pass for him.
      EXPECT_EQ(p["available_at_stage"].int_or(-1), r.iap_stage);
    }
    EXPECT_FALSE(f["iap"].truthy());
    EXPECT_EQ(f["available_at_stage"].int_or(-1), r.free_stage);
    EXPECT_EQ(p["starting_level"].int_or(0), r.iap_level);
    EXPECT_EQ(f["starting_level"].int_or(0), r.free_level);
    // The field has to be there as a real boolean. Testing for falsehood alone would also accept a
    // record that lacks it.
    EXPECT_TRUE(p["coming_soon"].is_bool() && !p["coming_soon"].as_bool());
    EXPECT_TRUE(f["coming_soon"].is_bool() && !f["coming_soon"].as_bool());
    EXPECT_EQ(md["hero_order_iap"][r.iap_pos].string_or(""), r.hero);
    EXPECT_EQ(md["hero_order_free"][r.free_pos].string_or(""), r.hero);
  }
}

TEST_F(HeroRoom, TheSetInForceFollowsTheStoreAndThePremiumPass) {
  FakeStore store;
  // The second id belongs to no hero. It stands in the list to prove that an unknown purchase is
  // passed over and does not upset the choice of the set.
  const Value global = test_data::node("{purchased_heroes = {'hero_pirate', 'not_a_hero'}}");
  const Value& free_set = hero_roster::map_data()["hero_data_free"];

  // No store: the free set, as a copy; bought heroes mean nothing without a store.
  hero_roster::HeroSet none = hero_roster::choose_set(nullptr, global);
  EXPECT_EQ(none.order.front(), "hero_alric");
  EXPECT_EQ(none.order[2], "hero_pirate");
  EXPECT_EQ(none.data["hero_pirate"]["available_at_stage"].int_or(-1), 5);
  // Compares the addresses of the two tables, not their contents. The copy matters because the
  // premium branch writes into its set, and with a shared table the bought heroes' stages would
  // change in the map data for the rest of the run.
  EXPECT_NE(none.data.as_table(), free_set.as_table());

  // The premium pass: the free set's copy with the bought heroes available at once.
  store.premium = true;
  hero_roster::HeroSet premium = hero_roster::choose_set(&store, global);
  EXPECT_EQ(premium.data["hero_pirate"]["available_at_stage"].int_or(-1), 0);
  EXPECT_EQ(premium.data["hero_wizard"]["available_at_stage"].int_or(-1), 9);
  // The alien's starting level tells the two sets apart: 5 in the free set and 6 in the purchase
  // set. So this line proves that the pass works on the free set, and the same question further
  // down proves the switch to the other one.
  EXPECT_EQ(premium.data["hero_alien"]["starting_level"].int_or(0), 5);
  EXPECT_EQ(free_set["hero_pirate"]["available_at_stage"].int_or(-1), 5)
      << "the map data's own table is never changed";

  // Without the pass: the purchase set itself.
  store.premium = false;
  hero_roster::HeroSet sold = hero_roster::choose_set(&store, global);
  EXPECT_EQ(sold.order[4], "hero_pirate");
  EXPECT_TRUE(sold.data["hero_pirate"]["iap"].truthy());
  EXPECT_EQ(sold.data["hero_alien"]["starting_level"].int_or(0), 6);
}

// A store hero is taken out of the selection only when three things hold together: the purchases
// are known, there is no pass, and the hero is not owned. Each of the other store hero rows breaks
// one of the three and must leave the slot alone, since going back too early would cost a paying
// player the choice.
TEST_F(HeroRoom, ANotOwnedSelectedStoreHeroGoesBackOnlyOnceTheStoreKnows) {
  FakeStore store;
  const Value data = hero_roster::map_data()["hero_data_iap"];
  struct Case {
    const char* selected;
    bool valid, premium, owned;
    const char* after;
  } cases[] = {
      {"hero_giant", false, false, false, "hero_giant"},  // before the first purchase sync
      {"hero_giant", true, false, false, "hero_alric"},
      {"hero_giant", true, false, true, "hero_giant"},
      {"hero_giant", true, true, false, "hero_giant"},     // the pass owns every hero
      {"hero_mirage", true, false, false, "hero_mirage"},  // not a store hero
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected + std::string(c.valid ? " known" : " unknown"));
    store.valid = c.valid;
    store.premium = c.premium;
    store.bought.clear();
    if (c.owned) store.bought.insert(c.selected);
    Value slot = test_data::node(std::string("{heroes = {selected = '") + c.selected + "'}}");
    const bool changed = hero_roster::correct_selected(slot, data, &store);
    EXPECT_EQ(slot["heroes"]["selected"].string_or(""), c.after);
    // The return value must say whether the slot was changed, so the expectation is derived from
    // the row itself. The `std::string` is needed because comparing two `const char*` would
    // compare addresses and not texts.
    EXPECT_EQ(changed, std::string(c.after) != c.selected);
  }
  Value slot = test_data::node("{heroes = {selected = 'hero_giant'}}");
  EXPECT_FALSE(hero_roster::correct_selected(slot, data, nullptr)) << "no store: no store heroes";
}

// The rows fix an order of precedence. A selected hero is `selected` whatever its stage or price,
// as the dragon with 0 records shows. A store hero is judged by ownership and not by records: the
// pirate stays for sale at 20. For the others the record count must reach the stage, so Mirage
// opens at 3 in the free set and at 4 in the purchase set.
TEST_F(HeroRoom, LocksFollowTheStageRecordsAndTheSelectedHeroStaysSelected) {
  FakeStore store;
  const Value& md = hero_roster::map_data();
  struct Case {
    const char* set;
    const char* hero;
    int records;
    const char* selected;
    bool owned;
    Availability expected;
  } cases[] = {
      {"hero_data_free", "hero_mirage", 2, "hero_alric", false, Availability::locked},
      {"hero_data_free", "hero_mirage", 3, "hero_alric", false, Availability::available},
      {"hero_data_iap", "hero_mirage", 3, "hero_alric", false, Availability::locked},
      {"hero_data_iap", "hero_mirage", 4, "hero_alric", false, Availability::available},
      {"hero_data_iap", "hero_pirate", 20, "hero_alric", false, Availability::for_sale},
      {"hero_data_iap", "hero_pirate", 20, "hero_alric", true, Availability::available},
      {"hero_data_iap", "hero_pirate", 1, "hero_pirate", false, Availability::selected},
      {"hero_data_iap", "hero_dragon", 0, "hero_dragon", false, Availability::selected},
      {"hero_data_free", "hero_dragon", 1, "hero_dragon", false, Availability::selected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.set) + " " + c.hero + " " + std::to_string(c.records));
    store.bought.clear();
    if (c.owned) store.bought.insert(c.hero);
    const Value slot = test_data::node(std::string("{heroes = {selected = '") + c.selected +
                                       "'}, " + levels(c.records) + "}");
    // Checks first that the count read back from the slot equals the row's number; otherwise a
    // wrong lock below could come from the test's own slot text.
    EXPECT_EQ(hero_roster::level_records(slot), c.records);
    EXPECT_EQ(hero_roster::availability(c.hero, md[c.set][c.hero], slot, &store), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// The stats on the real templates

TEST_F(HeroRoom, StatsComeFromTheHerosOwnLevelUpWithoutAStore) {
  // Captures from warnings upwards and lives to the end of the test, as the counts for the unknown
  // skill and for the unbuilt and unknown heroes are read there.
  LogCapture logs(hero_roster::logger(), zcore::log::WARNING_LEVEL);
  hero_roster::forget_warnings();  // a new visit of the map, whatever the tests before said
  const Value& data = hero_roster::map_data()["hero_data_iap"];
  // Each slot holds the status of one hero and nothing else, so these numbers depend neither on a
  // selection nor on stage records.
  auto stats = [&](const std::string& hero, const std::string& status) {
    const Value slot = test_data::node("{heroes = {status = {" + hero + " = " + status + "}}}");
    return hero_roster::get_hero_stats(hero, data, slot);
  };
  auto mirage = stats("hero_mirage", "{xp = 0}");
  ASSERT_TRUE(mirage);
  EXPECT_EQ(mirage->level, 2) << "its starting level";
  EXPECT_EQ(mirage->remaining_points, 3);
  EXPECT_EQ(mirage->level_progress, 0);
  EXPECT_EQ(mirage->damage_icon_name, "heroroom_attackIcons_0003") << "Mirage throws daggers";

  // At the top level there is no next level to measure against, so the progress is 1 and not 0.
  // The 30 points match the sum of a hero's fifteen skill prices checked further down.
  auto top = stats("hero_alric", "{xp = 115300}");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->level, 10);
  EXPECT_EQ(top->level_progress, 1);
  EXPECT_EQ(top->remaining_points, 30);
  EXPECT_EQ(top->taunt, "HeroAlricTauntSelect");
  EXPECT_EQ(top->damage_icon_name, "heroroom_attackIcons_0001");

  auto fought = stats("hero_alric", "{xp = 115300, skills = {swordsmanship = 3, toughness = 3}}");
  ASSERT_TRUE(fought);
  EXPECT_EQ(fought->health, 560);
  EXPECT_EQ(fought->damage, "27 - 40");
  // A full skill costs its prices together, not just the last one. Swordsmanship is 1 + 2 + 3 = 6,
  // and with toughness at 6 as well, 12 of the 30 points are gone.
  EXPECT_EQ(fought->remaining_points, 30 - 12);
  EXPECT_EQ(fought->skills.at("swordsmanship").level, 3);
  // The names are keyed by slot number from 1, in line with the room's views `hero_room_skill_1`
  // to `hero_room_skill_5`.
  EXPECT_EQ(fought->skill_names.at(1), "swordsmanship");
  EXPECT_EQ(fought->skill_names.at(5), "sandwarriors");

  auto two = stats("hero_alric", "{xp = 1300, skills = {swordsmanship = 2}}");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->level, 2);
  EXPECT_EQ(two->level_progress, 0);
  EXPECT_EQ(two->remaining_points, 0) << "prices 1 and 2 of the 3 points of level 2";

  // One point of experience short of level 2, which begins at 1300: 1299 / 1300 is about 0.9992.
  // Level 1 brings no points, so charging for the unknown skill would push the remainder below
  // zero.
  auto odd = stats("hero_alric", "{xp = 1299, skills = {juggling = 2}}");
  ASSERT_TRUE(odd);
  EXPECT_EQ(odd->level, 1);
  EXPECT_NEAR(odd->level_progress, 0.9992, 1e-4);
  EXPECT_EQ(odd->remaining_points, 0) << "a skill the template lacks costs nothing";
  EXPECT_EQ(logs.count("skill juggling from slot missing in hero hero_alric template", "ERROR"),
            1u);

  // The heroes of the later sets at their starting levels, on their own level-ups.
  struct Shown {
    // Expected numbers for a hero with no experience yet. The levels are those of the purchase
    // set, which the `stats` helper uses: the alien is at 6 here, though the free set starts it at
    // 5.
    const char* hero;
    int level;
    double health;
    const char* damage;
    double armor;
    const char* icon;
  };
  for (const Shown& c : {Shown{"hero_giant", 5, 450, "17 - 25", 0.35, "heroroom_attackIcons_0001"},
                         Shown{"hero_priest", 4, 240, "6 - 19", 0, "heroroom_attackIcons_0002"},
                         Shown{"hero_wizard", 4, 160, "14 - 41", 0, "heroroom_attackIcons_0002"},
                         Shown{"hero_pirate", 4, 300, "12 - 22", 0, "heroroom_attackIcons_0001"},
                         Shown{"hero_voodoo_witch", 6, 270, "11 - 34", 0, "heroroom_attackIcons_0002"},
                         Shown{"hero_dragon", 6, 520, "24 - 36", 0, "heroroom_attackIcons_0004"},
                         Shown{"hero_minotaur", 5, 425, "23 - 43", 0.25, "heroroom_attackIcons_0001"},
                         Shown{"hero_monkey_god", 5, 300, "14 - 26", 0.3, "heroroom_attackIcons_0001"},
                         Shown{"hero_dracolich", 6, 550, "14 - 41", 0, "heroroom_attackIcons_0002"},
                         Shown{"hero_crab", 5, 400, "10 - 29", 0.25, "heroroom_attackIcons_0001"},
                         Shown{"hero_beastmaster", 4, 370, "10 - 16", 0, "heroroom_attackIcons_0001"},
                         Shown{"hero_alien", 6, 320, "16 - 24", 0.28, "heroroom_attackIcons_0001"},
                         Shown{"hero_monk", 5, 300, "16 - 24", 0, "heroroom_attackIcons_0001"},
                         Shown{"hero_van_helsing", 5, 375, "28 - 41", 0, "heroroom_attackIcons_0001"}}) {
    SCOPED_TRACE(c.hero);
    auto shown = stats(c.hero, "{xp = 0}");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->level, c.level);
    EXPECT_EQ(shown->health, c.health);
    EXPECT_EQ(shown->damage, c.damage);
    // The armor is compared as the translated words for the fraction, because that is the form in
    // which the stats carry it.
    EXPECT_EQ(shown->armor, i18n::_(gui_utils::armor_value_desc(c.armor, false)));
    EXPECT_EQ(shown->damage_icon_name, c.icon);
    EXPECT_EQ(shown->skill_names.size(), 5u);
    // A skill without a price list adds nothing to the sum, so a missing list shows up as a total
    // below 30 and not as a crash.
    int prices = 0;
    for (const auto& [key, skill] : shown->skills)
      for (int p : skill.hr_cost.value_or(std::vector<int>{})) prices += p;
    EXPECT_EQ(prices, 30) << "fifteen prices";
    // A lookup without a translation gives back the key itself, so a result that differs from the
    // key proves that the text exists.
    EXPECT_NE(i18n::_(shown->key + "_ATTACKRATE"), shown->key + "_ATTACKRATE");
  }

  // Points to spend from the starting level on: the beastmaster at 4 has 10.
  EXPECT_EQ(stats("hero_beastmaster", "{xp = 0}")->remaining_points, 10);

  // A hero still to come is said once per visit of the map as content not built yet; an unknown
  // one is an error.
  const std::string pending = ::testing::TempDir() + "hero_room_pending.tbl";
  // The stream is a temporary and is closed at the end of this statement. The list is therefore
  // complete on disk before the next line names it.
  std::ofstream(pending) << "return { template = { \"hero_later\" } }";
  pending_content::set_file(pending);
  // Asked twice on purpose: both calls must give no stats, yet the warning count below must be 1.
  // `forget_warnings()` at the top of the test makes that count independent of the tests that ran
  // before.
  EXPECT_FALSE(stats("hero_later", "{xp = 0}")) << "still to come";
  EXPECT_FALSE(stats("hero_later", "{xp = 0}"));
  pending_content::set_file("");
  EXPECT_FALSE(stats("hero_nobody", "{xp = 0}"));
  EXPECT_EQ(logs.count("hero hero_later is not in the game yet", "WARNING"), 1u);
  EXPECT_EQ(logs.count("hero_later", "ERROR"), 0u);
  EXPECT_EQ(logs.count("hero hero_nobody not found in templates", "ERROR"), 1u);
}

// ---------------------------------------------------------------------------------------------
// The room

TEST_F(HeroRoom, TheSliderHoldsSixteenPortraitsAndKeepsTheShownOneInSight) {
  write_slot("{difficulty = 2, " + levels(4) + "}");
  open();
  zui::ZView* slider = v("hero_room_heroes_slider");
  ASSERT_TRUE(slider);
  const auto items = hero_room::slider_items(slider);
  ASSERT_EQ(items.size(), 16u);
  // The numbers hang together: a portrait is 42 wide and the next begins at 43, so sixteen steps
  // of 43 make the slider's 688. The limit of -268 leaves a visible strip of 688 - 268 = 420. A
  // new hero or another portrait width changes all of them.
  EXPECT_EQ(items.front()->size.x, 42);
  EXPECT_EQ(slider->size.x, 688);
  ASSERT_TRUE(slider->drag_limits);
  EXPECT_EQ(slider->drag_limits->size.x, -268);
  EXPECT_EQ(items[1]->pos.x, 43);
  EXPECT_EQ(items[0]->hero_name, map->hero_order[0]);

  // The sixteenth portrait begins at 15 * 43 = 645, far beyond the 420 in sight, so the slider
  // goes as far left as its limit allows.
  map->show_hero_room("hero_dracolich");  // the last one, beyond the right edge
  EXPECT_EQ(slider->pos.x, -268);
  item("hero_alric")->show();  // left of the strip
  EXPECT_EQ(slider->pos.x, 0);
  // Placed by hand between the two ends, to prove that `show()` moves the slider only for a
  // portrait that is wholly out of sight. The tenth one begins at 9 * 43 = 387, which is 367 after
  // the shift and still inside the strip.
  slider->pos.x = -20;
  items[0]->show();  // -20..22: partly in sight
  EXPECT_EQ(slider->pos.x, -20);
  items[9]->show();  // 367..409: in sight
  EXPECT_EQ(slider->pos.x, -20);
}

TEST_F(HeroRoom, ChoosingAHeroStoresTheLeastExperienceOfItsStartingLevel) {
  write_slot("{difficulty = 2, " + levels(4) + "}");
  open();
  map->show_hero_room();
  EXPECT_TRUE(shown("hero_room_view"));
  EXPECT_TRUE(shown("hero_room_sel_selected")) << "Alric is selected";
  item("hero_mirage")->show(true);
  EXPECT_TRUE(shown("hero_room_sel_select"));
  // The slot has not seen the help yet, so it came up with the room and is tapped away before the
  // room's own buttons are used.
  tap("hero_room_help_bg");
  tap("hero_room_sel_select");
  EXPECT_EQ(slot()["heroes"]["selected"].string_or(""), "hero_mirage");
  // Mirage starts at level 2, whose lower bound is 1300. Storing that figure, and not 0, keeps the
  // saved experience in step with the level shown; hence the badge with 2 and the empty bar.
  EXPECT_EQ(status("hero_mirage")["xp"].number_or(-1), 1300);
  EXPECT_EQ(image("hero_room_xp_level"), "heroroom_heroBadge_numbers_0002");
  EXPECT_EQ(v("hero_room_xp_bar")->scale.x, 0);
  EXPECT_EQ(sounds("HeroMirageTauntSelect"), 1);
  EXPECT_TRUE(shown("hero_room_sel_selected"));
  EXPECT_TRUE(item("hero_mirage")->check_image && !item("hero_mirage")->check_image->hidden);
  EXPECT_TRUE(item("hero_alric")->check_image->hidden);

  write_slot("{heroes = {selected = 'hero_alric', status = {hero_mirage = {xp = 5400}}}}");
  open();
  map->show_hero_room("hero_mirage");
  // Calls the choice directly, without the button. The experience is raised to the starting
  // level's minimum but never lowered: 5400 is above 1300 and stays, which gives level 3.
  item("hero_mirage")->select();
  EXPECT_EQ(status("hero_mirage")["xp"].number_or(-1), 5400) << "more experience stays";
  EXPECT_EQ(image("hero_room_xp_level"), "heroroom_heroBadge_numbers_0003");
}

TEST_F(HeroRoom, TheHelpComesAtEveryOpeningUntilTappedAndTheHintOncePerSlot) {
  write_slot("{difficulty = 2, " + levels(4) + "}");
  open();
  map->show_hero_room();
  EXPECT_TRUE(shown("hero_room_help_bg"));
  EXPECT_TRUE(shown("hero_room_help_1"));
  // Closing the room does not count as having read the help. The slot's `seen` mark is set by the
  // tap, so the help must come back at the next opening.
  map->hide_hero_room();
  EXPECT_FALSE(shown("modal_bg_view"));
  map->show_hero_room();
  EXPECT_TRUE(shown("hero_room_help_bg")) << "not tapped yet";
  tap("hero_room_help_bg");
  EXPECT_FALSE(shown("hero_room_help_bg"));
  EXPECT_FALSE(shown("hero_room_help_1"));
  EXPECT_TRUE(slot()["seen"]["hero_room_help"].truthy());
  map->hide_hero_room();
  map->show_hero_room();
  EXPECT_FALSE(shown("hero_room_help_bg"));

  // The select hint: the first time an available, unselected hero is shown.
  EXPECT_FALSE(slot()["seen"]["hero_room_sel_help"].truthy());
  // Unlike the help, the hint is marked as seen as soon as it is shown, with no tap. Going on to
  // Alric, who is already selected, takes it away, and the return to Mirage must not bring it
  // back.
  item("hero_mirage")->show();
  EXPECT_TRUE(slot()["seen"]["hero_room_sel_help"].truthy());
  EXPECT_TRUE(shown("hero_room_help_2"));
  item("hero_alric")->show();
  EXPECT_FALSE(shown("hero_room_help_2"));
  item("hero_mirage")->show();
  EXPECT_FALSE(shown("hero_room_help_2")) << "once per slot";
}

TEST_F(HeroRoom, LockedHeroesShowTheirLockAndTheirStartingNumbers) {
  write_slot("{difficulty = 2, " + levels(2) + "}");
  open();
  map->show_hero_room("hero_mirage");
  EXPECT_TRUE(shown("hero_room_sel_unlocks"));
  // Two stage records leave Mirage one short. The number 3 also proves which set is in force,
  // since the purchase set would name stage 4.
  EXPECT_NE(text("hero_room_sel_unlocks").find("3"), std::string::npos) << "the free set";
  EXPECT_FALSE(item("hero_mirage")->locked_image->hidden);
  EXPECT_EQ(image("hero_room_portrait"), "heroroom_bigPortraits_0002");
  // The dragon, locked and never chosen, shows its starting level and its own numbers.
  map->show_hero_room("hero_dragon");
  // The same 520 as in the table of stats above for level 6. A locked hero without a status must
  // be shown at its starting level, not at level 1.
  EXPECT_EQ(text("hero_room_stat_health"), "520");
  EXPECT_EQ(image("hero_room_xp_level"), "heroroom_heroBadge_numbers_0006");
  EXPECT_TRUE(shown("hero_room_sel_unlocks")) << "without a store nothing is for sale";
  EXPECT_NE(text("hero_room_sel_unlocks").find("16"), std::string::npos);
  EXPECT_TRUE(shown("hero_room_skill_1"));
}

// A hero still to come (on a test pending list, its template taken away) keeps its portrait in
// the room but cannot be chosen, and a slot that chose it before goes back to the default hero
// at map entry: its battle would play without a hero.
TEST_F(HeroRoom, AHeroStillToComeCannotBeChosenAndGoesBackToTheDefaultAtMapEntry) {
  const std::filesystem::path list = save_->path() / "pending.tbl";
  std::ofstream(list) << "return { template = { \"hero_mirage\" } }";
  pending_content::set_file(list.string());
  // The pending list is shared by the whole process. The destructor puts it back however the test
  // ends, so that a failure here does not change what later tests find.
  struct Restore {
    ~Restore() { pending_content::set_file(""); }
  } restore;
  // Changes the loaded templates for this test; `SetUp` loads them afresh for the next one.
  entity_db.entities.erase("hero_mirage");
  struct Case {
    const char* selected;
    const char* after;
  } cases[] = {{"hero_mirage", "hero_alric"}, {"hero_alric", "hero_alric"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selected);
    Value slot = test_data::node(std::string("{heroes = {selected = '") + c.selected + "'}}");
    // Takes the free set and no store, so the way back to Alric can come only from the hero not
    // being built yet and not from the rule about unowned store heroes. Alric's own row proves
    // that a hero who exists is left alone.
    const bool changed =
        hero_roster::correct_selected(slot, hero_roster::map_data()["hero_data_free"], nullptr);
    EXPECT_EQ(slot["heroes"]["selected"].string_or(""), c.after);
    EXPECT_EQ(changed, std::string(c.after) != c.selected);
  }

  write_slot("{difficulty = 2, heroes = {selected = 'hero_mirage'}, " + levels(4) + "}");
  open();
  entity_db.entities.erase("hero_mirage");  // the map's opening loaded the templates afresh
  map->update_hero_data();                  // what the map's entry does
  EXPECT_EQ(slot()["heroes"]["selected"].string_or(""), "hero_alric") << "saved at map entry";
  map->show_hero_room("hero_mirage");
  EXPECT_EQ(image("hero_room_portrait"), "heroroom_bigPortraits_0002");
  EXPECT_FALSE(shown("hero_room_sel_select"));
  // There are no stats for a hero still to come, so the room puts a dash where the number would
  // stand and must not fail on the missing template.
  EXPECT_EQ(text("hero_room_stat_health"), "-");
  // Hiding the button is not enough: the choice itself must refuse, so it is called directly here
  // and the slot is read afterwards.
  item("hero_mirage")->select();
  EXPECT_EQ(slot()["heroes"]["selected"].string_or(""), "hero_alric");
}

TEST_F(HeroRoom, TheArrowsShowWhereHeroesLieHiddenEveryFourSeconds) {
  write_slot("{difficulty = 2}");
  open();
  map->show_hero_room();
  // The extra tenth of a second carries the time past the wait, so the result does not hang on the
  // last frame landing exactly on it.
  frames(ScreenMap::SLIDER_ARROWS_WAIT + 0.1);
  EXPECT_FALSE(shown("hero_room_slider_fx_left")) << "nothing hidden on the left";
  EXPECT_TRUE(shown("hero_room_slider_fx_right"));
  // Sets the slider at its left limit, where the last portrait is in sight. The arrows follow the
  // position at their next turn, hence the wait of a whole cycle, and the two sides must have
  // changed places.
  v("hero_room_heroes_slider")->pos.x = -268;
  frames(ScreenMap::SLIDER_ARROWS_CYCLE);
  EXPECT_TRUE(shown("hero_room_slider_fx_left"));
  EXPECT_FALSE(shown("hero_room_slider_fx_right"));
}

// ---------------------------------------------------------------------------------------------
// Skills

TEST_F(HeroRoom, TrainingFollowsThePointsAndThePrices) {
  write_slot("{difficulty = 2}");
  open();
  map->show_hero_room("hero_alric");
  tap("hero_room_help_bg");
  // Level 1: no points, every slot offers its first price and nothing can be trained.
  for (int i = 1; i <= 5; ++i) {
    skill_slot(i)->select();
    EXPECT_TRUE(disabled("hero_room_train_button")) << i;
    // The price stays in view even when the points do not reach, so the player can see what to
    // save for; just the button is blocked.
    EXPECT_FALSE(skill_slot(i)->get_child_by_id("skill_price")->hidden);
  }
  EXPECT_TRUE(disabled("hero_room_reset_button"));

  // Level 2 (3 points): flurry costs 2, swordsmanship 1.
  write_slot(
      "{heroes = {selected = 'hero_alric', status = {hero_alric = {xp = 1300, skills = "
      "{swordsmanship = 0, spikedarmor = 0, toughness = 0, flurry = 0, sandwarriors = 0}}}}}");
  open();
  map->show_hero_room("hero_alric");
  EXPECT_EQ(text("hero_room_remaining_points"), "3");
  skill_slot(1)->select();
  EXPECT_FALSE(disabled("hero_room_train_button"));
  const std::string title = i18n::_("HERO_ALRIC_SWORDSMANSHIP_TITLE");
  EXPECT_EQ(text("hero_room_skill_title"), title);
  tap("hero_room_train_button");
  EXPECT_EQ(status("hero_alric")["skills"]["swordsmanship"].int_or(-1), 1) << "saved at once";
  EXPECT_EQ(text("hero_room_remaining_points"), "2");
  // The title and text run one step ahead: with one level trained they describe the second, which
  // the next tap would buy. The points go 3 - 1 = 2, then 2 - 2 = 0, and the third price of 3 is
  // then out of reach.
  EXPECT_EQ(text("hero_room_skill_title"), title + " II");
  EXPECT_EQ(text("hero_room_skill_desc"), i18n::_("HERO_ALRIC_SWORDSMANSHIP_DESCRIPTION_2"));
  EXPECT_FALSE(disabled("hero_room_train_button")) << "2 points, price 2";
  EXPECT_FALSE(disabled("hero_room_reset_button"));
  bool sparkles = false;
  // The effect is looked for by its type among the children of the skills view.
  for (zui::ZView* c : v("hero_room_skills")->child_views())
    sparkles = sparkles || dynamic_cast<shop_views::BuyFxParticlesView*>(c);
  EXPECT_TRUE(sparkles);
  tap("hero_room_train_button");
  EXPECT_EQ(text("hero_room_skill_title"), title + " III");
  EXPECT_EQ(text("hero_room_remaining_points"), "0");
  EXPECT_TRUE(disabled("hero_room_train_button")) << "price 3, no points";
  skill_slot(4)->select();
  EXPECT_TRUE(disabled("hero_room_train_button")) << "flurry: price 2, 0 points";

  // A full skill: three marks, no price, the level-3 text.
  write_slot(
      "{heroes = {selected = 'hero_alric', status = {hero_alric = {xp = 115300, skills = "
      "{swordsmanship = 3, spikedarmor = 0, toughness = 0, flurry = 0, sandwarriors = 0}}}}}");
  open();
  map->show_hero_room("hero_alric");
  skill_slot(1)->select();
  EXPECT_TRUE(skill_slot(1)->get_child_by_id("skill_price")->hidden);
  int marks = 0;
  for (zui::ZView* m : skill_slot(1)->get_child_by_id("skill_points")->child_views())
    marks += !m->hidden;
  EXPECT_EQ(marks, 3);
  // Nothing lies beyond level 3, so title and text stop there instead of naming a fourth. The
  // button is disabled because the skill is full and not for lack of points: 30 - 6 = 24 are still
  // free.
  EXPECT_EQ(text("hero_room_skill_title"), i18n::_("HERO_ALRIC_SWORDSMANSHIP_TITLE") + " III");
  EXPECT_EQ(text("hero_room_skill_desc"), i18n::_("HERO_ALRIC_SWORDSMANSHIP_DESCRIPTION_3"));
  EXPECT_TRUE(disabled("hero_room_train_button"));

  // The reset returns every point and disables itself.
  tap("hero_room_reset_button");
  // The fallback of -1 shows that the reset writes a 0 and does not remove the entry. All 30
  // points come back because the remainder is worked out from the level and the skills held.
  EXPECT_EQ(status("hero_alric")["skills"]["swordsmanship"].int_or(-1), 0);
  EXPECT_EQ(text("hero_room_remaining_points"), "30");
  EXPECT_TRUE(disabled("hero_room_reset_button"));
  EXPECT_EQ(status("hero_alric")["xp"].number_or(0), 115300) << "skills never spend experience";
}

TEST_F(HeroRoom, TheSameHeroShownAgainKeepsThePickedSkillAndAnotherStartsOnItsFirst) {
  write_slot("{difficulty = 2}");
  open();
  map->show_hero_room("hero_alric");
  tap("hero_room_help_bg");
  // Reads the pick from the view's property at each call, and it is the skill's name, not its slot
  // number. This is why two heroes' first skills can be told apart.
  auto picked = [&] { return v("hero_room_skills")->props["selected_view"].string_or(""); };
  skill_slot(4)->select();
  const std::string fourth = skill_slot(4)->skill_name;
  // Makes sure the pick has really moved to the fourth slot; otherwise the comparison after the
  // second showing would prove nothing.
  ASSERT_EQ(picked(), fourth);
  // A store's sync or a purchase shows the room again, the player's pick still chosen.
  map->show_hero_room("hero_alric");
  EXPECT_EQ(picked(), fourth);
  EXPECT_EQ(text("hero_room_skill_title"), i18n::_("HERO_ALRIC_FLURRY_TITLE"));
  // Another hero opens on its first skill.
  map->show_hero_room("hero_mirage");
  EXPECT_EQ(picked(), skill_slot(1)->skill_name);
  EXPECT_NE(picked(), fourth);
}

TEST_F(HeroRoom, PointsCanBeSpentOnALockedHeroFromItsStartingLevel) {
  write_slot("{difficulty = 2, " + levels(1) + "}");
  open();
  map->show_hero_room("hero_mirage");
  tap("hero_room_help_bg");
  EXPECT_TRUE(shown("hero_room_sel_unlocks"));
  // Mirage's starting level of 2 brings 3 points even with no experience stored. Training then
  // writes a status for a hero who is neither open nor selected, and the selection must stay with
  // Alric.
  EXPECT_EQ(text("hero_room_remaining_points"), "3");
  skill_slot(1)->select();
  tap("hero_room_train_button");
  EXPECT_EQ(status("hero_mirage")["skills"]["precision"].int_or(-1), 1);
  EXPECT_EQ(text("hero_room_remaining_points"), "2");
  EXPECT_EQ(slot()["heroes"]["selected"].string_or(""), "hero_alric");
}

// ---------------------------------------------------------------------------------------------
// Purchases through the store stand-in

TEST_F(HeroRoom, APurchaseShowsTheProgressThenTheBoughtHeroWithItsSelectButton) {
  write_slot("{difficulty = 2}");
  // Started before the map opens, so that the purchase set is in force. With the free set the
  // giant would be bound to a stage and there would be no buy button.
  start_store();
  open();
  run(2);  // the purchase and product syncs of the map's start
  map->show_hero_room("hero_giant");
  tap("hero_room_help_bg");
  ASSERT_TRUE(shown("hero_room_sel_getit"));
  EXPECT_EQ(text("hero_room_sel_getit"), "$2.99");
  EXPECT_TRUE(shown("hero_room_restore_button"));
  tap("hero_room_sel_getit");
  EXPECT_TRUE(shown("iap_progress_view"));
  run(4);
  EXPECT_FALSE(shown("iap_progress_view"));
  EXPECT_TRUE(shown("hero_room_sel_select")) << "bought, now available";
  EXPECT_EQ(slot()["heroes"]["selected"].string_or(""), "hero_alric") << "buying is not choosing";

  // A pending payment: its message.
  const std::string sku = rc.v("product_hero_wizard")["skus"]["gpiab"].as_string();
  pb::desktop().store().set_answer(sku, pb::StoreStandIn::Answer::pending);
  map->show_hero_room("hero_wizard");
  tap("hero_room_sel_getit");
  run(4);
  EXPECT_FALSE(shown("iap_progress_view"));
  EXPECT_TRUE(shown("message_view"));
}

TEST_F(HeroRoom, WithoutAStoreABuyShowsTheErrorAndRestoreDoesNothing) {
  // A buy without a store logs an error, which this test wants. The object is made first and kept
  // to the end, so it covers the whole test.
  test_log::ExpectErrors expected({"screen_map.ERROR"});
  write_slot("{difficulty = 2}");
  open();
  map->show_hero_room("hero_pirate");
  // Restoring comes before buying because the buy brings up `message_view`, after which its
  // absence could no longer be checked. Both are called on the portrait directly: without a store
  // nothing is for sale in the room.
  item("hero_pirate")->restore_iap();
  EXPECT_FALSE(shown("iap_progress_view")) << "no connected store: nothing happens";
  EXPECT_FALSE(shown("message_view"));
  item("hero_pirate")->buy_iap();
  EXPECT_TRUE(shown("message_view"));
  EXPECT_FALSE(shown("iap_progress_view"));
}

TEST_F(HeroRoom, RestoreWithAConnectedStoreShowsTheProgressUntilTheSync) {
  write_slot("{difficulty = 2}");
  start_store();
  open();
  run(2);
  map->show_hero_room("hero_pirate");
  tap("hero_room_help_bg");
  tap("hero_room_restore_button");
  EXPECT_TRUE(shown("iap_progress_view"));
  run(2);
  EXPECT_FALSE(shown("iap_progress_view"));
  EXPECT_TRUE(shown("hero_room_view"));
}

// ---------------------------------------------------------------------------------------------
// Badges and the balloon

TEST_F(HeroRoom, TheHeroBadgeShowsTheSelectedHerosFreePoints) {
  // With no points left the badge is hidden, yet its text is still brought up to date, which the
  // "0" in the second row checks. Without a selected hero there is neither badge nor portrait, so
  // the texts of the third row are not compared.
  struct Case {
    const char* heroes;
    bool badge, portrait;
    const char* points;
  } cases[] = {
      {"{selected = 'hero_alric', status = {hero_alric = {xp = 1300}}}", true, true, "3"},
      {"{selected = 'hero_alric', status = {hero_alric = {xp = 0}}}", false, true, "0"},
      {"{status = {hero_alric = {xp = 1300}}}", false, false, ""},
      // A hero still to come (on a test pending list) goes back to Alric at map entry.
      {"{selected = 'hero_later', status = {hero_alric = {xp = 1300}}}", true, true, "3"},
  };
  const std::filesystem::path list = save_->path() / "pending.tbl";
  std::ofstream(list) << "return { template = { \"hero_later\" } }";
  pending_content::set_file(list.string());
  struct Restore {
    ~Restore() { pending_content::set_file(""); }
  } restore;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heroes);
    Value s = storage.load_slot(1);
    // Replaces the whole table of heroes, so nothing of the row before stays behind. The third row
    // depends on this: it needs a slot with no `selected` at all.
    s.set("heroes", test_data::node(c.heroes));
    s.set("difficulty", 2);
    ASSERT_TRUE(storage.save_slot(s, 1));
    open();
    EXPECT_EQ(shown("hero_points_to_spend_view"), c.badge);
    EXPECT_EQ(shown("map_hero_button_portrait"), c.portrait);
    if (c.portrait) {
      EXPECT_EQ(text("hero_points_to_spend_view"), c.points);
      EXPECT_EQ(image("map_hero_button_portrait"), "mapButtons_portrait_hero_0001");
    }
  }
}

TEST_F(HeroRoom, TheUpgradeBadgeCountsTheStarsLeft) {
  write_slot("{difficulty = 2}");
  open();
  // The totals are set by hand so the badge is tested by itself: 12 - 12 hides it, and 13 - 12
  // shows "1".
  map->total_stars = 12;
  map->spent_stars = 12;
  map->update_badges();
  EXPECT_FALSE(shown("upgrade_points_to_spend_view"));
  map->total_stars = 13;
  map->update_badges();
  EXPECT_TRUE(shown("upgrade_points_to_spend_view"));
  EXPECT_EQ(text("upgrade_points_to_spend_view"), "1");
  write_slot(
      "{upgrades = {archers = 5, barracks = 5, mages = 5, engineers = 5, rain = 5,"
      " reinforcements = 5}}");
  // One star is still left from the lines above, so the badge goes away because all six upgrades
  // stand at 5 and not for want of stars. The slot is read anew here, without opening the map
  // again.
  map->update_badges();
  EXPECT_FALSE(shown("upgrade_points_to_spend_view")) << "everything bought";
}

TEST_F(HeroRoom, ANewStageThatBringsAHeroShowsTheBalloonAndTheHeroButtonHidesIt) {
  // Stage 2 won for the first time unlocks stage 3: Mirage's stage in the free set.
  write_slot(
      "{difficulty = 2, levels = {{stars = 3}, {}},"
      " last_victory = {level_idx = 2, level_difficulty = 2, level_mode = 1, stars = 3}}");
  open();
  // Asserted first, because the balloon depends on it: the second record is still empty, and the
  // victory noted for level 2 makes 3 the new stage.
  ASSERT_EQ(map->unlock_data_.new_level, 3);
  frames(1.5);
  EXPECT_TRUE(shown("map_balloon_hero_unlocked_view"));
  tap("map_hero_button");
  frames(0.6);
  EXPECT_FALSE(shown("map_balloon_hero_unlocked_view"));
  EXPECT_TRUE(shown("hero_room_view"));
  EXPECT_TRUE(shown("modal_bg_view"));
  // One press of the key must close the room and the dark background together; a background left
  // behind would stay over the map.
  key("escape");
  EXPECT_FALSE(shown("hero_room_view"));
  EXPECT_FALSE(shown("modal_bg_view"));

  // A stage that brings none.
  write_slot(
      "{levels = {{stars = 3}, {stars = 3}, {}}, last_victory = {level_idx = 3,"
      " level_difficulty = 2, level_mode = 1, stars = 3}}");
  // Winning stage 3 opens stage 4, which brings no hero in the free set. The purchase set does
  // bind Mirage to 4, so this also proves that the balloon follows the set in force.
  open();
  frames(1.5);
  EXPECT_FALSE(shown("map_balloon_hero_unlocked_view"));
}

}  // namespace

namespace {

// A skill's texts are named by its record's `key`, else by its name in capitals; the title
// carries the level's suffix and the description the level that training gives next.
TEST(HeroSkillTexts, TheRecordsKeyNamesTheTextsElseTheNameInCapitals) {
  struct Case {
    const char* name;
    const char* record;
    const char *title, *suffix, *desc;
  };
  const Case cases[] = {
      {"no key", "{level = 0}", "HERO_NOBODY_SWORDSMANSHIP_TITLE", "",
       "HERO_NOBODY_SWORDSMANSHIP_DESCRIPTION_1"},
      {"its own key", "{level = 1, key = 'BLADE'}", "HERO_NOBODY_BLADE_TITLE", " II",
       "HERO_NOBODY_BLADE_DESCRIPTION_2"},
      {"an empty key", "{level = 3, key = ''}", "HERO_NOBODY_SWORDSMANSHIP_TITLE", " III",
       "HERO_NOBODY_SWORDSMANSHIP_DESCRIPTION_3"},
  };
  // The level before training picks both parts: level 0 gives no suffix and text 1, level 1 gives
  // " II" and text 2, and level 3 stays at " III" and text 3. An empty `key` has to count as none,
  // or the text names would have a gap in the middle.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The view is built on its own, with no map or room around it, because `load` alone settles
    // the title and the description.
    hero_room::HeroSkillItemView slot;
    slot.load("hero_nobody", "swordsmanship", test_data::node(c.record), 0);
    EXPECT_EQ(slot.title, i18n::_(c.title) + c.suffix);
    EXPECT_EQ(slot.desc, i18n::_(c.desc));
  }
}

}  // namespace
