// StampedString: the stamp changes exactly when the text does, and a copy keeps its source's.
#include "lib/zcore/stamped_string.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using zcore::StampedString;

// Every case starts from a new "walk" and compares the stamp before and after one change.
// Assigning equal text, appending nothing and resizing 4 characters to 4 all count as no change,
// so a write alone must not renew the stamp.
TEST(StampedString, TheStampChangesExactlyWhenTheTextDoes) {
  struct Case {
    const char* what;
    std::function<void(StampedString&)> change;
    const char* text;
    bool new_stamp;
  };
  const std::vector<Case> cases = {
      {"the same text", [](StampedString& s) { s = "walk"; }, "walk", false},
      {"the same std::string", [](StampedString& s) { s = std::string("walk"); }, "walk", false},
      {"another text", [](StampedString& s) { s = "idle"; }, "idle", true},
      {"appended", [](StampedString& s) { s += "_water"; }, "walk_water", true},
      {"nothing appended", [](StampedString& s) { s += ""; }, "walk", false},
      {"cut", [](StampedString& s) { s.resize(2); }, "wa", true},
      {"cut to its length", [](StampedString& s) { s.resize(4); }, "walk", false},
  };
  for (const Case& c : cases) {
    StampedString s = "walk";
    const uint64_t before = s.stamp();
    c.change(s);
    EXPECT_EQ(s.str(), c.text) << c.what;
    EXPECT_EQ(s.stamp() != before, c.new_stamp) << c.what;
  }
}

TEST(StampedString, CopiesKeepTheStampAndEqualStampsMeanEqualTexts) {
  StampedString a = "walk";
  StampedString b = a;
  EXPECT_EQ(b.stamp(), a.stamp());
  // Different stamps therefore do not prove different texts; only equal stamps settle a comparison
  // without looking at the characters.
  StampedString c = "walk";  // the same text made apart: another stamp, still equal
  EXPECT_NE(c.stamp(), a.stamp());
  EXPECT_EQ(c, a);
  // Copying takes over the source's stamp even though both texts are already "walk", unlike
  // assigning plain text.
  c = b;
  EXPECT_EQ(c.stamp(), a.stamp());
  b = "idle";
  EXPECT_NE(b.stamp(), a.stamp());
  EXPECT_NE(b, a);
  EXPECT_EQ(b + "_x", "idle_x");
  EXPECT_EQ("x_" + b, "x_idle");
}

}  // namespace
