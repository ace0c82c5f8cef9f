// The names the battle HUD makes this game's powers under, over the real template load.
#include <gtest/gtest.h>

#include "all/entity_db.h"
#include "all/user_casts.h"
#include "tests/all/game_module_test_support.h"
#include "vh2/game_module.h"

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

}  // namespace
