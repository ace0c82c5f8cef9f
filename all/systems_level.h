// level (first in the battle order) builds a battle and decides how it ends.
//
// Its init, run when the simulation starts (and again at a restart on the same store), reads
// the active save slot afresh, hands the upgrade levels and the difficulty to their patches,
// loads the grid, the paths, the wave table, the animations and the templates, sets up the
// hero of the battle (a challenge may force it), runs the stage's own `init`, patches the
// templates, queues the stage data's entities, applies a challenge's restrictions to the stage,
// runs the stage's `load`, and sets the starting gold and lives. A stage whose parts failed to
// load (the stage object, its data file, grid, paths or waves) is built no further than the
// failed load: its failures stay listed in the stage's `load_failures`, the battle screen does
// not start, and the level system never decides an outcome for it.
//
// Once per tick, before every other system, it resumes the stage's script, sends the mode's
// opening tip on the first tick, inserts the selected hero unless the stage takes that over,
// and decides the outcome: defeat when the lives fall below 1 (tested first), victory when the
// stage script has ended, every wave group has been sent out and no enemy is left. The result
// is written to the active save slot: experience of the hero, gems, endless scores, the
// victory for the world map to merge, a challenge's completion and rewards.
//
// Signals: SGN_WAVE_NOTIFICATION ("view", tip id) for the opening tip; SGN_GAME_DEFEAT (store),
// SGN_GAME_DEFEAT_AFTER (store); SGN_GAME_VICTORY (store), SGN_GAME_VICTORY_AFTER (store). The
// store travels as Store*.
#pragma once

#include "all/store.h"

System level_system();

// The victory the level system decides, at once (the development build's "win the battle"
// key): recorded in the slot as any win, the stars by the lives left. Nothing on a battle that
// has its outcome already or could not be loaded.
void win_battle(Store* store);
