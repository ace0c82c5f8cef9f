// The generic enemy scripts, bound by name from templates: the enemy's stats, insertion and
// removal ("scripts.enemy_basic.*"), the walker-fighter loops ("scripts.enemy_mixed.update" and
// its water and cliff variants) and the spawner that releases enemies onto a path
// ("scripts.enemies_spawner.update"). The passive walker is in scripts_enemy_passive.h.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace zcore {
class Logger;
}

namespace scripts {
// The logger of these scripts ("scripts").
zcore::Logger& enemy_scripts_logger();
}  // namespace scripts

namespace scripts::enemy_basic {

// The stats record of an enemy or an enemy template (never reads the store).
Stats get_info(const Entity* e);
// Places the enemy on its path heading for its next node, starts its attack cooldowns and its
// permanent auras, fills its gold bag. Refuses an enemy whose path has no next node for it.
bool insert(Entity* self, Store* store, MainScript* script);
// Always lets the enemy go.
bool remove(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::enemy_basic

namespace scripts::enemy_mixed {
// Walks, fights its blocker, shoots soldiers in reach; ends after its death. Resumed once per
// tick.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_mixed

namespace scripts::enemy_mixed_water {
// The same, swimming through water, where it stops for no soldier and leaves a trail.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_mixed_water

namespace scripts::enemy_mixed_cliff {
// The same, climbing cliffs, where it stops for no soldier.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_mixed_cliff

struct Spawner;

namespace scripts::enemies_spawner {
// The subpath the spawner's next enemy takes: its fixed one, or one of its allowed subpaths,
// drawn at random or taken in turn (`turn` counts the turns, starting at 0).
int next_subpath(const Spawner& sp, int& turn);
// Releases `spawner.count` enemies onto a path, then plays its end and removes itself.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemies_spawner
