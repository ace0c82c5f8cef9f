/*
 * Casts powers and bag items into a small battle and checks what changes in the store, the saved
 * slot, the timer and the signals. The fixture registers templates whose insert and point tests
 * are small functions in this file, so a test picks an accepted, refused or turned-down cast by
 * its number, name or coordinates. A cast that succeeds starts a recharge or takes one item from
 * the bag, then announces itself; a refused one must leave all of that alone. Delayed rewards
 * arrive only when a test steps the timer, and recharges move only when it advances the store's
 * ts. The last test needs no battle and checks the conversions between HUD and world coordinates.
 */
#include "all/user_casts.h"
#include "all/components/shop_item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/game.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/storage.h"
#include "constants.h"
#include "platform/signal.h"
#include "platform/timer.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using user_casts::Status;

// The insert functions are plain functions with nowhere to keep state, so the count lives here.
// SetUp sets it back to 0 for each test.
int inserts_seen = 0;

bool count_insert(Entity*, Store*, MainScript*) {
  ++inserts_seen;
  return true;
}
// Returning false from an insert script is how the tests make the simulation turn an entity down
// after the cast has passed its own checks.
bool refuse_insert(Entity*, Store*, MainScript*) {
  return false;
}
// Casts are allowed left of x = 500.
bool left_half(Entity*, double x, double, Store*) {
  // The comparison is strict, so x = 499 passes and x = 500 is refused. The y coordinate plays no
  // part.
  return x < 500;
}

// Records the values of one signal while it lives.
struct Heard {
  // The handler captures this, so the object has to stay where it was built while it is
  // registered. Each emission replaces values instead of adding to it: a size of 1 means one
  // argument in the latest emission, not one emission.
  template <typename... A>
  explicit Heard(const signals::Signal<A...>& sig)
      : h(signals::register_handler(
            sig, [this](const A&... a) { values = signals::make_args(a...).values(); })) {}
  // Removing the handler here keeps a later emission from writing into a dead object, since the
  // signal outlives the test's local variable.
  ~Heard() { signals::remove(h); }
  signals::Handle h;
  std::vector<zcore::Value> values;
};

// Gives each test a fresh battle, scratch save, timer and template set. Powers 1 and 2 can be
// cast, power 3 and the dynamite are turned down at insertion, and there is no power 4.
class UserCastsTest : public battle_test::BattleTest {
 protected:
  // Its slot is made by a game without a slot template.
  test_log::FixtureGap gap_{{"storage.ERROR"}};
  void SetUp() override {
    BattleTest::SetUp();
    inserts_seen = 0;
    // This template is registered as power_fire and set again as user_power_1. A cast looks for
    // the numbered name, yet the entity it makes reports power_fire.
    EntityPtr fire = battle_test::register_template(
        "power_fire",
        "{user_power = {}, pos = {}, main_script = {}, user_selection = {}, "
        "cooldown = 80}");
    fire->main_script->insert =
        ScriptInsertFn::bind("tests.user_casts.count_insert", &count_insert);
    fire->user_selection->can_select_point_fn =
        CanSelectPointFn::bind("tests.user_casts.left_half", &left_half);
    entity_db.set_template("user_power_1", fire);
    // A point test whose script does not exist counts as none.
    EntityPtr unbuilt = battle_test::register_template(
        "power_unbuilt", "{user_power = {}, pos = {}, user_selection = {}, cooldown = 99}");
    // Only a name is given here and no function is bound to it. The cast at x = 900 later shows
    // that such a test blocks nothing.
    unbuilt->user_selection->can_select_point_fn =
        CanSelectPointFn::named("tests.user_casts.not_built_yet");
    entity_db.set_template("user_power_2", unbuilt);
    // The cooldown of 10 differs from the 99 of power_unbuilt on purpose, so a test can tell which
    // of the two templates button 2 reads.
    battle_test::register_template("re_current_1", "{cooldown = 10}");

    battle_test::register_template(
        "user_item_coins",
        "{pos = {}, user_item = {}, user_selection = {}, shop_item = {reward = 500}}");
    battle_test::register_template(
        "user_item_hearts",
        "{pos = {}, user_item = {}, user_selection = {}, shop_item = {reward = 5}}");
    EntityPtr freeze = battle_test::register_template(
        "user_item_freeze", "{pos = {}, user_item = {}, user_selection = {}}");
    freeze->user_selection->can_select_point_fn =
        CanSelectPointFn::bind("tests.user_casts.left_half", &left_half);
    battle_test::register_template(
        "user_item_atomic_bomb",
        "{pos = {}, user_item = {}, main_script = {}, "
        "user_selection = {}, shop_item = {plane_transit_duration = 5}}");

    // What a system of the simulation turns down at insertion.
    for (const char* name : {"user_power_3", "user_item_dynamite"}) {
      // One power and one item share the refusing script, so both ways of casting meet the same
      // failure.
      EntityPtr t = battle_test::register_template(
          name, "{pos = {}, main_script = {}, user_item = {}, user_selection = {}}");
      t->main_script->insert = ScriptInsertFn::bind("tests.user_casts.refuse", &refuse_insert);
    }

    // The entries are empty because the tests look only for these ids in the request queue, not at
    // what the sounds hold.
    for (const char* s : {"InAppExtraGold", "InAppExtraHearts"}) sound_db.sounds[s] = {};
    // The first wave is out: it frees the power buttons and the backpack.
    store->wave_group_number = 1;
  }
  void TearDown() override {
    // The sounds and requests live in a global, so they are cleared here to keep one test's queue
    // out of the next.
    sound_db.reset();
    BattleTest::TearDown();
  }

  // Changes the slot it loads instead of building a new one, so items not named keep their counts.
  // The ASSERT inside leaves only this helper; the calling test carries on after a failed save.
  void fill_bag(std::vector<std::pair<std::string, double>> items) {
    zcore::Value slot = storage.load_slot();
    for (const auto& [item, n] : items) slot["bag"].set(item, n);
    ASSERT_TRUE(storage.save_slot(slot));
  }
  // The count the saved slot holds, read back from its file.
  double saved_count(const std::string& item) {
    // The fallback of -1 tells an item missing from the bag apart from one whose count is 0.
    return storage.load_slot(1, true)["bag"][item.c_str()].number_or(-1);
  }
  bool queued_sound(const std::string& id) {
    for (const sound::SoundRequest& r : sound_db.request_queue) {
      if (r.id == id) return true;
    }
    return false;
  }
  // Runs the timer in steps of `step` seconds, calling probe after each with the time.
  template <class F>
  void run_timer(platform::Timer& t, double seconds, double step, F probe) {
    // The time is i * step rather than a running sum, so the probe's clock gathers no rounding
    // error. The 1e-9 keeps the last step in: 2 seconds at 1/30 gives all 60 steps.
    for (int i = 1; i * step <= seconds + 1e-9; ++i) {
      t.update(step);
      probe(i * step);
    }
  }

  // The order of these members matters. The save takes game, store is a plain pointer into battle,
  // and hud holds the address of timer, so each must be declared after what it uses.
  game_module_test::FakeGame game;
  battle_setup::ScratchSave save{"vh_user_casts_test", game};
  battle_test::Battle battle{{"main_script"}};
  Store* store = battle.store.get();
  platform::Timer timer;
  // A link with a HUD 600 wide and a conversion that only turns y over, so expected positions can
  // be worked out by hand: (300, 240) becomes (300, -240).
  user_casts::HudLink hud{&timer, 600, [](zcore::Point u) { return zcore::Point{u.x, -u.y}; }};
};

TEST_F(UserCastsTest, PowerIsInsertedAtOnceAndAnnounced) {
  test_log::FixtureGap gap({"storage.ERROR"});
  Heard used(SGN_POWER_USED);
  user_casts::CastResult r = user_casts::place_power(store, simulation, 1, 120, 340);
  ASSERT_EQ(r.status, Status::done) << r.reason;
  ASSERT_TRUE(r.entity && r.inserted);
  // The alias makes the power itself, placed and in the battle before any tick.
  EXPECT_EQ(r.entity->template_name, "power_fire");
  // The tick count is still 0, so the entity got into the battle through the cast itself and not
  // through a later run of the simulation.
  EXPECT_EQ(store->tick, 0);
  EXPECT_TRUE(battle.has(r.entity));
  EXPECT_TRUE(store->pending_inserts.empty());
  EXPECT_EQ(inserts_seen, 1);
  EXPECT_EQ(r.entity->pos->x, 120);
  EXPECT_EQ(r.entity->pos->y, 340);
  ASSERT_EQ(used.values.size(), 1u);
  EXPECT_EQ(used.values[0], zcore::Value(1));
  EXPECT_EQ(user_casts::describe(r), fmt::sprintf("done (%d) power_fire", r.entity->id));

  // A point test that is not built yet lets the cast through.
  EXPECT_EQ(user_casts::place_power(store, simulation, 2, 900, 0).status, Status::done);
  EXPECT_EQ(used.values[0], zcore::Value(2));
}

TEST_F(UserCastsTest, RefusedOrUnknownPowerInsertsAndAnnouncesNothing) {
  Heard used(SGN_POWER_USED);
  // x = 700 fails left_half, which allows only x below 500. The refusal names the point, while the
  // missing template further down gives a different status.
  user_casts::CastResult r = user_casts::place_power(store, simulation, 1, 700, 340);
  EXPECT_EQ(r.status, Status::refused);
  EXPECT_EQ(user_casts::describe(r), "refused: point (700, 340) not allowed");
  r = user_casts::place_power(store, simulation, 4, 100, 100);
  EXPECT_EQ(r.status, Status::not_available);
  EXPECT_EQ(user_casts::describe(r), "not available: no template user_power_4");
  EXPECT_TRUE(store->entities.empty());
  EXPECT_TRUE(store->pending_inserts.empty());
  EXPECT_EQ(inserts_seen, 0);
  EXPECT_TRUE(used.values.empty());
}

TEST_F(UserCastsTest, ACastTheSimulationTurnsDownTakesNothing) {
  test_log::FixtureGap gap({"storage.ERROR"});
  fill_bag({{"dynamite", 1}});
  Heard power_used(SGN_POWER_USED), item_used(SGN_ITEM_USED);
  user_casts::CastResult p = user_casts::place_power(store, simulation, 3, 100, 100);
  user_casts::CastResult i = user_casts::fire_item(store, simulation, "dynamite", 100, 100, hud);
  // Both results are checked alike: the status is refused as for a bad point, and only the reason
  // tells that the entity was made and then turned down.
  for (const user_casts::CastResult* r : {&p, &i}) {
    EXPECT_EQ(r->status, Status::refused);
    EXPECT_FALSE(r->inserted);
    EXPECT_EQ(user_casts::describe(*r), "refused: turned down by the simulation");
  }
  // The item stays in the bag and nothing is announced, so the HUD keeps it chosen.
  EXPECT_EQ(saved_count("dynamite"), 1);
  EXPECT_TRUE(power_used.values.empty());
  EXPECT_TRUE(item_used.values.empty());
  EXPECT_TRUE(store->entities.empty());
}

TEST_F(UserCastsTest, APowerCastsAgainOnlyOnceItHasRecharged) {
  test_log::FixtureGap gap({"storage.ERROR"});
  ASSERT_EQ(user_casts::place_power(store, simulation, 1, 120, 340).status, Status::done);
  EXPECT_EQ(user_casts::recharge_phase(*store, 1), 0);
  Heard used(SGN_POWER_USED);
  // The recharge runs on the store's ts, so adding 30 stands for 30 seconds of play. Of the
  // cooldown of 80 that leaves 50, and a phase of 30 / 80 = 0.375.
  store->ts += 30;
  user_casts::CastResult r = user_casts::place_power(store, simulation, 1, 120, 340);
  EXPECT_EQ(user_casts::describe(r), "refused: recharging (50 s left)");
  EXPECT_TRUE(used.values.empty()) << "a refused cast is not announced";
  EXPECT_EQ(inserts_seen, 1);
  EXPECT_DOUBLE_EQ(user_casts::recharge_phase(*store, 1), 30.0 / 80);

  // An early call with 1 s or less left gives nothing; with 12 s the recharge is 12 s on.
  EXPECT_FALSE(user_casts::early_call_bonus(store, 1, 1));
  // The call with 1 second must leave the recharge as it was, still 50. The next call takes its 12
  // seconds off: 50 - 12 = 38.
  EXPECT_EQ(user_casts::recharge_left(*store, 1), 50);
  EXPECT_TRUE(user_casts::early_call_bonus(store, 1, 12));
  EXPECT_EQ(user_casts::recharge_left(*store, 1), 38);
  // A power never cast is ready and takes no bonus.
  EXPECT_EQ(user_casts::recharge_phase(*store, 2), 1);
  EXPECT_FALSE(user_casts::early_call_bonus(store, 2, 12));
  EXPECT_EQ(user_casts::recharge_left(*store, 2), std::nullopt);

  // 38 - 37.5 leaves half a second, which the message rounds up to 1 so that it doesn't show 0
  // while the cast is still refused. Another 0.5 brings the rest to exactly 0, and that is enough
  // to cast.
  store->ts += 37.5;
  EXPECT_EQ(user_casts::describe(user_casts::place_power(store, simulation, 1, 120, 340)),
            "refused: recharging (1 s left)");
  store->ts += 0.5;
  EXPECT_EQ(user_casts::place_power(store, simulation, 1, 120, 340).status, Status::done);
  // Only the first and the last cast reached the insert script; the two refused ones in between
  // added nothing.
  EXPECT_EQ(inserts_seen, 2);

  // The debug key readies every power at once.
  user_casts::ready_all_powers(store);
  EXPECT_EQ(user_casts::recharge_left(*store, 1), std::nullopt);
}

// What the HUD keeps locked no cast gets past: the powers and the backpack before the first
// wave, then what the stage locks.
TEST_F(UserCastsTest, WhatTheHudKeepsLockedIsRefused) {
  fill_bag({{"coins", 2}});
  store->level = std::make_shared<Stage>();
  // An empty optional means that the stage states no locks. In powers the first element belongs to
  // power 1, so {true, false} locks that one alone.
  struct Case {
    const char* name;
    int wave;
    std::optional<std::vector<bool>> powers;
    std::optional<std::vector<std::string>> items;
    bool power_1, coins;
  };
  // In the first row the stage locks nothing, so only the wave number 0 can cause the refusals.
  // The next two rows lock one thing each and expect the other to go through, which shows that the
  // locks are separate.
  for (const Case& c : {Case{"before the first wave", 0, {}, {}, false, false},
                        Case{"the stage locks power 1", 1, {{true, false}}, {}, false, true},
                        Case{"the stage locks the coins", 1, {}, {{"coins"}}, true, false},
                        Case{"nothing locked", 1, {}, {}, true, true}}) {
    SCOPED_TRACE(c.name);
    store->wave_group_number = c.wave;
    store->level->locked_powers = c.powers;
    store->level->locked_items = c.items;
    // ts stands still in this loop, so a power cast in one row would still be recharging in the
    // next. Without this call the last row would be refused for the wrong reason.
    user_casts::ready_all_powers(store);
    const user_casts::CastResult p = user_casts::place_power(store, simulation, 1, 120, 340);
    EXPECT_EQ(bool(p), c.power_1) << user_casts::describe(p);
    if (!c.power_1) {
      EXPECT_EQ(user_casts::describe(p), "refused: locked");
    }
    const int had = user_casts::bag_count("coins");
    const user_casts::CastResult i =
        user_casts::fire_item(store, simulation, "coins", 120, 340, hud);
    EXPECT_EQ(bool(i), c.coins) << user_casts::describe(i);
    EXPECT_EQ(user_casts::bag_count("coins"), had - (c.coins ? 1 : 0));
    // The second row leaves 1 coin item and the last uses it up. The third row therefore still has
    // one in the bag, and its refusal can come only from the lock. Refilling at 0 keeps that true
    // if rows are added.
    if (user_casts::bag_count("coins") == 0) fill_bag({{"coins", 2}});
  }
}

TEST_F(UserCastsTest, ARechargeWithoutATimeIsOverAtOnce) {
  test_log::FixtureGap gap({"storage.ERROR"});
  // Zero and no value at all must act the same. On the second pass the cast of the first has
  // already begun an 80 second recharge, so start_recharge also has to replace one that is
  // running.
  for (std::optional<double> none : {std::optional<double>(0), std::optional<double>()}) {
    user_casts::start_recharge(store, 1, none);
    EXPECT_EQ(user_casts::recharge_phase(*store, 1), 1);
    EXPECT_EQ(user_casts::recharge_left(*store, 1), std::nullopt);
    EXPECT_EQ(user_casts::place_power(store, simulation, 1, 120, 340).status, Status::done);
  }
}

TEST_F(UserCastsTest, ButtonCooldownsComeFromTheTemplatesInForce) {
  test_log::FixtureGap gap({"storage.ERROR", "user_casts.ERROR"});
  EXPECT_EQ(user_casts::power_cooldown(1), 80);
  // Button 2 reads the reinforcement soldier, not the power's own 99.
  EXPECT_EQ(user_casts::power_cooldown(2), 10);
  // The template of power 3 names no cooldown in its text, and the button is expected to show 1.
  EXPECT_EQ(user_casts::power_cooldown(3), 1);
  // A patch of the power shows through its alias.
  entity_db.get_template("power_fire")->cooldown = 75;
  EXPECT_EQ(user_casts::power_cooldown(1), 75);
  // Without the soldier's template the button has no cooldown at all; it must not fall back to the
  // 99 of the power.
  entity_db.entities.erase("re_current_1");
  EXPECT_EQ(user_casts::power_cooldown(2), std::nullopt);
}

TEST_F(UserCastsTest, ItemTakesOneFromTheBagAndSavesAtOnce) {
  test_log::FixtureGap gap({"storage.ERROR"});
  fill_bag({{"coins", 2}, {"freeze", 1}});
  Heard used(SGN_ITEM_USED);
  user_casts::CastResult r = user_casts::fire_item(store, simulation, "coins", 300, 200, hud);
  ASSERT_EQ(r.status, Status::done) << r.reason;
  EXPECT_TRUE(battle.has(r.entity));
  EXPECT_EQ(r.entity->pos->x, 300);
  EXPECT_EQ(user_casts::bag_count("coins"), 1);
  // bag_count gives the count in play and saved_count reads the file again. Checking both shows
  // that the save happened during the cast.
  EXPECT_EQ(saved_count("coins"), 1);
  ASSERT_EQ(used.values.size(), 1u);
  EXPECT_EQ(used.values[0], zcore::Value("coins"));

  // A refused point keeps the item.
  used.values.clear();
  r = user_casts::fire_item(store, simulation, "freeze", 800, 200, hud);
  EXPECT_EQ(r.status, Status::refused);
  EXPECT_EQ(saved_count("freeze"), 1);
  EXPECT_TRUE(used.values.empty());
  EXPECT_EQ(user_casts::fire_item(store, simulation, "freeze", 100, 200, hud).status, Status::done);
  EXPECT_EQ(saved_count("freeze"), 0);
}

TEST_F(UserCastsTest, ItemTheBagDoesNotHoldIsRefused) {
  // Three ways of not having an item: a count of 0, a part of one, and dynamite, which has no
  // entry. A cast needs at least one whole item, so 0.5 is refused and stays 0.5.
  fill_bag({{"coins", 0}, {"hearts", 0.5}});
  Heard used(SGN_ITEM_USED);
  for (const char* item : {"coins", "hearts", "dynamite"}) {
    SCOPED_TRACE(item);
    user_casts::CastResult r = user_casts::fire_item(store, simulation, item, 300, 200, hud);
    EXPECT_EQ(r.status, Status::refused);
    // The dynamite's insert script would refuse too, but with another reason. Getting this one
    // shows that the bag is looked at before anything is inserted.
    EXPECT_EQ(r.reason, std::string("no ") + item + " in the bag");
  }
  EXPECT_EQ(saved_count("coins"), 0);
  EXPECT_EQ(saved_count("hearts"), 0.5);
  EXPECT_TRUE(store->entities.empty());
  EXPECT_TRUE(used.values.empty());
  // An empty timer means that no reward was scheduled by a refused item.
  EXPECT_EQ(timer.size(), 0u);
}

TEST_F(UserCastsTest, CoinsPayTheirRewardOneSecondLater) {
  test_log::FixtureGap gap({"storage.ERROR"});
  fill_bag({{"coins", 1}});
  store->player_gold = 40;
  ASSERT_TRUE(user_casts::fire_item(store, simulation, "coins", 300, 200, hud));
  EXPECT_TRUE(queued_sound("InAppExtraGold"));
  // Holds the time of the first step at which the gold differs from 40, so later steps can't
  // overwrite it.
  std::optional<double> paid_at;
  run_timer(timer, 2, 1.0 / 30, [&](double t) {
    if (!paid_at && store->player_gold != 40) paid_at = t;
  });
  ASSERT_TRUE(paid_at);
  EXPECT_NEAR(*paid_at, user_casts::COINS_DELAY, 1e-9);
  // The starting 40 plus the reward of 500 in the template, paid once even though the timer ran
  // for 2 seconds.
  EXPECT_EQ(store->player_gold, 540);
}

TEST_F(UserCastsTest, HeartsLandOneByOneAndBossesCostTheLivesThen) {
  test_log::FixtureGap gap({"storage.ERROR"});
  // The flag is set on the template before any boss is made from it, so the boss in the battle
  // carries it as well.
  battle_test::register_template("boss", "{enemy = {lives_cost = 20}, vis = {}}")->vis->flags =
      F_BOSS;
  battle_test::register_template("creep", "{enemy = {lives_cost = 1}, vis = {}}");
  EntityPtr boss = battle_test::make("boss"), creep = battle_test::make("creep");
  battle.insert(boss);
  battle.insert(creep);
  battle.ticks(1);
  fill_bag({{"hearts", 1}});
  store->lives = 20;
  ASSERT_TRUE(user_casts::fire_item(store, simulation, "hearts", 300, 200, hud));
  EXPECT_TRUE(queued_sound("InAppExtraHearts"));

  std::vector<double> landed;
  int lives = store->lives;
  run_timer(timer, 2, 1.0 / 60, [&](double t) {
    // Steps that leave the lives alone are skipped, so landed gets one time for each change. Two
    // hearts landing in one step would count as one and fail the size check below.
    if (store->lives == lives) return;
    lives = store->lives;
    landed.push_back(t);
    // The boss must follow at every landing and not just at the end: its cost reads 21, then 22,
    // and so on up to 25.
    EXPECT_EQ(boss->enemy->lives_cost.value(), lives);
  });
  // This has to stop the test on failure, because the loop below reads five elements.
  ASSERT_EQ(landed.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    // Each within one step after (i - 1) x 0.15 + 0.8.
    const double due = i * user_casts::HEARTS_INTERVAL + user_casts::HEART_FLIGHT;
    EXPECT_GE(landed[i], due - 1e-9) << i;
    EXPECT_LT(landed[i], due + 1.0 / 60) << i;
  }
  EXPECT_EQ(store->lives, 25);
  // The template changes along with the living boss, so one that arrives later costs the same. The
  // creep has no boss flag and keeps its 1, both in the battle and in its template.
  EXPECT_EQ(entity_db.get_template("boss")->enemy->lives_cost.value(), 25);
  EXPECT_EQ(creep->enemy->lives_cost.value(), 1);
  EXPECT_EQ(entity_db.get_template("creep")->enemy->lives_cost.value(), 1);
}

TEST_F(UserCastsTest, AtomicBombFliesAcrossTheTopWhereverTheTap) {
  test_log::FixtureGap gap({"storage.ERROR"});
  fill_bag({{"atomic_bomb", 1}});
  user_casts::CastResult r = user_casts::fire_item(store, simulation, "atomic_bomb", 300, 200, hud);
  ASSERT_TRUE(r);
  EXPECT_EQ(r.entity->pos->x, -50);
  EXPECT_EQ(r.entity->pos->y, -40);
  ASSERT_TRUE(r.entity->get<ShopItem>());
  // The plane starts 50 units left of the HUD and ends 50 past its width, 600 + 50 = 650, at one
  // height all the way. The bomb's -240 is 240 units down after the link turns y over; the tap's y
  // of 200 has no say.
  EXPECT_EQ(r.entity->get<ShopItem>()->plane_dest, zcore::Point(650, -40));
  EXPECT_EQ(r.entity->get<ShopItem>()->bomb_dest, zcore::Point(300, -240));
}

TEST(HudGeometry, FrameAndTransformsOverTheBattleCamera) {
  struct Case {
    double w, h, sw, scale;
  };
  // The HUD is 320 high in all rows. At 1024 x 768 the height alone would give 768 / 2.4 = 426.7
  // units of width, so the width is held at 480 and sets the scale. At 1920 x 1080 the scale is
  // 1080 / 320 = 3.375. The 3:1 screen is wider than the limit, so its width stops at
  // MAX_SCREEN_ASPECT.
  for (const Case& c : {Case{1024, 768, 480, 1024.0 / 480}, Case{1920, 1080, 1920 / 3.375, 3.375},
                        Case{3000, 1000, 320 * MAX_SCREEN_ASPECT, 1000.0 / 320}}) {
    SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
    const user_casts::HudFrame f = user_casts::HudFrame::of_screen(c.w, c.h);
    EXPECT_NEAR(f.sw, c.sw, 1e-9);
    EXPECT_EQ(f.sh, 320);
    EXPECT_NEAR(f.gui_scale, c.scale, 1e-9);
  }

  // With the camera at rest the HUD's centre is the field's centre, with it or without it.
  Game g;
  g.screen_w = 1920;
  g.screen_h = 1080;
  const Game::Scale s = Game::base_scale(1920, 1080);
  g.game_scale = s.game_scale;
  g.game_ref_origin = s.game_ref_origin;
  const user_casts::HudFrame f = user_casts::HudFrame::of_screen(1920, 1080);
  // The pass without a camera has to come first, since the camera made in the second stays in g
  // and is the one moved and zoomed afterwards.
  for (bool with_camera : {false, true}) {
    SCOPED_TRACE(with_camera ? "camera" : "fixed");
    if (with_camera) {
      g.camera =
          Game::make_camera(1920, 1080, g.game_scale, Game::visible_area(1920, 1080, {}, {}));
      g.camera->clamp();
    }
    const zcore::Point centre = user_casts::hud_to_world(g, f, {f.sw / 2, f.sh / 2});
    EXPECT_NEAR(centre.x, REF_W / 2, 1e-9);
    EXPECT_NEAR(centre.y, REF_H / 2, 1e-9);
    // The top edge of the HUD is the top of the field; y grows the other way.
    EXPECT_NEAR(user_casts::hud_to_world(g, f, {f.sw / 2, 0}).y, REF_H, 1e-9);
  }
  // Moved and zoomed: there and back again.
  g.camera->zoom = 1.7;
  g.camera->x = 800;
  g.camera->y = 500;
  // Going to the HUD and back must give the same point whatever the camera does, so the corners
  // and a point with fractions are used and no expected HUD position is needed.
  for (zcore::Point w :
       {zcore::Point{0, 0}, zcore::Point{333.25, 611.5}, zcore::Point{1024, 768}}) {
    const zcore::Point back = user_casts::hud_to_world(g, f, user_casts::world_to_hud(g, f, w));
    EXPECT_NEAR(back.x, w.x, 1e-9);
    EXPECT_NEAR(back.y, w.y, 1e-9);
  }
  // The last argument asks for whole HUD units. It is left out of the round trip above, because
  // rounding would lose the fraction.
  const zcore::Point snapped = user_casts::world_to_hud(g, f, {333.25, 611.5}, true);
  EXPECT_EQ(snapped.x, std::floor(snapped.x));

  // The bomber's drop point through the HUD's own link: the horizontal centre, 240 units down.
  platform::Timer t;
  // A new camera replaces the zoomed one, so the drop point can be worked out from the resting
  // view.
  g.camera = Game::make_camera(1920, 1080, g.game_scale, Game::visible_area(1920, 1080, {}, {}));
  g.camera->clamp();
  const user_casts::HudLink link = user_casts::hud_link(g, t);
  EXPECT_NEAR(link.sw, f.sw, 1e-9);
  const zcore::Point drop = link.to_world({link.sw / 2, 240});
  EXPECT_NEAR(drop.x, REF_W / 2, 1e-9);
  // 240 HUD units are 80 below the centre at 160, so on the screen the point is 540 + 80 * 3.375 =
  // 810 pixels down. Dividing by the game scale gives field units, and they are taken from REF_H
  // because y grows upwards there.
  EXPECT_NEAR(drop.y, REF_H - (80 * 3.375 + 540) / s.game_scale, 1e-9);
}

}  // namespace
