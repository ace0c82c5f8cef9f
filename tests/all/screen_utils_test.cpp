/*
 * Checks how a window's size becomes a design-unit screen, its insets and a HUD scale, mostly
 * through tables of inputs and expected numbers. The geometry tests depend on their arguments
 * alone. The inset tests also read the device's report, scripted through the phone bridge, and the
 * run platform; both outlive a test, so they are put back. The last test covers a helper that
 * empties shared pointers according to the class of the object they hold.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "all/screen_utils.h"
#include "all/services/platform_services_utils.h"
#include "platform/phone_bridge.h"

namespace {

// A window and the expected result. At 2400 x 1080 the scale is 1080 / 320 = 3.375 and the width
// is held to 2.165 * 320 = 692.8 units, or 2338.2 pixels. The remaining 61.8 are split evenly, so
// `ox` is 30.9.
struct GeometryCase {
  double w, h;
  double sw, sh, scale, ox, oy;
};

TEST(ScreenGeometry, ClampWindowAspectAtScreenShapes) {
  // Phone interface reference 480 x 320.
  const GeometryCase cases[] = {
      {1920, 1080, 568.8888888888889, 320, 3.375, 0, 0},                 // 16:9
      {2400, 1080, 692.8, 320, 3.375, 30.899999999999977, 0},            // 20:9, wider than 2.165
      {1024, 768, 480, 320, 2.1333333333333333, 0, 42.666666666666686},  // 4:3, taller than 1.5
      {1440, 720, 640, 320, 2.25, 0, 0},                                 // 2:1
      {2340, 1080, 692.8, 320, 3.375, 0.8999999999999773, 0},  // 19.5:9, just over the limit
      {960, 640, 480, 320, 2, 0, 0},                           // exactly 1.5
  };
  for (const auto& c : cases) {
    auto r = screen_utils::clamp_window_aspect(c.w, c.h, 480, 320);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_NEAR(r.sw, c.sw, 1e-9);
    EXPECT_DOUBLE_EQ(r.sh, c.sh);
    EXPECT_NEAR(r.scale, c.scale, 1e-12);
    EXPECT_NEAR(r.origin.x, c.ox, 1e-9);
    EXPECT_NEAR(r.origin.y, c.oy, 1e-9);
  }
  // Without ref_w a tall window is not letterboxed: the height rule applies.
  auto r = screen_utils::clamp_window_aspect(1024, 768, std::nullopt, 320);
  // The scale is now 768 / 320 = 2.4, and 1024 / 2.4 gives the width.
  EXPECT_NEAR(r.sw, 426.6666666666667, 1e-9);
  EXPECT_EQ(r.origin.y, 0);
}

class SafeFrameTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::phone_bridge::set_property("SAFE_AREA", std::nullopt); }
  void TearDown() override { platform::phone_bridge::clear_scripted(); }
};

TEST_F(SafeFrameTest, StepsByAspectWithoutASafeArea) {
  struct Case {
    double w, h;
    SafeFrame frame;
    double hud;
  };
  const Case cases[] = {
      {2100, 1000, {6, 10, 14, 14}, 1},  // 2.1
      {1800, 1000, {0, 0, 0, 0}, 1},     // 1.8
      {1775, 1000, {0, 0, 0, 0}, 1},     // exactly wide
      {1700, 1000, {0, 0, 0, 0}, 0.85},  // below wide
      {2053.125, 1000, {6, 10, 14, 14}, 1}, {1024, 768, {0, 0, 0, 0}, 0.85},
  };
  for (const auto& c : cases) {
    auto f = screen_utils::get_safe_frame(c.w, c.h, 480, 320);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(f.t, c.frame.t);
    EXPECT_EQ(f.b, c.frame.b);
    EXPECT_EQ(f.l, c.frame.l);
    EXPECT_EQ(f.r, c.frame.r);
    EXPECT_EQ(screen_utils::get_hud_scale(c.w, c.h), c.hud);
  }
  // An aspect that is not a number takes the last step.
  auto f = screen_utils::get_safe_frame(0, 0, 480, 320);
  EXPECT_EQ(f.l, 0);
  EXPECT_EQ(screen_utils::get_hud_scale(0, 0), 0.85);
}

TEST_F(SafeFrameTest, TheDevicesSafeAreaIsMadeSymmetricInReferenceUnits) {
  struct Case {
    const char* area;
    double w, h;
    double t, l;
  };
  // The text reads left, top, right, bottom. Each axis takes the larger of its two sides, divided
  // by the scale: for 90,0,30,24 at 3.375, the 90 gives 26.67 on left and right and the 24 gives
  // 7.11 on top and bottom.
  const Case cases[] = {
      {"0,80,0,0", 1920, 1080, 23.703703703703702, 0},
      {"0,0,0,0", 2400, 1080, 0, 0},  // reported zeros beat the aspect steps
      {"90,0,30,24", 2400, 1080, 7.111111111111111, 26.666666666666668},
      {" 12 , 0 , 0 , 6 ", 1080, 540, 3.5555555555555554, 7.111111111111111},
  };
  for (const auto& c : cases) {
    platform::phone_bridge::set_property("SAFE_AREA", std::string(c.area));
    auto f = screen_utils::get_safe_frame(c.w, c.h, 480, 320);
    SCOPED_TRACE(c.area);
    EXPECT_NEAR(f.t, c.t, 1e-12);
    EXPECT_NEAR(f.b, c.t, 1e-12);
    EXPECT_NEAR(f.l, c.l, 1e-12);
    EXPECT_NEAR(f.r, c.l, 1e-12);
  }
  // Malformed or empty reports fall back to the steps (logged once per text).
  for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,b,c,d", "1,,2,3"}) {
    platform::phone_bridge::set_property("SAFE_AREA", std::string(bad));
    auto f = screen_utils::get_safe_frame(2100, 1000, 480, 320);
    EXPECT_EQ(f.l, 14) << bad;
    EXPECT_EQ(f.t, 6) << bad;
  }
  // Away from the phone's bridge the device's report is not asked for: the aspect steps.
  platform::phone_bridge::set_property("SAFE_AREA", std::string("0,80,0,0"));
  platform_services::set_run_platform("ios");
  auto steps = screen_utils::get_safe_frame(2100, 1000, 480, 320);
  // The platform override is process-wide, so it is lifted as soon as the result is in hand.
  platform_services::set_run_platform(std::nullopt);
  EXPECT_EQ(steps.l, 14);
  EXPECT_EQ(steps.t, 6);
}

TEST(ScreenGeometry, RemoveReferencesClearsOnlyInstancesOfTheClass) {
  struct View {
    virtual ~View() = default;
  };
  struct Label : View {};
  struct Other {
    virtual ~Other() = default;
  };
  std::shared_ptr<View> a = std::make_shared<Label>(), b = std::make_shared<View>();
  std::shared_ptr<Other> c = std::make_shared<Other>();
  // The class is judged by the object and not by the pointer's type: `a` is declared as a View
  // pointer but holds a Label and is emptied, while a plain View and an unrelated class stay.
  screen_utils::remove_references<Label>(a, b, c);
  EXPECT_FALSE(a);
  EXPECT_TRUE(b);
  EXPECT_TRUE(c);
}

}  // namespace
