// Lycanthropy: when the bitten turn (their share of hit points left), the werewolf's extra
// health, and the state of the modifier's script.
// A component of the entity's set: e.get<Lycanthropy>(), or "lycanthropy" by name.
#pragma once

#include <optional>

#include "all/components/types.h"

#define LYCANTHROPY_FIELDS(F)            \
  F(std::optional<bool>, active)         \
  F(std::optional<double>, spawn_hp)     \
  F(std::optional<double>, spawn_hp_max) \
  F(std::optional<double>, extra_health) \
  F(std::optional<double>, lycan_trigger_factor)
struct Lycanthropy {
  LYCANTHROPY_FIELDS(VH_MEMBER)
  VH_REFLECTED(Lycanthropy)
};
