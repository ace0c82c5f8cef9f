// The achievements the mage line's advanced towers move, from the real entities on a fresh
// slot: living skeletons, the death rider's kills, the blast's damage, the whirlwind's pick-ups
// and the advanced towers built through the tower upgrade.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/scenery/scenery_test_support.h"
#include "tests/vh2/towers/tower_test_support.h"

namespace {

// The parameter is the tick length in seconds, so each test runs once per value listed at the end.
// Some tests poll a counter until it reaches its goal, others compare with a count taken
// beforehand.
class MageTowerAchievements : public scenery_test::SceneryTest,
                              public ::testing::WithParamInterface<double> {
 protected:
  // Builds the battle with just the six systems these achievements need. The art and enemy assets
  // are loaded first, and the achievements are pointed at this battle's store before the start
  // signal goes out. The caller owns the battle and has to keep it while the counters are in use.
  std::unique_ptr<battle_test::Battle> fight() {
    tower_test::load_game_art();
    battle_setup::load_assets({"go_enemies_common", "go_enemies_desert"}, false);
    auto b = std::make_unique<battle_test::Battle>(
        std::vector<std::string>{"mod_lifecycle", "main_script", "health", "count_groups",
                                 "tower_upgrade", "render"},
        GetParam());
    Store* s = b->store.get();
    achievements.running_store = [s] { return s; };
    // The battle's own counters (NECROPOLIS counts within one battle).
    signals::emit(SGN_GAME_START, s);
    return b;
  }
  // Lane, node and position are set to the same spot on path 1, so scripts that go by node and
  // those that go by distance agree on where the enemy stands.
  static EntityPtr enemy(battle_test::Battle& b, int ni, double hp) {
    EntityPtr e = entity_db.create_entity("enemy_desert_raider");
    e->nav_path->pi = 1;
    e->nav_path->spi = 1;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, 1, ni);
    // It stays where it is put.
    e->motion->max_speed = 0;
    e->health->hp_max = hp;
    e->health->hp = hp;
    b.insert(e);
    return e;
  }
  // The damage is only queued: the target dies when a later tick runs the health system. 1e9 is
  // far above the 1000 hp that the toughest enemy here has.
  static void kill(battle_test::Battle& b, const EntityPtr& e) {
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->value = 1e9;
    d->damage->damage_type = DAMAGE_TRUE;
    d->damage->target_id = e->id;
    script_utils::queue_damage(b.store.get(), d);
  }
};

TEST_P(MageTowerAchievements, RisenSkeletonsCountTowardNecropolis) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  auto b = fight();
  tower_test::tower(*b, "tower_necromancer", {300, 20});
  EntityPtr a = enemy(*b, 29, 100);
  EntityPtr c = enemy(*b, 31, 100);
  b->ticks(1);
  kill(*b, a);
  kill(*b, c);
  ASSERT_TRUE(run_until(*b, 4, [&] { return achievements.get_count("NECROPOLIS") >= 2; }))
      << achievements.get_count("NECROPOLIS");
}

TEST_P(MageTowerAchievements, TheDeathRidersKillsCountTowardGrimReaper) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  auto b = fight();
  // The tower stands 300 below its rally point, beyond its own range of 198.4, so its bolts cannot
  // take the kill from the rider that fights there.
  EntityPtr t = tower_test::tower(*b, "tower_necromancer", {300, 400}, {300, 100});
  b->ticks(1);
  Power& p = t->powers->at("rider");
  p.level = 3;
  p.changed = true;
  ASSERT_TRUE(run_until(*b, 3, [&] { return battle_test::count_of(*b, "soldier_death_rider"); }));
  run_for(*b, 1);
  enemy(*b, 31, 20);
  ASSERT_TRUE(run_until(*b, 10, [&] { return achievements.get_count("GRIMREAPER") >= 1; }));
}

TEST_P(MageTowerAchievements, BlastDamageCountsTowardOvercharged) {
  auto b = fight();
  EntityPtr e = enemy(*b, 31, 1000);
  enemy(*b, 32, 1000);
  b->ticks(1);
  const double before = achievements.get_count("OVERCHARGED");
  EntityPtr blast = entity_db.create_entity("bolt_blast");
  blast->bullet->level = 1;
  *blast->pos = Point(*e->pos) + Point{0, 8};
  b->insert(blast);
  run_for(*b, 0.5);
  // Both enemies have 1000 hp and survive, so the full damage of each hit is counted: 2 x 30 = 60.
  EXPECT_EQ(achievements.get_count("OVERCHARGED") - before, 60) << "30 on each of two";
}

TEST_P(MageTowerAchievements, EachPickUpCountsTowardFujita) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  auto b = fight();
  // All three stand on node 40, behind the whirlwind's start at 42, and it walks back over them. A
  // level-1 whirlwind carries up to 5, so none is left out.
  for (int k = 0; k < 3; ++k) enemy(*b, 40, 1000);
  b->ticks(1);
  const double before = achievements.get_count("FUJITA5");
  EntityPtr tw = entity_db.create_entity("twister");
  tw->nav_path->pi = 1;
  tw->nav_path->spi = 1;
  tw->nav_path->ni = 42;
  *tw->pos = path_db.node_pos(1, 1, 42);
  tw->aura->level = 1;
  b->insert(tw);
  run_for(*b, 2);
  EXPECT_EQ(achievements.get_count("FUJITA5") - before, 3);
}

TEST_P(MageTowerAchievements,
       BuildingBothAdvancedMageTowersMovesSpecializationAndDivideAndConquer) {
  auto b = fight();
  EntityPtr one = tower_test::tower(*b, "tower_mage_3", {200, 20});
  EntityPtr two = tower_test::tower(*b, "tower_mage_3", {400, 20});
  b->ticks(1);
  // Enough for both advanced towers at 300 each.
  b->store->player_gold = 1000;
  one->tower->upgrade_to = "tower_archmage";
  two->tower->upgrade_to = "tower_necromancer";
  run_for(*b, 1);
  EXPECT_EQ(battle_test::count_of(*b, "tower_archmage"), 1);
  EXPECT_EQ(battle_test::count_of(*b, "tower_necromancer"), 1);
  // Flags of the advanced towers: the archmage's bit 1 and the necromancer's bit 32.
  EXPECT_EQ(static_cast<long long>(achievements.get_count("SPECIALIZATION")) & 33, 33);
  // The mask 1 + 32 = 33 drops any other bits, so the check asks only that both towers' flags are
  // set.
  EXPECT_EQ(static_cast<long long>(achievements.get_count("DIVIDEANDCONQUER")) & 33, 33);
}

INSTANTIATE_TEST_SUITE_P(BothTicks, MageTowerAchievements, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
