/*
 * Checks how setting a locale on the global shell turns the font table into substitutions. The
 * fixture installs the table, then puts a recording hook in place, so each set_locale call leaves
 * its results in a map and a counter that the tests read. The last test feeds hand-made data
 * straight to the parser instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "all-phone/font_subst.h"
#include "all/i18n.h"
#include "all/shell.h"
#include "platform/filesystem.h"
#include "tests/support/expected_errors.h"

namespace {

// What the hook received for one alias; adj is nil or a table with keys such as "size" and
// "middle-caps".
struct Applied {
  std::string face;
  zcore::Value adj;
};

class FontSubstTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::fs::init());
    platform::fs::mount(VH_SOURCE_DIR, "/");
    shell::main.reset();
    font_subst::install(shell::main);
    // Stands in for the font database: the last substitution of each alias wins.
    shell::main.font_subst_fn = [this](const std::string& alias, const std::string& face,
                                       const zcore::Value& adj) {
      applied[alias] = {face, adj};
      ++calls;
    };
  }
  // The hook captures this fixture while shell::main is global, so the shell is reset before the
  // fixture goes.
  void TearDown() override {
    shell::main.reset();
    i18n::reset();
  }
  // The face and size a view asking for alias at size gets.
  std::pair<std::string, double> font(const std::string& alias, double size) {
    // Throws, and so fails the test, when the alias was never substituted.
    const Applied& a = applied.at(alias);
    double f = a.adj.is_table() ? a.adj["size"].number_or(1) : 1;
    double real = size * f;
    // Sizes above 6 round to the nearest whole number, halves up: 20 at a factor of 1.08 is 21.6
    // and gives 22. Smaller ones keep their fraction.
    if (real > 6) real = std::floor(real + 0.5);
    return {a.face, real};
  }
  std::map<std::string, Applied> applied;
  // Counts repeated aliases too, which overwrite each other in the map.
  int calls = 0;
};

TEST_F(FontSubstTest, TheDataFileHasEveryListWithTwelveAliasesEach) {
  const font_subst::Table& t = font_subst::table(true);
  EXPECT_EQ(t.global.size(), 7u);
  EXPECT_EQ(t.default_list.size(), 12u);
  for (const char* loc : {"zh-Hans", "zh-Hant", "ja", "ko"}) {
    ASSERT_TRUE(t.by_locale.count(loc)) << loc;
    EXPECT_EQ(t.by_locale.at(loc).size(), 12u) << loc;
  }
  // With the loop above, this proves that no other locale has a list, so "en" takes the default
  // one.
  EXPECT_EQ(t.by_locale.size(), 4u);
}

TEST_F(FontSubstTest, SettingALocaleAppliesGlobalThenItsOwnOrTheDefaultList) {
  shell::main.set_locale("zh-Hant");
  EXPECT_EQ(calls, 7 + 12);
  EXPECT_EQ(font("body", 20), std::make_pair(std::string("NotoSansCJKkr-Regular"), 22.0));
  EXPECT_EQ(applied.at("hud").adj["middle-caps"].number_or(0), -0.2);
  shell::main.set_locale("ja");
  EXPECT_EQ(font("h", 25), std::make_pair(std::string("NotoSansCJKjp-Bold"), 23.0));
  shell::main.set_locale("en");
  EXPECT_EQ(font("body", 20), std::make_pair(std::string("Comic Book Italic"), 20.0));
  // The fallback of -1 makes a missing key fail: the 0 must really be in the table.
  EXPECT_EQ(applied.at("taunts").adj["middle-caps"].number_or(-1), 0);
}

TEST_F(FontSubstTest, TheShellHasNoSubstitutionsOfItsOwnUntilTheTableIsInstalled) {
  shell::main.font_substs = nullptr;
  shell::main.set_locale("ja");
  EXPECT_EQ(calls, 0);
  font_subst::install(shell::main);
  shell::main.set_locale("ja");
  EXPECT_EQ(calls, 7 + 12);
  // Without the font database they are only logged, never lost to a missing hook.
  shell::main.font_subst_fn = nullptr;
  shell::main.set_locale("ko");
  EXPECT_EQ(calls, 7 + 12);
}

TEST_F(FontSubstTest, SwitchingBackFromKoreanDropsTheAdjustments) {
  shell::main.set_locale("ko");
  EXPECT_TRUE(applied.at("sans").adj.is_table());
  shell::main.set_locale("en");
  EXPECT_EQ(applied.at("sans").face, "NotoSansCJKkr-Regular");
  EXPECT_TRUE(applied.at("sans").adj.is_nil());  // applied as {size = 1}
  // The language list keeps a CJK-capable face in every locale.
  for (const char* loc : {"de", "fr", "ja", "ru"}) {
    shell::main.set_locale(loc);
    EXPECT_EQ(applied.at("locales_list").face, "NotoSansCJKkr-Regular") << loc;
  }
}

TEST_F(FontSubstTest, MalformedEntriesAreSkipped) {
  test_log::ExpectErrors expected({"font_subst.ERROR"});
  auto data = zcore::Value::table();
  // Only "a" is well formed: "b" lacks a face and "c" has a string where the adjustment table
  // belongs.
  auto global = zcore::Value::list({zcore::Value::list({"a", "FaceA"}), zcore::Value::list({"b"}),
                                    zcore::Value::list({"c", "FaceC", "big"})});
  data.set("global", global);
  auto t = font_subst::parse(data, "test");
  ASSERT_EQ(t.global.size(), 1u);
  EXPECT_EQ(t.global[0].alias, "a");
  // The data has neither a list for "fr" nor a default one, which leaves the single global entry.
  EXPECT_EQ(font_subst::entries_for(t, "fr").size(), 1u);
}

}  // namespace
