// "scripts.delayed_spawn": a placeholder that makes an entity on its own insertion and inserts
// it, on the placeholder's path and at its position, `delay` seconds later.
#pragma once

#include "all/components/script.h"
#include "all/entity.h"
#include "all/store.h"
#include "lib/zcore/co.h"

namespace scripts::delayed_spawn {
// Makes the payload (refused, logged, when its template does not exist), starts the own sprites
// now and gives sprites with per-size names the payload's size.
bool insert(Entity* self, Store* store, MainScript* script);
// Waits, inserts the payload, lets the own animation finish and removes itself. Resumed once
// per tick.
zcore::Co<void> update(Entity* self, Store* store, MainScript* script);
}  // namespace scripts::delayed_spawn
