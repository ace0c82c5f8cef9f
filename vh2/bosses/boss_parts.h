// What the bosses' scripts share: the phase a set piece writes for its stage and reads back,
// a looping animation started now, and the last death of a boss that ends the battle's enemies.
#pragma once

#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace boss_parts {

// Writes the set piece's `phase` (its SetPiece component, made when missing).
void write_phase(Entity* self, const char* phase);
bool phase_is(const Entity* self, const char* phase);
// Sprite animation `name` on every sprite, looping from now.
void loop(Store* store, Entity* self, const char* name);
// A boss's last death: every other enemy dies paying no gold (the spawners stop), every sound
// stops, its death sounds play and "boss-killed" goes out as the death begins (with no other
// enemy left a stage that does not wait for it is won before its death animation ends, and a
// later signal would miss the battle and its achievement); then "death" plays once.
zcore::Co<void> y_last_death(Store* store, Entity* self);

}  // namespace boss_parts
