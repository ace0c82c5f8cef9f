// KeptString: equal texts share one kept copy that outlives every growth of the kept set, and a
// kept string compares as the optional text it stands for.
#include "lib/zcore/kept_string.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using zcore::KeptString;

TEST(KeptString, EqualTextsShareOneCopyThatStaysWhereItIs) {
  const std::string& walk = zcore::keep_string("kept_walk_0001");
  const std::string* at = &walk;
  // Enough other texts to make the set grow its buckets many times over.
  for (int i = 0; i < 5000; ++i) zcore::keep_string("kept_other_" + std::to_string(i));
  EXPECT_EQ(&zcore::keep_string(std::string("kept_walk_") + "0001"), at);
  EXPECT_EQ(walk, "kept_walk_0001");
  const KeptString a = std::string("kept_walk_0001");
  const KeptString b = KeptString::Kept{walk};
  EXPECT_EQ(&*a, at);
  EXPECT_EQ(&*b, at);
}

TEST(KeptString, ComparesAsTheOptionalTextItStandsFor) {
  struct Case {
    const char* what;
    std::optional<std::string> left, right;
  };
  const std::vector<Case> cases = {
      {"both unset", std::nullopt, std::nullopt},
      {"unset and a text", std::nullopt, "kept_idle_0001"},
      {"a text and unset", "kept_idle_0001", std::nullopt},
      {"the same text", "kept_idle_0001", "kept_idle_0001"},
      {"other texts", "kept_idle_0001", "kept_idle_0002"},
      {"a text and the empty text", "kept_idle_0001", ""},
      {"the empty text twice", "", ""},
  };
  for (const Case& c : cases) {
    const KeptString l = c.left, r = c.right;
    const bool equal = c.left == c.right;
    EXPECT_EQ(l == r, equal) << c.what;
    EXPECT_EQ(l == c.right, equal) << c.what;
    EXPECT_EQ(l.optional(), c.left) << c.what;
    EXPECT_EQ(l.has_value(), c.left.has_value()) << c.what;
    EXPECT_EQ(l.value_or("-"), c.left.value_or("-")) << c.what;
    if (c.right) {
      EXPECT_EQ(l == *c.right, equal) << c.what;
      EXPECT_EQ(l == c.right->c_str(), equal) << c.what;
    }
  }
  KeptString k = "kept_idle_0001";
  k.reset();
  EXPECT_FALSE(k);
  EXPECT_EQ(k, KeptString());
}

}  // namespace
