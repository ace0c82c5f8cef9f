#include "vh2/towers/tower_components.h"

#include "all/components/kind.h"
#include "vh2/game_scripts.h"

VH_REFLECT(Crossbow, CROSSBOW_FIELDS)

namespace vh2_towers {

void register_components(EntityDb& db) {
  game_scripts::own_component<Crossbow>(db, "crossbow", ComponentOptions{.root_names = true});
}

}  // namespace vh2_towers
