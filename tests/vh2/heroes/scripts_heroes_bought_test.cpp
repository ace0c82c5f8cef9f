// The beastmaster, the alien, the monk and Van Helsing: their templates' numbers and attack
// orders as the room and the battle read them, and, on the straight test road at both tick
// lengths, the behaviours whose faults cost a fight: the snake strike's lasting weakening, the
// flurry's stuns and targets, the boars' summoning, the rhinos' stuns, the lash's kills, the
// relic, the silver bullet's choice, the burst's shots, the beacon's factor, the ghost's span
// and the eaten death, the abduction's budget, the final countdown, the drone's switches and
// the wind-ups a rally order cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/components/mod_state.h"
#include "all/components/mod_values.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/user_casts.h"
#include "all/utils.h"
#include "all/utils_blocking.h"
#include "all/utils_targets.h"
#include "all/utils_unit.h"
#include "vh2/game_module.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"
#include "vh2/heroes/scripts_heroes_alien.h"
#include "vh2/heroes/scripts_heroes_beastmaster.h"
#include "vh2/heroes/scripts_heroes_monk.h"
#include "vh2/heroes/scripts_heroes_van_helsing.h"

namespace {

using battle_test::Battle;

// ---- the templates ----------------------------------------------------------------------------

class BoughtHeroTemplates : public hero_test::HeroRoadTest {};
INSTANTIATE_TEST_SUITE_P(BothTicks, BoughtHeroTemplates, ::testing::Values(1.0 / 30));

// A hero levelled as the room levels it, every skill at the given level.
EntityPtr levelled(const std::string& tpl, int level, int skills) {
  EntityPtr h = entity_db.create_entity(tpl);
  h->hero->level = level;
  for (auto& [key, s] : h->hero->skills) s.level = skills;
  Store none;
  h->hero->fn_level_up(h.get(), &none, true);
  return h;
}

TEST_P(BoughtHeroTemplates, ThePartsNumbersReachTheTemplatesTheSkillsWrite) {
  // The boar's bite and the beacon's aura as registered.
  EntityPtr boar = entity_db.get_template("beastmaster_boar");
  ASSERT_TRUE(boar && boar->melee);
  const Attack& bite = boar->melee->attacks.front();
  EXPECT_EQ(bite.damage_min.value(), 2);
  EXPECT_EQ(bite.damage_max.value(), 8);
  EXPECT_EQ(bite.cooldown.value(), 2);
  EntityPtr beacon = entity_db.get_template("van_helsing_beacon_aura");
  ASSERT_TRUE(beacon && beacon->aura);
  EXPECT_EQ(beacon->aura->radius, 150);
  EXPECT_EQ(beacon->aura->cycle_time, 0.5);

  // The falcon's reach follows the falconer's level.
  struct Case {
    int level;
    double range;
  };
  for (const Case c : {Case{1, 110}, Case{2, 120}, Case{3, 130}}) {
    SCOPED_TRACE(c.level);
    EntityPtr h = entity_db.create_entity("hero_beastmaster");
    h->hero->skills.at("falconer").level = c.level;
    Store none;
    h->hero->fn_level_up(h.get(), &none, true);
    EXPECT_EQ(
        entity_db.get_template("beastmaster_falcon")->get<BeastPet>()->custom_attack.max_range,
        c.range);
  }

  // The room's figures: the beastmaster at 4 and Van Helsing at 5, never trained.
  struct Room {
    const char* hero;
    int level;
    double hp, dmin, dmax;
  };
  for (const Room r :
       {Room{"hero_beastmaster", 4, 370, 10, 16}, Room{"hero_van_helsing", 5, 375, 28, 41}}) {
    SCOPED_TRACE(r.hero);
    EntityPtr h = levelled(r.hero, r.level, 0);
    const Stats s = h->info->fn(h.get());
    EXPECT_EQ(s.hp_max.value_or(0), r.hp);
    EXPECT_EQ(s.damage_min.value_or(0), r.dmin);
    EXPECT_EQ(s.damage_max.value_or(0), r.dmax);
  }
}

// The order the melee routine tries the blows in: the monk's five 2, 3, 1, 4, 5 (the rarer shared
// blows first, then the longest own cooldowns); the lash and the relic before the basic blow.
TEST_P(BoughtHeroTemplates, AttackOrders) {
  struct Case {
    const char* hero;
    std::vector<int> order;
  };
  for (const Case& c : {Case{"hero_monk", {2, 3, 1, 4, 5}}, Case{"hero_beastmaster", {2, 1}},
                        Case{"hero_van_helsing", {2, 1}}}) {
    SCOPED_TRACE(c.hero);
    EntityPtr h = entity_db.create_entity(c.hero);
    EXPECT_EQ(utils::attack_order(h->melee->attacks), c.order);
  }
  // The monk's three shared blows carry no cooldown of their own: counted as the longest, the
  // plain blow comes before the snake's 14 s and the tiger's 8 s.
  EntityPtr monk = entity_db.create_entity("hero_monk");
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(monk->melee->attacks[i].shared_cooldown);
    EXPECT_FALSE(monk->melee->attacks[i].cooldown.is_set());
  }
}

// ---- the fights -------------------------------------------------------------------------------

class BoughtHeroes : public hero_test::HeroRoadTest {
 protected:
  void SetUp() override {
    HeroRoadTest::SetUp();
    battle_setup::load_assets(
        {"go_hero_beastmaster", "go_hero_alien", "go_hero_monk", "go_hero_van_helsing"}, false);
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, BoughtHeroes, ::testing::Values(1.0 / 30, 1.0 / 60));

// Two snake strikes of factor 0.4 leave the enemy's blows at 0.36 of their strength.
TEST_P(BoughtHeroes, TwoSnakeStrikesCompound) {
  Battle b = battle();
  EntityPtr e = creep(b, 20);
  for (int i = 0; i < 2; ++i) {
    EntityPtr m = entity_db.create_entity("mod_monk_damage_reduction");
    m->get<MonkDamageReduction>()->reduction_factor = 0.4;
    m->modifier->target_id = e->id;
    b.insert(m);
    b.ticks(1);
  }
  EXPECT_NEAR(e->unit->damage_factor, 0.36, 1e-12);
}

// The leopard flurry lets go only of the stuns it put: an enemy a tower stunned stays stunned,
// and he comes back to where he started.
TEST_P(BoughtHeroes, TheFlurryReleasesOnlyItsOwnStuns) {
  Battle b = battle();
  EntityPtr held = creep(b, 20);
  EntityPtr other = creep(b, 22);
  script_utils::stun_inc(held.get());  // a tower's stun
  const Point home = path_db.node_pos(1, 1, 21);
  EntityPtr h = hero(b, "hero_monk", home, 10, {{"leopardstyle", 3}});
  h->timed_attacks->list[1].ts = -100;
  const double at =
      until(b, 3, [&] { return script_utils::is_held(h.get(), scripts::hero_monk::LEOPARD_HOLD); });
  ASSERT_GE(at, 0) << "no flurry";
  const Point start = utils::pos_of(h);  // where the flurry began
  until(b, 10, [&] { return !script_utils::is_held(h.get(), scripts::hero_monk::LEOPARD_HOLD); });
  EXPECT_EQ(held->unit->stun_count, 1);
  EXPECT_TRUE(held->unit->is_stunned);
  EXPECT_EQ(other->unit->stun_count, 0);
  EXPECT_EQ(utils::pos_of(h), start);
}

// A crane counter cut short by a rally order deals nothing and gives back what it took: its hold
// (the bans), the health bar and the sprites.
TEST_P(BoughtHeroes, ACounterCutByARallyOrderDealsNothing) {
  Battle b = battle();
  EntityPtr e = creep(b, 20);
  EntityPtr h = hero(b, "hero_monk", path_db.node_pos(1, 1, 21), 10, {{"cranestyle", 3}});
  const uint32_t own_bans = h->vis->bans;
  ASSERT_GE(until(b, 5, [&] { return utils::get_blocked(b.store.get(), *h) == e; }), 0);
  b.ticks(ticks_for(1.1));  // past the crane's own cooldown
  const double xp = h->hero->xp_queued;
  h->dodge->active = true;
  ASSERT_GE(
      until(b, 2, [&] { return script_utils::is_held(h.get(), scripts::hero_monk::COUNTER_HOLD); }),
      0);
  EXPECT_EQ(h->vis->bans, F_ALL);
  EXPECT_GT(h->hero->xp_queued, xp) << "the stance's experience comes as it starts";
  const double hp = e->health->hp.value();
  rally(*h, path_db.node_pos(1, 1, 40));
  b.ticks(2);
  EXPECT_FALSE(script_utils::is_held(h.get(), scripts::hero_monk::COUNTER_HOLD));
  EXPECT_EQ(e->health->hp.value(), hp);
  EXPECT_FALSE(h->health_bar->hidden);
  EXPECT_FALSE(h->render->sprites.front().hidden);
  // The rally walk holds him out of reach on its own; at its end his own bans are back.
  ASSERT_GE(until(b, 10, [&] { return !script_utils::is_held(h.get(), "rally"); }), 0);
  EXPECT_EQ(h->vis->bans, own_bans);
}

// An evaded blow while he blocks no one gives no counter: the dodge is spent, and nothing is
// held, timed or learned.
TEST_P(BoughtHeroes, NoCounterWithoutABlockedEnemy) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_monk", path_db.node_pos(1, 1, 21), 10, {{"cranestyle", 3}});
  const double ts = h->dodge->ts;
  const double xp = h->hero->xp;
  h->dodge->active = true;
  b.ticks(2);
  EXPECT_FALSE(h->dodge->active);
  EXPECT_FALSE(script_utils::is_held(h.get(), scripts::hero_monk::COUNTER_HOLD));
  EXPECT_EQ(h->dodge->ts, ts);
  EXPECT_EQ(h->hero->xp, xp);
}

// A rally order during the summoning's wind-up drops it: no boar, the cooldown untouched, so the
// boars come on the first free pass after the walk.
TEST_P(BoughtHeroes, ARallyOrderCutsTheBoarsWindUp) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_beastmaster", path_db.node_pos(1, 1, 30), 10, {{"boarmaster", 1}});
  ASSERT_GE(until(b, 2, [&] { return playing(*h) == "pets"; }), 0);
  const double ts = h->timed_attacks->list[1].ts;
  rally(*h, path_db.node_pos(1, 1, 34));
  b.ticks(ticks_for(35.0 / 30));
  EXPECT_TRUE(h->get<BeastPack>()->boars.empty());
  EXPECT_EQ(h->timed_attacks->list[1].ts, ts);
  EXPECT_GE(until(b, 5, [&] { return h->get<BeastPack>()->boars.size() == 1u; }), 0);
}

// With the pack full the summoning never comes; a boar's death brings the next just over the
// cooldown later, and the pack is full again.
TEST_P(BoughtHeroes, BoarsComeOnlyForAMissingBoar) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_beastmaster", path_db.node_pos(1, 1, 30), 10, {{"boarmaster", 3}});
  BeastPack& p = *h->get<BeastPack>();
  until(b, 3, [&] { return p.boars.size() == 2u; });
  ASSERT_EQ(p.boars.size(), 2u);
  const std::vector<EntityPtr> first = p.boars;
  run(b, 40);
  EXPECT_EQ(p.boars, first) << "the full pack was summoned again";
  kill(b, *first[0]);
  const double died = b.store->tick_ts;
  const double back = until(b, 30, [&] {
    return p.boars.size() == 2u && p.boars[1] != first[1] && p.boars.back() != first[0];
  });
  ASSERT_GE(back, 0);
  EXPECT_GT(back - died, 18.0);
  EXPECT_LT(back - died, 18.0 + 35.0 / 30 + 0.5);
}

// A level gained in battle makes the boars ready at once and restarts the stampede and the
// lash; the hero room's empty store moves nothing that a battle would see.
TEST_P(BoughtHeroes, ALevelUpMovesTheBeastmastersTimers) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_beastmaster", path_db.node_pos(1, 1, 30), 5,
                     {{"boarmaster", 1}, {"stampede", 1}, {"deeplashes", 1}});
  run(b, 3);
  const double now = b.store->tick_ts;
  h->hero->fn_level_up(h.get(), b.store.get(), false);
  EXPECT_EQ(h->timed_attacks->list[1].ts, -18.0);
  EXPECT_EQ(h->timed_attacks->list[0].ts, now);
  EXPECT_EQ(h->melee->attacks[1].ts, now);
}

// A falcon whose target dies during the dive deals nothing, and its cooldown restarts then.
TEST_P(BoughtHeroes, AFalconsDiveAtADeadTargetDealsNothing) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_beastmaster", path_db.node_pos(1, 1, 30), 10, {{"falconer", 3}});
  ASSERT_GE(until(b, 2, [&] { return !h->get<BeastPack>()->falcons.empty(); }), 0);
  EntityPtr falcon = h->get<BeastPack>()->falcons.front();
  b.ticks(ticks_for(1));  // its arrival played
  EntityPtr e = creep(b, 34);
  ASSERT_GE(
      until(b, 4,
            [&] { return falcon->render->sprites.front().name == std::string("attack_fly"); }),
      0);
  kill(b, *e);
  const double died = b.store->tick_ts;
  int strikes = 0;
  run(b, 2, [&] {
    for (const EntityPtr& d : damage_to(b, *e)) strikes += d->damage->source_id == falcon->id;
  });
  EXPECT_EQ(strikes, 0);
  EXPECT_GE(falcon->get<BeastPet>()->custom_attack.ts, died);
  EXPECT_LT(falcon->get<BeastPet>()->custom_attack.ts, died + 0.2);
}

// The boars' places round a point of the road: node offsets -4, -6, -8, 4, 6, 8 of its nearest
// node, on the sub-paths after its own in turn; a place off the path is skipped, and fewer places
// than boars give none (six at most).
TEST_P(BoughtHeroes, BoarsStandAtTheirOffsetsOnTheSubPathsInTurn) {
  using scripts::hero_beastmaster::distribute_boars;
  struct Case {
    int ni, count;
    std::vector<int> nodes;  // the places' nodes, in order; their sub-paths 2, 3, 1, 2, 3, 1
    std::vector<int> spis;
  };
  const Case cases[] = {
      {30, 6, {26, 24, 22, 34, 36, 38}, {2, 3, 1, 2, 3, 1}},
      {30, 2, {26, 24}, {2, 3}},
      {6, 3, {2, 10, 12}, {2, 2, 3}},  // nodes 0 and -2 are off the path
      {6, 6, {}, {}},
      {30, 7, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "node " << c.ni << ", " << c.count << " boars");
    std::vector<Point> want;
    for (size_t i = 0; i < c.nodes.size(); ++i) {
      want.push_back(path_db.node_pos(1, c.spis[i], c.nodes[i]));
    }
    EXPECT_EQ(distribute_boars(path_db.node_pos(1, 1, c.ni), c.count), want);
  }
}

// The stampede's rhinos start two nodes past the road's node nearest him and each two further
// back, never before the path's first node, on the sub-paths 1, 2, 3 in turn; each tramples an
// enemy once however long it stays within its reach.
TEST_P(BoughtHeroes, TheRhinosStartBehindOneAnotherAndTrampleEachEnemyOnce) {
  struct Case {
    int enemy, hero, nearest;  // the nodes of the enemy and the hero; the least reach in nodes
    std::vector<int> nodes;
  };
  for (const Case& c : {Case{30, 40, 5, {42, 40, 38, 36}}, Case{2, 4, 1, {6, 4, 2, 1}}}) {
    SCOPED_TRACE(c.hero);
    Battle b = battle();
    EntityPtr e = creep(b, c.enemy);
    e->vis->bans |= F_BLOCK;  // out of his blades' reach
    EntityPtr h = hero(b, "hero_beastmaster", path_db.node_pos(1, 1, c.hero), 10,
                       {{"stampede", 3}});
    h->get<BeastPack>()->range_nodes_min = c.nearest;
    h->timed_attacks->list[0].ts = -100;
    std::vector<EntityPtr> rhinos;
    std::vector<int> nodes, spis;  // where each is sent, seen as it is queued
    std::map<int, int> blows;      // rhino -> blows on the enemy
    run(b, 8, [&] {
      for (const EntityPtr& r : battle_test::all_of(b, "beastmaster_rhino")) {
        if (std::find(rhinos.begin(), rhinos.end(), r) != rhinos.end()) continue;
        rhinos.push_back(r);
        nodes.push_back(r->nav_path->ni);
        spis.push_back(r->nav_path->spi);
      }
      for (const EntityPtr& d : damage_to(b, *e)) ++blows[d->damage->source_id.value_or(0)];
    });
    EXPECT_EQ(nodes, c.nodes);
    EXPECT_EQ(spis, (std::vector<int>{1, 2, 3, 1}));
    int trampled = 0;
    for (const EntityPtr& r : rhinos) {
      EXPECT_LE(blows[r->id], 1) << "rhino " << r->id;
      trampled += blows[r->id];
    }
    EXPECT_GE(trampled, 1);
  }
}

// A rhino damages a boss and an enemy that bans stuns but stuns neither.
TEST_P(BoughtHeroes, RhinosNeverStunABossOrAStunBanningEnemy) {
  Battle b = battle();
  EntityPtr boss = creep(b, 10);
  boss->vis->flags |= F_BOSS;
  EntityPtr banning = creep(b, 12);
  banning->vis->bans |= F_STUN;
  EntityPtr rhino = entity_db.create_entity("beastmaster_rhino");
  rhino->get<RhinoRun>()->mod_chance = 1;
  rhino->get<RhinoRun>()->duration = 2;
  rhino->nav_path->ni = 14;
  b.insert(rhino);
  run(b, 2);
  for (const EntityPtr& e : {boss, banning}) {
    EXPECT_FALSE(utils::is_stunned(e));
    EXPECT_LT(e->health->hp.value(), 1000);
  }
}

// The relic takes a share of the armour, else of the magic armour; an enemy with neither is
// never its target.
TEST_P(BoughtHeroes, TheRelicStripsArmourBeforeMagicArmour) {
  struct Case {
    double armor, magic, factor, armor_after, magic_after;
  };
  for (const Case c :
       {Case{0.6, 0.5, 0.5, 0.3, 0.5}, Case{0.6, 0, 1, 0, 0}, Case{0, 0.8, 0.5, 0, 0.4}}) {
    SCOPED_TRACE(c.armor);
    Battle b = battle();
    EntityPtr e = creep(b, 20);
    script_utils::armor_inc(e.get(), c.armor);
    script_utils::magic_armor_inc(e.get(), c.magic);
    EntityPtr m = entity_db.create_entity("mod_van_helsing_relic");
    m->get<VanHelsingRelic>()->armor_reduce_factor = c.factor;
    m->modifier->target_id = e->id;
    b.insert(m);
    run(b, 1);
    EXPECT_NEAR(e->health->armor.value(), c.armor_after, 1e-9);
    EXPECT_NEAR(e->health->magic_armor.value(), c.magic_after, 1e-9);
  }
  Battle b = battle();
  EntityPtr bare = creep(b, 20);
  EXPECT_FALSE(scripts::hero_van_helsing::can_relic(bare.get()));
}

// The holy water silences a spellcaster still inside its ellipse when it lands, through the
// counted silence; one that has walked out of it stays free.
TEST_P(BoughtHeroes, TheGrenadeSilencesOnlyATargetStillInside) {
  for (bool leaves : {false, true}) {
    SCOPED_TRACE(leaves ? "leaves" : "stays");
    Battle b = battle();
    EntityPtr e = creep(b, 40);
    e->vis->flags |= F_SPELLCASTER;
    e->vis->bans |= F_BLOCK;  // out of his blades' reach
    EntityPtr h = hero(b, "hero_van_helsing", path_db.node_pos(1, 1, 30), 10, {{"holygrenade", 1}});
    h->timed_attacks->list[2].ts = -100;  // ready
    ASSERT_GE(until(b, 3, [&] { return !battle_test::all_of(b, "van_helsing_grenade").empty(); }),
              0);
    if (leaves) *e->pos = utils::pos_of(e) + Point{0, 200};
    run(b, 1.5);
    EXPECT_EQ(e->enemy->can_do_magic, leaves);
    const SilenceCount* c = e->get<SilenceCount>();
    EXPECT_EQ(c ? c->count : 0, leaves ? 0 : 1);
  }
}

// A level-3 silver bullet deals 640 to a werewolf (twice its 320).
TEST_P(BoughtHeroes, TheSilverBulletHitsAWerewolfTwice) {
  Battle b = battle();
  EntityPtr e = creep(b, 45);
  e->template_name = "enemy_werewolf";
  e->vis->bans |= F_BLOCK;  // out of his blades' reach
  EntityPtr h = hero(b, "hero_van_helsing", path_db.node_pos(1, 1, 30), 10, {{"silverbullet", 3}});
  h->timed_attacks->list[1].ts = -100;  // ready
  std::vector<double> values;
  run(b, 4, [&] {
    for (const EntityPtr& d : damage_to(b, *e)) values.push_back(d->damage->value);
  });
  EXPECT_NE(std::find(values.begin(), values.end(), 640.0), values.end());
}

// A soldier in the level-3 beacon deals 1.5 times; once it leaves, its factor is exactly 1.
TEST_P(BoughtHeroes, TheBeaconsFactorGoesWithItsRange) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_van_helsing", path_db.node_pos(1, 1, 30), 10, {{"beaconoflight", 3}});
  EntityPtr s = battle_test::make("test_soldier");
  *s->pos = utils::pos_of(h) + Point{20, 0};
  b.insert(s);
  run(b, 1.2);
  EXPECT_NEAR(s->unit->damage_factor, 1.5, 1e-12);
  *s->pos = utils::pos_of(h) + Point{400, 0};
  run(b, 2);
  EXPECT_EQ(s->unit->damage_factor, 1.0);
}

// With the beacon his death is a ghost's: out of reach, moved by the HUD's order, back to life
// where he stands after his dead lifetime, with full health and his live portrait.
TEST_P(BoughtHeroes, TheGhostWalksWhereHeIsSentAndLivesAgain) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_van_helsing", path_db.node_pos(1, 1, 30), 10, {{"beaconoflight", 1}});
  kill(b, *h);
  until(b, 1, [&] { return script_utils::is_held(h.get(), script_utils::GHOST_HOLD); });
  ASSERT_TRUE(script_utils::is_held(h.get(), script_utils::GHOST_HOLD));
  EXPECT_EQ(h->info->hero_portrait, h->info->hero_portrait_dead);
  EXPECT_EQ(h->vis->bans, F_ALL);
  const Point to = path_db.node_pos(1, 1, 40);
  ASSERT_TRUE(user_casts::move_hero(h, to));
  const double died = b.store->tick_ts;
  run(b, 8);
  EXPECT_LT(std::hypot(utils::pos_of(h).x - to.x, utils::pos_of(h).y - to.y), 1);
  EXPECT_TRUE(utils::is_dead(h));
  until(b, 20, [&] { return !utils::is_dead(h); });
  EXPECT_NEAR(b.store->tick_ts - died, h->health->dead_lifetime, 1.5);
  EXPECT_EQ(h->health->hp.value_or(0), h->health->hp_max.value());
  EXPECT_EQ(h->info->hero_portrait, h->info->hero_portrait_alive);
  EXPECT_FALSE(script_utils::is_held(h.get(), script_utils::GHOST_HOLD));
  EXPECT_NE(h->vis->bans, F_ALL);
}

// Without the beacon he dies the ordinary way, and the HUD's order is refused.
TEST_P(BoughtHeroes, WithoutTheBeaconADeadHeroTakesNoOrders) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_van_helsing", path_db.node_pos(1, 1, 30), 10);
  kill(b, *h);
  b.ticks(2);
  EXPECT_FALSE(script_utils::is_held(h.get(), script_utils::GHOST_HOLD));
  EXPECT_FALSE(user_casts::move_hero(h, path_db.node_pos(1, 1, 40)));
}

// At abduction level 1 the ship takes no enemy above 250 hit points; one of 250 it takes (the
// eating kills it), and at level 2 a companion joins only within the 600 together.
TEST_P(BoughtHeroes, TheAbductionKeepsToItsBudget) {
  // The test creeps have no pictures for the ship to freeze; his blades must not reach them.
  test_log::FixtureGap gap({"animation_db.ERROR", "utils.ERROR"});
  const auto unblockable = [](const EntityPtr& e) { e->vis->bans |= F_BLOCK; };
  Battle b = battle();
  EntityPtr big = creep(b, 30);
  unblockable(big);
  big->health->hp = 251;
  EntityPtr h = hero(b, "hero_alien", path_db.node_pos(1, 1, 32), 10, {{"abduction", 1}});
  run(b, 3);
  EXPECT_FALSE(utils::is_dead(big)) << "251 hit points abducted at level 1";
  big->health->hp = 250;
  EXPECT_GE(until(b, 3, [&] { return utils::is_dead(big); }), 0);

  Battle b2 = battle();
  EntityPtr first = creep(b2, 30);
  first->health->hp = 300;
  EntityPtr second = creep(b2, 30);
  second->health->hp = 301;
  unblockable(first);
  unblockable(second);
  EntityPtr a = hero(b2, "hero_alien", path_db.node_pos(1, 1, 32), 10, {{"abduction", 2}});
  ASSERT_GE(until(b2, 3, [&] { return utils::is_dead(first) || utils::is_dead(second); }), 0);
  b2.ticks(2);
  EXPECT_NE(utils::is_dead(first), utils::is_dead(second)) << "601 hit points taken together";
}

// The glaive always tries its first bounce: with a second enemy near it strikes both; alone,
// it ends after its one hit.
TEST_P(BoughtHeroes, TheGlaiveAlwaysTriesItsFirstBounce) {
  for (bool two : {true, false}) {
    SCOPED_TRACE(two ? "two enemies" : "one enemy");
    Battle b = battle();
    EntityPtr e1 = creep(b, 30);
    EntityPtr e2 = two ? creep(b, 33) : nullptr;
    EntityPtr g = entity_db.create_entity("alien_glaive");
    g->get<AlienGear>()->bounce_chance = 0;  // no bounce after the first
    const Point from = path_db.node_pos(1, 1, 20);
    *g->pos = from;
    g->bullet->from = from;
    g->bullet->to = utils::pos_of(e1);
    g->bullet->target_id = e1->id;
    b.insert(g);
    int hits1 = 0, hits2 = 0;
    run(b, 3, [&] {
      hits1 += static_cast<int>(damage_to(b, *e1).size());
      if (e2) hits2 += static_cast<int>(damage_to(b, *e2).size());
    });
    EXPECT_EQ(hits1, 1);
    EXPECT_EQ(hits2, two ? 1 : 0);
    EXPECT_FALSE(b.store->entities.count(g->id)) << "the glaive stays";
  }
}

// An enemy too near its path's end either way is never abducted (the road has 60 nodes).
TEST_P(BoughtHeroes, NoAbductionNearAPathsEnd) {
  Battle b = battle();
  EntityPtr near_start = creep(b, 3);
  EntityPtr middle = creep(b, 30);
  EntityPtr near_end = creep(b, 55);
  EXPECT_FALSE(scripts::hero_alien::can_abduct(*near_start, {}));
  EXPECT_TRUE(scripts::hero_alien::can_abduct(*middle, {}));
  EXPECT_FALSE(scripts::hero_alien::can_abduct(*near_end, {}));
  EXPECT_FALSE(scripts::hero_alien::can_abduct(*middle, {"creep"}));
}

// The ship takes no more enemies than the level's count, however few hit points they have:
// two of three at level 2, though the three are within its 600.
TEST_P(BoughtHeroes, TheAbductionTakesAtMostItsCount) {
  test_log::FixtureGap gap({"animation_db.ERROR", "utils.ERROR"});
  Battle b = battle();
  std::vector<EntityPtr> crowd;
  for (int i = 0; i < 3; ++i) {
    EntityPtr e = creep(b, 30);
    e->health->hp = 100;
    e->vis->bans |= F_BLOCK;
    crowd.push_back(e);
  }
  EntityPtr h = hero(b, "hero_alien", path_db.node_pos(1, 1, 32), 10, {{"abduction", 2}});
  h->timed_attacks->list[0].ts = -100;
  ASSERT_GE(until(b, 4, [&] {
              return std::any_of(crowd.begin(), crowd.end(),
                                 [](const EntityPtr& e) { return utils::is_dead(e); });
            }),
            0);
  b.ticks(2);
  EXPECT_EQ(std::count_if(crowd.begin(), crowd.end(),
                          [](const EntityPtr& e) { return utils::is_dead(e); }),
            2);
}


// ---- the flurry, the shots, the deaths, the drone ---------------------------------------------

// Among three enemies the flurry never strikes the same one twice in a row, strikes `loops`
// times, and brings him back to his start open to damage again.
TEST_P(BoughtHeroes, TheFlurryNeverStrikesOneTwiceInARow) {
  Battle b = battle();
  std::vector<EntityPtr> crowd;
  for (int ni : {19, 20, 23}) crowd.push_back(creep(b, ni));
  EntityPtr h = hero(b, "hero_monk", path_db.node_pos(1, 1, 21), 10, {{"leopardstyle", 3}});
  for (Attack& a : h->melee->attacks) a.disabled = true;
  Attack& slot = h->timed_attacks->list[1];
  slot.ts = -100;
  ASSERT_GE(
      until(b, 3, [&] { return script_utils::is_held(h.get(), scripts::hero_monk::LEOPARD_HOLD); }),
      0);
  const Point start = utils::pos_of(h);
  std::vector<int> struck;
  const double done = until(b, 10, [&] {
    for (const EntityPtr& e : crowd)
      for (const EntityPtr& d : damage_to(b, *e))
        if (d->damage->source_id == h->id) struck.push_back(e->id);
    return !script_utils::is_held(h.get(), scripts::hero_monk::LEOPARD_HOLD);
  });
  ASSERT_GE(done, 0);
  ASSERT_EQ(static_cast<int>(struck.size()), slot.loops.value_or(0));
  for (size_t i = 1; i < struck.size(); ++i) EXPECT_NE(struck[i], struck[i - 1]) << i;
  EXPECT_EQ(utils::pos_of(h), start);
  EXPECT_FALSE(h->health->ignore_damage);
  EXPECT_EQ(slot.ts, done) << "the cooldown restarts at its end";
}

// The silver bullet takes the foremost enemy when it is within `nodes_to_defend` of the defend
// point, else the toughest in range, a werewolf counting twice its hit points.
TEST_P(BoughtHeroes, TheSilverBulletPrefersThePressingEnemyElseTheToughest) {
  struct Creep {
    int ni;
    double hp;
    bool werewolf;
  };
  struct Case {
    const char* what;
    std::vector<Creep> creeps;
    size_t want;
  };
  // The road has 60 nodes: node 45 is 15 from its end, node 38 is 22.
  const Case cases[] = {
      {"the pressing one", {{32, 900, false}, {45, 300, false}}, 1},
      {"none pressing: the toughest", {{32, 900, false}, {38, 300, false}}, 0},
      {"a werewolf counts twice", {{32, 900, false}, {36, 500, true}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    std::vector<EntityPtr> creeps;
    for (const Creep& k : c.creeps) {
      EntityPtr e = creep(b, k.ni);
      e->health->hp = k.hp;
      e->vis->bans |= F_BLOCK;  // out of his blades' reach
      if (k.werewolf) e->template_name = "enemy_werewolf";
      creeps.push_back(e);
    }
    EntityPtr h = hero(b, "hero_van_helsing", path_db.node_pos(1, 1, 25), 10, {{"silverbullet", 1}});
    h->ranged->attacks[0].disabled = true;
    h->ranged->attacks[0].ts = -100;
    h->timed_attacks->list[1].ts = -100;
    EntityPtr shot;
    ASSERT_GE(until(b, 3,
                    [&] {
                      auto all = battle_test::all_of(b, "van_helsing_silverbullet");
                      if (!all.empty()) shot = all.front();
                      return shot != nullptr;
                    }),
              0);
    EXPECT_EQ(shot->bullet->target_id.value_or(0), creeps[c.want]->id);
  }
}

// A burst of 5 loops fires two volleys of two shots; the burst and the silver bullet each
// restart the shotgun when they end.
TEST_P(BoughtHeroes, FiveLoopsGiveFourShotsAndBothSkillsRestartTheShotgun) {
  struct Case {
    const char* skill;
    size_t slot;
    const char* bullet;
    int shots;
  };
  for (const Case c : {Case{"multishoot", 0, "van_helsing_shotgun", 4},
                       Case{"silverbullet", 1, "van_helsing_silverbullet", 1}}) {
    SCOPED_TRACE(c.skill);
    Battle b = battle();
    for (int ni : {36, 37, 38}) creep(b, ni)->vis->bans |= F_BLOCK;
    EntityPtr h = hero(b, "hero_van_helsing", path_db.node_pos(1, 1, 28), 10, {{c.skill, 1}});
    Attack& shotgun = h->ranged->attacks[0];
    shotgun.disabled = true;  // only the skill's own shots count
    shotgun.ts = -100;
    Attack& slot = h->timed_attacks->list[c.slot];
    slot.loops = 5;
    slot.ts = -100;
    std::set<int> shots;
    const double ended = until(b, 5, [&] {
      ever(b, c.bullet, shots);
      return slot.ts > 0;
    });
    ASSERT_GE(ended, 0);
    run(b, 0.5, [&] { ever(b, c.bullet, shots); });
    EXPECT_EQ(static_cast<int>(shots.size()), c.shots);
    EXPECT_EQ(shotgun.ts, slot.ts) << "the shotgun restarts with the skill's end";
  }
}

// Eaten, he dies the ordinary way even with his beacon: no ghost, no orders.
TEST_P(BoughtHeroes, EatenHeDiesTheOrdinaryWay) {
  Battle b = battle();
  EntityPtr h = hero(b, "hero_van_helsing", path_db.node_pos(1, 1, 30), 10, {{"beaconoflight", 1}});
  EntityPtr d = entity_db.create_entity("damage");
  d->damage->target_id = h->id;
  d->damage->value = 1;
  d->damage->damage_type = DAMAGE_EAT | DAMAGE_INSTAKILL;
  script_utils::queue_damage(b.store.get(), d);
  b.ticks(3);
  EXPECT_TRUE(utils::is_dead(h));
  EXPECT_FALSE(script_utils::is_held(h.get(), script_utils::GHOST_HOLD));
  EXPECT_FALSE(user_casts::move_hero(h, path_db.node_pos(1, 1, 40)));
}

// A rally order during a wind-up drops the cast: nothing is thrown or sent, the cooldown stays.
TEST_P(BoughtHeroes, ARallyOrderCutsTheOtherWindUps) {
  test_log::FixtureGap gap({"animation_db.ERROR", "utils.ERROR"});
  struct Case {
    const char* hero;
    const char* skill;
    size_t slot;
    const char* animation;  // the wind-up's animation begins with it
    const char* made;       // what the cast would put on the field
  };
  const Case cases[] = {
      {"hero_alien", "abduction", 0, "abduction", "alien_abduction_ship"},
      {"hero_alien", "purificationprotocol", 1, "purification", "alien_purification_drone"},
      {"hero_van_helsing", "silverbullet", 1, "silver", "van_helsing_silverbullet"},
      {"hero_van_helsing", "holygrenade", 2, "grenade", "van_helsing_grenade"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skill);
    Battle b = battle();
    EntityPtr e = creep(b, 38);
    e->vis->bans |= F_BLOCK;
    e->vis->flags |= F_SPELLCASTER;
    EntityPtr h = hero(b, c.hero, path_db.node_pos(1, 1, 30), 10, {{c.skill, 3}});
    for (Attack& a : h->ranged->attacks) a.disabled = true;
    Attack& slot = h->timed_attacks->list[c.slot];
    slot.ts = -100;
    ASSERT_GE(until(b, 3, [&] { return playing(*h).rfind(c.animation, 0) == 0; }), 0);
    rally(*h, utils::pos_of(h) + Point{-250, 30});  // out of each skill's reach
    std::set<int> made;
    run(b, 1.5, [&] { ever(b, c.made, made); });
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(slot.ts, -100);
  }
}

// At abduction level 3 a trigger above the 1000 budget is taken, alone: a companion joins only
// within the budget.
TEST_P(BoughtHeroes, ALevelThreeAbductionTakesABigTriggerAlone) {
  test_log::FixtureGap gap({"animation_db.ERROR", "utils.ERROR"});
  for (bool company : {false, true}) {
    SCOPED_TRACE(company ? "with a small one" : "alone");
    Battle b = battle();
    EntityPtr big = creep(b, 30);
    big->health->hp = 1500;
    big->vis->bans |= F_BLOCK;
    EntityPtr small;
    if (company) {
      small = creep(b, 30);
      small->health->hp = 100;
      small->vis->bans |= F_BLOCK;
    }
    EntityPtr h = hero(b, "hero_alien", path_db.node_pos(1, 1, 32), 10, {{"abduction", 3}});
    h->timed_attacks->list[0].ts = -100;
    ASSERT_GE(until(b, 4,
                    [&] { return utils::is_dead(big) || (small && utils::is_dead(small)); }),
              0);
    b.ticks(2);
    // With company the trigger is chosen at random: either way 1600 is over the budget.
    if (small) {
      EXPECT_NE(utils::is_dead(big), utils::is_dead(small));
    } else {
      EXPECT_TRUE(utils::is_dead(big));
    }
  }
}

// With the final countdown he explodes where he dies, its damage the skill's; without it he
// dies quietly.
TEST_P(BoughtHeroes, TheFinalCountdownMakesHisDeathExplode) {
  for (int level : {0, 2}) {
    SCOPED_TRACE(level);
    Battle b = battle();
    EntityPtr e = creep(b, 31);
    e->vis->bans |= F_BLOCK;
    std::map<std::string, int> skills;
    if (level) skills["finalcountdown"] = level;
    EntityPtr h = hero(b, "hero_alien", path_db.node_pos(1, 1, 30), 10, skills);
    EXPECT_EQ(h->selfdestruct->disabled, level == 0);
    kill(b, *h);
    std::vector<double> blows;
    run(b, 3, [&] {
      for (const EntityPtr& d : damage_to(b, *e))
        if (d->damage->source_id == h->id) blows.push_back(d->damage->value);
    });
    EXPECT_EQ(blows, level ? std::vector<double>{160} : std::vector<double>{});
  }
}

// The drone keeps a living target that stops fitting until 0.3 s after its last switch, and
// leaves a dead one at once.
TEST_P(BoughtHeroes, TheDroneSwitchesEarlyOnlyFromADeadTarget) {
  double delay[2] = {0, 0};
  for (bool dies : {false, true}) {
    SCOPED_TRACE(dies ? "dies" : "turns into a boss");
    Battle b = battle();
    EntityPtr first = creep(b, 30);
    EntityPtr second = creep(b, 33);
    EntityPtr drone = entity_db.create_entity("alien_purification_drone");
    AlienGear& g = drone->ensure<AlienGear>();
    g.duration = 3;
    g.target_id = first->id;
    g.vis_bans = F_BOSS;
    b.insert(drone);
    ASSERT_GE(until(b, 3, [&] { return !damage_to(b, *first).empty(); }), 0);
    const double changed = b.store->tick_ts;
    if (dies) {
      kill(b, *first);
    } else {
      first->vis->flags |= F_BOSS;
    }
    int kept = 0;
    const double moved = until(b, 2, [&] {
      if (b.store->tick_ts - changed < 0.25) kept += static_cast<int>(damage_to(b, *first).size());
      return !damage_to(b, *second).empty();
    });
    ASSERT_GE(moved, 0);
    if (!dies) {
      EXPECT_GE(kept, 1) << "left within 0.3 s of its last switch";
    }
    delay[dies] = moved - changed;
  }
  EXPECT_GT(delay[0] - delay[1], 0.2);
}

// The lash's bleeding that kills an enemy counts for "LETITBLEED".
TEST_P(BoughtHeroes, ALashKillLetsItBleed) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  // The game's kill triggers count it into the lifetime counters an active slot holds; the
  // player has drawn first blood long ago, so the kill awards nothing (and writes no slot).
  vh2_game().register_achievement_triggers(achievements);
  achievements.reset_counters("lifetime");
  achievements.ach.set("FIRST_BLOOD", true);
  Battle b = battle();
  Store* s = b.store.get();
  achievements.running_store = [s] { return s; };
  struct Unset {
    ~Unset() { achievements.running_store = nullptr; }
  } unset;
  EntityPtr e = creep(b, 20);
  EntityPtr h = hero(b, "hero_beastmaster", path_db.node_pos(1, 1, 21), 10, {{"deeplashes", 3}});
  h->melee->attacks[0].disabled = true;  // only the lash
  ASSERT_GE(until(b, 5, [&] { return utils::get_blocked(b.store.get(), *h) == e; }), 0);
  e->health->hp = 50;  // the lash's 36, then the bleeding
  h->melee->attacks[1].ts = -100;
  const int before = achievements.get_count("LETITBLEED");
  // The death is told on the health system's pass after the killing blow.
  EXPECT_GE(until(b, 8, [&] { return achievements.get_count("LETITBLEED") > before; }), 0);
  EXPECT_TRUE(utils::is_dead(e));
  EXPECT_EQ(achievements.get_count("LETITBLEED"), before + 1);
}

}  // namespace
