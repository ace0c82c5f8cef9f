// The passive enemy: it only walks its path (no attacks, and its bans keep soldiers from
// blocking it), stands idle while stunned and plays its death when killed. Templates bind it
// by name: "scripts.enemy_passive.update".
#pragma once

#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

struct MainScript;

namespace scripts::enemy_passive {

// The enemy's update coroutine, resumed once per tick; it ends after the enemy's death.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::enemy_passive
