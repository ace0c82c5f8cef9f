// wave_spawn (second in the battle order) sends the stage's enemies.
//
// One routine walks the wave groups of the battle's wave table: it offers the next group to
// the player (SGN_NEXT_WAVE_READY), sends it when the player calls it (`store.send_next_wave`)
// or when its interval has run out, pays the early-call reward, and starts one spawner per
// wave record of the group; each spawner plays its record's rows and queues the creeps at the
// start of the record's path. The first group waits for the player however long that takes.
// When the last group has finished spawning, `store.waves_finished` is set (one of the
// conditions of victory). In endless mode the groups are generated without end, each sent
// group scores, and every entering enemy is scaled by the group it enters in.
//
// Times in wave tables are frames at 30 per second, compared with the battle clock. Routines
// are resumed once per tick in this order: the group routine, then the spawners (a spawner
// started by the group routine runs for the first time in the same tick).
//
// Signals: SGN_NEXT_WAVE_READY (group), SGN_NEXT_WAVE_SENT (group), SGN_EARLY_WAVE_CALLED (group,
// gold, remaining seconds, endless score reward or nil), SGN_WAVE_NOTIFICATION ("view" or
// "icon", id). Groups travel as WaveGroupPtr.
#pragma once

#include "all/store.h"

System wave_spawn_system();

// The debug skip: drops the running spawners and kills the enemies (bosses are spared, the
// killed still pay); the next group is then sent at once. Called by the system itself when
// `store.force_next_wave` is set.
void force_next_wave(Store* store);
