// The stat texts: the buckets of armour, reload, speed and range at their edges, the lives and
// damage texts, and the incoming report's counting (alternating creeps, shared names, iron).
#include "all/gui_utils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "all/i18n.h"
#include "all/wave_db.h"
#include "constants.h"

namespace {

using std::nullopt;
using std::optional;

// Without a loaded locale every key stands for itself, which is what these tests read.
class GuiUtils : public ::testing::Test {
 protected:
  // The locale state is global, so it is reset before a test as well as after it: a table left
  // loaded would turn the expected keys into translated text.
  void SetUp() override { i18n::reset(); }
  void TearDown() override { i18n::reset(); }
};

TEST_F(GuiUtils, BucketsTakeTheFirstRowThatMatches) {
  struct Case {
    const char* what;
    optional<double> v;
    std::string text;
  };
  // Armour rows include their upper edge: 0.9 still gives row 3, while 0.91 moves on to row 4.
  // Both 1 and 1.5 give row 9, and a missing value reads the same as the lowest armour.
  const Case armour[] = {{"0.9", 0.9, "CArmorSmall3"},     {"0.91", 0.91, "CArmorSmall4"},
                         {"1", 1.0, "CArmorSmall9"},       {"1.5", 1.5, "CArmorSmall9"},
                         {"0.005", 0.005, "CArmorSmall0"}, {"missing", nullopt, "CArmorSmall0"},
                         {"0.31", 0.31, "CArmorSmall2"},   {"0.01", 0.01, "CArmorSmall1"}};
  for (const Case& c : armour) EXPECT_EQ(gui_utils::armor_value_desc(c.v, true), c.text) << c.what;
  // The flag picks the key family, `CArmorSmall` or `CArmor`; the row number is found from the
  // value in both.
  EXPECT_EQ(gui_utils::armor_value_desc(0.61, false), "CArmor3") << "the long form";

  // Range rows include their lower edge instead: 230 is row 4 and 229 is row 3. A missing range is
  // "None", which keeps it apart from a short one in row 0.
  const Case range[] = {{"230", 230.0, "CRange4"},   {"229", 229.0, "CRange3"},
                        {"200", 200.0, "CRange3"},   {"180", 180.0, "CRange2"},
                        {"160", 160.0, "CRange1"},   {"159", 159.0, "CRange0"},
                        {"missing", nullopt, "None"}};
  for (const Case& c : range) EXPECT_EQ(gui_utils::range_value_desc(c.v), c.text) << c.what;

  // A longer reload gives a lower row, so 0.5 is row 3 and 0.49 is row 4. A missing value is "-"
  // here, unlike the "None" of range and speed.
  const Case reload[] = {{"2", 2.0, "CReload0"},     {"1.5", 1.5, "CReload1"},
                         {"0.8", 0.8, "CReload2"},   {"0.5", 0.5, "CReload3"},
                         {"0.49", 0.49, "CReload4"}, {"missing", nullopt, "-"}};
  for (const Case& c : reload) EXPECT_EQ(gui_utils::cooldown_value_desc(c.v), c.text) << c.what;

  // The pairs 45/44 and 21/20 stand on the two sides of an edge.
  const Case speed[] = {{"45", 45.0, "CSpeed2"},
                        {"44", 44.0, "CSpeed1"},
                        {"21", 21.0, "CSpeed1"},
                        {"20", 20.0, "CSpeed0"},
                        {"missing", nullopt, "None"}};
  for (const Case& c : speed) EXPECT_EQ(gui_utils::speed_value_desc(c.v), c.text) << c.what;
}

TEST_F(GuiUtils, LivesDamageAndDifficultyTexts) {
  // Zero takes the singular word just as one does; the plural starts at two.
  EXPECT_EQ(gui_utils::lives_desc(0.0), "0 Life");
  EXPECT_EQ(gui_utils::lives_desc(1.0), "1 Life");
  EXPECT_EQ(gui_utils::lives_desc(2.0), "2 Lives");
  EXPECT_EQ(gui_utils::lives_desc(nullopt), "None");
  EXPECT_EQ(gui_utils::damage_value_desc(0.0, 0.0), "None");
  // One missing bound is enough for "None", even though the other is 10.
  EXPECT_EQ(gui_utils::damage_value_desc(nullopt, 10.0), "None");
  EXPECT_EQ(gui_utils::damage_value_desc(12.0, 20.0), "12-20");
  EXPECT_EQ(gui_utils::difficulty_desc(4), "LEVEL_SELECT_DIFFICULTY_IMPOSSIBLE");
  // Past the last difficulty there is no text at all, so a caller has to handle nullopt.
  EXPECT_EQ(gui_utils::difficulty_desc(5), nullopt);
  EXPECT_EQ(gui_utils::difficulty_completed_desc(1, false), "C_DIFFICULTY_EASY");
  EXPECT_EQ(gui_utils::difficulty_completed_desc(1, true), "LEVEL_SELECT_DIFFICULTY_CASUAL");
}

// With `aux` and `max_same` left out, the row sends a single kind of creep with no alternation.
SpawnRow row(const std::string& creep, int max, std::optional<std::string> aux = {},
             int max_same = 0) {
  SpawnRow r;
  r.creep = creep;
  r.max = max;
  r.creep_aux = std::move(aux);
  r.max_same = max_same;
  return r;
}

TEST_F(GuiUtils, TheIncomingReportCountsWhatTheSpawnerWillSend) {
  // Name keys of their own: the two spiders share one.
  auto key = [](const std::string& t) {
    if (t == "spider_a" || t == "spider_b") return std::string("SPIDER_NAME");
    return t + "_NAME";
  };
  WaveGroup g;
  WaveRecord on_path;
  on_path.path_index = 1;
  // A A A B B B A: the alternation of runs of three.
  on_path.spawns = {row("A", 7, "B", 3), row("spider_a", 2), row("spider_b", 5), row("C", 0)};
  WaveRecord elsewhere;
  elsewhere.path_index = 2;
  elsewhere.spawns = {row("D", 4)};
  g.waves = {on_path, elsewhere};

  // Seven creeps in runs of three make 3 A, 3 B and 1 A, hence 4 and 3. The spiders add up as 2 +
  // 5 because lines are merged by shown name, not by creep. C has a maximum of 0 and gets no line,
  // and D belongs to path 2.
  EXPECT_EQ(gui_utils::incoming_wave_report(g, 1, GAME_MODE_CAMPAIGN, key),
            "A_NAME x 4\nB_NAME x 3\nSPIDER_NAME x 7");
  EXPECT_EQ(gui_utils::incoming_wave_report(g, 2, GAME_MODE_IRON, key), "D_NAME ??");
  EXPECT_EQ(gui_utils::incoming_wave_report(g, 3, GAME_MODE_CAMPAIGN, key), "")
      << "no wave on that path";

  WaveGroup one;
  WaveRecord w;
  // `path_index` keeps its default here, and the report for path 1 must still include this wave.
  w.spawns = {row("A", 12)};
  one.waves = {w};
  EXPECT_EQ(gui_utils::incoming_wave_report(one, 1, GAME_MODE_IRON, key), "A_NAME ??")
      << "iron mode hides the number";
}

}  // namespace
