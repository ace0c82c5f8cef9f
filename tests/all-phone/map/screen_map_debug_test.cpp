// The world map's keys of development builds: the gems key both ways and its bounds, and the
// replays on made-up progress, which never reach the saved slot.
#include <gtest/gtest.h>

#include "globals.h"
#include "tests/all-phone/map/screen_map_fixture.h"

namespace {

using map_fixture::MapScreen;
using zcore::Value;

class MapDebugKeys : public MapScreen {
 protected:
  void SetUp() override {
    MapScreen::SetUp();
    if (IsSkipped()) return;
    if (!DEBUG) GTEST_SKIP() << "a release build has no debug keys";
  }
};

TEST_F(MapDebugKeys, TheGemsKeyTakesAHundredAndStaysWithinItsBounds) {
  struct Case {
    int before, after;
  } cases[] = {{250, 150}, {60, 0}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.before);
    write_slot("{difficulty = 2, gems = " + std::to_string(c.before) + ", levels = {[1] = {}}}");
    open();
    key("g");
    EXPECT_EQ(slot()["gems"], Value(c.after));
    EXPECT_EQ(text("map_gems_label"), std::to_string(c.after));
  }
}

TEST_F(MapDebugKeys, TheReplaysShowMadeUpProgressAndNeverWriteIt) {
  write_slot("{difficulty = 2, levels = {[1] = {stars = 3}, [2] = {stars = 1}, [3] = {}}}");
  open();
  frames(0.5);
  // The test stage starts at the slot's stage count; "n" goes one further.
  key("n");
  EXPECT_EQ(map->debug_test_stage, 4);
  const Value shown = map->shown_progress();
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const int stars = shown["levels"][i]["stars"].int_or(0);
    EXPECT_GE(stars, 1);
    EXPECT_LE(stars, 3);
    EXPECT_EQ(shown["levels"][i][1], Value(2)) << "won in campaign at normal";
  }
  EXPECT_TRUE(shown["levels"][4].is_table());
  EXPECT_TRUE(shown["levels"][5].is_nil());
  EXPECT_EQ(map->unlock_data().new_level, 4);
  EXPECT_EQ(map->unlock_data().show_stars_level, 3);
  // "s": a star more on the stage before; "h" and "i": its heroic and iron badges.
  const int before = shown["levels"][3]["stars"].int_or(0);
  key("s");
  EXPECT_EQ(map->shown_progress()["levels"][3]["stars"], Value(std::min(before + 1, 3)));
  EXPECT_EQ(map->unlock_data().star_count_before, before);
  key("h");
  EXPECT_EQ(map->unlock_data().heroic_level, 3);
  EXPECT_EQ(map->shown_progress()["levels"][3][2], Value(2));
  key("i");
  EXPECT_EQ(map->unlock_data().iron_level, 3);
  // "r": back to the first stage, where "s", "h" and "i" have no stage before.
  key("r");
  EXPECT_EQ(map->debug_test_stage, 1);
  EXPECT_TRUE(map->shown_progress()["levels"][2].is_nil());
  key("s");
  EXPECT_EQ(map->unlock_data().star_count_before, 0);
  frames(1);
  // The player's own progress stays saved.
  const Value levels = slot()["levels"];
  EXPECT_EQ(levels[1]["stars"], Value(3));
  EXPECT_EQ(levels[2]["stars"], Value(1));
  EXPECT_TRUE(levels[3].is_table());
  EXPECT_TRUE(levels[4].is_nil());
}

}  // namespace
