// The great ape, boss of the last jungle stage, and the small apes it calls. The stage drops it
// from the sky onto a path once the waves are over; it walks towards the exit smashing its
// blockers, heals now and then, and pounds its chest to call small apes that swing in on lianas
// from the screen edges. Right after such a call, while the far end of the paths is still a
// long way off, it leaps onto the stage's totem: up there nobody blocks it, it throws barrels at
// the units on its side, hops between the totem's two sides, and after a while jumps back down.
#pragma once

#include <optional>

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"
#include "lib/zcore/vector.h"

namespace scripts::eb_gorilla {

// Its jumps fall under 0.9 px per frame squared.
inline constexpr double JUMP_GRAVITY = -810;

// The stats record: an enemy's, with the ground blow's damage.
Stats get_info(const Entity* self);
// Orders its blows; the stage has placed it already.
bool insert(Entity* self, Store* store, MainScript* script);
// Its whole fight, resumed once per tick, from the drop from the sky to "boss-killed".
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

// A jump from `from` to `to`: `flight_time` (by default (23 + distance / 60 whole) frames) is
// flown at twice battle time, so it lasts half as long; the body ends exactly on `to` and one
// more tick passes.
zcore::Co<void> y_jump(Store* store, Entity* self, Point from, Point to,
                       std::optional<double> flight_time = std::nullopt);

}  // namespace scripts::eb_gorilla

namespace scripts::gorilla_small_liana {
// Shows after its delay, lets its small ape fall towards `spawn_dest`, leaves when it has swung.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::gorilla_small_liana

namespace scripts::enemy_gorilla_small {
// A landed small ape walks on from its landing point to three nodes past the nearest node; with
// no node to walk to it is refused (logged).
bool insert(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::enemy_gorilla_small
