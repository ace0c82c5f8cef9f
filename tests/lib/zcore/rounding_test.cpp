#include "lib/zcore/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The quick roundings give what std::floor and std::ceil give, bit for bit: the sign of a zero,
// halves either side of it, values beside integers, the largest magnitudes below 2^52 and past
// it, infinities and not-a-number.
TEST(Rounding, QuickFloorAndCeilAreTheLibrarys) {
  const double inf = std::numeric_limits<double>::infinity();
  const double cases[] = {0.0,
                          -0.0,
                          0.5,
                          -0.5,
                          1.0,
                          -1.0,
                          1.5,
                          -1.5,
                          std::nextafter(2.0, 0.0),
                          std::nextafter(-2.0, 0.0),
                          1e-300,
                          -1e-300,
                          123456.789,
                          -123456.789,
                          4503599627370495.5,
                          -4503599627370495.5,
                          4503599627370496.0,
                          9007199254740993.0,
                          -1e300,
                          inf,
                          -inf};
  for (double x : cases) {
    const double f = zcore::quick_floor(x), c = zcore::quick_ceil(x);
    EXPECT_EQ(f, std::floor(x)) << x;
    EXPECT_EQ(std::signbit(f), std::signbit(std::floor(x))) << x;
    EXPECT_EQ(c, std::ceil(x)) << x;
    EXPECT_EQ(std::signbit(c), std::signbit(std::ceil(x))) << x;
  }
  EXPECT_TRUE(std::isnan(zcore::quick_floor(std::nan(""))));
  EXPECT_TRUE(std::isnan(zcore::quick_ceil(std::nan(""))));
}

}  // namespace
