/*
 * Checks keyboard, touch, wheel and gamepad input, then the frame clock. Events enter either
 * through the module's own push calls or through SDL's queue, and both come out of pump, which the
 * tests compare field by field. The queue and the clock's settings outlive a single test, so the
 * event tests clear the queue before pushing and the clock test resets at both ends.
 */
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
  // Drops whatever earlier tests left queued, since the exact count below would include it.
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
  // The pump before this one took both events with it, so nothing is delivered twice.
  EXPECT_TRUE(ev::pump().empty());
}

// SDL's own events come out with what the game's layers read: repeats (dropped while key
// repeat is off), touch ids beyond 32 bits, the wheel's direction.
TEST(Events, ThePumpKeepsRepeatsTouchIdsAndTheWheel) {
  ASSERT_TRUE(ev::init());
  ev::clear();
  auto key_down = [](bool repeat) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.repeat = repeat;
    e.key.keysym.sym = SDLK_SPACE;
    e.key.keysym.scancode = SDL_SCANCODE_SPACE;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  };
  // Only what the test pushed (a window another test left open may add its own events).
  auto pump = [] {
    std::vector<platform::Event> out;
    for (platform::Event& e : ev::pump())
      if (e.type == platform::EventType::keypressed ||
          e.type == platform::EventType::touchpressed || e.type == platform::EventType::wheelmoved)
        out.push_back(std::move(e));
    return out;
  };
  // With repeat off, the plain press passes and the repeated one is dropped, so two pushes give
  // one event. With it on, the same repeated press comes through, marked as such.
  ev::set_key_repeat(false);
  key_down(false);
  key_down(true);
  auto got = pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].key, "space");
  EXPECT_EQ(got[0].scancode, "space");
  EXPECT_FALSE(got[0].isrepeat);
  ev::set_key_repeat(true);
  key_down(true);
  got = pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].isrepeat);

  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  // The id needs 41 bits: cut to 32 it would arrive as 3, which the comparison below would catch.
  f.tfinger.fingerId = (SDL_FingerID(1) << 40) + 3;
  f.tfinger.pressure = 0.5f;
  ASSERT_EQ(SDL_PushEvent(&f), 1);
  SDL_Event w{};
  w.type = SDL_MOUSEWHEEL;
  w.wheel.x = 1;
  w.wheel.y = -2;
  // A flipped wheel reports its axes reversed, so the pump negates both: x 1 and y -2 come out as
  // dx -1 and dy 2.
  w.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  ASSERT_EQ(SDL_PushEvent(&w), 1);
  got = pump();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, platform::EventType::touchpressed);
  EXPECT_EQ(got[0].id, (int64_t(1) << 40) + 3);
  EXPECT_EQ(got[0].pressure, 0.5);
  EXPECT_EQ(got[1].type, platform::EventType::wheelmoved);
  EXPECT_EQ(got[1].dx, -1);
  EXPECT_EQ(got[1].dy, 2);
}

TEST(Events, GamepadMappingsAreTakenAndMalformedOnesSkipped) {
  ASSERT_TRUE(ev::init());
  // Of the three lines only the middle one is a mapping, so the count is 1.
  int n = ev::load_gamepad_mappings(
      "# comment\n"
      "030000005e040000ea02000008040000,XInput Controller,a:b0,b:b1,platform:Linux\n"
      "not a mapping\n");
  EXPECT_EQ(n, 1);
}

TEST(Clock, AFixedStepMakesFrameTimeExact) {
  platform::clock::reset();
  // A quarter is exact in binary, so the sums can be compared for equality: steps of 0, 0.25 and
  // 0.25 add up to 0.5.
  platform::clock::set_fixed_step(0.25);
  EXPECT_EQ(platform::clock::step(), 0);  // the first step has nothing before it
  EXPECT_EQ(platform::clock::step(), 0.25);
  EXPECT_EQ(platform::clock::step(), 0.25);
  EXPECT_EQ(platform::clock::get_frame_time(), 0.5);
  // The game's clock is the frames' under a fixed step, however long the steps really took.
  platform::clock::sleep(0.002);
  EXPECT_EQ(platform::clock::get_game_time(), 0.5);
  platform::clock::set_fixed_step(std::nullopt);
  // Else the wall clock.
  const double wall = platform::clock::get_time();
  EXPECT_GE(platform::clock::get_game_time(), wall);
  double t = platform::clock::get_time();
  platform::clock::sleep(0.0005);
  // The bound sits 0.1 ms under the requested 0.5 ms, and there is no upper one because a sleep
  // may run long.
  EXPECT_GE(platform::clock::get_time() - t, 0.0004);
  platform::clock::reset();
}

}  // namespace
