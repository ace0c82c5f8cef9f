// The moon stages' werewolf family: the abomination's burst when it dies, the werewolves'
// regeneration, the lycan that turns into an alpha werewolf instead of dying, and the bite that
// turns soldiers into werewolves when the moon rises.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::werewolves {
// Whether the stage's moon controller says the moon is up (false without one).
bool moon_is_up(const Store* store);
}  // namespace scripts::werewolves

namespace scripts::abomination_explosion_aura {
// After `aura.hit_time`, every living soldier in its ellipse that passes its flags takes
// `aura.damage_max` of `aura.damage_type` damage; then it removes itself.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::abomination_explosion_aura

namespace scripts::werewolf_regen_aura {
// Once per tick while its werewolf lives: heals it by `regen.health` once `regen.cooldown` has
// passed since the last heal, except while it is frozen. Removes itself when the werewolf is
// gone or dead.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::werewolf_regen_aura

namespace scripts::mod_lycanthropy {
// Refuses a bite that cannot infect: a dead or absent target, a biter close to the exit or
// without magic, a target whose flags the modifier may not reach (heroes, reinforcements).
bool insert(Entity* self, Store* store, MainScript* script);
// Waits until it is armed or the moon is up, then turns its target into the werewolf it names
// (the target is eaten, the werewolf carries its gold) and removes itself.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::mod_lycanthropy

namespace scripts::enemy_lycan {
// The lycan's damage hook, asked by the health system before each record: a blow that would
// leave it at a quarter of its hit points or less arms its transformation instead (the blow is
// dropped, the hook removed). Stunned, eaten or disintegrated lycans take the damage.
bool on_damage(Entity* self, Store* store, Entity* damage);
}  // namespace scripts::enemy_lycan
