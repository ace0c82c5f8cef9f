// An arrow's less common options: a chance to hit at all, the anchor of the decal a miss leaves,
// and a flight time that grows with the distance (the shooter reads it from the template).
// A component of the entity's set: e.get<ArrowOptions>(), or "arrow_options" by name.
#pragma once

#include <optional>

#include "all/components/types.h"

#define ARROW_OPTIONS_FIELDS(F)              \
  F(std::optional<double>, hit_chance)       \
  F(std::optional<Point>, miss_decal_anchor) \
  F(std::optional<double>, flight_time_min)
struct ArrowOptions {
  ARROW_OPTIONS_FIELDS(VH_MEMBER)
  VH_REFLECTED(ArrowOptions)
};
