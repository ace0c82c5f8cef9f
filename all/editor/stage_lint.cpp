/*
 * Checks the files of one stage against one another and gathers the findings, as errors and
 * warnings, in a report. A Linter runs once per stage: it loads the grid, the paths and the wave
 * tables into the game's shared databases, collects holders, exits and entrances from the
 * locations and data files, and tests each step against what the earlier ones left. The order of
 * the steps therefore matters, and a run replaces whatever stage those databases held. A table of
 * expectations, when given, is compared last, and then turns the warnings it does not accept into
 * errors.
 */
#include "all/editor/stage_lint.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <system_error>

#include <fmt/printf.h>

#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/editor/stage_authoring.h"
#include "all/wave_db.h"
#include "constants.h"

namespace stage_lint {

namespace {

using zcore::Point;
using zcore::Value;

// How far a holder's centre must stay outside a path's edge.
constexpr double HOLDER_CLEARANCE = 10;
// The field as a 4:3 screen shows it.
const PathDb::VisibleCoords FIELD{REF_H, 0, 0, REF_W};

// A build place in one form for both sources, so that holders() checks those of the locations file
// and those of the data file alike. `from` only serves the messages.
struct Holder {
  std::string id;
  Point pos;
  Point rally_pos;
  std::string from;  // "locations" or "data"
  // A stored 0 coordinate means the holder has no rally point (no barracks stands there).
  bool rally_set = true;
};

// Good for one run: the members gather holders, exits, entrances and counts without ever being
// cleared, and run() moves the report out at its end.
class Linter {
 public:
  explicit Linter(std::string name) : name_(std::move(name)) {}

  // The order is fixed by what each step reads. stage_files() checks flags and ranges against the
  // loaded paths, holders() needs grid, paths and holder list, waves() needs the entrances, and
  // spawner() needs the group counts waves() stored. Expectations come last because they change
  // the severity of the warnings already gathered.
  Report run(const Value& expect = Value()) {
    grid();
    paths();
    stage_files();
    holders();
    waves();
    spawner();
    if (expect.is_table()) expectations(expect);
    return std::move(report_);
  }

 private:
  // fmt's sprintf takes std::string for %s and finds the integer width from the argument's type,
  // so ids, longs and strings are passed as they are.
  template <typename... Args>
  void error(const char* fmt, const Args&... a) {
    report_.issues.push_back({true, fmt::sprintf(fmt, a...)});
  }
  template <typename... Args>
  void warning(const char* fmt, const Args&... a) {
    report_.issues.push_back({false, fmt::sprintf(fmt, a...)});
  }

  // A missing file is an issue only when it is required; a file that is there but cannot be read
  // is an error in either case. The caller gets nothing both times and has no need to report it
  // again.
  std::optional<Value> read(const std::string& file, const char* what, bool required) {
    level_files::ReadResult r = level_files::read(file);
    if (r.ok()) return r.value;
    if (r.status != level_files::ReadStatus::missing || required) {
      error("%s %s: %s", what, file, r.error);
    }
    return std::nullopt;
  }

  void grid() {
    const std::string file = level_files::level_file(name_, "_grid");
    auto v = read(file, "grid", true);
    // On failure the shared grid is reset, so the rally point and terrain checks do not work on
    // the grid of an earlier stage. `v` is tested again because read() has already reported a file
    // it could not give.
    if (!v || !grid_db.load_value(*v, file)) {
      grid_db.init();
      if (v) error("grid %s: no grid table", file);
      return;
    }
    if (grid_db.grid_h != GridDb::EDITOR_GRID_H) {
      warning("grid has %d rows; stage grids have %d", grid_db.grid_h, GridDb::EDITOR_GRID_H);
    }
    int bad = 0, uneven = 0;
    for (const auto& col : grid_db.grid) {
      // The grid is a list of columns, so a column's length is its number of rows.
      if (static_cast<int>(col.size()) != grid_db.grid_h) ++uneven;
      for (int c : col) {
        const int type = c & TERRAIN_TYPES_MASK;
        // type & (type - 1) clears the lowest set bit, so a rest of 0 means a single type bit. For
        // example 4 & 3 = 0 passes, while 6 & 5 = 4 shows two types in one cell. A cell without a
        // type is accepted.
        const bool one_type = type == 0 || (type & (type - 1)) == 0;
        const bool known_type = (type & ~(TERRAIN_LAND | TERRAIN_WATER | TERRAIN_CLIFF)) == 0;
        // A cell failing several of the tests still counts once, and the total gives one message
        // instead of one per cell.
        if (!one_type || !known_type || (c & ~TERRAIN_ALL_MASK) != 0) ++bad;
      }
    }
    if (uneven) error("grid: %d columns differ in length from the first", uneven);
    if (bad) error("grid: %d cells hold no valid terrain value", bad);
  }

  void paths() {
    const std::string file = level_files::level_file(name_, "_paths");
    auto v = read(file, "paths", true);
    // Reset before the early return: without a readable file the stage then counts no paths, and
    // the later loops over path_db do not run on another stage's paths.
    path_db.init();
    if (!v) return;
    const Value& ps = (*v)["paths"];
    if (ps.length() < 1) error("paths: the file has no paths");
    // The raw table is checked before it is loaded, so that the messages describe the file itself.
    // Paths, sub-paths and nodes all count from 1.
    for (int pi = 1; pi <= ps.length(); ++pi) {
      const Value& p = ps[pi];
      // The checks below index sub-paths 1 to 3, so a path of another shape is skipped after its
      // error.
      if (p.length() != 3) {
        error("path %d has %d sub-paths, not 3", pi, p.length());
        continue;
      }
      const int n = p[1].length();
      if (p[2].length() != n || p[3].length() != n) {
        error("path %d: sub-paths of %d, %d and %d nodes", pi, n, p[2].length(), p[3].length());
      }
      if (n < 2) error("path %d has %d nodes", pi, n);
      // Only the centre line, sub-path 1, is measured. A step of 3 px across and 4 px down is 5 px
      // long and passes; one of 12 px is counted. Gaps of exactly 4 or 10 px pass, and a path
      // gives one warning however many of its nodes are off.
      int odd = 0;
      for (int ni = 2; ni <= n; ++ni) {
        const Value& a = p[1][ni - 1];
        const Value& b = p[1][ni];
        const double d = std::hypot(b["x"].number_or(0) - a["x"].number_or(0),
                                    b["y"].number_or(0) - a["y"].number_or(0));
        if (d < 4 || d > 10) ++odd;
      }
      if (odd) warning("path %d: %d centre nodes are not 4 to 10 px from the one before", pi, odd);
    }
    if ((*v)["connections"].is_table()) {
      (*v)["connections"].as_table()->for_each([&](const Value& k, const Value& to) {
        // Both ends must be whole numbers from 1 to the number of paths; with 3 paths, a link to 4
        // or to 0 is an error.
        if (!k.is_integer() || !to.is_integer() || k.int_or(0) < 1 || k.int_or(0) > ps.length() ||
            to.int_or(0) < 1 || to.int_or(0) > ps.length()) {
          error("connection %s -> %s names no path", k.describe(), to.describe());
        }
      });
    }
    path_db.load_value(*v, FIELD, file);
    for (int pi = 1; pi <= path_db.count(); ++pi) {
      const auto& c = path_db.path(pi, 1);
      if (c.empty()) continue;
      // The borders count as on the field: a first node at x = 0 can be in sight, one at x = -80
      // is not.
      const bool inside =
          c.front().x >= 0 && c.front().x <= REF_W && c.front().y >= 0 && c.front().y <= REF_H;
      if (inside && !path_db.get_next_pi(pi)) {
        warning("path %d starts on the field: enemies appear in sight", pi);
      }
    }
    const auto raw_connections = (*v)["connections"];
    int kept = static_cast<int>(path_db.path_connections.size());
    int given = 0;
    if (raw_connections.is_table()) given = static_cast<int>(raw_connections.as_table()->count());
    // Compares the links in the file with those left after loading: 3 given and 2 kept means 1 was
    // dropped. This catches loops, which the range check above cannot see.
    if (kept < given) error("%d connections were dropped (unknown paths or loops)", given - kept);
  }

  // Fills data_, locations_, holders_, exits_ and entrances_ from the two files a stage may have.
  // Either one is enough, but a stage with neither is an error.
  void stage_files() {
    const std::string data_file = level_files::level_file(name_, "_data");
    const std::string loc_file = level_files::level_file(name_, "_loc");
    level_utils::EvalResult d = level_utils::eval_file(data_file);
    if (d.data) data_ = *d.data;
    // A stage may lack a data file, so a failed evaluation is only reported when the file exists.
    // The second read is there to tell the two cases apart.
    if (!d.data && level_files::read(data_file).status != level_files::ReadStatus::missing) {
      error("stage data %s: %s", data_file, d.error);
    }
    auto loc = read(loc_file, "locations", false);
    if (loc) locations_ = level_utils::locations_from_value(*loc);
    if (!loc && !data_.is_table()) error("the stage has neither a locations file nor a data file");
    if (loc && data_.is_table()) {
      warning("the stage has a data file: the battle replaces the locations file's by the data's");
    }
    // A stored rally y of 0 arrives here as 4, and 4 - 4 = 0 then marks the holder as having no
    // rally point.
    for (const StageHolder& h : locations_.holders) {
      // Stored 4 lower than loaded.
      const bool set = h.rally_pos.x != 0 && h.rally_pos.y - 4 != 0;
      holders_.push_back({h.id, h.pos, h.rally_pos, "locations", set});
    }
    for (const StageExit& e : locations_.exits) exits_.push_back(e.pos);
    for (const StageEntrance& e : locations_.entrances) {
      // The map is keyed by path, so an entrance naming no path is left out, and of two for the
      // same path the first stays.
      if (e.path_id) entrances_.emplace(*e.path_id, e.pos);
    }
    if (!data_.is_table()) return;

    if (!data_["entities_list"].is_table()) error("stage data: no entities_list");
    if (!data_["level_mode_overrides"].is_table()) error("stage data: no level_mode_overrides");
    std::vector<std::pair<int, Point>> flags;
    const Value& items = data_["entities_list"];
    for (int i = 1; i <= items.length(); ++i) {
      const Value& it = items[i];
      const std::string tpl = it["template"].string_or("");
      if (tpl.empty()) {
        error("entity %d of the data has no template", i);
        continue;
      }
      const Point pos{it.at({"pos", "x"}).number_or(0), it.at({"pos", "y"}).number_or(0)};
      if (tpl == "decal_defend_point") exits_.push_back(pos);
      // Flags are set aside and handled after the loop. A flag without a path number belongs to
      // path 1.
      if (tpl == "editor_wave_flag") flags.push_back({it["editor.path_id"].int_or(1), pos});
      const Value& hid = it["tower.holder_id"];
      // An entity is a holder when it has a holder id or when its template's name contains
      // "holder". One without an id gets the number 0, so two of them are reported as duplicates
      // by holders().
      if (!hid.is_nil() || tpl.find("holder") != std::string::npos) {
        const Value& rp = it["tower.default_rally_pos"];
        const Point rally{rp["x"].number_or(0), rp["y"].number_or(0)};
        // Numeric ids become text, to match the ids of the locations file. The rally point is
        // taken as the data stores it, without the added 4, so both coordinates are compared with
        // 0 directly.
        holders_.push_back(
            {hid.is_string() ? hid.as_string() : level_files::number_text(hid.number_or(0)), pos,
             rally, "data", rally.x != 0 && rally.y != 0});
      }
    }
    // Each wave flag gives the entrance of its path; a path may have none.
    for (const auto& [pi, pos] : flags) {
      // The range test comes first, so that entrances_ gets no flag of an unknown path. emplace()
      // refuses a second entry for a path, which is how a duplicate is noticed.
      if (pi < 1 || pi > path_db.count()) {
        error("wave flag at (%g, %g) names path %d, which the stage lacks", pos.x, pos.y, pi);
      } else if (!entrances_.emplace(pi, pos).second) {
        error("wave flag at (%g, %g): path %d has another wave flag", pos.x, pos.y, pi);
      }
    }
    const Value& ranges = data_["invalid_path_ranges"];
    for (int i = 1; i <= ranges.length(); ++i) {
      // A missing path_id reads as 0 and so fails the range test.
      const int pi = ranges[i]["path_id"].int_or(0);
      if (pi < 1 || pi > path_db.count()) error("invalid path range %d names no path (%d)", i, pi);
      // The order is compared only when both ends are given. A range of a single node, with `from`
      // equal to `to`, passes.
      if (ranges[i]["from"].is_number() && ranges[i]["to"].is_number() &&
          ranges[i]["from"].as_number() > ranges[i]["to"].as_number()) {
        error("invalid path range %d runs backwards", i);
      }
    }
  }

  void holders() {
    if (exits_.empty()) error("the stage has no exit (defend point)");
    // Ids are compared as numbers, not as text: "07" and "7" are both 7 and so count as
    // duplicates.
    std::set<long> numbers;
    for (const Holder& h : holders_) {
      char* end = nullptr;
      // strtol leaves `end` at the first character it could not use: for "12a" that is the "a",
      // which makes the id invalid. An empty id would leave `end` at the terminator and pass,
      // hence the separate test for it.
      const long n = std::strtol(h.id.c_str(), &end, 10);
      // Holder "00" of the sea stages is number 0: the navigation mesh keys it by its number.
      if (h.id.empty() || *end != '\0' || n < 0) {
        error("holder \"%s\" (%s): its id is not a whole number", h.id, h.from);
      } else if (!numbers.insert(n).second) {
        error("holder \"%s\" (%s): another holder has the number %d", h.id, h.from, n);
      }
      for (int pi = 1; pi <= path_db.count(); ++pi) {
        auto d = stage_authoring::distance_to_path(path_db, pi, h.pos);
        // The limit follows the path's width at the nearest node. With a half width of 40 the
        // holder's centre must be at least 50 px from the centre line: 49 is an error, 50 passes.
        // A holder too near several paths gets an error for each.
        if (d && d->dist < d->half_width + HOLDER_CLEARANCE) {
          error(
              "holder %s at (%g, %g) lies on path %d: %.1f px from its centre line, which is "
              "%.1f px wide there",
              h.id, h.pos.x, h.pos.y, pi, d->dist, 2 * d->half_width);
        }
      }
      // Needs both a rally point and a loaded grid; without a grid its absence has already been
      // reported.
      if (h.rally_set && grid_db.has_grid() &&
          !grid_db.cell_is_only(h.rally_pos.x, h.rally_pos.y, TERRAIN_LAND | TERRAIN_ICE)) {
        warning("holder %s: its rally point (%g, %g) is not on walkable land (%s)", h.id,
                h.rally_pos.x, h.rally_pos.y,
                GridDb::print_cell(grid_db.cell_type(h.rally_pos.x, h.rally_pos.y).value));
      }
    }
    // Runs after the loop above because it needs the numbers of all holders.
    if (data_.is_table() && data_["nav_mesh"].is_table()) {
      data_["nav_mesh"].as_table()->for_each([&](const Value& k, const Value& row) {
        if (!k.is_integer() || !numbers.count(k.int_or(0))) {
          error("nav mesh has a row for holder %s, which the stage lacks", k.describe());
        }
        // A row has up to four entries, and an empty one is allowed: the holder then has no
        // neighbour in that place.
        for (int i = 1; i <= 4; ++i) {
          const Value& n = row[i];
          if (n.is_nil()) continue;
          if (!n.is_integer() || !numbers.count(n.int_or(0))) {
            error("nav mesh row %s names holder %s, which the stage lacks", k.describe(),
                  n.describe());
          }
        }
      });
    }
  }

  // Shared by the ordinary wave tables and the endless path groups; `where` opens the message. An
  // unknown path ends the check, as the tests below it only make sense for a path the stage has.
  void check_path(int pi, const std::string& where) {
    if (pi < 1 || pi > path_db.count()) {
      error("%s uses path %d, which the stage lacks", where, pi);
      return;
    }
    // Stages send waves on paths without an entrance on purpose (creeps rising from the sea
    // or leaving a hidden path); such a wave just shows no flag.
    if (!entrances_.count(pi)) {
      warning("%s uses path %d, which has no entrance: its wave shows no flag", where, pi);
    }
    if (!path_db.is_path_active(pi)) warning("%s uses path %d, inactive at the start", where, pi);
  }

  void waves() {
    // An endless stage has its generator table alone; every other stage is played in campaign.
    const std::string endless_file =
        level_files::wave_file(name_ + "_waves_" + WaveDb::mode_word(GAME_MODE_ENDLESS));
    std::error_code ec;
    // With the error code overload a file system failure counts as "no such file" instead of
    // throwing.
    const bool endless = std::filesystem::exists(endless_file, ec);
    // Only the campaign table is required, and not even that when the stage has an endless table.
    // Tables of the other modes are checked when present.
    for (int mode : {GAME_MODE_CAMPAIGN, GAME_MODE_HEROIC, GAME_MODE_IRON, GAME_MODE_ENDLESS}) {
      const std::string table = name_ + "_waves_" + WaveDb::mode_word(mode);
      const std::string file = level_files::wave_file(table);
      auto v = read(file, "waves", mode == GAME_MODE_CAMPAIGN && !endless);
      if (!v) continue;
      ++wave_tables_;
      // Every mode is loaded into the same wave_db, replacing the one before, so whatever later
      // steps need must be copied out within this turn of the loop.
      wave_db.load_value(*v, mode, file);
      // What the loader refused or replaced, the game would refuse too.
      for (const std::string& p : wave_db.problems) error("%s", p);
      if (mode == GAME_MODE_ENDLESS) {
        // An endless table holds generator settings instead of listed wave groups, so its raw
        // fields are checked here.
        const Value& pc = (*v)["pathConfig"];
        if (pc.length() < 1) error("%s: no pathConfig", table);
        for (int g = 1; g <= pc.length(); ++g) {
          if (pc[g].length() < 1) error("%s: path group %d is empty", table, g);
          for (int k = 1; k <= pc[g].length(); ++k) {
            // Path numbers in pathConfig count from 0, those of path_db from 1: an entry 0 means
            // path 1. A missing or non-numeric entry reads as -1 and becomes 0, which check_path()
            // reports as unknown.
            check_path(pc[g][k].int_or(-1) + 1, table + " path group " + std::to_string(g));
          }
        }
        const Value& difs = (*v)["difficulties"];
        if (difs.length() < 1) error("%s: no difficulties", table);
        for (int d = 1; d <= difs.length(); ++d) {
          if (difs[d]["max_paths"].int_or(0) < 1)
            error("%s: difficulty %d: max_paths below 1", table, d);
          if (difs[d]["waves"].length() < 1) error("%s: difficulty %d has no waves", table, d);
          // The list has to exist but may be empty.
          if (!difs[d]["bossWaves"].is_table())
            error("%s: difficulty %d has no bossWaves list", table, d);
        }
        if (!(*v)["score"].is_table()) error("%s: no score", table);
        // Leaves before the group count is stored, so group_counts_ has no entry for the endless
        // mode.
        continue;
      }
      // Kept for the moon rows in spawner() and the wave_groups expectation, which look it up by
      // the same mode word.
      group_counts_[WaveDb::mode_word(mode)] = wave_db.groups_count();
      if (!wave_db.initial_gold()) error("%s: no cash", table);
      if (wave_db.groups_count() < 1) error("%s: no wave groups", table);
      for (int g = 1; g <= wave_db.groups_count(); ++g) {
        const auto& group = *wave_db.group(g);
        if (group.waves.empty()) error("%s: group %d has no wave records", table, g);
        for (size_t k = 0; k < group.waves.size(); ++k) {
          // Messages count waves from 1, while the vector counts from 0.
          const std::string where =
              fmt::sprintf("%s group %d wave %d", table, g, static_cast<int>(k + 1));
          check_path(group.waves[k].path_index, where);
        }
      }
    }
    if (wave_tables_ == 0) error("the stage has no wave table");
  }

  // The stage's file of the risen dead and the moon (levelNN_spawner), when it has one: every
  // point's `to` finds a node on each sub-path of its path (of some path, for a point naming
  // none), every group names points, every row names a group or a point and a template the
  // game has (when its templates are loaded), and every moon row a group of its mode's table.
  void spawner() {
    const std::string file = level_files::level_file(name_, "_spawner");
    // Read as the stage module reads it, with the stage data's names (the modes).
    level_files::ReadResult r = level_files::read(file, &level_utils::stage_data_env());
    if (r.status == level_files::ReadStatus::missing) return;
    if (!r.ok()) {
      error("spawner %s: %s", file, r.error);
      return;
    }
    const std::optional<Value> v = r.value;
    const Value& points = (*v)["points"];
    const Value& groups = (*v)["groups"];
    if (!points.is_table()) error("spawner: no points");
    if (!groups.is_table()) error("spawner: no groups");
    if (points.is_table()) {
      points.as_table()->for_each([&](const Value& id, const Value& p) {
        const std::string name = id.describe();
        const std::optional<Point> to = point_of(p["to"]);
        // Both ends are required. Without them the point is given up here, since the node search
        // needs the coordinates of `to`.
        if (!to || !point_of(p["from"])) {
          error("spawner point %s: no from or to", name);
          return;
        }
        std::vector<int> paths;
        // A point naming no path is searched on all of them, and one hit per sub-path is enough.
        // The hits for the three sub-paths may lie on different paths.
        if (p["path"].is_nil()) {
          for (int pi = 1; pi <= path_db.count(); ++pi) paths.push_back(pi);
        } else {
          paths.push_back(p["path"].int_or(0));
        }
        for (int spi = 1; spi <= 3; ++spi) {
          if (path_db.nearest_nodes(to->x, to->y, &paths, {spi}).empty()) {
            error("spawner point %s: its to finds no node on sub-path %d of path %s", name, spi,
                  p["path"].is_nil() ? std::string("any") : p["path"].describe());
          }
        }
      });
    }
    // Tests the table first, because a file without points still has its groups and rows checked.
    auto is_point = [&](const Value& id) { return points.is_table() && !points[id].is_nil(); };
    if (groups.is_table()) {
      groups.as_table()->for_each([&](const Value& id, const Value& list) {
        if (list.length() < 1) error("spawner group %s names no point", id.describe());
        for (int i = 1; i <= list.length(); ++i) {
          if (!is_point(list[i])) {
            error("spawner group %s: %s is no point", id.describe(), list[i].describe());
          }
        }
      });
    }
    // Walks a table keyed by mode number and hands each mode's table on with the mode's word, the
    // key group_counts_ uses. Entries that are not tables are passed over.
    auto mode_tables = [&](const Value& by_mode, auto&& fn) {
      if (!by_mode.is_table()) return;
      by_mode.as_table()->for_each([&](const Value& mode, const Value& t) {
        if (t.is_table()) fn(WaveDb::mode_word(mode.int_or(0)), t);
      });
    };
    mode_tables((*v)["waves"], [&](const std::string& mode, const Value& t) {
      t.as_table()->for_each([&](const Value& key, const Value& rows) {
        // Rows are read by position: entry 3 names a group or directly a point, entry 9 the
        // template.
        for (int i = 1; i <= rows.length(); ++i) {
          const Value& row = rows[i];
          const std::string where =
              fmt::sprintf("spawner %s wave %s row %d", mode, key.describe(), i);
          if (!is_point(row[3]) && (!groups.is_table() || groups[row[3]].is_nil())) {
            error("%s: group %s names no group or point", where, row[3].describe());
          }
          const std::string tpl = row[9].string_or("");
          if (tpl.empty()) {
            error("%s: no template", where);
          } else if (!entity_db.entities.empty() && !entity_db.entities.count(tpl)) {
            error("%s: unknown template %s", where, tpl);
          }
        }
      });
    });
    mode_tables((*v)["moon"], [&](const std::string& mode, const Value& rows) {
      // Without a count for the mode, as when its table is missing or endless, only the lower
      // bound is checked. With 15 groups stored, a row for group 16 is an error.
      auto it = group_counts_.find(mode);
      for (int i = 1; i <= rows.length(); ++i) {
        const int g = rows[i][1].int_or(0);
        if (g < 1 || (it != group_counts_.end() && g > it->second)) {
          error("spawner %s moon row %d: group %d is not in the table", mode, i, g);
        }
      }
    });
  }

  // Nothing unless both coordinates are numbers, so an incomplete point is not mistaken for one at
  // 0.
  static std::optional<Point> point_of(const Value& v) {
    if (!v["x"].is_number() || !v["y"].is_number()) return std::nullopt;
    return Point{v["x"].as_number(), v["y"].as_number()};
  }

  // Compares the loaded stage with what its design fixes. Each key of the table is a check of its
  // own, and a key left out asks for nothing.
  void expectations(const Value& ex) {
    const Value& nodes = ex["nodes"];
    for (int i = 1; i <= nodes.length(); ++i) {
      const int pi = nodes[i]["path"].int_or(0), ni = nodes[i]["node"].int_or(0);
      std::optional<Point> want = point_of(nodes[i]["pos"]);
      if (!want || pi < 1 || pi > path_db.count() || ni < 1 ||
          ni > static_cast<int>(path_db.path(pi, 1).size())) {
        error("expected node %d of path %d, which the stage lacks", ni, pi);
        continue;
      }
      const Point got = path_db.node_pos(pi, 1, ni);
      // The tolerance is a distance, not a limit per axis: a node off by 1 px in both x and y is
      // about 1.41 px away and fails.
      if (std::hypot(got.x - want->x, got.y - want->y) > 1) {
        error("node %d of path %d lies at (%g, %g), not within 1 px of (%g, %g)", ni, pi, got.x,
              got.y, want->x, want->y);
      }
    }
    // A point the centre line passes among its first nodes: the nearest of them within 4 px
    // (the nodes lie about 7 apart, so a point on the line is never farther from one).
    const Value& passes = ex["passes"];
    for (int i = 1; i <= passes.length(); ++i) {
      const int pi = passes[i]["path"].int_or(0), within = passes[i]["within"].int_or(0);
      std::optional<Point> want = point_of(passes[i]["pos"]);
      if (!want || pi < 1 || pi > path_db.count() || within < 1) {
        error("expected path %d to pass a point, which the stage cannot check", pi);
        continue;
      }
      // A path shorter than `within` is searched to its end. If it has no nodes, the distance
      // stays infinite and the error names node 0.
      const int n = std::min(within, static_cast<int>(path_db.path(pi, 1).size()));
      double best = std::numeric_limits<double>::infinity();
      int best_node = 0;
      for (int ni = 1; ni <= n; ++ni) {
        const Point got = path_db.node_pos(pi, 1, ni);
        const double d = std::hypot(got.x - want->x, got.y - want->y);
        if (d < best) {
          best = d;
          best_node = ni;
        }
      }
      if (best > 4) {
        error("path %d does not pass (%g, %g) within its first %d nodes (node %d is %.1f px off)",
              pi, want->x, want->y, within, best_node, best);
      }
    }
    const Value& counts = ex["node_counts"];
    for (int pi = 1; pi <= counts.length(); ++pi) {
      // A path the stage lacks counts as 0 nodes, so a list longer than the stage is reported. An
      // entry that is no number reads as -1, which no count equals. Paths beyond the end of the
      // list are not compared.
      const int n = pi <= path_db.count() ? static_cast<int>(path_db.path(pi, 1).size()) : 0;
      if (counts[pi].int_or(-1) != n) {
        error("path %d has %d nodes, expected %d", pi, n, counts[pi].int_or(-1));
      }
    }
    const Value& named = ex["nodes_named"];
    for (int i = 1; i <= named.length(); ++i) {
      const int pi = named[i]["path"].int_or(0), ni = named[i]["node"].int_or(0);
      if (pi < 1 || pi > path_db.count() || ni > static_cast<int>(path_db.path(pi, 1).size())) {
        error("the stage names node %d of path %d, which the stage lacks", ni, pi);
      }
    }
    // The ground the design puts under a node or a point: the grid's cell value there.
    const Value& grounds = ex["terrain"];
    for (int i = 1; i <= grounds.length(); ++i) {
      const Value& g = grounds[i];
      const int want = g["value"].int_or(0);
      std::optional<Point> at = point_of(g["pos"]);
      std::string where = at ? fmt::sprintf("(%g, %g)", at->x, at->y) : std::string();
      // An entry without a position names a node instead, whose place is looked up on the centre
      // line. This keeps the check valid when the path is redrawn.
      if (!at) {
        const int pi = g["path"].int_or(0), ni = g["node"].int_or(0);
        if (pi < 1 || pi > path_db.count() || ni < 1 ||
            ni > static_cast<int>(path_db.path(pi, 1).size())) {
          error("the ground of node %d of path %d is fixed, but the stage lacks it", ni, pi);
          continue;
        }
        at = path_db.node_pos(pi, 1, ni);
        where = "node " + std::to_string(ni) + " of path " + std::to_string(pi);
      }
      // Without a grid the ground counts as 0, so any other expected value gives an error.
      const int got = grid_db.has_grid() ? grid_db.cell_type(at->x, at->y).value : 0;
      if (got != want) {
        error("the ground at %s is %s, expected %s", where, GridDb::print_cell(got),
              GridDb::print_cell(want));
      }
    }
    if (ex["paths"].is_number() && ex["paths"].int_or(0) != path_db.count()) {
      error("the stage has %d paths, expected %d", path_db.count(), ex["paths"].int_or(0));
    }
    if (ex["holders"].is_number() && ex["holders"].int_or(0) != static_cast<int>(holders_.size())) {
      error("the stage has %d holders, expected %d", static_cast<int>(holders_.size()),
            ex["holders"].int_or(0));
    }
    const Value& ens = ex["entrances"];
    if (ens.is_table()) {
      // The count finds entrances too many, which the loop over the expected entries would not
      // notice.
      if (ens.length() != static_cast<int>(entrances_.size())) {
        error("the stage has %d entrances, expected %d", static_cast<int>(entrances_.size()),
              ens.length());
      }
      // Entry i is the entrance of path i.
      for (int i = 1; i <= ens.length(); ++i) {
        std::optional<Point> want = point_of(ens[i]);
        // Coordinates must match exactly, with no tolerance as for nodes. A malformed expected
        // point is reported as a mismatch.
        auto it = entrances_.find(i);
        if (it == entrances_.end()) {
          error("path %d has no entrance, expected %s", i, ens[i].describe());
        } else if (!want || want->x != it->second.x || want->y != it->second.y) {
          error("entrance %d lies at (%g, %g), expected %s", i, it->second.x, it->second.y,
                ens[i].describe());
        }
      }
    }
    if (ex["exits"].is_table()) {
      size_t expected = 0;
      ex["exits"].as_table()->for_each([&](const Value& id, const Value& pos) {
        ++expected;
        std::optional<Point> want = point_of(pos);
        // Looks in the locations file's exits, which carry the ids; exits_ keeps bare points and
        // also holds those from the data file.
        auto it = std::find_if(locations_.exits.begin(), locations_.exits.end(),
                               [&](const StageExit& e) { return Value(e.id) == id; });
        if (it == locations_.exits.end()) {
          error("the stage lacks the exit %s", id.describe());
        } else if (!want || want->x != it->pos.x || want->y != it->pos.y) {
          error("exit %s lies at (%g, %g), expected %s", id.describe(), it->pos.x, it->pos.y,
                pos.describe());
        }
      });
      // The loop above finds expected exits that are missing; the count finds exits nobody
      // expected.
      if (expected != locations_.exits.size()) {
        error("the stage has %d exits, expected %d", static_cast<int>(locations_.exits.size()),
              static_cast<int>(expected));
      }
    }
    if (ex["wave_groups"].is_table()) {
      ex["wave_groups"].as_table()->for_each([&](const Value& mode, const Value& least) {
        // The expected figure is a minimum, so more groups are fine. A mode with no stored count
        // has 0 groups and fails any minimum above 0.
        auto it = group_counts_.find(mode.string_or(""));
        const int n = it == group_counts_.end() ? 0 : it->second;
        if (n < least.int_or(0)) {
          error("the %s waves have %d groups; the stage's events need %d", mode.string_or("?"), n,
                least.int_or(0));
        }
      });
    }
    // Findings the design gives are kept as warnings; any other warning is an error here.
    std::set<std::string> accepted;
    // Findings are accepted by their exact text. Rewording a warning, or a change of a number in
    // it, such as "3 centre nodes" becoming 4, makes it an error again until the stage's list is
    // updated.
    for (int i = 1; i <= ex["accepted"].length(); ++i) {
      accepted.insert(ex["accepted"][i].string_or(""));
    }
    // Changes the stored issues in place and reaches only those already added, so a check that may
    // warn has to run before this loop.
    for (Issue& issue : report_.issues) {
      if (!issue.error && !accepted.count(issue.text)) {
        issue.error = true;
        issue.text += " (not an accepted finding of this stage)";
      }
    }
  }

  std::string name_;
  Report report_;
  std::map<std::string, int> group_counts_;  // mode word -> wave groups of its table
  // Stays nil when the stage has no data file or it failed to load; the is_table() tests rely on
  // that.
  Value data_;
  StageLocations locations_;
  std::vector<Holder> holders_;
  std::vector<Point> exits_;
  std::map<int, Point> entrances_;  // by path
  // Counts tables of every mode, endless included; only a stage with none at all gets the error in
  // waves().
  int wave_tables_ = 0;
};

}  // namespace

int Report::errors() const {
  return static_cast<int>(
      std::count_if(issues.begin(), issues.end(), [](const Issue& i) { return i.error; }));
}

int Report::warnings() const {
  return static_cast<int>(issues.size()) - errors();
}

// One line per issue, in the order the checks found them, each with its severity in front. A clean
// stage gives an empty text.
std::string Report::text() const {
  std::string out;
  for (const Issue& i : issues) out += (i.error ? "error: " : "warning: ") + i.text + "\n";
  return out;
}

// Without expectations the warnings stay warnings, so errors() can be 0 while there are still
// findings.
Report lint_stage(const std::string& name) {
  return Linter(name).run();
}

// Stricter than the form above: any warning not listed under `accepted` is reported as an error.
// If `expect` is not a table, the result is the same as without it.
Report lint_stage(const std::string& name, const Value& expect) {
  return Linter(name).run(expect);
}

}  // namespace stage_lint
