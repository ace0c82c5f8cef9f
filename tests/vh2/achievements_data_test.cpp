// This game's achievement table: every row as the world map lists it, read from its data file.
#include "vh2/achievements_data.h"

#include <gtest/gtest.h>

#include <set>

#include "constants.h"
#include "tests/all/log_capture.h"

namespace {

// One expected row. TABLE fills it by position, so the order of these fields must match the order
// of the values in each initializer; swapping two fields would break or silently shift the whole
// table.
struct Expected {
  const char* name;
  int icon;
  // std::nullopt stands for a row with no goal, which is distinct from a goal of 0 or 1:
  // FIRST_BLOOD expects 1, while LANDOWNER expects none at all.
  std::optional<double> goal;
  // A view, not a copy, so the text behind the P_ constants has to outlive TABLE.
  std::string_view period;
};

// name, icon, goal, period of every row, in list order.
const Expected TABLE[] = {
    {"FIRST_BLOOD", 4, 1, P_LIFETIME},
    {"ANDSOITBEGINS", 96, std::nullopt, P_LIFETIME},
    {"LANDOWNER", 102, std::nullopt, P_LIFETIME},
    {"DARING", 6, 10, P_LEVEL},
    {"GENIEINABOTTLE", 64, std::nullopt, P_LIFETIME},
    {"HEROLEVELUP", 108, std::nullopt, P_LIFETIME},
    {"EASY_TOWER_BUILDER", 3, 30, P_LIFETIME},
    {"BLOODLUST", 5, 500, P_LIFETIME},
    {"ARMAGGEDON", 8, 5, P_LEVEL},
    {"UPGRADE_LEVEL3", 1, 15, P_LIFETIME},
    {"EARN15_STARS", 2, 15, P_LIFETIME},
    {"WHATS_THAT", 7, 5, P_LIFETIME},
    {"FEARLESS", 19, std::nullopt, P_LEVEL},
    {"EARN30_STARS", 9, 30, P_LIFETIME},
    {"IMPATIENT", 149, 3, P_WAVE},
    {"MEDIUM_TOWER_BUILDER", 11, 100, P_LIFETIME},
    {"SLAYER", 14, 2500, P_LIFETIME},
    {"DEATH_FROM_ABOVE", 15, 100, P_LIFETIME},
    {"TACTICIAN", 16, 200, P_LIFETIME},
    {"EARN45_STARS", 17, 45, P_LIFETIME},
    {"HARD_TOWER_BUILDER", 18, 150, P_LIFETIME},
    {"KONGICIDE", 104, std::nullopt, P_LIFETIME},
    {"MULTIKILL", 20, 10000, P_LIFETIME},
    {"DIE_HARD", 21, 50000, P_LIFETIME},
    {"GI_JOE", 22, 1000, P_LIFETIME},
    {"CANNON_FODDER", 23, 1000, P_LIFETIME},
    {"SPECIALIZATION", 12, 255, P_LIFETIME},
    {"DIVIDEANDCONQUER", 97, 255, P_LEVEL},
    {"YOUSHALLNOTPASS", 105, std::nullopt, P_LIFETIME},
    {"ONEFROGGYEVENING", 66, std::nullopt, P_LIFETIME},
    {"ORGANICPROPULSION", 68, std::nullopt, P_LIFETIME},
    {"MUADIB", 72, std::nullopt, P_LEVEL},
    {"MONEYTALKS", 86, 10, P_LIFETIME},
    {"STUFFOMAKER", 98, 10, P_LIFETIME},
    {"THEBLACKPEARL", 65, 30, P_LIFETIME},
    {"SPLASH", 69, std::nullopt, P_LIFETIME},
    {"MUMMYATTHEGATES", 87, std::nullopt, P_LIFETIME},
    {"TWISTANDSHOUT", 73, 50, P_LIFETIME},
    {"SOSTOTHEWORLD", 70, std::nullopt, P_LIFETIME},
    {"FEEDMESEYMOUR", 71, 50, P_LIFETIME},
    {"SAVETHEPRINCESS", 106, std::nullopt, P_LIFETIME},
    {"YOUAREONEUGLYMOTHERFUCKER", 67, 7, P_LIFETIME},
    {"LANDMANAGER", 94, 10, P_LIFETIME},
    {"COLONIALMARINE", 92, 30, P_LIFETIME},
    {"THEWALKINGDEAD", 77, 100, P_LIFETIME},
    {"ISTHATWILHELM", 88, 10, P_LIFETIME},
    {"INDIANAJONES", 107, std::nullopt, P_LIFETIME},
    {"ALIBABA", 76, 10000, P_LIFETIME},
    {"DODGETHIS", 90, 1000, P_LIFETIME},
    {"HAWKEYE", 80, 4, P_LEVEL},
    {"BOLTOFTHESUN", 79, 10000, P_LIFETIME},
    {"DEADFROMBELOW", 91, 100, P_LIFETIME},
    {"POPULARBBQ", 83, 20, P_LEVEL},
    {"FUJITA5", 78, 500, P_LIFETIME},
    {"OVERCHARGED", 95, 30000, P_LIFETIME},
    {"HIGHLANDER", 81, 5, P_LIFETIME},
    {"LETITBLEED", 85, 100, P_LIFETIME},
    {"SILENCEPLEASE", 89, 70, P_LIFETIME},
    {"NOCOUNTRYFORWEAKMAN", 93, 100, P_LIFETIME},
    {"NECROPOLIS", 84, 20, P_LEVEL},
    {"GRIMREAPER", 82, 99, P_LIFETIME},
    {"MECHWARRIOR", 74, 3, P_LEVEL},
    {"OPTIMUSPRIME", 75, 500, P_LIFETIME},
    {"HERO_OF_THE_DAY", 56, 5, P_LIFETIME},
    {"LEGENDARY", 57, 10, P_LIFETIME},
    {"SANDWARRIOR", 101, std::nullopt, P_LEVEL},
    {"TARZANBOY", 99, std::nullopt, P_LEVEL},
    {"CAVEMAN", 100, std::nullopt, P_LEVEL},
    {"OAKENSHIELD", 120, 500, P_LEVEL},
    {"INTHENAVY", 109, 5, P_LIFETIME},
    {"PERFECTSTORM", 110, 3, P_LIFETIME},
    {"JAWS", 111, 20, P_LIFETIME},
    {"WATERWORLD", 112, 50, P_LIFETIME},
    {"SQUIDINITSINK", 113, std::nullopt, P_LIFETIME},
    {"MOONWALKER", 114, 13, P_LIFETIME},
    {"ZOMBIE_WALK", 115, 100, P_LIFETIME},
    {"GHOSTBUSTERS", 116, std::nullopt, P_LEVEL},
    {"DEAD_PEOPLE", 117, 6, P_LIFETIME},
    {"DEAD_AND_LOVING_IT", 118, std::nullopt, P_LIFETIME},
    {"FOUND_ME", 121, std::nullopt, P_LIFETIME},
    {"LIZARD_KING", 119, std::nullopt, P_LIFETIME},
    {"COME_ON_YOU_APES", 122, 30, P_LEVEL},
    {"WANT_PIECE_OF_ME", 123, 300, P_LIFETIME},
    {"GREAT_DEFENDER", 49, std::nullopt, P_LIFETIME},
    {"HEROIC_DEFENDER", 50, std::nullopt, P_LIFETIME},
    {"IRON_DEFENDER", 51, std::nullopt, P_LIFETIME},
    {"DEFEAT_COMPLETE_HARD", 63, std::nullopt, P_LIFETIME},
};

// Compares the unfiltered load with TABLE index by index, so moving a row in the data file fails
// here even when its contents are unchanged. Adding or removing a row means updating TABLE and
// both counts of 87.
TEST(AchievementsData, AllRowsInOrder) {
  // Set up ahead of load(), so that whatever these three sources log during the load is there to
  // be checked.
  LogCapture logs({"achievements", "achievements_data", "data_reader"});
  std::vector<AchievementRow> rows = achievements_data::load();
  // The streamed part is evaluated only when the expectation fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(logs.lines.empty()) << logs.lines.front();
  // ASSERT rather than EXPECT: the loop below uses the index of rows to read TABLE, and a longer
  // result would run past the end of the array.
  ASSERT_EQ(rows.size(), 87u);
  ASSERT_EQ(std::size(TABLE), 87u);
  std::set<int> icons;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Expected& e = TABLE[i];
    const AchievementRow& r = rows[i];
    // Reported by its position counted from 1, because a mismatch here means that the expected
    // name may not identify the loaded row.
    EXPECT_EQ(r.name, e.name) << "row " << i + 1;
    EXPECT_EQ(r.icon, e.icon) << e.name;
    // An empty optional equals only another empty one, so a goal that appears where none is
    // expected fails just like a wrong number.
    EXPECT_EQ(r.goal, e.goal) << e.name;
    EXPECT_EQ(r.period, e.period) << e.name;
    EXPECT_FALSE(r.target) << e.name;
    // insert() returns false in second when the value is already in the set, so the later of two
    // rows sharing an icon is the one reported.
    EXPECT_TRUE(icons.insert(r.icon).second) << "icon used twice: " << r.icon;
    const bool console_only_excluded = r.name == "COME_ON_YOU_APES" || r.name == "WANT_PIECE_OF_ME";
    // Checks both directions: the two named rows must carry an exclusion and the other 85 must
    // not. Which target is excluded is left to the TargetFilter test.
    EXPECT_EQ(r.exclude_target.has_value(), console_only_excluded) << e.name;
  }
}

TEST(AchievementsData, TargetFilter) {
  // The target is the second argument, so the path has to be spelled out here too.
  std::vector<AchievementRow> console =
      achievements_data::load(achievements_data::path(), "console");
  // 87 rows less the two that exclude "console" leaves 85.
  ASSERT_EQ(console.size(), 85u);
  for (const AchievementRow& r : console) {
    EXPECT_NE(r.name, "COME_ON_YOU_APES");
    EXPECT_NE(r.name, "WANT_PIECE_OF_ME");
  }
  EXPECT_EQ(console.back().name, "DEFEAT_COMPLETE_HARD");
  // The two dropped rows sit at indexes 81 and 82 of TABLE, right after LIZARD_KING at 80.
  // Filtering must close the gap and keep the order, so GREAT_DEFENDER moves from index 83 to 81.
  EXPECT_EQ(console[80].name, "LIZARD_KING");
  EXPECT_EQ(console[81].name, "GREAT_DEFENDER");
}

// An unreadable file has to end in an empty list plus a logged error; an exception escaping load()
// would fail this test.
TEST(AchievementsData, MissingFileGivesNoRows) {
  LogCapture logs({"achievements_data"});
  EXPECT_TRUE(achievements_data::load("/nonexistent/achievements_data.tbl").empty());
  // Matches on the message text as well as the level, so rewording that log line requires a change
  // here.
  EXPECT_TRUE(logs.has("could not be read", "ERROR"));
}

}  // namespace
