// The voodoo witch on the straight test road at both tick lengths: her templates' numbers, the
// skulls' births (the cap, several deaths in one tick, an enemy that just left), their bolts,
// burst and dive, voodoo magic's choice of kind and the death aura's experience in chunks.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils_unit.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"
#include "vh2/heroes/scripts_heroes_voodoo_witch.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

// Fixture for the witch's tests: her assets and a second enemy template on the shared test road,
// with helpers that place her, place enemies and count what is alive.
class Witch : public hero_test::HeroRoadTest {
 protected:
  void SetUp() override {
    HeroRoadTest::SetUp();
    battle_setup::load_assets({"go_hero_voodoo_witch"}, false);
    // A second kind of enemy for voodoo magic.
    battle_test::register_template("creep_b", battle_test::with_flags(R"({
      pos = v(0, 0), nav_path = {pi = 1, spi = 1, ni = 1}, health = {hp_max = 1000},
      unit = {hit_offset = v(0, 10)}, enemy = {}, vis = {flags = F_ENEMY + F_BLOCK}, motion = {}
    })"));
  }
  // The witch at level 10 at (300, 140), 40 px off the road, her blow and bolts off.
  EntityPtr witch(Battle& b, const std::map<std::string, int>& skills = {}) {
    // Skills go in with the insertion, and learning them writes numbers into shared templates as
    // well as into her. A test that wants the unlearned values must read them before calling this.
    EntityPtr h = hero(b, "hero_voodoo_witch", {300, 140}, 10, skills);
    // Switched off on the live entity, so the damage the tests measure comes from her skulls and
    // skills and not from her own attacks.
    for (Attack& a : h->melee->attacks) a.disabled = true;
    for (Attack& a : h->ranged->attacks) a.disabled = true;
    return h;
  }
  // Places an enemy of the given template on a node of path 1. The position is set along with the
  // node index so that the two agree from the start. Each call costs the battle one tick, which
  // matters when a test counts time.
  EntityPtr creep_of(Battle& b, const std::string& tpl, int ni) {
    EntityPtr e = battle_test::make(tpl, "{}");
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, e->nav_path->spi, ni);
    b.insert(e);
    b.ticks(1);
    return e;
  }
  // Keeps only entities the store holds under their id at this moment. The skull counts rely on
  // it, since they must be exact.
  static std::vector<EntityPtr> living(const Battle& b, const std::string& tpl) {
    std::vector<EntityPtr> out;
    for (const EntityPtr& e : all_of(b, tpl))
      if (b.store->entities.count(e->id)) out.push_back(e);
    return out;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Witch, ::testing::Values(1.0 / 30, 1.0 / 60));

// The order matters: the template checks come first, because inserting a witch with skills
// rewrites the same templates. The skull count, for one, reads 2 before bone dance and 3 after it.
TEST_P(Witch, TemplatesHoldTheirNumbersAndSkillsWriteTheCompanions) {
  EntityPtr aura = entity_db.get_template("voodoo_witch_skull_aura");
  ASSERT_TRUE(aura && aura->aura);
  EXPECT_DOUBLE_EQ(aura->aura->radius, 140);
  EXPECT_DOUBLE_EQ(aura->aura->cycle_time, 8.0 / 30);
  // The speed is in radians a second: 2 pi / 8, about 0.785.
  EXPECT_DOUBLE_EQ(aura->get<WitchSkullAura>()->rot_speed * 8, 2 * M_PI) << "a turn in 8 s";
  EXPECT_EQ(
      entity_db.get_template("mod_voodoo_witch_skull_spawn")->get<WitchSkullSpawn>()->skull_count,
      2)
      << "two skulls without bone dance";
  EntityPtr h = entity_db.get_template("hero_voodoo_witch");
  ASSERT_TRUE(h);
  const Attack& magic = h->timed_attacks->list.at(0);
  EXPECT_EQ(magic.min_count, 5);
  EXPECT_EQ(magic.count, 5);
  EXPECT_TRUE(magic.disabled);
  // Adds up the price of each rank of each skill; a skill without prices adds nothing.
  int prices = 0;
  for (const auto& [key, s] : h->hero->skills)
    for (int c : s.hr_cost.value_or(std::vector<int>{})) prices += c;
  EXPECT_EQ(prices, 30);

  Battle b = battle();
  EntityPtr w = witch(b, {{"laughingskulls", 3},
                          {"deathskull", 2},
                          {"bonedance", 1},
                          {"deathaura", 3},
                          {"voodoomagic", 2}});
  EXPECT_DOUBLE_EQ(w->health->hp_max.value(), 350);
  EXPECT_DOUBLE_EQ(entity_db.get_template("bolt_voodoo_witch")->bullet->damage_max.value(), 52);
  EXPECT_DOUBLE_EQ(entity_db.get_template("bolt_voodoo_witch_skull")->bullet->damage_min.value(),
                   10);
  const WitchSacrifice* sac = entity_db.get_template("voodoo_witch_skull")->get<WitchSacrifice>();
  EXPECT_FALSE(sac->disabled);
  // Death skull at rank 2 gives 36; the dive test below sees 54 at rank 3.
  EXPECT_DOUBLE_EQ(sac->damage, 36);
  EXPECT_EQ(
      entity_db.get_template("mod_voodoo_witch_skull_spawn")->get<WitchSkullSpawn>()->skull_count,
      3);
  EXPECT_DOUBLE_EQ(entity_db.get_template("mod_voodoo_witch_aura_slow")->slow->factor, 0.7);
  // The template holds this slot disabled, as checked above; learning voodoo magic is what turns
  // it on.
  EXPECT_FALSE(w->timed_attacks->list[0].disabled);
  EXPECT_DOUBLE_EQ(w->get<WitchMagic>()->damage, 80);
  EXPECT_EQ(count_of(b, "voodoo_witch_death_aura"), 1);
  EXPECT_EQ(count_of(b, "voodoo_witch_skull_aura"), 1);
}

TEST_P(Witch, SkullsRiseFromDeathsNearHerNeverAboveTheirCountEvenInOneTick) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = witch(b);
  std::vector<EntityPtr> crowd;
  for (int ni : {28, 29, 30, 31}) crowd.push_back(creep(b, ni));
  // The aura works in cycles of 8/30 s, about 0.27 s, so half a second holds at least one. A creep
  // killed before it was marked would raise no skull.
  run(b, 0.5);  // marked
  // No time passes between the kills, so the cap has to hold among births of the same tick, not
  // just against skulls already flying.
  for (const EntityPtr& e : crowd) kill(b, *e);
  run(b, 0.5);
  EXPECT_EQ(living(b, "voodoo_witch_skull").size(), 2u) << "four deaths in one tick, two skulls";
  // While two fly, one more death raises none.
  EntityPtr more = creep(b, 32);
  run(b, 0.5);
  kill(b, *more);
  run(b, 0.5);
  EXPECT_EQ(living(b, "voodoo_witch_skull").size(), 2u);
  // The store's own tally must agree with the living skulls, as the two are kept separately.
  EXPECT_EQ(b.store->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["voodoo_witch_skulls"], 2);
}

TEST_P(Witch, AnEnemyThatJustLeftStillRaisesOneAndOneLongGoneDoesNot) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (const double away : {0.1, 0.6}) {
    SCOPED_TRACE(away);
    Battle b = battle();
    EntityPtr h = witch(b);
    EntityPtr e = creep(b, 30);
    run(b, 0.5);
    // Carried out of the aura on the tick of a fresh mark (its 1/3 s from now).
    ASSERT_GE(until(b, 1,
                    [&] {
                      // A mark stamped with the current tick has its whole 10/30 s ahead. One
                      // already 8/30 s old would have only 2/30 s left, about 0.07 s, and could
                      // run out within the 0.1 s case.
                      for (const EntityPtr& m : living(b, "mod_voodoo_witch_skull_spawn"))
                        if (m->modifier->ts == b.store->tick_ts) return true;
                      return false;
                    }),
              0);
    *e->pos = Point{700, 100};
    run(b, away);
    kill(b, *e);
    run(b, 0.3);
    // 0.1 s is under the mark's 0.33 s, so the death still raises a skull; at 0.6 s the mark has
    // run out and there is none.
    EXPECT_EQ(living(b, "voodoo_witch_skull").size(), away < 10.0 / 30 ? 1u : 0u);
  }
}

TEST_P(Witch, WithoutDeathSkullASkullBurstsAfterItsLastBolt) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = witch(b);
  EntityPtr e = creep(b, 30);
  run(b, 0.5);
  kill(b, *e);
  run(b, 0.2);
  std::vector<EntityPtr> skulls = living(b, "voodoo_witch_skull");
  ASSERT_EQ(skulls.size(), 1u);
  EntityPtr skull = skulls.front();
  // Set on this skull alone, not on its template, so that one bolt is its last.
  skull->get<WitchSkull>()->max_shots = 1;
  creep(b, 34);  // within 120 px of the skull
  // Ids in a set, because the same bolt is seen on many ticks while it flies.
  std::set<int> bolts;
  run(b, 3, [&] {
    for (const EntityPtr& bolt : all_of(b, "bolt_voodoo_witch_skull")) bolts.insert(bolt->id);
  });
  EXPECT_EQ(bolts.size(), 1u) << "one shot left";
  EXPECT_FALSE(b.store->entities.count(skull->id)) << "it bursts after its last bolt";
  // The burst must also give back the skull's place in the count, or later deaths would find the
  // cap still taken.
  EXPECT_EQ(b.store->count_groups[std::string(COUNT_GROUP_CONCURRENT)]["voodoo_witch_skulls"], 0);
}

TEST_P(Witch, ASpentDeathSkullWithNothingInReachFiresNoBoltThenDivesIntoTheNextEnemy) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = witch(b, {{"deathskull", 3}});  // 54
  EntityPtr e = creep(b, 30);
  run(b, 0.5);
  kill(b, *e);
  run(b, 0.2);
  std::vector<EntityPtr> skulls = living(b, "voodoo_witch_skull");
  ASSERT_EQ(skulls.size(), 1u);
  EntityPtr skull = skulls.front();
  skull->get<WitchSkull>()->max_shots = 0;
  // Its dive's reach cut to 10 px: an enemy within its bolts' 120 px but out of that reach must
  // draw no bolt from a spent skull.
  WitchSacrifice& sac = *skull->get<WitchSacrifice>();
  sac.max_range = 10;
  EntityPtr near = creep(b, 33);
  run(b, 2);
  EXPECT_EQ(count_of(b, "bolt_voodoo_witch_skull"), 0) << "a spent skull shoots no more";
  // The shot count stays at zero and does not run below it while the skull waits.
  EXPECT_EQ(skull->get<WitchSkull>()->max_shots, 0);
  EXPECT_TRUE(b.store->entities.count(skull->id)) << "it circles and waits";
  // The reach is widened on the live skull, so the enemy it has been ignoring becomes a target for
  // the dive.
  sac.max_range = 150;
  const double hp = near->health->hp.value();
  run(b, 2);
  EXPECT_DOUBLE_EQ(hp - near->health->hp.value(), 54) << "the dive's damage";
  EXPECT_FALSE(b.store->entities.count(skull->id));
}

TEST_P(Witch, VoodooMagicStrikesTheNearestOfAKindAnywhereWhenTheKindIsNumerous) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (const int others : {3, 5}) {
    SCOPED_TRACE(others);
    Battle b = battle();
    EntityPtr h = witch(b, {{"voodoomagic", 1}});
    // Makes the magic ready at once instead of after a cooldown.
    h->timed_attacks->list[0].ts = -100;
    creep_of(b, "creep_b", 45);  // another kind, out of range
    EntityPtr seed = creep(b, 31);
    std::vector<EntityPtr> kind{seed};
    // With the seed this makes four or six of a kind, either side of the minimum of 5. The others
    // stand some thirty nodes or more away, so only the seed is near her.
    for (int i = 0; i < others; ++i) kind.push_back(creep(b, 60 + i));
    run(b, 3);
    int struck = 0;
    // One strike at rank 1 takes 40 from 1000. The exact 960 means an enemy struck twice would not
    // be counted.
    for (const EntityPtr& e : kind) struck += e->health->hp.value() == 960 ? 1 : 0;
    if (others < 4) {
      EXPECT_EQ(struck, 0) << "four of a kind do not start it";
      continue;
    }
    EXPECT_EQ(struck, 5);
    EXPECT_DOUBLE_EQ(seed->health->hp.value(), 960);
    EXPECT_DOUBLE_EQ(kind.back()->health->hp.value(), 1000) << "the farthest of six is spared";
  }
}

TEST_P(Witch, TheDeathAuraGivesExperienceOnlyOnceItsTotalPassesOne) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = witch(b, {{"deathaura", 1}});
  // Ten enemies at 0.02 each add 0.2 a cycle.
  for (int ni = 26; ni <= 35; ++ni) creep(b, ni);  // ten inside
  const double xp = h->hero->xp;
  run(b, 4.5);  // five cycles: 50 x 0.02 = 1, not above it
  EXPECT_DOUBLE_EQ(h->hero->xp, xp);
  // The sixth cycle brings the total to 60 x 0.02 = 1.2, which is paid out.
  run(b, 1.2);
  EXPECT_GT(h->hero->xp, xp) << "the sixth cycle passes 1";
}

}  // namespace

namespace {

TEST_P(Witch, SkullsCircleOnlyWhileSheStands) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = witch(b);
  EntityPtr e = creep(b, 30);
  run(b, 0.5);
  kill(b, *e);
  run(b, 0.3);
  std::vector<EntityPtr> skulls = living(b, "voodoo_witch_skull");
  ASSERT_EQ(skulls.size(), 1u);
  // A reference to the live component, so each later reading sees the skull's current target
  // point.
  const WitchSkull& ws = *skulls.front()->get<WitchSkull>();
  // Measured from the witch, so her own walking cancels out and only the turning of the circle
  // shows.
  auto offset = [&] { return ws.rot_dest - utils::pos_of(h); };
  const Point standing = offset();
  // At a turn in 8 s, one second is 45 degrees.
  run(b, 1);
  const Point turned = offset();
  EXPECT_GT(std::hypot(turned.x - standing.x, turned.y - standing.y), 5) << "it turns";
  rally(*h, {300, 200});
  // Two ticks let the rally order take hold before the walking offset is read.
  b.ticks(2);
  const Point walking = offset();
  run(b, 0.3);
  // Without this check a witch who never set off would fail the comparisons below for a misleading
  // reason.
  ASSERT_GT(std::hypot(utils::pos_of(h).x - 300, utils::pos_of(h).y - 140), 1) << "she walks";
  const Point still_walking = offset();
  EXPECT_NEAR(still_walking.x, walking.x, 1e-6) << "the circle stands while she walks";
  EXPECT_NEAR(still_walking.y, walking.y, 1e-6);
}

}  // namespace
