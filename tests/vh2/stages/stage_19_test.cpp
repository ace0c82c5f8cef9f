// Stage 19, the first halloween stage, as the battle screen starts and restarts it, at both
// tick lengths: its rules and the mad doctor's towers by mode, the moon's rows and the risen
// dead's timetable read from the stage's spawner file, the dead rising at their points and
// walking onto their paths, spawns not yet due dropped at the next group, iron's one moon, and a
// restart that sets the moon and the spawner afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/moon_controller.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/store.h"
#include "constants.h"
#include "tests/vh2/stages/halloween_fixture.h"
#include "vh2/scenery/scripts_points_spawner.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

using stage_tests::ZOMBIE;

class Stage19 : public stage_tests::HalloweenStages {
 protected:
  Store& start_19(int mode) { return start_halloween("level19", mode); }
  // The timetable of one wave group's rows of the spawner, as the spawner expands it.
  std::vector<scripts::points_spawner::Spawn> timetable(int group) const {
    const PointsSpawner& ps = *spawner()->get<PointsSpawner>();
    return scripts::points_spawner::timetable(ps, ps.spawner_waves.value[group]);
  }
};

TEST_P(Stage19, EachModeSetsItsRulesTowersMoonAndSpawner) {
  struct Case {
    int mode;
    std::vector<std::string> locked;
    std::set<std::string> frankenstein;
    std::vector<std::array<double, 3>> moon;
    std::vector<int> spawner_groups;
  } cases[] = {
      {GAME_MODE_CAMPAIGN,
       {},
       {"15"},
       {{2, 580, 15}, {4, 580, 15}, {9, 680, 15}, {13, 980, 20}, {15, 980, 30}},
       {1, 2, 3, 4, 6, 10, 11, 12, 13, 15}},
      {GAME_MODE_HEROIC, {}, {"9"}, {{2, 1900, 30}, {3, 1300, 20}, {6, 3400, 7}}, {1, 3, 5, 6}},
      {GAME_MODE_IRON,
       {"tower_build_barrack", "tower_build_mage"},
       {"7", "9", "11"},
       {{1, 9300, 40}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start_19(c.mode);
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_HALLOWEEN);
    EXPECT_EQ(upgrades.max_level(), 5);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    EXPECT_EQ(s.level->locked_hero, false);
    EXPECT_EQ(s.level->locked_powers, std::vector<bool>{});
    EXPECT_EQ(s.level->show_comic_idx, 8);
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 15u);
    for (int i = 1; i <= 15; ++i) {
      const std::string id = std::to_string(i);
      SCOPED_TRACE(id);
      ASSERT_TRUE(holders.count(id));
      EXPECT_EQ(holders[id]->template_name,
                c.frankenstein.count(id) ? "tower_frankenstein" : "tower_holder");
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(1), (NavMeshRow{10, 12, std::nullopt, 2}));
    EXPECT_EQ(s.level->nav_mesh->at(15), (NavMeshRow{std::nullopt, 14, 8, 9}));
    EXPECT_EQ(of("decal").size() >= 5, true);
    ASSERT_TRUE(moon());
    EXPECT_NEAR(moon()->transit_time, 550.0 / 30, 1e-9);
    EXPECT_EQ(moon_rows(), c.moon);
    EXPECT_TRUE(moon()->moon_overlay && moon()->decal_moon_dark && moon()->decal_moon_light);
    EXPECT_FALSE(moon()->moon_active);
    ASSERT_TRUE(spawner());
    const PointsSpawner& ps = *spawner()->get<PointsSpawner>();
    EXPECT_EQ(ps.spawner_points.value.length(), 11);
    std::vector<int> groups;
    ps.spawner_waves.value.as_table()->for_each(
        [&](const zcore::Value& k, const zcore::Value&) { groups.push_back(int(k.as_number())); });
    EXPECT_EQ(groups, c.spawner_groups);
    TearDown();
  }
}

// Rows as the tables give them: group 15's first campaign row (eleven points, six steps, each
// at every point) makes 66 zombies, group 1's three zombies at point 1 or 2; every spawn finds a
// node of its point's path.
TEST_P(Stage19, TheSpawnerRowsMakeWhatTheTablesSay) {
  start_19(GAME_MODE_CAMPAIGN);
  const auto g15 = timetable(15);
  EXPECT_EQ(std::count_if(g15.begin(), g15.end(), [](const auto& sp) { return sp.row == 1; }),
            66);
  const auto g1 = timetable(1);
  ASSERT_EQ(g1.size(), 3u);
  for (const auto& sp : g1) {
    EXPECT_TRUE(sp.point == zcore::Value(1) || sp.point == zcore::Value(2)) << sp.point.describe();
    EXPECT_GE(sp.t, 6);
    EXPECT_GE(sp.subpath, 1);
    EXPECT_LE(sp.subpath, 3);
  }
  const PointsSpawner& ps = *spawner()->get<PointsSpawner>();
  for (int i = 1; i <= 11; ++i) {
    SCOPED_TRACE(i);
    const zcore::Value& p = ps.spawner_points.value[i];
    const int pi = int(p["path"].as_number());
    EXPECT_TRUE(pi == 1 || pi == 2 || pi == 4);
    const Point to(p["to"]["x"].as_number(), p["to"]["y"].as_number());
    for (int spi = 1; spi <= 3; ++spi) {
      const std::vector<int> paths = {pi};
      const auto nearest = path_db.nearest_nodes(to.x, to.y, &paths, {spi});
      ASSERT_FALSE(nearest.empty());
      EXPECT_LT(nearest.front().dist, 40) << "sub-path " << spi;
    }
  }
}

// The dead of group 1 rise at points 1 and 2 and walk onto path 1; those not yet risen when
// group 2 starts are dropped.
TEST_P(Stage19, TheDeadRiseAtTheirPointsAndTheRestGoWithTheirGroup) {
  Store& s = start_19(GAME_MODE_CAMPAIGN);
  s.wave_group_number = 1;
  ticks(static_cast<int>(7.2 / TICK_LENGTH));
  std::vector<EntityPtr> risen = of(ZOMBIE);
  ASSERT_GE(risen.size(), 1u);
  for (const EntityPtr& z : risen) {
    const bool near_1 = std::hypot(z->pos->x - 249, z->pos->y - 605) < 60;
    const bool near_2 = std::hypot(z->pos->x - 281, z->pos->y - 610) < 60;
    EXPECT_TRUE(near_1 || near_2) << z->pos->x << "," << z->pos->y;
    ASSERT_TRUE(z->nav_path);
    EXPECT_EQ(z->nav_path->pi, 1);
  }
  // Group 2 comes before the rest are due: no more zombies of group 1's row (group 2's first
  // row is due 20 s in).
  std::set<int> seen;
  for (const EntityPtr& z : risen) seen.insert(z->id);
  const size_t before = seen.size();
  s.wave_group_number = 2;
  for (int i = 0; i < static_cast<int>(12 / TICK_LENGTH); ++i) {
    ticks(1);
    for (const EntityPtr& z : of(ZOMBIE)) seen.insert(z->id);
  }
  EXPECT_EQ(seen.size(), before);
}

// Iron's one moon: full 9300 frames (310 s) into group 1, for 40 s; no spawner row makes
// anything meanwhile.
TEST_P(Stage19, IronsMoonIsFull310SecondsIntoGroup1For40Seconds) {
  Store& s = start_19(GAME_MODE_IRON);
  s.wave_group_number = 1;
  const double start = s.tick_ts;
  auto until = [&](double t) {
    while (s.tick_ts - start < t) ticks(1);
  };
  until(309);
  EXPECT_FALSE(moon()->moon_active);
  until(311);
  EXPECT_TRUE(moon()->moon_active);
  until(349);
  EXPECT_TRUE(moon()->moon_active);
  until(351);
  EXPECT_FALSE(moon()->moon_active);
  EXPECT_TRUE(of(ZOMBIE).empty());
  EXPECT_TRUE(of("enemy_ghoul").empty());
}

TEST_P(Stage19, ARestartSetsTheMoonAndTheSpawnerAfresh) {
  Store& s = start_19(GAME_MODE_IRON);
  const EntityPtr old_moon = s.level->moon_controller;
  const EntityPtr old_spawner = spawner();
  game_->restart();
  ticks(2);
  EXPECT_EQ(of("moon_controller").size(), 1u);
  EXPECT_EQ(of("points_spawner").size(), 1u);
  EXPECT_EQ(of("decal_moon_dark").size(), 1u);
  EXPECT_NE(s.level->moon_controller, old_moon);
  EXPECT_NE(spawner(), old_spawner);
  EXPECT_EQ(moon_rows(), (std::vector<std::array<double, 3>>{{1, 9300, 40}}));
  EXPECT_EQ(by_holder()["7"]->template_name, "tower_frankenstein");
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage19, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
