// The desert stages 01 and 02 as the battle screen starts and restarts them, with the game's
// own templates and stage files, at both tick lengths.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "all/tower_menus.h"
#include "constants.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

using stage_tests::DesertStages;

TEST_P(DesertStages, EachModeSetsItsRulesBeforeTheTemplatesArePatched) {
  struct Case {
    const char* stage;
    int mode;
    std::optional<int> cap;
    bool hero_locked;
    const char* locked;  // one of the locked towers
  } cases[] = {
      {"level01", GAME_MODE_CAMPAIGN, 5, false, "tower_archer_2"},
      {"level01", GAME_MODE_HEROIC, 1, true, "tower_mage_2"},
      {"level01", GAME_MODE_IRON, 1, true, "tower_build_archer"},
      {"level02", GAME_MODE_CAMPAIGN, 5, false, "tower_archer_3"},
      {"level02", GAME_MODE_HEROIC, 2, true, "tower_mage_3"},
      {"level02", GAME_MODE_IRON, 2, true, "tower_build_engineer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stage) + " mode " + std::to_string(c.mode));
    Store& s = start(c.stage, c.mode);
    const Stage& st = *s.level;
    // The patch ran with the stage's cap.
    EXPECT_EQ(upgrades.max_level(), c.cap);
    EXPECT_EQ(st.locked_hero.value_or(false), c.hero_locked);
    ASSERT_TRUE(st.locked_towers);
    EXPECT_NE(std::find(st.locked_towers->begin(), st.locked_towers->end(), c.locked),
              st.locked_towers->end());
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_DESERT);
    TearDown();
  }
}

TEST_P(DesertStages, Stage02HoldersByTheirZeroPaddedIds) {
  Store& s = start("level02", GAME_MODE_CAMPAIGN);
  ticks(1);
  std::map<std::string, EntityPtr> holders = by_holder();
  const bool guards = !pending_content::has("template", "tower_archer_hammerhold");
  EXPECT_EQ(holders.size(), guards ? 15u : 13u);
  for (const auto& [id, e] : holders) {
    SCOPED_TRACE(id);
    EXPECT_EQ(id.size(), 2u);  // "01" .. "15"
    const bool guard = id == "14" || id == "15";
    EXPECT_EQ(e->template_name, guard ? "tower_archer_hammerhold" : "tower_holder");
    ASSERT_TRUE(e->ui);
    EXPECT_EQ(e->ui->nav_mesh_id, zcore::Value(id));
  }
  // The mesh goes by number.
  ASSERT_TRUE(s.level->nav_mesh);
  EXPECT_EQ(s.level->nav_mesh->size(), 15u);
  EXPECT_EQ(s.level->nav_mesh->at(14), (NavMeshRow{4, 7, 3, 13}));
  EXPECT_EQ(s.level->nav_mesh->at(1), (NavMeshRow{2, 10, std::nullopt, std::nullopt}));
  // Holder "04" is stored at y 315 and stands at 319, its rally point at 278.
  ASSERT_TRUE(holders.count("04"));
  EXPECT_EQ(holders["04"]->pos->y, 319);
  EXPECT_EQ(holders["04"]->tower->default_rally_pos, (Point{781, 278}));
  if (guards) {
    // The guard towers have an empty menu: neither upgrade nor sale.
    const EntityPtr& g = holders["14"];
    const tower_menus::Entry* menu = tower_menus::reload().find(g->tower->type.value_or(""), 1);
    EXPECT_TRUE(!menu || menu->empty());
  }
}

TEST_P(DesertStages, HoldersAreRaisedByFourOncePerLoadAndARestartDoublesNothing) {
  Store& s = start("level01", GAME_MODE_CAMPAIGN);
  ticks(2);
  const size_t entities = s.entities.size();
  const size_t holders = of("tower_holder").size();
  EXPECT_EQ(holders, 10u);
  auto holder4 = [&] {
    for (const StageHolder& h : s.level->locations.holders) {
      if (h.id == "4") return h;
    }
    return StageHolder{};
  };
  EXPECT_EQ(holder4().pos, (Point{621, 391}));
  EXPECT_EQ(holder4().rally_pos, (Point{710, 408}));
  // Every load gives a fresh record, raised once.
  for (int i = 0; i < 2; ++i) {
    std::optional<StageLocations> loc = level_utils::load_locations(&s);
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->holders[1].pos, (Point{621, 391}));
  }
  const Stage* stage = s.level.get();
  game_->restart();
  ticks(2);
  EXPECT_EQ(s.level.get(), stage);
  EXPECT_EQ(holder4().pos, (Point{621, 391}));
  EXPECT_EQ(of("tower_holder").size(), holders);
  EXPECT_EQ(s.entities.size(), entities);
  // The new script took the hero over again on its first resume.
  EXPECT_TRUE(s.level->manual_hero_insertion);
  EXPECT_FALSE(s.main_hero);
}

TEST_P(DesertStages, Stage02FlyersStartAtTheirOwnPoint) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  struct Case {
    const char* hero;
    Point at;
  } cases[] = {{"hero_dragon", {600, 590}},
               {"hero_dracolich", {600, 590}},
               // The exit is at (593, 723), at the field's edge: the hero starts whole inside
               // the first view, his height (80) below its top; the crab walks in there too.
               {"hero_alric", {593, 688}},
               {"hero_crab", {593, 688}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hero);
    Store& s = start("level02", GAME_MODE_CAMPAIGN, c.hero);
    ticks(2);
    ASSERT_TRUE(s.main_hero);
    EXPECT_EQ(s.main_hero->template_name, c.hero);
    EXPECT_EQ((Point{s.main_hero->pos->x, s.main_hero->pos->y}), c.at);
    TearDown();
  }
}

TEST_P(DesertStages, Stage01InvalidatesItsRoadsBehindTheWall) {
  start("level01", GAME_MODE_CAMPAIGN);
  for (int pi : {1, 2}) {
    EXPECT_TRUE(path_db.is_node_valid(pi, 190));
    EXPECT_FALSE(path_db.is_node_valid(pi, 191));
    EXPECT_FALSE(path_db.is_node_valid(pi, path_db.node_count(pi)));
  }
}

INSTANTIATE_TEST_SUITE_P(TickLengths, DesertStages, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
