// "scripts.tunnel": takes enemies off one path where it ends and puts them back at the start of
// another after a travel time, as if they had walked underground. While it carries enemies they
// count as alive, so the battle is not won before they come out.
// "scripts.decal_tunnel_light": the light that shows while any of its tunnels carries enemies.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// What the tunnel and the whirlwind share when they carry an enemy out of the battle and back.
namespace scripts::carry {
// Takes the enemy out: its modifiers and the auras that track it removed, its removal queued,
// its blockers released, unclickable, its update dropped (runs 0), its count group in limbo so
// neither this leaving nor its return changes the group's count.
void take_out(Store* store, const EntityPtr& e);
// Brings it back where the caller placed it: a fresh update (runs 1), clickable, its insertion
// queued.
void bring_back(Store* store, const EntityPtr& e);
}  // namespace scripts::carry

namespace scripts::tunnel {
// Once per tick for the rest of the battle: lets out the enemies whose travel time is over,
// then takes in every enemy that reached the pick node. An enemy taken in leaves the store on
// the next tick and comes back, on the place path and with a fresh update, at the earliest on
// the tick after that.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tunnel

namespace scripts::decal_tunnel_light {
// Looks up the tunnels named in `track_names`, then once per tick hides its sprite exactly when
// none of the tracked tunnels carries an enemy.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::decal_tunnel_light
