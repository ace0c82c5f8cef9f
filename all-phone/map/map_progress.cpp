/*
 * Turns the won battle kept in a save slot into stage records and notes in UnlockData what the map
 * has to reveal. merge_victory merges and clears a victory table, drops any other non-nil value,
 * and gives a slot without records its first stage. repair_unlocks runs the shared unlock rules
 * over the same levels table, which merge_victory creates when absent. Values act as handles here,
 * so writes through a const reference reach the slot itself.
 */
#include "all-phone/map/map_progress.h"

#include <algorithm>
#include <string>

#include "all/utils_progress.h"
#include "constants.h"
#include "lib/zcore/log.h"

namespace map_progress {

namespace {

using zcore::Value;

zcore::Logger& log() {
  return logger();
}

utils::UnlockRules unlock_rules(const CampaignRules& rules) {
  return utils::unlock_rules(rules);
}

std::vector<utils::LevelRange> ranges_of(const CampaignRules& rules) {
  return unlock_rules(rules).level_ranges;
}

bool has_any_record(const Value& levels) {
  return levels.is_table() && !levels.as_table()->empty();
}

// The mode entry of a record as a difficulty won (0 when absent).
int mode_entry(const Value& record, int mode) {
  return record[mode].int_or(0);
}

void merge(const Value& slot, const Value& victory, const CampaignRules& rules, UnlockData& data) {
  const int stage = victory["level_idx"].int_or(0);
  // A handle of its own: adding the next stage's record may move the table's entries.
  const Value record = level_record(slot, stage);
  // Nothing is recorded for such a stage, yet merge_victory still clears the victory and reports a
  // change.
  if (!record.is_table()) {
    log().error("victory level %s was not shown in map before. ignoring victory",
                victory["level_idx"].describe());
    return;
  }
  const int mode = victory["level_mode"].int_or(GAME_MODE_CAMPAIGN);
  // A missing count is taken as 1 star; 0 becomes 1 and 5 becomes 3.
  const int stars = std::clamp(victory["stars"].int_or(1), 1, 3);
  const Value& levels = slot["levels"];
  if (mode == GAME_MODE_CAMPAIGN) {
    if (record[GAME_MODE_CAMPAIGN].is_nil()) {
      record.set("stars", stars);
      data.show_stars_level = stage;
      data.star_count_before = 0;
      // Only stages that exist are unlocked: after the last stage of the last range, none.
      if (std::optional<int> next = utils::find_next_level_in_ranges(ranges_of(rules), stage)) {
        // A next stage that already has a record keeps it and is not announced as new.
        if (level_record(slot, *next).is_nil()) {
          levels.set(*next, Value::table());
          data.new_level = *next;
          data.unlocked_levels.push_back(*next);
        }
      }
    } else if (stars > record["stars"].int_or(0)) {
      // A replay matters only with more stars: a record of 1 and a win with 3 leave 1 as the count
      // before, so stars 2 and 3 light up.
      data.show_stars_level = stage;
      data.star_count_before = record["stars"].int_or(0);
      record.set("stars", stars);
    }
  } else if (mode == GAME_MODE_HEROIC) {
    // A repeated heroic win clears the mark, so its badge comes up only once.
    data.heroic_level =
        record[GAME_MODE_HEROIC].is_nil() ? std::optional<int>(stage) : std::nullopt;
  } else if (mode == GAME_MODE_IRON) {
    data.iron_level = record[GAME_MODE_IRON].is_nil() ? std::optional<int>(stage) : std::nullopt;
  }
  const int difficulty = victory["level_difficulty"].int_or(DIFFICULTY_NORMAL);
  // Written last, because the branches above read a missing entry as a first win. The best
  // difficulty stays: an entry of 3 survives a win on 1.
  record.set(mode, std::max(difficulty, mode_entry(record, mode)));
  log().info("the victory on stage %d merged: mode %d, difficulty %d, %d stars", stage, mode,
             difficulty, stars);
}

}  // namespace

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("screen_map");
  return l;
}

bool UnlockData::is_unlocked(int stage) const {
  return std::find(unlocked_levels.begin(), unlocked_levels.end(), stage) != unlocked_levels.end();
}

const Value& level_record(const Value& slot, int stage) {
  return utils::level_record(slot["levels"], stage);
}

bool merge_victory(const Value& slot, const CampaignRules& rules, UnlockData& data) {
  if (!slot.is_table()) return false;
  if (!slot["levels"].is_table()) slot.set("levels", Value::table());
  const Value victory = slot["last_victory"];
  if (victory.is_table()) {
    merge(slot, victory, rules, data);
    slot.set("last_victory", Value());
    return true;
  }
  if (!victory.is_nil()) {
    log().error("the slot's last victory is not a record (%s); dropped", victory.describe());
    slot.set("last_victory", Value());
    return true;
  }
  // Reached only without a waiting victory. new_level stays unset, so stage 1 is revealed without
  // a road being drawn to it.
  if (!has_any_record(slot["levels"])) {
    data.unlocked_levels = {1};
    slot["levels"].set(1, Value::table());
    return true;
  }
  return false;
}

bool repair_unlocks(const Value& slot, const CampaignRules& rules, UnlockData& data) {
  if (!slot.is_table() || !slot["levels"].is_table()) return false;
  // Starts from what the merge has already unlocked, so the repair adds to that list; the result
  // is copied back only when something changed.
  utils::UnlockData u{data.unlocked_levels, data.new_level};
  if (!utils::unlock_next_levels_in_ranges(u, slot["levels"], unlock_rules(rules))) return false;
  data.unlocked_levels = u.unlocked_levels;
  data.new_level = u.new_level;
  return true;
}

std::optional<int> slot_difficulty(const Value& slot) {
  const Value& d = slot["difficulty"];
  if (!d.is_number() || !d.is_integer()) return std::nullopt;
  const int n = d.int_or(0);
  if (n < DIFFICULTY_EASY || n > DIFFICULTY_HARD) return std::nullopt;
  return n;
}

// Records for stages 1, 2 and 4 give 2, as the gap at 3 ends the count; no records give 0.
int unbroken_records(const Value& slot) {
  int n = 0;
  while (!level_record(slot, n + 1).is_nil()) ++n;
  return n;
}

}  // namespace map_progress
