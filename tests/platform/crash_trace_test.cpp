#include "platform/crash_trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A loop that never yields until the watchdog has reported it (bounded by a wall-clock limit
// for a watchdog that never fires). Outside the unnamed namespace and not inlined, so the
// report can name it.
__attribute__((noinline)) void spin_without_yielding(const std::atomic<bool>& reported) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!reported.load() && std::chrono::steady_clock::now() < until) {
  }
}

namespace {

// The watchdog reports the main loop's stack while a long frame still runs, once a frame;
// frames within the limit are never reported.
TEST(FrameWatchdog, NamesALoopThatNeverYieldsWhileItRunsAndNothingElse) {
  namespace ct = platform::crash_trace;
  std::mutex m;
  std::vector<std::string> reports;
  std::atomic<bool> reported{false};
  auto record = [&](const std::string& text) {
    std::lock_guard<std::mutex> lock(m);
    reports.push_back(text);
    reported = true;
  };
  // Short frames under a long limit: nothing.
  ct::watch_frames(5000, record);
  for (int i = 0; i < 20; ++i) {
    ct::frame_started();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ct::watch_frames(0, nullptr);
  EXPECT_TRUE(reports.empty());

  ct::watch_frames(30, record);
  ct::frame_started();
  spin_without_yielding(reported);
  // The same long frame is reported once.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ct::watch_frames(0, nullptr);
  std::lock_guard<std::mutex> lock(m);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("-- " + std::string(44, '+') + "\n", 0), 0u) << reports[0];
  EXPECT_NE(reports[0].find("spin_without_yielding"), std::string::npos) << reports[0];
}

// (Builds under the address sanitizer keep its own crash report: nothing of ours to test there.)
#if !defined(__SANITIZE_ADDRESS__)

// A crash of the process reports the signal and the stack it died in on the standard error,
// then dies of that same signal.
TEST(CrashTraceDeathTest, AFatalSignalWritesItsNameAndTheCallStack) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        platform::crash_trace::install_fatal_signal_report();
        std::raise(SIGSEGV);
      },
      testing::KilledBySignal(SIGSEGV),
      "fatal signal 11 \\(SIGSEGV\\), call stack:\n.*platform_tests");
  EXPECT_EXIT(
      {
        platform::crash_trace::install_fatal_signal_report();
        std::raise(SIGFPE);
      },
      testing::KilledBySignal(SIGFPE), "fatal signal 8 \\(SIGFPE\\)");
}

#endif

}  // namespace
