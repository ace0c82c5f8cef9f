// Stage 06 as the battle screen starts and restarts it, with the game's own templates and stage
// files, at both tick lengths: the campaign's boss scene around the genie's door (the waves are
// ended by the test, which then kills the boss or takes it away), and the other modes' broken
// door, remains and iron barracks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/storage.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "platform/frame_rate.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/bosses/scripts_efreeti.h"
#include "vh2/game_module.h"
#include "vh2/stages/stage_module.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

using stage_tests::EPS;

std::string phase_of(const EntityPtr& e) {
  const SetPiece* s = e ? e->get<SetPiece>() : nullptr;
  return s && s->phase.is_string() ? s->phase.as_string() : std::string();
}

class Stage06 : public stage_tests::DesertStages {
 protected:
  void SetUp() override {
    DesertStages::SetUp();
    auto stamp = [this](const char* what) { events.push_back({what, now()}); };
    hooks = {signals::register_handler(SGN_SHOW_CURTAINS, [=] { stamp("curtains in"); }),
             signals::register_handler(SGN_HIDE_CURTAINS, [=] { stamp("curtains out"); }),
             signals::register_handler(SGN_HIDE_GUI, [=](bool) { stamp("hud hidden"); }),
             signals::register_handler(SGN_SHOW_GUI, [=] { stamp("hud shown"); }),
             signals::register_handler(SGN_GAME_VICTORY, [=](Store*) { stamp("victory"); }),
             signals::register_handler(
                 SGN_PAN_ZOOM_CAMERA, [this](double seconds, const Point& p, double zoom) {
                   cameras.push_back({seconds, p, zoom, now()});
                 })};
  }
  void TearDown() override {
    stop();
    for (signals::Handle h : hooks) signals::remove(h);
    DesertStages::TearDown();
  }
  // Ends the battle, to start another in the same test.
  void stop() {
    DesertStages::stop();
    events.clear();
    cameras.clear();
  }

  Store& start(int mode) { return DesertStages::start("level06", mode); }
  double now() const { return store_ ? store_->tick_ts : 0; }
  // Ticks until `done` holds, at most `seconds`; true when it held.
  bool run_until(double seconds, const std::function<bool()>& done) {
    const double end = now() + seconds;
    while (!done()) {
      if (now() > end) return false;
      ticks(1);
    }
    return true;
  }
  // The waves are over: no group left to send and none on the field.
  EntityPtr one(const std::string& tpl) const {
    std::vector<EntityPtr> l = of(tpl);
    return l.size() == 1 ? l.front() : nullptr;
  }
  double when(const std::string& what) const {
    for (const auto& [w, t] : events) {
      if (w == what) return t;
    }
    return -1;
  }

  struct Camera {
    double seconds;
    Point to;
    double zoom;
    double at;
  };
  std::vector<std::pair<std::string, double>> events;
  std::vector<Camera> cameras;
  std::vector<signals::Handle> hooks;
};

TEST_P(Stage06, EachModeSetsItsRulesAndLocksNoPower) {
  struct Case {
    int mode;
    int cap;
    const char* locked;
  } cases[] = {{GAME_MODE_CAMPAIGN, 5, "tower_templar"},
               {GAME_MODE_HEROIC, 3, "tower_mech"},
               {GAME_MODE_IRON, 3, "tower_build_barrack"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start(c.mode);
    const Stage& st = *s.level;
    EXPECT_EQ(upgrades.max_level(), c.cap);
    ASSERT_TRUE(st.locked_towers);
    EXPECT_NE(std::find(st.locked_towers->begin(), st.locked_towers->end(), c.locked),
              st.locked_towers->end());
    ASSERT_TRUE(st.locked_powers);
    EXPECT_TRUE(st.locked_powers->empty());
    EXPECT_FALSE(st.locked_hero.value_or(false));
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_DESERT);
    stop();
  }
}

TEST_P(Stage06, HeroicAndIronShowTheBrokenDoorAndTheRemainsAndIronItsBarracks) {
  for (int mode : {GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    Store& s = start(mode);
    ticks(2);
    EXPECT_TRUE(of("decal_efreeti_door").empty());
    ASSERT_TRUE(one("decal_efreeti_door_broken"));
    EXPECT_EQ(*one("decal_efreeti_door_broken")->pos, (Point{587, 686}));
    ASSERT_TRUE(one("decal_efreeti_tent"));
    EXPECT_EQ(*one("decal_efreeti_tent")->pos, (Point{878, 516}));
    std::map<std::string, std::string> holders;
    for (const auto& [id, e] : s.entities) {
      if (e->tower && e->tower->holder_id.is_string()) {
        holders[e->tower->holder_id.as_string()] = e->template_name;
      }
    }
    EXPECT_EQ(holders.size(), 14u);
    for (const auto& [id, tpl] : holders) {
      const bool barracks = mode == GAME_MODE_IRON && id != "10";
      EXPECT_EQ(tpl, barracks ? "tower_barrack_1" : "tower_holder") << id;
    }
    // The waves end: the stage is won with no boss and no camera move.
    end_waves();
    ASSERT_TRUE(run_until(3, [&] { return when("victory") >= 0; }));
    EXPECT_TRUE(cameras.empty());
    EXPECT_TRUE(of("eb_efreeti").empty());
    stop();
  }
}

TEST_P(Stage06, CampaignBossSceneFromTheDoorToTheVictory) {
  Store& s = start(GAME_MODE_CAMPAIGN);
  ticks(2);
  EntityPtr door = one("decal_efreeti_door");
  ASSERT_TRUE(door);
  EXPECT_EQ(*door->pos, (Point{587, 686}));
  EXPECT_EQ(door->render->sprites[efreeti_door::BACKGROUND - 1].offset, (Point{-75, -302}));
  EXPECT_TRUE(of("decal_efreeti_door_broken").empty());

  end_waves();
  const double end = now();
  // Two seconds after the last enemy: curtains, camera and hidden HUD on one tick.
  ASSERT_TRUE(run_until(4, [&] { return when("curtains in") >= 0; }));
  EXPECT_NEAR(when("curtains in") - end, 2, 2 * TICK_LENGTH + EPS);
  EXPECT_EQ(when("hud hidden"), when("curtains in"));
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(cameras[0].at, when("curtains in"));
  EXPECT_EQ(cameras[0].to, (Point{512, 576}));
  EXPECT_EQ(cameras[0].zoom, 2);
  EXPECT_EQ(cameras[0].seconds, 2.5);
  EXPECT_EQ(phase_of(door), "eyes");

  // The door calls the boss; it stands on path 4's node 9.
  EntityPtr boss;
  ASSERT_TRUE(run_until(3, [&] {
    boss = one("eb_efreeti");
    return boss != nullptr;
  }));
  EXPECT_EQ(phase_of(door), "show_boss");
  EXPECT_EQ(boss->nav_path->pi, 4);
  EXPECT_EQ(*boss->pos, path_db.node_pos(4, 1, 9));
  // The view comes back with its "loop".
  double loop_at = -1;
  ASSERT_TRUE(run_until(6, [&] {
    if (loop_at < 0 && phase_of(boss) == "loop") loop_at = now();
    return when("hud shown") >= 0;
  }));
  ASSERT_GE(loop_at, 0);
  EXPECT_LE(when("hud shown") - loop_at, TICK_LENGTH + EPS);
  EXPECT_EQ(when("curtains out"), when("hud shown"));
  ASSERT_EQ(cameras.size(), 2u);
  EXPECT_EQ(cameras[1].to, (Point{512, 384}));
  EXPECT_EQ(cameras[1].zoom, 1);
  EXPECT_EQ(cameras[1].at, when("hud shown"));

  // The boss dies; 5 s later the door crumbles, and the stage is won once it has fallen.
  EntityPtr d = entity_db.create_entity("damage");
  d->damage->damage_type = DAMAGE_INSTAKILL;
  d->damage->target_id = boss->id;
  script_utils::queue_damage(&s, d);
  ticks(1);
  const double death = now();
  ASSERT_TRUE(run_until(8, [&] { return phase_of(door) == "destruction"; }));
  EXPECT_NEAR(now() - death, 5, 2 * TICK_LENGTH + EPS);
  EXPECT_LT(when("victory"), 0);
  ASSERT_TRUE(run_until(8, [&] { return when("victory") >= 0; }));
  EXPECT_EQ(phase_of(door), "finished");
  // The 5 s wait, the 1.5 s floor and 3 s more.
  EXPECT_GE(when("victory") - death, 5 + 1.5 + 3 - EPS);
  EXPECT_LE(when("victory") - death, 5 + 1.5 + 3 + 4 * TICK_LENGTH + EPS);
}

TEST_P(Stage06, ABossGoneBeforeItsLoopLeavesTheStageGoingOn) {
  start(GAME_MODE_CAMPAIGN);
  ticks(2);
  EntityPtr door = one("decal_efreeti_door");
  ASSERT_TRUE(door);
  end_waves();
  EntityPtr boss;
  ASSERT_TRUE(run_until(6, [&] {
    boss = one("eb_efreeti");
    return boss != nullptr;
  }));
  LogCapture logs(stage_module::logger("stage_module"));
  script_utils::queue_remove(store_.get(), boss);
  ASSERT_TRUE(run_until(2, [&] { return when("hud shown") >= 0; }));
  EXPECT_EQ(logs.count("left the battle before its phase loop", "ERROR"), 1u);
  EXPECT_NE(phase_of(boss), "loop");
  // With no boss on the field the door falls and the stage is won.
  ASSERT_TRUE(run_until(12, [&] { return when("victory") >= 0; }));
  EXPECT_EQ(phase_of(door), "finished");
}

TEST_P(Stage06, ARestartSetsTheDoorAndTheBossAfreshAndDoublesNothing) {
  Store& s = start(GAME_MODE_CAMPAIGN);
  ticks(2);
  const size_t entities = s.entities.size();
  EntityPtr door = one("decal_efreeti_door");
  ASSERT_TRUE(door);
  end_waves();
  ASSERT_TRUE(run_until(6, [&] { return one("eb_efreeti") != nullptr; }));
  game_->restart();
  ticks(2);
  EXPECT_EQ(of("decal_efreeti_door").size(), 1u);
  EXPECT_NE(one("decal_efreeti_door"), door);
  EXPECT_TRUE(phase_of(one("decal_efreeti_door")).empty());
  EXPECT_TRUE(of("eb_efreeti").empty());
  EXPECT_EQ(s.entities.size(), entities);
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage06, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
