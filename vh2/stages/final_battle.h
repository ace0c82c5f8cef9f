// The campaign's finale as the last stage plays it, in steps its stage script awaits (and the
// battle runner's test stage, which plays it in small): the villain in its force field by the
// crystals at the final boss's home, its intro, and after the last wave its death, the crystals'
// burst and the final boss's fight to its end. Every step talks to its set piece through the
// `phase` handshake of stage_module; a set piece that leaves the battle early ends its wait
// (logged there), so the stage goes on and the battle can still be ended.
#pragma once

#include <optional>
#include <vector>

#include "all/battle_outcome.h"
#include "all/entity.h"
#include "lib/zcore/co.h"
#include "lib/zcore/vector.h"
#include "vh2/bosses/boss_components.h"

struct Store;

namespace final_battle {

// The boss's home: the node before the end of path `pi`, where its pieces' paths all end.
BossNode home_of(int pi);
// Keeps the pieces' paths for them: no exit query finds a node on them, and their last 30 nodes
// (the boss's home and the ground its pieces fuse on) take no rally, power or other query.
void reserve_pieces_paths(const std::vector<int>& paths);

// What the stage holds of its finale.
struct Finale {
  BossNode home;
  EntityPtr crystals, guy_force_field, guy;
};
// Queues the crystals, the villain's force field and the villain around the home's position and
// names the villain the stage's `guy`, whom the boss's first volley aims at.
Finale insert_set(Store* store, BossNode home);

// The villain's intro: asked for 2 s into the stage's script; done once the first wave group is
// out and the villain has said "intro-finished".
zcore::Co<void> y_intro(Store* store, Finale finale);

// How the stage shows its finale: where the camera closes in while the villain dies and the
// boss rises (none: no scene, the HUD stays), and the battle's outcome once the boss is dead
// (none: the ordinary victory panel).
struct Scene {
  std::optional<zcore::Point> view;
  std::optional<BattleOutcome> outcome;
};

// After the last wave, once no enemy is left: 3 s later the villain's death (with the scene:
// curtains in, the camera on the view, the HUD hidden, the pre-fight music), the crystals'
// burst as it begins, 4.1 s later the force field's removal, 0.3 s later the boss at a copy of
// the home; once its intro is over the scene ends (curtains out, the camera back, the HUD and
// the fight music); as its final death begins the HUD hides for good and every tower is
// blocked, and once it is dead the battle's outcome is set. A boss that cannot be made, or
// leaves the battle before it is dead, is taken as dead (logged as an error): the scene ends,
// the towers are blocked and the outcome set, so the battle can still be won. Gives the boss
// (null when it could not be made).
zcore::Co<EntityPtr> y_finale(Store* store, Finale finale, Scene scene);

}  // namespace final_battle
