// The underground enemies on the straight test road, tick by tick at both tick lengths, with
// this game's templates and animation table: the broodguard's sprint, the blazefang's blast and
// shots, the brute's pound, the myrmidon's bite, the nightscale's hiding, the darter's blink, the
// savant's portal and the snipers' spread of shots.
#include "vh2/enemies/scripts_enemies_underground.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/format.h"
#include "lib/zcore/random.h"
#include "tests/vh2/enemies/enemy_test_support.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

// Runs each enemy alone or against a few soldiers, changes its state by hand (hit points, stuns,
// blocks, counters) and watches sprites, bans and the store's queues tick by tick. New bolts and
// spawns are caught while they wait in the insert queue, and damage while it waits in the damage
// queue. The parameter is the tick length, as the scripts must behave alike at both.
class UndergroundFights : public enemy_test::FightTest {
 protected:
  static void tough(Entity& s) {
    s.health->hp_max = 100000;
    s.health->hp = 100000;
  }
  // Writes the value directly, with no damage queued, so a script notices only the changed number
  // at its next look.
  static void set_hp(Entity& e, double hp) { e.health->hp = hp; }
  // The current value can be unset; the maximum then stands for full health.
  static double hp_of(const Entity& e) { return e.health->hp.value_or(e.health->hp_max.value()); }
  // The soldier is made tough at once, so it stays a target for the whole run.
  static EntityPtr soldier_at(Battle& b, double x, double y) {
    EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, %g)}", x, y));
    tough(*s);
    return s;
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, UndergroundFights, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(UndergroundFights, TheBroodguardRunsFasterTheMoreItIsHurtAndSlowsWhenHealed) {
  Battle b = battle();
  EntityPtr g = add(b, "enemy_broodguard", "{nav_path = {ni = 5}}");
  // The speed is set by the enemy's script, so it has to run once before the first look.
  b.ticks(1);
  EXPECT_NEAR(g->motion->max_speed.value(), 38.4, 1e-6);
  set_hp(*g, g->health->hp_max.value() / 2);
  b.ticks(2);
  // The speed grows with the share of hit points lost: half lost gives a factor of 1 + 0.5 *
  // 0.78125 = 1.390625. Near death it would approach 38.4 * 1.78125 = 68.4.
  EXPECT_NEAR(g->motion->max_speed.value(), 38.4 * (1 + 0.5 * 0.78125), 0.05);  // 53.4
  // Full health must give the starting speed again, which shows that it is worked out from the
  // present hit points and not added up over time.
  set_hp(*g, g->health->hp_max.value());
  b.ticks(2);
  EXPECT_NEAR(g->motion->max_speed.value(), 38.4, 1e-6);
}

TEST_P(UndergroundFights, TheBlazefangBurstsOnceAtItsDeathNeverWhenEatenOrBarred) {
  struct Case {
    // The kind of the killing blow. The last case carries the same true damage as the first and
    // differs only by the bit that bars spawns.
    uint32_t blow;
    int blasts;
  };
  for (const Case& c :
       {Case{DAMAGE_TRUE, 1}, Case{DAMAGE_EAT, 0}, Case{DAMAGE_TRUE | DAMAGE_NO_SPAWNS, 0}}) {
    SCOPED_TRACE(c.blow);
    Battle b = battle();
    EntityPtr e = add(b, "enemy_blazefang", "{nav_path = {ni = 20}}");
    EntityPtr near = soldier_at(b, e->pos->x + 30, e->pos->y);
    // The set holds the different amounts queued against the neighbour, cut to whole numbers, so
    // the blast's 100 is found whatever else may hit it.
    std::set<int> hit_near;
    int made = 0;
    hit(b, *e, c.blow);
    run(b, 2, [&] {
      // The greatest number at one time, which shows both that a blast came and that there was
      // never a second one beside it.
      made = std::max(made, count_of(b, "blazefang_explosion"));
      for (const EntityPtr& d : b.store->damage_queue) {
        if (d->damage->target_id == near->id) hit_near.insert(static_cast<int>(d->damage->value));
      }
    });
    EXPECT_EQ(made, c.blasts);
    EXPECT_EQ(hit_near.count(100), c.blasts ? 1u : 0u);
  }
}

TEST_P(UndergroundFights, TheBlazefangsInstantKillGoesToSoldiersAboutOneVolleyInFiveNeverHeroes) {
  for (const char* target : {"test_soldier", "test_hero"}) {
    SCOPED_TRACE(target);
    Battle b = battle();
    // The choice of bolt is random; a fixed seed gives the same volleys each time the test runs.
    zcore::random_seed(11);
    EntityPtr e = add(b, "enemy_blazefang", "{nav_path = {ni = 20}}");
    e->motion->max_speed = 0;
    EntityPtr s = add(b, target, fmt::sprintf("{pos = v(%g, %g)}", e->pos->x + 80, e->pos->y));
    tough(*s);
    // As every hero does, the test hero refuses disintegration.
    if (s->vis->flags & F_HERO) s->vis->bans |= F_DISINTEGRATED;
    std::map<std::string, int> bolts;
    std::set<int> seen;
    // A bolt may wait in the queue for more than one look, so its id is remembered and it is
    // counted once under its template's name.
    run(b, 200, [&] {
      for (const EntityPtr& x : b.store->pending_inserts) {
        if (x->bullet && !seen.count(x->id)) {
          seen.insert(x->id);
          ++bolts[x->template_name];
        }
      }
      // Undone on each tick: an instant kill would otherwise end the run after a few shots, too
      // few to judge a share.
      s->health->hp = s->health->hp_max;
      s->health->dead = false;
    });
    const int normal = bolts["bolt_blazefang"], kill = bolts["bolt_blazefang_instakill"];
    // At one in five, 50 bolts have a spread of about 0.057 around the share of 0.2, so the limits
    // of 0.1 and 0.3 would say little with many fewer.
    ASSERT_GT(normal + kill, 50);
    if (std::string(target) == "test_hero") {
      EXPECT_EQ(kill, 0);
    } else {
      const double share = static_cast<double>(kill) / (normal + kill);
      EXPECT_GT(share, 0.1);
      EXPECT_LT(share, 0.3);
    }
  }
}

TEST_P(UndergroundFights, TheBrutesPoundHitsThreeTimesNeverFliersNorOnesBanningRanged) {
  Battle b = battle();
  EntityPtr brute = add(b, "enemy_brute", "{nav_path = {ni = 20}}");
  brute->motion->max_speed = 0;
  const double x = brute->pos->x, y = brute->pos->y;
  EntityPtr blocker = soldier_at(b, x + 30, y);
  // Not blocking, yet close to the blocker, so it takes the pound but not the club meant for the
  // one in front.
  EntityPtr beside = soldier_at(b, x + 34, y + 3);
  EntityPtr flier = soldier_at(b, x + 30, y - 2);
  // It stands as near as the other two, so only the flying flag can spare it.
  flier->vis->flags |= F_FLYING;
  block(*brute, *blocker);
  std::map<int, int> pounds;
  run(b, 15, [&] {
    for (const EntityPtr& d : b.store->damage_queue) {
      // Both the amount and the exact damage type must match, which keeps most of the club's blows
      // out of the count.
      if (d->damage->value >= 80 && d->damage->damage_type == DAMAGE_TRUE)
        ++pounds[*d->damage->target_id];
    }
  });
  // The club (60-120) may reach 80 too on the blocker: the soldier beside it counts the pound.
  EXPECT_EQ(pounds[beside->id], 3);
  EXPECT_EQ(pounds[flier->id], 0);

  // A blocker that bans ranged attacks never draws the pound.
  Battle b2 = battle();
  EntityPtr brute2 = add(b2, "enemy_brute", "{nav_path = {ni = 20}}");
  brute2->motion->max_speed = 0;
  EntityPtr shy = soldier_at(b2, brute2->pos->x + 30, brute2->pos->y);
  // Set before the block begins, so the brute never sees this soldier without the ban.
  shy->vis->bans |= F_RANGED;
  block(*brute2, *shy);
  bool pounded = false;
  // Here the animation is watched instead of damage, so even a pound that starts and hits nobody
  // would be noticed.
  run(b2, 15, [&] {
    const Sprite& s = brute2->render->sprites.front();
    if (std::string(s.name) == "area_attack") pounded = true;
  });
  EXPECT_FALSE(pounded);
}

TEST_P(UndergroundFights, TheMyrmidonsBiteHeals125NeverAboveItsMaximum) {
  // With 300 lost the bite gives its full 125 and leaves 175 missing; with 50 lost it is cut off
  // at the maximum.
  for (double lost : {300.0, 50.0}) {
    SCOPED_TRACE(lost);
    Battle b = battle();
    EntityPtr m = add(b, "enemy_myrmidon", "{nav_path = {ni = 20}}");
    m->motion->max_speed = 0;
    EntityPtr s = soldier_at(b, m->pos->x + 25, m->pos->y);
    block(*m, *s);
    const double max = m->health->hp_max.value();
    set_hp(*m, max - lost);
    double best = 0;
    // The bite is ready 12 s after its entrance.
    run(b, 11.5);
    // Still the same value: neither the soldier's blows nor an early bite changed it, so the rise
    // that follows is the bite's.
    EXPECT_DOUBLE_EQ(hp_of(*m), max - lost);
    // The highest value is kept, in case the hit points change again before the run ends.
    run(b, 1.5, [&] { best = std::max(best, hp_of(*m)); });
    EXPECT_DOUBLE_EQ(best, std::min(max, max - lost + 125));
  }
}

// ---- the nightscale -------------------------------------------------------------------------

TEST_P(UndergroundFights, TheNightscaleHidesOnceAtSixtyPercentForEightSeconds) {
  Battle b = battle();
  EntityPtr n = add(b, "enemy_nightscale", "{nav_path = {ni = 3}}");
  const double max = n->health->hp_max.value();
  // Just above the limit nothing may happen, while exactly 60 percent below already starts the
  // hiding.
  set_hp(*n, max * 0.61);
  b.ticks(3);
  EXPECT_EQ(n->render->sprites.front().alpha, 255);
  EXPECT_FALSE(n->vis->bans & F_BLOCK);
  set_hp(*n, max * 0.6);
  b.ticks(1);
  // The bans come at once; the alpha once the "hide" animation is over.
  EXPECT_EQ(n->vis->bans & (F_BLOCK | F_RANGED | F_BLOOD | F_TWISTER),
            F_BLOCK | F_RANGED | F_BLOOD | F_TWISTER);
  run(b, 0.6);
  EXPECT_EQ(n->render->sprites.front().alpha, 40);
  // Stunned it stands but stays hidden.
  script_utils::stun_inc(n.get());
  run(b, 1);
  EXPECT_EQ(n->render->sprites.front().alpha, 40);
  script_utils::stun_dec(n.get());
  // With the 0.6 s and the stunned second before it this makes 8.6 s, so the 8 s run on during the
  // stun and are not started again.
  run(b, 7);
  EXPECT_EQ(n->render->sprites.front().alpha, 255);
  EXPECT_FALSE(n->vis->bans & F_BLOCK);
  // Never a second time.
  set_hp(*n, max * 0.3);
  // Far below the limit, it would hide on the next tick if it could do so again.
  run(b, 1);
  EXPECT_EQ(n->render->sprites.front().alpha, 255);
  EXPECT_FALSE(n->vis->bans & F_BLOCK);
}

TEST_P(UndergroundFights, ANightscaleKilledHiddenGetsItsAlphaAndBansBackFirst) {
  Battle b = battle();
  EntityPtr n = add(b, "enemy_nightscale", "{nav_path = {ni = 3}}");
  // Taken before it hides, so the end can compare the whole set of bans and not just single bits.
  const uint32_t own = n->vis->bans;
  set_hp(*n, n->health->hp_max.value() * 0.5);
  // A second is more than the hide animation needs, so the blow below meets it fully hidden.
  run(b, 1);
  ASSERT_EQ(n->render->sprites.front().alpha, 40);
  hit(b, *n, DAMAGE_TRUE);
  b.ticks(2);
  EXPECT_EQ(n->render->sprites.front().alpha, 255);
  EXPECT_EQ(n->vis->bans, own);
}

TEST_P(UndergroundFights, NoNightscaleHidesWithin25NodesOfTheDefendPoint) {
  Battle b = battle();
  // From node 40 of the 60-node road about 20 nodes are left, fewer than the 25 it needs, though
  // its hit points are low enough to hide.
  EntityPtr n = add(b, "enemy_nightscale", "{nav_path = {ni = 40}}");
  set_hp(*n, n->health->hp_max.value() * 0.5);
  run(b, 1);
  EXPECT_EQ(n->render->sprites.front().alpha, 255);
}

// ---- the darter -----------------------------------------------------------------------------

TEST_P(UndergroundFights, TheDarterBlinksWhenHurtAfterItsFirstFourSeconds) {
  Battle b = battle();
  EntityPtr d = add(b, "enemy_darter", "{nav_path = {ni = 2}}");
  // Without a speed its node can change only by a blink, so the node number is the proof of one.
  d->motion->max_speed = 0;
  // Hurt in its first 4 s: forgotten by the next look.
  set_hp(*d, 200);
  run(b, 4.2);
  EXPECT_EQ(d->nav_path->ni, 2);
  // Hurt now: it blinks 15 to 25 nodes on.
  set_hp(*d, 150);
  b.ticks(1);
  EXPECT_EQ(d->vis->bans, F_ALL);
  EXPECT_TRUE(d->render->sprites.front().hidden);
  const int after = d->nav_path->ni;
  // It stood at node 2, and a blink of 15 to 25 nodes leads to nodes 17 to 27.
  EXPECT_GE(after, 17);
  EXPECT_LE(after, 27);
  run(b, 0.5);
  EXPECT_FALSE(d->render->sprites.front().hidden);
  EXPECT_EQ(d->vis->bans & F_BLOCK, 0u);
  // Hurt again within its cooldown: no blink now, and none when the cooldown ends.
  set_hp(*d, 100);
  // Long enough for the cooldown to end inside the run. A loss suffered during the wait must be
  // forgotten by then and not saved up for a later blink.
  run(b, 4);
  EXPECT_EQ(d->nav_path->ni, after);
}

TEST_P(UndergroundFights, ASilencedDarterNeverBlinks) {
  Battle b = battle();
  EntityPtr d = add(b, "enemy_darter", "{nav_path = {ni = 2}}");
  d->motion->max_speed = 0;
  d->enemy->can_do_magic = false;
  // The first 4 s pass before it is hurt, so that only the silence can hold the blink back.
  run(b, 4.2);
  set_hp(*d, 100);
  run(b, 1);
  EXPECT_EQ(d->nav_path->ni, 2);
}

// ---- the savant and its portal --------------------------------------------------------------

TEST_P(UndergroundFights, TheSavantsPortalBringsEnemiesOnLanes231WithNoGold) {
  Battle b = battle();
  zcore::random_seed(5);
  EntityPtr s = add(b, "enemy_savant", "{nav_path = {ni = 2}}");
  s->motion->max_speed = 0;
  // The cooldown is drawn when the savant enters, a whole number from 5 to 10, so the test reads
  // it and times its looks by it.
  const double cooldown = s->timed_attacks->list.at(0).cooldown.value();
  EXPECT_GE(cooldown, 5);
  EXPECT_LE(cooldown, 10);
  EXPECT_EQ(cooldown, std::round(cooldown));
  // Stops just short of the cooldown to show that the portal does not open early; the next second
  // covers the cast.
  run(b, cooldown - 0.2);
  EXPECT_EQ(count_of(b, "savant_portal"), 0);
  run(b, 1);
  ASSERT_EQ(count_of(b, "savant_portal"), 1);
  std::vector<int> lanes;
  std::set<int> seen;
  run(b, 4, [&] {
    for (const EntityPtr& e : b.store->pending_inserts) {
      // The savant itself is left out, and each spawn counts once even if it is seen waiting
      // twice.
      if (e->enemy && e.get() != s.get() && !seen.count(e->id)) {
        seen.insert(e->id);
        lanes.push_back(e->nav_path->spi);
        EXPECT_EQ(e->enemy->gold, 0);
      }
    }
  });
  // Checked first because the next step takes three elements from the list.
  ASSERT_GE(lanes.size(), 3u);
  EXPECT_EQ(std::vector<int>(lanes.begin(), lanes.begin() + 3), (std::vector<int>{2, 3, 1}));
}

TEST_P(UndergroundFights, BlockingTheSavantClosesItsPortalAStunDoesNot) {
  Battle b = battle();
  EntityPtr s = add(b, "enemy_savant", "{nav_path = {ni = 2}}");
  s->motion->max_speed = 0;
  // One second past its own cooldown, whatever was drawn, so that the portal is open.
  run(b, s->timed_attacks->list.at(0).cooldown.value() + 1);
  EntityPtr portal = battle_test::first_of(b, "savant_portal");
  ASSERT_TRUE(portal);
  // The portal must stay open for a full second of this. The stun is taken back before the block,
  // so the two causes are tested apart.
  script_utils::stun_inc(s.get());
  run(b, 1);
  EXPECT_FALSE(portal->get<Portal>()->finished);
  script_utils::stun_dec(s.get());
  EntityPtr soldier = soldier_at(b, s->pos->x + 22, s->pos->y);
  block(*s, *soldier);
  // The portal is marked as finished within two ticks, while its removal takes longer and is
  // looked for a second later.
  b.ticks(2);
  EXPECT_TRUE(portal->get<Portal>()->finished);
  run(b, 1);
  EXPECT_FALSE(b.has(portal));
}

// ---- the sniper -----------------------------------------------------------------------------

TEST_P(UndergroundFights, EachSnipersReachLiesBetween350And550) {
  Battle b = battle();
  zcore::random_seed(3);
  std::set<double> reaches;
  for (int i = 0; i < 40; ++i) {
    EntityPtr s = add(b, "enemy_sniper", "{nav_path = {ni = 5}}");
    // The reach is already drawn when the sniper has entered, and it is written into its own
    // attack.
    const double r = *s->ranged->attacks.at(0).max_range;
    EXPECT_GE(r, 350);
    EXPECT_LE(r, 550);
    reaches.insert(r);
  }
  // Forty draws must give many different values; a fixed reach inside the limits would pass the
  // checks above.
  EXPECT_GT(reaches.size(), 10u);
}

TEST_P(UndergroundFights, TwoSnipersShootTwoSoldiersApartAndOneSoldierTogether) {
  for (int soldiers : {2, 1}) {
    SCOPED_TRACE(soldiers);
    Battle b = battle();
    std::vector<EntityPtr> snipers;
    for (int i = 0; i < 2; ++i) {
      // The snipers stand at nodes 5 and 15, so the first is the one further left, which telling
      // the bolts apart relies on.
      snipers.push_back(add(b, "enemy_sniper", fmt::sprintf("{nav_path = {ni = %d}}", 5 + 10 * i)));
      snipers.back()->motion->max_speed = 0;
    }
    std::vector<EntityPtr> targets;
    // With two soldiers they stand only 10 apart, so both snipers can reach either one and the
    // choice is not made by distance alone.
    for (int i = 0; i < soldiers; ++i) targets.push_back(soldier_at(b, 300, 140 + 10 * i));
    // A bolt leaves from its sniper's gun: the nearer sniper's bolts start left of the other's.
    std::map<int, std::set<int>> shot;  // sniper -> soldiers
    std::set<int> seen;
    run(b, 6, [&] {
      for (const EntityPtr& x : b.store->pending_inserts) {
        if (x->template_name == "bolt_sniper" && !seen.count(x->id)) {
          seen.insert(x->id);
          const double mid = (snipers[0]->pos->x + snipers[1]->pos->x) / 2;
          const int from = x->bullet->from->x < mid ? snipers[0]->id : snipers[1]->id;
          shot[from].insert(*x->bullet->target_id);
        }
      }
    });
    // Both must have fired: a sniper without a bolt has no entry, and its set would be empty when
    // its first element is read.
    ASSERT_EQ(shot.size(), 2u);
    const std::set<int> a = shot[snipers[0]->id], c = shot[snipers[1]->id];
    if (soldiers == 2) {
      // One soldier each over the whole run: a sniper keeps to its target between shots and does
      // not change to the other's.
      EXPECT_EQ(a.size(), 1u);
      EXPECT_EQ(c.size(), 1u);
      EXPECT_NE(*a.begin(), *c.begin());
    } else {
      EXPECT_EQ(a, c);
    }
  }
}

}  // namespace

namespace {

TEST_P(UndergroundFights, AFullPortalGroupHoldsTheSavantsCastAndTheOpenPortalsSpawns) {
  Battle b = battle();
  // The counter is written by hand, so the group is full without 25 living enemies in the battle.
  b.store->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["savant_portals"] = 25;
  EntityPtr s = add(b, "enemy_savant", "{nav_path = {ni = 2}}");
  s->motion->max_speed = 0;
  // Longer than the longest cooldown of 10 s, so it is the full group that holds the cast back.
  run(b, 11);
  EXPECT_EQ(count_of(b, "savant_portal"), 0);
  // Room again: the portal opens, and spawns nothing while the group is full once more.
  b.store->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["savant_portals"] = 0;
  // The cast has long been due, so it starts as soon as there is room and the portal stands within
  // 1.5 s.
  run(b, 1.5);
  ASSERT_EQ(count_of(b, "savant_portal"), 1);
  b.store->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["savant_portals"] = 25;
  int spawned = 0;
  run(b, 3, [&] {
    for (const EntityPtr& e : b.store->pending_inserts) {
      // Only entities that belong to a count group are counted, which leaves out effects and other
      // things the portal may insert.
      if (e->count_group) ++spawned;
    }
  });
  EXPECT_EQ(spawned, 0);
}

TEST_P(UndergroundFights, TheQuetzalLaysAtMostEightEggsApartAndItsRazorwingsKeepTheirGold) {
  Battle b = battle();
  EntityPtr q = add(b, "enemy_quetzal", "{nav_path = {ni = 2, spi = 3}}");
  q->motion->max_speed = 2;  // it stays on the road while it lays
  std::vector<double> laid;
  std::set<int> seen;
  // Eight eggs 1.5 s apart take a little over 12 s, and a ninth would come at about 13.5 s, so 16
  // s are enough to show the limit.
  run(b, 16, [&] {
    for (const EntityPtr& e : b.store->pending_inserts) {
      if (e->template_name == "quetzal_egg" && !seen.count(e->id)) {
        seen.insert(e->id);
        laid.push_back(b.store->tick_ts);
        // The egg takes over the quetzal's lane, and the razorwings that hatch from it are checked
        // for the same lane further down.
        EXPECT_EQ(e->spawner->spi, std::optional<int>(3));
      }
    }
  });
  ASSERT_EQ(laid.size(), 8u);
  EXPECT_GT(laid[0], 1.5);
  // The tiny allowance is for rounding in the sums of tick lengths.
  for (size_t i = 1; i < laid.size(); ++i) EXPECT_GT(laid[i] - laid[i - 1], 1.5 - 1e-9);
  const std::vector<EntityPtr> wings = all_of(b, "enemy_razorwing");
  // With no razorwing the loop below would check nothing and still pass.
  ASSERT_FALSE(wings.empty());
  for (const EntityPtr& w : wings) {
    EXPECT_EQ(w->enemy->gold, 10);
    EXPECT_EQ(w->nav_path->spi, 3);
  }
}

TEST_P(UndergroundFights, AStunnedSniperShootsOnceItsCooldownIsOverADyingOneClearsItsMark) {
  Battle b = battle();
  EntityPtr s = add(b, "enemy_sniper", "{nav_path = {ni = 5}}");
  s->motion->max_speed = 0;
  EntityPtr target = soldier_at(b, 300, 140);
  // Aiming (its start animation is over after 0.33 s), then stunned before the 2 s are out.
  run(b, 1);
  // The mark is a component on the target that names the sniper aiming at it, and it is there
  // before the first shot.
  ASSERT_TRUE(target->get<SniperMark>());
  EXPECT_EQ(target->get<SniperMark>()->sniper_id, std::optional<int>(s->id));
  script_utils::stun_inc(s.get());
  int bolts = 0;
  // This brings the time to 2.6 s, past the 2 s cooldown, with the sniper stunned all the while; a
  // stun does not stop the shot.
  run(b, 1.6, [&] {
    for (const EntityPtr& x : b.store->pending_inserts) {
      if (x->template_name == "bolt_sniper") ++bolts;
    }
  });
  EXPECT_GE(bolts, 1);
  script_utils::stun_dec(s.get());
  // Killed while it waits for its next shot: its mark goes, its end animation plays first.
  run(b, 0.8);
  hit(b, *s, DAMAGE_TRUE);
  bool ended = false;
  run(b, 1, [&] {
    // Only the start of the name is compared, so any ending after it is accepted.
    if (std::string(s->render->sprites.front().name).rfind("ranged_end", 0) == 0) ended = true;
  });
  EXPECT_TRUE(ended);
  // The component stays on the soldier; only the sniper's id in it is emptied, which frees the
  // soldier for another sniper.
  EXPECT_FALSE(target->get<SniperMark>()->sniper_id);
}

}  // namespace

namespace {

// On a road that goes on into another (the defend point far beyond its end node), the blink
// stops 15 nodes short of the end node: 20 nodes before it the darter moves 5, 16 before it 1,
// and 15 or fewer before it it does not blink.
TEST_P(UndergroundFights, ADartersBlinkStopsFifteenNodesShortOfItsPathsEnd) {
  struct Case {
    // The first number is how many nodes before the end node the darter stands, the second how
    // many it may move.
    int before_end, moved;
  };
  for (const Case& c : {Case{20, 5}, Case{16, 1}, Case{15, 0}}) {
    SCOPED_TRACE(c.before_end);
    // Path 1 goes on into path 2, so the enemy's way does not end at the end node of path 1, and
    // the limit tested here is that of the path itself.
    battle_test::load_paths(
        {battle_test::straight_path(0, 100, 60), battle_test::straight_path(600, 100, 80)},
        zcore::Value::map({{1, 2}}));
    Battle b = battle();
    const int end = path_db.get_end_node(1);
    const int start = end - c.before_end;
    EntityPtr d = add(b, "enemy_darter", fmt::sprintf("{nav_path = {ni = %d}}", start));
    d->motion->max_speed = 0;
    run(b, 4.2);
    set_hp(*d, 100);
    run(b, 0.5);
    // The least blink of 15 nodes is cut short too: 20 before the end leaves 5 nodes to move and
    // 16 leaves 1. At 15 nothing is left, so it stays where it is.
    EXPECT_EQ(d->nav_path->ni - start, c.moved);
  }
}

}  // namespace
