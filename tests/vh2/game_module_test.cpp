// This game as the shared code sees it through the installed game module.
#include "vh2/game_module.h"

#include <gtest/gtest.h>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/game_module.h"
#include "all/pending_content.h"
#include "constants.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "vh2/game_settings.h"
#include "vh2/towers/tower_lines.h"
#include "vh2/upgrades.h"

namespace {

class Vh2GameModule : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_game_settings();
    upgrades.init();
  }
  void TearDown() override {
    reset_game_settings();
    upgrades.init();
  }
  game_module_test::InstalledGame installed{vh2_game()};
};

TEST_F(Vh2GameModule, TheNumbersAreTheSettingsThemselves) {
  GameNumbers& n = game_module().numbers();
  EXPECT_EQ(&n, static_cast<GameNumbers*>(&GS()));
  EXPECT_EQ(n.early_wave_reward_per_second, 1);
  EXPECT_EQ(n.endless_gems_for_wave, 1);
  EXPECT_EQ(n.difficulty_enemy_hp_max_factor, (std::array<double, 3>{0.7, 0.8, 1}));
  EXPECT_EQ(n.hero_xp_thresholds.size(), 9u);
  EXPECT_FALSE(n.difficulty_soldier_hp_max_factor.has_value());
  // Stage 1 has 100 gems: campaign shares 0.8 of them over its wave records.
  EXPECT_EQ(n.gems_per_wave(1, GAME_MODE_CAMPAIGN, 6), 13);
  EXPECT_EQ(n.gems_per_wave(1, GAME_MODE_HEROIC, 6), 8);
  EXPECT_EQ(n.gems_per_wave(1, GAME_MODE_CAMPAIGN, 0), 0);
  EXPECT_EQ(n.gems_per_wave(99, GAME_MODE_CAMPAIGN, 6), 0);

  // A writer changes the settings while the game runs; the shared code sees it at once.
  GS().apply_gems_factors({0.5, 1, 1});
  EXPECT_EQ(game_module().numbers().gems_per_wave(1, GAME_MODE_CAMPAIGN, 6), 6);
  // Settings built afresh are a new table, and the module hands over that one.
  reset_game_settings();
  EXPECT_EQ(&game_module().numbers(), static_cast<GameNumbers*>(&GS()));
  EXPECT_EQ(game_module().numbers().gems_per_wave(1, GAME_MODE_CAMPAIGN, 6), 13);
}

TEST_F(Vh2GameModule, ADebugNudgeOfTheSpeedIsKeptByTheSettings) {
  // The battle screen's debug key writes through the shared numbers.
  game_module().numbers().difficulty_enemy_speed_factor[1] += 0.01;
  EXPECT_DOUBLE_EQ(GS().difficulty_enemy_speed_factor[1], 1.01);
  EXPECT_DOUBLE_EQ(game_module().numbers().difficulty_enemy_speed_factor[1], 1.01);
  // A change of the settings themselves reaches the battle the same way.
  GS().difficulty_enemy_speed_factor[2] = 1.2;
  EXPECT_DOUBLE_EQ(game_module().numbers().difficulty_enemy_speed_factor[2], 1.2);
}

TEST_F(Vh2GameModule, TheUpgradeTreeAnswersWithTypedRecords) {
  GameModule& g = game_module();
  EXPECT_FALSE(g.get_upgrade("mage_brilliance"));
  g.set_upgrade_levels(zcore::Value::map({{"mages", 5}}));
  EXPECT_EQ(upgrades.level("mages"), 5);
  // Nothing counts until the battle's cap is set.
  EXPECT_FALSE(g.get_upgrade("mage_brilliance"));
  upgrades.set_max_level(5);
  const UpgradeRecord* u = g.get_upgrade("mage_brilliance");
  ASSERT_TRUE(u);
  EXPECT_EQ(u->class_name, "mages");
  ASSERT_EQ(u->damage_factors.size(), 9u);
  EXPECT_EQ(u->damage_factors[1], 1.05);
  upgrades.set_max_level(4);
  EXPECT_FALSE(g.get_upgrade("mage_brilliance"));
  // Another game's upgrade is never granted here.
  upgrades.set_max_level(5);
  EXPECT_FALSE(g.get_upgrade("no_such_upgrade"));
}

TEST_F(Vh2GameModule, HeroesSlotAndAchievementsComeFromThisGamesData) {
  GameModule& g = game_module();
  EXPECT_EQ(g.default_hero(), "hero_alric");
  struct Case {
    double xp;
    int level;
  };
  for (const Case& c : {Case{0, 1}, Case{1299, 1}, Case{1300, 2}, Case{115300, 10}}) {
    EXPECT_EQ(g.hero_level_for_xp(c.xp), c.level) << c.xp;
  }
  const std::optional<zcore::Value> slot = g.slot_template();
  ASSERT_TRUE(slot && slot->is_table());
  EXPECT_TRUE((*slot)["heroes"]["status"].is_table());
  const std::vector<AchievementRow> rows = g.achievement_rows();
  EXPECT_FALSE(rows.empty());
}

// Every template load registers the family's scripts and the game's before any template binds
// one, and a second load registers them again alike: nothing logged, the same names, the same
// functions bound; what stays unbuilt is what the pending list names.
TEST_F(Vh2GameModule, EveryTemplateLoadRegistersTheScriptsFirstAndAgainAlike) {
  EntityDb db;
  db.load();
  const std::vector<std::string> first = script_names::registered();
  auto update_of = [&](const char* tpl) -> ScriptUpdateFn::Ptr {
    auto it = db.entities.find(tpl);
    if (it == db.entities.end() || !it->second->main_script) return nullptr;
    return it->second->main_script->update.get();
  };
  // A family script and one of the game's, both bound by name.
  const ScriptUpdateFn::Ptr archer = update_of("tower_archer_1");
  const ScriptUpdateFn::Ptr munra = update_of("enemy_munra");
  EXPECT_TRUE(archer);
  EXPECT_TRUE(munra);

  LogCapture log(script_names::logger(), zcore::log::WARNING_LEVEL);
  db.load();
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  EXPECT_EQ(script_names::registered(), first);
  EXPECT_EQ(update_of("tower_archer_1"), archer);
  EXPECT_EQ(update_of("enemy_munra"), munra);
  for (const auto& [name, t] : db.entities) {
    for (const std::string& s : script_names::unbuilt_in(refl::cursor(t.get())))
      EXPECT_TRUE(pending_content::has("script", s)) << name << " binds " << s << ", not built";
  }
}


// The tower lines the challenges lock are towers the game has: the module hands over the lines
// as they are said, and each line's level and advanced towers are registered templates.
TEST_F(Vh2GameModule, TheTowerLinesAreTheGamesTowers) {
  EntityDb db;
  db.load();
  const std::vector<TowerLine> lines = game_module().tower_lines();
  ASSERT_EQ(lines.size(), towers::LINES.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const towers::Line& line = towers::LINES[i];
    for (const char* t : line.levels) EXPECT_TRUE(db.entities.count(t)) << t;
    for (const char* t : line.advanced) EXPECT_TRUE(db.entities.count(t)) << t;
    EXPECT_EQ(lines[i].level_2, line.levels[1]);
    EXPECT_EQ(lines[i].advanced_2, line.advanced[1]);
  }
}

}  // namespace
