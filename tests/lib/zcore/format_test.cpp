#include "lib/zcore/format.h"
#include "lib/zcore/redact.h"

#include <gtest/gtest.h>

#include "lib/zcore/log.h"

namespace {

using zcore::Value;
using Args = std::vector<Value>;

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zcore::log::reset_for_tests();
    zcore::log::root().print_fn = [this](const std::string& l) { lines.push_back(l); };
  }
  void TearDown() override { zcore::log::reset_for_tests(); }
  std::vector<std::string> lines;
};

TEST_F(FormatTest, DirectivesAsTheScriptingLanguageFormats) {
  struct Case {
    const char* fmt;
    Args args;
    const char* want;
  };
  for (const Case& c : {
           Case{"slot_%d", {2}, "slot_2"}, Case{"%s-%.6f", {"game", 0.95}, "game-0.950000"},
           Case{"%02d:%02d", {5, 7}, "05:07"},
           Case{"%i|%5d|%-5d|%+d", {3, 42, 42, 3}, "3|   42|42   |+3"},
           Case{"%x %X %o", {255, 255, 8}, "ff FF 10"},
           Case{"%.2f %e %g", {3.14159, 1500, 0.0001}, "3.14 1.500000e+03 0.0001"},
           Case{"%s %s %s %s", {1.5, 3, true, Value()}, "1.5 3 true nil"},
           Case{"%s", {0.1 + 0.2}, "0.3"},  // %.14g
           Case{"%s", {1e15}, "1e+15"},
           Case{"%5s|%-5s|%.2s", {"ab", "ab", "abcdef"}, "   ab|ab   |ab"},
           Case{"%d%%", {50}, "50%"}, Case{"%d", {"12"}, "12"},  // numeric text is a number
           Case{"%c%c", {72, 105}, "Hi"}, Case{"%q", {"a\"b\n"}, "\"a\\\"b\\\n\""},
           Case{"%d", {-3.0}, "-3"}, Case{"%ld", {7}, "7"},
           Case{"no directives", {1, 2}, "no directives"},  // extra arguments are ignored
       }) {
    EXPECT_EQ(zcore::format_values(c.fmt, c.args), c.want) << c.fmt;
  }
  EXPECT_TRUE(lines.empty());
}

TEST_F(FormatTest, MismatchesLogAndFallBackToTheFormat) {
  struct Case {
    const char* fmt;
    Args args;
    const char* why;
  };
  for (const Case& c : {
           Case{"%d", {2.5}, "no integer representation"},
           Case{"%d", {"many"}, "number expected, got string"},
           Case{"%f", {Value::table()}, "number expected, got table"},
           Case{"%s and %s", {"one"}, "no value"},
           Case{"%y", {1}, "invalid conversion"},
           Case{"100%", {}, "invalid conversion"},
           Case{"%123d", {1}, "too long"},
           Case{"%.123f", {1}, "too long"},
           Case{"%------d", {1}, "repeated flags"},
           Case{"%n", {1}, "invalid conversion"},
       }) {
    lines.clear();
    std::string err;
    EXPECT_FALSE(zcore::try_format_values(c.fmt, c.args, &err)) << c.fmt;
    EXPECT_NE(err.find(c.why), std::string::npos) << c.fmt << ": " << err;
    EXPECT_EQ(zcore::format_values(c.fmt, c.args), c.fmt);
    ASSERT_EQ(lines.size(), 1u) << c.fmt;
    EXPECT_NE(lines[0].find("format.ERROR"), std::string::npos) << lines[0];
  }
}

TEST_F(FormatTest, Urls) {
  EXPECT_EQ(zcore::url_encode("Ab9-._~ /?&=%\xc3\xa9"), "Ab9-._~%20%2F%3F%26%3D%25%C3%A9");
  struct Case {
    const char* fmt;
    const char* value;
    std::optional<std::string> want;
  };
  for (const Case& c : {
           Case{"https://h.example/challenge?acid=%s", "O1f&x=1",
                "https://h.example/challenge?acid=O1f%26x%3D1"},
           Case{"https://h.example/a%20b/%s?p=100%%", "x y",
                "https://h.example/a%20b/x%20y?p=100%"},
           Case{"https://h.example/%s/%s", "x", std::nullopt},
           Case{"https://h.example/", "x", std::nullopt},
           Case{"https://h.example/%d", "x", std::nullopt},
           Case{"https://h.example/%s%", "x", std::nullopt},
       }) {
    lines.clear();
    EXPECT_EQ(zcore::format_url(c.fmt, c.value), c.want) << c.fmt;
    EXPECT_EQ(lines.size(), c.want ? 0u : 1u) << c.fmt;
  }
}

TEST_F(FormatTest, CheckedSprintfTakesTypedAndDynamicArguments) {
  EXPECT_EQ(zcore::checked_sprintf("%d-%s", 3, std::string("x")), "3-x");
  EXPECT_EQ(zcore::checked_sprintf("%s", 3), "3");
  EXPECT_EQ(zcore::checked_sprintf("%d", 4.0), "4");
  EXPECT_EQ(zcore::checked_sprintf("%s=%s", Value("k"), Value(2)), "k=2");
  EXPECT_FALSE(zcore::checked_sprintf("%d", 4.5));
  EXPECT_FALSE(zcore::checked_sprintf("%d %d", 1));
}

TEST_F(FormatTest, DirectiveCutByTheEndOfTheFormatIsAMismatch) {
  // The view stops inside a directive; the bytes after it must not be read.
  const std::string_view cut = std::string_view("abc%d", 4);
  EXPECT_FALSE(zcore::checked_sprintf(cut, 1));
  EXPECT_FALSE(zcore::checked_sprintf(std::string_view("x%-5d", 4), 1));
  EXPECT_FALSE(zcore::try_format_values(cut, {1}));
  EXPECT_TRUE(zcore::printf_directives_complete("%-5.2f %% %lld"));
  EXPECT_FALSE(zcore::printf_directives_complete("%-5."));
}

// A link is logged by scheme, host, path and parameter names; no value, user part, fragment
// or name that is not a plain word reaches the line.
TEST(LinkForLogs, KeepsTheRoadAndDropsEverySecret) {
  struct Case {
    const char* link;
    const char* want;
  };
  for (const Case& c : {
           Case{"https://vh2.example.com/restore?token=S3CRET",
                "https://vh2.example.com/restore?token=<redacted>"},
           Case{"https://vh2.example.com/challenge?acid=S3CRET&x=S3CRET#S3CRET",
                "https://vh2.example.com/challenge?acid=<redacted>&x=<redacted>"},
           Case{"HTTPS://user:S3CRET@h.example:8443/a/b?;S3CRET",
                "HTTPS://h.example:8443/a/b?<redacted>"},
           Case{"https://h.example/p?name=S3CRET&S3CRET%20S3CRET=2",
                "https://h.example/p?name=<redacted>&<redacted>"},
           Case{"vh2://restore?token=S3CRET", "vh2://restore?token=<redacted>"},
           Case{"mailto:someone@h.example?subject=S3CRET",
                "mailto:someone@h.example?subject=<redacted>"},
           Case{"https://h.example/plain/path", "https://h.example/plain/path"},
           Case{"S3CRET pasted text", "<text of 18 bytes>"},
           Case{":S3CRET", "<text of 7 bytes>"},
           Case{"", "<text of 0 bytes>"},
       }) {
    EXPECT_EQ(zcore::link_for_logs(c.link), c.want) << c.link;
  }
  EXPECT_EQ(zcore::redacted("abcd", "token"), "<token of 4 bytes>");
}

}  // namespace
