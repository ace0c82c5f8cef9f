/*
 * Checks the zcore point and rectangle helpers against small values worked out by hand: making and
 * copying, snapping to whole numbers, containment and overlap, and the vector arithmetic in
 * zcore::V. Results are compared exactly where the arithmetic allows it, and within 1e-15 where pi
 * is involved.
 */
#include "lib/zcore/vector.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using zcore::Point;
using zcore::Rect;

TEST(Vector, MakingAndCopying) {
  EXPECT_EQ(zcore::v(), (Point{0, 0}));
  EXPECT_EQ(zcore::v(3), (Point{3, 0}));
  EXPECT_EQ(zcore::vv(2), (Point{2, 2}));
  EXPECT_EQ(zcore::r(), (Rect{{0, 0}, {0, 0}}));
  Point p{1, 2};
  Point c = zcore::vclone(p);
  c.x = 9;
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(c.x, 9);
  Rect q = zcore::r(1, 2, 3, 4);
  Rect qc = zcore::rclone(q);
  qc.size.y = 0;
  EXPECT_EQ(q.size.y, 4);
  EXPECT_EQ(qc, zcore::r(1, 2, 3, 0));
  EXPECT_TRUE(zcore::veq(p, Point{1, 2}));
  // Equality has no tolerance: a difference of 1e-7 in one coordinate is enough to make two points
  // unequal.
  EXPECT_FALSE(zcore::veq(p, Point{1, 2.0000001}));
}

TEST(Vector, SnappingSendsHalvesDown) {
  struct Case {
    double in, out;
  };
  // The expected values are those of ceil(x - 0.5): 2.5 gives 2, 2.6 gives 3, and -2.5 gives -3. A
  // rounding that sends halves away from zero would fail at 2.5 and 0.5.
  for (Case c : {Case{2.5, 2}, Case{2.6, 3}, Case{-2.5, -3}, Case{-0.4, 0}, Case{0.5, 0},
                 Case{1.49, 1}, Case{-1.5, -2}}) {
    EXPECT_EQ(zcore::snap(c.in), c.out) << c.in;
  }
  EXPECT_EQ(zcore::csnap(2.5, -2.5), std::make_pair(2.0, -3.0));
  EXPECT_EQ(zcore::vsnap({0.5, 1.49}), (Point{0, 1}));
  EXPECT_EQ(zcore::v2c({2.6, -0.4}), std::make_pair(3.0, 0.0));
}

TEST(Vector, InsideAndOverlap) {
  const Rect box = zcore::r(0, 0, 10, 20);
  struct Case {
    Point p;
    bool inside;
  };
  // Both the near and the far edges belong to the box, so {10, 20} is inside while 20.01 is not.
  for (Case c : {Case{{0, 0}, true}, Case{{10, 20}, true}, Case{{10, 5}, true}, Case{{5, 0}, true},
                 Case{{5, 10}, true}, Case{{-0.01, 5}, false}, Case{{5, 20.01}, false}}) {
    EXPECT_EQ(zcore::is_inside(c.p, box), c.inside) << c.p.x << "," << c.p.y;
  }
  // A negative size holds no point, not even its position.
  for (Point p : {Point{0, 0}, Point{-5, -5}, Point{-10, 0}}) {
    EXPECT_FALSE(zcore::is_inside(p, zcore::r(0, 0, -10, -10)));
  }

  struct Pair {
    Rect a, b;
    bool overlap;
  };
  for (const Pair& c : {
           Pair{box, zcore::r(10, 20, 5, 5), true},  // corner only
           Pair{box, zcore::r(10, 0, 5, 5), true},   // edge only
           Pair{box, zcore::r(10.5, 0, 5, 5), false},
           Pair{box, zcore::r(3, 3, 0, 0), true},  // zero size inside
           Pair{box, zcore::r(0, 21, 10, 5), false},
           Pair{zcore::r(0, 0, 100, 100), zcore::r(10, 10, 5, 5), true},
       }) {
    // Touching counts as overlap, while a gap of 0.5 does not. Both orders are tried because the
    // answer must not depend on which rectangle comes first.
    EXPECT_EQ(zcore::overlap(c.a, c.b), c.overlap);
    EXPECT_EQ(zcore::overlap(c.b, c.a), c.overlap);
  }
}

TEST(Vector, Arithmetic) {
  namespace V = zcore::V;
  EXPECT_EQ(V::add(1, 2, 3, 4), (Point{4, 6}));
  EXPECT_EQ(V::sub(1, 2, 3, 4), (Point{-2, -2}));
  EXPECT_EQ(V::mul(2, 3, 4), (Point{6, 8}));
  EXPECT_EQ(V::len(3, 4), 5);
  EXPECT_EQ(V::dist(1, 1, 4, 5), 5);
  EXPECT_EQ(V::dist2(1, 1, 4, 5), 25);
  // A zero vector has no direction; it must come back as zero, not as the NaN that dividing by its
  // length would give.
  EXPECT_EQ(V::normalize(0, 0), (Point{0, 0}));
  EXPECT_EQ(V::normalize(0, -3), (Point{0, -1}));
  // The angle comes first, in radians. A quarter turn takes (1, 0) to (0, 1), but pi / 2 is
  // rounded in a double, hence the tolerance.
  Point r = V::rotate(std::numbers::pi / 2, 1, 0);
  EXPECT_NEAR(r.x, 0, 1e-15);
  EXPECT_NEAR(r.y, 1, 1e-15);
  EXPECT_NEAR(V::angle(0, 1), std::numbers::pi / 2, 1e-15);
  // The limit comes first. (6, 8) has length 10, so a limit of 5 halves it to (3, 4), and a limit
  // of 50 leaves it alone.
  EXPECT_EQ(V::trim(5, 6, 8), (Point{3, 4}));
  EXPECT_EQ(V::trim(50, 6, 8), (Point{6, 8}));
  EXPECT_EQ(V::trim(5, 0, 0), (Point{0, 0}));
  EXPECT_EQ(V::perpendicular(1, 2), (Point{-2, 1}));
  EXPECT_EQ(V::cross(1, 0, 0, 1), 1);
  EXPECT_EQ(V::lerp(0, 0, 10, 20, 0.25), (Point{2.5, 5}));
  EXPECT_EQ(Point(1, 2) + Point(3, 4) * 2, (Point{7, 10}));
}

}  // namespace
