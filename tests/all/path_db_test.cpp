#include "all/path_db.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "all/grid_db.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "tests/all/level_test_support.h"
#include "tests/all/path_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using zcore::Point;
using zcore::Value;

using path_test::FIELD;
using path_test::paths_record;
using path_test::point;
using path_test::straight_path;

struct Nav {
  int dir = 1;
  int pi = 1;
  int spi = 1;
  int ni = 1;
  std::vector<int> prev_pis;
};

class PathDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid_db.init();
    path_db.init();
  }
  void TearDown() override {
    path_db.init();
    grid_db.init();
  }
};

TEST_F(PathDbTest, NodeValidity) {
  // 100 nodes from x -300 to 1086 at y 300: nodes 23..95 lie on the field.
  ASSERT_TRUE(
      path_db.load_value(paths_record({straight_path({-300, 300}, {14, 0}, 100)}), FIELD, "test"));
  const int n = path_db.node_count(1);
  ASSERT_EQ(n, 100);
  EXPECT_EQ(path_db.get_visible_start_node(1), 23 + 1);  // from the side: one node margin
  EXPECT_EQ(path_db.get_start_node(1), 23 - 10);
  EXPECT_EQ(path_db.get_visible_end_node(1), 96 - 1);  // the first node outside, less one
  EXPECT_EQ(path_db.get_end_node(1), 100);

  struct Case {
    int ni;
    uint32_t flags;
    bool valid;
  };
  const Case plain[] = {{0, NF_ALL, false},  {101, NF_ALL, false}, {23, NF_ALL, false},
                        {24, NF_ALL, true},  {95, NF_ALL, true},   {96, NF_ALL, false},
                        {50, NF_RALLY, true}};
  for (const Case& c : plain) EXPECT_EQ(path_db.is_node_valid(1, c.ni, c.flags), c.valid) << c.ni;

  // A range with only NF_NO_EXIT forbids that use alone.
  path_db.add_invalid_range(1, 40, 45, NF_NO_EXIT);
  const Case no_exit[] = {{40, NF_ALL, true},
                          {45, NF_NO_EXIT, false},
                          {46, NF_NO_EXIT, true},
                          {42, NF_RALLY, true},
                          {42, NF_NO_EXIT | NF_RALLY, true}};
  for (const Case& c : no_exit) {
    EXPECT_EQ(path_db.is_node_valid(1, c.ni, c.flags), c.valid) << c.ni << " " << c.flags;
  }
  // A range of every use forbids every query.
  path_db.add_invalid_range(1, 60, 61);
  EXPECT_FALSE(path_db.is_node_valid(1, 60, NF_RALLY));
  EXPECT_FALSE(path_db.is_node_valid(1, 61, NF_ALL));

  // Two ranges with the same bounds: removing one (the newest, whatever its flags) leaves
  // the other in force.
  path_db.add_invalid_range(1, 60, 61, NF_POWER_1);
  path_db.remove_invalid_range(1, 60, 61);
  EXPECT_FALSE(path_db.is_node_valid(1, 60, NF_POWER_1));
  EXPECT_FALSE(path_db.is_node_valid(1, 60, NF_RALLY));
  path_db.remove_invalid_range(1, 60, 61);
  EXPECT_TRUE(path_db.is_node_valid(1, 60, NF_POWER_1));

  // A range from the path index alone covers 1 to the end node for every use.
  path_db.add_invalid_range(1);
  EXPECT_TRUE(path_db.get_valid_nodes(1).empty());
  path_db.remove_invalid_range(1);
  // The NF_NO_EXIT range does not count for a query of every use.
  EXPECT_EQ(path_db.get_valid_nodes(1).size(), 95u - 24u + 1u);
  // An inactive path has no valid node.
  path_db.deactivate_path(1);
  EXPECT_FALSE(path_db.is_node_valid(1, 50));
  path_db.activate_path(1);
  EXPECT_TRUE(path_db.is_node_valid(1, 50));
}

TEST_F(PathDbTest, VisibleRanges) {
  struct Case {
    const char* what;
    Point start, step;
    int n;
    int start_node, visible_start, visible_end, end_node;
  };
  const Case cases[] = {
      // Entering from above: two nodes of margin after the first inside node (11).
      // It leaves through the bottom at node 66: one node of margin.
      {"from above", {500, 900}, {0, -14}, 100, 1, 13, 65, 76},
      // Entering from below: one node (first inside: 9); it ends inside.
      {"from below", {500, -100}, {0, 14}, 60, 1, 10, 60, 60},
      // Starting inside: start node 1 and visible start 1; leaving at the right side at node 39.
      {"inside", {500, 400}, {14, 0}, 60, 1, 1, 38, 49},
      // Leaving through the top: two nodes of margin before the first outside node (28).
      {"out at the top", {500, 400}, {0, 14}, 40, 1, 1, 26, 38},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(
        path_db.load_value(paths_record({straight_path(c.start, c.step, c.n)}), FIELD, c.what));
    EXPECT_EQ(path_db.get_start_node(1), c.start_node) << c.what;
    EXPECT_EQ(path_db.get_visible_start_node(1), c.visible_start) << c.what;
    EXPECT_EQ(path_db.get_visible_end_node(1), c.visible_end) << c.what;
    EXPECT_EQ(path_db.get_end_node(1), c.end_node) << c.what;
  }
  // Without a visible area the defaults stand: the whole path.
  ASSERT_TRUE(path_db.load_value(paths_record({straight_path({500, 900}, {0, -14}, 100)}),
                                 std::nullopt, "none"));
  EXPECT_EQ(path_db.get_visible_start_node(1), 1);
  EXPECT_EQ(path_db.get_visible_end_node(1), 100);
  EXPECT_EQ(path_db.path_width(1), 42);
  EXPECT_FALSE(path_db.get_defend_point_node(1).has_value());
}

TEST_F(PathDbTest, NearestNodes) {
  // Sub-path 1 and 2 each hold a node 10 from the origin; sub-path 1 also a second one.
  Value p = Value::list({Value::list({point(0, 10), point(-10, 0), point(50, 50)}),
                         Value::list({point(0, -10), point(60, 60), point(70, 70)}),
                         Value::list({point(100, 100), point(110, 110), point(120, 120)})});
  Value far = straight_path({300, 0}, {0, 7}, 10);
  ASSERT_TRUE(path_db.load_value(paths_record({far, p}), std::nullopt, "test"));
  auto both = path_db.nearest_nodes(0, 0, nullptr, {1, 2});
  ASSERT_EQ(both.size(), 2u);
  // Sorted by distance; within a path the node met first wins a tie.
  EXPECT_EQ(both[0].pi, 2);
  EXPECT_EQ(both[0].spi, 1);
  EXPECT_EQ(both[0].ni, 1);
  EXPECT_DOUBLE_EQ(both[0].dist, 10);
  EXPECT_EQ(both[1].pi, 1);
  auto reversed = path_db.nearest_nodes(0, 0, nullptr, {2, 1});
  EXPECT_EQ(reversed[0].spi, 2);
  const std::vector<int> only{1};
  auto one = path_db.nearest_nodes(0, 0, &only);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].pi, 1);
  // valid_only leaves out inactive paths.
  path_db.deactivate_path(2);
  auto valid = path_db.nearest_nodes(0, 0, nullptr, {1}, true);
  ASSERT_EQ(valid.size(), 1u);
  EXPECT_EQ(valid[0].pi, 1);
  EXPECT_TRUE(path_db.point_within_distance(0, 0, 10.5));
  EXPECT_FALSE(path_db.point_within_distance(0, 0, 10));
}

TEST_F(PathDbTest, ValidNodeNearby) {
  ASSERT_TRUE(
      path_db.load_value(paths_record({straight_path({-300, 300}, {7, 0}, 250)}), FIELD, "test"));
  EXPECT_TRUE(path_db.valid_node_nearby(500, 330));   // 30 from the centre line, width 42
  EXPECT_FALSE(path_db.valid_node_nearby(500, 350));  // 50
  EXPECT_TRUE(path_db.valid_node_nearby(500, 350, 1.5));
  path_db.set_path_width(1, 60);
  EXPECT_TRUE(path_db.valid_node_nearby(500, 350));
  // The nearest node forbidden for rally points: no rally point there.
  const int ni = path_db.nearest_nodes(500, 330)[0].ni;
  path_db.add_invalid_range(1, ni - 2, ni + 2, NF_RALLY);
  EXPECT_FALSE(path_db.valid_node_nearby(500, 330, 1, NF_RALLY));
  EXPECT_TRUE(path_db.valid_node_nearby(500, 330, 1, NF_POWER_1));
  // Off the field nothing is valid.
  EXPECT_FALSE(path_db.valid_node_nearby(-250, 300));
}

TEST_F(PathDbTest, WalkingOntoAConnectedPath) {
  // Path 1 runs right and ends at x 63; path 2 runs up past it.
  Value p1 = straight_path({0, 300}, {7, 0}, 10);
  Value p2 = straight_path({70, 230}, {0, 7}, 20);
  ASSERT_TRUE(
      path_db.load_value(paths_record({p1, p2}, Value::map({{1, 2}})), std::nullopt, "test"));
  Nav nav;
  nav.ni = 9;
  const double speed = 30, dt = 1.0 / 30;
  // Standing on node 10: it counts as reached, and there is nothing after it on path 1.
  auto s1 = path_db.next_entity_node(nav, path_db.node_pos(1, 1, 10), speed, dt);
  EXPECT_FALSE(s1.node.has_value());
  EXPECT_TRUE(s1.new_node);
  EXPECT_EQ(nav.ni, 10);
  // The next call follows the connection from the node of path 2 nearest to the walker (11),
  // plus one.
  auto s2 = path_db.next_entity_node(nav, path_db.node_pos(1, 1, 10), speed, dt);
  EXPECT_TRUE(s2.new_node);
  EXPECT_EQ(nav.pi, 2);
  EXPECT_EQ(nav.ni, 12);
  EXPECT_EQ(nav.prev_pis, (std::vector<int>{1}));
  ASSERT_TRUE(s2.node.has_value());
  EXPECT_DOUBLE_EQ(s2.node->y, path_db.node_pos(2, 1, 13).y);
  // Far from the next node nothing changes but the answer.
  auto s3 = path_db.next_entity_node(nav, Point{0, 0}, speed, dt);
  EXPECT_FALSE(s3.new_node);
  EXPECT_EQ(nav.ni, 12);
  // At the end of a path without connection the walker gets nothing, and stays just past
  // its end however often it asks.
  nav.ni = 20;
  for (int k = 0; k < 3; ++k) {
    auto s = path_db.next_entity_node(nav, path_db.node_pos(2, 1, 20), speed, dt);
    EXPECT_FALSE(s.node.has_value());
  }
  EXPECT_EQ(nav.ni, 21);
  // Walking backwards past node 1 never follows a connection.
  Nav back;
  back.dir = -1;
  back.ni = 1;
  EXPECT_FALSE(path_db.next_entity_node(back, path_db.node_pos(1, 1, 1), speed, dt).node);
  EXPECT_EQ(back.pi, 1);
}

TEST_F(PathDbTest, GoalDistancesAndConnections) {
  test_log::FixtureGap gap({"path_db.ERROR"});
  std::vector<Value> ps;
  for (int k = 0; k < 6; ++k) ps.push_back(straight_path({0, 50.0 * k}, {7, 0}, 200));
  Value list = Value::table();
  for (const Value& p : ps) list.push(p);
  // 1 goes on into 6; 2 names a path that does not exist; 3 and 4 loop.
  Value conn = Value::map({{1, 6}, {2, 9}, {3, 4}, {4, 3}});
  ASSERT_TRUE(path_db.load_value(Value::map({{"paths", list}, {"connections", conn}}), std::nullopt,
                                 "test"));
  EXPECT_EQ(path_db.get_next_pi(1), 6);
  EXPECT_FALSE(path_db.get_next_pi(2).has_value());
  EXPECT_EQ(path_db.get_connected_paths(1), (std::vector<int>{1, 6}));
  // The loop is cut where it closes.
  EXPECT_LE(path_db.get_connected_paths(3).size(), 2u);
  EXPECT_LE(path_db.get_connected_paths(4).size(), 2u);

  path_db.set_end_node(1, 180);
  path_db.set_end_node(6, 100);
  auto [n, last] = path_db.nodes_to_goal(1, 50);
  EXPECT_EQ(n, 230);
  EXPECT_EQ(last, 6);
  EXPECT_EQ(path_db.nodes_to_defend_point(1, 50), 230);
  path_db.set_defend_point_node(6, 90);
  EXPECT_EQ(path_db.nodes_to_defend_point(1, 50), 220);
  path_db.set_start_node(1, 12);
  EXPECT_EQ(path_db.nodes_from_start(1, 50), 38);
}

TEST_F(PathDbTest, TerrainUnderPaths) {
  grid_db.init_grid(88, 48, -192, 0);
  for (int i = 1; i <= 88; ++i) {
    for (int j = 1; j <= 48; ++j) grid_db.set_cell(i, j, TERRAIN_LAND);
  }
  grid_db.set_cell_type(300, 300, TERRAIN_WATER | TERRAIN_SHALLOW);
  ASSERT_TRUE(path_db.load_value(
      paths_record({straight_path({0, 300}, {7, 0}, 100), straight_path({0, 500}, {7, 0}, 100)}),
      std::nullopt, "test"));
  EXPECT_EQ(path_db.path_terrain_types(1), TERRAIN_LAND | TERRAIN_WATER);
  EXPECT_EQ(path_db.path_terrain_props(1), TERRAIN_SHALLOW);
  EXPECT_EQ(path_db.path_terrain_types(2), TERRAIN_LAND);
  EXPECT_EQ(path_db.path_terrain_props(2), 0);
}

TEST_F(PathDbTest, MalformedPathsKeepTheirIndices) {
  test_log::ExpectErrors expected({"path_db.ERROR"});
  Value broken = Value::list({Value::list({point(0, 0)}), Value("x")});
  Value uneven = straight_path({0, 0}, {7, 0}, 10);
  uneven[3].as_table()->set(Value(11), point(1, 1));
  ASSERT_TRUE(path_db.load_value(paths_record({broken, uneven, straight_path({0, 0}, {7, 0}, 5)}),
                                 std::nullopt, "test"));
  ASSERT_EQ(path_db.count(), 3);
  EXPECT_EQ(path_db.node_count(1), 0);
  EXPECT_FALSE(path_db.is_node_valid(1, 1));
  EXPECT_EQ(path_db.node_count(2, 3), 10);  // cut to the shortest line
  EXPECT_EQ(path_db.node_count(3), 5);
  // An unknown path reads as a path without nodes.
  EXPECT_TRUE(path_db.path(7).empty());
  EXPECT_FALSE(path_db.is_node_valid(7, 1));
  EXPECT_TRUE(path_db.nearest_nodes(0, 0, nullptr, {9}).empty());
}

TEST_F(PathDbTest, OffsetAlongThePath) {
  ASSERT_TRUE(
      path_db.load_value(paths_record({straight_path({0, 300}, {7, 0}, 20)}), std::nullopt, "t"));
  // Sub-path 2 is on the left of the walking direction (up, walking right).
  EXPECT_DOUBLE_EQ(path_db.node_pos(1, 2, 5).y, 321);
  const Point p = path_db.node_offset_pos(10, 1, 1, 5);
  EXPECT_DOUBLE_EQ(p.x, 28);
  EXPECT_DOUBLE_EQ(p.y, 310);
  // Node indices are clamped into the sub-path.
  EXPECT_DOUBLE_EQ(path_db.node_pos(1, 1, 99).x, 7 * 19);
  EXPECT_DOUBLE_EQ(path_db.node_pos(1, 1, -3).x, 0);
}

// The predicting searches grow their reach by the longest step: it is measured again for each
// set of paths loaded, never kept from the stage before.
TEST_F(PathDbTest, LongestStepFollowsThePathsLoaded) {
  ASSERT_TRUE(path_db.load_value(
      paths_record({straight_path({0, 300}, {7, 0}, 20), straight_path({0, 500}, {0, -14}, 9)}),
      std::nullopt, "t"));
  EXPECT_DOUBLE_EQ(path_db.longest_step(), 14);
  ASSERT_TRUE(
      path_db.load_value(paths_record({straight_path({0, 300}, {3, 4}, 6)}), std::nullopt, "t"));
  EXPECT_DOUBLE_EQ(path_db.longest_step(), 5);
  path_db.init();
  EXPECT_DOUBLE_EQ(path_db.longest_step(), 0);
}

}  // namespace
