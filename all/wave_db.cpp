/*
 * Turns a stage's wave table into groups of waves with spawn rows, and scales enemies as waves go
 * by. Outside endless mode, loading parses the whole table into groups_, which the queries then
 * hand out. In endless mode groups_ stays empty: each group is drawn at random on request from the
 * difficulties in db, with vars remembering the current difficulty, the waves already used and
 * when each template was first scaled. Groups, waves, rows and paths are numbered from 1, though
 * endless tables store paths from 0. Faults in a table are logged and mostly skipped over, so a
 * load can succeed with problems filled.
 */
#include "all/wave_db.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <fmt/printf.h>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_files.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"

WaveDb wave_db;

namespace {

using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("wave_db");
  return l;
}

constexpr int MAX_PATH_SLOTS = 64;

std::optional<std::string> text_or_none(const Value& v) {
  if (v.is_string() && !v.as_string().empty()) return v.as_string();
  return std::nullopt;
}

// A uniformly random order of 0 .. n-1.
std::vector<int> random_order(int n) {
  // Shuffles from the back: position i is swapped with one drawn from 1 to i, itself included,
  // which gives every order the same chance. A count of 0 or less gives an empty list.
  std::vector<int> order(static_cast<size_t>(std::max(0, n)));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = i;
  for (int i = n; i >= 2; --i) {
    const int j = zcore::random(i);
    std::swap(order[static_cast<size_t>(i - 1)], order[static_cast<size_t>(j - 1)]);
  }
  return order;
}

std::optional<double> opt_number(const Value& v) {
  if (v.is_number()) return v.as_number();
  return std::nullopt;
}

// Fields that are absent or not numbers stay empty, so that prog_value can tell "not given" from a
// value and apply its own defaults. A step that is not a number counts as 1, which keeps the later
// steps in their places.
ProgressionSetting read_setting(const Value& v) {
  ProgressionSetting s;
  s.base = opt_number(v["base"]);
  s.factor = opt_number(v["factor"]);
  s.cicle = opt_number(v["cicle"]);
  s.limit = opt_number(v["limit"]);
  s.limit_value = opt_number(v["limit_value"]);
  s.active_after_wave = opt_number(v["activeAfterWave"]);
  const Value& steps = v["factor_steps"];
  for (int k = 1; k <= steps.length(); ++k) s.factor_steps.push_back(steps[k].number_or(1));
  return s;
}

// The count of a generator row at a cycle position, before it is checked into an int.
double raw_spawn_count(const Value& s, int cycle) {
  // The count grows by whole steps of cant_cicle positions, and positions past 10 count as 10.
  // With cant 3, cant_increment 1.5, cant_cicle 2 and cycle 7: floor(7 / 2) = 3 steps, 1.5 * 3 =
  // 4.5 is cut to 4, and the result is 7. A cant_cicle of 0 means no growth and also avoids the
  // division. The result stays a double so that callers can test its range before converting it.
  double n = std::floor(s["cant"].number_or(0));
  const int cicle = s["cant_cicle"].int_or(0);
  if (cicle != 0) {
    // The increment is truncated toward zero before it is added.
    n += std::trunc(s["cant_increment"].number_or(0) *
                    std::floor(std::min(cycle, 10) / static_cast<double>(cicle)));
  }
  return n;
}

// Logs a fault of the table being read and keeps it for the linter.
template <typename... Args>
void fault(std::vector<std::string>* problems, const char* format, const Args&... a) {
  // The message is logged before it is moved into the list. Callers without a list pass null and
  // get the log line only.
  std::string message = fmt::sprintf(format, a...);
  log().error("%s", message);
  if (problems) problems->push_back(std::move(message));
}

// An int field of the table, checked; a refused number is a fault.
int int_of(const Value& record, std::string_view field, int def, const std::string& where,
           zcore::IntRange range, std::vector<std::string>* problems) {
  std::string error;
  const int n = zcore::int_field(log(), record, field, def, where, range, &error);
  if (problems && !error.empty()) problems->push_back(std::move(error));
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Table form

std::optional<WaveRecord> parse_wave_record(const Value& v, const std::string& where,
                                            std::vector<std::string>* problems) {
  // Returns none for a record that can't be played: one that is no table, or one left with no
  // usable row. Smaller gaps keep the record: a missing delay is only a warning and is not added
  // to problems, while a missing path_index is a fault.
  if (!v.is_table()) {
    fault(problems, "%s: a wave record is not a table; skipped", where);
    return std::nullopt;
  }
  WaveRecord w;
  if (v["delay"].is_number()) {
    w.delay = v["delay"].as_number();
  } else {
    log().warning("%s: wave record without delay; it starts at once", where);
  }
  if (v["path_index"].is_number()) {
    w.path_index = int_of(v, "path_index", 1, where, {1, INT_MAX}, problems);
  } else {
    fault(problems, "%s: wave record without a path_index; path 1 used", where);
  }
  w.notification = v["notification"].string_or("");
  w.notification_second_level = v["notification_second_level"].string_or("");
  w.some_flying = v["some_flying"].truthy();
  const Value& rows = v["spawns"];
  for (int k = 1; k <= rows.length(); ++k) {
    const Value& r = rows[k];
    const std::string row_where = where + " spawn row " + std::to_string(k);
    if (!r.is_table() || !r["creep"].is_string()) {
      fault(problems, "%s: spawn row %d has no creep; skipped", where, k);
      continue;
    }
    const Value& max = r["max"];
    if (!max.is_number()) {
      fault(problems, "%s: spawn row %d has no max; it spawns none", where, k);
    } else if (!(max.as_number() <= MAX_SPAWNS_PER_ROW)) {
      // The test above is negated so that a NaN, which fails every comparison, is refused here
      // along with counts that are too large. Unlike a row without max, which is kept and spawns
      // none, this row is dropped.
      fault(problems, "%s: spawn row %d asks for %s creeps, more than %d; skipped", where, k,
            max.describe(), MAX_SPAWNS_PER_ROW);
      continue;
    }
    SpawnRow row;
    row.creep = r["creep"].as_string();
    row.creep_aux = text_or_none(r["creep_aux"]);
    row.max_same = int_of(r, "max_same", 0, row_where, {}, problems);
    // A negative count spawns none, as a missing one does.
    row.max = std::max(0, max.int_or(0));
    row.interval = r["interval"].number_or(0);
    row.interval_next = r["interval_next"].number_or(0);
    row.fixed_sub_path = int_of(r, "fixed_sub_path", 0, row_where, {}, problems);
    if (r["path"].is_number()) row.path = int_of(r, "path", 1, row_where, {}, problems);
    row.spawn_data = r["spawn_data"];
    row.on_end_signal = text_or_none(r["on_end_signal"]);
    w.spawns.push_back(std::move(row));
  }
  // Reached both when the table lists no rows and when every row was skipped above.
  if (w.spawns.empty()) {
    fault(problems, "%s: wave record without spawn rows; skipped", where);
    return std::nullopt;
  }
  return w;
}

WaveGroup parse_wave_group(const Value& v, const std::string& where, bool first,
                           std::vector<std::string>* problems) {
  // A group is returned even if none of its waves could be read, so the numbers of the groups
  // after it still match the table. Only the first group may omit its interval without a fault,
  // having no previous group to follow.
  WaveGroup g;
  if (v["interval"].is_number()) {
    g.interval = v["interval"].as_number();
  } else if (!first) {
    fault(problems, "%s: wave group without interval; it follows the previous one at once", where);
  }
  const Value& waves = v["waves"];
  for (int k = 1; k <= waves.length(); ++k) {
    // A refused record leaves no gap: if wave 2 of 3 is skipped, the third record becomes the
    // second wave of the group.
    if (auto w = parse_wave_record(waves[k], where + " wave " + std::to_string(k), problems)) {
      g.waves.push_back(std::move(*w));
    }
  }
  return g;
}

// ---------------------------------------------------------------------------------------------
// Loading

void WaveDb::init() {
  // vars must be reset together with db, since its used_waves holds addresses of tables that
  // belong to the old db. The template_is_flying hook is not touched and survives a reload.
  db = Value();
  game_mode = 0;
  vars.reset();
  groups_.clear();
  problems.clear();
  initial_gold_.reset();
  initial_lives_.reset();
}

const char* WaveDb::mode_word(int mode) {
  switch (mode) {
    case GAME_MODE_CAMPAIGN:
      return "campaign";
    case GAME_MODE_HEROIC:
      return "heroic";
    case GAME_MODE_IRON:
      return "iron";
    case GAME_MODE_ENDLESS:
      return "endless";
    default:
      return "campaign";
  }
}

bool WaveDb::is_endless() const {
  return game_mode == GAME_MODE_ENDLESS;
}

// Builds the file name from the level and the mode word, hands the table to load_value, then looks
// for an optional "_extra" table. Only the main table decides the result; an extra table that
// fails to read is logged and the load still returns true.
bool WaveDb::load(const std::string& level_name, int mode) {
  const std::string name = level_name + "_waves_" + mode_word(mode);
  const std::string file = level_files::wave_file(name);
  log().debug("Loading %s", name);
  level_files::ReadResult r = level_files::read(file);
  if (!r.ok()) {
    // Playing the table of another stage would be worse than playing none.
    init();
    // Set after init(), which puts the mode back to 0.
    game_mode = mode;
    if (r.status == level_files::ReadStatus::invalid) {
      log().error("Failed to eval chunk for %s: error: %s", file, r.error);
    } else {
      log().error("Failed to load %s: error: %s", file, r.error);
    }
    return false;
  }
  if (!load_value(r.value, mode, file)) return false;

  const std::string extra_file = level_files::wave_file(name + "_extra");
  level_files::ReadResult x = level_files::read(extra_file);
  // A missing extra file is the ordinary case and passes without a log line.
  if (x.status != level_files::ReadStatus::missing) {
    log().info("Found extra waves: %s", extra_file);
    if (x.ok()) {
      add_waves_to_groups(x.value);
    } else if (x.status == level_files::ReadStatus::invalid) {
      log().error("Failed to eval extra waves chunk for %s: error: %s", extra_file, x.error);
    } else {
      log().error("Failed to load %s: error: %s", extra_file, x.error);
    }
  }
  return true;
}

// The mode must be set before is_endless() is asked below, as it chooses between checking the
// endless tables and parsing groups. Only a value that is no table returns false; other faults go
// into problems and the load carries on, so a caller that cares must look there too.
bool WaveDb::load_value(const Value& table, int mode, std::string_view what) {
  init();
  game_mode = mode;
  if (!table.is_table()) {
    log().error("Failed to eval chunk for %s: error: %s", std::string(what), "not a table");
    return false;
  }
  db = table;
  const std::string where(what);
  // A numeric cash wins over gold. With neither, initial_gold_ stays empty, so "not given" differs
  // from a start with 0.
  const char* gold_field = db["cash"].is_number() ? "cash" : "gold";
  if (db[gold_field].is_number()) {
    initial_gold_ = int_of(db, gold_field, 0, where, {0, MAX_STARTING_GOLD}, &problems);
  }
  if (db["lifes"].is_number()) {
    initial_lives_ = int_of(db, "lifes", 10, where, {0, INT_MAX}, &problems);
  }
  if (is_endless()) {
    // The endless table is only checked here; its groups are made later by get_endless_group,
    // which has fallbacks for the gaps reported below.
    const Value& difs = db["difficulties"];
    if (difs.length() < 1) fault(&problems, "%s: endless data without difficulties", where);
    for (int d = 1; d <= difs.length(); ++d) {
      if (difs[d]["waves"].length() < 1 || difs[d]["max_paths"].int_or(0) < 1) {
        fault(&problems, "%s: difficulty %d needs max_paths >= 1 and waves", where, d);
      }
      check_endless_counts(difs[d], where + " difficulty " + std::to_string(d));
    }
    if (db["pathConfig"].length() < 1) {
      fault(&problems, "%s: endless data without pathConfig", where);
    }
  } else {
    parse_groups(what);
  }
  return true;
}

void WaveDb::parse_groups(std::string_view what) {
  groups_.clear();
  const Value& gs = db["groups"];
  for (int i = 1; i <= gs.length(); ++i) {
    groups_.push_back(std::make_shared<WaveGroup>(parse_wave_group(
        gs[i], std::string(what) + " group " + std::to_string(i), i == 1, &problems)));
  }
}

// Lists each path number the loaded table names, with a text saying where, so that they can be
// compared with the paths a stage has.
std::vector<WaveDb::PathUse> WaveDb::path_uses() const {
  std::vector<PathUse> out;
  if (is_endless()) {
    // The generator's choices are numbered from 0.
    const Value& config = db["pathConfig"];
    for (int g = 1; g <= config.length(); ++g) {
      for (int k = 1; k <= config[g].length(); ++k) {
        // An entry of 0 is reported as path 1. An entry that is no integer becomes 0, which is no
        // path number and so stands out in the list; the generator itself takes path 1 for it.
        out.push_back({config[g][k].int_or(-1) + 1, fmt::sprintf("pathConfig %d", g)});
      }
    }
    return out;
  }
  for (size_t g = 0; g < groups_.size(); ++g) {
    for (size_t w = 0; groups_[g] && w < groups_[g]->waves.size(); ++w) {
      out.push_back({groups_[g]->waves[w].path_index,
                     fmt::sprintf("wave %d of group %d", int(w) + 1, int(g) + 1)});
    }
  }
  return out;
}

// Tests the first and last cycle positions, which bound every position the generator passes to
// spawn_count. The break reports a row once even if both ends are too large. As in
// parse_wave_record, the negated comparison also catches NaN.
void WaveDb::check_endless_counts(const Value& difficulty, const std::string& where) {
  const Value& waves = difficulty["waves"];
  for (int w = 1; w <= waves.length(); ++w) {
    const Value& spawns = waves[w]["spawns"];
    for (int k = 1; k <= spawns.length(); ++k) {
      // The count moves one way with the cycle position: its ends are its bounds.
      for (int cycle : {1, waves_per_load}) {
        const double n = raw_spawn_count(spawns[k], cycle);
        if (!(n <= MAX_SPAWNS_PER_ROW)) {
          fault(&problems,
                "%s wave %d spawn row %d asks for %s creeps, more than %d; it spawns none", where,
                w, k, Value(n).describe(), MAX_SPAWNS_PER_ROW);
          break;
        }
      }
    }
  }
}

// Adds waves to groups already loaded, keeping two forms in step: the raw table in db and the
// parsed groups_. The keys of the extra table are group numbers. Without a groups table in db it
// logs an error and changes nothing.
void WaveDb::add_waves_to_groups(const Value& extra) {
  if (!db["groups"].is_table()) {
    log().error("Unable to add waves. No wave groups have been loaded yet.");
    return;
  }
  if (!extra.is_table()) return;
  extra.as_table()->for_each([&](const Value& k, const Value& entry) {
    if (!k.is_integer() || k.int_or(0) < 1) {
      log().error("extra waves keyed %s name no group; skipped", k.describe());
      return;
    }
    const int g = k.int_or(0);
    const Value& waves = entry["waves"];
    log().info("adding %d extra waves to group %d", waves.length(), g);
    // Groups up to the named one are created empty, so that index g - 1 exists below. With 3
    // groups loaded and key 5, groups 4 and 5 are added and the waves go to 5.
    if (g > static_cast<int>(groups_.size())) {
      log().warning("Adding waves to inexistent group %d", g);
      while (static_cast<int>(groups_.size()) < g) groups_.push_back(std::make_shared<WaveGroup>());
    }
    // raw_group is a handle to the same table that db holds, so the pushes below reach db. A new
    // group must therefore be set into db first.
    Value raw_group = db["groups"][g];
    if (!raw_group.is_table()) {
      raw_group = Value::map({{"waves", Value::table()}});
      db["groups"].set(g, raw_group);
    }
    if (!raw_group["waves"].is_table()) raw_group.set("waves", Value::table());
    for (int w = 1; w <= waves.length(); ++w) {
      raw_group["waves"].push(waves[w]);
      const std::string where = "extra waves of group " + std::to_string(g);
      // No problems list is passed, so faults in extra waves are only logged. A refused record
      // stays in the raw table but gets no parsed wave.
      if (auto rec = parse_wave_record(waves[w], where)) {
        groups_[static_cast<size_t>(g - 1)]->waves.push_back(std::move(*rec));
      }
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Queries

WaveGroupPtr WaveDb::group(int n) const {
  // Returns the stored group itself, not a copy: a change made through the handle is seen by every
  // later caller. A number outside the loaded groups gives null.
  if (n < 1 || n > static_cast<int>(groups_.size())) return nullptr;
  return groups_[static_cast<size_t>(n - 1)];
}

int WaveDb::groups_count() const {
  return is_endless() ? 0 : static_cast<int>(groups_.size());
}

int WaveDb::waves_count() const {
  if (is_endless()) return 0;
  int n = 0;
  for (const auto& g : groups_) n += static_cast<int>(g->waves.size());
  return n;
}

bool WaveDb::has_group(int i) const {
  // An endless battle has no last group, so every positive number exists, although groups_count
  // and waves_count report 0 there.
  if (is_endless()) return i > 0;
  return i >= 1 && i <= static_cast<int>(groups_.size());
}

WaveGroupPtr WaveDb::get_group(int i) {
  // In endless mode each call draws a new group and may advance vars. Asking twice for the same
  // number gives two different groups, so a caller must keep the one it received.
  if (is_endless()) return get_endless_group(i);
  return group(i);
}

// ---------------------------------------------------------------------------------------------
// Endless mode

bool WaveDb::is_flying(const std::string& template_name) const {
  // When set, the hook replaces the entity database entirely. Without it, an unknown template or
  // one without vis counts as not flying.
  if (template_is_flying) return template_is_flying(template_name);
  auto it = entity_db.entities.find(template_name);
  if (it == entity_db.entities.end() || !it->second) return false;
  const Entity& t = *it->second;
  return t.vis && (t.vis->flags & F_FLYING) != 0;
}

double WaveDb::get_endless_early_wave_reward_factor() const {
  return db["nextWaveRewardMoneyMultiplier"].number_or(1);
}

std::optional<Value> WaveDb::get_endless_score_config() const {
  if (!db["score"].is_table()) return std::nullopt;
  // A deep copy, so that changes made by the caller can't reach the loaded table.
  return zcore::deep_copy(db["score"]);
}

std::optional<EndlessBossConfig> WaveDb::get_endless_boss_config(int i) const {
  const Value& difs = db["difficulties"];
  if (difs.length() < 1) return std::nullopt;
  // One level per ten groups: 1 to 10 give level 1, 11 gives level 2. Only the table lookup is
  // clamped to the difficulties present; the chance goes on growing with the real level. With 3
  // difficulties and group 45, the third bossConfig is read but powerChanceIncrement is multiplied
  // by 5.
  const int level = static_cast<int>(std::ceil(i / 10.0));
  const Value& c = difs[std::clamp(level, 1, difs.length())]["bossConfig"];
  if (!c.is_table()) return std::nullopt;
  EndlessBossConfig b;
  b.chance = c["powerChance"].number_or(0) + c["powerChanceIncrement"].number_or(0) * level;
  // Drawn anew on each call, so two calls for the same group can return different cooldowns.
  b.cooldown = zcore::random(c["powerCooldownMin"].int_or(0), c["powerCooldownMax"].int_or(0));
  b.multiple_attacks_chance = c["powerMultiChance"].number_or(0);
  b.power_chances = c["powerDistribution"];
  b.powers_config_dif = c["powerConfig"];
  b.boss_config_dif = c;
  b.powers_config = db.at({"bossConfig", "powerConfig"});
  return b;
}

// Draws one wave for each path slot that opens, then advances the shared state in vars. Groups are
// meant to be asked for once each and in rising order, because the difficulty steps up as a side
// effect of groups divisible by waves_per_load.
WaveGroupPtr WaveDb::get_endless_group(int i) {
  if (!vars) vars = Vars{};
  Vars& st = *vars;
  auto group = std::make_shared<WaveGroup>();
  const Value& difs = db["difficulties"];
  const Value& path_config = db["pathConfig"];
  if (difs.length() < 1) {
    log().error("endless group %d: no difficulties to draw from", i);
    group->interval = 100;
    return group;
  }

  // Takes one random choice from each pathConfig entry, in random order. Slots therefore use
  // different entries until the list runs out and wraps around.
  std::vector<int> path_order;
  for (int g : random_order(path_config.length())) {
    const Value& choices = path_config[g + 1];
    if (choices.length() < 1) continue;
    path_order.push_back(choices[zcore::random(choices.length())].int_or(0) + 1);
  }
  // Keeps the list non-empty; its size is the divisor when a slot picks its path below.
  if (path_order.empty()) path_order.push_back(1);

  st.dif_idx = std::clamp(st.dif_idx, 1, difs.length());
  const Value& dif = difs[st.dif_idx];
  // The last difficulty is its own successor.
  const Value& dif_next = difs[std::min(st.dif_idx + 1, difs.length())];
  const int cycle = endless_rules::cycle_position(i);
  // Only the last group of a load has boss waves. They fill the first slots without a roll, as far
  // as max_paths allows.
  int boss_left = (i % waves_per_load == 0) ? dif["bossWaves"].length() : 0;
  const double multi_chance = endless_rules::slot_chance(dif, i);

  double interval = 0;
  // A group has a wave per path slot; stages use a handful.
  const int max_paths = std::clamp(dif["max_paths"].int_or(1), 1, MAX_PATH_SLOTS);
  for (int p = 1; p <= max_paths; ++p) {
    // The first slot is tried in every group. Later ones open by chance once the boss waves are
    // used up: with max_paths 4 and two boss waves, slots 1 and 2 are bosses and slots 3 and 4
    // each roll.
    if (p > 1 && boss_left == 0 && multi_chance < zcore::random()) continue;
    int c = cycle;
    Value source;
    if (boss_left > 0) {
      source = dif["bossWaves"];
      --boss_left;
    } else {
      const double chance = endless_rules::next_difficulty_chance(db["chancesToUseNextDifficulty"],
                                                                  c, st.next_dif_uses);
      if (zcore::random() < chance) {
        ++st.next_dif_uses;
        source = dif_next["waves"];
        // Waves borrowed from the next difficulty use the counts of its first cycle position, not
        // those of the current one.
        c = 1;
      } else {
        source = dif["waves"];
      }
    }
    if (source.length() < 1) continue;

    std::vector<Value> candidates;
    // Waves are told apart by the identity of their table, not by content, so two identical
    // entries count as two waves.
    auto used = [&](const Value& w) {
      return std::find(st.used_waves.begin(), st.used_waves.end(), w.as_table().get()) !=
             st.used_waves.end();
    };
    for (int k = 1; k <= source.length(); ++k) {
      if (source[k].is_table() && !used(source[k])) candidates.push_back(source[k]);
    }
    // Once every wave of this source has been used, all of them may be drawn again. The whole
    // memory is cleared, including waves used from other sources.
    if (candidates.empty()) {
      for (int k = 1; k <= source.length(); ++k) {
        if (source[k].is_table()) candidates.push_back(source[k]);
      }
      st.used_waves.clear();
    }
    if (candidates.empty()) continue;
    const Value wave =
        candidates[static_cast<size_t>(zcore::random(static_cast<int>(candidates.size())) - 1)];
    st.used_waves.push_back(wave.as_table().get());
    // The group waits as long as its most demanding wave asks. If no chosen wave gives a positive
    // interval, 100 is used after the loop.
    interval = std::max(interval, wave["next_wave_interval"].number_or(0));

    WaveRecord rec;
    rec.delay = 0;
    const Value& spawns = wave["spawns"];
    for (int k = 1; k <= spawns.length(); ++k) {
      const Value& s = spawns[k];
      SpawnRow row;
      row.creep = s["creep"].string_or("");
      row.creep_aux = text_or_none(s["creep_aux"]);
      row.max_same = s["max_same"].int_or(0);
      row.interval = s["interval"].number_or(0);
      row.interval_next = s["interval_next"].number_or(0);
      // Uses c, not cycle, so that a borrowed wave gets its reduced position.
      row.max = endless_rules::spawn_count(s, c);
      row.fixed_sub_path = s["use_fixed_path"].int_or(0);
      row.path = s["path"].int_or(0) + 1;
      if (is_flying(row.creep)) rec.some_flying = true;
      log().paranoid("endless group %d wave %d: %s x%d", i, p, row.creep, row.max);
      rec.spawns.push_back(std::move(row));
    }
    rec.path_index = path_order[static_cast<size_t>((p - 1) % static_cast<int>(path_order.size()))];
    group->waves.push_back(std::move(rec));
  }
  group->interval = interval > 0 ? interval : 100;

  // Done after the group is built, so the last group of a load still belongs to the old
  // difficulty. The difficulty index stops at the last entry.
  if (i % waves_per_load == 0) {
    st.dif_idx = std::min(st.dif_idx + 1, difs.length());
    st.next_dif_uses = 0;
    st.used_waves.clear();
  }
  log().paranoid("endless group %d: %d waves, interval %s", i,
                 static_cast<int>(group->waves.size()), level_files::number_text(group->interval));
  return group;
}

namespace endless_rules {

// Maps group numbers onto 1 to n. With n = 10, groups 1, 10 and 11 give 1, 10 and 1. Adding n
// before the second remainder keeps zero and negative numbers in range, as C++ remainders take the
// sign of the dividend: group 0 gives 10.
int cycle_position(int i) {
  const int n = WaveDb::waves_per_load;
  return ((i - 1) % n + n) % n + 1;
}

double slot_chance(const Value& dif, int i) {
  // The first group never opens a further slot by chance. After it the table's percentages become
  // a fraction: chance 20 and increment 2 at group 5 give (20 + 10) / 100 = 0.3.
  if (i == 1) return 0;
  return (dif["multiple_paths_chance"].number_or(0) +
          dif["multiple_paths_chance_increment"].number_or(0) * i) /
         100;
}

double next_difficulty_chance(const Value& chances, int cycle, int uses) {
  // With five entries, cycle positions 6 to 10 use entries 1 to 5.
  const Value& entry = chances[cycle - WaveDb::waves_per_load + chances.length()];
  // Each wave already borrowed in this load halves the chance: an entry of 0.4 after two uses
  // gives 0.1. Positions before the first entry find no number and give 0.
  return entry.number_or(0) * std::pow(0.5, uses);
}

int spawn_count(const Value& s, int cycle) {
  // A count above the limit, or one that is no number, becomes 0, in agreement with the fault that
  // check_endless_counts reports at load.
  return zcore::checked_int(raw_spawn_count(s, cycle), {INT_MIN, MAX_SPAWNS_PER_ROW}).value_or(0);
}

}  // namespace endless_rules

// A key with dots is a path from enemyProgression itself, with no template and no DEFAULT, and
// returns none if it leads to no table. A plain key always returns a setting; if neither the
// template nor DEFAULT has one, its fields are empty and prog_value leaves the value unchanged.
std::optional<ProgressionSetting> WaveDb::progression_setting(const std::string& template_name,
                                                              const std::string& key) const {
  const Value& ep = db["enemyProgression"];
  if (key.find('.') != std::string::npos) {
    Value cur = ep;
    size_t start = 0;
    while (start <= key.size()) {
      const size_t dot = key.find('.', start);
      const std::string part = key.substr(start, dot == std::string::npos ? dot : dot - start);
      cur = cur[Value(part)];
      if (dot == std::string::npos) break;
      start = dot + 1;
    }
    if (!cur.is_table()) return std::nullopt;
    return read_setting(cur);
  }
  const Value& def = ep.at({"DEFAULT", Value(key)});
  const Value& own = ep.at({Value(template_name), Value(key)});
  if (own.is_table()) {
    // Merged field by field into a new table, so db stays as loaded. DEFAULT {factor 1.1, cicle 2}
    // with the template's own {factor 1.3} gives factor 1.3 and cicle 2.
    Value merged = Value::table();
    if (def.is_table())
      def.as_table()->for_each([&](const Value& k, const Value& v) { merged.set(k, v); });
    own.as_table()->for_each([&](const Value& k, const Value& v) { merged.set(k, v); });
    return read_setting(merged);
  }
  return read_setting(def);
}

double WaveDb::prog_value(const std::string& template_name, const std::string& key, double raw,
                          int wave_idx) {
  if (!vars) vars = Vars{};
  auto setting = progression_setting(template_name, key);
  if (!setting) {
    log().error("entity progression not found for key %s", key);
    return raw;
  }
  const ProgressionSetting& s = *setting;
  // Only the first call for a template stores its wave; later calls read that one back, whatever
  // their key. Growth thus counts from the template's first appearance unless active_after_wave is
  // given.
  auto first = vars->first_entity_wave.try_emplace(template_name, wave_idx).first->second;
  double n = 0;
  if (s.active_after_wave) {
    if (wave_idx < *s.active_after_wave) return raw;
    n = wave_idx - *s.active_after_wave;
  } else {
    n = wave_idx - first;
  }
  // A cycle length of 0 is taken as 1 to avoid dividing by zero.
  const double cicle = s.cicle.value_or(1) != 0 ? s.cicle.value_or(1) : 1;
  // Steps replace the formula below, limits included. With steps {1, 1.5, 2} and cicle 2, n = 3
  // gives ceil(1.5) = 2, so raw is multiplied by 1.5; from n = 5 on the last step holds.
  if (!s.factor_steps.empty()) {
    const int count = static_cast<int>(s.factor_steps.size());
    // A cycle length that is no number gives no step number: the first step.
    const int step =
        zcore::checked_int(std::clamp(std::ceil(n / cicle), 1.0, 1.0 * count)).value_or(1);
    return s.factor_steps[static_cast<size_t>(step - 1)] * raw;
  }
  const double factor = s.factor.value_or(1);
  // With base 1, factor 1.2 and cicle 3, a template first seen at wave 4 has n = 6 at wave 10: two
  // full cycles, a multiplier of 1.44, and 100 becomes 144.
  double mult = s.base.value_or(1) * std::pow(factor, std::floor(n / cicle));
  const double limit = s.limit.value_or(factor > 1 ? 99999 : -99999);
  if (factor > 1) {
    mult = std::min(mult, limit);
  } else if (factor < 1) {
    mult = std::max(mult, limit);
  }
  // limit bounds the multiplier and limit_value the final number. With raw 100, factor 1.5 and
  // limit 3, a multiplier of 3.4 is cut to 3, giving 300; a limit_value of 250 then gives 250. For
  // a falling factor both are lower bounds.
  double value = mult * raw;
  if (s.limit_value)
    value = factor < 1 ? std::max(value, *s.limit_value) : std::min(value, *s.limit_value);
  return value;
}

// Scales the entity's present values in place, so it must run once per entity: a second call would
// scale values that are already scaled.
void WaveDb::set_entity_progression(Entity& e, int wave_idx) {
  const std::string t = e.template_name;
  auto round = [](double v) { return std::floor(v + 0.5); };
  if (e.enemy) {
    // The clamp lets progression lower a bounty but never raise it above the enemy's own. The max
    // with 0 keeps the clamp's bounds in order for a negative bounty.
    const int bounty = e.enemy->gold;
    // A scaled bounty that is no number leaves the enemy its own.
    e.enemy->gold = zcore::checked_int(std::clamp(round(prog_value(t, "gold", bounty, wave_idx)),
                                                  0.0, static_cast<double>(std::max(bounty, 0))))
                        .value_or(bounty);
    if (e.health) {
      // Rounded after each factor, so the second works on a whole number: 101 * 1.25 = 126.25
      // becomes 126, and a megaHealth factor of 1.5 then gives 189. The armor values below are not
      // rounded.
      double hp = round(prog_value(t, "health", e.health->hp_max.value(), wave_idx));
      hp = round(prog_factor(t, "megaHealth", wave_idx) * hp);
      e.health->hp_max = hp;
      e.health->armor = prog_value(t, "armor", e.health->armor.value(), wave_idx);
      e.health->magic_armor = prog_value(t, "magicArmor", e.health->magic_armor.value(), wave_idx);
    }
    if (e.melee && !e.melee->attacks.empty()) {
      const double f = prog_factor(t, "damage", wave_idx);
      // Only the first melee attack is scaled; further ones keep their damage.
      Attack& a = e.melee->attacks.front();
      a.damage_max = round(a.damage_max.value() * f);
      a.damage_min = round(a.damage_min.value() * f);
    }
    log().paranoid("progression of %s at group %d: gold %d hp_max %s", t, wave_idx, e.enemy->gold,
                   e.health ? level_files::number_text(e.health->hp_max.value()) : "-");
  }
  // Runs for entities of every kind and after the enemy scaling, so a path to a field changed
  // above scales the new value. An entry whose path gives no number is logged and the remaining
  // entries still apply.
  if (e.endless && e.endless->factor_map) {
    for (const EndlessFactor& f : *e.endless->factor_map) {
      std::string err;
      auto cur = refl::get(refl::cursor(&e), f.path, &err);
      if (!cur || !cur->is_number()) {
        log().error("endless factor %s: %s of %s is not a number (%s)", f.key, f.path, t, err);
        continue;
      }
      double v = prog_value(t, f.key, cur->as_number(), wave_idx);
      if (f.round) v = round(v);
      if (!refl::set(refl::cursor(&e), f.path, Value(v), &err)) {
        log().error("endless factor %s: cannot set %s of %s: %s", f.key, f.path, t, err);
      }
    }
  }
}
