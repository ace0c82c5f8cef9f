// The monk's own fields, beside his scripts (vh2/heroes/scripts_heroes_monk.cpp).
#pragma once

#include "all/components/all.h"

class EntityDb;

// On the snake strike's modifier: the share of the target's blows it takes away for good.
#define MONK_DAMAGE_REDUCTION_FIELDS(F) F(double, reduction_factor, 0)
struct MonkDamageReduction {
  MONK_DAMAGE_REDUCTION_FIELDS(VH_MEMBER)
  VH_REFLECTED(MonkDamageReduction)
};

namespace vh2_scripts {
// Registers "monk_damage_reduction" (at every template load).
void register_monk_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::hero_monk {
// The holds of his two spans out of reach: the crane's counter and the leopard flurry.
inline constexpr const char* COUNTER_HOLD = "counter";
inline constexpr const char* LEOPARD_HOLD = "leopard";
}  // namespace scripts::hero_monk
