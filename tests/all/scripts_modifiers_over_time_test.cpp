// Damage and healing over time and the one-shot lifesteal, through the real admission, script
// and health systems at both tick lengths.
#include <gtest/gtest.h>

#include <vector>

#include "all/components/mod_values.h"
#include "all/scripts_modifiers.h"
#include "all/signals.h"
#include "lib/zframe/battle_time.h"
#include "tests/all/mod_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::Battle;
using battle_test::Unhook;
using mod_test::first_tick;
using mod_test::register_template;

// Stops short of the template's closing brace: each template text ends in a comma, has this added
// as its last field and then closes itself with "}".
constexpr char DPS_SCRIPTS[] =
    R"(main_script = {insert = "scripts.mod_dps.insert", update = "scripts.mod_dps.update"})";
constexpr char HPS_SCRIPTS[] =
    R"(main_script = {insert = "scripts.mod_hps.insert", update = "scripts.mod_hps.update"})";

// One damage record seen in the queue: t is the store's tick_ts when it was seen, so it compares
// exactly with times worked out on the tick grid.
struct Hit {
  double t;
  double value;
};

// Registers the shared templates afresh before each test. Tests that need other numbers register a
// template of their own in the body.
class OverTimeTest : public mod_test::ModTest {
 protected:
  void SetUp() override {
    ModTest::SetUp();
    // Poison: 3 every 3 frames for 5 s, never below 1 hit point.
    register_template("mod_poison",
                      std::string(R"({modifier = {duration = 5}, pos = {}, dps = {damage_min = 3,
        damage_max = 3, damage_every = 0.1, damage_type = 32, kill = false}, )") +
                          DPS_SCRIPTS + "}");
    // The period of 1 s is longer than the 0.9 s the modifier lasts, so only the hit dealt at the
    // start fits in.
    register_template("mod_bluegale_damage",
                      std::string(R"({modifier = {duration = 0.9}, pos = {}, dps = {
        damage_min = 15, damage_max = 15, damage_every = 1, damage_type = 1}, )") +
                          DPS_SCRIPTS + "}");
    // heal_every is far beyond any battle time, so after the first heal the next is never due. The
    // modifier still runs for its 0.8 s.
    register_template("mod_munra_heal",
                      std::string(R"({modifier = {duration = 0.8}, pos = {}, hps = {
        heal_min = 100, heal_max = 100, heal_every = 9e99}, )") +
                          HPS_SCRIPTS + "}");
    // duration_inc is added once per level: at level 3 the beer lasts 1 + 3 * 2 = 7 s.
    register_template("mod_dwarf_beer",
                      std::string(R"({modifier = {duration = 1, duration_inc = 2}, pos = {},
        hps = {heal_min = 20, heal_max = 20, heal_every = 1}, )") +
                          HPS_SCRIPTS + "}");
  }
  // A battle that notes the damage records the scripts queue on the unit, with their tick.
  std::unique_ptr<Battle> noting(std::vector<Hit>& hits, const EntityPtr* unit) {
    // unit points at the caller's EntityPtr because the battle has to exist before the unit can be
    // made in it. The pointer is still empty when the lambda is built, hence the test of *unit.
    // Both hits and that variable must outlive the battle, so tests declare them before it.
    return battle([&hits, unit](Store* s) {
      for (const EntityPtr& d : s->damage_queue) {
        // Records the health system handled stay in the queue until its next run.
        if (*unit && d->damage->target_id == (*unit)->id && !d->damage->damage_applied) {
          hits.push_back({s->tick_ts, d->damage->value});
        }
      }
    });
  }
};

TEST_P(OverTimeTest, PoisonOnTwoHitPointsDealsOneThenNothingAndTheUnitSurvives) {
  std::vector<Hit> hits;
  EntityPtr u;
  auto b = noting(hits, &u);
  u = unit(*b);
  b->ticks(1);
  u->health->hp = 2;
  put(*b, "mod_poison", u);
  b->ticks(ticks_for(6));
  // Five seconds at one hit every 0.1 s gives about 50 records. The bound of 40 leaves room for
  // due times that are rounded up to the next tick.
  ASSERT_GE(hits.size(), 40u);
  // The floor is 1 hit point, so the 3 is cut to 2 - 1 = 1. After that 1 - 1 = 0 is left to take,
  // and the poison goes on queuing records of value 0 instead of stopping.
  EXPECT_EQ(hits[0].value, 1);
  for (size_t i = 1; i < hits.size(); ++i) EXPECT_EQ(hits[i].value, 0) << i;
  EXPECT_FALSE(u->health->dead);
  EXPECT_EQ(*u->health->hp, 1);
}

TEST_P(OverTimeTest, AHitOfOncePerSecondForLessThanASecondIsDealtOnce) {
  std::vector<Hit> hits;
  EntityPtr u;
  auto b = noting(hits, &u);
  u = unit(*b);
  put(*b, "mod_bluegale_damage", u);
  // Runs well past the 0.9 s, so that a second hit at 1 s would be noticed.
  b->ticks(ticks_for(3));
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].value, 15);
}

TEST_P(OverTimeTest, HitsAreDueFromThePreviousDueTimeAndTheLastTickDealsOnlyTheLastHit) {
  struct Case {
    const char* what;
    double every;
    double duration;
    // For a period of 0.25 over 1 s these fall at 0, 0.25, 0.5 and 0.75. The one at 1 s is the
    // last hit and is counted apart, which makes five records.
    int regular;  // hits before the last tick
  };
  const Case cases[] = {
      {"four a second", 0.25, 1, 4},
      // Shorter than a tick: one a tick, from the insertion to the tick before the end.
      {"faster than the ticks", 0.001, 0.5, static_cast<int>(std::lround(0.5 / tick()))},
  };
  for (const Case& c : cases) {
    // The text leaves out the period and the duration. They are written on the template below,
    // which must happen before put makes a modifier from it.
    register_template(c.what, std::string("{modifier = {}, pos = {}, dps = {damage_min = 2, "
                                          "damage_max = 2, damage_last = 7, damage_type = 1}, ") +
                                  DPS_SCRIPTS + "}");
    EntityPtr t = entity_db.get_template(c.what);
    t->dps->damage_every = c.every;
    t->modifier->duration = c.duration;
    std::vector<Hit> hits;
    EntityPtr u;
    auto b = noting(hits, &u);
    // With 1000 hit points the unit outlasts both cases: four hits of 2 and one of 7 take only 15.
    u = unit(*b, "creep", "{health = {hp_max = 1000}}");
    put(*b, c.what, u);
    b->ticks(ticks_for(c.duration + 1));
    ASSERT_EQ(static_cast<int>(hits.size()), c.regular + 1) << c.what;
    const double start = hits.front().t;
    // Each due time is the previous one plus the period, the first one at once.
    double previous = start - c.every;
    // The expected due time moves on by exactly one period per hit, not from the tick the hit
    // landed on. Rounding up to a tick therefore never adds up: with 0.25 the due times stay at
    // start, start + 0.25, start + 0.5 and start + 0.75.
    for (int i = 0; i < c.regular; ++i) {
      EXPECT_EQ(hits[i].value, 2) << c.what << " " << i;
      const double due =
          first_tick(previous, tick(), [&](double d) { return zframe::time_reached(d, c.every); });
      // With a period below a tick the due times advance by 0.001 while the hits come a tick
      // apart, so the times can't be matched. Only the count and the values are checked then.
      if (c.every > tick()) {
        EXPECT_EQ(hits[i].t, std::max(due, start)) << c.what << " " << i;
      }
      previous += c.every;
    }
    EXPECT_EQ(hits.back().value, 7) << c.what;
    // The last hit belongs to the first tick on which the whole duration has been reached, and it
    // carries damage_last, 7, in place of the regular 2.
    EXPECT_EQ(
        hits.back().t,
        first_tick(start, tick(), [&](double d) { return zframe::time_reached(d, c.duration); }))
        << c.what;
  }
}

TEST_P(OverTimeTest, AHealOnceHealsOnItsFirstTickAndThenOnlyShows) {
  auto b = battle();
  EntityPtr u = unit(*b);
  b->ticks(1);
  u->health->hp = 20;
  EntityPtr m = put(*b, "mod_munra_heal", u);
  b->ticks(1);
  EXPECT_EQ(*u->health->hp, 100);
  // Lowered again so that a second heal would show. At 100 of 100 it would change nothing.
  u->health->hp = 20;
  b->ticks(ticks_for(0.5));
  EXPECT_EQ(*u->health->hp, 20) << "once only";
  // The modifier outlives its only heal: 0.5 s later it is still within its 0.8 s.
  EXPECT_TRUE(b->has(m));
  until_gone(*b, m);
  EXPECT_EQ(*u->health->hp, 20);
}

TEST_P(OverTimeTest, DwarfBeerAtLevelThreeLastsSevenSecondsHealingTwentyAtOnceAndEverySecond) {
  auto b = battle();
  EntityPtr u = unit(*b, "creep", "{health = {hp_max = 1000}}");
  b->ticks(1);
  // Starting at 1 of 1000 leaves room for every heal, so none is cut and each must report the full
  // 20.
  u->health->hp = 1;
  std::vector<double> heals;
  signals::Handle h =
      signals::register_handler(SGN_ENTITY_HEALED, [&](EntityPtr, EntityPtr, double amount) {
        EXPECT_EQ(amount, 20);
        heals.push_back(b->store->tick_ts);
      });
  // The handler refers to heals and b, which are locals of this test. unhook is declared after
  // them and so is destroyed before them.
  const Unhook unhook{h};
  EntityPtr beer = put(*b, "mod_dwarf_beer", u, "{modifier = {level = 3}}");
  b->ticks(1);
  const double start = b->store->tick_ts;
  ASSERT_EQ(heals.size(), 1u) << "at once";
  until_gone(*b, beer);
  // The beer ends on the first tick where more than 7 s have passed, and is seen to be gone one
  // tick later.
  const double over =
      first_tick(start, tick(), [](double d) { return zframe::time_exceeded(d, 7); });
  EXPECT_EQ(b->store->tick_ts, mod_test::next_tick(over, tick()));
  // Heals at about 0, 1, 2 and so on up to 6 s make seven. Whether one more fits in at the end
  // depends on the tick length, so this is a lower bound.
  ASSERT_GE(heals.size(), 7u);
  for (size_t i = 1; i < heals.size(); ++i) {
    const double gap = heals[i] - heals[i - 1];
    EXPECT_GE(gap, 1 - 1e-9) << i;
    EXPECT_LT(gap, 1 + tick() + 1e-9) << i;
  }
}

TEST_P(OverTimeTest, AHealCountsWhatItReallyGave) {
  auto b = battle();
  EntityPtr u = unit(*b);
  b->ticks(1);
  u->health->hp = 95;
  // No heal reports a negative amount here, so -1 left in place means the signal never came.
  double said = -1;
  signals::Handle h = signals::register_handler(
      SGN_ENTITY_HEALED, [&](EntityPtr, EntityPtr, double amount) { said = amount; });
  const Unhook unhook{h};
  register_template("mod_small_heal", std::string(R"({modifier = {duration = 0.5}, pos = {},
      hps = {heal_min = 20, heal_max = 20, heal_every = 9e99}, )") +
                                          HPS_SCRIPTS + "}");
  put(*b, "mod_small_heal", u);
  b->ticks(1);
  EXPECT_EQ(*u->health->hp, 100);
  // The heal offers 20 but only 100 - 95 = 5 fit. Both the unit's own tally and the signal must
  // carry the 5, not the 20.
  EXPECT_EQ(u->health->hp_healed, std::optional<double>(5));
  EXPECT_EQ(said, 5);
  // A unit at its maximum refuses a heal outright.
  EntityPtr refused = put(*b, "mod_small_heal", u);
  b->ticks(1);
  EXPECT_FALSE(b->has(refused));
}

TEST_P(OverTimeTest, LifestealHealsTheAttackerUpToItsMaximumAndStaysNowhere) {
  register_template("mod_vampiress_lifesteal", R"({modifier = {}, pos = {},
      heal_mod = {heal_hp = 150},
      main_script = {insert = "scripts.mod_simple_lifesteal.insert"}})");
  // 10 + 150 = 160 stays under the maximum of 500, while 100 + 150 = 250 is cut to the maximum of
  // 200.
  struct Case {
    double hp, hp_max, after;
  };
  for (const Case& c : {Case{10, 500, 160}, Case{100, 200, 200}}) {
    auto b = battle();
    EntityPtr victim = unit(*b);
    EntityPtr attacker = unit(*b, "soldier");
    b->ticks(1);
    attacker->health->hp_max = c.hp_max;
    attacker->health->hp = c.hp;
    EntityPtr m = put(*b, "mod_vampiress_lifesteal", victim);
    // The modifier sits on the victim and finds whom to heal through source_id. It has to be set
    // before the next tick, when the insert script runs.
    m->modifier->source_id = attacker->id;
    b->ticks(1);
    EXPECT_EQ(*attacker->health->hp, c.after) << c.hp;
    EXPECT_FALSE(b->has(m));
    EXPECT_EQ(*victim->health->hp, 100);
  }
}

TEST_P(OverTimeTest, HealOnKillHealsForEveryKillOnce) {
  test_log::FixtureGap gap({"scripts.ERROR"});
  register_template("mod_heal_on_kill", R"({modifier = {}, pos = {}, heal_on_kill = {hp = 50},
      main_script = {insert = "scripts.mod_heal_on_kill.insert",
                     update = "scripts.mod_heal_on_kill.update"}})");
  auto b = battle();
  EntityPtr amazon = unit(*b, "soldier", "{health = {hp_max = 300}, track_kills = {}}");
  EntityPtr plain = unit(*b, "soldier");
  b->ticks(1);
  amazon->health->hp = 100;
  EntityPtr m = put(*b, "mod_heal_on_kill", amazon);
  EntityPtr refused = put(*b, "mod_heal_on_kill", plain);
  b->ticks(1);
  EXPECT_TRUE(b->has(m));
  EXPECT_FALSE(b->has(refused)) << "no kill tracking";
  // Two kills at 50 each take the amazon from 100 to 200. Her maximum of 300 is out of reach, so a
  // wrong count can't hide behind the cap.
  amazon->track_kills->killed = {7, 8};
  b->ticks(1);
  EXPECT_EQ(*amazon->health->hp, 200);
  // The script empties the list once it has healed for it. Otherwise the three ticks that follow
  // would pay for the same kills again.
  EXPECT_TRUE(amazon->track_kills->killed.empty());
  b->ticks(3);
  EXPECT_EQ(*amazon->health->hp, 200);
}

// A TEST_P body runs only if its suite is instantiated, which is done here for both tick lengths.
// Without this line none of the tests above would run.
VH_MOD_TICKS(OverTimeTest);

}  // namespace
