// Enemy walking, waiting, dying and terrain changes, driven tick by tick on a small store: a
// road of nodes 10 apart along y = 100, a grid of land with a strip of water or a cliff, and
// routines resumed once per tick the way an enemy's update coroutine is.
#include "all/script_utils_enemy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/scripts_enemy_passive.h"
#include "all/sound_db.h"
#include "all/utils.h"
#include "constants.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/enemy_test_support.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;
using script_utils::WalkResult;

using battle_test::count_of;
using battle_test::drive;
using battle_test::fill_cells;
using battle_test::first_of;
using battle_test::queued_sounds;

// Nodes from (x, y0) going up (step > 0) or down (step < 0), side lines 20 to each side.
zcore::Value vertical_path(double x, double y0, int n, double step) {
  // A node is a plain x and y map, the form in which path data is loaded.
  auto node = [](double x, double y) { return zcore::Value::map({{"x", x}, {"y", y}}); };
  zcore::Value c = zcore::Value::table(), l = zcore::Value::table(), r = zcore::Value::table();
  for (int k = 0; k < n; ++k) {
    c.push(node(x, y0 + step * k));
    l.push(node(x - 20, y0 + step * k));
    r.push(node(x + 20, y0 + step * k));
  }
  // The centre line goes first because sub-paths are numbered in this order, and the grunt
  // template walks spi = 1.
  return zcore::Value::list({c, l, r});
}

// Shared stage for the walking, waiting and dying tests, with helpers that put a grunt or a
// footman into a running store. The terrain tests derive from it and add water.
class EnemyTest : public enemy_road_test::EnemyRoadTest {
 public:
  void SetUp() override {
    EnemyRoadTest::SetUp();
    // Lengths are in frames at 30 per second: the death of 30 frames lasts a second, the raise of
    // 6 a fifth of one. The tick counts expected in the tests follow from them.
    load_animations({{"grunt_walk", "grunt", 10},
                     {"grunt_idle", "grunt", 10},
                     {"grunt_raise", "grunt", 6},
                     {"grunt_fall", "grunt", 4},
                     {"grunt_water_death", "grunt", 4},
                     {"blood_pool_red", "blood", 4},
                     {"small", "fx", 4},
                     {"medium", "fx", 4},
                     {"big", "fx", 4},
                     {"grunt_death", "grunt", 30},          // one second
                     {"grunt_death_marked", "grunt", 30}});
    // Every sound a death, a splash or a new node can request is defined here, so that
    // queued_sounds can report it by name.
    define_sounds({"snd_death", "snd_boom", "snd_drown", "snd_splash", "snd_node", "WilhemScream"});

    // At max_speed 30 and 30 ticks per second a grunt walks 1 px per tick, which most yield counts
    // below rely on. Its size of 2 selects the second entry of an effect's size_names.
    register_template("grunt", R"({
      pos = v(0, 100),
      motion = {max_speed = 30},
      nav_path = {pi = 1, spi = 1, ni = 1},
      health = {hp = 10},
      unit = {size = 2},
      enemy = {},
      vis = {},
      ui = {},
      sound_events = {death = "snd_death", death_by_explosion = "snd_boom",
                      death_water = "snd_drown", water_splash = "snd_splash",
                      new_node = "snd_node"},
      render = {sprites = {{prefix = "grunt", name = "idle"}}}
    })");
    register_template("footman", R"({
      pos = v(0, 100), motion = {max_speed = 60}, health = {hp = 10}, unit = {},
      soldier = {}, vis = {}
    })");
    register_template("grunt_spawn", R"({pos = v(0, 0), nav_path = {}, enemy = {}})");
    // The second entry differs from the sprite's own name, so a test can tell whether the unit's
    // size was used: a size of 2 must give big here and medium for the splash.
    register_template("fx_unit_explode",
                      R"({pos = v(0, 0), render = {sprites = {{name = "small",
                          size_names = {"small", "big", "big"}}}}})");
    register_template("fx_enemy_desintegrate",
                      R"({pos = v(0, 0), render = {sprites = {{name = "small"}}}})");
    register_template("fx_enemy_splash",
                      R"({pos = v(0, 0), render = {sprites = {{name = "small",
                          size_names = {"small", "medium", "big"}}}}})");
    // The z given here is a placeholder that the death replaces with the dying enemy's own z, as
    // the death table checks.
    register_template("decal_blood_pool",
                      R"({pos = v(0, 0), render = {sprites = {{prefix = "blood_pool",
                          name = "red", z = 1400}}}})");
  }
  // A grunt in the store at (x, 100) on node `ni`.
  EntityPtr grunt(Battle& b, double x = 0, int ni = 1) {
    EntityPtr e = make("grunt");
    e->pos->x = x;
    // Position and node are set separately, so a caller has to keep them in step: node n lies at x
    // = (n - 1) x 10, which makes node 11 fit x = 100.
    e->nav_path->ni = ni;
    b.insert(e);
    // Each of these helpers spends one tick. A grunt followed by a footman therefore puts the
    // clock at 2/30, and the cooldown case in the walk table counts on that.
    b.ticks(1);
    return e;
  }
  EntityPtr footman(Battle& b, Point at) {
    EntityPtr s = make("footman");
    *s->pos = at;
    b.insert(s);
    b.ticks(1);
    return s;
  }
};

// ---- the walk step --------------------------------------------------------------------------

TEST_F(EnemyTest, AStepWalksAtTopSpeedTowardTheNextNodeAndYieldsOnce) {
  // The same distance has to be covered per second at both tick lengths: 1 px per step at 30 ticks
  // and half a pixel at 60.
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    Battle b({}, tl);
    EntityPtr e = grunt(b, 0, 1);
    zcore::Co<bool> step = script_utils::y_enemy_walk_step(b.store.get(), e.get());
    // Resumed by hand, because the speed can be seen only between the step and the next resume,
    // which sets it back to 0.
    ASSERT_TRUE(step.resume());
    // Between the step and the next resume the speed shows the step just taken.
    EXPECT_DOUBLE_EQ(e->pos->x, 30 * tl) << tl;
    EXPECT_DOUBLE_EQ(e->motion->speed.x, 30) << tl;
    EXPECT_EQ(e->motion->dest.x, 10) << tl;
    EXPECT_EQ(e->render->sprites[0].name, "walk");
    EXPECT_FALSE(e->render->sprites[0].flip_x);
    b.ticks(1);
    // The second resume ends the routine without another step: one step costs exactly one yield.
    EXPECT_FALSE(step.resume());
    EXPECT_EQ(step.result(), true);
    EXPECT_EQ(e->motion->speed.x, 0);

    // One second of steps covers max_speed pixels, over any number of nodes.
    const int per_second = static_cast<int>(std::lround(1 / tl));
    // Starts at 1 because the first step of this second has already been taken above.
    for (int k = 1; k < per_second; ++k) {
      zcore::Co<bool> more = script_utils::y_enemy_walk_step(b.store.get(), e.get());
      EXPECT_EQ(drive(b, more), 1);
    }
    EXPECT_NEAR(e->pos->x, 30, 1e-9) << tl;
    EXPECT_EQ(e->nav_path->ni, 4) << tl;  // the node at 30 entered from 2 px before it
  }
}

TEST_F(EnemyTest, AStepEntersTheNextNodeWhenItIsWithinTwoStepsAndPlaysItsSound) {
  Battle b({});
  // Node 2 is 1 px away, inside the reach of two steps of 1 px. The node counter moves on before
  // the step, so the destination is already node 3 at x = 20.
  EntityPtr e = grunt(b, 9, 1);  // node 2 at 10 lies within 2 px
  zcore::Co<bool> step = script_utils::y_enemy_walk_step(b.store.get(), e.get());
  EXPECT_EQ(drive(b, step), 1);
  EXPECT_EQ(e->nav_path->ni, 2);
  EXPECT_EQ(e->motion->dest.x, 20);
  EXPECT_EQ(queued_sounds(), std::vector<std::string>{"snd_node"});
}

// A waypoint within two steps is snapped to and cleared in the same call, which then returns false
// without a yield. A farther one is walked toward and kept until it is reached. The path's node
// counter stays put either way.
TEST_F(EnemyTest, AForcedWaypointComesFirstAndIsConsumedOnce) {
  struct Case {
    const char* what;
    Point waypoint;
    bool result;
    int yields;
    Point pos_after;
  };
  const Case cases[] = {
      // within 2 x 30 / 30 = 2 px: snapped to at once, without yielding
      {"near", Point{1.5, 100}, false, 0, Point{1.5, 100}},
      // farther: the step's target, the enemy facing it (to the left: flipped)
      {"far to the left", Point{-50, 100}, true, 1, Point{-1, 100}},
  };
  for (const Case& c : cases) {
    Battle b({});
    EntityPtr e = grunt(b, 0, 1);
    e->motion->forced_waypoint = c.waypoint;
    zcore::Co<bool> step = script_utils::y_enemy_walk_step(b.store.get(), e.get());
    EXPECT_EQ(drive(b, step), c.yields) << c.what;
    EXPECT_EQ(step.result(), c.result) << c.what;
    EXPECT_NEAR(e->pos->x, c.pos_after.x, 1e-9) << c.what;
    // It is still set only where the step reported true, that is, in the case that has not reached
    // the waypoint yet.
    EXPECT_EQ(e->motion->forced_waypoint.has_value(), c.result) << c.what;
    EXPECT_EQ(e->nav_path->ni, 1) << c.what;
    if (c.result) {
      EXPECT_TRUE(e->render->sprites[0].flip_x) << c.what;
    }
  }
}

TEST_F(EnemyTest, AtThePathsEndTheEnemyStandsStillYieldingOncePerStep) {
  Battle b({});
  // Node 60 is the last on the road: (60 - 1) x 10 = 590.
  EntityPtr e = grunt(b, 590, 60);
  LogCapture log(script_utils::logger());
  for (int k = 0; k < 3; ++k) {
    zcore::Co<bool> step = script_utils::y_enemy_walk_step(b.store.get(), e.get());
    // The step fails but still yields once. Without that yield a caller that keeps asking for
    // steps would loop within one tick and never return.
    EXPECT_EQ(drive(b, step), 1);
    EXPECT_EQ(step.result(), false);
  }
  EXPECT_EQ(e->pos->x, 590);
  EXPECT_TRUE(log.has("enemy " + std::to_string(e->id) + " ran out of nodes to walk"));
}

// A snap to a waypoint returns false without a yield, and the walk loop must not take that for a
// failure or lose a tick over it.
TEST_F(EnemyTest, AReachedForcedWaypointLetsTheWalkGoOnAlongThePathInTheSameTick) {
  Battle b({});
  EntityPtr e = grunt(b, 0, 1);
  e->motion->forced_waypoint = Point{1, 100};
  int calls = 0;
  // The break function lets two calls pass, enough for the snap and for the step that follows it
  // in the same resume.
  zcore::Co<WalkResult> walk = script_utils::y_enemy_walk_until_blocked(
      b.store.get(), e.get(), false, [&calls](Store*, Entity*) { return ++calls > 2; });
  ASSERT_TRUE(walk.resume());
  // Snapped to x = 1, then one step of 1 px along the path, all before the first yield.
  EXPECT_DOUBLE_EQ(e->pos->x, 2);
  EXPECT_FALSE(e->motion->forced_waypoint);
}

// ---- the walk loop --------------------------------------------------------------------------

TEST_F(EnemyTest, TheWalkStopsForTheseReasonsAndNoOthers) {
  // One row is one reason for the walk to end. When ok is true the enemy has stopped to fight and
  // the result names a blocker or a ranged target; when it is false the caller has to look at the
  // enemy's state again.
  struct Case {
    const char* what;
    std::function<void(EnemyTest&, Battle&, Entity& e)> setup;
    bool ignore_soldiers;
    // The tick (counted from the walk's start) from which the break function says stop.
    int break_at;
    bool ok;
    bool blocker;
    bool ranged;
    int yields;
    int blockers_after = -1;  // the length of the blocker list afterwards (-1: any)
  };
  // The soldier stands 20 px ahead and is entered in the enemy's list by id, which is what the
  // walk loop consults.
  auto footman_blocks = [](EnemyTest& t, Battle& b, Entity& e) {
    EntityPtr s = t.footman(b, Point{20, 100});
    e.enemy->blockers = {s->id};
  };
  // Builds a set-up with the soldier at x = 80, inside the range of 100 from the start, so that
  // the cooldown decides when the enemy stops.
  auto archer = [](double cooldown, double ts, bool hold_advance) {
    // Captured by value, because the parameters are gone by the time the returned function runs.
    return [=](EnemyTest& t, Battle& b, Entity& e) {
      t.footman(b, Point{80, 100});
      entity_db.add_comps(&e, {"ranged"});
      Attack a;
      a.max_range = 100;
      a.cooldown = cooldown;
      // A stamp of -5 is long past and the attack ready; 10 lies ahead of the clock, so it cannot
      // become ready during the case; 0 becomes ready on the way.
      a.ts = ts;
      a.hold_advance = hold_advance;
      e.ranged->attacks = {a};
    };
  };
  const Case cases[] = {
      {"a blocker stops it where it stands", footman_blocks, false, 1000, true, true, false, 0},
      {"a blocker is ignored by a swimmer", footman_blocks, true, 5, false, false, false, 5},
      {"a blocker's id from a removed soldier is dropped",
       [](EnemyTest&, Battle&, Entity& e) { e.enemy->blockers = {999}; }, false, 4, false, false,
       false, 4, 0},
      {"no blocker is looked for on an invalid node",
       [&](EnemyTest& t, Battle& b, Entity& e) {
         footman_blocks(t, b, e);
         // Nodes 1 to 10 of path 1 become invalid. The enemy stands on node 1, so it walks past a
         // soldier that would otherwise stop it.
         path_db.add_invalid_range(1, 1, 10);
       },
       false, 3, false, false, false, 3},
      {"a ready ranged attack stops it", archer(1, -5, false), false, 1000, true, false, true, 0},
      {"hold_advance stops it while the attack cools down", archer(1, 10, true), false, 1000, true,
       false, true, 0},
      // Ready strictly after one second: at the tick stamp 31/30 (the walk starts at 2/30).
      {"a cooling attack lets it walk until ready", archer(1, 0, false), false, 1000, true, false,
       true, 29},
      {"a ranged soldier is ignored by a swimmer", archer(1, -5, false), true, 2, false, false,
       false, 2},
      {"the break function", nullptr, false, 7, false, false, false, 7},
      {"a stun", [](EnemyTest&, Battle&, Entity& e) { e.unit->is_stunned = true; }, false, 1000,
       false, false, false, 0},
      {"death", [](EnemyTest&, Battle&, Entity& e) { e.health->dead = true; }, false, 1000, false,
       false, false, 0},
      // Water from x = 48: the ninth step (1 px each from x = 40) crosses.
      {"a change from land to water",
       [](EnemyTest&, Battle&, Entity& e) {
         // Cells are 16 px wide and counted from 1, so column 4 begins beyond (4 - 1) x 16 = 48.
         // Eight steps from 40 reach 48, still on land, and the ninth reaches 49.
         fill_cells(4, 10, 1, 32, TERRAIN_WATER);
         e.pos->x = 40;
         e.nav_path->ni = 5;
       },
       true, 1000, false, false, false, 9},
  };
  for (const Case& c : cases) {
    // Paths and terrain outlive a case: the invalid range and the water of earlier rows have to be
    // undone, or they would decide the later ones.
    path_db.init();
    battle_test::load_paths({battle_test::straight_path(0, 100, 60)});
    fill_cells(1, 64, 1, 32, TERRAIN_LAND);
    Battle b({});
    EntityPtr e = grunt(b, 0, 1);
    if (c.setup) c.setup(*this, b, *e);
    Store* store = b.store.get();
    // Read after the set-up, whose helpers advance the clock, so that break_at counts from the
    // start of the walk.
    const int start_tick = store->tick;
    auto stop = [start_tick, at = c.break_at](Store* s, Entity*) {
      return s->tick - start_tick >= at;
    };
    zcore::Co<WalkResult> walk =
        script_utils::y_enemy_walk_until_blocked(store, e.get(), c.ignore_soldiers, stop);
    EXPECT_EQ(drive(b, walk, 100), c.yields) << c.what;
    WalkResult r = walk.result().value_or(WalkResult{});
    EXPECT_EQ(r.ok, c.ok) << c.what;
    EXPECT_EQ(r.blocker != nullptr, c.blocker) << c.what;
    EXPECT_EQ(r.ranged_target != nullptr, c.ranged) << c.what;
    // An enemy that has stopped to fight stands idle; a walk that was merely broken off leaves the
    // sprite to its caller.
    if (r.ok) {
      EXPECT_EQ(e->render->sprites[0].name, "idle") << c.what;
    }
    if (c.yields > 0 && !r.ok && !e->unit->is_stunned) {
      EXPECT_GT(e->pos->x, 0) << c.what << ": it walked";
    }
    if (c.blockers_after >= 0) {
      EXPECT_EQ(static_cast<int>(e->enemy->blockers.size()), c.blockers_after) << c.what;
    }
  }
}

// The list of blockers is looked at on each pass of the loop, before a step is taken. A soldier
// that joins between two ticks therefore stops the enemy where it stands.
TEST_F(EnemyTest, AnEnemyStopsWithinOneTickOfASoldierJoiningItsBlockers) {
  Battle b({});
  EntityPtr e = grunt(b, 0, 1);
  EntityPtr s = footman(b, Point{30, 100});
  zcore::Co<WalkResult> walk = script_utils::y_enemy_walk_until_blocked(b.store.get(), e.get());
  for (int k = 0; k < 5; ++k) {
    ASSERT_TRUE(walk.resume());
    b.ticks(1);
  }
  const double x = e->pos->x;
  e->enemy->blockers = {s->id};
  // This resume ends the walk at once, and the position below shows that no last step was made.
  EXPECT_FALSE(walk.resume());
  EXPECT_EQ(e->pos->x, x);
  WalkResult r = walk.result().value_or(WalkResult{});
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.blocker, s);
  EXPECT_EQ(e->render->sprites[0].name, "idle");
}

// ---- waiting for the blocker and the engagement tests ---------------------------------------

TEST_F(EnemyTest, WaitingForTheBlockerEndsWhenItArrivesOrTheEngagementBreaks) {
  struct Case {
    const char* what;
    int arrive_after;  // ticks until the blocker arrives (0: already there)
    std::function<void(Entity& e, Entity& s)> at_tick_2;
    bool result;
    int yields;
    bool still_blocked;
  };
  // A stunned blocker is taken off the list, so the enemy is free to walk on. A dead one ends the
  // wait but stays listed.
  const Case cases[] = {
      {"already on its slot", 0, nullptr, true, 0, true},
      {"arrives after 4 ticks", 4, nullptr, true, 4, true},
      {"the blocker is stunned", 10, [](Entity&, Entity& s) { s.unit->is_stunned = true; }, false,
       2, false},
      {"the blocker dies", 10, [](Entity&, Entity& s) { s.health->dead = true; }, false, 2, true},
      {"the block was dropped", 10, [](Entity& e, Entity&) { e.enemy->blockers.clear(); }, false, 2,
       false},
      {"the enemy is stunned", 10, [](Entity& e, Entity&) { e.unit->is_stunned = true; }, false, 2,
       true},
      {"the enemy dies", 10, [](Entity& e, Entity&) { e.health->dead = true; }, false, 2, true},
  };
  for (const Case& c : cases) {
    Battle b({});
    EntityPtr e = grunt(b, 100, 11);
    EntityPtr s = footman(b, Point{60, 100});
    e->enemy->blockers = {s->id};
    s->soldier->target_id = e->id;
    ASSERT_EQ(e->enemy->blockers, std::vector<int>{s->id});
    if (c.arrive_after == 0) {
      // An arrived soldier stands at x = 60, so the enemy looks left. One under way is judged by
      // its destination, 120, so the enemy looks right although the soldier is still on the left.
      s->motion->arrived = true;
    } else {
      utils::set_destination(s.get(), Point{120, 100});
    }
    int ticks = 0;
    zcore::Co<bool> wait = script_utils::y_wait_for_blocker(b.store.get(), e.get(), s);
    // The probe runs once per tick. What it sets is seen by the next resume, so an event at tick 2
    // ends the wait after 2 yields.
    const int yields = drive(b, wait, 50, [&] {
      ++ticks;
      if (ticks == c.arrive_after) s->motion->arrived = true;
      if (ticks == 2 && c.at_tick_2) c.at_tick_2(*e, *s);
    });
    EXPECT_EQ(yields, c.yields) << c.what;
    EXPECT_EQ(wait.result(), c.result) << c.what;
    // Facing the blocker where it stands (on the left), or else its destination (on the right).
    EXPECT_EQ(e->render->sprites[0].name, "idle") << c.what;
    EXPECT_EQ(e->render->sprites[0].flip_x, c.arrive_after == 0) << c.what;
    const bool blocked = !e->enemy->blockers.empty();
    EXPECT_EQ(blocked, c.still_blocked) << c.what;
  }
}

// One condition at a time is broken and then restored, so each false below can be put down to a
// single cause.
TEST_F(EnemyTest, EngagementTests) {
  Battle b({});
  EntityPtr e = grunt(b, 100, 11);
  EntityPtr s = footman(b, Point{150, 100});
  Store* store = b.store.get();

  // Melee: both alive, the enemy not stunned, the blocker in its list and in the store.
  EXPECT_FALSE(script_utils::can_melee_blocker(store, e.get(), s));
  e->enemy->blockers = {s->id};
  EXPECT_TRUE(script_utils::can_melee_blocker(store, e.get(), s));
  EXPECT_FALSE(script_utils::can_melee_blocker(store, e.get(), nullptr));
  e->unit->is_stunned = true;
  EXPECT_FALSE(script_utils::can_melee_blocker(store, e.get(), s));
  e->unit->is_stunned = false;
  s->health->dead = true;
  EXPECT_FALSE(script_utils::can_melee_blocker(store, e.get(), s));
  s->health->dead = false;
  // The enemy's list still holds the id after the soldier has left the store, so membership of the
  // list alone is not enough. The removal is queued and needs the tick that follows.
  simulation.queue_remove_entity(s);
  b.ticks(1);
  EXPECT_FALSE(script_utils::can_melee_blocker(store, e.get(), s));

  // Ranged: the soldier 50 px to the right.
  s = footman(b, Point{150, 100});
  entity_db.add_comps(e.get(), {"ranged"});
  struct Case {
    const char* what;
    double min_range, max_range, cooldown, ts;
    bool hold_advance;
    uint32_t vis_flags, vis_bans, soldier_bans;
    bool disabled;
    bool result;
  };
  // Taken after the last entity was added, since adding one moves the clock; the stamps in the
  // table are relative to it.
  const double now = store->tick_ts;
  // The soldier is 50 px away, which decides the range rows: 60 reaches it and 40 does not, while
  // a minimum of 55 excludes it and one of 40 does not. The cooldown must be exceeded, not just
  // met.
  const Case cases[] = {
      {"ready and in range", 0, 60, 1, now - 2, false, 0, 0, 0, false, true},
      {"out of range", 0, 40, 1, now - 2, false, 0, 0, 0, false, false},
      {"inside the minimum range", 55, 100, 1, now - 2, false, 0, 0, 0, false, false},
      {"outside the minimum range", 40, 100, 1, now - 2, false, 0, 0, 0, false, true},
      {"cooling down", 0, 60, 1, now - 0.5, false, 0, 0, 0, false, false},
      // exactly the cooldown ago is not yet ready
      {"cooldown just over", 0, 60, 1, now - 1, false, 0, 0, 0, false, false},
      {"cooling but holding the advance", 0, 60, 1, now, true, 0, 0, 0, false, true},
      {"the soldier bans the attack", 0, 60, 1, now - 2, false, F_RANGED, 0, F_RANGED, false,
       false},
      {"the attack bans soldiers", 0, 60, 1, now - 2, false, 0, F_FRIEND, 0, false, false},
      // not looked at here: the walk loop tests it
      {"disabled", 0, 60, 1, now - 2, false, 0, 0, 0, true, true},
  };
  // The flag that the attack's ban on F_FRIEND meets in the row about attacks that ban soldiers.
  s->vis->flags = F_FRIEND;
  for (const Case& c : cases) {
    Attack a;
    a.min_range = c.min_range;
    a.max_range = c.max_range;
    a.cooldown = c.cooldown;
    a.ts = c.ts;
    a.hold_advance = c.hold_advance;
    a.vis_flags = c.vis_flags;
    a.vis_bans = c.vis_bans;
    a.disabled = c.disabled;
    e->ranged->attacks = {a};
    s->vis->bans = c.soldier_bans;
    EXPECT_EQ(script_utils::can_range_soldier(store, e.get(), s), c.result) << c.what;
  }
  // The last row left the attack disabled and other rows set bans. Both are cleared, so that the
  // deaths below are the reason for the two refusals.
  s->vis->bans = 0;
  e->ranged->attacks[0].disabled = false;
  e->health->dead = true;
  EXPECT_FALSE(script_utils::can_range_soldier(store, e.get(), s));
  e->health->dead = false;
  s->health->dead = true;
  EXPECT_FALSE(script_utils::can_range_soldier(store, e.get(), s));
}

// Both waits report true when they were cut short and false when they ran to their end, the
// reverse of the routines that report success.
TEST_F(EnemyTest, TheEnemyWaitsEndOnAStunOrADeath) {
  Battle b({});
  EntityPtr e = grunt(b);
  zcore::Co<bool> wait = script_utils::y_enemy_wait(b.store.get(), e.get(), 0.5);
  // Half a second at 30 ticks per second.
  EXPECT_EQ(drive(b, wait), 15);
  EXPECT_EQ(wait.result(), false);

  zcore::Co<bool> stunned = script_utils::y_enemy_wait(b.store.get(), e.get(), 10);
  int ticks = 0;
  // The stun is set in the third tick and seen by the next resume, so a wait of 10 s ends after 3
  // yields.
  EXPECT_EQ(drive(b, stunned, 600, [&] { e->unit->is_stunned = ++ticks >= 3; }), 3);
  EXPECT_EQ(stunned.result(), true);
  e->unit->is_stunned = false;

  // No render system runs here: the test says when the first run is over.
  utils::animation_start(e.get(), "walk", false, b.store->tick_ts, utils::Loop(true));
  zcore::Co<bool> anim = script_utils::y_enemy_animation_wait(e.get());
  ticks = 0;
  // The animation counts as finished once the sprite reports a run, which the probe does in the
  // fourth tick.
  EXPECT_EQ(drive(b, anim, 600, [&] { e->render->sprites[0].runs = ++ticks >= 4; }), 4);
  EXPECT_EQ(anim.result(), false);
  // Back to no finished run, so that the immediate end below is due to the death and not to the
  // animation.
  e->render->sprites[0].runs = 0;
  e->health->dead = true;
  zcore::Co<bool> dead = script_utils::y_enemy_animation_wait(e.get());
  EXPECT_EQ(drive(b, dead), 0);
  EXPECT_EQ(dead.result(), true);
}

// ---- the head of an update pass -------------------------------------------------------------

void mark_before_death(Store*, Entity* e) {
  // Used as the hook that runs before the death is played. It changes the animation's name, so the
  // sprite shows whether the hook came early enough to have an effect.
  e->unit->death_animation = "death_marked";
}

TEST_F(EnemyTest, APassStartsByPlayingADeathToItsEndOrIdlingThroughAStun) {
  using script_utils::PassStart;
  // The head of a pass tells the caller whether to act, to start over after a stun, or to end
  // because the enemy has died. Death is tested first: a grunt both dead and stunned must die, not
  // idle.
  struct Case {
    const char* what;
    bool dead, stunned;
    PassStart head;
    int ticks;           // the ticks the head takes (a death: at least its animation's)
    const char* sprite;  // its sprite's animation after it
  };
  const Case cases[] = {
      {"alive", false, false, PassStart::act, 0, "walk"},
      {"stunned", false, true, PassStart::stunned, 1, "idle"},
      // a death: its second of animation from the tick it starts in
      {"dead (the death comes before the stun)", true, true, PassStart::died, 29, "death_marked"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b({"render"});
    EntityPtr e = grunt(b);
    // The living grunt must come out with this animation untouched, while the other two cases
    // replace it.
    e->render->sprites[0].name = "walk";
    e->health->dead = c.dead;
    e->unit->is_stunned = c.stunned;
    zcore::Co<PassStart> head =
        script_utils::y_enemy_pass_start(b.store.get(), e.get(), mark_before_death);
    const int ticks = drive(b, head);
    ASSERT_TRUE(head.done());
    // For a death the number is a lower bound, since the routine may take some ticks beyond the
    // animation; the other two must match exactly.
    if (c.head == PassStart::died)
      EXPECT_GE(ticks, c.ticks);
    else
      EXPECT_EQ(ticks, c.ticks);
    EXPECT_EQ(head.result(), c.head);
    EXPECT_EQ(e->render->sprites[0].name, c.sprite);
  }
}

// ---- death ----------------------------------------------------------------------------------

TEST_F(EnemyTest, TheDeathPlayedDependsOnTheBlowsAndTheGround) {
  // The rows show which rule wins when several apply. Being eaten and disintegrating go before
  // everything else, an explosion needs a unit that can explode, an effect and dry ground, and a
  // flyer ignores the ground for the way it dies.
  struct Case {
    const char* what;
    // A set of bits, since the last blows may be of several kinds at once, as in an explosion that
    // also disintegrates.
    uint32_t blows;
    int ground;
    bool flying;
    std::function<void(Entity&)> tweak;
    const char* fx;  // the effect created, or ""
    bool blood_pool;
    bool hidden;
    // In the order of the requests: a fall from the cliff screams first and plays the death sound
    // later, at its foot.
    std::vector<std::string> sounds;
    // Idle means that no death animation was played, because the sprite was hidden behind an
    // effect or removed outright.
    const char* animation;  // the first sprite's last animation
  };
  const Case cases[] = {
      {"a plain blow",
       DAMAGE_PHYSICAL,
       TERRAIN_LAND,
       false,
       nullptr,
       "",
       true,
       false,
       {"snd_death"},
       "death"},
      {"an explosion",
       DAMAGE_EXPLOSION,
       TERRAIN_LAND,
       false,
       nullptr,
       "fx_unit_explode",
       true,
       true,
       {"snd_boom"},
       "idle"},
      {"an instant kill",
       DAMAGE_INSTAKILL,
       TERRAIN_LAND,
       false,
       nullptr,
       "fx_unit_explode",
       true,
       true,
       {"snd_boom"},
       "idle"},
      {"an explosion that must not explode",
       DAMAGE_EXPLOSION | DAMAGE_FX_NOT_EXPLODE,
       TERRAIN_LAND,
       false,
       nullptr,
       "",
       true,
       false,
       {"snd_death"},
       "death"},
      {"an explosion on one that cannot explode",
       DAMAGE_EXPLOSION,
       TERRAIN_LAND,
       false,
       [](Entity& e) { e.unit->can_explode = false; },
       "",
       true,
       false,
       {"snd_death"},
       "death"},
      {"an explosion without an effect",
       DAMAGE_EXPLOSION,
       TERRAIN_LAND,
       false,
       [](Entity& e) { e.unit->explode_fx.clear(); },
       "",
       true,
       false,
       {"snd_death"},
       "death"},
      {"an explosion in water drowns",
       DAMAGE_EXPLOSION,
       TERRAIN_WATER,
       false,
       nullptr,
       "",
       false,
       false,
       {"snd_drown"},
       "death"},
      {"an explosion that also disintegrates, in water",
       DAMAGE_EXPLOSION | DAMAGE_DISINTEGRATE,
       TERRAIN_WATER,
       false,
       nullptr,
       "fx_enemy_desintegrate",
       false,
       true,
       {},
       "idle"},
      {"a disintegration",
       DAMAGE_DISINTEGRATE,
       TERRAIN_LAND,
       false,
       nullptr,
       "fx_enemy_desintegrate",
       false,
       true,
       {},
       "idle"},
      {"being eaten",
       DAMAGE_EAT | DAMAGE_PHYSICAL,
       TERRAIN_LAND,
       false,
       nullptr,
       "",
       false,
       true,
       {},
       "idle"},
      {"a flyer over water",
       DAMAGE_PHYSICAL,
       TERRAIN_WATER,
       true,
       nullptr,
       "",
       false,
       false,
       {"snd_death"},
       "death"},
      {"a flyer over a cliff",
       DAMAGE_PHYSICAL,
       TERRAIN_CLIFF,
       true,
       nullptr,
       "",
       true,
       false,
       {"snd_death"},
       "death"},
      {"a fall from the cliff",
       DAMAGE_PHYSICAL,
       TERRAIN_CLIFF,
       false,
       nullptr,
       "",
       true,
       false,
       {"WilhemScream", "snd_death"},
       "death"},
      {"no blood",
       DAMAGE_PHYSICAL,
       TERRAIN_LAND,
       false,
       [](Entity& e) { e.unit->blood_color = std::string(BLOOD_NONE); },
       "",
       false,
       false,
       {"snd_death"},
       "death"},
      {"hidden after death",
       DAMAGE_PHYSICAL,
       TERRAIN_LAND,
       false,
       [](Entity& e) { e.unit->hide_after_death = true; },
       "",
       true,
       true,
       {"snd_death"},
       "death"},
  };
  for (const Case& c : cases) {
    fill_cells(1, 64, 1, 32, c.ground);
    // The sound queue is global and would otherwise carry the previous case's requests into this
    // one.
    sound_db.request_queue.clear();
    Battle b({"render"});
    EntityPtr e = grunt(b, 100, 11);
    e->health->dead = true;
    e->health->last_damage_types = c.blows;
    if (c.flying) e->vis->flags |= F_FLYING;
    if (c.tweak) c.tweak(*e);
    zcore::Co<void> death = script_utils::y_enemy_death(b.store.get(), e.get());
    drive(b, death);
    ASSERT_TRUE(death.done()) << c.what;
    b.ticks(1);
    for (const char* fx : {"fx_unit_explode", "fx_enemy_desintegrate"}) {
      // The comparison gives 0 or 1, so exactly one of the named effect is expected and none of
      // the other; an empty name expects neither.
      EXPECT_EQ(count_of(b, fx), std::string(fx) == c.fx) << c.what << ": " << fx;
    }
    if (EntityPtr fx = first_of(b, "fx_unit_explode")) {
      EXPECT_EQ(fx->render->sprites[0].name, "big") << "named by the unit size";
      EXPECT_EQ(fx->pos->x, 100);
    }
    EXPECT_EQ(count_of(b, "decal_blood_pool"), c.blood_pool) << c.what;
    if (EntityPtr pool = first_of(b, "decal_blood_pool")) {
      const Sprite& s = pool->render->sprites[0];
      EXPECT_EQ(s.name, "red");
      // The pool takes over the enemy's z in place of its template's 1400, and the sort offset of
      // 1 settles its order against the body at the same spot.
      EXPECT_EQ(s.z, e->render->sprites[0].z);
      EXPECT_EQ(s.sort_y_offset, 1);
    }
    EXPECT_EQ(e->render->sprites[0].hidden, c.hidden) << c.what;
    // A body that cannot be seen must not be clickable either, whereas one left lying there still
    // is.
    EXPECT_EQ(e->ui->can_click, !c.hidden) << c.what;
    EXPECT_EQ(e->ui->z, -1) << c.what;
    EXPECT_EQ(queued_sounds(), c.sounds) << c.what;
    EXPECT_EQ(e->render->sprites[0].name, c.animation) << c.what;
  }
}

// The fall covers 60 px, from y = 100 to 40. From rest at 300 px/s^2 it takes sqrt(2 x 60 / 300) =
// 0.63 s, about 19 ticks, and the death animation follows at the foot.
TEST_F(EnemyTest, ADeathOnTheCliffFallsToItsFootAcceleratingAndThenPlaysDeath) {
  fill_cells(1, 64, 1, 32, TERRAIN_CLIFF);
  Battle b({"render"});
  EntityPtr e = grunt(b, 100, 11);
  entity_db.add_comps(e.get(), {"cliff"});
  e->cliff->fall_to_pos = Point{100, 40};
  // With no walking speed at all the enemy still falls, so the movement comes from the fall's own
  // acceleration.
  e->motion->max_speed = 0;
  e->health->dead = true;
  zcore::Co<void> death = script_utils::y_enemy_death(b.store.get(), e.get());
  std::vector<double> ys;
  int fall_ticks = 0;
  drive(b, death, 600, [&] {
    // Sampled only while the fall animation is shown, which leaves the death that follows out of
    // the count.
    if (e->render->sprites[0].name == "fall") {
      ++fall_ticks;
      ys.push_back(e->pos->y);
    }
  });
  EXPECT_EQ(e->pos->y, 40);
  EXPECT_EQ(e->pos->x, 100);
  // 300 px/s^2 from rest: 60 px take about 0.63 s.
  EXPECT_NEAR(fall_ticks, 19, 2);
  // Starts at 2 because two successive drops are compared, and that takes three samples.
  for (size_t k = 2; k < ys.size(); ++k) {
    EXPECT_GT(ys[k - 2] - ys[k - 1], 0);
    EXPECT_GE(ys[k - 1] - ys[k], ys[k - 2] - ys[k - 1] - 1e-9) << "it accelerates";
  }
  EXPECT_EQ(e->render->sprites[0].name, "death");
  EXPECT_EQ(count_of(b, "decal_blood_pool"), 1);
}

// The spawns come at the end of the death by default, after a delay if one is given, or at once
// when they are concurrent. Certain blows prevent them altogether.
TEST_F(EnemyTest, DeathSpawnsComeByTheBlowsAndTheirTiming) {
  struct Case {
    const char* what;
    uint32_t blows;
    bool concurrent;
    std::optional<double> delay;
    std::optional<uint32_t> barred;
    // A mask of blow kinds: the spawns are dropped if the last blows contain one of them. Magical
    // damage is barred in one row, and a physical blow passes the same mask in another.
    int spawns;
    int tick;  // ticks after the death began when they were queued
  };
  const Case cases[] = {
      // The death's 30 frames have all been shown 29 ticks after it started.
      {"after the death animation", DAMAGE_PHYSICAL, false, std::nullopt, std::nullopt, 1, 29},
      {"half a second into it", DAMAGE_PHYSICAL, false, 0.5, std::nullopt, 1, 15},
      {"with the death", DAMAGE_PHYSICAL, true, std::nullopt, std::nullopt, 1, 0},
      {"eaten", DAMAGE_EAT, false, std::nullopt, std::nullopt, 0, 0},
      {"a blow that forbids spawns", DAMAGE_PHYSICAL | DAMAGE_NO_SPAWNS, true, 0.5, std::nullopt, 0,
       0},
      {"a blow the enemy's spawns are barred by", DAMAGE_MAGICAL, false, std::nullopt,
       DAMAGE_MAGICAL, 0, 0},
      {"a blow of another kind", DAMAGE_PHYSICAL, false, std::nullopt, DAMAGE_MAGICAL, 1, 29},
  };
  for (const Case& c : cases) {
    Battle b({"render"});
    EntityPtr e = grunt(b, 100, 11);
    entity_db.add_comps(e.get(), {"death_spawns"});
    e->death_spawns->name = "grunt_spawn";
    e->death_spawns->concurrent_with_death = c.concurrent;
    e->death_spawns->delay = c.delay;
    e->death_spawns->no_spawn_damage_types = c.barred;
    e->health->dead = true;
    e->health->last_damage_types = c.blows;
    const int start = b.store->tick;
    int spawned_at = -1;
    zcore::Co<void> death = script_utils::y_enemy_death(b.store.get(), e.get());
    // Stepped by hand, so that the spawn is looked for right after the resume that queued it. Half
    // a second into the death is then tick 15.
    for (int k = 0; k < 600; ++k) {
      const bool more = death.resume();
      // A start of -1 marks that nothing has been seen yet, so the first sighting is kept.
      if (spawned_at < 0 && count_of(b, "grunt_spawn") > 0) spawned_at = b.store->tick - start;
      if (!more) break;
      b.ticks(1);
    }
    ASSERT_TRUE(death.done()) << c.what;
    b.ticks(1);
    EXPECT_EQ(count_of(b, "grunt_spawn"), c.spawns) << c.what;
    if (c.spawns > 0) {
      EXPECT_EQ(spawned_at, c.tick) << c.what;
    }
  }
}

// With an explosion the body is replaced by an effect, and the spawns have to exist by then. The
// first resume queues them and yields, and the second creates the effect.
TEST_F(EnemyTest, ConcurrentSpawnsComeOneTickBeforeTheDeathEffect) {
  Battle b({"render"});
  EntityPtr e = grunt(b, 100, 11);
  entity_db.add_comps(e.get(), {"death_spawns"});
  e->death_spawns->name = "grunt_spawn";
  e->death_spawns->concurrent_with_death = true;
  e->health->dead = true;
  e->health->last_damage_types = DAMAGE_EXPLOSION;
  zcore::Co<void> death = script_utils::y_enemy_death(b.store.get(), e.get());
  ASSERT_TRUE(death.resume());
  EXPECT_EQ(count_of(b, "grunt_spawn"), 1);
  EXPECT_EQ(count_of(b, "fx_unit_explode"), 0);
  b.ticks(1);
  death.resume();
  EXPECT_EQ(count_of(b, "fx_unit_explode"), 1);
}

// ---- terrain changes ------------------------------------------------------------------------

class TerrainTest : public EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    // With cells of 16 px counted from 1, column 11 begins beyond 160 and column 20 ends at 320.
    fill_cells(11, 20, 1, 32, TERRAIN_WATER);  // 160 < x <= 320
  }
  // A grunt with the components a change of form touches. The ban it already has and the second
  // sprite are there to show that the change adds to the bans, restores them exactly and treats
  // each sprite. Its node is left at 1, as the ground is judged by position.
  EntityPtr swimmer(Battle& b, double x) {
    EntityPtr e = grunt(b, x, 1);
    entity_db.add_comps(e.get(), {"water", "health_bar"});
    e->vis->bans = F_POLYMORPH;
    e->render->sprites.push_back(e->render->sprites[0]);
    return e;
  }
  // Puts the enemy at x without walking and asks for the change once, as an update pass would. The
  // result is the ground found, or nothing when the change was ignored.
  static std::optional<int> at(Store* store, Entity& e, double x) {
    e.pos->x = x;
    return script_utils::enemy_water_change(store, &e);
  }
};

// Follows one swimmer from land through water and back. Everything the water form alters has to
// return to its former value, and a splash belongs to crossing the shore, not to being in the
// water.
TEST_F(TerrainTest, ASwimmerTakesItsWaterFormInWaterAndItsLandFormBackAshore) {
  Battle b({});
  EntityPtr e = swimmer(b, 100);
  e->water->speed_factor = 1.2;
  e->water->hit_offset = v(0, 4);
  e->water->health_bar_offset = v(0, 10);
  e->water->health_bar_hidden = true;
  e->unit->hit_offset = v(0, 20);
  // Given to the second sprite alone, so that restoring the first sprite's value to both would be
  // noticed.
  e->render->sprites[1].angles_flip_vertical = GroupFlags{{"idle", true}};
  Store* store = b.store.get();
  const Entity before = *e;

  EXPECT_EQ(at(store, *e, 100), TERRAIN_LAND);
  EXPECT_EQ(at(store, *e, 150), TERRAIN_LAND);
  EXPECT_EQ(count_of(b, "fx_enemy_splash"), 0) << "the first call only records the ground";

  EXPECT_EQ(at(store, *e, 170), TERRAIN_WATER);
  EXPECT_EQ(count_of(b, "fx_enemy_splash"), 1);
  // The grunt's size of 2 picks the second of the splash's size names.
  EXPECT_EQ(first_of(b, "fx_enemy_splash")->render->sprites[0].name, "medium");
  EXPECT_EQ(queued_sounds(), std::vector<std::string>{"snd_splash"});
  EXPECT_EQ(e->vis->flags & F_WATER, F_WATER);
  // The two bans are added to the one it had; F_BLOCK is what keeps soldiers from stopping a
  // swimmer.
  EXPECT_EQ(e->vis->bans, F_POLYMORPH | F_BLOCK | F_SKELETON);
  // 30 x 1.2 = 36.
  EXPECT_DOUBLE_EQ(e->motion->max_speed.value(), 36);
  EXPECT_EQ(e->unit->hit_offset, v(0, 4));
  EXPECT_EQ(e->health_bar->offset, v(0, 10));
  EXPECT_TRUE(e->health_bar->hidden);
  EXPECT_FALSE(e->unit->can_explode);
  EXPECT_FALSE(e->unit->show_blood_pool);
  for (const Sprite& s : e->render->sprites) {
    EXPECT_EQ(s.prefix, "grunt_water");
    EXPECT_EQ(s.angles_flip_vertical, (GroupFlags{{"walk", true}}));
  }
  // Still in the water: no new splash, and the form is not put on a second time.
  EXPECT_EQ(at(store, *e, 250), TERRAIN_WATER);
  EXPECT_EQ(count_of(b, "fx_enemy_splash"), 1);

  EXPECT_EQ(at(store, *e, 330), TERRAIN_LAND);
  EXPECT_EQ(count_of(b, "fx_enemy_splash"), 2);
  EXPECT_EQ(e->vis->flags, before.vis->flags);
  EXPECT_EQ(e->vis->bans, before.vis->bans);
  EXPECT_DOUBLE_EQ(e->motion->max_speed.value(), 30);
  EXPECT_EQ(e->unit->hit_offset, v(0, 20));
  EXPECT_EQ(e->health_bar->offset, before.health_bar->offset);
  EXPECT_FALSE(e->health_bar->hidden);
  EXPECT_TRUE(e->unit->can_explode);
  EXPECT_TRUE(e->unit->show_blood_pool);
  for (size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(e->render->sprites[k].prefix, "grunt");
    EXPECT_EQ(e->render->sprites[k].angles_flip_vertical,
              before.render->sprites[k].angles_flip_vertical);
  }
}

// The first call finds water and puts on the water form, but with no earlier ground there was no
// shore to cross, hence no splash.
TEST_F(TerrainTest, OneStartingInWaterSwimsAtOnceWithoutASplash) {
  Battle b({});
  EntityPtr e = swimmer(b, 200);
  EXPECT_EQ(at(b.store.get(), *e, 200), TERRAIN_WATER);
  EXPECT_EQ(count_of(b, "fx_enemy_splash"), 0);
  EXPECT_EQ(e->render->sprites[0].prefix, "grunt_water");
}

// The form is kept apart from the last ground seen. Otherwise water, another ground and water
// again would apply the speed factor twice: 30 x 2 x 2 = 120 instead of 60.
TEST_F(TerrainTest, TheWaterFormIsPutOnAndTakenOffOnceWhateverLiesBetween) {
  Battle b({});
  EntityPtr e = swimmer(b, 100);
  e->water->speed_factor = 2;
  Store* store = b.store.get();
  // Row 7 covers 96 < y <= 112, which includes the y of 100 set below.
  grid_db.set_cell(15, 7, TERRAIN_NONE);  // a cell of no type amid the water: 224 < x <= 240
  e->pos->y = 100;
  at(store, *e, 100);
  at(store, *e, 200);
  EXPECT_EQ(at(store, *e, 230), TERRAIN_NONE);
  EXPECT_EQ(e->render->sprites[0].prefix, "grunt_water") << "another ground is only recorded";
  EXPECT_EQ(at(store, *e, 250), TERRAIN_WATER);
  EXPECT_DOUBLE_EQ(e->motion->max_speed.value(), 60) << "not doubled twice";
  EXPECT_EQ(e->render->sprites[0].prefix, "grunt_water");
  at(store, *e, 330);
  // Undone once as well, so the speed is back at 30 and not halved again.
  EXPECT_DOUBLE_EQ(e->motion->max_speed.value(), 30);
  EXPECT_EQ(e->vis->bans, F_POLYMORPH);
  EXPECT_EQ(e->render->sprites[0].prefix, "grunt");
}

// A shore of another ground (a cell of no type between the water and the land): the swimmer
// still takes its land form back once it stands on land, or it would walk ashore unblockable.
TEST_F(TerrainTest, AShoreOfAnotherGroundStillEndsTheWaterForm) {
  Battle b({});
  EntityPtr e = swimmer(b, 100);
  Store* store = b.store.get();
  grid_db.set_cell(21, 7, TERRAIN_NONE);  // 320 < x <= 336, just past the water
  e->pos->y = 100;
  at(store, *e, 100);
  EXPECT_EQ(at(store, *e, 200), TERRAIN_WATER);
  EXPECT_EQ(e->render->sprites[0].prefix, "grunt_water");
  // On the cell of no type the ground is reported, but the water form stays until land or water
  // decides.
  EXPECT_EQ(at(store, *e, 330), TERRAIN_NONE);
  EXPECT_EQ(e->render->sprites[0].prefix, "grunt_water") << "another ground is only recorded";
  EXPECT_EQ(at(store, *e, 350), TERRAIN_LAND);
  EXPECT_EQ(e->vis->flags & F_WATER, 0u);
  EXPECT_EQ(e->vis->bans, F_POLYMORPH);
  EXPECT_DOUBLE_EQ(e->motion->max_speed.value(), 30);
  EXPECT_EQ(e->render->sprites[0].prefix, "grunt");
}

// On the path named by ignore_pi a change of ground is recorded but returns nothing, and the form
// stays as it is. The first call counts as such a change; the second finds the same land and
// reports it.
TEST_F(TerrainTest, OnTheIgnoredPathTheSwimmerKeepsItsLandForm) {
  Battle b({});
  EntityPtr e = swimmer(b, 100);
  e->water->ignore_pi = zcore::Value(1);
  Store* store = b.store.get();
  LogCapture log(script_utils::logger());
  EXPECT_EQ(at(store, *e, 100), std::nullopt);
  EXPECT_EQ(at(store, *e, 150), TERRAIN_LAND);
  EXPECT_EQ(at(store, *e, 200), std::nullopt);
  EXPECT_TRUE(log.has("Enemy " + std::to_string(e->id) + " ignored path 1 for water change"));
  EXPECT_EQ(e->render->sprites[0].prefix, "grunt");
  EXPECT_EQ(count_of(b, "fx_enemy_splash"), 0);

  // On another path the next change counts; the land form was never left, so none is undone.
  e->nav_path->pi = 2;
  EXPECT_EQ(at(store, *e, 330), TERRAIN_LAND);
  EXPECT_EQ(count_of(b, "fx_enemy_splash"), 1);
  EXPECT_EQ(e->vis->bans, F_POLYMORPH);
  // The water form was never put on here, so dividing its factor out again would spoil the speed.
  EXPECT_DOUBLE_EQ(e->motion->max_speed.value(), 30);
  EXPECT_EQ(e->render->sprites[0].prefix, "grunt");
  EXPECT_EQ(at(store, *e, 250), TERRAIN_WATER);
  EXPECT_EQ(e->render->sprites[0].prefix, "grunt_water");
}

TEST_F(TerrainTest, ASwimmerCrossingTheShoreStopsItsWalkAndDiesWithoutBloodOrExplosion) {
  Battle b({"render"});
  EntityPtr e = swimmer(b, 150);
  // Node 16 lies at (16 - 1) x 10 = 150, where the swimmer stands.
  e->nav_path->ni = 16;
  Store* store = b.store.get();
  // Records land first. Without an earlier ground the later call would have nothing to compare the
  // water with.
  EXPECT_EQ(script_utils::enemy_water_change(store, e.get()), TERRAIN_LAND);
  zcore::Co<WalkResult> walk = script_utils::y_enemy_walk_until_blocked(store, e.get(), true);
  EXPECT_EQ(drive(b, walk), 11);  // 1 px a tick from 150 to past 160
  EXPECT_FALSE(walk.result().value_or(WalkResult{}).ok);
  // The walk only stops at the shore; this call puts on the water form, and with it the grunt can
  // no longer explode or leave blood.
  EXPECT_EQ(script_utils::enemy_water_change(store, e.get()), TERRAIN_WATER);

  e->health->dead = true;
  e->health->last_damage_types = DAMAGE_EXPLOSION;
  zcore::Co<void> death = script_utils::y_enemy_death(store, e.get());
  drive(b, death);
  b.ticks(1);
  EXPECT_EQ(count_of(b, "fx_unit_explode"), 0);
  EXPECT_EQ(count_of(b, "decal_blood_pool"), 0);
}

// Where a climber falls depends on the direction of its path. Going down, it lands in the middle
// of the first cell below the cliff; going up, it drops back to the spot where it entered.
TEST_F(TerrainTest, AClimberFallsToTheFootOfTheCliffItDescendsOrBackWhereItEntered) {
  struct Case {
    const char* what;
    double step;  // the path's direction
    Point fall_to;
  };
  // Cliff cells in column 7 (96 < x <= 112), rows 5 to 7 (64 < y <= 112).
  const Case cases[] = {
      {"descending", -10, Point{104, 56}},
      {"climbing", 10, Point{100, 110}},
  };
  for (const Case& c : cases) {
    fill_cells(7, 7, 5, 7, TERRAIN_CLIFF);
    path_db.init();
    battle_test::load_paths({vertical_path(100, 110, 10, c.step)});
    Battle b({});
    EntityPtr e = grunt(b, 100, 1);
    e->pos->y = 110;
    entity_db.add_comps(e.get(), {"cliff", "health_bar"});
    // Sprite ids are counted from 1, so 2 means sprites[1], the one that plays the shadow here.
    e->cliff->hide_sprite_ids = std::vector<int>{2};
    e->render->sprites.push_back(e->render->sprites[0]);
    e->render->sprites[1].prefix = "grunt_shadow";
    e->vis->bans = F_POLYMORPH;
    Store* store = b.store.get();

    EXPECT_EQ(script_utils::enemy_cliff_change(store, e.get()), TERRAIN_CLIFF) << c.what;
    ASSERT_TRUE(e->cliff->fall_to_pos) << c.what;
    EXPECT_EQ(*e->cliff->fall_to_pos, c.fall_to) << c.what;
    EXPECT_EQ(e->vis->flags & F_CLIFF, F_CLIFF);
    EXPECT_EQ(e->vis->bans, F_POLYMORPH | F_BLOCK | F_SKELETON | F_LAVA | F_DRILL);
    // The cliff form slows the enemy to 0.7 of its speed, 30 x 0.7 = 21.
    EXPECT_DOUBLE_EQ(e->motion->max_speed.value(), 30 * 0.7);
    // A body on the cliff is kept for 3 instead of the 2 that the land form has, as the check
    // after leaving shows.
    EXPECT_EQ(e->health->dead_lifetime, 3);
    EXPECT_EQ(e->render->sprites[0].prefix, "grunt_cliff");
    EXPECT_EQ(e->render->sprites[0].z, Z_BACKGROUND_BETWEEN);
    EXPECT_TRUE(e->render->sprites[1].hidden) << "the shadow is hidden, not restyled";
    EXPECT_EQ(e->render->sprites[1].prefix, "grunt_shadow");
    EXPECT_EQ(e->health_bar->z, Z_BACKGROUND_BETWEEN + 1);
    // A second call on the same ground must not apply the form again; a speed reduced twice would
    // not come back to 30 below.
    EXPECT_EQ(script_utils::enemy_cliff_change(store, e.get()), TERRAIN_CLIFF);

    // One step out of the cliff on the side the path leads to: y = 60 lies in row 4 below it and y
    // = 120 in row 8 above it, both land.
    e->pos->y = c.step < 0 ? 60 : 120;
    EXPECT_EQ(script_utils::enemy_cliff_change(store, e.get()), TERRAIN_LAND) << c.what;
    EXPECT_EQ(e->vis->flags & F_CLIFF, 0u);
    EXPECT_EQ(e->vis->bans, F_POLYMORPH);
    EXPECT_DOUBLE_EQ(e->motion->max_speed.value(), 30);
    EXPECT_EQ(e->health->dead_lifetime, 2);
    EXPECT_EQ(e->render->sprites[0].prefix, "grunt");
    EXPECT_EQ(e->render->sprites[0].z, Z_OBJECTS);
    EXPECT_FALSE(e->render->sprites[1].hidden);
    EXPECT_EQ(e->health_bar->z, Z_OBJECTS);
    fill_cells(7, 7, 5, 7, TERRAIN_LAND);
  }
}

// ---- the passive walker ---------------------------------------------------------------------

TEST_F(EnemyTest, APassiveEnemyWalksItsRoadStandsWhileStunnedAndEndsAfterItsDeath) {
  // The main_script system resumes the enemy's update here, so this test advances the clock and
  // changes the state but drives no routine itself.
  Battle b({"main_script", "render"});
  EntityPtr e = make("grunt");
  entity_db.add_comps(e.get(), {"main_script"});
  // The update is looked up by its registered name, and the assertion below catches a name that is
  // not found.
  e->main_script->update = ScriptUpdateFn::find("scripts.enemy_passive.update");
  ASSERT_TRUE(e->main_script->update);
  // Set before the enemy is inserted, so that its update meets an intro to play out before the
  // first step.
  e->render->sprites[0].name = "raise";
  b.insert(e);
  b.ticks(3);  // the raise intro: 6 frames
  EXPECT_EQ(e->pos->x, 0);
  EXPECT_EQ(e->render->sprites[0].name, "raise");
  // 37 ticks in all: the 6 frames of the intro and then about 30 steps of 1 px. The tolerance
  // allows one step more or less.
  b.ticks(34);
  EXPECT_NEAR(e->pos->x, 30, 1.01);
  EXPECT_EQ(e->render->sprites[0].name, "walk");

  e->unit->is_stunned = true;
  const double x = e->pos->x;
  // Stunned for 10 ticks it must not move at all; once the stun ends it walks on from where it
  // stood.
  b.ticks(10);
  EXPECT_EQ(e->pos->x, x);
  EXPECT_EQ(e->render->sprites[0].name, "idle");
  e->unit->is_stunned = false;
  b.ticks(10);
  EXPECT_GT(e->pos->x, x);

  e->health->dead = true;
  // More than the 30 frames of the death animation, so the update has run to its end and its
  // coroutine is no longer active.
  b.ticks(40);
  EXPECT_EQ(e->render->sprites[0].name, "death");
  EXPECT_FALSE(e->main_script->co.active());
  EXPECT_EQ(count_of(b, "decal_blood_pool"), 1);
}

}  // namespace
