#include "all/grid_db.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "all/level_files.h"
#include "constants.h"
#include "globals.h"
#include "tests/all/level_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using zcore::Point;

constexpr int LAND = TERRAIN_LAND;
constexpr int WATER = TERRAIN_WATER;
constexpr int NOWALK = TERRAIN_NOWALK;

// A stage-shaped grid: 88 x 48 at x -192, all land.
class GridDbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    grid_db.init();
    grid_db.init_grid(88, 48, -192, 0);
    for (int i = 1; i <= 88; ++i) {
      for (int j = 1; j <= 48; ++j) grid_db.set_cell(i, j, LAND);
    }
  }
  void TearDown() override { grid_db.init(); }
};

TEST_F(GridDbTest, CellOfAPoint) {
  struct Case {
    double x, y;
    int i, j;
  };
  const Case cases[] = {
      {-192 + 16, 16, 1, 1},  // a border point belongs to the cell on its left and below
      {-192 + 16.01, 16.01, 2, 2}, {0, 0, 12, 1},  // y 0 is clamped up into row 1
      {-500, 300, 1, 19},                          // left of the grid: the border column
      {5000, 300, 88, 19},         {100, -50, 19, 1}, {100, 9999, 19, 48}, {512, 384, 44, 24},
  };
  for (const Case& c : cases) {
    auto [i, j] = grid_db.get_coords(c.x, c.y);
    EXPECT_EQ(i, c.i) << c.x << "," << c.y;
    EXPECT_EQ(j, c.j) << c.x << "," << c.y;
    const auto cell = grid_db.cell_type(c.x, c.y);
    EXPECT_EQ(cell.i, c.i);
    EXPECT_EQ(cell.j, c.j);
  }
  // The centre of a cell.
  const Point centre = grid_db.cell_pos(1, 1);
  EXPECT_DOUBLE_EQ(centre.x, -192 + 8);
  EXPECT_DOUBLE_EQ(centre.y, 8);
}

TEST_F(GridDbTest, TerrainBitsAndWrites) {
  grid_db.set_cell_type(100, 100, LAND | NOWALK);
  grid_db.set_cell_type(116, 100, LAND | TERRAIN_ICE);
  grid_db.set_cell_type(132, 100, WATER | TERRAIN_SHALLOW);
  // Writes outside the grid are ignored, not clamped onto the border.
  grid_db.set_cell_type(-300, 100, WATER);
  EXPECT_EQ(grid_db.get_cell(1, 7), LAND);

  struct Case {
    double x;
    int bits;
    bool is;
    int mask;
    bool is_only;
  };
  const Case cases[] = {
      {100, NOWALK, true, LAND | TERRAIN_ICE, false},
      {116, TERRAIN_ICE, true, LAND | TERRAIN_ICE, true},
      {148, NOWALK, false, LAND | TERRAIN_ICE, true},  // plain land
      {132, WATER, true, WATER, false},
      {132, LAND | NOWALK, false, WATER | TERRAIN_SHALLOW, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grid_db.cell_is(c.x, 100, c.bits), c.is) << c.x;
    EXPECT_EQ(grid_db.cell_is_only(c.x, 100, c.mask), c.is_only) << c.x;
  }
}

TEST_F(GridDbTest, PrintCellAndColours) {
  EXPECT_EQ(GridDb::print_cell(LAND), "L:....");
  EXPECT_EQ(GridDb::print_cell(LAND | TERRAIN_SHALLOW), "L:.s..");
  EXPECT_EQ(GridDb::print_cell(WATER | NOWALK), "W:n...");
  EXPECT_EQ(GridDb::print_cell(TERRAIN_CLIFF | TERRAIN_FAERIE | TERRAIN_ICE), "C:..fi");
  EXPECT_EQ(GridDb::print_cell(TERRAIN_NONE), "?:....");
  EXPECT_EQ(GridDb::grid_color(LAND), (std::array<int, 3>{0, 100, 0}));
  EXPECT_EQ(GridDb::grid_color(LAND | NOWALK), (std::array<int, 3>{80, 255, 80}));
  EXPECT_EQ(GridDb::grid_color(TERRAIN_NONE | NOWALK), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(GridDb::grid_color(WATER | NOWALK), (std::array<int, 3>{100, 100, 100}));
}

TEST_F(GridDbTest, ResizeKeepsTheContentCentred) {
  for (int j = 1; j <= 48; ++j) grid_db.set_cell(1, j, WATER);
  grid_db.set_grid_size(90, 48);
  EXPECT_EQ(grid_db.grid_w, 90);
  EXPECT_EQ(grid_db.grid_h, 48);
  for (int j = 1; j <= 48; ++j) {
    EXPECT_EQ(grid_db.get_cell(1, j), TERRAIN_NONE);
    EXPECT_EQ(grid_db.get_cell(2, j), WATER);  // the old first column moved one right
    EXPECT_EQ(grid_db.get_cell(3, j), LAND);
    EXPECT_EQ(grid_db.get_cell(89, j), LAND);
    EXPECT_EQ(grid_db.get_cell(90, j), TERRAIN_NONE);
  }
  grid_db.set_grid_size(88, 46);  // shrinking drops the outer columns and rows
  EXPECT_EQ(grid_db.get_cell(1, 1), WATER);
  EXPECT_EQ(grid_db.grid_h, 46);
}

TEST_F(GridDbTest, SaveLine) {
  grid_db.init_grid(2, 3, -192, 0);
  grid_db.set_cell(1, 1, 1);
  grid_db.set_cell(1, 2, 257);
  grid_db.set_cell(2, 3, 258);
  EXPECT_EQ(grid_db.save_text(),
            "return {\n"
            "ox=-192, oy=0,\n"
            "grid={\n"
            "{1,257,0,},{0,0,258,},}}\n");
  grid_db.set_grid_offset(-0.0, 12.5);
  EXPECT_EQ(grid_db.save_text().substr(0, 23), "return {\nox=-0, oy=12.5");
}

TEST_F(GridDbTest, WaypointsAroundAWall) {
  // A wall of non-walkable land across column 40, open at the top rows only.
  for (int j = 2; j <= 40; ++j) grid_db.set_cell(40, j, LAND | NOWALK);
  const Point from = grid_db.cell_pos(30, 10);
  const Point to{grid_db.cell_pos(50, 10).x + 3, grid_db.cell_pos(50, 10).y - 2};
  auto wp = grid_db.find_waypoints(from, std::nullopt, to, LAND);
  ASSERT_TRUE(wp.has_value());
  ASSERT_FALSE(wp->empty());
  // The last waypoint is the exact goal point; the others are cell centres off the wall.
  EXPECT_DOUBLE_EQ(wp->back().x, to.x);
  EXPECT_DOUBLE_EQ(wp->back().y, to.y);
  for (size_t k = 0; k + 1 < wp->size(); ++k) {
    EXPECT_FALSE(grid_db.cell_is((*wp)[k].x, (*wp)[k].y, NOWALK));
  }
  // Walking over non-walkable land is allowed when the terrains say so: a straight route.
  auto straight = grid_db.find_waypoints(from, std::nullopt, to, LAND | NOWALK);
  ASSERT_TRUE(straight.has_value());
  EXPECT_LT(straight->size(), wp->size());
}

TEST_F(GridDbTest, WaypointStartCells) {
  grid_db.set_cell(20, 20, WATER);
  const Point water = grid_db.cell_pos(20, 20);
  const Point land = grid_db.cell_pos(25, 20);
  // A goal next to the start: an empty list (walk straight there).
  auto adjacent = grid_db.find_waypoints(land, std::nullopt, grid_db.cell_pos(26, 20), LAND);
  ASSERT_TRUE(adjacent.has_value());
  EXPECT_TRUE(adjacent->empty());
  // Two cells away: the goal point alone.
  auto two = grid_db.find_waypoints(land, std::nullopt, grid_db.cell_pos(27, 20), LAND);
  ASSERT_TRUE(two.has_value());
  EXPECT_EQ(two->size(), 1u);
  // An invalid start with a valid fallback starts from the fallback.
  auto fallback =
      grid_db.find_waypoints(water, grid_db.cell_pos(21, 20), grid_db.cell_pos(23, 20), LAND);
  ASSERT_TRUE(fallback.has_value());
  ASSERT_TRUE(grid_db.waypoints_cache.has_value());
  EXPECT_EQ(grid_db.waypoints_cache->from_c, (GridDb::Cell{21, 20}));
  // Without a fallback the nearest valid cell (first in scan order) is used.
  auto nearby = grid_db.find_waypoints(water, std::nullopt, grid_db.cell_pos(23, 20), LAND);
  ASSERT_TRUE(nearby.has_value());
  EXPECT_EQ(grid_db.waypoints_cache->from_c, (GridDb::Cell{19, 19}));
  // Nothing valid within distance 5: nothing.
  for (int i = 10; i <= 30; ++i) {
    for (int j = 10; j <= 30; ++j) grid_db.set_cell(i, j, WATER);
  }
  EXPECT_FALSE(grid_db.find_waypoints(water, std::nullopt, land, LAND).has_value());
  // No route at all (a river across the field): nothing, and nothing stays cached.
  for (int j = 1; j <= 48; ++j) grid_db.set_cell(60, j, WATER);
  ASSERT_TRUE(grid_db.find_waypoints(grid_db.cell_pos(50, 20), std::nullopt,
                                     grid_db.cell_pos(55, 20), LAND));
  EXPECT_FALSE(
      grid_db.find_waypoints(grid_db.cell_pos(50, 20), std::nullopt, grid_db.cell_pos(70, 20), LAND)
          .has_value());
  EXPECT_FALSE(grid_db.waypoints_cache.has_value());
}

// The cache used to hand every caller asking from the same cells the same list, whatever its
// terrains or exact goal, and a walker taking waypoints off its list emptied everyone's.
TEST_F(GridDbTest, WaypointCacheIsPerQueryAndHandsOutCopies) {
  for (int j = 2; j <= 40; ++j) grid_db.set_cell(40, j, LAND | NOWALK);
  const Point from = grid_db.cell_pos(30, 10);
  const Point to = grid_db.cell_pos(50, 10);
  auto walker_a = grid_db.find_waypoints(from, std::nullopt, to, LAND);
  ASSERT_TRUE(walker_a.has_value());
  const auto expected = *walker_a;
  walker_a->clear();  // walker A consumes its route
  auto walker_b = grid_db.find_waypoints(from, std::nullopt, to, LAND);
  ASSERT_TRUE(walker_b.has_value());
  EXPECT_EQ(walker_b->size(), expected.size());
  // Another terrain set from the same cells gets its own route, not the cached one.
  auto other = grid_db.find_waypoints(from, std::nullopt, to, LAND | NOWALK);
  ASSERT_TRUE(other.has_value());
  EXPECT_NE(other->size(), expected.size());
  // Another exact goal point in the same goal cell ends at that point.
  const Point to2{to.x + 5, to.y + 5};
  auto moved = grid_db.find_waypoints(from, std::nullopt, to2, LAND | NOWALK);
  ASSERT_TRUE(moved.has_value());
  EXPECT_DOUBLE_EQ(moved->back().x, to2.x);
  EXPECT_DOUBLE_EQ(moved->back().y, to2.y);
}

TEST_F(GridDbTest, LineWaypoints) {
  const Point from = grid_db.cell_pos(10, 10);
  auto line = grid_db.find_line_waypoints(from, grid_db.cell_pos(14, 12), LAND);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->cells, (std::vector<GridDb::Cell>{{11, 10}, {12, 11}, {13, 11}, {14, 12}}));
  ASSERT_EQ(line->points.size(), 4u);
  EXPECT_DOUBLE_EQ(line->points[0].x, grid_db.cell_pos(11, 10).x);
  // Equal cells: two empty lists.
  auto same = grid_db.find_line_waypoints(from, from, LAND);
  ASSERT_TRUE(same.has_value());
  EXPECT_TRUE(same->cells.empty());
  EXPECT_TRUE(same->points.empty());
  // A blocked cell on the line: nothing.
  grid_db.set_cell(12, 11, WATER);
  EXPECT_FALSE(grid_db.find_line_waypoints(from, grid_db.cell_pos(14, 12), LAND).has_value());
}

TEST(GridDbFiles, LoadSaveAndFailures) {
  test_log::ExpectErrors expected({"data_reader.ERROR", "grid_db.ERROR"});
  LevelDirs dirs;
  grid_db.init();
  // A stage grid file as the stages store it.
  dirs.write_level("g1_grid", "return {\nox=-192, oy=-0,\ngrid={\n{1,1,257,},{2,258,1,},}}\n");
  ASSERT_TRUE(grid_db.load("g1"));
  EXPECT_EQ(grid_db.grid_w, 2);
  EXPECT_EQ(grid_db.grid_h, 3);
  EXPECT_EQ(grid_db.ox, -192);
  EXPECT_EQ(grid_db.get_cell(1, 3), 257);
  EXPECT_EQ(grid_db.get_cell(2, 2), 258);
  // Saving writes the same form back ("-0" stays "-0"), and it reads back equal. Stage files
  // are written by the development tools only.
  if constexpr (DEBUG) {
    ASSERT_TRUE(grid_db.save("g2"));
    const std::string saved = dirs.read_level("g2_grid");
    EXPECT_EQ(saved, "return {\nox=-192, oy=-0,\ngrid={\n{1,1,257,},{2,258,1,},}}\n");
    const auto before = grid_db.grid;
    ASSERT_TRUE(grid_db.load("g2"));
    EXPECT_EQ(grid_db.grid, before);
  } else {
    EXPECT_FALSE(grid_db.save("g2"));
  }

  // A grid that cannot be read replaces nothing with the old stage's grid: the model is empty
  // and every query reads no terrain.
  dirs.write_level("bad_grid", "return { grid = { {1, 1, ");
  EXPECT_FALSE(grid_db.load("bad"));
  EXPECT_FALSE(grid_db.has_grid());
  EXPECT_EQ(grid_db.cell_type(0, 0).value, TERRAIN_NONE);
  ASSERT_TRUE(grid_db.load("g1"));
  EXPECT_FALSE(grid_db.load("missing"));
  EXPECT_FALSE(grid_db.has_grid());
  EXPECT_EQ(grid_db.loaded_name, "");
  grid_db.init();
}

TEST(GridDbFiles, LegacyListForm) {
  LevelDirs dirs;
  grid_db.init();
  grid_db.set_grid_offset(-50, 10);
  dirs.write_level("old_grid",
                   "return { grid = {"
                   " {column='0', row='0', terrainType='1', walkable='true'},"
                   " {column='0', row='1', terrainType='2'},"
                   " {column='1', row='0', terrainType='4'},"
                   " {column='1', row='1', terrainType='8'},"
                   " {column='2', row='0', terrainType='16'},"
                   " {column='2', row='1', terrainType='3'} } }");
  ASSERT_TRUE(grid_db.load_legacy("old"));
  EXPECT_EQ(grid_db.grid_w, 3);
  EXPECT_EQ(grid_db.grid_h, 2);
  EXPECT_EQ(grid_db.get_cell(1, 1), LAND);
  EXPECT_EQ(grid_db.get_cell(1, 2), LAND | NOWALK);
  EXPECT_EQ(grid_db.get_cell(2, 1), WATER);
  EXPECT_EQ(grid_db.get_cell(2, 2), WATER | TERRAIN_SHALLOW);
  EXPECT_EQ(grid_db.get_cell(3, 1), WATER | NOWALK);
  EXPECT_EQ(grid_db.get_cell(3, 2), TERRAIN_NONE);
  // The older form carries no origin: the one in place stays.
  EXPECT_EQ(grid_db.ox, -50);
  EXPECT_EQ(grid_db.oy, 10);
  grid_db.init();
}

}  // namespace
