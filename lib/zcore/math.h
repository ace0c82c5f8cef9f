// The math macros (`km`): angle constants and the small numeric functions every module uses.
//
// Angles are in radians unless a name ends in _deg. Modulo is floored (it takes the sign of
// the divisor, -1 mod 360 = 359), as the scripting language's % is; the remainder is the
// truncated one (sign of the dividend).
#pragma once

#include <cmath>
#include <numbers>
#include <type_traits>

namespace km {

inline constexpr double pi = std::numbers::pi;
inline constexpr double twopi = 2 * std::numbers::pi;
inline constexpr double pi_2 = std::numbers::pi / 2;
inline constexpr double pi_4 = std::numbers::pi / 4;

namespace detail {
// The type integer arithmetic of a and b runs in: a signed one when the signedness differs, so
// zmod(i, list.size()) stays right for negative i.
template <typename A, typename B>
using int_of = std::conditional_t<std::is_unsigned_v<A> != std::is_unsigned_v<B>, long long,
                                  std::common_type_t<A, B>>;
}  // namespace detail

// The floored modulo of the scripting language: a - floor(a / b) * b for numbers (NaN for
// b = 0); for two integers the exact integer result (-7 mod 2 = 1), and 0 for b = 0 instead
// of a crash.
template <typename A, typename B>
constexpr auto mod(A a, B b) {
  if constexpr (std::is_integral_v<A> && std::is_integral_v<B>) {
    using T = detail::int_of<A, B>;
    if (b == 0) return T(0);
    T m = static_cast<T>(static_cast<T>(a) % static_cast<T>(b));
    return (m != 0 && ((m < 0) != (static_cast<T>(b) < 0))) ? static_cast<T>(m + b) : m;
  } else {
    return static_cast<double>(a) -
           std::floor(static_cast<double>(a) / static_cast<double>(b)) * static_cast<double>(b);
  }
}
// floor(a / b), the scripting language's //; for two integers exact (-7 // 2 = -4), and 0 for
// b = 0.
template <typename A, typename B>
constexpr auto floor_div(A a, B b) {
  if constexpr (std::is_integral_v<A> && std::is_integral_v<B>) {
    using T = detail::int_of<A, B>;
    if (b == 0) return T(0);
    T x = static_cast<T>(a), y = static_cast<T>(b);
    T q = static_cast<T>(x / y);
    return (x % y != 0 && ((x < 0) != (y < 0))) ? static_cast<T>(q - 1) : q;
  } else {
    return std::floor(static_cast<double>(a) / static_cast<double>(b));
  }
}

// a modulo 2pi, in [0, 2pi).
inline double unroll(double a) {
  return mod(a, twopi);
}
// a modulo 360, in [0, 360).
inline double unroll_deg(double a) {
  return mod(a, 360);
}
// The remainder of a / 2pi: sign of a, magnitude below 2pi.
inline double signed_unroll(double a) {
  return std::fmod(a, twopi);
}
inline double signed_unroll_deg(double a) {
  return std::fmod(a, 360);
}

// The signed smallest rotation from `from` to `to`, in (-pi, pi].
inline double short_angle(double from, double to) {
  double d = mod(to - from, twopi);
  if (d == twopi) return 0;  // the modulo of a tiny negative difference
  if (d <= pi) return d;
  return std::fmod(d, pi) - pi;
}
// The same in degrees, in (-180, 180].
inline double short_angle_deg(double from, double to) {
  double d = mod(to - from, 360);
  if (d == 360) return 0;
  if (d <= 180) return d;
  return std::fmod(d, 180) - 180;
}

// `min` when v < min, else `max` when v > max, else v: the bounds in the order given.
template <typename A, typename B, typename V>
constexpr auto clamp_signed(A min, B max, V v) {
  using T = std::common_type_t<A, B, V>;
  return v < min ? T(min) : (v > max ? T(max) : T(v));
}
// v held between two bounds given in either order.
template <typename A, typename B, typename V>
constexpr auto clamp(A a, B b, V v) {
  using T = std::common_type_t<A, B, V>;
  T lo = a < b ? T(a) : T(b), hi = a < b ? T(b) : T(a);
  return v < lo ? lo : (v > hi ? hi : T(v));
}

// Wraps a 1-based index into 1..m: 0 gives m, m + 1 gives 1 (m = 0 gives 1 for integers).
template <typename V, typename M>
constexpr auto zmod(V v, M m) {
  return mod(v - 1, m) + 1;
}

// floor(v + 0.5): exact halves go up (2.5 gives 3, -2.5 gives -2).
inline double round(double v) {
  return std::floor(v + 0.5);
}
inline int round_int(double v) {
  return static_cast<int>(std::floor(v + 0.5));
}

// -1 for negatives, else 1 (0 gives 1).
constexpr double sign(double v) {
  return v < 0 ? -1 : 1;
}

// -1 with probability p, else 1, drawn from the game's random generator.
double rand_sign(double p = 0.5);

constexpr double deg2rad(double d) {
  return d * pi / 180;
}
constexpr double rad2deg(double r) {
  return r * 180 / pi;
}

}  // namespace km
