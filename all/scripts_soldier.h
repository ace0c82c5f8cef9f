// The generic scripts of the player's units, bound by name from templates: the barrack
// soldier ("scripts.soldier_barrack.*"), the reinforcement that fights for a while
// ("scripts.soldier_reinforcement.*"), the mercenary's stats and the stats and insertion that
// heroes share ("scripts.hero_basic.*").
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts {

// The stats record of a soldier or a soldier template: the damage range of its first melee
// attack with damage (its ranged attacks when it has no melee), times its damage factor,
// rounded up. `respawn` adds the barrack's wait for a replacement.
Stats soldier_stats(const Entity* e, bool respawn);

// Draws a fresh name key from the unit's random name format ("SOLDIER_RANDOM_%i_NAME" with 40
// names gives "SOLDIER_RANDOM_7"; the HUD appends "_NAME").
void draw_random_name(Entity* e);

}  // namespace scripts

namespace scripts::soldier_barrack {
Stats get_info(const Entity* e);
// Orders the attacks, creates the permanent auras and kill and damage trackers, applies the
// power levels it was given, draws a name and enters untargetable until its first pass.
bool insert(Entity* self, Store* store, MainScript* script);
bool remove(Entity* self, Store* store, MainScript* script);
// The per-tick priority loop of a barrack soldier; ends after its death. Resumed once per tick.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
// A step of a soldier kind of its own, taken after a rally walk and before the fight (a dwarf's
// drink): true when it acted, and the pass ends there.
using BeforeFight = zcore::Co<bool> (*)(Store* store, Entity* self);
// The same loop with that step (none: the loop of `update`).
zcore::Co<void> run(Entity* self, Store* store, BeforeFight before_fight);
}  // namespace scripts::soldier_barrack

namespace scripts::soldier_reinforcement {
Stats get_info(const Entity* e);
bool insert(Entity* self, Store* store, MainScript* script);
// Fades or rises in, fights, and leaves when killed or once `reinforcement.duration` has run
// out. Resumed once per tick.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::soldier_reinforcement

namespace scripts::soldier_mercenary {
Stats get_info(const Entity* e);
}  // namespace scripts::soldier_mercenary

namespace scripts::hero_basic {
// The first melee attack's damage times the damage factor, not rounded.
Stats get_info_melee(const Entity* e);
// The first ranged attack's bullet damage and type, unmultiplied.
Stats get_info_ranged(const Entity* e);
// Applies the hero's current level (its level function, as the initial call), orders its
// attacks.
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::hero_basic
