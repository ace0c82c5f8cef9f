// The basic tower lines and the reinforcements fighting with this game's own templates, on a
// straight road (nodes 10 apart along y = 100), at both tick lengths. Fights that need the
// bolt's or the bomb's flight wait for those scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/components/script_fn.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/user_casts.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zframe/animation_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"
#include "tests/support/expected_errors.h"
#include "tests/support/script_built.h"
#include "tests/vh2/towers/tower_test_support.h"
#include "vh2/game_module.h"
#include "vh2/upgrades.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::first_of;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;
using tower_test::tower;

// Every battle in these tests is built with this same list, so each test depends on the entries
// for the parts it drives: blows and deaths on health, for example, and the barracks upgrade on
// tower_upgrade.
const std::vector<std::string> BATTLE_SYSTEMS = {"mod_lifecycle", "main_script", "health", "tower_upgrade",
                                          "render"};

// Adds nothing to the shared road fixture; a suite name of its own lets the instantiation at the
// end give these tests their tick lengths.
class TowersInBattle : public tower_test::RoadBattle {};

TEST_P(TowersInBattle, TheFirstArrowLeavesTheRightHandShooterAndTheyTakeTurns) {
  Battle b(BATTLE_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_archer_1", {300, 0});
  creep(b, 31);
  // Each arrow's launch point from the tower, in the order they leave.
  std::vector<Point> from;
  // An arrow stays in the store for many ticks, so the ids already met keep it from being recorded
  // twice.
  std::set<int> seen;
  for (int i = 0; i < ticks_for(3); ++i) {
    b.ticks(1);
    for (const EntityPtr& a : all_of(b, "arrow_1")) {
      // The launch point is taken relative to the tower, which leaves just the shooter's offset: x
      // is 10 for the right-hand one and -10 for the left.
      if (seen.insert(a->id).second) from.push_back(*a->bullet->from - *t->pos);
    }
  }
  // Shots at about 0.8, 1.6 and 2.4 s fall within the 3 s watched, and a fourth at 3.2 s does not.
  // The exact count also guards the three indexed reads that follow.
  ASSERT_EQ(from.size(), 3u) << "one shot every 0.8 s, the first one cooldown after the build";
  EXPECT_EQ(from[0], (Point{10, 50}));
  EXPECT_EQ(from[1], (Point{-10, 50}));
  EXPECT_EQ(from[2], (Point{10, 50}));
}

TEST_P(TowersInBattle, ArtilleryNeverAimsAtAWaspAlone) {
  Battle b(BATTLE_SYSTEMS, tick());
  tower(b, "tower_engineer_1", {300, 0});
  creep(b, 31, "{vis = {flags = F_ENEMY + F_FLYING}}");
  // A result of -1 means the whole 8 s passed without the condition holding, so here the timeout
  // is the success.
  EXPECT_EQ(until(b, 8, [&] { return count_of(b, "bomb") > 0; }), -1);
  // A walker in range is shot at, the wasp beside it still not.
  EntityPtr walker = creep(b, 29);
  ASSERT_GT(until(b, 4, [&] { return count_of(b, "bomb") > 0; }), 0);
  EntityPtr bomb = first_of(b, "bomb");
  // The bomb carries a destination point and no target id, so its aim has to be checked by
  // position.
  EXPECT_FALSE(bomb->bullet->target_id);
  // The two enemies were placed two nodes apart, 20 px, so a tolerance of 15 px tells an aim at
  // the walker from one at the wasp's node.
  EXPECT_LT(std::abs(bomb->bullet->to->x - walker->pos->x), 15) << "aimed at the walker";
}

TEST_P(TowersInBattle, TheBlastHurtsEveryEnemyInItThatAllowsAreaDamage) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  ASSERT_TRUE(test_scripts::built("scripts.bomb.update"));
  Battle b(BATTLE_SYSTEMS, tick());
  tower(b, "tower_engineer_1", {300, 0});
  EntityPtr walker = creep(b, 31);
  EntityPtr wasp = creep(b, 30, "{vis = {flags = F_ENEMY + F_FLYING}}");
  // It stands 10 px from the walker, as the wasp does on the other side, so its full health comes
  // from the ban on area damage and not from distance.
  EntityPtr shielded =
      creep(b, 32, "{vis = {flags = F_ENEMY, bans = " + std::to_string(F_AREA) + "}}");
  // The result is not checked here; if no bomb lands within 6 s, the walker's health check below
  // fails instead. The half second that follows leaves time for the others' damage to be applied.
  until(b, 6, [&] { return walker->health->hp < 1000; });
  b.ticks(ticks_for(0.5));
  EXPECT_LT(walker->health->hp, 1000);
  EXPECT_LT(wasp->health->hp, 1000) << "the blast reaches the air it was not aimed at";
  EXPECT_EQ(shielded->health->hp, 1000);
}

TEST_P(TowersInBattle, ABoltWhoseTargetLeftTheRangeGoesWhereTheTargetWas) {
  Battle b(BATTLE_SYSTEMS, tick());
  tower(b, "tower_mage_1", {300, 0});
  b.ticks(1);
  EntityPtr runner = creep(b, 31);
  EntityPtr behind = creep(b, 30);
  // A copy, because the runner is moved away below while the bolt must still head for this spot.
  const Point was = *runner->pos;
  // Once the mage has started its shot, the target is far away before the bolt leaves.
  EntityPtr mage = first_of(b, "tower_mage_1");
  // The wait ends on the shooting animation, before any bolt is looked for: the target has to
  // vanish between the start of the shot and the bolt's launch.
  ASSERT_GT(until(b, 3, [&] { return mage->render->sprites[1].name == "shoot"; }), 0);
  *runner->pos = Point{900, 100};
  runner->nav_path->ni = 59;
  ASSERT_GT(until(b, 1, [&] { return count_of(b, "bolt_1") > 0; }), 0);
  EntityPtr bolt = first_of(b, "bolt_1");
  EXPECT_FALSE(bolt->bullet->target_id);
  EXPECT_EQ(*bolt->bullet->to, was);

  ASSERT_TRUE(test_scripts::built("scripts.bolt.update"));
  until(b, 3, [&] { return !b.has(bolt); });
  EXPECT_FALSE(b.has(bolt)) << "it landed";
  EXPECT_EQ(runner->health->hp, 1000);
  // This enemy stands one node, 10 px, from the landing point, so it would show damage if the bolt
  // struck around its destination.
  EXPECT_EQ(behind->health->hp, 1000) << "and hurt no one there";
}

TEST_P(TowersInBattle, AnUpgradedBarracksKeepsItsRallyPointAndItsMenAsFootmen) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(BATTLE_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_barrack_1", {300, 20});
  ASSERT_GT(until(b, 4, [&] { return count_of(b, "soldier_militia") == 3; }), 0);
  b.ticks(1);
  b.store->player_gold = 110;
  t->barrack->rally_pos = Point{330, 100};
  t->barrack->rally_new = true;
  b.ticks(ticks_for(3));
  // Positions are saved by value since the militia entities are gone after the upgrade. The 3 s
  // before this let the men reach the new rally point; one still walking could break the exact
  // comparison below.
  std::vector<Point> places;
  for (const EntityPtr& s : all_of(b, "soldier_militia")) places.push_back(*s->pos);
  t->tower->upgrade_to = "tower_barrack_2";
  b.ticks(2);
  EntityPtr up = first_of(b, "tower_barrack_2");
  ASSERT_TRUE(up);
  EXPECT_EQ(up->barrack->rally_pos, (Point{330, 100}));
  EXPECT_EQ(count_of(b, "soldier_militia"), 0);
  std::vector<EntityPtr> men = all_of(b, "soldier_footmen");
  ASSERT_EQ(men.size(), 3u);
  for (size_t i = 0; i < men.size(); ++i) {
    EXPECT_EQ(men[i]->health->hp_max.value(), 100);
    EXPECT_EQ(men[i]->health->armor.value(), 0.15);
    EXPECT_FALSE(men[i]->health->dead);
    // Men are matched by index, so this relies on the footmen being listed in the same order as
    // the militia they replace.
    EXPECT_EQ(*men[i]->pos, places[i]) << "each man stays where he stood";
    // The upgraded tower is a different entity with its own id, and the men must point to that
    // one.
    EXPECT_EQ(men[i]->soldier->tower_id, up->id);
  }
}

TEST_P(TowersInBattle, AFallenSoldierIsReplacedOnceItsBodyIsRemoved) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(BATTLE_SYSTEMS, tick());
  tower(b, "tower_barrack_1", {300, 20});
  ASSERT_GT(until(b, 4, [&] { return count_of(b, "soldier_militia") == 3; }), 0);
  EntityPtr fallen = all_of(b, "soldier_militia")[1];
  // Men walking to their places cannot be hurt.
  ASSERT_GT(until(b, 4, [&] { return fallen->motion->arrived && !fallen->health->immune_to; }), 0);
  EntityPtr blow = entity_db.create_entity("damage");
  blow->damage->target_id = fallen->id;
  blow->damage->value = 1000;
  blow->damage->damage_type = DAMAGE_TRUE;
  script_utils::queue_damage(b.store.get(), blow);
  // The value returned is the battle's clock at the moment the condition held, not the time
  // waited, so two results can be subtracted to get a duration.
  const double died = until(b, 1, [&] { return fallen->health->dead; });
  ASSERT_GT(died, 0);
  const double gone = until(b, 12, [&] { return !b.has(fallen); });
  ASSERT_GT(gone, 0);
  EXPECT_GE(gone - died, 10) << "the body lies for its dead lifetime";
  EXPECT_LT(gone - died, 10 + 3 * tick());
  // Two militia are left once the body is removed, so a count of three means a newcomer has
  // entered. The 2 s is just a cap; the bound below is tighter, about 0.33 s at 30 ticks a second.
  const double back = until(b, 2, [&] { return count_of(b, "soldier_militia") == 3; });
  ASSERT_GT(back, 0);
  // Its slot refills at once: the door opens (8 frames) and the new man walks out.
  EXPECT_LE(back - gone, 8.0 / 30 + 2 * tick());
}

TEST_P(TowersInBattle, AFarmerFightsForTwentySecondsThenFadesOutWalkingSideways) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(BATTLE_SYSTEMS, tick());
  EntityPtr farmer = entity_db.create_entity("re_current_1");
  ASSERT_TRUE(farmer);
  *farmer->pos = Point{300, 100};
  // The rally centre and the farmer's own place both match its position, so it starts with nowhere
  // to walk.
  farmer->nav_rally->center = Point{300, 100};
  farmer->nav_rally->pos = Point{300, 100};
  b.insert(farmer);
  EntityPtr enemy = creep(b, 32);
  b.ticks(1);
  EXPECT_EQ(farmer->health->hp_max.value(), 30);
  const double start = b.store->tick_ts;
  b.ticks(ticks_for(1));
  EXPECT_TRUE(farmer->tween->disabled) << "faded in";
  // The wait is shortened by the time already spent: after about 1 s, some 18.9 s remain, which
  // ends the check just before the twentieth second. Here -1 means it was still alive.
  EXPECT_EQ(until(b, 19.9 - (b.store->tick_ts - start), [&] { return farmer->health->dead; }), -1);
  EXPECT_LT(enemy->health->hp, 1000) << "it fought";
  const Point before = *farmer->pos;
  const double ended = until(b, 1, [&] { return farmer->health->dead; });
  ASSERT_GT(ended, 0);
  // The clock was read a tick after the insertion, hence the allowance of two ticks below 20 s.
  EXPECT_GT(ended - start, 20 - 2 * tick());
  b.ticks(ticks_for(3));
  // Either side is accepted, but the distance must be exact, so the 3 s wait has to outlast the
  // walk.
  EXPECT_EQ(std::abs(farmer->pos->x - before.x), 50) << "it walks 50 px to a side";
  EXPECT_EQ(farmer->pos->y, before.y);
  // The tween that had finished and been disabled after the fade-in is running again, this time
  // backwards.
  EXPECT_TRUE(farmer->tween->reverse);
  EXPECT_FALSE(farmer->tween->disabled);
}

TEST_P(TowersInBattle, TheReinforcementsPowerDropsTwoFarmers) {
  ASSERT_TRUE(test_scripts::built("scripts.power_reinforcements_control.insert"));
  Battle b(BATTLE_SYSTEMS, tick());
  b.store->wave_group_number = 1;  // the first wave frees the power buttons
  const Point at = path_db.node_pos(1, 1, 30);
  user_casts::CastResult r = user_casts::place_power(b.store.get(), simulation, 2, at.x, at.y);
  ASSERT_TRUE(r);
  b.ticks(2);
  std::vector<EntityPtr> farmers;
  // Farmers are picked by their reinforcement component because the template name varies; the
  // check below fixes only its prefix.
  for (const auto& [id, e] : b.store->entities) {
    if (e->reinforcement) farmers.push_back(e);
  }
  ASSERT_EQ(farmers.size(), 2u);
  for (const EntityPtr& f : farmers) {
    EXPECT_EQ(f->template_name.rfind("re_farmer_", 0), 0u) << f->template_name;
    EXPECT_EQ(f->health->hp_max.value(), 30);
  }
  // The offsets mirror each other: for a cast at (300, 100) the men stand at (310, 90) and (290,
  // 110). The check also depends on the order in which the store lists them.
  EXPECT_EQ(*farmers[0]->pos, (at + Point{10, -10}));
  EXPECT_EQ(*farmers[1]->pos, (at + Point{-10, 10}));
  EXPECT_EQ(user_casts::power_cooldown(2), 10);
}

// Each test runs twice, at 30 and at 60 ticks a second. Waits are given in seconds and tolerances
// in ticks, so the bounds tighten with the shorter tick.
INSTANTIATE_TEST_SUITE_P(BothTicks, TowersInBattle, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
