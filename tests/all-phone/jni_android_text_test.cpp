/*
 * Checks the two string conversions at the Java boundary with tables of inputs and expected bytes.
 * The first test converts each row to the modified form and feeds that result back, so one row
 * covers both directions. The second runs each row one way only, as replaced bytes cannot be
 * recovered.
 */
#include "all-phone/jni_android_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using jni_android::from_modified_utf8;
using jni_android::to_modified_utf8;

TEST(JniAndroidText, ConvertsBothWaysAtTheBoundary) {
  struct Row {
    const char* what;
    std::string utf8;
    std::string modified;
  };
  const std::vector<Row> rows = {
      {"ascii", "slot 1", "slot 1"},
      {"empty", "", ""},
      {"two- and three-byte characters", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xC3\xA9 \xE2\x82\xAC"},
      {"NUL", std::string("a\0b", 3),
       "a\xC0\x80"
       "b"},
      // U+1F600 as a surrogate pair D83D DE00, three bytes each.
      {"emoji", "gg \xF0\x9F\x98\x80!", "gg \xED\xA0\xBD\xED\xB8\x80!"},
      {"emoji next to NUL", std::string("\xF0\x9F\x8F\xB0\0", 5),
       "\xED\xA0\xBC\xED\xBF\xB0\xC0\x80"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string m = to_modified_utf8(r.utf8);
    EXPECT_EQ(m, r.modified);
    // A zero byte would end a C string early, so NUL travels as C0 80: "a\0b" becomes the four
    // bytes 61 C0 80 62.
    EXPECT_EQ(m.find('\0'), std::string::npos);
    EXPECT_EQ(from_modified_utf8(m), r.utf8);
  }
}

TEST(JniAndroidText, BadInputBecomesTheReplacementCharacter) {
  const std::string fffd = "\xEF\xBF\xBD";
  struct Row {
    const char* what;
    std::string in;
    bool to_java;
    std::string out;
  };
  // The number of replacements matters: the cut E2 82 gives two, one for each byte, while the
  // surrogate ED A0 BD gives one for all three.
  const std::vector<Row> rows = {
      {"a stray continuation byte", "a\x80z", true, "a" + fffd + "z"},
      {"a cut sequence", "a\xE2\x82", true, "a" + fffd + fffd},
      {"an overlong form", "\xC0\xAF", true, fffd + fffd},
      {"a surrogate written in UTF-8", "\xED\xA0\xBD", true, fffd},
      {"a lone high surrogate from Java", "\xED\xA0\xBDx", false, fffd + "x"},
      {"a lone low surrogate from Java", "\xED\xB8\x80", false, fffd},
      {"plain four-byte UTF-8 from Java", "\xF0\x9F\x98\x80", false, "\xF0\x9F\x98\x80"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.to_java ? to_modified_utf8(r.in) : from_modified_utf8(r.in), r.out);
  }
}

}  // namespace
