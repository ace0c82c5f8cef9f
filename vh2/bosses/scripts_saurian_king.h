// The saurian king, boss of the last underground stage. He walks his path like any enemy; every
// 5 s he stops and strikes the ground with his hammer eight times in growing strength, each
// strike shaking the screen and hurting every soldier over most of the field, the nearer the
// more; in close combat his tongue eats the soldiers in front of him (a hero takes heavy true
// damage instead). His death clears the field of enemies without gold and raises "boss-killed".
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::eb_saurian_king {

// The stats record: an enemy's, with the tongue's damage on heroes.
Stats get_info(const Entity* self);
// The generic enemy insertion: on his path's first node, his blows ordered.
bool insert(Entity* self, Store* store, MainScript* script);
// His walk, hammer series, tongue and death, resumed once per tick.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

// The damage of strike `n` (1 to 8) on a soldier at `factor` of the way from the inner reach
// (0) to the outer one (1): the n-th maximum less its share of the gap to the n-th minimum,
// rounded up.
double strike_damage(const Entity* self, int n, double factor);

}  // namespace scripts::eb_saurian_king

namespace scripts::mod_saurian_king_tongue {
// The bite at once: a hero takes true damage drawn from the modifier's range, any other soldier
// is eaten. Always refuses its own insertion.
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::mod_saurian_king_tongue
