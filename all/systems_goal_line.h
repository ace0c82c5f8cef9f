// goal_line (eleventh in the battle order): enemies that walked off the end of their road.
//
// An enemy (with `remove_at_goal_line`) whose node reached the end node of a path that leads
// to no further path costs the player its `lives_cost` lives, pays its `gold` all the same,
// raises SGN_ENEMY_REACHED_GOAL (before the lives change) and is queued for removal.
#pragma once

#include "all/store.h"

System goal_line_system();
