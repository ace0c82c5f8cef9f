// The wave table checker: holds the shipped wave tables to the format the wave runners need and
// to what their stages expect of them, and reports what each table sends.
//
// The format, beyond what the loader repairs: every group has an interval, every record a
// delay, every row of a main table writes all of creep, max, max_same, interval, interval_next,
// fixed_sub_path and path as whole numbers in range; a loader warning or error is an error
// here. Against the stage (the rules, wave_rules.tbl): delay 0 in the main tables, one group in
// an iron table, some_flying on exactly the records that name a flier, only the rules' creeps
// (those without a template are listed as waiting when the game's list of content not built
// yet holds them, and are errors otherwise), no record on a path the stage
// keeps closed at that group, the group counts the stage waits for, heroic gold above campaign
// gold, the pressure rule on the groups after those the stage's design gives, and whale waves of
// the one fixed form with a hide signal of their own in each list.
//
// The report gives per table its cash, groups, records, creeps per template and the spawning
// end (frames from the sending of the group) of each record and group.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "lib/zcore/value.h"

struct WaveRecord;

namespace wave_check {

// A path a stage keeps closed: in every mode and group, or in one mode up to a group.
struct ClosedPath {
  int path = 0;
  int mode = 0;     // 0: every mode
  int through = 0;  // the last group it stays closed in; 0: every group
};

struct StageRules {
  std::vector<int> paths;
  std::vector<ClosedPath> closed;
  std::map<int, int> min_groups;  // mode -> groups
  std::vector<int> modes;         // the modes it has tables for
  std::vector<int> extra_paths;
  std::vector<int> extra_modes;
  // mode -> the groups the stage's design gives; the groups after them are authored and keep
  // the pressure rule. A mode without an entry is not held to it.
  std::map<int, int> given;
  // The iron table's one group: the stage's design gives its first `records` wave records whole
  // and the first `rows` spawn rows of the next one; the rest is authored and keeps the pressure
  // rule against the given rows. Nothing: not held to it.
  struct IronGiven {
    int records = 0;
    int rows = 0;
  };
  std::optional<IronGiven> iron_given;
};

// How hard the authored groups of a table may press against its given groups, measured
// against the gold the player can hold when a group is sent (the starting gold and the bounty
// of every creep of the groups before), up to what the stage's whole defence costs: gold past
// that buys no more defence, so a late group is measured against no more than it (see
// Templates::defence). A creep's strength is its health times 1 + armour +
// magic armour, times the lives it costs; a group's strength is its creeps', its peak the most
// strength it spawns within `window` frames. The k-th authored group's strength and peak per
// gold may reach 1 + growth * k times the largest of the given groups'. An iron table's one
// group is measured by its spawns: the strength its authored rows spawn within any window of
// `window` frames, against the gold held when the window opens, may reach 1 + growth * k times
// the most that the given rows spawned within a window, k counting the windows since the last
// given creep (at least 1); the gold held is capped at the defence there too.
struct Pressure {
  int window = 0;                // frames; 0: no pressure rule
  std::map<int, double> growth;  // mode -> growth per authored group
};

struct Rules {
  std::map<std::string, bool> enemies;  // name -> flies
  std::set<std::string> extra_creeps;
  std::map<int, std::pair<int, int>> intervals;  // mode -> allowed group intervals
  std::map<int, StageRules> stages;
  Pressure pressure;
};

// The rules from their table; nothing (with `error`) for a table that is not of their form.
std::optional<Rules> read_rules(const zcore::Value& v, std::string* error);

// What the checker knows of the game's templates and stages.
struct Templates {
  std::function<bool(const std::string& name)> registered;
  // Whether the list of content not built yet holds a template name: a creep without a
  // template is waiting when it does, an error when it does not.
  std::function<bool(const std::string& name)> pending;
  // Whether a registered template flies.
  std::function<bool(const std::string& name)> flies;
  // A template's strength (see Pressure) and bounty; without them no pressure rule.
  std::function<double(const std::string& name)> strength;
  std::function<int(const std::string& name)> bounty;
  // What a stage's whole defence costs in gold, the most a player can turn gold into: every
  // build site of the stage holding the most expensive top tower with all its powers bought
  // (nothing, or no function: not known, and the gold measured is not capped).
  std::function<std::optional<int>(int stage)> defence;
};

struct RecordSummary {
  int group = 0;  // from 1
  int path = 0;
  bool extra = false;
  std::map<std::string, int> creeps;
  int end = 0;  // spawning end, frames from the sending of the group
};

struct TableReport {
  std::string name;  // "level01_waves_campaign"
  int cash = 0;
  int groups = 0;
  int records = 0;
  std::map<std::string, int> creeps;
  std::vector<RecordSummary> record_list;
  std::vector<int> group_ends;
  // Per group, when the templates give strengths: its strength, its peak, the gold the player
  // can hold when it is sent (capped at the defence).
  std::vector<double> group_strengths;
  std::vector<double> group_peaks;
  std::vector<int> group_gold;
  // The stage's defence, which caps the gold measured, when the templates give it.
  std::optional<int> defence;
  // Held to the pressure rule: the highest peak per gold of its given groups (an iron table's
  // given rows). An iron table's authored rows: their windows (each closing on an authored
  // creep, k counting the windows since the last given creep), the stage's highest given peak
  // per gold, and the highest window per gold with its bound.
  std::optional<double> given_peak;
  struct IronWindow {
    double frame = 0;
    double strength = 0;
    int gold = 1;
    int k = 1;
  };
  std::vector<IronWindow> iron_windows;
  std::optional<double> stage_given_peak;
  std::optional<double> iron_authored_peak;
  std::optional<double> iron_authored_bound;
  std::vector<std::string> errors;
  std::set<std::string> waiting;
  std::string text() const;
};

struct Report {
  std::vector<TableReport> tables;
  std::vector<std::string> errors;  // of the folder: missing or unexpected tables
  int error_count() const;
  std::set<std::string> waiting() const;
  std::string text() const;
};

// The spawning end of a record: its delay, each row's spawns (a pause row its one wait) and
// every row's interval_next but the last one's.
int spawning_end(const WaveRecord& w);

// Checks the table `name` ("level05_waves_heroic") with its extra list (nil for none).
TableReport check_table(const std::string& name, const zcore::Value& table,
                        const zcore::Value& extra, const Rules& rules, const Templates& templates);

// Checks every table the rules expect in the folder, and that it holds no other.
Report check_folder(const std::string& dir, const Rules& rules, const Templates& templates);

}  // namespace wave_check
