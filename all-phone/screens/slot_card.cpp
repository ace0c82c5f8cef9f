#include "all-phone/screens/slot_card.h"

#include <cmath>

#include "all/storage.h"
#include "lib/zcore/log.h"

namespace slot_card {

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("slot_card");
  return l;
}

Face read(int idx) {
  Face f;
  zcore::Value slot = storage.load_slot(idx, true);
  if (slot.is_nil()) return f;
  f.used = true;
  SlotStats s = storage.get_slot_stats(slot);
  f.stars = std::to_string(int(std::floor(s.progress))) + "/" +
            std::to_string(storage.config().max_stars);
  f.heroic = std::to_string(s.heroic);
  f.iron = std::to_string(s.iron);
  return f;
}

std::optional<zcore::Value> play(int idx) {
  if (storage.load_slot(idx, true).is_nil()) {
    // Saved before it counts: a slot kept only in memory would be lost with the next launch.
    zcore::Value slot = storage.new_slot(idx);
    if (slot.is_nil() || !storage.save_slot(slot, idx, true) ||
        storage.load_slot(idx, true).is_nil()) {
      logger().error("slot %d could not be created; staying on the slots", idx);
      return std::nullopt;
    }
  }
  storage.set_active_slot(idx);
  if (storage.active_slot_idx != idx) {
    logger().error("slot %d could not be made active; staying on the slots", idx);
    return std::nullopt;
  }
  zcore::Value outcome = zcore::Value::table();
  outcome.set("next_item_name", "map");
  outcome.set("slot_idx", idx);
  return outcome;
}

}  // namespace slot_card
