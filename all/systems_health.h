// health (seventh in the battle order) applies the tick's damage and turns entities whose hit
// points reached zero into dead ones; count_groups (eighth) keeps the named counters that
// scripts use to cap how many of a kind exist.
//
// Nobody changes hit points by dealing damage: attacks, bullets, auras and modifiers append a
// damage record (an entity of template `damage`, never inserted) to `store.damage_queue`.
// The health system applies every record once, newest first, writes `damage_applied` and
// `damage_result` on it, and drops it on its next run, so that the systems after it in the
// same tick (hero experience, pops) read the results. Then every entity at 0 hit points dies:
// an enemy pays its gold and gems (and, in endless mode, its score), and the body is removed
// `dead_lifetime` seconds later. Heroes are never removed here; their own scripts revive them.
//
// Signals: SGN_ENTITY_DAMAGED (target, damage record), SGN_ENTITY_KILLED (target, damage record),
// SGN_GOT_ENEMY_GOLD (enemy, gold), SGN_SHOW_GEMS_REWARD (enemy, gems),
// SGN_COUNT_GROUP_CHANGED (entity, new count, +1 or -1). Entities travel as EntityPtr.
#pragma once

#include "all/store.h"

System health_system();
System count_groups_system();

// An entity that was held out of the battle with its count group in limbo (carried off, taken
// underground) and now leaves for good: its group counts it down as for any removal.
void count_group_leave_from_limbo(const EntityPtr& e, Store* store);
