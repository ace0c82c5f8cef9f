// The crab on the straight test road at both tick lengths: his numbers and the order of his
// attacks, the shield's trigger and its pending state, the burrow's distance, splashes and
// trail, the pincer's sides, and the holds of the burrow and the shield, which leave him as he
// was whichever ends first.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"
#include "vh2/heroes/scripts_heroes_crab.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

class Crab : public hero_test::HeroRoadTest {
 protected:
  void SetUp() override {
    HeroRoadTest::SetUp();
    battle_setup::load_assets({"go_hero_crab"}, false);
  }
  // The crab at level 5 at (300, 100), on node 31, his learned slots ready at once.
  EntityPtr crab(Battle& b, const std::map<std::string, int>& skills, Point at = {300, 100}) {
    EntityPtr h = hero(b, "hero_crab", at, 5, skills);
    if (!h) return h;
    for (Attack& a : h->timed_attacks->list) a.ts = -100;
    return h;
  }
  // A blow of the kind and value, as the health system hands it to the hook.
  static EntityPtr blow(const Entity& to, uint32_t kind, double value) {
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->target_id = to.id;
    d->damage->damage_type = kind;
    d->damage->value = value;
    return d;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Crab, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Crab, HisNumbers) {
  const EntityPtr t = entity_db.get_template("hero_crab");
  ASSERT_TRUE(t && t->melee && t->ranged && t->timed_attacks && t->get<CrabHero>());
  const Attack& claw = t->melee->attacks.front();
  const Attack& cannon = t->ranged->attacks.front();
  const Attack& pincer = t->timed_attacks->list.front();
  EXPECT_TRUE(claw.shared_cooldown);
  EXPECT_TRUE(cannon.disabled && pincer.disabled) << "until learned";
  EXPECT_TRUE(t->get<CrabHero>()->burrow_disabled && t->get<CrabHero>()->invuln_disabled);
  struct Case {
    const char* what;
    double got, want;
  } cases[] = {
      {"melee range", t->melee->range.value_or(0), 83.2},
      {"melee cooldown", t->melee->cooldown.value_or(0), 1.2},
      {"claw cooldown", claw.cooldown.value(), 1.2},
      {"cannon from", cannon.min_range.value_or(0), 19.2},
      {"cannon to", cannon.max_range.value_or(0), 256},
      {"cannon cooldown", cannon.cooldown.value(), 10},
      {"pincer reach", pincer.max_range.value_or(0), 110},
      {"pincer crowd", static_cast<double>(pincer.min_count.value_or(0)), 2},
      {"speed", t->motion->max_speed, 57},
      {"respawn", t->health->dead_lifetime, 20},
      {"armour at 1", t->hero->level_stats.at("armor")[0], 0.17},
      {"armour at 10", t->hero->level_stats.at("armor")[9], 0.35},
      {"burrow from", t->get<CrabHero>()->burrow_min_distance, 100},
      {"shield below", t->get<CrabHero>()->invuln_trigger_factor, 0.4},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-9) << c.what;
  Battle b = battle();
  EntityPtr h = crab(b, {{"hookedclaw", 1}, {"pincerattack", 1}, {"burrow", 1}});
  EXPECT_NEAR(h->health->hp_max, 400, 1e-9) << "level 5";
  EXPECT_NEAR(h->health->armor, 0.25, 1e-9);
  EXPECT_NEAR(h->melee->attacks.front().damage_min.value(), 15, 1e-9) << "10 + the claw's 5";
  EXPECT_NEAR(h->timed_attacks->list.front().damage_max.value(), 40, 1e-9) << "35 + 5";
  EXPECT_EQ(h->nav_grid->valid_terrains, TERRAIN_LAND | TERRAIN_WATER | TERRAIN_SHALLOW);
}

// The trigger, blow by blow, on a crab of 400 hit points with armour 0.25 and the shield's
// chance at 1 (every roll passes) unless a case sets it lower.
TEST_P(Crab, TheShieldsTrigger) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  struct Case {
    const char* what;
    double hp;
    uint32_t kind;
    double value;
    bool pending_before, stunned;
    double chance, since;
    bool lands, pending_after;
  } cases[] = {
      // 200 physical is 150 after armour: 250 left of 400 is 0.625.
      {"a light blow lands", 400, DAMAGE_PHYSICAL, 200, false, false, 1, 10, true, false},
      {"left at exactly 0.4", 310, DAMAGE_TRUE, 150, false, false, 1, 10, true, false},
      {"one point lower", 309, DAMAGE_TRUE, 150, false, false, 1, 10, false, true},
      {"excluded while pending", 309, DAMAGE_INSTAKILL, 1, true, false, 1, 10, true, true},
      {"eaten never raises one", 309, DAMAGE_EAT, 1, false, false, 1, 10, true, false},
      {"any blow while pending", 400, DAMAGE_TRUE, 1, true, false, 1, 10, false, true},
      {"fails the roll while pending", 400, DAMAGE_TRUE, 1, true, false, 0, 10, true, true},
      {"stunned", 309, DAMAGE_TRUE, 150, false, true, 1, 10, true, false},
      {"within the cooldown", 309, DAMAGE_TRUE, 150, false, false, 1, 3.9, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr h = crab(b, {{"battlehardened", 1}});
    CrabHero& k = *h->get<CrabHero>();
    k.invuln_chance = c.chance;
    k.invuln_pending = c.pending_before;
    k.invuln_ts = b.store->tick_ts - c.since;
    h->health->hp = c.hp;
    if (c.stunned) script_utils::stun_inc(h.get());
    EntityPtr d = blow(*h, c.kind, c.value);
    EXPECT_EQ(scripts::hero_crab::on_damage(h.get(), b.store.get(), d.get()), c.lands);
    EXPECT_EQ(k.invuln_pending, c.pending_after);
  }
}

// A pending shield waits out a stun and rises on the first free pass; while it is up nothing
// hurts him, and after it his immunity is none and his rally walk's every type but poison.
TEST_P(Crab, APendingShieldRisesAfterTheStunAndLeavesHimAsHeWas) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = crab(b, {{"battlehardened", 1}});
  h->nav_rally->immune_to = 0;  // whatever it was before
  h->get<CrabHero>()->invuln_pending = true;
  script_utils::stun_inc(h.get());
  run(b, 0.5);
  EXPECT_EQ(count_of(b, "aura_crab_invuln"), 0) << "not while stunned";
  script_utils::stun_dec(h.get());
  const double up = until(b, 0.2, [&] { return count_of(b, "aura_crab_invuln") > 0; });
  ASSERT_GE(up, 0);
  b.ticks(2);
  EXPECT_EQ(h->health->immune_to, DAMAGE_ALL);
  EXPECT_EQ(h->nav_rally->immune_to, DAMAGE_ALL_TYPES);
  kill(b, *h);
  b.ticks(2);
  EXPECT_FALSE(utils::is_dead(h.get())) << "the raised shield stops an instant kill";
  run(b, 5);
  EXPECT_EQ(count_of(b, "aura_crab_invuln"), 0);
  EXPECT_FALSE(h->get<CrabHero>()->invuln_pending);
  EXPECT_EQ(h->health->immune_to, 0u);
  EXPECT_EQ(h->nav_rally->immune_to, DAMAGE_ALL_TYPES & ~DAMAGE_POISON);
}

// A rally point exactly 100 px away is walked; a farther one is burrowed to, unharmed and out
// of reach until he is up again.
TEST_P(Crab, TheBurrowsDistance) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (double dx : {100.0, 101.0}) {
    SCOPED_TRACE(dx);
    Battle b = battle();
    EntityPtr h = crab(b, {{"burrow", 1}});
    rally(*h, {300 + dx, 100});
    bool burrowed = false;
    bool ever_hit = false;
    run(b, 4, [&] {
      burrowed = burrowed || playing(*h) == "burrow_in";
      if (script_utils::is_held(h.get(), scripts::hero_crab::BURROW_HOLD)) {
        ever_hit = ever_hit || h->health->immune_to != DAMAGE_ALL || !(h->vis->bans & F_RANGED);
      }
    });
    EXPECT_EQ(burrowed, dx > 100);
    EXPECT_FALSE(ever_hit) << "untouchable underground";
    EXPECT_NEAR(h->pos->x, 300 + dx, 1e-6);
    EXPECT_FALSE(script_utils::is_held(h.get(), scripts::hero_crab::BURROW_HOLD));
    EXPECT_EQ(h->health->immune_to, 0u);
    EXPECT_NEAR(h->motion->max_speed, 57, 1e-9);
  }
}

// Land, a lake, land: two splashes, and the trail emits only over the water.
TEST_P(Crab, ABurrowThroughALakeSplashesTwiceAndTrailsOnlyOverWater) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  battle_test::fill_cells(22, 26, 1, 32, TERRAIN_WATER);  // x 336 to 416
  EntityPtr h = crab(b, {{"burrow", 1}});
  rally(*h, {480, 100});
  std::set<int> splashes;
  // He reads the ground he reached at his next tick: the trail follows the cell of a tick ago.
  int wet_emitting = 0, dry_emitting = 0;
  Point before = *h->pos;
  run(b, 6, [&] {
    for (const EntityPtr& s : all_of(b, "fx_enemy_splash")) splashes.insert(s->id);
    for (const EntityPtr& t : all_of(b, "ps_water_trail")) {
      if (!t->particle_system || !t->particle_system->emit) continue;
      const bool wet = grid_db.cell_is(before.x, before.y, TERRAIN_WATER);
      (wet ? wet_emitting : dry_emitting) += 1;
    }
    before = *h->pos;
  });
  EXPECT_EQ(splashes.size(), 2u);
  EXPECT_GT(wet_emitting, 0);
  EXPECT_EQ(dry_emitting, 0);
  EXPECT_NEAR(h->pos->x, 480, 1e-6);
}

// The burrow and the shield each hold him: whichever ends first, the other still covers him,
// and after both he is as he was.
TEST_P(Crab, TheBurrowAndTheShieldOverlapInEitherOrder) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (bool shield_first : {true, false}) {
    SCOPED_TRACE(shield_first ? "the shield ends during the burrow"
                              : "the burrow ends during the shield");
    Battle b = battle();
    EntityPtr h = crab(b, {{"burrow", 1}, {"battlehardened", 1}});
    const uint32_t own_bans = h->vis->bans;
    if (shield_first) {
      h->get<CrabHero>()->invuln_pending = true;
      until(b, 1, [&] { return count_of(b, "aura_crab_invuln") > 0; });
      run(b, 3.5);
      rally(*h, {560, 100});  // a long way: the shield ends while he is under ground
      bool exposed = false;
      run(b, 6, [&] {
        if (script_utils::is_held(h.get(), scripts::hero_crab::BURROW_HOLD)) {
          exposed = exposed || h->health->immune_to != DAMAGE_ALL || h->vis->bans != F_ALL;
        }
      });
      EXPECT_FALSE(exposed);
    } else {
      rally(*h, {420, 100});
      until(b, 1, [&] { return script_utils::is_held(h.get(), scripts::hero_crab::BURROW_HOLD); });
      h->get<CrabHero>()->invuln_pending = true;  // raised when he is up again
      until(b, 6, [&] { return count_of(b, "aura_crab_invuln") > 0; });
      b.ticks(2);
      EXPECT_FALSE(script_utils::is_held(h.get(), scripts::hero_crab::BURROW_HOLD));
      EXPECT_EQ(h->health->immune_to, DAMAGE_ALL) << "the shield still covers him";
      run(b, 5);
    }
    EXPECT_EQ(count_of(b, "aura_crab_invuln"), 0);
    EXPECT_EQ(h->health->immune_to, 0u);
    EXPECT_EQ(h->vis->bans, own_bans);
  }
}

// Two enemies on one side start the pincer; one on each side does not; a tie strikes right.
TEST_P(Crab, ThePincersSides) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  struct Case {
    const char* what;
    std::vector<int> nodes;  // the crab stands on node 31 (x 300)
    int min_count;
    bool fires;
    bool right;
  } cases[] = {
      {"one on each side", {28, 34}, 2, false, false},
      {"two on the left", {27, 29, 34}, 2, true, false},
      {"two on each side, three needed", {27, 29, 33, 35}, 3, false, false},
      {"a tie", {27, 29, 33, 35}, 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr h = crab(b, {{"pincerattack", 1}});
    h->timed_attacks->list.front().min_count = c.min_count;
    h->melee->attacks.front().disabled = true;
    std::vector<EntityPtr> es;
    for (int ni : c.nodes) es.push_back(creep(b, ni));
    bool fired = false;
    run(b, 1, [&] { fired = fired || playing(*h) == "pincer"; });
    EXPECT_EQ(fired, c.fires);
    if (!c.fires) continue;
    for (const EntityPtr& e : es) {
      const bool on_right = e->pos->x > 300;
      const bool hurt = e->health->hp.value_or(0) < 1000;
      EXPECT_EQ(hurt, on_right == c.right) << "node x " << e->pos->x;
    }
  }
}

}  // namespace
