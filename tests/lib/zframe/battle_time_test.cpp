// The battle-time comparisons against the clock the simulation keeps (tick x tick length): a
// duration lasts the same number of ticks whichever tick it starts on.
#include "lib/zframe/battle_time.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>

namespace {

// The battle clock at a tick, as the simulation computes it.
double clock_at(long tick, double tick_length) {
  return static_cast<double>(tick) * tick_length;
}

// The ticks from `start` until the span since it passes the test.
int ticks_until(long start, double tick_length, const std::function<bool(double)>& pass) {
  const double from = clock_at(start, tick_length);
  for (int k = 0;; ++k) {
    if (pass(clock_at(start + k, tick_length) - from)) return k;
  }
}

struct Duration {
  const char* what;
  double seconds;
};
// The content's own durations: the archer's cooldown, an arrow's flight (22 frames), the
// common short wait and the bomb's wait.
const Duration DURATIONS[] = {
    {"archer cooldown", 0.8}, {"arrow flight", 22.0 / 30}, {"wait", 0.1}, {"bomb wait", 0.3}};

struct Starts {
  long first, last, step;
};

class BattleTimeTest : public ::testing::TestWithParam<double> {
 protected:
  double tick() const { return GetParam(); }
  // Every tick over the first hour, then a sample of ticks around 10 and 100 hours.
  std::vector<Starts> starts() const {
    const long hour = std::lround(3600 / tick());
    return {
        {0, hour, 1}, {10 * hour - 5000, 10 * hour + 5000, 1}, {100 * hour, 100 * hour + 997, 1}};
  }
};

TEST_P(BattleTimeTest, ADurationReachesAndExceedsOnTheSameTicksWheneverItStarts) {
  for (const Duration& d : DURATIONS) {
    const int whole = static_cast<int>(std::lround(d.seconds / tick()));
    for (const Starts& s : starts()) {
      for (long start = s.first; start <= s.last; start += s.step) {
        const int reached = ticks_until(
            start, tick(), [&](double e) { return zframe::time_reached(e, d.seconds); });
        const int exceeded = ticks_until(
            start, tick(), [&](double e) { return zframe::time_exceeded(e, d.seconds); });
        ASSERT_EQ(reached, whole) << d.what << " from tick " << start << " at 1/"
                                  << std::lround(1 / tick());
        ASSERT_EQ(exceeded, whole + 1) << d.what << " from tick " << start;
      }
    }
  }
}

// Why the comparisons exist: the plain operators on the clock's differences disagree from one
// start to another for these same durations.
TEST_P(BattleTimeTest, ThePlainOperatorsDriftWithTheStartTick) {
  for (const Duration& d : DURATIONS) {
    std::set<int> reached, exceeded;
    for (long start = 0; start <= std::lround(60 / tick()); ++start) {
      reached.insert(ticks_until(start, tick(), [&](double e) { return e >= d.seconds; }));
      exceeded.insert(ticks_until(start, tick(), [&](double e) { return e > d.seconds; }));
    }
    EXPECT_GT(reached.size() + exceeded.size(), 2u) << d.what;
  }
}

TEST(BattleTime, EdgesOfTheComparisons) {
  struct Case {
    double elapsed, duration;
    bool reached, exceeded;
  };
  const Case cases[] = {
      {0, 0, true, false},              // a wait of nothing is over at once
      {0, -1, true, true},              // and so is one of less than nothing
      {0.8 - 1e-12, 0.8, true, false},  // the clock's rounding below the mark
      {0.8 + 1e-12, 0.8, true, false},  // and above it
      {0.8 - 1.0 / 60, 0.8, false, false},
      {0.8 + 1.0 / 60, 0.8, true, true},
      {1e-4, 0, true, true},  // far below a tick, but far above the rounding
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zframe::time_reached(c.elapsed, c.duration), c.reached)
        << c.elapsed << " against " << c.duration;
    EXPECT_EQ(zframe::time_exceeded(c.elapsed, c.duration), c.exceeded)
        << c.elapsed << " against " << c.duration;
  }
}

TEST(BattleTime, ThePhaseIsOneOnceTheDurationIsReached) {
  EXPECT_EQ(zframe::time_phase(0, 2), 0);
  EXPECT_EQ(zframe::time_phase(0.5, 2), 0.25);
  EXPECT_EQ(zframe::time_phase(2 - 1e-12, 2), 1);
  EXPECT_EQ(zframe::time_phase(5, 2), 1);
  EXPECT_EQ(zframe::time_phase(-1, 2), 0);
  EXPECT_EQ(zframe::time_phase(0, 0), 1);
  // 24 ticks of 1/30 s from tick 7 come out just short of 0.8 s.
  const double span = clock_at(31, 1.0 / 30) - clock_at(7, 1.0 / 30);
  EXPECT_LT(span / 0.8, 1);
  EXPECT_EQ(zframe::time_phase(span, 0.8), 1);
}

INSTANTIATE_TEST_SUITE_P(BothTicks, BattleTimeTest, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
