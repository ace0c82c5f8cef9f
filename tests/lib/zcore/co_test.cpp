/*
 * Drives chains of nested zcore::Co coroutines through their root and checks what the root
 * reports. Each resume of the root continues the innermost suspended routine until the next yield;
 * a routine that returns hands its value to the one awaiting it. Pointers to counters and to a
 * clock owned by the test let it see, from outside, which frames are alive and how far they got.
 */
#include "lib/zcore/co.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

using zcore::Co;
using zcore::yield;

// Counts live frames, so destruction in the middle of a wait is visible.
struct Alive {
  int* n;
  explicit Alive(int* c) : n(c) { ++*n; }
  ~Alive() { --*n; }
};

Co<int> y_level4(int* alive, int* steps) {
  Alive a(alive);
  for (int i = 0; i < 3; ++i) {
    ++*steps;
    co_await yield();
  }
  co_return 4;
}

Co<int> y_level3(int* alive, int* steps) {
  Alive a(alive);
  int r = co_await y_level4(alive, steps);
  co_return r + 30;
}

// Level 4 gives 4, level 3 makes it 34, and this routine turns it into "34" only after a yield of
// its own, so levels 3 and 4 are already gone while it waits.
Co<std::string> y_level2(int* alive, int* steps) {
  Alive a(alive);
  int r = co_await y_level3(alive, steps);
  co_await yield();
  co_return std::to_string(r);
}

Co<void> level1(int* alive, int* steps, std::string* out) {
  Alive a(alive);
  std::string s = co_await y_level2(alive, steps);
  *out = s;
}

TEST(Co, FourDeepChainYieldsOncePerResumeAndPassesResultsUp) {
  int alive = 0, steps = 0;
  std::string out;
  Co<void> root = level1(&alive, &steps, &out);
  EXPECT_EQ(alive, 0) << "a Co starts lazily";
  int resumes = 0;
  while (root.resume()) {
    ++resumes;
    // Levels 3 and 4 have ended by the time level 2 yields.
    EXPECT_EQ(alive, resumes <= 3 ? 4 : 2);
    EXPECT_EQ(steps, resumes <= 3 ? resumes : 3);
  }
  EXPECT_EQ(resumes, 4);  // three yields in level 4, one in level 2
  EXPECT_EQ(out, "34");
  EXPECT_EQ(alive, 0);
  EXPECT_TRUE(root.done());
}

TEST(Co, TraceNamesTheSuspendedRoutinesOutermostFirst) {
  int alive = 0, steps = 0;
  std::string out;
  Co<void> root = level1(&alive, &steps, &out);
  root.resume();
  auto t = root.trace();
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[0], "level1");
  EXPECT_EQ(t[3], "y_level4");
}

// With from 1 and span 2, a clock of 2.9 is still before the end (1.9 < 2) and 3 is not (2 < 2 is
// false).
bool before(double now, double from, double span) {
  return now - from < span;
}

// Waits on a clock in a nested routine, then yields once plainly.
Co<void> y_sleeps(const double* clock, double from, double span) {
  // The clock is tested again after every resume, so an early resume only waits once more. The
  // Wake carries the same function and arguments as the loop, which keeps the two answers equal.
  while (before(*clock, from, span))
    co_await zcore::yield_while({zcore::Wake{&before, clock, from, span}});
}
Co<void> sleeper(const double* clock) {
  co_await y_sleeps(clock, 1, 2);
  co_await yield();
}

TEST(Co, ANestedTimeWaitTellsTheRootItsWakeUntilTheNextResume) {
  double clock = 1;
  Co<void> root = sleeper(&clock);
  EXPECT_FALSE(root.wake()) << "nothing before the first resume";
  ASSERT_TRUE(root.resume());
  zcore::Wake w = root.wake();
  ASSERT_TRUE(w);
  EXPECT_TRUE(w.still_pending());
  clock = 2.9;
  EXPECT_TRUE(root.wake().still_pending());
  clock = 3;
  EXPECT_FALSE(root.wake().still_pending()) << "the wait's own comparison lets it go on";
  // The next resume leaves the wait and yields plainly: the wake is gone.
  ASSERT_TRUE(root.resume());
  EXPECT_FALSE(root.wake());
  EXPECT_FALSE(root.resume());
  EXPECT_FALSE(root.wake()) << "nothing once the chain ended";
}

TEST(Co, DestroyedInTheMiddleOfAWaitFreesTheWholeChain) {
  int alive = 0, steps = 0;
  std::string out;
  {
    // The inner scope destroys the root while the counters it points to still exist.
    Co<void> root = level1(&alive, &steps, &out);
    root.resume();
    root.resume();
    EXPECT_EQ(alive, 4);
  }
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(out, "");
}

Co<void> y_fails(int* alive) {
  Alive a(alive);
  co_await yield();
  throw std::runtime_error("boom");
}

Co<void> outer_fails(int* alive) {
  Alive a(alive);
  co_await y_fails(alive);
}

TEST(Co, AnErrorReachesTheResumerWithTheChainThatRan) {
  int alive = 0;
  Co<void> root = outer_fails(&alive);
  // The first resume stops at the yield in y_fails; the second one runs into the throw.
  EXPECT_TRUE(root.resume());
  EXPECT_THROW(root.resume(), std::runtime_error);
  EXPECT_TRUE(root.done());
  EXPECT_EQ(alive, 0);
  auto t = root.trace();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "outer_fails");
  EXPECT_EQ(t[1], "y_fails");
}

}  // namespace
