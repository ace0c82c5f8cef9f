// utils: the progress rules that the battle and the world map share. Marks of what the player
// has seen (enemies and towers met, tips shown), the star count of a save slot, the order in
// which stages unlock along the game's level ranges, the repair of missing unlocks, and the hero
// level that an amount of experience gives.
//
// Slot records are the save slot's own tables (zcore::Value): `levels` maps a stage index to
// its record, which holds `stars` and, under each game-mode constant, the highest difficulty
// won in that mode. Stage indexes from 80 up are the endless and test stages.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "all/store.h"
#include "lib/zcore/value.h"

namespace utils {

// ---- seen marks -----------------------------------------------------------------------------

bool is_seen(const Store* store, std::string_view id);
// Marks the id and sets `seen_dirty`, unless it is already marked.
void mark_seen(Store* store, std::string_view id);

// ---- stars ----------------------------------------------------------------------------------

struct StarCount {
  int total = 0;   // campaign stars plus one per heroic and per iron victory
  int heroic = 0;  // stages with a heroic victory
  int iron = 0;    // stages with an iron victory
};
// Over the stages below 80.
StarCount count_stars(const zcore::Value& slot);

// The stage indexes whose records pass the filter, ascending; empty without a slot, levels or
// filter.
using LevelFilter = std::function<bool(const zcore::Value& record)>;
std::vector<int> filter_level_indexes(const zcore::Value& slot, const LevelFilter& filter);

// The record of a stage in a slot's `levels`, or nil: the numeric key and (for files of older
// versions) its text. A stage has a record once the world map has shown it.
const zcore::Value& level_record(const zcore::Value& levels, int stage);

// ---- unlocks --------------------------------------------------------------------------------

// A campaign unlock chain: {first, last} (inclusive), {only}, or with `list` an explicit list.
struct LevelRange {
  std::vector<int> stages;
  bool list = false;
};
struct UnlockRules {
  std::vector<LevelRange> level_ranges;
  int main_campaign_levels = 0;
};
// The rules of a game-settings table (anything with `level_ranges` of {stages, list} and
// `main_campaign_levels`).
template <class Settings>
UnlockRules unlock_rules(const Settings& gs) {
  UnlockRules r;
  r.main_campaign_levels = gs.main_campaign_levels;
  for (const auto& range : gs.level_ranges) r.level_ranges.push_back({range.stages, range.list});
  return r;
}

// The stage that a campaign victory on `stage` unlocks: the next stage of its range, or the
// first stage of the following range after a range's last stage. None after the last stage of
// the last range and for stages outside every range: only stages that exist are unlocked.
std::optional<int> find_next_level_in_ranges(const std::vector<LevelRange>& ranges, int stage);

// What the world map's merge of a victory unlocked.
struct UnlockData {
  std::vector<int> unlocked_levels;
  std::optional<int> new_level;  // the stage whose unlocking is shown
};
// Adds the unlock records a save should have by its victories (after the main campaign the
// first stage of every later range; in each range the stage after the last one won). True when
// the levels map changed.
bool unlock_next_levels_in_ranges(UnlockData& data, const zcore::Value& levels,
                                  const UnlockRules& rules);

// ---- hero level -----------------------------------------------------------------------------

struct HeroLevel {
  int level = 1;        // 1..10
  double progress = 0;  // toward the next level, 0..1 (1 at the top level)
};
// Thresholds: entry i (from 1) is the experience of level i + 1.
HeroLevel get_hero_level(double xp, const std::vector<double>& thresholds);

}  // namespace utils
