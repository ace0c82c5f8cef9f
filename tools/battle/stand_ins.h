// What the battle runner adds so that the test stage plays before the game's own content
// exists: stand-in templates for the names the stage uses that no template module defines
// (a ground, a sky piece and a screen-fixed frame) and the atlases their frames come from. The
// holders, the other towers and the waves' enemies are the game's own.
#pragma once

#include <map>
#include <string>

#include "all/game.h"
#include "all/game_module.h"
#include "all/store.h"

namespace battle_runner {

// This game with the stand-in templates registered after its own: what the runner and the
// whole-battle benchmark install for their battles.
GameModule& game();
// Queues the ground, sky and screen-fixed pieces and the holders into a battle of a stage
// without a module of its own (whose script would place its own), the holders named in
// `holders` (holder id -> template: a blocked holder, a ready-built tower) as a stage places
// them. False when the stage's module places them.
bool insert_pieces(Store* store, const std::map<std::string, std::string>& holders = {});
// Loads what the game would for this battle screen (the animation table and the battle's
// atlases), and the stand-ins' atlases: with page images when `pages` (a window is open), else
// catalogues only.
void load_assets(const Game& game, bool pages);
// The CPU seconds the calling thread has run: what the runner's and the benchmarks' figures
// count (the machine's load does not lengthen them the way it lengthens the wall's).
double thread_cpu_seconds();
// A run without a person at the window draws into SDL's offscreen driver (unless
// SDL_VIDEODRIVER names another), so no display server is looked for and none complains.
void pick_video_driver(bool person_plays);

}  // namespace battle_runner
