// The scripts of the player's powers and of the bought items, bound by name from templates:
// the fire rain ("scripts.power_fireball_control.*", "scripts.power_fireball.update"), the
// reinforcements ("scripts.power_reinforcements_control.*"), the freeze and dynamite hops
// ("scripts.user_item_freeze.*", "scripts.user_item_dynamite.*"), the atomic bomb with its
// plane and bomb ("scripts.user_item_atomic_bomb.update", "scripts.decal_atomic_bomb_plane.*",
// "scripts.atomic_bomb.*") and the atomic freeze ("scripts.user_item_atomic_freeze.*").
//
// The HUD casts a power or item by making its entity, asking its point test with the tapped
// world point, placing it there and inserting it at once (user_casts): the insert hooks run
// during the tap, between two ticks, and the update coroutines from the next tick, resumed once
// per tick (tick time). Coins and hearts have no script: the HUD pays them.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::power_fireball_control {
// Not on a cliff cell, and near a path node open to the fire rain (within 10/7 of the path's
// width), or where the stage allows it, or on water.
bool can_select_point(Entity* self, double x, double y, Store* store);
// The burst: volley after volley 0.33 s apart, each an aimed fireball near the cast point (one
// that finds only cliffs in 5 tries is dropped) and a random one on the paths, as many as the
// counts say; then the control goes.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::power_fireball_control

namespace scripts::power_fireball {
// Falls straight down, speeding up, onto `bullet.to`; there one rolled value of true damage for
// every enemy in the area that does not ban area damage, then a crater and the explosion (a
// splash on water), with scorched ground when bought.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::power_fireball

namespace scripts::power_reinforcements_control {
// Near a path node open to rally points (within the path's width), on land or ice only.
bool can_select_point(Entity* self, double x, double y, Store* store);
// Queues two soldiers of the current reinforcement looks (each picked at random) at (x + 10,
// y - 10) and (x - 10, y + 10), rallied around the cast point. Always lets the control in.
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::power_reinforcements_control

namespace scripts::user_item_freeze {
// Near a path node open to powers (within the path's width).
bool can_select_point(Entity* self, double x, double y, Store* store);
// A hop from the tapped point back onto it (the bomb's arc).
bool insert(Entity* self, Store* store, MainScript* script);
// Spins along the hop, then freezes the enemies around the landing point (half as long for
// bosses and the half-time templates, never the excluded ones), with its burst and decal.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::user_item_freeze

namespace scripts::user_item_dynamite {
// As the freeze's; the rest of the flight and the explosion are the bomb's.
bool can_select_point(Entity* self, double x, double y, Store* store);
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::user_item_dynamite

namespace scripts::user_item_atomic_bomb {
// Sends the plane from the item's point to `plane_dest` in `plane_transit_duration`, to drop
// its bomb on `bomb_dest`; then the item goes.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::user_item_atomic_bomb

namespace scripts::decal_atomic_bomb_plane {
// Puts the plane's shadow at the bomb's target height. Always lets it in.
bool insert(Entity* self, Store* store, MainScript* script);
// Flies straight to its destination, bobbing, and releases the bomb where it falls onto
// `bomb_dest`; removed on arrival.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::decal_atomic_bomb_plane

namespace scripts::atomic_bomb {
// Falls from rest onto `bullet.to` in its flight time. Always lets it in.
bool insert(Entity* self, Store* store, MainScript* script);
// The fall, the flash ("atomic-bomb-starts"), 0.3 s later 1000 times its hp to every enemy on
// the field (a boss takes `damage_max`), then 17 explosions over the field.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::atomic_bomb

namespace scripts::user_item_atomic_freeze {
// Removes at once (and silently) an atomic freeze still running; this one takes over its slabs.
bool insert(Entity* self, Store* store, MainScript* script);
// "atomic-freeze-starts", every enemy of the field frozen for `duration` (half for bosses, never
// the excluded templates), ten ice slabs on the paths (or the old ones re-timed), and after
// `duration` "atomic-freeze-ends".
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::user_item_atomic_freeze
