// Authoring of stage content: paths drawn as curves, grids made from the path corridors and
// painted areas. Used by the stage tools and the level editor; the battle never runs it.
//
// A curves source is a table-literal record:
//   { curves = {
//       { through = { v(-80, 520), v(150, 520), ... }, width = 42 },   -- a smooth curve
//       { nodes = { anchor, control, control, anchor, ... }, widths = { 42, 50 } },
//     },
//     connections = { [2] = 1 },
//     active = { true, true } }
// `through` gives the points the centre line passes; the control points are made from them
// (each tangent parallel to the line joining the neighbouring points). `width` gives one width
// for every anchor, `widths` one per anchor. A curve with `spacing = "exact"` is sampled with
// every centre node exactly 7 px from the one before (before rounding), where the editor's
// sampling lets the gaps grow up to 7.7 px: for stages whose given nodes lie 7 apart.
//
// A grid source:
//   { w = 88, h = 48, ox = -192, oy = 0,
//     fill = TERRAIN_LAND + TERRAIN_NOWALK,       -- every cell first
//     corridor = { value = TERRAIN_LAND, margin = 8,  -- cells within half the path width
//                                                  -- plus the margin of a centre line
//                  paths = { [6] = TERRAIN_WATER } },  -- a path's own corridor value (a
//                                                  -- sea lane); where corridors meet, the
//                                                  -- lower path number's value holds
//     areas = { { rect = r(x, y, w, h), value = .. }, { circle = { x=, y=, r= }, value = .. },
//               { polygon = { v(..), v(..), v(..) }, value = .. } } }  -- painted in order
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/grid_db.h"
#include "all/path_db.h"
#include "lib/zcore/value.h"

namespace stage_authoring {

// A chain of cubic segments passing through the points (at least two).
PathDb::PathCurve curve_through(const std::vector<zcore::Point>& points,
                                const std::vector<double>& widths);

// Reads a curves source into the model's curves, connections and active flags (its node
// lists are untouched). False, with the reason, for a malformed source.
bool load_curves_source(PathDb& db, const zcore::Value& source, std::string* error);

// The exact sampling of a curve (see `spacing` above).
PathDb::Path sample_exact(const PathDb::PathCurve& curve);

// The text of a stage paths file made from a curves source: the curves, their sampled paths,
// the connections and the active flags; nothing (with the reason) when the curves cannot give
// every path its nodes.
std::optional<std::string> paths_file_text(const zcore::Value& source, std::string* error);

struct Area {
  enum class Kind { rect, circle, polygon };
  Kind kind = Kind::rect;
  // rect: x, y, w, h; circle: x, y, r.
  double x = 0, y = 0, w = 0, h = 0, r = 0;
  std::vector<zcore::Point> polygon;
  int value = 0;
  bool contains(const zcore::Point& p) const;
};

struct GridSpec {
  int w = GridDb::EDITOR_GRID_W;
  int h = GridDb::EDITOR_GRID_H;
  double ox = GridDb::EDITOR_GRID_OX;
  double oy = 0;
  int fill = 0;
  std::optional<int> corridor_value;
  // The corridor value of a path by its number, where it is not `corridor_value`.
  std::map<int, int> corridor_values;
  double corridor_margin = 8;
  std::vector<Area> areas;
};
std::optional<GridSpec> grid_spec_from_value(const zcore::Value& v, std::string* error);

// Makes the grid: fill, then the corridors of the paths, then the areas in order.
void paint_grid(GridDb& grid, const GridSpec& spec, const PathDb& paths);

// Distance from a point to a path's centre line (the polyline through its nodes), with the
// node nearest to it; and half the path's width at that node (from its side lines).
struct LineDistance {
  double dist = 0;
  int ni = 0;
  double half_width = 0;
};
std::optional<LineDistance> distance_to_path(const PathDb& paths, int pi, const zcore::Point& p);

}  // namespace stage_authoring
