// The sea and halloween enemies fighting on the straight test road, tick by tick at both tick
// lengths, with this game's templates and animation table: the nets, the redspine's harpoons on
// land only, the bluegale's ray and storm, the shark's landing, the blacksurge's curse and its
// hiding, the ghost, the phantom warrior's aura and the headless horseman with its spawner aura.
#include "vh2/enemies/scripts_enemies_sea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/format.h"
#include "lib/zcore/random.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "vh2/enemies/scripts_enemies_halloween.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

// Puts one enemy and its targets at known positions on the road, runs the battle for a number of
// seconds and lets a callback note what it sees on the way. The parameter is the tick length, so
// each expectation has to hold at 30 and at 60 ticks a second. That is why times are compared with
// a margin of a few ticks.
class SeaFights : public enemy_test::FightTest {
 protected:
  // The tower is bare data: a position and empty tower, vis and ui components, with no attacks of
  // its own, so that what happens to it comes from the enemy under test.
  void SetUp() override {
    FightTest::SetUp();
    battle_test::register_template("test_tower", R"({
      pos = v(0, 100), tower = {}, vis = {}, ui = {}})");
  }
  // Both values are raised, as hp alone would stand above the maximum. The soldier then outlives
  // the whole run and stays a target.
  static void tough(Entity& s) {
    s.health->hp_max = 100000;
    s.health->hp = 100000;
  }
  // Counts the entities of a template that enter the battle while it runs.
  static int made(Battle& b, const std::string& tpl, double seconds) {
    // Ids are gathered rather than counted at the end: an entity seen on many ticks counts once,
    // and one that has left again still counts. One that is already there when the call starts is
    // counted too.
    std::set<int> seen;
    run(b, seconds, [&] {
      for (const EntityPtr& e : all_of(b, tpl)) seen.insert(e->id);
    });
    return static_cast<int>(seen.size());
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, SeaFights, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(SeaFights, ANetterStrikesOnlyAtSoldiersThatBanNetsOrStuns) {
  struct Case {
    // A deviltide has no case with the stun ban; for the greenfin either ban alone is enough to
    // keep the net back.
    const char* enemy;
    uint32_t bans;
    bool netted;
  };
  for (const Case& c : {Case{"enemy_greenfin", 0, true}, Case{"enemy_greenfin", F_NET, false},
                        Case{"enemy_greenfin", F_STUN, false}, Case{"enemy_deviltide", 0, true},
                        Case{"enemy_deviltide", F_NET, false}}) {
    SCOPED_TRACE(fmt::sprintf("%s bans %u", c.enemy, c.bans));
    Battle b = battle();
    EntityPtr g = add(b, c.enemy, "{nav_path = {ni = 10}}");
    EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", g->pos->x + 18));
    tough(*s);
    // Added to the soldier's own bans, not put in their place, and before the block begins, so no
    // net can be chosen earlier.
    s->vis->bans |= c.bans;
    block(*g, *s);
    // The net is ready 8 s after its entrance; blows come meanwhile.
    double struck = 0;
    int nets = 0;
    // The 8 s wait and 0.7 s for the throw. The greatest number of nets at one time is kept, so a
    // net that is gone by the end still counts.
    run(b, 8.7, [&] {
      for (const EntityPtr& d : damage_to(b, *s)) struck += d->damage->value;
      nets = std::max(nets, count_of(b, "mod_greenfin_net"));
    });
    EXPECT_EQ(nets > 0, c.netted);
    // Without this a case with no net would also pass when the enemy just stood idle.
    if (!c.netted) {
      EXPECT_GT(struck, 0) << "its blow instead";
    }
  }
}

TEST_P(SeaFights, ANetHoldsAHeroOneSecondAndAnyOtherSoldierSix) {
  for (const char* who : {"test_hero", "test_soldier"}) {
    SCOPED_TRACE(who);
    Battle b = battle();
    EntityPtr g = add(b, "enemy_greenfin", "{nav_path = {ni = 10}}");
    const bool hero = std::string(who) == "test_hero";
    // A hero gets an empty hero component through its data, on top of its template.
    EntityPtr s = add(
        b, who, fmt::sprintf("{pos = v(%g, 100)%s}", g->pos->x + 18, hero ? ", hero = {}" : ""));
    tough(*s);
    block(*g, *s);
    double stunned = 0;
    // The net is ready at 8 s, holds at most 6 s and closes in 0.33 s, which ends at about 14.4 s,
    // inside the 15 s. Each tick that finds the soldier stunned adds its own length.
    run(b, 15, [&] {
      if (utils::is_stunned(s.get())) stunned += tick();
    });
    // The hold, then the net's closing animation (0.33 s).
    const double expected = std::string(who) == "test_hero" ? 1 : 6;
    // A hero may be held from 0.95 to 1.45 s, a soldier from 5.95 to 6.45 s: the closing animation
    // and a few ticks fit in the upper margin.
    EXPECT_GE(stunned, expected - 0.05);
    EXPECT_LE(stunned, expected + 0.45);
  }
}

TEST_P(SeaFights, TheRedspineThrowsEveryThreeSecondsOnLandAndNeverWhileSwimming) {
  for (bool water : {false, true}) {
    SCOPED_TRACE(water ? "in water" : "on land");
    Battle b = battle();
    if (water) battle_test::fill_cells(1, 64, 1, 32, TERRAIN_WATER);
    EntityPtr r = add(b, "enemy_redspine", "{nav_path = {ni = 10}}");
    // Held in place, so that the soldier stays exactly 100 away and the distance alone decides
    // about a throw.
    r->motion->max_speed = 0;
    EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", r->pos->x + 100));
    tough(*s);
    // Ready 3 s after its entrance, then every 3 s.
    EXPECT_EQ(made(b, "harpoon_redspine", 9.5), water ? 0 : 3);
  }
  // Out of reach on either side: nothing.
  for (double d : {30.0, 140.0}) {
    Battle b = battle();
    EntityPtr r = add(b, "enemy_redspine", "{nav_path = {ni = 10}}");
    r->motion->max_speed = 0;
    EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", r->pos->x + d));
    // The run goes past the first ready time of 3 s, so a throw would have been seen if 30 or 140
    // were within reach.
    EXPECT_EQ(made(b, "harpoon_redspine", 4), 0) << d;
  }
}

TEST_P(SeaFights, TheBluegaleHaltsAndRaysASoldierInReachAgainAndAgain) {
  Battle b = battle();
  EntityPtr g = add(b, "enemy_bluegale", "{nav_path = {ni = 10}}");
  EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", g->pos->x + 100));
  tough(*s);
  // Its speed is left as it is here, so a standstill is the bluegale's own halt and not the test's
  // doing.
  const double x = g->pos->x;
  // A shot every 0.6 s or so (its animation), never a step meanwhile.
  EXPECT_GE(made(b, "ray_bluegale", 4), 4);
  EXPECT_NEAR(g->pos->x, x, 1e-6);
}

// The storm needs a node 15 to 30 ahead with 40 more to the road's end: the road of 60 nodes
// never has one from node 10, a road of 120 always has one from node 5.
TEST_P(SeaFights, TheBluegaleCastsItsStormOnlyOnLandAbleToDoMagicAndWithRoomAhead) {
  // Each case after the first changes a single condition of the one that does bring a storm, so
  // its absence has one cause.
  struct Case {
    const char* what;
    int nodes;
    bool water, silenced, storm;
  };
  for (const Case& c :
       {Case{"room ahead", 120, false, false, true}, Case{"near the end", 60, false, false, false},
        Case{"swimming", 120, true, false, false}, Case{"silenced", 120, false, true, false}}) {
    SCOPED_TRACE(c.what);
    // The road's length decides the matter. From node 10 of 60 the nearest spot is node 25 with 35
    // nodes left, fewer than 40; from node 5 of 120 the farthest is node 35 with 85 left.
    battle_test::load_paths({battle_test::straight_path(0, 100, c.nodes)});
    // Land is filled in as well, so that the silenced case, which follows the swimming one, does
    // not depend on what that one put in the cells.
    battle_test::fill_cells(1, 64, 1, 32, c.water ? TERRAIN_WATER : TERRAIN_LAND);
    Battle b = battle();
    // A fixed seed makes random choices the same on each run.
    zcore::random_seed(3);
    EntityPtr g = add(b, "enemy_bluegale",
                      c.nodes == 120 ? "{nav_path = {ni = 5}}" : "{nav_path = {ni = 10}}");
    g->motion->max_speed = 0;
    if (c.silenced) g->enemy->can_do_magic = false;
    // Six seconds hold one cast at a pace of one every 5 s; a second would come at about 10 s.
    const int storms = made(b, "bluegale_clouds_aura", 6);
    EXPECT_EQ(storms > 0, c.storm);
    if (c.storm) {
      EXPECT_EQ(storms, 1) << "one every 5 s";
    }
  }
}

TEST_P(SeaFights, ASharkLandsItsDeviltideElevenNodesOnWithItsOwnHitPoints) {
  // Water up to x = 320 (cell 20), land beyond.
  battle_test::fill_cells(1, 20, 1, 32, TERRAIN_WATER);
  Battle b = battle();
  EntityPtr shark = add(b, "enemy_deviltide_shark", "{nav_path = {ni = 2}}");
  // Changed after its entrance, so a rider with 321 hit points must have taken the shark's current
  // ones and not a maximum.
  shark->health->hp = 321;
  const Stats info = scripts::enemy_deviltide_shark::get_info(shark.get());
  EXPECT_EQ(info.damage_min, std::optional<double>(10));
  EXPECT_EQ(info.damage_max, std::optional<double>(20));
  EntityPtr rider;
  int shark_ni = 0, rider_ni = 0;
  double rider_hp = 0, immune_seen = 0;
  run(b, 12, [&] {
    // Once the rider is found nothing here is written any more, so both node numbers come from the
    // same tick and can be compared, and the immune time stops at the release.
    if (!rider) {
      shark_ni = shark->nav_path->ni;
      if (shark->health->immune_to == DAMAGE_ALL) immune_seen += tick();
      rider = battle_test::first_of(b, "enemy_deviltide");
      if (rider) {
        rider_ni = rider->nav_path->ni;
        rider_hp = rider->health->hp.value_or(0);
      }
    }
  });
  // The values below keep their zeros when no rider came, so the test stops here instead of
  // comparing them.
  ASSERT_TRUE(rider);
  EXPECT_EQ(rider_ni, shark_ni + 11);
  EXPECT_EQ(rider_hp, 321);
  EXPECT_NEAR(immune_seen, 0.8, 0.1) << "untouchable from the deploy to the release";
  EXPECT_FALSE(b.has(shark)) << "gone once its deploy ended";
}

TEST_P(SeaFights, ASharkInWaterToTheEndNeverDeploys) {
  battle_test::fill_cells(1, 64, 1, 32, TERRAIN_WATER);
  Battle b = battle();
  EntityPtr shark = add(b, "enemy_deviltide_shark", "{nav_path = {ni = 30}}");
  EXPECT_EQ(made(b, "enemy_deviltide", 8), 0);
  // Being past node 50 shows that it swam on along the road, and did not merely stop somewhere
  // without deploying.
  EXPECT_GT(shark->nav_path->ni, 50);
}

TEST_P(SeaFights, ABlacksurgeCursesTwoOfThreeTowersInReachAndNoneThatAreBlocked) {
  struct Case {
    const char* what;
    // The first this many of the three towers stay open to the curse and the others are blocked;
    // the last field is how many different towers must be cursed.
    int eligible;
    bool water, silenced;
    int cursed;
  };
  for (const Case& c :
       {Case{"three in reach", 3, false, false, 2}, Case{"one in reach", 1, false, false, 1},
        Case{"all blocked", 0, false, false, 0}, Case{"swimming", 3, true, false, 0},
        Case{"silenced", 3, false, true, 0}}) {
    SCOPED_TRACE(c.what);
    if (c.water) battle_test::fill_cells(1, 64, 1, 32, TERRAIN_WATER);
    Battle b = battle();
    EntityPtr bs = add(b, "enemy_blacksurge", "{nav_path = {ni = 20}}");
    bs->motion->max_speed = 0;
    if (c.silenced) bs->enemy->can_do_magic = false;
    std::vector<EntityPtr> towers;
    for (int i = 0; i < 3; ++i) {
      // The towers stand at -60, 0 and +60 along the road and 50 to its side, so the outer ones
      // are about 78 away from the blacksurge.
      EntityPtr t =
          add(b, "test_tower", fmt::sprintf("{pos = v(%g, %g)}", bs->pos->x - 60 + 60 * i, 150.0));
      if (i >= c.eligible) t->tower->blocked = true;
      towers.push_back(t);
    }
    // Out of reach, and not able to be modified: never cursed.
    EntityPtr far = add(b, "test_tower", fmt::sprintf("{pos = v(%g, 100)}", bs->pos->x + 260));
    // At 10 away this is the nearest tower of all, so only its can_be_mod flag can keep it from
    // being chosen.
    EntityPtr proof = add(b, "test_tower", fmt::sprintf("{pos = v(%g, 100)}", bs->pos->x + 10));
    proof->tower->can_be_mod = false;
    std::set<int> cursed;
    // One curse fits: it starts at 5 s, lands 26 frames at 30 a second later, at about 5.87 s, and
    // the next would not start before 10 s. The set counts a tower once, however long its modifier
    // stays.
    run(b, 6.5, [&] {
      for (const EntityPtr& m : all_of(b, "mod_blacksurge")) cursed.insert(*m->modifier->target_id);
    });
    EXPECT_EQ(static_cast<int>(cursed.size()), c.cursed);
    EXPECT_FALSE(cursed.count(far->id));
    EXPECT_FALSE(cursed.count(proof->id));
  }
}

TEST_P(SeaFights, AStunDuringTheWindUpDropsTheCurseUntilFiveSecondsAfterItBegan) {
  Battle b = battle();
  EntityPtr bs = add(b, "enemy_blacksurge", "{nav_path = {ni = 20}}");
  bs->motion->max_speed = 0;
  EntityPtr t = add(b, "test_tower", fmt::sprintf("{pos = v(%g, 120)}", bs->pos->x));
  // The curse starts once 5 s have passed; a stun 0.3 s into it drops it.
  double began = -1;
  // Stops between the start of the curse at about 5 s and the moment it would land at about 5.87
  // s. Only the first tick that shows the animation is kept.
  run(b, 5.5, [&] {
    if (began < 0 && bs->render->sprites[0].name == "curse") began = b.store->tick_ts;
  });
  ASSERT_GE(began, 0);
  EXPECT_EQ(count_of(b, "mod_blacksurge"), 0);
  run(b, began + 0.3 - b.store->tick_ts);
  // The stun is a real net made by hand. Its target and duration are set before it is inserted, so
  // that it starts with them.
  EntityPtr net = battle_test::make("mod_greenfin_net");
  net->modifier->target_id = bs->id;
  net->modifier->duration = 1;
  b.insert(net);
  // Long enough for the curse to have landed if the stun had not dropped it, and for the 1 s stun
  // to be over.
  run(b, 1.5);
  EXPECT_EQ(count_of(b, "mod_blacksurge"), 0);
  double cursed_at = -1;
  run(b, 5, [&] {
    if (cursed_at < 0 && count_of(b, "mod_blacksurge") > 0) cursed_at = b.store->tick_ts;
  });
  ASSERT_GE(cursed_at, 0);
  // The dropped cast still uses up its cooldown: the next may begin 5 s after the first one began
  // and needs 26 frames at 30 a second to land, so no tower is cursed before 5.87 s from that
  // start.
  EXPECT_GE(cursed_at - began, 5 + 26.0 / 30 - 1e-6);
  (void)t;
}

TEST_P(SeaFights, AHurtBlacksurgeHidesUntouchableRegainingTwentyAtATimeInItsFirstThreeSeconds) {
  Battle b = battle();
  EntityPtr bs = add(b, "enemy_blacksurge", "{nav_path = {ni = 5}}");
  const double hp_max = bs->health->hp_max.value();
  bs->health->hp = hp_max * 0.3;
  bool hidden = false;
  uint32_t immune = 0, bans = 0;
  double most = 0;
  run(b, 4, [&] {
    // The sprite's prefix tells that it is hidden. Immunity and bans are taken on those ticks, and
    // the last ones seen are kept.
    if (bs->render->sprites[0].prefix == std::optional<std::string>("enemy_blacksurge_hidden")) {
      hidden = true;
      immune = bs->health->immune_to;
      bans = bs->vis->bans;
    }
    most = std::max(most, *bs->health->hp);
  });
  ASSERT_TRUE(hidden);
  // The immunity leaves these two bits out, so instant kills and being eaten still reach it while
  // it hides.
  EXPECT_EQ(immune & (DAMAGE_INSTAKILL | DAMAGE_EAT), 0u);
  EXPECT_TRUE(immune & DAMAGE_PHYSICAL);
  EXPECT_TRUE(bans & F_BLOCK);
  EXPECT_TRUE(bans & F_STUN);
  // 3 s of gains, one each time more than 0.1 s has passed since the last: whole steps of 20.
  const double gained = most - hp_max * 0.3;
  // More than 0.1 s is four ticks at 30 a second (0.133 s, about 22 gains) and seven at 60 (0.117
  // s, about 25). Rounding can let exactly 0.1 s through, which gives up to 30 gains, hence the
  // wide range.
  EXPECT_GT(gained, 20 * 20);
  EXPECT_LE(gained, 20 * 31);
  EXPECT_NEAR(std::fmod(gained, 20), 0, 1e-6);
  // Its last 20 nodes: it never hides there.
  Battle near = battle();
  EntityPtr late = add(near, "enemy_blacksurge", "{nav_path = {ni = 41}}");
  late->health->hp = late->health->hp_max.value() * 0.3;
  // Kept at node 41, so it stays inside those last nodes for the whole run.
  late->motion->max_speed = 0;
  bool ever = false;
  run(near, 2, [&] {
    ever = ever ||
           late->render->sprites[0].prefix == std::optional<std::string>("enemy_blacksurge_hidden");
  });
  EXPECT_FALSE(ever);
}

// ---- the halloween enemies ------------------------------------------------------------------

TEST_P(SeaFights, AGhostIsNeitherBlockedNorStunnedNorHurtByBladesOrBombs) {
  Battle b = battle();
  EntityPtr g = add(b, "enemy_ghost", "{nav_path = {ni = 10}}");
  EXPECT_TRUE(g->vis->bans & F_BLOCK);
  EXPECT_TRUE(g->vis->bans & F_STUN);
  const double hp = *g->health->hp;
  hit(b, *g, DAMAGE_PHYSICAL, 50);
  hit(b, *g, DAMAGE_EXPLOSION, 50);
  // Queued damage needs a tick to be applied, so the hit points are read only after two.
  b.ticks(2);
  EXPECT_EQ(*g->health->hp, hp);
  // The counterpart: a hit of a kind it does not resist goes through the same helper and does
  // hurt, so the unchanged hit points above are not due to hits that never arrive.
  hit(b, *g, DAMAGE_MAGICAL, 30);
  b.ticks(2);
  EXPECT_LT(*g->health->hp, hp);
}

TEST_P(SeaFights, ThePhantomsAuraCostsSoldiersThreeAndHeroesOneEveryTenthOfASecond) {
  Battle b = battle();
  EntityPtr p = add(b, "enemy_phantom_warrior", "{nav_path = {ni = 10}}");
  p->motion->max_speed = 0;
  EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", p->pos->x + 100));
  EntityPtr h = add(b, "test_hero", fmt::sprintf("{pos = v(%g, 100)}", p->pos->x - 100));
  // A soldier of a template the aura spares.
  EntityPtr bone = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", p->pos->x + 50));
  // Renamed after its entrance, it is still a test soldier in everything else, so the aura must be
  // going by the template's name. It stands nearer than the soldier that is hurt.
  bone->template_name = "soldier_skeleton";
  EntityPtr far = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", p->pos->x + 140));
  for (Entity* e : {s.get(), h.get(), bone.get(), far.get()}) tough(*e);
  std::map<int, double> lost;
  // The queued damage is summed, not the loss of hit points, so armor or healing cannot blur the
  // numbers. An entity that is never hit reads as 0 from the map.
  run(b, 1, [&] {
    for (const EntityPtr& d : b.store->damage_queue)
      lost[*d->damage->target_id] += d->damage->value;
  });
  // The margin is one cycle, as the second may begin or end in the middle of one.
  EXPECT_NEAR(lost[s->id], 30, 3.01) << "3 a cycle, ten cycles a second";
  EXPECT_NEAR(lost[h->id], 10, 1.01);
  EXPECT_EQ(lost[bone->id], 0);
  EXPECT_EQ(lost[far->id], 0);
  EXPECT_EQ(lost[p->id], 0);
  EXPECT_TRUE(p->get<PhantomWarrior>()->aura_applied);
  // Silenced: nobody.
  p->enemy->can_do_magic = false;
  lost.clear();
  // Half a second would be five cycles, or 15 damage to the soldier, if the aura still worked.
  run(b, 0.5, [&] {
    for (const EntityPtr& d : b.store->damage_queue)
      lost[*d->damage->target_id] += d->damage->value;
  });
  EXPECT_EQ(lost[s->id], 0);
}

// Adds a helper that brings in a horseman in the order it needs: spawn data and first animation
// before it is inserted, its waypoint once it has a place on the road. The tests differ in the
// spawn data they hand over as text.
class HorsemanFights : public SeaFights {
 protected:
  // A horseman as the points spawner makes one: its waypoint ahead, rising first.
  EntityPtr horseman(Battle& b, const std::string& data) {
    // Made without being inserted, because its scripts must find the spawn data already there when
    // it enters.
    EntityPtr e = battle_test::make("enemy_headless_horseman", "{nav_path = {ni = 10}}");
    e->get<HeadlessHorseman>()->custom_spawn_data =
        zcore::read_data_text(data, "horseman spawn data").value();
    e->render->sprites[0].name = "raise";
    b.insert(e);
    // The waypoint is counted from its position, so one tick passes first; it then lies 20 ahead.
    b.ticks(1);
    e->motion->forced_waypoint = Point{e->pos->x + 20, e->pos->y};
    return e;
  }
};
// GoogleTest takes a derived fixture as a suite of its own; without this line its tests would not
// run.
INSTANTIATE_TEST_SUITE_P(BothTicks, HorsemanFights, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(HorsemanFights, ItRisesUntargetableThrowsEveryFourSecondsAndPaysTwoHundredKilled) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr e = horseman(b, "{lifespan = 60}");
  EXPECT_EQ(e->vis->bans, F_ALL) << "rising";
  run(b, 1.5);
  EXPECT_NE(e->vis->bans, F_ALL) << "at its spot";
  // Added only after the rise, so that the 100 is measured from the spot where the horseman stays.
  EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", e->pos->x + 100));
  tough(*s);
  // Throws 4 s apart give two in 8.2 s; a third would need about 12 s.
  EXPECT_EQ(made(b, "headless_horseman_pumpkin", 8.2), 2);
  const int gold = b.store->player_gold;
  run(b, 0.1);
  // Its bans are lifted so that none of them can turn the killing blow away.
  e->vis->bans = 0;
  hit(b, *e, DAMAGE_TRUE);
  b.ticks(3);
  EXPECT_EQ(b.store->player_gold - gold, 200);
  EXPECT_EQ(count_of(b, "fx_coin_jump"), 3);
}

TEST_P(HorsemanFights, ItSinksAtItsLifespansEndWithoutPaying) {
  Battle b = battle();
  EntityPtr e = horseman(b, "{lifespan = 5}");
  const int gold = b.store->player_gold;
  run(b, 4.5);
  EXPECT_TRUE(b.has(e));
  // Leaves about 1.5 s after the lifespan for it to sink and be removed.
  run(b, 2);
  EXPECT_FALSE(b.has(e));
  EXPECT_EQ(b.store->player_gold, gold);
}

TEST_P(HorsemanFights, ItsAuraRaisesTheListOnItsPathsInTurnEveryTenSecondsPayingNothing) {
  std::vector<zcore::Value> roads;
  // Four parallel roads 60 apart. Paths are numbered from 1, so k = 1 makes path 2 at y = 160 and
  // k = 3 makes path 4 at y = 280.
  for (int k = 0; k < 4; ++k) roads.push_back(battle_test::straight_path(0, 100 + 60 * k, 60));
  battle_test::load_paths(roads);
  Battle b = battle();
  EntityPtr e = horseman(
      b, R"({lifespan = 60, s_delay = 1, s_paths = {2, 4}, s_list = {{4, "enemy_ghoul"}}})");
  std::map<int, std::vector<double>> raised;  // path -> times
  // Covers three rises: path 2 at about 2 s, path 4 at about 12 s and path 2 again at about 22 s,
  // four ghouls each time. That makes eight on path 2 and four on path 4.
  run(b, 23.2, [&] {
    for (const EntityPtr& z : all_of(b, "enemy_ghoul")) {
      // Marked once counted: the first ghouls leave at the road's end before the last rise.
      if (z->name) continue;
      z->name = "counted";
      raised[z->nav_path->pi].push_back(b.store->tick_ts);
      EXPECT_EQ(z->enemy->gold, 0);
    }
  });
  ASSERT_EQ(raised[2].size(), 8u);
  ASSERT_EQ(raised[4].size(), 4u);
  for (double t : raised[4]) {
    EXPECT_GE(t, 12 - 0.1);
    EXPECT_LE(t, 13 + 0.1);
  }
  // The fifth ghoul on path 2 is the first of the third rise, so the turn came back to path 2 only
  // after path 4 had its own.
  EXPECT_GE(raised[2][4], 22 - 0.1);
  EXPECT_TRUE(raised[1].empty() && raised[3].empty());
  (void)e;
}

TEST_P(HorsemanFights, WithoutSpawnDataItsAuraRemovesItself) {
  Battle b = battle();
  horseman(b, "{}");
  run(b, 3);
  EXPECT_EQ(count_of(b, "headless_horseman_spawner_aura"), 0);
}

}  // namespace
