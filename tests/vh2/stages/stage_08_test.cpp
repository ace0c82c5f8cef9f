// Stage 08, the jungle river, as the battle screen starts and restarts it, at both tick
// lengths: its rules and build sites by mode, the carnivorous plants waking on their groups,
// the river switched off with the bottle still drifting down it, the road out of the jungle
// whose first nodes take nothing, and a restart that lays everything afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/scenery/scripts_scenery.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

class Stage08 : public stage_tests::DesertStages {
 protected:
  Store& start_river(int mode) {
    Store& s = start("level08", mode);
    ticks(2);
    s.lives = 10000;
    return s;
  }
  // The plants by their number in the stage's table (their place), and whether each is awake.
  int plant_number(const EntityPtr& p) const {
    const Point spots[] = {{440, 588}, {558, 461}, {769, 586}, {575, 174}, {199, 200}};
    for (size_t i = 0; i < std::size(spots); ++i) {
      if (Point(p->pos->x, p->pos->y) == spots[i]) return static_cast<int>(i) + 1;
    }
    return 0;
  }
  static bool awake(const EntityPtr& p) {
    const Sprite* sp = utils::first_sprite(p.get());
    return sp && sp->name != "inactive";
  }
  // The plants in the order they woke, group by group from 1 to `last`.
  std::vector<std::pair<int, int>> wake_order(int last) {
    std::vector<std::pair<int, int>> woke;  // (group, plant)
    std::vector<EntityPtr> plants = of("carnivorous_plant");
    std::vector<bool> seen(plants.size(), false);
    for (int g = 1; g <= last; ++g) {
      store_->wave_group_number = g;
      ticks(3);
      for (size_t i = 0; i < plants.size(); ++i) {
        if (!seen[i] && awake(plants[i])) {
          seen[i] = true;
          woke.push_back({g, plant_number(plants[i])});
        }
      }
    }
    std::sort(woke.begin(), woke.end());
    return woke;
  }
};

TEST_P(Stage08, EachModeSetsItsRulesBuildSitesAndPlants) {
  const std::vector<std::string> every = {"1",  "2",  "3",  "4",  "5",  "6",  "7", "8",
                                          "9",  "10", "11", "12", "14", "15", "16"};
  struct Case {
    int mode;
    int cap;
    std::vector<std::string> locked;
    std::map<std::string, std::string> special;
    size_t plants;
  } cases[] = {
      {GAME_MODE_CAMPAIGN,
       5,
       {"tower_necromancer", "tower_mech"},
       {{"3", "tower_barrack_pirates_w_flamer"},
        {"2", "tower_holder_blocked_jungle"},
        {"10", "tower_holder_blocked_jungle"},
        {"14", "tower_holder_blocked_jungle"}},
       5},
      {GAME_MODE_HEROIC,
       3,
       {"tower_necromancer", "tower_mech"},
       {{"3", "tower_barrack_pirates_w_flamer"},
        {"2", "tower_holder_blocked_jungle"},
        {"10", "tower_holder_blocked_jungle"},
        {"14", "tower_holder_blocked_jungle"}},
       5},
      {GAME_MODE_IRON,
       3,
       {"tower_build_mage", "tower_necromancer", "tower_build_engineer", "tower_mech"},
       {{"1", "tower_holder_blocked_jungle"},
        {"2", "tower_holder_blocked_jungle"},
        {"3", "tower_holder_blocked_jungle"},
        {"10", "tower_holder_blocked_jungle"},
        {"11", "tower_holder_blocked_jungle"}},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start_river(c.mode);
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_JUNGLE);
    EXPECT_EQ(upgrades.max_level(), c.cap);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    EXPECT_EQ(s.level->locked_hero, false);
    EXPECT_EQ(s.level->locked_powers, std::vector<bool>{});
    EXPECT_FALSE(s.level->show_comic_idx);
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), every.size());
    for (const std::string& id : every) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(holders.count(id));
      auto it = c.special.find(id);
      EXPECT_EQ(holders[id]->template_name, it == c.special.end() ? "tower_holder" : it->second);
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(1), (NavMeshRow{14, 14, std::nullopt, 2}));
    EXPECT_EQ(s.level->nav_mesh->at(16),
              (NavMeshRow{std::nullopt, 4, std::nullopt, std::nullopt}));
    EXPECT_EQ(of("carnivorous_plant").size(), c.plants);
    EXPECT_EQ(of("decal_water_bottle").size(), 1u);
    EXPECT_EQ(of("decal_bouncing_bridge").size(), 1u);
    EXPECT_EQ(of("decal_piranha").size(), 8u);
    EXPECT_EQ(of("decal_crocodile").size(), 2u);
    EXPECT_EQ(of("decal_water_wave").size(), 4u);
    ASSERT_EQ(of("decal_predator").size(), 1u);
    const zcore::Value& flag = of("decal_predator").front()->click_play->achievement_flag.value;
    EXPECT_EQ(flag[1].string_or(""), "YOUAREONEUGLYMOTHERFUCKER");
    EXPECT_EQ(flag[2].number_or(0), 2);
    TearDown();
  }
}

TEST_P(Stage08, ThePlantsWakeOnTheirGroups) {
  struct Case {
    int mode;
    std::vector<std::pair<int, int>> woke;  // (group, plant)
  } cases[] = {
      {GAME_MODE_CAMPAIGN, {{2, 3}, {4, 4}, {6, 5}, {8, 2}, {10, 1}}},
      {GAME_MODE_HEROIC, {{1, 1}, {3, 3}, {5, 4}, {6, 2}, {6, 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    start_river(c.mode);
    ticks(5);
    for (const EntityPtr& p : of("carnivorous_plant")) EXPECT_FALSE(awake(p));
    EXPECT_EQ(wake_order(10), c.woke);
    // The mirrored ones face left, each bites at its spot.
    for (const EntityPtr& p : of("carnivorous_plant")) {
      const int n = plant_number(p);
      SCOPED_TRACE(n);
      EXPECT_EQ(utils::first_sprite(p.get())->flip_x, n == 3 || n == 4);
      ASSERT_TRUE(p->get<CarnivorousPlant>()->attack_pos);
    }
    TearDown();
  }
}

// In every mode: nodes 1 to 40 of path 3 and all of path 4 take nothing, yet the bottle drifts
// down the river.
TEST_P(Stage08, TheRiverAndTheJungleRoadsFirstNodesTakeNothingAndTheBottleDrifts) {
  for (int mode : {GAME_MODE_CAMPAIGN, GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    start_river(mode);
    EXPECT_FALSE(path_db.is_path_active(4));
    for (uint32_t flags : {NF_RALLY, NF_POWER_1, NF_TWISTER, NF_NO_EXIT, NF_ALL}) {
      SCOPED_TRACE(flags);
      for (int ni = 1; ni <= 40; ++ni) EXPECT_FALSE(path_db.is_node_valid(3, ni, flags)) << ni;
      EXPECT_TRUE(path_db.is_node_valid(3, 41, flags));
      EXPECT_TRUE(path_db.get_valid_nodes(4, flags).empty());
    }
    // A placement asked for beside the river or the jungle road's first stretch finds none.
    const Point river = path_db.node_pos(4, 1, 30);
    EXPECT_FALSE(path_db.valid_node_nearby(river.x, river.y)) << "the river";
    const Point first = path_db.node_pos(3, 1, 20);
    EXPECT_FALSE(path_db.valid_node_nearby(first.x, first.y)) << "path 3 node 20";
    // The bottle starts on the river's first node and drifts down it.
    const EntityPtr bottle = of("decal_water_bottle").front();
    ASSERT_TRUE(bottle->nav_path);
    EXPECT_EQ(bottle->nav_path->pi, 4);
    const Point start = path_db.node_pos(4, 1, 1);
    EXPECT_LT(std::hypot(bottle->pos->x - start.x, bottle->pos->y - start.y), 5);
    ticks(static_cast<int>(4 / TICK_LENGTH));
    EXPECT_EQ(bottle->nav_path->pi, 4);
    EXPECT_GT(bottle->nav_path->ni, 5);
    const Point on = path_db.node_pos(4, 1, bottle->nav_path->ni);
    EXPECT_LT(std::hypot(bottle->pos->x - on.x, bottle->pos->y - on.y), 15);
    TearDown();
  }
}

TEST_P(Stage08, ARestartLaysThePlantsAndTheRiverAfresh) {
  Store& s = start_river(GAME_MODE_CAMPAIGN);
  const size_t entities = s.entities.size();
  wake_order(4);
  const std::vector<EntityPtr> old = of("carnivorous_plant");
  game_->restart();
  ticks(2);
  s.lives = 10000;
  // Nothing of the last run was kept or doubled.
  EXPECT_EQ(s.entities.size(), entities);
  EXPECT_EQ(s.wave_group_number, 0);
  const std::vector<EntityPtr> fresh = of("carnivorous_plant");
  ASSERT_EQ(fresh.size(), 5u);
  for (const EntityPtr& p : fresh) {
    EXPECT_EQ(std::count(old.begin(), old.end(), p), 0) << "a plant of the last run";
    EXPECT_FALSE(awake(p));
  }
  // The ranges were laid once more, not twice: path 3 opens at node 41 as before.
  EXPECT_FALSE(path_db.is_node_valid(3, 40));
  EXPECT_TRUE(path_db.is_node_valid(3, 41));
  EXPECT_FALSE(path_db.is_path_active(4));
  EXPECT_EQ(of("decal_water_bottle").size(), 1u);
  EXPECT_EQ(wake_order(4), (std::vector<std::pair<int, int>>{{2, 3}, {4, 4}}));
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage08, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
