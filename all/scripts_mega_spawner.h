// "scripts.mega_spawner": a level controller that spawns enemies from wave data of its own,
// beside the stage's wave table. For each wave (the current wave group, or a wave the stage
// names in `manual_wave`) it builds a time-ordered queue from the wave's rows and releases each
// spawn on the wave's own clock, at spawn points that are a pair of positions (the enemy rises at
// `from` and walks to the path node nearest `to`) or the start of a path. "CUSTOM" rows hand
// data to named spawners of the stage, "PACK" rows expand a reusable pack of spawns.
// "scripts.editor_mega_spawner": the level editor's arrows from each point's `from` to its `to`.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::mega_spawner {
// Reads the spawn data from the file named by `load_file` (stage data folder), taking the waves
// of the battle's level mode; refuses (logged) when the file is missing or cannot be read.
// Without `load_file` the data is expected on the entity already.
bool insert(Entity* self, Store* store, MainScript* script);
// Runs the waves until `interrupt` is seen inside a wave; removes itself then, or at once when
// its points, groups or waves are missing. Resumed once per tick.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::mega_spawner

namespace scripts::editor_mega_spawner {
// The loading step, then one arrow for every point with both ends.
bool insert(Entity* self, Store* store, MainScript* script);
// Removes the arrows.
bool remove(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::editor_mega_spawner
