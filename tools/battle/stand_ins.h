// What the battle runner adds so that the test stage plays before the game's own content
// exists: stand-in templates for the names the stage uses that no template module defines
// (holders, the waves' enemies walking with the passive walker, a ground, a sky piece and a
// screen-fixed frame) and the battle atlases.
#pragma once

#include "all/game_module.h"
#include "all/store.h"

namespace battle_runner {

// This game with the stand-in templates registered after its own: what the runner and the
// whole-battle benchmark install for their battles.
GameModule& game();
// Queues the ground, sky and screen-fixed pieces into the battle.
void insert_pieces(Store* store);
// Loads the battle atlases and the animation table from the generated assets.
void load_assets();

}  // namespace battle_runner
