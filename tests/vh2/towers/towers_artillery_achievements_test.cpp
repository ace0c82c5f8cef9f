// The achievements the engineer line's advanced towers move, from the real entities on a fresh
// slot: building the mech tower (and the line's advanced towers), the mech's bombs and
// missiles, the drill's kills and the lava's burns.
#include <gtest/gtest.h>

#include <string>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/scenery/scenery_test_support.h"
#include "tests/vh2/towers/tower_test_support.h"

namespace {

// The parameter is the tick length in seconds, so both tests run once at 1/30 and once at 1/60 and
// must not count ticks where they mean seconds.
class ArtilleryAchievements : public scenery_test::SceneryTest,
                              public ::testing::WithParamInterface<double> {
 protected:
  // The achievements hold a lambda over the raw store pointer, so the returned battle has to
  // outlive any counting. The pointer is set before SGN_GAME_START is sent, so the store can
  // already be reached when the counters start.
  std::unique_ptr<battle_test::Battle> fight() {
    tower_test::load_game_art();
    battle_setup::load_assets({"go_enemies_common", "go_enemies_desert"}, false);
    auto b = std::make_unique<battle_test::Battle>(
        std::vector<std::string>{"mod_lifecycle", "main_script", "health", "tower_upgrade",
                                 "render"},
        GetParam());
    Store* s = b->store.get();
    s->player_gold = 100000;
    achievements.running_store = [s] { return s; };
    // The battle's counters (MECHWARRIOR, POPULARBBQ, ...) start with the battle.
    signals::emit(SGN_GAME_START, s);
    return b;
  }
  // An unknown template records a failure and gives null. Otherwise the enemy is put on path 1,
  // and a maximum speed of 0 keeps it at node `ni`, where the towers can reach it for the whole
  // run.
  static EntityPtr enemy(battle_test::Battle& b, const std::string& tpl, int ni, double hp) {
    EntityPtr e = entity_db.create_entity(tpl);
    EXPECT_TRUE(e) << tpl;
    if (!e) return nullptr;
    e->nav_path->pi = 1;
    e->nav_path->spi = 1;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, 1, ni);
    if (e->motion) e->motion->max_speed = 0;
    e->health->hp_max = hp;
    e->health->hp = hp;
    b.insert(e);
    return e;
  }
  // Stands in for a purchase without taking gold: the level goes up at once, and `changed` tells
  // the tower's script to look at it.
  static void buy(const EntityPtr& t, const char* power, int levels) {
    Power& p = t->powers->at(power);
    p.level += levels;
    p.changed = true;
  }
  // A level-3 artillery tower raised to `to` by the tower-upgrade system.
  static EntityPtr raise(battle_test::Battle& b, const char* to, Point at) {
    // The upgrade puts a new entity in the store, which is why the result is looked up by template
    // name instead of returning `t`. Use one tower of a kind per battle, or the first match may be
    // another one.
    EntityPtr t = tower_test::tower(b, "tower_engineer_3", at);
    b.ticks(1);
    t->tower->upgrade_to = to;
    b.ticks(2);
    for (const auto& [id, e] : b.store->entities) {
      if (e->template_name == to) return e;
    }
    ADD_FAILURE() << "no " << to;
    return nullptr;
  }
};

TEST_P(ArtilleryAchievements, TheMechTowerAndItsShots) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  auto b = fight();
  const double mech_before = achievements.get_count("MECHWARRIOR");
  const double spec_before = achievements.get_count("SPECIALIZATION");
  EntityPtr t = raise(*b, "tower_mech", {300, 20});
  ASSERT_TRUE(t);
  EXPECT_EQ(achievements.get_count("MECHWARRIOR") - mech_before, 1);
  EXPECT_NE(achievements.get_count("SPECIALIZATION"), spec_before);
  buy(t, "missile", 2);
  // Five raiders of 20 hp, below the bomb's minimum damage of 25. Five counts are asked for, one
  // per raider.
  for (int ni = 28; ni <= 36; ni += 2) enemy(*b, "enemy_desert_raider", ni, 20);
  const double before = achievements.get_count("OPTIMUSPRIME");
  run_for(*b, 10);
  EXPECT_GE(achievements.get_count("OPTIMUSPRIME") - before, 5) << "every kill by bomb or missile";
}

TEST_P(ArtilleryAchievements, TheDrillAndTheLava) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  auto b = fight();
  const double divide_before = achievements.get_count("DIVIDEANDCONQUER");
  EntityPtr t = raise(*b, "tower_dwaarp", {300, 20});
  ASSERT_TRUE(t);
  EXPECT_NE(achievements.get_count("DIVIDEANDCONQUER"), divide_before);
  buy(t, "lava", 1);
  buy(t, "drill", 3);
  // With 1e6 hp the pulses and burns cannot kill, which leaves the drill. At level 3 it waits 29 -
  // 3 * 3 = 20 s and needs 46 frames more, about 21.5 s in all, so 23 s hold exactly one kill.
  for (int ni = 26; ni <= 36; ni += 2) enemy(*b, "enemy_desert_raider", ni, 1e6);
  const double drill_before = achievements.get_count("DEADFROMBELOW");
  run_for(*b, 23);
  EXPECT_EQ(achievements.get_count("DEADFROMBELOW") - drill_before, 1);
  EXPECT_GE(achievements.get_count("POPULARBBQ"), 1) << "the burns of the first lava pulse";
}

INSTANTIATE_TEST_SUITE_P(BothTicks, ArtilleryAchievements, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
