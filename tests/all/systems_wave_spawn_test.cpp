#include "all/systems_wave_spawn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "all/path_db.h"
#include "all/wave_db.h"
#include "lib/zcore/random.h"
#include "rules_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using rules_test::RulesBattle;
using rules_test::data;
using rules_test::Signals;
using signal_lines::said;
using zcore::Value;

void spawn_templates(EntityDb& db) {
  auto a = db.register_t("enemy_a");
  db.add_comps(a, {"pos", "health", "enemy", "nav_path", "main_script"});
  a->enemy->gold = 5;
  auto b = db.register_t("enemy_b", "enemy_a");
  auto boss = db.register_t("enemy_boss", "enemy_a");
  db.add_comps(boss, {"vis"});
  boss->vis->flags = F_BOSS;
  (void)b;
  // Not an enemy: carries no gems.
  auto prop = db.register_t("decal_prop");
  db.add_comps(prop, {"pos", "nav_path"});
}

// Two paths of three sub-paths, 40 nodes each.
Value two_paths() {
  Value paths = Value::table();
  for (int p = 1; p <= 2; ++p) {
    Value path = Value::table();
    for (int s = 1; s <= 3; ++s) {
      Value sub = Value::table();
      for (int n = 0; n < 40; ++n) sub.push(Value::map({{"x", n * 10.0}, {"y", 100.0 * p + s}}));
      path.push(sub);
    }
    paths.push(path);
  }
  return Value::map({{"paths", paths}});
}

class WaveSpawnTest : public ::testing::TestWithParam<double> {
 protected:
  WaveSpawnTest() : battle(GetParam()) {}
  void SetUp() override {
    zcore::random_seed(7);
    rules_test::load_templates(spawn_templates);
    path_db.load_value(two_paths(), std::nullopt, "two paths");
    path_db.set_start_node(1, 3);
    path_db.set_start_node(2, 5);
    battle.make_store().level_mode = GAME_MODE_CAMPAIGN;
    battle.store->level_idx = 1;
  }
  void TearDown() override {
    wave_db.init();
    path_db.init();
  }
  void start(const std::string& table, int mode = GAME_MODE_CAMPAIGN) {
    battle.store->level_mode = mode;
    ASSERT_TRUE(wave_db.load_value(data(table), mode, "test waves"));
    battle.start({"wave_spawn"});
  }
  Store& store() { return *battle.store; }
  // The creeps queued or inserted so far, oldest first.
  std::vector<EntityPtr> creeps() {
    std::vector<EntityPtr> out;
    for (const auto& [id, e] : store().entities) {
      if (e->nav_path) out.push_back(e);
    }
    for (const EntityPtr& e : store().pending_inserts) out.push_back(e);
    return out;
  }
  std::vector<std::string> creep_names() {
    std::vector<std::string> out;
    for (const EntityPtr& e : creeps()) out.push_back(e->template_name);
    return out;
  }
  // The player calls the next group; the system sees it on the next tick.
  void call() {
    store().send_next_wave = true;
    battle.tick();
  }
  double tick() const { return battle.tick_length; }

  game_module_test::FakeGame fake;
  RulesBattle battle;
};

const char* const THREE_GROUPS = R"({
  cash = 300,
  groups = {
    { interval = 600, waves = {
      { delay = 0, path_index = 1, notification = "TIP_FIRST", notification_second_level = "TIP_ICON_1",
        spawns = { { creep = "enemy_a", max = 2, interval = 30 } } } } },
    { interval = 300, waves = {
      { delay = 0, path_index = 2, notification = "TIP_SECOND",
        spawns = { { creep = "enemy_b", max = 1, interval = 0 } } } } },
    { interval = 150, waves = {
      { delay = 0, path_index = 1, spawns = { { creep = "enemy_a", max = 1 } } } } },
  },
})";

TEST_P(WaveSpawnTest, GroupsPlayOneAfterTheOther) {
  Signals sig(SGN_NEXT_WAVE_READY, SGN_NEXT_WAVE_SENT, SGN_WAVE_NOTIFICATION,
              SGN_EARLY_WAVE_CALLED);
  start(THREE_GROUPS);
  EXPECT_EQ(store().wave_group_total, 3);

  // The first group waits for the player, however long that takes.
  battle.run_until(100);
  EXPECT_EQ(store().wave_group_number, 0);
  ASSERT_TRUE(store().next_wave_group_ready);
  EXPECT_EQ(store().next_wave_group_ready->group_idx, 1);
  EXPECT_EQ(sig.lines,
            (std::vector<std::string>{said(SGN_NEXT_WAVE_READY),
                                      said(SGN_WAVE_NOTIFICATION, "view TIP_FIRST false")}));
  EXPECT_TRUE(creeps().empty());

  sig.lines.clear();
  call();
  EXPECT_EQ(store().wave_group_number, 1);
  EXPECT_EQ(store().early_wave_reward, 0);  // calling the first group pays nothing
  EXPECT_FALSE(store().send_next_wave);
  EXPECT_FALSE(store().next_wave_group_ready);
  EXPECT_EQ(store().current_wave_group->group_idx, 1);
  EXPECT_EQ(store().current_wave_group->waves[0].group_idx, 1);
  // The second level note is shown for the first group too; the first note was shown already.
  // A new kind of creep is announced when its row starts, in the same tick.
  EXPECT_EQ(sig.lines,
            (std::vector<std::string>{said(SGN_NEXT_WAVE_SENT),
                                      said(SGN_WAVE_NOTIFICATION, "icon TIP_ICON_1 false"),
                                      said(SGN_WAVE_NOTIFICATION, "icon enemy_a false")}));

  // Two creeps a second apart; the group has finished spawning one tick after the last.
  const double sent = store().tick_ts;
  ASSERT_TRUE(battle.tick_until([&] { return !store().current_wave_group; }));
  EXPECT_EQ(creeps().size(), 2u);
  const double finished = store().last_wave_ts;
  EXPECT_NEAR(finished - sent, 2 + tick(), tick() * 1.01);
  // The next group is offered in that tick and sent by itself after its 10 s.
  EXPECT_EQ(store().next_wave_group_ready->group_idx, 2);
  ASSERT_TRUE(battle.tick_until([&] { return store().wave_group_number == 2; }));
  EXPECT_GE(store().tick_ts - finished, 10);
  EXPECT_LT(store().tick_ts - finished, 10 + tick() * 1.01);
  EXPECT_EQ(store().early_wave_reward, 0);
  EXPECT_EQ(sig.count(SGN_EARLY_WAVE_CALLED), 0);
  EXPECT_EQ(sig.count(said(SGN_WAVE_NOTIFICATION, "view TIP_SECOND false")), 1);

  ASSERT_TRUE(battle.tick_until([&] { return store().waves_finished; }));
  EXPECT_EQ(store().wave_group_number, 3);
  EXPECT_EQ(creep_names(), (std::vector<std::string>{"enemy_a", "enemy_a", "enemy_b", "enemy_a"}));
  EXPECT_FALSE(store().wave_spawn_thread.valid());
  EXPECT_EQ(sig.count(SGN_NEXT_WAVE_SENT), 3);
}

TEST_P(WaveSpawnTest, EarlyCallsPayOneGoldPerSecondLeft) {
  struct Case {
    double interval;  // frames
    double called_after;
    int gold;
  };
  const Case cases[] = {
      {750, 10.4, 15}, {750, 24.8, 0}, {1200, 9.4, 31}, {1200, 9.6, 30}, {1200, 39.0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.interval) + " after " + std::to_string(c.called_after));
    Signals sig(SGN_EARLY_WAVE_CALLED);
    battle.make_store().player_gold = 100;
    start(
        "{ cash = 1, groups = { { interval = 1, waves = { { delay = 0, path_index = 1, spawns = "
        "{ { creep = \"enemy_a\", max = 1 } } } } }, { interval = " +
        std::to_string(c.interval) +
        ", waves = { { delay = 0, path_index = 1, spawns = { { creep = \"enemy_a\", max = 1 } } "
        "} } } } }");
    call();
    ASSERT_TRUE(battle.tick_until([&] { return !store().current_wave_group; }));
    const double finished = store().last_wave_ts;
    // Pressed so that the system sees the call `called_after` seconds (to a tick) after.
    battle.run_until(finished + c.called_after - tick());
    call();
    EXPECT_EQ(store().wave_group_number, 2);
    EXPECT_EQ(store().early_wave_reward, c.gold);
    EXPECT_EQ(store().player_gold, 100 + c.gold);
    ASSERT_EQ(sig.args.size(), 1u);  // a call with nothing to pay still counts as early
    EXPECT_EQ(sig.args[0][1].as_number(), c.gold);
    EXPECT_EQ(sig.args[0][2].as_number(), std::floor(c.interval / 30 - c.called_after + 0.5));
    EXPECT_TRUE(sig.args[0][3].is_nil());
    EXPECT_TRUE(sig.args[0].object<WaveGroupPtr>(0));
  }
}

TEST_P(WaveSpawnTest, RowsAlternateTheirTwoCreeps) {
  struct Case {
    const char* row;
    std::vector<std::string> spawned;
  };
  const Case cases[] = {
      {R"(creep = "enemy_a", creep_aux = "enemy_b", max_same = 2, max = 5)",
       {"enemy_a", "enemy_a", "enemy_b", "enemy_b", "enemy_a"}},
      {R"(creep = "enemy_a", creep_aux = "enemy_b", max_same = 1, max = 2)",
       {"enemy_a", "enemy_b"}},
      {R"(creep = "enemy_a", creep_aux = "enemy_b", max_same = 0, max = 3)",
       {"enemy_a", "enemy_a", "enemy_a"}},
      {R"(creep = "enemy_a", max_same = 2, max = 3)", {"enemy_a", "enemy_a", "enemy_a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    Signals sig(SGN_WAVE_NOTIFICATION);
    battle.make_store().seen = Value();
    start(
        std::string("{ cash = 1, groups = { { interval = 1, waves = { { delay = 0, path_index = 1, "
                    "spawns = { { ") +
        c.row + " } } } } } } }");
    call();
    EXPECT_EQ(creep_names(), c.spawned);
    // Both spawn_templates of a row are met, even one that never comes.
    const bool aux = std::string(c.row).find("creep_aux") != std::string::npos;
    EXPECT_EQ(sig.count(said(SGN_WAVE_NOTIFICATION, "icon enemy_b false")), aux ? 1 : 0);
    EXPECT_EQ(store().seen["enemy_b"].truthy(), aux);
    EXPECT_TRUE(store().seen_dirty);
  }
}

TEST_P(WaveSpawnTest, ACreepAlreadySeenIsNotAnnounced) {
  Signals sig(SGN_WAVE_NOTIFICATION);
  battle.store->seen = Value::map({{"enemy_a", true}});
  start(THREE_GROUPS);
  battle.tick();
  EXPECT_EQ(sig.count(said(SGN_WAVE_NOTIFICATION, "icon enemy_a false")), 0);
  EXPECT_FALSE(store().seen_dirty);
}

// A creep the build has no template for yet never comes: it is not announced and not recorded
// as seen, so its page still shows once it is built. The template it alternates with is.
TEST_P(WaveSpawnTest, ACreepWithoutATemplateIsNeverSeen) {
  test_log::FixtureGap gap({"entity_db.ERROR", "systems.ERROR"});
  Signals sig(SGN_WAVE_NOTIFICATION);
  battle.store->seen = Value();
  start(R"({ cash = 1, groups = { { interval = 1, waves = { { delay = 0, path_index = 1,
    spawns = { { creep = "enemy_b", creep_aux = "enemy_not_built", max_same = 1, max = 2 } } } } } } })");
  call();
  EXPECT_EQ(creep_names(), std::vector<std::string>{"enemy_b"});
  EXPECT_EQ(sig.count(said(SGN_WAVE_NOTIFICATION, "icon enemy_not_built")), 0);
  EXPECT_TRUE(store().seen["enemy_not_built"].is_nil());
  EXPECT_TRUE(store().seen["enemy_b"].truthy());
}

// A row that sends no enemy (a carrier of the creeps, as the sea's whale) announces nothing.
TEST_P(WaveSpawnTest, ARowOfNoEnemyIsNotAnnounced) {
  Signals sig(SGN_WAVE_NOTIFICATION);
  battle.store->seen = Value();
  start(R"({ cash = 1, groups = { { interval = 1, waves = { { delay = 0, path_index = 1,
    spawns = { { creep = "decal_prop", max = 1 }, { creep = "enemy_b", max = 1 } } } } } } })");
  call();
  EXPECT_EQ(sig.count(said(SGN_WAVE_NOTIFICATION, "icon decal_prop false")), 0);
  EXPECT_EQ(sig.count(said(SGN_WAVE_NOTIFICATION, "icon enemy_b false")), 1);
  EXPECT_TRUE(store().seen["decal_prop"].is_nil());
}

TEST_P(WaveSpawnTest, RowsWaitTheirIntervalsAndPauseRowsOnlyWait) {
  Signals sig(SGN_NEXT_WAVE_SENT);
  start(R"({ cash = 1, groups = {
    { interval = 1, waves = { { delay = 0, path_index = 1, spawns = {
      { creep = "enemy_a", max = 3, interval = 30, interval_next = 60 },
      { creep = "enemy_b", max = 0, interval = 90, interval_next = 15, on_end_signal = "hide_whale_1" },
      { creep = "enemy_b", max = 2, interval = 0, interval_next = 300 } } } } },
    { interval = 30, waves = { { delay = 45, path_index = 2, spawns = {
      { creep = "enemy_a", max = 1 } } } } } } })");
  call();
  const double sent = store().tick_ts;
  // When each creep was queued, after the group was sent.
  std::vector<double> at;
  size_t seen = 0;
  std::optional<double> signal_at;
  while (!store().waves_finished) {
    std::vector<EntityPtr> now = creeps();
    for (; seen < now.size(); ++seen) at.push_back(store().tick_ts - sent);
    if (!signal_at && store().wave_signals.count("hide_whale_1"))
      signal_at = store().tick_ts - sent;
    battle.tick();
    ASSERT_LT(store().tick_ts, 60);
  }
  ASSERT_EQ(at.size(), 6u);
  // 1, 2, 3 s; then 2 s of interval_next, the 3 s pause, 0.5 s; two at once. Each wait ends on
  // the first tick at or after its end.
  // Each wait may end up to a tick late, and the next starts from there.
  const double expected[] = {1, 2, 3, 8.5, 8.5, 0};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(at[i], expected[i], tick() * 6) << i;
  ASSERT_TRUE(signal_at);
  EXPECT_NEAR(*signal_at, 8, tick() * 5);
  // The last row's interval_next is not waited: the first group ends right after its creeps,
  // the second group comes 1 s later and its record waits its 1.5 s delay.
  EXPECT_NEAR(at[5], 8.5 + 1 + 1.5, tick() * 9);
  EXPECT_NEAR(store().last_wave_ts - sent, at[5] + tick(), tick() * 1.01);
}

// Waits that end at once are looped over, not awaited one inside the other: the stack stays
// flat however many creeps come at interval 0 (this overflowed under the sanitizer build).
TEST_P(WaveSpawnTest, TwentyThousandCreepsAtIntervalZeroComeInOneTick) {
  start(R"({ cash = 1, groups = { { interval = 1, waves = { { delay = 0, path_index = 1,
    spawns = { { creep = "enemy_a", max = 10000, interval = 0 },
               { creep = "enemy_b", max = 0, interval = 0, interval_next = 0 },
               { creep = "enemy_b", max = 10000, interval = -5 } } } } } } })");
  call();
  EXPECT_EQ(creeps().size(), 20000u);
  battle.tick();
  EXPECT_TRUE(store().waves_finished);
}

TEST_P(WaveSpawnTest, CreepsStartOnTheRecordsPath) {
  start(R"({ cash = 1, groups = { { interval = 1, waves = {
    { delay = 0, path_index = 2, spawns = { { creep = "enemy_a", max = 30, fixed_sub_path = 1, path = 3,
      spawn_data = { water_ignore_pi = 2 } } } },
    { delay = 0, path_index = 1, spawns = { { creep = "enemy_b", max = 60, fixed_sub_path = 0, path = 3 } } } } } } })");
  call();
  std::set<int> spread;
  Value shared;
  for (const EntityPtr& e : creeps()) {
    if (e->template_name == "enemy_a") {
      EXPECT_EQ(e->nav_path->pi, 2);
      EXPECT_EQ(e->nav_path->spi, 3);
      EXPECT_EQ(e->nav_path->ni, 5);
      // Every creep of the row shares the one record.
      if (shared.is_nil()) shared = e->spawn_data;
      EXPECT_TRUE(e->spawn_data == shared);
    } else {
      EXPECT_EQ(e->nav_path->pi, 1);
      EXPECT_EQ(e->nav_path->ni, 3);
      spread.insert(e->nav_path->spi);
    }
  }
  EXPECT_EQ(shared["water_ignore_pi"].as_number(), 2);
  EXPECT_EQ(spread, (std::set<int>{1, 2, 3}));
}

TEST_P(WaveSpawnTest, AMissingTemplateSkipsOnlyItsSpawn) {
  test_log::ExpectErrors expected({"entity_db.ERROR", "systems.ERROR"}, false);
  start(R"({ cash = 1, groups = { { interval = 1, waves = { { delay = 0, path_index = 1, spawns = {
    { creep = "enemy_gone", creep_aux = "enemy_a", max_same = 1, max = 3 },
    { creep = "enemy_b", max = 1 } } } } } } })");
  call();
  // The count does not advance for a skipped spawn, so the row never switches.
  EXPECT_EQ(creep_names(), (std::vector<std::string>{"enemy_b"}));
  EXPECT_NE(zcore::log::last_log_msgs().front().find("Entity template not found for enemy_gone."),
            std::string::npos);
}

TEST_P(WaveSpawnTest, GemCarriers) {
  fake.rules.gems_per_level = {25, 40};
  fake.rules.gems_factor_per_mode = {0.8, 0.5, 0.5};
  const std::string table = R"({ cash = 1, groups = { { interval = 1, waves = {
    { delay = 0, path_index = 1, spawns = { { creep = "enemy_a", max = 3 }, { creep = "enemy_b", max = 2 } } },
    { delay = 0, path_index = 2, spawns = { { creep = "enemy_a", max = 2 }, { creep = "enemy_b", max = 0 } } } } } } })";
  struct Case {
    int mode;
    int stage;
    int gems_per_wave;
  };
  // Stage 2: 40 x 0.5 / 2 records = 10 in heroic and iron; 40 x 0.8 / 2 = 16 in campaign.
  for (const Case& c : {Case{GAME_MODE_HEROIC, 2, 10}, Case{GAME_MODE_IRON, 2, 10},
                        Case{GAME_MODE_CAMPAIGN, 2, 16}, Case{GAME_MODE_CAMPAIGN, 1, 10}}) {
    SCOPED_TRACE(c.mode);
    for (int seed = 1; seed <= 20; ++seed) {
      zcore::random_seed(static_cast<uint64_t>(seed));
      battle.make_store().level_idx = c.stage;
      start(table, c.mode);
      EXPECT_EQ(store().gems_per_wave, c.gems_per_wave);
      call();
      std::vector<EntityPtr> all = creeps();
      ASSERT_EQ(all.size(), 7u);
      int carriers = 0;
      for (size_t i = 0; i < all.size(); ++i) {
        const int gems = all[i]->enemy->gems;
        if (gems == 0) continue;
        ++carriers;
        EXPECT_TRUE(gems == static_cast<int>(std::floor(c.gems_per_wave * 1.2)) ||
                    gems == static_cast<int>(std::floor(c.gems_per_wave * 0.8)))
            << gems;
        // Heroic and iron: the last creep of the last row; a record ending in a pause has none.
        if (c.mode != GAME_MODE_CAMPAIGN) {
          EXPECT_EQ(i, 4u);
        }
      }
      EXPECT_LE(carriers, 2);
      if (c.mode != GAME_MODE_CAMPAIGN) {
        EXPECT_EQ(carriers, 1);
      }
    }
  }
}

TEST_P(WaveSpawnTest, GemsPerWaveWithoutRecordsOrOutsideTheTableAreNone) {
  fake.rules.gems_per_level = {100};
  fake.rules.gems_factor_per_mode = {0.8, 0.48, 0.48};
  struct Case {
    int stage;
    const char* table;
  };
  const Case cases[] = {
      {1, "{ cash = 1, groups = {} }"},  // no records to share the gems over
      {1, "{ cash = 1, groups = { { interval = 1, waves = {} } } }"},
      {7,
       "{ cash = 1, groups = { { interval = 1, waves = { { delay = 0, path_index = 1, spawns "
       "= { { creep = \"enemy_a\", max = 1 } } } } } } }"},  // outside the gem table
      {0, "{ cash = 1, groups = {} }"},
  };
  for (const Case& c : cases) {
    battle.make_store().level_idx = c.stage;
    start(c.table);
    EXPECT_EQ(store().gems_per_wave, 0) << c.table;
  }
  EXPECT_EQ(fake.rules.gems_per_wave(1, GAME_MODE_CAMPAIGN, 3), 26);
  EXPECT_EQ(fake.rules.gems_per_wave(1, 9, 3), 0);
}

TEST_P(WaveSpawnTest, ExtraRecordsPlayWithTheirGroupAfterTheirDelay) {
  fake.rules.gems_per_level = {90};
  fake.rules.gems_factor_per_mode = {1, 1, 1};
  ASSERT_TRUE(wave_db.load_value(data(R"({ cash = 1, groups = {
    { interval = 1, waves = { { delay = 0, path_index = 1, spawns = { { creep = "enemy_a", max = 1 } } } } },
    { interval = 30, waves = { { delay = 0, path_index = 1, spawns = { { creep = "enemy_a", max = 1 } } } } } } })"),
                                 GAME_MODE_CAMPAIGN, "main table"));
  wave_db.add_waves_to_groups(data(R"({ [2] = { waves = {
    { delay = 60, path_index = 2, spawns = { { creep = "enemy_b", max = 1, path_index = 0 } } } } } })"));
  battle.start({"wave_spawn"});
  // Three records share the stage's gems.
  EXPECT_EQ(store().gems_per_wave, 30);
  call();
  ASSERT_TRUE(battle.tick_until([&] { return store().wave_group_number == 2; }));
  const double sent = store().tick_ts;
  EXPECT_EQ(creep_names(), (std::vector<std::string>{"enemy_a", "enemy_a"}));
  ASSERT_TRUE(battle.tick_until([&] { return creeps().size() == 3; }));
  EXPECT_NEAR(store().tick_ts - sent, 2, tick() * 1.01);
  EXPECT_EQ(creeps().back()->nav_path->pi, 2);
  EXPECT_EQ(store().current_wave_group->waves[1].group_idx, 2);
  // The group has finished spawning only when its extra record has.
  ASSERT_TRUE(battle.tick_until([&] { return store().waves_finished; }));
  EXPECT_GE(store().last_wave_ts - sent, 2);
}

TEST_P(WaveSpawnTest, AGroupWithoutRecordsStillEnds) {
  start("{ cash = 1, groups = { { interval = 1, waves = {} }, { interval = 30, waves = {} } } }");
  call();
  ASSERT_TRUE(battle.tick_until([&] { return store().waves_finished; }, 200));
  EXPECT_EQ(store().wave_group_number, 2);
}

TEST_P(WaveSpawnTest, TheDebugSkipKillsTheWaveAndSendsTheNextGroup) {
  start(R"({ cash = 1, groups = {
    { interval = 1, waves = { { delay = 0, path_index = 1, spawns = {
      { creep = "enemy_a", max = 1 }, { creep = "enemy_boss", max = 1 }, { creep = "enemy_a", max = 10, interval = 300 } } } } },
    { interval = 3000, waves = { { delay = 0, path_index = 1, spawns = { { creep = "enemy_b", max = 1 } } } } } } })");
  call();
  battle.tick();
  store().force_next_wave = true;
  battle.tick();
  EXPECT_EQ(store().wave_group_number, 2);  // sent in the same tick
  EXPECT_FALSE(store().force_next_wave);
  for (const EntityPtr& e : creeps()) {
    if (e->template_name == "enemy_a") {
      EXPECT_EQ(*e->health->hp, 0);
    }
    if (e->template_name == "enemy_boss") {
      EXPECT_NE(e->health->hp.value_or(1), 0);  // spared
    }
  }
  battle.run_until(store().tick_ts + 20);
  EXPECT_EQ(battle.inserted("enemy_a").size(), 1u);  // the dropped spawner sent no more
}

const char* const ENDLESS = R"({
  gold = 500, lifes = 7, nextWaveRewardMoneyMultiplier = 3.5,
  score = { scorePerWave = 100, scoreNextWaveMultiplier = 2, scoreEnemyMultiplier = 0.05 },
  chancesToUseNextDifficulty = { 0, 0, 0, 0, 0 },
  pathConfig = { { 0 } },
  difficulties = {
    { max_paths = 1, multiple_paths_chance = 0, multiple_paths_chance_increment = 0,
      waves = { { next_wave_interval = 600,
                  spawns = { { creep = "enemy_a", max_same = 0, cant = 1, cant_cicle = 0,
                               interval = 0, interval_next = 0, use_fixed_path = 0, path = 0 } } } },
      bossWaves = {} } },
  enemyProgression = { DEFAULT = { health = { cicle = 1, factor = 1.5, limit = 10 } } },
})";

TEST_P(WaveSpawnTest, EndlessGroupsScoreAndPayGems) {
  Signals sig(SGN_EARLY_WAVE_CALLED);
  start(ENDLESS, GAME_MODE_ENDLESS);
  EXPECT_EQ(store().wave_group_total, 0);
  EXPECT_EQ(store().gems_per_wave, 0);
  call();
  EXPECT_EQ(store().player_score, 0);
  for (int i = 2; i <= 5; ++i) {
    ASSERT_TRUE(battle.tick_until([&] { return store().wave_group_number == i; }));
  }
  // Groups 2 to 5 add (i - 1) x 100 and i - 1 gems, called early or not.
  EXPECT_EQ(store().player_score, 100 + 200 + 300 + 400);
  EXPECT_EQ(store().gems_collected, 1 + 2 + 3 + 4);
  EXPECT_FALSE(store().waves_finished);

  // Group 6 called with 15 s of its 20 left: 3.5 gold a second, and a score for the time.
  ASSERT_TRUE(battle.tick_until([&] { return !store().current_wave_group; }));
  battle.run_until(store().last_wave_ts + 5 - tick());
  const int score = store().player_score;
  call();
  EXPECT_EQ(store().wave_group_number, 6);
  EXPECT_EQ(store().early_wave_reward, 53);  // ceil(15 x 3.5)
  ASSERT_EQ(sig.args.size(), 1u);
  // 5 x 100 x 2 x 15/20 x 1 record = 750, then the group's own 500.
  EXPECT_EQ(sig.args[0][3].as_number(), 750);
  EXPECT_EQ(store().player_score, score + 750 + 500);
}

TEST_P(WaveSpawnTest, EndlessEnemiesAreScaledOnceForTheirGroup) {
  start(ENDLESS, GAME_MODE_ENDLESS);
  call();
  for (int i = 2; i <= 4; ++i) {
    ASSERT_TRUE(battle.tick_until([&] { return store().wave_group_number == i; }));
  }
  battle.tick();
  std::vector<EntityPtr> all = battle.inserted("enemy_a");
  ASSERT_FALSE(all.empty());
  EntityPtr e = all.back();
  EXPECT_TRUE(e->_entity_progression_done.value_or(false));
  const double hp_max = e->health->hp_max.value();
  // Leaving a tunnel: the same enemy inserted again keeps its numbers.
  simulation.queue_remove_entity(e);
  battle.tick();
  simulation.queue_insert_entity(e);
  battle.tick();
  EXPECT_EQ(e->health->hp_max.value(), hp_max);
  // Entities of other kinds are left alone.
  EntityPtr prop = battle.insert("decal_prop");
  battle.tick();
  EXPECT_FALSE(prop->_entity_progression_done);
}

INSTANTIATE_TEST_SUITE_P(TickLengths, WaveSpawnTest, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
