/*
 * Draws from the zcore generator after fixed seeds and checks two things: each form of random
 * stays inside its bounds, and reseeding with the same number repeats the whole sequence.
 */
#include "lib/zcore/random.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(Random, RangesHold) {
  zcore::random_seed(1);
  // Sets drop repeats, so their sizes count the different results: 1 to 6 makes six, -2 to 2 makes
  // five.
  std::set<int> dice, span;
  for (int i = 0; i < 2000; ++i) {
    double r = zcore::random();
    ASSERT_GE(r, 0.0);
    ASSERT_LT(r, 1.0);
    int d = zcore::random(6);
    ASSERT_GE(d, 1);
    ASSERT_LE(d, 6);
    dice.insert(d);
    int s = zcore::random(-2, 2);
    ASSERT_GE(s, -2);
    ASSERT_LE(s, 2);
    span.insert(s);
  }
  EXPECT_EQ(dice.size(), 6u);  // every face comes up
  EXPECT_EQ(span.size(), 5u);
  EXPECT_EQ(zcore::random(1), 1);
  EXPECT_EQ(zcore::random(5, 5), 5);
  EXPECT_EQ(zcore::random(7, 3), 7);  // lo > hi gives lo
  for (int i = 0; i < 100; ++i) {
    int big = zcore::random(-2147483647, 2147483647);
    (void)big;  // the full range must not overflow
  }
}

TEST(Random, SeedReplays) {
  auto draw = [] {
    std::vector<double> out;
    // Odd steps take the fraction form and even steps the ranged one, so a single seed must fix
    // both.
    for (int i = 0; i < 20; ++i) out.push_back(i % 2 ? zcore::random() : zcore::random(1, 1000));
    return out;
  };
  zcore::random_seed(424242);
  std::vector<double> a = draw();
  zcore::random_seed(424242);
  EXPECT_EQ(draw(), a);
  zcore::random_seed(424243);
  EXPECT_NE(draw(), a);
}

}  // namespace
