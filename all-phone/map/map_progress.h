// The world map's progress rules on the active save slot: the merge of the last won battle into
// the stage records, the first stage of a new slot, the unlock repair, and the slot's
// difficulty as the map reads it. Pure functions over the slot's own tables, so the map screen
// and the tests share them; saving is the caller's (each returns whether the slot changed).
#pragma once

#include <optional>
#include <vector>

#include "all/game_module.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"

namespace map_progress {

// The world map's logger ("screen_map").
zcore::Logger& logger();

// What one entry of the map unlocked and revealed; made new by every entry.
struct UnlockData {
  // Stages that got their record during this entry, in the order unlocked (revealed as new).
  std::vector<int> unlocked_levels;
  // The first stage unlocked during this entry: the road to it is drawn.
  std::optional<int> new_level;
  // The stage whose stars light up, and the stars it had before (0 for a first win).
  std::optional<int> show_stars_level;
  int star_count_before = 0;
  // The stages whose heroic or iron badge comes up (their first win in that mode).
  std::optional<int> heroic_level, iron_level;

  bool is_unlocked(int stage) const;
};

// The merge of the slot's `last_victory` (cleared, also when it is dropped), or on a slot
// without any stage record stage 1's empty record. True when the slot changed and must be saved.
bool merge_victory(const zcore::Value& slot, const CampaignRules& rules, UnlockData& data);

// Stages a save should have by its victories (the first stage of each later range once the main
// campaign is won; the stage after the last one won in each range). True when it added any.
bool repair_unlocks(const zcore::Value& slot, const CampaignRules& rules, UnlockData& data);

// The slot's difficulty, 1 to 3; any other value (absent, or damaged) counts as not chosen.
std::optional<int> slot_difficulty(const zcore::Value& slot);

// The stage record, or nil (numeric key; the text key of older files).
const zcore::Value& level_record(const zcore::Value& slot, int stage);

// The records counted from stage 1 up to the first stage without one.
int unbroken_records(const zcore::Value& slot);

}  // namespace map_progress
