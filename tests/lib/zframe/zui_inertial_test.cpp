// The inertial view: dragged through the window, it glides on after the drop, slowing each
// frame, until a frame moves it less than a unit or its limits hold it.
#include "lib/zframe/zui_inertial.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/input_events.h"
#include "tests/support/data_node.h"

namespace {

using namespace zframe::zui;
using zcore::Value;

using test_data::node;

class InertialTest : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    w =
        build_as<ZWindow>(node("{class = 'ZWindow', size = {x = 1000, y = 1000}, children = {"
                               "{class = 'ZInertialView', id = 'slider', pos = {x = 100, y = 100}, "
                               "size = {x = 50, y = 50}}}}"));
    w->read_pointer = [this] { return pointer; };
    v = dynamic_cast<ZInertialView*>(w->ci("slider"));
    ASSERT_TRUE(v);
    w->update(dt);
  }
  void press(double x, double y) {
    pointer = {x, y, true};
    w->on_input(input_events::mouse(x, y));
  }
  void frame(double x, double y) {
    pointer = {x, y, pointer.down};
    w->update(dt);
  }
  void release() {
    pointer.down = false;
    w->on_input(
        input_events::mouse(pointer.x, pointer.y, 1, false, platform::EventType::mousereleased));
  }
  // Drags right at `speed` units a second for `frames` frames, then lets go.
  void fling(double speed, int frames) {
    double x = v->pos.x + 10, y = v->pos.y + 10;
    press(x, y);
    frame(x, y);
    for (int k = 1; k <= frames; ++k) frame(x + k * speed * dt, y);
    release();
  }
  // Frames until the glide ends; the x of each.
  std::vector<double> glide() {
    std::vector<double> xs;
    for (int k = 0; k < 1000 && !v->finished; ++k) {
      w->update(dt);
      xs.push_back(v->pos.x);
    }
    return xs;
  }

  const double dt = GetParam();
  std::shared_ptr<ZWindow> w;
  ZInertialView* v = nullptr;
  ZWindow::Pointer pointer;
};

TEST_P(InertialTest, AFlingGlidesSlowingEachFrameUntilAFrameMovesLessThanAUnit) {
  fling(300, 20);
  const double dropped_at = v->pos.x;
  EXPECT_NEAR(v->velocity.x, 300, 1e-6);
  EXPECT_EQ(v->velocity.y, 0);
  std::vector<double> xs = glide();
  // The same glide worked out: each frame moves by the speed, then the speed loses a tenth.
  std::vector<double> want;
  double x = dropped_at, speed = 300;
  while (true) {
    double before = x;
    x += speed * dt;
    speed *= 0.9;
    want.push_back(x);
    if (std::fabs(x - before) < 1) break;
  }
  ASSERT_EQ(xs.size(), want.size());
  for (size_t i = 0; i < xs.size(); ++i) EXPECT_NEAR(xs[i], want[i], 1e-9) << i;
  EXPECT_TRUE(v->finished);
  w->update(dt);
  EXPECT_EQ(v->pos.x, xs.back()) << "a finished glide stays";
}

TEST_P(InertialTest, DragLimitsHoldTheGlide) {
  v->drag_limits = Rect{{0, 100}, {150, 0}};
  fling(300, 4);
  EXPECT_NEAR(v->velocity.x, 300, 1e-6) << "let go before the limit";
  EXPECT_LT(v->pos.x, 150);
  glide();
  EXPECT_EQ(v->pos.x, 150);
  EXPECT_EQ(v->pos.y, 100);
  EXPECT_TRUE(v->finished);
}

TEST_P(InertialTest, AViewLetGoWhileStillStaysPut) {
  press(110, 110);
  frame(110, 110);
  for (int k = 1; k <= 10; ++k) frame(110 + k * 5, 110);
  // Held still before the drop: the samples lag a frame behind the movement.
  for (int k = 0; k < 4; ++k) frame(160, 110);
  release();
  double x = v->pos.x;
  EXPECT_EQ(v->velocity.x, 0);
  glide();
  EXPECT_EQ(v->pos.x, x);
  // A new press stops a glide at once.
  fling(300, 20);
  w->update(dt);
  EXPECT_GT(v->velocity.x, 0);
  press(v->pos.x + 10, 110);
  EXPECT_EQ(v->velocity.x, 0);
}

INSTANTIATE_TEST_SUITE_P(FrameLengths, InertialTest, ::testing::Values(1 / 30.0, 1 / 60.0));

TEST(Inertial, TheNodeCannotTurnTheGlideOffAndACloneGlidesByItself) {
  auto v = build_as<ZInertialView>(
      node("{class = 'ZInertialView', inertia_damping = 0.5, can_drag = false}"));
  ASSERT_TRUE(v);
  EXPECT_EQ(v->inertia_damping, 0.9);
  EXPECT_TRUE(v->can_drag);
  EXPECT_EQ(v->serialize()["inertia_damping"], Value(0.9));

  v->velocity = {7, 7};
  auto c = std::dynamic_pointer_cast<ZInertialView>(v->clone());
  ASSERT_TRUE(c);
  c->on_down(1, 0, 0, false);
  EXPECT_EQ(c->velocity, (Point{0, 0}));
  EXPECT_EQ(v->velocity, (Point{7, 7})) << "the clone's handler acts on the clone";
  // A screen's own handler on the clone stays its own.
  int mine = 0;
  c->on_down = [&](int, double, double, bool) { return ++mine, false; };
  auto cc = std::dynamic_pointer_cast<ZInertialView>(c->clone());
  cc->on_down(1, 0, 0, false);
  EXPECT_EQ(mine, 1);
}

}  // namespace
