// The archmage and necromancer towers as this game registers them, and in battle on a straight
// road at both tick lengths: stored bolts, the blast, the whirlwind, raised skeletons, the
// poison cloud and the death rider.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/all/rules_test_support.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/towers/tower_test_support.h"
#include "vh2/towers/mage_components.h"
#include "vh2/upgrades.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::first_of;
using rules_test::Signals;
using tower_test::tower;
using tower_test::tpl;

class MageTowerTemplates : public tower_test::GameTemplates {};

TEST_F(MageTowerTemplates, RegisterWithoutAnErrorLine) {
  // The capture has to exist before the load, or lines logged while the templates register would
  // be missed.
  LogCapture log({"entity_db", "templates"});
  entity_db.load();
  EXPECT_FALSE(log.has("ERROR")) << (log.lines.empty() ? "" : log.lines.front());
  for (const char* n :
       {"tower_archmage", "bolt_archmage", "bolt_blast", "twister", "fx_bolt_archmage_hit",
        "ps_bolt_archmage_trail", "tower_necromancer", "bolt_necromancer",
        "fx_bolt_necromancer_hit", "ps_bolt_necromancer_trail", "necromancer_aura", "pestilence",
        "soldier_skeleton", "soldier_skeleton_knight", "soldier_death_rider", "death_rider_aura",
        "mod_death_rider"}) {
    EXPECT_TRUE(entity_db.entities.count(n)) << n;
  }
}

TEST_F(MageTowerTemplates, PricesRangesBoltsAndPowers) {
  struct Row {
    const char* tower;
    const char* type;
    const char* bolt;
    double lo, hi, cooldown;
    std::map<std::string, std::pair<double, double>> prices;
  };
  const Row rows[] = {
      {"tower_archmage",
       "archmage",
       "bolt_archmage",
       60,
       120,
       1.5,
       {{"twister", {350, 250}}, {"blast", {200, 200}}}},
      {"tower_necromancer",
       "necromancer",
       "bolt_necromancer",
       20,
       70,
       1,
       {{"pestilence", {325, 200}}, {"rider", {300, 150}}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.tower);
    EntityPtr t = tpl(r.tower);
    // Stops the test before the lines below dereference a component that the template lacks.
    ASSERT_TRUE(t && t->tower && t->powers && t->attacks);
    EXPECT_EQ(t->tower->type, r.type);
    EXPECT_EQ(t->tower->price, 300);
    EXPECT_EQ(t->attacks->range, 198.4);
    EXPECT_EQ(t->attacks->list.front().bullet, r.bolt);
    EXPECT_EQ(t->attacks->list.front().cooldown.value(), r.cooldown);
    EXPECT_EQ(tpl(r.bolt)->bullet->damage_min.value(), r.lo);
    EXPECT_EQ(tpl(r.bolt)->bullet->damage_max.value(), r.hi);
    // The loop below looks only at the expected keys, so the size check is what catches a power
    // too many.
    ASSERT_EQ(t->powers->size(), r.prices.size());
    for (const auto& [key, price] : r.prices) {
      const Power& p = t->powers->at(key);
      EXPECT_EQ(p.price_base, price.first) << key;
      EXPECT_EQ(p.price_inc, price.second) << key;
      EXPECT_EQ(p.max_level, 3) << key;
    }
  }
  EXPECT_EQ(tpl("tower_archmage")->powers->at("blast").name, "CRITICAL");
  EXPECT_EQ(tpl("tower_necromancer")->barrack->rally_range, 179.2);
  EXPECT_EQ(tpl("tower_necromancer")->barrack->soldier_type, "soldier_death_rider");
  EXPECT_EQ(tpl("death_rider_aura")->aura->allowed_templates->back(), "soldier_dracolich_golem");
}

// Each power level's figures, from the templates the scripts read them from.
TEST_F(MageTowerTemplates, LevelTables) {
  // Each figure is a base plus an increment times the level. The whirlwind's damage, for example,
  // is 20 + 20 x level, which gives 40, 60 and 80, and its reach is 15 + 5 x level nodes, which
  // gives 20, 25 and 30.
  const Entity& tw = *tpl("twister");
  const Twister& reach = *tw.get<Twister>();
  const Bullet& blast = *tpl("bolt_blast")->bullet;
  const Aura& cloud = *tpl("pestilence")->aura;
  const Entity& rider = *tpl("soldier_death_rider");
  const Attack& blow = rider.melee->attacks.front();
  struct Level {
    int level;
    double whirl_damage;
    int whirl_enemies, whirl_nodes;
    double blast_damage, blast_radius, cloud_seconds;
    int cloud_spots;
    double rider_hp, rider_armor, rider_lo, rider_hi;
  };
  for (const Level& l : {Level{1, 40, 5, 20, 30, 41.6, 4, 3, 250, 0.4, 5, 15},
                         Level{2, 60, 6, 25, 60, 44.8, 5, 4, 300, 0.5, 10, 20},
                         Level{3, 80, 7, 30, 90, 48, 6, 5, 350, 0.6, 15, 25}}) {
    SCOPED_TRACE(l.level);
    const int L = l.level;
    EXPECT_EQ(tw.aura->damage_min.value() + *tw.aura->damage_inc * L, l.whirl_damage);
    EXPECT_EQ(reach.enemies_max + reach.enemies_inc * L, l.whirl_enemies);
    EXPECT_EQ(reach.nodes + reach.nodes_inc * L, l.whirl_nodes);
    EXPECT_EQ(blast.damage_min.value() + *blast.damage_inc * L, l.blast_damage);
    // Compared with a tolerance, since the steps of 3.2 (41.6, 44.8, 48) have no exact binary
    // form.
    EXPECT_NEAR(blast.damage_radius + *blast.damage_radius_inc * L, l.blast_radius, 1e-9);
    EXPECT_EQ(cloud.duration + cloud.duration_inc * L, l.cloud_seconds);
    EXPECT_EQ(2 + L, l.cloud_spots);
    EXPECT_EQ(rider.health->hp_max.value() + *rider.health->hp_inc * L, l.rider_hp);
    EXPECT_NEAR(rider.health->armor.value() + *rider.health->armor_inc * L, l.rider_armor, 1e-9);
    EXPECT_EQ(blow.damage_min.value() + *blow.damage_inc * L, l.rider_lo);
    EXPECT_EQ(blow.damage_max.value() + *blow.damage_inc * L, l.rider_hi);
  }
  EXPECT_EQ(tpl("soldier_skeleton")->health->hp_max.value(), 40);
  EXPECT_EQ(tpl("soldier_skeleton_knight")->health->hp_max.value(), 80);
  // Both kinds share one group, so a single count limits skeletons and knights together. The death
  // rider has no group and takes no place in that count.
  EXPECT_EQ(tpl("soldier_skeleton")->count_group->name, "skeletons");
  EXPECT_EQ(tpl("soldier_skeleton_knight")->count_group->name, "skeletons");
  EXPECT_FALSE(tpl("soldier_death_rider")->count_group);
}

TEST_F(MageTowerTemplates, TheStarUpgradesReachTheRealTemplates) {
  patched("mages", 1);
  // 198.4 x 1.1 = 218.24, rounded up.
  EXPECT_EQ(tpl("tower_archmage")->attacks->range, 219);
  EXPECT_EQ(tpl("tower_necromancer")->attacks->range, 219);
  patched("mages", 3);
  // Level 3 adds a tenth to the bolts: 60 to 120 becomes 66 to 132 for the archmage, and 20 to 70
  // becomes 22 to 77 for the necromancer.
  EXPECT_EQ(tpl("bolt_archmage")->bullet->damage_min.value(), 66);
  EXPECT_EQ(tpl("bolt_archmage")->bullet->damage_max.value(), 132);
  EXPECT_EQ(tpl("bolt_necromancer")->bullet->damage_min.value(), 22);
  EXPECT_EQ(tpl("bolt_necromancer")->bullet->damage_max.value(), 77);
  patched("mages", 4);
  const auto& a = *tpl("tower_archmage")->powers;
  const auto& n = *tpl("tower_necromancer")->powers;
  // x 0.9, rounded down.
  EXPECT_EQ(a.at("twister").price_base, 315);
  EXPECT_EQ(a.at("twister").price_inc, 225);
  EXPECT_EQ(a.at("blast").price_base, 180);
  EXPECT_EQ(a.at("blast").price_inc, 180);
  // The one price here where the rounding shows: 325 x 0.9 = 292.5 gives 292.
  EXPECT_EQ(n.at("pestilence").price_base, 292);
  EXPECT_EQ(n.at("pestilence").price_inc, 180);
  EXPECT_EQ(n.at("rider").price_base, 270);
  EXPECT_EQ(n.at("rider").price_inc, 135);
}

// ---- in battle ------------------------------------------------------------------------------

const std::vector<std::string> MAGE_SYSTEMS = {"mod_lifecycle", "main_script",   "health",
                                          "count_groups",  "tower_upgrade", "render"};

// Battles on a straight road, run at both tick lengths. Time limits are therefore given in seconds
// through ticks_for and until, and the tolerances in ticks. A test that needs room along the road
// calls long_road before it makes its battle.
class MageTowersInBattle : public tower_test::RoadBattle {
 protected:
  // What the tower menu's purchase leaves on the tower.
  static void buy(const EntityPtr& t, const char* power, int levels = 1) {
    // Adds to the level already bought, so two calls leave level 2. The changed flag goes with the
    // new level, as the tower's script has to learn that there is something to take over.
    Power& p = t->powers->at(power);
    p.level += levels;
    p.changed = true;
  }
  // A road of 120 nodes 8 apart along y = 100 (node ni at x = 8 (ni - 1)).
  static void long_road() { battle_test::load_paths({battle_test::straight_path(0, 100, 120, 8)}); }
  // A creep that stands on node `ni` of lane `spi`.
  EntityPtr stander(Battle& b, int ni, const std::string& extra = "{}", int spi = 1) {
    // Node, lane and position are brought into line by hand, because the creep may be wanted on
    // another lane than the one it was made on.
    EntityPtr e = creep(b, ni, extra);
    e->nav_path->spi = spi;
    *e->pos = path_db.node_pos(1, spi, ni);
    return e;
  }
  // Kills the entity through the damage queue, as any blow does.
  static void kill(Battle& b, const EntityPtr& e) {
    // Takes effect only when a later tick works through the queue, so the tests tick before they
    // read death_ts or look for the body.
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->value = 1e9;
    d->damage->damage_type = DAMAGE_TRUE;
    d->damage->target_id = e->id;
    script_utils::queue_damage(b.store.get(), d);
  }
  // Turns the stored ids into entities in storing order and leaves out those no longer in battle.
  // The result can thus be shorter than stored_bullets, which is why some tests check that list as
  // well.
  static std::vector<EntityPtr> stored(Battle& b, const EntityPtr& t) {
    std::vector<EntityPtr> out;
    for (int id : t->get<Archmage>()->stored_bullets) {
      if (EntityPtr e = script_utils::in_battle(b.store.get(), id)) out.push_back(e);
    }
    return out;
  }
};

TEST_P(MageTowersInBattle, WithNothingInRangeTheArchmageStoresThreeBoltsThenReleasesThemAtOnce) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(MAGE_SYSTEMS, tick());
  // 300 above the road at y = 100 and so out of the 198.4 range: no shot has a target until the
  // tower is moved.
  EntityPtr t = tower(b, "tower_archmage", {300, 400});
  b.ticks(1);
  std::vector<double> made;
  // Notes the time of each tick on which the number of bolts grew. Twelve seconds hold far more
  // than three cooldowns of 1.5 s, so a fourth bolt would show.
  for (int i = 0; i < ticks_for(12); ++i) {
    const size_t before = all_of(b, "bolt_archmage").size();
    b.ticks(1);
    if (all_of(b, "bolt_archmage").size() > before) made.push_back(b.store->tick_ts);
  }
  ASSERT_EQ(made.size(), 3u) << "three hover, then it stops";
  for (size_t i = 1; i < made.size(); ++i) EXPECT_GE(made[i] - made[i - 1], 1.5 - 1e-9);
  ASSERT_EQ(stored(b, t).size(), 3u);
  const Point offsets[] = {{3, 81}, {-20, 58}, {24, 56}};
  for (size_t i = 0; i < 3; ++i) {
    // Each place in the store has its own hovering point relative to the tower, and the bolts fill
    // them in this order.
    EXPECT_EQ(*stored(b, t)[i]->bullet->to, Point(*t->pos) + offsets[i]);
    EXPECT_FALSE(stored(b, t)[i]->bullet->target_id);
  }
  // An enemy in range: one shot sends all three 19 frames after it starts, and makes no bolt.
  const std::vector<EntityPtr> hovering = stored(b, t);
  // Sets the last shot back by a full cooldown, so the tower may shoot on the next tick. With the
  // tower moved to 80 below the road, the new creep is within reach.
  t->attacks->list[0].ts = b.store->tick_ts - 1.5;
  EntityPtr e = creep(b, 31);
  *t->pos = Point{300, 20};
  b.ticks(1);
  // The attack's ts now holds the start of the shot, and both times below are measured from it.
  const double shot = t->attacks->list[0].ts;
  const double sent = until(b, 2, [&] { return hovering[0]->bullet->target_id.has_value(); });
  ASSERT_GT(sent, 0);
  // 19 frames at 30 a second are about 0.633 s. The release can only fall on a tick, hence the
  // tolerance of one.
  EXPECT_NEAR(sent - shot, 19.0 / 30, tick() + 1e-9);
  for (const EntityPtr& bolt : hovering) EXPECT_EQ(bolt->bullet->target_id, e->id);
  EXPECT_TRUE(t->get<Archmage>()->stored_bullets.empty());
  EXPECT_EQ(count_of(b, "bolt_archmage"), 3);
  // The next shot, 1.5 s after the start of that one, makes a new bolt.
  const double next = until(b, 2, [&] {
    // Looks for a bolt that is not among the three released ones. A plain count would not do, as
    // those leave the battle when they hit.
    for (const EntityPtr& x : all_of(b, "bolt_archmage"))
      if (std::find(hovering.begin(), hovering.end(), x) == hovering.end()) return true;
    return false;
  });
  ASSERT_GT(next, 0);
  // 1.5 s of cooldown plus the 19 frames, about 2.133 s. Two shots are timed here, so the
  // tolerance is two ticks.
  EXPECT_NEAR(next - shot, 1.5 + 19.0 / 30, 2 * tick() + 1e-9);
}

TEST_P(MageTowersInBattle, ABlockedArchmageLosesItsHoveringBoltsAndStoresAgainAfter) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(MAGE_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_archmage", {300, 400});
  // Three cooldowns of 1.5 s fit well within seven seconds, so the store is full before the block.
  b.ticks(ticks_for(7));
  ASSERT_EQ(stored(b, t).size(), 3u);
  const std::vector<EntityPtr> hovering = stored(b, t);
  // The hovering bolts are removed from the battle itself as well as from the tower's list, so
  // none is left hanging without an owner.
  t->tower->blocked = true;
  b.ticks(2);
  for (const EntityPtr& bolt : hovering) EXPECT_FALSE(b.has(bolt));
  EXPECT_TRUE(t->get<Archmage>()->stored_bullets.empty());
  t->tower->blocked = false;
  b.ticks(ticks_for(2.5));
  EXPECT_GE(stored(b, t).size(), 1u) << "the cooldown ran on while it was blocked";
}

TEST_P(MageTowersInBattle, TheBlastHitsEveryEnemyAroundButThoseBanningAreaDamage) {
  Battle b(MAGE_SYSTEMS, tick());
  EntityPtr near = creep(b, 31);
  EntityPtr banned = creep(b, 32, "{vis = {flags = F_ENEMY, bans = 8}}");  // F_AREA
  EntityPtr far = creep(b, 40);
  b.ticks(1);
  EntityPtr blast = entity_db.create_entity("bolt_blast");
  blast->bullet->level = 2;
  *blast->pos = Point(*near->pos) + Point{0, 8};
  b.insert(blast);
  b.ticks(3);
  // Level 2 deals 30 x 2 = 60. The banned creep stands one node away and so is spared by its bans
  // alone, while the far one is outside the blast's 44.8 radius.
  EXPECT_EQ(*near->health->hp, 1000 - 60);
  EXPECT_EQ(*banned->health->hp, 1000);
  EXPECT_EQ(*far->health->hp, 1000);
}

TEST_P(MageTowersInBattle, TheFirstWhirlwindComesTwentyTwoSecondsAfterTheFirstPurchase) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  long_road();
  Battle b(MAGE_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_archmage", {480, 20});
  // The tower's bolts keep hitting this creep for more than twenty seconds, so it needs the large
  // hp to still be there when the whirlwind is due.
  EntityPtr e = stander(b, 60, "{health = {hp_max = 1000000}}");
  b.ticks(ticks_for(2));
  const double bought = b.store->tick_ts;
  buy(t, "twister");
  // This tick lets the tower's script take over level 1 and start its timer before the second
  // purchase arrives. Without it both purchases would be seen as one.
  b.ticks(1);
  buy(t, "twister");  // level 2 does not start the timer again
  const double cast = until(b, 24, [&] { return count_of(b, "twister") > 0; });
  ASSERT_GT(cast, 0);
  // 17 frames, about 0.567 s, pass between the start of the cast and the whirlwind's appearance,
  // so the earliest time is about 22.567 s after the purchase.
  EXPECT_GE(cast - bought, 22 + 17.0 / 30 - 1e-9);
  // Taken once the shot in progress ended, then the cast waits for a bolt shot that began.
  EXPECT_LT(cast - bought, 22 + 17.0 / 30 + 1.7);
  EntityPtr tw = first_of(b, "twister");
  EXPECT_EQ(tw->aura->level, 2);
  EXPECT_EQ(tw->nav_path->ni, 60) << "it stands still: no nodes ahead in 1 s";
  // The cast delays the next bolt by a full cooldown from the cast's end.
  b.ticks(ticks_for(0.5));
  // The cast's own ts is its start. Adding its 17 frames gives the moment from which the bolt's
  // cooldown has to count.
  EXPECT_GE(t->attacks->list[0].ts, t->attacks->list[1].ts + 17.0 / 30 - 1e-9);
}

TEST_P(MageTowersInBattle, WhomTheWhirlwindNeverTargets) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  long_road();
  struct Case {
    const char* what;
    std::string extra;
    int ni;
  };
  // The first three cases are excluded by a flag while standing mid-road. The last two have
  // ordinary flags but stand 30 nodes from an end of the 120-node road.
  for (const Case& c :
       {Case{"a boss", "{vis = {flags = F_ENEMY + 4}}", 60},  // F_BOSS
        Case{"a flier", "{vis = {flags = F_ENEMY + F_FLYING}}", 60},
        Case{"a cliff climber", "{vis = {flags = F_ENEMY + 512}}", 60},  // F_CLIFF
        Case{"near the path's start", "{}", 31}, Case{"near the path's end", "{}", 90}}) {
    SCOPED_TRACE(c.what);
    Battle b(MAGE_SYSTEMS, tick());
    // Directly below the enemy's node, since node ni lies at x = 8 (ni - 1). Range thus cannot be
    // the reason that no cast comes.
    EntityPtr t = tower(b, "tower_archmage", {8.0 * (c.ni - 1), 20});
    stander(b, c.ni, c.extra);
    b.ticks(1);
    buy(t, "twister", 3);
    // A last cast 30 s ago is past the 22 s wait, so the whirlwind is due at once and only the
    // choice of target holds it back.
    t->attacks->list[1].ts = b.store->tick_ts - 30;
    b.ticks(ticks_for(3));
    EXPECT_EQ(count_of(b, "twister"), 0);
  }
}

TEST_P(MageTowersInBattle, TheWhirlwindCarriesEnemiesBackAndDropsThemWithItsDamage) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  long_road();
  Battle b(MAGE_SYSTEMS, tick());
  Store* s = b.store.get();
  std::vector<EntityPtr> creeps;
  // Three creeps on each of the nodes 70, 69 and 68, all on the whirlwind's way back from 72. Nine
  // are more than it can carry, which puts the limit to the test.
  for (int k = 0; k < 9; ++k) creeps.push_back(stander(b, 70 - (k % 3), "{enemy = {gold = 5}}"));
  // Within reach like the others, but its count of earlier pick-ups is already 3, so it stays on
  // the road.
  EntityPtr thrice = stander(b, 68, "{enemy = {counts = {twister = 3}}}");
  b.ticks(1);
  Signals kills(SGN_ENTITY_KILLED);
  const double gold = s->player_gold;
  EntityPtr tw = entity_db.create_entity("twister");
  tw->nav_path->pi = 1;
  tw->nav_path->spi = 1;
  tw->nav_path->ni = 72;
  *tw->pos = path_db.node_pos(1, 1, 72);
  tw->aura->level = 3;
  b.insert(tw);
  const double picked = until(b, 3, [&] { return !tw->picked_enemies.empty(); });
  ASSERT_GT(picked, 0);
  b.ticks(ticks_for(0.5));
  EXPECT_EQ(tw->picked_enemies.size(), 7u) << "a level-3 whirlwind carries at most 7";
  // A carried enemy is out of the battle's entities until the drop, and only the whirlwind's list
  // still holds it.
  for (const EntityPtr& e : tw->picked_enemies) EXPECT_FALSE(b.has(e));
  EXPECT_TRUE(b.has(thrice)) << "picked up three times already";
  EXPECT_TRUE(level_utils::has_alive_enemies(s, {}).alive);
  // Dropped near its node on its own lane, it takes the damage one tick later.
  std::vector<EntityPtr> carried = tw->picked_enemies;
  // Works on a copy of the list, so the checks do not depend on what the whirlwind does with its
  // own once it has let go.
  const double dropped = until(b, 10, [&] { return b.has(carried.front()); });
  ASSERT_GT(dropped, 0);
  for (const EntityPtr& e : carried) {
    // The drop scatters them a little along the lane, so up to 3 nodes either way are accepted.
    EXPECT_LE(std::abs(e->nav_path->ni - tw->nav_path->ni), 3);
    EXPECT_EQ(e->nav_path->spi, 1);
    EXPECT_EQ(e->enemy->counts["twister"], 1);
    // The level-3 damage is 20 + 20 x 3 = 80 and does not kill a creep of 1000 hp, which goes on
    // with 920.
    EXPECT_FALSE(e->health->dead);
    // Its damage was queued the tick after the drop, the tick it came back.
    EXPECT_EQ(*e->health->hp, 1000 - 80);
  }
  // 6 steps of 5 nodes back from 72, never below the start node plus 15.
  EXPECT_EQ(tw->nav_path->ni, 42);
  // Being carried off is not a death: the 5 gold that each creep is worth is not paid out and no
  // kill is signalled.
  EXPECT_EQ(s->player_gold, gold);
  EXPECT_EQ(kills.count(SGN_ENTITY_KILLED), 0);
}

// Steps of 5 nodes back, one more a level, crossing lanes each step; it stops 15 nodes after
// the path's start.
TEST_P(MageTowersInBattle, TheWhirlwindWalksBackFiveNodesAStepSwitchingLanes) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  long_road();
  struct Case {
    int level, from, to, lane;
  };
  // Level 1 makes four steps, 72 to 52, level 2 five and level 3 six. From node 30 a level-3
  // whirlwind gets only three steps before it reaches 15. The lanes run 2, 3, 2, 3 and so on, so
  // an odd number of steps ends on lane 2 and an even number on lane 3.
  for (const Case& c :
       {Case{1, 72, 52, 3}, Case{2, 72, 47, 2}, Case{3, 72, 42, 3}, Case{3, 30, 15, 2}}) {
    SCOPED_TRACE(testing::Message() << "level " << c.level << " from " << c.from);
    Battle b(MAGE_SYSTEMS, tick());
    EntityPtr tw = entity_db.create_entity("twister");
    tw->nav_path->ni = c.from;
    *tw->pos = path_db.node_pos(1, 1, c.from);
    tw->aura->level = c.level;
    b.insert(tw);
    std::set<int> lanes;
    int last = c.from;
    ASSERT_GT(until(b, 20,
                    [&] {
                      if (!b.has(tw)) return last != 0;
                      // The lane is noted only when the node changes, so the starting lane 1 does
                      // not enter the set.
                      if (tw->nav_path->ni != last) lanes.insert(tw->nav_path->spi);
                      last = tw->nav_path->ni;
                      return false;
                    }),
              0);
    EXPECT_EQ(tw->nav_path->ni, c.to);
    EXPECT_EQ(tw->nav_path->spi, c.lane);
    EXPECT_EQ(lanes, (std::set<int>{2, 3}));
  }
}

TEST_P(MageTowersInBattle, ALandWalkerStaysOffAWhirlwindWhosePathCrossesWater) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  // x = 640 is node 81. The whirlwind starts at 70 and walks away from it, so one water cell
  // elsewhere on the path is enough to rule out a walker that is bound to land.
  grid_db.set_cell_type(8 * 80, 100, TERRAIN_WATER);
  long_road();
  Battle b(MAGE_SYSTEMS, tick());
  EntityPtr walker = stander(b, 68);
  EntityPtr swimmer = stander(b, 68, "{enemy = {valid_terrains = 3}}");  // land and water
  b.ticks(1);
  EntityPtr tw = entity_db.create_entity("twister");
  tw->nav_path->ni = 70;
  *tw->pos = path_db.node_pos(1, 1, 70);
  tw->aura->level = 1;
  b.insert(tw);
  b.ticks(ticks_for(2));
  EXPECT_TRUE(b.has(walker));
  EXPECT_EQ(tw->picked_enemies.size(), 1u);
  // Both creeps stand on the same node, so the terrains they may enter are the only difference
  // between them.
  EXPECT_EQ(tw->picked_enemies.front(), swimmer);
}

// The stage's kill-all ends a whirlwind at once; its carried enemies leave for good and the
// count a stage waits on falls, with no gold and no kill.
TEST_P(MageTowersInBattle, KillAllEndsTheCarriedEnemiesAndTheirCount) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  long_road();
  Battle b(MAGE_SYSTEMS, tick());
  Store* s = b.store.get();
  for (int k = 0; k < 3; ++k) {
    stander(b, 70, "{enemy = {gold = 5}, count_group = {name = 'wave_a', type = 'concurrent'}}");
  }
  b.ticks(1);
  // Each creep adds one to its group on insertion. The stage waits for this number to reach zero.
  ASSERT_EQ(s->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["wave_a"], 3);
  EntityPtr tw = entity_db.create_entity("twister");
  tw->nav_path->ni = 72;
  *tw->pos = path_db.node_pos(1, 1, 72);
  tw->aura->level = 1;
  b.insert(tw);
  ASSERT_GT(until(b, 3, [&] { return tw->picked_enemies.size() == 3; }), 0);
  b.ticks(2);
  // The count must not fall while they are carried, or the stage would take the wave as beaten
  // although its enemies are still to come back.
  EXPECT_EQ(s->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["wave_a"], 3) << "in limbo";
  Signals kills(SGN_ENTITY_KILLED);
  const double gold = s->player_gold;
  // The carried creeps are not in the battle at this moment, so ending them falls to the whirlwind
  // that holds them.
  level_utils::kill_all_enemies(s);
  b.ticks(ticks_for(3));
  EXPECT_EQ(s->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["wave_a"], 0);
  EXPECT_EQ(count_of(b, "creep"), 0) << "none comes back";
  EXPECT_FALSE(b.has(tw));
  EXPECT_EQ(s->player_gold, gold);
  EXPECT_EQ(kills.count(SGN_ENTITY_KILLED), 0);
  EXPECT_FALSE(level_utils::has_alive_enemies(s, {}).alive);
}

// ---- the necromancer ------------------------------------------------------------------------

TEST_P(MageTowersInBattle, CorpsesRiseAsSkeletonsOrKnightsHalfASecondBeforeTheyWouldGo) {
  Battle b(MAGE_SYSTEMS, tick());
  tower(b, "tower_necromancer", {300, 20});
  // 500 hp is the last value that gives a plain skeleton and 501 the first that gives a knight, so
  // the pair pins the border from both sides.
  EntityPtr small = creep(b, 30, "{health = {hp_max = 500}}");
  EntityPtr big = creep(b, 32, "{health = {hp_max = 501}}");
  b.ticks(1);
  kill(b, small);
  kill(b, big);
  // The queued blows land in this tick, and only then does death_ts hold the time of death.
  b.ticks(1);
  const double died = small->health->death_ts;
  const double risen = until(b, 3, [&] { return count_of(b, "soldier_skeleton") > 0; });
  ASSERT_GT(risen, 0);
  // A corpse lies dead_lifetime (2 s): it can rise from 1.5 s after the death on.
  EXPECT_GE(risen - died, 1.5 - 1e-9);
  // The tower looks for corpses at intervals, which may add up to half a second. The latest rise
  // therefore falls at about the 2 s when the body would go.
  EXPECT_LT(risen - died, 1.5 + 0.5 + 2 * tick());
  EXPECT_EQ(count_of(b, "soldier_skeleton"), 1);
  EXPECT_EQ(count_of(b, "soldier_skeleton_knight"), 1);
  b.ticks(2);
  EXPECT_FALSE(b.has(small)) << "the body goes at once";
  // The skeleton and the knight are counted in one group, so two bodies make 2.
  EXPECT_EQ(b.store->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["skeletons"], 2);
}

TEST_P(MageTowersInBattle, EightPerTowerThirtyInTheBattleAndNoCorpseTwice) {
  Battle b(MAGE_SYSTEMS, tick());
  EntityPtr one = tower(b, "tower_necromancer", {300, 20});
  EntityPtr two = tower(b, "tower_necromancer", {320, 20});
  std::vector<EntityPtr> corpses;
  const std::string small = "{health = {hp_max = 100}}";
  // Twenty ordinary corpses for two towers that may keep 8 each: 16 rise and at least four are
  // left over, so each tower reaches its own limit rather than running out of bodies.
  for (int k = 0; k < 20; ++k) corpses.push_back(creep(b, 28 + k % 6, small));
  EntityPtr eaten = creep(b, 30, small);
  EntityPtr banned =
      creep(b, 30, "{health = {hp_max = 100}, vis = {flags = F_ENEMY, bans = 33554432}}");
  b.ticks(1);
  for (const EntityPtr& c : corpses) kill(b, c);
  kill(b, eaten);
  kill(b, banned);
  b.ticks(1);
  // Set after the tick in which the kill was worked through, so that the blow's own damage type
  // does not overwrite it.
  eaten->health->last_damage_types = DAMAGE_EAT;
  b.ticks(ticks_for(2.5));
  // Counts by the owning tower, as the total alone would not show an uneven split between the two.
  auto of = [&](const EntityPtr& t) {
    int n = 0;
    for (const EntityPtr& s : all_of(b, "soldier_skeleton"))
      if (s->soldier->tower_id == t->id) ++n;
    return n;
  };
  EXPECT_EQ(of(one), 8);
  EXPECT_EQ(of(two), 8);
  EXPECT_EQ(count_of(b, "soldier_skeleton"), 16) << "16 corpses, each raised once";
  // The F_SKELETON ban serves as the mark of a body that a tower has raised, so its absence shows
  // that neither tower took this one.
  EXPECT_FALSE(eaten->vis->bans & F_SKELETON) << "an eaten corpse never rises";
  EXPECT_EQ(count_of(b, "soldier_skeleton_knight"), 0);
  // The battle's limit counts bodies too.
  Battle c(MAGE_SYSTEMS, tick());
  tower(c, "tower_necromancer", {300, 20});
  // Starts the group one below the battle's limit of 30. Of the three corpses only one can rise,
  // although the tower itself has room for eight.
  c.store->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["skeletons"] = 29;
  std::vector<EntityPtr> more;
  for (int k = 0; k < 3; ++k) more.push_back(creep(c, 30 + k, small));
  c.ticks(1);
  for (const EntityPtr& m : more) kill(c, m);
  c.ticks(ticks_for(2.5));
  EXPECT_EQ(count_of(c, "soldier_skeleton"), 1);
}

TEST_P(MageTowersInBattle, TheFirstCloudComesTwelveSecondsAfterThePurchase) {
  Battle b(MAGE_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_necromancer", {300, 20});
  creep(b, 31, "{health = {hp_max = 1000000}}");
  b.ticks(ticks_for(2));
  const double bought = b.store->tick_ts;
  buy(t, "pestilence");
  b.ticks(1);
  // Raises the level to 3 a tick after the first purchase. The upper bound below shows that this
  // neither restarts nor shortens the wait.
  buy(t, "pestilence", 2);
  const double thrown = until(b, 14, [&] { return count_of(b, "pestilence") > 0; });
  ASSERT_GT(thrown, 0);
  // 6 frames, 0.2 s, pass between the start of the cast and the cloud, so the earliest is 12.2 s
  // after the purchase.
  EXPECT_GE(thrown - bought, 12 + 6.0 / 30 - 1e-9);
  EXPECT_LT(thrown - bought, 12 + 6.0 / 30 + 1.0);
  EntityPtr cloud = first_of(b, "pestilence");
  // The cloud takes its duration from its level and lays out its decals in its own script, which
  // needs a tick to run.
  b.ticks(1);
  EXPECT_EQ(cloud->aura->level, 3);
  // 3 + 1 x 3 = 6 seconds at level 3. The decals follow the level too: 2 + 3 = 5 spots, with four
  // puffs of smoke for each.
  EXPECT_EQ(*cloud->aura->actual_duration, 6);
  EXPECT_EQ(count_of(b, "decal_necro_pestilence"), 5);
  EXPECT_EQ(count_of(b, "decal_pestilence_smoke"), 20);
  EXPECT_EQ(*cloud->pos, path_db.node_pos(1, 1, 34)) << "3 nodes ahead of the enemy";
}

TEST_P(MageTowersInBattle, TheDeathRiderRisesGrowsAndComesBackTwelveSecondsAfterItFalls) {
  Battle b(MAGE_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_necromancer", {300, 20}, {250, 100});
  b.ticks(1);
  buy(t, "rider");
  b.ticks(2);
  EntityPtr rider = first_of(b, "soldier_death_rider");
  ASSERT_TRUE(rider);
  // The rider rises on the tower's rally point, the second position given to the helper, and not
  // beside the tower.
  EXPECT_EQ(*rider->pos, (Point{250, 100}));
  EXPECT_EQ(rider->health->hp_max.value(), 250);
  EXPECT_NEAR(rider->health->armor.value(), 0.4, 1e-9);
  EXPECT_EQ(rider->melee->attacks[0].damage_min.value(), 5);
  EXPECT_EQ(rider->melee->attacks[0].damage_max.value(), 15);
  // Wounds the rider first, so that the check after the purchase can tell a full healing from a
  // mere rise of hp_max.
  rider->health->hp = 100;
  buy(t, "rider");
  b.ticks(1);
  // A purchase changes the living rider in place: 200 + 50 x 2 = 300 hp, with its armor, blows and
  // aura moved to level 2 as well.
  EXPECT_EQ(rider->health->hp_max.value(), 300);
  EXPECT_EQ(*rider->health->hp, 300) << "healed to full";
  EXPECT_NEAR(rider->health->armor.value(), 0.5, 1e-9);
  EXPECT_EQ(rider->melee->attacks[0].damage_min.value(), 10);
  EXPECT_EQ(rider->melee->attacks[0].damage_max.value(), 20);
  EntityPtr aura = first_of(b, "death_rider_aura");
  ASSERT_TRUE(aura);
  EXPECT_EQ(aura->aura->level, 2);
  // Killed; a new rally point while it lies dead is taken silently; the next rises there.
  kill(b, rider);
  b.ticks(2);
  const double died = rider->health->death_ts;
  t->barrack->rally_pos = Point{260, 110};
  t->barrack->rally_new = true;
  const double back = until(b, 14, [&] {
    // The fallen rider can still be found while its body lies there, so only a different entity
    // counts as the return.
    EntityPtr r = first_of(b, "soldier_death_rider");
    return r && r != rider && b.has(r);
  });
  ASSERT_GT(back, 0);
  EXPECT_GE(back - died, 12 - 1e-9);
  EXPECT_LT(back - died, 12 + 3 * tick());
  EntityPtr next = all_of(b, "soldier_death_rider").back();
  EXPECT_EQ(*next->pos, (Point{260, 110}));
  // The replacement is built at the level already bought, 300 hp, and not at level 1.
  EXPECT_EQ(next->health->hp_max.value(), 300);
}

TEST_P(MageTowersInBattle, ASkeletonNearTheRiderIsTougherAndStrongerUntilASecondAfterLeaving) {
  Battle b(MAGE_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_necromancer", {300, 20}, {250, 100});
  EntityPtr skeleton = battle_test::insert_at(
      b, "soldier_skeleton", {260, 100}, "{nav_rally = {pos = v(260, 100), center = v(260, 100)}}");
  b.ticks(1);
  buy(t, "rider");
  // Time for the rider to rise and for its aura to run a cycle over the skeleton.
  b.ticks(ticks_for(1.5));
  EXPECT_NEAR(skeleton->health->armor.value(), 0.3, 1e-9);
  EXPECT_NEAR(skeleton->unit->damage_factor, 1.5, 1e-9);
  b.ticks(ticks_for(2));
  EXPECT_NEAR(skeleton->health->armor.value(), 0.3, 1e-9) << "raised once, not per cycle";
  *skeleton->pos = Point{600, 300};
  const double left = b.store->tick_ts;
  // 1.2 lies between the raised factor of 1.5 and the plain 1, so falling below it means that the
  // modifier has ended.
  const double lost = until(b, 3, [&] { return skeleton->unit->damage_factor < 1.2; });
  ASSERT_GT(lost, 0);
  EXPECT_LE(lost - left, 2 + 2 * tick()) << "within a cycle and the modifier's second";
  // The end of the modifier takes back what it gave, which brings the armor from 0.3 to 0 again.
  EXPECT_NEAR(skeleton->health->armor.value(), 0, 1e-9);
}

TEST_P(MageTowersInBattle, ABlockedNecromancerStopsShootingButItsSkeletonsStillRise) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  Battle b(MAGE_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_necromancer", {300, 20});
  EntityPtr target = creep(b, 31, "{health = {hp_max = 1000000}}");
  EntityPtr corpse = creep(b, 29, "{health = {hp_max = 100}}");
  b.ticks(ticks_for(2.5));
  ASSERT_LT(*target->health->hp, 1000000) << "it shoots while free";
  EXPECT_FALSE(t->render->sprites[4].hidden) << "hands raised, skull shown";
  t->tower->blocked = true;
  // Bought during the block on purpose: the level is there, but the rider may not appear while the
  // tower is blocked.
  buy(t, "rider");
  b.ticks(ticks_for(1.5));
  EXPECT_TRUE(t->render->sprites[4].hidden) << "the hands are lowered";
  // Read 1.5 s into the block, so that bolts already in flight have landed and any later loss
  // could only come from a new shot.
  const double hp = *target->health->hp;
  kill(b, corpse);
  b.ticks(ticks_for(3));
  EXPECT_EQ(*target->health->hp, hp) << "no bolt while blocked";
  EXPECT_EQ(count_of(b, "soldier_death_rider"), 0) << "nor a rider";
  EXPECT_EQ(count_of(b, "soldier_skeleton"), 1) << "the corpse still rises";
}

TEST_P(MageTowersInBattle, TheEagleLengthensTheNecromancersRangeAndRallyRange) {
  Battle b(MAGE_SYSTEMS, tick());
  EntityPtr n = tower(b, "tower_necromancer", {300, 20});
  EntityPtr c = tower(b, "tower_crossbow", {360, 20});
  b.ticks(1);
  buy(c, "eagle");
  b.ticks(ticks_for(1.5));
  // The eagle's bonus is not rounded: 198.4 x 1.1 = 218.24, where the star upgrade on the template
  // gives 219.
  EXPECT_NEAR(n->attacks->range, 198.4 * 1.1, 1e-6);
  EXPECT_NEAR(n->barrack->rally_range, 179.2 * 1.1, 1e-6);
}

// Cooldowns and frame times are in seconds and must come out alike at 30 and 60 ticks a second,
// within the tolerances above.
INSTANTIATE_TEST_SUITE_P(BothTicks, MageTowersInBattle, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
