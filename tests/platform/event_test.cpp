#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include "platform/clock.h"
#include "platform/event.h"

namespace ev = platform::event;

namespace {

TEST(Events, KeyNamesAreTheFrameworksAndRoundTrip) {
  struct Case {
    int sdl;
    const char* name;
  };
  for (const Case& c :
       {Case{SDLK_ESCAPE, "escape"}, Case{SDLK_RETURN, "return"}, Case{SDLK_a, "a"},
        Case{SDLK_F1, "f1"}, Case{SDLK_LSHIFT, "lshift"}, Case{SDLK_KP_ENTER, "kpenter"},
        Case{SDLK_SPACE, "space"}, Case{SDLK_AC_BACK, "acback"}}) {
    EXPECT_EQ(ev::key_name_from_sdl(c.sdl), c.name);
    EXPECT_EQ(ev::sdl_keycode_from_name(c.name), c.sdl) << c.name;
  }
}

TEST(Events, PushedEventsComeOutOfThePumpInOrder) {
  ASSERT_TRUE(ev::init());
  ev::clear();
  platform::Event k;
  k.type = platform::EventType::keypressed;
  k.key = "x";
  ev::push(k);
  ev::push_quit();
  auto got = ev::pump();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, platform::EventType::keypressed);
  EXPECT_EQ(got[0].key, "x");
  EXPECT_EQ(got[1].type, platform::EventType::quit);
  EXPECT_TRUE(ev::pump().empty());
}

TEST(Events, GamepadMappingsAreTakenAndMalformedOnesSkipped) {
  ASSERT_TRUE(ev::init());
  int n = ev::load_gamepad_mappings(
      "# comment\n"
      "030000005e040000ea02000008040000,XInput Controller,a:b0,b:b1,platform:Linux\n"
      "not a mapping\n");
  EXPECT_EQ(n, 1);
}

TEST(Clock, AFixedStepMakesFrameTimeExact) {
  platform::clock::reset();
  platform::clock::set_fixed_step(0.25);
  EXPECT_EQ(platform::clock::step(), 0);  // the first step has nothing before it
  EXPECT_EQ(platform::clock::step(), 0.25);
  EXPECT_EQ(platform::clock::step(), 0.25);
  EXPECT_EQ(platform::clock::get_frame_time(), 0.5);
  platform::clock::set_fixed_step(std::nullopt);
  double t = platform::clock::get_time();
  platform::clock::sleep(0.0005);
  EXPECT_GE(platform::clock::get_time() - t, 0.0004);
  platform::clock::reset();
}

}  // namespace
