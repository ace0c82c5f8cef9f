// The map's decorations, built from template nodes and run frame by frame: random waits that
// end strictly after whole seconds, one play per wait, the tornado's path with its three
// animations, and the road boat frozen until enabled, fading out at the end of its course and in
// again when enabled once more. Fades run on the shared timer here (no map screen).
#include "all-phone/map/map_decos.h"

#include <gtest/gtest.h>

#include "all-phone/map/map_views.h"
#include "lib/zcore/random.h"
#include "platform/timer.h"
#include "tests/support/data_node.h"

namespace {

namespace zui = zframe::zui;
using map_views::MapDecoView;
using zcore::Point;

std::shared_ptr<MapDecoView> deco(const std::string& node) {
  return zui::build_as<MapDecoView>(test_data::node(node));
}

// Frames of dt until `seconds` have passed; the shared timer runs the fades.
void run(MapDecoView& d, double seconds, double dt) {
  for (double t = 0; t < seconds - 1e-9; t += dt) {
    d.update(dt);
    platform::default_timer().update(dt);
  }
}

class Decos : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    platform::default_timer().clear();
    zcore::random_seed(3);
  }
  void TearDown() override { platform::default_timer().clear(); }
  double dt() const { return GetParam(); }
};

// Frame times a whole second divides exactly, so the clock meets the wait's end exactly.
INSTANTIATE_TEST_SUITE_P(FrameTimes, Decos, ::testing::Values(0.125, 0.0625));

TEST_P(Decos, AWaitEndsStrictlyAfterItsWholeSecondsAndEachWaitPlaysOnce) {
  auto d = deco(
      "{class = 'MapDecoView', wait = {3, 3}, "
      "animation = {prefix = 'mapDeco_eagles', from = 1, to = 30}}");
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->hidden);
  ASSERT_TRUE(d->wait_for);
  EXPECT_EQ(*d->wait_for, 3);
  run(*d, 3, dt());
  EXPECT_TRUE(d->hidden) << "a wait of 3 s is not over at 3 s";
  run(*d, dt(), dt());
  EXPECT_FALSE(d->hidden);
  EXPECT_DOUBLE_EQ(d->ts, 0);
  // One play of its 30 frames (1 s), then hidden for the next wait.
  run(*d, 1 - dt(), dt());
  EXPECT_FALSE(d->hidden);
  run(*d, dt(), dt());
  EXPECT_TRUE(d->hidden);
  ASSERT_TRUE(d->wait_for);
}

TEST_P(Decos, WaitsAreWholeSecondsFromTheirRange) {
  for (int i = 0; i < 40; ++i) {
    auto d = deco(
        "{class = 'MapDecoView', wait = {5, 20}, "
        "animation = {prefix = 'mapDeco_eagles', from = 1, to = 148}}");
    ASSERT_TRUE(d && d->wait_for);
    EXPECT_GE(*d->wait_for, 5);
    EXPECT_LE(*d->wait_for, 20);
    EXPECT_EQ(*d->wait_for, std::floor(*d->wait_for));
  }
}

TEST_P(Decos, TheTornadoTravelsItsPathWithItsThreeAnimations) {
  auto d = deco(
      "{class = 'MapDecoView', wait = {1, 1}, speed = 32, path = {v(0, 0), v(32, 0), v(64, 0)},"
      " path_animations = {{prefix = 'mapDeco_tornado', from = 1, to = 6},"
      " {prefix = 'mapDeco_tornado', from = 7, to = 14},"
      " {prefix = 'mapDeco_tornado', from = 15, to = 22}}}");
  ASSERT_TRUE(d);
  run(*d, 1 + dt(), dt());
  EXPECT_FALSE(d->hidden);
  // Started at the first point with the rising animation, played once.
  EXPECT_EQ(d->ani_idx, 1);
  EXPECT_EQ(d->animation->from, 1);
  EXPECT_FALSE(d->loop);
  run(*d, 0.25, dt());
  EXPECT_EQ(d->ani_idx, 2) << "the travel loop after the 0.2 s rise";
  EXPECT_TRUE(d->loop);
  EXPECT_NEAR(d->pos.x, 32 * (0.25 + dt()) - 32 * dt(), 32 * dt() + 1e-9);
  // 64 units at 32 a second (a frame is lost on the middle point), then the falling
  // animation, hidden 22/30 s after the arrival.
  run(*d, 2 - 0.25, dt());
  EXPECT_TRUE(d->path_finished);
  EXPECT_EQ(d->ani_idx, 3);
  EXPECT_EQ(d->pos, (Point{64, 0}));
  EXPECT_FALSE(d->hidden);
  run(*d, 22.0 / 30 + 2 * dt(), dt());
  EXPECT_TRUE(d->hidden);
  ASSERT_TRUE(d->wait_for);
}

TEST_P(Decos, TheBoatIsFrozenUntilEnabledAndFadesOutAndBackIn) {
  auto d = deco(
      "{class = 'MapDecoView', disabled = true, hidden = true, speed = 50, fade_in_time = 0.7,"
      " fade_out_time = 30 / 7, path = {v(0, 0), v(25, 0), v(50, 0)},"
      " path_idx_animations = {{prefix = 'mapDeco_boatPath', from = 1, to = 32, path_idx = 1},"
      " {prefix = 'mapDeco_boatPath', from = 33, to = 64, path_idx = 2}}}");
  ASSERT_TRUE(d);
  run(*d, 5, dt());
  EXPECT_TRUE(d->hidden);
  EXPECT_EQ(d->pos, (Point{0, 0}));
  EXPECT_FALSE(d->path_idx);
  // Enabled at full opacity: it shows at once and sails.
  d->enable();
  run(*d, dt(), dt());
  EXPECT_FALSE(d->hidden);
  EXPECT_FALSE(d->fading);
  EXPECT_EQ(d->ani_idx, 1);
  // Sails on until its course ends, the fade-out starting at once; the heading of the second
  // leg on the way.
  bool second_leg = false;
  for (int i = 0; i < 200 && !d->fading; ++i) {
    run(*d, dt(), dt());
    second_leg |= d->ani_idx == 2;
  }
  EXPECT_TRUE(second_leg);
  ASSERT_TRUE(d->fading);
  EXPECT_TRUE(d->path_finished);
  EXPECT_TRUE(d->disabled);
  // Out over 30/7 s, then frozen where it ended.
  run(*d, 30.0 / 7 - 2 * dt(), dt());
  EXPECT_GT(d->alpha, 0);
  run(*d, 2 * dt(), dt());
  EXPECT_DOUBLE_EQ(d->alpha, 0);
  EXPECT_FALSE(d->fading);
  const Point end = d->pos;
  run(*d, 2, dt());
  EXPECT_EQ(d->pos, end);
  // Enabled again: in over 0.7 s at its first point before it sets off.
  d->enable();
  run(*d, dt(), dt());
  EXPECT_TRUE(d->fading);
  EXPECT_NE(d->pos, end);
  EXPECT_EQ(d->pos, (Point{0, 0})) << "it fades in at its first point";
  run(*d, 0.3, dt());
  EXPECT_EQ(d->pos, (Point{0, 0})) << "held still while it fades in";
  run(*d, 0.4, dt());
  EXPECT_DOUBLE_EQ(d->alpha, 1);
  run(*d, 2 * dt(), dt());
  EXPECT_GT(d->pos.x, 0) << "then it sets off";
}

}  // namespace
