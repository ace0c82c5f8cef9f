// dbg_enemy_tracker: a debug system in no system list. It counts enemy insertions, kills,
// arrivals at the goal and removals in `store.det` and logs the counts, and every removal
// that was neither a kill nor an arrival.
#pragma once

#include "all/store.h"

System dbg_enemy_tracker_system();
