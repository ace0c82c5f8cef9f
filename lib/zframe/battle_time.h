// Comparisons of battle time.
//
// Battle time is tick x tick_length, so the time between two ticks comes out a hair above or
// below the duration in seconds it stands for (24 ticks of 1/30 s against 0.8 s), by an amount
// that depends on when the span started. Every "has this much time passed" test of the battle
// compares through these, which judge equality within a tolerance far below a tick (and far
// above the rounding of battle times of many hours), so a duration lasts the same number of
// ticks whenever it starts, and "reached" and "exceeded" differ by exactly one tick for a
// duration that is a whole number of ticks.
#pragma once

#include <algorithm>

namespace zframe {

inline constexpr double TIME_TOLERANCE = 1e-8;  // seconds

// True once `elapsed` has reached `duration` (elapsed >= duration).
constexpr bool time_reached(double elapsed, double duration) {
  return elapsed >= duration - TIME_TOLERANCE;
}

// True once `elapsed` has exceeded `duration` (elapsed > duration).
constexpr bool time_exceeded(double elapsed, double duration) {
  return elapsed > duration + TIME_TOLERANCE;
}

// How far through `duration` a span of `elapsed` is, 0..1: exactly 1 once the duration is
// reached (and for a duration of 0 or less).
constexpr double time_phase(double elapsed, double duration) {
  if (!(duration > 0) || time_reached(elapsed, duration)) return 1;
  return std::clamp(elapsed / duration, 0.0, 1.0);
}

}  // namespace zframe
