/*
 * Keeps the player's earned set and the counters behind it, and turns counting calls into awards.
 * Rows come from a checked table and are found by name; a row's period picks the counter table
 * that its calls read and write. Signals open and empty those tables: a slot change loads the
 * slot's data, a battle's start opens the battle tables. A counting call finds its row, updates
 * the counter, marks the state dirty and, in its checking form, compares the result with the goal.
 * An award passes through one function that ignores repeats, saves and then emits the signal.
 */
#include "all/achievements.h"

#include <cmath>
#include <set>

#include "all/components/all.h"
#include "all/entity.h"
#include "all/signals.h"
#include "all/game_module.h"
#include "all/storage.h"
#include "all/store.h"
#include "constants.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"

Achievements achievements;

namespace {

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("achievements");
  return l;
}
// Touched at load, so the child logger exists from program start and not from the first message
// on.
[[maybe_unused]] zcore::Logger& logger_at_load = logger();

const char* flag_text(bool b) {
  return b ? "true" : "false";
}

std::string number_text(double v) {
  return zcore::Value(v).describe();
}

std::string optional_text(const std::optional<double>& v) {
  return v ? number_text(*v) : std::string("nil");
}

// ASCII only and not empty: WAVE_10 passes, Wave10 and WAVE-10 do not.
bool valid_name(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

bool known_period(const std::string& p) {
  for (std::string_view k : {P_LIFETIME, P_SESSION, P_LEVEL, P_WAVE, P_POWER_1}) {
    if (p == k) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The table

std::vector<AchievementRow> read_achievement_rows(const zcore::Value& data,
                                                  std::string_view target) {
  // Checks and filtering are two passes, so a malformed row is logged on every build target,
  // including those that would filter it out afterwards.
  std::vector<AchievementRow> rows;
  if (!data.is_table()) {
    logger().error("achievement table is not a list of rows");
    return rows;
  }
  std::set<std::string> names;
  const int n = data.length();
  for (int i = 1; i <= n; ++i) {
    const zcore::Value& t = data[i];
    const std::string at = zcore::describe_origin(t);
    if (!t.is_table()) {
      logger().error("achievement row %d (%s) is not a table: dropped", i, at);
      continue;
    }
    AchievementRow row;
    const zcore::Value& name = t["name"];
    if (!name.is_string() || !valid_name(name.as_string())) {
      logger().error("achievement row %d (%s) has no valid name: dropped", i, at);
      continue;
    }
    row.name = name.as_string();
    // The name is claimed here, before the remaining checks and the target filter. A row dropped
    // further down therefore still makes a later row of the same name a duplicate, and two rows
    // for different targets cannot share a name.
    if (!names.insert(row.name).second) {
      logger().error("achievement %s (%s) is listed twice: dropped", row.name, at);
      continue;
    }
    if (!t["icon"].is_integer()) {
      logger().error("achievement %s (%s) has no whole icon number: dropped", row.name, at);
      continue;
    }
    row.icon = t["icon"].int_or(0);
    const zcore::Value& goal = t["goal"];
    if (!goal.is_nil()) {
      // NaN and the infinities count as numbers but are refused, because the goal comparisons need
      // a finite value. An absent goal stays empty: the checking calls then count without
      // awarding, except ge_check, which takes 1.
      if (!goal.is_number() || !std::isfinite(goal.as_number())) {
        logger().error("achievement %s (%s) has a goal that is not a number: dropped", row.name,
                       at);
        continue;
      }
      row.goal = goal.as_number();
    }
    const zcore::Value& period = t["period"];
    if (!period.is_nil()) {
      if (!period.is_string() || !known_period(period.as_string())) {
        logger().error("achievement %s (%s) has an unknown period %s: dropped", row.name, at,
                       period.describe());
        continue;
      }
      row.period = period.as_string();
    }
    // A continue inside the inner loop would move on to the next key, so the flag carries the
    // refusal out to the row loop.
    bool ok = true;
    for (const char* key : {"target", "exclude_target"}) {
      const zcore::Value& v = t[key];
      if (v.is_nil()) continue;
      if (!v.is_string()) {
        logger().error("achievement %s (%s) has a %s that is not a text: dropped", row.name, at,
                       key);
        ok = false;
        break;
      }
      (std::string_view(key) == "target" ? row.target : row.exclude_target) = v.as_string();
    }
    if (!ok) continue;
    // Unknown keys cost a warning and not the row, so a misspelled optional key such as "gaol"
    // leaves the row in place without a goal.
    t.as_table()->for_each([&](const zcore::Value& k, const zcore::Value&) {
      static const std::set<std::string> known = {"name",   "icon",   "goal",
                                                  "period", "target", "exclude_target"};
      if (!k.is_string() || !known.count(k.as_string())) {
        logger().warning("achievement %s (%s): unknown key %s ignored", row.name, at, k.describe());
      }
    });
    rows.push_back(std::move(row));
  }
  // The build-target filter, from the last row to the first.
  for (size_t i = rows.size(); i-- > 0;) {
    const AchievementRow& r = rows[i];
    const bool other_target = r.target && *r.target != target;
    // The exclusion matters only for a row that passed the target test.
    const bool excluded = !other_target && r.exclude_target && *r.exclude_target == target;
    if (other_target || excluded) rows.erase(rows.begin() + static_cast<long>(i));
  }
  return rows;
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void Achievements::init() {
  counters.clear();
  ach = zcore::Value::table();
  dirty = false;
  if (!table_loaded_) {
    rows_ = game_module().achievement_rows();
    if (rows_.empty()) logger().error("the game has no achievement table");
    // Set even when the table came back empty, so a repeated init does not ask the game again.
    table_loaded_ = true;
  }
  index();
  register_handlers();
  game_module().register_achievement_triggers(*this);
}

void Achievements::init(std::vector<AchievementRow> rows, bool with_triggers) {
  counters.clear();
  ach = zcore::Value::table();
  dirty = false;
  rows_ = std::move(rows);
  // Marks the given rows as the table, so a later plain init keeps them and does not fetch the
  // game's.
  table_loaded_ = true;
  index();
  register_handlers();
  if (with_triggers) game_module().register_achievement_triggers(*this);
}

// Holds positions in the row list, so it must be rebuilt whenever the rows are replaced.
void Achievements::index() {
  by_name_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) by_name_.emplace(rows_[i].name, i);
}

void Achievements::register_handlers() {
  // Quit, restart, victory and defeat share this handler: lifetime counts made during a battle
  // reach the slot here, unless an award has already saved them.
  auto h_game_quit = [this] { save(); };
  handlers_ = {
      {SGN_SLOT_CHANGED,
       [this] {
         // Clearing everything also drops the battle periods, so their counting calls are refused
         // until the next battle starts. The lifetime table is put back by the load.
         counters.clear();
         counters[std::string(P_SESSION)] = zcore::Value::table();
         load();
       }},
      {SGN_GAME_START,
       [this] {
         for (std::string_view p : {P_LEVEL, P_WAVE, P_POWER_1}) {
           counters[std::string(p)] = zcore::Value::table();
         }
       }},
      {SGN_GAME_QUIT, h_game_quit},
      {SGN_GAME_RESTART, h_game_quit},
      {SGN_GAME_VICTORY_AFTER, h_game_quit},
      {SGN_GAME_DEFEAT_AFTER, h_game_quit},
      {SGN_NEXT_WAVE_SENT, [this] { counters[std::string(P_WAVE)] = zcore::Value::table(); }},
  };
  handlers_.register_all();
}

// A slot that lacks either table starts with an empty one, which also opens the lifetime period
// for counting.
void Achievements::load() {
  logger().debug("loading achievements data from slot");
  zcore::Value slot = storage.load_slot();
  const zcore::Value& earned = slot["achievements"];
  const zcore::Value& lifetime = slot["achievement_counters"];
  ach = earned.is_table() ? earned : zcore::Value::table();
  counters[std::string(P_LIFETIME)] = lifetime.is_table() ? lifetime : zcore::Value::table();
  dirty = false;
}

void Achievements::save() {
  logger().debug("saving achievements data to slot. dirty:%s", flag_text(dirty));
  if (!dirty) return;
  // The slot is read afresh and only the two achievement keys are replaced, so whatever else it
  // holds is written back as it was read.
  zcore::Value slot = storage.load_slot();
  if (slot.is_table()) {
    slot.set("achievements", ach);
    auto it = counters.find(P_LIFETIME);
    if (it != counters.end() && it->second.is_table()) slot.set("achievement_counters", it->second);
    storage.save_slot(slot);
  }
  // A failed save is reported by storage; the next change saves everything again.
  dirty = false;
}

// ---------------------------------------------------------------------------------------------
// Lookups and awards

AchievementRow* Achievements::get_data(std::string_view id) {
  // An unknown name is logged and gives null, which callers must test. The pointer, also handed
  // out inside a Count, holds only until the row list is replaced.
  auto it = by_name_.find(id);
  if (it == by_name_.end()) {
    logger().error("achievement with id %s not found", std::string(id));
    return nullptr;
  }
  return &rows_[it->second];
}

// The counting calls set values on the returned table and do not store it back, so they rely on it
// being the same table that the counters map holds.
zcore::Value Achievements::counter_table(const AchievementRow& row, std::string_view op) {
  auto it = counters.find(row.period);
  if (it == counters.end() || !it->second.is_table()) {
    // Nothing counts before a slot is active or, for the battle periods, before a battle.
    logger().debug("%s %s: no %s counters yet", std::string(op), row.name, row.period);
    return {};
  }
  return it->second;
}

double Achievements::counter(const zcore::Value& table, const AchievementRow& row) const {
  // A counter not yet written reads as 0, so no table needs to be filled in advance.
  return table[row.name].number_or(0);
}

void Achievements::trace(std::string_view op, std::string_view id, const std::string& arg,
                         const std::string& result) const {
  logger().paranoid("%s %s %s -> %s", std::string(op), std::string(id), arg, result);
}

// Gives 0 alike for an unknown name, a period without a table and a counter not yet written.
double Achievements::get_count(std::string_view id) {
  AchievementRow* row = get_data(id);
  if (!row) return 0;
  auto it = counters.find(row->period);
  if (it == counters.end()) return 0;
  return counter(it->second, *row);
}

bool Achievements::have(std::string_view id) const {
  return ach[std::string(id)].truthy();
}

void Achievements::got(std::string_view id) {
  AchievementRow* row = get_data(id);
  if (!row) return;
  // This test makes repeated awards harmless: checks may call again whenever their condition
  // holds, and the save and the signal happen once per earned mark.
  if (have(row->name)) {
    logger().debug("already got achievement %s", row->name);
    return;
  }
  logger().debug("got achievement %s", row->name);
  if (!ach.is_table()) ach = zcore::Value::table();
  ach.set(row->name, true);
  dirty = true;
  // The slot is written before anyone hears of the award (in a step that holds its slot saves,
  // with that step's one write).
  save();
  signals::emit(SGN_GOT_ACHIEVEMENT, row->name);
}

// ---------------------------------------------------------------------------------------------
// Counting

std::optional<Achievements::Count> Achievements::flag(std::string_view id,
                                                      std::optional<long long> bits) {
  // Bits are collected with OR, so repeating one changes nothing: 1, then 4, then 4 again gives 5.
  // The result is stored as a double, which is exact for whole numbers up to 2 to the 53rd.
  AchievementRow* row = get_data(id);
  if (!row) return std::nullopt;
  if (!bits) {
    logger().error("flag value missing for %s", row->name);
    return std::nullopt;
  }
  zcore::Value t = counter_table(*row, "flag");
  if (t.is_nil()) return std::nullopt;
  const long long now = static_cast<long long>(counter(t, *row)) | *bits;
  t.set(row->name, static_cast<double>(now));
  dirty = true;
  trace("flag", row->name, std::to_string(*bits), std::to_string(now));
  return Count{static_cast<double>(now), row};
}

std::optional<Achievements::Count> Achievements::flag_check(std::string_view id,
                                                            std::optional<long long> bits) {
  std::optional<Count> c = flag(id, bits);
  // The goal is an exact mask, not a minimum. With goal 7 the bits 1, 2 and 4 must all be set, and
  // a stray 8 makes 15, which does not match.
  if (c && c->row->goal && c->value == *c->row->goal) got(c->row->name);
  return c;
}

// The counter is not capped at the goal and goes on growing after the award.
std::optional<Achievements::Count> Achievements::inc(std::string_view id, double value) {
  AchievementRow* row = get_data(id);
  if (!row) return std::nullopt;
  zcore::Value t = counter_table(*row, "inc");
  if (t.is_nil()) return std::nullopt;
  const double now = counter(t, *row) + value;
  t.set(row->name, now);
  dirty = true;
  trace("inc", row->name, number_text(value), number_text(now));
  return Count{now, row};
}

std::optional<Achievements::Count> Achievements::inc_check(std::string_view id, double value) {
  std::optional<Count> c = inc(id, value);
  if (c && c->row->goal) {
    const double goal = *c->row->goal;
    // Awarded in the step that reaches or crosses the goal, once.
    if (goal <= c->value && c->value - value < goal) got(c->row->name);
  }
  return c;
}

std::optional<Achievements::Count> Achievements::ge_check(std::string_view id,
                                                          std::optional<double> value) {
  AchievementRow* row = get_data(id);
  if (!row) return std::nullopt;
  if (!value) {
    logger().error("value missing for %s", row->name);
    return std::nullopt;
  }
  trace("ge_check", row->name, number_text(*value), optional_text(row->goal));
  // No counter is read or written, so this works before a slot or battle is active. Without a goal
  // the threshold is 1, which lets a row act as a plain yes or no.
  if (*value >= row->goal.value_or(1)) got(row->name);
  return Count{*value, row};
}

std::optional<Achievements::Count> Achievements::high(std::string_view id,
                                                      std::optional<double> value) {
  AchievementRow* row = get_data(id);
  if (!row) return std::nullopt;
  if (!value) {
    logger().error("value missing for %s", row->name);
    return std::nullopt;
  }
  zcore::Value t = counter_table(*row, "high");
  if (t.is_nil()) return std::nullopt;
  const double before = counter(t, *row);
  trace("high", row->name, number_text(*value), number_text(before));
  // Written as a negated comparison so that NaN is refused too. Equal values are refused and leave
  // dirty alone, and as a missing counter reads 0, the first value stored must be above 0.
  if (!(*value > before)) return std::nullopt;
  t.set(row->name, *value);
  dirty = true;
  return Count{*value, row};
}

std::optional<Achievements::Count> Achievements::high_check(std::string_view id,
                                                            std::optional<double> value) {
  std::optional<Count> c = high(id, value);
  // Compared only when a new high was set. With goal 50, a 30 is stored, a 50 is stored and
  // awards, and a second 50 gives no result.
  if (c && c->row->goal && *c->row->goal <= c->value) got(c->row->name);
  return c;
}

std::optional<Achievements::Count> Achievements::lap_start(std::string_view id,
                                                           std::optional<double> ts) {
  AchievementRow* row = get_data(id);
  if (!row) return std::nullopt;
  if (!ts) {
    if (Store* s = store()) ts = s->tick_ts;
  }
  if (!ts) {
    logger().error("lap_start %s: no time and no running battle", row->name);
    return std::nullopt;
  }
  zcore::Value t = counter_table(*row, "lap_start");
  if (t.is_nil()) return std::nullopt;
  // The start time sits in the counter table of the row's period, so emptying that period forgets
  // the lap. A second start replaces the first.
  t.set(row->name, *ts);
  dirty = true;
  trace("lap_start", row->name, number_text(*ts), number_text(*ts));
  return Count{*ts, row};
}

std::optional<Achievements::Count> Achievements::lap_check(std::string_view id,
                                                           std::optional<double> ts) {
  AchievementRow* row = get_data(id);
  if (!row) return std::nullopt;
  if (!ts) {
    if (Store* s = store()) ts = s->tick_ts;
  }
  zcore::Value t = counter_table(*row, "lap_check");
  if (t.is_nil()) return std::nullopt;
  // Read directly and not through counter(), which would turn a missing start into time 0. A lap
  // that was not started is an ordinary case, hence the debug message ahead of the missing-time
  // error.
  const zcore::Value& start = t[row->name];
  if (!start.is_number()) {
    logger().debug("no start_ts value for %s", row->name);
    return std::nullopt;
  }
  if (!ts) {
    logger().error("lap_check %s: no time and no running battle", row->name);
    return std::nullopt;
  }
  trace("lap_check", row->name, number_text(*ts), number_text(start.as_number()));
  // The lap must be strictly shorter than the goal: started at 100 with goal 30, a check at 125
  // awards and one at 130 does not. The start is kept, so later checks measure from the same
  // moment.
  if (row->goal && *ts - start.as_number() < *row->goal) got(row->name);
  return Count{*ts, row};
}

int Achievements::count_active_mods(std::string_view template_name,
                                    const std::function<bool(const Entity&)>& filter) {
  Store* s = store();
  if (!s) return 0;
  std::set<int> targets;
  int n = 0;
  for (const auto& [id, e] : s->entities) {
    if (!e || e->pending_removal || !e->modifier || e->template_name != template_name) continue;
    const std::optional<int>& target = e->modifier->target_id;
    // Modifiers on targets 5, 5 and 7 count as 2. One without a target is counted by itself.
    if (target && targets.count(*target)) continue;
    if (filter && !filter(*e)) continue;
    // The target is recorded after the filter has passed, so a refused modifier does not hide an
    // accepted one on the same target.
    if (target) targets.insert(*target);
    ++n;
  }
  return n;
}

void Achievements::reset_counters(std::string_view period) {
  // Also opens a period that had no table yet. The dirty mark is not touched, so emptying the
  // lifetime counters reaches the slot with the next save that some other change causes.
  counters[std::string(period)] = zcore::Value::table();
}
