#include "headless_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The directives of the game's own road: the test stages' folder and the wave calls, beside
// the frame count; a directive that does not fit is listed and the rest of the plan stands.
TEST(HeadlessPlan, FoldersAndWaveCallsAndTheirFaults) {
  std::vector<std::string> problems;
  headless_script::Plan p = headless_script::parse_plan(
      "frames=400; levels=/stages; wave=100; wave=150; wave=0; wave=x; levels=", &problems);
  EXPECT_EQ(p.frames, 400);
  EXPECT_EQ(p.levels_dir, "/stages");
  EXPECT_EQ(p.wave_calls, (std::vector<int>{100, 150}));
  EXPECT_EQ(problems, (std::vector<std::string>{"bad headless directive 'wave=0'",
                                                "bad headless directive 'wave=x'",
                                                "bad headless directive 'levels='"}));

  headless_script::Plan none = headless_script::parse_plan("");
  EXPECT_TRUE(none.levels_dir.empty());
  EXPECT_TRUE(none.wave_calls.empty());
}

}  // namespace
