// The mirage on the straight test road at both tick lengths: where a dodge puts her and what it
// leaves behind, the lethal strike against bosses and others (her immunity, the target's stun,
// a target that dies first), and a shadow whose target dies on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils_blocking.h"
#include "all/utils_unit.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

// One fixture object serves one test at one tick length, so `seen` lives on through the loops
// inside a test. A test that builds several battles has to clear it before each one, or records
// from the battle before would be counted again.
class Mirage : public hero_test::HeroRoadTest {
 protected:
  EntityPtr mirage(Battle& b, Point at, const std::map<std::string, int>& skills) {
    return hero(b, "hero_mirage", at, 10, skills);
  }
  // Damage records queued this tick for the target.
  std::vector<EntityPtr> seen;
  // The same damage record can still be queued when the next tick is polled, so records are told
  // apart by pointer and each is kept once. Call it on every tick: a record that came and went
  // between two calls would be missed.
  void take(const Battle& b, const Entity& target) {
    for (const EntityPtr& d : damage_to(b, target)) {
      if (std::find(seen.begin(), seen.end(), d) == seen.end()) seen.push_back(d);
    }
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Mirage, ::testing::Values(1.0 / 30, 1.0 / 60));

// She shoots upwards only between 45 and 135 degrees, and every shot at a target on her left is
// mirrored, the up-left and down-left ones too.
TEST_P(Mirage, HerShotsFaceTheTargetInEveryDirection) {
  struct Case {
    const char* where;
    Point dir;  // from her to the target
    const char* animation;
    bool flip;
  };
  // The boundary angles lie between the cases: {0.5, 1} points at about 63 degrees and {-0.5, 1}
  // at about 117, both inside 45 to 135, while {1, -1} and {-1, -1} point downwards and keep the
  // level animation.
  for (const Case& c :
       {Case{"right", {1, 0}, "shoot", false}, Case{"up-right", {0.5, 1}, "shoot_up", false},
        Case{"up-left", {-0.5, 1}, "shoot_up", true}, Case{"left", {-1, 0}, "shoot", true},
        Case{"down-left", {-1, -1}, "shoot", true}, Case{"down-right", {1, -1}, "shoot", false}}) {
    SCOPED_TRACE(c.where);
    Battle b = battle();
    EntityPtr e = creep(b, 30);
    // Dividing by the length puts her 80 px from the enemy in each case, on the side opposite to
    // `dir`. For down-left the length is 1.41, so she stands about 57 px to the right of it and 57
    // px above.
    const double len = std::hypot(c.dir.x, c.dir.y);
    const Point at{e->pos->x - 80 * c.dir.x / len, e->pos->y - 80 * c.dir.y / len};
    EntityPtr h = mirage(b, at, {});
    h->melee->attacks[0].disabled = true;
    // The prefix test accepts both "shoot" and "shoot_up", so the wait ends on the first tick of
    // either one. The exact name and the flip are then read on that same tick.
    const double shot = until(b, 3, [&] { return playing(*h).rfind("shoot", 0) == 0; });
    ASSERT_GE(shot, 0) << "she shoots";
    EXPECT_EQ(playing(*h), c.animation);
    EXPECT_EQ(h->render->sprites.front().flip_x, c.flip);
  }
}

TEST_P(Mirage, ADodgedBlowLeavesAnIllusionAndPutsHerAlongTheEnemysPath) {
  struct Case {
    int enemy_node;
    int lands_on;  // her node afterwards
  };
  // 60 nodes: more than 32 ahead, then neither side, then more than 32 behind only.
  for (const Case& c : {Case{10, 22}, Case{30, 30}, Case{50, 38}}) {
    SCOPED_TRACE(c.enemy_node);
    Battle b = battle();
    EntityPtr e = creep(b, c.enemy_node);
    EntityPtr h = mirage(b, Point{e->pos->x + 20, e->pos->y}, {{"shadowdodge", 3}});
    h->melee->attacks[0].disabled = true;
    h->ranged->attacks[0].disabled = true;
    // The block has to be in place before the dodge starts, because it decides where she goes: the
    // last part of this test dodges without one and she returns to her old place. Setting `active`
    // by hand takes the place of an enemy blow that she happens to dodge.
    utils::block_enemy(b.store.get(), *h, *e);
    h->dodge->active = true;
    // Vanishing and reappearing take two thirds of a second; the illusion lasts 1.2 s.
    std::optional<Point> appeared;
    // Only the first tick of "appear" is recorded, so the place compared is where she comes back
    // and not where she may have walked since.
    run(b, 1, [&] {
      if (!appeared && playing(*h) == "appear") appeared = utils::pos_of(h);
    });
    const Point to = path_db.node_pos(1, 1, c.lands_on);
    ASSERT_TRUE(appeared);
    EXPECT_EQ(*appeared, to);
    EXPECT_EQ(h->nav_rally->pos, to) << "she stays where she reappears";
    std::vector<EntityPtr> ill = all_of(b, "soldier_mirage_illusion");
    ASSERT_EQ(ill.size(), 1u);
    ASSERT_FALSE(e->enemy->blockers.empty());
    EXPECT_EQ(e->enemy->blockers.front(), ill[0]->id) << "the illusion holds it in her place";
  }
  // Blocking nobody, she vanishes and comes back where she stood.
  Battle b = battle();
  EntityPtr h = mirage(b, {300, 200}, {{"shadowdodge", 3}});
  h->dodge->active = true;
  run(b, 2);
  EXPECT_EQ(utils::pos_of(h), (Point{300, 200}));
  EXPECT_EQ(count_of(b, "soldier_mirage_illusion"), 0);
}

TEST_P(Mirage, TheLethalStrikeNeverKillsABossOutrightAndShieldsHer) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (bool boss : {false, true}) {
    SCOPED_TRACE(boss ? "boss" : "creep");
    seen.clear();
    Battle b = battle();
    EntityPtr e =
        creep(b, 30,
              boss ? "{vis = {flags = F_ENEMY + F_BLOCK + " + std::to_string(F_BOSS) + "}}" : "{}");
    EntityPtr h = mirage(b, {330, 100}, {{"lethalstrike", 2}});
    h->melee->attacks[0].disabled = true;
    h->ranged->attacks[0].disabled = true;
    Attack& strike = h->timed_attacks->list[1];
    // A certain roll makes the two cases differ by the boss flag alone: if the boss takes anything
    // but an instakill, it is not because the roll was lost.
    strike.instakill_chance = 1;
    // This makes the strike ready from the start and also marks its end: `ts` stays negative until
    // the script writes the battle time into it, which is what the wait below looks for.
    strike.ts = -100;
    const Point home = utils::pos_of(h);
    bool shielded = false, stunned = false;
    ASSERT_GT(until(b, 3,
                    [&] {
                      take(b, *e);
                      // Both flags are overwritten on each tick of the animation, so they hold the
                      // state of its last tick seen, not just of some tick in it.
                      if (playing(*h) == "lethal_attack") {
                        shielded = h->health->immune_to == DAMAGE_ALL;
                        stunned = e->unit->is_stunned;
                      }
                      return strike.ts > 0;
                    }),
              0);
    EXPECT_TRUE(shielded) << "immune to every damage type during the strike";
    EXPECT_TRUE(stunned);
    EXPECT_FALSE(e->unit->is_stunned) << "released when the strike ends";
    EXPECT_EQ(h->health->immune_to, 0u);
    EXPECT_EQ(utils::pos_of(h), home) << "back where she stood";
    ASSERT_EQ(seen.size(), 1u);
    const Damage& d = *seen[0]->damage;
    // The strike is at skill level 2, so 180 stands for a `damage_max` of 90.
    if (boss) {
      EXPECT_EQ(d.damage_type, DAMAGE_TRUE);
      EXPECT_EQ(d.value, 180) << "damage_max times the skill level";
    } else {
      EXPECT_EQ(d.damage_type, DAMAGE_INSTAKILL);
    }
  }
}

TEST_P(Mirage, ALethalStrikeTargetThatDiesFirstTakesNothingButTheCooldownRestarts) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr e = creep(b, 30);
  EntityPtr h = mirage(b, {330, 100}, {{"lethalstrike", 1}});
  h->melee->attacks[0].disabled = true;
  h->ranged->attacks[0].disabled = true;
  Attack& strike = h->timed_attacks->list[1];
  strike.ts = -100;
  // The target is killed after the strike has begun but before its blow, which is the moment when
  // the script already holds a target that is about to vanish.
  ASSERT_GT(until(b, 3, [&] { return playing(*h) == "lethal_out"; }), 0);
  kill(b, *e);
  // Collecting starts only after this tick, so that a record queued by the killing itself is not
  // taken for the strike's.
  b.ticks(1);
  const double t = until(b, 3, [&] {
    take(b, *e);
    return strike.ts > 0;
  });
  ASSERT_GT(t, 0);
  EXPECT_EQ(strike.ts, t);
  EXPECT_TRUE(seen.empty());
}

TEST_P(Mirage, AShadowWhoseTargetDiesOnTheWayDealsNothing) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (bool dies : {false, true}) {
    seen.clear();
    Battle b = battle();
    EntityPtr e = creep(b, 10);
    EntityPtr s = entity_db.create_entity("mirage_shadow");
    *s->pos = Point{300, 100};
    // The shadow is made by hand with its target and level set before it is inserted. No hero is
    // in this battle, so no other blow of hers can mix with the shadow's.
    s->bullet->target_id = e->id;
    s->bullet->level = 3;
    b.insert(s);
    b.ticks(3);
    if (dies) kill(b, *e);
    ASSERT_GT(until(b, 4,
                    [&] {
                      take(b, *e);
                      return !b.has(s);
                    }),
              0);
    int shadow_blows = 0;
    // Records are counted by their source, since the killing of the target may leave a damage
    // record of its own.
    for (const EntityPtr& d : seen) shadow_blows += d->damage->source_id == s->id;
    EXPECT_EQ(shadow_blows, dies ? 0 : 1);
    if (!dies) {
      // At level 3 this is 40.
      EXPECT_EQ(seen.back()->damage->value, 16 + 8 * 3);
    }
  }
}

}  // namespace
