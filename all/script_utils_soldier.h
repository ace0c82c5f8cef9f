// script_utils: how soldiers walk to a new rally point, get up again, die, walk back to their
// post, idle, regenerate and take their power and courage upgrades.
//
// The `y_` routines run inside the soldier's own update coroutine (one suspension per tick);
// the others never yield and are called once per pass of the soldier's script:
//   while (this_->nav_rally->new_) {
//     bool broken = co_await script_utils::y_soldier_new_rally(store, this_);
//     if (broken) break;
//   }
//   if (!script_utils::soldier_go_back_step(store, this_)) {
//     script_utils::soldier_idle(store, this_);
//     script_utils::soldier_regen(store, this_);
//   }
#pragma once

#include <string>

#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace script_utils {

// ---- rally, revival, death ------------------------------------------------------------------

// Walks to nav_rally.pos when an order is pending, untargetable and immune to the rally's damage
// types on the way. True when death or a stun ended the walk (the order is spent); false when
// it arrived, when a newer order came (the caller calls again for it), or when no order was
// pending. The soldier's bans and immunities are back as they were when it returns.
zcore::Co<bool> y_soldier_new_rally(Store* store, Entity* soldier);

// The dead soldier's chance to get up: true when it revived (health partly back, its old
// target blocked again, SGN_ENTITY_REVIVED raised), false when it stays dead. Immune from the
// moment it gets up until its revive animation ends; that animation is never interrupted.
zcore::Co<bool> y_soldier_revive(Store* store, Entity* soldier);

// Plays the soldier's death in the form its killing blows call for (disintegrated, eaten,
// exploded, faded out as a reinforcement, or its death animation). The soldier's script ends
// after it; the body stays in the store until the health system or its barrack removes it.
zcore::Co<void> y_soldier_death(Store* store, Entity* soldier);

// ---- upkeep (never yields) ------------------------------------------------------------------

// One step back toward nav_rally.pos: true while still walking (the walk animation playing),
// false once it stands there (marked arrived; no animation started, the idle step follows).
bool soldier_go_back_step(Store* store, Entity* soldier);

// The idle turn: plays idle_flip.last_animation (its clock restarted with `force_ts`) and, after
// `cooldown` seconds of unbroken idling, may turn round and pick another idle animation.
void soldier_idle(Store* store, Entity* soldier, bool force_ts = false);

// Heals regen.health every regen.cooldown seconds once the last hit is far enough back.
void soldier_regen(Store* store, Entity* soldier);

// The barracks courage upgrade: a heal of a share of hp_max every regen_cooldown seconds.
void soldier_courage_upgrade(Store* store, Entity* soldier);

// Applies one level of the power to every record of the soldier that the power raises. The
// caller has already raised powers[name].level; call once per level gained.
void soldier_power_upgrade(Entity* soldier, const std::string& name);

}  // namespace script_utils
