/*
 * Checks the operations that edit path curves inside a PathDb: shaping one curve, reordering
 * curves, and linking one path to another. Path and node indexes passed to the operations count
 * from 1, while the vectors read afterwards count from 0. A curve is a run of nodes in which each
 * third one, starting with the first, is an anchor and the two between are handles, with one width
 * per anchor. Tests build such curves with straight, put them in a database with db_of, apply an
 * operation and compare nodes, widths, beziers or connections.
 */
#include "all/editor/path_edit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace pe = game_editor::path_edit;
using Point = zcore::Point;
using Curve = PathDb::PathCurve;

// A path of `segments` straight segments along y = y0, anchors 300 apart, widths 10, 20, ...
Curve straight(int segments, double y0 = 100) {
  // straight(2) gives x 0, 100, 200, 300, 400, 500, 600 with widths 10, 20, 30: the anchors are
  // nodes 1, 4 and 7, and n segments make 3n + 1 nodes.
  Curve c;
  for (int s = 0; s <= segments; ++s) {
    const double x = 300.0 * s;
    // The in-handle goes before its anchor and the out-handle after it; the first anchor has no
    // in-handle and the last no out-handle.
    if (s > 0) c.nodes.push_back({x - 100, y0});
    c.nodes.push_back({x, y0});
    if (s < segments) c.nodes.push_back({x + 100, y0});
    // The widths all differ, so a test can tell which anchor a width was copied from.
    c.widths.push_back(10.0 * (s + 1));
  }
  return c;
}

PathDb db_of(std::vector<Curve> curves, std::map<int, int> connections = {}) {
  PathDb db;
  db.path_curves = std::move(curves);
  // Sized from the curves just moved in, so this has to follow the line above.
  db.active_paths.assign(db.path_curves.size(), true);
  db.path_connections = std::move(connections);
  // Fills the beziers from the nodes, which the hand-made curves do not set themselves.
  pe::update_curves(db);
  return db;
}

TEST(PathEdit, CreateGivesOneSegmentFromTheCentre) {
  PathDb db;
  EXPECT_EQ(pe::create_path(db), 1);
  const Curve& c = db.path_curves[0];
  // Both handles lie 50 px level with their own anchor, and the end anchor is 150 right of and 50
  // above the start in y.
  EXPECT_EQ(c.nodes, (std::vector<Point>{{512, 384}, {562, 384}, {612, 434}, {662, 434}}));
  EXPECT_EQ(c.widths, (std::vector<double>{40, 40}));
  EXPECT_EQ(c.beziers.size(), 1u);
  EXPECT_EQ(db.active_paths, std::vector<bool>{true});
  EXPECT_TRUE(db.path_connections.empty());
}

// Operations at indexes their rule does not take change nothing.
TEST(PathEdit, IndexesOutsideAnOperationsRuleChangeNothing) {
  // With two segments the anchors are 1, 4 and 7. Removing node 1 of a single segment is refused
  // although it is an anchor, because a path keeps at least one segment.
  const struct {
    const char* what;
    int segments;
    std::function<bool(PathDb&)> op;
  } cases[] = {
      {"remove node of one segment", 1, [](PathDb& d) { return pe::remove_path_node(d, 1, 1); }},
      {"remove a handle", 2, [](PathDb& d) { return pe::remove_path_node(d, 1, 2); }},
      {"extend at a handle", 2, [](PathDb& d) { return pe::extend_path(d, 1, 6); }},
      {"extend at an inner anchor", 2, [](PathDb& d) { return pe::extend_path(d, 1, 4); }},
      {"subdivide a handle", 2, [](PathDb& d) { return pe::subdivide_path(d, 1, 3); }},
      {"subdivide the first anchor", 2, [](PathDb& d) { return pe::subdivide_path(d, 1, 1); }},
      {"subdivide the last anchor", 2, [](PathDb& d) { return pe::subdivide_path(d, 1, 7); }},
      {"a node past the end", 2, [](PathDb& d) { return pe::set_node_pos(d, 1, 8, 0, 0); }},
      {"an unknown path", 2, [](PathDb& d) { return pe::flip_path(d, 2); }},
      {"width of a handle", 2, [](PathDb& d) { return pe::set_node_width(d, 1, 2, 5); }},
      {"move to itself", 2, [](PathDb& d) { return pe::change_path_idx(d, 1, 1); }},
      {"move past the end", 2, [](PathDb& d) { return pe::change_path_idx(d, 1, 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PathDb db = db_of({straight(c.segments)});
    // A copy, not a reference, so that it still holds the old state after the operation.
    const Curve before = db.path_curves[0];
    EXPECT_FALSE(c.op(db));
    // The false result alone would not show a refusal that came after part of the change was made.
    EXPECT_EQ(db.path_curves[0].nodes, before.nodes);
    EXPECT_EQ(db.path_curves[0].widths, before.widths);
  }
}

// Extending at the last anchor appends three nodes, extending at the first puts three in front,
// and the new anchor takes the width of the end it grew from.
TEST(PathEdit, ExtendAddsAnAnchorOutwards) {
  PathDb db = db_of({straight(1)});
  ASSERT_TRUE(pe::extend_path(db, 1, 4));
  Curve c = db.path_curves[0];
  ASSERT_EQ(c.nodes.size(), 7u);
  // The in-handle is at 200 and the anchor at 300, so the mirrored handle is 2 * 300 - 200 = 400.
  EXPECT_EQ(c.nodes[4], (Point{400, 100}));  // the old in-handle mirrored through the anchor
  EXPECT_EQ(c.nodes[6], (Point{400, 100}));  // 100 right of (300, 100)
  EXPECT_EQ(c.widths, (std::vector<double>{10, 20, 20}));
  ASSERT_TRUE(pe::extend_path(db, 1, 1));
  c = db.path_curves[0];
  ASSERT_EQ(c.nodes.size(), 10u);
  EXPECT_EQ(c.nodes[0], (Point{-100, 100}));
  // The new start's own handle is 25 from it, while node 3 mirrors the old out-handle: 2 * 0 - 100
  // = -100.
  EXPECT_EQ(c.nodes[1], (Point{-75, 100}));
  EXPECT_EQ(c.nodes[2], (Point{-100, 100}));
  EXPECT_EQ(c.widths, (std::vector<double>{10, 10, 20, 20}));
  EXPECT_EQ(c.beziers.size(), 3u);
  // Node 10 is the last anchor now that two extensions have grown the path from 4 nodes to 10.
  ASSERT_TRUE(pe::extend_path(db, 1, 10, Point{900, 200}));
  EXPECT_EQ(db.path_curves[0].nodes.back(), (Point{900, 200}));
}

// The new anchor takes the width at the start of the segment it splits: 20 when splitting after
// anchor 4, 10 when splitting before it.
TEST(PathEdit, SubdivideSplitsTheSegmentAfterOrBefore) {
  PathDb db = db_of({straight(2)});
  ASSERT_TRUE(pe::subdivide_path(db, 1, 4));
  const Curve& c = db.path_curves[0];
  ASSERT_EQ(c.nodes.size(), 10u);
  // Without a given point the new anchor lands 50 past anchor 4, not at the segment's middle, x
  // 450.
  EXPECT_EQ(c.nodes[6], (Point{350, 100}));
  EXPECT_EQ(c.widths, (std::vector<double>{10, 20, 20, 30}));
  EXPECT_EQ(c.beziers.size(), 3u);

  PathDb before = db_of({straight(2)});
  ASSERT_TRUE(pe::subdivide_path(before, 1, 4, Point{150, 120}));  // towards its in-handle
  const Curve& b = before.path_curves[0];
  ASSERT_EQ(b.nodes.size(), 10u);
  EXPECT_EQ(b.nodes[3], (Point{150, 120}));
  // The old anchor 4 has not moved, but three nodes now stand before it, so its index goes from 3
  // to 6.
  EXPECT_EQ(b.nodes[6], (Point{300, 100}));
  EXPECT_EQ(b.widths, (std::vector<double>{10, 10, 20, 30}));
}

TEST(PathEdit, MovingANodeKeepsTheCurveSmooth) {
  PathDb db = db_of({straight(2)});
  ASSERT_TRUE(pe::set_node_pos(db, 1, 4, 305, 100));
  const Curve& c = db.path_curves[0];
  // Moving an anchor by 5 carries both its handles by the same 5.
  EXPECT_EQ(c.nodes[2], (Point{205, 100}));
  EXPECT_EQ(c.nodes[4], (Point{405, 100}));
  // The two segments meet at this anchor, so both beziers must be rebuilt from it.
  EXPECT_EQ(c.beziers[0].p4, (Point{305, 100}));
  EXPECT_EQ(c.beziers[1].p1, (Point{305, 100}));
  // The in-handle of anchor 4 moved up: the out-handle goes down, 100 from the anchor.
  ASSERT_TRUE(pe::set_node_pos(db, 1, 3, 305, 150));
  // The in-handle is now 50 from the anchor, yet the out-handle keeps its own length of 100 and
  // only turns to face the other way.
  const Point out = db.path_curves[0].nodes[4];
  EXPECT_NEAR(out.x, 305, 1e-9);
  EXPECT_NEAR(out.y, 0, 1e-9);
}

TEST(PathEdit, FlipTwiceRestores) {
  PathDb db = db_of({straight(3)});
  const Curve before = db.path_curves[0];
  ASSERT_TRUE(pe::flip_path(db, 1));
  EXPECT_EQ(db.path_curves[0].nodes.front(), before.nodes.back());
  EXPECT_EQ(db.path_curves[0].widths.front(), before.widths.back());
  ASSERT_TRUE(pe::flip_path(db, 1));
  EXPECT_EQ(db.path_curves[0].nodes, before.nodes);
  EXPECT_EQ(db.path_curves[0].widths, before.widths);
}

// Whichever anchor goes, three nodes go with it, 7 to 4, so that anchors and handles still
// alternate in the same pattern.
TEST(PathEdit, RemoveNodeJoinsTheNeighbours) {
  const struct {
    int ni;
    std::vector<double> xs;  // the anchors' x left
  } cases[] = {{1, {300, 600}}, {4, {0, 600}}, {7, {0, 300}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ni);
    PathDb db = db_of({straight(2)});
    ASSERT_TRUE(pe::remove_path_node(db, 1, c.ni));
    const Curve& k = db.path_curves[0];
    ASSERT_EQ(k.nodes.size(), 4u);
    EXPECT_EQ(k.nodes[0].x, c.xs[0]);
    EXPECT_EQ(k.nodes[3].x, c.xs[1]);
    EXPECT_EQ(k.widths.size(), 2u);
  }
}

// Paths A, B, C (told apart by their y) keep their connections through moves and removals.
TEST(PathEdit, ConnectionsKeepTheirCurves) {
  // Connections are stored by index, so each must be renumbered when curves shift. With A to C and
  // A moved to 3, the order is B, C, A and {1, 3} becomes {3, 2}. A connection whose target is
  // removed is dropped.
  const Curve a = straight(1, 1), b = straight(1, 2), c = straight(1, 3);
  const struct {
    const char* what;
    std::map<int, int> connections;
    std::function<void(PathDb&)> op;
    std::vector<double> ys;
    std::map<int, int> expected;
  } cases[] = {
      {"A to C, A moved to 3", {{1, 3}}, [](PathDb& d) { pe::change_path_idx(d, 1, 3); },
       {2, 3, 1}, {{3, 2}}},
      {"C to B, A removed", {{3, 2}}, [](PathDb& d) { pe::remove_path(d, 1); }, {2, 3}, {{2, 1}}},
      {"C to B, B removed", {{3, 2}}, [](PathDb& d) { pe::remove_path(d, 2); }, {1, 3}, {}},
      {"A to B, C moved to 1", {{1, 2}}, [](PathDb& d) { pe::change_path_idx(d, 3, 1); },
       {3, 1, 2}, {{2, 3}}},
      {"duplicate of A unconnected", {{1, 2}}, [](PathDb& d) { EXPECT_EQ(pe::duplicate_path(d, 1), 4); },
       {1, 2, 3, 1}, {{1, 2}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    PathDb db = db_of({a, b, c}, k.connections);
    k.op(db);
    std::vector<double> ys;
    for (const Curve& cv : db.path_curves) ys.push_back(cv.nodes[0].y);
    EXPECT_EQ(ys, k.ys);
    EXPECT_EQ(db.path_connections, k.expected);
    // Each curve needs its own active flag, also after a removal or a duplicate.
    EXPECT_EQ(db.active_paths.size(), db.path_curves.size());
  }
}

TEST(PathEdit, ConnectionTargetsOutOfRangeClearAndLoopsAreRefused) {
  // Clearing counts as success, unlike a refused loop, which returns false and leaves the
  // connections alone.
  for (int target : {0, -1, 4}) {
    SCOPED_TRACE(target);
    PathDb db = db_of({straight(1), straight(1), straight(1)}, {{1, 2}});
    EXPECT_TRUE(pe::set_path_connection(db, 1, target));
    EXPECT_TRUE(db.path_connections.empty());
  }
  PathDb db = db_of({straight(1), straight(1), straight(1)}, {{1, 2}, {2, 3}});
  EXPECT_FALSE(pe::set_path_connection(db, 3, 1));  // 1 -> 2 -> 3 -> 1
  EXPECT_FALSE(pe::set_path_connection(db, 3, 3));  // into itself
  EXPECT_EQ(db.path_connections, (std::map<int, int>{{1, 2}, {2, 3}}));
  // Replaces 1 to 2; paths 1 and 2 may then both lead into 3.
  EXPECT_TRUE(pe::set_path_connection(db, 1, 3));
  EXPECT_EQ(db.path_connections, (std::map<int, int>{{1, 3}, {2, 3}}));
  EXPECT_TRUE(pe::set_path_active(db, 2, false));
  EXPECT_EQ(db.active_paths, (std::vector<bool>{true, false, true}));
}

TEST(PathEdit, PreviewSamplesOnePath) {
  PathDb db = db_of({straight(1), straight(2, 300)});
  const auto points = pe::preview_path_points(db, 2);
  ASSERT_TRUE(points);
  // The outer list holds just the asked path, not both in the database.
  ASSERT_EQ(points->size(), 1u);
  ASSERT_EQ((*points)[0].size(), 3u);
  EXPECT_GT((*points)[0][0].size(), 50u);
  EXPECT_FALSE(pe::preview_path_points(db, 3));
}

}  // namespace
