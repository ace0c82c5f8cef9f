// Dracula's grip and his angry aura:
//   "scripts.mod_dracula_lifesteal.update"  holds the blocker stunned while the boss drinks,
//                                           healing him a little every cycle, then hurts a hero
//                                           with true damage or kills any other soldier;
//   "scripts.dracula_damage_aura.update"    follows the boss and burns the soldiers round him,
//                                           nothing at its edge and fully near him.
#pragma once

#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// The grip: seconds between heals, the boss's heal each, the damage at its end.
// "dracula_lifesteal" by name.
#define DRACULA_LIFESTEAL_FIELDS(F) \
  F(double, cycle_time, 0)          \
  F(double, heal_hp, 0)             \
  F(double, damage, 0)
struct DraculaLifesteal {
  DRACULA_LIFESTEAL_FIELDS(VH_MEMBER)
  VH_REFLECTED(DraculaLifesteal)
};

// The aura's burn beyond the aura's own fields: damage a second drawn between the bounds, a
// hero's share, and the inner reach where it burns in full. "dracula_aura" by name.
#define DRACULA_AURA_FIELDS(F)          \
  F(double, dps_min, 0)                 \
  F(double, dps_max, 0)                 \
  F(double, hero_damage_factor, 1)      \
  F(double, dist_factor_min_radius, 0)
struct DraculaAura {
  DRACULA_AURA_FIELDS(VH_MEMBER)
  VH_REFLECTED(DraculaAura)
};

namespace vh2_scripts {
// Registers the components above (at every template load: a repeat is no change).
void register_dracula_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::mod_dracula_lifesteal {
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::mod_dracula_lifesteal

namespace scripts::dracula_damage_aura {
// The burn of one cycle of `dt` seconds on a unit at `factor` of the way from the inner to the
// outer reach (0 inside the inner one): ceil(dps x dt x (1 - factor)), a hero's share taken,
// a whole number met within the clock's rounding kept as it is.
double burn(double dps, double dt, bool hero, double hero_factor, double factor);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::dracula_damage_aura
