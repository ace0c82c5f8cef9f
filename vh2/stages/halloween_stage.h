// What the halloween stages share: the file of the risen dead and the moon beside a stage's
// files ("level19_spawner"), the moon over the field and the points spawner, laid by `load` from
// that file's rows for the battle's mode.
#pragma once

#include <string>

#include "all/entity.h"
#include "all/stage.h"
#include "lib/zcore/value.h"

struct Store;

namespace halloween_stage {

// The stage's spawner file: `points`, `groups`, `waves` by mode, `moon` by mode. Nil (logged
// as an error on the stage's logger) when it is missing or unreadable.
zcore::Value read_spawner_file(const std::string& stage);

// Queues the moon's overlay, dark and light decals and its controller, with `transit_time` in
// seconds and the rows {wave group, delay, duration} of the battle's mode from `file`, and
// makes the controller the stage's `moon_controller`. Returns the controller (null when its
// template cannot be made).
EntityPtr insert_moon(Store* store, Stage& stage, const zcore::Value& file, double transit_time);

// Queues a points spawner with the file's points, groups and the battle's mode's rows (none:
// an empty table, which spawns nothing). Returns it (null when its template cannot be made).
EntityPtr insert_points_spawner(Store* store, const zcore::Value& file);

}  // namespace halloween_stage
