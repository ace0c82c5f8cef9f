// seen_tracker (eighteenth, last in the battle order): records in the save slot every tower and
// enemy kind the player has met, for the encyclopedia and the first-sight notices.
//
// `store.seen` is the active slot's own `seen` map, so a mark is in the slot record at once;
// at the end of a tick in which a new id was marked the slot is written (once per tick).
// Entities with `ignore_seen_tracker` are not marked.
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

System seen_tracker_system();
