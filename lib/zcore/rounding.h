// zcore rounding: std::floor and std::ceil without the call into the maths library, for the
// hot loops of a battle tick (a grid cell looked up at every step, a health bar placed every
// tick). Bit for bit what std::floor and std::ceil give: below 2^52 the truncation is exact
// (and keeps the sign of a zero); anything else (large, infinite, not a number) goes to them.
#pragma once

#include <cmath>

namespace zcore {

inline double quick_floor(double x) {
  if (!(std::abs(x) < 4503599627370496.0)) return std::floor(x);
  const double t = static_cast<double>(static_cast<long long>(x));
  if (t > x) return t - 1;
  return t == 0 ? std::copysign(0.0, x) : t;
}

inline double quick_ceil(double x) {
  if (!(std::abs(x) < 4503599627370496.0)) return std::ceil(x);
  const double t = static_cast<double>(static_cast<long long>(x));
  if (t < x) return t + 1;
  return t == 0 ? std::copysign(0.0, x) : t;
}

}  // namespace zcore
