// A mercenary camp's door: the sprite (from 1) that opens and closes when a bought unit leaves.
// A component of the entity's set: e.get<MercenaryCamp>(), or "mercenary_camp" by name; a camp
// without one uses sprite 2.
#pragma once

#include "all/components/types.h"

#define MERCENARY_CAMP_FIELDS(F) F(int, door_sid, 2)
struct MercenaryCamp {
  MERCENARY_CAMP_FIELDS(VH_MEMBER)
  VH_REFLECTED(MercenaryCamp)
};
