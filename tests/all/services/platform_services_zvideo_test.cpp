#include "all/services/platform_services_zvideo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "all/signals.h"
#include "globals.h"
#include "platform/clock.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/standin_support.h"
#include "tests/support/expected_errors.h"

namespace {

namespace ps = platform_services;
using zcore::Value;

class ZVideo : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_test::control("zvideo", "zvideo_standin_control", "reset");
    ps::zvideo();
    handles.push_back(signals::register_handler(
        SGN_PS_STATUS_CHANGED, [this](const std::string& kind, const Value& status) {
          heard.push_back(kind + " " + status.describe());
        }));
  }
  // Shutdown keeps the names, so they are cleared by hand, together with the last status;
  // otherwise the next test would start with names and a status left from this one. The clock
  // reset ends the fixed step that the playback test sets.
  void TearDown() override {
    platform::clock::reset();
    for (signals::Handle h : handles) signals::remove(h);
    registry.shutdown();
    ps::zvideo().shutdown("");
    ps::zvideo().names.clear();
    ps::zvideo().last_ts.reset();
  }
  std::map<std::string, std::string> state() {
    return standin_test::control("zvideo", "zvideo_standin_control");
  }

  standin_test::NativeBin bin;
  Value entries = Value::table();
  ps::Registry registry{ps::providers, [this] { return entries; }};
  std::vector<signals::Handle> handles;
  std::vector<std::string> heard;
};

TEST_F(ZVideo, ASecondNameJoinsWithoutReloadingAndStatusGoesOutUnderBoth) {
  for (const char* name : {"splash_video", "intro_video"})
    entries.set(name, Value::map({{"enabled", true}, {"src", "platform_services_zvideo"}}));
  LogCapture log({"platform_services_zvideo"});
  registry.init(false);
  EXPECT_EQ(state()["initialized"], "1") << "one start for both names";
  std::vector<std::string> names = ps::zvideo().names;
  // Names and signals are sorted before comparing because their order is not part of what is
  // promised.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"intro_video", "splash_video"}));
  EXPECT_EQ(log.count("Zvideo inited properly", "INFO"), 1u);
  EXPECT_EQ(log.count("already inited"), 1u);
  registry.update(1);
  std::sort(heard.begin(), heard.end());
  EXPECT_EQ(heard, (std::vector<std::string>{"intro_video true", "splash_video true"}));
  heard.clear();
  registry.update(1);
  EXPECT_TRUE(heard.empty()) << "only a change is told";
}

TEST_F(ZVideo, ShutdownThenInitStartsTheLibraryAgain) {
  ASSERT_TRUE(ps::zvideo().init("splash_video", Value()));
  ps::zvideo().shutdown("splash_video");
  EXPECT_FALSE(ps::zvideo().get_status().truthy());
  EXPECT_EQ(ps::zvideo().names, (std::vector<std::string>{"splash_video"})) << "names stay";
  ASSERT_TRUE(ps::zvideo().init("splash_video", Value()));
  EXPECT_EQ(state()["initialized"], "2");
}

TEST_F(ZVideo, PlaysTheSelectedVideoUntilItsTimeIsUpOnTheGamesClock) {
  // Frames of 0.1 s under a fixed step, as in a headless run: the video's time is theirs, however
  // long the machine takes to draw them.
  platform::clock::reset();
  platform::clock::set_fixed_step(0.1);
  platform::clock::step();
  standin_test::control("zvideo", "zvideo_standin_control", "play_time=0.25");
  ASSERT_TRUE(ps::zvideo().init("splash_video", Value()));
  ps::zvideo().set_video_name("file:///videos/intro.mp4", true);
  ps::zvideo().play();
  EXPECT_EQ(state()["video"], "file:///videos/intro.mp4");
  EXPECT_EQ(state()["absolute"], "1");
  // The sleep of 300 ms is longer than the 0.25 s play time, yet no frame has passed, so the video
  // must still be running.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(ps::zvideo().is_finished()) << "the wall clock's time is no frame's";
  int frames = 0;
  // Frame time grows 0.1, 0.2, 0.3, and the third value is the first past 0.25. The limit of 20
  // ends the loop if the video never finishes.
  while (!ps::zvideo().is_finished() && frames < 20) {
    platform::clock::step();
    ++frames;
  }
  EXPECT_EQ(frames, 3) << "the third frame of 0.1 s passes its 0.25 s";
  ps::zvideo().stop();
  EXPECT_EQ(state()["stops"], "1");
}

TEST_F(ZVideo, AMissingLibraryIsNotRegistered) {
  test_log::ExpectErrors expected({"platform_services.ERROR"});
  ps::set_library_bin("/nonexistent");
  entries.set("splash_video", Value::map({{"enabled", true}, {"src", "platform_services_zvideo"}}));
  LogCapture log({"platform_services_zvideo"});
  // A failed load leaves no service under the name and logs one error with the full path, built
  // from the bin folder, the system's folder and the library's file name.
  registry.init(false);
  EXPECT_EQ(registry.service("splash_video"), nullptr);
  EXPECT_EQ(
      log.count("ZVideo library could not be loaded from /nonexistent/Linux/libzvideo.so", "ERROR"),
      1u);
}

TEST_F(ZVideo, OnIosTheProgramsOwnFunctionsServe) {
  const std::string old_os = VH_OS;
  VH_OS = "iOS";
  ps::set_library_bin("/nonexistent");
  const bool ok = ps::zvideo().init("splash_video", Value());
  // The system name is restored before the assertion, because a failing ASSERT_TRUE returns at
  // once and would leave iOS set for later tests. The bin folder does not exist, so a successful
  // init shows that no file there was needed.
  VH_OS = old_os;
  ASSERT_TRUE(ok);
  EXPECT_EQ(state()["initialized"], "1");
}

}  // namespace
