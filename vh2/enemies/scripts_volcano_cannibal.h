// The volcano stage's cannibal, who carries his captive to the crater:
//   "scripts.enemy_cannibal_volcano.update"  walks, cheers at its cheer nodes and throws her in
//                                            at its throw node, unless it is killed first;
//   "scripts.enemy_cannibal_volcano.remove"  makes sure a throw that began is told to the stage.
// The stage learns the outcome from `phase` of the entity ("princess_saved" or
// "princess_thrown"), written once. The update is a coroutine resumed once per tick (tick time).
#pragma once

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// Its own progress: cheers done, and whether the throw has begun. "volcano_cannibal" by name;
// the script adds it when the template lacks it.
#define VOLCANO_CANNIBAL_FIELDS(F) \
  F(int, cheers, 0)                \
  F(bool, throw_started, false)
struct VolcanoCannibal {
  VOLCANO_CANNIBAL_FIELDS(VH_MEMBER)
  VH_REFLECTED(VolcanoCannibal)
};

namespace vh2_scripts {
// Registers the component above (again at every template load: a repeat is no change).
void register_volcano_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::enemy_cannibal_volcano {
// Killed before the throw: its death, the saved princess, "princess_saved". Otherwise it cheers
// at nodes 5, 28 and 43 (one more scream each time; a blocker or its death cuts a cheer short),
// and from node 56 on throws her in whatever happens to it ("princess_thrown" when the throw
// ends), laughs, and fades away 25 px to the right, dead to the towers, paying nothing.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
// Sets "princess_thrown" when a throw began and nothing was written yet; always lets it go.
bool remove(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_cannibal_volcano
