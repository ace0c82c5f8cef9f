// The jungle enemies fighting on the straight test road, tick by tick at both tick lengths,
// with this game's templates and animation table: hunters' ranges, the gorilla's smash, the
// bird rider's fall, the cannibal's meals, the big spider's eggs, the alien egg and its
// breeders, the necromancer's zombies, the shamans' auras and the volcano cannibal.
#include "vh2/enemies/scripts_enemies_jungle.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/utils_unit.h"
#include "lib/zcore/format.h"
#include "lib/zcore/random.h"
#include "tests/support/expected_errors.h"
#include "tests/support/script_built.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "vh2/enemies/scripts_volcano_cannibal.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::Unhook;

// The parameter is the tick length, so each test body runs once at 30 and once at 60 ticks a
// second. Durations are given in seconds through run() and tolerances in multiples of tick(); only
// short settling steps are counted in raw ticks.
class JungleFights : public enemy_test::FightTest {
 protected:
  // Hit points enough to outlast any test.
  static void tough(Entity& s) {
    // The maximum is raised along with the current value, so the hit points never stand above
    // their own limit.
    s.health->hp_max = 100000;
    s.health->hp = 100000;
  }
};

// googletest instantiates per fixture class and not through inheritance, which is why each fixture
// derived from this one below has its own line like this.
INSTANTIATE_TEST_SUITE_P(BothTicks, JungleFights, ::testing::Values(1.0 / 30, 1.0 / 60));

// The expected reach is 112.2 plus a whole number of half steps up to 162.2, that is from 35 below
// to 15 above the template's 147.2. That gives 101 possible values.
TEST_P(JungleFights, HuntersRangesLieBetween112And162InHalfSteps) {
  Battle b = battle();
  // A fixed seed makes the sixty hunters draw the same ranges in each run, so the spread check
  // below cannot fail by chance on one run and pass on the next.
  zcore::random_seed(7);
  std::set<double> ranges;
  for (int i = 0; i < 60; ++i) {
    EntityPtr h = add(b, "enemy_hunter", "{nav_path = {ni = 5}}");
    const double r = *h->ranged->attacks.at(0).max_range;
    EXPECT_GE(r, 112.2 - 1e-9);
    EXPECT_LE(r, 162.2 + 1e-9);
    // Counts half steps above the lower end: a range of 130.7 gives 18.5 * 2 = 37. A value between
    // steps, such as 130.9, gives 37.4 and fails the rounding check.
    const double halves = (r - 112.2) * 2;
    EXPECT_NEAR(halves, std::round(halves), 1e-9);
    ranges.insert(r);
  }
  // Sixty even draws from 101 values would give about 45 different ones, so 20 leaves wide room
  // while still catching a range drawn once and shared. The template is checked afterwards because
  // writing the drawn range into it would shift every later hunter.
  EXPECT_GT(ranges.size(), 20u) << "hunters differ";
  // The template itself keeps its reach.
  EXPECT_EQ(entity_db.get_template("enemy_hunter")->ranged->attacks.at(0).max_range,
            std::optional<double>(147.2));
}

TEST_P(JungleFights, TheGorillaSmashesUpToTenSoldiersThirtyPixelsAheadNeverBehindOrFlying) {
  Battle b = battle();
  EntityPtr g = add(b, "enemy_gorilla", "{nav_path = {ni = 20}}");
  // The gorilla must stand still, since every soldier below is placed relative to the x and y read
  // here.
  g->motion->max_speed = 0;
  const double x = g->pos->x, y = g->pos->y;
  // The blocker 40 px ahead; eleven more around the point 30 px ahead; one 60 px behind; a
  // flier ahead.
  EntityPtr blocker = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, %g)}", x + 40, y));
  // The blocker counts as a candidate too: with the eleven below, twelve soldiers stand ahead and
  // a cap of ten must leave two out.
  std::vector<EntityPtr> ahead{blocker};
  for (int i = 0; i < 11; ++i) {
    ahead.push_back(add(b, "test_soldier", fmt::sprintf("{pos = v(%g, %g)}", x + 25 + i, y + 2)));
  }
  EntityPtr behind = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, %g)}", x - 60, y));
  EntityPtr flier = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, %g)}", x + 30, y));
  // The flier stands exactly at the 30 px point, well inside the reach of the smash, so nothing
  // but this flag can keep it off the list.
  flier->vis->flags |= F_FLYING;
  // None of the twelve may die during the run, or the blocker's death would free the gorilla and
  // change whom it strikes.
  for (const EntityPtr& s : ahead) tough(*s);
  block(*g, *blocker);
  // Target ids are gathered over the whole run, so a soldier whose damage is seen on several ticks
  // still counts once. A second smash picking other soldiers would push the count past ten, so the
  // run has to end before one lands.
  std::set<int> struck;
  // The first smash comes 2.5 s after its entrance, 0.5 s into its animation.
  run(b, 3.5, [&] {
    for (const EntityPtr& d : b.store->damage_queue) struck.insert(*d->damage->target_id);
  });
  EXPECT_EQ(struck.size(), 10u);
  EXPECT_FALSE(struck.count(behind->id));
  EXPECT_FALSE(struck.count(flier->id));
}

TEST_P(JungleFights, AKilledBirdRiderFallsAndItsBirdFliesOnTwoNodesAheadPayingItsOwnGold) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr rider = add(b, "enemy_savage_bird_rider", "{nav_path = {ni = 10, spi = 2}}");
  hit(b, *rider, DAMAGE_TRUE);
  b.ticks(3);
  // Node and position are read after the death and not before the blow, because the rider may
  // still move before the damage is applied.
  const int ni = rider->nav_path->ni;
  const Point at = *rider->pos;  // where it died
  std::vector<EntityPtr> corpses = all_of(b, "savage_bird_rider_drop_dead");
  ASSERT_EQ(corpses.size(), 1u);
  EXPECT_NEAR(corpses[0]->pos->x, at.x, 1e-6);
  EXPECT_NEAR(corpses[0]->pos->y, at.y, 1e-6);
  std::vector<EntityPtr> birds = all_of(b, "enemy_savage_bird");
  ASSERT_EQ(birds.size(), 1u);
  EXPECT_EQ(birds[0]->nav_path->spi, 2);
  // The bird is compared within three ticks of the blow, before its own flight can carry it past
  // the node where it appeared.
  EXPECT_EQ(birds[0]->nav_path->ni, ni + 2);
  // The corpse is dead from its first tick and gone 2 s later; the bird pays its 15.
  run(b, 0.1);
  EXPECT_TRUE(corpses[0]->health->dead);
  // Read just before the bird is struck, so the difference holds the bird's reward alone and
  // nothing paid for the rider.
  const int gold = b.store->player_gold;
  hit(b, *birds[0], DAMAGE_TRUE);
  b.ticks(2);
  EXPECT_EQ(b.store->player_gold - gold, 15);
  run(b, 2.1);
  EXPECT_FALSE(b.has(corpses[0]));
}

TEST_P(JungleFights, JungleSpidersRefusePoison) {
  ASSERT_TRUE(test_scripts::built("scripts.mod_dps.insert"));
  for (const char* spider :
       {"enemy_jungle_spider_tiny", "enemy_jungle_spider_small", "enemy_jungle_spider_big"}) {
    SCOPED_TRACE(spider);
    Battle b = battle();
    EntityPtr s = add(b, spider, "{nav_path = {ni = 10}}");
    EntityPtr m = battle_test::make("mod_dart_poison");
    m->modifier->target_id = s->id;
    b.insert(m);
    b.ticks(2);
    // Refusal is read from the modifier itself, which must be gone two ticks after it was
    // inserted, and not from the spider's hit points.
    EXPECT_FALSE(b.has(m));
  }
}

// ---- the cannibal ---------------------------------------------------------------------------

class CannibalMeals : public JungleFights {
 protected:
  // A cannibal blocked by a soldier that the given blow kills after a moment.
  struct Meal {
    // Set if the eating animation was seen on any tick, even when it has ended by the time the
    // fight is over.
    bool ate = false;
    double hp_max = 0;
  };
  // Plays one whole encounter in a battle of its own: half a second of fighting, the chosen blow
  // to the soldier, then four seconds of watching. The result tells whether a meal took place and
  // what maximum the cannibal ended with, so callers can compare blows and victims under the same
  // conditions.
  Meal fight(double hp_max, uint32_t blow, bool hero = false, bool swim = false) {
    Battle b = battle();
    if (swim) battle_test::fill_cells(1, 64, 1, 32, TERRAIN_WATER);
    EntityPtr c = add(b, "enemy_cannibal", "{nav_path = {ni = 10}}");
    c->health->hp_max = hp_max;
    // Starting at half leaves the cannibal room to heal: with a maximum of 250 it begins at 125.
    c->health->hp = hp_max / 2;
    EntityPtr s = add(b, hero ? "test_hero" : "test_soldier",
                      fmt::sprintf("{pos = v(%g, 100)}", c->pos->x + 20));
    // The soldier has to outlast the cannibal's own attacks for half a second, so that it dies of
    // the given kind of blow. That kind decides whether the corpse may be eaten.
    tough(*s);
    if (hero) s->vis->bans |= F_CANNIBALIZE;
    block(*c, *s);
    run(b, 0.5);
    hit(b, *s, blow);
    // The node at the moment of the blow is the mark against which the cannibal's place after the
    // meal is measured; it may stand on the same node or further on.
    const int ni = c->nav_path->ni;
    Meal m;
    run(b, 4, [&] {
      // The sprite name is the evidence of a meal. It is sampled on every tick because a look at
      // the end alone would miss an animation that has finished.
      if (c->render->sprites[0].name == "cannibalize") m.ate = true;
    });
    m.hp_max = c->health->hp_max.value();
    // These checks concern the state a meal must clean up after itself: a block ban or a forced
    // waypoint left behind would keep the cannibal from fighting or walking normally. Without a
    // meal there is nothing to restore.
    if (m.ate) {
      EXPECT_GE(c->nav_path->ni, ni) << "never back";
      EXPECT_FALSE(c->vis->bans & F_BLOCK) << "blockable again";
      EXPECT_FALSE(c->motion->forced_waypoint);
    }
    return m;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, CannibalMeals, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(CannibalMeals, AMealRaisesMaximumHitPointsByFiftyWhileBelowSixHundred) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  struct Case {
    double before, after;
  };
  // The limit is tested before the fifty are added, not applied to the sum: 580 is below 600 and
  // so ends at 630, above the limit. At exactly 600 the maximum stays, yet the meal itself must
  // still take place.
  for (const Case& c : {Case{250, 300}, Case{580, 630}, Case{600, 600}}) {
    SCOPED_TRACE(c.before);
    const Meal m = fight(c.before, DAMAGE_TRUE);
    EXPECT_TRUE(m.ate);
    EXPECT_EQ(m.hp_max, c.after);
  }
}

TEST_P(CannibalMeals, HeroesDisintegratedBittenOrEatenCorpsesAndCorpsesWhileSwimmingAreNotEaten) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  // The hero dies of DAMAGE_TRUE, the same blow whose corpse is eaten in the test above, so the
  // refusal comes from the victim and not from the way it died.
  EXPECT_FALSE(fight(250, DAMAGE_TRUE, true).ate) << "a hero";
  for (uint32_t blow : {DAMAGE_DISINTEGRATE, DAMAGE_DISINTEGRATE_BOSS, DAMAGE_HOST, DAMAGE_EAT}) {
    EXPECT_FALSE(fight(250, blow).ate) << blow;
  }
}

TEST_P(CannibalMeals, EatingRefillsItsHitPointsByNinetyASecondUpToItsMaximum) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr c = add(b, "enemy_cannibal", "{nav_path = {ni = 10}}");
  // Ten hit points leave plenty to refill, so the first gain cannot be cut short by the maximum.
  c->health->hp = 10;
  EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", c->pos->x + 20));
  tough(*s);
  block(*c, *s);
  run(b, 0.5);
  const double before = *c->health->hp;
  hit(b, *s, DAMAGE_TRUE);
  std::vector<double> gains;
  double last = before;
  run(b, 4, [&] {
    // A gain is the rise since the previous tick and counts only while the eating sprite shows;
    // last is updated on every tick, so each entry covers one tick and not a running total.
    if (c->render->sprites[0].name == "cannibalize" && *c->health->hp > last) {
      gains.push_back(*c->health->hp - last);
    }
    last = *c->health->hp;
  });
  ASSERT_FALSE(gains.empty());
  // The amount per tick is rounded up: 90 / 30 is 3 at the long tick, while 90 / 60 = 1.5 becomes
  // 2 at the short one. Only the first gain is compared, since a later one may be trimmed at the
  // maximum.
  EXPECT_EQ(gains.front(), std::ceil(90 * tick()));
  EXPECT_LE(*c->health->hp, c->health->hp_max.value());
}

// ---- the big spider -------------------------------------------------------------------------

TEST_P(JungleFights, ABigSpiderLaysThreeEggsOneCooldownApartAndNoneWhileBlocked) {
  {
    Battle b = battle();
    zcore::random_seed(3);
    EntityPtr sp = add(b, "enemy_jungle_spider_big", "{nav_path = {ni = 2}}");
    sp->motion->max_speed = 5;  // its eggs all lie on the road
    // Read from the spawned spider and not from its template, as the timings below are compared
    // with this one spider's own value.
    const double cooldown = sp->timed_attacks->list.at(0).cooldown.value();
    EXPECT_GE(cooldown, 2);
    EXPECT_LE(cooldown, 6);
    std::vector<double> laid;
    std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
    // With a cooldown of at most 6 s, a fourth egg would be due by about 24 s, so 25 s is long
    // enough to show that the laying stops at three.
    run(b, 25, [&] {
      for (const EntityPtr& e : all_of(b, "jungle_spider_egg")) {
        // An egg lies there for many ticks; insert() reports true only for an id not met before,
        // so the recorded time is the tick on which the egg first appeared.
        if (seen.insert(e->id).second) laid.push_back(b.store->tick_ts);
      }
    });
    ASSERT_EQ(laid.size(), 3u);
    EXPECT_NEAR(laid[2] - laid[1], laid[1] - laid[0], tick() + 1e-9);
    // Waits end on whole ticks, hence the slack of two: at 30 ticks a second a cooldown of 4 s may
    // show as anything from about 3.93 to 4.07 s.
    EXPECT_NEAR(laid[1] - laid[0], cooldown, 2 * tick() + 1e-9);
    // Each egg hatched three tiny spiders on the lanes 1, 2, 3, five nodes past its own.
    std::vector<EntityPtr> tiny = all_of(b, "enemy_jungle_spider_tiny");
    EXPECT_EQ(tiny.size(), 9u);
  }
  {
    Battle b = battle();
    EntityPtr sp = add(b, "enemy_jungle_spider_big", "{nav_path = {ni = 10}}");
    EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", sp->pos->x + 24));
    tough(*s);
    block(*sp, *s);
    // Ten seconds exceed the longest cooldown of 6 s, so an unblocked spider would have laid at
    // least once in this time.
    run(b, 10);
    EXPECT_EQ(count_of(b, "jungle_spider_egg"), 0) << "blocked all along";
  }
}

TEST_P(JungleFights, ASpiderEggHatchesThreeTinySpidersOnLanesOneTwoThreeFiveNodesOn) {
  Battle b = battle();
  // The egg is made directly with its path, lane and node, so the places where the young appear
  // can be worked out without a spider laying it.
  EntityPtr egg = battle_test::make("jungle_spider_egg",
                                    "{pos = v(100, 100), spawner = {pi = 1, spi = 1, ni = 11}}");
  b.insert(egg);
  std::vector<std::pair<int, int>> places;
  std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
  run(b, 8, [&] {
    for (const EntityPtr& t : all_of(b, "enemy_jungle_spider_tiny")) {
      // The node is noted on the tick a spider is first seen, before it walks on. From node 11
      // five further gives 16, and the vector also fixes the order of the lanes: 1, 2, 3.
      if (seen.insert(t->id).second) places.push_back({t->nav_path->spi, t->nav_path->ni});
    }
  });
  EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{1, 16}, {2, 16}, {3, 16}}));
  EXPECT_FALSE(b.has(egg)) << "faded out and gone";
}

// ---- the alien egg and its breeders ---------------------------------------------------------

TEST_P(JungleFights, AnAlienEggHatchesOnRequestCollapsesRepeatsAndBreaksForGood) {
  Battle b = battle();
  int notices = 0;
  // The handler counts into a local by reference, so its registration must not outlast this test;
  // the hook ties it to the scope.
  Unhook hook{
      signals::register_handler(SGN_WAVE_NOTIFICATION, [&](std::string kind, std::string id) {
        if (kind == "icon" && id == "enemy_alien_breeder") {
          ++notices;
        }
      })};
  EntityPtr egg = battle_test::make("alien_egg", "{pos = v(100, 100), spawner = {pi = 1}}");
  b.insert(egg);
  b.ticks(2);
  run(b, 3);
  EXPECT_EQ(count_of(b, "enemy_alien_breeder"), 0) << "nothing asked yet";
  // The egg is driven through flags in this component: the test raises them and the egg's script
  // acts on them in a later tick.
  AlienEggRequests& asked = *egg->get<AlienEggRequests>();
  asked.do_spawn = true;
  b.ticks(3);
  asked.do_spawn = true;  // twice while it opens: one more opening
  b.ticks(1);
  asked.do_spawn = true;
  run(b, 6);
  // Two openings of three breeders make six. The request is a flag and not a counter, so the
  // second and third requests, both raised while the egg is opening, merge into one; counted
  // separately they would give nine.
  EXPECT_EQ(count_of(b, "enemy_alien_breeder"), 6);
  EXPECT_EQ(notices, 6) << "every breeder raises its notification";
  for (const EntityPtr& br : all_of(b, "enemy_alien_breeder")) {
    EXPECT_EQ(br->enemy->gold, 5) << "breeders keep their gold";
    EXPECT_EQ(br->unit->spawner_id, std::optional<int>(egg->id));
  }
  asked.do_destroy = true;
  run(b, 1);
  // Asked a full second after the destruction, so a count still at six shows that the egg ignores
  // new requests and not merely that it dropped an old one.
  asked.do_spawn = true;
  run(b, 4);
  EXPECT_EQ(count_of(b, "enemy_alien_breeder"), 6) << "a broken egg hatches nothing";
  EXPECT_TRUE(b.has(egg)) << "it stays as a decal";
}

class Breeders : public JungleFights {
 protected:
  void SetUp() override {
    JungleFights::SetUp();
    // A soldier of a template the breeders spare: the game's own when its templates hold it.
    if (!entity_db.entities.count("soldier_skeleton"))
      battle_test::register_template("soldier_skeleton", battle_test::with_flags(R"({
        pos = v(0, 100), health = {hp_max = 50}, unit = {}, soldier = {},
        vis = {flags = F_FRIEND}})"));
  }
  struct Hug {
    EntityPtr breeder, victim;
    // Damage values aimed at the victim, in the order they were queued.
    std::vector<double> bites;
  };
  // A breeder seizing a victim of the template, hit points given.
  Hug seize(Battle& b, const std::string& tpl, double hp, double hp_max, double seconds) {
    // Places the victim 17 px ahead and blocks the breeder with it, then collects the bites for
    // the given time. With 0 seconds it only sets the scene and returns no bites, which leaves the
    // run to a caller that has to watch or interrupt the jump itself.
    Hug h;
    h.breeder = add(b, "enemy_alien_breeder", "{nav_path = {ni = 10}}");
    h.victim = add(b, tpl, fmt::sprintf("{pos = v(%g, 100)}", h.breeder->pos->x + 17));
    h.victim->health->hp_max = hp_max;
    h.victim->health->hp = hp;
    block(*h.breeder, *h.victim);
    std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
    run(b, seconds, [&] {
      for (const EntityPtr& d : b.store->damage_queue) {
        // An entry may still be in the queue on the next tick, so its id keeps a bite from being
        // counted twice. Damage from any other source would also land here and fail the type check
        // below, which wants exactly these two flags.
        if (d->damage->target_id == h.victim->id && seen.insert(d->id).second) {
          EXPECT_EQ(d->damage->damage_type, DAMAGE_HOST | DAMAGE_TRUE);
          h.bites.push_back(d->damage->value);
        }
      }
    });
    return h;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Breeders, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Breeders, BitesAreAFifthOfAHerosHitPointsAndNeverLessThanOne) {
  test_log::FixtureGap gap({"achievements.ERROR", "entity_db.ERROR"});
  {
    Battle b = battle();
    // The two numbers differ on purpose: a fifth of the 500 current hit points is 100, while a
    // fifth of the 5000 maximum would be 1000. Every bite must be the same 100, not a fifth of
    // what is left after the one before.
    Hug h = seize(b, "test_hero", 500, 5000, 2.5);
    ASSERT_GE(h.bites.size(), 2u);
    for (double v : h.bites) EXPECT_EQ(v, 100);
    EXPECT_TRUE(h.victim->unit->is_stunned || h.victim->unit->stun_count > 0) << "held";
    EXPECT_TRUE(h.breeder->vis->bans & F_BLOCK);
    EXPECT_TRUE(h.breeder->health_bar->hidden);
  }
  {
    Battle b = battle();
    // A fifth of one hit point is 0.2, which has to be raised to the minimum of 1.
    Hug h = seize(b, "test_soldier", 1, 50, 1.5);
    ASSERT_FALSE(h.bites.empty());
    EXPECT_EQ(h.bites.front(), 1);
  }
}

TEST_P(Breeders, AReaperBurstsFromItsVictimUnlessTheVictimIsSpared) {
  test_log::FixtureGap gap({"achievements.ERROR", "entity_db.ERROR", "image_db.ERROR"});
  for (const char* tpl : {"test_soldier", "soldier_skeleton"}) {
    SCOPED_TRACE(tpl);
    Battle b = battle();
    std::vector<std::string> icons;
    Unhook hook{signals::register_handler(
        SGN_WAVE_NOTIFICATION, [&](std::string, std::string id) { icons.push_back(id); })};
    const int gold = b.store->player_gold;
    // Zero seconds, because the reaper has to be caught by the run below on the tick it appears.
    Hug h = seize(b, tpl, 50, 50, 0);
    std::optional<int> reaper_ni;
    run(b, 5, [&] {
      // Only the first sighting is kept: the reaper walks on, and its node at the end of the run
      // would no longer tell where it burst out.
      if (EntityPtr r = battle_test::first_of(b, "enemy_alien_reaper"); r && !reaper_ni) {
        reaper_ni = r->nav_path->ni;
      }
    });
    EXPECT_TRUE(h.victim->health->dead);
    EXPECT_FALSE(b.has(h.breeder)) << "removed by its own kill";
    // The breeder leaves the battle by its own kill and not by the player's, so its 5 gold must
    // not be paid.
    EXPECT_EQ(b.store->player_gold, gold);
    EXPECT_EQ(h.victim->unit->stun_count, 0);
    const std::vector<EntityPtr> reapers = all_of(b, "enemy_alien_reaper");
    const bool spared = std::string(tpl) == "soldier_skeleton";
    EXPECT_EQ(reapers.size(), spared ? 0u : 1u);
    EXPECT_EQ(std::count(icons.begin(), icons.end(), "enemy_alien_reaper"), spared ? 0 : 1);
    if (!spared) {
      // The breeder is out of the battle by now, but the pointer held in h still gives the node
      // where it ended.
      EXPECT_EQ(reaper_ni, std::optional<int>(h.breeder->nav_path->ni + 2));
      EXPECT_EQ(reapers[0]->enemy->gold, 0);
    }
  }
}

TEST_P(Breeders, AVictimThatLeavesTheBattleAliveIsLetGoAndTheBreederWalksOn) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  Battle b = battle();
  Hug h = seize(b, "test_hero", 5000, 5000, 1.5);
  ASSERT_FALSE(h.bites.empty());
  // Taken out of the battle alive, as a barracks upgrade replaces its soldiers.
  h.breeder->enemy->blockers.clear();
  // The victim goes without dying, so the breeder must notice its absence and not a death.
  // Everything the hug changed has to be undone: both bans, the hidden health bar and the victim's
  // stun, which is checked on the removed entity through the held pointer.
  script_utils::queue_remove(b.store.get(), h.victim);
  const double x = h.breeder->pos->x;
  run(b, 1.5);
  EXPECT_FALSE(h.breeder->vis->bans & F_BLOCK);
  EXPECT_FALSE(h.breeder->vis->bans & F_TWISTER);
  EXPECT_FALSE(h.breeder->health_bar->hidden);
  EXPECT_EQ(h.victim->unit->stun_count, 0);
  EXPECT_GT(h.breeder->pos->x, x + 10) << "it walks on";
  EXPECT_EQ(count_of(b, "enemy_alien_reaper"), 0);
}

TEST_P(Breeders, AVictimKilledByAnotherLeavesTheBreederWalkingOn) {
  test_log::FixtureGap gap({"achievements.ERROR", "entity_db.ERROR"});
  Battle b = battle();
  Hug h = seize(b, "test_hero", 5000, 5000, 1.2);
  // The hero falls to an outside blow while the breeder is on it. A death alone must therefore not
  // bring a reaper; it takes the breeder's own bite.
  hit(b, *h.victim, DAMAGE_TRUE);
  h.breeder->enemy->blockers.clear();
  run(b, 1.5);
  EXPECT_TRUE(b.has(h.breeder));
  EXPECT_FALSE(h.breeder->health_bar->hidden);
  EXPECT_FALSE(h.breeder->vis->bans & F_BLOCK);
  EXPECT_EQ(count_of(b, "enemy_alien_reaper"), 0);
}

// Killed in mid-jump it never held its victim and dies normally; killed clamped on, it dies with
// its hugging death. Either way the victim's stun is released.
TEST_P(Breeders, ABreederDiesHuggingOnlyWhenKilledClampedOn) {
  test_log::FixtureGap gap({"achievements.ERROR", "entity_db.ERROR"});
  // Each case kills the breeder when a given sprite shows and names the death animation that must
  // follow.
  struct Case {
    const char* when;
    const char* sprite;  // the breeder's sprite when it is killed
    const char* death;
  };
  for (const Case& c :
       {Case{"in mid-jump", "jump", "death"}, Case{"clamped on", "face_hug", "death_hugging"}}) {
    SCOPED_TRACE(c.when);
    Battle b = battle();
    Hug h = seize(b, "test_hero", 5000, 5000, 0);
    run(b, 3, [&] {
      const Sprite* s = utils::first_sprite(h.breeder.get());
      // The blow is tied to the sprite and not to a time, so it falls in the right phase at both
      // tick lengths. The check for dead keeps it from being struck again while the sprite
      // lingers, and the null check covers a tick without a sprite.
      if (!h.breeder->health->dead && s && s->name == c.sprite) hit(b, *h.breeder, DAMAGE_TRUE);
    });
    EXPECT_TRUE(h.breeder->health->dead);
    EXPECT_EQ(h.breeder->unit->death_animation, c.death);
    EXPECT_EQ(h.victim->unit->stun_count, 0);
  }
}

// ---- the necromancer ------------------------------------------------------------------------

TEST_P(JungleFights, TheNecromancerRaisesOnlyTheAllowedRecentCorpsesOnceEach) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr n = add(b, "enemy_shaman_necro", "{nav_path = {ni = 20}}");
  n->motion->max_speed = 0;
  EntityPtr cannibal = add(b, "enemy_cannibal", "{nav_path = {ni = 22}}");
  EntityPtr hunter = add(b, "enemy_hunter", "{nav_path = {ni = 18}}");
  EntityPtr eaten = add(b, "enemy_cannibal", "{nav_path = {ni = 21}}");
  EntityPtr spider = add(b, "enemy_jungle_spider_small", "{nav_path = {ni = 21}}");
  EntityPtr far = add(b, "enemy_cannibal", "{nav_path = {ni = 50}}");
  // All candidates stand still, so the node of each zombie tells which corpse it rose from.
  for (const EntityPtr& e : {cannibal, hunter, eaten, spider, far}) e->motion->max_speed = 0;
  hit(b, *cannibal, DAMAGE_TRUE);
  hit(b, *hunter, DAMAGE_PHYSICAL);
  // Each corpse from here on breaks one rule: this one was eaten, the spider is of a kind that
  // does not rise, and the last lies thirty nodes away. The eaten one and the spider are closer to
  // the necromancer than the two that do rise, so distance cannot be what excludes them.
  hit(b, *eaten, DAMAGE_EAT);
  hit(b, *spider, DAMAGE_TRUE);
  hit(b, *far, DAMAGE_TRUE);
  run(b, 2);
  std::vector<EntityPtr> zombies = all_of(b, "enemy_cannibal_zombie");
  ASSERT_EQ(zombies.size(), 2u);
  // A multiset compares the nodes whatever order the corpses rose in, and two zombies from one
  // corpse would still show as a repeated node.
  std::multiset<int> nodes;
  for (const EntityPtr& z : zombies) nodes.insert(z->nav_path->ni);
  EXPECT_EQ(nodes, (std::multiset<int>{18, 22}));
  // The ban set on the raised corpse marks it as used; the further three seconds show that it is
  // not raised again.
  EXPECT_TRUE(cannibal->vis->bans & F_ZOMBIE);
  run(b, 3);
  EXPECT_EQ(count_of(b, "enemy_cannibal_zombie"), 2) << "each corpse rises once";
}

// ---- the shamans' auras ---------------------------------------------------------------------

TEST_P(JungleFights, ThePriestHealsHurtEnemiesByFiftyEveryFourSeconds) {
  ASSERT_TRUE(test_scripts::built("scripts.aura_apply_mod.update"));
  ASSERT_TRUE(test_scripts::built("scripts.mod_hps.insert"));
  std::vector<std::string> systems = enemy_test::fight_systems();
  Battle b(systems, tick());
  EntityPtr p = add(b, "enemy_shaman_priest", "{nav_path = {ni = 20}}");
  p->motion->max_speed = 0;
  EntityPtr hurt = add(b, "enemy_cannibal", "{nav_path = {ni = 21}}");
  hurt->motion->max_speed = 0;
  hurt->health->hp = 100;
  run(b, 9);
  // In nine seconds a four-second cycle comes round twice, near 4 and 8 s, and the third is not
  // due until 12: 100 + 2 * 50 = 200.
  EXPECT_EQ(*hurt->health->hp, 200) << "two cycles of 50";
}

TEST_P(JungleFights, ShieldShamansBuffOnlyHuntersAndCannibalsAndNothingWhileSilenced) {
  ASSERT_TRUE(test_scripts::built("scripts.aura_apply_mod.update"));
  ASSERT_TRUE(test_scripts::built("scripts.mod_armor_buff.insert"));
  for (bool silenced : {false, true}) {
    SCOPED_TRACE(silenced);
    Battle b = battle();
    EntityPtr s = add(b, "enemy_shaman_shield", "{nav_path = {ni = 20}}");
    s->motion->max_speed = 0;
    // Silenced before the first tick after its arrival, so no aura can have gone out earlier.
    s->enemy->can_do_magic = !silenced;
    EntityPtr cannibal = add(b, "enemy_cannibal", "{nav_path = {ni = 21}}");
    EntityPtr other = add(b, "enemy_shaman_magic", "{nav_path = {ni = 21}}");
    for (const EntityPtr& e : {cannibal, other}) e->motion->max_speed = 0;
    run(b, 2.5);
    // One comparison serves both passes: armor above 0.5 when the shaman may cast, and not above
    // it when silenced.
    EXPECT_EQ(cannibal->health->armor.value() > 0.5, !silenced);
    EXPECT_EQ(other->health->armor.value(), 0);
    // Its own 0.8 must be the same in both passes, so the aura adds nothing to the one who casts
    // it.
    EXPECT_EQ(s->health->armor.value(), 0.8) << "never itself";
  }
}

// ---- the volcano cannibal -------------------------------------------------------------------

// The stage's own set piece and its saved captive, as the game registers them.
class VolcanoCannibal : public JungleFights {
 protected:
  // An entity without the component, or with a phase that is not a string, gives an empty string,
  // so a comparison fails as an ordinary mismatch and nothing is dereferenced.
  static std::string phase(const EntityPtr& e) {
    const SetPiece* s = e->get<SetPiece>();
    return s && s->phase.is_string() ? s->phase.as_string() : "";
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, VolcanoCannibal, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(VolcanoCannibal, KilledBeforeTheThrowItLeavesThePrincessSaved) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  // Near the start, midway and just short of node 56, where the throw begins: wherever it dies
  // before that, the captive must be saved.
  for (int ni : {2, 30, 52}) {
    SCOPED_TRACE(ni);
    Battle b = battle();
    EntityPtr c = add(b, "enemy_cannibal_volcano", fmt::sprintf("{nav_path = {ni = %d}}", ni));
    run(b, 0.5);
    hit(b, *c, DAMAGE_TRUE);
    run(b, 1.5);
    EXPECT_EQ(phase(c), "princess_saved");
    std::vector<EntityPtr> saved = all_of(b, "decal_volcano_virgin");
    ASSERT_EQ(saved.size(), 1u);
    // The captive appears where the cannibal fell, so its place is compared with the dead
    // cannibal's position and not with the starting node.
    EXPECT_EQ(Point(*saved[0]->pos), Point(*c->pos));
  }
}

TEST_P(VolcanoCannibal, TheThirdCheerHoldsThreeScreamsAndCannotBeRepeated) {
  Battle b = battle();
  // Two cheers behind it: this one is its third.
  EntityPtr c = battle_test::make("enemy_cannibal_volcano", "{nav_path = {ni = 43}}");
  // The leading colons name the game's component, since the plain name means the test fixture
  // here. The count is set before the insertion, so the script finds two cheers already made from
  // its first tick.
  c->ensure<::VolcanoCannibal>().cheers = 2;
  b.insert(c);
  b.ticks(1);
  std::optional<double> started, walked;
  const double x = c->pos->x;
  run(b, 9, [&] {
    if (!started && c->render->sprites[0].name == "cheers") started = b.store->tick_ts;
    // The end of the cheer is read from movement: more than 1 px past the starting x. The cheer
    // must therefore begin almost at once; after a longer walk both times would fall on the same
    // tick and the duration would come out as zero.
    if (started && !walked && c->pos->x > x + 1) walked = b.store->tick_ts;
  });
  ASSERT_TRUE(started && walked);
  // 0.3 + 3 * 1.8 = 5.7 s, well within the nine seconds watched. The count checked next must be
  // exactly 3, so the cheer was not started over at the same node.
  EXPECT_GE(*walked - *started, 0.3 + 3 * 1.8 - 1e-9);
  EXPECT_EQ(c->get<::VolcanoCannibal>()->cheers, 3);
  EXPECT_EQ(count_of(b, "fx"), 0) << "the banners played and went";
}

TEST_P(VolcanoCannibal, OnceTheThrowBeginsNothingStopsItAndItFadesAwayCostingNothing) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed);
    Battle b = battle();
    EntityPtr c = add(b, "enemy_cannibal_volcano", "{nav_path = {ni = 56}}");
    b.ticks(1);
    // The rest of the test depends on the throw having begun within this one tick; otherwise the
    // blow below would simply save the captive.
    ASSERT_EQ(c->render->sprites[0].name, "throw");
    // Stunned, blocked, even killed as the throw starts: the throw goes on.
    c->unit->is_stunned = true;
    EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", c->pos->x + 20));
    block(*c, *s);
    if (killed) hit(b, *c, DAMAGE_TRUE);
    const int gold = b.store->player_gold;
    std::optional<double> thrown_at, lol_at;
    const double began = b.store->tick_ts;
    run(b, 6, [&] {
      if (!thrown_at && phase(c) == "princess_thrown") thrown_at = b.store->tick_ts;
      if (!lol_at && c->render->sprites[0].name == "lol") lol_at = b.store->tick_ts;
    });
    ASSERT_TRUE(thrown_at);
    // The throw lasts 2 s. The two ticks of slack cover its start just before began was read and
    // the rounding to whole ticks.
    EXPECT_GE(*thrown_at - began, 2 - 2 * tick() - 1e-9) << "when the throw ends";
    ASSERT_TRUE(lol_at);
    EXPECT_GE(*lol_at, *thrown_at);
    EXPECT_EQ(b.store->player_gold, gold);
    run(b, 4);
    EXPECT_FALSE(b.has(c)) << "faded and gone";
    EXPECT_EQ(c->render->sprites[0].alpha, 0);
    // It counts as dead in both passes, also when nobody struck it, and still the gold stayed
    // unchanged above.
    EXPECT_TRUE(c->health->dead);
    EXPECT_EQ(phase(c), "princess_thrown");
    // Even the blow during the throw must not bring the saved captive: once the throw has begun,
    // the outcome is settled.
    EXPECT_EQ(count_of(b, "decal_volcano_virgin"), 0);
  }
}

}  // namespace
