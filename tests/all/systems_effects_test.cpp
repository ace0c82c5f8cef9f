// The systems around the damage and effect life cycle: timed, tween, hero experience, pops
// and the goal line; and the place of every system in the battle's order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "all/signals.h"
#include "all/systems_tween.h"
#include "lib/zframe/animation_db.h"
#include "platform/signal.h"
#include "tests/all/battle_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using namespace battle_test;

// ---- the order ------------------------------------------------------------------------------

TEST(SystemOrder, EveryBattleAndEditorSystemHasItsPlace) {
  // The checks go from loose to strict: names exist in the table, then their fixed places, then
  // the order a started simulation reports.
  const SystemTable t = systems::table();
  // The ones of this module group.
  const std::vector<std::string> here = {
      "mod_lifecycle",    "main_script", "timed",        "tween",
      "hero_xp_tracking", "pops",        "goal_line",    "texts",
      "particle_system",  "render",      "sound_events", "seen_tracker"};
  for (const std::string& name : here) {
    // An ASSERT, not an EXPECT, because the next line calls t.at(name), which throws for an absent
    // key.
    ASSERT_TRUE(t.count(name)) << name;
    EXPECT_EQ(t.at(name).name, name);
  }
  for (const std::string& name : systems::EDITOR_ORDER) EXPECT_TRUE(t.count(name)) << name;
  EXPECT_TRUE(t.count("dbg_enemy_tracker"));

  // The eighteen in their fixed places (numbered from 1).
  const std::vector<std::pair<int, std::string>> places = {
      {1, "level"},          {2, "wave_spawn"},    {3, "mod_lifecycle"},
      {4, "main_script"},    {5, "timed"},         {6, "tween"},
      {7, "health"},         {8, "count_groups"},  {9, "hero_xp_tracking"},
      {10, "pops"},          {11, "goal_line"},    {12, "tower_upgrade"},
      {13, "game_upgrades"}, {14, "texts"},        {15, "particle_system"},
      {16, "render"},        {17, "sound_events"}, {18, "seen_tracker"}};
  // Must hold before the loop below, which reads up to index 17 of the vector.
  ASSERT_EQ(systems::BATTLE_ORDER.size(), 18u);
  // Places count from 1 and the vector from 0, so "level" at place 1 is read at index 0 and
  // "seen_tracker" at index 17.
  for (const auto& [at, name] : places) EXPECT_EQ(systems::BATTLE_ORDER[at - 1], name);

  // Every one of them is built: started with the battle order, the simulation runs all
  // eighteen in that order.
  // (Their start-up hooks are left out: the level system's would load a stage.)
  for (const std::string& name : systems::BATTLE_ORDER) EXPECT_TRUE(t.count(name)) << name;
  // Copies just the name and the update function of each system. The other members of `bare` keep
  // their defaults, so init finds no start-up work to do.
  SystemTable names_only;
  for (const auto& [name, sys] : t) {
    System bare;
    bare.name = sys.name;
    bare.on_update = sys.on_update;
    names_only.emplace(name, bare);
  }
  Store store;
  // The simulation is started twice on the same store. The second init has to replace the first
  // list, otherwise the editor comparison would still see the battle systems.
  simulation.init(&store, names_only, systems::BATTLE_ORDER, 1.0 / 30);
  EXPECT_EQ(simulation.system_names(), systems::BATTLE_ORDER);
  simulation.init(&store, names_only, systems::EDITOR_ORDER, 1.0 / 30);
  EXPECT_EQ(simulation.system_names(), systems::EDITOR_ORDER);
  // The simulation outlives this test while `store` is a local, so the pointer is cleared before
  // the store is destroyed.
  simulation.store = nullptr;
}

// ---- timed ----------------------------------------------------------------------------------

class TimedTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // 3 frames at 30 per second: one run takes 0.1 s.
    zframe::animation_db.reset();
    // The key joins the prefix "boom" and the name "play" of the sprite in fx_boom. Frames 1 to 3
    // are three frames, and 3 / 30 gives the 0.1 s.
    zframe::animation_db.load_table(zcore::Value::map(
        {{"animations",
          zcore::Value::map(
              {{"boom_play", zcore::Value::map({{"prefix", "boom"}, {"from", 1}, {"to", 3}})}})}}));
    register_template("fx_boom", R"({
      pos = v(0, 0),
      render = {sprites = {{prefix = "boom", name = "play", loop = false}}},
      timed = {}
    })");
  }
  // The animation table is shared by the whole program, so it is emptied again for the tests that
  // run after this one.
  void TearDown() override {
    zframe::animation_db.reset();
    BattleTest::TearDown();
  }
};

TEST_F(TimedTest, AnEffectLeavesTheTickAfterItsAnimationCompletedOnce) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  // The same result must hold at both tick lengths: 0.1 s is about 3 ticks at 1/30 and about 6 at
  // 1/60.
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({"timed", "render"}, tl);
    b.ticks(3);
    EntityPtr e = make("fx_boom");
    // Starts the sprite's animation at the present tick. Three ticks have passed by now, so a
    // start left at time 0 would count them as already played.
    e->render->sprites[0].ts = b.store->tick_ts;
    b.insert(e);
    b.ticks(1);
    int first_run_tick = 0;
    int queued_tick = 0;
    // The limit of 40 ticks is far above the 6 or so that are needed; it ends the loop if the
    // entity is not removed.
    for (int i = 0; i < 40 && b.has(e); ++i) {
      b.ticks(1);
      // 0 stands for "not seen yet", so the test on !queued_tick keeps the first tick in which the
      // flag was up. The same holds for first_run_tick below.
      if (e->pending_removal && !queued_tick) queued_tick = b.store->tick;
      if (e->render->sprites[0].runs == 1 && !first_run_tick) first_run_tick = b.store->tick;
    }
    // Without this check, two ticks that stayed unset or wrong could be compared below as if they
    // had been measured.
    ASSERT_GT(first_run_tick, 0) << tl;
    // Timed runs before render in this battle. A run that completes in tick k is therefore acted
    // on by the timer in tick k + 1.
    EXPECT_EQ(queued_tick, first_run_tick + 1) << tl;
    EXPECT_FALSE(b.has(e)) << tl;
  }
}

TEST_F(TimedTest, DurationCountsFromTheSpritesStartAndNeverInItsFirstTick) {
  struct Case {
    double duration;
    int started_ticks_ago;  // 0: the sprite starts in the tick under test
    bool removed;
  };
  const double tl = 1.0 / 32;  // exact in binary, so 16 ticks are exactly 0.5 s
  // Worked for the third row: the start is (21 - 16) / 32 = 5/32 s and the test tick is at 21/32
  // s, so 16/32 = 0.5 s have passed, which is not more than 0.5. One tick earlier a start gives
  // 17/32 = 0.53125 s, and the entity goes.
  const Case cases[] = {
      {0, 0, false},     // started in this very tick
      {0, 1, true},      // one tick later more than 0 s have passed
      {0.5, 16, false},  // exactly 0.5 s: not more than it
      {0.5, 17, true},
  };
  for (const Case& c : cases) {
    Battle b({"timed"}, tl);
    EntityPtr e = make("fx_boom", "{timed = {runs = 0}}");
    e->timed->duration = c.duration;
    // The 20 ticks below reach just 0.625 s, so a start at 1000 s keeps the timer from removing
    // the entity before the tick under test.
    e->render->sprites[0].ts = 1000;  // not yet started
    b.insert(e);
    b.ticks(20);
    // The test tick is tick 21: the sprite started c.started_ticks_ago ticks before it.
    e->render->sprites[0].ts = (21 - c.started_ticks_ago) * tl;
    b.ticks(1);
    // Looks at the removal flag rather than at b.has(e), since a queued entity leaves the battle
    // one tick later.
    EXPECT_EQ(e->pending_removal, c.removed) << c.duration << " " << c.started_ticks_ago;
  }
  // A disabled timer removes nothing.
  Battle b({"timed"}, tl);
  // With a duration of 0 an enabled timer would remove the entity one tick after its sprite's
  // start, as in the second row above, so lasting five ticks shows the flag at work.
  EntityPtr e = make("fx_boom", "{timed = {duration = 0, disabled = true}}");
  b.insert(e);
  b.ticks(5);
  EXPECT_TRUE(b.has(e));
}

// ---- tween ----------------------------------------------------------------------------------

class TweenTest : public BattleTest {
 protected:
  // The sprites are not animated, so no animation table is needed. The empty tween is filled in by
  // the text that each test passes to make. A property that gives no name moves alpha, and one
  // that gives no sprite_id moves the first sprite.
  void SetUp() override {
    BattleTest::SetUp();
    register_template("decal_fade", R"({
      pos = v(0, 0),
      render = {sprites = {{name = "dot", animated = false}, {name = "ring", animated = false}}},
      tween = {}
    })");
  }
  // The first tick whose time is at or after `t` seconds.
  static int tick_at(double t, double tl) {
    // Compares the product k * tl instead of dividing, so rounding works as it does for a time
    // computed from a tick number. For 0.5 s the result is 15 at 1/30 and 30 at 1/60.
    int k = 0;
    while (k * tl < t) ++k;
    return k;
  }
};

TEST(TweenCurves, CurvesAndLerp) {
  struct Case {
    const char* name;
    double s;
    double want;
  };
  // Step stays at 0 until the end of the section. Quad squares its input: 0.5 * 0.5 = 0.25. Sine
  // is (1 - cos(pi * s)) / 2, so 0.25 gives about 0.146. A name that is not known, here "odd",
  // gives the input back like linear.
  const Case cases[] = {{"step", 0.7, 0},
                        {"linear", 0.25, 0.25},
                        {"quad", 0.5, 0.25},
                        {"sine", 0.5, 0.5},
                        {"sine", 0.25, 0.5 * (1 - std::cos(std::numbers::pi / 4))},
                        {"odd", 0.3, 0.3}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(tween::curve(c.s, c.name), c.want) << c.name;
  // No curve name at all also means linear.
  EXPECT_DOUBLE_EQ(tween::curve(0.4, std::nullopt), 0.4);
  // Points are mixed by coordinate: x is 0 + 10 * 0.5 = 5 and y is 10 + 20 * 0.5 = 20.
  EXPECT_EQ(tween::lerp(TweenValue(Point{0, 10}), TweenValue(Point{10, 30}), 0.5, "linear"),
            TweenValue(Point{5, 20}));
  // A boolean cannot be mixed and keeps the first value, even at 0.9. The next line shows the same
  // for two values of different kinds, a number and a point.
  EXPECT_EQ(tween::lerp(TweenValue(true), TweenValue(false), 0.9, "linear"), TweenValue(true));
  EXPECT_EQ(tween::lerp(TweenValue(2.0), TweenValue(Point{1, 1}), 0.5, "linear"), TweenValue(2.0));
}

TEST_F(TweenTest, AFadeRemovesItsEntityWhenTheClockReachesTheLastKey) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({"tween"}, tl);
    EntityPtr e = make("decal_fade", "{tween = {props = {{keys = {{0, 255}, {1, 0}}}}}}");
    b.insert(e);
    const int half = tick_at(0.5, tl);
    b.ticks(half);
    const double t = half * tl;
    EXPECT_DOUBLE_EQ(e->render->sprites[0].alpha, 255 + (0 - 255) * ((t - 0) / (1 - 0)));
    // The chosen tick may lie up to one tick after 0.5 s, and alpha falls by 255 * tl in one tick,
    // hence this tolerance around the middle value.
    EXPECT_NEAR(e->render->sprites[0].alpha, 127.5, 255 * tl);
    const int end = tick_at(1, tl);
    // Stops one tick short of the last key: at 1/30 this is 30 - 15 - 1 = 14 more ticks, so the
    // clock stands at tick 29 and the entity must still be free of the flag.
    b.ticks(end - half - 1);
    EXPECT_FALSE(e->pending_removal) << tl;
    b.ticks(1);
    EXPECT_TRUE(e->pending_removal) << tl;
    EXPECT_DOUBLE_EQ(e->render->sprites[0].alpha, 0);
    // The flag only queues the removal; the entity leaves the battle in the following tick.
    b.ticks(1);
    EXPECT_FALSE(b.has(e));
  }
}

TEST_F(TweenTest, LoopsReverseStepsAndMultiply) {
  const double tl = 1.0 / 30;
  struct Case {
    const char* what;
    const char* text;
    int ticks;
    double alpha;   // sprite 1's alpha after the ticks
    bool finished;  // the entity was queued for removal
  };
  // Some expected values in numbers: "loop wraps" is at 36 / 30 = 1.2 s, which wraps to 0.2 and
  // gives 20. "reverse start" is at 0.1 s and gives 100 * 0.9 = 90. "own ts" is at 1 - 0.5 = 0.5 s
  // and gives 50, "time offset" at 0.5 + 0.25 = 0.75 s and gives 75. The disabled tween leaves the
  // sprite's default alpha of 255.
  const Case cases[] = {
      // Looping properties count as finished at once.
      {"loop removes at once", "{tween = {props = {{loop = true, keys = {{0, 0}, {1, 100}}}}}}", 1,
       100 * (tl / 1), true},
      {"loop wraps",
       "{tween = {remove = false, props = {{loop = true, keys = {{0, 0}, {1, 100}}}}}}", 36,
       100 * (36 * tl - std::floor(36 * tl / 1) * 1), false},
      // Reversed: starts at the last key's value and ends at the first.
      {"reverse start", "{tween = {reverse = true, props = {{keys = {{0, 0}, {1, 100}}}}}}", 3,
       100 * (1 - 3 * tl), false},
      {"reverse end", "{tween = {reverse = true, props = {{keys = {{0, 0}, {1, 100}}}}}}", 31, 0,
       true},
      {"ignore reverse",
       "{tween = {reverse = true, props = {{ignore_reverse = true, keys = {{0, 0}, {1, 100}}}}}}",
       3, 100 * (3 * tl), false},
      {"interp of the property",
       "{tween = {props = {{interp = 'quad', keys = {{0, 0}, {1, 100}}}}}}", 15,
       100 * (15 * tl) * (15 * tl), false},
      // A single key: duration 0, holds its value.
      {"one key", "{tween = {props = {{keys = {{0, 42}}}}}}", 2, 42, true},
      // The property's own start time and offset.
      {"own ts", "{tween = {props = {{ts = 0.5, keys = {{0, 0}, {1, 100}}}}}}", 30,
       100 * (30 * tl - 0.5), false},
      {"time offset", "{tween = {props = {{time_offset = 0.25, keys = {{0, 0}, {1, 100}}}}}}", 15,
       100 * (15 * tl + 0.25), false},
      {"disabled tween", "{tween = {disabled = true, props = {{keys = {{0, 0}, {1, 100}}}}}}", 40,
       255, false},
  };
  for (const Case& c : cases) {
    Battle b({"tween"}, tl);
    EntityPtr e = make("decal_fade", c.text);
    b.insert(e);
    b.ticks(c.ticks);
    // Read through `e`, which keeps the entity alive even where it has already left the battle.
    EXPECT_NEAR(e->render->sprites[0].alpha, c.alpha, 1e-9) << c.what;
    // Finished covers both stages of a removal. In "reverse end" the last key is reached in tick
    // 30, so by tick 31 the entity may be gone and not just queued.
    EXPECT_EQ(e->pending_removal || !b.has(e), c.finished) << c.what;
  }
}

TEST_F(TweenTest, AStepKeyHoldsUntilTheNextKeysTime) {
  const double tl = 1.0 / 32;  // 16 ticks are exactly 0.5 s
  Battle b({"tween"}, tl);
  EntityPtr e =
      make("decal_fade", "{tween = {props = {{keys = {{0, 10, 'step'}, {0.5, 20}, {1, 30}}}}}}");
  b.insert(e);
  // 15 ticks are 0.46875 s, just short of the second key, so the step still holds 10 and has not
  // moved toward 20.
  b.ticks(15);
  EXPECT_EQ(e->render->sprites[0].alpha, 10);
  b.ticks(1);
  EXPECT_EQ(e->render->sprites[0].alpha, 20);
  b.ticks(8);  // 0.75 s: linear from the second key
  // Halfway from the key at 0.5 s to the one at 1 s: 20 + (30 - 20) * 0.5 = 25. The times are
  // exact in binary, so the plain comparison holds.
  EXPECT_EQ(e->render->sprites[0].alpha, 25);
}

TEST_F(TweenTest, PointsBooleansSpriteListsAndMultiplication) {
  const double tl = 1.0 / 30;
  Battle b({"tween"}, tl);
  // A sprite_id counts from 1 while the C++ vector counts from 0, so sprite_id = 2 is sprites[1]
  // below. Setting remove = false keeps the looping property, which counts as finished at once,
  // from ending the entity.
  EntityPtr e = make("decal_fade", R"({tween = {remove = false, props = {
    {name = "offset", sprite_id = {1, 2}, keys = {{0, v(0, 0)}, {1, v(30, 60)}}},
    {name = "hidden", keys = {{0, false}, {0.5, true}}},
    {name = "scale", multiply = true, sprite_id = 2, loop = true, keys = {{0, v(2, 3)}, {1, v(2, 3)}}}
  }}})");
  b.insert(e);
  b.ticks(15);
  const double t = 15 * tl;
  for (int i = 0; i < 2; ++i) {
    EXPECT_DOUBLE_EQ(e->render->sprites[i].offset.x, 30 * t);
    EXPECT_DOUBLE_EQ(e->render->sprites[i].offset.y, 60 * t);
  }
  // A boolean holds its value until the next key's time. The expectation is computed from the same
  // t as the tick, so rounding at 0.5 s cannot split the two.
  EXPECT_EQ(e->render->sprites[0].hidden, t >= 0.5);
  EXPECT_FALSE(e->render->sprites[1].hidden);  // the hidden property is for sprite 1 only
  // Multiplied in on every tick, from an unset scale of 1.
  ASSERT_TRUE(e->render->sprites[1].scale);
  // Both keys hold the same point, so the factor is constant: 15 ticks multiply x by 2 and y by 3
  // each time, giving 32768 and 14348907.
  EXPECT_DOUBLE_EQ(e->render->sprites[1].scale->x, std::pow(2, 15));
  EXPECT_DOUBLE_EQ(e->render->sprites[1].scale->y, std::pow(3, 15));
  // The scale property names sprite 2, so the first sprite's scale must stay unset, not become 1.
  EXPECT_FALSE(e->render->sprites[0].scale);
}

TEST_F(TweenTest, RunOnceDisablesAndRestartingBySettingTheStart) {
  const double tl = 1.0 / 30;
  Battle b({"tween"}, tl);
  EntityPtr e =
      make("decal_fade",
           "{tween = {remove = false, run_once = true, props = {{keys = {{0, 0}, {0.2, 100}}}}}}");
  b.insert(e);
  // 10 ticks are about 0.33 s, past the last key at 0.2 s. The tween has then switched itself off,
  // and remove = false keeps the entity in the battle.
  b.ticks(10);
  EXPECT_TRUE(e->tween->disabled);
  EXPECT_TRUE(b.has(e));
  // Restart: a new start and the tween enabled again.
  e->tween->ts = b.store->tick_ts;
  // Both changes are needed. With the old start the clock would already be past the last key; with
  // the new one a single tick has passed, and alpha is 100 * (1/30) / 0.2, about 16.7.
  e->tween->disabled = false;
  b.ticks(1);
  EXPECT_NEAR(e->render->sprites[0].alpha, 100 * (tl / 0.2), 1e-9);
}

// Reads the aura of the entity it is given, so the result follows that entity's own duration. The
// entity must have an aura.
double aura_end_fade(const Entity* self, const Store*) {
  return self->aura->duration - 0.5;
}
// Draws a number of degrees and turns it into radians, the unit of a sprite's r.
TweenValue tilt(const Entity*, const Store*) {
  return TweenValue(zcore::random(-20, 20) * std::numbers::pi / 180);
}

TEST_F(TweenTest, ExpressionKeysAreEvaluatedOnceAtInsertionAndRandomStarts) {
  register_template("aura_glow", R"({
    pos = v(0, 0), aura = {duration = 3},
    render = {sprites = {{name = "glow", animated = false}}},
    tween = {random_ts = 0.4, props = {{keys = {{0, 255}, {1, 255}, {1, 0}}}, {name = "r", keys = {{0, 0}}}}}
  })");
  EntityPtr tpl = entity_db.get_template("aura_glow");
  // The functions are set on the template before make is called, so the entity made from it below
  // carries them. Keys 1 and 2 get a time function, and the key of the "r" property a value
  // function.
  tpl->tween->props[0].keys[1].time_fn = ExprFn::bind("test.aura_end_fade", &aura_end_fade);
  tpl->tween->props[0].keys[2].time_fn = ExprFn::bind(
      "test.aura_duration", [](const Entity* s, const Store*) { return s->aura->duration; });
  tpl->tween->props[1].keys[0].value_fn = TweenValueFn::bind("test.tilt", &tilt);

  Battle b({"tween"});
  // The duration of 5 replaces the template's 3. The key times must come out as 4.5 and 5; reading
  // the template's aura instead would give 2.5 and 3.
  EntityPtr e = make("aura_glow", "{aura = {duration = 5}}");
  b.insert(e);
  b.ticks(1);
  // The entity's own duration, read when it was inserted.
  EXPECT_DOUBLE_EQ(e->tween->props[0].keys[1].time, 4.5);
  EXPECT_DOUBLE_EQ(e->tween->props[0].keys[2].time, 5);
  // The drawn value is not known in advance. The test checks that it is a whole number of degrees
  // within 20, and that the sprite got the very value stored in the key.
  const double r = e->tween->props[1].keys[0].value.number();
  const double degrees = r * 180 / std::numbers::pi;
  EXPECT_NEAR(degrees, std::round(degrees), 1e-9);
  EXPECT_LE(std::abs(degrees), 20);
  EXPECT_DOUBLE_EQ(e->render->sprites[0].r, r);
  // The start is optional, so it must be set before the lines below read it.
  ASSERT_TRUE(e->tween->ts);
  // random_ts = 0.4 moves the start back by a random part of 0.4 s. Inserted at time 0, the tween
  // starts somewhere from -0.4 up to, but not at, 0.
  EXPECT_GE(*e->tween->ts, -0.4);
  EXPECT_LT(*e->tween->ts, 0);
  // The template keeps its functions; the entity its evaluated keys.
  EXPECT_DOUBLE_EQ(tpl->tween->props[0].keys[1].time, 1);
}

// ---- damage readers: experience and pops ------------------------------------------------------

class DamageReadersTest : public BattleTest {
 protected:
  // The positions and offsets all differ, so a pop's height tells whose offset was used: 12 for
  // the soldier, 14 for the enemy, plus the 30 or 5 of the pop's own template.
  void SetUp() override {
    BattleTest::SetUp();
    register_template("damage", "{damage = {}}");
    register_template("hero_test",
                      "{pos = v(100, 100), hero = {}, soldier = {}, unit = {}, health = {}}");
    register_template(
        "soldier_test",
        "{pos = v(200, 100), soldier = {}, unit = {pop_offset = v(0, 12)}, health = {}}");
    register_template("tower_test", "{pos = v(300, 300), tower = {}}");
    register_template(
        "enemy_test",
        "{pos = v(220, 100), enemy = {}, unit = {hit_offset = v(0, 14)}, health = {}}");
    register_template("pop_pow", R"({pos = v(0, 0), pop_y_offset = 30,
      render = {sprites = {{name = "pop_pow", animated = false}}},
      tween = {props = {{name = "scale", keys = {{0, v(1, 1)}, {0.3, v(1.5, 1.5)}}}}}})");
    register_template("pop_over", R"({pos = v(0, 0), pop_y_offset = 5, pop_over_target = true,
      render = {sprites = {{name = "pop_over", animated = false}}}})");
  }
  // Builds a damage record without inserting it; the tests put it straight into the store's damage
  // queue.
  EntityPtr damage(const std::string& text) {
    EntityPtr d = make("damage", text);
    return d;
  }
  // A pop made during a tick waits in pending_inserts until the next one, so it is looked for
  // there and not among the store's entities. rfind with position 0 tests for the prefix "pop_".
  std::vector<EntityPtr> pops(const Store* s) const {
    std::vector<EntityPtr> out;
    for (const EntityPtr& e : s->pending_inserts) {
      if (e->template_name.rfind("pop_", 0) == 0) out.push_back(e);
    }
    return out;
  }
};

TEST_F(DamageReadersTest, AppliedDamageBecomesQueuedHeroExperience) {
  Battle b({"hero_xp_tracking"});
  EntityPtr hero = make("hero_test");
  EntityPtr soldier = make("soldier_test");
  EntityPtr enemy = make("enemy_test");
  for (const EntityPtr& e : {hero, soldier, enemy}) b.insert(e);
  // Lets the insertions take effect, so the ids used in the records below can be found in the
  // battle.
  b.ticks(1);
  struct Case {
    std::string record;
    double xp;  // the hero's queued experience after the tick
  };
  const std::string h = std::to_string(hero->id), s = std::to_string(soldier->id),
                    t = std::to_string(enemy->id);
  // The gain is the applied damage times the factor: 30 * 0.5 = 15, and 12 * 1.5 = 18 for the
  // bullet. A record without a factor gives nothing, although damage was applied.
  const Case cases[] = {
      {"{damage = {source_id = " + h + ", target_id = " + t +
           ", damage_applied = 30, xp_gain_factor = 0.5}}",
       15},
      {"{damage = {source_id = " + h + ", target_id = " + t +
           ", damage_applied = 0, xp_gain_factor = 0.5}}",
       0},
      {"{damage = {source_id = " + h + ", target_id = " + t + ", damage_applied = 30}}", 0},
      // A bullet of the hero: the receiver is named apart from the source.
      {"{damage = {source_id = " + s + ", xp_dest_id = " + h + ", target_id = " + t +
           ", damage_applied = 12, xp_gain_factor = 1.5}}",
       18},
      // Not a hero, or gone from the battle.
      {"{damage = {source_id = " + s + ", target_id = " + t +
           ", damage_applied = 12, xp_gain_factor = 1}}",
       0},
      {"{damage = {source_id = 9999, target_id = " + t +
           ", damage_applied = 12, xp_gain_factor = 1}}",
       0},
  };
  for (const Case& c : cases) {
    // The hero is shared by the cases and the queued experience adds up, so it starts from 0 for
    // each. Assigning the queue below likewise leaves just this case's record in it.
    hero->hero->xp_queued = 0;
    b.store->damage_queue = {damage(c.record)};
    b.ticks(1);
    EXPECT_DOUBLE_EQ(hero->hero->xp_queued, c.xp) << c.record;
  }
}

TEST_F(DamageReadersTest, PopsShowOverTheMeleeFighterOrTheTargetAtTheirChance) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  Battle b({"pops"});
  EntityPtr soldier = make("soldier_test");
  EntityPtr enemy = make("enemy_test");
  EntityPtr tower = make("tower_test");
  for (const EntityPtr& e : {soldier, enemy, tower}) b.insert(e);
  b.ticks(1);
  const std::string s = std::to_string(soldier->id), t = std::to_string(enemy->id),
                    w = std::to_string(tower->id);
  struct Case {
    std::string what, record;
    int count;
    Point pos;  // of the pop, when one is made
  };
  // In the two condition rows pop_conds is 2: the result 3 has that bit set and makes a pop, the
  // result 1 does not. The height 142 is 100 + 12 + 30, as in the "melee" row.
  const Case cases[] = {
      // A soldier's blow: over the soldier, raised by its pop offset and the template's.
      {"melee",
       "{damage = {source_id = " + s + ", target_id = " + t + ", pop = {'pop_pow'}}}",
       1,
       {200, 100 + 12 + 30}},
      // A tower's arrow: over the enemy hit, raised by its hit offset.
      {"arrow",
       "{damage = {source_id = " + w + ", target_id = " + t + ", pop = {'pop_pow'}}}",
       1,
       {220, 100 + 14 + 30}},
      {"over target",
       "{damage = {source_id = " + s + ", target_id = " + t + ", pop = {'pop_over'}}}",
       1,
       {220, 100 + 14 + 5}},
      {"target gone",
       "{damage = {source_id = " + w + ", target_id = 9999, pop = {'pop_pow'}}}",
       0,
       {}},
      {"no chance",
       "{damage = {source_id = " + s + ", target_id = " + t +
           ", pop = {'pop_pow'}, pop_chance = 0}}",
       0,
       {}},
      {"sure chance",
       "{damage = {source_id = " + s + ", target_id = " + t +
           ", pop = {'pop_pow'}, pop_chance = 1}}",
       1,
       {200, 142}},
      {"condition met",
       "{damage = {source_id = " + s + ", target_id = " + t +
           ", pop = {'pop_pow'}, pop_conds = 2, damage_result = 3}}",
       1,
       {200, 142}},
      {"condition unmet",
       "{damage = {source_id = " + s + ", target_id = " + t +
           ", pop = {'pop_pow'}, pop_conds = 2, damage_result = 1}}",
       0,
       {}},
      {"unknown template",
       "{damage = {source_id = " + s + ", target_id = " + t + ", pop = {'pop_missing'}}}",
       0,
       {}},
      {"no target id", "{damage = {source_id = " + s + ", pop = {'pop_pow'}}}", 0, {}},
  };
  for (const Case& c : cases) {
    b.store->damage_queue = {damage(c.record)};
    b.ticks(1);
    // Pops of earlier cases have moved on into the store during the tick, so this list holds the
    // present case's alone.
    std::vector<EntityPtr> made = pops(b.store.get());
    // Must stop the test on a wrong count, because the lines below read made[0].
    ASSERT_EQ(static_cast<int>(made.size()), c.count) << c.what;
    if (made.empty()) continue;
    EXPECT_DOUBLE_EQ(made[0]->pos->x, c.pos.x) << c.what;
    EXPECT_DOUBLE_EQ(made[0]->pos->y, c.pos.y) << c.what;
    const Sprite& sp = made[0]->render->sprites[0];
    const double degrees = sp.r * 180 / std::numbers::pi;
    // The tilt is random, so it is checked by its form: a whole number of degrees, at most 21 to
    // either side.
    EXPECT_NEAR(degrees, std::round(degrees), 1e-9) << c.what;
    EXPECT_LE(std::abs(degrees), 21) << c.what;
    EXPECT_EQ(sp.ts, b.store->tick_ts) << c.what;
  }
}

TEST_F(DamageReadersTest, PopTiltsCoverTheWholeRange) {
  Battle b({"pops"});
  EntityPtr enemy = make("enemy_test");
  b.insert(enemy);
  b.ticks(1);
  std::set<int> seen;
  // There are 43 whole degrees from -21 to 21. If they are drawn evenly, 400 pops miss a given end
  // with a chance of about 1 in 12000.
  for (int i = 0; i < 400; ++i) {
    // The record has no source_id, and a pop is made over the target all the same. With two names
    // in the list, either template can be chosen.
    b.store->damage_queue = {damage("{damage = {target_id = " + std::to_string(enemy->id) +
                                    ", pop = {'pop_pow', 'pop_over'}}}")};
    b.ticks(1);
  }
  std::set<std::string> names;
  // No tween system runs here, so the pops are not removed and gather in the store over the 400
  // ticks.
  for (const auto& [id, e] : b.store->entities) {
    // The enemy has no render part and is skipped; its name would otherwise spoil the comparison
    // of names.
    if (!e->render) continue;
    names.insert(e->template_name);
    // Rounds because the way from degrees to radians and back leaves a tiny error, which a plain
    // cast could turn into the next lower degree.
    seen.insert(static_cast<int>(std::lround(e->render->sprites[0].r * 180 / std::numbers::pi)));
  }
  EXPECT_EQ(names, (std::set<std::string>{"pop_over", "pop_pow"}));
  // A std::set is sorted, so its first element is the smallest tilt and its last the largest.
  EXPECT_EQ(*seen.begin(), -21);
  EXPECT_EQ(*seen.rbegin(), 21);
}

// ---- goal line ------------------------------------------------------------------------------

TEST_F(BattleTest, EnemiesAtTheEndOfAnUnconnectedPathCostLivesAndPayGold) {
  // Path 1 leads into path 2; path 2 ends the road.
  load_paths({straight_path(0, 100, 20), straight_path(200, 100, 20)}, zcore::Value::map({{1, 2}}));
  register_template(
      "enemy_walker",
      "{pos = v(0, 0), nav_path = {}, enemy = {gold = 10, lives_cost = 1}, health = {}}");
  Battle b({"goal_line"});
  b.store->lives = 20;
  b.store->player_gold = 100;
  // Each path has 20 nodes. This one stands at the end of path 1, which leads on into path 2, so
  // it has not arrived. The next stands one node short of the goal, the third is at it, and the
  // fourth is at it too but opts out with remove_at_goal_line.
  EntityPtr through = make("enemy_walker", "{nav_path = {pi = 1, ni = 20}}");
  EntityPtr walking = make("enemy_walker", "{nav_path = {pi = 2, ni = 19}}");
  EntityPtr arrived = make("enemy_walker", "{nav_path = {pi = 2, ni = 20}}");
  EntityPtr kept =
      make("enemy_walker", "{nav_path = {pi = 2, ni = 20}, enemy = {remove_at_goal_line = false}}");
  // -1 shows that no signal came. The handler below holds this variable by reference, so it is
  // removed again while the variable still exists.
  int lives_at_signal = -1;
  signals::Handle h = signals::register_handler(SGN_ENEMY_REACHED_GOAL, [&](const EntityPtr& e) {
    // An ASSERT inside the handler leaves just the handler; the test itself goes on.
    ASSERT_TRUE(e != nullptr);
    EXPECT_EQ(e, arrived);
    lives_at_signal = b.store->lives;
  });
  for (const EntityPtr& e : {through, walking, arrived, kept}) b.insert(e);
  b.ticks(1);
  signals::remove(h);
  // The signal is sent before the life is taken: the handler still sees 20, and the store shows 19
  // after the tick.
  EXPECT_EQ(lives_at_signal, 20);
  EXPECT_EQ(b.store->lives, 19);
  EXPECT_EQ(b.store->player_gold, 110);
  EXPECT_TRUE(arrived->pending_removal);
  // Neither the connected path, the earlier node nor the opt-out may lead to a removal.
  EXPECT_FALSE(through->pending_removal);
  EXPECT_FALSE(walking->pending_removal);
  EXPECT_FALSE(kept->pending_removal);
  b.ticks(1);
  EXPECT_FALSE(b.has(arrived));

  // Lives never go below 0, and the dead count too (the test does not look at them).
  b.store->lives = 1;
  EntityPtr big =
      make("enemy_walker",
           "{nav_path = {pi = 2, ni = 20}, enemy = {lives_cost = 5}, health = {dead = true}}");
  b.insert(big);
  b.ticks(1);
  // 1 - 5 would be -4, so the count is held at 0.
  EXPECT_EQ(b.store->lives, 0);
  // 110 + 10 = 120: the gold is paid for the new enemy alone. The one that arrived earlier has
  // left, and `kept`, still standing at the goal, pays nothing.
  EXPECT_EQ(b.store->player_gold, 120);
}

}  // namespace
