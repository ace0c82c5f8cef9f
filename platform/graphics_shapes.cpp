// Shapes: rectangles, circles, ellipses, arcs, polygons, lines and points, as triangles.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/graphics.h"
#include "platform/graphics_internal.h"

namespace platform::graphics {

namespace {

using detail::Vertex;

// Turns shape outlines into triangle lists for the batching layer. Each public call builds a list
// of local-space points and hands it to fill_fan or stroke, except points, which emits its squares
// directly. Curves come from ellipse_points, with auto_segments choosing the count when the caller
// gives none. Vertices pass through detail::make_vertex, which applies the transform and colour
// current at that moment, so both must be set before the shape is drawn.
struct P {
  double x, y;
};

// Gives the count for a full turn; callers take a share of it for corners and arcs. At scale 1,
// radius 50 gives pi / acos(0.99), about 22.2, so 23 segments.
int auto_segments(double radius) {
  // Enough segments that the chord error stays under about half a pixel at the current scale.
  Transform t = get_transform();
  // The square root of the determinant is the mean scale, so rotation has no effect and a 2 by 8
  // scale counts as 4.
  double s = std::sqrt(std::abs(t.a * t.d - t.b * t.c));
  double r = std::max(1.0, std::abs(radius) * std::max(s, 1e-3));
  int n = int(std::ceil(std::numbers::pi / std::acos(std::max(-1.0, 1 - 0.5 / r))));
  return std::clamp(n, 8, 256);
}

// All triangles share pts[0], so n points give n - 2 triangles. The outline must be convex, or at
// least wholly visible from that first point.
void fill_fan(const std::vector<P>& pts) {
  if (pts.size() < 3) return;
  std::vector<Vertex> tris;
  tris.reserve((pts.size() - 2) * 3);
  Vertex a = detail::make_vertex(pts[0].x, pts[0].y, 0, 0);
  Vertex prev = detail::make_vertex(pts[1].x, pts[1].y, 0, 0);
  for (size_t i = 2; i < pts.size(); ++i) {
    Vertex cur = detail::make_vertex(pts[i].x, pts[i].y, 0, 0);
    tris.insert(tris.end(), {a, prev, cur});
    prev = cur;
  }
  detail::add_triangles(0, tris.data(), tris.size());
}

// A polyline of the current line width, with mitred joins (bevelled past a limit).
void stroke(std::vector<P> pts, bool closed) {
  // Drop repeated points, which have no direction.
  pts.erase(std::unique(pts.begin(), pts.end(), [](P a, P b) { return a.x == b.x && a.y == b.y; }),
            pts.end());
  // std::unique compares neighbours only, so a closing point equal to the first survives it and
  // would give a zero-length segment, making dir divide by zero.
  if (closed && pts.size() > 1 && pts.front().x == pts.back().x && pts.front().y == pts.back().y)
    pts.pop_back();
  size_t n = pts.size();
  if (n < 2) return;
  double hw = get_line_width() / 2;
  size_t segs = closed ? n : n - 1;
  auto dir = [&](size_t i) {
    P a = pts[i % n], b = pts[(i + 1) % n];
    double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
    return P{dx / len, dy / len};
  };
  // Offset points on both sides at every vertex.
  std::vector<P> left(n), right(n);
  for (size_t i = 0; i < n; ++i) {
    bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
    // An open line's ends have one neighbour, so both directions become the same and the end is
    // cut square.
    P d_in = has_prev ? dir((i + n - 1) % n) : dir(i);
    P d_out = has_next ? dir(i) : d_in;
    P n_in{-d_in.y, d_in.x}, n_out{-d_out.y, d_out.x};
    P m{n_in.x + n_out.x, n_in.y + n_out.y};
    double ml = std::hypot(m.x, m.y);
    double scale = hw;
    if (ml > 1e-9) {
      m = {m.x / ml, m.y / ml};
      double cosv = m.x * n_out.x + m.y * n_out.y;
      // cosv is the cosine of half the turn. A right-angle turn gives 0.707, so the offset grows
      // to 1.414 * hw, which keeps both segments at full width.
      scale = cosv > 0.25 ? hw / cosv : hw;  // mitre limit 4
    } else {
      // The line doubles straight back here, so the two normals cancel and their sum has no
      // direction to normalise.
      m = n_out;
    }
    // Offsets are made before the transform, so line width scales with it.
    left[i] = {pts[i].x + m.x * scale, pts[i].y + m.y * scale};
    right[i] = {pts[i].x - m.x * scale, pts[i].y - m.y * scale};
  }
  std::vector<Vertex> tris;
  tris.reserve(segs * 6);
  for (size_t s = 0; s < segs; ++s) {
    size_t i = s, j = (s + 1) % n;
    Vertex l0 = detail::make_vertex(left[i].x, left[i].y, 0, 0);
    Vertex r0 = detail::make_vertex(right[i].x, right[i].y, 0, 0);
    Vertex l1 = detail::make_vertex(left[j].x, left[j].y, 0, 0);
    Vertex r1 = detail::make_vertex(right[j].x, right[j].y, 0, 0);
    tris.insert(tris.end(), {l0, r0, l1, r0, r1, l1});
  }
  detail::add_triangles(0, tris.data(), tris.size());
}

// Returns segments + 1 points, both ends included; segments must be at least 1. An a2 below a1
// simply walks the other way.
std::vector<P> ellipse_points(double x, double y, double rx, double ry, double a1, double a2,
                              int segments) {
  std::vector<P> pts;
  pts.reserve(size_t(segments) + 1);
  for (int i = 0; i <= segments; ++i) {
    double a = a1 + (a2 - a1) * double(i) / double(segments);
    pts.push_back({x + rx * std::cos(a), y + ry * std::sin(a)});
  }
  return pts;
}

std::vector<P> to_points(std::span<const double> v) {
  std::vector<P> pts;
  // An odd trailing coordinate is dropped.
  for (size_t i = 0; i + 1 < v.size(); i += 2) pts.push_back({v[i], v[i + 1]});
  return pts;
}

}  // namespace

void rectangle(DrawMode mode, double x, double y, double w, double h, double rx, double ry,
               int segments) {
  if (ry < 0) ry = rx;
  // Radii stop at half the side: a 100 by 40 rectangle with radius 30 gets rx 30 and ry 20.
  rx = std::min(std::abs(rx), std::abs(w) / 2);
  ry = std::min(std::abs(ry), std::abs(h) / 2);
  std::vector<P> pts;
  if (rx > 0 && ry > 0) {
    // A given segments value applies to each corner, not to the whole outline.
    int seg = segments > 0 ? segments : std::max(2, auto_segments(std::max(rx, ry)) / 4);
    const double pi = std::numbers::pi;
    auto corner = [&](double cx, double cy, double a1) {
      auto c = ellipse_points(cx, cy, rx, ry, a1, a1 + pi / 2, seg);
      pts.insert(pts.end(), c.begin(), c.end());
    };
    // Corners run clockwise on screen from the top right, so each arc's end joins the next one's
    // start by a straight edge.
    corner(x + w - rx, y + ry, -pi / 2);
    corner(x + w - rx, y + h - ry, 0);
    corner(x + rx, y + h - ry, pi / 2);
    corner(x + rx, y + ry, pi);
  } else {
    pts = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  }
  if (mode == DrawMode::fill)
    fill_fan(pts);
  else
    stroke(pts, true);
}

void ellipse(DrawMode mode, double x, double y, double rx, double ry, int segments) {
  int seg = segments > 0 ? segments : auto_segments(std::max(rx, ry));
  auto pts = ellipse_points(x, y, rx, ry, 0, 2 * std::numbers::pi, seg);
  // The last point repeats the first, but rounding in sin(2 * pi) can keep them from comparing
  // equal, so stroke can't be relied on to drop it.
  pts.pop_back();
  if (mode == DrawMode::fill)
    fill_fan(pts);
  else
    stroke(pts, true);
}

void circle(DrawMode mode, double x, double y, double radius, int segments) {
  ellipse(mode, x, y, radius, radius, segments);
}

void arc(DrawMode mode, ArcType type, double x, double y, double radius, double a1, double a2,
         int segments) {
  if (a1 == a2) return;
  double span = std::abs(a2 - a1);
  // A full turn or more ignores the arc type, so a pie gets no radius lines.
  if (span >= 2 * std::numbers::pi) {
    circle(mode, x, y, radius, segments);
    return;
  }
  int seg =
      segments > 0
          ? segments
          : std::max(1, int(std::ceil(auto_segments(radius) * span / (2 * std::numbers::pi))));
  auto rim = ellipse_points(x, y, radius, radius, a1, a2, seg);
  if (mode == DrawMode::fill) {
    std::vector<P> pts;
    // With the centre as the fan's hub, a pie wider than half a turn still fills correctly. Open
    // and closed arcs fill alike, up to the chord.
    if (type == ArcType::pie) pts.push_back({x, y});
    pts.insert(pts.end(), rim.begin(), rim.end());
    fill_fan(pts);
    return;
  }
  switch (type) {
    case ArcType::pie: {
      std::vector<P> pts{{x, y}};
      pts.insert(pts.end(), rim.begin(), rim.end());
      stroke(pts, true);
      break;
    }
    case ArcType::open:
      stroke(rim, false);
      break;
    case ArcType::closed:
      stroke(rim, true);
      break;
  }
}

void polygon(DrawMode mode, std::span<const double> v) {
  auto pts = to_points(v);
  if (mode == DrawMode::fill)
    fill_fan(pts);
  else
    stroke(pts, true);
}

void line(std::span<const double> v) {
  stroke(to_points(v), false);
}

void line(double x1, double y1, double x2, double y2) {
  const double v[4] = {x1, y1, x2, y2};
  line(std::span<const double>(v, 4));
}

void points(std::span<const double> v) {
  // Points are squares centred on their position, sized before the transform, so they scale and
  // rotate with it.
  double h = get_point_size() / 2;
  std::vector<Vertex> tris;
  for (auto p : to_points(v)) {
    Vertex a = detail::make_vertex(p.x - h, p.y - h, 0, 0),
           b = detail::make_vertex(p.x + h, p.y - h, 0, 0);
    Vertex c = detail::make_vertex(p.x - h, p.y + h, 0, 0),
           d = detail::make_vertex(p.x + h, p.y + h, 0, 0);
    tris.insert(tris.end(), {a, b, c, b, d, c});
  }
  detail::add_triangles(0, tris.data(), tris.size());
}

}  // namespace platform::graphics
