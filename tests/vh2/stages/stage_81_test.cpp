// The endless stages 81 and 82 played from their data files, at both tick lengths: every entity
// of the data enters (the boss, the build sites, the exits and entrances; no wave flag stays an
// entity), the hero stands at exit 1 whatever the order of the defend points, the stage's script
// holds the battle open after group 1, and a restart inserts the entities afresh with the
// generator's memory started again.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>

#include "all/game.h"
#include "all/path_db.h"
#include "all/store.h"
#include "all/wave_db.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/bosses/scripts_alien_mother.h"

namespace stage_tests {
namespace {

using EndlessStages = DesertStages;

TEST_P(EndlessStages, PlayFromTheirDataAndARestartStartsThemAfresh) {
  const struct {
    const char* stage;
    const char* boss;
    size_t sites, paths;
    Point hero;
  } cases[] = {{"level81", "eb_xerxes", 24, 7, {545, 54}},
               {"level82", "eb_alien", 20, 14, {43, 336}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    Store& s = start(c.stage, GAME_MODE_ENDLESS);
    ticks(2);
    ASSERT_EQ(of(c.boss).size(), 1u);
    EXPECT_EQ(of("tower_holder").size(), c.sites);
    EXPECT_TRUE(of("editor_wave_flag").empty());
    EXPECT_EQ(s.level->locations.exits.size(), 3u);
    EXPECT_EQ(s.level->locations.entrances.size(), c.paths);
    ASSERT_EQ(of("hero_alric").size(), 1u);
    EXPECT_NEAR(of("hero_alric").front()->pos->x, c.hero.x, 1);
    EXPECT_NEAR(of("hero_alric").front()->pos->y, c.hero.y, 1);
    // Group 1 waits for the player; once it is out the stage never ends the battle.
    EXPECT_EQ(s.wave_group_number, 0);
    s.send_next_wave = true;
    ticks(3);
    EXPECT_EQ(s.wave_group_number, 1);
    end_waves();
    ticks(30);
    EXPECT_FALSE(s.level->run_complete);
    EXPECT_FALSE(s.game_outcome);
    const size_t entities = s.entities.size();
    const EntityPtr boss = of(c.boss).front();
    game_->restart();
    ticks(2);
    ASSERT_EQ(of(c.boss).size(), 1u);
    EXPECT_NE(of(c.boss).front(), boss);  // a new boss, its script started again
    EXPECT_EQ(of("tower_holder").size(), c.sites);
    EXPECT_EQ(s.level->locations.entrances.size(), c.paths);
    EXPECT_EQ(s.wave_group_number, 0);
    EXPECT_LE(s.entities.size(), entities);
    ASSERT_TRUE(wave_db.get_endless_group(1));
    stop();
  }
}

// The alien mother's breeders step from each egg of a clutch onto their sub-path's first node
// and walk the road from there: every egg lies beside that node, none across the field.
TEST_P(EndlessStages, StageEightyTwoBreederPathsStartAtTheirEggSites) {
  start("level82", GAME_MODE_ENDLESS);
  ticks(2);
  ASSERT_EQ(of("eb_alien").size(), 1u);
  const AlienMother& m = *of("eb_alien").front()->get<AlienMother>();
  const struct {
    int pi;
    Point centre;
  } sites[] = {{10, {442, 472}}, {11, {573, 302}}, {12, {355, 120}}};
  ASSERT_EQ(m.site_paths.size(), std::size(sites));
  ASSERT_EQ(m.site_points.size(), 3 * std::size(sites));
  for (size_t s = 0; s < std::size(sites); ++s) {
    SCOPED_TRACE(sites[s].pi);
    EXPECT_EQ(m.site_paths[s], sites[s].pi);
    // The road's middle starts at the clutch's first egg, within a step.
    const Point start = path_db.node_pos(sites[s].pi, 1, 1);
    EXPECT_NEAR(start.x, sites[s].centre.x, 25);
    EXPECT_NEAR(start.y, sites[s].centre.y, 25);
    // Each egg lies within a road's width and a half of its own sub-path's start.
    for (int k = 1; k <= 3; ++k) {
      SCOPED_TRACE(k);
      const Point egg = m.site_points[3 * s + static_cast<size_t>(k) - 1];
      const Point node = path_db.node_pos(sites[s].pi, k, 1);
      EXPECT_LT(std::hypot(node.x - egg.x, node.y - egg.y), 60.0);
    }
  }
  stop();
}

INSTANTIATE_TEST_SUITE_P(TickLengths, EndlessStages, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
}  // namespace stage_tests
