#include "all/grid_a_star.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using grid_a_star::Cell;
using grid_a_star::Grid;

// A grid from rows of text, top row first: '.' open, '#' blocked. grid[column][row], rows from
// the bottom, as the terrain grid holds them.
Grid grid_from(const std::vector<std::string>& rows) {
  const size_t h = rows.size();
  const size_t w = rows.front().size();
  Grid g(w, std::vector<int>(h, 0));
  for (size_t r = 0; r < h; ++r) {
    for (size_t c = 0; c < w; ++c) g[c][h - 1 - r] = rows[r][c] == '#' ? 1 : 0;
  }
  return g;
}

Grid open_grid(int w, int h) {
  return Grid(static_cast<size_t>(w), std::vector<int>(static_cast<size_t>(h), 0));
}

const grid_a_star::ValidCellFn open_only = [](int, int, int v) { return v == 0; };

double path_cost(Cell start, const std::vector<Cell>& path) {
  double cost = 0;
  Cell prev = start;
  for (const Cell& c : path) {
    cost +=
        (c.x != prev.x && c.y != prev.y) ? grid_a_star::DIAGONAL_COST : grid_a_star::STRAIGHT_COST;
    prev = c;
  }
  return cost;
}

TEST(GridAStar, RoutesOnOpenGround) {
  const Grid g = open_grid(20, 20);
  struct Case {
    Cell from, to;
    std::vector<Cell> expected;
  };
  const Case cases[] = {
      // The diagonal: three diagonal steps.
      {{10, 10}, {13, 13}, {{11, 11}, {12, 12}, {13, 13}}},
      // The same cell: an empty route, not nothing.
      {{5, 5}, {5, 5}, {}},
      // A neighbour: the goal alone.
      {{5, 5}, {6, 5}, {{6, 5}}},
      // A knight's move: the diagonal step first (1.4142 + 1 beats 1 + the estimate 1.41421).
      {{5, 5}, {7, 4}, {{6, 4}, {7, 4}}},
  };
  for (const Case& c : cases) {
    grid_a_star::DebugData debug;
    auto path = grid_a_star::get_path(c.from, c.to, g, open_only, &debug);
    ASSERT_TRUE(path.has_value()) << c.to.x << "," << c.to.y;
    EXPECT_EQ(*path, c.expected) << grid_a_star::dump_path(*path);
    ASSERT_TRUE(debug.result.has_value());
    EXPECT_GE(debug.iterations, 1);
  }
  auto diag = grid_a_star::get_path({10, 10}, {13, 13}, g, open_only);
  EXPECT_DOUBLE_EQ(path_cost({10, 10}, *diag), 3 * 1.4142);
}

TEST(GridAStar, TiesGoToTheNodeInsertedFirst) {
  // A blocked cell straight ahead: going round it left or right costs the same, and the
  // left neighbour (column - 1) is met first, so the route goes left on every run.
  Grid g = open_grid(10, 10);
  g[4][5] = 1;  // column 5, row 6
  auto path = grid_a_star::get_path({5, 5}, {5, 7}, g, open_only);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, (std::vector<Cell>{{4, 6}, {5, 7}}));
  // Mirrored, the rule still prefers the lower column.
  auto back = grid_a_star::get_path({5, 7}, {5, 5}, g, open_only);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, (std::vector<Cell>{{4, 6}, {5, 5}}));
}

TEST(GridAStar, StepsOnTheirOwn) {
  // The lowest estimate; among equals the first, whatever follows.
  struct Case {
    std::vector<double> costs;
    size_t lowest;
  };
  for (const Case& c : std::vector<Case>{{{}, 0}, {{3}, 0}, {{3, 2, 2, 5}, 1}, {{1, 1, 0.5}, 2},
                                         {{2, 2, 2}, 0}}) {
    EXPECT_EQ(grid_a_star::get_lowest_node(c.costs), c.lowest) << c.costs.size();
  }
  // Neighbours in visiting order, blocked and border cells left out.
  const Grid g = grid_from({
      ".....",
      ".#...",
      ".....",
      ".....",
  });
  const std::vector<Cell> around = grid_a_star::get_neighbors({3, 2}, g, open_only);
  const std::vector<Cell> want{{2, 2}, {3, 3}, {4, 2}, {4, 3}};  // (2, 3) is the wall
  EXPECT_EQ(around, want);
}

TEST(GridAStar, BorderCellsAreNeverEntered) {
  const Grid g = open_grid(10, 8);
  // Goals in the first or last column or row cannot be reached.
  for (Cell goal : {Cell{1, 4}, Cell{10, 4}, Cell{5, 1}, Cell{5, 8}}) {
    EXPECT_FALSE(grid_a_star::get_path({5, 4}, goal, g, open_only).has_value())
        << goal.x << "," << goal.y;
  }
  // The start cell itself may lie on the border.
  auto from_border = grid_a_star::get_path({1, 4}, {3, 4}, g, open_only);
  ASSERT_TRUE(from_border.has_value());
  EXPECT_EQ(from_border->back(), (Cell{3, 4}));
}

TEST(GridAStar, WallsAndCorners) {
  // Rows top to bottom; row 1 is the bottom line.
  const Grid wall = grid_from({
      "........",
      "...#....",
      "...#....",
      "...#....",
      "........",
      "........",
  });
  auto around = grid_a_star::get_path({3, 4}, {6, 4}, wall, open_only);
  ASSERT_TRUE(around.has_value());
  for (const Cell& c : *around) EXPECT_FALSE(c.x == 4 && c.y >= 3 && c.y <= 5);
  EXPECT_EQ(around->back(), (Cell{6, 4}));

  // Two blocked cells touching at a corner do not stop the diagonal between them.
  const Grid corner = grid_from({
      "......",
      "......",
      "..#...",
      "...#..",
      "......",
      "......",
  });
  auto diag = grid_a_star::get_path({3, 3}, {4, 4}, corner, open_only);
  ASSERT_TRUE(diag.has_value());
  EXPECT_EQ(*diag, (std::vector<Cell>{{4, 4}}));

  // A walled-in goal: nothing.
  const Grid boxed = grid_from({
      ".......",
      "..###..",
      "..#.#..",
      "..###..",
      ".......",
  });
  EXPECT_FALSE(grid_a_star::get_path({2, 2}, {4, 3}, boxed, open_only).has_value());
}

TEST(GridAStar, NearestValidCell) {
  const Grid g = grid_from({
      "...........",
      "...........",
      "...........",
      "...........",
      "....###....",
      "....###....",
      "....###....",
      "...........",
      "...........",
  });
  // A valid usable cell answers itself.
  EXPECT_EQ(grid_a_star::find_nearest_valid({2, 2}, g, open_only, 5), (Cell{2, 2}));
  // From the middle of the 3x3 block the whole 3x3 square is blocked; in the 5x5 square the
  // first open cell in scan order (column, then row, ascending) is its lower-left corner,
  // though others are closer.
  EXPECT_EQ(grid_a_star::find_nearest_valid({6, 4}, g, open_only, 5), (Cell{4, 2}));
  EXPECT_EQ(grid_a_star::find_nearest_valid({5, 4}, g, open_only, 5), (Cell{4, 3}));
  // Border cells are never chosen even when valid.
  EXPECT_EQ(grid_a_star::find_nearest_valid({1, 1}, g, open_only, 1), (Cell{2, 2}));
  // Nothing valid within the square.
  const Grid blocked = Grid(20, std::vector<int>(20, 1));
  EXPECT_FALSE(grid_a_star::find_nearest_valid({10, 10}, blocked, open_only, 5).has_value());
}

TEST(GridAStar, DebugTexts) {
  const Grid g = open_grid(4, 4);
  grid_a_star::DebugData debug;
  ASSERT_TRUE(grid_a_star::get_path({2, 2}, {3, 3}, g, open_only, &debug));
  const std::string costs = grid_a_star::dump_costs(debug);
  // One line per column, three characters per row.
  EXPECT_EQ(std::count(costs.begin(), costs.end(), '\n'), 4);
  EXPECT_NE(costs.find("00 "), std::string::npos);
  EXPECT_EQ(grid_a_star::dump_path({{1, 2}, {3, 4}}), "-> 1,2 -> 3,4 ");
}

}  // namespace
