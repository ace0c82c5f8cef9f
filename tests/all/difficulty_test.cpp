/*
 * Checks how a difficulty level settles the entity templates: lists with one entry per level
 * collapse to a single value, and plain enemy hit points and speeds are multiplied by the level's
 * factor from the rules. Each test that reads templates goes through patch(), which loads the set
 * built by difficulty_templates(), sets the level and then patches, and looks the results up with
 * t(). Factors are read from the fake game's rules, so a test that changes them does so before it
 * calls patch().
 */
#include "all/difficulty.h"

#include <gtest/gtest.h>

#include "rules_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using rules_test::load_templates;

void difficulty_templates(EntityDb& db) {
  auto plain = db.register_t("enemy_plain");
  db.add_comps(plain, {"pos", "health", "enemy", "motion", "melee"});
  plain->health->hp_max = 125;
  plain->motion->max_speed = 30;
  Attack bite;
  // One attack mixes a list (damage_min, cooldown) with a plain value (damage_max), so both kinds
  // are checked inside the attacks vector as well as on components.
  bite.damage_min = PerDifficulty::of({1, 2, 3});
  bite.damage_max = 9;
  bite.cooldown = PerDifficulty::of({2, 1.5, 1});
  plain->melee->attacks = {bite};

  auto odd = db.register_t("enemy_odd", "enemy_plain");
  // 101 tells rounding up from rounding to the nearest ten: 101 * 0.8 = 80.8 must give 90, where
  // the nearest ten would be 80.
  odd->health->hp_max = 101;

  auto listed = db.register_t("enemy_listed", "enemy_plain");
  // Only what differs from enemy_plain is set here; the melee attack comes from the parent, and a
  // later test reads it through this template.
  listed->health->hp_max = PerDifficulty::of({40, 50, 60});
  listed->motion->max_speed = PerDifficulty::of({20, 25, 30});
  listed->enemy->lives_cost = PerDifficulty::of({1, 2, 3});
  listed->health->armor = PerDifficulty::of({0.1, 0.2, 0.3});
  listed->power_block_duration = PerDifficulty::of({4, 5, 6});

  // Content that gives two values where three are due.
  auto short_list = db.register_t("enemy_short", "enemy_plain");
  short_list->health->magic_armor = PerDifficulty::of({0.4, 0.6});

  auto mod = db.register_t("mod_slow");
  db.add_comps(mod, {"modifier"});
  mod->modifier->duration = PerDifficulty::of({2, 3, 4});

  auto bolt = db.register_t("bolt_plain");
  db.add_comps(bolt, {"bullet"});
  bolt->bullet->damage_min = 10;
  bolt->bullet->damage_max = 20;

  auto aura = db.register_t("aura_burn");
  db.add_comps(aura, {"aura"});
  aura->aura->damage_min = PerDifficulty::of({1, 2, 3});
  aura->aura->damage_max = PerDifficulty::of({4, 5, 6});

  // A soldier is no enemy: no factor, and its skill lists are per skill level.
  auto hero = db.register_t("hero_test");
  db.add_comps(hero, {"health", "soldier", "hero"});
  hero->health->hp_max = 200;
  hero->hero->level_stats["hp_max"] = {100, 110, 120};
}

class DifficultyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Entries run easy, normal, hard. The speed factors are all 1, so speeds move only in the test
    // that replaces them.
    fake.rules.difficulty_enemy_hp_max_factor = {0.7, 0.8, 1};
    fake.rules.difficulty_enemy_speed_factor = {1, 1, 1};
  }
  // Loads the difficulty_templates afresh and patches them for a level.
  void patch(int level, std::string_view game = VH_GAME) {
    // Patching leaves single values where the lists were, so a second level could not be worked
    // out from templates already patched. The level must also be set before patch_templates(),
    // which is not given one.
    load_templates(difficulty_templates);
    difficulty.set_level(level);
    difficulty.patch_templates(entity_db, game);
  }
  // Dereferences the lookup unchecked, so the name must be one that difficulty_templates()
  // registers. Look a template up again after each patch(), which loads the set anew.
  Entity& t(const char* name) { return *entity_db.get_template(name); }
  game_module_test::FakeGame fake;
};

TEST_F(DifficultyTest, PlainHitPointsScaleAndRoundUpToTens) {
  test_log::FixtureGap gap({"difficulty.ERROR"});
  struct Case {
    const char* tpl;
    int level;
    double hp_max;
  };
  const Case cases[] = {
      {"enemy_plain", DIFFICULTY_EASY, 90},     // 87.5 -> 90
      {"enemy_plain", DIFFICULTY_NORMAL, 100},  // 100 exactly
      {"enemy_plain", DIFFICULTY_HARD, 125},    // factor 1 leaves it alone
      {"enemy_odd", DIFFICULTY_NORMAL, 90},     // 80.8 -> 90
      {"enemy_odd", DIFFICULTY_EASY, 80},       // 70.7 -> 80
      {"enemy_listed", DIFFICULTY_EASY, 40},    // lists take no factor
      {"enemy_listed", DIFFICULTY_NORMAL, 50}, {"enemy_listed", DIFFICULTY_HARD, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tpl) + " at " + std::to_string(c.level));
    patch(c.level);
    const PerDifficulty& hp = t(c.tpl).health->hp_max;
    // The value alone is not enough: the field must no longer be a list once a level has been
    // applied.
    EXPECT_FALSE(hp.is_list());
    EXPECT_EQ(hp.value(), c.hp_max);
  }
}

TEST_F(DifficultyTest, EveryPerDifficultyFieldTakesTheLevelsEntry) {
  test_log::FixtureGap gap({"difficulty.ERROR"});
  patch(DIFFICULTY_NORMAL);
  const Entity& listed = t("enemy_listed");
  EXPECT_EQ(listed.motion->max_speed.value(), 25);
  EXPECT_EQ(listed.enemy->lives_cost.value(), 2);
  EXPECT_DOUBLE_EQ(listed.health->armor.value(), 0.2);
  EXPECT_EQ(listed.power_block_duration.value(), 5);
  // This attack was defined on enemy_plain, so the check covers inherited lists too: {1, 2, 3}
  // gives 2 on normal.
  EXPECT_EQ(listed.melee->attacks[0].damage_min.value(), 2);
  EXPECT_EQ(listed.melee->attacks[0].damage_max.value(), 9);
  EXPECT_EQ(listed.melee->attacks[0].cooldown.value(), 1.5);
  EXPECT_EQ(t("aura_burn").aura->damage_min.value(), 2);
  EXPECT_EQ(t("aura_burn").aura->damage_max.value(), 5);

  patch(DIFFICULTY_HARD);
  EXPECT_EQ(t("mod_slow").modifier->duration.value(), 4);
  // Plain values stay what they are on every level.
  for (int level : {DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD}) {
    patch(level);
    EXPECT_EQ(t("bolt_plain").bullet->damage_min.value(), 10);
    EXPECT_EQ(t("bolt_plain").bullet->damage_max.value(), 20);
    EXPECT_EQ(t("hero_test").health->hp_max.value(), 200);
    EXPECT_EQ(t("hero_test").hero->level_stats["hp_max"], (std::vector<double>{100, 110, 120}));
  }
}

TEST_F(DifficultyTest, SpeedFactorAppliesToPlainSpeedsOnly) {
  test_log::FixtureGap gap({"difficulty.ERROR"});
  fake.rules.difficulty_enemy_speed_factor = {0.5, 1, 1.5};
  patch(DIFFICULTY_EASY);
  // 30 * 0.5 = 15, while the listed speed below stays at its own first entry, 20; with the factor
  // applied as well it would be 10.
  EXPECT_EQ(t("enemy_plain").motion->max_speed.value(), 15);
  EXPECT_EQ(t("enemy_listed").motion->max_speed.value(), 20);
  patch(DIFFICULTY_HARD);
  EXPECT_EQ(t("enemy_plain").motion->max_speed.value(), 45);
}

TEST_F(DifficultyTest, AShortListIsLoggedAndTakesItsLastEntry) {
  test_log::ExpectErrors expected({"difficulty.ERROR"});
  struct Case {
    int level;
    double magic_armor;
  };
  // The list is {0.4, 0.6}: easy and normal find their own entries, and hard, which has no third,
  // repeats 0.6.
  for (const Case& c :
       {Case{DIFFICULTY_EASY, 0.4}, Case{DIFFICULTY_NORMAL, 0.6}, Case{DIFFICULTY_HARD, 0.6}}) {
    patch(c.level);
    const PerDifficulty& ma = t("enemy_short").health->magic_armor;
    ASSERT_TRUE(ma.is_set()) << c.level;
    EXPECT_FALSE(ma.is_list());
    EXPECT_DOUBLE_EQ(ma.value(), c.magic_armor);
    // Stops the test before front() is called on an empty container, which would be undefined.
    ASSERT_FALSE(zcore::log::last_log_msgs().empty());
    EXPECT_NE(zcore::log::last_log_msgs().front().find("enemy_short"), std::string::npos);
  }
}

TEST_F(DifficultyTest, LevelsOutsideOneToThreeAreClamped) {
  test_log::FixtureGap gap({"difficulty.ERROR"});
  // 7 ends at the highest level and 0 at the lowest, so an out-of-range level never indexes past a
  // three-entry list.
  difficulty.set_level(7);
  EXPECT_EQ(difficulty.get_level(), DIFFICULTY_HARD);
  difficulty.set_level(0);
  EXPECT_EQ(difficulty.get_level(), DIFFICULTY_EASY);
}

TEST_F(DifficultyTest, TheFirstGameScalesSoldiersAndFloorsEnemies) {
  test_log::FixtureGap gap({"difficulty.ERROR"});
  fake.rules.difficulty_soldier_hp_max_factor = std::array<double, 3>{0.5, 1, 1};
  // Naming the game overrides the default VH_GAME. The same 125 * 0.7 = 87.5 that becomes 90
  // elsewhere is cut to 87 here, and the soldier factor 0.5 halves each entry of the hero's list.
  patch(DIFFICULTY_EASY, "vh1");
  EXPECT_EQ(t("enemy_plain").health->hp_max.value(), 87);  // floor(87.5)
  EXPECT_EQ(t("hero_test").hero->level_stats["hp_max"], (std::vector<double>{50, 55, 60}));
  EXPECT_EQ(t("hero_test").health->hp_max.value(), 200);  // a hero's own list is what scales
}

}  // namespace
