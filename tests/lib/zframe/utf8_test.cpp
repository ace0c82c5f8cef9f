/*
 * Checks upper-casing of UTF-8 text against fixed pairs, including letters that must stay as they
 * are. `upper` works code point by code point from a table without rows for Basic Latin, while
 * `upper_letters` raises those letters too.
 */
#include "lib/zframe/utf8.h"

#include <gtest/gtest.h>

namespace {

using zframe::utf8_string::upper;

TEST(Utf8Upper, TableOfTexts) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"привет", "ПРИВЕТ"},
      {"ёж", "ЁЖ"},
      {"Level 1", "Level 1"},            // Basic Latin has no rows
      {"Level привет", "Level ПРИВЕТ"},  // mixed scripts
      {"ѐ ѝ", "ѐ ѝ"},                    // 1104 and 1117 have no rows
      {"ϱ ϲ", "ϱ ϲ"},                    // 1009, 1010 stay
      {"ϩϫ", "ϨϪ"},                      // Coptic 1001, 1003
      {"ѡѣ", "ѠѢ"},                      // odd numbers from 1121
      {"ґ", "Ґ"},                        // 1169
      {"ӂӄӈӌ", "ӁӃӇӋ"},                  // 1218, 1220, 1224, 1228
      {"ӆӊӎ", "ӆӊӎ"},                    // 1222, 1226, 1230 stay
      {"ӹ", "Ӹ"},                        // 1273
      {"ӻ", "ӻ"},                        // 1275 stays
      {"աբ", "ԱԲ"},                      // Armenian 1377, 1378
      {"ֆ", "Ֆ"},                        // Armenian above 1390
      {"éàçñü", "ÉÀÇÑÜ"},                // Latin-1
      {"straße", "straße"},              // Basic Latin stays; ß has no single capital
      {"日本語", "日本語"},              // untouched
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(upper(std::string(c.in)), c.out) << c.in;
}

TEST(Utf8Upper, AbsentTextStaysAbsent) {
  EXPECT_FALSE(upper(std::optional<std::string>()).has_value());
  EXPECT_EQ(*upper(std::optional<std::string>("ёж")), "ЁЖ");
}

// Counts the code points in the range that change, so a row added or lost shows up even if no text
// above uses it.
TEST(Utf8Upper, ExactRowsBetween1000And1390) {
  int rows = 0;
  for (char32_t c = 1000; c <= 1390; ++c) {
    if (zframe::utf8_string::upper_code_point(c) != c) ++rows;
  }
  EXPECT_EQ(rows, 128);
  for (char32_t c = 'a'; c <= 'z'; ++c) EXPECT_EQ(zframe::utf8_string::upper_code_point(c), c);
}

TEST(Utf8Upper, LettersOfTitlesAllUpperCased) {
  EXPECT_EQ(zframe::utf8_string::upper_letters("Déjà vu, 3 ёжа"), "DÉJÀ VU, 3 ЁЖА");
  EXPECT_EQ(zframe::utf8_string::upper_letters(""), "");
}

// Three kinds of damage: 0xff, which never occurs in UTF-8, the lead byte 0xc3 followed by a plain
// bracket, and the lead byte 0xd0 cut off by the end of the text.
TEST(Utf8Upper, InvalidBytesPassThrough) {
  std::string bad = "a\xff\xc3(b\xd0";
  EXPECT_EQ(upper(bad), bad);
  // Length counts code points: two Cyrillic letters of two bytes each and a digit make 3, not 5.
  EXPECT_EQ(zframe::utf8::length("ёж1"), 3u);
}

}  // namespace
