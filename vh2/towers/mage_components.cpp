/*
 * Reflects the four mage structs at file scope and names them in a database when the function
 * runs.
 */
#include "vh2/towers/mage_components.h"

#include "all/components/kind.h"
#include "vh2/game_scripts.h"

VH_REFLECT(Archmage, ARCHMAGE_FIELDS)
VH_REFLECT(Twister, TWISTER_FIELDS)
VH_REFLECT(NecromancerAura, NECROMANCER_AURA_FIELDS)
VH_REFLECT(DeathRiderMod, DEATH_RIDER_MOD_FIELDS)

namespace vh2_towers {

void register_mage_components(EntityDb& db) {
  // No values are passed here: starting values such as 3 for max_stored_bullets stand in the field
  // list.
  game_scripts::own_component<Archmage>(db, "archmage");
  game_scripts::own_component<Twister>(db, "twister");
  game_scripts::own_component<NecromancerAura>(db, "necromancer_aura");
  game_scripts::own_component<DeathRiderMod>(db, "death_rider_mod");
}

}  // namespace vh2_towers
