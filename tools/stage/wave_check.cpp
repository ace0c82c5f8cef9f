/*
 * Checks a folder of wave tables against a set of rules and the creep templates, and reports what
 * each table sends and where it breaks a rule. check_folder walks the rules' stages and modes,
 * reads each table with its extra list, and runs one TableChecker per table; a generator file for
 * the endless mode takes a separate branch. The checker first inspects the raw values, then loads
 * the table through the shared wave_db and walks the loaded rows to time spawns and measure
 * strength against gold. A last pass over all reports judges the iron tables, whose bound depends
 * on the peaks of their stage's other tables. Problems are collected as text, so one run lists as
 * many as it can find.
 */
#include "tools/stage/wave_check.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <fmt/printf.h>

#include "all/level_files.h"
#include "all/wave_db.h"
#include "constants.h"
#include "lib/zcore/log.h"

namespace wave_check {

namespace {

using zcore::Value;

// The loops over this list read the rules' intervals, growth, minimum groups and given groups, so
// the endless mode has none of these. mode_of knows the endless word apart from the list.
const int MODES[] = {GAME_MODE_CAMPAIGN, GAME_MODE_HEROIC, GAME_MODE_IRON};

// The rows' common shape (frames): a row of several creeps spaces them 6 to 256 frames apart,
// and no row waits more than 800 frames (a pause row's own wait, or the wait after a row).
constexpr int MIN_SPACING = 6;
constexpr int MAX_SPACING = 256;
constexpr int MAX_WAIT = 800;

std::optional<int> mode_of(const std::string& word) {
  for (int m : MODES) {
    if (word == WaveDb::mode_word(m)) return m;
  }
  // An endless stage has a generator file instead of the three tables.
  if (word == WaveDb::mode_word(GAME_MODE_ENDLESS)) return GAME_MODE_ENDLESS;
  return std::nullopt;
}

bool contains(const std::vector<int>& v, int x) {
  return std::find(v.begin(), v.end(), x) != v.end();
}

// An entry that yields no int becomes 0 instead of being dropped, so the result has one element
// per list entry.
std::vector<int> ints(const Value& list) {
  std::vector<int> out;
  for (int i = 1; i <= list.length(); ++i) out.push_back(list[i].int_or(0));
  return out;
}

// Unknown words are skipped and the known ones kept. The error text is written only when a word is
// unknown, the last one winning, so a caller can pass a string that already holds an earlier
// problem.
std::vector<int> modes(const Value& list, std::string* error) {
  std::vector<int> out;
  for (int i = 1; i <= list.length(); ++i) {
    std::optional<int> m = mode_of(list[i].string_or(""));
    if (!m) *error = "unknown mode " + list[i].describe();
    if (m) out.push_back(*m);
  }
  return out;
}

// The wave loader's logger, which it makes at its first use.
zcore::Logger& loader_log() {
  // The lookup is by name, so the logger must exist first. A stub table holding nothing but cash
  // is loaded for that purpose alone, and init() follows it just as it follows the real load in
  // TableChecker::load.
  if (!zcore::log::find("wave_db")) {
    wave_db.load_value(Value::map({{"cash", Value(0)}}), GAME_MODE_CAMPAIGN, "");
    wave_db.init();
  }
  return *zcore::log::find("wave_db");
}

// Lines that the loader logs while the checker reads a table through it.
class LoaderLines {
 public:
  // Binding the logger comes first, because the saved level and print function are read from it.
  // For the object's lifetime the level is pinned to WARNING_LEVEL, so what gets collected does
  // not depend on the level the running tool has set.
  LoaderLines() : log_(loader_log()) {
    level_ = log_.level;
    print_ = log_.print_fn;
    log_.level = zcore::log::WARNING_LEVEL;
    log_.print_fn = [this](const std::string& line) { lines.push_back(line); };
  }
  // Restoring here covers every way out of the scope. Without it the shared logger would go on
  // calling a lambda whose `this` is gone.
  ~LoaderLines() {
    log_.level = level_;
    log_.print_fn = print_;
  }
  // The installed lambda holds this object's address, and the destructor restores saved state. A
  // copy would collect nothing itself and would restore the logger a second time.
  LoaderLines(const LoaderLines&) = delete;
  LoaderLines& operator=(const LoaderLines&) = delete;
  std::vector<std::string> lines;

 private:
  zcore::Logger& log_;
  int level_;
  zcore::Logger::PrintFn print_;
};

// The keys of a record that are not in `known`.
std::vector<std::string> unknown_keys(const Value& v, std::initializer_list<const char*> known) {
  std::vector<std::string> out;
  // A value that is no table has no unknown keys, so callers that need a table must test for one
  // themselves.
  if (!v.is_table()) return out;
  v.as_table()->for_each([&](const Value& k, const Value&) {
    // A key that is not a string is always unknown, which includes the integer keys of list
    // entries.
    const bool ok = k.is_string() && std::any_of(known.begin(), known.end(),
                                                 [&](const char* n) { return k.as_string() == n; });
    if (!ok) out.push_back(k.describe());
  });
  // Sorting keeps the order of the error lines independent of the order in which the table is
  // walked.
  std::sort(out.begin(), out.end());
  return out;
}

// A record of one field.
bool only_key(const Value& v) {
  // This counts the fields and does not look at their names. Callers pair it with a test of the
  // field they expect; the two together prove that it is the only one.
  return v.is_table() && v.as_table()->count() == 1;
}

// One checker serves one table and one run: the report, the whale signals and the gold carried
// between groups pile up in its members, and run() moves the report out. It keeps references to
// the rules and templates, so both must outlive it.
class TableChecker {
 public:
  TableChecker(const std::string& name, const Rules& rules, const Templates& templates)
      : rules_(rules), templates_(templates) {
    // The name is stored before anything is checked, since parse_name reads it from the report and
    // error() puts it before each message.
    report_.name = name;
  }

  TableReport run(const Value& table, const Value& extra) {
    // This must come first: it sets the mode and the stage's rules, which every later check uses.
    // Without them there is nothing to check against, so the report goes back with that one error.
    if (!parse_name()) return std::move(report_);
    if (!table.is_table()) {
      error("the file holds no table");
      return std::move(report_);
    }
    // A generator has no fixed groups, so it skips the extra list, the loader and the stage
    // checks. Its group and record lists stay empty, and its creeps are counted while its pools
    // are checked.
    if (mode_ == GAME_MODE_ENDLESS) {
      check_generator(table);
      return std::move(report_);
    }
    check_top(table);
    const int groups = table["groups"].length();
    for (int g = 1; g <= groups; ++g) check_group(table["groups"][g], g);
    if (!extra.is_nil()) check_extra(extra, groups);
    // The table is loaded even when the checks above found errors. check_stage has to follow,
    // because it works on the group counts, strengths and gold that load() fills in.
    load(table, extra);
    check_stage();
    return std::move(report_);
  }

 private:
  template <typename... Args>
  void error(const char* format, const Args&... a) {
    // The name is joined on rather than passed through the format, so only `format` itself is read
    // for percent signs.
    report_.errors.push_back(report_.name + ": " + fmt::sprintf(format, a...));
  }

  bool parse_name() {
    // "level" two digits "_waves_" mode
    const std::string& n = report_.name;
    const std::string mid = "_waves_";
    // The size test stands first so that the lookups at 5 and 6 stay inside the string. In
    // "level07_waves_" followed by a mode, the digits at 5 and 6 give stage 7, "_waves_" fills 7
    // to 13, and the mode word begins at 14.
    if (n.size() < 7 + mid.size() || n.compare(0, 5, "level") != 0 ||
        n.compare(7, mid.size(), mid) != 0 || !std::isdigit(static_cast<unsigned char>(n[5])) ||
        !std::isdigit(static_cast<unsigned char>(n[6]))) {
      error("not a wave table name");
      return false;
    }
    // Both characters were just found to be digits, so the conversion cannot throw.
    stage_ = std::stoi(n.substr(5, 2));
    std::optional<int> m = mode_of(n.substr(7 + mid.size()));
    if (!m) {
      error("no game mode in the name");
      return false;
    }
    mode_ = *m;
    auto it = rules_.stages.find(stage_);
    if (it == rules_.stages.end()) {
      error("stage %d has no wave tables", stage_);
      return false;
    }
    stage_rules_ = &it->second;
    // Fetched before any gold is measured, because held() uses it as a cap. Without a callback, or
    // when the callback gives no value, gold stays uncapped.
    if (templates_.defence) report_.defence = templates_.defence(stage_);
    return true;
  }

  // A field that must be a whole number from lo to hi.
  std::optional<int> whole(const Value& record, const char* field, const std::string& where, int lo,
                           int hi, bool required = true) {
    // The result is empty both for a missing field and for a bad one, so a caller can skip
    // whatever depends on it and the field is reported once. A missing field is an error unless
    // `required` is false.
    const Value& v = record[field];
    if (v.is_nil()) {
      if (required) error("%s: no %s", where, field);
      return std::nullopt;
    }
    if (!v.is_integer() || v.as_number() < lo || v.as_number() > hi) {
      error("%s: %s is %s, not a whole number from %d to %d", where, field, v.describe(), lo, hi);
      return std::nullopt;
    }
    return static_cast<int>(v.as_number());
  }

  void check_top(const Value& t) {
    for (const std::string& k : unknown_keys(t, {"cash", "lives", "groups"})) {
      error("unknown field %s", k);
    }
    // A bad or missing amount counts as 0, so the gold figures can still be worked out; held()
    // then raises a zero to 1 before anything is divided by it.
    report_.cash = whole(t, "cash", "the table", 0, MAX_STARTING_GOLD).value_or(0);
    // Lives may be left out. When given they must be exactly 20 in the campaign and 1 in the other
    // modes, which is why the same number serves as both ends of the range.
    if (t["lives"].is_number()) {
      const int lives = mode_ == GAME_MODE_CAMPAIGN ? 20 : 1;
      whole(t, "lives", "the table", lives, lives);
    }
    if (t["groups"].length() < 1) error("no groups");
    // given_row tells an iron table's given rows apart by record and row alone, without a group
    // number, which is clear only while the table has a single group.
    if (mode_ == GAME_MODE_IRON && t["groups"].length() != 1) {
      error("an iron table has one group, not %d", t["groups"].length());
    }
  }

  void check_group(const Value& g, int gi) {
    const std::string where = fmt::sprintf("group %d", gi);
    for (const std::string& k : unknown_keys(g, {"interval", "waves"})) {
      error("%s: unknown field %s", where, k);
    }
    // A mode without a range in the rules still needs an interval, but any whole number from 0 up
    // to the int limit will do.
    auto range = rules_.intervals.find(mode_);
    if (range != rules_.intervals.end()) {
      whole(g, "interval", where, range->second.first, range->second.second);
    } else {
      whole(g, "interval", where, 0, INT32_MAX);
    }
    if (g["waves"].length() < 1) error("%s: no wave records", where);
    for (int w = 1; w <= g["waves"].length(); ++w) {
      check_record(g["waves"][w], gi, w, fmt::sprintf("%s wave %d", where, w), false);
    }
  }

  // A record of a main table or of an extra list.
  void check_record(const Value& r, int gi, int record, const std::string& where, bool extra) {
    if (!r.is_table()) {
      error("%s: not a table", where);
      return;
    }
    for (const std::string& k : unknown_keys(r, {"delay", "path_index", "spawns", "notification",
                                                 "notification_second_level", "some_flying"})) {
      error("%s: unknown field %s", where, k);
    }
    // A main table's record must state a delay of 0; only a record of an extra list may start
    // later, by up to 1050 frames.
    extra ? whole(r, "delay", where, 0, 1050) : whole(r, "delay", where, 0, 0);
    const std::optional<int> path = whole(r, "path_index", where, 1, 99);
    if (path) check_path(*path, gi, where, extra);
    if (!r["some_flying"].is_nil() && r["some_flying"] != Value(true)) {
      error("%s: some_flying is %s, not true", where, r["some_flying"].describe());
    }
    const Value& rows = r["spawns"];
    if (rows.length() < 1) error("%s: no spawn rows", where);
    bool flier = false;
    for (int k = 1; k <= rows.length(); ++k) {
      // The operator is |= and not a short-circuit ||, so check_row runs for every row even after
      // a flier has been found.
      flier |= check_row(rows[k], fmt::sprintf("%s row %d", where, k), extra, path.value_or(0),
                         !extra && authored(gi, record, k));
    }
    // The flag has to agree both ways: set without a flier is as wrong as a flier without it. A
    // creep the rules refuse counts as a walker here.
    if (flier != r["some_flying"].truthy()) {
      error(flier ? "%s: a flier comes, but some_flying is not set"
                  : "%s: some_flying is set, but no flier comes",
            where);
    }
    // Every record of an extra list is held to the whale form; main tables never are.
    if (extra) check_whale_wave(r, where, path.value_or(0));
  }

  void check_path(int path, int gi, const std::string& where, bool extra) {
    const std::vector<int>& paths = extra ? stage_rules_->extra_paths : stage_rules_->paths;
    // Main tables and extra lists each have their own list of paths. A path outside the right list
    // gets this one error, and the closures below are not looked at.
    if (!contains(paths, path)) {
      error("%s: path %d is not one the stage's %s may use", where, path,
            extra ? "extra lists" : "tables");
      return;
    }
    for (const ClosedPath& c : stage_rules_->closed) {
      // A closure with mode 0 holds in every mode, any other only in its own. With `through` 0 the
      // path is closed for the whole table; with `through` 3, group 3 is refused and group 4 may
      // use the path.
      if (c.path != path || (c.mode != 0 && c.mode != mode_)) continue;
      if (c.through == 0) {
        error("%s: the stage keeps path %d closed", where, path);
      } else if (gi <= c.through) {
        error("%s: the stage keeps path %d closed up to group %d", where, path, c.through);
      }
    }
  }

  // Checks a spawn row; true when it names a flier.
  bool check_row(const Value& s, const std::string& where, bool extra, int record_path,
                 bool authored) {
    if (!s.is_table()) {
      error("%s: not a table", where);
      return false;
    }
    for (const std::string& k :
         unknown_keys(s, {"creep", "creep_aux", "max_same", "max", "interval", "interval_next",
                          "fixed_sub_path", "path", "spawn_data", "on_end_signal", "path_index"})) {
      error("%s: unknown field %s", where, k);
    }
    // These three names are known fields, so the test above lets them pass; a main table's row
    // must still not carry them. check_whale_wave reads the first two from extra rows.
    if (!extra) {
      for (const char* f : {"spawn_data", "on_end_signal", "path_index"}) {
        if (!s[f].is_nil()) error("%s: %s belongs to the extra lists", where, f);
      }
    }
    // The results of max, interval and interval_next are kept because check_row_shape needs them.
    // A field that failed here is empty there, so its shape test is skipped and it is not reported
    // twice.
    const std::optional<int> max = whole(s, "max", where, 0, 40);
    const std::optional<int> same = whole(s, "max_same", where, 0, 4);
    // The range 0 to 4 cannot leave out a value in its middle, so 3 is refused separately.
    if (same && *same == 3) error("%s: max_same is 3, not 0, 1, 2 or 4", where);
    const std::optional<int> interval = whole(s, "interval", where, 0, 6000);
    const std::optional<int> next = whole(s, "interval_next", where, 0, 6000);
    // Only authored rows are held to the tighter common bounds. Given rows need to satisfy only
    // the wide ranges of this method.
    if (authored) check_row_shape(max, interval, next, where);
    whole(s, "fixed_sub_path", where, 0, 1);
    if (extra) {
      // A row of an extra list must repeat its record's path number, hence the same value at both
      // ends. In a main table the field runs from 1 to 3 whatever path the record takes.
      whole(s, "path", where, record_path, record_path);
      whole(s, "path_index", where, 0, 0);
    } else {
      whole(s, "path", where, 1, 3);
    }
    return check_creeps(s, where, extra, false);
  }

  // The row's creep and its alternate, each a creep a table may send (counted in the report
  // when `count`: a generator's pools, whose rows are not loaded); whether one flies.
  bool check_creeps(const Value& s, const std::string& where, bool extra, bool count) {
    bool flier = false;
    for (const char* f : {"creep", "creep_aux"}) {
      const Value& c = s[f];
      // A row without an alternate creep is normal, while a missing main creep falls through to
      // the error below.
      if (c.is_nil() && std::string_view(f) == "creep_aux") continue;
      if (!c.is_string() || c.as_string().empty()) {
        error("%s: %s is %s, not a template name", where, f, c.describe());
        continue;
      }
      flier |= check_creep(c.as_string(), where, extra);
      // Counts how often pools name the creep, not how many would be sent. For main and extra rows
      // `count` is false, because load() counts their creeps one by one.
      if (count) ++report_.creeps[c.as_string()];
    }
    return flier;
  }

  // Whether row `row` of wave record `record` of group `group` (all from 1) is authored: past
  // the groups, or in iron the rows, that the stage's design gives. Without a given part the
  // table is the design's as it stands.
  bool authored(int group, int record, int row) const {
    // In iron the line runs through the records and rows of the table, elsewhere between groups:
    // with 2 given groups, groups 1 and 2 are given and group 3 is the first authored one.
    if (mode_ == GAME_MODE_IRON) return stage_rules_->iron_given && !given_row(record, row);
    auto given = stage_rules_->given.find(mode_);
    return given != stage_rules_->given.end() && group > given->second;
  }

  // The shape of an authored row: the spacing of a row that sends more than one creep, the
  // wait of a pause row and the wait after any row stay within the stages' common bounds.
  void check_row_shape(std::optional<int> max, std::optional<int> interval, std::optional<int> next,
                       const std::string& where) {
    // Spacing means something only from the second creep on. A row with max 1 and interval 300
    // passes, while max 2 with the same interval is over the 256 frames allowed.
    if (max && *max > 1 && interval && (*interval < MIN_SPACING || *interval > MAX_SPACING)) {
      error("%s: spacing %d, not from %d to %d frames", where, *interval, MIN_SPACING, MAX_SPACING);
    }
    if (max && *max == 0 && interval && *interval > MAX_WAIT) {
      error("%s: a pause of %d frames, over %d", where, *interval, MAX_WAIT);
    }
    if (next && *next > MAX_WAIT) {
      error("%s: interval_next %d, over %d frames", where, *next, MAX_WAIT);
    }
  }

  // An endless generator file: what the wave database's generator needs of it (its start
  // values and score rules, its path groups on the stage's paths, every step's slots, pools and
  // boss record, every pattern's interval and every spawn pattern's counts and sub-path), every
  // creep of its pools a creep a table may send, and a progression only for the DEFAULT record
  // and such creeps.
  void check_generator(const Value& t) {
    // A generator calls its starting gold `gold`; it is reported as cash like that of the other
    // tables.
    report_.cash = t["gold"].int_or(0);
    if (!t["gold"].is_number() || t["gold"].as_number() <= 0) error("no starting gold");
    if (!t["lifes"].is_number() || t["lifes"].as_number() < 1) error("no lives");
    for (const char* k : {"scorePerWave", "scoreNextWaveMultiplier", "scoreEnemyMultiplier"}) {
      if (!t["score"][k].is_number()) error("score: no %s", k);
    }
    if (!t.at({"bossConfig", "powerConfig"}).is_table()) error("bossConfig: no powerConfig");
    const Value& paths = t["pathConfig"];
    if (paths.length() == 0) error("pathConfig: no path groups");
    for (int g = 1; g <= paths.length(); ++g) {
      if (paths[g].length() == 0) error("pathConfig: path group %d is empty", g);
      for (int k = 1; k <= paths[g].length(); ++k) {
        // The file counts paths from 0 and the rules from 1, so an entry of 0 names path 1. An
        // entry that yields no int ends up as 0, below the first path.
        const int p = paths[g][k].int_or(-1) + 1;
        if (!contains(stage_rules_->paths, p)) {
          error("pathConfig: path group %d names path %d, which the stage lacks", g, p);
        }
      }
    }
    const Value& steps = t["difficulties"];
    if (steps.length() == 0) error("no difficulty steps");
    for (int d = 1; d <= steps.length(); ++d) {
      const Value& st = steps[d];
      const std::string where = fmt::sprintf("step %d", d);
      whole(st, "max_paths", where, 1, 7);
      for (const char* k : {"multiple_paths_chance", "multiple_paths_chance_increment"}) {
        if (!st[k].is_number()) error("%s: no %s", where, k);
      }
      const Value& boss = st["bossConfig"];
      for (const char* k : {"powerChance", "powerChanceIncrement", "powerMultiChance"}) {
        if (!boss[k].is_number()) error("%s: bossConfig: no %s", where, k);
      }
      const std::optional<int> lo = whole(boss, "powerCooldownMin", where + ": bossConfig", 0, 600);
      const std::optional<int> hi = whole(boss, "powerCooldownMax", where + ": bossConfig", 0, 600);
      // The two ends are compared only when each is valid by itself, so a bad field does not also
      // bring a misleading message about the order.
      if (lo && hi && *lo > *hi) error("%s: bossConfig: the cooldown runs backwards", where);
      double sum = 0;
      for (int k = 1; k <= boss["powerDistribution"].length(); ++k) {
        sum += boss["powerDistribution"][k].number_or(0);
      }
      // Sums of fractions such as 0.1 are not exact in binary, so the total may miss 1 by a hair.
      // An empty or missing list sums to 0 and is reported here too.
      if (std::abs(sum - 1) > 1e-6) {
        error("%s: bossConfig: the power weights sum to %g, not 1", where, sum);
      }
      if (st["waves"].length() == 0) error("%s: no waves", where);
      // The boss list must be there but may be empty, whereas the ordinary pool needs at least one
      // wave.
      if (!st["bossWaves"].is_table()) error("%s: no bossWaves list", where);
      for (const char* pool : {"waves", "bossWaves"}) {
        for (int w = 1; w <= st[pool].length(); ++w) {
          check_pattern(st[pool][w], fmt::sprintf("%s %s %d", where, pool, w));
        }
      }
    }
    const Value& progression = t["enemyProgression"];
    if (!progression["DEFAULT"].is_table()) error("enemyProgression: no DEFAULT record");
    // as_table() needs a table, and the missing record has already been reported above, so a
    // progression of another kind is not walked.
    if (progression.is_table()) {
      progression.as_table()->for_each([&](const Value& k, const Value&) {
        const std::string name = k.string_or("");
        if (name != "DEFAULT" && !rules_.enemies.count(name)) {
          error("enemyProgression: %s is no creep a table may send", name);
        }
      });
    }
  }

  void check_pattern(const Value& w, const std::string& where) {
    whole(w, "next_wave_interval", where, 0, 6000);
    if (w["spawns"].length() == 0) error("%s: no spawns", where);
    for (int k = 1; k <= w["spawns"].length(); ++k) {
      const Value& s = w["spawns"][k];
      const std::string at = fmt::sprintf("%s spawn %d", where, k);
      whole(s, "cant", at, 0, 40);
      const std::optional<int> cicle = whole(s, "cant_cicle", at, 0, 10);
      // The increment is asked for only when the cycle is above 0; a pattern with cycle 0 may
      // leave it out.
      if (cicle && *cicle > 0) whole(s, "cant_increment", at, 0, 40);
      whole(s, "path", at, 0, 2);
      whole(s, "interval", at, 0, 6000);
      whole(s, "interval_next", at, 0, 6000);
      whole(s, "use_fixed_path", at, 0, 1);
      // Generator rows never pass through load(), so this call asks check_creeps to count the
      // creeps. They get no allowance for the extra lists' special creeps.
      check_creeps(s, at, false, true);
    }
  }

  bool check_creep(const std::string& name, const std::string& where, bool extra) {
    auto e = rules_.enemies.find(name);
    // The extra creeps are a bare set of names without a word on flying, so a creep allowed only
    // through that set counts as a walker.
    const bool allowed = e != rules_.enemies.end() || (extra && rules_.extra_creeps.count(name));
    if (!allowed) {
      error("%s: %s is no creep a table may send", where, name);
      return false;
    }
    const bool flies = e != rules_.enemies.end() && e->second;
    // Without a `registered` callback every creep is treated as having no template. One that the
    // pending list holds is noted as waiting, which is no error; one in neither place is an error.
    if (!templates_.registered || !templates_.registered(name)) {
      // One list says what is not built yet, for the game and every tool alike.
      if (templates_.pending && templates_.pending(name)) {
        report_.waiting.insert(name);
      } else {
        error("%s: %s has no template, and the list of content not built yet lacks it", where,
              name);
      }
    } else if (templates_.flies && templates_.flies(name) != flies) {
      error("%s: the template %s %s, the rules say it %s", where, name,
            templates_.flies(name) ? "flies" : "walks", flies ? "flies" : "walks");
    }
    // The answer is the rules' word, not the template's, so some_flying is judged the same way
    // whether or not the creep's template exists yet.
    return flies;
  }

  // The one form of a whale wave: the whale row with its hide signal, one or two creep rows
  // keeping their land form on the whale's path, and a closing pause row raising the signal.
  void check_whale_wave(const Value& r, const std::string& where, int path) {
    const Value& rows = r["spawns"];
    const int n = rows.length();
    // The tests below index the first and last rows and the ones between, so a list of any other
    // size ends here.
    if (n < 3 || n > 4) {
      error("%s: a whale wave has a whale row, one or two creep rows and a pause row", where);
      return;
    }
    const Value& whale = rows[1];
    // Kept for the whole method: the closing row has to raise this same value, and it must be new
    // to the list.
    const Value& hide = whale.at({"spawn_data", "whale_hide_signal"});
    if (whale["creep"] != Value("decal_whale") || whale["max"] != Value(1) ||
        whale["interval"] != Value(0) || whale["interval_next"] != Value(120) ||
        !hide.is_string() || !only_key(whale["spawn_data"])) {
      error(
          "%s row 1: the whale row is decal_whale, max 1, interval 0, interval_next 120 and a "
          "spawn_data of its hide signal alone",
          where);
    }
    // Only the rows strictly between the first and the last are creep rows: row 2 when n is 3,
    // rows 2 and 3 when n is 4.
    for (int k = 2; k < n; ++k) {
      const Value& s = rows[k];
      const std::string creep = s["creep"].string_or("");
      // A missing number reads as 0, which lies below both lower limits, 2 creeps and 24 frames,
      // so it fails without a test of its own.
      const double max = s["max"].number_or(0), every = s["interval"].number_or(0);
      if ((creep != "enemy_deviltide" && creep != "enemy_greenfin") || max < 2 || max > 7 ||
          every < 24 || every > 45 || s["interval_next"] != Value(0) ||
          s.at({"spawn_data", "water_ignore_pi"}) != Value(path) || !only_key(s["spawn_data"])) {
        error(
            "%s row %d: a whale's creep row sends 2 to 7 deviltides or greenfins 24 to 45 "
            "frames apart, interval_next 0, with water_ignore_pi %d alone",
            where, k, path);
      }
    }
    const Value& last = rows[n];
    const std::string creep = last["creep"].string_or("");
    // Here max 0 makes the row a pure wait. It still has to name one of the two creeps, and its
    // on_end_signal has to equal the signal in row 1.
    if (last["max"] != Value(0) ||
        (last["interval"] != Value(50) && last["interval"] != Value(90)) ||
        last["interval_next"] != Value(0) ||
        (creep != "enemy_deviltide" && creep != "enemy_greenfin") || !last["spawn_data"].is_nil() ||
        last["on_end_signal"] != hide) {
      error(
          "%s row %d: a whale wave closes with a pause row of 50 or 90 frames raising the "
          "whale's hide signal",
          where, n);
    }
    for (int k = 1; k <= n; ++k) {
      if (rows[k]["fixed_sub_path"] != Value(0)) {
        error("%s row %d: whale wave rows take random sub-paths", where, k);
      }
    }
    // insert() reports whether the value was new, so the second whale using a signal is the one
    // reported. The set lives as long as the checker, so it spans all groups of the list.
    if (hide.is_string() && !signals_.insert(hide.as_string()).second) {
      error("%s: the hide signal %s is another whale's in this list", where, hide.as_string());
    }
  }

  void check_extra(const Value& extra, int groups) {
    // The list's contents are still checked after this error, so one run shows its other problems
    // as well.
    if (!contains(stage_rules_->extra_modes, mode_)) {
      error("the stage has no extra list in this mode");
    }
    if (!extra.is_table()) {
      error("the extra list is not a table");
      return;
    }
    extra.as_table()->for_each([&](const Value& k, const Value& entry) {
      // The list is keyed by group number. A key that is no integer becomes 0 and fails the range
      // test, so it gets the same message as a group beyond the table's last.
      const int g = k.is_integer() ? k.int_or(0) : 0;
      if (g < 1 || g > groups) {
        error("the extra list names group %s, which the table lacks", k.describe());
        return;
      }
      for (const std::string& u : unknown_keys(entry, {"waves"})) {
        error("extra group %d: unknown field %s", g, u);
      }
      const Value& waves = entry["waves"];
      if (waves.length() < 1) error("extra group %d: no wave records", g);
      for (int w = 1; w <= waves.length(); ++w) {
        // The group number goes along so that check_path can apply closures that end after a
        // certain group.
        check_record(waves[w], g, w, fmt::sprintf("extra group %d wave %d", g, w), true);
      }
    });
  }

  // Loads the table as the game does; every line the loader logs is an error here.
  void load(const Value& table, const Value& extra) {
    // Must be made before the load, so that the loader's warnings land in `lines`. It stays in
    // place through the init() at the end, whose own lines would be collected but not reported.
    LoaderLines lines;
    wave_db.load_value(table, mode_, report_.name);
    // The extra records join groups that load_value has just made, so the order of these two calls
    // matters.
    if (extra.is_table()) wave_db.add_waves_to_groups(extra);
    for (const std::string& l : lines.lines) error("the loader says: %s", l);
    report_.groups = wave_db.groups_count();
    report_.records = wave_db.waves_count();
    for (int g = 1; g <= wave_db.groups_count(); ++g) {
      int end = 0;
      std::vector<std::pair<double, double>> spawns;  // frame, strength
      int bounty = 0;
      int record = 0;
      for (const WaveRecord& w : wave_db.group(g)->waves) {
        ++record;
        RecordSummary s;
        s.group = g;
        s.path = w.path_index;
        s.extra = contains(stage_rules_->extra_paths, w.path_index);
        s.end = spawning_end(w);
        // Each record keeps its own clock, starting at its delay, so the records of a group
        // overlap in time and the spawns gathered below are not in frame order.
        double t = w.delay;
        for (size_t r = 0; r < w.spawns.size(); ++r) {
          const SpawnRow& row = w.spawns[r];
          std::string current = row.creep;
          int made = 0;
          // A row that sends nothing waits out its interval once.
          if (row.max <= 0) t += row.interval;
          for (int k = 1; k <= row.max; ++k) {
            // The two creeps take turns in runs of max_same. With creep A, alternate B, max 5 and
            // max_same 2 the row sends A A B B A; with max_same 0 it never switches.
            if (row.creep_aux && row.max_same > 0 && made >= row.max_same) {
              current = current == row.creep ? *row.creep_aux : row.creep;
              made = 0;
            }
            ++s.creeps[current];
            ++report_.creeps[current];
            ++made;
            // The clock moves before the spawn is noted, so each creep counts at the end of its
            // interval: 3 creeps 30 frames apart from frame 0 stand at 30, 60 and 90. The last of
            // them matches spawning_end.
            t += row.interval;
            if (pressing()) {
              spawns.push_back({t, templates_.strength(current)});
              bounty += templates_.bounty(current);
              iron_spawns_.push_back({t, templates_.strength(current), templates_.bounty(current),
                                      given_row(record, static_cast<int>(r) + 1)});
            }
          }
          // The wait after a row applies only when another row follows, as in spawning_end.
          if (r + 1 < w.spawns.size()) t += row.interval_next;
        }
        // A group ends when its last record does. s.end is read before the summary is moved into
        // the report on the next line.
        end = std::max(end, s.end);
        report_.record_list.push_back(std::move(s));
      }
      report_.group_ends.push_back(end);
      // Called in group order, because the gold of a group builds on the bounty of the group
      // before it.
      if (pressing()) add_pressure(spawns, bounty);
    }
    wave_db.init();
  }

  void check_stage() {
    auto need = stage_rules_->min_groups.find(mode_);
    // load() has filled in the group count by now. A stage without an entry for this mode has no
    // minimum.
    if (need != stage_rules_->min_groups.end() && report_.groups < need->second) {
      error("%d groups; the stage waits for group %d", report_.groups, need->second);
    }
    check_pressure();
    check_iron_pressure();
  }

  // Strength and bounty are needed together. Without both callbacks no pressure is gathered, the
  // report's strength lists stay empty and both pressure checks return early.
  bool pressing() const { return templates_.strength && templates_.bounty; }

  // Whether row `row` of wave record `record` (both from 1) of an iron table is given.
  bool given_row(int record, int row) const {
    const auto& given = stage_rules_->iron_given;
    if (mode_ != GAME_MODE_IRON || !given) return false;
    // Whole records are given first, then the leading rows of the next one. With records 2 and
    // rows 3, all of records 1 and 2 and rows 1 to 3 of record 3 are given; row 4 of record 3 is
    // authored.
    return record <= given->records || (record == given->records + 1 && row <= given->rows);
  }

  // The iron table's authored rows against its given ones (see Pressure).
  void check_iron_pressure() {
    auto growth = rules_.pressure.growth.find(mode_);
    if (mode_ != GAME_MODE_IRON || !stage_rules_->iron_given ||
        growth == rules_.pressure.growth.end() || rules_.pressure.window <= 0 || !pressing()) {
      return;
    }
    std::vector<IronSpawn> spawns = iron_spawns_;
    // Overlapping records leave the spawns out of frame order, and the sliding windows below need
    // them ascending. The stable sort keeps creeps of the same frame in the order they were
    // gathered.
    std::stable_sort(spawns.begin(), spawns.end(),
                     [](const IronSpawn& a, const IronSpawn& b) { return a.frame < b.frame; });
    const int window = rules_.pressure.window;
    double given_end = 0;
    for (const IronSpawn& s : spawns) {
      if (s.given) given_end = std::max(given_end, s.frame);
    }
    // Per window closing on spawn i: the strength its given creeps spawn, then its authored
    // ones, against the gold held when it opens (the starting gold and the bounties of the
    // creeps before it, up to the defence).
    double given_peak = 0;
    size_t first = 0;
    double given = 0;
    int gold = report_.cash;
    for (size_t i = 0; i < spawns.size(); ++i) {
      if (spawns[i].given) given += spawns[i].strength;
      // A spawn exactly `window` frames back still counts. One that drops out takes its strength
      // along and adds its bounty to the gold, since it came before the window opened. The window
      // is positive here, so `first` can never pass i.
      while (spawns[first].frame < spawns[i].frame - window) {
        if (spawns[first].given) given -= spawns[first].strength;
        gold += spawns[first].bounty;
        ++first;
      }
      if (spawns[i].given) given_peak = std::max(given_peak, given / held(gold));
    }
    // The second pass starts over with the same window and gold but sums only authored strength.
    // The bounties of given and authored creeps alike still add to the gold.
    first = 0;
    double authored = 0;
    gold = report_.cash;
    for (size_t i = 0; i < spawns.size(); ++i) {
      if (!spawns[i].given) authored += spawns[i].strength;
      while (spawns[first].frame < spawns[i].frame - window) {
        if (!spawns[first].given) authored -= spawns[first].strength;
        gold += spawns[first].bounty;
        ++first;
      }
      if (spawns[i].given) continue;
      // Counts the windows begun since the last given spawn. With window 600 and that spawn at
      // frame 1000, frame 1300 gives k 1 and frame 1700 gives k 2. An authored spawn before frame
      // 1000 would come out at 0 or less, so 1 is the floor.
      const int k =
          std::max(1, static_cast<int>(std::ceil((spawns[i].frame - given_end) / window)));
      // The verdict waits until every table is read: hold_iron_to_given_peaks measures these
      // windows against the highest given peak of the whole stage.
      report_.iron_windows.push_back({spawns[i].frame, authored, held(gold), k});
    }
    report_.given_peak = given_peak;
  }

  // A group's strength, its peak (the most strength spawned within the rules' window) and the
  // gold it is measured against; `bounty` is what its creeps pay.
  void add_pressure(std::vector<std::pair<double, double>>& spawns, int bounty) {
    // Sorts the caller's list in place by frame; the window below would drop the wrong spawns from
    // an unsorted one.
    std::sort(spawns.begin(), spawns.end());
    double total = 0, in_window = 0, peak = 0;
    size_t first = 0;
    for (const auto& [frame, strength] : spawns) {
      total += strength;
      in_window += strength;
      // The window includes both of its ends. With window 100, a spawn at frame 200 is still
      // counted at frame 300 and is dropped at frame 301.
      while (spawns[first].first < frame - rules_.pressure.window) {
        in_window -= spawns[first++].second;
      }
      peak = std::max(peak, in_window);
    }
    // Each group is measured against the gold held before its own creeps pay. With 500 cash and
    // groups paying 120 and 200, the first three groups are set against 500, 620 and 820. An empty
    // group_gold marks the first group.
    gold_ = report_.group_gold.empty() ? report_.cash : gold_ + bounty_;
    report_.group_strengths.push_back(total);
    report_.group_peaks.push_back(peak);
    // Only the reported figure is capped; gold_ carries on uncapped. With a defence of 3000, gold
    // of 3400 is reported as 3000. The floor of 1 makes it fit to divide by.
    report_.group_gold.push_back(held(gold_));
    // Replaced only after the line above has used the earlier group's bounty.
    bounty_ = bounty;
  }

  // The gold a group or window is measured against: what the player holds, up to what the
  // stage's whole defence costs (past it, gold buys nothing more that fights), and at least 1.
  int held(int gold) const { return std::max(std::min(gold, report_.defence.value_or(gold)), 1); }

  // Per gold, the authored groups press at most a bounded step harder than the given ones,
  // each one a step more.
  void check_pressure() {
    auto given = stage_rules_->given.find(mode_);
    auto growth = rules_.pressure.growth.find(mode_);
    if (given == stage_rules_->given.end() || growth == rules_.pressure.growth.end() ||
        rules_.pressure.window <= 0 || !pressing()) {
      return;
    }
    const std::vector<double>& strength = report_.group_strengths;
    const std::vector<double>& peak = report_.group_peaks;
    const std::vector<int>& gold = report_.group_gold;
    // The rules may give more groups than the table has, so the count is cut to what was measured.
    const int n = std::min<int>(given->second, strength.size());
    double strength_per_gold = 0, peak_per_gold = 0;
    for (int g = 0; g < n; ++g) {
      strength_per_gold = std::max(strength_per_gold, strength[g] / gold[g]);
      peak_per_gold = std::max(peak_per_gold, peak[g] / gold[g]);
    }
    // Reported besides being used here, since the stage's iron table is held to it later.
    report_.given_peak = peak_per_gold;
    for (int g = n; g < static_cast<int>(strength.size()); ++g) {
      // The index g counts from 0 and n is the number of given groups, so the first authored group
      // gets step 1. With growth 0.25 and 3 given groups, group 4 may reach 1.25 times the given
      // ratio and group 5 1.5 times.
      const double bound = 1 + growth->second * (g + 1 - n);
      if (peak[g] / gold[g] > peak_per_gold * bound) {
        error(
            "group %d: spawns %.0f strength within %d frames against %d gold, over %.0f "
            "(%.2f times the given groups' %.2f per gold)",
            g + 1, peak[g], rules_.pressure.window, gold[g], peak_per_gold * bound * gold[g], bound,
            peak_per_gold);
      }
      // Total and peak are held apart: a long group can pass on its peak and fail on its total,
      // and a short rush the other way round.
      if (strength[g] / gold[g] > strength_per_gold * bound) {
        error(
            "group %d: strength %.0f against %d gold, over %.0f (%.2f times the given "
            "groups' %.2f per gold)",
            g + 1, strength[g], gold[g], strength_per_gold * bound * gold[g], bound,
            strength_per_gold);
      }
    }
  }

  const Rules& rules_;
  const Templates& templates_;
  TableReport report_;
  int stage_ = 0;
  int mode_ = 0;
  // Points into rules_ and is set by parse_name. The checks use it without a null test, so none
  // may run before parse_name has succeeded.
  const StageRules* stage_rules_ = nullptr;
  std::set<std::string> signals_;
  int bounty_ = 0;  // what the creeps of the group last measured pay
  int gold_ = 0;    // the gold held when that group was sent, uncapped
  struct IronSpawn {
    double frame = 0;
    double strength = 0;
    int bounty = 0;
    bool given = false;
  };
  std::vector<IronSpawn> iron_spawns_;  // every creep's spawn, when the pressure is measured
};

std::string counts_text(const std::map<std::string, int>& creeps) {
  std::string out;
  for (const auto& [name, n] : creeps)
    out += fmt::sprintf("%s%s %d", out.empty() ? "" : ", ", name, n);
  return out.empty() ? "none" : out;
}

std::string frames_text(int frames) {
  // The cast keeps the fraction of a second that an integer division would drop.
  return fmt::sprintf("%d (%.2f s)", frames, frames / static_cast<double>(FPS));
}

}  // namespace

std::optional<Rules> read_rules(const Value& v, std::string* error) {
  // Holds the latest problem found. Reading carries on after one, but the finished rules are
  // returned only when this is still empty.
  std::string e;
  Rules r;
  // Both are walked as tables below, so anything else has to be turned away first.
  if (!v["enemies"].is_table() || !v["stages"].is_table()) {
    *error = "the rules need enemies and stages";
    return std::nullopt;
  }
  v["enemies"].as_table()->for_each([&](const Value& k, const Value& flies) {
    if (!k.is_string() || !flies.is_bool()) e = "enemies: " + k.describe() + " is not name = flies";
    if (k.is_string()) r.enemies[k.as_string()] = flies.truthy();
  });
  for (int i = 1; i <= v["extra_creeps"].length(); ++i) {
    r.extra_creeps.insert(v["extra_creeps"][i].string_or(""));
  }
  for (int m : MODES) {
    const Value& range = v["intervals"][WaveDb::mode_word(m)];
    // A mode without a pair of numbers is simply left out, and check_group then takes any interval
    // from 0 up.
    if (range.length() == 2) r.intervals[m] = {range[1].int_or(0), range[2].int_or(0)};
  }
  const Value& pressure = v["pressure"];
  if (!pressure.is_nil()) {
    r.pressure.window = pressure["window"].int_or(0);
    // Once a pressure record exists its window must be positive. Without the record no growth is
    // read, and the pressure checks find nothing to apply.
    if (r.pressure.window <= 0) e = "pressure: the window is no positive number of frames";
    for (int m : MODES) {
      const Value& g = pressure["growth"][WaveDb::mode_word(m)];
      if (g.is_number()) r.pressure.growth[m] = g.number_or(0);
    }
  }
  v["stages"].as_table()->for_each([&](const Value& k, const Value& s) {
    if (!k.is_integer() || !s.is_table()) {
      e = "stages: " + k.describe() + " is not a stage number with its rules";
      return;
    }
    StageRules st;
    st.paths = ints(s["paths"]);
    // A stage that names no modes plays the three of MODES, so an endless stage has to list its
    // mode itself.
    st.modes = s["modes"].is_table() ? modes(s["modes"], &e)
                                     : std::vector<int>(std::begin(MODES), std::end(MODES));
    for (int i = 1; i <= s["closed"].length(); ++i) {
      const Value& c = s["closed"][i];
      ClosedPath p;
      p.path = c["path"].int_or(0);
      p.through = c["through"].int_or(0);
      // An unknown word becomes -1, which the next line turns into an error; a closure without a
      // mode keeps the default.
      if (c["mode"].is_string()) p.mode = mode_of(c["mode"].as_string()).value_or(-1);
      if (p.mode < 0) e = "stage " + k.describe() + ": unknown mode " + c["mode"].describe();
      st.closed.push_back(p);
    }
    for (int m : MODES) {
      const Value& n = s["min_groups"][WaveDb::mode_word(m)];
      if (n.is_number()) st.min_groups[m] = n.int_or(0);
    }
    for (int m : MODES) {
      const Value& n = s["given"][WaveDb::mode_word(m)];
      if (n.is_number()) st.given[m] = n.int_or(0);
    }
    // The iron entry may be a table of records and rows instead of a number, since an iron table
    // has one group and has to be divided inside it.
    const Value& iron = s["given"][WaveDb::mode_word(GAME_MODE_IRON)];
    if (iron.is_table()) {
      st.iron_given = StageRules::IronGiven{iron["records"].int_or(0), iron["rows"].int_or(0)};
    }
    st.extra_paths = ints(s.at({"extra", "paths"}));
    st.extra_modes = modes(s.at({"extra", "modes"}), &e);
    r.stages[k.int_or(0)] = std::move(st);
  });
  if (!e.empty()) {
    *error = e;
    return std::nullopt;
  }
  return r;
}

int spawning_end(const WaveRecord& w) {
  double t = w.delay;
  for (size_t k = 0; k < w.spawns.size(); ++k) {
    const SpawnRow& r = w.spawns[k];
    // A row that sends creeps takes one interval per creep, a pause row a single one. From delay
    // 0, a row of 3 creeps at 30 with interval_next 100, then a pause of 50, ends at 90 + 100 + 50
    // = 240. The walk in TableChecker::load keeps the same timing and must change along with this.
    t += r.max > 0 ? r.max * r.interval : r.interval;
    if (k + 1 < w.spawns.size()) t += r.interval_next;
  }
  return static_cast<int>(std::lround(t));
}

TableReport check_table(const std::string& name, const Value& table, const Value& extra,
                        const Rules& rules, const Templates& templates) {
  // A fresh checker for each table keeps signals, gold and spawns from leaking into the next one.
  return TableChecker(name, rules, templates).run(table, extra);
}

namespace {

// An iron table's authored rows keep the bound of its stage's campaign and heroic groups: each
// window may reach 1 + growth * k times the highest given peak per gold of the stage's tables
// (their given groups', the iron table's given rows').
void hold_iron_to_given_peaks(Report& report, const Rules& rules) {
  auto growth = rules.pressure.growth.find(GAME_MODE_IRON);
  if (growth == rules.pressure.growth.end()) return;
  std::map<std::string, double> stage_peak;  // "levelNN" -> the highest given peak per gold
  for (const TableReport& t : report.tables) {
    if (t.given_peak) {
      // The first seven characters, such as "level07", are the same for all tables of a stage. A
      // given peak is set only after parse_name has accepted the name, so the name is long enough.
      double& p = stage_peak[t.name.substr(0, 7)];
      p = std::max(p, *t.given_peak);
    }
  }
  for (TableReport& t : report.tables) {
    if (t.iron_windows.empty()) continue;
    const double ref = stage_peak[t.name.substr(0, 7)];
    t.stage_given_peak = ref;
    for (const TableReport::IronWindow& w : t.iron_windows) {
      // With a stage peak of 2 per gold, growth 0.25 and k 2, the bound is 1.5 and a window may
      // reach 3 per gold, or 1200 strength against 400 gold.
      const double bound = 1 + growth->second * w.k;
      const double per_gold = w.strength / w.gold;
      // Keeps the window with the most strength per gold for the report, with that window's own
      // bound. Since bounds grow with k, the window reported as an error below can be a different
      // one.
      if (!t.iron_authored_peak || per_gold > *t.iron_authored_peak) {
        t.iron_authored_peak = per_gold;
        t.iron_authored_bound = ref * bound;
      }
      // The small margin keeps rounding from failing a window that sits on its bound. The search
      // lets only the first window over its bound be reported for a table; it looks for words of
      // the message below, so the two texts must change together.
      if (per_gold > ref * bound + 1e-9 &&
          t.errors.end() ==
              std::find_if(t.errors.begin(), t.errors.end(), [](const std::string& e) {
                return e.find("the authored rows spawn") != std::string::npos;
              })) {
        t.errors.push_back(fmt::sprintf(
            "%s: frame %.0f: the authored rows spawn %.0f strength within %d frames against %d "
            "gold, over %.0f (%.2f times the stage's given %.2f per gold)",
            t.name, w.frame, w.strength, rules.pressure.window, w.gold, ref * bound * w.gold, bound,
            ref));
      }
    }
  }
}

}  // namespace

Report check_folder(const std::string& dir, const Rules& rules, const Templates& templates) {
  Report report;
  std::set<std::string> expected;
  std::map<int, std::map<int, int>> cash;  // stage -> mode -> cash
  for (const auto& [stage, st] : rules.stages) {
    for (int mode : st.modes) {
      const std::string name = fmt::sprintf("level%02d_waves_%s", stage, WaveDb::mode_word(mode));
      // Noted before the file is read, so a table that exists but cannot be read gets its read
      // error alone and is not also called a table no stage plays.
      expected.insert(name);
      const std::string file = dir + "/" + name + std::string(level_files::EXT);
      level_files::ReadResult r = level_files::read(file);
      if (!r.ok()) {
        report.errors.push_back(name + ": " + r.error);
        continue;
      }
      Value extra;
      if (contains(st.extra_modes, mode)) {
        expected.insert(name + "_extra");
        level_files::ReadResult x =
            level_files::read(dir + "/" + name + "_extra" + std::string(level_files::EXT));
        // The main table is still checked when its extra list cannot be read.
        if (!x.ok()) report.errors.push_back(name + "_extra: " + x.error);
        extra = x.value;
      }
      report.tables.push_back(check_table(name, r.value, extra, rules, templates));
      cash[stage][mode] = report.tables.back().cash;
    }
  }
  // Has to wait for the loop above, because an iron table may be measured against given peaks from
  // any other table of its stage.
  hold_iron_to_given_peaks(report, rules);
  for (const auto& [stage, by_mode] : cash) {
    auto c = by_mode.find(GAME_MODE_CAMPAIGN), h = by_mode.find(GAME_MODE_HEROIC);
    // Compared only when both tables were read, and equal amounts fail too: 500 in both modes is
    // an error.
    if (c != by_mode.end() && h != by_mode.end() && h->second <= c->second) {
      report.errors.push_back(fmt::sprintf(
          "level%02d: heroic gold %d is not above campaign gold %d", stage, h->second, c->second));
    }
  }
  std::error_code ec;
  // With an error code the iterator's constructor does not throw on a folder it cannot open. The
  // loop then runs zero times and the reason is reported below.
  for (const auto& f : std::filesystem::directory_iterator(dir, ec)) {
    const std::string stem = f.path().stem().string();
    if (f.path().extension() == level_files::EXT && !expected.count(stem)) {
      report.errors.push_back(stem + ": a table no stage plays");
    }
  }
  if (ec) report.errors.push_back(dir + ": " + ec.message());
  return report;
}

std::string TableReport::text() const {
  std::string out = fmt::sprintf("%s: cash %d, %d groups, %d records, creeps %s\n", name, cash,
                                 groups, records, counts_text(creeps));
  if (defence) out += fmt::sprintf("  the stage's whole defence costs %d gold\n", *defence);
  for (const RecordSummary& r : record_list) {
    out += fmt::sprintf("  group %d path %d%s: %s; ends %s\n", r.group, r.path,
                        r.extra ? " (extra)" : "", counts_text(r.creeps), frames_text(r.end));
  }
  for (size_t g = 0; g < group_ends.size(); ++g) {
    out += fmt::sprintf("  group %d ends %s", static_cast<int>(g + 1), frames_text(group_ends[g]));
    // The strength lists stay empty when no pressure was measured, while the group ends are always
    // there, so their size is tested before they are indexed.
    if (g < group_strengths.size()) {
      out += fmt::sprintf("; strength %.0f, peak %.0f, gold %d", group_strengths[g], group_peaks[g],
                          group_gold[g]);
    }
    out += "\n";
  }
  if (iron_authored_peak) {
    out += fmt::sprintf(
        "  given rows' peak %.2f per gold, the stage's given %.2f; the authored rows' highest "
        "%.2f per gold (bound %.2f)\n",
        given_peak.value_or(0), stage_given_peak.value_or(0), *iron_authored_peak,
        iron_authored_bound.value_or(0));
  }
  for (const std::string& e : errors) out += "error: " + e + "\n";
  return out;
}

// Adds the folder's own errors to those of its tables. Creeps that are waiting are not counted, so
// they alone do not make a check fail.
int Report::error_count() const {
  size_t n = errors.size();
  for (const TableReport& t : tables) n += t.errors.size();
  return static_cast<int>(n);
}

// Merging into a set names a creep once, in sorted order, however many tables send it.
std::set<std::string> Report::waiting() const {
  std::set<std::string> out;
  for (const TableReport& t : tables) out.insert(t.waiting.begin(), t.waiting.end());
  return out;
}

std::string Report::text() const {
  std::string out;
  for (const TableReport& t : tables) out += t.text();
  for (const std::string& e : errors) out += "error: " + e + "\n";
  std::string names;
  for (const std::string& n : waiting()) names += (names.empty() ? "" : ", ") + n;
  if (!names.empty()) out += "warning: waiting (not built yet, pending): " + names + "\n";
  out += fmt::sprintf("%d tables, %d errors\n", static_cast<int>(tables.size()), error_count());
  return out;
}

}  // namespace wave_check
