/*
 * Checks that edits made to a stage are turned back into source text, by producing the text,
 * reading it again with level_files::read_text and comparing the result with the edit. The grid
 * tests diff a painted grid against its base into rectangles and append rectangles to a source.
 * The curve tests load a source into a PathDb, edit it, ask edited_curves_source for the changed
 * record, and write that either afresh or into the existing text. Both curve round trips end by
 * diffing the reread source against the edit, where no change may be left.
 */
#include "all/editor/stage_sources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/editor/path_edit.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "constants.h"

namespace {

using stage_authoring::Area;

// A grid of w x h land cells at (ox, oy).
GridDb land(int w, int h, double ox = 0, double oy = 0) {
  GridDb g;
  g.init_grid(w, h, ox, oy, 16);
  // Cells are numbered from 1 in both directions, so the loops include w and h, and cell (i, j)
  // starts at x = ox + (i - 1) * 16, y = oy + (j - 1) * 16.
  for (int i = 1; i <= w; ++i)
    for (int j = 1; j <= h; ++j) g.set_cell(i, j, TERRAIN_LAND);
  return g;
}

// Neighbouring changed cells of one row and one value merge into a single rectangle in world
// units; a different value or an unchanged cell ends the run. With the origin at (-32, 16), cell
// (2, 1) gives x = -32 + 16 = -16 and y = 16, and cell (6, 3) gives x = -32 + 5 * 16 = 48 and y =
// 16 + 2 * 16 = 48.
TEST(StageSources, PaintedCellsBecomeRowRuns) {
  const GridDb base = land(6, 3, -32, 16);
  struct Cell {
    int i, j, value;
  };
  const struct {
    const char* what;
    std::vector<Cell> painted;
    std::vector<Area> areas;  // x, y, w, h, value
  } cases[] = {
      {"nothing painted", {}, {}},
      {"one cell", {{2, 1, TERRAIN_WATER}}, {{Area::Kind::rect, -16, 16, 16, 16, 0, {}, TERRAIN_WATER}}},
      {"a run and a different neighbour",
       {{1, 2, TERRAIN_CLIFF}, {2, 2, TERRAIN_CLIFF}, {3, 2, TERRAIN_WATER}},
       {{Area::Kind::rect, -32, 32, 32, 16, 0, {}, TERRAIN_CLIFF},
        {Area::Kind::rect, 0, 32, 16, 16, 0, {}, TERRAIN_WATER}}},
      {"two rows, a gap between",
       {{1, 1, TERRAIN_NONE}, {3, 1, TERRAIN_NONE}, {6, 3, TERRAIN_NONE}},
       {{Area::Kind::rect, -32, 16, 16, 16, 0, {}, TERRAIN_NONE},
        {Area::Kind::rect, 0, 16, 16, 16, 0, {}, TERRAIN_NONE},
        {Area::Kind::rect, 48, 48, 16, 16, 0, {}, TERRAIN_NONE}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a grid equal to the base, so the cells painted next are the only
    // differences.
    GridDb painted = land(6, 3, -32, 16);
    for (const Cell& p : c.painted) painted.set_cell(p.i, p.j, p.value);
    const std::vector<Area> got = stage_sources::painted_areas(base, painted);
    // This has to stop the test on a mismatch, because the loop below indexes both lists with the
    // same k.
    ASSERT_EQ(got.size(), c.areas.size());
    for (size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].x, c.areas[k].x) << k;
      EXPECT_EQ(got[k].y, c.areas[k].y) << k;
      EXPECT_EQ(got[k].w, c.areas[k].w) << k;
      EXPECT_EQ(got[k].h, c.areas[k].h) << k;
      EXPECT_EQ(got[k].value, c.areas[k].value) << k;
    }
  }
  // A painted grid smaller than the source's: the cells it does not cover are the source's.
  GridDb small = land(2, 1, -32, 16);
  small.set_cell(1, 1, TERRAIN_WATER);
  // The small grid covers cells (1, 1) and (2, 1), and only the first differs from the base.
  // Counting the 16 uncovered cells as changed would give more than one area.
  ASSERT_EQ(stage_sources::painted_areas(base, small).size(), 1u);
}

TEST(StageSources, AreasAreAppendedAfterTheSourcesOwn) {
  const std::vector<Area> areas = {{Area::Kind::rect, -32, 16, 32, 16, 0, {}, TERRAIN_WATER}};
  // The first source has a closing brace inside a Lua comment, so finding the end of the list by
  // counting raw braces would go wrong. The other two have no areas list at all and an empty one
  // on the same line as everything else.
  const struct {
    const char* what;
    std::string text;
    // The source's own areas plus the one appended: 2 where the source already has one, 1 where
    // its list is empty or absent.
    size_t areas_after;
  } cases[] = {
      {"with areas",
       "-- a source\nreturn {\n  w = 6, h = 3, ox = -32, oy = 16, fill = TERRAIN_LAND,\n"
       "  areas = {\n    { rect = r(0, 0, 16, 16), value = TERRAIN_CLIFF }, -- a } in a comment\n"
       "  },\n}\n",
       2},
      {"without areas", "return {\n  w = 6, h = 3, ox = -32, oy = 16, fill = TERRAIN_LAND,\n}\n", 1},
      {"areas on one line", "return { w = 6, h = 3, ox = -32, oy = 16, areas = {} }", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto out = stage_sources::append_areas(c.text, areas, &error);
    ASSERT_TRUE(out) << error;
    EXPECT_EQ(out->substr(0, 8), c.text.substr(0, 8));
    const auto read = level_files::read_text(*out, "source", &level_utils::stage_data_env());
    ASSERT_TRUE(read.ok()) << *out;
    const auto spec = stage_authoring::grid_spec_from_value(read.value, &error);
    ASSERT_TRUE(spec) << error << "\n" << *out;
    ASSERT_EQ(spec->areas.size(), c.areas_after) << *out;
    // The appended area must be the last one. It can be told from the source's own, which is a
    // cliff 16 wide, by being water and 32 wide.
    const Area& last = spec->areas.back();
    EXPECT_EQ(last.value, TERRAIN_WATER);
    EXPECT_EQ(last.w, 32);
    // Nothing to append: the text as it stands.
    EXPECT_EQ(stage_sources::append_areas(c.text, {}, &error), c.text);
  }
  std::string error;
  // Text without a returned table has no place for the areas, so the result is empty and the error
  // says why.
  EXPECT_FALSE(stage_sources::append_areas("-- no record", areas, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace

namespace {

// An edited curve is written in the nodes form keeping its sampling; the others as they stand.
TEST(StageSources, EditedCurvesGoIntoTheSourceInTheNodesForm) {
  const std::string text =
      "return { curves = { { through = { v(0, 100), v(300, 100), v(600, 200) }, width = 40 },\n"
      "  { through = { v(0, 400), v(600, 400) }, width = 30, spacing = \"exact\" } },\n"
      "  connections = { [2] = 1 }, active = { true, true } }\n";
  level_files::ReadResult r = level_files::read_text(text, "test_curves", &level_utils::stage_data_env());
  ASSERT_TRUE(r.ok()) << r.error;
  const zcore::Value source = r.value;
  PathDb edited;
  std::string error;
  ASSERT_TRUE(stage_authoring::load_curves_source(edited, source, &error)) << error;
  // An empty result means there is nothing to write: curves just loaded must compare equal to the
  // source they came from.
  EXPECT_FALSE(stage_sources::edited_curves_source(source, edited));

  // The PathDb vectors count from 0 and the source tables from 1, so this moves the first node of
  // the lower curve, read below as curves[2], from y = 400 to 420.
  edited.path_curves[1].nodes[0].y = 420;
  const auto changed = stage_sources::edited_curves_source(source, edited);
  ASSERT_TRUE(changed);
  EXPECT_EQ((*changed)["curves"][1], source["curves"][1]);  // the same entry
  EXPECT_TRUE((*changed)["curves"][2]["nodes"].is_table());
  EXPECT_EQ((*changed)["curves"][2]["spacing"], zcore::Value("exact"));

  // The written text reads back to the edited curves and connections.
  const std::string written = stage_sources::curves_source_text(*changed);
  level_files::ReadResult back = level_files::read_text(written, "test_curves", &level_utils::stage_data_env());
  ASSERT_TRUE(back.ok()) << back.error << "\n" << written;
  PathDb reread;
  ASSERT_TRUE(stage_authoring::load_curves_source(reread, back.value, &error)) << error;
  ASSERT_EQ(reread.path_curves.size(), 2u);
  EXPECT_EQ(reread.path_curves[1].nodes, edited.path_curves[1].nodes);
  // The first curve went through the text in its original through form and the second in the nodes
  // form, so the two comparisons cover both ways of writing a curve.
  EXPECT_EQ(reread.path_curves[0].nodes, edited.path_curves[0].nodes);
  EXPECT_EQ(reread.path_connections, edited.path_connections);
  EXPECT_FALSE(stage_sources::edited_curves_source(back.value, edited));
}

}  // namespace

namespace {

namespace path_edit = game_editor::path_edit;

// The edited curves are written into the source's own text: its comments and unchanged entries
// stay as they stand, whatever the edit (a node moved, a path added, one removed, a connection).
TEST(StageSources, EditedCurvesAreWrittenInPlaceKeepingTheComments) {
  const std::string text =
      "-- Curves of a test stage: the header says what the roads are.\n"
      "return {\n"
      "  curves = {\n"
      "    -- the upper road\n"
      "    { through = { v(0, 100), v(300, 100), v(600, 200) }, width = 40 },\n"
      "    { through = { v(0, 400), v(600, 400) },  -- the lower road, a straight run\n"
      "      width = 30, spacing = \"exact\" },\n"
      "  },\n"
      "  connections = { [2] = 1 },  -- the lower road joins the upper one\n"
      "}\n";
  const std::string upper = "{ through = { v(0, 100), v(300, 100), v(600, 200) }, width = 40 }";
  const struct {
    const char* what;
    // A plain function pointer, so the lambdas below cannot capture. The path and node numbers
    // they pass count from 1: set_node_pos(db, 2, 1, 0, 420) puts the first node of the second
    // path at (0, 420).
    void (*edit)(PathDb&);
    // The number of curves after the edit: 3 after a copy, 1 after a removal, otherwise still 2.
    size_t paths;
    bool nodes_form;  // whether a curve is written in the nodes form
  } cases[] = {
      {"a node moved", [](PathDb& db) { path_edit::set_node_pos(db, 2, 1, 0, 420); }, 2, true},
      {"a path copied", [](PathDb& db) { path_edit::duplicate_path(db, 2); }, 3, false},
      {"a path removed", [](PathDb& db) { path_edit::remove_path(db, 2); }, 1, false},
      {"a connection cleared", [](PathDb& db) { path_edit::set_path_connection(db, 2, -1); }, 2,
       false},
      {"the paths swapped", [](PathDb& db) { path_edit::change_path_idx(db, 2, 1); }, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    level_files::ReadResult r =
        level_files::read_text(text, "test_curves", &level_utils::stage_data_env());
    ASSERT_TRUE(r.ok()) << r.error;
    PathDb edited;
    std::string error;
    ASSERT_TRUE(stage_authoring::load_curves_source(edited, r.value, &error)) << error;
    c.edit(edited);
    const auto changed = stage_sources::edited_curves_source(r.value, edited);
    ASSERT_TRUE(changed);
    // The text and r.value must belong together: the record says what the text holds now, and the
    // changed record what it should hold.
    const auto written = stage_sources::curves_source_edited_text(text, r.value, *changed);
    ASSERT_TRUE(written);
    for (const char* kept :
         {"-- Curves of a test stage: the header says what the roads are.\n",
          "    -- the upper road\n    ", "-- the lower road joins the upper one"})
      EXPECT_NE(written->find(kept), std::string::npos) << kept << "\n" << *written;
    // The entry is searched for as literal text, so rewriting it with other spacing fails even if
    // it reads back to the same value.
    EXPECT_NE(written->find(upper), std::string::npos) << *written;
    // A curve the source holds, moved or copied, keeps its entry as it stands.
    EXPECT_EQ(written->find("nodes = ") != std::string::npos, c.nodes_form) << *written;
    // Removing the lower road may take the comment inside its entry along, so that comment is
    // demanded only while two or more paths remain.
    if (c.paths >= 2) {
      EXPECT_NE(written->find("-- the lower road, a straight run"), std::string::npos);
    }
    // It reads back to the edited curves, and is the edit's whole record.
    level_files::ReadResult back =
        level_files::read_text(*written, "test_curves", &level_utils::stage_data_env());
    ASSERT_TRUE(back.ok()) << back.error << "\n" << *written;
    PathDb reread;
    ASSERT_TRUE(stage_authoring::load_curves_source(reread, back.value, &error)) << error;
    ASSERT_EQ(reread.path_curves.size(), c.paths);
    for (size_t k = 0; k < c.paths; ++k)
      EXPECT_EQ(reread.path_curves[k].nodes, edited.path_curves[k].nodes) << k;
    EXPECT_EQ(reread.path_connections, edited.path_connections);
    EXPECT_FALSE(stage_sources::edited_curves_source(back.value, edited)) << *written;
  }
}

}  // namespace
