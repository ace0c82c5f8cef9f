#include <gtest/gtest.h>

#include "all/error_screen.h"

namespace {

TEST(ErrorScreen, ReportDropsTheTracesFinalLineAndAddsTheLastErrors) {
  std::string trace = "stack traceback:\n\tinner (vh2)\n\touter (vh2)\n\tmain (vh2)\n";
  EXPECT_EQ(
      error_screen::build_report("boom", trace, "[1.0] x.ERROR f() - bad\n"),
      "Error: boom\nstack traceback:\n\tinner (vh2)\n\touter (vh2)\n\n[1.0] x.ERROR f() - bad\n");
  // Before any error line the section is empty and the report ends after the trace.
  EXPECT_EQ(error_screen::build_report("boom", trace, ""),
            "Error: boom\nstack traceback:\n\tinner (vh2)\n\touter (vh2)\n\n");
}

TEST(ErrorScreen, ScreenTextCleansTheTrace) {
  std::string trace =
      "stack traceback:\n\t[string \"main\"]:3: in update\n\t__libc_start_main (libc.so.6)\n\tlast "
      "line without newline";
  std::string text = error_screen::build_screen_text("boom", trace, "older error\n");
  EXPECT_EQ(text,
            "Error\n\nboom\n\nTraceback\n\nmain:3: in update\n\n\nLast error msgs\nolder error\n");
}

}  // namespace
