// The waves of the battle being played.
//
// For a campaign stage it loads the stage's wave table for the game mode (campaign, heroic or
// iron), adds the stage's extra waves when there are any, and hands the level system the
// starting gold and the wave spawn system the wave groups one by one. For an endless stage the
// same file holds generator data instead: each group is made when it is asked for, difficulty
// rising every ten groups with boss waves on every tenth, and every entering enemy is scaled by
// how long its kind has been in play. One object, `wave_db`, loaded at every battle start.
//
// Times in wave tables are frames at 30 per second; groups and records are numbered from 1.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/value.h"

struct Entity;

// The most creeps one spawn row may ask for; a row asking more is refused when its table is
// read, since it would fill the memory (at interval 0, within one tick).
constexpr int MAX_SPAWNS_PER_ROW = 50000;
// The most starting gold a wave table may give.
constexpr int MAX_STARTING_GOLD = 1000000;

// One row of a wave record: `max` creeps of `creep` (alternating with `creep_aux` in blocks
// of `max_same`), each after `interval` frames; `max` 0 is a pause row.
struct SpawnRow {
  std::string creep;
  std::optional<std::string> creep_aux;
  int max_same = 0;
  int max = 0;
  double interval = 0;
  double interval_next = 0;
  // 1: every creep walks sub-path `path`; otherwise each a random sub-path.
  int fixed_sub_path = 0;
  std::optional<int> path;
  // Handed to every creep of the row; all of them share this one record.
  zcore::Value spawn_data;
  std::optional<std::string> on_end_signal;
};

// Creeps sent into one path when the group is sent, after `delay` frames.
struct WaveRecord {
  double delay = 0;
  int path_index = 1;
  std::vector<SpawnRow> spawns;
  std::string notification;               // "" for none
  std::string notification_second_level;  // "" for none
  bool some_flying = false;
  // Written by the wave runner when the record's group is sent (0 before).
  int group_idx = 0;
};

// What the player sees as one wave.
struct WaveGroup {
  double interval = 0;
  std::vector<WaveRecord> waves;
  // Written by the wave runner when the group becomes the next group (0 before).
  int group_idx = 0;
};
using WaveGroupPtr = std::shared_ptr<WaveGroup>;

// The power settings of an endless boss for one group.
struct EndlessBossConfig {
  double chance = 0;
  int cooldown = 0;
  double multiple_attacks_chance = 0;
  zcore::Value power_chances;      // the step's power distribution
  zcore::Value powers_config_dif;  // the step's own power settings
  zcore::Value boss_config_dif;    // the step's whole boss settings
  zcore::Value powers_config;      // the stage's power settings, the same for every group
};

// A progression setting of the endless generator data.
struct ProgressionSetting {
  std::optional<double> base, factor, cicle, limit, limit_value, active_after_wave;
  std::vector<double> factor_steps;
};

class WaveDb {
 public:
  static constexpr int waves_per_load = 10;

  // Back to no table (program start, tests).
  void init();

  // Loads the wave table "<level>_waves_<mode word>" and its "_extra" list. A table that
  // cannot be read or evaluated is logged and the table loaded before stays; the answer is
  // then false.
  bool load(const std::string& level_name, int game_mode);
  // Takes a table already evaluated (tests, tools); `what` names it in log lines.
  bool load_value(const zcore::Value& table, int game_mode, std::string_view what);
  // Appends extra wave records {group number = {waves = {...}}} to the groups.
  void add_waves_to_groups(const zcore::Value& extra);

  static const char* mode_word(int game_mode);

  bool loaded() const { return !db.is_nil(); }
  bool is_endless() const;
  const std::vector<WaveGroupPtr>& groups() const { return groups_; }
  // Group n of the table (nothing when there is none).
  WaveGroupPtr group(int n) const;
  // The table's `cash` (or `gold`) and `lifes`, read when it was loaded.
  std::optional<int> initial_gold() const { return initial_gold_; }
  std::optional<int> initial_lives() const { return initial_lives_; }
  int groups_count() const;
  int waves_count() const;
  bool has_group(int i) const;
  // Every path the table sends creeps on, with where it says so ("wave 2 of group 5",
  // "pathConfig 1"): the records' paths, or the endless generator's path choices.
  struct PathUse {
    int path = 0;
    std::string where;
  };
  std::vector<PathUse> path_uses() const;
  // Group i; in endless mode a newly generated group (each call advances the generator).
  WaveGroupPtr get_group(int i);

  // Endless mode.
  double get_endless_early_wave_reward_factor() const;
  std::optional<zcore::Value> get_endless_score_config() const;
  std::optional<EndlessBossConfig> get_endless_boss_config(int i) const;
  WaveGroupPtr get_endless_group(int i);
  // The progression value of `key` for a raw value, for an entity of `template_name` entering
  // in group `wave_idx` (records the template's first group when it has none).
  double prog_value(const std::string& template_name, const std::string& key, double raw,
                    int wave_idx);
  double prog_factor(const std::string& template_name, const std::string& key, int wave_idx) {
    return prog_value(template_name, key, 1, wave_idx);
  }
  // The setting of a key for a template (the DEFAULT one overlaid by the template's), or, for
  // a dotted key, the setting at that path; nothing when a dotted key names nothing.
  std::optional<ProgressionSetting> progression_setting(const std::string& template_name,
                                                        const std::string& key) const;

  // Scales an entity entering in group `wave_idx` (endless mode): an enemy's bounty (never
  // above its own), hit points, armours and first melee damage, then the fields its `endless`
  // component names.
  void set_entity_progression(Entity& e, int wave_idx);

  // Whether a template flies (for `some_flying` of generated waves): the template's vis
  // flags in the entity database, unless a test or tool sets its own answer here.
  std::function<bool(const std::string& template_name)> template_is_flying;
  bool is_flying(const std::string& template_name) const;

  // The loaded table (nil before the first load).
  zcore::Value db;
  // The faults the last load found in its table and logged (rows skipped, fields out of
  // range), for the linter.
  std::vector<std::string> problems;
  int game_mode = 0;

  // Generator state, made at the first generated group of a battle.
  struct Vars {
    int dif_idx = 1;
    int next_dif_uses = 0;
    std::vector<const zcore::Table*> used_waves;
    std::map<std::string, int> first_entity_wave;
  };
  std::optional<Vars> vars;

 private:
  void parse_groups(std::string_view what);
  // Reports generator rows whose count at the cycle's end is out of bounds.
  void check_endless_counts(const zcore::Value& difficulty, const std::string& where);

  std::vector<WaveGroupPtr> groups_;
  std::optional<int> initial_gold_, initial_lives_;
};

extern WaveDb wave_db;

// The rules of the endless generator, one number each.
namespace endless_rules {
// The cycle position 1..10 of group i.
int cycle_position(int i);
// The chance of each path slot after the first in group i: 0 for group 1, else
// (multiple_paths_chance + multiple_paths_chance_increment x i) / 100.
double slot_chance(const zcore::Value& difficulty, int i);
// The chance of drawing a wave from the next difficulty at a cycle position, after `uses`
// such draws since the last step change.
double next_difficulty_chance(const zcore::Value& chances, int cycle, int uses);
// The count of a spawn pattern at a cycle position; 0 for a count beyond MAX_SPAWNS_PER_ROW or
// outside int's range.
int spawn_count(const zcore::Value& spawn, int cycle);
}  // namespace endless_rules

// Reads one wave record / group of the table form (errors logged with `where`, and added to
// `problems` when given).
std::optional<WaveRecord> parse_wave_record(const zcore::Value& v, const std::string& where,
                                            std::vector<std::string>* problems = nullptr);
WaveGroup parse_wave_group(const zcore::Value& v, const std::string& where, bool first,
                           std::vector<std::string>* problems = nullptr);
