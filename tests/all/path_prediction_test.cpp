// Prediction, random positions and the curve form of paths.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "all/grid_db.h"
#include "all/path_db.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/random.h"
#include "tests/all/level_test_support.h"
#include "tests/all/path_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using zcore::Point;
using zcore::Value;

using path_test::FIELD;
using path_test::point;
using path_test::straight_path;

class PathPredictionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid_db.init();
    path_db.init();
    // Path 1: 200 nodes at y 300 from x -300, 7 apart (on the field from node 44 to 190).
    Value list = Value::list(
        {straight_path({-300, 300}, {7, 0}, 200), straight_path({-300, 600}, {7, 0}, 200)});
    ASSERT_TRUE(path_db.load_value(Value::map({{"paths", list}}), FIELD, "test"));
  }
  void TearDown() override {
    path_db.init();
    grid_db.init();
  }
};

TEST_F(PathPredictionTest, NodeAdvance) {
  struct Case {
    const char* what;
    int ni;
    Point speed;
    double flight;
    int advance;
  };
  const Case cases[] = {
      {"no flight time", 50, {30, 0}, 0, 0},
      {"one second", 50, {30, 0}, 1, 5},     // ceil(30 / 6)
      {"speed length", 50, {18, 24}, 1, 5},  // |(18, 24)| = 30
      {"rounds up", 50, {31, 0}, 1, 6},
      {"standing", 50, {0, 0}, 2, 0},
      {"three before the end", 197, {60, 0}, 3, 3},
      {"at the end", 200, {60, 0}, 3, 0},
      {"past the end", 205, {60, 0}, 3, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(path_db.predict_enemy_node_advance(1, c.ni, c.speed, c.flight), c.advance) << c.what;
  }
  EXPECT_DOUBLE_EQ(PathDb::predict_enemy_time(30, 10), 2);
  const Point p = path_db.predict_enemy_pos(1, 2, 50, {30, 0}, 1);
  EXPECT_DOUBLE_EQ(p.x, path_db.node_pos(1, 2, 55).x);
  EXPECT_DOUBLE_EQ(p.y, 321);
  // Clamped into the sub-path.
  EXPECT_DOUBLE_EQ(path_db.predict_enemy_pos(1, 1, 199, {600, 0}, 5).x,
                   path_db.node_pos(1, 1, 200).x);
}

TEST_F(PathPredictionTest, RandomPositionsKeepTheirMargins) {
  zcore::random_seed(7);
  std::set<int> seen_paths;
  for (int k = 0; k < 300; ++k) {
    auto r = path_db.get_random_position(std::make_pair(10, 10));
    if (!r) continue;  // five rejected tries
    seen_paths.insert(r->pi);
    EXPECT_TRUE(path_db.is_node_valid(r->pi, r->ni - 10));
    EXPECT_TRUE(path_db.is_node_valid(r->pi, r->ni + 10));
    EXPECT_GE(r->spi, 1);
    EXPECT_LE(r->spi, 3);
    const Point n = path_db.node_pos(r->pi, r->spi, r->ni);
    EXPECT_DOUBLE_EQ(r->pos.x, n.x);
    EXPECT_DOUBLE_EQ(r->pos.y, n.y);
  }
  EXPECT_EQ(seen_paths, (std::set<int>{1, 2}));
  // Measured from the defend point: without one there is no answer.
  EXPECT_FALSE(path_db.get_random_position(std::make_pair(10, 10), std::nullopt, NF_ALL, true));
  path_db.set_defend_point_node(1, 120);
  path_db.set_defend_point_node(2, 120);
  for (int k = 0; k < 100; ++k) {
    auto r = path_db.get_random_position(std::make_pair(0, 20), std::nullopt, NF_ALL, true);
    if (r) {
      EXPECT_LE(r->ni + 20, 120);
    }
  }
  // No active path: nothing.
  path_db.deactivate_path(1);
  path_db.deactivate_path(2);
  EXPECT_FALSE(path_db.get_random_position());
}

TEST_F(PathPredictionTest, RandomPositionsOnTerrain) {
  grid_db.init_grid(88, 48, -192, 0);
  for (int i = 1; i <= 88; ++i) {
    for (int j = 1; j <= 48; ++j) grid_db.set_cell(i, j, j > 30 ? TERRAIN_WATER : TERRAIN_LAND);
  }
  zcore::random_seed(3);
  int found = 0;
  for (int k = 0; k < 100; ++k) {
    auto r = path_db.get_random_position(std::nullopt, TERRAIN_LAND);
    if (!r) continue;
    ++found;
    EXPECT_EQ(r->pi, 1);  // path 2 runs over water
  }
  EXPECT_GT(found, 0);
}

TEST_F(PathPredictionTest, AllValidPositionsInARing) {
  test_log::FixtureGap gap({"grid_db.ERROR"});
  // Node 100 of path 1 is at x 393; nodes 7 apart.
  const Point c = path_db.node_pos(1, 1, 100);
  auto ring = path_db.get_all_valid_pos(c.x, c.y, 14, 35);
  // Distances 21 and 28 on each side qualify; 14 and 35 are excluded (strict bounds).
  ASSERT_EQ(ring.size(), 4u);
  std::set<double> xs;
  for (const Point& p : ring) xs.insert(p.x);
  EXPECT_EQ(xs, (std::set<double>{c.x - 28, c.x - 21, c.x + 21, c.x + 28}));
  // A filter and the validity of nodes narrow it.
  auto right = path_db.get_all_valid_pos(c.x, c.y, 14, 35, TERRAIN_ALL_MASK,
                                         [&](double x, double) { return x > c.x; });
  EXPECT_EQ(right.size(), 2u);
  path_db.add_invalid_range(1, 103, 104, NF_RALLY);
  EXPECT_EQ(path_db.get_all_valid_pos(c.x, c.y, 14, 35, TERRAIN_ALL_MASK, {}, NF_RALLY).size(), 2u);
}

// A straight segment with evenly spaced control points, as the curve sampler sees it.
PathDb::PathCurve straight_curve(Point a, Point b, double w1, double w2) {
  PathDb::PathCurve c;
  for (int k = 0; k <= 3; ++k) {
    c.nodes.push_back(Point{a.x + (b.x - a.x) * k / 3, a.y + (b.y - a.y) * k / 3});
  }
  c.widths = {w1, w2};
  return c;
}

TEST(CurveSampling, StraightSegment) {
  path_db.init();
  path_db.path_curves.push_back(straight_curve({0, 100}, {300, 100}, 40, 60));
  // No segments built yet: nothing at all.
  EXPECT_FALSE(path_db.generate_paths().has_value());
  ASSERT_TRUE(path_db.path_curves[0].build_beziers());
  auto paths = path_db.generate_paths();
  ASSERT_TRUE(paths.has_value());
  ASSERT_EQ(paths->size(), 1u);
  const auto& centre = (*paths)[0][0];
  const auto& left = (*paths)[0][1];
  const auto& right = (*paths)[0][2];
  ASSERT_GT(centre.size(), 30u);
  ASSERT_EQ(left.size(), centre.size());
  ASSERT_EQ(right.size(), centre.size());
  EXPECT_GE(centre.front().x, 7);  // the start anchor itself is never emitted
  for (size_t k = 1; k < centre.size(); ++k) {
    EXPECT_GE(centre[k].x - centre[k - 1].x, 6) << k;  // >= 7 before rounding
    EXPECT_LE(centre[k].x - centre[k - 1].x, 8) << k;
  }
  EXPECT_LT(centre.back().x, 300);  // no point at t = 1
  for (size_t k = 0; k < centre.size(); ++k) {
    EXPECT_EQ(centre[k].y, 100);
    // Side 2 on the left of the walking direction (walking right: up), at half the width,
    // which grows from 40 to 60 along the segment.
    const double half = (left[k].y - right[k].y) / 2;
    EXPECT_NEAR(left[k].y - 100, half, 1);
    EXPECT_GE(half, 20 - 0.5);
    EXPECT_LE(half, 30 + 0.5);
    EXPECT_EQ(left[k].x, centre[k].x);
  }
  EXPECT_NEAR((left.back().y - right.back().y) / 2, 30, 1);
  // The flat control list.
  EXPECT_EQ(path_db.nodes_as_list(1), (std::vector<double>{0, 100, 100, 100, 200, 100, 300, 100}));
  EXPECT_TRUE(path_db.nodes_as_list(2).empty());
  path_db.init();
}

TEST(CurveSampling, SpacingCarriesOverSegments) {
  path_db.init();
  PathDb::PathCurve c = straight_curve({0, 0}, {100, 0}, 42, 42);
  const PathDb::PathCurve second = straight_curve({100, 0}, {100, 100}, 42, 42);
  c.nodes.insert(c.nodes.end(), second.nodes.begin() + 1, second.nodes.end());
  c.widths = {42, 42, 42};
  ASSERT_TRUE(c.build_beziers());
  ASSERT_EQ(c.beziers.size(), 2u);
  path_db.path_curves.push_back(c);
  path_db.path_curves.push_back(straight_curve({0, 500}, {300, 500}, 42, 42));
  path_db.path_curves[1].build_beziers();
  auto only_second = path_db.generate_paths(2);
  ASSERT_TRUE(only_second.has_value());
  ASSERT_EQ(only_second->size(), 1u);
  EXPECT_EQ((*only_second)[0][0].front().y, 500);
  auto all = path_db.generate_paths();
  ASSERT_EQ(all->size(), 2u);
  const auto& centre = (*all)[0][0];
  for (size_t k = 1; k < centre.size(); ++k) {
    EXPECT_GE(std::hypot(centre[k].x - centre[k - 1].x, centre[k].y - centre[k - 1].y), 6) << k;
  }
  // The turn: the walk goes on up the second segment, side 2 now on the left (toward -x).
  EXPECT_EQ(centre.back().x, 100);
  EXPECT_LT((*all)[0][1].back().x, 100);
  path_db.init();
}

// Saving from curves whose segments were never built used to write a paths file without
// its paths; now the segments are built from the control nodes, and curves that cannot give
// every path its nodes write nothing.
TEST(CurveSampling, SavingNeverDropsThePaths) {
  test_log::FixtureGap gap({"path_db.ERROR"});
  LevelDirs dirs;
  path_db.init();
  path_db.path_curves.push_back(straight_curve({-100, 300}, {1100, 300}, 42, 42));
  path_db.path_connections[1] = 1;
  if constexpr (!DEBUG) {
    EXPECT_FALSE(path_db.save_curves("c1"));  // the development tools' only
    return;
  }
  ASSERT_TRUE(path_db.save_curves("c1"));
  const std::string text = dirs.read_level("c1_paths");
  EXPECT_EQ(text.rfind("return {", 0), 0u);
  EXPECT_NE(text.find("paths={{{"), std::string::npos);
  EXPECT_NE(text.find("curves={{nodes={{x=-100,y=300}"), std::string::npos);
  EXPECT_NE(text.find("active={true}"), std::string::npos);
  EXPECT_EQ(text.find("beziers"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);

  // A curve of five control nodes is no chain of segments: nothing is written, and the
  // file already there stays as it was.
  path_db.path_curves.push_back(PathDb::PathCurve{});
  path_db.path_curves.back().nodes = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}};
  EXPECT_FALSE(path_db.save_curves("c1"));
  EXPECT_EQ(dirs.read_level("c1_paths"), text);
  // Nor does a curve too short to give a single node.
  path_db.path_curves.back() = straight_curve({0, 0}, {5, 0}, 42, 42);
  EXPECT_FALSE(path_db.save_curves("c2"));
  EXPECT_FALSE(dirs.exists("c2_paths"));
  path_db.init();
}

}  // namespace
