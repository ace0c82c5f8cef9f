#include "all/game.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "all/battle_request.h"
#include "all/level_files.h"
#include "all/render_batches.h"
#include "all/signals.h"
#include "all/stage.h"
#include "constants.h"
#include "globals.h"
#include "platform/signal.h"
#include "platform/timer.h"
#include "tests/all/game_test_support.h"
#include "tests/support/expected_errors.h"
#include "tests/support/input_events.h"

namespace {

using game_test::GameTest;

TEST(GameGeometry, BaseScaleVisibleAreaAndZoomLimitsAtScreenShapes) {
  struct Case {
    double w, h;
    double scale, ox, oy, left, right, min_zoom;
  };
  const double wide_left = (REF_W - 1365.3333333333333) / 2;
  const std::vector<Case> cases = {
      // 4:3: below the phone's narrowest aspect, so the width sets the scale.
      {1024, 768, 1024 / 1.5 / 768, 56.888888, 42.666666, 0, 1024, 1},
      {1920, 1080, 1080.0 / 768, (1920 - 1024 * 1080.0 / 768) / 2, 0, wide_left, REF_W - wide_left,
       1},
      {2340, 1080, 1.40625, (2340 - 1024 * 1.40625) / 2, 0, -170.6666666, 1194.6666666,
       2.165 * 1080 / 1920},
      // Far wider than the widest aspect: the minimum zoom stops growing.
      {3000, 1000, 1000.0 / 768, (3000 - 1024 * 1000.0 / 768) / 2, 0, wide_left, REF_W - wide_left,
       MAX_SCREEN_ASPECT / (16.0 / 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
    Game::Scale s = Game::base_scale(c.w, c.h);
    EXPECT_NEAR(s.game_scale, c.scale, 1e-6);
    EXPECT_NEAR(s.game_ref_origin.x, c.ox, 1e-5);
    EXPECT_NEAR(s.game_ref_origin.y, c.oy, 1e-5);
    VisibleCoords vc = Game::visible_area(c.w, c.h, {}, {});
    EXPECT_NEAR(vc.left, c.left, 1e-5);
    EXPECT_NEAR(vc.right, c.right, 1e-5);
    EXPECT_EQ(vc.top, REF_H);
    EXPECT_EQ(vc.bottom, 0);
    GameCamera cam = Game::make_camera(c.w, c.h, s.game_scale, vc);
    EXPECT_NEAR(cam.min_zoom, c.min_zoom, 1e-4);
    EXPECT_EQ(cam.max_zoom, 2);
  }
}

TEST(GameGeometry, ClampHoldsTheCameraInsideTheVisibleArea) {
  // 2340 x 1080: at the minimum zoom x is held at the centre and y moves 443.42 .. 636.58.
  Game::Scale s = Game::base_scale(2340, 1080);
  VisibleCoords vc = Game::visible_area(2340, 1080, {}, {});
  GameCamera cam = Game::make_camera(2340, 1080, s.game_scale, vc);
  EXPECT_NEAR(cam.ww, 1920, 1e-9);
  cam.zoom = 0.5;  // below the minimum
  cam.x = -5000;
  cam.y = -5000;
  cam.clamp();
  EXPECT_NEAR(cam.zoom, cam.min_zoom, 1e-12);
  EXPECT_NEAR(cam.x, 720, 1e-9);
  EXPECT_NEAR(cam.y, 443.42, 0.01);
  cam.x = 5000;
  cam.y = 5000;
  cam.clamp();
  EXPECT_NEAR(cam.x, 720, 1e-9);
  EXPECT_NEAR(cam.y, 636.58, 0.01);
  cam.zoom = 9;
  cam.clamp();
  EXPECT_EQ(cam.zoom, 2);

  // 16:9 at zoom 1: y is the centre unless the stage extends the area.
  struct Pan {
    std::optional<double> top, bottom;
    double up, down;  // reference units the camera may move from the centre
  };
  for (const Pan& p : {Pan{{}, {}, 0, 0}, Pan{48, {}, 48, 0}, Pan{64, -64, 64, 64}}) {
    Game::Scale s9 = Game::base_scale(1920, 1080);
    VisibleCoords v9 = Game::visible_area(1920, 1080, p.top, p.bottom);
    GameCamera c = Game::make_camera(1920, 1080, s9.game_scale, v9);
    c.y = -1e6;
    c.clamp();
    EXPECT_NEAR(c.y, 540 - p.up * s9.game_scale, 1e-6);
    c.y = 1e6;
    c.clamp();
    EXPECT_NEAR(c.y, 540 + p.down * s9.game_scale, 1e-6);
    // Min zoom 1 at 16:9: no sideways pan, x held at the field's centre.
    EXPECT_NEAR(c.x, REF_W / 2 * s9.game_scale, 1e-6);
  }
}

TEST(GameGeometry, TweenMovesTogetherAndEndsClampedAtTheNearestBound) {
  Game::Scale s = Game::base_scale(1920, 1080);
  VisibleCoords vc = Game::visible_area(1920, 1080, 48.0, {});
  GameCamera cam = Game::make_camera(1920, 1080, s.game_scale, vc);
  platform::Timer timer;
  cam.damped_x = 3;
  cam.tween(timer, 1.0, std::nullopt, -1000, 2, "in-out-quad");
  EXPECT_FALSE(cam.damped_x);
  ASSERT_TRUE(cam.tweener);
  timer.update(0.5);
  EXPECT_EQ(cam.x, 960);  // kept
  EXPECT_GT(cam.zoom, 1);
  EXPECT_LT(cam.zoom, 2);
  timer.update(0.6);
  EXPECT_FALSE(cam.tweener);
  EXPECT_EQ(cam.zoom, 2);
  EXPECT_EQ(cam.y, -1000);
  cam.clamp();
  EXPECT_NEAR(cam.y, cam.wt + cam.wh / 4, 1e-9);
  // A new tween cancels the running one.
  cam.tween(timer, 1.0, 0, 0, 1, "out-quad");
  auto first = *cam.tweener;
  cam.tween(timer, 1.0, 100, 100, 1, "out-quad");
  EXPECT_FALSE(timer.pending(first));
  cam.cancel_tween(timer);
  EXPECT_FALSE(cam.tweener);
}

TEST_F(GameTest, WorldOffsetMovesTheWorldPassesOnlyAndZoomScalesThem) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  auto g = make(1920, 1080);
  ASSERT_TRUE(g->camera);
  Game::Transform t = g->world_transform();
  EXPECT_NEAR(t.scale, g->game_scale, 1e-12);
  g->battle_store->world_offset = {7, -3};
  g->camera->zoom = 2;
  g->camera->x = 960;
  g->camera->y = 540;
  Game::Transform z = g->world_transform();
  EXPECT_NEAR(z.scale, 2 * g->game_scale, 1e-12);
  EXPECT_NEAR(z.tx, 960 - 960 * 2 + 7, 1e-9);
  EXPECT_NEAR(z.ty, 540 - 540 * 2 - 3, 1e-9);
  Game::Transform f = g->fixed_transform();
  EXPECT_EQ(f.tx, g->game_ref_origin.x);
  EXPECT_EQ(f.scale, g->game_scale);
}

TEST_F(GameTest, DrawPassesSplitTheFramesByLayerAndNeverDrawTheGuiLayer) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  auto g = make(1920, 1080);
  auto& frames = g->battle_store->render_frames;
  auto ss = std::make_shared<zframe::AtlasFrame>();
  ss->atlas = "a";
  for (double z : {1000.0, 1999.0, 3000.0, 3950.0, 3999.0, 4000.0}) {
    auto f = std::make_shared<RenderFrame>();
    f->ss = ss;
    f->z = z;
    frames.push_back(f);
  }
  g->draw();
  EXPECT_EQ(g->last_pass_end[0], 1);  // below Z_GUI_DECALS - 1
  EXPECT_EQ(g->last_pass_end[1], 3);  // below Z_SCREEN_FIXED - 1
  EXPECT_EQ(g->last_pass_end[2], 4);  // 3950 in the fixed pass; 3999 and up never
}

// A stage whose parts failed to load does not start: no HUD, no start signal, no ticks.
TEST_F(GameTest, AStageThatFailedToLoadDoesNotStart) {
  test_log::ExpectErrors expected({"sound_db.ERROR"});
  std::vector<std::string> started;
  auto h = signals::register_handler(SGN_GAME_START, [&] { started.push_back("start"); });
  level_failures = {"grid", "waves"};
  auto g = make(1920, 1080);
  signals::remove(h);
  EXPECT_EQ(g->start_failures, level_failures);
  EXPECT_EQ(level_inits, 1);
  EXPECT_EQ(hud.made, 0);
  EXPECT_TRUE(started.empty());
  g->update(1);
  g->restart();
  g->draw();
  EXPECT_EQ(g->battle_store->tick, 0);
  EXPECT_EQ(level_inits, 1);
  EXPECT_EQ(g->battle_store->restart_count, 0);
  g->destroy();

  // The same screen over a stage that loads starts as usual.
  level_failures.clear();
  auto fine = make(1920, 1080);
  EXPECT_TRUE(fine->start_failures.empty());
  EXPECT_EQ(hud.made, 1);
  fine->destroy();
}

TEST_F(GameTest, RestartRunsTheSystemsAgainFramesTheStageAfreshAndCounts) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  std::vector<std::string> started;
  auto h = signals::register_handler(SGN_GAME_START, [&] { started.push_back("start"); });
  auto g = make(2340, 1080);
  EXPECT_EQ(level_inits, 1);
  EXPECT_EQ(hud.inits, 1);
  EXPECT_FALSE(g->battle_store->restarted);
  GameCamera framing = *g->camera;
  framing.clamp();
  // The player zoomed in and panned (or the ending did).
  g->camera->zoom = 1.7;
  g->camera->x = 800;
  // A restart initialises the same HUD again: what runs on its timer goes on.
  GameHud* first_hud = g->game_gui.get();
  bool fired = false;
  g->game_gui->timer()->after(0.5, [&] { fired = true; });
  g->restart();
  EXPECT_EQ(g->game_gui.get(), first_hud);
  EXPECT_EQ(hud.destroys, 0);
  g->update(0.6);
  EXPECT_TRUE(fired);
  EXPECT_TRUE(g->battle_store->restarted);
  EXPECT_EQ(g->battle_store->restart_count, 1);
  g->restart();
  EXPECT_EQ(g->battle_store->restart_count, 2);
  EXPECT_EQ(level_inits, 3);
  EXPECT_EQ(hud.inits, 3);
  EXPECT_EQ(hud.made, 1);
  EXPECT_EQ(started.size(), 3u);
  EXPECT_EQ(g->camera->zoom, framing.zoom);
  EXPECT_EQ(g->camera->x, framing.x);
  EXPECT_EQ(g->camera->y, framing.y);
  // Keys the debug table does not know reach the HUD.
  EXPECT_TRUE(g->on_input(input_events::key("hud")));
  g->destroy();
  EXPECT_FALSE(g->game_gui);
  signals::remove(h);
}

TEST_F(GameTest, TheHudGetsEveryEventTheDebugKeysLeaveUnchanged) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  namespace ie = input_events;
  using T = platform::EventType;
  auto g = make(1920, 1080);
  platform::Event wheel = ie::of(T::wheelmoved);
  wheel.dy = -2;
  for (const platform::Event& e :
       {ie::touch(5, 300, 400, 0.75), ie::touch(5, 310, 390, 0, T::touchreleased),
        ie::mouse(10, 20, 2, false), wheel, ie::gamepad(1, "a"),
        ie::key("m", false, T::keyreleased), ie::focus(false)}) {
    EXPECT_FALSE(g->on_input(e)) << ie::fields(e);
    ASSERT_FALSE(hud.inputs.empty());
    EXPECT_EQ(ie::fields(hud.inputs.back()), ie::fields(e));
  }
  // What the HUD takes counts as used; "/" belongs to the debug keys where they exist.
  hud.inputs.clear();
  EXPECT_TRUE(g->on_input(ie::key("hud")));
  EXPECT_EQ(g->on_input(ie::key("/")), DEBUG);
  EXPECT_EQ(g->on_input(ie::key("/")), DEBUG);
  EXPECT_EQ(hud.inputs.size(), DEBUG ? 1u : 3u);
  g->destroy();
}

TEST_F(GameTest, ReloadGuiMakesAFreshHudAndGivesItTheMainHero) {
  test_log::FixtureGap gap({"sound_db.ERROR", "i18n.ERROR"});
  auto g = make(1920, 1080);
  g->reload_gui();
  EXPECT_EQ(hud.made, 2);
  EXPECT_EQ(hud.destroys, 1);
  EXPECT_EQ(hud.inits, 2);
  EXPECT_TRUE(hud.heroes.empty());
  g->battle_store->main_hero = std::make_shared<Entity>();
  g->reload_gui();
  ASSERT_EQ(hud.heroes.size(), 1u);
  EXPECT_EQ(hud.heroes[0], g->battle_store->main_hero);
  g->destroy();
}

// The director hands the screen a request only: the screen makes its store and stage from it,
// and the stage's pan extension widens the visible area.
TEST_F(GameTest, WithoutAStoreTheScreenMakesOneFromItsRequest) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  const std::string dir = std::string(VH_SOURCE_DIR) + "/tests/data/levels";
  level_files::set_dirs(dir, dir);
  BattleRequest r = battle_request::for_stage("level97", GAME_MODE_IRON, DIFFICULTY_HARD);
  r.level_challenge = LevelChallenge{};
  r.level_challenge->id = "c3";
  auto g = make(1920, 1080, {}, r);
  level_files::set_dirs("", "");
  ASSERT_TRUE(g->battle_store);
  const Store& s = *g->battle_store;
  EXPECT_EQ(s.level_name, "level97");
  EXPECT_EQ(s.level_idx, 97);
  EXPECT_EQ(s.level_mode, GAME_MODE_IRON);
  EXPECT_EQ(s.level_difficulty, DIFFICULTY_HARD);
  ASSERT_TRUE(s.level_challenge);
  EXPECT_EQ(s.level_challenge->id, "c3");
  ASSERT_TRUE(s.level);
  EXPECT_EQ(s.level->max_upgrade_level, 3);  // the iron mode's override
  EXPECT_EQ(s.visible_coords.bottom, -64);
  EXPECT_EQ(level_inits, 1);
  EXPECT_EQ(simulation.store, g->battle_store.get());
  g->destroy();
}

}  // namespace
