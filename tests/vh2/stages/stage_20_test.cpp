// Stage 20, the second halloween stage, as the battle screen starts and restarts it, at both
// tick lengths: its rules, iron's barracks and the moon's and spawner's rows by mode, the house
// paths closed to rally points and twisters, a horseman riding in from his point, calling up his
// escorts and leaving without paying, iron's four moons in group 1 and its harder horseman for
// that battle only, and a restart that sets the moon and the spawner afresh.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/moon_controller.h"
#include "all/entity_db.h"
#include "all/level_files.h"
#include "all/path_db.h"
#include "all/store.h"
#include "constants.h"
#include "tests/vh2/stages/halloween_fixture.h"
#include "vh2/scenery/scripts_points_spawner.h"
#include "vh2/upgrades.h"

namespace {

constexpr const char* HORSEMAN = "enemy_headless_horseman";
using stage_tests::ZOMBIE;

class Stage20 : public stage_tests::HalloweenStages {
 protected:
  Store& start_20(int mode) { return start_halloween("level20", mode); }
  // The horseman's throw {cooldown, max range} and the pumpkin's damage {min, max} as the
  // battle's templates have them.
  std::array<double, 4> horseman_template() {
    EntityPtr rider = entity_db.get_template(HORSEMAN);
    EntityPtr pumpkin = entity_db.get_template("headless_horseman_pumpkin");
    const Attack& a = rider->ranged->attacks.front();
    return {double(a.cooldown), a.max_range.value_or(0), double(pumpkin->bullet->damage_min),
            double(pumpkin->bullet->damage_max)};
  }
  void until(double from, double t) {
    while (store_->tick_ts - from < t) ticks(1);
  }
};

TEST_P(Stage20, EachModeSetsItsRulesBarracksMoonAndSpawner) {
  struct Case {
    int mode;
    std::vector<std::string> locked;
    std::string holder_11;
    std::vector<std::array<double, 3>> moon;
    std::vector<int> spawner_groups;
    std::array<double, 4> horseman;
  } cases[] = {
      {GAME_MODE_CAMPAIGN,
       {},
       "tower_holder",
       {{1, 3000, 15}, {4, 1250, 18}, {7, 1290, 40}, {10, 1500, 50}, {12, 840, 39},
        {14, 700, 40}, {15, 650, 33}},
       {1, 2, 3, 4, 6, 7, 9, 10, 12, 13, 14, 15},
       {4, 190, 50, 70}},
      {GAME_MODE_HEROIC,
       {},
       "tower_holder",
       {{1, 850, 15}, {4, 1800, 10}, {5, 2100, 10}},
       {1, 2, 3, 4, 5, 6},
       {4, 190, 50, 70}},
      {GAME_MODE_IRON,
       {"tower_build_engineer", "tower_build_mage"},
       "tower_barrack_2",
       {{1, 700, 15}, {1, 2700, 15}, {1, 4500, 15}, {1, 10600, 30}},
       {1},
       {3, 290, 100, 100}},
  };
  // Iron between the others: its template change stays in its own battle.
  for (int order : {0, 2, 1}) {
    const Case& c = cases[order];
    SCOPED_TRACE(c.mode);
    Store& s = start_20(c.mode);
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_HALLOWEEN);
    EXPECT_EQ(upgrades.max_level(), 5);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    EXPECT_EQ(s.level->locked_hero, false);
    std::map<std::string, EntityPtr> holders = by_holder();
    ASSERT_EQ(holders.size(), 13u);
    for (const auto& [id, e] : holders) {
      EXPECT_EQ(e->template_name, id == "11" ? c.holder_11 : "tower_holder") << id;
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(5), (NavMeshRow{12, 9, 2, 6}));
    EXPECT_EQ(s.level->nav_mesh->at(13), (NavMeshRow{12, 12, 6, std::nullopt}));
    // The house's paths take no rally point or twister anywhere; a power still lands there.
    for (int pi = 6; pi <= 9; ++pi) {
      SCOPED_TRACE(pi);
      EXPECT_TRUE(path_db.get_valid_nodes(pi, NF_RALLY).empty());
      EXPECT_TRUE(path_db.get_valid_nodes(pi, NF_TWISTER).empty());
      EXPECT_FALSE(path_db.get_valid_nodes(pi, NF_POWER_1).empty());
    }
    EXPECT_FALSE(path_db.get_valid_nodes(1, NF_RALLY).empty());
    EXPECT_EQ(of("decal_delayed_play").size(), 5u);
    EXPECT_EQ(of("decal_moon_activated").size(), 6u);
    ASSERT_TRUE(moon());
    EXPECT_NEAR(moon()->transit_time, 550.0 / 30, 1e-9);
    EXPECT_EQ(moon_rows(), c.moon);
    ASSERT_TRUE(spawner());
    const PointsSpawner& ps = *spawner()->get<PointsSpawner>();
    EXPECT_EQ(ps.spawner_points.value.length(), 21);
    std::vector<int> groups;
    ps.spawner_waves.value.as_table()->for_each(
        [&](const zcore::Value& k, const zcore::Value&) { groups.push_back(int(k.as_number())); });
    EXPECT_EQ(groups, c.spawner_groups);
    EXPECT_EQ(horseman_template(), c.horseman);
    TearDown();
  }
}

// Every point with a path finds a node of that path near its `to` on each sub-path; a ride
// (16 to 21) ends near a node of some path.
TEST_P(Stage20, EverySpawnPointFindsItsRoad) {
  start_20(GAME_MODE_CAMPAIGN);
  const PointsSpawner& ps = *spawner()->get<PointsSpawner>();
  for (int i = 1; i <= 21; ++i) {
    SCOPED_TRACE(i);
    const zcore::Value& p = ps.spawner_points.value[i];
    const double x = p["to"]["x"].as_number(), y = p["to"]["y"].as_number();
    std::vector<int> paths;
    if (p["path"].is_number()) paths.push_back(p["path"].int_or(0));
    EXPECT_EQ(paths.empty(), i >= 16);
    for (int spi = 1; spi <= 3; ++spi) {
      const auto nearest = path_db.nearest_nodes(x, y, paths.empty() ? nullptr : &paths, {spi});
      ASSERT_FALSE(nearest.empty());
      EXPECT_LT(nearest.front().dist, 40) << "sub-path " << spi;
    }
  }
}

// Campaign group 2's first horseman rides in from point 16 (28.3 s in), calls up four zombies
// on path 2 worth nothing 2 s after he rises, and leaves at the end of his 5 s without paying
// or costing a life.
TEST_P(Stage20, AHorsemanRidesInCallsHisEscortsAndLeavesWithoutPaying) {
  Store& s = start_20(GAME_MODE_CAMPAIGN);
  const double t0 = send_group(2);
  until(t0, 850.0 / 30 + 0.2);
  std::vector<EntityPtr> riders = of(HORSEMAN);
  ASSERT_EQ(riders.size(), 1u);
  const EntityPtr rider = riders.front();
  EXPECT_LT(std::hypot(rider->pos->x - 950, rider->pos->y - 391), 30);
  const int gold = s.player_gold, lives = s.lives;
  until(t0, 850.0 / 30 + 3.5);
  std::vector<EntityPtr> escorts = of(ZOMBIE);
  EXPECT_EQ(escorts.size(), 4u);
  for (const EntityPtr& z : escorts) {
    ASSERT_TRUE(z->nav_path && z->enemy);
    EXPECT_EQ(z->nav_path->pi, 2);
    EXPECT_EQ(z->enemy->gold, 0);
  }
  EXPECT_LT(std::hypot(rider->pos->x - 812, rider->pos->y - 391), 40);
  until(t0, 850.0 / 30 + 6.5);
  EXPECT_TRUE(of(HORSEMAN).empty());
  EXPECT_EQ(s.player_gold, gold);
  EXPECT_EQ(s.lives, lives);
}

// The horsemen at the edges of their rows: the 2 s one (campaign group 12) leaves as he arrives,
// his lifespan counted from his rise; one whose escort list counts 0 (iron's last) calls up
// nobody. Played through a list of the spawner's own, as the stage's would be.
TEST_P(Stage20, AShortLivedHorsemanLeavesAsHeArrivesAndAnEmptyListCallsNobody) {
  start_20(GAME_MODE_CAMPAIGN);
  PointsSpawner& ps = *spawner()->get<PointsSpawner>();
  level_files::ReadResult rows = level_files::read_text(
      R"(return {
        { 0, 0, 17, 1, 1, false, 0, 0, "enemy_headless_horseman", { lifespan = 2 } },
        { 0, 0, 16, 1, 1, false, 0, 0, "enemy_headless_horseman",
          { lifespan = 10, s_delay = 0.4, s_paths = { 2, 3 }, s_list = { { 0, "enemy_halloween_zombie" } } } },
      })",
      "rows");
  ASSERT_TRUE(rows.ok()) << rows.error;
  ps.spawner_waves.value.set("TEST", rows.value);
  ps.manual_wave = zcore::Value("TEST");
  const double t0 = now();
  const int gold = store_->player_gold;
  ASSERT_TRUE([&] {
    while (now() - t0 < 1 && of(HORSEMAN).size() < 2) ticks(1);
    return of(HORSEMAN).size() == 2;
  }());
  EntityPtr brief, stayer;
  for (const EntityPtr& h : of(HORSEMAN)) {
    (h->pos->x < 900 ? brief : stayer) = h;
  }
  ASSERT_TRUE(brief && stayer);
  // He rises (1 s) and rides from (812, 391) to the road near (560, 391), past his 2 s: he
  // sinks once there, and is gone when his sinking has played (1 s).
  double last_x = brief->pos->x, gone_at = -1;
  while (now() - t0 < 5 && gone_at < 0) {
    ticks(1);
    if (store_->entities.count(brief->id)) {
      last_x = brief->pos->x;
    } else {
      gone_at = now() - t0;
    }
  }
  EXPECT_LT(last_x, 600) << "he left before he arrived";
  EXPECT_GT(gone_at, 2);
  EXPECT_LT(gone_at, 4.5);
  EXPECT_EQ(store_->player_gold, gold);
  until(t0, 6);
  EXPECT_TRUE(store_->entities.count(stayer->id));
  EXPECT_TRUE(of(ZOMBIE).empty());
}

// Iron raises the moon in group 1 one row after the other: full 700, 2700 and 4500 frames in,
// for 15 s each.
TEST_P(Stage20, IronsMoonsComeOneAfterTheOtherInGroup1) {
  Store& s = start_20(GAME_MODE_IRON);
  const double t0 = send_group(1);
  for (double full : {700.0, 2700.0, 4500.0}) {
    SCOPED_TRACE(full);
    until(t0, full / 30 - 1);
    EXPECT_FALSE(moon()->moon_active);
    until(t0, full / 30 + 1);
    EXPECT_TRUE(moon()->moon_active);
    until(t0, full / 30 + 14);
    EXPECT_TRUE(moon()->moon_active);
    until(t0, full / 30 + 16);
    EXPECT_FALSE(moon()->moon_active);
  }
  (void)s;
}

TEST_P(Stage20, ARestartSetsTheMoonAndTheSpawnerAfresh) {
  Store& s = start_20(GAME_MODE_IRON);
  const EntityPtr old_moon = s.level->moon_controller;
  const EntityPtr old_spawner = spawner();
  game_->restart();
  ticks(2);
  EXPECT_EQ(of("moon_controller").size(), 1u);
  EXPECT_EQ(of("points_spawner").size(), 1u);
  EXPECT_NE(s.level->moon_controller, old_moon);
  EXPECT_NE(spawner(), old_spawner);
  EXPECT_EQ(moon_rows().size(), 4u);
  EXPECT_EQ(by_holder()["11"]->template_name, "tower_barrack_2");
  EXPECT_EQ(horseman_template(), (std::array<double, 4>{3, 290, 100, 100}));
  EXPECT_TRUE(path_db.get_valid_nodes(6, NF_RALLY).empty());
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage20, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
