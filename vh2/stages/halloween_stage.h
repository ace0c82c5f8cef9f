// What the halloween stages share: the file of the risen dead and the moon beside a stage's
// files ("level19_spawner"), the moon over the field and the points spawner, laid by `load` from
// that file's rows for the battle's mode.
#pragma once

#include <string>
#include <vector>

#include "all/entity.h"
#include "all/stage.h"
#include "lib/zcore/co.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"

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

// The moon (with the halloween stages' 550-frame transit) and the points spawner from the stage's
// spawner file, for the battle's mode; the moon controller becomes the stage's. Returns the
// spawner (null when it cannot be made).
EntityPtr insert_moon_and_spawner(Store* store, Stage& stage, const std::string& module_name);

// The script of a stage whose pieces run by themselves: the hero, then the end wait once group
// 1 has been sent.
zcore::Co<void> y_hero_and_end(Store* store);

// What the moon and the spawner make by name, followed by `extra` (what the stage's own rows and
// script make), for a stage's `scripted_templates`.
std::vector<std::string> scripted_templates(const std::vector<std::string>& extra);

// Queues a still picture standing on the field: its anchor, in front of the ground (Z_OBJECTS).
EntityPtr insert_standing(Store* store, const std::string& picture, zcore::Point pos,
                          zcore::Point anchor);
// Queues scenery lit under the moon ("decal_moon_activated"): its unlit picture, the lit one
// faded in over it while the moon is up, both with the anchor height, mirrored when `flip`.
EntityPtr insert_lit(Store* store, const std::string& unlit, const std::string& lit,
                     zcore::Point pos, double anchor_y, bool flip);
// One of the halloween stones ("Halloween_stg20_stones_000N" and its lights), as above.
EntityPtr insert_lit_stone(Store* store, int n, zcore::Point pos, double anchor_y, bool flip);

}  // namespace halloween_stage
