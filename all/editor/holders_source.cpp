/*
 * Turns a stage's source record into the text of a Lua table with its holders, entrances and
 * exits. `locations_file_text` walks the three lists in order and appends to one string; a holder
 * given as `beside` a path node goes through `place_beside`, which works out its site and rally
 * point from the paths and the terrain grid. Once all holders are known, the placed ones are
 * checked for spacing. The first problem found ends the work with a message and no text.
 */
#include "all/editor/holders_source.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "all/editor/stage_authoring.h"
#include "constants.h"

namespace holders_source {

namespace {

using zcore::Point;
using zcore::Value;

// Loading raises every holder and its rally point by this much.
constexpr double STORED_BELOW = 4;
// Two build sites closer than this would overlap on the field.
constexpr double MIN_HOLDER_SPACING = 60;
// Ground soldiers may stand on (as the linter checks rally points).
constexpr int WALKABLE = TERRAIN_LAND | TERRAIN_ICE;

// Returns false so that a caller can report and leave in one statement. A null `error` just drops
// the message.
bool fail(std::string* error, std::string text) {
  if (error) *error = std::move(text);
  return false;
}

std::optional<Point> point_of(const Value& v) {
  if (!v["x"].is_number() || !v["y"].is_number()) return std::nullopt;
  return Point{v["x"].as_number(), v["y"].as_number()};
}

// The shortest text that reads back as the same number: 971, -1.8325626913965292.
std::string number(double v) {
  // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308, so
  // 32 is enough. `to_chars` writes no terminating zero; the length comes from `r.ptr`.
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

std::string point_text(const Point& p) {
  return fmt::format("{{ x = {}, y = {} }}", number(p.x), number(p.y));
}

bool walkable(const GridDb& grid, const Point& p) {
  // Without a grid, every point counts as walkable.
  return !grid.has_grid() || grid.cell_is_only(p.x, p.y, WALKABLE);
}

// The centre of the walkable cell nearest to p (p itself when it is walkable); nothing when
// the grid has no walkable cell.
std::optional<Point> onto_walkable(const GridDb& grid, const Point& p) {
  if (walkable(grid, p)) return p;
  std::optional<Point> best;
  double best_d = std::numeric_limits<double>::infinity();
  for (int i = 1; i <= grid.grid_w; ++i) {
    for (int j = 1; j <= grid.grid_h; ++j) {
      // Any flag besides land and ice rules the cell out, even when one of those two is set as
      // well.
      if ((grid.get_cell(i, j) & ~WALKABLE) != 0) continue;
      const Point c = grid.cell_pos(i, j);
      const double d = std::hypot(c.x - p.x, c.y - p.y);
      // Strictly less, so among equally near cells the first in scan order wins and the result is
      // the same on every run.
      if (d < best_d) {
        best_d = d;
        best = c;
      }
    }
  }
  return best;
}

// {0, 0}: a site where the stage never puts a barracks.
bool no_rally(const Value& rally) {
  auto p = point_of(rally);
  return p && p->x == 0 && p->y == 0;
}

Point rounded(const Point& p) {
  // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
  return Point{std::round(p.x), std::round(p.y)};
}

}  // namespace

// Gives field positions, not the lowered ones that go into the file. The outputs count only when
// it returns true: `*pos` may already hold a rejected site when a later check fails.
bool place_beside(const Value& beside, const Value& rally, const PathDb& paths, const GridDb& grid,
                  const std::string& id, Point* pos, Point* rally_pos, std::string* error) {
  // The defaults for missing numbers are values that the checks below refuse.
  const int pi = beside["path"].int_or(0);
  const int ni = beside["node"].int_or(0);
  const std::string side = beside["side"].string_or("");
  const double distance = beside["distance"].number_or(-1);
  const std::string what = "holder " + id;
  if (pi < 1 || pi > paths.count())
    return fail(error, what + ": no path " + beside["path"].describe());
  const auto& line = paths.path(pi, 1);
  if (ni < 1 || ni > static_cast<int>(line.size())) {
    return fail(
        error, what + ": path " + std::to_string(pi) + " has no node " + beside["node"].describe());
  }
  if (side != "left" && side != "right") {
    return fail(error, what + ": side must be \"left\" or \"right\"");
  }
  // Written as a negation so that NaN is refused too.
  if (!(distance > 0)) return fail(error, what + ": distance must be a positive number");
  // The walking direction at the node, from its neighbours.
  const Point a = line[static_cast<size_t>(std::max(ni - 2, 0))];
  const Point b = line[static_cast<size_t>(std::min<int>(ni, static_cast<int>(line.size()) - 1))];
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::hypot(dx, dy);
  // Happens when both neighbours are the same point, as on a path with a single node; the division
  // by `len` below needs it ruled out.
  if (len == 0)
    return fail(error, what + ": path " + std::to_string(pi) + " has no direction there");
  // y grows upward on the field: the left of the walking direction is (-dy, dx).
  const double sign = side == "left" ? 1 : -1;
  // At node (100, 200) walking in +x, distance 50 gives (100, 250) on the left and (100, 150) on
  // the right.
  const Point node = line[static_cast<size_t>(ni - 1)];
  *pos = rounded(Point{node.x - sign * dy / len * distance, node.y + sign * dx / len * distance});
  // Tests the rounded position against every path, its own included, since a bend or a short
  // distance can put the site back on the road.
  for (int other = 1; other <= paths.count(); ++other) {
    auto d = stage_authoring::distance_to_path(paths, other, *pos);
    if (d && d->dist <= d->half_width) {
      return fail(error, fmt::format("{}: placed at ({}, {}), on path {}", what, number(pos->x),
                                     number(pos->y), other));
    }
  }
  // Without a usable rally point the path node itself is the wish. For {0, 0} the point found here
  // is not used: the caller writes {0, 0} again.
  Point wanted = node;
  if (!rally.is_nil() && !no_rally(rally)) {
    auto p = point_of(rally);
    if (!p) return fail(error, what + ": rally_pos is not a point");
    wanted = *p;
  }
  auto onto = onto_walkable(grid, wanted);
  if (!onto) return fail(error, what + ": the grid has no walkable ground for its rally point");
  *rally_pos = rounded(*onto);
  return true;
}

std::optional<std::string> locations_file_text(const Value& source, const PathDb& paths,
                                               const GridDb& grid, std::string* error) {
  if (!source.is_table()) {
    fail(error, "the source is not a record");
    return std::nullopt;
  }
  // File-wide defaults that a holder may override. Style has no fallback, so a holder without one
  // fails unless the file gives it; type falls back to "default".
  const std::string style = source["style"].string_or("");
  const std::string type = source["type"].string_or("default");
  std::string text;
  if (source["comment"].is_string()) text += "-- " + source["comment"].as_string() + "\n";
  text += "return {\n  holders = {\n";
  std::set<std::string> ids;
  // Every holder's stored position, and whether the tool placed it.
  struct Site {
    std::string id;
    Point pos;
    bool open;
  };
  std::vector<Site> sites;
  const Value& holders = source["holders"];
  for (int k = 1; k <= holders.length(); ++k) {
    const Value& h = holders[k];
    const std::string id = h["id"].is_string() ? h["id"].as_string() : std::string();
    if (id.empty()) {
      fail(error, "holder " + std::to_string(k) + ": no id text");
      return std::nullopt;
    }
    // `insert` reports false in `second` when the id is already in the set.
    if (!ids.insert(id).second) {
      fail(error, "holder " + id + ": given twice");
      return std::nullopt;
    }
    const std::string h_style = h["style"].string_or(style);
    if (h_style.empty()) {
      fail(error, "holder " + id + ": no style");
      return std::nullopt;
    }
    Point pos, rally;
    if (h["beside"].is_table()) {
      Point stand, stand_rally;
      if (!place_beside(h["beside"], h["rally_pos"], paths, grid, id, &stand, &stand_rally, error)) {
        return std::nullopt;
      }
      // Undoes the raise at loading: a site placed at y 300 is stored as 296. {0, 0} is written
      // without the shift, since `no_rally` matches only exact zeros.
      pos = Point{stand.x, stand.y - STORED_BELOW};
      rally = no_rally(h["rally_pos"]) ? Point{0, 0}
                                       : Point{stand_rally.x, stand_rally.y - STORED_BELOW};
    } else {
      auto p = point_of(h["pos"]);
      auto r = point_of(h["rally_pos"]);
      if (!p || !r) {
        fail(error, "holder " + id + ": needs pos and rally_pos, or beside");
        return std::nullopt;
      }
      // Given positions are taken as stored values already and are written unchanged.
      pos = *p;
      rally = *r;
    }
    sites.push_back({id, pos, h["beside"].is_table()});
    text += fmt::format(
        "    {{ id = \"{}\", style = \"{}\", type = \"{}\", pos = {}, rally_pos = {} }},\n", id,
        h_style, h["type"].string_or(type), point_text(pos), point_text(rally));
  }
  // A holder the tool placed keeps clear of every other one.
  for (const Site& o : sites) {
    // Runs after the loop so that holders listed later count too. Two holders with given positions
    // are never compared with each other.
    if (!o.open) continue;
    for (const Site& other : sites) {
      // Both positions are lowered by the same 4, so the distance is that on the field. Exactly 60
      // passes.
      if (&other != &o &&
          std::hypot(o.pos.x - other.pos.x, o.pos.y - other.pos.y) < MIN_HOLDER_SPACING) {
        // Adds the 4 back, so the message names the field position, as the messages of
        // `place_beside` do.
        fail(error, fmt::format("holder {}: placed at ({}, {}), on holder {}", o.id,
                                number(o.pos.x), number(o.pos.y + STORED_BELOW), other.id));
        return std::nullopt;
      }
    }
  }
  text += "  },\n  entrances = {\n";
  const Value& entrances = source["entrances"];
  for (int k = 1; k <= entrances.length(); ++k) {
    const Value& e = entrances[k];
    auto p = point_of(e["pos"]);
    if (!p) {
      fail(error, "entrance " + std::to_string(k) + ": no pos");
      return std::nullopt;
    }
    // A missing `r` is written as 0, while `len` is left out altogether when it is not given.
    text += "    { pos = " + point_text(*p) + ", r = " + number(e["r"].number_or(0));
    if (e["len"].is_number()) text += ", len = " + number(e["len"].as_number());
    text += " },\n";
  }
  text += "  },\n  exits = {\n";
  const Value& exits = source["exits"];
  for (int k = 1; k <= exits.length(); ++k) {
    const Value& x = exits[k];
    auto p = point_of(x["pos"]);
    if (!x["id"].is_string() || !p) {
      fail(error, "exit " + std::to_string(k) + ": needs id and pos");
      return std::nullopt;
    }
    text += fmt::format("    {{ id = \"{}\", pos = {} }},\n", x["id"].as_string(), point_text(*p));
  }
  text += "  },\n}\n";
  return text;
}

}  // namespace holders_source
