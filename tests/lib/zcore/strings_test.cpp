/*
 * Checks the string helpers with small tables of inputs and expected results, mostly at the edges:
 * empty text, empty separators and absent values.
 */
#include "lib/zcore/strings.h"

#include <gtest/gtest.h>

namespace {

using Pieces = std::vector<std::string>;

TEST(Strings, Split) {
  struct Case {
    const char* text;
    const char* seps;
    Pieces want;
  };
  // The second string is a set of single characters, so "k=v;k2=v2|x" is cut at both ; and |.
  // Empty pieces are dropped, which turns ",,," into nothing, and without separators the text
  // stays whole.
  for (const Case& c : {
           Case{",a,,b,", ",", {"a", "b"}},
           Case{"", ",", {}},
           Case{",,,", ",", {}},
           Case{"1024x768", "x", {"1024", "768"}},
           Case{"a b\tc", " ", {"a", "b\tc"}},
           Case{"k=v;k2=v2|x", ";|", {"k=v", "k2=v2", "x"}},
           Case{"line1\nline2\n", "\n", {"line1", "line2"}},
           Case{"a.b-c", ".", {"a", "b-c"}},
           Case{"abc", "", {"abc"}},
       }) {
    EXPECT_EQ(zcore::split(c.text, c.seps), c.want) << '"' << c.text << '"';
  }
}

TEST(Strings, TrimAndJoin) {
  EXPECT_EQ(zcore::trim(" \t\n\v\f\rabc d \r\n"), "abc d");
  EXPECT_EQ(zcore::trim("   "), "");
  EXPECT_EQ(zcore::join({"a", "b", "c"}, ", "), "a, b, c");
  EXPECT_EQ(zcore::join({}, ","), "");
  EXPECT_EQ(zcore::replace_all("a%sb%s", "%s", "X"), "aXbX");
  // An empty search text changes nothing.
  EXPECT_EQ(zcore::replace_all("abc", "", "X"), "abc");
}

// An empty prefix or suffix matches only an empty text, unlike the standard library's starts_with.
// An absent value matches only another absent one.
TEST(Strings, StartsAndEnds) {
  struct Case {
    std::optional<std::string_view> s, a;
    bool starts, ends;
  };
  for (const Case& c : {
           Case{"abc", "ab", true, false},
           Case{"abc", "bc", false, true},
           Case{"abc", "", false, false},
           Case{"", "", true, true},
           Case{"ab", "abc", false, false},
           Case{"abc", "abc", true, true},
           Case{std::nullopt, std::nullopt, true, true},
           Case{"abc", std::nullopt, false, false},
           Case{std::nullopt, "a", false, false},
       }) {
    EXPECT_EQ(zcore::starts(c.s, c.a), c.starts)
        << c.s.value_or("<nil>") << "/" << c.a.value_or("<nil>");
    EXPECT_EQ(zcore::ends(c.s, c.a), c.ends)
        << c.s.value_or("<nil>") << "/" << c.a.value_or("<nil>");
  }
}

}  // namespace
