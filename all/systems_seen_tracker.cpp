#include "all/systems_seen_tracker.h"

#include <memory>
#include <optional>

#include "all/storage.h"
#include "all/systems.h"
#include "all/utils_progress.h"
#include "lib/zframe/battle_time.h"

namespace {

// The active slot of the storage layer, unless something else was installed (tests).
SeenSlotAccess storage_access() {
  return SeenSlotAccess{[] { return storage.load_slot(); },
                        [](const zcore::Value& slot) { return storage.save_slot(slot); }};
}

SeenSlotAccess& access() {
  static SeenSlotAccess a = storage_access();
  return a;
}

zcore::Value active_slot() {
  if (!access().load_slot) return zcore::Value();
  return access().load_slot();
}

void save_marks(Store* store) {
  zcore::Value slot = active_slot();
  if (!slot.is_table()) {
    systems_log().error("seen tracker: there is no active save slot to write the marks to");
    store->seen_dirty = false;
    return;
  }
  slot.set("seen", store->seen);
  // Not retried every tick when writing fails: the marks stay in the slot record, which the
  // next save of the slot (or of a new mark) writes.
  store->seen_dirty = false;
  if (!access().save_slot || !access().save_slot(slot)) {
    systems_log().error("seen tracker: the save slot could not be written");
  }
}

}  // namespace

void save_seen_marks(Store* store) {
  if (store && store->seen_dirty) save_marks(store);
}

void set_seen_slot_access(SeenSlotAccess a) {
  access() = a.load_slot ? std::move(a) : storage_access();
}

System seen_tracker_system() {
  // The battle time of the first mark not yet written (none while all are).
  auto first_unwritten = std::make_shared<std::optional<double>>();
  System s;
  s.name = "seen_tracker";
  s.init = [first_unwritten](Store* store) {
    // A restart: what the battle before it marked is written first.
    save_seen_marks(store);
    first_unwritten->reset();
    zcore::Value slot = active_slot();
    if (slot.is_table() && slot["seen"].is_table()) {
      store->seen = slot["seen"];
    } else {
      store->seen = zcore::Value::table();
      if (slot.is_table()) slot.set("seen", store->seen);
    }
    store->seen_dirty = false;
  };
  s.on_insert = [](const EntityPtr& e, Store* store) {
    if ((e->tower || e->enemy) && !e->ignore_seen_tracker.value_or(false)) {
      utils::mark_seen(store, e->template_name);
    }
    return true;
  };
  s.on_update = [first_unwritten](double, double ts, Store* store) {
    if (!store->seen_dirty) {
      first_unwritten->reset();
      return;
    }
    if (!*first_unwritten) *first_unwritten = ts;
    if (!zframe::time_reached(ts - **first_unwritten, SEEN_SAVE_DELAY)) return;
    first_unwritten->reset();
    save_marks(store);
  };
  return s;
}
