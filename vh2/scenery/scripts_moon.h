// The halloween stages' moon: the controller that raises and sets it on the stage's schedule
// (darkening the screen, changing the music and telling every moon-aware script through its
// `moon_active` and "moon-changed"), the aura that gives an enemy its moon strength while the
// moon is up, and the scenery whose lit picture fades in under the moon.
#pragma once

#include <string>

#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::moon_controller {

// Seconds into its music where the battle music starts again when a moon sets.
inline constexpr double kBattleMusicSeek = 19.774;

// The stage's battle music ("MusicBattle_" and the stage number in two digits).
std::string battle_music(const Store* store);

// Takes the schedule's entries in order, one wave group at a time: rises each `transit_time`
// before its moment (at once when that has passed), keeps it up for its duration or until the
// wave group changes, then sets it; a new wave group skips an entry still waiting and makes a
// rising or full moon set in a quarter of `transit_time` (the field itself never changes).
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::moon_controller

namespace scripts::moon_enemy_aura {

// Applies its source's `moon` fields while the moon is up (speed and damage factors,
// regeneration, a werewolf's transformation) and gives back the speed, damage factor and
// regeneration when it sets; removes itself with its source or on a stage without a moon.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::moon_enemy_aura

namespace scripts::decal_moon_activated {

// Fades its lit picture in when the moon comes up and out when it ends.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);

}  // namespace scripts::decal_moon_activated
