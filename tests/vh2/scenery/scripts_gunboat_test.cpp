// The pirate gunboat sailing the straight test road at both tick lengths, with this game's
// templates and animation table: its stops and volleys as the stage gives them (or the default
// plan), its aim at soldiers or at random land spots, its death in a volley and its stats.
#include "vh2/scenery/scripts_gunboat.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/path_db.h"
#include "all/utils_unit.h"
#include "tests/all/log_capture.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "vh2/game_scripts.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;

class GunboatTest : public enemy_test::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    // A road of 90 nodes, 10 px apart.
    battle_test::load_paths({battle_test::straight_path(0, 100, 90)});
  }
  // A gunboat from node `ni` with the stage's stops (none: the default plan).
  static EntityPtr boat(Battle& b, int ni, const std::string& stops = "") {
    return add(b, "enemy_gunboat",
               "{nav_path = {ni = " + std::to_string(ni) + "}" +
                   (stops.empty() ? "" : ", gunboat = " + stops) + "}");
  }
  // Every bomb made while the battle runs `seconds`: its aim, by the boat's node when made.
  struct Shot {
    int ni;
    Point to;
  };
  static std::vector<Shot> shots(Battle& b, const EntityPtr& g, double seconds) {
    std::map<int, Shot> seen;
    run(b, seconds, [&] {
      for (const EntityPtr& e : all_of(b, "bomb_gunboat")) {
        if (!seen.count(e->id)) seen[e->id] = {g->nav_path->ni, e->bullet->to.value_or(Point{})};
      }
    });
    std::vector<Shot> out;
    for (const auto& [id, s] : seen) out.push_back(s);
    return out;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, GunboatTest, ::testing::Values(1.0 / 30, 1.0 / 60));

// Without the stage's stops: two bombs at each of nodes 32, 52 and 72, said once; every bomb at
// the soldier on the field.
TEST_P(GunboatTest, WithoutStopsItFiresTwoBombsAtNodes32_52And72AtTheSoldier) {
  Battle b = battle();
  EntityPtr soldier = add(b, "test_soldier", "{pos = v(400, 200)}");
  soldier->health->hp_max = 1e9;
  soldier->health->hp = 1e9;
  LogCapture logs(game_scripts::logger());
  EntityPtr g = boat(b, 30);
  EXPECT_EQ(logs.count("Loading default shots for gunboat", "WARNING"), 1u);
  const std::vector<Shot> made = shots(b, g, 40);
  ASSERT_EQ(made.size(), 6u);
  const std::vector<int> at{33, 33, 53, 53, 73, 73};
  for (size_t k = 0; k < made.size(); ++k) {
    EXPECT_EQ(made[k].ni, at[k]) << k;
    EXPECT_EQ(made[k].to, v(400, 200)) << k;
  }
  EXPECT_GT(g->nav_path->ni, 73) << "it sails on after its last stop";
}

// Stops paired with their counts by position: a 0 passes without a pause, a stop beyond the
// counts fires nothing and is said once, as an error of the stage's data.
TEST_P(GunboatTest, AStopWithoutBombsOrWithoutACountFiresNothing) {
  Battle b = battle();
  LogCapture logs(game_scripts::logger());
  EntityPtr g = boat(b, 30, "{stop_at_nodes = {32, 40, 48}, shots_at_node = {0, 3}}");
  EXPECT_EQ(logs.count("3 stops but 2 shot counts", "ERROR"), 1u);
  std::map<int, int> bombs_at;
  std::map<int, bool> seen;
  run(b, 20, [&] {
    for (const EntityPtr& e : all_of(b, "bomb_gunboat")) {
      if (!seen[e->id]) {
        seen[e->id] = true;
        ++bombs_at[g->nav_path->ni];
      }
    }
  });
  EXPECT_EQ(bombs_at, (std::map<int, int>{{41, 3}}));
  EXPECT_GT(g->nav_path->ni, 49);
  EXPECT_EQ(logs.count("shot counts", "ERROR"), 1u) << "said once";
}

// With nobody to aim at, a bomb falls on a land node at least 10 nodes inside the path; with
// no land at all the cannon still fires its animations but no bomb.
TEST_P(GunboatTest, WithNoSoldierItShellsRandomLandSpotsOfThePathsOrNothing) {
  {
    Battle b = battle();
    EntityPtr g = boat(b, 30, "{stop_at_nodes = {32}, shots_at_node = {6}}");
    const std::vector<Shot> made = shots(b, g, 12);
    ASSERT_EQ(made.size(), 6u);
    for (const Shot& s : made) {
      EXPECT_TRUE(s.to.y == 80 || s.to.y == 100 || s.to.y == 120) << "on one of its sub-paths";
      EXPECT_GE(s.to.x, 90) << "node 10 or later";
      EXPECT_LE(s.to.x, 800) << "10 nodes before the end or earlier";
    }
  }
  battle_test::fill_cells(1, 64, 1, 32, TERRAIN_WATER);
  Battle b = battle();
  EntityPtr g = boat(b, 30, "{stop_at_nodes = {32}, shots_at_node = {2}}");
  bool loop_played = false;
  int made = 0;
  run(b, 8, [&] {
    loop_played = loop_played || g->render->sprites[0].name.str() == "fire_loop";
    made += static_cast<int>(all_of(b, "bomb_gunboat").size());
  });
  EXPECT_TRUE(loop_played);
  EXPECT_EQ(made, 0);
}

// Killed in a volley it fires no more: the bombs in the air still land; its stats show its bomb.
TEST_P(GunboatTest, KilledInAVolleyItFiresNoMoreAndItsInfoShowsItsBomb) {
  Battle b = battle();
  EntityPtr soldier = add(b, "test_soldier", "{pos = v(400, 200)}");
  soldier->health->hp_max = 1e9;
  soldier->health->hp = 1e9;
  EntityPtr g = boat(b, 30, "{stop_at_nodes = {32}, shots_at_node = {10}}");
  const Stats info = scripts::enemy_gunboat::get_info(g.get());
  EXPECT_EQ(info.damage_min, std::optional<double>(80));
  EXPECT_EQ(info.damage_max, std::optional<double>(120));
  EXPECT_EQ(info.lives, std::optional<double>(0));
  std::map<int, bool> seen;
  run(b, 15, [&] {
    for (const EntityPtr& e : all_of(b, "bomb_gunboat")) seen[e->id] = true;
    if (seen.size() == 2 && !utils::is_dead(g)) hit(b, *g, DAMAGE_TRUE);
  });
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(utils::is_dead(g));
  EXPECT_LT(soldier->health->hp.value_or(0), 1e9) << "the bombs in the air landed";
}

// A bomb lands after its flight near its aim point: 80 to 120 to each non-enemy inside its
// 51.2 px, nothing outside; enemies are never hurt.
TEST_P(GunboatTest, ItsBombHurtsEveryNonEnemyInItsRadiusFallingOffFromTheCentre) {
  Battle b = battle();
  EntityPtr centre = add(b, "test_soldier", "{pos = v(300, 200)}");
  EntityPtr near = add(b, "test_hero", "{pos = v(325, 200)}");
  EntityPtr outside = add(b, "test_soldier", "{pos = v(360, 200)}");
  EntityPtr enemy = add(b, "enemy_gunboat", "{nav_path = {ni = 1}}");
  enemy->motion->max_speed = 0;
  *enemy->pos = v(300, 200);
  for (const EntityPtr& e : {centre, near, outside}) {
    e->health->hp_max = 1000;
    e->health->hp = 1000;
  }
  EntityPtr bomb = battle_test::make("bomb_gunboat");
  bomb->bullet->from = v(100, 100);
  bomb->bullet->to = v(300, 200);
  *bomb->pos = v(100, 100);
  b.insert(bomb);
  run(b, 4);
  EXPECT_FALSE(b.has(bomb));
  for (const EntityPtr& e : {centre, near}) {
    const double lost = 1000 - e->health->hp.value_or(0);
    EXPECT_GE(lost, 80);
    EXPECT_LE(lost, 120);
  }
  EXPECT_EQ(outside->health->hp, std::optional<double>(1000));
  EXPECT_EQ(enemy->health->hp, std::optional<double>(1000));
}

}  // namespace
