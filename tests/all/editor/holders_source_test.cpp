/*
 * Checks how a source of holders becomes the text of a locations file, and what is reported when
 * it cannot. The fixture loads a path table and then paints a grid from it; each test passes its
 * holders to make, which wraps them in one fixed source and hands over both tables. Success is
 * judged by the exact text written, failure by an empty result together with the exact message
 * left in the shared error string.
 */
#include "all/editor/holders_source.h"

#include <gtest/gtest.h>

#include <string>

#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/editor/stage_authoring.h"
#include "tests/all/editor/source_test_support.h"

namespace {

using source_test::data;
using source_test::file_data;
using zcore::Value;

// One straight road 40 px wide walking east along y 300, from x 0 to x 700; the ground
// beside it is land nobody walks on, the road and a square at (600, 500) are walkable.
class HoldersSource : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The road is turned into file text and read back as a data file, so the cases count nodes of
    // the loaded path, where node 50 lies at x 350.
    auto text = stage_authoring::paths_file_text(
        data("{ curves = { { through = { v(0, 300), v(350, 300), v(700, 300) }, width = 40, "
             "spacing = \"exact\" } } }"),
        &error);
    ASSERT_TRUE(text) << error;
    ASSERT_TRUE(paths.load_value(file_data(*text), std::nullopt, "test"));
    // A margin of 0 keeps the walkable corridor to the road's own width, 20 px either side of y
    // 300, so a point such as (352, 380) is off it.
    auto spec = stage_authoring::grid_spec_from_value(
        data("{ w = 40, h = 40, ox = 0, oy = 0, fill = TERRAIN_LAND + TERRAIN_NOWALK, "
             "corridor = { value = TERRAIN_LAND, margin = 0 }, "
             "areas = { { rect = r(580, 480, 40, 40), value = TERRAIN_LAND } } }"),
        &error);
    ASSERT_TRUE(spec) << error;
    // The paths must be loaded by now, because the corridor is painted along them.
    stage_authoring::paint_grid(grid, *spec, paths);
  }

  std::optional<std::string> make(const std::string& holders) {
    // Cases in one test share this string; without the reset, a message from an earlier case could
    // pass for this one's.
    error.clear();
    // The style is given once for the whole source and shows up on each holder's line.
    return holders_source::locations_file_text(
        data("{ comment = \"Locations of the test stage.\", style = \"desert\", holders = { " +
             holders + " }, entrances = { { pos = v(10, 300), r = -1.8325626913965292, " +
             "len = 310.0139829973827 } }, exits = { { id = \"defend_1\", pos = v(690, 300) } } }"),
        paths, grid, &error);
  }

  PathDb paths;
  GridDb grid;
  std::string error;
};

// Rally point (663, 455) lies off both the road and the square, yet it is kept, and no y is
// lowered by 4. Holder 04 names no type and gets "default".
TEST_F(HoldersSource, GivenHoldersEntrancesAndExitsAreCopiedAsTheyStand) {
  auto text = make(R"({ id = "04", pos = v(781, 315), rally_pos = v(0, 0) },
                      { id = "14", type = "legionarcher", pos = v(667, 323), rally_pos = v(663, 455) })");
  ASSERT_TRUE(text) << error;
  // Comparing the whole text also pins the field order, the indentation and the digits of r and
  // len.
  EXPECT_EQ(
      *text,
      "-- Locations of the test stage.\n"
      "return {\n"
      "  holders = {\n"
      "    { id = \"04\", style = \"desert\", type = \"default\", pos = { x = 781, y = 315 }, "
      "rally_pos = { x = 0, y = 0 } },\n"
      "    { id = \"14\", style = \"desert\", type = \"legionarcher\", pos = { x = 667, y = 323 "
      "}, rally_pos = { x = 663, y = 455 } },\n"
      "  },\n"
      "  entrances = {\n"
      "    { pos = { x = 10, y = 300 }, r = -1.8325626913965292, len = 310.0139829973827 },\n"
      "  },\n"
      "  exits = {\n"
      "    { id = \"defend_1\", pos = { x = 690, y = 300 } },\n"
      "  },\n"
      "}\n");
}

// The line of the holder in the file made from a single holder.
std::string holder_line(const std::string& text) {
  // Exit lines start the same way, so this relies on the holders block being written first.
  // Entrance lines start with pos and do not match.
  const size_t a = text.find("    { id");
  return a == std::string::npos ? "" : text.substr(a, text.find('\n', a) - a);
}

TEST_F(HoldersSource, OpenHoldersArePlacedBesideTheirPath) {
  // For side "right" at 55.4 the sum is 300 - 55.4 - 4 = 240.6, written as 241. A given rally
  // point is lowered too, 500 to 496, but v(0, 0) is a marker and stays 0, 0.
  struct Case {
    const char* holder;
    const char* line;
  } cases[] = {
      // Left of walking east is above (greater y); stored 4 below where it stands, and so is
      // its rally point, the road's centre at the node.
      {R"({ id = "16", beside = { path = 1, node = 50, side = "left", distance = 60 } })",
       R"(    { id = "16", style = "desert", type = "default", pos = { x = 350, y = 356 }, rally_pos = { x = 350, y = 296 } },)"},
      {R"({ id = "17", beside = { path = 1, node = 50, side = "right", distance = 55.4 } })",
       R"(    { id = "17", style = "desert", type = "default", pos = { x = 350, y = 241 }, rally_pos = { x = 350, y = 296 } },)"},
      // A rally point on walkable ground stays; one off it goes to the nearest walkable cell.
      {R"({ id = "18", beside = { path = 1, node = 50, side = "left", distance = 60 }, rally_pos = v(600, 500) })",
       R"(    { id = "18", style = "desert", type = "default", pos = { x = 350, y = 356 }, rally_pos = { x = 600, y = 496 } },)"},
      {R"({ id = "19", beside = { path = 1, node = 50, side = "left", distance = 60 }, rally_pos = v(352, 380) })",
       R"(    { id = "19", style = "desert", type = "default", pos = { x = 350, y = 356 }, rally_pos = { x = 344, y = 308 } },)"},
      // No rally point: the site never has a barracks.
      {R"({ id = "20", beside = { path = 1, node = 50, side = "left", distance = 60 }, rally_pos = v(0, 0) })",
       R"(    { id = "20", style = "desert", type = "default", pos = { x = 350, y = 356 }, rally_pos = { x = 0, y = 0 } },)"},
  };
  for (const Case& c : cases) {
    auto text = make(c.holder);
    // Stops the test here, since the next line dereferences the result.
    ASSERT_TRUE(text) << c.holder << ": " << error;
    EXPECT_EQ(holder_line(*text), c.line) << c.holder;
  }
}

TEST_F(HoldersSource, SourcesThatCannotBeMadeSayWhy) {
  // Messages give the place before the lowering by 4: distance 60 reports y 360, not 356. Distance
  // 15 is refused because it is less than the road's half width of 20. In the last case the id is
  // a number, so the 1 in the message is the holder's place in the list.
  struct Case {
    const char* holders;
    const char* error;
  } cases[] = {
      {R"({ id = "1", beside = { path = 1, node = 50, side = "left", distance = 15 } })",
       "holder 1: placed at (350, 315), on path 1"},
      {R"({ id = "1", beside = { path = 1, node = 50, side = "left", distance = 60 } }, { id = "2", pos = v(380, 330), rally_pos = v(0, 0) })",
       "holder 1: placed at (350, 360), on holder 2"},
      {R"({ id = "1", beside = { path = 1, node = 50, side = "left", distance = 60 } }, { id = "2", beside = { path = 1, node = 53, side = "left", distance = 80 } })",
       "holder 1: placed at (350, 360), on holder 2"},
      {R"({ id = "1", beside = { path = 2, node = 5, side = "left", distance = 60 } })",
       "holder 1: no path 2"},
      {R"({ id = "1", beside = { path = 1, node = 900, side = "left", distance = 60 } })",
       "holder 1: path 1 has no node 900"},
      {R"({ id = "1", beside = { path = 1, node = 5, side = "up", distance = 60 } })",
       "holder 1: side must be \"left\" or \"right\""},
      {R"({ id = "1", beside = { path = 1, node = 5, side = "left" } })",
       "holder 1: distance must be a positive number"},
      {R"({ id = "1", pos = v(1, 2) })", "holder 1: needs pos and rally_pos, or beside"},
      {R"({ id = "1", pos = v(1, 2), rally_pos = v(0, 0) }, { id = "1", pos = v(5, 2), rally_pos = v(0, 0) })",
       "holder 1: given twice"},
      {R"({ id = 3, pos = v(1, 2), rally_pos = v(0, 0) })", "holder 1: no id text"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(make(c.holders)) << c.holders;
    // The full message is compared, so rewording one in the holders code means changing it here
    // too.
    EXPECT_EQ(error, c.error) << c.holders;
  }
}

}  // namespace
