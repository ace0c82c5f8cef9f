// The towers that fight through soldiers, bound by name from templates: the barrack that keeps
// its soldiers alive through a door and in formation ("scripts.tower_barrack.*") and the
// mercenary camp that creates the units the player buys ("scripts.tower_barrack_mercenaries.*").
// Both act on the flags the HUD sets on the tower (`barrack.rally_new`, `barrack.unit_bought`,
// `powers[name].changed`) at their next pass.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::tower_barrack {
// The stats of the barrack's soldier with the tower's power levels applied (never reads the
// store; asked of tower templates too).
Stats get_info(const Entity* e);
// Takes the default rally point when the tower has none yet.
bool insert(Entity* self, Store* store, MainScript* script);
// Kills and removes the tower's soldiers.
bool remove(Entity* self, Store* store, MainScript* script);
// Respawns soldiers through the door, passes power levels on and answers rally changes.
// Resumed once per tick until the tower is removed.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_barrack

namespace scripts::tower_barrack_mercenaries {
// The camp's description.
Stats get_info(const Entity* e);
// Creates the bought units once the door is open (paid when they are created; a purchase the
// gold or the camp's room no longer allows is dropped), keeps the formation and answers rally
// changes.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_barrack_mercenaries
