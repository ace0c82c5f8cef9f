// The minotaur on the straight test road at both tick lengths: his templates' numbers and the
// level-up's writes, the doom spin's crowd and its fixed list, the roar's towers, the bull rush's
// choice, hits and end, and the maze's hold, move and early removal.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"
#include "vh2/heroes/hero_components.h"
#include "vh2/heroes/scripts_heroes_minotaur.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using utils::pos_of;

// The expected numbers below rest on these levels: blood axe 3 makes four times the plain blow,
// and roar 2 adds half to a tower's damage.
const std::map<std::string, int> kMinotaurSkills = {
    {"bullrush", 3}, {"bloodaxe", 3}, {"daedalusmaze", 1}, {"roaroffury", 2}, {"doomspin", 1}};

class Minotaur : public hero_test::HeroRoadTest {
 protected:
  void SetUp() override {
    HeroRoadTest::SetUp();
    battle_setup::load_assets({"go_hero_minotaur"}, false);
    // A bare tower with a position and a tower component, enough for the roar to find and buff.
    battle_test::register_template("tower_test", R"({pos = v(0, 0), tower = {}})");
  }
  // The minotaur at level 10 with the skills given, every timed skill but `keep` switched off
  // and, unless `fight`, his blows too.
  EntityPtr minotaur(Battle& b, Point at, const std::map<std::string, int>& skills, int keep = 0,
                     bool fight = false) {
    EntityPtr h = hero(b, "hero_minotaur", at, 10, skills);
    // Every skill ready at once.
    for (size_t i = 0; i < h->timed_attacks->list.size(); ++i) {
      Attack& a = h->timed_attacks->list[i];
      // The ready time is ts + cooldown, which this sets to exactly 0. Tests below read that same
      // sum to tell whether a skill has been retried or has started its cooldown.
      a.ts = -a.cooldown.value();
      // keep counts from 1, so 3 leaves list[2], the bull rush, switched on. The default 0 matches
      // no slot and switches them all off.
      if (static_cast<int>(i) + 1 != keep) a.disabled = true;
    }
    if (!fight)
      for (Attack& a : h->melee->attacks) a.disabled = true;
    return h;
  }
  // Every damage record queued for the target over the ticks run, by value.
  static std::vector<double> collect(Battle& b, const Entity& target, double seconds) {
    std::vector<double> out;
    run(b, seconds, [&] {
      for (double v : damage_values_to(b, target)) out.push_back(v);
    });
    return out;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Minotaur, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Minotaur, TemplatesHoldTheirNumbersAndTheLevelUpWritesTheSkills) {
  EntityPtr t = entity_db.get_template("hero_minotaur");
  ASSERT_TRUE(t);
  EXPECT_DOUBLE_EQ(t->melee->cooldown.value(), 32.0 / 30);
  EXPECT_DOUBLE_EQ(t->melee->attacks.at(1).chance.value(), 0.1);
  EXPECT_EQ(t->melee->attacks.at(1).damage_type, DAMAGE_TRUE | DAMAGE_FX_EXPLODE);
  // The prices of every level of every skill are added up; a skill without a price list adds
  // nothing.
  int prices = 0;
  for (const auto& [key, s] : t->hero->skills)
    for (int c : s.hr_cost.value_or(std::vector<int>{})) prices += c;
  EXPECT_EQ(prices, 30);
  struct Slot {
    int i;
    double cooldown, min_range, max_range;
  };
  for (const Slot& s :
       {Slot{1, 16, 0, 75}, Slot{2, 30, 0, 0}, Slot{3, 10, 150, 350}, Slot{4, 15, 200, 9000}}) {
    SCOPED_TRACE(s.i);
    const Attack& a = t->timed_attacks->list.at(static_cast<size_t>(s.i - 1));
    EXPECT_DOUBLE_EQ(a.cooldown.value(), s.cooldown);
    EXPECT_DOUBLE_EQ(a.min_range.value_or(0), s.min_range);
    EXPECT_DOUBLE_EQ(a.max_range.value_or(0), s.max_range);
    // The slots start switched off in the template, and a skill that has been bought is switched
    // on when the hero is inserted.
    EXPECT_TRUE(a.disabled);
  }

  Battle b = battle();
  EntityPtr h = hero(b, "hero_minotaur", {300, 140}, 5, kMinotaurSkills);
  EXPECT_EQ(h->melee->order, (std::vector<int>{2, 1})) << "the blood axe is tried first";
  EXPECT_DOUBLE_EQ(h->health->hp_max.value(), 425);
  EXPECT_DOUBLE_EQ(h->health->armor.value(), 0.25);
  const Attack& axe = h->melee->attacks.at(1);
  EXPECT_FALSE(axe.disabled);
  // At level 5 the plain blow does 23 to 43, so the axe does 92 to 172.
  EXPECT_DOUBLE_EQ(axe.damage_min.value(), 23 * 4);
  EXPECT_DOUBLE_EQ(axe.damage_max.value(), 43 * 4);
  EXPECT_DOUBLE_EQ(h->timed_attacks->list[2].damage_max.value(), 90);
  EXPECT_DOUBLE_EQ(h->get<MinotaurRush>()->run_damage_min, 20);
  // These durations and the tower bonus are kept in the modifiers' templates and not on the hero,
  // so they are looked up in entity_db.
  EXPECT_DOUBLE_EQ(entity_db.get_template("mod_minotaur_stun")->modifier->duration.value(), 4);
  EXPECT_DOUBLE_EQ(entity_db.get_template("mod_minotaur_daedalus")->modifier->duration.value(), 2);
  EXPECT_DOUBLE_EQ(
      entity_db.get_template("mod_minotaur_roaroffury")->get<PriestBlessing>()->extra_damage, 0.5);
  // Only the blood axe follows a level-up in battle.
  h->hero->level = 6;
  h->hero->fn_level_up(h.get(), b.store.get(), false);
  // Level 6 raises the blow's minimum from 23 to 25 and the axe from 92 to 100, while the timed
  // skills keep what the insertion gave them.
  EXPECT_DOUBLE_EQ(h->melee->attacks[1].damage_min.value(), 25 * 4);
  EXPECT_DOUBLE_EQ(h->timed_attacks->list[0].damage_max.value(), 48) << "doom spin as inserted";
  EXPECT_DOUBLE_EQ(h->timed_attacks->list[2].damage_max.value(), 90) << "bull rush as inserted";
}

TEST_P(Minotaur, TheBloodAxeAndThePlainBlowShareOneCooldown) {
  Battle b = battle();
  EntityPtr h = minotaur(b, {300, 100}, kMinotaurSkills, 0, true);
  h->melee->attacks[1].chance = 0.5;  // many of both in a short fight
  // The creep has to outlive twelve seconds of blows, or the row of hits would end early.
  EntityPtr e = creep(b, 32, "{health = {hp_max = 100000}}");
  std::vector<std::pair<double, double>> hits;  // time, value
  run(b, 12, [&] {
    for (double v : damage_values_to(b, *e)) hits.emplace_back(b.store->tick_ts, v);
  });
  // One blow per 32/30 s allows about eleven in 12 s; six are enough to compare gaps and still
  // leave time for him to reach the creep.
  ASSERT_GE(hits.size(), 6u);
  int axes = 0;
  for (size_t i = 0; i < hits.size(); ++i) {
    if (hits[i].second > 62) ++axes;  // above the plain blow's top at level 10
    // The gap is checked between neighbours of either kind. With a cooldown of its own, the axe
    // could land sooner than 32/30 s after a plain blow.
    if (i > 0) {
      EXPECT_GE(hits[i].first - hits[i - 1].first, 32.0 / 30 - 1e-6) << i;
    }
  }
  // Both kinds must have occurred, otherwise the gaps would say nothing about a shared cooldown.
  EXPECT_GT(axes, 0);
  EXPECT_LT(axes, static_cast<int>(hits.size()));
}

TEST_P(Minotaur, DoomSpinNeedsACrowdAndStrikesExactlyThoseFoundBeforeItsWindUp) {
  Battle b = battle();
  EntityPtr h = minotaur(b, {300, 100}, kMinotaurSkills, 1);
  EntityPtr first = creep(b, 32);
  run(b, 1);
  EXPECT_NE(playing(*h), "spin") << "one enemy is no crowd";
  EXPECT_TRUE(collect(b, *first, 0.5).empty());

  EntityPtr second = creep(b, 33);
  // The animation starts after the targets were chosen, so what moves or arrives from here on
  // cannot change the list.
  ASSERT_GE(until(b, 1, [&] { return playing(*h) == "spin"; }), 0);
  // One walks away during the wind-up, one arrives: the list stands.
  *second->pos = Point{40, 100};
  EntityPtr late = creep(b, 34);
  std::map<int, int> hits;
  run(b, 1, [&] {
    for (const EntityPtr& e : {first, second, late})
      hits[e->id] += static_cast<int>(damage_to(b, *e).size());
  });
  // The second creep now stands 260 px away, far outside the spin's 75, and is still struck; the
  // late one stands about 30 px away and is not.
  EXPECT_EQ(hits[first->id], 1);
  EXPECT_EQ(hits[second->id], 1);
  EXPECT_EQ(hits[late->id], 0);
}

TEST_P(Minotaur, ADoomSpinCutInItsWindUpIsDroppedWithItsCooldownUntouched) {
  Battle b = battle();
  EntityPtr h = minotaur(b, {300, 100}, kMinotaurSkills, 1);
  EntityPtr first = creep(b, 32);
  EntityPtr second = creep(b, 33);
  ASSERT_GE(until(b, 1, [&] { return playing(*h) == "spin"; }), 0);
  // A new rally point orders him away in the middle of the wind-up, which cuts the spin.
  rally(*h, {300, 200});
  std::vector<double> hurt;
  // The watch lasts about 0.57 s, so a strike that was only delayed a little would still be
  // caught.
  run(b, 14.0 / 30 + 0.1, [&] {
    for (const EntityPtr& e : {first, second})
      for (double v : damage_values_to(b, *e)) hurt.push_back(v);
  });
  EXPECT_TRUE(hurt.empty()) << "no effect";
  // Had the cooldown started, he would be ready only some 16 s from now; instead the ready time is
  // at most one 0.2 s retry ahead.
  const Attack& spin = h->timed_attacks->list[0];
  EXPECT_LE(spin.ts + spin.cooldown.value(), b.store->tick_ts + 0.2 + 1e-9)
      << "no cooldown: ready again at once (or 0.2 s on, retrying for a crowd)";
}

TEST_P(Minotaur, RoarBuffsEveryEligibleTowerAnywhereAndWaitsWhileNoneQualifies) {
  Battle b = battle();
  EntityPtr h = minotaur(b, {300, 140}, kMinotaurSkills, 2);
  EntityPtr excluded = battle_test::make("tower_test", "{}");
  // The roar passes this tower over by its template name; apart from the name it equals the one
  // that is buffed later.
  excluded->template_name = "tower_templar";
  EntityPtr blocked = battle_test::make("tower_test", "{}");
  blocked->tower->blocked = true;
  b.insert(excluded);
  b.insert(blocked);
  run(b, 2);
  EXPECT_EQ(count_of(b, "mod_minotaur_roaroffury"), 0);
  const Attack& roar = h->timed_attacks->list[1];
  // The ready time began at 0 and each refusal moves it on, so after 2 s it lies close to the
  // present.
  EXPECT_GT(roar.ts + roar.cooldown.value(), 1.7) << "retried every 0.2 s";

  EntityPtr far = battle_test::make("tower_test", "{}");
  *far->pos = Point{4000, -3000};
  // The tower is placed thousands of pixels away before it is inserted, so no range around the
  // hero could include it.
  b.insert(far);
  ASSERT_GE(until(b, 2, [&] { return count_of(b, "mod_minotaur_roaroffury") > 0; }), 0);
  run(b, 0.1);
  // The factor goes from 1 to 1 + 0.5.
  EXPECT_DOUBLE_EQ(far->tower->damage_factor, 1.5);
  EXPECT_DOUBLE_EQ(excluded->tower->damage_factor, 1);
  EXPECT_DOUBLE_EQ(blocked->tower->damage_factor, 1);
  // With the 0.1 s already run this makes 5.2 s, just past the buff's 5 s.
  run(b, 5.1);
  EXPECT_DOUBLE_EQ(far->tower->damage_factor, 1) << "back after 5 s";
}

TEST_P(Minotaur, BullRushSkipsEnemiesNearTheirGoalAndHitsEachOnTheWayOnce) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  {
    Battle b = battle();
    EntityPtr h = minotaur(b, {250, 140}, kMinotaurSkills, 3);
    // Nodes lie 10 px apart, so node 45 is at x 440, 190 px from him and well inside the rush's
    // 150 to 350. Only its nearness to the goal rules it out.
    creep(b, 45, "{heading = {}}");  // 15 nodes to its goal
    run(b, 1.5);
    const Attack& rush = h->timed_attacks->list[2];
    EXPECT_GT(rush.ts + rush.cooldown.value(), 1.2) << "retried every 0.2 s";
    EXPECT_FALSE(script_utils::is_held(h.get(), "minotaur_rush"));
    EXPECT_DOUBLE_EQ(pos_of(h).x, 250);
  }
  Battle b = battle();
  EntityPtr h = minotaur(b, {250, 140}, kMinotaurSkills, 3);
  // Another hold on him (a ghost span, say) meets the rush's: both come and go on their own.
  script_utils::hold_push(h.get(), "other", script_utils::Shield{F_BLOCK, 0, false});
  // Node 5 is at x 40, 210 px away and in range. Node 15 is at x 140, only 110 px away: too close
  // to be chosen, but on his way to the target.
  EntityPtr target = creep(b, 5, "{heading = {}}");
  EntityPtr between = creep(b, 15, "{heading = {}}");
  std::vector<double> on_target, on_between;
  bool held = false;
  std::optional<Point> ended, rally_then;
  run(b, 3, [&] {
    for (double v : damage_values_to(b, *target)) on_target.push_back(v);
    for (double v : damage_values_to(b, *between)) on_between.push_back(v);
    // Full bans together with ignored damage mark the rush's hold; the other hold bans F_BLOCK
    // alone and cannot be mistaken for it.
    const bool now = h->vis->bans == F_ALL && h->health->ignore_damage;
    // This catches the first tick after the hold is gone, before a later walk could part his
    // position from his rally point.
    if (held && !now && !ended) {
      ended = pos_of(h);
      rally_then = h->nav_rally->pos;
    }
    held = held || now;
  });
  EXPECT_TRUE(held) << "untargetable and out of harm while he runs";
  ASSERT_EQ(on_between.size(), 1u) << "struck once on the way";
  EXPECT_GE(on_between[0], 20);
  EXPECT_LE(on_between[0], 50);
  ASSERT_FALSE(on_target.empty());
  // The target may also be grazed during the run, so the last record is the one taken for the
  // final blow and their number is left open.
  EXPECT_GE(on_target.back(), 30) << "the final blow";
  EXPECT_LE(on_target.back(), 90);
  EXPECT_GE(count_of(b, "mod_minotaur_stun"), 1);
  ASSERT_TRUE(ended);
  EXPECT_EQ(*rally_then, *ended) << "his rally point is where he stopped";
  // He stops beside the target, 58 px from x 40, which is about x 98.
  EXPECT_LT(ended->x, 120);
  EXPECT_DOUBLE_EQ(h->motion->max_speed.value(), 90);
  EXPECT_EQ(h->vis->bans & F_BLOCK, F_BLOCK) << "the other hold stays";
  EXPECT_NE(h->vis->bans, F_ALL);
  EXPECT_FALSE(h->health->ignore_damage);
  script_utils::hold_pop(h.get(), "other");
  // With both holds gone his bans must equal the template's again, whichever order the holds came
  // and went in.
  EXPECT_EQ(h->vis->bans, entity_db.get_template("hero_minotaur")->vis->bans);
}

TEST_P(Minotaur, BullRushWantsGroundHeMayStandOnAndStopsWithoutItsBlowWhenItIsLost) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  // Ground beside a target at x: both its slots.
  auto slots = [](double x, int terrain) {
    // Six points are set: 58 px to either side of the target, each at three heights around the
    // road's y of 100, so that no walkable spot is left next to it.
    for (double side : {-58.0, 58.0})
      for (double dy : {-8.0, 0.0, 8.0}) grid_db.set_cell_type(x + side, 100 + dy, terrain);
  };
  struct Case {
    const char* what;
    bool water_under, no_slots, lost_on_the_way;
  };
  for (const Case& c : {Case{"water where it will be", true, false, false},
                        Case{"no ground beside it", false, true, false},
                        Case{"ground lost on the way", false, false, true}}) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    // No slot is kept, so the rush stays off until the ground has been changed; otherwise it could
    // start on the old terrain.
    EntityPtr h = minotaur(b, {250, 140}, kMinotaurSkills);
    EntityPtr target = creep(b, 5, "{heading = {}}");
    const double x = pos_of(target).x;
    if (c.water_under) grid_db.set_cell_type(x, 100, TERRAIN_WATER);
    if (c.no_slots) slots(x, TERRAIN_LAND | TERRAIN_NOWALK);
    Attack& rush = h->timed_attacks->list[2];
    rush.disabled = false;
    std::vector<double> hits;
    bool held = false;
    // Long enough for the rush to begin but not to arrive, so in the last case the ground vanishes
    // while he is running.
    run(b, 0.15, [&] { held = held || script_utils::is_held(h.get(), "minotaur_rush"); });
    if (c.lost_on_the_way) {
      ASSERT_TRUE(held) << "the rush has begun";
      slots(x, TERRAIN_LAND | TERRAIN_NOWALK);
    }
    run(b, 2, [&] {
      for (double v : damage_values_to(b, *target)) hits.push_back(v);
      held = held || script_utils::is_held(h.get(), "minotaur_rush");
    });
    EXPECT_EQ(held, c.lost_on_the_way) << "charged";
    EXPECT_TRUE(hits.empty()) << "no final blow";
    EXPECT_FALSE(script_utils::is_held(h.get(), "minotaur_rush"));
    if (c.lost_on_the_way) {
      // The helper left ts at minus the 10 s cooldown, so a positive value can only have been
      // written during this battle.
      EXPECT_GT(rush.ts, 0) << "the cooldown restarts as after a whole rush";
      // He comes from the right, so x + 58 is the place he would have reached, and a larger x
      // means he fell short of it.
      EXPECT_GT(pos_of(h).x, x + 58) << "stopped short";
    }
    // The grid is global and outlives the battle, so it is laid back to plain land in 16 px steps;
    // otherwise one case's water or blocked cells would carry over into the next.
    for (double gx = 0; gx < 1024; gx += 16)
      for (double gy = 0; gy < 512; gy += 16) grid_db.set_cell_type(gx, gy, TERRAIN_LAND);
  }
}

TEST_P(Minotaur, MazeHoldsTheForemostEnemyThenPutsItBesideHimStunned) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  // His nearest node is 24, at x 230. Five back from it is node 19 at x 180, which is where the
  // enemy must end up.
  EntityPtr h = minotaur(b, {230, 105}, kMinotaurSkills);
  EntityPtr slow = entity_db.create_entity("mod_giant_slow");
  EntityPtr e = enemy_at(b, "enemy_desert_raider", 45);
  slow->modifier->target_id = e->id;
  // The slow lasts far longer than the test, so its disappearance can only be the maze's doing.
  slow->modifier->duration = 100;
  b.insert(slow);
  b.ticks(2);
  ASSERT_EQ(count_of(b, "mod_giant_slow"), 1);
  // Taken before the cast, as the maze replaces the bans with F_ALL and must later give back
  // exactly these.
  const uint32_t own_bans = e->vis->bans;
  // The maze is let loose only now that the slow is known to sit on the enemy.
  h->timed_attacks->list[3].disabled = false;
  ASSERT_GE(until(b, 1, [&] { return count_of(b, "mod_minotaur_daedalus") > 0; }), 0);
  b.ticks(1);
  const double cast = b.store->tick_ts;
  EXPECT_EQ(count_of(b, "mod_giant_slow"), 0) << "its other modifiers go";
  EXPECT_EQ(e->vis->bans, F_ALL);
  EXPECT_TRUE(e->health->ignore_damage);
  EXPECT_TRUE(utils::is_stunned(e.get()));
  run(b, 0.8);
  EXPECT_TRUE(e->health_bar->hidden) << "hidden while it moves";
  // This brings the time since the cast to about 1.6 s, just past the arrival at 1.5 s: the enemy
  // is visible and can be hurt again but is still stunned.
  run(b, 0.8);
  EXPECT_NEAR(pos_of(e).x, 180, 1e-6) << "his nearest node moved 5 back";
  EXPECT_EQ(e->nav_path->ni, 19);
  EXPECT_EQ(e->vis->bans, own_bans);
  EXPECT_FALSE(e->health->ignore_damage);
  EXPECT_FALSE(e->health_bar->hidden);
  EXPECT_TRUE(utils::is_stunned(e.get()));
  // Stunned `duration` (2 s) after its arrival, 1.5 s after the cast.
  const double freed = until(b, 3, [&] { return !utils::is_stunned(e.get()); });
  // Three ticks of slack cover the steps between cast, arrival and release, each of which is
  // noticed on a whole tick.
  EXPECT_NEAR(freed - cast, 1.5 + 2, 3 * tick());
  b.ticks(1);
  EXPECT_EQ(count_of(b, "mod_minotaur_daedalus"), 0);
}

TEST_P(Minotaur, AMazeRemovedBeforeTheMoveEndsGivesTheEnemyBackWhole) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = minotaur(b, {230, 105}, kMinotaurSkills);
  EntityPtr e = enemy_at(b, "enemy_desert_raider", 45);
  b.ticks(1);
  const uint32_t own_bans = e->vis->bans;
  h->timed_attacks->list[3].disabled = false;
  ASSERT_GE(until(b, 1, [&] { return count_of(b, "mod_minotaur_daedalus") > 0; }), 0);
  // About halfway through the 1.5 s move, when the enemy is hidden and its decal is shown. The two
  // assertions below confirm that state, without which the checks for its return would prove
  // nothing.
  run(b, 0.8);
  ASSERT_TRUE(e->health_bar->hidden);
  ASSERT_EQ(count_of(b, "daedalus_enemy_decal"), 1);
  script_utils::remove_modifiers(b.store.get(), e.get());
  // The removal is followed by two ticks so that the modifier can leave the store and undo its
  // hold.
  b.ticks(2);
  EXPECT_EQ(count_of(b, "mod_minotaur_daedalus"), 0);
  EXPECT_EQ(e->vis->bans, own_bans);
  EXPECT_FALSE(e->health->ignore_damage);
  EXPECT_FALSE(utils::is_stunned(e.get()));
  EXPECT_FALSE(e->health_bar->hidden) << "shown again, bar and all";
  const Sprite* s = utils::first_sprite(e.get());
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->hidden);
  EXPECT_EQ(count_of(b, "daedalus_enemy_decal"), 0) << "no ghost left behind";
  // It started at x 440 and may have walked a little; a finished move would have put it near x
  // 180.
  EXPECT_GT(pos_of(e).x, 400) << "never moved";
}

}  // namespace
