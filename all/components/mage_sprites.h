// Which sprites of a mage tower are its body and its shooter: the body plays "shoot" and
// "idle", the shooter aims by angle.
// A component of the entity's set: e.get<MageSprites>(), or "mage_sprites" by name.
#pragma once

#include "all/components/types.h"

#define MAGE_SPRITES_FIELDS(F) \
  F(int, sid_tower, 2)         \
  F(int, sid_shooter, 3)
struct MageSprites {
  MAGE_SPRITES_FIELDS(VH_MEMBER)
  VH_REFLECTED(MageSprites)
};
