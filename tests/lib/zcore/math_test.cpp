#include "lib/zcore/math.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "lib/zcore/random.h"

namespace {

TEST(Math, AnglesAndUnrolling) {
  struct Case {
    const char* what;
    double got, want;
  };
  const double pi = km::pi;
  for (Case c : {
           Case{"unroll(-pi/2)", km::unroll(-pi / 2), 3 * pi / 2},
           Case{"unroll(2pi)", km::unroll(km::twopi), 0},
           Case{"signed_unroll(-pi/2)", km::signed_unroll(-pi / 2), -pi / 2},
           Case{"signed_unroll(-5pi/2)", km::signed_unroll(-5 * pi / 2), -pi / 2},
           Case{"unroll_deg(-1)", km::unroll_deg(-1), 359},
           Case{"unroll_deg(725)", km::unroll_deg(725), 5},
           Case{"signed_unroll_deg(-370)", km::signed_unroll_deg(-370), -10},
           Case{"short_angle(0, 3pi/2)", km::short_angle(0, 3 * pi / 2), -pi / 2},
           Case{"short_angle(0, pi)", km::short_angle(0, pi), pi},
           Case{"short_angle(0.1, 0.1)", km::short_angle(0.1, 0.1), 0},
           Case{"short_angle(pi, -pi)", km::short_angle(pi, -pi), 0},
           Case{"short_angle_deg(350, 10)", km::short_angle_deg(350, 10), 20},
           Case{"short_angle_deg(10, 350)", km::short_angle_deg(10, 350), -20},
           Case{"short_angle_deg(0, 180)", km::short_angle_deg(0, 180), 180},
           Case{"deg2rad(180)", km::deg2rad(180), pi},
           Case{"rad2deg(pi/2)", km::rad2deg(pi / 2), 90},
       }) {
    EXPECT_NEAR(c.got, c.want, 1e-12) << c.what;
  }
  // A tiny negative difference must not come out as a full turn.
  EXPECT_EQ(km::short_angle(1e-17, 0), 0);
}

TEST(Math, ClampRoundSignAndIndexWrapping) {
  EXPECT_EQ(km::clamp(10, 0, 15), 10);
  EXPECT_EQ(km::clamp(10, 0, -5), 0);
  EXPECT_EQ(km::clamp(0, 10, 2.5), 2.5);
  EXPECT_EQ(km::clamp_signed(10, 0, 5), 10);  // bounds used in the order given
  EXPECT_EQ(km::clamp_signed(0, 10, 11.0), 10);

  EXPECT_EQ(km::zmod(0, 4), 4);
  EXPECT_EQ(km::zmod(5, 4), 1);
  EXPECT_EQ(km::zmod(-1, 4), 3);
  EXPECT_EQ(km::zmod(0, std::size_t{4}), 4);  // mixed signedness stays signed
  EXPECT_EQ(km::zmod(0.0, 4.0), 4.0);

  EXPECT_EQ(km::round(2.5), 3);
  EXPECT_EQ(km::round(-2.5), -2);
  EXPECT_EQ(km::round(-2.6), -3);
  EXPECT_EQ(km::sign(0), 1);
  EXPECT_EQ(km::sign(-0.1), -1);
}

TEST(Math, FlooredDivisionAndModulo) {
  struct Case {
    int a, b, div, mod;
  };
  for (Case c : {Case{7, 2, 3, 1}, Case{-7, 2, -4, 1}, Case{7, -2, -4, -1}, Case{-7, -2, 3, -1},
                 Case{-6, 3, -2, 0}, Case{5, 0, 0, 0}}) {
    EXPECT_EQ(km::floor_div(c.a, c.b), c.div) << c.a << "/" << c.b;
    EXPECT_EQ(km::mod(c.a, c.b), c.mod) << c.a << "%" << c.b;
  }
  EXPECT_EQ(km::mod(-1.0, 360.0), 359);
  EXPECT_EQ(km::mod(5.5, -2.0), -0.5);
  EXPECT_EQ(km::floor_div(-7.0, 2.0), -4);
}

TEST(Math, RandSignFollowsTheSharedGenerator) {
  zcore::random_seed(7);
  int negatives = 0;
  for (int i = 0; i < 1000; ++i) negatives += km::rand_sign() < 0;
  EXPECT_GT(negatives, 400);
  EXPECT_LT(negatives, 600);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(km::rand_sign(0), 1);  // -1 comes with probability p
    EXPECT_EQ(km::rand_sign(1), -1);
  }
}

}  // namespace
