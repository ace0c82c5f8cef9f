// The wizard on the straight test road at both tick lengths: his missiles' numbers and his ray
// order, the disintegration's budget and first use, a chain that never strikes twice, no ray
// while he blocks, a volley cut before its first missile, and the ray's burn step by step.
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
#include "lib/zcore/math.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"
#include "vh2/heroes/hero_components.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

class Wizard : public hero_test::HeroRoadTest {
 protected:
  void SetUp() override {
    HeroRoadTest::SetUp();
    battle_setup::load_assets({"go_hero_wizard"}, false);
  }
  // The wizard at level 10 beside node 31 (300, 100), his blows and rays off unless asked.
  EntityPtr wizard(Battle& b, const std::map<std::string, int>& skills, bool rays = false) {
    EntityPtr h = hero(b, "hero_wizard", {300, 110}, 10, skills);
    for (Attack& a : h->melee->attacks) a.disabled = true;
    if (!rays)
      for (Attack& a : h->ranged->attacks) a.disabled = true;
    return h;
  }
  static std::set<int> ever(const Battle& b, const std::string& tpl, std::set<int>& seen) {
    for (const EntityPtr& e : all_of(b, tpl)) seen.insert(e->id);
    return seen;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Wizard, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Wizard, HisMissilesAndRaysHoldTheirNumbersAndTheChainRayComesFirst) {
  const EntityPtr m = entity_db.get_template("missile_wizard");
  ASSERT_TRUE(m && m->bullet);
  struct Case {
    const char* what;
    double got, want;
  } cases[] = {
      {"missile slowest", m->bullet->min_speed.value_or(0), 270},
      {"missile fastest", m->bullet->max_speed.value_or(0), 330},
      {"missile turn, degrees a second", m->bullet->turn_speed.value_or(0) * 180 / km::pi, 600},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-9) << c.what;
  Battle b = battle();
  EntityPtr h = hero(b, "hero_wizard", {300, 110}, 4, {{"chainspell", 1}});
  ASSERT_EQ(h->ranged->order.size(), 2u);
  EXPECT_EQ(h->ranged->order.front(), 2) << "the chain ray before the ray";
}

TEST_P(Wizard, DisintegrateWaitsACooldownAndTakesWhatFitsItsBudget) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = wizard(b, {{"disintegrate", 1}});  // 170 in all, at most 4
  // The insertion's level-up started its cooldown then.
  const double inserted = h->timed_attacks->list[0].ts;
  EXPECT_GT(inserted, 0);
  // 170 takes the 100, skips the 90 (above the 70 left) and takes the 60.
  EntityPtr a = creep(b, 31, "{health = {hp_max = 100}}");
  EntityPtr c = creep(b, 32, "{health = {hp_max = 90}}");
  EntityPtr d = creep(b, 33, "{health = {hp_max = 60}}");
  const double cast = until(b, 30, [&] { return playing(*h) == "disintegrate"; });
  ASSERT_GE(cast, 0);
  EXPECT_GE(cast - inserted, 25 - 1e-9) << "no sooner than one cooldown after insertion";
  std::vector<int> eaten;
  run(b, 1, [&] {
    for (const EntityPtr& e : {a, c, d})
      for (const EntityPtr& r : damage_to(b, *e))
        if (r->damage->damage_type == DAMAGE_EAT) eaten.push_back(e->id);
  });
  EXPECT_EQ(eaten, (std::vector<int>{a->id, d->id}));
}

TEST_P(Wizard, AChainNeverStrikesTheSameEnemyTwice) {
  Battle b = battle();
  EntityPtr h = wizard(b, {{"chainspell", 3}}, true);
  h->ranged->attacks[0].disabled = true;
  h->ranged->attacks[1].ts = -100;
  EntityPtr x = creep(b, 22);  // 90 px away
  EntityPtr y = creep(b, 20);  // 20 px beyond it
  std::set<int> rays, burnt;
  run(b, 2, [&] {
    ever(b, "ray_wizard_chain", rays);
    for (const EntityPtr& m : all_of(b, "mod_ray_wizard")) burnt.insert(*m->modifier->target_id);
  });
  EXPECT_EQ(burnt, (std::set<int>{x->id, y->id}));
  EXPECT_EQ(rays.size(), 2u) << "three bounces, but only two enemies";
}

TEST_P(Wizard, NoRayWhileHeBlocks) {
  Battle b = battle();
  EntityPtr h = wizard(b, {}, true);
  EntityPtr e = creep(b, 31);
  utils::block_enemy(b.store.get(), *h, *e);
  std::set<int> rays;
  run(b, 3, [&] { ever(b, "ray_wizard", rays); });
  EXPECT_TRUE(rays.empty());
}

TEST_P(Wizard, AVolleyCutBeforeItsFirstMissileKeepsItsCooldown) {
  Battle b = battle();
  EntityPtr h = wizard(b, {{"magicmissile", 1}});
  creep(b, 20);
  Attack& slot = h->timed_attacks->list[1];
  slot.ts = -100;
  ASSERT_GE(until(b, 1, [&] { return playing(*h) == "missile_start"; }), 0);
  rally(*h, {320, 110});
  run(b, 1);
  EXPECT_EQ(slot.ts, -100);
  EXPECT_EQ(count_of(b, "missile_wizard"), 0);
}

// The burn deals floor((T - F) / N) a step over N = floor(duration / damage_every) steps, and
// the part F of the roll T above the target's hit points in the last one; a duration shorter
// than one step still deals the roll, in one step.
TEST_P(Wizard, TheRaysBurnDealsEqualStepsAndTheExcessLast) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  struct Case {
    double roll, hp, duration;
    std::vector<double> steps;
  };
  const double every = 1.0 / 30;
  std::vector<double> eighteen_twos(18, 2), one_last(17, 1);
  one_last.push_back(1 + 18);
  for (const Case& c : {Case{36, 1000, 18.0 / 30, eighteen_twos},
                        Case{37, 1000, 18.0 / 30, eighteen_twos},  // the remainder is not dealt
                        Case{36, 18, 18.0 / 30, one_last}, Case{30, 1000, 0.01, {30}}}) {
    SCOPED_TRACE(c.roll * 1000 + c.hp + c.duration);
    Battle b = battle();
    EntityPtr h = wizard(b, {});
    EntityPtr e = creep(b, 31, "{health = {hp_max = " + std::to_string(c.hp) + "}}");
    EntityPtr m = entity_db.create_entity("mod_ray_wizard");
    WizardBurn& w = *m->get<WizardBurn>();
    w.damage_min = w.damage_max = c.roll;
    w.damage_every = every;
    m->modifier->duration = c.duration;
    m->modifier->source_id = h->id;
    m->modifier->target_id = e->id;
    b.insert(m);
    std::vector<double> got;
    run(b, 1, [&] {
      for (double v : damage_values_to(b, *e)) got.push_back(v);
    });
    // At 1/60 s a step falls on every other tick; at 1/30 s on each.
    EXPECT_EQ(got, c.steps);
  }
}

}  // namespace
