// The HUD's gesture surface over a battle screen whose systems only count: pans with their
// threshold, damping and glide, pinches, the wheel, and the scripted camera moves.
#include "all-phone/hud/game_gui_camera.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "all/components/script.h"
#include "all/components/render.h"
#include "all/signals.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"

namespace {

using game_gui::TouchView;
using zcore::Point;

class Gestures : public hud_fixture::HudBattle {
 protected:
  // The camera zoomed in and centred on the field, so it has room to move every way.
  void SetUp() override {
    HudBattle::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    tv = hud->view_as<TouchView>("touch_view");
    ASSERT_TRUE(tv);
    cam().zoom = 1.5;
    cam().clamp();
    cam().x = cam().wl + (cam().wr - cam().wl) / 2;
    cam().y = cam().wt + (cam().wb - cam().wt) / 2;
    cam().clamp();
  }
  GameCamera& cam() { return *game->camera; }
  // A touch of finger 1, or the mouse event made from it, at a HUD point.
  void touch_event(platform::EventType type, Point hud_point, bool mouse = false) {
    platform::Event e;
    e.type = type;
    e.id = 1;
    e.button = 1;
    e.istouch = mouse;
    const Point px = pixels_of_hud(hud_point);
    e.x = px.x;
    e.y = px.y;
    game->on_input(e);
  }
  void touch(platform::EventType type, int64_t id, Point hud_point) {
    platform::Event e;
    e.type = type;
    e.id = id;
    const Point px = pixels_of_hud(hud_point);
    e.x = px.x;
    e.y = px.y;
    game->on_input(e);
  }

  TouchView* tv = nullptr;
};

TEST_F(Gestures, APanStartsBeyondItsThresholdAndFollowsTheFinger) {
  const double gs = hud->gui_scale;
  const Point start{cam().x, cam().y};
  tv->finger_down(1, 300, 160);
  tv->finger_move(1, 300 + 2 * gs - 0.1, 160);
  frames(0.5);
  EXPECT_EQ(cam().x, start.x) << "under the threshold";
  EXPECT_FALSE(tv->panned);
  tv->finger_move(1, 300 + 2 * gs + 1, 160);
  EXPECT_TRUE(tv->panned);
  ASSERT_TRUE(cam().damped_x);
  // Only the step beyond the last position counts, against the finger's direction.
  EXPECT_NEAR(*cam().damped_x, start.x - 1.1 * gs / cam().zoom, 1e-9);
  frames(1.0 / 30);
  EXPECT_NEAR(cam().x, start.x - 0.6 * 1.1 * gs / cam().zoom, 1e-9) << "damped";
  frames(1);
  EXPECT_FALSE(cam().damped_x) << "arrived";
  tv->finger_up(1, 0, 0);
}

TEST_F(Gestures, AFlickGlidesAndASlowReleaseStopsDead) {
  const double gs = hud->gui_scale;
  tv->finger_down(1, 300, 160);
  double x = 300;
  for (int i = 0; i < 6; ++i) {
    x -= 3;
    tv->finger_move(1, x, 160);
    frames(1.0 / 30);
  }
  const double before = cam().x;
  // Five samples of 3 units a frame (the first step stayed under the threshold).
  const double speed = 5 * 3 * gs / cam().zoom * 30 / 6;
  tv->finger_up(1, x, 160);
  ASSERT_TRUE(cam().tweener);
  frames(0.5 + 1e-6);
  EXPECT_NEAR(cam().x, before + speed * 0.25, 1e-6);
  EXPECT_FALSE(cam().tweener);

  tv->finger_down(2, 300, 160);
  tv->finger_move(2, 300 + 2 * gs - 0.1, 160);
  frames(1.0 / 30);
  tv->finger_move(2, 300 + 2 * gs + 0.01, 160);  // 0.11 units in a frame
  frames(1);
  const double still = cam().x;
  tv->finger_up(2, 0, 0);
  EXPECT_FALSE(cam().tweener) << "slow: no glide";
  frames(0.5);
  EXPECT_EQ(cam().x, still);

  // A new touch stops a glide.
  tv->finger_down(3, 300, 160);
  tv->finger_move(3, 280, 160);
  tv->finger_up(3, 280, 160);
  ASSERT_TRUE(cam().tweener);
  tv->finger_down(4, 300, 160);
  EXPECT_FALSE(cam().tweener);
  tv->finger_up(4, 300, 160);

  // The pointer passing onto a HUD control stops a glide, not a camera move the game makes.
  tv->finger_down(5, 300, 160);
  tv->finger_move(5, 280, 160);
  tv->finger_up(5, 280, 160);
  ASSERT_TRUE(cam().tweener);
  tv->on_exit(nullptr);
  EXPECT_FALSE(cam().tweener) << "the glide";
  cam().tween(*hud->timer(), 1, cam().x + 10, std::nullopt, std::nullopt, "in-out-quad");
  tv->on_exit(nullptr);
  EXPECT_TRUE(cam().tweener) << "the game's move";
}

TEST_F(Gestures, PinchWheelAndASecondFinger) {
  cam().zoom = 1;
  cam().clamp();
  const double z0 = cam().zoom;
  tv->finger_down(1, 200, 160);
  tv->finger_down(2, 300, 160);
  tv->finger_move(2, 350, 160);
  EXPECT_NEAR(cam().zoom, z0 * 1.5, 1e-9);
  tv->finger_move(1, 50, 160);
  EXPECT_EQ(cam().zoom, cam().max_zoom) << "twice the distance, up to the limit";
  tv->finger_up(1, 0, 0);
  tv->finger_up(2, 0, 0);

  cam().zoom = 1.5;
  tv->wheel(false);
  EXPECT_NEAR(cam().zoom, 1.35, 1e-9);
  tv->wheel(true);
  EXPECT_NEAR(cam().zoom, 1.485, 1e-9);

  // Two fingers do not pan; lifting one lets the other pan again.
  tv->finger_down(1, 300, 160);
  tv->finger_move(1, 290, 160);
  ASSERT_TRUE(cam().damped_x);
  const double target = *cam().damped_x;
  tv->finger_down(2, 100, 100);
  tv->finger_move(1, 280, 160);
  EXPECT_EQ(*cam().damped_x, target);
  tv->finger_up(2, 100, 100);
  tv->finger_move(1, 270, 160);
  ASSERT_TRUE(cam().damped_x);
  EXPECT_NE(*cam().damped_x, target);
}

TEST_F(Gestures, TouchEventsPanAndAHiddenHudTakesNone) {
  using T = platform::EventType;
  const double x0 = cam().x;
  touch(T::touchpressed, 7, {300, 160});
  touch(T::touchmoved, 7, {270, 160});
  frames(0.5);
  touch(T::touchreleased, 7, {270, 160});
  EXPECT_GT(cam().x, x0) << "the battlefield follows the finger";
  frames(1);

  hud->hide_gui_hud(true);
  const double x1 = cam().x;
  touch(T::touchpressed, 8, {300, 160});
  touch(T::touchmoved, 8, {200, 160});
  frames(0.5);
  EXPECT_EQ(cam().x, x1);
}

// A finger that panned the camera is no tap, even within the window's drag threshold.
TEST_F(Gestures, APannedPressIsNoTap) {
  using T = platform::EventType;
  auto e = std::make_shared<Entity>();
  e->id = 90001;
  e->pos.emplace();
  *e->pos = hud->u2w({300, 160});
  e->ui.emplace();
  e->ui->click_rect = {{-100, -100}, {200, 200}};
  game->sim->insert_entity(e);
  auto finger = [&](T touch, T mouse, Point at) {
    touch_event(touch, at);
    touch_event(mouse, at, true);
  };
  finger(T::touchpressed, T::mousepressed, {300, 160});
  touch_event(T::touchmoved, {306, 160});
  finger(T::touchreleased, T::mousereleased, {306, 160});
  EXPECT_TRUE(tv->panned);
  EXPECT_EQ(hud->selected_entity(), nullptr) << "6 units: under the window's 10, but panned";
  finger(T::touchpressed, T::mousepressed, {300, 160});
  touch_event(T::touchmoved, {303, 160});
  finger(T::touchreleased, T::mousereleased, {303, 160});
  EXPECT_EQ(hud->selected_entity(), e) << "3 units: no pan, a tap";
}

TEST_F(Gestures, PanZoomCameraTweensToTheWorldPoint) {
  tv->finger_down(1, 300, 160);
  tv->finger_move(1, 280, 160);
  signals::emit(SGN_PAN_ZOOM_CAMERA, 1.0, Point{500, 400}, 1.8);
  EXPECT_TRUE(tv->touch_fingers.empty()) << "the gesture ended";
  EXPECT_FALSE(cam().damped_x);
  frames(1.0 + 1e-6);
  EXPECT_NEAR(cam().zoom, 1.8, 1e-9);
  EXPECT_NEAR(cam().x, 500 * game->game_scale, 1e-6);
  EXPECT_NEAR(cam().y, (768 - 400) * game->game_scale, 1e-6);
}

}  // namespace
