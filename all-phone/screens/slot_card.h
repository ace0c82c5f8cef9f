// What a save-slot card shows and what a tap on it does, read from and written to storage:
// the used face with the slot's progress, or the new-game face; a tap makes the slot (created
// first when empty) the active one and gives the outcome that opens the world map with it.
#pragma once

#include <optional>
#include <string>

#include "lib/zcore/log.h"
#include "lib/zcore/value.h"

namespace slot_card {

struct Face {
  bool used = false;
  // The used face's labels: "stars/max", the heroic and the iron victories.
  std::string stars, heroic, iron;
};

// The card of slot `idx` as the save file says now (read past the cache, so a slot written by
// a sync or a restore shows at once).
Face read(int idx);

// A tap on the card: the slot is created when it is empty and made active, and the outcome
// {next_item_name = "map", slot_idx} follows. When the slot cannot be saved or made active (a
// full or read-only save folder) the failure is logged and nothing follows, so the map never
// starts without a slot.
std::optional<zcore::Value> play(int idx);

// The cards' logger ("slot_card").
zcore::Logger& logger();

}  // namespace slot_card
