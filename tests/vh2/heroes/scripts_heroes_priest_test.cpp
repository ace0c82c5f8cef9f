// The priest on the straight test road at both tick lengths: her numbers, whom holy light heals
// and revives, the blessing of the nearest unblessed tower, a rally point walked to or flown to
// with the soldiers buffed at both ends, which wind-ups a rally order breaks, and her flight
// held on its own beside another hold.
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
#include "all/utils_unit.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"
#include "vh2/heroes/hero_components.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

class Priest : public hero_test::HeroRoadTest {
 protected:
  void SetUp() override {
    HeroRoadTest::SetUp();
    battle_setup::load_assets({"go_hero_priest"}, false);
    battle_test::register_template("test_tower", battle_test::with_flags(R"({
      pos = v(0, 0), tower = {}, ui = {}})"));
  }
  // The priest at level 10 at (300, 200), off the road, her blows and bolts off.
  EntityPtr priest(Battle& b, const std::map<std::string, int>& skills) {
    EntityPtr h = hero(b, "hero_priest", {300, 200}, 10, skills);
    for (Attack& a : h->melee->attacks) a.disabled = true;
    for (Attack& a : h->ranged->attacks) a.disabled = true;
    return h;
  }
  EntityPtr soldier(Battle& b, Point at, double hp_share, const std::string& tpl = "test_soldier") {
    EntityPtr s = battle_test::make(tpl);
    *s->pos = at;
    b.insert(s);
    b.ticks(1);
    s->health->hp = hp_share * s->health->hp_max.value();
    return s;
  }
  EntityPtr tower(Battle& b, Point at) {
    EntityPtr t = battle_test::make("test_tower");
    *t->pos = at;
    b.insert(t);
    b.ticks(1);
    return t;
  }
  // The targets of the modifiers of that template queued or running.
  static std::set<int> targets_of(const Battle& b, const std::string& mod) {
    std::set<int> out;
    for (const EntityPtr& m : all_of(b, mod))
      if (m->modifier && m->modifier->target_id) out.insert(*m->modifier->target_id);
    return out;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Priest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Priest, HerNumbersAndHerBoltsRange) {
  const EntityPtr h = entity_db.get_template("hero_priest");
  ASSERT_TRUE(h);
  const Attack& bolt = h->ranged->attacks.at(0);
  struct Case {
    const char* what;
    double got, want;
  } cases[] = {
      {"bolt min range", bolt.min_range.value_or(0), 25},
      {"bolt max range", bolt.max_range.value_or(0), 150},
      {"speed", h->motion->max_speed, 90},
      {"level 10 hit points", h->hero->level_stats.at("hp_max").back(), 360},
      {"teleport distance", h->teleport->min_distance, 100},
      {"light reach", h->timed_attacks->list.at(0).max_range.value_or(0), 125},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(c.got, c.want) << c.what;
  Battle b = battle();
  EntityPtr p = hero(b, "hero_priest", {300, 200}, 4, {});
  const Stats s = p->info->fn(p.get());
  EXPECT_EQ(s.hp_max.value_or(0), 240);
  EXPECT_EQ(s.damage_min.value_or(0), 6) << "her bolt's";
  EXPECT_EQ(s.damage_max.value_or(0), 19);
}

TEST_P(Priest, HolyLightHealsOnlyBelowSeventyPercentTheDeadFirstAndNeverRevivesTheExcluded) {
  // 69 % is healed, 70 % is not.
  for (double share : {0.69, 0.7}) {
    SCOPED_TRACE(share);
    Battle b = battle();
    EntityPtr h = priest(b, {});
    EntityPtr s = soldier(b, {320, 200}, share);
    h->timed_attacks->list[0].ts = -100;
    std::set<int> healed;
    run(b, 1, [&] {
      for (int t : targets_of(b, "mod_priest_heal")) healed.insert(t);
    });
    EXPECT_EQ(healed.count(s->id) == 1, share < 0.7);
  }
  // Only dead candidates and no won roll: no cast at all; a won roll revives a plain soldier,
  // never a hero, a reinforcement, a djinn or one hidden at its death.
  struct Case {
    const char* what;
    double chance;
    std::string extra;
    bool cast, revived;
  };
  for (const Case& c :
       {Case{"lost roll", 0, "{}", false, false}, Case{"won roll", 1, "{}", true, true},
        Case{"hidden", 1, "{unit = {hide_after_death = true}}", false, false},
        Case{"reinforcement", 1, "{reinforcement = {}}", false, false}}) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr h = priest(b, {{"holylight", 1}});
    h->get<PriestSpells>()->light_revive_chance = c.chance;
    EntityPtr s = battle_test::make("test_soldier", battle_test::with_flags(c.extra));
    *s->pos = Point{320, 200};
    b.insert(s);
    b.ticks(1);
    s->health->hp = 0;
    s->health->dead = true;
    h->timed_attacks->list[0].ts = -100;
    run(b, 1);
    EXPECT_EQ(h->timed_attacks->list[0].ts > 0, c.cast) << "a cast restarts the cooldown";
    EXPECT_EQ(!s->health->dead, c.revived);
  }
}

TEST_P(Priest, HolyLightsWindUpIsNeverBrokenAndConsecratesIs) {
  // A rally order during the light's wind-up: the heal comes anyway.
  {
    Battle b = battle();
    EntityPtr h = priest(b, {});
    EntityPtr s = soldier(b, {320, 200}, 0.5);
    h->timed_attacks->list[0].ts = -100;
    until(b, 1, [&] { return playing(*h) == "holylight"; });
    rally(*h, {330, 200});
    std::set<int> healed;
    run(b, 1, [&] {
      for (int t : targets_of(b, "mod_priest_heal")) healed.insert(t);
    });
    EXPECT_TRUE(healed.count(s->id));
  }
  // The same during consecrate's: no blessing, no cooldown.
  Battle b = battle();
  EntityPtr h = priest(b, {{"consecrate", 1}});
  h->timed_attacks->list[0].disabled = true;
  EntityPtr t = tower(b, {340, 200});
  h->timed_attacks->list[1].ts = -100;
  ASSERT_GE(until(b, 1, [&] { return playing(*h) == "consecrate"; }), 0);
  rally(*h, {330, 200});
  b.ticks(ticks_for(0.6));
  EXPECT_EQ(count_of(b, "mod_priest_consecrate"), 0);
  EXPECT_EQ(h->timed_attacks->list[1].ts, -100);
}

TEST_P(Priest, ConsecrateBlessesTheNearestUnblessedTowerAndRaisesItsDamageWhileItLasts) {
  Battle b = battle();
  EntityPtr h = priest(b, {{"consecrate", 1}});
  h->timed_attacks->list[0].disabled = true;
  EntityPtr near = tower(b, {320, 200});
  EntityPtr far = tower(b, {400, 200});
  Attack& slot = h->timed_attacks->list[1];
  slot.ts = -100;
  run(b, 1.5);
  EXPECT_EQ(targets_of(b, "mod_priest_consecrate"), (std::set<int>{near->id}));
  EXPECT_DOUBLE_EQ(near->tower->damage_factor, 1.15);
  slot.ts = -100;
  run(b, 1.5);
  EXPECT_EQ(targets_of(b, "mod_priest_consecrate"), (std::set<int>{near->id, far->id}))
      << "the unblessed one, though farther";
  // A third cast on two blessed towers: the nearest, whose blessing only starts again.
  slot.ts = -100;
  run(b, 1.5);
  EXPECT_DOUBLE_EQ(near->tower->damage_factor, 1.15) << "no second raise";
  run(b, 6);
  EXPECT_DOUBLE_EQ(far->tower->damage_factor, 1);
}

TEST_P(Priest, ARallyPointAtTheDistanceIsWalkedAndFartherIsFlownWithTheSoldiersBuffed) {
  struct Case {
    double distance;
    bool flown;
  };
  for (const Case& c : {Case{100, false}, Case{140, true}}) {
    SCOPED_TRACE(c.distance);
    Battle b = battle();
    EntityPtr h = priest(b, {{"wingsoflight", 1}});  // two soldiers at each end
    h->timed_attacks->list[0].disabled = true;
    std::vector<EntityPtr> from, to;
    for (int i = 0; i < 3; ++i) {
      from.push_back(soldier(b, {290.0 + 5 * i, 210}, 1));
      to.push_back(soldier(b, {300 + c.distance + 5 * i, 210}, 1));
    }
    rally(*h, {300 + c.distance, 200});
    bool out_seen = false;
    run(b, 1, [&] { out_seen = out_seen || playing(*h) == "teleport_out"; });
    EXPECT_EQ(out_seen, c.flown);
    const std::set<int> buffed = targets_of(b, "mod_priest_armor");
    EXPECT_EQ(buffed.size(), c.flown ? 4u : 0u) << "two at each end";
    if (c.flown) {
      EXPECT_EQ(utils::pos_of(h), (Point{300 + c.distance, 200}));
    }
  }
}

// Her flight is a hold of its own: a hold that another source pushed while she flies stays
// after she lands, and her own bans come back once both are gone.
TEST_P(Priest, AFlightOverlappingAnotherHoldLeavesThatHoldInPlace) {
  Battle b = battle();
  EntityPtr h = priest(b, {{"wingsoflight", 1}});
  h->timed_attacks->list[0].disabled = true;
  const uint32_t own = h->vis->bans;
  rally(*h, {450, 200});
  ASSERT_GE(until(b, 1, [&] { return playing(*h) == "teleport_out"; }), 0);
  EXPECT_EQ(h->vis->bans, F_ALL);
  EXPECT_TRUE(h->health->ignore_damage);
  script_utils::hold_push(h.get(), "test", script_utils::Shield{F_STUN, 0, false});
  run(b, 1);
  EXPECT_EQ(utils::pos_of(h), (Point{450, 200}));
  EXPECT_EQ(h->vis->bans, own | F_STUN) << "the other hold stays";
  EXPECT_FALSE(h->health->ignore_damage);
  script_utils::hold_pop(h.get(), "test");
  EXPECT_EQ(h->vis->bans, own);
}

}  // namespace
