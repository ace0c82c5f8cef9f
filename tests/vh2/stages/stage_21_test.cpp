// Stage 21, the vampire's castle, as the battle screen starts and restarts it, at both tick
// lengths: its rules, iron's barracks, the gate, the castle towers and the taunting vampire by
// mode, the vampiress beside the player's hero, the gate opening with group 2, Dracula's scene
// after the last wave with the spawner's lists, a boss gone before his fight (the stage goes on
// and is won), and a restart that sets the gate, the moon and the spawner afresh.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/components/moon_controller.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/store.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/stages/halloween_fixture.h"
#include "vh2/bosses/scripts_dracula.h"
#include "vh2/scenery/scripts_points_spawner.h"
#include "vh2/upgrades.h"

namespace {

constexpr const char* BOSS = "eb_dracula";

class Stage21 : public stage_tests::HalloweenStages {
 protected:
  void SetUp() override {
    DesertStages::SetUp();
    hooks_ = {signals::register_handler(SGN_GAME_VICTORY, [this](Store*) { won_at_ = now(); }),
              signals::register_handler(SGN_HIDE_GUI, [this](bool) { gui_ = false; }),
              signals::register_handler(SGN_SHOW_GUI, [this]() { gui_ = true; })};
  }
  void TearDown() override {
    for (signals::Handle& h : hooks_) signals::remove(h);
    hooks_.clear();
    DesertStages::TearDown();
  }
  Store& start_21(int mode) {
    Store& s = start_halloween("level21", mode);
    won_at_ = -1;
    gui_ = true;
    return s;
  }
  std::string manual_wave() const {
    const PointsSpawner* ps = spawner() ? spawner()->get<PointsSpawner>() : nullptr;
    return ps && ps->manual_wave.is_string() ? ps->manual_wave.as_string() : "";
  }
  // The names the gate's four doors show, and how many decals show a castle tower.
  std::vector<std::string> door_names() const {
    std::vector<std::string> out;
    for (const EntityPtr& e : of("decal")) {
      const Sprite& s = e->render->sprites.front();
      if (s.prefix == "grating_door" || s.prefix == "castle_door") out.push_back(s.name);
    }
    return out;
  }
  int towers_drawn() const {
    int n = 0;
    for (const EntityPtr& e : of("decal")) {
      n += e->render->sprites.front().name.rfind("Halloween_stg21_chateauTour", 0) == 0;
    }
    return n;
  }
  // Ticks until `done` holds, at most `seconds`.
  bool run(double seconds, const std::function<bool()>& done) {
    const double end = now() + seconds;
    while (now() < end) {
      ticks(1);
      if (done()) return true;
    }
    return false;
  }
  double won_at_ = -1;
  bool gui_ = true;
  std::vector<signals::Handle> hooks_;
  // Without the fonts (the texts system needs them and a window) the vampire's and the boss's
  // speech boxes make no text image, and the texts system says so.
  test_log::FixtureGap no_fonts{
      {"Font body_bold not found", "shoutbox could not be made", "s() - Sprite  was not found"}};
};

TEST_P(Stage21, EachModeSetsItsRulesGateHeroesMoonAndSpawner) {
  struct Case {
    int mode;
    std::vector<std::string> locked;
    std::vector<std::string> barracks;
    std::string doors;
    int towers;
    size_t taunting;
    std::vector<std::array<double, 3>> moon;
  } cases[] = {
      {GAME_MODE_CAMPAIGN, {}, {}, "closed", 0, 1,
       {{2, 780, 15}, {6, 1100, 8}, {7, 700, 25}, {11, 800, 32}, {12, 590, 35}, {13, 1200, 10},
        {15, 2300, 400000}}},
      {GAME_MODE_HEROIC, {}, {}, "opened", 2, 0, {{5, 1400, 15}, {6, 2100, 10}}},
      {GAME_MODE_IRON,
       {"tower_build_archer", "tower_build_barrack"},
       {"2", "4", "9", "11"},
       "opened",
       2,
       0,
       {{1, 1, 400000}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start_21(c.mode);
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_HALLOWEEN);
    EXPECT_EQ(upgrades.max_level(), 5);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    std::map<std::string, EntityPtr> holders = by_holder();
    ASSERT_EQ(holders.size(), 13u);
    for (const auto& [id, e] : holders) {
      const bool barrack = std::find(c.barracks.begin(), c.barracks.end(), id) != c.barracks.end();
      EXPECT_EQ(e->template_name, barrack ? "tower_barrack_2" : "tower_holder") << id;
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(5), (NavMeshRow{12, std::nullopt, 4, 11}));
    EXPECT_EQ(door_names(), std::vector<std::string>(4, c.doors));
    EXPECT_EQ(towers_drawn(), c.towers);
    EXPECT_EQ(of("decal_taunting_dracula").size(), c.taunting);
    // The gate's roads: shut on their first 40 nodes in campaign only (those beyond the top
    // edge are never valid).
    const bool shut = c.mode == GAME_MODE_CAMPAIGN;
    for (int pi : {2, 3}) {
      EXPECT_EQ(path_db.is_node_valid(pi, 30), !shut);
      EXPECT_EQ(path_db.is_node_valid(pi, 40), !shut);
      EXPECT_TRUE(path_db.is_node_valid(pi, 41));
    }
    // The vampiress at the second exit, the player's hero at the first.
    std::vector<EntityPtr> vampiress = of("hero_vampiress");
    ASSERT_EQ(vampiress.size(), 1u);
    EXPECT_EQ(vampiress.front()->pos->x, 657);
    EXPECT_EQ(vampiress.front()->pos->y, 70);
    ASSERT_TRUE(moon());
    EXPECT_EQ(moon_rows(), c.moon);
    ASSERT_TRUE(spawner());
    const PointsSpawner& ps = *spawner()->get<PointsSpawner>();
    EXPECT_EQ(ps.spawner_points.value.length(), 15);
    // Every point's units find a node of their path near its `to` on each sub-path.
    for (int i = 1; i <= 15 && c.mode == GAME_MODE_CAMPAIGN; ++i) {
      const zcore::Value& p = ps.spawner_points.value[i];
      const std::vector<int> paths = {p["path"].int_or(0)};
      for (int spi = 1; spi <= 3; ++spi) {
        const auto near = path_db.nearest_nodes(p["to"]["x"].as_number(),
                                                p["to"]["y"].as_number(), &paths, {spi});
        ASSERT_FALSE(near.empty());
        EXPECT_LT(near.front().dist, 40) << "point " << i << " sub-path " << spi;
      }
    }
    EXPECT_EQ(ps.spawner_waves.value["BOSS"].is_table(), shut);
    EXPECT_EQ(ps.spawner_waves.value["BOSS_ANGRY"].is_table(), shut);
    TearDown();
  }
}

// Campaign: the gate opens when group 2 is sent, its roads open again; after the last wave and
// the taunt, 2 s on, Dracula comes out on path 2's first node with the HUD hidden, the "BOSS"
// list starts 4 s later, and the HUD is back when he fights.
TEST_P(Stage21, TheGateOpensWithGroup2AndDraculaComesAfterTheLastWave) {
  Store& s = start_21(GAME_MODE_CAMPAIGN);
  send_group(1);
  ticks(2);
  EXPECT_FALSE(path_db.is_node_valid(2, 30));
  send_group(2);
  ticks(2);
  EXPECT_EQ(door_names(), std::vector<std::string>(4, "open"));
  EXPECT_TRUE(path_db.is_node_valid(2, 30));
  EXPECT_TRUE(path_db.is_node_valid(3, 40));
  // The last group, whose spawner rows come a minute in; its waves over at once.
  send_group(15);
  ticks(1);
  end_waves();
  // The taunt on show ends and the vampire goes.
  const DraculaTaunts* taunts = of("decal_taunting_dracula").front()->get<DraculaTaunts>();
  ASSERT_TRUE(run(30, [&] { return of("decal_taunting_dracula").empty(); }));
  EXPECT_FALSE(taunts->showing);
  const double gone = now();
  ASSERT_TRUE(run(5, [&] { return !of(BOSS).empty(); }));
  EXPECT_NEAR(now() - gone, 2, 0.1);
  EXPECT_FALSE(gui_);
  const EntityPtr boss = of(BOSS).front();
  EXPECT_EQ(boss->nav_path->pi, 2);
  EXPECT_EQ(boss->nav_path->ni, 1);
  EXPECT_EQ(manual_wave(), "");
  ASSERT_TRUE(run(4.2, [&] { return manual_wave() == "BOSS"; }));
  EXPECT_NEAR(now() - gone, 6, 0.1);
  ASSERT_TRUE(run(30, [&] { return gui_; }));
  const SetPiece* phase = boss->get<SetPiece>();
  ASSERT_TRUE(phase && phase->phase.is_string());
  EXPECT_EQ(phase->phase.as_string(), "fight");
  EXPECT_LT(won_at_, 0);
  (void)s;
}

// A boss gone before his fight never answers: the HUD comes back, the spawner is ended and the
// battle is won 3 s after the last enemy.
TEST_P(Stage21, ABossGoneBeforeHisFightEndsTheSceneAndTheBattleIsWon) {
  start_21(GAME_MODE_CAMPAIGN);
  send_group(2);
  ticks(2);
  send_group(15);
  ticks(1);
  end_waves();
  ASSERT_TRUE(run(40, [&] { return !of(BOSS).empty(); }));
  test_log::ExpectErrors expected({"left the battle before its phase fight"});
  level_utils::queue_remove(store_.get(), of(BOSS).front());
  ASSERT_TRUE(run(5, [&] { return spawner() == nullptr; }));
  EXPECT_TRUE(gui_);
  level_utils::kill_all_enemies(store_.get(), true);
  const double cleared = now();
  ASSERT_TRUE(run(5, [&] { return won_at_ >= 0; }));
  EXPECT_NEAR(won_at_ - cleared, 3, 0.2);
}

TEST_P(Stage21, ARestartSetsTheGateTheMoonAndTheSpawnerAfresh) {
  Store& s = start_21(GAME_MODE_CAMPAIGN);
  send_group(2);
  ticks(2);
  const EntityPtr old_spawner = spawner();
  game_->restart();
  ticks(2);
  EXPECT_EQ(door_names(), std::vector<std::string>(4, "closed"));
  EXPECT_FALSE(path_db.is_node_valid(2, 30));
  EXPECT_EQ(of("points_spawner").size(), 1u);
  EXPECT_EQ(of("moon_controller").size(), 1u);
  EXPECT_NE(spawner(), old_spawner);
  EXPECT_EQ(of("hero_vampiress").size(), 1u);
  EXPECT_EQ(of("decal_taunting_dracula").size(), 1u);
  (void)s;
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage21, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
