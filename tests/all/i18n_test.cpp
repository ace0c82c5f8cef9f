/*
 * Checks text lookup, locale loading, fallback matching and the values chosen per locale. Tables
 * live in a global map keyed by locale: `give` fills an entry from a literal, while `load_locale`
 * makes a locale current and reads its file when needed. Lookups then go through the current
 * locale's table, so a test has to give its tables before it loads the locale. The fixture mounts
 * the source tree for the real files and resets the global state around each test.
 */
#include <gtest/gtest.h>

#include "all/i18n.h"
#include "lib/zcore/data_reader.h"
#include "platform/filesystem.h"
#include "tests/support/expected_errors.h"

namespace {

class I18nTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file system must be up and the source tree mounted before a locale is loaded, since the
    // real tables are read through that mount.
    ASSERT_TRUE(platform::fs::init());
    platform::fs::mount(VH_SOURCE_DIR, "/");
    i18n::reset();
  }
  void TearDown() override { i18n::reset(); }
  // Puts a table in place of a locale's file.
  static void give(const std::string& locale, const char* text) {
    // The parse result is dereferenced directly, so `text` has to be a valid table. The locale
    // name is passed along as the name of the source.
    i18n::msgs()[locale] = *zcore::read_data_text(text, locale);
  }
};

TEST_F(I18nTest, LookupUsesTheCurrentTableThenTheDefaultOrTheKey) {
  give("fr", R"({GAME_TITLE_VH2 = "Titre", ONLY_FR = "seulement"})");
  give("en", R"({GAME_TITLE_VH2 = "Title", ONLY_EN = "only"})");
  i18n::load_locale("fr");
  EXPECT_EQ(i18n::_("GAME_TITLE_VH2"), "Titre");
  // A key the loaded table lacks is not taken from English.
  EXPECT_EQ(i18n::_("ONLY_EN"), "ONLY_EN");
  EXPECT_EQ(i18n::_("ONLY_EN", "fallback"), "fallback");
  // A current locale whose table was never loaded reads the default locale's.
  i18n::msgs().erase("fr");
  EXPECT_EQ(i18n::_("ONLY_EN"), "only");
}

TEST_F(I18nTest, EverySupportedLocaleHasATableWithTheTitle) {
  for (auto loc : i18n::supported_locales) {
    std::string l(loc);
    EXPECT_FALSE(i18n::table_path(l).empty()) << l;
    i18n::load_locale(l);
    EXPECT_EQ(i18n::current_locale(), l);
    // A failed lookup returns the key itself, so getting anything else proves that the title came
    // from a table.
    EXPECT_NE(i18n::_("GAME_TITLE_VH2"), "GAME_TITLE_VH2") << l;
    EXPECT_EQ(i18n::locale_names().count(l), 1u);
  }
}

TEST_F(I18nTest, AMissingTableLeavesTheKeysShowing) {
  test_log::ExpectErrors expected({"i18n.ERROR"});
  i18n::load_locale("xx-Missing");
  EXPECT_EQ(i18n::current_locale(), "xx-Missing");
  // The failed load still leaves a table under the locale's name; it lacks the title, so the
  // lookup gives back the key.
  EXPECT_TRUE(i18n::msgs().at("xx-Missing").is_table());
  EXPECT_EQ(i18n::_("GAME_TITLE_VH2"), "GAME_TITLE_VH2");
}

// A table that could not be read (the game's files not mounted yet) is read when it is asked for
// again, not left empty for the rest of the run.
TEST_F(I18nTest, ATableThatCouldNotBeReadIsReadOnTheNextLoad) {
  {
    // The inner scope ends the expectation of errors before the second load, which has to succeed.
    test_log::ExpectErrors expected({"i18n.ERROR"});
    platform::fs::unmount(VH_SOURCE_DIR);
    i18n::load_locale("en");
    EXPECT_EQ(i18n::_("GAME_TITLE_VH2"), "GAME_TITLE_VH2");
  }
  platform::fs::mount(VH_SOURCE_DIR, "/");
  i18n::load_locale("en");
  EXPECT_NE(i18n::_("GAME_TITLE_VH2"), "GAME_TITLE_VH2");
}

TEST_F(I18nTest, FallbackLocaleMatching) {
  struct Case {
    const char* lang;
    const char* script;
    const char* region;
    std::optional<std::string> want;
  };
  // A script decides first; without one the region does, so TW and HK give Hant and CN gives Hans.
  // Chinese alone means Hans, but an unlisted region such as US gives no match. For "pt" the
  // region makes no difference. An empty language yields "de", while an unsupported one yields
  // nothing.
  const Case cases[] = {
      {"zh", "Hans", "", "zh-Hans"},
      {"zh", "Hant", "", "zh-Hant"},
      {"zh", "", "", "zh-Hans"},
      {"zh", "", "TW", "zh-Hant"},
      {"zh", "", "HK", "zh-Hant"},
      {"zh", "", "CN", "zh-Hans"},
      {"zh", "", "US", std::nullopt},
      {"pt", "", "BR", "pt"},
      {"pt", "", "", "pt"},
      {"it", "", "", std::nullopt},
      {"", "", "", "de"},
      {"ja", "Jpan", "", "ja"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(i18n::find_fallback_locale(c.lang, c.script, c.region), c.want)
        << c.lang << "/" << c.script << "/" << c.region;
}

TEST_F(I18nTest, PerLocaleValues) {
  // Empty tables are enough, because these helpers depend on the current locale and not on its
  // texts.
  give("fr", "{}");
  give("ja", "{}");
  give("zh-Hant", "{}");
  i18n::load_locale("fr");
  EXPECT_EQ(i18n::sw(19, {{"es", 17}, {"fr", 17}}), 17);
  EXPECT_EQ(i18n::cjk<std::string>("d", std::string("zh")), "d");
  i18n::load_locale("ja");
  EXPECT_EQ(i18n::sw(19, {{"es", 17}, {"fr", 17}}), 19);
  // Japanese gets its own value only when a third argument is passed; otherwise it takes the
  // default, not the Chinese value.
  EXPECT_EQ(i18n::cjk<std::string>("d", std::string("zh")), "d");
  EXPECT_EQ(i18n::cjk<std::string>("d", std::string("zh"), std::string("ja")), "ja");
  i18n::load_locale("zh-Hant");
  EXPECT_EQ(i18n::cjk<std::string>("d", std::string("zh")), "zh");
  EXPECT_EQ(i18n::console<std::string>("d", std::string("x"), std::string("p")), "d");
  EXPECT_EQ(i18n::console_suffix("KEY"), "KEY");
}

}  // namespace
