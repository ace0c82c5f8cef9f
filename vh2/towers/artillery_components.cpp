/*
 * Reflects three component structs and registers each in a database under its string key.
 */
#include "vh2/towers/artillery_components.h"

#include "all/components/kind.h"
#include "vh2/game_scripts.h"

// The same list declares the struct's members, so a new field goes there alone.
VH_REFLECT(Mecha, MECHA_FIELDS)
VH_REFLECT(Dwaarp, DWAARP_FIELDS)
VH_REFLECT(NeptuneRay, NEPTUNE_RAY_FIELDS)

namespace vh2_towers {

void register_artillery_components(EntityDb& db) {
  game_scripts::own_component<Mecha>(db, "mecha");
  game_scripts::own_component<Dwaarp>(db, "dwaarp");
  game_scripts::own_component<NeptuneRay>(db, "neptune_ray");
}

}  // namespace vh2_towers
