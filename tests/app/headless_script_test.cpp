#include "app/headless_script.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>
#include "platform/event.h"
#include "tests/support/expected_errors.h"

namespace {

// The directives of the game's own road: the test stages' folder, the wave calls and the taps
// on a wave flag or a page's button, beside the frame count; a directive that does not fit is listed and the rest
// of the plan stands.
TEST(HeadlessPlan, FoldersAndWaveCallsAndTheirFaults) {
  test_log::ExpectErrors expected({"headless.ERROR"});
  std::vector<std::string> problems;
  headless_script::Plan p = headless_script::parse_plan(
      "frames=400; levels=/stages; wave=100; wave=150; wave=0; wave=x; levels=; flag=300; "
      "flag=-2; page=500; page=500; page=",
      &problems);
  EXPECT_EQ(p.frames, 400);
  EXPECT_EQ(p.levels_dir, "/stages");
  EXPECT_TRUE(p.console.empty());
  EXPECT_EQ(p.wave_calls, (std::vector<int>{100, 150}));
  EXPECT_EQ(p.flag_taps, (std::vector<int>{300}));
  EXPECT_EQ(p.page_taps, (std::vector<int>{500, 500}));
  EXPECT_EQ(problems, (std::vector<std::string>{"bad headless directive 'wave=0'",
                                                "bad headless directive 'wave=x'",
                                                "bad headless directive 'levels='",
                                                "bad headless directive 'flag=-2'",
                                                "bad headless directive 'page='"}));

  // "+F" counts from the last --after's screen; with no screen to count from it is a fault.
  problems.clear();
  headless_script::Plan rel = headless_script::parse_plan(
      "flag=+5; after=game; flag=+1850; wave=+20; page=+0; page=+x; page=30", &problems);
  ASSERT_EQ(rel.phases.size(), 1u);
  EXPECT_EQ(rel.phases[0].flag_taps, (std::vector<int>{1850}));
  EXPECT_EQ(rel.phases[0].wave_calls, (std::vector<int>{20}));
  EXPECT_TRUE(rel.phases[0].page_taps.empty());
  EXPECT_EQ(rel.page_taps, (std::vector<int>{30}));
  EXPECT_TRUE(rel.flag_taps.empty());
  EXPECT_EQ(problems, (std::vector<std::string>{"bad headless directive 'flag=+5'",
                                                "bad headless directive 'page=+0'",
                                                "bad headless directive 'page=+x'"}));

  headless_script::Plan none = headless_script::parse_plan("");
  EXPECT_TRUE(none.levels_dir.empty());
  EXPECT_TRUE(none.wave_calls.empty());
  EXPECT_TRUE(none.flag_taps.empty());
}

// Console lines run at their frames, in the phase they follow; one without a line is refused.
TEST(HeadlessPlan, ConsoleLinesGoToTheirFrames) {
  test_log::ExpectErrors expected({"headless.ERROR"});
  std::vector<std::string> problems;
  headless_script::Plan p = headless_script::parse_plan(
      "console=10:activity refuse gps; console=10:ps; console=3:; after=game; console=2:ps",
      &problems);
  EXPECT_EQ(p.console, (std::multimap<int, std::string>{{10, "activity refuse gps"}, {10, "ps"}}));
  ASSERT_EQ(p.phases.size(), 1u);
  EXPECT_EQ(p.phases[0].console, (std::multimap<int, std::string>{{2, "ps"}}));
  EXPECT_EQ(problems, (std::vector<std::string>{"bad headless directive 'console=3:'"}));
}

// Signals the run sends itself go to their frames, in the phase they follow; only KILL and
// TERM are taken.
TEST(HeadlessPlan, SignalsGoToTheirFrames) {
  test_log::ExpectErrors expected({"headless.ERROR"});
  std::vector<std::string> problems;
  headless_script::Plan p = headless_script::parse_plan(
      "signal=40:TERM; signal=5:HUP; after=map; signal=300:KILL; signal=0:KILL", &problems);
  EXPECT_EQ(p.signals, (std::multimap<int, int>{{40, SIGTERM}}));
  ASSERT_EQ(p.phases.size(), 1u);
  EXPECT_EQ(p.phases[0].signals, (std::multimap<int, int>{{300, SIGKILL}}));
  EXPECT_EQ(problems, (std::vector<std::string>{"bad headless directive 'signal=5:HUP'",
                                                "bad headless directive 'signal=0:KILL'"}));
}

// Frame counts and frame numbers the driver cannot count are refused, never wrapped into a
// small number: the plan keeps its default and the directive is listed.
TEST(HeadlessPlan, NumbersItCannotCountAreRefused) {
  test_log::ExpectErrors expected({"headless.ERROR"});
  struct Case {
    const char* spec;
    int frames;  // the plan's frame count afterwards
    bool refused;
  };
  for (const Case& c :
       {Case{"frames=400", 400, false}, Case{"frames=+12", 12, false},
        Case{"frames=2147483647", 2147483647, false}, Case{"frames=2147483648", 60, true},
        Case{"frames=4294967297", 60, true}, Case{"frames=99999999999999999999", 60, true},
        Case{"frames=0", 60, true}, Case{"frames=-5", 60, true}, Case{"frames=1e3", 60, true},
        Case{"frames=12x", 60, true}, Case{"frames= ", 60, true}, Case{"frames=", 60, true}}) {
    std::vector<std::string> problems;
    headless_script::Plan p = headless_script::parse_plan(c.spec, &problems);
    EXPECT_EQ(p.frames, c.frames) << c.spec;
    EXPECT_EQ(problems.size(), c.refused ? 1u : 0u) << c.spec;
  }
  // The frame of a shot and of a wave call: the same count.
  std::vector<std::string> problems;
  headless_script::Plan p = headless_script::parse_plan(
      "shot=4294967297:/x.png; wave=4294967296; shot=3:/y.png", &problems);
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_TRUE(p.wave_calls.empty());
  ASSERT_EQ(p.shots.size(), 1u);
  EXPECT_EQ(p.shots.begin()->first, 3);
}

// The end of a run: before any `after` the same as a frame count; after one, a frame of that
// phase (the run ends there, or at `frames` when that comes first).
TEST(HeadlessPlan, AnEndBelongsToItsPhase) {
  test_log::ExpectErrors expected({"headless.ERROR"});
  std::vector<std::string> problems;
  headless_script::Plan p = headless_script::parse_plan(
      "end=90; after=splash; after=slots; end=25; end=0; end=x", &problems);
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_EQ(p.frames, 90);
  ASSERT_EQ(p.phases.size(), 2u);
  EXPECT_FALSE(p.phases[0].end);
  EXPECT_EQ(p.phases[1].end, 25);
}

// A scripted finger move: pressed at its frame, one move a frame, lifted at the last point,
// reported as a touch and as the mouse events made from it.
TEST(HeadlessPlan, ADragMovesAFingerOverItsFrames) {
  test_log::ExpectErrors expected({"headless.ERROR"});
  std::vector<std::string> problems;
  headless_script::Plan p = headless_script::parse_plan(
      "drag=10:100,200,160,140,3; drag=5:1,2,3,4,0; drag=5:1,2,3; drag=5:1,2,3,4,1.5", &problems);
  EXPECT_EQ(problems.size(), 3u);
  using T = platform::EventType;
  std::vector<std::pair<int, T>> kinds;
  for (const auto& [f, e] : p.events) kinds.emplace_back(f, e.type);
  EXPECT_EQ(kinds, (std::vector<std::pair<int, T>>{{10, T::touchpressed},
                                                   {10, T::mousepressed},
                                                   {11, T::touchmoved},
                                                   {12, T::touchmoved},
                                                   {13, T::touchmoved},
                                                   {13, T::touchreleased},
                                                   {13, T::mousereleased}}));
  auto it = p.events.find(11);
  EXPECT_DOUBLE_EQ(it->second.x, 120);
  EXPECT_DOUBLE_EQ(it->second.y, 180);
  EXPECT_TRUE(p.events.find(10)->second.istouch);
  EXPECT_EQ(std::prev(p.events.end())->second.x, 160);
}

// A held key: pressed at its frame, released N frames later, and held for the game's key tests
// in between (shift and control under a stepper's taps).
TEST(HeadlessPlan, AHeldKeyIsDownOverItsFrames) {
  test_log::ExpectErrors expected({"headless.ERROR"});
  std::vector<std::string> problems;
  headless_script::Plan p = headless_script::parse_plan(
      "hold=20:lshift,4; hold=5:lctrl,0; hold=5:lctrl; hold=5:,2", &problems);
  EXPECT_EQ(problems.size(), 3u);
  ASSERT_EQ(p.events.size(), 2u);
  EXPECT_EQ(p.events.begin()->first, 20);
  EXPECT_EQ(p.events.begin()->second.type, platform::EventType::keypressed);
  EXPECT_EQ(std::prev(p.events.end())->first, 24);
  EXPECT_EQ(std::prev(p.events.end())->second.key, "lshift");
  EXPECT_FALSE(platform::event::is_key_down("lshift"));
  platform::event::push(p.events.begin()->second);
  platform::event::pump();
  EXPECT_TRUE(platform::event::is_key_down("lshift"));
  platform::event::push(std::prev(p.events.end())->second);
  platform::event::pump();
  EXPECT_FALSE(platform::event::is_key_down("lshift"));
}

}  // namespace

// A battle runner's plan file: its taps (seconds, HUD units) go to the phase they follow; a file
// with any other order, or none at all, is refused whole.
TEST(HeadlessPlan, APlanFileGivesItsTapsToItsPhase) {
  test_log::ExpectErrors expected({"headless.ERROR"});
  const auto dir = std::filesystem::temp_directory_path() / "headless_plan_test";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "taps.txt") << "# a comment\n1,tap,275,154.2\n\n2.5,tap,10,20  # why\n";
  std::ofstream(dir / "orders.txt") << "1,tap,1,2\n2,build,1,tower_build_archer\n";
  std::vector<std::string> problems;
  headless_script::Plan p = headless_script::parse_plan(
      "after=game; plan=" + (dir / "taps.txt").string() +
          "; plan=" + (dir / "orders.txt").string() + "; plan=" + (dir / "none.txt").string(),
      &problems);
  EXPECT_EQ(problems.size(), 2u);
  EXPECT_TRUE(p.hud_taps.empty());
  ASSERT_EQ(p.phases.size(), 1u);
  const auto& taps = p.phases[0].hud_taps;
  ASSERT_EQ(taps.size(), 2u);
  EXPECT_DOUBLE_EQ(taps[0].seconds, 1);
  EXPECT_DOUBLE_EQ(taps[0].y, 154.2);
  EXPECT_DOUBLE_EQ(taps[1].seconds, 2.5);
  EXPECT_DOUBLE_EQ(taps[1].x, 10);
  std::filesystem::remove_all(dir);
}

namespace {

// A shot or a press the run never gives would leave a passing run short of what it was written
// for: each is an error at the run's end, those planned past it and those of a screen that
// never came alike; what was given is not.
TEST(HeadlessRun, WhatItNeverGaveIsAnErrorAtItsEnd) {
  std::vector<std::string> problems;
  headless_script::Plan plan = headless_script::parse_plan(
      "frames=3;shot=9:late.png;tap=8:10,10;key=2:n;after=nowhere;"
      "shot=5:never.png;tap=4:20,20",
      &problems);
  ASSERT_TRUE(problems.empty());
  test_log::ExpectErrors expected({"screenshot late.png planned for frame 9 was never taken",
                                   "a tap or key planned for frame 8 was never given",
                                   "screenshot never.png (frame 5 after nowhere) was never taken",
                                   "1 taps and keys after nowhere were never given"});
  std::unique_ptr<custom_script::Script> run = headless_script::create(std::move(plan));
  run->init();
  for (int f = 1; f <= 3; ++f) run->update(1.0 / 30);
  EXPECT_EQ(expected.seen(), 4);
  // The presses it gave and the quit it asked for stay with this test.
  run.reset();
  platform::event::clear();
}

}  // namespace
