// The names the battle HUD makes this game's powers under, over the real template load.
#include <gtest/gtest.h>

#include <string>

#include "all/entity_db.h"
#include "all/user_casts.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "vh2/game_module.h"
#include "vh2/power_aliases.h"

namespace {

class PowerAliasesTest : public ::testing::Test {
 protected:
  void SetUp() override { entity_db.load(); }
  void TearDown() override { entity_db.load(std::vector<EntityDb::Module>{}); }
  game_module_test::InstalledGame installed{vh2_game()};
};

TEST_F(PowerAliasesTest, EachButtonNameIsThePowerTemplateItself) {
  struct Case {
    const char* alias;
    const char* power;
  };
  for (const Case& c : {Case{"user_power_1", "power_fireball_control"},
                        Case{"user_power_2", "power_reinforcements_control"}}) {
    SCOPED_TRACE(c.alias);
    EntityPtr power = entity_db.get_template(c.power);
    ASSERT_TRUE(power);
    EXPECT_EQ(entity_db.get_template(c.alias), power);  // the record, not a copy
    EntityPtr e = entity_db.create_entity(c.alias);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->template_name, c.power);
  }
  EXPECT_FALSE(entity_db.entities.count("user_power_3"));
}

TEST_F(PowerAliasesTest, APatchOfTheFireRainShowsOnItsButton) {
  ASSERT_EQ(user_casts::power_cooldown(1), 80);
  entity_db.get_template("power_fireball_control")->cooldown = 60;
  EXPECT_EQ(user_casts::power_cooldown(1), 60);
  // A fresh load brings the power back, with its alias.
  entity_db.load();
  EXPECT_EQ(user_casts::power_cooldown(1), 80);
}

// This game before any of its own templates: the power aliases alone, over the family's.
class WithoutOwnTemplates final : public Vh2Game {
 public:
  void register_templates(EntityDb& db) override { register_power_aliases(db); }
};

TEST(ReinforcementAliases, EveryTemplateLoadPointsThemAtTheFarmer) {
  game_module_test::InstalledGame installed{vh2_game()};
  entity_db.load();
  auto alias_of = [](int i) { return entity_db.get_template("re_current_" + std::to_string(i)); };
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(alias_of(i), entity_db.get_template("re_farmer_" + std::to_string(i)));
    EntityPtr e = entity_db.create_entity("re_current_" + std::to_string(i));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->template_name, "re_farmer_" + std::to_string(i));
  }
  EXPECT_EQ(user_casts::power_cooldown(2), 10) << "the reinforcement button's recharge";

  // An upgrade re-points an alias for one battle; the next load puts the farmer back.
  entity_db.set_template("re_current_2", entity_db.get_template("power_fireball_control"));
  entity_db.load();
  EXPECT_EQ(alias_of(2), entity_db.get_template("re_farmer_2"));
  entity_db.load(std::vector<EntityDb::Module>{});
}

TEST(ReinforcementAliases, NoAliasAndNoErrorWhileTheSoldiersAreMissing) {
  WithoutOwnTemplates game;
  game_module_test::InstalledGame installed{game};
  LogCapture log({"entity_db"});
  entity_db.load();
  for (int i = 1; i <= 3; ++i) {
    EXPECT_FALSE(entity_db.entities.count("re_current_" + std::to_string(i)));
  }
  EXPECT_FALSE(log.has("re_farmer")) << "content still to come is not an error of the load";
  entity_db.load(std::vector<EntityDb::Module>{});
}

}  // namespace
