// The stage's moon controller as the moon's creatures see it: whether the moon is up now.
// A component of the entity's set: e.get<MoonController>(), or "moon_controller" by name.
#pragma once

#include "all/components/types.h"

#define MOON_CONTROLLER_FIELDS(F) F(bool, moon_active, false)
struct MoonController {
  MOON_CONTROLLER_FIELDS(VH_MEMBER)
  VH_REFLECTED(MoonController)
};
