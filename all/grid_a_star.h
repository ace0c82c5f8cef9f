// Route search over the terrain grid: A* over the eight neighbours of a cell, and the nearest
// usable cell to a given one.
//
// The grid is a list of columns, grid[column - 1][row - 1] a cell value, columns and rows
// numbered from 1 as everywhere else in the level model. Whether a cell may be entered is the
// caller's test. Cells of the first and last column and row are never entered or chosen.
//
// The open list is searched in insertion order and only a strictly lower estimate replaces the
// best so far, so among equal estimates the node inserted first wins: routes are the same on
// every run and every machine.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace grid_a_star {

using Grid = std::vector<std::vector<int>>;

// A cell by column (x) and row (y), both from 1.
struct Cell {
  int x = 0;
  int y = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// True when the cell (column, row, value) may be entered.
using ValidCellFn = std::function<bool(int column, int row, int value)>;

// Step costs and the estimate, in cell units.
inline constexpr double STRAIGHT_COST = 1;
inline constexpr double DIAGONAL_COST = 1.4142;

// What a search leaves behind for the debug overlay and for tests.
struct DebugData {
  int iterations = 0;
  Cell start;
  Cell goal;
  // Cost from the start of every cell reached, by column and row (absent: never reached).
  std::vector<std::vector<std::optional<double>>> cost_back;
  std::vector<std::vector<std::optional<double>>> cost_forward;
  std::vector<Cell> closed;  // in the order the cells were closed
  std::optional<std::vector<Cell>> result;
};

// The cells from the first step to the goal (the start left out); empty when start and goal
// are the same cell; nothing when the goal cannot be reached. The start cell itself is not
// tested.
std::optional<std::vector<Cell>> get_path(Cell start, Cell goal, const Grid& grid,
                                          const ValidCellFn& valid_cell_fn,
                                          DebugData* debug_data = nullptr);

// The first usable valid cell met in squares of growing size (0 .. max_dist) around
// `coords`, each square scanned by column then row, ascending; nothing when there is none.
std::optional<Cell> find_nearest_valid(Cell coords, const Grid& grid,
                                       const ValidCellFn& valid_cell_fn, int max_dist);

// Whether the cell lies in the area a route may use (not on the grid's border).
bool is_usable(const Grid& grid, int column, int row);

// Straight-line distance between two cells, in cell units.
double heuristic_cost(Cell a, Cell b);

// The search's steps on their own. The index of the lowest of the estimates, scanned in order,
// a later one winning only when strictly lower (the tie rule above); 0 for an empty list.
size_t get_lowest_node(const std::vector<double>& costs);
// The cells around `cell` that a route may enter, in the order the search visits them: column
// offset -1..1, then row offset -1..1.
std::vector<Cell> get_neighbors(Cell cell, const Grid& grid, const ValidCellFn& valid_cell_fn);

// Debug texts: the costs from the start as a grid of "%02i " (". " and a blank where none),
// one line per column; and a cell list as "-> x,y " items.
std::string dump_costs(const DebugData& debug_data);
std::string dump_path(const std::vector<Cell>& path);

}  // namespace grid_a_star
