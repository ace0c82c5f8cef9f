// Stage 04 as the battle screen starts and restarts it, with the game's own templates and stage
// files, at both tick lengths: its rules and camps by mode, its decorations, where the heroes
// start, and the campaign's sand worm, released with the first wave group.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/storage.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/frame_rate.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/game_module.h"
#include "vh2/stages/stage_module.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

const char* const CAMP = "tower_barrack_mercenaries";

class Stage04 : public stage_tests::DesertStages {
 protected:
  // Starts a battle of stage 04 in the mode with the selected hero (the slot's when empty).
  Store& start(int mode, const std::string& hero = "") {
    return DesertStages::start("level04", mode, hero);
  }
  // Ticks for `seconds` of battle time.
  void run_for(double seconds) {
    const double end = store_->tick_ts + seconds;
    while (store_->tick_ts < end) ticks(1);
  }
  // The decals showing the still worm.
  std::vector<EntityPtr> still_worms() const {
    std::vector<EntityPtr> out;
    for (const EntityPtr& e : of("decal")) {
      const Sprite* s = utils::first_sprite(e.get());
      if (s && s->name == "Stage3_Worm") out.push_back(e);
    }
    return out;
  }
};

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage04, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Stage04, EachModeHasItsRulesCampsAndWorm) {
  struct Case {
    int mode;
    int cap;
    bool hero_locked;
    std::vector<std::string> locked, open;
    std::vector<std::string> camps;
  } cases[] = {
      {GAME_MODE_CAMPAIGN,
       5,
       false,
       {"tower_totem", "tower_dwaarp", "tower_necromancer"},
       {"tower_crossbow", "tower_assassin", "tower_build_mage"},
       {"12"}},
      {GAME_MODE_HEROIC,
       2,
       true,
       {"tower_templar", "tower_mech", "tower_archmage"},
       {"tower_crossbow", "tower_assassin"},
       {"12"}},
      {GAME_MODE_IRON,
       2,
       true,
       {"tower_totem", "tower_templar", "tower_build_engineer", "tower_build_mage"},
       {"tower_crossbow", "tower_assassin", "tower_dwaarp"},
       {"13", "14", "3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode));
    Store& s = start(c.mode);
    ticks(2);
    const Stage& st = *s.level;
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_DESERT);
    EXPECT_EQ(upgrades.max_level(), c.cap);
    EXPECT_EQ(st.locked_hero.value_or(false), c.hero_locked);
    // No power waits for anything but the first wave group.
    ASSERT_TRUE(st.locked_powers);
    EXPECT_TRUE(st.locked_powers->empty());
    ASSERT_TRUE(st.locked_towers);
    const std::vector<std::string>& locked = *st.locked_towers;
    for (const std::string& t : c.locked)
      EXPECT_NE(std::find(locked.begin(), locked.end(), t), locked.end()) << t;
    for (const std::string& t : c.open)
      EXPECT_EQ(std::find(locked.begin(), locked.end(), t), locked.end()) << t;

    // Sixteen holders, the camps on theirs, raised by four when loaded.
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 16u);
    std::vector<std::string> camps;
    for (const auto& [id, e] : holders) {
      if (e->template_name == CAMP) {
        camps.push_back(id);
      } else {
        EXPECT_EQ(e->template_name, "tower_holder") << id;
      }
    }
    EXPECT_EQ(camps, c.camps);
    ASSERT_TRUE(holders.count("12"));
    EXPECT_EQ(utils::pos_of(holders["12"]), (Point{694, 547}));
    EXPECT_EQ(holders["12"]->tower->default_rally_pos, (Point{726, 486}));
    ASSERT_TRUE(st.nav_mesh);
    EXPECT_EQ(st.nav_mesh->size(), 15u);
    EXPECT_EQ(st.nav_mesh->at(14), (NavMeshRow{5, 7, 3, 4}));
    EXPECT_EQ(st.nav_mesh->at(3), (NavMeshRow{std::nullopt, 5, 15, std::nullopt}));

    // The animals in every mode; the camel's clock starts at the battle's.
    EXPECT_EQ(of("decal_vulture").size(), 1u);
    EXPECT_EQ(of("decal_snake").size(), 1u);
    ASSERT_EQ(of("decal_camel").size(), 1u);
    EXPECT_EQ(utils::pos_of(of("decal_camel")[0]), (Point{207, 103}));
    // The still worm outside the campaign, the living one in it only after the first group.
    const bool campaign = c.mode == GAME_MODE_CAMPAIGN;
    std::vector<EntityPtr> still = still_worms();
    ASSERT_EQ(still.size(), campaign ? 0u : 1u);
    if (!campaign) {
      EXPECT_EQ(utils::pos_of(still[0]), (Point{330, 139}));
      EXPECT_EQ(utils::first_sprite(still[0].get())->z, Z_DECALS);
    }
    s.send_next_wave = true;
    ticks(4);
    EXPECT_GE(s.wave_group_number, 1);
    EXPECT_EQ(of("sand_worm").size(), campaign ? 1u : 0u);
    TearDown();
  }
}

// The roads' ground beyond the left edge: only the lane of path 1, and none in the first column.
TEST_P(Stage04, TheLeftMarginIsGroundOnlyInPathOnesLane) {
  start(GAME_MODE_CAMPAIGN);
  auto walkable = [](int column, int cell) {
    const double x = -192 + 16 * (column - 1) + 8, y = 16 * (cell - 1) + 8;
    return grid_db.cell_type(x, y).value == TERRAIN_LAND;
  };
  for (int cell = 1; cell <= 48; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    EXPECT_FALSE(walkable(1, cell));
    EXPECT_EQ(walkable(2, cell), cell >= 9 && cell <= 13);
    for (int column = 3; column <= 9; ++column) {
      EXPECT_EQ(walkable(column, cell), cell >= 8 && cell <= 14) << "column " << column;
    }
  }
}

// The worm comes on the first tick after the first group is sent and warns no sooner than 90 s
// later; a restart runs the stage afresh with nothing doubled and no worm until the group again.
TEST_P(Stage04, TheCampaignReleasesTheWormWithTheFirstGroupAndARestartDoublesNothing) {
  Store& s = start(GAME_MODE_CAMPAIGN);
  LogCapture log(stage_module::logger("level04"), zcore::log::INFO_LEVEL);
  ticks(2);
  const size_t entities = s.entities.size();
  const size_t holders = of("tower_holder").size();
  run_for(5);
  EXPECT_TRUE(of("sand_worm").empty());
  EXPECT_FALSE(log.has("-- sandworm released"));

  s.send_next_wave = true;
  while (s.wave_group_number < 1) ticks(1);
  // The stage sees the group on its next resume, which comes first in the tick.
  EXPECT_FALSE(log.has("-- sandworm released"));
  ticks(1);
  EXPECT_EQ(log.count("-- sandworm released"), 1u);
  const double released = s.tick_ts;
  ticks(1);
  ASSERT_EQ(of("sand_worm").size(), 1u);
  const EntityPtr worm = of("sand_worm")[0];
  // Enough lives that the battle outlasts the wait, undefended.
  s.lives = 1000;
  bool warned = false;
  while (s.tick_ts - released < 90 - 1.5 * TICK_LENGTH) {
    ticks(1);
    warned = warned || !of("fx_sand_worm_incoming").empty();
  }
  EXPECT_FALSE(s.game_outcome);
  EXPECT_FALSE(warned);
  EXPECT_TRUE(utils::first_sprite(worm.get())->hidden);
  EXPECT_EQ(of("sand_worm").size(), 1u);
  // The hero fights at the exit, by the road: the worm comes for that fight.
  while (of("fx_sand_worm_incoming").empty() && s.tick_ts - released < 200) ticks(1);
  ASSERT_EQ(of("fx_sand_worm_incoming").size(), 1u);
  EXPECT_GE(s.tick_ts - released, 90 - TICK_LENGTH / 2);
  EXPECT_TRUE(utils::first_sprite(worm.get())->hidden);

  game_->restart();
  ticks(2);
  EXPECT_EQ(s.entities.size(), entities);
  EXPECT_EQ(of("tower_holder").size(), holders);
  EXPECT_EQ(of(CAMP).size(), 1u);
  EXPECT_TRUE(of("sand_worm").empty());
  EXPECT_EQ(of("decal_camel").size(), 1u);
  s.send_next_wave = true;
  ticks(4);
  EXPECT_EQ(of("sand_worm").size(), 1u);
  EXPECT_EQ(log.count("-- sandworm released"), 2u);
}

TEST_P(Stage04, FlyersStartAtTheirOwnPointOthersAtTheExit) {
  test_log::FixtureGap gap({"level_utils.ERROR"});
  struct Case {
    const char* hero;
    Point at;
  } cases[] = {{"hero_dragon", {226, 500}},
               {"hero_dracolich", {226, 500}},
               // The exit is at (486, 733), at the field's edge: the hero starts whole inside
               // the first view, his height (80) below its top.
               {"hero_alric", {486, 688}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hero);
    Store& s = start(GAME_MODE_CAMPAIGN, c.hero);
    ticks(2);
    ASSERT_TRUE(s.main_hero);
    EXPECT_EQ(s.main_hero->template_name, c.hero);
    EXPECT_EQ(utils::pos_of(s.main_hero), c.at);
    TearDown();
  }
}

}  // namespace
