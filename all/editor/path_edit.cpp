/*
 * Edits curves through their node lists, then rebuilds the bezier segments, which are derived from
 * the nodes and go stale when these change. Operations that resize a curve add or remove three
 * nodes at a time, which keeps every third node an anchor, and adjust the widths to match.
 * Operations that add, drop or reorder paths also keep the curves, the active flags and the
 * connections aligned, since all three go by path index.
 */
#include "all/editor/path_edit.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "all/editor/game_editor.h"
#include "constants.h"

namespace game_editor::path_edit {

using Point = zcore::Point;
using Curve = PathDb::PathCurve;

namespace {

// There is no range check here, so callers make sure of the index first. The reference dies when
// `path_curves` grows or shrinks.
Curve& curve_of(PathDb& db, int pi) {
  return db.path_curves[static_cast<size_t>(pi - 1)];
}
int node_count(const PathDb& db, int pi) {
  return static_cast<int>(db.path_curves[static_cast<size_t>(pi - 1)].nodes.size());
}
Point& node(Curve& c, int ni) {
  return c.nodes[static_cast<size_t>(ni - 1)];
}
double length(const Point& p) {
  return std::hypot(p.x, p.y);
}
// The absolute smallest angle between two directions, in [0, pi].
double angle_between(const Point& a, const Point& b) {
  // The two angles can differ by more than half a turn: 170 and -170 degrees give 340, which
  // becomes 20.
  double d = std::fabs(std::atan2(a.y, a.x) - std::atan2(b.y, b.x));
  if (d > std::numbers::pi) d = 2 * std::numbers::pi - d;
  return d;
}
// Flags missing from a short list are filled in as active. This must run before the curve list
// changes size, or flags and curves would no longer line up.
void keep_active_flags(PathDb& db) {
  db.active_paths.resize(db.path_curves.size(), true);
}
// Renumbers every connection through `moved` (old index -> new index, absent: gone); a connection
// whose source or target is gone is dropped.
void renumber_connections(PathDb& db, const std::map<int, int>& moved) {
  // Built in a fresh map, since writing in place could overwrite an entry not yet moved. With path
  // 2 of 4 removed, 3 -> 4 becomes 2 -> 3 and 1 -> 2 is dropped.
  std::map<int, int> out;
  for (const auto& [from, to] : db.path_connections) {
    const auto f = moved.find(from);
    const auto t = moved.find(to);
    if (f != moved.end() && t != moved.end()) out[f->second] = t->second;
  }
  db.path_connections = std::move(out);
}

}  // namespace

bool is_anchor(int ni) {
  return ni >= 1 && (ni - 1) % 3 == 0;
}
bool has_path(const PathDb& db, int pi) {
  return pi >= 1 && pi <= static_cast<int>(db.path_curves.size());
}
bool has_node(const PathDb& db, int pi, int ni) {
  return has_path(db, pi) && ni >= 1 && ni <= node_count(db, pi);
}

void update_curves(PathDb& db, std::optional<int> pi) {
  for (int ci = 1; ci <= static_cast<int>(db.path_curves.size()); ++ci) {
    if (pi && *pi != ci) continue;
    curve_of(db, ci).build_beziers();
  }
}

bool set_node_width(PathDb& db, int pi, int ni, double width) {
  if (!has_node(db, pi, ni) || !is_anchor(ni)) return false;
  Curve& c = curve_of(db, pi);
  const size_t wi = static_cast<size_t>((ni - 1) / 3);
  // Anchor 7 has width index 2. A list too short for it is filled up with the new width, so
  // earlier anchors that had none get it too.
  if (wi >= c.widths.size()) c.widths.resize(wi + 1, width);
  c.widths[wi] = width;
  return true;
}

bool set_node_pos(PathDb& db, int pi, int ni, double x, double y) {
  if (!has_node(db, pi, ni)) return false;
  Curve& c = curve_of(db, pi);
  const int n = static_cast<int>(c.nodes.size());
  const Point to{x, y};
  const Point offset = to - node(c, ni);
  node(c, ni) = to;
  if (is_anchor(ni)) {
    if (ni - 1 >= 1) node(c, ni - 1) += offset;
    if (ni + 1 <= n) node(c, ni + 1) += offset;
  } else {
    // An in-handle (ni % 3 == 0) belongs to the anchor after it, an out-handle to the one before.
    const bool in_handle = ni % 3 == 0;
    const int anchor = in_handle ? ni + 1 : ni - 1;
    const int opposite = in_handle ? ni + 2 : ni - 2;
    // Nodes 2 and n - 1 are the single handles of the end anchors; without an opposite they move
    // alone.
    if (anchor >= 1 && anchor <= n && opposite >= 1 && opposite <= n) {
      const Point a = node(c, anchor);
      const double keep = length(node(c, opposite) - a);
      const Point away = a - to;
      const double l = length(away);
      // With the anchor at (100, 100), the handle dragged to (130, 140) and the opposite one 25
      // away, the opposite lands on (85, 80). A handle dropped on its anchor gives no direction,
      // so the opposite stays.
      if (l > 0) node(c, opposite) = a + away * (keep / l);
    }
  }
  c.build_beziers();
  return true;
}

bool extend_path(PathDb& db, int pi, int ni, std::optional<Point> at) {
  if (!has_node(db, pi, ni)) return false;
  Curve& c = curve_of(db, pi);
  const int n = static_cast<int>(c.nodes.size());
  if (n < 4 || (ni != 1 && ni != n)) return false;
  if (c.widths.empty()) c.widths.push_back(NEW_PATH_WIDTH);
  if (ni == n) {
    // Copied, not referenced: the pushes below may move the node list in memory.
    const Point a = node(c, n);
    const Point h = node(c, n - 1);
    const Point to = at.value_or(a + Point{100, 0});
    // The old end gets an out-handle mirroring its in-handle, so the joint is smooth. From (400,
    // 300) with its handle at (380, 300) and no point given, the new nodes are (420, 300), (475,
    // 300) and (500, 300).
    c.nodes.push_back(a + (a - h));
    c.nodes.push_back(to + (a - to) * 0.25);
    c.nodes.push_back(to);
    c.widths.push_back(c.widths.back());
  } else {
    const Point a = node(c, 1);
    const Point h = node(c, 2);
    const Point to = at.value_or(a - Point{100, 0});
    // The new anchor becomes node 1 and the old first anchor node 4, so node indexes a caller
    // holds for this path shift by 3.
    c.nodes.insert(c.nodes.begin(), {to, to + (a - to) * 0.25, a + (a - h)});
    c.widths.insert(c.widths.begin(), c.widths.front());
  }
  update_curves(db);
  return true;
}

bool subdivide_path(PathDb& db, int pi, int ni, std::optional<Point> at) {
  if (!has_node(db, pi, ni) || !is_anchor(ni)) return false;
  Curve& c = curve_of(db, pi);
  const int n = static_cast<int>(c.nodes.size());
  if (ni == 1 || ni == n) return false;
  const Point a = node(c, ni);
  const int w = (ni - 1) / 3 + 1;
  // `p` is the 1-based place of the three new nodes, `q` that of the new width. For anchor 4, the
  // segment after it gives p = 6 and q = 3, the one before it p = 3 and q = 2; either way the
  // nodes go in between that segment's two handles.
  int p = ni + 2;
  int q = w + 1;
  Point fresh = a + Point{50, 0};
  if (at) {
    fresh = *at;
    const double pa = angle_between(*at - a, node(c, ni - 1) - a);
    const double na = angle_between(*at - a, node(c, ni + 1) - a);
    log().debug("pa=%s na=%s", pa, na);
    if (pa < na) {
      p = ni - 1;
      q = w;
    }
  }
  const Point from = node(c, p - 2);
  const Point next = node(c, p + 1);
  // The handles run parallel to the line joining the neighbouring anchors, each a fifth of its
  // length. Between (0, 0) and (300, 0), a new anchor at (150, 40) gets (210, 40) and (90, 40).
  const Point out = fresh + (next - from) * 0.2;
  const Point in = fresh - (out - fresh);
  c.nodes.insert(c.nodes.begin() + (p - 1), {in, fresh, out});
  if (static_cast<int>(c.widths.size()) < q - 1) c.widths.resize(static_cast<size_t>(q - 1), NEW_PATH_WIDTH);
  const double width = q - 1 >= 1 ? c.widths[static_cast<size_t>(q - 2)] : NEW_PATH_WIDTH;
  c.widths.insert(c.widths.begin() + std::min<size_t>(static_cast<size_t>(q - 1), c.widths.size()),
                  width);
  update_curves(db);
  return true;
}

bool remove_path(PathDb& db, int pi) {
  if (!has_path(db, pi)) return false;
  keep_active_flags(db);
  const int count = static_cast<int>(db.path_curves.size());
  db.path_curves.erase(db.path_curves.begin() + (pi - 1));
  db.active_paths.erase(db.active_paths.begin() + (pi - 1));
  std::map<int, int> moved;
  for (int i = 1; i <= count; ++i) {
    if (i != pi) moved[i] = i < pi ? i : i - 1;
  }
  renumber_connections(db, moved);
  update_curves(db);
  return true;
}

int create_path(PathDb& db) {
  const double x = REF_W / 2, y = REF_H / 2, d = 50;
  Curve c;
  c.nodes = {{x, y}, {x + d, y}, {x + 2 * d, y + d}, {x + 3 * d, y + d}};
  c.widths = {NEW_PATH_WIDTH, NEW_PATH_WIDTH};
  keep_active_flags(db);
  db.path_curves.push_back(std::move(c));
  db.active_paths.push_back(true);
  update_curves(db);
  return static_cast<int>(db.path_curves.size());
}

bool remove_path_node(PathDb& db, int pi, int ni) {
  if (!has_node(db, pi, ni) || !is_anchor(ni)) return false;
  Curve& c = curve_of(db, pi);
  const int n = static_cast<int>(c.nodes.size());
  if (n <= 4) return false;
  // Three consecutive nodes go in each case. With 7 nodes, anchor 4 takes 3 to 5, anchor 7 takes 5
  // to 7 and anchor 1 takes 1 to 3; at an end, the neighbour's handle towards the removed anchor
  // goes too.
  const int first = ni == n ? ni - 2 : ni == 1 ? 1 : ni - 1;
  c.nodes.erase(c.nodes.begin() + (first - 1), c.nodes.begin() + (first + 2));
  const size_t wi = static_cast<size_t>((ni - 1) / 3);
  if (wi < c.widths.size()) c.widths.erase(c.widths.begin() + static_cast<long>(wi));
  update_curves(db);
  return true;
}

int duplicate_path(PathDb& db, int pi) {
  if (!has_path(db, pi)) return 0;
  keep_active_flags(db);
  Curve copy = curve_of(db, pi);
  db.path_curves.push_back(std::move(copy));
  db.active_paths.push_back(true);
  update_curves(db);
  return static_cast<int>(db.path_curves.size());
}

bool flip_path(PathDb& db, int pi) {
  if (!has_path(db, pi)) return false;
  Curve& c = curve_of(db, pi);
  std::reverse(c.nodes.begin(), c.nodes.end());
  std::reverse(c.widths.begin(), c.widths.end());
  update_curves(db);
  return true;
}

bool change_path_idx(PathDb& db, int pi, int to) {
  const int count = static_cast<int>(db.path_curves.size());
  if (to == pi || !has_path(db, pi) || to < 1 || to > count) return false;
  keep_active_flags(db);
  std::vector<int> order;  // old indexes in their new order
  for (int i = 1; i <= count; ++i) {
    if (i != pi) order.push_back(i);
  }
  // The path itself was left out above, so `to` is its final index. Moving 1 to 3 among four paths
  // gives the order 2, 3, 1, 4.
  order.insert(order.begin() + (to - 1), pi);
  std::vector<Curve> curves;
  std::vector<bool> active;
  std::map<int, int> moved;
  for (size_t k = 0; k < order.size(); ++k) {
    curves.push_back(std::move(db.path_curves[static_cast<size_t>(order[k] - 1)]));
    active.push_back(db.active_paths[static_cast<size_t>(order[k] - 1)]);
    moved[order[k]] = static_cast<int>(k) + 1;
  }
  db.path_curves = std::move(curves);
  db.active_paths = std::move(active);
  renumber_connections(db, moved);
  update_curves(db);
  return true;
}

bool set_path_connection(PathDb& db, int pi, int target) {
  if (!has_path(db, pi)) return false;
  if (!has_path(db, target)) {
    db.path_connections.erase(pi);
    return true;
  }
  // Following the target's chain back to this path would make the walkers go round for ever.
  std::set<int> seen{pi};
  // A path has at most one connection, so this is a single chain. With 1 -> 2 -> 3 set, joining 3
  // to 1 visits 1 and 2, then meets 3 again. A path joined to itself is refused at the first step,
  // and `seen` ends the walk even if the chain already loops elsewhere.
  for (int cur = target;;) {
    if (seen.count(cur)) {
      log().info("connection of path %d into %d refused: it would close a loop of connections", pi,
                 target);
      return false;
    }
    seen.insert(cur);
    const auto it = db.path_connections.find(cur);
    if (it == db.path_connections.end()) break;
    cur = it->second;
  }
  db.path_connections[pi] = target;
  return true;
}

bool set_path_active(PathDb& db, int pi, bool active) {
  if (!has_path(db, pi)) return false;
  keep_active_flags(db);
  db.active_paths[static_cast<size_t>(pi - 1)] = active;
  return true;
}

std::optional<std::vector<PathDb::Path>> preview_path_points(const PathDb& db, int pi) {
  if (!has_path(db, pi)) return std::nullopt;
  return db.generate_paths(pi);
}

}  // namespace game_editor::path_edit
