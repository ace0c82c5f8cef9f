// Grids painted from a grid source: the corridors of land roads and of sea lanes, each with
// its own value, and the open sea painted over them as an area.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "all/editor/stage_authoring.h"
#include "all/grid_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "constants.h"

namespace {

using zcore::Point;
using zcore::Value;

Value data(const std::string& text) {
  level_files::ReadResult r =
      level_files::read_text("return " + text, "test", &level_utils::stage_data_env());
  EXPECT_TRUE(r.ok()) << r.error;
  return r.value;
}

// A land road east along y 100 and a sea lane east along y 300, both 40 px wide, crossing a
// land road north along x 500; open sea around (200, 500).
class StageGrid : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto text = stage_authoring::paths_file_text(
        data("{ curves = {"
             " { through = { v(0, 100), v(400, 100), v(800, 100) }, width = 40 },"
             " { through = { v(0, 300), v(400, 300), v(800, 300) }, width = 40 },"
             " { through = { v(500, 0), v(500, 350), v(500, 700) }, width = 40 } } }"),
        &error);
    ASSERT_TRUE(text) << error;
    level_files::ReadResult r = level_files::read_text(*text, "test paths");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_TRUE(paths.load_value(r.value, std::nullopt, "test"));
  }
  std::optional<stage_authoring::GridSpec> spec(const std::string& corridor,
                                                std::string* error = nullptr) {
    return stage_authoring::grid_spec_from_value(
        data("{ w = 50, h = 45, ox = 0, oy = 0, fill = TERRAIN_LAND + TERRAIN_NOWALK, "
             "corridor = " +
             corridor +
             ", areas = { { circle = { x = 200, y = 520, r = 60 }, value = TERRAIN_WATER } } }"),
        error);
  }
  int at(const GridDb& grid, Point p) const { return grid.cell_type(p.x, p.y).value; }
  PathDb paths;
};

TEST_F(StageGrid, ASeaLaneLiesOnWaterAndLandRoadsOnLand) {
  auto s = spec("{ value = TERRAIN_LAND, margin = 0, paths = { [2] = TERRAIN_WATER } }");
  ASSERT_TRUE(s);
  GridDb grid;
  stage_authoring::paint_grid(grid, *s, paths);
  struct Case {
    Point p;
    int value;
  } cases[] = {
      {{200, 100}, TERRAIN_LAND},                   // the land road
      {{200, 300}, TERRAIN_WATER},                  // the sea lane
      {{200, 320}, TERRAIN_WATER},                  // inside its width
      {{500, 600}, TERRAIN_LAND},                   // the north road
      {{500, 300}, TERRAIN_WATER},                  // the crossing: the lower path's value
      {{200, 200}, TERRAIN_LAND | TERRAIN_NOWALK},  // between them, the fill
      {{200, 520}, TERRAIN_WATER},                  // the open sea area
  };
  for (const Case& c : cases) {
    EXPECT_EQ(at(grid, c.p), c.value) << c.p.x << "," << c.p.y;
  }
  // Without a value of its own every corridor takes the common one.
  auto plain = spec("{ value = TERRAIN_LAND, margin = 0 }");
  ASSERT_TRUE(plain);
  stage_authoring::paint_grid(grid, *plain, paths);
  EXPECT_EQ(at(grid, {200, 300}), TERRAIN_LAND);
}

TEST_F(StageGrid, AMalformedPathValueIsRefused) {
  for (const char* corridor : {"{ value = TERRAIN_LAND, paths = { [0] = TERRAIN_WATER } }",
                               "{ value = TERRAIN_LAND, paths = { water = TERRAIN_WATER } }",
                               "{ value = TERRAIN_LAND, paths = { [2] = 'water' } }"}) {
    std::string error;
    EXPECT_FALSE(spec(corridor, &error)) << corridor;
    EXPECT_NE(error.find("corridor paths"), std::string::npos) << error;
  }
}

}  // namespace
