/*
 * Reads and repairs player progress held in loosely typed zcore values, testing for tables before
 * walking or changing them. stage_index and level_record both accept a stage key as a number or as
 * text. The unlock code separates a stage that has a record, which is unlocked, from one whose
 * record holds a campaign result, which is won. unlock_next_levels_in_ranges writes the new
 * records and reports them through UnlockData, while the star and hero level functions just
 * compute.
 */
#include "all/utils_progress.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "all/utils_log.h"
#include "constants.h"

namespace utils {

namespace {

// A levels key as a stage index: a whole number, or a text holding one.
std::optional<int> stage_index(const zcore::Value& key) {
  if (key.is_integer()) return key.int_or(0);
  if (key.is_string()) {
    const std::string& s = key.as_string();
    // Nine digits at most, so the largest value, 999999999, fits an int and std::stoi cannot throw
    // out_of_range.
    if (s.empty() || s.size() > 9) return std::nullopt;
    if (!std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    return std::stoi(s);
  }
  return std::nullopt;
}

bool has_campaign_result(const zcore::Value& record) {
  return record.is_table() && !record[GAME_MODE_CAMPAIGN].is_nil();
}

bool has_record(const zcore::Value& levels, int stage) {
  return !level_record(levels, stage).is_nil();
}

void unlock(UnlockData& data, const zcore::Value& levels, int stage, bool make_new) {
  // An empty record marks the stage as unlocked but not won, since has_campaign_result finds
  // nothing in it.
  levels.set(stage, zcore::Value::table());
  // With several unlocks in one call, the first one that asks to be shown stays new_level.
  if (make_new && !data.new_level) data.new_level = stage;
  data.unlocked_levels.push_back(stage);
}

}  // namespace

const zcore::Value& level_record(const zcore::Value& levels, int stage) {
  const zcore::Value& r = levels[stage];
  if (!r.is_nil()) return r;
  return levels[zcore::Value(std::to_string(stage))];
}

// ---- seen marks -----------------------------------------------------------------------------

bool is_seen(const Store* store, std::string_view id) {
  return store->seen.is_table() && store->seen[zcore::Value(id)].truthy();
}

void mark_seen(Store* store, std::string_view id) {
  if (!store->seen.is_table()) store->seen = zcore::Value::table();
  if (store->seen[zcore::Value(id)].truthy()) return;
  store->seen.set(zcore::Value(id), true);
  store->seen_dirty = true;
}

// ---- stars ----------------------------------------------------------------------------------

StarCount count_stars(const zcore::Value& slot) {
  StarCount c;
  if (!slot.is_table() || !slot["levels"].is_table()) return c;
  int campaign = 0;
  slot["levels"].as_table()->for_each([&](const zcore::Value& key, const zcore::Value& record) {
    const std::optional<int> idx = stage_index(key);
    if (!idx || *idx >= 80 || !record.is_table()) return;
    campaign += record["stars"].int_or(0);
    if (!record[GAME_MODE_HEROIC].is_nil()) ++c.heroic;
    if (!record[GAME_MODE_IRON].is_nil()) ++c.iron;
  });
  c.total = campaign + c.heroic + c.iron;
  return c;
}

std::vector<int> filter_level_indexes(const zcore::Value& slot, const LevelFilter& filter) {
  std::vector<int> out;
  if (!filter || !slot.is_table() || !slot["levels"].is_table()) return out;
  slot["levels"].as_table()->for_each([&](const zcore::Value& key, const zcore::Value& record) {
    const std::optional<int> idx = stage_index(key);
    if (idx && filter(record)) out.push_back(*idx);
  });
  // A stage stored under both 7 and "7" yields its index twice; sorting puts the two side by side
  // for std::unique.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// ---- unlocks --------------------------------------------------------------------------------

std::optional<int> find_next_level_in_ranges(const std::vector<LevelRange>& ranges, int stage) {
  // With ranges {1, 5} and {8, 10}, stage 3 gives 4, stage 5 gives 8 and stage 10 gives nothing.
  for (size_t r = 0; r < ranges.size(); ++r) {
    const std::vector<int>& st = ranges[r].stages;
    if (st.empty()) continue;
    const bool has_next_range = r + 1 < ranges.size() && !ranges[r + 1].stages.empty();
    const std::optional<int> next_first =
        has_next_range ? std::optional<int>(ranges[r + 1].stages.front()) : std::nullopt;
    if (ranges[r].list) {
      auto it = std::find(st.begin(), st.end(), stage);
      if (it == st.end()) continue;
      if (it + 1 != st.end()) return *(it + 1);
      if (next_first) return next_first;
      continue;
    }
    const int first = st[0];
    if (st.size() >= 2) {
      const int last = st[1];
      if (first <= stage && stage < last) return stage + 1;
      if (stage == last) return next_first;
    } else if (stage == first) {
      // A single-stage range leads only to the next range.
      return next_first;
    }
  }
  return std::nullopt;
}

bool unlock_next_levels_in_ranges(UnlockData& data, const zcore::Value& levels,
                                  const UnlockRules& rules) {
  if (!levels.is_table()) return false;
  bool changed = false;
  const auto& ranges = rules.level_ranges;

  // A campaign result on the main campaign's last stage opens the later ranges. Their first stages
  // are added without becoming new_level, and the first range is skipped.
  if (has_campaign_result(level_record(levels, rules.main_campaign_levels))) {
    for (size_t r = 1; r < ranges.size(); ++r) {
      if (ranges[r].stages.empty()) continue;
      const int first = ranges[r].stages.front();
      if (has_record(levels, first)) continue;
      unlock(data, levels, first, false);
      utils_log().debug(">>> sanitizing : added level %s", first);
      changed = true;
    }
  }

  // Adds at most one stage per range. With {1, 5}, stages 1 and 2 won and no record for 3, stage 3
  // is added; a second call adds nothing more there until 3 is won, because the new record holds
  // no result.
  for (const LevelRange& range : ranges) {
    const std::vector<int>& st = range.stages;
    if (st.size() < 2) continue;
    std::optional<int> found;
    if (range.list) {
      for (size_t j = 1; j < st.size() && !found; ++j) {
        if (has_campaign_result(level_record(levels, st[j - 1])) && !has_record(levels, st[j])) {
          found = st[j];
        }
      }
    } else {
      for (int i = st[0]; i < st[1] && !found; ++i) {
        if (has_campaign_result(level_record(levels, i)) && !has_record(levels, i + 1)) {
          found = i + 1;
        }
      }
    }
    if (!found) continue;
    unlock(data, levels, *found, true);
    utils_log().debug(">>> sanitizing : added level %s", *found);
    changed = true;
  }
  return changed;
}

// ---- hero level -----------------------------------------------------------------------------

HeroLevel get_hero_level(double xp, const std::vector<double>& thresholds) {
  const int n = static_cast<int>(thresholds.size());
  HeroLevel h;
  // Reaching a threshold exactly counts as the level. With {100, 300, 600}, 300 points pass the
  // first two and stop at 600, giving level 3. The test against n comes before the indexing and
  // keeps it in bounds.
  while (h.level < 10 && h.level <= n && !(thresholds[static_cast<size_t>(h.level - 1)] > xp)) {
    ++h.level;
  }
  // No threshold is left to aim for. An empty list ends here too, at level 1 with full progress.
  if (n < h.level) {
    h.progress = 1;
    return h;
  }
  const double prev = h.level == 1 ? 0 : thresholds[static_cast<size_t>(h.level - 2)];
  const double cur = thresholds[static_cast<size_t>(h.level - 1)];
  // Equal thresholds would divide by zero, so they give 0. With {100, 300, 600}, 450 points are at
  // level 3 and give (450 - 300) / (600 - 300) = 0.5.
  if (xp == prev || !(cur > prev)) {
    h.progress = 0;
    return h;
  }
  h.progress = std::clamp((xp - prev) / (cur - prev), 0.0, 1.0);
  return h;
}

}  // namespace utils
