// Achievements: the player's earned achievements and the counters that lead to them.
//
// Each achievement is a row of this game's achievement table (name, icon, optional goal and
// counter period). Counters belong to a period: the player's lifetime (kept in the active save
// slot's `achievement_counters`), the time a slot is active, one battle, or one wave group (the
// last three in memory only). The earned set lives in the slot's `achievements`.
//
// The game's triggers turn battle signals into counting calls (inc_check, flag_check,
// high_check, lap_check ...); scripts call got/inc_check directly for what no signal carries.
// An award marks the achievement, saves the active slot at once and only then emits
// SGN_GOT_ACHIEVEMENT with the name, so every listener finds it saved.
//
// Everything runs on the main loop: signals are handled synchronously inside their emit.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "constants.h"
#include "lib/zcore/value.h"
#include "platform/signal.h"

struct Entity;
struct Store;

struct AchievementRow {
  std::string name;  // capitals, digits and underscores
  int icon = 0;      // picture "achievement_icon_%04i"
  std::optional<double> goal;
  std::string period = "lifetime";            // a P_* value
  std::optional<std::string> target;          // the row exists only on this build target
  std::optional<std::string> exclude_target;  // the row is dropped on this build target
};

// The rows of an achievement table read from data (a list of row tables), checked one by one:
// a row with a missing or malformed field, or a name met before, is logged with its file and
// line and dropped; unknown keys are logged and ignored. Then the build-target filter: from the
// last row to the first, a row for another target or excluded on `target` is dropped.
std::vector<AchievementRow> read_achievement_rows(const zcore::Value& data,
                                                  std::string_view target);

class Achievements {
 public:
  // A counting result: the counter (or value) and the row it counted for.
  struct Count {
    double value = 0;
    const AchievementRow* row = nullptr;
  };
  // Empties the counters, takes the installed game's table (asked once) and indexes it by
  // name, registers the module's handlers and then the game's triggers. Called once at
  // start-up.
  void init();
  // The same over the given rows, with or without the game's triggers (tests, tools).
  void init(std::vector<AchievementRow> rows, bool with_triggers = false);

  void register_handlers();
  // Reads the earned set and the lifetime counters from the active slot.
  void load();
  // When something changed: writes them into the active slot and saves it (without sync).
  void save();

  // The rows in table order; get_data gives the same row objects by name.
  std::vector<AchievementRow>& rows() { return rows_; }
  AchievementRow* get_data(std::string_view id);
  double get_count(std::string_view id);
  void got(std::string_view id);
  bool have(std::string_view id) const;

  std::optional<Count> flag(std::string_view id, std::optional<long long> flag);
  std::optional<Count> flag_check(std::string_view id, std::optional<long long> flag);
  std::optional<Count> inc(std::string_view id, double value = 1);
  std::optional<Count> inc_check(std::string_view id, double value = 1);
  std::optional<Count> ge_check(std::string_view id, std::optional<double> value);
  std::optional<Count> high(std::string_view id, std::optional<double> value);
  std::optional<Count> high_check(std::string_view id, std::optional<double> value);
  // Times default to the running battle's tick time.
  std::optional<Count> lap_start(std::string_view id, std::optional<double> ts = std::nullopt);
  std::optional<Count> lap_check(std::string_view id, std::optional<double> ts = std::nullopt);
  // The number of distinct targets that carry a live modifier of that template (passing the
  // filter) in the running battle.
  int count_active_mods(std::string_view template_name,
                        const std::function<bool(const Entity& mod)>& filter = nullptr);
  void reset_counters(std::string_view period);

  // The running battle's store, or nullptr outside a battle (the battle screen sets it).
  std::function<Store*()> running_store;
  Store* store() const { return running_store ? running_store() : nullptr; }

  // Module state, as the rules name it.
  std::map<std::string, zcore::Value, std::less<>> counters;  // period -> name -> number
  zcore::Value ach;                                           // earned set: name -> true
  bool dirty = false;

 private:
  void index();
  // The counter table of the row's period, or nil (logged) when the period has none yet.
  zcore::Value counter_table(const AchievementRow& row, std::string_view op);
  double counter(const zcore::Value& table, const AchievementRow& row) const;
  void trace(std::string_view op, std::string_view id, const std::string& arg,
             const std::string& result) const;

  std::vector<AchievementRow> rows_;
  std::map<std::string, size_t, std::less<>> by_name_;
  bool table_loaded_ = false;
  signals::HandlerTable handlers_;
};

extern Achievements achievements;
