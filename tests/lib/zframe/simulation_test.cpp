/*
 * Drives the simulation, with hand-built systems or none, and checks what it leaves in the store.
 * Each test calls `start`, which resets the shared store and runs the init hooks, then advances
 * time with `update` or forces a tick with `do_tick`. Within a tick, queued insertions run first,
 * then queued removals, then the update hooks, and the expected event lists depend on that order.
 * Hooks append strings to `events` or raise counters, which shows both which hooks ran and in what
 * sequence.
 */
#include "lib/zframe/simulation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "tests/support/expected_errors.h"

namespace {

// `id` is the key under which `entities` holds the entity. `pending_removal` is set when a removal
// is queued and cleared when it goes through, so a refused removal leaves it set.
struct TEntity {
  int id = 0;
  std::string template_name = "t";
  bool pending_removal = false;
};
using TPtr = std::shared_ptr<TEntity>;

struct TStore : zframe::SimState<TEntity> {
  // Whole vectors are compared, so order and extra entries count. Tests clear it after `start`
  // when the init entries are of no interest.
  std::vector<std::string> events;
};

using Sim = zframe::Simulation<TStore, TEntity>;
using Sys = zframe::System<TStore, TEntity>;

TPtr make(int id) {
  auto e = std::make_shared<TEntity>();
  e->id = id;
  return e;
}

// A system that records every hook call as "name:hook:id[:flag]".
Sys recorder(const std::string& name, bool refuse_insert_of = false, int refused_id = -1) {
  Sys s;
  s.name = name;
  // The lambdas copy `name`, because the returned system outlives the caller's string.
  s.init = [name](TStore* st) { st->events.push_back(name + ":init"); };
  s.on_queue = [name](const TPtr& e, TStore* st, bool ins) {
    st->events.push_back(name + ":queue:" + std::to_string(e->id) + (ins ? ":1" : ":0"));
  };
  s.on_dequeue = [name](const TPtr& e, TStore* st, bool ins) {
    st->events.push_back(name + ":dequeue:" + std::to_string(e->id) + (ins ? ":1" : ":0"));
  };
  s.on_insert = [name, refuse_insert_of, refused_id](const TPtr& e, TStore* st) {
    // Recorded before the verdict, so the refusing system's own call still shows in the list.
    st->events.push_back(name + ":insert:" + std::to_string(e->id));
    return !(refuse_insert_of && e->id == refused_id);
  };
  s.on_remove = [name](const TPtr& e, TStore* st) {
    st->events.push_back(name + ":remove:" + std::to_string(e->id));
    return true;
  };
  return s;
}

class SimulationTest : public ::testing::Test {
 protected:
  // A second call within a test is a restart: tick, clock and entities go back to zero. The loops
  // over cases and tick lengths rely on this.
  void start(double tick_length, std::map<std::string, Sys> systems = {},
             std::vector<std::string> order = {}) {
    sim.init(&store, systems, order, tick_length);
  }
  TStore store;
  // Declared after `store`, so it is destroyed first and its pointer to the store never dangles.
  Sim sim;
};

// Frame time collects in `to`, and a tick runs only once `to` is strictly greater than the tick
// length. With 1/30 and two frames of 1/30, the first leaves `to` at 1/30 without a tick; the
// second makes it 2/30, ticks and leaves 1/30. At 1/60 each such frame is already over the limit,
// so both tick. After a long frame the rest is cut to one tick length, which is why 0.0001 more is
// enough for a second tick.
TEST_F(SimulationTest, OneTickAtMostPerUpdateAtBothTickLengths) {
  struct Case {
    double tick_length;
    std::vector<double> dts;
    int ticks;
  };
  const Case cases[] = {
      // The first update leaves `to` equal to the tick length, which does not tick.
      {1.0 / 30, {1.0 / 30, 1.0 / 30}, 1},
      {1.0 / 60, {1.0 / 30, 1.0 / 30}, 2},
      // A long frame runs one tick and keeps one tick owed.
      {1.0 / 30, {1.0}, 1},
      {1.0 / 30, {1.0, 0.0001}, 2},
      {1.0 / 30, {1.0, 1.0, 1.0}, 3},
  };
  for (const Case& c : cases) {
    start(c.tick_length);
    for (double dt : c.dts) sim.update(dt);
    EXPECT_EQ(store.tick, c.ticks) << c.tick_length << " " << c.dts.size();
    EXPECT_GE(store.to, 0.0);
    EXPECT_LE(store.to, c.tick_length);
  }
  start(1.0 / 30);
  sim.update(1.0);
  EXPECT_DOUBLE_EQ(store.to, 1.0 / 30);
  // The clock and `dt` take the full frame of 1.0, although only one tick ran and `to` was cut
  // back.
  EXPECT_DOUBLE_EQ(store.ts, 1.0);
  ASSERT_TRUE(store.dt.has_value());
  EXPECT_DOUBLE_EQ(*store.dt, 1.0);
}

TEST_F(SimulationTest, TickTsIsTheProductNotARunningSum) {
  for (double tl : {1.0 / 30, 1.0 / 60}) {
    start(tl);
    double sum = 0;
    bool differs = false;
    for (int n = 1; n <= 5000; ++n) {
      sim.do_tick();
      sum += tl;
      // Exact equality is meant here: `n * tl` rounds once, while `sum` rounds at every addition
      // and collects the errors.
      EXPECT_EQ(store.tick_ts, n * tl);
      if (sum != store.tick_ts) differs = true;
    }
    // The running sum drifts away from the product; the clock must not follow it.
    EXPECT_TRUE(differs);
  }
}

TEST_F(SimulationTest, PauseHoldsEverythingAndStepReleasesOneTick) {
  start(1.0 / 30);
  store.paused = true;
  sim.update(0.5);
  // A paused frame is dropped, not saved up. 0.5 is fifteen tick lengths, yet `to` stays 0, so no
  // owed tick is waiting when the pause ends.
  EXPECT_EQ(store.tick, 0);
  EXPECT_EQ(store.ts, 0);
  EXPECT_EQ(store.to, 0);
  EXPECT_FALSE(store.dt.has_value());

  store.step = true;
  sim.update(0.01);  // not past the tick length yet: no tick, step stays
  EXPECT_EQ(store.tick, 0);
  EXPECT_TRUE(store.step);
  // 0.05 is over 1/30, so the released tick runs and clears `step`; the pause then holds the next
  // frame again.
  sim.update(0.05);
  EXPECT_EQ(store.tick, 1);
  EXPECT_FALSE(store.step);
  sim.update(0.5);
  EXPECT_EQ(store.tick, 1);
}

TEST_F(SimulationTest, MissingSystemsAreLoggedAndSkipped) {
  test_log::ExpectErrors expected({"simulation.ERROR"});
  start(1.0 / 30, {{"a", recorder("a")}, {"b", recorder("b")}}, {"a", "nope", "b"});
  // The unknown name drops out and the systems around it keep their order.
  EXPECT_EQ(sim.system_names(), (std::vector<std::string>{"a", "b"}));
  ASSERT_FALSE(zcore::log::last_log_msgs().empty());
  EXPECT_NE(zcore::log::last_log_msgs().front().find("System named nope not found"),
            std::string::npos);
}

// A system's hooks join the lists only after its own init returns. Entity 2, queued by the init of
// `second`, therefore reaches the on_queue hooks of `level` and `first` but not its own. Both
// entities stay queued, so the first tick takes them through all three on_insert hooks, in queue
// order.
TEST_F(SimulationTest, InitOfASystemSeesOnlyTheHooksOfEarlierSystems) {
  Sys first = recorder("first");
  Sys second = recorder("second");
  Sys level = recorder("level");
  // The first system queues an entity from its init: no hook list holds anything yet.
  level.init = [this](TStore* st) {
    st->events.push_back("level:init");
    sim.queue_insert_entity(make(1));
  };
  second.init = [this](TStore* st) {
    st->events.push_back("second:init");
    sim.queue_insert_entity(make(2));
  };
  start(1.0 / 30, {{"level", level}, {"first", first}, {"second", second}},
        {"level", "first", "second"});
  EXPECT_EQ(store.events, (std::vector<std::string>{"level:init", "first:init", "second:init",
                                                    "level:queue:2:1", "first:queue:2:1"}));
  store.events.clear();
  sim.do_tick();
  // No dequeue entry appears: an insertion that succeeds does not run on_dequeue.
  EXPECT_EQ(store.events,
            (std::vector<std::string>{"level:insert:1", "first:insert:1", "second:insert:1",
                                      "level:insert:2", "first:insert:2", "second:insert:2"}));
  EXPECT_EQ(store.entity_count, 2);
}

// `c` returns false for id 5, so the on_insert of `d` is not reached. All four on_dequeue hooks
// still run, `d` included, since each of them had seen on_queue. The flag 1 tells them that an
// insertion was given up, not a removal.
TEST_F(SimulationTest, RefusalStopsLaterHooksAndRunsEveryDequeue) {
  start(1.0 / 30,
        {{"a", recorder("a")},
         {"b", recorder("b")},
         {"c", recorder("c", true, 5)},
         {"d", recorder("d")}},
        {"a", "b", "c", "d"});
  store.events.clear();
  TPtr e = make(5);
  sim.queue_insert_entity(e);
  sim.do_tick();
  EXPECT_EQ(store.events,
            (std::vector<std::string>{"a:queue:5:1", "b:queue:5:1", "c:queue:5:1", "d:queue:5:1",
                                      "a:insert:5", "b:insert:5", "c:insert:5", "a:dequeue:5:1",
                                      "b:dequeue:5:1", "c:dequeue:5:1", "d:dequeue:5:1"}));
  EXPECT_EQ(store.entities.count(5), 0u);
  EXPECT_EQ(store.entity_count, 0);
}

TEST_F(SimulationTest, RefusedRemovalKeepsTheEntityMarked) {
  // Only some hooks are set; the unset ones are passed over, so the direct insertion below still
  // succeeds.
  Sys keeper;
  keeper.name = "keeper";
  keeper.on_remove = [](const TPtr&, TStore*) { return false; };
  int dequeued = 0;
  // The weights keep the two kinds apart: a total of 1 can only be one removal, as an insertion
  // would add 100.
  keeper.on_dequeue = [&](const TPtr&, TStore*, bool ins) { dequeued += ins ? 100 : 1; };
  int queued = 0;
  keeper.on_queue = [&](const TPtr&, TStore*, bool) { ++queued; };
  start(1.0 / 30, {{"keeper", keeper}}, {"keeper"});
  TPtr e = make(3);
  sim.insert_entity(e);
  EXPECT_EQ(queued, 0) << "direct insertions run no on_queue hook";
  sim.queue_remove_entity(e);
  sim.do_tick();
  EXPECT_EQ(dequeued, 1);
  EXPECT_EQ(store.entities.count(3), 1u);
  EXPECT_TRUE(e->pending_removal);
  // Further requests are ignored as double removals until an insertion is queued again.
  sim.queue_remove_entity(e);
  EXPECT_EQ(queued, 1);
  EXPECT_TRUE(store.pending_removals.empty());
}

TEST_F(SimulationTest, DoubleRemovalIsQueuedOnce) {
  start(1.0 / 30, {{"a", recorder("a")}}, {"a"});
  TPtr e = make(9);
  sim.insert_entity(e);
  store.events.clear();
  sim.queue_remove_entity(e);
  sim.queue_remove_entity(e);
  // The second request finds `pending_removal` already set and stops before the hooks and the
  // queue.
  EXPECT_EQ(store.events, (std::vector<std::string>{"a:queue:9:0"}));
  EXPECT_EQ(store.pending_removals.size(), 1u);
  sim.do_tick();
  EXPECT_EQ(store.entities.count(9), 0u);
  EXPECT_EQ(store.entity_count, 0);
  EXPECT_FALSE(e->pending_removal);
  // A removed entity may be queued for insertion again.
  sim.queue_insert_entity(e);
  sim.do_tick();
  EXPECT_EQ(store.entities.count(9), 1u);
}

// The insertion queue is drained until empty, so a child queued by an insertion hook enters in the
// same tick. The removal phase follows, so an insertion queued there has missed its phase and
// waits.
TEST_F(SimulationTest, QueuesDuringEachPhase) {
  // Phase by phase: what an insertion hook, a removal hook and an update queue.
  TPtr child = make(2), late = make(3), victim = make(4);
  Sys s;
  s.name = "s";
  s.on_insert = [&](const TPtr& e, TStore* st) {
    st->events.push_back("insert:" + std::to_string(e->id));
    if (e->id == 1) {
      sim.queue_insert_entity(child);   // same tick
      sim.queue_remove_entity(victim);  // same tick's removal phase
    }
    return true;
  };
  s.on_remove = [&](const TPtr& e, TStore* st) {
    st->events.push_back("remove:" + std::to_string(e->id));
    if (e->id == 4) sim.queue_insert_entity(late);  // waits for the next tick
    return true;
  };
  // `tick` is raised before the update hooks run, so the first tick reports update:1. The hook
  // gets the fixed tick length as `dt`, not a frame time.
  s.on_update = [&](double dt, double ts, TStore* st) {
    st->events.push_back("update:" + std::to_string(st->tick));
    EXPECT_DOUBLE_EQ(dt, st->tick_length);
    EXPECT_EQ(ts, st->tick_length * st->tick);
    if (st->tick == 2) {
      sim.queue_remove_entity(child);
      // Queued in the update phase: still there for the rest of the tick.
      EXPECT_EQ(st->entities.count(2), 1u);
    }
  };
  start(1.0 / 30, {{"s", s}}, {"s"});
  sim.insert_entity(victim);
  store.events.clear();
  sim.queue_insert_entity(make(1));
  sim.do_tick();
  EXPECT_EQ(store.events,
            (std::vector<std::string>{"insert:1", "insert:2", "remove:4", "update:1"}));
  EXPECT_EQ(store.entities.count(3), 0u);
  EXPECT_EQ(store.entity_max, 3);  // 4, then 1 and 2 in before 4 leaves
  EXPECT_EQ(store.entity_count, 2);
  store.events.clear();
  // This tick lets 3 in, and its update queues the removal of 2, which runs in the tick after. The
  // count goes 2, 3, 2, so the maximum stays 3.
  sim.do_tick();
  EXPECT_EQ(store.events, (std::vector<std::string>{"insert:3", "update:2"}));
  store.events.clear();
  sim.do_tick();
  EXPECT_EQ(store.events, (std::vector<std::string>{"remove:2", "update:3"}));
  EXPECT_EQ(store.entities.count(2), 0u);
  EXPECT_EQ(store.entity_count, 2);
  EXPECT_EQ(store.entity_max, 3);
}

TEST_F(SimulationTest, RestartResetsTheStoreAndRerunsEveryInit) {
  int inits = 0;
  Sys s;
  s.name = "s";
  s.init = [&](TStore*) { ++inits; };
  start(1.0 / 30, {{"s", s}}, {"s"});
  sim.insert_entity(make(1));
  sim.queue_insert_entity(make(2));
  // Two long frames give two ticks, so tick, clock and entities are all non-zero before the
  // restart.
  sim.update(1);
  sim.update(1);
  start(1.0 / 60, {{"s", s}}, {"s"});
  EXPECT_EQ(inits, 2);
  EXPECT_EQ(store.tick, 0);
  EXPECT_EQ(store.tick_ts, 0);
  EXPECT_EQ(store.ts, 0);
  EXPECT_EQ(store.tick_length, 1.0 / 60);
  EXPECT_TRUE(store.entities.empty());
  EXPECT_TRUE(store.pending_inserts.empty());
  EXPECT_EQ(store.entity_count, 0);
  EXPECT_EQ(store.entity_max, 0);
}

TEST_F(SimulationTest, NothingQueuedIsIgnored) {
  start(1.0 / 30, {{"a", recorder("a")}}, {"a"});
  store.events.clear();
  // Null is turned away before the on_queue hooks, which read `e->id` and would crash on it.
  sim.queue_insert_entity(nullptr);
  sim.queue_remove_entity(nullptr);
  EXPECT_TRUE(store.events.empty());
  EXPECT_TRUE(store.pending_inserts.empty());
}

TEST_F(SimulationTest, InsertingTwiceOrRemovingAStrangerKeepsTheCountsRight) {
  start(1.0 / 30);
  TPtr e = make(1);
  sim.insert_entity(e);
  // The count follows the ids held, not the calls made: it is still 1 after a repeated insertion
  // and unchanged by the unknown id 7.
  sim.insert_entity(e);
  EXPECT_EQ(store.entity_count, 1);
  sim.remove_entity(make(7));  // never inserted
  EXPECT_EQ(store.entity_count, 1);
  sim.remove_entity(e);
  EXPECT_EQ(store.entity_count, 0);
}

}  // namespace
