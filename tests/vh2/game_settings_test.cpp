/*
 * Pins the game's balance table to fixed numbers and checks the lookups computed from it: hero
 * level from experience, experience multipliers and gem shares per wave. The tests read one
 * writable table through GS(), so the fixture rebuilds it before and after each test. The last
 * test depends on that sharing: it scales the gem factors and nudges a speed in place, reads both
 * back, then resets them.
 */
#include "vh2/game_settings.h"

#include <gtest/gtest.h>

#include <cmath>

#include "constants.h"

namespace {

class GameSettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_game_settings(); }
  void TearDown() override { reset_game_settings(); }
};

TEST_F(GameSettingsTest, HeroLevelsFromExperience) {
  struct Case {
    double xp;
    int level;
  };
  // The pairs sit on both sides of a threshold, which itself belongs to the higher level: 1299 is
  // still level 1, 1300 is level 2. Experience far past the last threshold stays at level 10.
  const Case cases[] = {{0, 1},     {1299, 1},   {1300, 2},    {5299, 2},   {5300, 3},
                        {88300, 9}, {115299, 9}, {115300, 10}, {999999, 10}};
  for (const Case& c : cases) EXPECT_EQ(GS().hero_level_for_xp(c.xp), c.level) << c.xp;
  // A challenge's forced hero level L starts at the experience of entry L - 1.
  EXPECT_EQ(GS().xp_for_hero_level(1), 0);
  EXPECT_EQ(GS().xp_for_hero_level(2), 1300);
  EXPECT_EQ(GS().xp_for_hero_level(10), 115300);
  for (int level = 1; level <= 10; ++level) {
    EXPECT_EQ(GS().hero_level_for_xp(GS().xp_for_hero_level(level)), level);
  }
  EXPECT_EQ(GS().skill_points_for_hero_level.size(), 10u);
  EXPECT_EQ(GS().skill_points_for_hero_level.back(), 30);
}

TEST_F(GameSettingsTest, ExperienceMultipliers) {
  struct Case {
    int stage, hero_level, difficulty;
    double expected;
  };
  // Stage 6 expects level 4.
  const Case cases[] = {
      {6, 2, DIFFICULTY_HARD, 2},                                   // two or more below: double
      {6, 1, DIFFICULTY_HARD, 2},    {6, 3, DIFFICULTY_HARD, 1},    // one below: normal
      {6, 4, DIFFICULTY_HARD, 1},    {6, 5, DIFFICULTY_HARD, 0.5},  // one above: half
      {6, 9, DIFFICULTY_HARD, 0.25},                                // two or more above: a quarter
      {6, 4, DIFFICULTY_EASY, 2.2},  {6, 2, DIFFICULTY_NORMAL, 2 * 1.9},
      {81, 1, DIFFICULTY_HARD, 1},  // endless stages expect level 1
      {82, 2, DIFFICULTY_HARD, 0.5}, {81, 3, DIFFICULTY_HARD, 0.25},
      {99, 7, DIFFICULTY_HARD, 1},  // no entry: no level multiplier
  };
  // The result is the level multiplier times the difficulty's own, 1 on hard, 1.9 on normal and
  // 2.2 on easy: level 2 on stage 6 at normal gives 2 x 1.9 = 3.8.
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(GS().hero_xp_multiplier(c.stage, c.hero_level, c.difficulty), c.expected)
        << c.stage << " " << c.hero_level << " " << c.difficulty;
  }
}

TEST_F(GameSettingsTest, GemsPerWave) {
  // 100 x 0.8 / 10 waves.
  EXPECT_EQ(GS().gems_per_wave(1, GAME_MODE_CAMPAIGN, 10), 8);
  EXPECT_EQ(GS().gems_per_wave(1, GAME_MODE_HEROIC, 6), 8);  // 48 / 6
  EXPECT_EQ(GS().gems_per_wave(12, GAME_MODE_IRON, 7), 34);  // 240 / 7 rounded down
  EXPECT_EQ(GS().gems_per_wave(26, GAME_MODE_CAMPAIGN, 4), 100);
  // The table ends at stage 26, so a later stage yields 0 gems instead of reading past it.
  EXPECT_EQ(GS().gems_per_wave(27, GAME_MODE_CAMPAIGN, 4), 0);  // no entry
  EXPECT_EQ(GS().gems_per_wave(81, GAME_MODE_ENDLESS, 4), 0);
  // The gem carrier holds the share raised or lowered by 20 %, rounded down: 9 or 6.
  const int share = GS().gems_per_wave(1, GAME_MODE_CAMPAIGN, 10);
  EXPECT_EQ(static_cast<int>(std::floor(share * 1.2)), 9);
  EXPECT_EQ(static_cast<int>(std::floor(share * 0.8)), 6);
}

TEST_F(GameSettingsTest, TablesAsThisGameDefinesThem) {
  const GameSettings& gs = GS();
  EXPECT_EQ(gs.encyclopedia_enemies.size(), 60u);
  EXPECT_EQ(gs.encyclopedia_enemies.front().name, "enemy_bouncer");
  EXPECT_TRUE(gs.encyclopedia_enemies.front().always_shown);
  EXPECT_FALSE(gs.encyclopedia_enemies[1].always_shown);
  EXPECT_EQ(gs.encyclopedia_enemies.back().name, "eb_saurian_king");
  EXPECT_EQ(gs.gems_per_level.size(), 26u);
  // Indexed by stage minus one: entry 11 is stage 12, whose 500 x 0.48 gives the 240 shared out in
  // GemsPerWave.
  EXPECT_EQ(gs.gems_per_level[10], 400);
  EXPECT_EQ(gs.gems_per_level[11], 500);
  EXPECT_EQ(gs.hero_level_expected.at(22), 10);
  EXPECT_EQ(gs.hero_level_expected.size(), 24u);
  ASSERT_EQ(gs.level_ranges.size(), 4u);
  EXPECT_EQ(gs.level_ranges[0].stages, (std::vector<int>{1, 15}));
  EXPECT_EQ(gs.level_ranges[3].stages, (std::vector<int>{22}));
  EXPECT_EQ(gs.default_hero, "hero_alric");
  EXPECT_DOUBLE_EQ(GameSettings::by_difficulty(gs.difficulty_enemy_hp_max_factor, DIFFICULTY_EASY),
                   0.7);
  EXPECT_FALSE(gs.hero_xp_ephemeral.has_value());
  EXPECT_FALSE(gs.difficulty_soldier_hp_max_factor.has_value());
}

TEST_F(GameSettingsTest, WritersChangeTheSharedTable) {
  // The advert-funded variant rescales from the unscaled shares each time.
  GS().apply_gems_factors({2, 0.5});
  // Factors apply by position and a missing one leaves its mode alone: 0.8 x 2, 0.48 x 0.5, then
  // 0.48 unchanged. Doubling and halving are exact in binary, so plain equality holds.
  EXPECT_EQ(GS().gems_factor_per_mode, (std::vector<double>{1.6, 0.24, 0.48}));
  GS().apply_gems_factors({1.5, 1.5, 1.5});
  EXPECT_EQ(*GS().gems_factor_per_mode_original, (std::vector<double>{0.8, 0.48, 0.48}));
  // 0.48 x 1.5; scaling the previous 0.24 again would give 0.36.
  EXPECT_DOUBLE_EQ(GS().gems_factor(GAME_MODE_HEROIC), 0.72);
  // The debug keys nudge the speed factor; every reader sees it.
  GS().difficulty_enemy_speed_factor[DIFFICULTY_NORMAL - 1] += 0.01;
  EXPECT_DOUBLE_EQ(
      GameSettings::by_difficulty(GS().difficulty_enemy_speed_factor, DIFFICULTY_NORMAL), 1.01);
  reset_game_settings();
  EXPECT_DOUBLE_EQ(GS().difficulty_enemy_speed_factor[1], 1);
}

}  // namespace
