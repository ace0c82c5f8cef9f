// The pirate gunboat of the sea stages: an enemy that sails its sea path, stops at the stage's
// listed nodes and fires volleys of bombs at the player's soldiers and heroes anywhere on the
// field (at random land spots of the paths when there are none). Soldiers never block it, it
// never fights in melee and it costs no lives at its path's end.
#pragma once

#include <optional>
#include <vector>

#include "all/components/script.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// The stops the stage gives a gunboat ("gunboat" by name): the path node indexes where it stops
// and the bombs it fires at each, paired by position. Unset stops: the default plan.
#define GUNBOAT_FIELDS(F)                           \
  F(std::optional<std::vector<int>>, stop_at_nodes) \
  F(std::optional<std::vector<int>>, shots_at_node)
struct Gunboat {
  GUNBOAT_FIELDS(VH_MEMBER)
  VH_REFLECTED(Gunboat)
};

namespace vh2_scripts {
// Registers "gunboat" (at every template load, before the templates that use it).
void register_gunboat_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::enemy_gunboat {

// The stops and their bombs a gunboat fires: the stage's, or the default plan (nodes 32, 52 and
// 72, two bombs each, with the logged warning) when it gave none. A stop beyond the counts
// given fires nothing (logged once).
struct Plan {
  std::vector<int> stops;
  std::vector<int> shots;
};
Plan plan_of(const Entity* self);
// The bombs fired at the `k`-th stop (from 0); 0 for a stop without a count.
int shots_at(const Plan& plan, size_t k);

// The generic enemy stats with the damage of "bomb_gunboat".
Stats get_info(const Entity* e);
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::enemy_gunboat
