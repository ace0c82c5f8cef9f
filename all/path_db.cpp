/*
 * Keeps the model of the roads that enemies walk: three parallel node lists per path (the centre,
 * then one on either side), with connections, active flags, visible limits and blocked ranges. A
 * load empties the model, reads the stage's paths file, repairs or drops what does not fit and
 * derives terrain bits from grid_db, which has to be filled first. Queries judge nodes, measure
 * the way to the goal, predict positions and move a walker node by node, with paths, sub-paths and
 * nodes counted from 1. Bezier curves are sampled into the same node lists and written in the form
 * the loader reads.
 */
#include "all/path_db.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "all/components/core.h"
#include "all/entity.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_text.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"

PathDb path_db;

namespace {

using zcore::Point;
using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("path_db");
  return l;
}

double dist(const Point& a, const Point& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

double len(const Point& p) {
  return std::hypot(p.x, p.y);
}

// floor(v + 0.5): halves upward, as the node lists are stored.
double round_half_up(double v) {
  // Differs from std::round on negative halves: -2.5 gives -2 here, where std::round gives -3.
  // Nodes left of or below the origin are thus rounded the same way as the others.
  return std::floor(v + 0.5);
}

// Parameter steps of one segment beyond which its sampling is refused.
constexpr double MAX_SEGMENT_STEPS = 1e6;

// One shared empty list, so that path() can return a reference even for an index that does not
// exist.
const PathDb::SubPath& empty_sub_path() {
  static const PathDb::SubPath empty;
  return empty;
}

// A node {x = .., y = ..} (or {x, y} by position).
std::optional<Point> read_point(const Value& v) {
  if (!v.is_table()) return std::nullopt;
  // Each coordinate falls back to its position by itself, and the named key wins when both are
  // there. A coordinate that is not a finite number refuses the whole point, so no NaN or infinity
  // gets into the distance sums.
  const Value& x = v["x"].is_nil() ? v[1] : v["x"];
  const Value& y = v["y"].is_nil() ? v[2] : v["y"];
  if (!x.is_number() || !y.is_number() || !std::isfinite(x.as_number()) ||
      !std::isfinite(y.as_number())) {
    return std::nullopt;
  }
  return Point{x.as_number(), y.as_number()};
}

Value point_value(const Point& p) {
  return Value::map({{"x", p.x}, {"y", p.y}});
}

// Sub-paths without nodes are written as empty tables, which keeps the other sub-paths at their
// positions.
Value path_value(const PathDb::Path& path) {
  Value out = Value::table();
  for (const auto& sub : path) {
    Value s = Value::table();
    for (const Point& p : sub) s.push(point_value(p));
    out.push(s);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bezier segments

Point CubicBezier::eval(double t) const {
  // The four weights add up to 1 for any t, so t = 0 gives exactly p1 and t = 1 gives p4. The two
  // inner points only pull the curve towards them.
  const double u = 1 - t;
  const double a = u * u * u;
  const double b = 3 * u * u * t;
  const double c = 3 * u * t * t;
  const double d = t * t * t;
  return Point{a * p1.x + b * p2.x + c * p3.x + d * p4.x,
               a * p1.y + b * p2.y + c * p3.y + d * p4.y};
}

// The direction of travel at t, not normalized. It can be the zero vector, for instance at t = 0
// when p2 lies on p1, so a caller has to check the length before dividing by it.
Point CubicBezier::derivative(double t) const {
  const double u = 1 - t;
  const double a = 3 * u * u;
  const double b = 6 * u * t;
  const double c = 3 * t * t;
  return Point{a * (p2.x - p1.x) + b * (p3.x - p2.x) + c * (p4.x - p3.x),
               a * (p2.y - p1.y) + b * (p3.y - p2.y) + c * (p4.y - p3.y)};
}

// Neighbouring segments share a node, so 4 nodes make 1 segment and 7 make 2. Surplus nodes are
// ignored here (8 still give 2), while build_beziers refuses such a curve.
int PathDb::PathCurve::segment_count() const {
  return nodes.size() >= 4 ? static_cast<int>((nodes.size() - 1) / 3) : 0;
}

// Rebuilds the segments from the control nodes. It has to be called again after the nodes change,
// as the segments hold copies of the points. On failure the curve is left with no segments, which
// generate_paths takes as not built.
bool PathDb::PathCurve::build_beziers() {
  beziers.clear();
  if (nodes.size() < 4 || (nodes.size() - 1) % 3 != 0) return false;
  // Steps by 3 so that the end of one segment is the start of the next: 7 nodes give the segments
  // 0-3 and 3-6.
  for (size_t k = 0; k + 3 < nodes.size(); k += 3) {
    beziers.push_back(CubicBezier{nodes[k], nodes[k + 1], nodes[k + 2], nodes[k + 3]});
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Loading

void PathDb::init() {
  paths.clear();
  longest_step_.reset();
  path_connections.clear();
  path_curves.clear();
  active_paths.clear();
  path_start_node.clear();
  path_end_node.clear();
  visible_path_start_node.clear();
  visible_path_end_node.clear();
  defend_point_node.clear();
  path_widths.clear();
  terrains.clear();
  terrain_props.clear();
  invalid_ranges.clear();
  loaded_name.clear();
}

// Brings the per-path lists to the number of paths, so that an index that passes known() fits each
// of them. New optional entries are empty, which makes the getters fall back to the whole path or
// the default width. The active list may stay longer than the paths, since activate_path can grow
// it beyond them.
void PathDb::resize_per_path() {
  const size_t n = paths.size();
  active_paths.resize(std::max(active_paths.size(), n), true);
  path_start_node.resize(n);
  path_end_node.resize(n);
  visible_path_start_node.resize(n);
  visible_path_end_node.resize(n);
  defend_point_node.resize(n);
  path_widths.resize(n);
  terrains.resize(n, 0);
  terrain_props.resize(n, 0);
  invalid_ranges.resize(n);
}

// Loads a stage's paths and returns false with an empty model on any failure. The name is stored
// last, so loaded_name is set only once the whole load has succeeded.
bool PathDb::load(const std::string& name, std::optional<VisibleCoords> visible_coords) {
  init();
  const std::string file = level_files::level_file(name, "_paths");
  level_files::ReadResult r = level_files::read(file);
  if (!r.ok()) {
    log().error("Error loading paths for %s: %s", name, r.error);
    return false;
  }
  if (!load_value(r.value, visible_coords, file)) return false;
  // A stage whose creeps have no road to walk cannot be played.
  bool walkable = false;
  for (int pi = 1; pi <= count(); ++pi) walkable |= node_count(pi) > 0;
  if (!walkable) {
    log().error("Error loading paths for %s: %s has no path with nodes", name, file);
    init();
    return false;
  }
  loaded_name = name;
  return true;
}

// Reads the curves without building their segments. A control node that is not a point is logged
// and left out, which moves the later nodes down by one. A width that is not a number becomes the
// default width, so the widths keep their positions.
void PathDb::read_curves(const Value& curves, std::string_view what) {
  path_curves.clear();
  if (!curves.is_table()) return;
  for (int ci = 1; ci <= curves.length(); ++ci) {
    const Value& c = curves[ci];
    PathCurve curve;
    const Value& nodes = c["nodes"];
    for (int k = 1; k <= nodes.length(); ++k) {
      if (auto p = read_point(nodes[k])) {
        curve.nodes.push_back(*p);
      } else {
        log().error("%s: curve %d has a control node %d that is not a point", std::string(what), ci,
                    k);
      }
    }
    const Value& widths = c["widths"];
    for (int k = 1; k <= widths.length(); ++k) {
      curve.widths.push_back(widths[k].number_or(DEFAULT_PATH_WIDTH));
    }
    path_curves.push_back(std::move(curve));
  }
}

// Fills the model from an evaluated record. The order matters: connections are checked against the
// paths, and the visible limits are searched in their nodes, so the paths and the per-path lists
// have to be there first.
bool PathDb::load_value(const Value& data, std::optional<VisibleCoords> visible_coords,
                        std::string_view what) {
  init();
  const std::string where(what);
  if (!data.is_table()) {
    log().error("Error loading paths for %s: %s", where, "not a table");
    return false;
  }
  const Value& file_paths = data["paths"];
  for (int pi = 1; pi <= file_paths.length(); ++pi) {
    const Value& p = file_paths[pi];
    // Three sub-paths exist from the start, so even a broken path has the shape that the code
    // below relies on.
    Path path(3);
    bool broken = !p.is_table();
    for (int spi = 1; spi <= 3 && !broken; ++spi) {
      const Value& sp = p[spi];
      if (!sp.is_table()) {
        broken = true;
        break;
      }
      for (int ni = 1; ni <= sp.length(); ++ni) {
        auto node = read_point(sp[ni]);
        if (!node) {
          broken = true;
          break;
        }
        path[static_cast<size_t>(spi - 1)].push_back(*node);
      }
    }
    if (broken) {
      // Kept as a path without nodes, so the indices of the other paths stay right.
      log().error("%s: path %d is not three lists of nodes; it has no nodes", where, pi);
      path.assign(3, {});
    } else if (path[0].size() != path[1].size() || path[0].size() != path[2].size()) {
      // Walkers and validity checks use one node index for all three sub-paths, so an index has to
      // exist in each of them. Lengths of 40, 42 and 41 are cut to 40.
      const size_t n = std::min({path[0].size(), path[1].size(), path[2].size()});
      log().error("%s: the sub-paths of path %d differ in length (%d, %d, %d); cut to %d", where,
                  pi, static_cast<int>(path[0].size()), static_cast<int>(path[1].size()),
                  static_cast<int>(path[2].size()), static_cast<int>(n));
      for (auto& sub : path) sub.resize(n);
    }
    paths.push_back(std::move(path));
  }
  longest_step_.reset();
  resize_per_path();

  const Value& active = data["active"];
  for (int pi = 1; pi <= count(); ++pi) {
    // A path is inactive only when the file says false for it. A missing list, a missing entry or
    // a value of another type leaves it active.
    active_paths[static_cast<size_t>(pi - 1)] =
        !(active.is_table() && active[pi].is_bool() && !active[pi].as_bool());
  }

  const Value& connections = data["connections"];
  if (connections.is_table()) {
    connections.as_table()->for_each([&](const Value& k, const Value& v) {
      // A key or value that is not an integer becomes 0, which known() refuses, so the check below
      // drops it with the other bad connections.
      const int from = k.is_integer() ? k.int_or(0) : 0;
      const int to = v.is_integer() ? v.int_or(0) : 0;
      if (!known(from) || !known(to) || path(to).empty() || from == to) {
        log().error("%s: connection %s -> %s names no path with nodes; dropped", where,
                    k.describe(), v.describe());
        return;
      }
      path_connections[from] = to;
    });
  }
  // A loop of connections would walk enemies for ever: cut it where it closes.
  for (int pi = 1; pi <= count(); ++pi) {
    // Follows the connections from each path and remembers the paths it has met. With 1 -> 2, 2 ->
    // 3 and 3 -> 1, the walk from path 1 finds path 1 again at path 3 and erases 3 -> 1, so that
    // path 3 becomes the last one.
    std::set<int> seen{pi};
    for (int cur = pi; path_connections.count(cur);) {
      const int next = path_connections[cur];
      if (seen.count(next)) {
        log().error("%s: connections from path %d loop; %d -> %d dropped", where, pi, cur, next);
        path_connections.erase(cur);
        break;
      }
      seen.insert(next);
      cur = next;
    }
  }

  read_curves(data["curves"], where);

  // Without a grid (its failure is reported by its own load) the paths read no terrain.
  for (int pi = 1; pi <= count() && grid_db.has_grid(); ++pi) {
    int bits = 0;
    // Joins the bits of every cell under the centre nodes, so a path that crosses two kinds of
    // terrain carries both. The two masks then split the sum into types and properties.
    for (const Point& p : path(pi, 1)) bits |= grid_db.cell_type(p.x, p.y).value;
    terrains[static_cast<size_t>(pi - 1)] = bits & TERRAIN_TYPES_MASK;
    terrain_props[static_cast<size_t>(pi - 1)] = bits & TERRAIN_PROPS_MASK;
  }

  if (visible_coords) {
    const VisibleCoords& vc = *visible_coords;
    for (int pi = 1; pi <= count(); ++pi) {
      const SubPath& c = path(pi, 1);
      const int n = static_cast<int>(c.size());
      if (n == 0) continue;
      auto inside = [&](int ni) {
        const Point& p = c[static_cast<size_t>(ni - 1)];
        return vc.left <= p.x && p.x <= vc.right && vc.bottom <= p.y && p.y <= vc.top;
      };
      // Finds the first node inside the visible area. When no node is inside, it stays 1, and the
      // search below then stops at node 1 as well.
      int ni_in = 1;
      for (int ni = 1; ni <= n; ++ni) {
        if (inside(ni)) {
          ni_in = ni;
          break;
        }
      }
      int ni_out = n;
      // Starts at the entry node, so nodes outside before the entry do not count. The first node
      // outside after it ends the stretch, even if the path comes back into the area later.
      for (int ni = ni_in; ni <= n; ++ni) {
        if (!inside(ni)) {
          ni_out = ni;
          break;
        }
      }
      const size_t k = static_cast<size_t>(pi - 1);
      // The walked stretch reaches path_end_margin nodes beyond the visible one at both ends. Were
      // the margin 5, a path of 100 nodes seen from node 8 and left at node 90 would run from 3 to
      // 95. The clamp keeps short paths within their nodes.
      path_start_node[k] = std::clamp(ni_in - path_end_margin, 1, n);
      path_end_node[k] = std::clamp(ni_out + path_end_margin, 1, n);
      // An end that lies above REF_H takes the margin for the top edge, and each end of the path
      // is judged by its own outermost node.
      const int start_margin = c.front().y > REF_H ? path_valid_margin_top : path_valid_margin;
      const int end_margin = c.back().y > REF_H ? path_valid_margin_top : path_valid_margin;
      // The valid stretch is narrowed inwards by the margin, the opposite of the walked stretch
      // above. An end that is already the first or last node of the path lies within the area and
      // gets no margin.
      visible_path_start_node[k] = std::clamp(ni_in == 1 ? ni_in : ni_in + start_margin, 1, n);
      visible_path_end_node[k] = std::clamp(ni_out == n ? ni_out : ni_out - end_margin, 1, n);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Queries

bool PathDb::known(int pi) const {
  return pi >= 1 && pi <= count();
}

// The longest gap between neighbouring nodes over all sub-paths, 0 when there are none. It is
// computed on the first call and kept, so code that changes the nodes has to reset longest_step_,
// as init and load_value do.
double PathDb::longest_step() const {
  if (!longest_step_) {
    double step = 0;
    for (int pi = 1; pi <= count(); ++pi) {
      // Has no upper bound of its own: path() returns an empty list past the last sub-path, and
      // that ends the loop.
      for (int spi = 1;; ++spi) {
        const SubPath& nodes = path(pi, spi);
        if (nodes.empty()) break;
        for (size_t i = 1; i < nodes.size(); ++i) {
          step = std::max(step,
                          zcore::V::dist(nodes[i].x, nodes[i].y, nodes[i - 1].x, nodes[i - 1].y));
        }
      }
    }
    longest_step_ = step;
  }
  return *longest_step_;
}

// Returns an empty list for any index that does not exist, so callers can loop over the result
// without checking first. The reference points into the model and does not outlive a change to the
// paths.
const PathDb::SubPath& PathDb::path(int pi, int spi) const {
  if (!known(pi) || spi < 1 || spi > static_cast<int>(paths[static_cast<size_t>(pi - 1)].size())) {
    return empty_sub_path();
  }
  return paths[static_cast<size_t>(pi - 1)][static_cast<size_t>(spi - 1)];
}

double PathDb::path_width(int pi) const {
  if (!known(pi)) return DEFAULT_PATH_WIDTH;
  return path_widths[static_cast<size_t>(pi - 1)].value_or(DEFAULT_PATH_WIDTH);
}

void PathDb::set_path_width(int pi, double w) {
  if (known(pi)) path_widths[static_cast<size_t>(pi - 1)] = w;
}

// Clamps the node index instead of failing: on a path of 50 nodes, 0 gives node 1 and 60 gives
// node 50. Predictions and margins may therefore ask past the ends. A path without nodes is logged
// and gives the origin.
const PathDb::Point& PathDb::node_ref(int pi, int spi, int ni) const {
  const SubPath& sp = path(pi, spi);
  if (sp.empty()) {
    static const Point origin;
    log().error("node of path %d sub-path %d asked, but it has no nodes", pi, spi);
    return origin;
  }
  return sp[static_cast<size_t>(std::clamp(ni, 1, static_cast<int>(sp.size())) - 1)];
}

PathDb::Point PathDb::node_pos(int pi, int spi, int ni) const {
  return node_ref(pi, spi, ni);
}

// Shifts a node across the road, along the line from sub-path 3 to sub-path 2 at the same index.
// With sub-path 3 at (100, 80) and sub-path 2 at (100, 120), an offset of 10 moves (100, 100) to
// (100, 110), and a negative offset moves it the other way. Where the two sides coincide there is
// no direction and the node stays in place.
PathDb::Point PathDb::node_offset_pos(double offset, int pi, int spi, int ni) const {
  const Point base = node_pos(pi, spi, ni);
  const Point a = node_pos(pi, 3, ni);
  const Point b = node_pos(pi, 2, ni);
  Point d{b.x - a.x, b.y - a.y};
  const double l = len(d);
  if (l > 0) d = Point{d.x / l, d.y / l};
  return Point{base.x + d.x * offset, base.y + d.y * offset};
}

// The start getters give 1 and the end getters 0 for an unknown path, so a loop from start to end
// does nothing. For a known path without a stored limit they give its first and last node.
int PathDb::get_start_node(int pi) const {
  if (!known(pi)) return 1;
  return path_start_node[static_cast<size_t>(pi - 1)].value_or(1);
}
void PathDb::set_start_node(int pi, int ni) {
  if (known(pi)) path_start_node[static_cast<size_t>(pi - 1)] = ni;
}
int PathDb::get_end_node(int pi) const {
  if (!known(pi)) return 0;
  return path_end_node[static_cast<size_t>(pi - 1)].value_or(node_count(pi));
}
void PathDb::set_end_node(int pi, int ni) {
  if (known(pi)) path_end_node[static_cast<size_t>(pi - 1)] = ni;
}
int PathDb::get_visible_start_node(int pi) const {
  if (!known(pi)) return 1;
  return visible_path_start_node[static_cast<size_t>(pi - 1)].value_or(1);
}
void PathDb::set_visible_start_node(int pi, int ni) {
  if (known(pi)) visible_path_start_node[static_cast<size_t>(pi - 1)] = ni;
}
int PathDb::get_visible_end_node(int pi) const {
  if (!known(pi)) return 0;
  return visible_path_end_node[static_cast<size_t>(pi - 1)].value_or(node_count(pi));
}
void PathDb::set_visible_end_node(int pi, int ni) {
  if (known(pi)) visible_path_end_node[static_cast<size_t>(pi - 1)] = ni;
}
std::optional<int> PathDb::get_defend_point_node(int pi) const {
  if (!known(pi)) return std::nullopt;
  return defend_point_node[static_cast<size_t>(pi - 1)];
}
void PathDb::set_defend_point_node(int pi, int ni) {
  if (known(pi)) defend_point_node[static_cast<size_t>(pi - 1)] = ni;
}

int PathDb::nodes_from_start(int pi, int ni) const {
  return ni - get_start_node(pi);
}

// Adds the end nodes of this path and of those connected after it, then takes off the nodes
// already walked. With end nodes 50 and 30, a walker at node 20 has 80 - 20 = 60 to go. Each
// connected path counts from its node 1. The second value is the path that holds the goal.
std::pair<int, int> PathDb::nodes_to_goal(int pi, int ni) const {
  int total = 0;
  int last = pi;
  for (int p : get_connected_paths(pi)) {
    total += get_end_node(p);
    last = p;
  }
  return {total - ni, last};
}

// Takes off the part of the last path behind its defend point. With 60 nodes to the goal, an end
// node of 30 and a defend point at 25, it gives 60 - 5 = 55. The result is negative once the
// walker has passed the point, and without a defend point it is the way to the goal.
int PathDb::nodes_to_defend_point(int pi, int ni) const {
  auto [n, last] = nodes_to_goal(pi, ni);
  if (auto d = get_defend_point_node(last)) return n - (get_end_node(last) - *d);
  return n;
}

// Measures to the centre nodes, not to the lines between them, and a node at exactly the distance
// d does not count.
bool PathDb::point_within_distance(double x, double y, double d) const {
  const Point q{x, y};
  for (int pi = 1; pi <= count(); ++pi) {
    for (const Point& p : path(pi, 1)) {
      if (dist(p, q) < d) return true;
    }
  }
  return false;
}

// Gives at most one node per path, the closest one on the sub-paths asked for, with the closest
// path first. A null path list means every path. A path with no fitting node is left out, so the
// result can be empty and callers have to check before taking the front.
std::vector<PathDb::NearestNode> PathDb::nearest_nodes(double x, double y,
                                                       const std::vector<int>* path_indexes,
                                                       const std::vector<int>& subpath_indexes,
                                                       bool valid_only, uint32_t flags) const {
  const Point q{x, y};
  std::vector<NearestNode> out;
  for (int pi = 1; pi <= count(); ++pi) {
    if (path_indexes &&
        std::find(path_indexes->begin(), path_indexes->end(), pi) == path_indexes->end()) {
      continue;
    }
    if (valid_only && !is_path_active(pi)) continue;
    std::optional<NearestNode> best;
    for (int spi : subpath_indexes) {
      const SubPath& sp = path(pi, spi);
      for (int ni = 1; ni <= static_cast<int>(sp.size()); ++ni) {
        if (valid_only && !is_node_valid(pi, ni, flags)) continue;
        const double d = dist(sp[static_cast<size_t>(ni - 1)], q);
        // The strict comparison keeps the first of equally near nodes, that is the one on the
        // sub-path listed earlier, then the lower index.
        if (!best || d < best->dist) best = NearestNode{pi, spi, ni, d};
      }
    }
    if (best) {
      out.push_back(*best);
    } else {
      log().debug("nearest node is nil for path %s", pi);
    }
  }
  // A stable sort keeps equally distant paths in index order, so the same point gives the same
  // answer each time.
  std::stable_sort(out.begin(), out.end(),
                   [](const NearestNode& a, const NearestNode& b) { return a.dist < b.dist; });
  return out;
}

int PathDb::path_terrain_types(int pi) const {
  return known(pi) ? terrains[static_cast<size_t>(pi - 1)] : 0;
}
int PathDb::path_terrain_props(int pi) const {
  return known(pi) ? terrain_props[static_cast<size_t>(pi - 1)] : 0;
}

// Accepts indices beyond the loaded paths and grows the list for them. The entries in between
// start inactive: with 2 entries, activating path 5 leaves 3 and 4 off.
void PathDb::activate_path(int pi) {
  if (pi < 1) return;
  if (static_cast<size_t>(pi) > active_paths.size())
    active_paths.resize(static_cast<size_t>(pi), false);
  active_paths[static_cast<size_t>(pi - 1)] = true;
}
void PathDb::deactivate_path(int pi) {
  if (pi < 1 || static_cast<size_t>(pi) > active_paths.size()) return;
  active_paths[static_cast<size_t>(pi - 1)] = false;
}
bool PathDb::is_path_active(int pi) const {
  return pi >= 1 && static_cast<size_t>(pi) <= active_paths.size() &&
         active_paths[static_cast<size_t>(pi - 1)];
}

// Blocks a stretch of a path, with both ends included. An open end is filled in with the limits of
// this moment, so a later change of the end node does not move the range. Equal ranges are stored
// once per call and need as many removals.
void PathDb::add_invalid_range(int pi, std::optional<int> from, std::optional<int> to,
                               std::optional<uint32_t> flags) {
  if (!known(pi)) {
    log().error("add_invalid_range: no path %d", pi);
    return;
  }
  invalid_ranges[static_cast<size_t>(pi - 1)].push_back(
      InvalidRange{from.value_or(1), to.value_or(get_end_node(pi)), flags.value_or(NF_ALL)});
}

void PathDb::remove_invalid_range(int pi, std::optional<int> from, std::optional<int> to) {
  if (!known(pi)) return;
  auto& ranges = invalid_ranges[static_cast<size_t>(pi - 1)];
  const int f = from.value_or(1);
  const int t = to.value_or(get_end_node(pi));
  // Searches from the back and removes one range, the latest with these limits. The flags are not
  // compared.
  for (size_t k = ranges.size(); k-- > 0;) {
    if (ranges[k].from == f && ranges[k].to == t) {
      ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(k));
      return;
    }
  }
}

// A node is valid when it exists, its path is active, it lies within the visible limits and no
// blocked range covers it for these flags.
bool PathDb::is_node_valid(int pi, int ni, uint32_t flags) const {
  // node_count, get_visible_start_node and get_visible_end_node read once each, as the path is
  // known: every walking enemy asks at every step.
  if (!known(pi)) return false;
  const size_t p = static_cast<size_t>(pi - 1);
  const int nodes = paths[p].empty() ? 0 : static_cast<int>(paths[p].front().size());
  if (ni < 1 || ni > nodes) return false;
  if (!is_path_active(pi)) return false;
  if (ni < visible_path_start_node[p].value_or(1) ||
      ni > visible_path_end_node[p].value_or(nodes)) {
    return false;
  }
  for (const InvalidRange& r : invalid_ranges[p]) {
    // A range blocks when it covers all the flags asked for. A range with the bits 011 blocks a
    // query for 001 but not one for 101, as the bit 100 is not covered. A query without flags is
    // blocked by each range that holds the node.
    if (r.from <= ni && ni <= r.to && (flags & ~r.flags) == 0) return false;
  }
  return true;
}

std::vector<int> PathDb::get_valid_nodes(int pi, uint32_t flags) const {
  std::vector<int> out;
  for (int ni = 1; ni <= node_count(pi); ++ni) {
    if (is_node_valid(pi, ni, flags)) out.push_back(ni);
  }
  return out;
}

// Tests one node per path, the one that nearest_nodes picks, against a share of that path's width:
// a factor of 0.5 on a width of 40 accepts distances below 20.
bool PathDb::valid_node_nearby(double x, double y, double path_width_factor, uint32_t flags) const {
  for (const NearestNode& n : nearest_nodes(x, y)) {
    if (n.dist < path_width_factor * path_width(n.pi) && is_node_valid(n.pi, n.ni, flags)) {
      return true;
    }
  }
  return false;
}

std::optional<int> PathDb::get_next_pi(int pi) const {
  auto it = path_connections.find(pi);
  if (it == path_connections.end()) return std::nullopt;
  return it->second;
}

// The list starts with the path itself and follows the road to its last path, so it has at least
// one entry, even for an unknown index.
std::vector<int> PathDb::get_connected_paths(int pi) const {
  std::vector<int> out{pi};
  // Loops are cut at load; the bound keeps an edited model from walking for ever.
  for (auto next = get_next_pi(pi); next && out.size() <= paths.size(); next = get_next_pi(*next)) {
    out.push_back(*next);
  }
  return out;
}

// Moves a walker's place along its path and returns the node to head for, with a flag that tells
// whether the place changed. It changes the cursor and not the entity, and it sets left_pi only
// when the walker goes over to a connected path.
PathDb::NodeStep PathDb::step_cursor(Cursor& n, Point pos, double max_speed, double dt,
                                     int entity_id, std::optional<int>& left_pi) const {
  auto node_at = [this](int pi, int spi, int ni) -> std::optional<Point> {
    const SubPath& sp = path(pi, spi);
    if (ni < 1 || ni > static_cast<int>(sp.size())) return std::nullopt;
    return sp[static_cast<size_t>(ni - 1)];
  };
  std::optional<Point> next = node_at(n.pi, n.spi, n.ni + n.dir);
  // The next node counts as reached within two ticks of travel at full speed: at 60 per second and
  // a tick of 1/30 s that is 4. Until then the walker keeps the same target. A narrower limit
  // could let a fast walker step over the node.
  if (next && !(dist(*next, pos) < 2 * max_speed * dt)) return NodeStep{next, false};

  n.ni += n.dir;
  if (n.ni < 1 || n.ni > node_count(n.pi, n.spi)) {
    // Connections lead forwards only, so a walker going backwards stops at the start of its path.
    auto conn = get_next_pi(n.pi);
    if (!conn || n.dir <= 0) {
      // Out of nodes: the place stays just past the end, however often the walker asks.
      n.ni = std::clamp(n.ni, 0, node_count(n.pi, n.spi) + 1);
      return NodeStep{std::nullopt, false};
    }
    const std::vector<int> only{*conn};
    // Joins the connected path at the node nearest to the walker, not at its beginning, as the
    // roads may meet halfway.
    const auto nearest = nearest_nodes(pos.x, pos.y, &only);
    if (nearest.empty()) return NodeStep{std::nullopt, false};
    left_pi = n.pi;
    // Continues one node past the nearest one, which may already lie behind the walker. If node 3
    // is nearest, the place becomes 4 and the walker heads for node 5.
    const int ni = nearest.front().ni + n.dir;
    log().debug("Entity %s switching from path:%i,%i,%i -> path:%i,%i,%i", entity_id, n.pi, n.spi,
                n.ni, *conn, n.spi, ni);
    n.pi = *conn;
    n.ni = ni;
  }
  // Nothing is returned when the place is now the last node. The call after that steps past the
  // end and looks for a connection.
  return NodeStep{node_at(n.pi, n.spi, n.ni + n.dir), true};
}

// Runs step_cursor on a copy of the entity's place and writes back the path and the node, the two
// fields a step can change. The path it left is added to prev_pis, so the entity keeps the order
// of the paths it has walked.
PathDb::NodeStep PathDb::next_entity_node(Entity& e, double dt) const {
  if (!e.nav_path) return NodeStep{};
  NavPath& n = *e.nav_path;
  Cursor c{n.dir, n.pi, n.spi, n.ni};
  std::optional<int> left_pi;
  const Point pos = e.pos ? Point{e.pos->x, e.pos->y} : Point{};
  // Without motion the speed is 0 and no node counts as reached, so the entity's place stays where
  // it is as long as there is a node ahead.
  const double max_speed = e.motion ? e.motion->max_speed.value() : 0;
  NodeStep s = step_cursor(c, pos, max_speed, dt, e.id, left_pi);
  n.pi = c.pi;
  n.ni = c.ni;
  if (left_pi) {
    if (!n.prev_pis) n.prev_pis.emplace();
    n.prev_pis->push_back(*left_pi);
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// Prediction and random positions

int PathDb::predict_enemy_node_advance(const Entity& e, double flight_time) const {
  if (!e.nav_path) return 0;
  const Point speed = e.motion ? e.motion->speed : Point{};
  return predict_enemy_node_advance(e.nav_path->pi, e.nav_path->ni, speed, flight_time);
}

double PathDb::predict_enemy_time(const Entity& e, int nodes_count) const {
  return predict_enemy_time(e.motion ? e.motion->max_speed.value() : 0, nodes_count);
}

// An entity that follows no path is expected to stay at its own position.
PathDb::Point PathDb::predict_enemy_pos(const Entity& e, double flight_time) const {
  if (!e.nav_path) return e.pos ? Point{e.pos->x, e.pos->y} : Point{};
  const NavPath& n = *e.nav_path;
  return node_pos(n.pi, n.spi, n.ni + predict_enemy_node_advance(e, flight_time));
}

int PathDb::predict_enemy_node_advance(int pi, int ni, Point speed, double flight_time) const {
  const int n = node_count(pi);
  if (ni >= n || flight_time <= 0) return 0;
  // Rounds up, so any movement counts as at least one node. Were average_node_dist 5, a speed of
  // 60 over 0.4 s would cover 24 and give 5 nodes.
  const double advance = std::ceil(flight_time * len(speed) / average_node_dist);
  // Clamped while still a double, so a very long flight time cannot overflow the int. The
  // prediction stops at the last node of this path and does not go on into a connected one.
  return static_cast<int>(std::clamp(advance, 0.0, static_cast<double>(n - ni)));
}

double PathDb::predict_enemy_time(double max_speed, int nodes_count) {
  return nodes_count * average_node_dist / max_speed;
}

PathDb::Point PathDb::predict_enemy_pos(int pi, int spi, int ni, Point speed,
                                        double flight_time) const {
  return node_pos(pi, spi, ni + predict_enemy_node_advance(pi, ni, speed, flight_time));
}

// Draws an active path and a sub-path once, then tries up to five nodes of that path. It gives
// nothing when the path has no valid node or the five draws fail, so callers have to handle an
// empty result even when other paths would have had a place.
std::optional<PathDb::RandomPosition> PathDb::get_random_position(
    std::optional<std::pair<int, int>> margin, std::optional<int> valid_terrains,
    uint32_t node_flags, bool margin_from_defend) const {
  std::vector<int> active;
  for (int pi = 1; pi <= count(); ++pi) {
    if (is_path_active(pi)) active.push_back(pi);
  }
  if (active.empty()) return std::nullopt;
  const int pi = active[static_cast<size_t>(zcore::random(static_cast<int>(active.size())) - 1)];
  const int spi = zcore::random(3);
  const std::vector<int> valid = get_valid_nodes(pi, node_flags);
  if (valid.empty()) return std::nullopt;
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int ni = valid[static_cast<size_t>(zcore::random(static_cast<int>(valid.size())) - 1)];
    if (margin) {
      const auto [before, after] = *margin;
      // Checks the two ends of the margin and not the nodes between them. With a margin of (5,
      // 10), node 20 needs 15 and 30 to be valid.
      if (!is_node_valid(pi, ni - before, node_flags) ||
          !is_node_valid(pi, ni + after, node_flags)) {
        continue;
      }
      if (margin_from_defend) {
        auto d = get_defend_point_node(pi);
        // The margin ahead has to end at or before the defend point, and a path without one gives
        // no position in this mode.
        if (!d || ni + after > *d) continue;
      }
    }
    const Point p = node_pos(pi, spi, ni);
    // Each terrain type of the cell has to be among the allowed ones. The property bits are masked
    // out first and do not matter here.
    if (valid_terrains &&
        ((grid_db.cell_type(p.x, p.y).value & TERRAIN_TYPES_MASK) & ~*valid_terrains) != 0) {
      continue;
    }
    return RandomPosition{p, pi, spi, ni};
  }
  log().debug("could not find random node");
  return std::nullopt;
}

std::vector<PathDb::Point> PathDb::get_all_valid_pos(
    double x, double y, double min_distance, double max_distance, int valid_terrains,
    const std::function<bool(double, double)>& filter, uint32_t flags) const {
  const Point q{x, y};
  std::vector<Point> out;
  for (int pi = 1; pi <= count(); ++pi) {
    const SubPath& c = path(pi, 1);
    for (int ni = 1; ni <= static_cast<int>(c.size()); ++ni) {
      const Point& p = c[static_cast<size_t>(ni - 1)];
      // The whole cell value is tested, so a property bit that is not in valid_terrains rules the
      // node out as well.
      if ((grid_db.cell_type(p.x, p.y).value & ~valid_terrains) != 0) continue;
      const double d = dist(p, q);
      // Both limits are exclusive, so a node at exactly the minimum or maximum distance is left
      // out.
      if (!(min_distance < d && d < max_distance)) continue;
      if (!is_node_valid(pi, ni, flags)) continue;
      if (filter && !filter(p.x, p.y)) continue;
      out.push_back(p);
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Curves

std::vector<double> PathDb::nodes_as_list(int ci) const {
  std::vector<double> out;
  if (ci < 1 || ci > static_cast<int>(path_curves.size())) return out;
  for (const Point& p : path_curves[static_cast<size_t>(ci - 1)].nodes) {
    out.push_back(p.x);
    out.push_back(p.y);
  }
  return out;
}

bool PathDb::load_curves(const std::string& name) {
  const std::string file = level_files::level_file(name, "_paths");
  level_files::ReadResult r = level_files::read(file);
  // A stage without a paths file is a valid start with no curves. A file that cannot be read
  // returns false further down and leaves the present curves as they are.
  if (r.status == level_files::ReadStatus::missing) {
    log().debug("Level paths file does not exist for %s", name);
    path_connections.clear();
    path_curves.clear();
    active_paths.clear();
    return true;
  }
  if (!r.ok()) {
    log().error("Error loading path curves for %s: %s", name, r.error);
    return false;
  }
  return load_curves_value(r.value, file);
}

// Reads the editable part and leaves the node lists alone. Connections need only positive indices,
// as the paths they name may not have been generated yet.
bool PathDb::load_curves_value(const Value& data, std::string_view what) {
  path_connections.clear();
  active_paths.clear();
  const Value& connections = data["connections"];
  if (connections.is_table()) {
    connections.as_table()->for_each([&](const Value& k, const Value& v) {
      if (k.is_integer() && v.is_integer() && k.int_or(0) >= 1 && v.int_or(0) >= 1) {
        path_connections[k.int_or(0)] = v.int_or(0);
      }
    });
  }
  read_curves(data["curves"], what);
  const Value& active = data["active"];
  // Covers the longer of the two lists, so each curve gets a flag and no flag of the file is lost.
  // Entries that are not booleans stay active.
  const int n = std::max(static_cast<int>(path_curves.size()), active.length());
  active_paths.assign(static_cast<size_t>(n), true);
  for (int i = 1; i <= active.length(); ++i) {
    if (active[i].is_bool()) active_paths[static_cast<size_t>(i - 1)] = active[i].as_bool();
  }
  return true;
}

// Samples the curves into node lists, curve n giving path n. The segments have to be built first,
// or the result is nothing. With `only` set, the result holds that one curve's path at index 0.
std::optional<std::vector<PathDb::Path>> PathDb::generate_paths(std::optional<int> only) const {
  std::vector<Path> out;
  for (int ci = 1; ci <= static_cast<int>(path_curves.size()); ++ci) {
    if (only && *only != ci) continue;
    const PathCurve& curve = path_curves[static_cast<size_t>(ci - 1)];
    if (curve.beziers.empty()) return std::nullopt;
    Path path(3);
    std::optional<Point> last;
    for (size_t j = 0; j < curve.beziers.size(); ++j) {
      const CubicBezier& b = curve.beziers[j];
      const Point c1 = b.eval(0);
      const Point c4 = b.eval(1);
      const double w1 = j < curve.widths.size() ? curve.widths[j] : DEFAULT_PATH_WIDTH;
      // A segment's width runs from the one at its first end to the one at its second. Without a
      // width for the second end it stays constant.
      const double w4 = j + 1 < curve.widths.size() ? curve.widths[j + 1] : w1;
      // The parameter step is much finer than the node distance, because equal steps of t do not
      // cover equal lengths on a curve. Were the distance 5 and the sampling 10, a segment with
      // its ends 200 apart would take steps of 5 / 200 / 10 = 0.0025.
      const double step = PATH_POINTS_DISTANCE / dist(c4, c1) / STEP_SAMPLING;
      // Set once per curve and carried over from segment to segment, so the spacing stays even
      // across the joints. The starting point itself gives no node.
      if (!last) last = c1;
      // A segment whose ends meet gives no step to take (and no points).
      if (!(step > 0) || !std::isfinite(step)) continue;
      // Stage curves span a few thousand pixels; a segment millions long is broken data.
      if (1 / step > MAX_SEGMENT_STEPS) {
        log().error("curve %d segment %d is too long to sample", ci, static_cast<int>(j + 1));
        return std::nullopt;
      }
      for (double t = 0; t + step < 1;) {
        t += step;
        const Point p = b.eval(t);
        // Skips samples until one is far enough from the last node kept. The distance is measured
        // from the unrounded point, so rounding errors do not add up along the curve.
        if (!(dist(p, *last) >= PATH_POINTS_DISTANCE)) continue;
        const double w = w1 + (w4 - w1) * t;
        Point u = b.derivative(t);
        const double l = len(u);
        if (l > 0) u = Point{u.x / l, u.y / l};
        // The direction turned a quarter to the left. Going right at (100, 100) with a width of
        // 40, sub-path 2 gets (100, 120) and sub-path 3 gets (100, 80), the sides that
        // node_offset_pos expects. Where the direction is zero, all three nodes coincide.
        const Point normal{-u.y, u.x};
        path[0].push_back(Point{round_half_up(p.x), round_half_up(p.y)});
        path[1].push_back(
            Point{round_half_up(p.x + w / 2 * normal.x), round_half_up(p.y + w / 2 * normal.y)});
        path[2].push_back(
            Point{round_half_up(p.x - w / 2 * normal.x), round_half_up(p.y - w / 2 * normal.y)});
        last = p;
      }
    }
    out.push_back(std::move(path));
  }
  return out;
}

// Builds the full record for the paths file, or nothing if a single curve is unusable, since
// leaving one out would shift the indices that connections and flags refer to.
std::optional<Value> PathDb::curves_record() {
  for (size_t ci = 0; ci < path_curves.size(); ++ci) {
    PathCurve& c = path_curves[ci];
    // Segments that exist are used as they are, so code that edits the nodes of a curve has to
    // rebuild or clear them before this call.
    if (c.beziers.empty() && !c.build_beziers()) {
      log().error("curve %d has %d control nodes, not 3 per segment plus 1; no paths written",
                  static_cast<int>(ci + 1), static_cast<int>(c.nodes.size()));
      return std::nullopt;
    }
  }
  auto generated = generate_paths();
  if (!generated) {
    log().error("paths could not be generated from the curves; no paths written");
    return std::nullopt;
  }
  for (size_t pi = 0; pi < generated->size(); ++pi) {
    if ((*generated)[pi][0].empty()) {
      log().error("curve %d is too short to give any node; no paths written",
                  static_cast<int>(pi + 1));
      return std::nullopt;
    }
  }
  Value connections = Value::table();
  for (const auto& [from, to] : path_connections) connections.set(from, to);
  Value curves = Value::table();
  for (const PathCurve& c : path_curves) {
    Value nodes = Value::table();
    for (const Point& p : c.nodes) nodes.push(point_value(p));
    Value widths = Value::table();
    for (double w : c.widths) widths.push(w);
    curves.push(Value::map({{"nodes", nodes}, {"widths", widths}}));
  }
  Value out_paths = Value::table();
  for (const Path& p : *generated) out_paths.push(path_value(p));
  Value active = Value::table();
  for (size_t i = 0; i < std::max(active_paths.size(), path_curves.size()); ++i) {
    // Curves without a flag are written as active, the same default that the loader uses.
    active.push(i < active_paths.size() ? static_cast<bool>(active_paths[i]) : true);
  }
  return Value::map(
      {{"connections", connections}, {"curves", curves}, {"paths", out_paths}, {"active", active}});
}

std::optional<std::string> PathDb::curves_text() {
  auto record = curves_record();
  if (!record) return std::nullopt;
  return "return " + level_text::to_text(*record) + "\n";
}

// The text is complete before the file is opened, so curves that cannot be generated leave the
// existing file untouched.
bool PathDb::save_curves(const std::string& name) {
  if (!DEBUG) {
    log().error("paths are only written by development builds");
    return false;
  }
  auto text = curves_text();
  if (!text) return false;
  const std::string file = level_files::level_file(name, "_paths");
  std::string error;
  if (!level_files::write_file(file, *text, &error)) {
    log().error("Failed to save %s - error: %s", file, error);
    return false;
  }
  log().info("saved paths %s", file);
  return true;
}

// The model as it stands, with the loaded node lists and current active flags but without curves.
// Flags beyond the last path are left out.
zcore::Value PathDb::to_value() const {
  Value out_paths = Value::table();
  for (const Path& p : paths) out_paths.push(path_value(p));
  Value connections = Value::table();
  for (const auto& [from, to] : path_connections) connections.set(from, to);
  Value active = Value::table();
  for (int pi = 1; pi <= count(); ++pi) active.push(is_path_active(pi));
  return Value::map({{"paths", out_paths}, {"connections", connections}, {"active", active}});
}
