// The terrain of the stage being played: a grid of 16-pixel cells, each a bit set of one
// terrain type (bits 0-7) and terrain properties (from bit 8 up).
//
// It answers what lies under a point (the path model, rally points, placements, units that
// change between water and land, powers) and plans free movement across the field for units
// that leave the paths. One object for the whole program, `grid_db`; the level system loads it
// at the start of every battle, before the paths.
//
// Columns are numbered from 1 at the left, rows from 1 at the bottom. Cell (i, j) covers
// ox + 16(i-1) < x <= ox + 16i and likewise in y.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "all/grid_a_star.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"

class GridDb {
 public:
  using Point = zcore::Point;
  using Cell = grid_a_star::Cell;

  // The last waypoint search, for a repeated question and for the debug overlay.
  struct WaypointsCache {
    Cell from_c;
    Cell to_c;
    int valid_terrains = 0;
    Point to;
    std::vector<Cell> path_c;
    std::vector<Point> path;
  };

  // A cell read under a point: its value, column and row.
  struct CellAt {
    int value = 0;
    int i = 0;
    int j = 0;
  };

  // Straight-line cells and their centres.
  struct LineWaypoints {
    std::vector<Point> points;
    std::vector<Cell> cells;
  };

  static constexpr double DEFAULT_CELL_SIZE = 16;
  // The size the level editor gives a stage without a grid: the field and 192 px each side.
  static constexpr int EDITOR_GRID_W = 88;
  static constexpr int EDITOR_GRID_H = 48;
  static constexpr double EDITOR_GRID_OX = -192;

  // Back to no grid (program start, tests).
  void init();

  // Reads the stage grid file "<name>_grid". On failure the error is logged, the answer is
  // false and the model holds no grid: a failed load never leaves the previous stage's grid in
  // place as if it were this stage's.
  bool load(const std::string& name);
  // Takes a grid record {ox, oy, grid} (the stage grid file's content).
  bool load_value(const zcore::Value& data, std::string_view what);
  // Reads a grid in the older list form {grid = {{column, row, terrainType, walkable}...}}.
  bool load_legacy(const std::string& name);
  bool load_legacy_value(const zcore::Value& data, std::string_view what);
  // A new w x h grid of TERRAIN_NONE at (ox, oy).
  void init_grid(int w, int h, double ox, double oy, std::optional<double> cell_size = {});
  // Writes the stage grid file (development builds only).
  bool save(const std::string& name) const;
  // The exact text `save` writes.
  std::string save_text() const;
  // The grid as a record {ox, oy, grid}.
  zcore::Value to_value() const;

  // The cell under a point, clamped into the grid.
  CellAt cell_type(double x, double y) const;
  bool cell_is(double x, double y, int bits) const;
  bool cell_is_only(double x, double y, int mask) const;
  // Column and row of a point, clamped to the grid.
  std::pair<int, int> get_coords(double x, double y) const;
  // Sets the cell under a point; a point outside the grid is ignored.
  void set_cell_type(double x, double y, int value);
  void set_cell(int i, int j, int value);
  // TERRAIN_NONE outside the grid.
  int get_cell(int i, int j) const;
  Point cell_pos(int i, int j) const;
  // Resizes, keeping the content centred.
  void set_grid_size(int w, int h);
  void set_grid_offset(double x, double y);
  bool has_grid() const { return !grid.empty(); }

  // Short text of a cell value: the type letter, ":" and one character per property.
  static std::string print_cell(int value);
  // Debug colour of a cell value (grey for values without one of their own), and of the
  // waypoint cells of the overlay.
  static std::array<int, 3> grid_color(int value);
  static constexpr std::array<int, 3> PATH_COLOR = {0, 220, 220};

  // Waypoints from one point to another over cells whose bits all lie in `valid_terrains`, or
  // nothing. Each caller gets a list of its own: a walker may consume it freely. The last
  // answer is kept for the same question (same start and goal cells, terrains and goal point).
  std::optional<std::vector<Point>> find_waypoints(Point from, std::optional<Point> from_fallback,
                                                   Point to, int valid_terrains,
                                                   bool force_recalc = false);
  // Cell centres along the straight grid line from the cell of `from` (excluded) to that of
  // `to`, or nothing when a cell on it is not valid.
  std::optional<LineWaypoints> find_line_waypoints(Point from, Point to, int valid_terrains) const;

  // grid[i - 1][j - 1]: the cell of column i, row j.
  grid_a_star::Grid grid;
  int grid_w = 0;
  int grid_h = 0;
  double ox = 0;
  double oy = 0;
  double cell_size = DEFAULT_CELL_SIZE;
  std::optional<WaypointsCache> waypoints_cache;
  // The stage whose grid this is ("" when none is loaded).
  std::string loaded_name;

 private:
  int column_of(double x) const;
  int row_of(double y) const;
  void set_grid(grid_a_star::Grid g, double new_ox, double new_oy);

  mutable bool warned_no_grid_ = false;
};

extern GridDb grid_db;
