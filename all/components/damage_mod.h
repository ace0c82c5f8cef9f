// The one-shot damage modifiers: the damage record they queue once at insertion.
// A component of the entity's set: e.get<DamageMod>(), or "damage_mod" by name.
#pragma once

#include <cstdint>
#include <optional>

#include "all/components/types.h"

#define DAMAGE_MOD_FIELDS(F)           \
  F(std::optional<double>, damage_min) \
  F(std::optional<double>, damage_max) \
  F(std::optional<uint32_t>, damage_type)
struct DamageMod {
  DAMAGE_MOD_FIELDS(VH_MEMBER)
  VH_REFLECTED(DamageMod)
};
