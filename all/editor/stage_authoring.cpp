/*
 * Turns table sources into a stage's paths and terrain grid. For paths, `load_curves_source` fills
 * a `PathDb` from points to pass through or from ready bezier nodes, and `paths_file_text` writes
 * that db out as text, with the nodes of `exact` curves replaced by those of `sample_exact`. For
 * terrain, `grid_spec_from_value` reads a `GridSpec` and `paint_grid` sets the cells from it. The
 * corridors are measured against the sampled nodes of the paths, so these must exist before the
 * grid is painted.
 */
#include "all/editor/stage_authoring.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "all/level_text.h"
#include "constants.h"

namespace stage_authoring {

namespace {

using zcore::Point;
using zcore::Value;

std::optional<Point> read_point(const Value& v) {
  if (!v.is_table()) return std::nullopt;
  // Each coordinate is looked up by name first, then by position, so {x = 3, y = 4} and {3, 4}
  // give the same point.
  const Value& x = v["x"].is_nil() ? v[1] : v["x"];
  const Value& y = v["y"].is_nil() ? v[2] : v["y"];
  if (!x.is_number() || !y.is_number()) return std::nullopt;
  return Point{x.as_number(), y.as_number()};
}

// One unreadable point voids the whole list. An empty table gives an empty list, not nothing, so a
// minimum count is for the caller to check.
std::optional<std::vector<Point>> read_points(const Value& v) {
  if (!v.is_table()) return std::nullopt;
  std::vector<Point> out;
  for (int i = 1; i <= v.length(); ++i) {
    auto p = read_point(v[i]);
    if (!p) return std::nullopt;
    out.push_back(*p);
  }
  return out;
}

Point lerp(const Point& a, const Point& b, double t) {
  return Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// Distance from p to the segment ab, and the segment's parameter of the nearest point.
double segment_distance(const Point& p, const Point& a, const Point& b, double* t_out) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double l2 = dx * dx + dy * dy;
  // The projection of p as a share of ab: for p (3, 4) and ab from (0, 0) to (10, 0) it is 0.3,
  // and the distance 4. The clamp keeps the nearest point on the segment; a segment of no length
  // counts as the point a.
  double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  if (t_out) *t_out = t;
  const Point q = lerp(a, b, t);
  return std::hypot(p.x - q.x, p.y - q.y);
}

}  // namespace

PathDb::PathCurve curve_through(const std::vector<Point>& pts, const std::vector<double>& widths) {
  PathDb::PathCurve c;
  if (pts.size() < 2) return c;
  const size_t n = pts.size();
  // Clamping repeats the first or last point where a neighbour is absent. For (0, 0), (60, 0),
  // (120, 60) the nodes begin (0, 0), (10, 0), (40, -10), (60, 0), (80, 10), with the handles
  // mirrored about (60, 0).
  auto at = [&](long i) {
    return pts[static_cast<size_t>(std::clamp(i, 0L, static_cast<long>(n - 1)))];
  };
  c.nodes.push_back(pts[0]);
  for (size_t i = 0; i + 1 < n; ++i) {
    const long k = static_cast<long>(i);
    const Point p0 = at(k - 1), p1 = at(k), p2 = at(k + 1), p3 = at(k + 2);
    // Catmull-Rom tangents: each anchor's tangent is parallel to the line joining its
    // neighbours, so the curve passes through every point without kinks.
    c.nodes.push_back(Point{p1.x + (p2.x - p0.x) / 6, p1.y + (p2.y - p0.y) / 6});
    c.nodes.push_back(Point{p2.x - (p3.x - p1.x) / 6, p2.y - (p3.y - p1.y) / 6});
    c.nodes.push_back(p2);
  }
  for (size_t i = 0; i < n; ++i) {
    if (widths.empty()) {
      c.widths.push_back(PathDb::DEFAULT_PATH_WIDTH);
    } else {
      // A short list repeats its last width, so a single one serves every point.
      c.widths.push_back(widths[std::min(i, widths.size() - 1)]);
    }
  }
  c.build_beziers();
  return c;
}

bool load_curves_source(PathDb& db, const Value& source, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if (!source.is_table()) return fail("the source is not a table");
  const Value& curves = source["curves"];
  if (curves.length() < 1) return fail("the source has no curves");
  // From here on a failure leaves the db partly filled, so its contents count only after true.
  db.path_curves.clear();
  for (int ci = 1; ci <= curves.length(); ++ci) {
    const Value& c = curves[ci];
    std::vector<double> widths;
    if (c["width"].is_number()) widths.push_back(c["width"].as_number());
    for (int k = 1; k <= c["widths"].length(); ++k) widths.push_back(c["widths"][k].number_or(42));
    if (c["through"].is_table()) {
      auto pts = read_points(c["through"]);
      if (!pts || pts->size() < 2) {
        return fail("curve " + std::to_string(ci) + ": `through` needs two points or more");
      }
      if (widths.size() > 1 && widths.size() != pts->size()) {
        return fail("curve " + std::to_string(ci) + ": one width per point, or one for all");
      }
      db.path_curves.push_back(curve_through(*pts, widths));
    } else {
      auto nodes = read_points(c["nodes"]);
      if (!nodes) return fail("curve " + std::to_string(ci) + " has neither `through` nor `nodes`");
      PathDb::PathCurve curve;
      curve.nodes = *nodes;
      if (!curve.build_beziers()) {
        return fail("curve " + std::to_string(ci) + ": " + std::to_string(nodes->size()) +
                    " control nodes are not 3 per segment plus 1");
      }
      // Neighbouring segments share an anchor: 7 nodes make 2 segments and 3 anchors.
      const size_t anchors = curve.beziers.size() + 1;
      if (widths.empty()) widths.push_back(PathDb::DEFAULT_PATH_WIDTH);
      if (widths.size() == 1) widths.resize(anchors, widths[0]);
      if (widths.size() != anchors) {
        return fail("curve " + std::to_string(ci) + ": needs " + std::to_string(anchors) +
                    " widths, one per anchor");
      }
      curve.widths = widths;
      db.path_curves.push_back(std::move(curve));
    }
  }
  db.path_connections.clear();
  if (source["connections"].is_table()) {
    // A return inside the callback leaves only that call, so a bad pair is noted here and reported
    // after the loop.
    bool bad = false;
    source["connections"].as_table()->for_each([&](const Value& k, const Value& v) {
      if (!k.is_integer() || !v.is_integer() || k.int_or(0) < 1 || v.int_or(0) < 1 ||
          k.int_or(0) > curves.length() || v.int_or(0) > curves.length()) {
        bad = true;
        return;
      }
      db.path_connections[k.int_or(0)] = v.int_or(0);
    });
    if (bad) return fail("a connection names no curve");
  }
  db.active_paths.assign(static_cast<size_t>(curves.length()), true);
  const Value& active = source["active"];
  for (int i = 1; i <= std::min(active.length(), curves.length()); ++i) {
    if (active[i].is_bool()) db.active_paths[static_cast<size_t>(i - 1)] = active[i].as_bool();
  }
  return true;
}

// Walks the curve and sets a node each time the straight distance from the last one reaches the
// gap. `last` carries over from segment to segment, so the spacing holds across anchors. The
// curve's start only sets `last`: the first node lies one gap in, and a remainder shorter than the
// gap gives none.
PathDb::Path sample_exact(const PathDb::PathCurve& curve) {
  constexpr double gap = PathDb::PATH_POINTS_DISTANCE;
  auto dist = [](const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y); };
  auto round = [](double v) { return std::floor(v + 0.5); };
  PathDb::Path path(3);
  std::optional<Point> last;
  for (size_t j = 0; j < curve.beziers.size(); ++j) {
    const CubicBezier& b = curve.beziers[j];
    const double w1 = j < curve.widths.size() ? curve.widths[j] : PathDb::DEFAULT_PATH_WIDTH;
    const double w4 = j + 1 < curve.widths.size() ? curve.widths[j + 1] : w1;
    if (!last) last = b.eval(0);
    const double chord = dist(b.eval(0), b.eval(1));
    // The step below divides by the chord, so a segment whose ends coincide is passed over.
    if (!(chord > 0)) continue;
    // Fine steps, then halving between the last two, put every node 7 px from the one before.
    const double step = gap / chord / 100;
    double prev = 0;
    for (double t = step; t < 1; prev = t, t += step) {
      if (dist(b.eval(t), *last) < gap) continue;
      double lo = prev, hi = t;
      // `lo` stays nearer to the last node than the gap and `hi` at or beyond it, so after the
      // halvings `hi` is the point sought.
      for (int k = 0; k < 40; ++k) {
        const double mid = (lo + hi) / 2;
        (dist(b.eval(mid), *last) < gap ? lo : hi) = mid;
      }
      const Point p = b.eval(hi);
      const double w = w1 + (w4 - w1) * hi;
      Point u = b.derivative(hi);
      const double l = std::hypot(u.x, u.y);
      if (l > 0) u = Point{u.x / l, u.y / l};
      // For a walk along (1, 0) the normal is (0, 1): with width 40 the side lines lie at y + 20
      // and y - 20.
      const Point normal{-u.y, u.x};
      path[0].push_back(Point{round(p.x), round(p.y)});
      path[1].push_back(Point{round(p.x + w / 2 * normal.x), round(p.y + w / 2 * normal.y)});
      path[2].push_back(Point{round(p.x - w / 2 * normal.x), round(p.y - w / 2 * normal.y)});
      // The unrounded point is kept, so the rounding of the stored nodes does not add up along the
      // path.
      last = p;
      t = hi;
    }
  }
  return path;
}

std::optional<std::string> paths_file_text(const Value& source, std::string* error) {
  PathDb db;
  if (!load_curves_source(db, source, error)) return std::nullopt;
  std::optional<Value> record = db.curves_record();
  if (!record) {
    if (error) *error = "the curves cannot give every path its nodes (see the log)";
    return std::nullopt;
  }
  const Value& curves = source["curves"];
  for (int ci = 1; ci <= curves.length(); ++ci) {
    if (curves[ci]["spacing"].string_or("") != "exact") continue;
    const PathDb::Path path = sample_exact(db.path_curves[static_cast<size_t>(ci - 1)]);
    // Only this curve's node lists are replaced; the rest of the record stays as `curves_record`
    // gave it.
    Value subs = Value::table();
    for (const PathDb::SubPath& sub : path) {
      Value s = Value::table();
      for (const Point& p : sub) s.push(Value::map({{"x", p.x}, {"y", p.y}}));
      subs.push(s);
    }
    (*record)["paths"].set(ci, subs);
  }
  return "return " + level_text::to_text(*record) + "\n";
}

bool Area::contains(const Point& p) const {
  switch (kind) {
    case Kind::rect:
      return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h;
    case Kind::circle:
      return std::hypot(p.x - x, p.y - y) <= r;
    case Kind::polygon: {
      bool in = false;
      // Counts the edges met by a ray from p towards larger x; an odd count means inside. For the
      // triangle (0, 0), (10, 0), (0, 10) and p (2, 2), only the slanted edge, at x = 8, is met.
      for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Point& a = polygon[i];
        const Point& b = polygon[j];
        // The first test passes only when the edge's ends lie on different sides of p.y, so the
        // division by b.y - a.y is never by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
          in = !in;
        }
      }
      return in;
    }
  }
  return false;
}

std::optional<GridSpec> grid_spec_from_value(const Value& v, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<GridSpec> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (!v.is_table()) return fail("the grid source is not a table");
  GridSpec s;
  s.w = v["w"].int_or(s.w);
  s.h = v["h"].int_or(s.h);
  s.ox = v["ox"].number_or(s.ox);
  s.oy = v["oy"].number_or(s.oy);
  s.fill = v["fill"].int_or(TERRAIN_LAND | TERRAIN_NOWALK);
  if (s.w < 3 || s.h < 3 || s.w > 1000 || s.h > 1000) return fail("grid size out of range");
  if (v["corridor"].is_table()) {
    s.corridor_value = v["corridor"]["value"].int_or(TERRAIN_LAND);
    s.corridor_margin = v["corridor"]["margin"].number_or(s.corridor_margin);
    const Value& by_path = v["corridor"]["paths"];
    if (by_path.is_table()) {
      bool ok = true;
      by_path.as_table()->for_each([&](const Value& key, const Value& value) {
        // Path numbers are checked only from below, as no paths are known here; one beyond the
        // last path matches nothing in `paint_grid`.
        if (!key.is_integer() || key.int_or(0) < 1 || !value.is_integer()) {
          ok = false;
          return;
        }
        s.corridor_values[key.int_or(0)] = value.int_or(0);
      });
      if (!ok) return fail("corridor paths: a path number and its value expected");
    }
  }
  const Value& areas = v["areas"];
  for (int i = 1; i <= areas.length(); ++i) {
    const Value& a = areas[i];
    Area area;
    if (!a["value"].is_integer()) return fail("area " + std::to_string(i) + " has no value");
    area.value = a["value"].int_or(0);
    if (a["rect"].is_table()) {
      const Value& r = a["rect"];
      area.kind = Area::Kind::rect;
      // Either `pos` and `size` or four plain numbers: {10, 20, 30, 40} covers x 10 to 40 and y 20
      // to 60, edges included.
      area.x = r.at({"pos", "x"}).number_or(r[1].number_or(0));
      area.y = r.at({"pos", "y"}).number_or(r[2].number_or(0));
      area.w = r.at({"size", "x"}).number_or(r[3].number_or(0));
      area.h = r.at({"size", "y"}).number_or(r[4].number_or(0));
    } else if (a["circle"].is_table()) {
      area.kind = Area::Kind::circle;
      area.x = a["circle"]["x"].number_or(0);
      area.y = a["circle"]["y"].number_or(0);
      area.r = a["circle"]["r"].number_or(0);
    } else if (a["polygon"].is_table()) {
      auto pts = read_points(a["polygon"]);
      if (!pts || pts->size() < 3)
        return fail("area " + std::to_string(i) + ": a polygon needs 3 points");
      area.kind = Area::Kind::polygon;
      area.polygon = *pts;
    } else {
      return fail("area " + std::to_string(i) + " is neither rect, circle nor polygon");
    }
    s.areas.push_back(std::move(area));
  }
  return s;
}

std::optional<LineDistance> distance_to_path(const PathDb& paths, int pi, const Point& p) {
  const auto& c = paths.path(pi, 1);
  if (c.empty()) return std::nullopt;
  LineDistance best{std::numeric_limits<double>::infinity(), 1, 0};
  for (size_t k = 0; k < c.size(); ++k) {
    double t = 0;
    // The last node is paired with itself, so a path of one node still has a distance.
    const Point& b = k + 1 < c.size() ? c[k + 1] : c[k];
    const double d = segment_distance(p, c[k], b, &t);
    if (d < best.dist) {
      best.dist = d;
      // `k` counts from 0 and nodes from 1: at k = 4, t = 0.2 names node 5 and t = 0.7 node 6.
      best.ni = static_cast<int>(t < 0.5 || k + 1 == c.size() ? k + 1 : k + 2);
    }
  }
  const Point s2 = paths.node_pos(pi, 2, best.ni);
  const Point s3 = paths.node_pos(pi, 3, best.ni);
  best.half_width = std::hypot(s2.x - s3.x, s2.y - s3.y) / 2;
  return best;
}

void paint_grid(GridDb& grid, const GridSpec& spec, const PathDb& paths) {
  grid.init_grid(spec.w, spec.h, spec.ox, spec.oy);
  for (int i = 1; i <= spec.w; ++i) {
    for (int j = 1; j <= spec.h; ++j) {
      const Point c = grid.cell_pos(i, j);
      int value = spec.fill;
      if (spec.corridor_value) {
        for (int pi = 1; pi <= paths.count(); ++pi) {
          auto d = distance_to_path(paths, pi, c);
          if (d && d->dist <= d->half_width + spec.corridor_margin) {
            auto own = spec.corridor_values.find(pi);
            value = own != spec.corridor_values.end() ? own->second : *spec.corridor_value;
            // Where corridors overlap, the path with the lowest number decides the value.
            break;
          }
        }
      }
      // Areas come after the corridor and in source order, so they cover it, and the last one
      // containing the point wins.
      for (const Area& a : spec.areas) {
        if (a.contains(c)) value = a.value;
      }
      grid.set_cell(i, j, value);
    }
  }
}

}  // namespace stage_authoring
