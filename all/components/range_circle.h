// A range circle decal: the radius its picture is drawn for, which its scripts scale from.
// A component of the entity's set: e.get<RangeCircle>(), or "range_circle" by name.
#pragma once

#include <optional>

#include "all/components/types.h"

// `range_shown`: the range the HUD scaled it to.
#define RANGE_CIRCLE_FIELDS(F)            \
  F(std::optional<double>, actual_radius) \
  F(std::optional<double>, range_shown)
struct RangeCircle {
  RANGE_CIRCLE_FIELDS(VH_MEMBER)
  VH_REFLECTED(RangeCircle)
};
