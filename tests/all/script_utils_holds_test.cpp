// The per-source holds that shield a unit: spans that overlap in any order leave the unit with
// its own bans, damage immunity and ignore flag, where saving and restoring the values span by
// span left it untargetable for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/unit_holds.h"
#include "all/script_utils.h"
#include "tests/all/battle_test_support.h"

namespace {

using script_utils::hold_pop;
using script_utils::hold_push;
using script_utils::is_held;
using script_utils::Shield;

class Holds : public battle_test::BattleTest {
 protected:
  EntityPtr unit() { return battle_test::make("unit_t", "{}"); }
  void SetUp() override {
    BattleTest::SetUp();
    battle_test::register_template("unit_t", R"({vis = {bans = 8}, health = {immune_to = 4}})");
  }
};

TEST_F(Holds, OverlappingSpansInAnyOrderGiveTheUnitItsOwnValuesBack) {
  const Shield flight{F_ALL, 0, true};
  const Shield rally{F_ALL, DAMAGE_PHYSICAL, false};
  // Each case pushes "a" then "b" and pops in the order given.
  for (const std::vector<std::string>& pops :
       {std::vector<std::string>{"a", "b"}, std::vector<std::string>{"b", "a"}}) {
    EntityPtr e = unit();
    hold_push(e.get(), "a", flight);
    hold_push(e.get(), "b", rally);
    EXPECT_EQ(e->vis->bans, F_ALL);
    EXPECT_EQ(e->health->immune_to, 4u | DAMAGE_PHYSICAL);
    EXPECT_TRUE(e->health->ignore_damage);
    hold_pop(e.get(), pops[0]);
    // The other span still holds the unit.
    EXPECT_EQ(e->vis->bans, F_ALL) << "after popping " << pops[0];
    EXPECT_EQ(e->health->ignore_damage, pops[0] == "b");
    hold_pop(e.get(), pops[1]);
    EXPECT_EQ(e->vis->bans, 8u) << "a span saved inside another must not be put back";
    EXPECT_EQ(e->health->immune_to, 4u);
    EXPECT_FALSE(e->health->ignore_damage);
    EXPECT_FALSE(e->get<UnitHolds>()) << "no hold is left on the unit";
  }
}

TEST_F(Holds, APopOfASourceThatHoldsNothingChangesNothingAndARepeatedPushReplaces) {
  EntityPtr e = unit();
  hold_pop(e.get(), "rally");
  EXPECT_EQ(e->vis->bans, 8u);
  hold_push(e.get(), "strike", Shield{0, DAMAGE_ALL, false});
  hold_push(e.get(), "strike", Shield{0, DAMAGE_TRUE, false});
  EXPECT_EQ(e->health->immune_to, 4u | DAMAGE_TRUE);
  EXPECT_TRUE(is_held(e.get(), "strike"));
  hold_pop(e.get(), "rally");
  EXPECT_TRUE(is_held(e.get(), "strike"));
  hold_pop(e.get(), "strike");
  EXPECT_EQ(e->health->immune_to, 4u);
  EXPECT_FALSE(is_held(e.get(), "strike"));
}

}  // namespace
