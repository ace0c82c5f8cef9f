#include "all/battle_rules.h"

#include <gtest/gtest.h>

#include "constants.h"
#include "vh2/game_settings.h"
#include "vh2/upgrades.h"

namespace {

class GameBattleRules : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = battle_rules();
    reset_game_settings();
    upgrades.init();
  }
  void TearDown() override {
    battle_rules() = saved_;
    upgrades.init();
  }
  BattleRules saved_;
};

TEST_F(GameBattleRules, EveryBattleStartReadsTheSettingsAsTheyAreThen) {
  BattleRules& r = battle_rules();
  ASSERT_TRUE(r.refresh);
  r.refresh(r);
  EXPECT_EQ(r.early_wave_reward_per_second, 1);
  EXPECT_EQ(r.endless_gems_for_wave, 1);
  EXPECT_EQ(r.difficulty_enemy_hp_max_factor, (std::array<double, 3>{0.7, 0.8, 1}));
  EXPECT_EQ(r.hero_xp_thresholds.size(), 9u);
  // Stage 1 has 100 gems: campaign shares 0.8 of them over its wave records.
  EXPECT_EQ(r.gems_per_wave(1, GAME_MODE_CAMPAIGN, 6), 13);
  EXPECT_EQ(r.gems_per_wave(1, GAME_MODE_HEROIC, 6), 8);
  EXPECT_EQ(r.gems_per_wave(1, GAME_MODE_CAMPAIGN, 0), 0);
  EXPECT_EQ(r.gems_per_wave(99, GAME_MODE_CAMPAIGN, 6), 0);

  // A writer changes the settings while the game runs; the next battle sees it.
  GS().apply_gems_factors({0.5, 1, 1});
  r.refresh(r);
  EXPECT_EQ(r.gems_per_wave(1, GAME_MODE_CAMPAIGN, 6), 6);
}

TEST_F(GameBattleRules, ADebugNudgeOfTheSpeedSurvivesTheNextBattleStart) {
  BattleRules& r = battle_rules();
  r.refresh(r);
  r.difficulty_enemy_speed_factor[1] += 0.01;  // the battle screen's debug key
  r.refresh(r);
  EXPECT_DOUBLE_EQ(r.difficulty_enemy_speed_factor[1], 1.01);
  EXPECT_DOUBLE_EQ(GS().difficulty_enemy_speed_factor[1], 1.01);
  // A change of the settings themselves reaches the battle as before.
  GS().difficulty_enemy_speed_factor[2] = 1.2;
  r.refresh(r);
  EXPECT_DOUBLE_EQ(r.difficulty_enemy_speed_factor[2], 1.2);
}

TEST_F(GameBattleRules, TheUpgradeTreeAnswersForTheBattle) {
  BattleRules& r = battle_rules();
  r.refresh(r);
  EXPECT_TRUE(r.get_upgrade("mage_brilliance").is_nil());
  r.set_upgrade_levels(zcore::Value::map({{"mages", 5}}));
  EXPECT_EQ(upgrades.levels["mages"], 5);
  // Nothing counts until the battle's cap is set.
  EXPECT_TRUE(r.get_upgrade("mage_brilliance").is_nil());
  upgrades.max_level = 5;
  const zcore::Value u = r.get_upgrade("mage_brilliance");
  ASSERT_TRUE(u.is_table());
  EXPECT_EQ(u["damage_factors"].length(), 9);
  EXPECT_EQ(u["damage_factors"][2].as_number(), 1.05);
  upgrades.max_level = 4;
  EXPECT_TRUE(r.get_upgrade("mage_brilliance").is_nil());
}

}  // namespace
