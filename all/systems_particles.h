// particle_system (fifteenth in the battle order, just before render): the emitters.
//
// An entity with `particle_system` (and `pos`) emits particles at a steady rate: trails behind
// projectiles and units, sparks, smoke. Each particle moves, spins, scales and fades over its
// life and has one render frame in `store.render_frames`, put in drawing order with
// all the others. An emitter can follow another entity (`track_id`), stop after a time, and
// remove itself once its last particle has died (`source_lifetime`, also set when the followed
// entity is gone). The ticks move, age and retire the particles; their frames (place, turn,
// scale, alpha and the atlas frame of their animation at their age) are brought up to date by the
// drawing, so a battle nobody watches never fills them.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "all/store.h"

System particle_system_system();

namespace particles {

// The value of a key list at a life phase 0..1: the n values are reached at phases
// (j - 1) / (n - 1) and interpolated linearly between; an absent or empty list gives `def`,
// a list of one its value.
double phase_value(const std::optional<std::vector<double>>& keys, double phase, double def);
double phase_value(const std::vector<double>& keys, double phase, double def);

// Brings every live particle's frame to the particle as the last tick left it (the drawing asks,
// render_frames_in_order).
void bring_frames_up_to_date(Store* store);

}  // namespace particles
