// The area auras: their cycles, the units they take, their sources, the screen shake and the
// repeated sound, at both tick lengths.
#include "all/scripts_auras.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "all/signals.h"
#include "all/sound_db.h"
#include "all/utils_unit.h"
#include "lib/zframe/battle_time.h"
#include "tests/all/mod_test_support.h"

namespace {

using battle_test::Battle;
using battle_test::queued_sounds;
using battle_test::Unhook;
using mod_test::first_tick;
using mod_test::make;
using mod_test::register_template;

// Tests read the aura's work from the modifiers still waiting in pending_inserts after a tick, so
// each expectation has to follow directly on the tick that queued them.
class AuraTest : public mod_test::ModTest {
 protected:
  void SetUp() override {
    ModTest::SetUp();
    // A modifier that only marks where it was put; duplicates are kept, so every one counts.
    for (const char* name : {"mod_mark_a", "mod_mark_b"}) {
      register_template(name, R"({modifier = {duration = 0.1, allows_duplicates = true},
        pos = {}, main_script = {update = "scripts.mod_track_target.update"}})");
    }
    register_template("area", R"({aura = {mod = "mod_mark_a", cycle_time = 0.3, duration = 3,
      radius = 100}, pos = v(200, 100), render = {sprites = {{prefix = "creep"}}},
      main_script = {insert = "scripts.aura_apply_mod.insert",
                     update = "scripts.aura_apply_mod.update"}})");
  }
  // The modifiers the aura queued in the last tick, by target id.
  static std::vector<int> queued_targets(const Battle& b) {
    // The ids keep the order in which the modifiers were queued, and a unit given two modifiers
    // appears twice.
    std::vector<int> out;
    for (const EntityPtr& e : b.store->pending_inserts) {
      if (e->modifier && e->modifier->target_id) out.push_back(*e->modifier->target_id);
    }
    return out;
  }
};

TEST_P(AuraTest, CyclesComeOnTheFirstTickThenEveryCycleTimeAndEndPastTheDuration) {
  auto b = battle();
  unit(*b);
  EntityPtr aura = make("area");
  b->insert(aura);
  std::vector<double> cycles;
  double start = -1;
  while (!aura->pending_removal) {
    b->ticks(1);
    // The clock starts at the first tick the aura has been through, not at the insert call before
    // it.
    if (start < 0) start = b->store->tick_ts;
    if (!queued_targets(*b).empty()) cycles.push_back(b->store->tick_ts);
  }
  const double ended = b->store->tick_ts;
  ASSERT_FALSE(cycles.empty());
  EXPECT_EQ(cycles.front(), start);
  // Each delay is measured from the tick of the previous cycle, not from a fixed grid of start + n
  // * 0.3, so rounding up to a whole tick carries over into the next cycle.
  for (size_t i = 1; i < cycles.size(); ++i) {
    EXPECT_EQ(cycles[i], first_tick(cycles[i - 1], tick(),
                                    [](double d) { return zframe::time_reached(d, 0.3); }));
  }
  // The duration has to be exceeded, while a cycle time only has to be reached, so the aura is
  // still alive at exactly 3 s.
  EXPECT_EQ(ended, first_tick(start, tick(), [](double d) { return zframe::time_exceeded(d, 3); }));
  // Cycles at 0, 0.3, up to 2.7 s make ten; one more may fit because the end comes after 3 s.
  EXPECT_GE(cycles.size(), 10u);
}

TEST_P(AuraTest, ACycleTakesTheFirstUnitsInStoreOrderUpToItsLimit) {
  auto b = battle();
  std::vector<EntityPtr> units;
  for (int i = 0; i < 12; ++i) units.push_back(unit(*b));
  EntityPtr aura = make("area", "{aura = {targets_per_cycle = 10}}");
  b->insert(aura);
  b->ticks(1);
  std::vector<int> want;
  for (int i = 0; i < 10; ++i) want.push_back(units[static_cast<size_t>(i)]->id);
  // Comparing whole vectors checks the order as well as the choice; the last two of the twelve
  // units must be missing.
  EXPECT_EQ(queued_targets(*b), want);
}

TEST_P(AuraTest, TheModifierCapIsTestedBeforeEachUnit) {
  auto b = battle();
  for (int i = 0; i < 3; ++i) unit(*b);
  // Each unit takes two modifiers. The count is 0 before the first unit and 2 before the second,
  // both below 3, and 4 before the third, which is refused. The total may therefore pass the cap.
  EntityPtr aura = make("area", R"({aura = {mods = {"mod_mark_a", "mod_mark_b"}, max_count = 3}})");
  b->insert(aura);
  int victims = -1;
  signals::Handle h =
      signals::register_handler(SGN_AURA_APPLY_MOD_VICTIMS, [&](EntityPtr, int n) { victims = n; });
  const Unhook unhook{h};
  b->ticks(1);
  EXPECT_EQ(queued_targets(*b).size(), 4u);
  until_gone(*b, aura);
  // The signal counts modifiers, not units: two units were hit, yet it reports 4. The aura had its
  // whole 3 s by then, so later cycles added nothing.
  EXPECT_EQ(victims, 4);
}

TEST_P(AuraTest, ASilencedShamanHidesItsAuraAndAppliesNothing) {
  auto b = battle();
  EntityPtr shaman = unit(*b);
  EntityPtr other = unit(*b);
  b->ticks(1);
  EntityPtr aura = make("area",
                        "{aura = {requires_magic = true, track_source = true, "
                        "duration = -1, filter_source = true}}");
  aura->aura->source_id = shaman->id;
  // Silenced before the insert, so that even the aura's first tick must hide the sprite and apply
  // nothing.
  shaman->enemy->can_do_magic = false;
  b->insert(aura);
  for (int i = 0; i < ticks_for(1); ++i) {
    b->ticks(1);
    EXPECT_TRUE(queued_targets(*b).empty());
    EXPECT_TRUE(aura->render->sprites[0].hidden);
  }
  shaman->enemy->can_do_magic = true;
  b->ticks(1);
  EXPECT_FALSE(aura->render->sprites[0].hidden);
  // The same tick that shows the sprite again also applies the modifier, without waiting another
  // 0.3 s. The shaman stands in the list of units too, but filter_source leaves it out.
  EXPECT_EQ(queued_targets(*b), std::vector<int>{other->id});
}

TEST_P(AuraTest, TheLootAuraFollowsItsDeadSourceAppliesNothingAndNeverTakesTheSource) {
  auto b = battle();
  EntityPtr pirate = unit(*b, "soldier");
  EntityPtr creep = unit(*b);
  b->ticks(1);
  EntityPtr aura = make("area",
                        "{aura = {track_source = true, track_dead = true, "
                        "requires_alive_source = true, filter_source = true, "
                        "duration = -1, radius = 500}}");
  aura->aura->source_id = pirate->id;
  b->insert(aura);
  b->ticks(1);
  EXPECT_EQ(queued_targets(*b), std::vector<int>{creep->id});
  // The aura holds the very position object of its source, not a copy, which is why it follows
  // without lag.
  EXPECT_TRUE(aura->pos.shares_with(pirate->pos));
  pirate->health->dead = true;
  // One second spans several 0.3 s cycles, so an empty queue here can't be a mere pause between
  // two of them.
  for (int i = 0; i < ticks_for(1); ++i) {
    pirate->pos->x += 1;
    b->ticks(1);
    EXPECT_TRUE(queued_targets(*b).empty());
    EXPECT_FALSE(aura->pending_removal);
  }
  EXPECT_EQ(utils::pos_of(aura).x, pirate->pos->x);
}

TEST_P(AuraTest, ADamageAuraThatTracksItsSourceEndsOnTheTickTheSourceIsSeenDead) {
  register_template("burn", R"({aura = {cycle_time = 0.1, duration = 5, radius = 100,
    damage_min = 10, damage_max = 20, damage_type = 2, track_source = true}, pos = {},
    main_script = {update = "scripts.aura_apply_damage.update"}})");
  int records = 0;
  auto b = battle([&](Store* s) {
    for (const EntityPtr& d : s->damage_queue) {
      // Records already applied can still be in the queue when this looks; skipping them keeps
      // them out of the count.
      if (!d->damage->damage_applied) records += 1;
    }
  });
  EntityPtr source = unit(*b, "soldier");
  EntityPtr creep = unit(*b);
  b->ticks(1);
  EntityPtr aura = make("burn");
  aura->aura->source_id = source->id;
  b->insert(aura);
  b->ticks(ticks_for(0.5));
  // Half a second at 0.1 s per cycle gives about five hits; the loose bound leaves room for
  // rounding to ticks.
  EXPECT_GT(records, 2);
  source->health->dead = true;
  // Reset after the death and before the tick, so the count below covers that one tick. With 5 s
  // of duration barely begun, the source's death is what ends the aura.
  records = 0;
  b->ticks(1);
  EXPECT_TRUE(aura->pending_removal);
  EXPECT_EQ(records, 0);
}

TEST_P(AuraTest, AScreenShakeStartsSmallShrinksLinearlyAndLeavesNoOffset) {
  register_template("aura_screen_shake", R"({aura = {duration = 0.5, amplitude = 1,
    freq_factor = 1}, pos = {}, main_script = {update = "scripts.aura_screen_shake.update"}})");
  auto b = battle();
  EntityPtr shake = make("aura_screen_shake");
  b->insert(shake);
  b->ticks(1);
  const double start = b->store->tick_ts;
  bool moved = false;
  while (!shake->pending_removal) {
    const double t = b->store->tick_ts - start;
    // The bound falls from 1 to 0 over the 0.5 s: at t = 0.25 the offset may be at most 6 across
    // and 9 up or down.
    const double fade = 1 - t / 0.5;
    const Point o = b->store->world_offset;
    EXPECT_LE(std::abs(o.x), 12 * fade + 1e-9) << t;
    EXPECT_LE(std::abs(o.y), 18 * fade + 1e-9) << t;
    if (o.x != 0 || o.y != 0) moved = true;
    b->ticks(1);
  }
  // Without this, a shake that left the offset at zero throughout would pass every bound above.
  EXPECT_TRUE(moved);
  EXPECT_EQ(b->store->world_offset.x, 0);
  EXPECT_EQ(b->store->world_offset.y, 0);
  // Unlike the area aura, the shake ends as soon as its duration is reached.
  EXPECT_EQ(b->store->tick_ts,
            first_tick(start, tick(), [](double d) { return zframe::time_reached(d, 0.5); }));
}

TEST_P(AuraTest, TheGhostSoundStopsOnTheTickAfterItsGhostDies) {
  sound_db.sounds["HWGhosts"] = sound::SoundDefinition{};
  register_template("ghost_sound_aura", R"({aura = {sound_name = "HWGhosts",
    loop_delay = 2.3333333333333335}, pos = {},
    main_script = {update = "scripts.loop_sound_aura.update"}})");
  auto b = battle();
  EntityPtr ghost = unit(*b);
  b->ticks(1);
  EntityPtr aura = make("ghost_sound_aura");
  aura->aura->source_id = ghost->id;
  b->insert(aura);
  b->ticks(1);
  EXPECT_EQ(queued_sounds().size(), 1u);
  // 2.4 s and a tick is past one loop_delay of 2.33 s but well short of two, 4.67 s, so exactly
  // one repeat is due.
  b->ticks(ticks_for(2.4) + 1);
  EXPECT_EQ(queued_sounds().size(), 2u) << "every 70 frames and a tick";
  ghost->health->dead = true;
  b->ticks(1);
  EXPECT_TRUE(aura->pending_removal);
  // Five seconds would hold two more repeats if the loop had outlived the ghost.
  b->ticks(ticks_for(5));
  EXPECT_EQ(queued_sounds().size(), 2u);
}

VH_MOD_TICKS(AuraTest);

}  // namespace
