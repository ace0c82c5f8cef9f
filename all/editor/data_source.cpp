/*
 * Turns a stage source record into the text of its stage data file. The data record is copied,
 * holder and wave flag records are appended to its entity list, and the result goes to
 * level_utils::data_text. Holders come before the mesh check, because the ids they collect are
 * what the navigation mesh is compared with. The first broken rule ends the work with no text, so
 * a partly filled copy is never written out.
 */
#include "all/editor/data_source.h"

#include <fmt/format.h>

#include <cmath>
#include <set>

#include "all/editor/holders_source.h"
#include "all/level_utils.h"
#include "constants.h"

namespace data_source {

namespace {

using zcore::Point;
using zcore::Value;

constexpr double DEFAULT_FLAG_LEN = 240;

// The empty result converts to the caller's return type, so a check can report and leave in one
// statement; error may be null when no reason is wanted.
std::optional<std::string> failed(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return std::nullopt;
}

Value point(const Point& p) {
  return Value::map({{"x", p.x}, {"y", p.y}});
}

std::optional<Point> point_of(const Value& v) {
  if (!v["x"].is_number() || !v["y"].is_number()) return std::nullopt;
  return Point{v["x"].as_number(), v["y"].as_number()};
}

// A holder id as the mesh may write it: text, or a whole number.
std::string id_text(const Value& v) {
  // The number 3 and the text "3" both give "3", so mesh keys and neighbours compare with holder
  // ids whichever way they are written.
  if (v.is_string()) return v.as_string();
  return v.is_integer() ? std::to_string(v.int_or(0)) : v.describe();
}

bool on_field(const Point& p) {
  return 0 <= p.x && p.x <= REF_W && 0 <= p.y && p.y <= REF_H;
}

// The first centre node of path pi on the field (the first node when none is), and the angle
// from it back along the path, toward where its enemies come from.
std::pair<Point, double> path_start(const PathDb& paths, int pi) {
  const auto& line = paths.path(pi, 1);
  size_t k = 0;
  while (k < line.size() && !on_field(line[k])) ++k;
  if (k == line.size()) k = 0;
  const Point at = line[k];
  // With k at 0 there is no node before, so the second node is mirrored through the first: from
  // (0, 10) with (5, 10) next, back is (-5, 10) and the angle is pi. A path of one node mirrors
  // onto itself, which gives angle 0. The line must not be empty; data_file_text checks that
  // before it calls.
  const Point back = k > 0 ? line[k - 1]
                           : Point{2 * at.x - line[std::min<size_t>(1, line.size() - 1)].x,
                                   2 * at.y - line[std::min<size_t>(1, line.size() - 1)].y};
  return {at, std::atan2(back.y - at.y, back.x - at.x)};
}

}  // namespace

std::optional<std::string> data_file_text(const Value& source, const PathDb& paths,
                                          const GridDb& grid, std::string* error) {
  if (!source.is_table() || !source["data"].is_table()) {
    return failed(error, "the source is not a record with its data");
  }
  // The records pushed below go into this copy, so the caller's source keeps its own entity list.
  const Value data = zcore::deep_copy(source["data"]);
  if (!data["entities_list"].is_table()) data.set("entities_list", Value::table());
  if (!data["level_mode_overrides"].is_table()) {
    return failed(error, "data: no level_mode_overrides");
  }
  const Value& list = data["entities_list"];
  const Value style = source["terrain_style"];
  if (!style.is_number()) return failed(error, "no terrain_style");

  std::set<std::string> ids;
  const Value& holders = source["holders"];
  for (int k = 1; k <= holders.length(); ++k) {
    const Value& h = holders[k];
    // Only text counts as an id here: a holder with id = 1 is refused, though the mesh may write
    // the number.
    const std::string id = h["id"].is_string() ? h["id"].as_string() : std::string();
    if (id.empty()) return failed(error, "holder " + std::to_string(k) + ": no id text");
    if (!ids.insert(id).second) return failed(error, "holder " + id + ": given twice");
    Point pos, rally;
    if (h["beside"].is_table()) {
      if (!holders_source::place_beside(h["beside"], h["rally_pos"], paths, grid, id, &pos, &rally,
                                        error)) {
        return std::nullopt;
      }
    } else {
      auto p = point_of(h["pos"]);
      auto r = point_of(h["rally_pos"]);
      if (!p || !r) return failed(error, "holder " + id + ": needs pos and rally_pos, or beside");
      pos = *p;
      rally = *r;
    }
    Value rec = Value::map({{"template", h["template"].string_or("tower_holder")},
                            {"pos", point(pos)},
                            {"tower.holder_id", id},
                            {"ui.nav_mesh_id", id},
                            {"tower.terrain_style", style},
                            {"tower.default_rally_pos", point(rally)}});
    list.push(rec);
  }
  const Value& mesh = data["nav_mesh"];
  if (mesh.is_table()) {
    // The callback cannot end the walk, so bad keeps the first failure and the later checks do
    // nothing once it is set.
    std::string bad;
    mesh.as_table()->for_each([&](const Value& key, const Value& row) {
      const std::string id = id_text(key);
      if (bad.empty() && !ids.count(id)) bad = "nav_mesh: row " + id + " names no holder";
      for (int i = 1; i <= 4 && bad.empty(); ++i) {
        const Value& n = row[i];
        if (!n.is_nil() && !ids.count(id_text(n))) {
          bad = "nav_mesh: row " + id + " names holder " + id_text(n) + ", not placed";
        }
      }
    });
    std::set<std::string> rows;
    // The reverse check: holders "1" and "2" with a row for "1" alone fail for holder "2".
    mesh.as_table()->for_each([&](const Value& key, const Value&) { rows.insert(id_text(key)); });
    for (const std::string& id : ids) {
      if (bad.empty() && !rows.count(id)) bad = "nav_mesh: no row for holder " + id;
    }
    if (!bad.empty()) return failed(error, bad);
  }

  const Value& flags = source["wave_flags"];
  std::set<int> numbered;
  for (int k = 1; k <= flags.length(); ++k) {
    const Value& f = flags[k];
    const int pi = f["path"].int_or(0);
    if (pi < 1 || pi > paths.count() || paths.path(pi, 1).empty()) {
      return failed(error, "wave flag " + std::to_string(k) + ": no path " + f["path"].describe());
    }
    if (!numbered.insert(pi).second) {
      return failed(error, "wave flag of path " + std::to_string(pi) + ": given twice");
    }
    // The start is worked out even when the flag gives pos, since its angle is still needed when
    // the flag gives no r.
    auto [at, r] = path_start(paths, pi);
    if (f["pos"].is_table()) {
      auto p = point_of(f["pos"]);
      if (!p) return failed(error, "wave flag of path " + std::to_string(pi) + ": pos is no point");
      at = *p;
    }
    list.push(Value::map({{"template", "editor_wave_flag"},
                          {"pos", point(at)},
                          {"editor.path_id", pi},
                          {"editor.r", f["r"].is_number() ? f["r"].as_number() : r},
                          {"editor.len", f["len"].number_or(DEFAULT_FLAG_LEN)}}));
  }
  // The HUD takes the flags by position: path p's flag is the p-th.
  if (!numbered.empty() && static_cast<int>(numbered.size()) != *numbered.rbegin()) {
    // The ids are distinct and at least 1, so they fill 1 to n exactly when their count equals the
    // largest: paths 1 and 3 count 2 against 3 and are refused. A source without flags passes.
    return failed(error,
                  fmt::format("wave flags: the paths 1 to {} need one each", *numbered.rbegin()));
  }
  return level_utils::data_text(data);
}

}  // namespace data_source
