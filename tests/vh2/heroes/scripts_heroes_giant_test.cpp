// The giant on the straight test road at both tick lengths: his template's numbers and attack
// order, a level gained in battle, the stomp's trigger and retry, the list each stomp loop hits
// and who its stun spares, the bastion's bonus through its cap, a level-up and a far rally, the
// massive blow's instant kills, and the heap of rocks he leaves or not.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils_blocking.h"
#include "all/utils_unit.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"
#include "vh2/heroes/hero_components.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

// The test parameter is the tick length in seconds, so times below are given in seconds, and
// tick() supplies the slack where one step more or less must not matter.
class Giant : public hero_test::HeroRoadTest {
 protected:
  void SetUp() override {
    HeroRoadTest::SetUp();
    battle_setup::load_assets({"go_hero_giant"}, false);
  }
  // The giant at level 10 beside node 31 (300, 100), his melee and boulder off unless asked.
  EntityPtr giant(Battle& b, const std::map<std::string, int>& skills, bool melee = false) {
    EntityPtr h = hero(b, "hero_giant", {300, 110}, 10, skills);
    // With his blows and the boulder off, damage seen on a creep comes from the skill under test.
    // This must follow the insertion, because the switches are set on the inserted entity and not
    // on its template.
    if (!melee)
      for (Attack& a : h->melee->attacks) a.disabled = true;
    h->ranged->attacks[0].disabled = true;
    return h;
  }
  // Every damage record queued for the target while `seconds` pass.
  std::vector<EntityPtr> damage_over(Battle& b, const Entity& target, double seconds) {
    std::vector<EntityPtr> out;
    run(b, seconds, [&] {
      for (const EntityPtr& d : damage_to(b, target)) out.push_back(d);
    });
    return out;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Giant, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Giant, HisTemplatesHoldTheirNumbersAndTheMassiveBlowIsTriedFirst) {
  const EntityPtr h = entity_db.get_template("hero_giant");
  ASSERT_TRUE(h);
  const std::vector<double>& hp = h->hero->level_stats.at("hp_max");
  ASSERT_EQ(hp.size(), 10u);
  // Index 0 is level 1, so the row runs from 330 at level 1 through 330 + 30 * 4 = 450 at level 5
  // to 600 at level 10.
  for (size_t l = 0; l < hp.size(); ++l) EXPECT_EQ(hp[l], 330 + 30 * static_cast<double>(l));
  const EntityPtr boulder = entity_db.get_template("giant_boulder");
  ASSERT_TRUE(boulder && boulder->bullet);
  struct Case {
    const char* what;
    double got, want;
  } cases[] = {
      {"boulder radius", boulder->bullet->damage_radius, 86.4},
      {"boulder g", boulder->bullet->g, -1350},
      {"boulder flight", boulder->bullet->flight_time.value_or(0), 20.0 / 30},
      {"melee range", h->melee->range.value_or(0), 70.4},
      {"speed", h->motion->max_speed, 48},
      {"stomp radius", h->timed_attacks->list[0].damage_radius.value_or(0), 150},
      {"stomp reach", h->timed_attacks->list[0].max_range.value_or(0), 76.8},
      {"stomp crowd", static_cast<double>(h->get<GiantStomp>()->trigger_min_enemies), 2},
      {"stomp big one", h->get<GiantStomp>()->trigger_min_hp, 100},
  };
  // An unset optional was read as 0 above. No wanted value in the table is 0, so a missing field
  // shows up as a mismatch under its row's name instead of throwing.
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;

  Battle b = battle();
  EntityPtr g = hero(b, "hero_giant", {300, 110}, 5, {{"massivedamage", 1}});
  ASSERT_GE(g->melee->order.size(), 2u);
  // The order list counts attacks from 1, so 2 stands for melee->attacks[1]. The size check before
  // it keeps front() off an empty list.
  EXPECT_EQ(g->melee->order.front(), 2) << "the massive blow before the plain blow";
  EXPECT_EQ(g->health->hp_max.value(), 450);
}

// The level-up of insertion sets every skill; one gained in battle only the level's stats and
// the skills read at every call (the massive blow's numbers and hard rock's hit points).
TEST_P(Giant, ALevelGainedInBattleRewritesOnlyTheLevelStatsAndTheEveryCallSkills) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_giant", {300, 110}, 4, {});
  // The skill levels are written after the insertion, when he had none, so the only level-up that
  // can see them is the explicit call below. Its last argument is false to mark a level gained in
  // battle.
  for (const char* key : {"stomp", "boulderthrow", "massivedamage", "hardrock"})
    h->hero->skills.at(key).level = 1;
  h->hero->level = 5;
  h->hero->fn_level_up(h.get(), b.store.get(), false);
  EXPECT_TRUE(h->timed_attacks->list[0].disabled) << "the stomp waits for the next battle";
  EXPECT_TRUE(h->ranged->attacks[0].disabled) << "so does the boulder";
  EXPECT_FALSE(h->melee->attacks[1].disabled) << "the massive blow comes at once";
  EXPECT_EQ(h->health->hp_max.value(), 450 + 50);
  // He is filled up to the new maximum, hard rock's 50 included: 330 + 30 * 4 + 50 = 500.
  EXPECT_EQ(h->health->hp.value(), 500);
  // The blow's numbers are read from the modifier's template, not from the hero: the level-up
  // writes them there, and modifiers created afterwards start from them.
  const GiantMassive* m = entity_db.get_template("mod_giant_massivedamage")->get<GiantMassive>();
  EXPECT_EQ(m->instakill_min_hp, 150) << "the level's 450, hard rock not counted";
  EXPECT_EQ(m->damage_min, 17 + 60);
  EXPECT_EQ(m->damage_max, 25 + 60);
}

TEST_P(Giant, TheStompWaitsForACrowdOrOneBigEnemyAndRetriesFourFramesLater) {
  struct Case {
    std::vector<double> hp;
    bool fires;
  };
  // The trigger is two enemies, or one with at least 100 hit points. A single 99 just misses, a
  // single 100 just passes, and two of 50 pass by number although neither is big.
  for (const Case& c :
       {Case{{50}, false}, Case{{99}, false}, Case{{100}, true}, Case{{50, 50}, true}}) {
    // The label packs the crowd and the first creep's health into one number: 1099 is one creep of
    // 99, 2050 is two with 50 first.
    SCOPED_TRACE(c.hp.size() * 1000 + c.hp.front());
    Battle b = battle();
    EntityPtr h = giant(b, {{"stomp", 1}});
    Attack& slot = h->timed_attacks->list[0];
    // A last use 100 s before the battle's start leaves the cooldown long over, so only the
    // trigger can hold the stomp back.
    slot.ts = -100;
    std::vector<EntityPtr> creeps;
    for (size_t i = 0; i < c.hp.size(); ++i)
      creeps.push_back(creep(b, 31 + static_cast<int>(i),
                             "{health = {hp_max = " + std::to_string(c.hp[i]) + "}}"));
    // until() gives the battle clock at which the condition first held, or a negative number if
    // the time ran out, hence the comparison with 0 and the subtraction of clock times further
    // down.
    const double fired = until(b, 1, [&] { return playing(*h) == "stomp"; });
    EXPECT_EQ(fired >= 0, c.fires);
    if (c.fires) continue;
    // Looked at again 4/FPS s after each refusal: a creep that grows big is stomped then.
    const double refused = b.store->tick_ts;
    // Only the current health is raised; hp_max stays at 50 or 99. The stomp that follows
    // therefore depends on the trigger reading hp and not the maximum.
    creeps.front()->health->hp = 100;
    const double later = until(b, 1, [&] { return playing(*h) == "stomp"; });
    ASSERT_GE(later, 0);
    // One tick is added because the retry can only be noticed on a tick, and 1e-9 absorbs rounding
    // in the clock.
    EXPECT_LE(later - refused, 4.0 / FPS + tick() + 1e-9);
  }
}

TEST_P(Giant, BothStompsOfALoopHitTheListTakenAtItsStartAndTheStunSparesBossesFliersAndCliffs) {
  Battle b = battle();
  EntityPtr h = giant(b, {{"stomp", 1}});
  // A chance of 1 takes the dice out, so a missing stun can only come from the target being
  // spared.
  h->get<GiantStomp>()->stun_chance = 1;
  Attack& slot = h->timed_attacks->list[0];
  // One loop holds two stomps, which gives the two damage records and two decals expected below.
  slot.loops = 1;
  slot.ts = -100;
  EntityPtr first = creep(b, 31);
  // The second creep must not exist before the loop has begun, or it would be on the list. Waiting
  // for the animation fixes that order.
  ASSERT_GE(until(b, 1, [&] { return playing(*h) == "stomp"; }), 0);
  EntityPtr late = creep(b, 33);  // within 150 once the loop has started
  std::vector<EntityPtr> to_first, to_late;
  std::set<int> decals;
  run(b, 1, [&] {
    for (const EntityPtr& d : damage_to(b, *first)) to_first.push_back(d);
    for (const EntityPtr& d : damage_to(b, *late)) to_late.push_back(d);
    // A decal lives for many ticks and is met again on each, so ids go into a set and the size
    // counts distinct decals.
    for (const EntityPtr& d : all_of(b, "giant_stomp_decal")) decals.insert(d->id);
  });
  EXPECT_EQ(to_first.size(), 2u) << "two stomps";
  EXPECT_TRUE(to_late.empty()) << "not in the loop's list";
  EXPECT_EQ(decals.size(), 2u) << "one at each foot";

  struct Case {
    const char* what;
    std::string extra;
    bool damaged, stunned;
  };
  // The overrides are text, so the flags are spliced in as numbers. Each special case keeps the
  // plain enemy's two flags and adds exactly one, which is then the only difference.
  const std::string enemy = std::to_string(F_ENEMY + F_BLOCK);
  for (const Case& c :
       {Case{"plain", "{}", true, true},
        Case{"boss", "{vis = {flags = " + enemy + " + " + std::to_string(F_BOSS) + "}}", true,
             false},
        Case{"cliff", "{vis = {flags = " + enemy + " + " + std::to_string(F_CLIFF) + "}}", true,
             false},
        Case{"flier", "{vis = {flags = " + enemy + " + " + std::to_string(F_FLYING) + "}}", false,
             false}}) {
    SCOPED_TRACE(c.what);
    Battle b2 = battle();
    EntityPtr g = giant(b2, {{"stomp", 1}});
    g->get<GiantStomp>()->stun_chance = 1;
    // A lone creep is enough to set the stomp off, whatever its health.
    g->get<GiantStomp>()->trigger_min_enemies = 1;
    g->timed_attacks->list[0].ts = -100;
    g->timed_attacks->list[0].vis_bans = 0;  // the flier sets it off too
    EntityPtr e = creep(b2, 31, c.extra);
    bool stunned = false;
    std::vector<EntityPtr> hits;
    run(b2, 2, [&] {
      for (const EntityPtr& d : damage_to(b2, *e)) hits.push_back(d);
      // The stun is remembered once seen, since the modifier may have run out before the two
      // seconds are over.
      for (const EntityPtr& m : all_of(b2, "mod_giant_stun"))
        if (m->modifier->target_id == e->id) stunned = true;
    });
    EXPECT_EQ(!hits.empty(), c.damaged);
    EXPECT_EQ(stunned, c.stunned);
  }
}

TEST_P(Giant, TheBastionCapsAfterItsStepsSurvivesALevelUpAndGoesWhenHeLeavesHisPost) {
  Battle b = battle();
  EntityPtr h = giant(b, {{"bastion", 3}});
  ASSERT_EQ(count_of(b, "aura_giant_bastion"), 1);
  // This refers to the live attack, so each read below sees the current damage with the bonus in
  // it.
  const Attack& blow = h->melee->attacks[0];
  const double base = blow.damage_min.value();
  // 18 by steps of 3, one every 5 s: six steps, then no more.
  std::vector<double> bonus;
  // Only changes are logged, each as its distance from the starting damage. Six steps of 5 s take
  // about 30 s, so the 40 s run leaves room for a seventh step to show if the cap failed.
  double last = base;
  run(b, 40, [&] {
    if (blow.damage_min.value() != last) {
      last = blow.damage_min.value();
      bonus.push_back(last - base);
    }
  });
  EXPECT_EQ(bonus, (std::vector<double>{3, 6, 9, 12, 15, 18}));
  EXPECT_EQ(blow.damage_max.value() - 37, 18);

  // A level-up resets the blow to the level's damage; the bonus goes on top once.
  h->hero->level = 9;
  h->hero->fn_level_up(h.get(), b.store.get(), false);
  // The level-up has just overwritten the damage; these ticks let the aura put its bonus back. At
  // level 9 that gives 23 + 18 = 41, and a bonus added twice would give 59.
  b.ticks(2);
  EXPECT_EQ(h->melee->attacks[0].damage_min.value(), 23 + 18);

  // Sent more than 100 away from his rally point: the bonus is gone at once.
  rally(*h, {300 - 150, 110});
  // At 48 px/s he walks about 3 px in two ticks, so he is still close to his old post. It is the
  // distance to the new rally point, 150, that ends the bonus.
  b.ticks(2);
  EXPECT_EQ(h->melee->attacks[0].damage_min.value(), 23);
}

TEST_P(Giant, TheMassiveBlowKillsOutrightWhatItWouldBringToZeroAndByChanceBelowItsMinimum) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  struct Case {
    const char* what;
    double hp;
    bool boss;
    double chance;
    uint32_t type;
  } cases[] = {
      {"would kill", 40, false, 0, DAMAGE_INSTAKILL},
      {"boss that it would kill", 40, true, 1, DAMAGE_TRUE},
      {"left below the minimum, won roll", 80, false, 1, DAMAGE_INSTAKILL},
      {"left below the minimum, lost roll", 80, false, 0, DAMAGE_TRUE},
      {"left above the minimum", 300, false, 1, DAMAGE_TRUE},
  };
  // Worked through with 50 damage and a minimum of 200: 40 would end below zero, 80 leaves 30,
  // which is under the minimum and goes to the roll, and 300 leaves 250, which never rolls. The
  // boss has chance 1, so only his flag can save him from the instant kill.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr h = giant(b, {});
    const std::string flags =
        c.boss ? "{vis = {flags = " + std::to_string(F_ENEMY + F_BLOCK + F_BOSS) + "}}" : "{}";
    EntityPtr e = creep(b, 31, flags);
    e->health->hp = c.hp;
    EntityPtr m = entity_db.create_entity("mod_giant_massivedamage");
    GiantMassive& gm = *m->get<GiantMassive>();
    // Equal bounds make the damage roll always 50.
    gm.damage_min = gm.damage_max = 50;
    gm.instakill_min_hp = 200;
    gm.instakill_chance = c.chance;
    // Source and target are set before the insertion, as the modifier finds both enemies by id
    // once it runs in the store.
    m->modifier->source_id = h->id;
    m->modifier->target_id = e->id;
    b.insert(m);
    std::vector<EntityPtr> got;
    run(b, 3 * tick(), [&] {
      for (const EntityPtr& d : damage_to(b, *e)) got.push_back(d);
    });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]->damage->damage_type, c.type);
    // An instant kill changes the record's type only; its value is still the rolled 50.
    EXPECT_EQ(got[0]->damage->value, 50);
  }
}

// The boulder flies at a far ground enemy only, with the skill's damage.
TEST_P(Giant, TheBoulderFliesAtAFarGroundEnemyWithTheSkillsDamage) {
  Battle b = battle();
  // He is built with hero() and not giant(), which would have switched the boulder off.
  EntityPtr h = hero(b, "hero_giant", {300, 110}, 10, {{"boulderthrow", 2}});
  h->ranged->attacks[0].ts = -100;  // past its 13 s cooldown
  creep(b, 11);                     // 200 px away
  // A boulder in flight is met on many ticks, so it is added only the first time. The kept
  // pointers also let its damage be read after it has left the store.
  std::vector<EntityPtr> boulders;
  run(b, 2, [&] {
    for (const EntityPtr& e : all_of(b, "giant_boulder"))
      if (std::find(boulders.begin(), boulders.end(), e) == boulders.end()) boulders.push_back(e);
  });
  ASSERT_EQ(boulders.size(), 1u) << "one per 13 s";
  EXPECT_EQ(boulders[0]->bullet->damage_min.value(), 40);
  EXPECT_EQ(boulders[0]->bullet->damage_max.value(), 60);
}

TEST_P(Giant, HeCrumblesIntoRocksUnlessEatenExplodedOrDisintegrated) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  struct Case {
    uint32_t type;
    bool rocks;
  };
  for (const Case& c : {Case{DAMAGE_PHYSICAL, true}, Case{DAMAGE_EAT, false},
                        Case{DAMAGE_HOST, false}, Case{DAMAGE_DISINTEGRATE_BOSS, false}}) {
    SCOPED_TRACE(c.type);
    Battle b = battle();
    EntityPtr h = giant(b, {});
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->target_id = h->id;
    // Far more than his 600 hit points at level 10, so one record kills him and its type alone
    // decides how he dies.
    d->damage->value = 100000;
    d->damage->damage_type = c.type;
    script_utils::queue_damage(b.store.get(), d);
    run(b, 1);
    EXPECT_EQ(count_of(b, "giant_death_remains"), c.rocks ? 1 : 0);
    // His own body is hidden exactly when the rocks take its place.
    EXPECT_EQ(h->unit->hide_after_death, c.rocks);
  }
}

}  // namespace
