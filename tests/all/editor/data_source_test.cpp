#include "all/editor/data_source.h"

#include <gtest/gtest.h>

#include <string>

#include "all/editor/stage_authoring.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "tests/all/editor/source_test_support.h"

namespace {

using source_test::data;
using source_test::file_data;
using zcore::Value;

// Two roads 40 px wide: road 1 enters from beyond the left edge and walks east along y 300,
// road 2 enters from below the field and walks north along x 500; land nobody walks on beside
// them.
class DataSource : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto text = stage_authoring::paths_file_text(
        data("{ curves = { { through = { v(-100, 300), v(350, 300), v(900, 300) }, width = 40, "
             "spacing = \"exact\" }, { through = { v(500, -100), v(500, 200), v(500, 700) }, "
             "width = 40, spacing = \"exact\" } } }"),
        &error);
    ASSERT_TRUE(text) << error;
    ASSERT_TRUE(paths.load_value(file_data(*text), std::nullopt, "test"));
    auto spec = stage_authoring::grid_spec_from_value(
        data("{ w = 64, h = 48, ox = -192, oy = 0, fill = TERRAIN_LAND + TERRAIN_NOWALK, "
             "corridor = { value = TERRAIN_LAND, margin = 0 } }"),
        &error);
    ASSERT_TRUE(spec) << error;
    stage_authoring::paint_grid(grid, *spec, paths);
  }

  // The data file's text of a source with these sites, flags and mesh, read back.
  std::optional<Value> make(const std::string& holders, const std::string& flags,
                            const std::string& mesh = "") {
    error.clear();
    text = data_source::data_file_text(
        data("{ terrain_style = TERRAIN_STYLE_DESERT, holders = { " + holders +
             " }, wave_flags = { " + flags + " }, data = { level_terrain_type = 4, " + mesh +
             "entities_list = { { template = \"decal_background\", pos = v(512, 384), "
             "[\"render.sprites[1].name\"] = \"stage_bg\", [\"render.sprites[1].z\"] = 1000 } }, "
             "level_mode_overrides = { [GAME_MODE_ENDLESS] = { max_upgrade_level = 5 } } } }"),
        paths, grid, &error);
    if (!text) return std::nullopt;
    return file_data(*text);
  }
  static Value of(const Value& list, const std::string& tpl, int nth = 1) {
    for (int k = 1; k <= list.length(); ++k) {
      if (list[k]["template"].string_or("") == tpl && --nth == 0) return list[k];
    }
    return Value();
  }

  PathDb paths;
  GridDb grid;
  std::optional<std::string> text;
  std::string error;
};

TEST_F(DataSource, TheRecordsStaySitesArePlacedAndFlagsStandAtTheirRoadsStarts) {
  auto d = make(
      "{ id = \"1\", pos = v(200, 400), rally_pos = v(200, 320) }, "
      "{ id = \"2\", beside = { path = 2, node = 40, side = \"right\", distance = 70 } }",
      "{ path = 1 }, { path = 2, pos = v(520, 40), r = -math.pi / 2, len = 2 }",
      "nav_mesh = { [\"1\"] = { \"2\" }, [\"2\"] = { nil, nil, \"1\" } }, ");
  ASSERT_TRUE(d) << error;
  const Value& list = (*d)["entities_list"];
  EXPECT_EQ(list.length(), 5);
  EXPECT_EQ(of(list, "decal_background")["render.sprites[1].name"].string_or(""), "stage_bg");
  EXPECT_EQ((*d).at({"level_mode_overrides", GAME_MODE_ENDLESS, "max_upgrade_level"}).int_or(0), 5);
  // Sites by their ids, each its own row of the mesh, in the stage's style.
  const Value given = of(list, "tower_holder", 1), open = of(list, "tower_holder", 2);
  EXPECT_EQ(given["tower.holder_id"].string_or(""), "1");
  EXPECT_EQ(given["ui.nav_mesh_id"].string_or(""), "1");
  EXPECT_EQ(given["tower.terrain_style"].int_or(0), TERRAIN_STYLE_DESERT);
  EXPECT_EQ(given["tower.default_rally_pos"]["y"].number_or(0), 320);
  // The open site stands 70 px to the right of road 2 (walking north: east), its rally point
  // on the road; no holder shift as a locations file stores.
  EXPECT_EQ(open["tower.holder_id"].string_or(""), "2");
  const Point node = paths.path(2, 1)[39];
  EXPECT_EQ(open["pos"]["x"].number_or(0), node.x + 70);
  EXPECT_EQ(open["pos"]["y"].number_or(0), node.y);
  EXPECT_EQ(open["tower.default_rally_pos"]["x"].number_or(0), node.x);
  // Road 1's flag at its first node on the field, turned back west; road 2's as it says.
  const Value f1 = of(list, "editor_wave_flag", 1), f2 = of(list, "editor_wave_flag", 2);
  const Value& first = f1["editor.path_id"].int_or(0) == 1 ? f1 : f2;
  const Value& second = f1["editor.path_id"].int_or(0) == 1 ? f2 : f1;
  EXPECT_GE(first["pos"]["x"].number_or(-1), 0);
  EXPECT_LT(first["pos"]["x"].number_or(-1), 8);
  EXPECT_NEAR(std::abs(first["editor.r"].number_or(0)), M_PI, 0.05);
  EXPECT_EQ(first["editor.len"].number_or(0), 240);
  EXPECT_EQ(second["pos"]["y"].number_or(0), 40);
  EXPECT_EQ(second["editor.len"].number_or(0), 2);
  // Written as the editor writes: the same text once read back.
  EXPECT_EQ(level_utils::data_text(*d), *text);
}

TEST_F(DataSource, AMalformedSourceSaysWhy) {
  const std::string site = "{ id = \"1\", pos = v(200, 400), rally_pos = v(200, 320) }";
  const struct {
    std::string holders, flags, mesh, says;
  } cases[] = {
      {site + ", " + site, "{ path = 1 }", "", "holder 1: given twice"},
      {"{ id = \"2\", beside = { path = 1, node = 40, side = \"left\", distance = 5 } }",
       "{ path = 1 }", "", "on path 1"},
      {site, "{ path = 2 }", "", "the paths 1 to 2 need one each"},
      {site, "{ path = 1 }, { path = 1 }", "", "given twice"},
      {site, "{ path = 3 }", "", "no path 3"},
      {site, "{ path = 1 }", "nav_mesh = { [\"1\"] = { \"9\" } }, ", "names holder 9"},
      {site, "{ path = 1 }", "nav_mesh = { [\"4\"] = { \"1\" } }, ", "row 4 names no holder"},
      {site + ", { id = \"5\", pos = v(600, 600), rally_pos = v(500, 600) }", "{ path = 1 }",
       "nav_mesh = { [\"1\"] = { } }, ", "no row for holder 5"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(make(c.holders, c.flags, c.mesh)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
