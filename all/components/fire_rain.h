// The fire rain power's own fields: how far apart the control drops its fireballs and how many
// (the cataclysm's too), and whether a fireball leaves scorched earth behind. Read by the fire
// rain scripts; the upgrades patch them by their names at the entity's root.
// A component of the entity's set: e.get<FireRain>(), or "fire_rain" by name.
#pragma once

#include <optional>

#include "all/components/types.h"

#define FIRE_RAIN_FIELDS(F)              \
  F(std::optional<double>, max_spread)   \
  F(std::optional<int>, fireball_count)  \
  F(std::optional<int>, cataclysm_count) \
  F(std::optional<bool>, scorch_earth)
struct FireRain {
  FIRE_RAIN_FIELDS(VH_MEMBER)
  VH_REFLECTED(FireRain)
};
