// The pirate on the straight test road at both tick lengths: the kraken's company rule, its
// place and its holds, the barrel's cooldown and fragments, and looting's gold and coin.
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
#include "vh2/heroes/hero_components.h"
#include "vh2/scenery/scripts_prop_effects.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

// With his blows and shotgun off, the enemies are not worn down by his plain attacks and his
// skills can be watched alone. Each test gives him just the skill it needs and, for a timed one,
// sets its `ts` back so that it is ready at once.
class Pirate : public hero_test::HeroRoadTest {
 protected:
  // The pirate at level 10 at (300, 140), 40 px off the road, his blows and shotgun off.
  EntityPtr pirate(Battle& b, const std::map<std::string, int>& skills) {
    EntityPtr h = hero(b, "hero_pirate", {300, 140}, 10, skills);
    for (Attack& a : h->melee->attacks) a.disabled = true;
    for (Attack& a : h->ranged->attacks) a.disabled = true;
    return h;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Pirate, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Pirate, TheKrakenNeedsCompanyAndHoldsAtMostItsCountEachOnce) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  {
    Battle b = battle();
    EntityPtr h = pirate(b, {{"kraken", 1}});
    h->timed_attacks->list[0].ts = -100;
    creep(b, 22);  // alone
    run(b, 2);
    EXPECT_EQ(count_of(b, "kraken_aura"), 0) << "a lone enemy never calls it";
  }
  Battle b = battle();
  EntityPtr h = pirate(b, {{"kraken", 1}});  // holds 4
  h->timed_attacks->list[0].ts = -100;
  std::vector<EntityPtr> crowd;
  for (int ni : {22, 23, 24, 25, 26, 27}) crowd.push_back(creep(b, ni));
  std::set<int> auras;
  std::map<int, std::set<int>> grabs;  // target -> grab ids
  size_t most = 0;
  // Entities are gathered by id on each tick, as they may be gone by the end. `most` is the
  // largest number of grabs held at one moment, while `grabs` keeps all ids a target ever had, so
  // a second grab of the same enemy would show as a second id.
  run(b, 3, [&] {
    for (const EntityPtr& a : all_of(b, "kraken_aura")) auras.insert(a->id);
    size_t now = 0;
    for (const EntityPtr& g : all_of(b, "mod_stun_kraken")) {
      // Grabs that are not in the store are left out, so the count covers only those in effect.
      if (!b.store->entities.count(g->id)) continue;
      grabs[*g->modifier->target_id].insert(g->id);
      ++now;
    }
    most = std::max(most, now);
  });
  ASSERT_EQ(auras.size(), 1u);
  const EntityPtr aura =
      b.store->entities.count(*auras.begin()) ? b.store->entities.at(*auras.begin()) : nullptr;
  // The aura may have ended before the 3 s are over, and its place is compared only while it is
  // still in the store.
  if (aura) {
    EXPECT_EQ(aura->pos->y, path_db.node_pos(1, 1, 1).y) << "on sub-path 1";
  }
  EXPECT_LE(most, 4u);
  EXPECT_GT(most, 0u);
  for (const auto& [target, ids] : grabs) EXPECT_EQ(ids.size(), 1u) << "never grabbed twice";
}

TEST_P(Pirate, TheBarrelsCooldownStartsWithItsWindUpARallyDoesNotStopItAndFragmentsRingTheAim) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = pirate(b, {{"scattershot", 3}});  // 8 fragments
  Attack& slot = h->timed_attacks->list[1];
  slot.ts = -100;
  creep(b, 22);
  ASSERT_GE(until(b, 1, [&] { return playing(*h) == "bombing"; }), 0);
  const double wind_up = b.store->tick_ts;
  // The wait may notice the animation one tick after the slot was stamped, hence the tolerance of
  // one tick.
  EXPECT_NEAR(slot.ts, wind_up, tick() + 1e-9) << "the cooldown starts with the wind-up";
  // The order comes during the wind-up, before the barrel has left his hands.
  rally(*h, {320, 140});
  EntityPtr barrel;
  std::set<int> frags;
  std::vector<EntityPtr> fragments;
  run(b, 2, [&] {
    for (const EntityPtr& e : all_of(b, "pirate_exploding_barrel")) barrel = e;
    for (const EntityPtr& f : all_of(b, "barrel_fragment"))
      if (frags.insert(f->id).second) fragments.push_back(f);
  });
  ASSERT_TRUE(barrel) << "the rally order did not stop the throw";
  ASSERT_EQ(fragments.size(), 8u);
  const Point aim = *barrel->bullet->to;
  // The aim lies 80 px above the centre of the ring, so an aim at y = 180 means a centre at y =
  // 100.
  const Point centre{aim.x, aim.y - 80};
  for (const EntityPtr& f : fragments) {
    const Point to = *f->bullet->to;
    // The ring is flattened to 0.7 of its height, and dividing by 0.7 makes it round again: a
    // fragment 28 px straight below the centre counts as 40 px away, inside 22.5 to 47.5.
    const double r = std::hypot(to.x - centre.x, (to.y - centre.y) / 0.7);
    EXPECT_GE(r, 22.5 - 6) << "within the ring (the centre moves by up to 4 px each way)";
    EXPECT_LE(r, 47.5 + 6);
  }
}

TEST_P(Pirate, LootingAddsItsShareOncePerStayAndTakesItBackWhenTheEnemyLeaves) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = pirate(b, {{"looting", 3}});  // 30 %
  ASSERT_EQ(count_of(b, "pirate_loot_aura"), 1);
  EntityPtr e = creep(b, 31, "{enemy = {gold = 7}}");
  run(b, 1);
  // 7 x 0.3 = 2.1 is rounded up to 3, which makes 10. Over a whole second the aura reaches the
  // enemy more than once, so a bonus added each time would show here.
  EXPECT_EQ(e->enemy->gold, 10) << "ceil(7 x 0.3) more, once however long it stays";
  // Carried away from him: the bonus goes one duration later, never below 0.
  *e->pos = Point{600, 100};
  // The bonus to take back is 3, more than the 2 left here, so the result stops at 0 instead of
  // going to -1.
  e->enemy->gold = 2;
  run(b, 1);
  EXPECT_EQ(e->enemy->gold, 0);
}


// The kraken rises on sub-path 1 where its target will be 8 frames on: an enemy on node 24 going
// 45 px/s is 12 px on, two nodes of the road.
TEST_P(Pirate, TheKrakenRisesWhereItsTargetWillBeEightFramesOn) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = pirate(b, {{"kraken", 1}});
  h->timed_attacks->list[0].ts = -100;
  // Four enemies on one node meet the need for company, and the expected place is the same
  // whichever of them becomes the target. They walk on sub-path 2, so a kraken on sub-path 1
  // cannot just have copied its target's.
  for (int i = 0; i < 4; ++i) {
    EntityPtr e = creep(b, 24);
    e->nav_path->spi = 2;
    e->motion->speed = Point{45, 0};
  }
  std::vector<EntityPtr> risen;
  ASSERT_GE(until(b, 3, [&] {
              for (const char* tpl : {"kraken_aura", "kraken_aura_slow"})
                for (const EntityPtr& a : all_of(b, tpl)) risen.push_back(a);
              return risen.size() >= 2;
            }),
            0);
  const Point want = path_db.node_pos(1, 1, 26);
  for (const EntityPtr& a : risen) {
    SCOPED_TRACE(a->template_name);
    EXPECT_EQ(a->pos->x, want.x);
    EXPECT_EQ(a->pos->y, want.y);
  }
}

// A looted enemy that dies with gold pays it with a coin jumping at its place; one with none
// shows no coin.
TEST_P(Pirate, ALootedEnemysDeathShowsItsCoin) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (int gold : {7, 0}) {
    SCOPED_TRACE(gold);
    Battle b = battle();
    pirate(b, {{"looting", 1}});
    EntityPtr e = creep(b, 31, "{enemy = {gold = " + std::to_string(gold) + "}}");
    // The half second gives the loot aura time to mark the enemy before it dies.
    run(b, 0.5);
    // The place is saved before the kill, so that the coin is compared with where the enemy stood
    // while alive.
    const Point at = *e->pos;
    kill(b, *e);
    std::set<int> coins;
    std::vector<EntityPtr> seen;
    run(b, 0.5, [&] {
      for (const EntityPtr& c : all_of(b, "fx_coin_jump"))
        if (coins.insert(c->id).second) seen.push_back(c);
    });
    // Looting takes a share of the enemy's own gold, so with 0 gold the bonus is 0 as well and
    // there is nothing to pay.
    ASSERT_EQ(seen.size(), gold ? 1u : 0u);
    if (gold) {
      EXPECT_EQ(*seen.front()->pos, at);
    }
  }
}

}  // namespace
