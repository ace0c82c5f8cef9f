// Points and rectangles, and 2D vector arithmetic on plain numbers.
//
// A rectangle's size may be zero or negative (drag limits are stored as negative extents);
// the tests take `pos` as the lower bound and `pos + size` as the upper one on each axis, with
// the same comparisons whatever the sign. Every operation gives a fresh value.
#pragma once

#include <cmath>
#include <utility>

namespace zcore {

struct Point {
  double x = 0;
  double y = 0;

  friend bool operator==(const Point&, const Point&) = default;
  Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
  Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
  Point operator-() const { return {-x, -y}; }
  Point operator*(double s) const { return {x * s, y * s}; }
  Point operator/(double s) const { return {x / s, y / s}; }
  Point& operator+=(const Point& o) { return *this = *this + o; }
  Point& operator-=(const Point& o) { return *this = *this - o; }
  Point& operator*=(double s) { return *this = *this * s; }
};

struct Rect {
  Point pos;
  Point size;

  friend bool operator==(const Rect&, const Rect&) = default;
};

// A point; a missing coordinate is 0.
constexpr Point v(double x = 0, double y = 0) {
  return {x, y};
}
// A point with both coordinates `a`.
constexpr Point vv(double a = 0) {
  return {a, a};
}
constexpr Point vclone(const Point& p) {
  return {p.x, p.y};
}
// Exact equality of both coordinates.
constexpr bool veq(const Point& p, const Point& q) {
  return p.x == q.x && p.y == q.y;
}

// Snapping: the smallest integer not below c - 0.5, so exact halves go down (2.5 gives 2,
// -2.5 gives -3), unlike km::round.
inline double snap(double c) {
  return std::ceil(c - 0.5);
}
inline std::pair<double, double> v2c(const Point& p) {
  return {snap(p.x), snap(p.y)};
}
inline Point vsnap(const Point& p) {
  return {snap(p.x), snap(p.y)};
}
inline std::pair<double, double> csnap(double x, double y) {
  return {snap(x), snap(y)};
}

// A rectangle at (x, y) of size (w, h); missing values are 0.
constexpr Rect r(double x = 0, double y = 0, double w = 0, double h = 0) {
  return {{x, y}, {w, h}};
}
constexpr Rect rclone(const Rect& q) {
  return {{q.pos.x, q.pos.y}, {q.size.x, q.size.y}};
}

// Whether the point lies in the rectangle, edges included (never for a negative size).
constexpr bool is_inside(const Point& p, const Rect& q) {
  return q.pos.x <= p.x && p.x <= q.pos.x + q.size.x && q.pos.y <= p.y && p.y <= q.pos.y + q.size.y;
}
// Whether two rectangles overlap; touching edges count.
constexpr bool overlap(const Rect& a, const Rect& b) {
  return !(a.pos.x > b.pos.x + b.size.x || b.pos.x > a.pos.x + a.size.x ||
           a.pos.y > b.pos.y + b.size.y || b.pos.y > a.pos.y + a.size.y);
}

// Vector arithmetic on separate coordinates, in the argument order movement code uses.
namespace V {

inline Point add(double x1, double y1, double x2, double y2) {
  return {x1 + x2, y1 + y2};
}
inline Point sub(double x1, double y1, double x2, double y2) {
  return {x1 - x2, y1 - y2};
}
inline Point mul(double s, double x, double y) {
  return {s * x, s * y};
}
inline Point div(double s, double x, double y) {
  return {x / s, y / s};
}
inline double dot(double x1, double y1, double x2, double y2) {
  return x1 * x2 + y1 * y2;
}
inline double cross(double x1, double y1, double x2, double y2) {
  return x1 * y2 - y1 * x2;
}
inline double len2(double x, double y) {
  return x * x + y * y;
}
inline double len(double x, double y) {
  return std::sqrt(x * x + y * y);
}
inline double dist2(double x1, double y1, double x2, double y2) {
  double dx = x1 - x2, dy = y1 - y2;
  return dx * dx + dy * dy;
}
inline double dist(double x1, double y1, double x2, double y2) {
  return std::sqrt(dist2(x1, y1, x2, y2));
}
// The direction of (x, y): atan2(y, x).
inline double angle(double x, double y) {
  return std::atan2(y, x);
}
// The angle from (u, v) to (x, y): angle(x, y) - angle(u, v).
inline double angle_to(double x, double y, double u = 0, double v = 0) {
  return std::atan2(y, x) - std::atan2(v, u);
}
// (x, y) scaled to length 1; the zero vector stays zero.
inline Point normalize(double x, double y) {
  double l = len(x, y);
  return l > 0 ? Point{x / l, y / l} : Point{x, y};
}
// (x, y) rotated by phi radians (counter-clockwise for y up).
inline Point rotate(double phi, double x, double y) {
  double c = std::cos(phi), s = std::sin(phi);
  return {c * x - s * y, s * x + c * y};
}
inline Point perpendicular(double x, double y) {
  return {-y, x};
}
// (x, y) shortened to at most `max_len`.
inline Point trim(double max_len, double x, double y) {
  double l2 = len2(x, y);
  double s = l2 > 0 ? max_len * max_len / l2 : 1;
  s = s > 1 ? 1 : std::sqrt(s);
  return {x * s, y * s};
}
// The point a fraction t of the way from (x1, y1) to (x2, y2).
inline Point lerp(double x1, double y1, double x2, double y2, double t) {
  return {x1 + (x2 - x1) * t, y1 + (y2 - y1) * t};
}

}  // namespace V

}  // namespace zcore
