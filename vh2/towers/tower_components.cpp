/*
 * Reflects the crossbow tower's settings and registers them as the component named "crossbow".
 */
#include "vh2/towers/tower_components.h"

#include "all/components/kind.h"
#include "vh2/game_scripts.h"

VH_REFLECT(Crossbow, CROSSBOW_FIELDS)

namespace vh2_towers {

void register_components(EntityDb& db) {
  game_scripts::own_component<Crossbow>(db, "crossbow");
}

}  // namespace vh2_towers
