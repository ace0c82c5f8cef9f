// Stage 14, the dwarves' cavern, as the battle screen starts and restarts it, at both tick
// lengths: its rules, blocked sites and dwarf towers by mode, the dwarf inserted after the
// selected hero at "defend_2" (neither in a hero-locked battle), and the campaign's cave:
// closed until group 10 is sent, then the burst and, 3 frames later, the wall gone and path 5
// open, spawning at its fifth node; open from the start in heroic and iron.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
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

using stage_tests::EPS;

class Stage14 : public stage_tests::DesertStages {
 protected:
  Store& start_cavern(int mode) {
    Store& s = start("level14", mode);
    ticks(2);
    s.wave_spawn_thread.reset();
    s.waves_active.clear();
    s.lives = 10000;
    return s;
  }
  bool wall_shown() const {
    for (const auto& [id, e] : store_->entities) {
      const Sprite* sp = utils::first_sprite(e.get());
      if (sp && sp->name.str() == "Stage14_0004") return true;
    }
    return false;
  }
  EntityPtr burst() const {
    for (const auto& [id, e] : store_->entities) {
      const Sprite* sp = utils::first_sprite(e.get());
      if (e->template_name == "decal_tween" && sp && sp->name.str() == "fx_stage14_cave_rocks") {
        return e;
      }
    }
    return nullptr;
  }
};

TEST_P(Stage14, EachModeSetsItsRulesTowersHeroesAndCave) {
  struct Case {
    int mode;
    std::vector<std::string> locked;
    std::set<std::string> blocked, archers, barracks;
  } cases[] = {
      {GAME_MODE_CAMPAIGN, {}, {"3", "5", "11", "19"}, {"17", "16"}, {"9"}},
      {GAME_MODE_HEROIC, {}, {"3", "5", "11", "12", "17"}, {"4", "2"}, {"1"}},
      {GAME_MODE_IRON,
       {"tower_build_barrack", "tower_build_engineer"},
       {"3", "1", "18", "4", "2", "6", "19", "7", "8"},
       {"10", "5", "14"},
       {"11", "12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start_cavern(c.mode);
    const bool campaign = c.mode == GAME_MODE_CAMPAIGN;
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_UNDERGROUND);
    EXPECT_EQ(upgrades.max_level(), 5);
    EXPECT_FALSE(s.level->show_comic_idx);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 19u);
    for (const auto& [id, e] : holders) {
      SCOPED_TRACE(id);
      const std::string want = c.blocked.count(id)    ? "tower_holder_blocked_underground"
                               : c.archers.count(id)  ? "tower_archer_dwarf"
                               : c.barracks.count(id) ? "tower_barrack_dwarf"
                                                      : "tower_holder";
      EXPECT_EQ(e->template_name, want);
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(7), (NavMeshRow{8, 19, 6, 8}));
    EXPECT_EQ(s.level->nav_mesh->at(14), (NavMeshRow{std::nullopt, 13, 10, std::nullopt}));
    // The roads' hidden starts (path 4's beyond the bottom edge, and the closed cave's road
    // takes no query at all); the cave's road spawns at its fifth node.
    for (const auto& [pi, last] : std::map<int, int>{{1, 10}, {4, 6}, {5, 12}, {6, 15}}) {
      EXPECT_FALSE(path_db.is_node_valid(pi, last)) << pi;
      if (pi != 4 && (pi != 5 || !campaign)) {
        EXPECT_TRUE(path_db.is_node_valid(pi, last + 1)) << pi;
      }
    }
    EXPECT_EQ(path_db.get_start_node(5), 5);
    EXPECT_EQ(path_db.is_path_active(5), !campaign);
    EXPECT_EQ(wall_shown(), campaign);
    // The selected hero at "defend_1", then the dwarf at "defend_2".
    std::vector<EntityPtr> heroes;
    for (const auto& [id, e] : s.entities) {
      if (e->hero) heroes.push_back(e);
    }
    ASSERT_EQ(heroes.size(), 2u);
    EXPECT_NE(heroes[0]->template_name, "hero_dwarf");
    EXPECT_EQ(heroes[1]->template_name, "hero_dwarf");
    for (const StageExit& e : s.level->locations.exits) {
      if (e.id == "defend_2") {
        EXPECT_EQ(*heroes[1]->pos, e.pos);
      }
    }
    ASSERT_EQ(of("decal_cave_eyes").size(), 1u);
    EXPECT_EQ(*of("decal_cave_eyes").front()->pos, (Point{872, 360}));
    for (int b = 1; b <= 6; ++b) EXPECT_EQ(of("decal_bat_flying_" + std::to_string(b)).size(), 1u);
    EXPECT_EQ(of("background_sounds_underground").size(), 1u);
    stop();
  }
}

// Group 10 called early, at once after group 1: the door's sound and the burst of rocks and
// dust, and 3 frames later the wall gone and path 5 active; the burst goes when its tweens end.
TEST_P(Stage14, TheCaveBurstsOpenThreeFramesAfterGroupTen) {
  start_cavern(GAME_MODE_CAMPAIGN);
  send_group(1);
  ticks(3);
  send_group(9);
  ticks(30);
  EXPECT_FALSE(burst());
  EXPECT_TRUE(wall_shown());
  sound_db.request_queue.clear();
  const double seen = send_group(10);
  double burst_at = -1, opened_at = -1;
  bool heard = false;
  while (now() < seen + 1 && opened_at < 0) {
    ticks(1);
    for (const auto& r : sound_db.request_queue) heard |= r.id == "SpecialMountainDoor";
    if (burst_at < 0 && burst()) burst_at = now();
    if (path_db.is_path_active(5)) opened_at = now();
  }
  EXPECT_TRUE(heard);
  ASSERT_GE(burst_at, 0);
  ASSERT_GE(opened_at, 0);
  EXPECT_NEAR(burst_at - seen, TICK_LENGTH, TICK_LENGTH + EPS);
  EXPECT_NEAR(opened_at - seen, 3.0 / 30, TICK_LENGTH + EPS);
  ticks(2);
  EXPECT_FALSE(wall_shown());
  const EntityPtr b = burst();
  ASSERT_TRUE(b);
  EXPECT_EQ(*b->pos, (Point{558, 224}));
  ASSERT_EQ(b->render->sprites.size(), 3u);
  EXPECT_FALSE(b->render->sprites[0].flip_x);
  EXPECT_TRUE(b->render->sprites[1].flip_x);
  EXPECT_EQ(b->render->sprites[2].name.str(), "fx_stage14_cave_clouds");
  for (const Sprite& sp : b->render->sprites) {
    EXPECT_FALSE(sp.loop);
    EXPECT_EQ(sp.anchor.y, 0);
    EXPECT_EQ(sp.z, Z_OBJECTS_COVERS + 2);
  }
  ticks(static_cast<int>(2.0 / TICK_LENGTH));
  EXPECT_FALSE(burst());
  EXPECT_TRUE(path_db.is_path_active(5));
}

// A challenge's restrictions lock the hero after the stage's rules are set: neither hero comes.
TEST_P(Stage14, AHeroLockedBattleGetsNeitherHero) {
  Store& s = start("level14", GAME_MODE_CAMPAIGN);
  s.level->locked_hero = true;
  ticks(3);
  for (const auto& [id, e] : s.entities) EXPECT_FALSE(e->hero) << e->template_name;
}

TEST_P(Stage14, ARestartClosesTheCaveAgain) {
  Store& s = start_cavern(GAME_MODE_CAMPAIGN);
  send_group(10);
  ticks(10);
  ASSERT_TRUE(path_db.is_path_active(5));
  game_->restart();
  ticks(2);
  EXPECT_FALSE(path_db.is_path_active(5));
  EXPECT_TRUE(wall_shown());
  EXPECT_FALSE(burst());
  int heroes = 0;
  for (const auto& [id, e] : s.entities) heroes += e->hero ? 1 : 0;
  EXPECT_EQ(heroes, 2);
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage14, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
