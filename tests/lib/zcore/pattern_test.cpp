/*
 * Checks a Lua-style text pattern matcher: matching, searching, substitution and error reporting.
 * The fixture diverts the root logger into a list, so a test can assert that valid patterns log
 * nothing and that a rejected one logs one line. Most cases are tables of text, pattern and
 * expected captures. The matcher keeps the last error between calls, and the tests read it right
 * after the call that set it.
 */
#include "lib/zcore/pattern.h"

#include <gtest/gtest.h>

#include "lib/zcore/log.h"

namespace {

using Caps = std::optional<std::vector<std::string>>;

class PatternTest : public ::testing::Test {
 protected:
  // The reset comes first because it would otherwise undo the hook installed after it.
  void SetUp() override {
    zcore::log::reset_for_tests();
    zcore::log::root().print_fn = [this](const std::string& l) { lines.push_back(l); };
  }
  // The hook holds a pointer to this fixture, so it has to be removed before the fixture is
  // destroyed.
  void TearDown() override { zcore::log::reset_for_tests(); }
  std::vector<std::string> lines;
};

TEST_F(PatternTest, ShareLinkPattern) {
  const char* share = ".+%?acid=(.*)$";
  // An empty optional means no match, while a list holding an empty text means a match whose
  // capture is empty, as for "x?acid=".
  struct Case {
    const char* text;
    Caps want;
  };
  for (const Case& c : {
           Case{"https://x.example/challenge?acid=ABC123", Caps{{"ABC123"}}},
           Case{"a?acid=one?acid=two", Caps{{"two"}}},  // greedy: the last one wins
           Case{"?acid=only", std::nullopt},            // needs a character before it
           Case{"x?acid=", Caps{{""}}},
           Case{"x?acid=line\nbreak", Caps{{"line\nbreak"}}},
           Case{"no code here", std::nullopt},
       }) {
    EXPECT_EQ(zcore::pattern_match(c.text, share), c.want) << c.text;
  }
  EXPECT_EQ(zcore::pattern_match("https://h/restore?token=T0K", "/restore%?token=(.*)$"),
            Caps{{"T0K"}});
  EXPECT_TRUE(lines.empty());
}

TEST_F(PatternTest, Syntax) {
  // A pattern without captures yields the whole match as its one capture. Position captures come
  // back as texts counted from 1: in "hello", "()ll()" gives "3" before the first l and "5" after
  // the second.
  struct Case {
    const char* text;
    const char* pattern;
    Caps want;
  };
  for (const Case& c : {
           // Classes and their complements.
           Case{"abc123", "%a+", Caps{{"abc"}}},
           Case{"abc123", "%d+", Caps{{"123"}}},
           Case{"abc123", "%D+", Caps{{"abc"}}},
           Case{"  x", "%S", Caps{{"x"}}},
           Case{"Hello", "%u%l+", Caps{{"Hello"}}},
           Case{"a_b", "%w+", Caps{{"a"}}},
           Case{"ff0z", "%x+", Caps{{"ff0"}}},
           Case{"a,b", "%p", Caps{{","}}},
           Case{"a\tb", "%c", Caps{{"\t"}}},
           Case{"a.b", "%.", Caps{{"."}}},
           Case{"100%", "%d+%%", Caps{{"100%"}}},
           // Sets.
           Case{"hello-world", "[a-z]+", Caps{{"hello"}}},
           Case{"hello-world", "[^a-z]", Caps{{"-"}}},
           Case{"x]y", "[]]", Caps{{"]"}}},
           Case{"a1-b", "[%d-]+", Caps{{"1-"}}},
           // Anchors and quantifiers.
           Case{"abc", "^b", std::nullopt},
           Case{"abc", "c$", Caps{{"c"}}},
           Case{"a$b", "a$b", Caps{{"a$b"}}},
           Case{"<a><b>", "<.->", Caps{{"<a>"}}},
           Case{"<a><b>", "<.*>", Caps{{"<a><b>"}}},
           Case{"color colour", "colou?r", Caps{{"color"}}},
           Case{"", "x*", Caps{{""}}},
           // Captures.
           Case{"key = value", "(%w+)%s*=%s*(%w+)", Caps{{"key", "value"}}},
           Case{"hello", "()ll()", Caps{{"3", "5"}}},
           Case{"abab", "(ab)%1", Caps{{"ab"}}},
           Case{"f(a(b)c)d", "%b()", Caps{{"(a(b)c)"}}},
           Case{"THE (quick) fox", "%f[%a]%a+", Caps{{"THE"}}},
           Case{"hello world", "%f[%w]%w+$", Caps{{"world"}}},
       }) {
    EXPECT_EQ(zcore::pattern_match(c.text, c.pattern), c.want) << c.text << " ~ " << c.pattern;
  }
  EXPECT_TRUE(lines.empty());

  // Positions count from 1 and the end is inclusive: "o w" covers characters 5, 6 and 7.
  auto f = zcore::pattern_find("hello world", "o w");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->start, 5);
  EXPECT_EQ(f->end, 7);
  // The last argument turns off pattern syntax. As a pattern, "." would match the b at position 3;
  // as plain text, the first dot from there is at 4.
  auto g = zcore::pattern_find("a.b.c", ".", 3, true);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->start, 4);
  // A negative start counts from the end, so -1 begins at the last character.
  EXPECT_EQ(zcore::pattern_match("abc", ".", -1), Caps{{"c"}});
  EXPECT_FALSE(zcore::pattern_find("abc", "a", 5));
  EXPECT_TRUE(zcore::pattern_matches("tower_archer_1", "archer"));
  EXPECT_FALSE(zcore::pattern_matches("tower_mage", "^archer"));
}

TEST_F(PatternTest, Gsub) {
  int n = 0;
  // A limit of -1 replaces all matches, and n receives how many there were.
  EXPECT_EQ(zcore::pattern_gsub("hello world", "o", "0", -1, &n), "hell0 w0rld");
  EXPECT_EQ(n, 2);
  EXPECT_EQ(zcore::pattern_gsub("hello world", "(%w+)", "<%1>"), "<hello> <world>");
  // An empty pattern matches before each of the three letters and once at the end, which makes
  // four insertions.
  EXPECT_EQ(zcore::pattern_gsub("abc", "", "-"), "-a-b-c-");
  EXPECT_EQ(zcore::pattern_gsub("aaa", "a", "b", 2), "bba");
  // In the replacement, %0 is the whole match and %% a single percent sign.
  EXPECT_EQ(zcore::pattern_gsub("x", "x", "%0%0%%"), "xx%");
  // The anchor ties the match to the start of the text, so the trailing blanks stay.
  EXPECT_EQ(zcore::pattern_gsub("  trim  ", "^%s+", ""), "trim  ");
  EXPECT_TRUE(lines.empty());
  // An invalid escape in the replacement leaves the text unchanged. n still holds 2 from the first
  // call, so the zero below shows that a failed call writes the count too.
  EXPECT_EQ(zcore::pattern_gsub("abc", "b", "%z", -1, &n), "abc");
  EXPECT_EQ(n, 0);
  EXPECT_EQ(lines.size(), 1u);
}

TEST_F(PatternTest, MalformedPatternsLogAndDoNotMatch) {
  // The text is "abc" so that the letters ahead of a stray or unclosed bracket match and the
  // matcher gets as far as the bad part.
  for (const char* bad : {"abc%", "[abc", "(abc", "abc)", "%1", "%b", "%fx", "(()", "[%"}) {
    lines.clear();
    EXPECT_FALSE(zcore::pattern_match("abc", bad)) << bad;
    EXPECT_FALSE(zcore::pattern_last_error().empty()) << bad;
    // Asserted rather than expected, because the next check indexes the first line.
    ASSERT_EQ(lines.size(), 1u) << bad;
    EXPECT_NE(lines[0].find("pattern.ERROR"), std::string::npos) << lines[0];
  }
  // 300 optional items against 300 letters go past the matcher's nesting limit, which is reported
  // as an error instead of exhausting the stack.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "a?";
  EXPECT_FALSE(zcore::pattern_match(std::string(300, 'a'), deep));
  EXPECT_EQ(zcore::pattern_last_error(), "pattern too complex");
  std::string many;
  for (int i = 0; i < 40; ++i) many += "(x)";
  EXPECT_FALSE(zcore::pattern_match(std::string(40, 'x'), many));
  EXPECT_EQ(zcore::pattern_last_error(), "too many captures");
}

TEST_F(PatternTest, PathologicalPatternStopsAtTheStepLimit) {
  // Nine greedy runs can share out 40 letters in about two billion ways from the first position
  // alone, and with no b in the text all of them fail. The step limit ends the search.
  const std::string text(40, 'a');
  EXPECT_FALSE(zcore::pattern_match(text, "a*a*a*a*a*a*a*a*a*b"));
  EXPECT_NE(zcore::pattern_last_error().find("gave up"), std::string::npos);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("gave up"), std::string::npos) << lines[0];
  // The next call starts afresh.
  EXPECT_EQ(zcore::pattern_match(text, "a+"), Caps{{text}});
  // A successful match clears the error left by the call before it.
  EXPECT_TRUE(zcore::pattern_last_error().empty());
}

}  // namespace
