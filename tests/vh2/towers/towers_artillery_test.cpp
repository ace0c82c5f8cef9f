// The mech, earthquake and neptune towers as this game registers them, and fighting on a
// straight road (nodes 10 apart along y = 100) at both tick lengths.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/bullet_options.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts_tower.h"
#include "all/sound_db.h"
#include "all/tower_menus.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/template_rows_test_support.h"
#include "tests/vh2/towers/tower_test_support.h"
#include "vh2/game_module.h"
#include "vh2/towers/artillery_components.h"
#include "vh2/upgrades.h"

namespace scripts::tower_neptune {
// The three info functions are declared here by hand and called directly; name and parameter must
// match their definitions or the test does not link.
Stats get_info(const Entity* e);
}
namespace scripts::tower_neptune_holder {
Stats get_info(const Entity* e);
}
namespace scripts::tower_mech {
Stats get_info(const Entity* e);
}

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::first_of;
using tower_test::tower;
using tower_test::tpl;

class ArtilleryTemplates : public tower_test::GameTemplates {};

TEST_F(ArtilleryTemplates, RegisterWithoutAnErrorLine) {
  // The capture has to exist before load() runs, since it is the registration itself that is being
  // listened to.
  LogCapture log({"entity_db", "templates"});
  entity_db.load();
  EXPECT_FALSE(log.has("ERROR")) << (log.lines.empty() ? "" : log.lines.front());
  for (const char* n :
       {"tower_mech", "soldier_mecha", "bomb_mecha", "missile_mecha", "ps_missile_mecha",
        "oil_mecha", "tower_dwaarp", "drill", "decal_dwaarp_smoke", "decal_dwaarp_smoke_water",
        "decal_dwaarp_pulse", "decal_dwaarp_scorched", "decal_dwaarp_tower_scorched",
        "decal_dwaarp_scorched_water", "tower_neptune_holder", "tower_neptune", "ray_neptune",
        "fx_ray_neptune_explosion"}) {
    // Looked up by name as well, because a template that was simply not registered need not leave
    // an error line.
    EXPECT_TRUE(entity_db.entities.count(n)) << n;
  }
}

TEST_F(ArtilleryTemplates, PricesAttacksAndPowers) {
  // Row paths count lists from 1 while the C++ vectors count from 0: attacks.list[1] of
  // soldier_mecha here is attacks->list[0] in the tests below. The expected values are written as
  // source text, so strings keep their quotes and 6/30 may stay a fraction.
  template_rows::expect_rows({
      {"tower_mech", "tower.price", "375"},
      {"tower_mech", "tower.type", "\"mecha\""},
      {"tower_mech", "barrack.rally_range", "175"},
      {"tower_mech", "powers.missile.price_base", "300"},
      {"tower_mech", "powers.missile.price_inc", "250"},
      {"tower_mech", "powers.missile.max_level", "2"},
      {"tower_mech", "powers.oil.price_base", "250"},
      {"tower_mech", "powers.oil.price_inc", "200"},
      {"tower_mech", "powers.oil.name", "\"WASTE\""},
      {"tower_dwaarp", "tower.price", "400"},
      {"tower_dwaarp", "attacks.range", "179.2"},
      {"tower_dwaarp", "attacks.list[1].damage_min", "25"},
      {"tower_dwaarp", "attacks.list[1].damage_max", "45"},
      {"tower_dwaarp", "attacks.list[1].cooldown", "3"},
      {"tower_dwaarp", "attacks.list[2].cooldown", "15"},
      {"tower_dwaarp", "attacks.list[3].cooldown", "29"},
      {"tower_dwaarp", "attacks.list[3].cooldown_inc", "-3"},
      {"tower_dwaarp", "powers.lava.name", "\"BLAST\""},
      {"tower_neptune", "tower.price", "500"},
      {"tower_neptune", "powers.ray.level", "1"},
      {"tower_neptune", "powers.ray.price_inc", "500"},
      {"tower_neptune", "attacks.list[1].cooldown", "30"},
      {"tower_neptune", "tower.can_be_mod", "false"},
      {"tower_neptune_holder", "tower.type", "\"holder_neptune\""},
      {"soldier_mecha", "motion.max_speed", "60"},
      {"soldier_mecha", "attacks.list[1].max_range", "128"},
      {"soldier_mecha", "attacks.list[1].vis_bans", "F_FLYING"},
      {"soldier_mecha", "attacks.list[2].max_range", "224"},
      {"soldier_mecha", "attacks.list[2].cooldown", "6"},
      {"soldier_mecha", "attacks.list[3].max_range", "57.6"},
      {"soldier_mecha", "attacks.list[3].cooldown", "10"},
      {"bomb_mecha", "bullet.damage_min", "25"},
      {"bomb_mecha", "bullet.damage_max", "55"},
      {"bomb_mecha", "bullet.damage_radius", "57.6"},
      {"missile_mecha", "bullet.damage_min", "20"},
      {"missile_mecha", "bullet.damage_max", "80"},
      {"missile_mecha", "bullet.damage_radius", "41.25"},
      {"oil_mecha", "aura.duration", "2"},
      {"oil_mecha", "aura.duration_inc", "2"},
      {"lava", "aura.cycle_time", "0.3"},
      {"mod_lava", "dps.damage_every", "6/30"},
  });
  const NeptuneRay* ray = tpl("ray_neptune")->get<NeptuneRay>();
  ASSERT_TRUE(ray);
  // One entry per ray level, read together with the maxima: level 1 deals 250 to 750, level 3
  // deals 1000 to 2000.
  EXPECT_EQ(ray->damage_min_levels, (std::vector<double>{250, 500, 1000}));
  EXPECT_EQ(ray->damage_max_levels, (std::vector<double>{750, 1500, 2000}));
  // The mech's body walks in its running set (the walk's angle set), mirrored toward the point.
  const Sprite& body = tpl("soldier_mecha")->render->sprites.at(0);
  ASSERT_TRUE(body.angles);
  EXPECT_EQ(body.angles->at("walk"), std::vector<std::string>{"running"});
  // The mech's three attacks: the bomb at most once a second.
  EXPECT_NEAR(tpl("soldier_mecha")->attacks->list[0].cooldown.value(), 1, 1e-9);
}

TEST_F(ArtilleryTemplates, TheInfoBars) {
  // The holder has to announce what the bought tower will do at level 1, hence the first entries
  // of the ray's level lists and the 30 s cooldown.
  const Stats holder = scripts::tower_neptune_holder::get_info(tpl("tower_neptune_holder").get());
  EXPECT_EQ(holder.damage_min, 250);
  EXPECT_EQ(holder.damage_max, 750);
  EXPECT_EQ(holder.cooldown, 30);
  EntityPtr t = entity_db.create_entity("tower_neptune");
  // At level 3 the bar must move on to the third entries, 1000 and 2000; the level is set on a
  // created entity and not on the template.
  t->powers->at("ray").level = 3;
  const Stats top = scripts::tower_neptune::get_info(t.get());
  EXPECT_EQ(top.damage_min, 1000);
  EXPECT_EQ(top.damage_max, 2000);
  const Stats mech = scripts::tower_mech::get_info(tpl("tower_mech").get());
  // The mech tower's bar shows the damage of bomb_mecha and the reach of the mech's first attack,
  // not the missile's 20 to 80 or its 224.
  EXPECT_EQ(mech.damage_min, 25);
  EXPECT_EQ(mech.damage_max, 55);
  EXPECT_EQ(mech.range, 128);
}

TEST_F(ArtilleryTemplates, TheEngineerUpgradesReachTheRealTemplates) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  // The order matters: patch_templates works on the templates that load() has just registered,
  // with the levels chosen before it.
  upgrades.set_levels(std::map<std::string, int>{{"engineers", 5}});
  entity_db.load();
  upgrades.patch_templates(5);
  // 179.2 * 1.1 is 197.12, yet the tower's range comes out as the whole number 198. The mech's
  // ranges further down keep their fraction, 140.8 for the bomb.
  EXPECT_EQ(tpl("tower_dwaarp")->attacks->range, 198);
  EXPECT_NEAR(tpl("tower_dwaarp")->attacks->list[0].damage_min.value(), 27.5, 1e-9);
  EXPECT_NEAR(tpl("tower_dwaarp")->attacks->list[0].damage_max.value(), 49.5, 1e-9);
  // Cooldowns shrink by a tenth: 15 s becomes 13.5 s and 29 s becomes 26.1 s.
  EXPECT_NEAR(tpl("tower_dwaarp")->attacks->list[1].cooldown.value(), 13.5, 1e-9);
  EXPECT_NEAR(tpl("tower_dwaarp")->attacks->list[2].cooldown.value(), 26.1, 1e-9);
  // The step per level is not scaled, so a level-1 drill would wait 26.1 - 3 = 23.1 s with the
  // upgrades.
  EXPECT_EQ(tpl("tower_dwaarp")->attacks->list[2].cooldown_inc, -3);
  const auto& mech = tpl("soldier_mecha")->attacks->list;
  EXPECT_NEAR(mech[0].max_range.value(), 128 * 1.1, 1e-9);
  EXPECT_NEAR(mech[1].max_range.value(), 224 * 1.1, 1e-9);
  EXPECT_NEAR(mech[1].cooldown.value(), 6 * 0.9, 1e-9);
  EXPECT_NEAR(mech[2].cooldown.value(), 10 * 0.9, 1e-9);
}

// ---- in battle ------------------------------------------------------------------------------

const std::vector<std::string> ARTILLERY_SYSTEMS = {"mod_lifecycle", "main_script", "health", "tower_upgrade",
                                          "timed",         "tween",       "render"};

// On the straight road node ni lies at x = 10 * (ni - 1), y = 100. Node 31 is therefore (300,
// 100), the rally point of many tests here, and node 45 is 140 to its right. Distances to attack
// ranges are chosen by that rule.
class ArtilleryInBattle : public tower_test::RoadBattle {
 protected:
  // Adds one level per call. Two calls without a tick between them reach the script as a single
  // change of two levels.
  static void buy(const EntityPtr& t, const char* power) {
    Power& p = t->powers->at(power);
    p.level += 1;
    p.changed = true;
  }
  EntityPtr flier(Battle& b, int ni) {
    // The override sets the whole flag word, so F_ENEMY is named again beside F_FLYING; without it
    // the creep would not count as an enemy.
    return creep(b, ni, "{vis = {flags = F_ENEMY + F_FLYING}}");
  }
};

TEST_P(ArtilleryInBattle, TheMechStepsOutAndWalksToItsRallyPoint) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_mech", {300, 20}, {340, 100});
  const double inserted = b.store->tick_ts;
  std::optional<Point> stepped_out;
  // until() gives the battle time at which the condition first held, and the tests take a result
  // that is not positive as "did not happen in time". The position is copied inside the condition
  // because the mech starts walking and would have moved by the time it is read.
  double out = until(b, 2, [&] {
    if (EntityPtr m = first_of(b, "soldier_mecha")) stepped_out = *m->pos;
    return stepped_out.has_value();
  });
  ASSERT_GT(out, 0);
  EntityPtr mech = first_of(b, "soldier_mecha");
  b.ticks(1);
  // Released when the doors' 12 frames end, 16 above the tower, into the tower's list.
  EXPECT_NEAR(out - inserted, 12.0 / 30, 3 * tick());
  EXPECT_EQ(stepped_out, (Point{300, 36}));
  ASSERT_EQ(t->barrack->soldiers.size(), 1u);
  EXPECT_EQ(t->barrack->soldiers.front(), mech);
  // Walks at 60 a second to the rally point (about 89 away).
  const double arrived = until(b, 3, [&] {
    // Both are asked for: the flag says the walk is over, the exact comparison that it ended on
    // the rally point itself and not just near it.
    return mech->motion->arrived && *mech->pos == Point{340, 100};
  });
  EXPECT_GT(arrived, 0);
  // The doors close 1.8 s after "hold" started, one tick after the release.
  const double closed = until(b, 3, [&] { return t->render->sprites[1].name == "close"; });
  EXPECT_NEAR(closed - out, 1.8 + tick(), 2 * tick());
}

TEST_P(ArtilleryInBattle, BombsAlternateFromTheRightAndNeverAimAtFliers) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_mech", {300, 20}, {300, 100});
  // Node 31 is the rally point itself, so the flier is well inside the bomb's 128 and only the
  // flying ban can explain that no bomb comes.
  flier(b, 31);
  b.ticks(ticks_for(4));
  EXPECT_EQ(count_of(b, "bomb_mecha"), 0) << "a flier is never bombed";
  EntityPtr mech = first_of(b, "soldier_mecha");
  ASSERT_TRUE(mech);
  // Enough hp to outlast all the bombs of the test; a dead target would break the rhythm being
  // measured.
  creep(b, 33, "{health = {hp_max = 100000}}");
  std::vector<std::string> throws;
  // The negative start of `last` marks that there was no throw yet, so the first one does not
  // count as a gap.
  double last = -10, min_gap = 10;
  for (int i = 0; i < ticks_for(5); ++i) {
    b.ticks(1);
    const Sprite& body = mech->render->sprites[0];
    // A throw is counted on the tick its animation starts, when the sprite's start time equals the
    // clock. By name alone, every tick of the same animation would count again.
    if ((body.name == "bombleft" || body.name == "bombright") && body.ts == b.store->tick_ts) {
      throws.push_back(body.name);
      if (last > 0) min_gap = std::min(min_gap, b.store->tick_ts - last);
      last = b.store->tick_ts;
    }
  }
  ASSERT_GE(throws.size(), 3u);
  EXPECT_EQ(throws[0], "bombright");
  EXPECT_EQ(throws[1], "bombleft");
  EXPECT_EQ(throws[2], "bombright");
  EXPECT_GE(min_gap, 1 - 1e-9);
}

TEST_P(ArtilleryInBattle, MissileBurstsOfTwoThenFourSixSecondsAfterThePurchase) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_mech", {300, 20}, {300, 100});
  // Two seconds let the mech come out (0.4 s) and walk the 64 to its rally point (about 1.1 s), so
  // that it stands still when the power is bought.
  b.ticks(ticks_for(2));
  // Neither enemy can be bombed: the flier is banned, and the creep at node 45 is 140 away, past
  // the bomb's 128 but inside the missile's 224. No throw can therefore delay the burst.
  flier(b, 35);
  creep(b, 45, "{health = {hp_max = 1000000}}");
  buy(t, "missile");
  b.ticks(1);
  const double bought = b.store->tick_ts;
  const double first = until(b, 8, [&] { return count_of(b, "missile_mecha") > 0; });
  ASSERT_GT(first, 0);
  const EntityPtr m1 = first_of(b, "missile_mecha");
  const Point launch = *m1->bullet->to - *m1->bullet->from;
  // The cooldown is counted from the purchase; the start animation (6 frames) and the first
  // release (3 frames) come after it.
  EXPECT_NEAR(first - bought, 6 + 9.0 / 30, 3 * tick());
  b.ticks(ticks_for(1.5));
  std::set<int> ids;
  for (const EntityPtr& m : all_of(b, "missile_mecha")) ids.insert(m->id);
  // A burst has two missiles per level, so two at level 1; the test of level 2 further down
  // expects four.
  EXPECT_EQ(ids.size(), 2u);
  // Every missile of the battle leaves along one vector, drawn at the first.
  const std::optional<Point> v = tpl("soldier_mecha")->get<Mecha>()->launch_vector;
  ASSERT_TRUE(v);
  EXPECT_GE(v->x, 80);
  EXPECT_LE(v->x, 240);
  EXPECT_GE(v->y, 15);
  EXPECT_LE(v->y, 60);
  // The missile's x is compared without its sign, since the side it leaves on depends on where the
  // mech faces; y is the same either way.
  EXPECT_EQ(std::abs(launch.x), v->x);
  EXPECT_EQ(launch.y, v->y);
}

// Sold while its mech walks: the mech goes, its looping walk and steam are stopped and no new
// walking sound is asked for afterwards.
TEST_P(ArtilleryInBattle, SellingTheTowerRemovesTheMechAndItsWalkingSounds) {
  // Both ids get looping definitions for this test and are erased again at its end, because
  // sound_db is shared with the other tests.
  for (const char* id : {"MechWalk", "MechSteam"}) {
    sound_db.sounds[id] = sound::SoundDefinition{};
    sound_db.sounds[id].loop = true;
  }
  // ARTILLERY_SYSTEMS has no sound system to play the queue off, so requests pile up in it. The
  // count covers everything asked since the queue was last cleared.
  const auto asked = [](const std::string& id) {
    int n = 0;
    for (const auto& r : sound_db.request_queue) n += r.id == id;
    return n;
  };
  Battle b(ARTILLERY_SYSTEMS, tick());
  // The rally point is about 210 away, some 3.5 s of walking, which keeps the mech on its way
  // until the sale.
  EntityPtr t = tower(b, "tower_mech", {300, 20}, {500, 100});
  until(b, 2, [&] { return count_of(b, "soldier_mecha") > 0; });
  b.ticks(3);
  EntityPtr mech = first_of(b, "soldier_mecha");
  ASSERT_TRUE(mech && b.has(mech));
  // Far enough into the walk that the steam has puffed.
  ASSERT_GT(until(b, 3, [&] { return asked("MechSteam") > 0; }), 0);
  // One request for the whole walk: a looping sound that was asked for again each tick would show
  // up here as a higher number.
  EXPECT_EQ(asked("MechWalk"), 1);
  EXPECT_FALSE(mech->motion->arrived);
  LogCapture log({"scripts"});
  // Both queues are emptied just before the sale, so whatever is found in them afterwards was
  // caused by it.
  sound_db.request_queue.clear();
  sound_db.stop_queue.clear();
  // The removal is only queued. The two ticks give the tower time to go and the mech time to
  // follow it.
  simulation.queue_remove_entity(t);
  b.ticks(2);
  EXPECT_FALSE(b.has(mech));
  std::set<std::string> stopped;
  for (const auto& r : sound_db.stop_queue) {
    // A stop request may come without an id, so the optional is tested before it is read.
    if (r.id) stopped.insert(*r.id);
  }
  EXPECT_EQ(stopped, (std::set<std::string>{"MechWalk", "MechSteam"}));
  // Three more seconds, long enough for a walk still running to have asked for its sounds again.
  b.ticks(ticks_for(3));
  EXPECT_EQ(asked("MechWalk"), 0);
  EXPECT_EQ(asked("MechSteam"), 0);
  EXPECT_FALSE(log.has("ERROR"));
  sound_db.request_queue.clear();
  sound_db.stop_queue.clear();
  for (const char* id : {"MechWalk", "MechSteam"}) sound_db.sounds.erase(id);
}

// A new rally point during a release wait ends the burst at once: the end animation plays, the
// mech walks, and the cooldown counts from the burst's end.
TEST_P(ArtilleryInBattle, ANewRallyPointCutsAMissileBurstShort) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_mech", {300, 20}, {300, 100});
  b.ticks(ticks_for(2));
  creep(b, 35, "{health = {hp_max = 1000000}}");
  // Two levels, a burst of four if nothing cuts it short, so the order to move arrives with most
  // of the burst still to come.
  buy(t, "missile");
  buy(t, "missile");
  b.ticks(1);
  EntityPtr mech = first_of(b, "soldier_mecha");
  ASSERT_TRUE(mech);
  ASSERT_GT(until(b, 8, [&] { return count_of(b, "missile_mecha") > 0; }), 0);
  // Changing the position is not enough: `rally_new` is the signal the waiting mech reacts to.
  t->barrack->rally_pos = Point{360, 100};
  t->barrack->rally_new = true;
  const double moved = b.store->tick_ts;
  // A reference, not a copy: the conditions below follow the animation as the mech's script
  // changes it.
  const Sprite& body = mech->render->sprites[0];
  const double ended = until(b, 1, [&] { return body.name == "missileend"; });
  ASSERT_GT(ended, 0);
  EXPECT_LE(ended - moved, 2 * tick() + 1e-9) << "at once, not after the volley's end";
  std::set<int> ids;
  const double walking = until(b, 2, [&] {
    // Ids are collected on each tick until the mech walks, so a late second release would be
    // caught even if the first missile had already exploded.
    for (const EntityPtr& m : all_of(b, "missile_mecha")) ids.insert(m->id);
    return body.name == "running";
  });
  ASSERT_GT(walking, 0);
  EXPECT_EQ(ids.size(), 1u) << "the second release of the volley never comes";
  // It arrives (60 away) and fights on: the next burst is 6 s after the cut one's end.
  bool arrived = false;
  const double next = until(b, 8, [&] {
    arrived = arrived || *mech->pos == Point{360, 100};
    for (const EntityPtr& m : all_of(b, "missile_mecha")) {
      // A missile whose id is not in the set belongs to the next burst; those of the cut one may
      // still be in the air and must not end the wait.
      if (!ids.count(m->id)) return true;
    }
    return false;
  });
  ASSERT_GT(next, 0);
  EXPECT_TRUE(arrived);
  EXPECT_GT(next - walking, 6 - 1e-9);
}

TEST_P(ArtilleryInBattle, ABlockedMechTowersMechKeepsFighting) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_mech", {300, 20}, {300, 100});
  // Blocked before the mech has stepped out, so the test covers the whole way: the doors, the walk
  // and the bombs all go on, although the tower is blocked.
  t->tower->blocked = true;
  creep(b, 33, "{health = {hp_max = 100000}}");
  EXPECT_GT(until(b, 5, [&] { return count_of(b, "bomb_mecha") > 0; }), 0);
}

TEST_P(ArtilleryInBattle, ThePulseHitsTheGroundAndNeverFliers) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  tower(b, "tower_dwaarp", {300, 20});
  EntityPtr ground = creep(b, 31);
  EntityPtr air = flier(b, 33);
  // The wait ends on the first tick with a loss, so `lost` below is the damage of a single pulse.
  // An hp without a value is read as the full 1000.
  const double hit = until(b, 5, [&] { return ground->health->hp.value_or(1000) < 1000; });
  ASSERT_GT(hit, 0);
  const double lost = 1000 - ground->health->hp.value_or(1000);
  EXPECT_GE(lost, 25);
  EXPECT_LE(lost, 45);
  EXPECT_EQ(air->health->hp.value_or(1000), 1000);
  EXPECT_EQ(count_of(b, "decal_dwaarp_pulse"), 1);
}

// The alchemical powder's chance is rolled once a pulse: every enemy hit gets the maximum, or
// each its own draw. The pulse spans 1 to 100001 here so a draw at the maximum is rare.
TEST_P(ArtilleryInBattle, ThePowderGivesOnePulseTheMaximumForAllOrNone) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  upgrades.set_levels(std::map<std::string, int>{{"engineers", 2}});
  upgrades.set_max_level(5);
  int pulses = 0, full = 0;
  // A 10% chance: several seeded battles make a full pulse all but certain.
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    // Seeded before the battle is made, so its draws repeat from run to run and a failure can be
    // reproduced.
    zcore::random_seed(seed);
    Battle b(ARTILLERY_SYSTEMS, tick());
    EntityPtr t = tower(b, "tower_dwaarp", {300, 20});
    t->attacks->list[0].damage_min = 1;
    t->attacks->list[0].damage_max = 100001;
    std::vector<EntityPtr> enemies;
    for (int ni = 28; ni <= 34; ++ni) {
      enemies.push_back(creep(b, ni, "{health = {hp_max = 100000000}}"));
    }
    // The hp of the tick before, per enemy. At most some 14 pulses of 100001 take about 1.4
    // million of the 100 million, so nobody dies, and whole numbers of this size are exact in a
    // double, which the == below relies on.
    std::vector<double> hp(enemies.size(), 100000000);
    for (int i = 0; i < ticks_for(40); ++i) {
      b.ticks(1);
      int hit = 0, at_max = 0;
      for (size_t k = 0; k < enemies.size(); ++k) {
        const double now = enemies[k]->health->hp.value_or(0);
        if (now < hp[k]) ++hit;
        if (hp[k] - now == 100001) ++at_max;
        hp[k] = now;
      }
      // Most ticks have no pulse and are passed over. A tick with any loss is one pulse, because
      // all its damage lands on the same tick.
      if (hit == 0) continue;
      ++pulses;
      EXPECT_EQ(hit, static_cast<int>(enemies.size())) << "every enemy is in the ring";
      EXPECT_TRUE(at_max == 0 || at_max == hit) << at_max << " of " << hit << " at the maximum";
      if (at_max == hit) ++full;
    }
  }
  // A pulse every 3 s gives about 13 in 40 s; 12 per battle leaves room for the start.
  EXPECT_GE(pulses, 6 * 12);
  EXPECT_GE(full, 1);
  // The upper bound catches a chance that always succeeds: of 72 pulses, 10% would be about 7, far
  // below the limit of 36.
  EXPECT_LT(full, pulses / 2);
}

TEST_P(ArtilleryInBattle, TheDrillTakesTheForemostButNeverABoss) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_dwaarp", {300, 20});
  // The boss at node 34 is ahead of the other creep at node 30, so it would be chosen if being
  // foremost were all that counted.
  EntityPtr boss = creep(b, 34, "{health = {hp_max = 1000000}}");
  boss->vis->flags |= F_BOSS;
  EntityPtr other = creep(b, 30, "{health = {hp_max = 1000000}}");
  buy(t, "drill");
  b.ticks(1);
  const double bought = b.store->tick_ts;
  const double drilled = until(b, 30, [&] { return count_of(b, "drill") > 0; });
  ASSERT_GT(drilled, 0);
  // 26 s after the purchase, then the drill animation's 46 frames.
  EXPECT_NEAR(drilled - bought, 26 + 46.0 / 30, 3 * tick());
  // The drill is a bullet with its victim already fixed, which tells who was picked before any
  // damage is done.
  EXPECT_EQ(*first_of(b, "drill")->bullet->target_id, other->id);
  b.ticks(ticks_for(0.5));
  EXPECT_TRUE(utils::is_dead(other));
  // With 1000000 hp neither can fall to the pulses in this time, so one dead and one alive is the
  // drill's doing.
  EXPECT_FALSE(utils::is_dead(boss));
}

TEST_P(ArtilleryInBattle, TheDrillPassesOverCliffWalkersAndThoseThatBanIt) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  // One battle per reason, since either one alone must be enough: the cliff walker is passed over
  // by its flag, the other by its own ban.
  for (const char* who : {"cliff", "ban"}) {
    SCOPED_TRACE(who);
    Battle b(ARTILLERY_SYSTEMS, tick());
    EntityPtr t = tower(b, "tower_dwaarp", {300, 20});
    EntityPtr e = creep(b, 31, "{health = {hp_max = 1000000}}");
    if (std::string(who) == "cliff") {
      e->vis->flags |= F_CLIFF;
    } else {
      e->vis->bans |= F_DRILL;
    }
    buy(t, "drill");
    // A level-1 drill would be up after 26 s and 46 frames, about 27.5 s, so 30 s without one
    // means it was refused and not merely late.
    b.ticks(ticks_for(30));
    EXPECT_EQ(count_of(b, "drill"), 0);
    // The lost hp proves that the enemy stood in range of the tower all along.
    EXPECT_LT(e->health->hp.value_or(0), 1000000) << "but it is pulsed";
  }
}

TEST_P(ArtilleryInBattle, ADrillLevelShortensTheRunningCooldownAndGoesBeforeThePulse) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_dwaarp", {300, 20});
  EntityPtr e = creep(b, 31, "{health = {hp_max = 1000000}}");
  buy(t, "drill");
  b.ticks(1);
  const double bought = b.store->tick_ts;
  // 5 s before the 26 s cooldown ends, level 2 makes it 23 s: ready 2 s later.
  b.ticks(ticks_for(21));
  buy(t, "drill");
  // Sprite 2 carries the tower's own animation; its name turning to "drill" marks the start of the
  // attack, 46 frames before the drill itself appears.
  const Sprite& body = t->render->sprites[2];
  const double drilled = until(b, 4, [&] { return body.name == "drill"; });
  ASSERT_GT(drilled, 0);
  EXPECT_NEAR(drilled - bought, 23, 2 * tick());
  // The pulse was ready too: it waits for the drill's animation.
  const int pulses = count_of(b, "decal_dwaarp_pulse");
  // 1.5 s stay just inside the animation's 46 frames (1.53 s); the half second after it carries
  // the test past their end.
  b.ticks(ticks_for(1.5));
  EXPECT_EQ(count_of(b, "decal_dwaarp_pulse"), pulses);
  b.ticks(ticks_for(0.5));
  EXPECT_TRUE(utils::is_dead(e)) << "the drill came up at the end of the 46 frames";
}

TEST_P(ArtilleryInBattle, LevelsBoughtWhileBlockedStillStartTheCooldown) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_dwaarp", {300, 20});
  creep(b, 31, "{health = {hp_max = 1000000}}");
  b.ticks(1);
  // The tower gets one unblocked tick first, then both levels are bought on separate ticks while
  // its script is held.
  t->tower->blocked = true;
  buy(t, "drill");
  b.ticks(1);
  buy(t, "drill");
  b.ticks(ticks_for(2));
  t->tower->blocked = false;
  b.ticks(1);
  // The clock of the cooldown starts here, when the unblocked tower first notices the levels, and
  // not at the purchases two seconds earlier.
  const double taken = b.store->tick_ts;
  const Sprite& body = t->render->sprites[2];
  const double drilled = until(b, 30, [&] { return body.name == "drill"; });
  ASSERT_GT(drilled, 0);
  // Both levels arrive at once; the first still starts the (now 23 s) cooldown.
  EXPECT_NEAR(drilled - taken, 23, 2 * tick());
}

TEST_P(ArtilleryInBattle, OilTenSecondsAfterThePurchaseOnlyForAnEnemyInReach) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_mech", {300, 20}, {300, 100});
  b.ticks(ticks_for(4));
  EntityPtr mech = first_of(b, "soldier_mecha");
  ASSERT_TRUE(mech);
  // An enemy the bombs reach but the oil does not (70 away).
  EntityPtr far = creep(b, 38, "{health = {hp_max = 1000000}}");
  buy(t, "oil");
  b.ticks(1);
  const double bought = b.store->tick_ts;
  // Two seconds more than the oil's cooldown of 10 s. The oil is ready by then and waits for
  // somebody to come close.
  b.ticks(ticks_for(12));
  EXPECT_EQ(count_of(b, "oil_mecha"), 0);
  *far->pos = path_db.node_pos(1, 1, 32);
  // Position and node are moved together to x = 310, 10 from the mech; left apart, the enemy would
  // stand in one place and be at another along its path.
  far->nav_path->ni = 32;
  const double dropped = until(b, 3, [&] { return count_of(b, "oil_mecha") > 0; });
  ASSERT_GT(dropped, 0);
  EXPECT_GT(dropped - bought, 10);
  b.ticks(1);
  EntityPtr puddle = first_of(b, "oil_mecha");
  EXPECT_EQ(puddle->aura->level, 1);
  // The duration grows with the level: 2 + 2 * 1 = 4 s here, and 2 + 2 * 3 = 8 s for the level-3
  // puddle of the next test.
  EXPECT_NEAR(puddle->aura->actual_duration.value_or(0), 4, 1e-9);
}

// A level-3 puddle: 8 s, grown to full size in its first 0.3 s, opaque until its last 0.6 s,
// then fading out to nothing as it ends.
TEST_P(ArtilleryInBattle, AnOilPuddleOfLevelThreeFadesInItsLastSixTenths) {
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr puddle = entity_db.create_entity("oil_mecha");
  ASSERT_TRUE(puddle && puddle->aura);
  *puddle->pos = Point{300, 100};
  puddle->aura->level = 3;
  b.ticks(1);
  // The puddle is made without a mech, so the test sets what its age is counted from: the aura's
  // and the sprite's start times, both at the current clock.
  puddle->aura->ts = b.store->tick_ts;
  puddle->render->sprites[0].ts = b.store->tick_ts;
  const double start = b.store->tick_ts;
  b.insert(puddle);
  b.ticks(1);
  ASSERT_TRUE(b.has(puddle));
  const Sprite& s = puddle->render->sprites[0];
  double last_alpha = 255;
  bool grown = false, faded = false;
  // The limit of 9 s ends the loop even if the puddle does not go after its 8.
  while (b.has(puddle) && b.store->tick_ts - start < 9) {
    b.ticks(1);
    if (!b.has(puddle)) break;
    const double at = b.store->tick_ts - start;
    if (at >= 0.3 + 2 * tick()) grown = grown || (s.scale && std::abs(s.scale->x - 1) < 1e-9);
    // 8 - 0.6 = 7.4 s is where the fade begins. Before it the alpha must be exactly 255, from then
    // on it may only fall.
    if (at < 7.4 - 1e-9) {
      EXPECT_EQ(s.alpha, 255) << at;
    } else {
      EXPECT_LE(s.alpha, last_alpha) << at;
      faded = faded || (s.alpha > 0 && s.alpha < 255);
    }
    last_alpha = s.alpha;
  }
  EXPECT_NEAR(puddle->aura->actual_duration.value_or(0), 8, 1e-9);
  EXPECT_TRUE(grown);
  EXPECT_TRUE(faded);
  // The fade loses 255 in 0.6 s, and the last look is at most two ticks before the end. At 1/30 s
  // that allows 255 * (2 / 30) / 0.6, about 28.
  EXPECT_LE(last_alpha, 255.0 * 2 * tick() / 0.6 + 1e-6) << "all but gone at its end";
  EXPECT_FALSE(b.has(puddle));
  // Gone once its 8 s have passed: the queued insertion and removal take a tick each.
  EXPECT_GE(b.store->tick_ts - start, 8 - 1e-9);
  EXPECT_LE(b.store->tick_ts - start, 8 + 3 * tick() + 1e-9);
}

// The neptune stays for the battle: no sale in its ring, and the one tower modifier built so
// far that looks for towers (the crossbow's eagle) passes over it.
TEST_P(ArtilleryInBattle, TheNeptuneHasNoSaleAndNoTowerModifierPicksIt) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_neptune", {300, 20});
  // The crossbow stands at x = 350, with the neptune and the mech tower 50 to either side.
  // Distance is equal, so it cannot be the reason that one gets the modifier and the other does
  // not.
  EntityPtr mech = tower(b, "tower_mech", {400, 20});
  EntityPtr crossbow = tower(b, "tower_crossbow", {350, 20});
  b.ticks(1);
  const tower_menus::Table& menus = tower_menus::reload();
  // Collects the actions a tower's ring offers. A tower without a ring is recorded as a failure
  // and gives an empty set, so the comparison after it can still run.
  const auto actions = [&](const EntityPtr& e) {
    std::set<tower_menus::Action> out;
    const auto buttons = tower_menus::ring(menus, *e, *b.store);
    EXPECT_TRUE(buttons) << e->template_name;
    for (const tower_menus::Button& button : buttons.value_or(std::vector<tower_menus::Button>{})) {
      out.insert(button.item->action);
    }
    return out;
  };
  // The whole set is compared, so a sale or any other added button fails here.
  EXPECT_EQ(actions(t), (std::set<tower_menus::Action>{tower_menus::Action::upgrade_power,
                                                       tower_menus::Action::point}));
  EXPECT_TRUE(actions(mech).count(tower_menus::Action::sell)) << "the mech tower's ring sells";
  crossbow->powers->at("eagle").level = 3;
  crossbow->powers->at("eagle").changed = true;
  b.ticks(ticks_for(1));
  std::set<int> buffed;
  for (const EntityPtr& m : all_of(b, "mod_crossbow_eagle")) buffed.insert(*m->modifier->target_id);
  // The mech tower is the control: it shows that the eagle did look for towers in this second.
  EXPECT_TRUE(buffed.count(mech->id));
  EXPECT_FALSE(buffed.count(t->id));
}

TEST_P(ArtilleryInBattle, MissileLevelTwoFiresFourInTwoVolleys) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_mech", {300, 20}, {300, 100});
  b.ticks(ticks_for(2));
  creep(b, 35, "{health = {hp_max = 1000000}}");
  flier(b, 45);
  buy(t, "missile");
  buy(t, "missile");
  b.ticks(1);
  ASSERT_GT(until(b, 8, [&] { return count_of(b, "missile_mecha") > 0; }), 0);
  std::set<int> ids;
  for (int i = 0; i < ticks_for(1.5); ++i) {
    b.ticks(1);
    // Collected on each tick because the first missiles can hit and vanish before the last ones
    // are released; a single count at the end could miss them.
    for (const EntityPtr& m : all_of(b, "missile_mecha")) ids.insert(m->id);
  }
  EXPECT_EQ(ids.size(), 4u);
}

TEST_P(ArtilleryInBattle, ChargedLavaWaitsForNineTenthsOfTheRangeAndLeavesPools) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_dwaarp", {300, 20});
  buy(t, "lava");
  // The lava's cooldown is 15 s. With nobody on the road it runs out unused, and the tower is left
  // charged and waiting.
  b.ticks(ticks_for(16));
  // Far out on the road: 0.95 of the range along the ellipse's axis from the centre (300, 32).
  const double range = t->attacks->range;
  // Created at node 1 and then put by hand where no node lies; its path node is set to 31 to go
  // with the new place near the tower.
  EntityPtr far = creep(b, 1, "{health = {hp_max = 1000000}}");
  *far->pos = Point{300 + 0.95 * range, 32};
  far->nav_path->ni = 31;
  b.ticks(ticks_for(1));
  EXPECT_EQ(count_of(b, "lava"), 0);
  EXPECT_FALSE(t->render->sprites[3].hidden) << "the siren shows while lava is charged";
  *far->pos = Point{300 + 0.89 * range, 32};
  // The range is 179.2, so nine tenths are 161.3. The enemy waited at 170.2 in vain and now stands
  // at 159.5, just inside.
  EXPECT_GT(until(b, 2, [&] { return count_of(b, "lava") > 0; }), 0);
  // One pool for each point the tower keeps in its ring, however many the terrain has left it.
  EXPECT_EQ(count_of(b, "lava"), static_cast<int>(t->get<Dwaarp>()->fx_points.size()));
}

TEST_P(ArtilleryInBattle, TheNeptuneChargesFiresAtAPointAndRechargesAtOnceOnAPurchase) {
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_neptune", {300, 20});
  b.ticks(1);
  const double inserted = b.store->tick_ts;
  // `allowed` says that the player may choose a target, which for this tower means that the ray is
  // charged.
  const double charged = until(b, 1, [&] { return t->user_selection->allowed; });
  // It passes through the charging display first: one or two ticks of 1/30 s.
  EXPECT_GT(charged, inserted);
  EXPECT_LE(charged - inserted, 2.0 / 30 + 1e-9);
  EXPECT_TRUE(t->render->sprites[5].hidden) << "level 1 shows only the first gem";
  EntityPtr armored = creep(b, 31, "{health = {hp_max = 100000, armor = 0.9}}");
  EntityPtr air = creep(b, 32, "{vis = {flags = F_ENEMY + F_FLYING}, health = {hp_max = 100000}}");
  EntityPtr out = creep(b, 50, "{health = {hp_max = 100000}}");
  b.ticks(1);
  // Setting `new_pos` is the player's click; the tower's script picks it up on a following tick
  // and fires there.
  t->user_selection->new_pos = path_db.node_pos(1, 1, 31);
  b.ticks(ticks_for(1));
  // One second into a recharge of 30, the tower must not accept another target.
  EXPECT_FALSE(t->user_selection->allowed);
  EXPECT_EQ(count_of(b, "ray_neptune"), 0) << "the ray has played and gone";
  for (const EntityPtr& e : {armored, air}) {
    // True damage: the armour takes nothing; the flier is hit too.
    const double lost = 100000 - e->health->hp.value_or(100000);
    // The armour of 0.9 would leave at most 75 of 750, well under this bound, if it were counted.
    EXPECT_GE(lost, 250);
    EXPECT_LE(lost, 750);
  }
  EXPECT_EQ(out->health->hp.value_or(100000), 100000);
  buy(t, "ray");
  // Only about a second of the 30 has passed, so the tower can be ready again only because of the
  // purchase.
  b.ticks(2);
  EXPECT_TRUE(t->user_selection->allowed) << "a purchase ends the charge";
  EXPECT_FALSE(t->render->sprites[5].hidden) << "the second gem shows from level 2";
  EXPECT_TRUE(t->render->sprites[6].hidden);
}

TEST_P(ArtilleryInBattle, TheRayReachesByHitOffsetAndHitRectangle) {
  Battle b(ARTILLERY_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_neptune", {300, 20});
  // The ray has to be charged before a target is set.
  until(b, 1, [&] { return t->user_selection->allowed; });
  const Point at = path_db.node_pos(1, 1, 31);  // (300, 100)
  // Outside the 38.4 ellipse (26.9 high) by position, inside by its hit offset.
  EntityPtr tall = creep(b, 1, "{health = {hp_max = 100000}, unit = {hit_offset = v(0, 20)}}");
  // Outside both, but its hit rectangle reaches the ray's rectangle (y - 2 to y + 48).
  EntityPtr big = creep(b, 1, "{health = {hp_max = 100000}, unit = {hit_offset = v(0, 0)}}");
  // Same place and offset as `big`, but without the large rectangle. That it stays unhurt shows
  // that `big` is hit through its rectangle alone.
  EntityPtr none = creep(b, 1, "{health = {hp_max = 100000}, unit = {hit_offset = v(0, 0)}}");
  b.ticks(1);
  *tall->pos = at - Point{0, 30};
  *big->pos = at + Point{0, 70};
  // `big` stands at y = 170, so its rectangle starts at 170 - 30 = 140, below the upper edge of
  // the ray's at 148. `tall` is at y = 70, 30 from the target, but its offset of 20 brings that
  // down to 10.
  big->unit->hit_rect = Rect{Point{-20, -30}, Point{40, 40}};
  *none->pos = at + Point{0, 70};
  t->user_selection->new_pos = at;
  b.ticks(ticks_for(1));
  EXPECT_LT(tall->health->hp.value_or(0), 100000);
  EXPECT_LT(big->health->hp.value_or(0), 100000);
  EXPECT_EQ(none->health->hp.value_or(0), 100000);
}

INSTANTIATE_TEST_SUITE_P(BothTicks, ArtilleryInBattle, ::testing::Values(1.0 / 30, 1.0 / 60));

// ---- on the test stage 92's grid: a lake across path 1, a cliff below the ledge of path 2 ----

class ArtilleryOnLevel92 : public ArtilleryInBattle {
 protected:
  // The road of the base fixture is set up first and then replaced. The directories have to be set
  // before the grid and the paths are loaded from them, and a failed load ends the test before its
  // body runs.
  void SetUp() override {
    ArtilleryInBattle::SetUp();
    const std::string dir = std::string(VH_SOURCE_DIR) + "/tests/data/levels";
    level_files::set_dirs(dir, dir);
    path_db.init();
    grid_db.init();
    ASSERT_TRUE(grid_db.load("level92"));
    ASSERT_TRUE(path_db.load("level92", PathDb::VisibleCoords{100000, -100000, -100000, 100000}));
  }
  // Undone in the reverse order, so that the stage's paths and directories do not reach the tests
  // that follow.
  void TearDown() override {
    level_files::set_dirs("", "");
    path_db.init();
    ArtilleryInBattle::TearDown();
  }
  // The result is a set of bits, so callers test it with & against TERRAIN_WATER or TERRAIN_CLIFF
  // instead of comparing it.
  static int terrain(Point p) { return grid_db.cell_type(p.x, p.y).value; }
};

TEST_P(ArtilleryOnLevel92, TheRingKeepsWaterAndPointsByThePathsOffTheCliff) {
  Battle b(ARTILLERY_SYSTEMS, tick());
  // Beside the ledge: some ring points fall on the cliff next to the path.
  EntityPtr ledge = tower(b, "tower_dwaarp", {500, 470});
  // Below the lake: its upper points are water far from any path.
  EntityPtr lake = tower(b, "tower_dwaarp", {430, 480});
  b.ticks(1);
  bool dropped_cliff = false, far_water = false;
  for (const EntityPtr& t : {ledge, lake}) {
    const Dwaarp& d = *t->get<Dwaarp>();
    // The two lists run in parallel, a terrain per point, and the loop below reads both with one
    // index.
    ASSERT_EQ(d.fx_points.size(), d.fx_terrains.size());
    for (size_t i = 0; i < d.fx_points.size(); ++i) {
      const Point p = d.fx_points[i];
      EXPECT_EQ(d.fx_terrains[i], terrain(p));
      EXPECT_EQ(terrain(p) & TERRAIN_CLIFF, 0) << p.x << "," << p.y;
      // Two rules in one: a dry point is kept only with a node of a path nearby, a water point
      // needs none.
      if (terrain(p) & TERRAIN_WATER) {
        far_water = far_water || !path_db.valid_node_nearby(p.x, p.y, 1);
      } else {
        EXPECT_TRUE(path_db.valid_node_nearby(p.x, p.y, 1)) << p.x << "," << p.y;
      }
    }
    // Works out the full ring of twelve again, before anything is dropped: odd points at radius
    // 115, even ones at 100, heights times 0.7. Point 3, at 90 degrees, is 80.5 straight above the
    // tower; point 6 is 100 to its left.
    for (int i = 1; i <= 12; ++i) {
      const double r = i % 2 == 1 ? 115 : 100, a = 2 * M_PI * i / 12;
      const Point p = Point(*t->pos) + Point{r * std::cos(a), 0.7 * r * std::sin(a)};
      // Finds a candidate that the path rule would have kept and only the cliff rule removes.
      // Without one, the check for cliff points above would prove nothing.
      if ((terrain(p) & TERRAIN_CLIFF) && path_db.valid_node_nearby(p.x, p.y, 1)) {
        dropped_cliff = true;
      }
    }
  }
  EXPECT_TRUE(dropped_cliff) << "a cliff point beside the path is left out";
  EXPECT_TRUE(far_water) << "a water point far from the paths is kept";
}

TEST_P(ArtilleryOnLevel92, AnIdleMechSkipsAPacingPointOnTheLake) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(ARTILLERY_SYSTEMS, tick());
  // On the lake's eastern shore: 27 to the left is water, 27 to the right dry land.
  const Point shore{612, 290};
  // Checks the stage itself first: if its water moved, the test would otherwise fail later for no
  // visible reason.
  ASSERT_TRUE(terrain(shore - Point{27, 0}) & TERRAIN_WATER);
  ASSERT_FALSE(terrain(shore + Point{27, 0}) & TERRAIN_WATER);
  EntityPtr mech = entity_db.create_entity("soldier_mecha");
  *mech->pos = shore;
  // The mech has no tower here, so its rally point is set by hand to where it stands; it is the
  // middle of its pacing.
  mech->nav_rally->pos = shore;
  b.insert(mech);
  b.ticks(ticks_for(6));
  EXPECT_EQ(*mech->pos, shore) << "the first step, to the left, would end in the water";
  // The direction is recorded even though the step was not taken. It tells a refused step to the
  // left from a mech that did not try, and lets the next one go right.
  EXPECT_EQ(mech->idle_flip->last_dir, -1);
  b.ticks(ticks_for(5));
  EXPECT_NEAR(mech->pos->x, shore.x + 27, 1e-6) << "the next goes right";
}

// A derived fixture is a suite of its own and does not inherit the instantiation above; the battle
// tests of the base class are not repeated on this stage.
INSTANTIATE_TEST_SUITE_P(BothTicks, ArtilleryOnLevel92, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
