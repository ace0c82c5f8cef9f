// The stage's moon controller: whether the moon is up now (what the moon's creatures read), its
// schedule and the three scenery entities it drives. A component of the entity's set:
// e.get<MoonController>(), or "moon_controller" by name (its fields also answer at the root).
#pragma once

#include <vector>

#include "all/components/fwd.h"
#include "all/components/types.h"

// One entry of the schedule: the moon is fully up `delay` seconds after wave group `wave`
// (1 for the first) starts and stays up `duration` seconds, unless the wave group changes.
#define MOON_WAVE_FIELDS(F) \
  F(int, wave, 0)           \
  F(double, delay, 0)       \
  F(double, duration, 0)
struct MoonWave {
  MOON_WAVE_FIELDS(VH_MEMBER)
  VH_REFLECTED(MoonWave)
};

// `transit_time` is the length of a full rise or a full setting; the three entities are the
// darkening overlay, the moon body that swings across the top and its lit picture.
#define MOON_CONTROLLER_FIELDS(F)    \
  F(bool, moon_active, false)        \
  F(double, transit_time, 0)         \
  F(std::vector<MoonWave>, waves)    \
  F(EntityPtr, moon_overlay)         \
  F(EntityPtr, decal_moon_dark)      \
  F(EntityPtr, decal_moon_light)
struct MoonController {
  MOON_CONTROLLER_FIELDS(VH_MEMBER)
  VH_REFLECTED(MoonController)
};
