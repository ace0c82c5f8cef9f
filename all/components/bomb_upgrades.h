// The artillery upgrades' chances that the bomb scripts roll on each hit (left unset until an
// upgrade puts them, by their names at the entity's root).
// A component of the entity's set: e.get<BombUpgrades>(), or "bomb_upgrades" by name.
#pragma once

#include <optional>

#include "all/components/types.h"

#define BOMB_UPGRADES_FIELDS(F)                         \
  F(std::optional<double>, up_alchemical_powder_chance) \
  F(std::optional<double>, up_shock_and_awe_chance)
struct BombUpgrades {
  BOMB_UPGRADES_FIELDS(VH_MEMBER)
  VH_REFLECTED(BombUpgrades)
};
