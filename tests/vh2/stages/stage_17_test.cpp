// Stage 17, the second beach of Saltmere, as the battle screen starts and restarts it, at both
// tick lengths: its rules, stage towers, heroes and decorations by mode, the whales' lanes
// hidden and on water, and the campaign's ship that blows up once the group number reaches 5
// (the test sends the groups), also when it jumps past 5 in one tick.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/grid_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

class Stage17 : public stage_tests::DesertStages {
 protected:
  // The decals showing a picture or animation by its name.
  std::vector<Sprite*> sprites_named(const std::string& name) const {
    std::vector<Sprite*> out;
    for (const auto& [id, e] : store_->entities) {
      Sprite* s = utils::first_sprite(*e);
      if (s && s->name.str() == name) out.push_back(s);
    }
    return out;
  }
  bool heard(const std::string& id) const {
    for (const sound::SoundRequest& r : sound_db.request_queue) {
      if (r.id == id) return true;
    }
    return false;
  }
};

TEST_P(Stage17, EachModeSetsItsRulesTowersHeroesAndDecorations) {
  struct Case {
    int mode;
    std::vector<std::string> locked;
    std::map<std::string, std::string> towers;
    bool ship_blows;
  } cases[] = {
      {GAME_MODE_CAMPAIGN, {}, {{"00", "tower_neptune_holder"}}, true},
      {GAME_MODE_HEROIC, {}, {{"00", "tower_neptune_holder"}}, false},
      {GAME_MODE_IRON,
       {"tower_build_archer", "tower_build_engineer"},
       {{"00", "tower_neptune"}, {"05", "tower_barrack_1"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start("level17", c.mode);
    ticks(2);
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_BEACH);
    EXPECT_EQ(upgrades.max_level(), 5);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    EXPECT_EQ(s.level->locked_hero, false);
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 12u);
    for (const auto& [id, e] : holders) {
      SCOPED_TRACE(id);
      auto want = c.towers.find(id);
      EXPECT_EQ(e->template_name, want == c.towers.end() ? "tower_holder" : want->second);
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(0), (NavMeshRow{7, 1, std::nullopt, 10}));
    EXPECT_EQ(s.level->nav_mesh->at(7), (NavMeshRow{5, 2, 0, 8}));
    // The player's hero and the stage's frigate on the open water.
    std::vector<EntityPtr> frigate = of("hero_steam_frigate");
    ASSERT_EQ(frigate.size(), 1u);
    EXPECT_EQ(*frigate[0]->pos, (Point{646, 421}));
    EXPECT_EQ(grid_db.cell_type(646, 421).value, TERRAIN_WATER);
    // The player's hero comes first, the frigate right after it.
    std::vector<EntityPtr> heroes;
    for (const auto& [id, e] : s.entities) {
      if (e->hero) heroes.push_back(e);
    }
    ASSERT_EQ(heroes.size(), 2u);
    EXPECT_NE(heroes[0]->template_name, "hero_steam_frigate");
    EXPECT_EQ(heroes[1], frigate[0]);
    // The whales' lanes: their first nodes hidden from every query, all on water.
    for (const auto& [pi, hidden] : std::map<int, int>{{5, 17}, {6, 11}, {7, 11}, {8, 11}, {9, 11}}) {
      SCOPED_TRACE(pi);
      EXPECT_FALSE(path_db.is_node_valid(pi, 1));
      EXPECT_FALSE(path_db.is_node_valid(pi, hidden));
      EXPECT_TRUE(path_db.is_node_valid(pi, hidden + 1));
      const Point p = path_db.node_pos(pi, 1, 1);
      EXPECT_EQ(grid_db.cell_type(p.x, p.y).value, TERRAIN_WATER);
    }
    EXPECT_TRUE(path_db.is_node_valid(1, 20));
    // The lanes land on the roads: 5 to 7 on path 1, 8 and 9 on path 2; the roads go on alone.
    for (const auto& [pi, into] : std::map<int, int>{{5, 1}, {6, 1}, {7, 1}, {8, 2}, {9, 2}}) {
      EXPECT_EQ(path_db.get_next_pi(pi), std::optional<int>(into)) << pi;
    }
    for (int pi = 1; pi <= 4; ++pi) EXPECT_FALSE(path_db.get_next_pi(pi)) << pi;
    EXPECT_EQ(of("decal_jumping_fish").size(), 9u);
    EXPECT_EQ(of("decal_water_wave_16").size(), 17u);
    // Each wave turned by minus its given degrees: the first stands at 70.
    for (const EntityPtr& w : of("decal_water_wave_16")) {
      if (*w->pos == Point{158, 634}) {
        EXPECT_NEAR(utils::first_sprite(*w)->r, -70 * M_PI / 180, 1e-9);
      }
    }
    EXPECT_EQ(of("decal_defense_flag_water").size(), 2u);
    EXPECT_EQ(sprites_named("decal_water_sparks_16_idle").size(), 28u);
    EXPECT_EQ(sprites_named("Stage17_lighthouse").size(), 1u);
    EXPECT_EQ(sprites_named("Stage17_boat_top_0001").size(), 1u);
    EXPECT_EQ(sprites_named("Stage17_boat_top_0002").size(), c.ship_blows ? 1u : 0u);
    EXPECT_EQ(sprites_named("Stage17_boat").size(), c.ship_blows ? 1u : 0u);
    stop();
  }
}

// Group numbers as the stage sees them tick by tick: the ship blows up on the tick the number
// reaches 5 or more, never before, and stays blown up on its last frame. A number that jumps
// past 5 between two resumes (groups 5 and 6 in one tick) still blows it up.
TEST_P(Stage17, TheCampaignShipBlowsUpOnceTheGroupNumberReachesFive) {
  const std::vector<std::vector<int>> cases = {{1, 2, 3, 4, 5}, {1, 5}, {1, 4, 6}};
  for (const std::vector<int>& groups : cases) {
    SCOPED_TRACE(groups.back());
    start("level17", GAME_MODE_CAMPAIGN);
    ticks(2);
    store_->lives = 10000;
    std::vector<Sprite*> cover = sprites_named("Stage17_boat_top_0002");
    std::vector<Sprite*> blown = sprites_named("Stage17_boat");
    ASSERT_EQ(cover.size(), 1u);
    ASSERT_EQ(blown.size(), 1u);
    EXPECT_TRUE(blown[0]->hidden);
    for (int g : groups) {
      sound_db.request_queue.clear();
      const double sent = send_group(g);
      ticks(2);
      const bool now_blown = g >= 5;
      EXPECT_EQ(cover[0]->hidden, now_blown) << g;
      EXPECT_EQ(blown[0]->hidden, !now_blown) << g;
      EXPECT_EQ(heard("SMBoatBreak"), now_blown) << g;
      if (now_blown) {
        EXPECT_NEAR(blown[0]->ts, sent, TICK_LENGTH + 1e-6);
      }
    }
    // The explosion's 26 frames (0.87 s) have played; it stays on the last.
    ticks(static_cast<int>(3 / TICK_LENGTH));
    EXPECT_FALSE(blown[0]->loop);
    EXPECT_FALSE(blown[0]->hidden);
    EXPECT_EQ(blown[0]->frame_idx, 26);
    stop();
  }
}

// Heroic and iron have no cover and no explosion; a restart lays the ship whole again.
TEST_P(Stage17, ARestartLaysTheShipWholeAgain) {
  start("level17", GAME_MODE_CAMPAIGN);
  ticks(2);
  send_group(1);
  ticks(2);
  send_group(5);
  ticks(3);
  ASSERT_EQ(sprites_named("Stage17_boat").size(), 1u);
  EXPECT_FALSE(sprites_named("Stage17_boat")[0]->hidden);
  game_->restart();
  ticks(2);
  ASSERT_EQ(sprites_named("Stage17_boat").size(), 1u);
  EXPECT_TRUE(sprites_named("Stage17_boat")[0]->hidden);
  EXPECT_FALSE(sprites_named("Stage17_boat_top_0002")[0]->hidden);
  EXPECT_EQ(of("hero_steam_frigate").size(), 1u);
  send_group(1);
  ticks(2);
  send_group(5);
  ticks(2);
  EXPECT_FALSE(sprites_named("Stage17_boat")[0]->hidden);
  EXPECT_TRUE(sprites_named("Stage17_boat_top_0002")[0]->hidden);
}

// A challenge that locks the hero leaves out both the player's and the stage's.
TEST_P(Stage17, AChallengeThatLocksTheHeroLeavesBothOut) {
  Store& s = start("level17", GAME_MODE_CAMPAIGN);
  s.level->locked_hero = true;
  ticks(3);
  for (const auto& [id, e] : s.entities) EXPECT_FALSE(e->hero) << e->template_name;
}

INSTANTIATE_TEST_SUITE_P(BothTicks, Stage17, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
