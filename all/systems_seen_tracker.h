// seen_tracker (eighteenth, last in the battle order): records in the save slot every tower and
// enemy kind the player has met, for the encyclopedia and the first-sight notices.
//
// `store.seen` is the active slot's own `seen` map, so a mark is in the slot record at once.
// The slot file is written SEEN_SAVE_DELAY seconds of battle time after the first mark not yet
// written, with every mark made meanwhile: the kinds of a wave met over its first ticks cost one
// write, and not in the tick that spawns them, which is busy enough. The battle's end (the game
// screen's teardown) and a restart write what is still unwritten. Entities with
// `ignore_seen_tracker` are not marked.
#pragma once

#include <functional>

#include "all/store.h"
#include "lib/zcore/value.h"

// How the tracker reaches the active save slot: the storage layer installs its load and save.
struct SeenSlotAccess {
  std::function<zcore::Value()> load_slot;                  // the active slot record, or nil
  std::function<bool(const zcore::Value& slot)> save_slot;  // writes it back
};
void set_seen_slot_access(SeenSlotAccess access);

// Battle seconds from the first unwritten mark to the write.
constexpr double SEEN_SAVE_DELAY = 1.0;

System seen_tracker_system();
// Writes the slot now when marks were made since it was last written; nothing otherwise.
void save_seen_marks(Store* store);
