// The halloween stages' points spawner: raises the dead beside the paths on a timetable of its
// own, keyed to the wave-group number or to a wave the stage names (`manual_wave`). Each row
// names a group of spawn points (or one point); what it spawns rises at the point's `from` and
// walks (or flies) to the path node nearest its `to`, then goes on along the path.
#pragma once

#include "all/components/types.h"
#include "all/entity.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "lib/zcore/co.h"

// point id -> {from, to, path}; group id -> point ids; wave key (a wave-group number or a
// manual wave's name) -> rows of {delay, delay_var, group, subpath, qty, force_all, int_min,
// int_max, template, custom_data}. "points_spawner" by name (the mega spawner's fields have
// the same names at the root).
#define POINTS_SPAWNER_FIELDS(F) \
  F(DeepValue, spawner_points)   \
  F(DeepValue, spawner_groups)   \
  F(DeepValue, spawner_waves)    \
  F(zcore::Value, manual_wave)
struct PointsSpawner {
  POINTS_SPAWNER_FIELDS(VH_MEMBER)
  VH_REFLECTED(PointsSpawner)
};

namespace vh2_scripts {
// Registers "points_spawner" (at every template load, before the template that uses it).
void register_points_spawner_components(EntityDb& db);
}  // namespace vh2_scripts

namespace scripts::points_spawner {

// One spawn of a wave's timetable: seconds from the wave's start, the point's id, the sub-path
// and the row it came from (counted from 1).
struct Spawn {
  double t = 0;
  zcore::Value point;
  int subpath = 1;
  int row = 0;
};

// The timetable of one wave's rows, earliest first; a row whose group names neither a group
// nor a point is left out (logged).
std::vector<Spawn> timetable(const PointsSpawner& s, const zcore::Value& rows);

// Plays the waves until `interrupt` is seen within one; removes itself then, or at once (logged)
// when its points, groups or waves are missing.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::points_spawner
