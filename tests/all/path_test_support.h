// Straight paths and the visible field, for the path database's tests.
#pragma once

#include <cmath>
#include <initializer_list>

#include "all/path_db.h"
#include "constants.h"
#include "lib/zcore/vector.h"
#include "lib/zcore/value.h"

namespace path_test {

inline zcore::Value point(double x, double y) {
  return zcore::Value::map({{"x", x}, {"y", y}});
}

// A straight path of n nodes from `start` by `step`, its side lines `half` to either side
// (sub-path 2 on the left of the walking direction).
inline zcore::Value straight_path(zcore::Point start, zcore::Point step, int n, double half = 21) {
  const double l = std::hypot(step.x, step.y);
  const zcore::Point left{-step.y / l, step.x / l};
  zcore::Value centre = zcore::Value::table(), side2 = zcore::Value::table(),
               side3 = zcore::Value::table();
  for (int k = 0; k < n; ++k) {
    const double x = start.x + step.x * k;
    const double y = start.y + step.y * k;
    centre.push(point(x, y));
    side2.push(point(x + left.x * half, y + left.y * half));
    side3.push(point(x - left.x * half, y - left.y * half));
  }
  return zcore::Value::list({centre, side2, side3});
}

inline zcore::Value paths_record(std::initializer_list<zcore::Value> paths,
                                 zcore::Value connections = zcore::Value::table()) {
  zcore::Value list = zcore::Value::table();
  for (const zcore::Value& p : paths) list.push(p);
  return zcore::Value::map({{"paths", list}, {"connections", connections}});
}

// The visible area of a 4:3 screen over the field.
inline const PathDb::VisibleCoords FIELD{REF_H, 0, 0, REF_W};

}  // namespace path_test
