// The generic tower scripts, bound by name from templates: the construction site every tower is
// built through ("scripts.tower_build.update"), the towers' stats ("scripts.tower_common.
// get_info", "scripts.tower_mage.get_info"), the three shooting towers (archer, mage and
// artillery: "scripts.tower_archer.*", "scripts.tower_mage.*", "scripts.tower_engineer.*") and
// the arrow they shoot ("scripts.arrow.*").
//
// Every update below is a coroutine resumed once per tick (tick time); the site's and the
// arrow's end, the towers' run until the tower is removed. A tower stamps its attack with the
// time its update starts, so its first shot comes one cooldown after its insertion.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::tower_build {
// Waits more than `build_duration` seconds (the build bar grows meanwhile), then asks the
// tower-upgrade system for the tower it builds (`build_name`).
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_build

namespace scripts::tower_common {
// The tower's stats from its first attack: its own damage range or its bullet's, times the
// tower's damage factor, each end rounded up. Asked of entities and templates alike.
Stats get_info(const Entity* e);
}  // namespace scripts::tower_common

namespace scripts::tower_archer {
// Always lets the tower in.
bool insert(Entity* self, Store* store, MainScript* script);
// One to three archers (sprites 3 to 5, one per launch offset) take turns shooting arrows at
// the foremost enemy in range.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_archer

namespace scripts::tower_mage {
// The common stats under the mage's type, the damage multiplied by the bolts per shot.
Stats get_info(const Entity* e);
bool insert(Entity* self, Store* store, MainScript* script);
// A mage that aims by angle and fires `loops` bolts per shot over the foremost enemies.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_mage

namespace scripts::tower_engineer {
bool insert(Entity* self, Store* store, MainScript* script);
// Lobs a bomb where the foremost enemy will be (with `node_prediction`, that many seconds on).
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::tower_engineer

namespace scripts::arrow {
// Refuses an arrow whose target has left the battle; otherwise aims it (at the target's
// predicted position, when asked) and sets its start velocity and time.
bool insert(Entity* self, Store* store, MainScript* script);
// Flies the parabola for the flight time, then hits or misses the target and removes itself.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::arrow
