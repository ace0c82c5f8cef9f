/*
 * Drives platform::Timer with made-up time steps and checks what its tweens, delayed and repeating
 * callbacks and coroutine scripts have done. No real clock is involved: time moves only by the
 * argument of update(), so results can be stated as exact update counts. Callbacks and scripts
 * write into locals of the test, which the test compares afterwards. Tests that provoke an ERROR
 * line open an ExpectErrors scope before the step that causes it.
 */
#include "platform/timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/zcore/co.h"
#include "lib/zcore/log.h"
#include "tests/support/expected_errors.h"
#include "tests/support/log_lines.h"

namespace {

using platform::Timer;
using platform::TweenTarget;
using zcore::Co;

using test_support::logged;

// Counts live script frames, so a cancelled or cleared sequence is seen to be destroyed.
struct Alive {
  // The counter belongs to the test and must outlive the frame holding the Alive, because the
  // destructor writes through this pointer.
  int* n;
  explicit Alive(int* c) : n(c) { ++*n; }
  ~Alive() { --*n; }
};

// The final values are compared exactly, not within a tolerance: computing start + (target -
// start) × 1 can miss the target by a rounding error, so the last step must leave the target
// itself.
TEST(Tween, EndsExactlyOnItsTargetsThenCallsAfter) {
  struct Case {
    const char* ease;
    double duration;
    double dt;
  } cases[] = {
      {"linear", 0.3, 1.0 / 30},   {"in-quad", 0.3, 1.0 / 60},     {"out-back", 0.4, 1.0 / 30},
      {"out-elastic", 0.4, 0.07},  {"in-out-sine", 1.0, 1.0 / 60}, {"in-bounce", 0.25, 0.1},
      {"out-quad", 0.0, 1.0 / 30}, {"out-quint", 2.0, 0.5},
  };
  for (const Case& c : cases) {
    Timer t;
    double x = 0.1, y = 3.0;
    int afters = 0;
    t.tween(c.duration, {{&x, 0.7}, {&y, -1.3}}, c.ease, [&] {
      ++afters;
      EXPECT_EQ(x, 0.7) << "targets are written before the after-function runs";
    });
    int steps = 0;
    // The cap turns an entry that never ends into a failed count instead of a hang.
    while (t.size() > 0 && steps < 1000) {
      t.update(c.dt);
      ++steps;
    }
    EXPECT_EQ(x, 0.7) << c.ease;
    EXPECT_EQ(y, -1.3) << c.ease;
    EXPECT_EQ(afters, 1) << c.ease;
    // Ends on the step that reaches the duration (one step for a zero duration).
    int expect = c.duration <= 0 ? 1 : static_cast<int>(std::ceil(c.duration / c.dt - 1e-6));
    // With 0.4 s in steps of 0.07 the quotient is 5.71, so 6 steps. Subtracting 1e-6 keeps a
    // quotient such as 0.3 / (1/30), which may land a hair above 9, from being rounded up to 10.
    EXPECT_EQ(steps, expect) << c.ease;
  }
}

// A tween made with a test of its subject ends quietly at the first update at which the test
// says false: no write, no after-function.
TEST(Tween, ATweenWhileItsSubjectIsThereEndsQuietlyWhenItGoes) {
  Timer t;
  bool there = true;
  double x = 0;
  int afters = 0;
  t.tween_while([&] { return there; }, 1, {{&x, 1}}, "linear", [&] { ++afters; });
  t.update(0.5);
  EXPECT_DOUBLE_EQ(x, 0.5);
  there = false;
  // Without the test of the subject this update would move x to 0.75, and the next one would reach
  // the end and call the after-function.
  t.update(0.25);
  t.update(1);
  EXPECT_DOUBLE_EQ(x, 0.5);
  EXPECT_EQ(afters, 0);
  EXPECT_EQ(t.size(), 0u);
}

TEST(Tween, FollowsItsEasingFromTheValueAtItsStart) {
  Timer t;
  double x = 10;
  // The start value is read in this call, not at the first update. Had it been read later, x would
  // start from 12 and stand at 12 + 8 × 0.25 = 14 after half the time.
  t.tween(1.0, &x, 20, "in-quad");
  x = 12;  // changes after the start do not move the start
  t.update(0.5);
  EXPECT_DOUBLE_EQ(x, 12.5);  // 10 + 10 × 0.25
  // Three quarters of the time have passed, and 0.75 squared is 0.5625, so x is 15.625.
  t.update(0.25);
  EXPECT_DOUBLE_EQ(x, 10 + 10 * 0.5625);
  t.update(0.25);
  EXPECT_EQ(x, 20);
}

TEST(Tween, MovesAPropertyThroughItsAccessors) {
  Timer t;
  double alpha = 1;
  std::vector<double> written;
  TweenTarget prop(
      "alpha", [&] { return alpha; },
      [&](double v) {
        alpha = v;
        written.push_back(v);
      },
      0);
  // Each update is a quarter of the duration, so the setter receives 0.75, 0.5, 0.25 and 0. The
  // count of four also shows one write per update and none when the tween is made.
  t.tween(0.4, {prop}, "linear");
  for (int i = 0; i < 4; ++i) t.update(0.1);
  ASSERT_EQ(written.size(), 4u);
  EXPECT_DOUBLE_EQ(written[0], 0.75);
  EXPECT_DOUBLE_EQ(written[1], 0.5);
  EXPECT_EQ(written[3], 0);
  EXPECT_EQ(t.size(), 0u);
}

TEST(Tween, UnknownEasingFallsBackToLinear) {
  // The scope itself fails the test if no matching line arrives; the logged() check below adds
  // that the line names this run's easing.
  test_log::ExpectErrors expected({"easing.ERROR"});
  // An unknown name is logged once for the life of the program: each run names another.
  static int run = 0;
  const std::string name = "in-sideways" + std::to_string(++run);
  Timer t;
  double x = 0;
  t.tween(1.0, &x, 1, name);
  t.update(0.25);
  EXPECT_DOUBLE_EQ(x, 0.25);
  EXPECT_TRUE(logged("unknown easing \"" + name + "\""));
}

TEST(Timer, AfterEveryAndDuring) {
  Timer t;
  std::vector<std::string> calls;
  t.after(0.1, [&] { calls.push_back("after"); });
  t.every(
      0.1, [&] { calls.push_back("every"); }, 3);
  int stop_after = 2;
  t.every(0.05, [&] {
    calls.push_back("every-bool");
    // Returning false ends the repetition: the first call leaves 1 and goes on, the second leaves
    // 0 and stops.
    return --stop_after > 0;
  });
  double during_sum = 0;
  t.during(
      0.2, [&](double dt) { during_sum += dt; }, [&] { calls.push_back("during-end"); });
  // Update 1 runs only every-bool; update 2, at 0.1 s, runs after, every and every-bool; update 4
  // runs every and during-end; update 6 runs the third and last every. The remaining four updates
  // must add nothing.
  for (int i = 0; i < 10; ++i) t.update(0.05);
  // Within one update, entries run in the order they were made.
  EXPECT_EQ(calls, (std::vector<std::string>{"every-bool", "after", "every", "every-bool", "every",
                                             "during-end", "every"}));
  EXPECT_DOUBLE_EQ(during_sum, 0.2);
  EXPECT_EQ(t.size(), 0u);
}

TEST(Timer, EveryKeepsItsPeriodAcrossUnevenFrames) {
  Timer t;
  int n = 0;
  t.every(0.1, [&] { ++n; });
  // The running sums are 0.03, 0.12, 0.14, 0.21, 0.25 and 0.31, which pass 0.1, 0.2 and 0.3 at the
  // second, fourth and sixth updates. Counting each period from the late call at 0.12 would give
  // 0, 1, 1, 1, 2, 2 instead.
  double dts[] = {0.03, 0.09, 0.02, 0.07, 0.04, 0.06};  // 0.31 s in all
  std::vector<int> seen;
  for (double dt : dts) {
    t.update(dt);
    seen.push_back(n);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 2, 2, 3}));
}

TEST(Timer, CancelledHandleStopsAtOnce) {
  Timer t;
  double x = 0;
  int afters = 0;
  Timer::Handle tw = t.tween(1.0, &x, 1, "linear", [&] { ++afters; });
  Timer::Handle later = t.after(0.5, [&] { ++afters; });
  t.update(0.25);
  EXPECT_TRUE(t.pending(tw));
  EXPECT_TRUE(t.cancel(tw));
  EXPECT_FALSE(t.pending(tw));
  EXPECT_FALSE(t.cancel(tw)) << "a second cancel has nothing to stop";
  // Two more seconds pass the end of both entries, so the single after-call counted below can only
  // be the one from `later`.
  for (int i = 0; i < 8; ++i) t.update(0.25);
  EXPECT_DOUBLE_EQ(x, 0.25) << "a cancelled tween leaves its subject where it was";
  EXPECT_EQ(afters, 1);
  EXPECT_FALSE(t.cancel(later)) << "finished";
  EXPECT_FALSE(t.cancel(Timer::Handle{}));
}

TEST(Timer, CancelFromInsideACallbackOfTheSameUpdate) {
  Timer t;
  std::vector<std::string> calls;
  // Declared ahead of the callbacks that capture them by reference; both are assigned before the
  // first update runs any callback.
  Timer::Handle second, self;
  t.after(0.1, [&] {
    calls.push_back("first");
    // Both entries are due in this update, yet the second has not run, so it still counts as
    // pending and the cancel must take effect within the same pass.
    EXPECT_TRUE(t.cancel(second));
  });
  second = t.after(0.1, [&] { calls.push_back("second"); });
  self = t.every(0.1, [&] {
    calls.push_back("self");
    t.cancel(self);
  });
  for (int i = 0; i < 5; ++i) t.update(0.1);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "self"}));
}

TEST(Timer, HandlesOfAnotherTimerAreIgnored) {
  Timer a, b;
  int n = 0;
  Timer::Handle h = a.after(0.1, [&] { ++n; });
  EXPECT_FALSE(b.cancel(h));
  a.update(0.1);
  EXPECT_EQ(n, 1);
}

TEST(Timer, EntriesMadeDuringAnUpdateStartWithTheNext) {
  Timer t;
  std::vector<int> at;
  int step = 0;
  t.after(0, [&] {
    at.push_back(step);
    // Due at once, but held back until update 2. Running it in the same pass would give 1, 1, and
    // a callback that keeps adding zero delays could then hold one update forever.
    t.after(0, [&] { at.push_back(step); });
  });
  for (step = 1; step <= 3; ++step) t.update(0.01);
  EXPECT_EQ(at, (std::vector<int>{1, 2}));
}

TEST(Timer, ClearFromACallbackDropsEverythingElse) {
  Timer t;
  int calls = 0, alive = 0;
  t.after(0.1, [&] {
    ++calls;
    t.clear();
  });
  t.after(0.1, [&] { ++calls; });
  // The script runs to its first wait inside this call, so its Alive already exists before any
  // update. The wait of 10 s is far from over at the update below, which leaves clear() as what
  // destroys the frame.
  t.script([&alive]() -> Co<void> {
    Alive a(&alive);
    co_await platform::wait(10);
  });
  EXPECT_EQ(alive, 1);
  t.update(0.1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(t.size(), 0u);
}

TEST(Timer, MayBeDestroyedByItsOwnCallback) {
  auto t = std::make_unique<Timer>();
  int calls = 0, alive = 0;
  t->after(0.1, [&] {
    ++calls;
    // This destroys the timer while its update() is still on the stack, so the update must return
    // without touching the timer again. The other callback and the script are due at the same
    // moment and must not run.
    t.reset();
  });
  t->after(0.1, [&] { ++calls; });
  t->script([&]() -> Co<void> {
    Alive a(&alive);
    co_await platform::wait(0.1);
    ++calls;
  });
  t->update(0.1);
  EXPECT_FALSE(t);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(alive, 0);
}

TEST(Timer, ThrowingCallbackIsLoggedAndTheRestRuns) {
  test_log::ExpectErrors expected({"timer.ERROR"});
  Timer t;
  int n = 0;
  // The exception must stop at its own entry: it may neither leave update() nor keep the entry
  // behind it from running.
  t.after(0.1, [] { throw std::runtime_error("boom in after"); });
  t.after(0.1, [&] { ++n; });
  t.update(0.1);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(logged("boom in after"));
}

// A scripted sequence records the update count at each of its steps.
struct Steps {
  int update = 0;
  std::vector<int> marks;
  void mark() { marks.push_back(update); }
};

Co<void> three_waits(Steps* s, double a, double b, double c) {
  s->mark();
  co_await platform::wait(a);
  s->mark();
  co_await platform::wait(b);
  s->mark();
  co_await platform::wait(c);
  s->mark();
}

TEST(Script, WaitsTheRightNumberOfFrames) {
  struct Case {
    double dt;
    double a, b, c;
    std::vector<int> marks;
  } cases[] = {
      // The first part runs at once (update 0); every wait counts from the previous due time.
      {1.0 / 30, 0.7, 0.4, 0.4, {0, 21, 33, 45}},
      {1.0 / 60, 0.7, 0.4, 0.4, {0, 42, 66, 90}},
      {1.0 / 30, 0.1, 0.1, 0.1, {0, 3, 6, 9}},
      {1.0 / 60, 0.1, 0.1, 0.1, {0, 6, 12, 18}},
      // 0.25 s steps of 1/30: due at 7.5, 15 and 22.5 frames; drift does not pile up.
      {1.0 / 30, 0.25, 0.25, 0.25, {0, 8, 15, 23}},
      // A wait of 0 ends at the next update but takes no time from the schedule.
      {1.0 / 30, 0, 0, 0.5, {0, 1, 2, 15}},
  };
  for (const Case& c : cases) {
    Timer t;
    Steps s;
    t.script(three_waits(&s, c.a, c.b, c.c));
    EXPECT_EQ(s.marks, std::vector<int>{0});
    while (t.size() > 0 && s.update < 1000) {
      ++s.update;
      t.update(c.dt);
    }
    EXPECT_EQ(s.marks, c.marks) << "dt " << c.dt << " waits " << c.a << " " << c.b << " " << c.c;
  }
}

// A coroutine lambda reads its captures through the closure object, which here is a temporary of
// the script() statement. The timer must therefore keep the closure as long as the frame; `word`
// is captured by value so that the test depends on it.
TEST(Script, LambdaCapturesLiveWhileTheSequenceWaits) {
  Timer t;
  std::vector<std::string> out;
  std::string word = "pulse";
  double scale = 1;
  t.script([&t, &out, &scale, word]() -> Co<void> {
    for (int i = 0; i < 2; ++i) {
      t.tween(0.4, &scale, 0.98, "linear");
      co_await platform::wait(0.4);
      out.push_back(word + " in");
      t.tween(0.4, &scale, 1, "linear");
      co_await platform::wait(0.4);
      out.push_back(word + " out");
    }
  });
  // The waits end at updates 4, 8 and 12. The tween to 0.98 finishes in update 12, while the tween
  // back to 1 made in that same update does not move yet, so scale is exactly 0.98.
  for (int i = 0; i < 12; ++i) t.update(0.1);
  EXPECT_EQ(out, (std::vector<std::string>{"pulse in", "pulse out", "pulse in"}));
  EXPECT_EQ(scale, 0.98);
}

TEST(Script, CancelledWhileWaitingIsDestroyedAndNeverResumes) {
  Timer t;
  int alive = 0, after_wait = 0;
  Timer::Handle h = t.script([&]() -> Co<void> {
    Alive a(&alive);
    co_await platform::wait(0.5);
    ++after_wait;
  });
  t.update(0.25);
  EXPECT_TRUE(t.pending(h));
  EXPECT_TRUE(t.cancel(h));
  // The frame is gone as soon as cancel() returns, without waiting for another update.
  EXPECT_EQ(alive, 0);
  t.update(1);
  EXPECT_EQ(after_wait, 0);
}

TEST(Script, MayCancelItselfAndOthers) {
  Timer t;
  Timer::Handle self, other;
  int alive = 0, steps = 0, other_steps = 0;
  // script() runs the first part before it returns a handle, so `self` and `other` are set only by
  // the time the first wait ends. Cancelling before that wait would use empty handles.
  self = t.script([&]() -> Co<void> {
    Alive a(&alive);
    co_await platform::wait(0.1);
    ++steps;
    t.cancel(other);
    // The script is running here, so it carries on after the cancel as far as its next wait; the
    // second ++steps is never reached.
    t.cancel(self);
    co_await platform::wait(0.1);
    ++steps;
  });
  other = t.script([&]() -> Co<void> {
    co_await platform::wait(0.1);
    ++other_steps;
  });
  t.update(0.1);
  t.update(0.1);
  EXPECT_EQ(steps, 1);
  EXPECT_EQ(other_steps, 0);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(t.size(), 0u);
}

Co<void> y_fails(int* before) {
  ++*before;
  co_await platform::wait(0.1);
  throw std::runtime_error("sequence broke");
}

Co<void> outer_sequence(int* before) {
  // Nothing is caught here, so the error passes through this routine and the log names both,
  // outermost first.
  co_await y_fails(before);
}

TEST(Script, ErrorIsLoggedWithItsRoutinesAndDropped) {
  test_log::ExpectErrors expected({"timer.ERROR"});
  Timer t;
  int before = 0, others = 0;
  t.script(outer_sequence(&before));
  t.every(0.1, [&] { ++others; });
  t.update(0.1);
  t.update(0.1);
  EXPECT_EQ(before, 1);
  EXPECT_EQ(others, 2);
  // Only the repeating entry is left; the failed script has been dropped.
  EXPECT_EQ(t.size(), 1u);
  EXPECT_TRUE(logged("outer_sequence > y_fails"));
  EXPECT_TRUE(logged("sequence broke"));
}

TEST(Script, ScreenTransitionTiming) {
  // Closing: the first update starts the script; tween 0.3 s, then 0.7 s after the start.
  for (double dt : {1.0 / 30, 1.0 / 60}) {
    Timer t;
    double left = 0;
    std::string state = "close_requested";
    int updates = 0, closed_at = 0;
    auto update = [&] {
      ++updates;
      // The timer moves before the state is looked at, so the script made in update 1 gets its
      // first time step in update 2. At 1/30 s the wait takes 21 updates and the screen closes at
      // 22; at 1/60 s it closes at 43.
      t.update(dt);
      if (state == "close_requested") {
        state = "closing";
        t.script([&]() -> Co<void> {
          t.tween(0.3, &left, 240, "in-quad");
          co_await platform::wait(0.7);
          state = "closed";
          closed_at = updates;
        });
      }
    };
    while (state != "closed" && updates < 200) update();
    EXPECT_EQ(left, 240);
    EXPECT_EQ(closed_at, 1 + static_cast<int>(std::lround(0.7 / dt))) << dt;
  }
}

TEST(Script, WaitOutsideAScriptReturnsAtOnce) {
  test_log::ExpectErrors expected({"timer.ERROR"}, false);
  Co<void> lone = platform::wait(1);
  EXPECT_FALSE(lone.resume());
  EXPECT_TRUE(logged("outside a timer script"));
}

TEST(Timer, DefaultTimerIsOneSharedInstance) {
  EXPECT_EQ(&platform::default_timer(), &platform::default_timer());
  int n = 0;
  platform::default_timer().after(0, [&] { ++n; });
  // A zero delay is due even when no time passes. The callback refers to a local and the timer
  // outlives the test, so it has to run before the test returns.
  platform::default_timer().update(0);
  EXPECT_EQ(n, 1);
}

}  // namespace
