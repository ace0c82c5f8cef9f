// The world map's merge of the last victory and its unlock repair, on slot tables written as
// data: each case is a slot before the entry and what the entry must make of it.
#include "all-phone/map/map_progress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/all/log_capture.h"
#include "tests/support/data_node.h"

namespace {

using zcore::Value;

// Four ranges of stages. The first ends at 15, the end of the main campaign, and a win there opens
// the first stage of each other range: 16, 19 and 22. Stage 22 is both the last range and the last
// level, so nothing follows it.
CampaignRules campaign() {
  CampaignRules r;
  r.level_ranges = {{{1, 15}}, {{16, 18}}, {{19, 21}}, {{22}}};
  r.main_campaign_levels = 15;
  r.last_level = 22;
  r.max_stars = 110;
  return r;
}

// Stages 1 to n won in campaign with 3 stars at normal, stage n + 1 unlocked.
std::string won_up_to(int n) {
  // Builds the text of the entries without outer braces. In a record, [1] holds the difficulty won
  // in mode 1, so n = 1 gives "[1] = {stars = 3, [1] = 2}, [2] = {}".
  std::string s;
  for (int i = 1; i <= n; ++i) s += "[" + std::to_string(i) + "] = {stars = 3, [1] = 2}, ";
  return s + "[" + std::to_string(n + 1) + "] = {}";
}

// One row of the table below, filled by position, so the order of the fields must match the order
// of the values there. An empty pair of braces for an optional field means that the entry must
// leave it unset.
struct MergeCase {
  const char* name;
  // Goes inside the braces of the levels table, so it is written without its own.
  std::string levels;        // the slot's levels before the entry
  std::string last_victory;  // "" for none
  // The unlock record the entry must make.
  std::vector<int> unlocked;
  // With several unlocks new_level is the first of them, 16 out of 16, 19 and 22. A new slot gets
  // stage 1 but no new_level. show_stars_level is set when a campaign win raised the stars.
  std::optional<int> new_level, show_stars_level;
  // Stars the stage had before the win: 2 when a third star is added, 0 for a first win or when
  // there are no stars to show.
  int star_count_before = 0;
  // Set for a first win in mode 2 or mode 3; a repeated win leaves them unset.
  std::optional<int> heroic_level, iron_level;
  // Checks of the slot after the entry: {stage, field, value} (nil: absent).
  std::vector<std::tuple<int, Value, Value>> after;
  // Marks a victory on a stage without a record, which is dropped with an error and unlocks
  // nothing.
  bool error_logged = false;
};

class Merge : public ::testing::TestWithParam<MergeCase> {};

// Plays a whole map entry: the merge first, then the repair, both writing to the same unlock
// record. The expected values are therefore the result of the two together.
TEST_P(Merge, UnlocksAndRecords) {
  const MergeCase& c = GetParam();
  Value slot =
      test_data::node("{levels = {" + c.levels + "}" +
                      (c.last_victory.empty() ? "" : ", last_victory = " + c.last_victory) + "}");
  LogCapture logs(map_progress::logger());
  map_progress::UnlockData data;
  const bool changed = map_progress::merge_victory(slot, campaign(), data);
  // Called on its own line, not behind an "or" with the merge, so that it runs even if the merge
  // already changed the slot.
  const bool repaired = map_progress::repair_unlocks(slot, campaign(), data);
  // Checks one direction: whatever is unlocked must be reported as a change. A row without unlocks
  // may report either, since stars or a difficulty can still have changed.
  EXPECT_TRUE(changed || repaired || c.unlocked.empty());
  EXPECT_EQ(data.unlocked_levels, c.unlocked);
  EXPECT_EQ(data.new_level, c.new_level);
  EXPECT_EQ(data.show_stars_level, c.show_stars_level);
  EXPECT_EQ(data.star_count_before, c.star_count_before);
  EXPECT_EQ(data.heroic_level, c.heroic_level);
  EXPECT_EQ(data.iron_level, c.iron_level);
  for (const auto& [stage, field, value] : c.after)
    EXPECT_EQ(map_progress::level_record(slot, stage)[field], value)
        << "stage " << stage << " field " << field.describe();
  // The pending victory is used up in any case, also when it was dropped.
  EXPECT_TRUE(slot["last_victory"].is_nil());
  EXPECT_EQ(logs.count("", "ERROR"), c.error_logged ? 1u : 0u);
  // Each victory merged is one line of the map's log.
  EXPECT_EQ(logs.count("merged: mode", "INFO"), c.last_victory.empty() || c.error_logged ? 0u : 1u);
  if (c.error_logged) {
    // The message names stage 5, so a further row that expects an error has to use that stage too.
    EXPECT_TRUE(logs.has("victory level 5 was not shown in map before. ignoring victory", "ERROR"));
  }
}

// Expected where a field is absent. A stage with an empty record and a stage with no record both
// read as nil, so these rows cannot tell them apart.
const Value NIL;

// Stars and difficulties go up, never down: a win in mode 2 at difficulty 1 over a stored 3 keeps
// the 3, while equal stars at difficulty 3 over 2 raise the difficulty and show no stars. Wins in
// modes 2 and 3 leave the stage's stars alone. Row names become test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, Merge,
    ::testing::Values(
        MergeCase{"FirstWinWithTwoStars",
                  won_up_to(2),
                  "{level_idx = 3, level_mode = 1, level_difficulty = 2, stars = 2}",
                  {4},
                  4,
                  3,
                  0,
                  {},
                  {},
                  {{3, "stars", 2}, {3, 1, 2}, {4, "stars", NIL}}},
        MergeCase{"ThreeStarsAfterTwo",
                  "[1] = {stars = 3, [1] = 2}, [2] = {stars = 3, [1] = 2}, "
                  "[3] = {stars = 2, [1] = 2}, [4] = {}",
                  "{level_idx = 3, level_mode = 1, level_difficulty = 2, stars = 3}",
                  {},
                  {},
                  3,
                  2,
                  {},
                  {},
                  {{3, "stars", 3}}},
        MergeCase{"SameStarsHigherDifficultyRaisesOnlyTheCampaign",
                  won_up_to(3),
                  "{level_idx = 3, level_mode = 1, level_difficulty = 3, stars = 3}",
                  {},
                  {},
                  {},
                  0,
                  {},
                  {},
                  {{3, "stars", 3}, {3, 1, 3}}},
        MergeCase{"HeroicWinAtLowerDifficultyKeepsTheHigher",
                  "[1] = {stars = 3, [1] = 2, [2] = 3}, [2] = {}",
                  "{level_idx = 1, level_mode = 2, level_difficulty = 1, stars = 1}",
                  {},
                  {},
                  {},
                  0,
                  {},
                  {},
                  {{1, 2, 3}, {1, "stars", 3}}},
        MergeCase{"FirstHeroicWin",
                  won_up_to(2),
                  "{level_idx = 2, level_mode = 2, level_difficulty = 2, stars = 1}",
                  {},
                  {},
                  {},
                  0,
                  2,
                  {},
                  {{2, 2, 2}}},
        MergeCase{"FirstIronWin",
                  won_up_to(2),
                  "{level_idx = 1, level_mode = 3, level_difficulty = 1, stars = 1}",
                  {},
                  {},
                  {},
                  0,
                  {},
                  1,
                  {{1, 3, 1}}},
        MergeCase{"FifteenUnlocksSixteenNineteenAndTwentyTwo",
                  won_up_to(14),
                  "{level_idx = 15, level_mode = 1, level_difficulty = 2, stars = 3}",
                  {16, 19, 22},
                  16,
                  15,
                  0,
                  {},
                  {},
                  {{16, "stars", NIL}, {19, "stars", NIL}, {22, "stars", NIL}}},
        // The last stage of the last range leads nowhere: no stage 23.
        MergeCase{"TwentyTwoUnlocksNothing",
                  won_up_to(21),
                  "{level_idx = 22, level_mode = 1, level_difficulty = 2, stars = 3}",
                  {},
                  {},
                  22,
                  0,
                  {},
                  {},
                  {{22, "stars", 3}, {23, "stars", NIL}}},
        MergeCase{"VictoryWithoutRecordIsDropped",
                  won_up_to(1),
                  "{level_idx = 5, level_mode = 1, level_difficulty = 2, stars = 3}",
                  {},
                  {},
                  {},
                  0,
                  {},
                  {},
                  {{5, "stars", NIL}},
                  true},
        MergeCase{"NewSlotGetsStageOne", "", "", {1}, {}, {}, 0, {}, {}, {{1, "stars", NIL}}},
        // A save whose unlock was lost: the repair adds the stage after the last one won.
        MergeCase{"RepairAddsTheMissingNextStage",
                  "[1] = {stars = 3, [1] = 2}, [2] = {stars = 1, [1] = 1}",
                  "",
                  {3},
                  3,
                  {},
                  0,
                  {},
                  {},
                  {{3, "stars", NIL}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Checks what a nil field cannot show: that the unlocked stage really has a record. Stages 1 and 2
// are won, 3 starts empty, and the win on 3 adds 4, so the unbroken run of records is 4 long.
TEST(MapProgress, TheRecordsAfterTheWinExistAsEmptyTables) {
  Value slot = test_data::node("{levels = {" + won_up_to(2) +
                               "}, last_victory = {level_idx = 3, level_mode = 1, "
                               "level_difficulty = 2, stars = 2}}");
  map_progress::UnlockData data;
  ASSERT_TRUE(map_progress::merge_victory(slot, campaign(), data));
  EXPECT_TRUE(map_progress::level_record(slot, 4).is_table());
  EXPECT_EQ(map_progress::unbroken_records(slot), 4);
  // Nothing pending any more: a second entry changes nothing.
  map_progress::UnlockData again;
  // The first merge removed the victory and created the next record, so neither step finds work
  // and the second unlock record stays empty.
  EXPECT_FALSE(map_progress::merge_victory(slot, campaign(), again));
  EXPECT_FALSE(map_progress::repair_unlocks(slot, campaign(), again));
  EXPECT_TRUE(again.unlocked_levels.empty());
}

// A damaged or imported slot may hold any difficulty: only 1 to 3 count as chosen.
TEST(MapProgress, DifficultyOutsideOneToThreeCountsAsUnset) {
  struct Case {
    const char* slot;
    std::optional<int> want;
  };
  // 0 and 4 sit just outside the two ends. 2.5 lies between them but is not cut to 2, and a text
  // value is treated as unset rather than as an error.
  for (const Case& c :
       {Case{"{}", std::nullopt}, Case{"{difficulty = 1}", 1}, Case{"{difficulty = 3}", 3},
        Case{"{difficulty = 0}", std::nullopt}, Case{"{difficulty = 4}", std::nullopt},
        Case{"{difficulty = 2.5}", std::nullopt}, Case{"{difficulty = 'hard'}", std::nullopt}})
    EXPECT_EQ(map_progress::slot_difficulty(test_data::node(c.slot)), c.want) << c.slot;
}

}  // namespace
