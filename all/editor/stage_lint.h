// Checks a stage's files against the constraints their readers rely on but do not enforce:
// the grid's shape and cell values, three equal sub-paths per path, connections that name
// paths, holders off the paths with unique whole-number ids, waves on paths the stage has (a
// warning for a path without an entrance: its wave shows no flag), a navigation mesh that
// names existing holders, path ranges that name paths; a campaign
// wave table for every stage but an endless one, and every fault the wave loader finds (fields
// out of range, rows it refuses) as an error; and the file of risen dead and moon rows of a
// halloween stage (levelNN_spawner), when it has one: points that find their path, groups and
// rows that name points, known templates (when the game's are loaded), moon rows for groups the
// mode's table has.
//
// It loads the stage into the level model (grid_db, path_db, wave_db), replacing what they
// held. Used by the stage tool and by the tests of the shipped stages.
#pragma once

#include <string>
#include <vector>

#include "lib/zcore/value.h"

namespace stage_lint {

struct Issue {
  bool error = true;  // false: a warning
  std::string text;
};

struct Report {
  std::vector<Issue> issues;
  int errors() const;
  int warnings() const;
  // One "error: ..." or "warning: ..." line per issue.
  std::string text() const;
};

// Lints the stage `name` in the level folders (level_files), with every wave table of it
// that exists.
Report lint_stage(const std::string& name);

// The same, and checks the stage against what its design fixes (`expect`, a record):
//   nodes = { { path = 1, node = 82, pos = v(722, 369) }, ... }  -- each within 1 px
//   passes = { { path = 1, pos = v(322, 530), within = 84 } }  -- one of the first 84
//                                     -- centre nodes lies within 4 px of the point
//   node_counts = { 221, 220 }        -- exact centre-node counts, path by path
//   nodes_named = { { path = 1, node = 191 } }  -- nodes the stage script names must exist
//   terrain = { { path = 6, node = 32, value = TERRAIN_WATER },  -- the grid's cell value
//               { pos = v(646, 421), value = TERRAIN_WATER } }  -- under a node or a point
//   paths = 2, holders = 12,
//   entrances = { v(971, 375), ... }  -- exactly these, in path order
//   exits = { defend_1 = v(123, 402) }
//   wave_groups = { campaign = 4 }    -- the least group count of a mode's table
//   accepted = { "text of a warning" } -- findings the design gives; any other warning of a
//                                       -- stage with expectations is an error
Report lint_stage(const std::string& name, const zcore::Value& expect);

}  // namespace stage_lint
