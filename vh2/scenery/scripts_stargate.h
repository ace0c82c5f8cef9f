// The first endless stage's stargate: the frame, the portal through which the enemies of its
// paths arrive and the lights that come on when a group that uses it is ready. Its update is a
// coroutine resumed once per tick (tick time).
#pragma once

#include <map>
#include <string>

#include "all/components/script.h"
#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// The gate's paths, each with the node at which an enemy leaves it, how long the portal stays
// open after the last enemy went through, and the flash shown where one leaves. "stargate" by
// name; the fields also answer at the entity's root.
using OutNodes = std::map<int, int>;  // path index -> out node
#define STARGATE_FIELDS(F)       \
  F(OutNodes, out_nodes)         \
  F(double, shutdown_timeout, 5) \
  F(std::string, fx_out, "fx_stargate_out")
struct Stargate {
  STARGATE_FIELDS(VH_MEMBER)
  VH_REFLECTED(Stargate)
};

namespace vh2_scripts {
// Registers the component above (again at every template load: a repeat is no change).
void register_stargate_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::decal_stage81_stargate {

// Sprite 1 the frame, 2 the portal ("start", "loop", "end"), 3 the lights. The lights come on
// for a ready group with a wave on one of the gate's paths; the portal opens when such a group
// is sent, stays open while its enemies are before their out node and closes
// `shutdown_timeout` s after the last one passed (lights off with it); a group is looked at
// once, so later waves of it never reopen the portal. Each enemy seen passing its out node
// while the portal loops gets one `fx_out`.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::decal_stage81_stargate
