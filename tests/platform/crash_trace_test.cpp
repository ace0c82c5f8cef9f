#include "platform/crash_trace.h"

#include <gtest/gtest.h>

#include <csignal>

namespace {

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
