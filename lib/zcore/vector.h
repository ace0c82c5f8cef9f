// Points and rectangles (provisional: the least the entity model needs until the full module
// lands).
#pragma once

namespace zcore {

struct Point {
  double x = 0;
  double y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  Point pos;
  Point size;
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace zcore
