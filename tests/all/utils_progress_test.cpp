// Stars, stage unlocks along the level ranges, and hero levels.
#include "all/utils_progress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "lib/zcore/data_reader.h"

namespace {

using zcore::Value;

Value progress_data(const std::string& text) {
  std::optional<Value> v = zcore::read_data_text(text, "test slot");
  EXPECT_TRUE(v) << text;
  if (!v) return Value();
  return std::move(*v);
}

// This game's campaign chains.
const std::vector<utils::LevelRange> kRanges = {{{1, 15}}, {{16, 18}}, {{19, 21}}, {{22}}};
const utils::UnlockRules kRules{kRanges, 15};

TEST(Stars, CampaignStarsAndOneForEachHeroicAndIronWin) {
  // Stage 81 (endless) does not count.
  Value slot = progress_data(
      "{levels = {[1] = {stars = 3, [2] = 1}, [2] = {stars = 2, [3] = 2}, [81] = {stars = 3}}}");
  utils::StarCount c = utils::count_stars(slot);
  EXPECT_EQ(c.total, 7);
  EXPECT_EQ(c.heroic, 1);
  EXPECT_EQ(c.iron, 1);
  EXPECT_EQ(utils::count_stars(progress_data("{levels = {[4] = {}}}")).total, 0);
  EXPECT_EQ(utils::count_stars(Value()).total, 0);
}

TEST(Stars, LevelIndexesPassingAFilterInNumericOrder) {
  Value slot =
      progress_data("{levels = {[10] = {stars = 1}, [2] = {stars = 3}, [3] = {}, [81] = {stars = 2}}}");
  auto has_stars = [](const Value& r) { return r["stars"].number_or(0) > 0; };
  EXPECT_EQ(utils::filter_level_indexes(slot, has_stars), (std::vector<int>{2, 10, 81}));
  EXPECT_TRUE(utils::filter_level_indexes(slot, nullptr).empty());
  EXPECT_TRUE(utils::filter_level_indexes(Value(), has_stars).empty());
  EXPECT_TRUE(utils::filter_level_indexes(Value::table(), has_stars).empty());
}

TEST(Unlocks, TheStageAfterEachStage) {
  struct Case {
    int stage;
    std::optional<int> next;
  };
  const Case cases[] = {
      {1, 2},
      {7, 8},
      {14, 15},
      {15, 16},
      {16, 17},
      {18, 19},
      {20, 21},
      {21, 22},
      // Only stages that exist: nothing follows the last one, nor a stage outside the ranges.
      {22, std::nullopt},
      {81, std::nullopt},
      {0, std::nullopt},
      {23, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utils::find_next_level_in_ranges(kRanges, c.stage), c.next) << c.stage;
  }
  // Listed chains go in their own order and then on to the next chain.
  const std::vector<utils::LevelRange> lists = {{{5, 3, 9}, true}, {{40}}, {{50, 52}}};
  const Case list_cases[] = {{5, 3}, {3, 9}, {9, 40}, {40, 50}, {51, 52}, {52, std::nullopt}};
  for (const Case& c : list_cases) {
    EXPECT_EQ(utils::find_next_level_in_ranges(lists, c.stage), c.next) << c.stage;
  }
}

TEST(Unlocks, RepairAddsTheUnlocksTheVictoriesEarned) {
  // The whole main campaign won: the first stage of every later chain opens.
  Value levels = Value::table();
  for (int i = 1; i <= 15; ++i) levels.set(i, progress_data("{[1] = 1, stars = 3}"));
  utils::UnlockData u;
  EXPECT_TRUE(utils::unlock_next_levels_in_ranges(u, levels, kRules));
  for (int i : {16, 19, 22}) EXPECT_TRUE(levels[i].is_table()) << i;
  EXPECT_EQ(u.unlocked_levels, (std::vector<int>{16, 19, 22}));
  EXPECT_FALSE(u.new_level);
  EXPECT_FALSE(levels[17].is_table());

  // A win on 16 opens 17, shown as the new stage.
  levels.set(16, progress_data("{[1] = 2, stars = 2}"));
  utils::UnlockData v;
  EXPECT_TRUE(utils::unlock_next_levels_in_ranges(v, levels, kRules));
  EXPECT_EQ(v.unlocked_levels, (std::vector<int>{17}));
  EXPECT_EQ(v.new_level, 17);
  // Nothing more to add.
  utils::UnlockData w;
  EXPECT_FALSE(utils::unlock_next_levels_in_ranges(w, levels, kRules));
  EXPECT_TRUE(w.unlocked_levels.empty());
}

TEST(Unlocks, OneStagePerChainAndTheFirstMissingOne) {
  // Wins on 1 to 3 but records missing from 2 on (an old save): only 2 is added.
  Value levels = progress_data("{[1] = {[1] = 1}, [3] = {[1] = 1}, [5] = {[1] = 1}}");
  utils::UnlockData u;
  EXPECT_TRUE(utils::unlock_next_levels_in_ranges(u, levels, kRules));
  EXPECT_EQ(u.unlocked_levels, (std::vector<int>{2}));
  EXPECT_EQ(u.new_level, 2);
  // A heroic win alone is no campaign result.
  Value heroic = progress_data("{[1] = {[2] = 1}}");
  utils::UnlockData h;
  EXPECT_FALSE(utils::unlock_next_levels_in_ranges(h, heroic, kRules));
  // Listed chains: the first stage whose predecessor was won.
  const utils::UnlockRules listed{{{{1, 2}}, {{7, 4, 9}, true}}, 2};
  Value l = progress_data("{[1] = {[1] = 1}, [2] = {[1] = 1}, [7] = {[1] = 1}}");
  utils::UnlockData x;
  EXPECT_TRUE(utils::unlock_next_levels_in_ranges(x, l, listed));
  EXPECT_EQ(x.unlocked_levels, (std::vector<int>{4}));
}

TEST(HeroLevel, LevelAndProgressFromExperience) {
  const std::vector<double> thresholds = {1300,  5300,  11300, 19300, 31800,
                                          46800, 64300, 88300, 115300};
  struct Case {
    double xp;
    int level;
    double progress;
  };
  const Case cases[] = {
      {0, 1, 0},
      {650, 1, 0.5},
      {1299, 1, 1299.0 / 1300},
      {1300, 2, 0},
      {3300, 2, 0.5},
      {5300, 3, 0},
      {100000, 9, (100000.0 - 88300) / (115300 - 88300)},
      {115300, 10, 1},
      {999999, 10, 1},
  };
  for (const Case& c : cases) {
    utils::HeroLevel h = utils::get_hero_level(c.xp, thresholds);
    EXPECT_EQ(h.level, c.level) << c.xp;
    EXPECT_DOUBLE_EQ(h.progress, c.progress) << c.xp;
  }
  EXPECT_EQ(utils::get_hero_level(500, {}).level, 1);
  EXPECT_EQ(utils::get_hero_level(500, {}).progress, 1);
}

}  // namespace
