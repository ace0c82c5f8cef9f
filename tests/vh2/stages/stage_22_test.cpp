// Stage 22, the last underground stage, as the battle screen starts it, at both tick lengths:
// its rules and the dwarf barracks by mode, the dwarves' own site, the burners, gate and
// reptile, twisters kept off the first 60 nodes of path 5, and the campaign's victory 3 s
// after the last enemy where heroic's comes at once.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

using stage_tests::EPS;

class Stage22 : public stage_tests::DesertStages {
 protected:
  int burners() const {
    int n = 0;
    for (const auto& [id, e] : store_->entities) {
      const Sprite* s = utils::first_sprite(e.get());
      if (e->template_name == "decal" && s && s->name.str() == "underground_burner") ++n;
    }
    return n;
  }
};

TEST_P(Stage22, EachModeSetsItsRulesBarracksAndPieces) {
  for (int mode : {GAME_MODE_CAMPAIGN, GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    Store& s = start("level22", mode);
    ticks(2);
    const bool iron = mode == GAME_MODE_IRON;
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_UNDERGROUND);
    EXPECT_EQ(upgrades.max_level(), 5);
    EXPECT_EQ(s.level->show_comic_idx, 9);
    const std::vector<std::string> locked =
        iron ? std::vector<std::string>{"tower_build_mage", "tower_build_barrack"}
             : std::vector<std::string>{};
    EXPECT_EQ(s.level->locked_towers, locked);
    const std::set<std::string> barracks =
        iron ? std::set<std::string>{"4", "6", "12"} : std::set<std::string>{"16"};
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 14u);
    for (const auto& [id, e] : holders) {
      SCOPED_TRACE(id);
      EXPECT_EQ(e->template_name, barracks.count(id) ? "tower_barrack_dwarf" : "tower_holder");
    }
    for (const StageHolder& h : s.level->locations.holders) {
      EXPECT_EQ(h.type, h.id == "16" ? "dwarfs" : "default") << h.id;
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(16), (NavMeshRow{7, 13, 8, 8}));
    EXPECT_EQ(s.level->nav_mesh->at(6), (NavMeshRow{std::nullopt, 5, 13, 7}));
    // Twisters pick none of path 5's first 60 nodes; other queries may.
    EXPECT_FALSE(path_db.is_node_valid(5, 60, NF_TWISTER));
    EXPECT_TRUE(path_db.is_node_valid(5, 60, NF_RALLY));
    EXPECT_TRUE(path_db.is_node_valid(5, 61, NF_TWISTER));
    EXPECT_EQ(burners(), 9);
    ASSERT_EQ(of("decal_moria_gate").size(), 1u);
    EXPECT_EQ(*of("decal_moria_gate").front()->pos, (Point{902, 192}));
    ASSERT_EQ(of("decal_stage22_reptile").size(), 1u);
    EXPECT_EQ(*of("decal_stage22_reptile").front()->pos, (Point{914, 645}));
    EXPECT_EQ(of("background_sounds_underground").size(), 1u);
    stop();
  }
}

// The waves beaten: the campaign's victory 3 s later, heroic's at once.
TEST_P(Stage22, TheCampaignWinsThreeSecondsAfterTheLastEnemy) {
  for (int mode : {GAME_MODE_CAMPAIGN, GAME_MODE_HEROIC}) {
    SCOPED_TRACE(mode);
    start("level22", mode);
    ticks(2);
    store_->lives = 10000;
    send_group(1);
    ticks(2);
    watch_victory();
    end_waves();
    const double over = now();
    const double end = now() + 5;
    while (now() < end && victory_at_ < 0) ticks(1);
    ASSERT_GE(victory_at_, 0);
    EXPECT_NEAR(victory_at_ - over, mode == GAME_MODE_CAMPAIGN ? 3 : 0, 2 * TICK_LENGTH + EPS);
    stop();
  }
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage22, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
