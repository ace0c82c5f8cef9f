/*
 * Runs small coroutine scripts and modifier entities through the simulation tick by tick, then
 * checks when scripts start, sleep, resume, fail and lose their frames, and which modifiers a
 * target accepts. The scripts are free functions with a fixed signature, so they report through
 * the globals `journal` and `timed`, which must point at live objects before a tick can resume a
 * script that uses them. A test binds a script to an entity, queues it, advances the battle and
 * reads what was reported. Each start of a battle builds a new store, and destroying a store also
 * destroys the coroutines suspended in it.
 */
#include "all/systems_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/systems.h"
#include "all/utils.h"
#include "lib/zcore/log.h"
#include "lib/zframe/battle_time.h"

namespace {

// What the scripts under test report, reset by each test.
struct Journal {
  std::vector<std::string> lines;
  int alive = 0;  // frames of the nested waits still alive
  // `starts` and `ends` count runs for most scripts, but `waits_one_second` stores tick numbers in
  // them, so a test must read them according to the script it uses.
  int starts = 0;
  int ends = 0;
};
// Set to the fixture's `j` in SetUp and cleared in TearDown after the store is gone, because
// destroying a suspended frame still writes through it.
Journal* journal = nullptr;

// Counts live coroutine frames. The destructor runs when a body ends and also when a suspended
// frame is destroyed, so a count back at 0 shows that nothing leaked.
struct Alive {
  Alive() { ++journal->alive; }
  ~Alive() { --journal->alive; }
};

// ---- scripts --------------------------------------------------------------------------------

zcore::Co<void> three_ticks(Entity*, Store*, MainScript*) {
  ++journal->starts;
  // Three yields cut the body into four stretches, so a run started in tick 1 raises `ends` in
  // tick 4.
  for (int i = 0; i < 3; ++i) co_await zcore::yield();
  ++journal->ends;
}

zcore::Co<void> y_level4(Store* store) {
  Alive a;
  // 100 seconds is far beyond the few ticks the test runs, so the whole chain is still suspended
  // here when the entity is removed.
  bool broken = co_await utils::y_wait(store, 100);
  (void)broken;
}
zcore::Co<void> y_level3(Store* store) {
  Alive a;
  co_await y_level4(store);
}
zcore::Co<void> y_level2(Store* store) {
  Alive a;
  co_await y_level3(store);
}
// Outermost of four nested frames with an `Alive` in each: `alive` is 4 while the innermost one
// waits, and returns to 0 only if the whole chain is destroyed.
zcore::Co<void> deep_wait(Entity*, Store* store, MainScript*) {
  Alive a;
  co_await y_level2(store);
}

zcore::Co<void> y_fails(Store* store) {
  // Yielding first makes the throw happen in a later resume, when the error has to travel out
  // through a caller that is itself suspended.
  co_await zcore::yield();
  throw std::runtime_error("the bolt has no target");
}
zcore::Co<void> fails_in_a_nested_routine(Entity*, Store* store, MainScript*) {
  ++journal->starts;
  co_await y_fails(store);
}

// Stops itself from inside its own run and asks to be started again.
zcore::Co<void> restarts_itself(Entity* self, Store*, MainScript* script) {
  ++journal->starts;
  Alive a;
  co_await zcore::yield();
  // Only the first run resets itself. The second skips this block and ends, so `starts` settles at
  // 2.
  if (journal->starts == 1) {
    // The body is still executing when it drops its own coroutine, so the frame has to survive
    // until this resume returns.
    script->co.reset();
    // The first start used up the single run, so without this the entity would have no run left
    // for a fresh start.
    script->runs = 1;
    co_await zcore::yield();  // never resumed: the frame is gone after this resume
    journal->lines.push_back("resumed after reset");
  }
  (void)self;
}

// Keeps another entity and reads it after it left the battle.
zcore::Co<void> watches_target(Entity* self, Store* store, MainScript*) {
  // The shared pointer lives in the coroutine frame and keeps the target readable after the store
  // lets go of it. `target_id` must be set and the target already in the store at the first
  // resume, since `at` throws for a missing id.
  EntityPtr target = store->entities.at(*self->spell->target_id);
  while (store->entities.count(target->id)) co_await zcore::yield();
  journal->lines.push_back("target gone at " + std::to_string(static_cast<int>(target->pos->x)));
}

// Notes the ticks at which a one-second wait starts and ends.
zcore::Co<void> waits_one_second(Entity*, Store* store, MainScript*) {
  journal->starts = store->tick;
  bool broken = co_await utils::y_wait(store, 1.0);
  journal->ends = store->tick;
  if (broken) journal->lines.push_back("broken");
}

// A wait of `wait_seconds` from the tick the script starts, by `wait_exceeded`'s comparison:
// one script polls it every tick, the other sleeps through it. Each notes the tick its wait
// ended; the sleeper also counts the resumes it was given while waiting.
struct TimedWait {
  double seconds = 0;
  // Selects the comparison that ends the wait: `time_exceeded` when true, `time_reached` when
  // false.
  bool exceeded = false;
  // A 0 here means the wait has not ended yet, which the test relies on to detect a script that
  // never finished.
  int polled_end = 0;
  int slept_end = 0;
  int slept_resumes = 0;
};
// Points at a local of the running test. It has to be set before the timed scripts run and cleared
// before that local goes out of scope.
TimedWait* timed = nullptr;

// Both timed scripts share this test of the elapsed time, so any difference between their end
// ticks comes from how the sleeper is woken.
bool wait_goes_on(const Store* store, double start) {
  return timed->exceeded ? !zframe::time_exceeded(store->tick_ts - start, timed->seconds)
                         : !zframe::time_reached(store->tick_ts - start, timed->seconds);
}
zcore::Co<void> polls_its_wait(Entity*, Store* store, MainScript*) {
  const double start = store->tick_ts;
  while (wait_goes_on(store, start)) co_await zcore::yield();
  timed->polled_end = store->tick;
}
zcore::Co<void> sleeps_through_its_wait(Entity*, Store* store, MainScript*) {
  Alive a;
  const double start = store->tick_ts;
  // Checking again after each wake exposes errors both ways: a wake too early goes back to sleep
  // and adds a second resume, while one too late gives an end tick after the polling script's.
  while (wait_goes_on(store, start)) {
    if (timed->exceeded) {
      co_await utils::yield_until_exceeded(store, start, timed->seconds);
    } else {
      co_await utils::yield_until_reached(store, start, timed->seconds);
    }
    ++timed->slept_resumes;
  }
  timed->slept_end = store->tick;
  // Written only when the body runs to its end, so an empty journal shows that a removed sleeper
  // was never resumed.
  journal->lines.push_back("woke");
}

// Fits both the insert and the remove hook, which share one function type, so the same refusal is
// tested in both directions.
bool refuse(Entity*, Store*, MainScript*) {
  return false;
}
void note_queue(Entity* e, Store*, bool insertion) {
  journal->lines.push_back("queue " + std::to_string(e->id) + (insertion ? " in" : " out"));
}
void note_dequeue(Entity* e, Store*, bool insertion) {
  journal->lines.push_back("dequeue " + std::to_string(e->id) + (insertion ? " in" : " out"));
}

// ---- fixture --------------------------------------------------------------------------------

class ScriptSystemsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    journal = &j;
    E.load(std::vector<EntityDb::Module>{});
    auto scripted = E.register_t("scripted");
    // `spell` is there just for its `target_id`, which `watches_target` reads.
    E.add_comps(scripted, {"pos", "main_script", "spell"});
    start(1.0 / 30);
  }
  void TearDown() override {
    // The store goes first: frames still suspended in it run their `Alive` destructors, which need
    // `journal`.
    store.reset();
    journal = nullptr;
  }
  // Can be called repeatedly within a test. The assignment destroys the previous store with its
  // entities, and `simulation` must then be given the new one before the next tick.
  void start(double tick_length) {
    store = std::make_unique<Store>();
    simulation.init(store.get(), systems::table(), {"mod_lifecycle", "main_script"}, tick_length);
  }
  EntityPtr make(ScriptUpdateFn::Ptr update, int runs = 1) {
    EntityPtr e = E.create_entity("scripted");
    // One registered name per function.
    const std::string name =
        "test.update." + std::to_string(reinterpret_cast<std::uintptr_t>(update));
    // The name is built from the function's address, which stays the same while the program runs,
    // so repeated calls with one script bind the same name to the same function.
    e->main_script->update = ScriptUpdateFn::bind(name, update);
    e->main_script->runs = runs;
    return e;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) simulation.do_tick();
  }
  // Tests clear this by assigning a new value in place, so `journal` keeps pointing at it.
  Journal j;
  EntityDb E;
  std::unique_ptr<Store> store;
};

TEST_F(ScriptSystemsTest, RunsCountsHowOftenUpdateStarts) {
  struct Case {
    int runs;
    int ticks;
    int starts;
  };
  // The update takes three resumes and ends on the fourth; a new one starts the tick after.
  const Case cases[] = {{1, 20, 1}, {0, 20, 0}, {3, 20, 3}, {-1, 20, 5}};
  // A run takes four ticks, so with -1 the starts fall in ticks 1, 5, 9, 13 and 17, five within
  // 20. With 3 the last run ends in tick 12 and the rest stay idle.
  for (const Case& c : cases) {
    j = Journal{};
    start(1.0 / 30);
    EntityPtr e = make(&three_ticks, c.runs);
    simulation.queue_insert_entity(e);
    ticks(c.ticks);
    EXPECT_EQ(j.starts, c.starts) << "runs " << c.runs;
    if (c.runs > 0) {
      EXPECT_EQ(e->main_script->runs, 0);
    }
    // A negative count is expected to keep falling with the starts, moving away from zero, so it
    // never runs out.
    if (c.runs < 0) {
      EXPECT_LT(e->main_script->runs, c.runs);
    }
  }
}

TEST_F(ScriptSystemsTest, AnEntityInsertedInATickRunsItsFirstStretchInThatTick) {
  EntityPtr e = make(&three_ticks);
  simulation.queue_insert_entity(e);
  EXPECT_EQ(j.starts, 0);
  ticks(1);
  EXPECT_EQ(j.starts, 1);
  // One inserted directly between ticks first runs in the next tick.
  EntityPtr direct = make(&three_ticks);
  simulation.insert_entity(direct);
  EXPECT_EQ(j.starts, 1);
  ticks(1);
  EXPECT_EQ(j.starts, 2);
}

TEST_F(ScriptSystemsTest, AScriptsWaitEndsOnTheFirstTickASecondLaterAtBothTickLengths) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    j = Journal{};
    start(tl);
    simulation.queue_insert_entity(make(&waits_one_second));
    // The cap of 200 frames covers over three seconds even at 1/60, so a wait that never ends
    // fails the assertion below instead of hanging the test.
    for (int frame = 0; frame < 200 && j.ends == 0; ++frame) simulation.update(tl);
    ASSERT_GT(j.ends, 0) << tl;
    // A second of ticks after the start, with no tick more for the rounding of the clock.
    EXPECT_EQ(j.ends, j.starts + std::lround(1 / tl)) << tl;
    // A line here would mean that `y_wait` returned true, reporting a broken wait.
    EXPECT_TRUE(j.lines.empty());
  }
}

TEST_F(ScriptSystemsTest, AScriptAsleepInATimedWaitIsResumedExactlyWhenItsWaitEnds) {
  struct Case {
    double seconds;
    bool exceeded;
  };
  // 0.8 s and 1/3 s are no whole number of ticks in binary: the clock lands a hair off them.
  const Case cases[] = {{0.8, false},     {0.8, true}, {1.0, false}, {1.0, true},
                        {1.0 / 3, false}, {2.5, true}, {0, false},   {0, true}};
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    for (const Case& c : cases) {
      // The waits start at several battle times, since the clock's rounding depends on it.
      for (int delay : {0, 1, 7, 29, 1000}) {
        const std::string what =
            "tick " + std::to_string(tl) + " wait " + std::to_string(c.seconds) +
            (c.exceeded ? " exceeded" : " reached") + " after " + std::to_string(delay);
        j = Journal{};
        TimedWait t{c.seconds, c.exceeded};
        timed = &t;
        start(tl);
        ticks(delay);
        simulation.queue_insert_entity(make(&polls_its_wait));
        simulation.queue_insert_entity(make(&sleeps_through_its_wait));
        // The longest wait, 2.5 s, is about 150 ticks at 1/60, so 400 leaves ample room for both
        // scripts to finish.
        ticks(delay + 400);
        ASSERT_GT(t.polled_end, 0) << what;
        EXPECT_EQ(t.slept_end, t.polled_end) << what;
        // Resumed once, at the tick its wait ends (none for a wait over before it began).
        const bool waited = t.polled_end > delay + 1;
        // The scripts first run in tick `delay` + 1. With a delay of 7, a wait already over ends
        // in tick 8 and needs no resume; a later end tick means the sleeper slept and must have
        // been woken exactly once.
        EXPECT_EQ(t.slept_resumes, waited ? 1 : 0) << what;
        timed = nullptr;
      }
    }
  }
}

TEST_F(ScriptSystemsTest, AnAsleepScriptStillLeavesWithItsEntityAndStartsAfreshWhenReset) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    j = Journal{};
    TimedWait t{10.0, false};
    timed = &t;
    start(tl);
    // Removed while it sleeps: its frame goes with it and it is never resumed again.
    EntityPtr gone = make(&sleeps_through_its_wait);
    simulation.queue_insert_entity(gone);
    ticks(5);
    EXPECT_EQ(j.alive, 1);
    simulation.queue_remove_entity(gone);
    // Gives up the test's own reference, so that the entity and its frame can go once the store
    // removes it.
    gone.reset();
    ticks(1);
    EXPECT_EQ(j.alive, 0) << tl;
    // Twelve seconds run past the ten-second wait, so a wake-up left behind for the destroyed
    // frame would show itself.
    ticks(std::lround(12 / tl));
    EXPECT_EQ(t.slept_resumes, 0) << tl;
    EXPECT_TRUE(j.lines.empty()) << tl;
    // Reset from outside while it sleeps, and set to run again: it starts afresh the next
    // tick, with a wait of its own from then.
    EntityPtr kept = make(&sleeps_through_its_wait);
    simulation.queue_insert_entity(kept);
    ticks(5);
    EXPECT_EQ(j.alive, 1);
    // Unlike a reset from inside a run, this one destroys the frame at once, so `alive` is 0
    // before another tick passes.
    kept->main_script->co.reset();
    kept->main_script->runs = 1;
    EXPECT_EQ(j.alive, 0);
    ticks(1);
    EXPECT_EQ(j.alive, 1) << "started again at once, " << tl;
    const int restarted = store->tick;
    ticks(std::lround(12 / tl));
    // The restart comes five ticks after the first start. An end counted from the old start would
    // be five ticks early, not 300 ticks (at 1/30) or 600 (at 1/60) after `restarted`.
    EXPECT_EQ(t.slept_end, restarted + std::lround(10 / tl)) << tl;
    EXPECT_EQ(t.slept_resumes, 1) << tl;
    timed = nullptr;
  }
}

TEST_F(ScriptSystemsTest, AScriptErrorIsLoggedWithItsTraceAndTheEntityStays) {
  std::vector<std::string> lines;
  systems_log().print_fn = [&](const std::string& line) { lines.push_back(line); };
  EntityPtr e = make(&fails_in_a_nested_routine);
  simulation.queue_insert_entity(e);
  // The first tick reaches the yield and the second throws. The remaining three would reveal a
  // repeated log line or another start.
  ticks(5);
  // The callback captures the local `lines`, so it is removed before the ASSERT below, which can
  // leave the test early.
  systems_log().print_fn = nullptr;
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("Error running coro: the bolt has no target"), std::string::npos);
  EXPECT_NE(lines[0].find("fails_in_a_nested_routine"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("y_fails"), std::string::npos) << lines[0];
  EXPECT_EQ(j.starts, 1) << "runs 1: not started again";
  EXPECT_FALSE(e->main_script->co);
  EXPECT_EQ(store->entities.count(e->id), 1u);
}

TEST_F(ScriptSystemsTest, AScriptThatStopsItselfIsStartedAfresh) {
  EntityPtr e = make(&restarts_itself);
  simulation.queue_insert_entity(e);
  ticks(2);  // the second resume resets its own coroutine and sets runs back to 1
  EXPECT_EQ(j.alive, 0) << "the old frame is destroyed once its resume returns";
  ticks(1);
  EXPECT_EQ(j.starts, 2);
  // Enough further ticks for a wrongly kept first frame to be resumed and write its line.
  ticks(3);
  // The streamed `j.lines[0]` is evaluated only when the check fails, and then at least one line
  // exists.
  EXPECT_TRUE(j.lines.empty()) << j.lines[0];
}

TEST_F(ScriptSystemsTest, RemovingAnEntityInAFourDeepWaitFreesTheChain) {
  EntityPtr e = make(&deep_wait);
  simulation.queue_insert_entity(e);
  ticks(3);
  EXPECT_EQ(j.alive, 4);
  std::weak_ptr<Entity> w = e;
  e.reset();
  // The test no longer holds a strong pointer, so it takes the entity from the store, where it is
  // the only one.
  simulation.queue_remove_entity(store->entities.begin()->second);
  ticks(1);
  EXPECT_TRUE(w.expired());
  EXPECT_EQ(j.alive, 0);
}

TEST_F(ScriptSystemsTest, AKeptEntityStaysReadableAfterItsRemoval) {
  EntityPtr target = E.create_entity("scripted");
  target->pos->x = 42;
  EntityPtr watcher = make(&watches_target);
  watcher->spell->target_id = target->id;
  simulation.queue_insert_entity(target);
  simulation.queue_insert_entity(watcher);
  ticks(2);
  simulation.queue_remove_entity(target);
  // From here the test holds no reference. Once the store drops the target too, the pointer in the
  // watcher's frame is what keeps it readable.
  target.reset();
  ticks(2);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"target gone at 42"}));
}

TEST_F(ScriptSystemsTest, HooksForwardToTheScriptFunctions) {
  EntityPtr e = make(&three_ticks);
  e->main_script->queue = ScriptQueueFn::bind("test.queue", &note_queue);
  e->main_script->dequeue = ScriptQueueFn::bind("test.dequeue", &note_dequeue);
  e->main_script->insert = ScriptInsertFn::bind("test.refuse", &refuse);
  simulation.queue_insert_entity(e);
  ticks(1);
  EXPECT_EQ(store->entities.count(e->id), 0u) << "an insert hook that says no refuses";
  EXPECT_EQ(j.starts, 0);
  // A default-constructed hook is unbound and refuses nothing, so the same entity can now enter.
  e->main_script->insert = ScriptInsertFn();
  e->main_script->remove = ScriptInsertFn::bind("test.refuse", &refuse);
  simulation.queue_insert_entity(e);
  ticks(1);
  simulation.queue_remove_entity(e);
  ticks(1);
  EXPECT_EQ(store->entities.count(e->id), 1u) << "a remove hook that says no keeps it";
  const std::string id = std::to_string(e->id);
  // The dequeue hook is expected only where a request was refused. The first insertion gives a
  // queue and a dequeue line, the accepted second one just a queue line, and the refused removal
  // again both.
  EXPECT_EQ(j.lines, (std::vector<std::string>{"queue " + id + " in", "dequeue " + id + " in",
                                               "queue " + id + " in", "queue " + id + " out",
                                               "dequeue " + id + " out"}));
}

TEST_F(ScriptSystemsTest, EndingTheBattleFreesCoroutineCycles) {
  // Two scripts that hold each other: the store's end destroys their coroutines.
  EntityPtr a = make(&watches_target);
  EntityPtr b = make(&watches_target);
  // Each frame holds a pointer to the other entity, which owns the other frame. Reference counts
  // alone would never free this cycle; destroying the coroutines breaks it.
  a->spell->target_id = b->id;
  b->spell->target_id = a->id;
  simulation.queue_insert_entity(a);
  simulation.queue_insert_entity(b);
  ticks(2);
  std::weak_ptr<Entity> wa = a, wb = b;
  a.reset();
  b.reset();
  store.reset();
  EXPECT_TRUE(wa.expired());
  EXPECT_TRUE(wb.expired());
}

// ---- modifier admission -----------------------------------------------------------------------

class ModLifecycleTest : public ScriptSystemsTest {
 protected:
  void SetUp() override {
    // Must come first, because the templates and the target below need the loaded database and a
    // started battle.
    ScriptSystemsTest::SetUp();
    auto base = E.register_t("modifier");
    E.add_comps(base, {"pos", "modifier", "render", "tween"});
    // Adds a sprite so that the tests can check `sprites[1]` as well as `sprites[0]`.
    base->render->sprites.push_back(Sprite{});
    for (const char* name : {"mod_slow", "mod_stun", "mod_freeze", "mod_fire"}) {
      E.register_t(name, "modifier");
    }
    // Only this template is given a type here, which lets the ban tests match it through
    // `ban_types` as well as by name.
    E.get_template("mod_freeze")->modifier->type = MOD_TYPE_FREEZE;
    target = E.create_entity("scripted");
    simulation.queue_insert_entity(target);
    ticks(1);
  }
  EntityPtr mod(const char* name, int level = 1) {
    EntityPtr m = E.create_entity(name);
    m->modifier->target_id = target->id;
    m->modifier->level = level;
    return m;
  }
  // Tells only whether the entity is in the store now; a refused modifier and one removed later
  // both give false.
  bool inserted(const EntityPtr& m) { return store->entities.count(m->id) == 1; }
  EntityPtr target;
};

TEST_F(ModLifecycleTest, AHigherLevelReplacesTheLowerAndContinuesItsAnimation) {
  EntityPtr slow1 = mod("mod_slow", 1);
  simulation.queue_insert_entity(slow1);
  ticks(1);
  const double first_ts = slow1->modifier->ts;
  EXPECT_EQ(first_ts, store->tick_ts);
  EXPECT_EQ(slow1->render->sprites[1].ts, store->tick_ts);
  ticks(5);
  EntityPtr slow2 = mod("mod_slow", 2);
  simulation.queue_insert_entity(slow2);
  ticks(1);
  EXPECT_TRUE(inserted(slow2));
  EXPECT_FALSE(inserted(slow1)) << "removed in the same tick's removal phase";
  EXPECT_EQ(slow2->modifier->ts, store->tick_ts);
  // The newcomer's own `ts` is the current tick, but its sprites take over the old start, six
  // ticks or 0.2 s earlier, so the animation does not jump back to its beginning.
  EXPECT_EQ(slow2->render->sprites[0].ts, first_ts);
  EXPECT_EQ(slow2->render->sprites[1].ts, first_ts);
  // A lower level arriving while the higher one is on is refused.
  EntityPtr late1 = mod("mod_slow", 1);
  simulation.queue_insert_entity(late1);
  ticks(1);
  EXPECT_FALSE(inserted(late1));
  EXPECT_TRUE(inserted(slow2));
}

TEST_F(ModLifecycleTest, TheSameLevelRestartsTheFirstOrStaysBesideIt) {
  EntityPtr stun = mod("mod_stun");
  stun->modifier->resets_same_tween = true;
  simulation.queue_insert_entity(stun);
  ticks(10);
  EntityPtr again = mod("mod_stun");
  again->modifier->resets_same_tween = true;
  again->modifier->resets_same_tween_offset = 0.25;
  simulation.queue_insert_entity(again);
  ticks(1);
  EXPECT_FALSE(inserted(again));
  EXPECT_EQ(stun->modifier->ts, store->tick_ts);
  // The offset comes from the refused newcomer: the first modifier's tween is treated as having
  // started 0.25 s ago.
  EXPECT_EQ(*stun->tween->ts, store->tick_ts - 0.25);

  EntityPtr dup = mod("mod_stun");
  dup->modifier->allows_duplicates = true;
  simulation.queue_insert_entity(dup);
  ticks(1);
  EXPECT_TRUE(inserted(dup));
  EXPECT_TRUE(inserted(stun));

  // Neither duplicates nor resets: refused, the first one untouched.
  const double ts = stun->modifier->ts;
  EntityPtr plain = mod("mod_stun");
  // Switched off explicitly, since the first case above got its restart without setting it.
  plain->modifier->resets_same = false;
  simulation.queue_insert_entity(plain);
  ticks(1);
  EXPECT_FALSE(inserted(plain));
  EXPECT_EQ(stun->modifier->ts, ts);
}

TEST_F(ModLifecycleTest, BansRefuseAndRemoveBannedClearsTheWay) {
  EntityPtr freeze = mod("mod_freeze");
  freeze->modifier->bans = std::vector<std::string>{"mod_fire"};
  simulation.queue_insert_entity(freeze);
  ticks(1);
  // Refused by the freeze's bans, even though it would ban the freeze itself.
  EntityPtr fire = mod("mod_fire");
  fire->modifier->remove_banned = true;
  fire->modifier->bans = std::vector<std::string>{"mod_freeze"};
  simulation.queue_insert_entity(fire);
  ticks(1);
  EXPECT_FALSE(inserted(fire));
  EXPECT_TRUE(inserted(freeze));
  EXPECT_FALSE(freeze->modifier->removed_by_ban);

  // Banning by type removes the freeze and admits the newcomer.
  EntityPtr thaw = mod("mod_slow");
  thaw->modifier->remove_banned = true;
  thaw->modifier->ban_types = std::vector<int>{MOD_TYPE_FREEZE};
  simulation.queue_insert_entity(thaw);
  ticks(1);
  EXPECT_TRUE(inserted(thaw));
  // In this tick the freeze is only checked for its mark; its absence from the store is checked
  // after the next one. The mark tells a ban apart from other removals.
  EXPECT_TRUE(freeze->modifier->removed_by_ban);
  ticks(1);
  EXPECT_FALSE(inserted(freeze));

  // Without remove_banned, bans and ban_types remove nothing.
  EntityPtr freeze2 = mod("mod_freeze");
  // The thaw still lists this type in its `ban_types`, yet the freeze is expected to get in: those
  // act when their owner arrives, not on later newcomers.
  simulation.queue_insert_entity(freeze2);
  ticks(1);
  EntityPtr mild = mod("mod_fire");
  mild->modifier->ban_types = std::vector<int>{MOD_TYPE_FREEZE};
  simulation.queue_insert_entity(mild);
  ticks(1);
  EXPECT_TRUE(inserted(mild));
  EXPECT_TRUE(inserted(freeze2));
}

TEST_F(ModLifecycleTest, ANewCopyMeetsTheOldOneThatQueuedItsOwnRemoval) {
  EntityPtr stun = mod("mod_stun");
  simulation.queue_insert_entity(stun);
  ticks(3);
  simulation.queue_remove_entity(stun);  // its script ended it this tick
  EntityPtr next = mod("mod_stun");
  simulation.queue_insert_entity(next);
  ticks(1);
  // The old copy is still in the store when the newcomer is judged, so the newcomer is refused as
  // a duplicate. The queued removal then takes the old one as well.
  EXPECT_FALSE(inserted(next));
  EXPECT_FALSE(inserted(stun));
  int mods = 0;
  for (const auto& [id, e] : store->entities) mods += e->modifier ? 1 : 0;
  EXPECT_EQ(mods, 0) << "the target is left without the modifier";
}

TEST_F(ModLifecycleTest, EntitiesWithoutAModifierAndOtherTargetsPass) {
  EntityPtr other = E.create_entity("scripted");
  simulation.queue_insert_entity(other);
  ticks(1);
  EntityPtr on_target = mod("mod_stun");
  EntityPtr on_other = mod("mod_stun");
  // Both modifiers come from the same template and level, so only the different target keeps the
  // second from being treated as a repeat of the first.
  on_other->modifier->target_id = other->id;
  simulation.queue_insert_entity(on_target);
  simulation.queue_insert_entity(on_other);
  ticks(1);
  EXPECT_TRUE(inserted(on_target));
  EXPECT_TRUE(inserted(on_other));
}

}  // namespace
