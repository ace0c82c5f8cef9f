#include "all/wave_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_files.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "tests/all/level_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using zcore::Value;

Value wave_data(const std::string& text) {
  level_files::ReadResult r = level_files::read_text(text, "inline");
  EXPECT_TRUE(r.ok()) << r.error;
  return r.value;
}

const char* const CAMPAIGN = R"(
return {
  cash = 300, lives = 20,
  groups = {
    { interval = 800, waves = {
        { delay = 0, path_index = 1, notification = "POWER_FIREBALL",
          spawns = {
            { creep = "enemy_a", creep_aux = "enemy_b", max_same = 2, max = 5, interval = 30,
              interval_next = 60, fixed_sub_path = 1, path = 3 },
            { creep = "enemy_a", max = 0, interval = 90, on_end_signal = "hide_whale_1" } } },
        { delay = 0, path_index = 2, some_flying = true, notification_second_level = "TIP_ARMOR",
          spawns = { { creep = "enemy_wasp", max = 3, interval = 20,
                       spawn_data = { water_ignore_pi = 2 } } } } } },
    { interval = 1200, waves = {
        { delay = 0, path_index = 1, spawns = { { creep = "enemy_a", max = 10 } } } } },
  }
})";

class WaveDbTest : public ::testing::Test {
 protected:
  void SetUp() override { wave_db.init(); }
  void TearDown() override { wave_db.init(); }
};

TEST_F(WaveDbTest, CampaignTable) {
  ASSERT_TRUE(wave_db.load_value(wave_data(CAMPAIGN), GAME_MODE_CAMPAIGN, "inline"));
  EXPECT_EQ(wave_db.initial_gold(), 300);
  EXPECT_FALSE(wave_db.initial_lives().has_value());  // the level system sets campaign lives
  EXPECT_EQ(wave_db.groups_count(), 2);
  EXPECT_EQ(wave_db.waves_count(), 3);
  EXPECT_TRUE(wave_db.has_group(2));
  EXPECT_FALSE(wave_db.has_group(3));
  EXPECT_FALSE(wave_db.has_group(0));
  WaveGroupPtr g = wave_db.get_group(1);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->interval, 800);
  ASSERT_EQ(g->waves.size(), 2u);
  const WaveRecord& w = g->waves[0];
  EXPECT_EQ(w.notification, "POWER_FIREBALL");
  EXPECT_FALSE(w.some_flying);
  ASSERT_EQ(w.spawns.size(), 2u);
  EXPECT_EQ(w.spawns[0].creep_aux, "enemy_b");
  EXPECT_EQ(w.spawns[0].max_same, 2);
  EXPECT_EQ(w.spawns[0].fixed_sub_path, 1);
  EXPECT_EQ(w.spawns[0].path, 3);
  EXPECT_EQ(w.spawns[1].max, 0);  // a pause row
  EXPECT_EQ(w.spawns[1].on_end_signal, "hide_whale_1");
  EXPECT_TRUE(g->waves[1].some_flying);
  EXPECT_EQ(g->waves[1].notification_second_level, "TIP_ARMOR");
  // Every creep of a row shares the row's one spawn_data record.
  const Value sd = g->waves[1].spawns[0].spawn_data;
  EXPECT_EQ(sd["water_ignore_pi"], Value(2));
  EXPECT_EQ(sd, wave_db.get_group(1)->waves[1].spawns[0].spawn_data);
  // A table without cash gives its gold.
  ASSERT_TRUE(wave_db.load_value(wave_data("return { gold = 520, lifes = 10, groups = {} }"),
                                 GAME_MODE_CAMPAIGN, "inline"));
  EXPECT_EQ(wave_db.initial_gold(), 520);
  EXPECT_EQ(wave_db.initial_lives(), 10);
}

TEST_F(WaveDbTest, BrokenRecordsAreRepairedOrDropped) {
  test_log::ExpectErrors expected({"wave_db.ERROR"});
  ASSERT_TRUE(wave_db.load_value(wave_data(R"({ cash = 1, groups = {
      { waves = { { path_index = 1, spawns = { { creep = "a", max = 1 } } },
                  { delay = 0, path_index = 1, spawns = {} },
                  { delay = 0, path_index = 1, spawns = { { max = 3 }, { creep = "b" } } } } },
      { waves = { } } } })"),
                                 GAME_MODE_HEROIC, "inline"));
  ASSERT_EQ(wave_db.groups_count(), 2);
  const auto& waves = wave_db.group(1)->waves;
  ASSERT_EQ(waves.size(), 2u);            // the record without rows is dropped
  EXPECT_EQ(waves[0].delay, 0);           // a missing delay starts at once
  ASSERT_EQ(waves[1].spawns.size(), 1u);  // the row without a creep is dropped
  EXPECT_EQ(waves[1].spawns[0].max, 0);   // a row without max spawns none
  EXPECT_EQ(wave_db.group(2)->interval, 0);
}

TEST_F(WaveDbTest, ExtraWaves) {
  test_log::FixtureGap gap({"wave_db.ERROR"});
  ASSERT_TRUE(wave_db.load_value(wave_data(CAMPAIGN), GAME_MODE_CAMPAIGN, "inline"));
  // Keyed by group number; a group the table lacks is made (with a warning).
  wave_db.add_waves_to_groups(wave_data(R"({
      [2] = { waves = { { delay = 960, path_index = 6, spawns = { { creep = "x", max = 2 } } } } },
      [4] = { waves = { { delay = 0, path_index = 7, spawns = { { creep = "y", max = 1 } } } } } })"));
  EXPECT_EQ(wave_db.groups_count(), 4);
  EXPECT_EQ(wave_db.waves_count(), 5);
  ASSERT_EQ(wave_db.group(2)->waves.size(), 2u);
  EXPECT_EQ(wave_db.group(2)->waves[1].delay, 960);
  EXPECT_EQ(wave_db.group(2)->waves[1].path_index, 6);
  EXPECT_TRUE(wave_db.group(3)->waves.empty());
  // A plain list names groups 1, 2, ... in order.
  wave_db.add_waves_to_groups(wave_data(
      R"({ { waves = { { delay = 0, path_index = 8, spawns = { { creep = "z", max = 1 } } } } } })"));
  EXPECT_EQ(wave_db.group(1)->waves.back().path_index, 8);
  // Without groups nothing is added.
  wave_db.init();
  wave_db.add_waves_to_groups(wave_data("{ { waves = {} } }"));
  EXPECT_EQ(wave_db.groups_count(), 0);
}

TEST_F(WaveDbTest, FilesAndFailures) {
  test_log::ExpectErrors expected({"data_reader.ERROR", "wave_db.ERROR"});
  LevelDirs dirs;
  dirs.write_level("s1_waves_heroic", CAMPAIGN);
  dirs.write_level("s1_waves_heroic_extra",
                   "return { [1] = { waves = { { delay = 10, path_index = 3, spawns = { { creep = "
                   "\"q\", max = 1 } } } } } }");
  ASSERT_TRUE(wave_db.load("s1", GAME_MODE_HEROIC));
  EXPECT_EQ(wave_db.waves_count(), 4);
  EXPECT_EQ(wave_db.group(1)->waves.back().path_index, 3);
  // A broken extra list is logged and skipped; the table itself stands.
  dirs.write_level("s1_waves_heroic_extra", "return { [1] = ");
  ASSERT_TRUE(wave_db.load("s1", GAME_MODE_HEROIC));
  EXPECT_EQ(wave_db.waves_count(), 3);
  // A table that cannot be read never leaves the previous stage's waves in place.
  dirs.write_level("s2_waves_campaign", "return { cash = 1, groups = { ");
  EXPECT_FALSE(wave_db.load("s2", GAME_MODE_CAMPAIGN));
  EXPECT_FALSE(wave_db.loaded());
  EXPECT_EQ(wave_db.groups_count(), 0);
  EXPECT_FALSE(wave_db.initial_gold().has_value());
  ASSERT_TRUE(wave_db.load("s1", GAME_MODE_HEROIC));
  EXPECT_FALSE(wave_db.load("missing", GAME_MODE_IRON));
  EXPECT_EQ(wave_db.groups_count(), 0);
}

// Generator data shaped like the first endless stage's: two steps, four path groups.
const char* const ENDLESS = R"(
return {
  gold = 520, lifes = 10, nextWaveRewardMoneyMultiplier = 3.5,
  score = { scorePerWave = 100, scoreNextWaveMultiplier = 1, scoreEnemyMultiplier = 0.05 },
  bossConfig = { powerConfig = { teleport = { duration = 6, durationIncrement = 0.15 } } },
  chancesToUseNextDifficulty = { 0, 0.1, 0.2, 0.3, 0.3 },
  pathConfig = { { 0, 1 }, { 2, 3 }, { 4, 5 }, { 6 } },
  difficulties = {
    { max_paths = 2, multiple_paths_chance = 5, multiple_paths_chance_increment = 6,
      bossConfig = { powerChance = 0, powerChanceIncrement = 0, powerCooldownMin = 10,
                     powerCooldownMax = 15, powerMultiChance = 0,
                     powerDistribution = { 0.4, 0.3, 0.3 } },
      waves = {
        { next_wave_interval = 600, spawns = { { creep = "enemy_a", max_same = 0, cant = 5,
            cant_cicle = 3, cant_increment = 2, interval = 30, interval_next = 0,
            use_fixed_path = 0, path = 0 } } },
        { next_wave_interval = 900, spawns = { { creep = "enemy_fly", cant = 2, cant_cicle = 0,
            interval = 20, interval_next = 0, use_fixed_path = 1, path = 2 } } },
        { next_wave_interval = 0, spawns = { { creep = "enemy_a", creep_aux = "enemy_b",
            max_same = 1, cant = 4, cant_cicle = 5, cant_increment = 1, interval = 10,
            interval_next = 30, use_fixed_path = 0, path = 1 } } } },
      bossWaves = {
        { next_wave_interval = 0, spawns = { { creep = "eb_boss", cant = 1, cant_cicle = 0,
            interval = 0, interval_next = 0, use_fixed_path = 1, path = 0 } } } } },
    { max_paths = 3, multiple_paths_chance = 100, multiple_paths_chance_increment = 0,
      bossConfig = { powerChance = 0.2, powerChanceIncrement = 0.05, powerCooldownMin = 5,
                     powerCooldownMax = 5, powerMultiChance = 0.5,
                     powerDistribution = { 1 }, powerConfig = { spawnLevelEggs = { minEnemiesPerEgg = 1 } } },
      waves = {
        { next_wave_interval = 0, spawns = { { creep = "enemy_c", cant = 7, cant_cicle = 0,
            interval = 0, interval_next = 0, use_fixed_path = 0, path = 0 } } } },
      bossWaves = {} } },
  enemyProgression = {
    DEFAULT = {
      gold = { base = 1, cicle = 1, factor = 0.975, limit = 0.4 },
      health = { cicle = 1, factor = 1.05, limit = 3 },
      megaHealth = { activeAfterWave = 50, cicle = 1, factor = 1.05 },
      armor = { cicle = 1, factor = 1 },
      magicArmor = { cicle = 1, factor = 1 },
      damage = { cicle = 1, factor = 1.04, limit = 3 } },
    enemy_anoobis = {
      gold = { factor = 1.035, limit = 2 },
      health = { cicle = 10, factor = 1, factor_steps = { 1, 1.5, 3, 4.5, 9.6, 14.4 } } },
    enemy_desert_raider = { armor = { factor = 1.025, limit_value = 0.7 } },
    enemy_munra = { healPoints = { cicle = 1, factor = 1.05, limit = 3 } } },
})";

TEST_F(WaveDbTest, EndlessRules) {
  const Value d = wave_data(ENDLESS);
  const Value step1 = d["difficulties"][1];
  // The slot chance: 0 for group 1, 17 % for group 2, 59 % for group 9.
  EXPECT_EQ(endless_rules::slot_chance(step1, 1), 0);
  EXPECT_DOUBLE_EQ(endless_rules::slot_chance(step1, 2), 0.17);
  EXPECT_DOUBLE_EQ(endless_rules::slot_chance(step1, 9), 0.59);
  // The next step's chance by cycle position: none at 1 to 6, then the list's entries,
  // halved for every earlier use.
  const Value chances = d["chancesToUseNextDifficulty"];
  const double expected[] = {0, 0, 0, 0, 0, 0, 0.1, 0.2, 0.3, 0.3};
  for (int c = 1; c <= 10; ++c) {
    EXPECT_DOUBLE_EQ(endless_rules::next_difficulty_chance(chances, c, 0), expected[c - 1]) << c;
  }
  EXPECT_DOUBLE_EQ(endless_rules::next_difficulty_chance(chances, 8, 1), 0.1);
  EXPECT_DOUBLE_EQ(endless_rules::next_difficulty_chance(chances, 9, 2), 0.075);
  // Spawn counts: cant 5, cant_cicle 3, cant_increment 2 at cycle position 7 is 9.
  const Value spawn = step1["waves"][1]["spawns"][1];
  EXPECT_EQ(endless_rules::spawn_count(spawn, 7), 9);
  EXPECT_EQ(endless_rules::spawn_count(spawn, 1), 5);
  EXPECT_EQ(endless_rules::spawn_count(spawn, 10), 11);
  EXPECT_EQ(endless_rules::spawn_count(step1["waves"][2]["spawns"][1], 10), 2);  // fixed count
  EXPECT_EQ(endless_rules::cycle_position(10), 10);
  EXPECT_EQ(endless_rules::cycle_position(11), 1);
  EXPECT_EQ(endless_rules::cycle_position(27), 7);
}

TEST_F(WaveDbTest, EndlessGroups) {
  zcore::random_seed(99);
  ASSERT_TRUE(wave_db.load_value(wave_data(ENDLESS), GAME_MODE_ENDLESS, "inline"));
  wave_db.template_is_flying = [](const std::string& t) { return t == "enemy_fly"; };
  EXPECT_EQ(wave_db.groups_count(), 0);
  EXPECT_EQ(wave_db.waves_count(), 0);
  EXPECT_TRUE(wave_db.has_group(1000));
  EXPECT_FALSE(wave_db.has_group(0));
  EXPECT_EQ(wave_db.initial_gold(), 520);
  EXPECT_EQ(wave_db.initial_lives(), 10);
  EXPECT_DOUBLE_EQ(wave_db.get_endless_early_wave_reward_factor(), 3.5);
  auto score = wave_db.get_endless_score_config();
  ASSERT_TRUE(score.has_value());
  EXPECT_EQ((*score)["scorePerWave"], Value(100));
  EXPECT_FALSE((*score) == wave_db.db["score"]);  // a copy

  std::set<const void*> drawn_in_cycle;
  for (int i = 1; i <= 20; ++i) {
    WaveGroupPtr g = wave_db.get_group(i);
    ASSERT_TRUE(g) << i;
    ASSERT_FALSE(g->waves.empty()) << i;
    // Group 1 always has one wave.
    if (i == 1) {
      EXPECT_EQ(g->waves.size(), 1u);
    }
    for (const WaveRecord& w : g->waves) {
      EXPECT_EQ(w.delay, 0);
      // Path numbers from 0 in the data, path indices from 1 in the group.
      EXPECT_GE(w.path_index, 1);
      EXPECT_LE(w.path_index, 7);
      for (const SpawnRow& r : w.spawns) {
        EXPECT_GE(*r.path, 1);
        if (r.creep == "enemy_fly") {
          EXPECT_TRUE(w.some_flying);
          EXPECT_EQ(r.fixed_sub_path, 1);
          EXPECT_EQ(*r.path, 3);
        }
      }
    }
    if (i == 10) {
      // The tenth group opens with the boss wave; the spawn counts use cycle position 10.
      ASSERT_GE(g->waves.size(), 1u);
      EXPECT_EQ(g->waves[0].spawns[0].creep, "eb_boss");
    }
    if (i > 10) {
      // The second step: three slots at a chance of 100 %, all from its one wave.
      EXPECT_EQ(g->waves.size(), 3u);
      EXPECT_EQ(g->waves[0].spawns[0].creep, "enemy_c");
      EXPECT_EQ(g->interval, 100);  // every chosen wave has next_wave_interval 0
    }
  }
  // The generator's memory lives in the loaded table: a load starts afresh.
  ASSERT_TRUE(wave_db.vars.has_value());
  EXPECT_EQ(wave_db.vars->dif_idx, 2);
  ASSERT_TRUE(wave_db.load_value(wave_data(ENDLESS), GAME_MODE_ENDLESS, "inline"));
  EXPECT_FALSE(wave_db.vars.has_value());
}

TEST_F(WaveDbTest, EndlessWavesDoNotRepeatBeforeThePoolIsDrawn) {
  // One slot per group, no next step: each run of three groups draws all three waves.
  Value d = wave_data(ENDLESS);
  d["difficulties"][1].set("max_paths", 1);
  d.set("chancesToUseNextDifficulty", Value::table());
  for (int seed = 1; seed <= 20; ++seed) {
    zcore::random_seed(static_cast<uint64_t>(seed));
    ASSERT_TRUE(wave_db.load_value(d, GAME_MODE_ENDLESS, "inline"));
    wave_db.template_is_flying = [](const std::string&) { return false; };
    std::vector<std::string> first;
    for (int i = 1; i <= 9; ++i) {
      WaveGroupPtr g = wave_db.get_group(i);
      ASSERT_EQ(g->waves.size(), 1u);
      const SpawnRow& r = g->waves[0].spawns[0];
      first.push_back(r.creep + (r.creep_aux ? *r.creep_aux : "") + std::to_string(r.interval));
    }
    for (int run = 0; run < 3; ++run) {
      std::set<std::string> kinds(first.begin() + run * 3, first.begin() + run * 3 + 3);
      EXPECT_EQ(kinds.size(), 3u) << "seed " << seed << " run " << run;
    }
  }
}

TEST_F(WaveDbTest, EndlessIntervalAndPathSlots) {
  Value d = wave_data(ENDLESS);
  // Every slot filled, more slots than path groups: later slots reuse the path order.
  d["difficulties"][1].set("max_paths", 6);
  d["difficulties"][1].set("multiple_paths_chance", 1000);
  zcore::random_seed(5);
  ASSERT_TRUE(wave_db.load_value(d, GAME_MODE_ENDLESS, "inline"));
  wave_db.template_is_flying = [](const std::string&) { return false; };
  wave_db.get_group(1);
  WaveGroupPtr g = wave_db.get_group(2);
  ASSERT_EQ(g->waves.size(), 6u);
  EXPECT_EQ(g->waves[4].path_index, g->waves[0].path_index);
  EXPECT_EQ(g->waves[5].path_index, g->waves[1].path_index);
  std::set<int> groups_used;
  for (int k = 0; k < 4; ++k) groups_used.insert((g->waves[k].path_index - 1) / 2);
  EXPECT_EQ(groups_used.size(), 4u);  // one path of each path group
  // Six slots draw all three waves of the pool: the interval is the largest of theirs.
  EXPECT_EQ(g->interval, 900);
}

TEST_F(WaveDbTest, EndlessBossConfig) {
  zcore::random_seed(11);
  ASSERT_TRUE(wave_db.load_value(wave_data(ENDLESS), GAME_MODE_ENDLESS, "inline"));
  for (int i : {1, 5, 10}) {
    auto b = wave_db.get_endless_boss_config(i);
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(b->chance, 0);  // step 1 never uses a power
    EXPECT_GE(b->cooldown, 10);
    EXPECT_LE(b->cooldown, 15);
    EXPECT_EQ(b->power_chances.length(), 3);
    EXPECT_EQ(b->powers_config["teleport"]["duration"], Value(6));
  }
  // Group 11: level 2 of step 2; group 35: level 4, the step capped at the last one but not
  // the level.
  auto b11 = wave_db.get_endless_boss_config(11);
  EXPECT_DOUBLE_EQ(b11->chance, 0.2 + 0.05 * 2);
  EXPECT_EQ(b11->cooldown, 5);
  EXPECT_DOUBLE_EQ(b11->multiple_attacks_chance, 0.5);
  EXPECT_EQ(b11->powers_config_dif["spawnLevelEggs"]["minEnemiesPerEgg"], Value(1));
  EXPECT_DOUBLE_EQ(wave_db.get_endless_boss_config(35)->chance, 0.2 + 0.05 * 4);
}

TEST_F(WaveDbTest, EndlessProgression) {
  test_log::FixtureGap gap({"wave_db.ERROR"});
  ASSERT_TRUE(wave_db.load_value(wave_data(ENDLESS), GAME_MODE_ENDLESS, "inline"));
  // A cycle that is no number steps nowhere: the first step, never a step read out of range.
  wave_db.db["enemyProgression"].set(
      "enemy_nan", wave_data("return { health = { cicle = 0/0, factor_steps = { 2, 3 } } }"));
  struct Case {
    const char* what;
    std::string tpl, key;
    int first_wave, wave;
    double raw, expected;
  };
  const Case cases[] = {
      // Bounty: 2.5 % less per group down to 40 %; 0.975^40 is about 0.36.
      {"gold at first sight", "enemy_x", "gold", 5, 5, 100, 100},
      {"gold after 10", "enemy_x", "gold", 5, 15, 100, 100 * std::pow(0.975, 10)},
      {"gold after 40", "enemy_x", "gold", 5, 45, 100, 40},
      // Hit points: 5 % more per group, at most three times.
      {"health after 10", "enemy_x", "health", 1, 11, 100, 100 * std::pow(1.05, 10)},
      {"health capped", "enemy_x", "health", 1, 61, 100, 300},
      // megaHealth counts from group 50 for every template.
      {"mega before 50", "enemy_x", "megaHealth", 30, 49, 1, 1},
      {"mega at 52", "enemy_x", "megaHealth", 30, 52, 1, std::pow(1.05, 2)},
      // A template's record laid over DEFAULT field by field: cicle 10 and steps.
      {"steps 0", "enemy_anoobis", "health", 3, 3, 100, 100},
      {"steps 10", "enemy_anoobis", "health", 3, 13, 100, 100},
      {"steps 11", "enemy_anoobis", "health", 3, 14, 100, 150},
      {"steps 51", "enemy_anoobis", "health", 3, 54, 100, 1440},
      {"steps beyond", "enemy_anoobis", "health", 3, 200, 100, 1440},
      // A factor above 1 on gold (capped at 2) grows; the entity step keeps the bounty.
      {"gold up", "enemy_anoobis", "gold", 3, 33, 10, 10 * 2},
      // limit_value caps the value.
      {"armor capped", "enemy_desert_raider", "armor", 1, 100, 0.5, 0.7},
      {"armor early", "enemy_desert_raider", "armor", 1, 2, 0.5, 0.5 * 1.025},
      // A dotted key names a record directly.
      {"dotted", "enemy_munra", "enemy_munra.healPoints", 1, 3, 10, 10 * 1.05 * 1.05},
      {"dotted missing", "enemy_munra", "enemy_munra.rangedDamage", 1, 3, 10, 10},
      {"steps of a cycle that is no number", "enemy_nan", "health", 1, 30, 100, 200},
  };
  for (const Case& c : cases) {
    wave_db.vars.reset();
    wave_db.prog_value(c.tpl, c.key, c.raw, c.first_wave);  // first sight
    EXPECT_NEAR(wave_db.prog_value(c.tpl, c.key, c.raw, c.wave), c.expected, 1e-9) << c.what;
  }
}

// Minimal templates of the entity model for the progression of whole entities.
void progression_templates(EntityDb& db) {
  auto e = db.register_t("enemy_x");
  db.add_comps(e, {"pos", "health", "enemy", "melee", "vis", "endless"});
  e->enemy->gold = 20;
  e->health->hp_max = 100;
  e->health->armor = 0.2;
  if (e->melee->attacks.empty()) e->melee->attacks.emplace_back();
  e->melee->attacks.front().damage_min = 10;
  e->melee->attacks.front().damage_max = 20;
  e->endless->factor_map =
      std::vector<EndlessFactor>{{"enemy_munra.healPoints", "health.hp_max", true}};
}

TEST_F(WaveDbTest, EntityProgression) {
  entity_db.load({{0, "test", progression_templates}});
  ASSERT_TRUE(wave_db.load_value(wave_data(ENDLESS), GAME_MODE_ENDLESS, "inline"));
  EntityPtr first = entity_db.create_entity("enemy_x");
  EXPECT_EQ(first->melee->attacks[0].damage_max.value(), 20);
  wave_db.set_entity_progression(*first, 10);  // first sight: unscaled but for factor_map
  EXPECT_EQ(first->enemy->gold, 20);
  EXPECT_EQ(first->health->hp_max.value(), 100);

  EntityPtr later = entity_db.create_entity("enemy_x");
  wave_db.set_entity_progression(*later, 20);
  EXPECT_EQ(later->enemy->gold, static_cast<int>(std::floor(20 * std::pow(0.975, 10) + 0.5)));
  const double hp = std::floor(100 * std::pow(1.05, 10) + 0.5);
  // Then the factor_map row: healPoints of the munra counted from the template's first group.
  const double mapped = std::floor(hp * std::pow(1.05, 10) + 0.5);
  EXPECT_EQ(later->health->hp_max.value(), mapped);
  EXPECT_DOUBLE_EQ(later->health->armor.value(), 0.2);
  EXPECT_EQ(later->melee->attacks[0].damage_max.value(), std::floor(20 * std::pow(1.04, 10) + 0.5));
  EXPECT_EQ(later->melee->attacks[0].damage_min.value(), std::floor(10 * std::pow(1.04, 10) + 0.5));
  entity_db.load({});
}

}  // namespace
