// The tower menu reader on tables written inline: what a bad item costs (only itself, with
// its file and line) and what each action keeps of its argument.
#include "all/tower_menus.h"

#include <gtest/gtest.h>

#include "lib/zcore/data_reader.h"
#include "tests/all/log_capture.h"

namespace {

using tower_menus::Action;

// A text that doesn't parse fails the check here, but the reader still runs, on an empty value, so
// the test goes on to show its own failures too. The name "menus.tbl" goes to both calls, and the
// expected log texts begin with it.
tower_menus::Table read(const char* text) {
  std::optional<zcore::Value> v = zcore::read_data_text(text, "menus.tbl");
  EXPECT_TRUE(v);
  return tower_menus::read(v.value_or(zcore::Value()), "menus.tbl");
}

TEST(TowerMenuReader, ABadItemIsLeftOutWithItsLineAndTheRestStays) {
  LogCapture log({"tower_menus"});
  tower_menus::Table t = read(R"(return {
    keep = {
      {
        { action = "tw_sell", image = "s", place = 9 },
        { action = "tw_fly", image = "f", place = 1 },
        { action = "tw_upgrade", image = "u", place = 10, action_arg = "x" },
        { action = "tw_upgrade", image = "u", place = 5 },
        { action = "tw_buy_attack", image = "a", place = 6, action_arg = "two" },
        { action = "tw_rally", place = 8 },
      },
      {
        { action = "tw_buy_attack", image = "a", place = 6, action_arg = 2 },
        { action = "upgrade_power", image = "p", place = 7, action_arg = "ray",
          tt_list = { { tt_title = "A" }, { tt_title = "B", tt_desc = "C" } } },
      },
    },
    none = {},
  })");
  // Only tw_sell survives in level 1 and both items survive in level 2, which makes 3 items in 2
  // entries. The empty type none adds no entry.
  EXPECT_EQ(t.entry_count(), 2);
  EXPECT_EQ(t.item_count(), 3);
  ASSERT_TRUE(t.find("keep", 1));
  EXPECT_EQ(t.find("keep", 1)->front().action, Action::sell);
  EXPECT_EQ(t.find("keep", 1)->front().line, 4);
  for (const char* why : {"menus.tbl:5: item 2 of keep level 1 left out: unknown action",
                          "menus.tbl:6: item 3 of keep level 1 left out: place 10",
                          "menus.tbl:7: item 4 of keep level 1 left out: tw_upgrade needs a name",
                          "menus.tbl:8: item 5 of keep level 1 left out: tw_buy_attack needs",
                          "menus.tbl:9: item 6 of keep level 1 left out: no image"}) {
    EXPECT_TRUE(log.has(why, "ERROR")) << why;
  }
  const tower_menus::Entry& second = *t.find("keep", 2);
  // A numeric argument ends up in attack and leaves arg unset, while upgrade_power keeps its text
  // in arg.
  EXPECT_EQ(second[0].attack, 2);
  EXPECT_FALSE(second[0].arg);
  EXPECT_EQ(second[1].arg, "ray");
  ASSERT_EQ(second[1].tt_list.size(), 2u);
  EXPECT_EQ(second[1].tt_list[1].desc.key, "C");
  EXPECT_EQ(second[1].tt_list[0].desc.key, "") << "a missing text stays empty";
  // A type without levels is still listed among the types, so its presence there doesn't mean that
  // find returns an entry.
  EXPECT_TRUE(t.types.count("none"));
  EXPECT_FALSE(t.find("none", 1));
}

TEST(TowerMenuReader, AMissingFileGivesNoMenusAndOneErrorLine) {
  LogCapture log({"tower_menus"});
  tower_menus::set_path("/nonexistent/tower_menus_data.tbl");
  // The table is held by reference, so the checks read what reload handed out even though the path
  // has been set again in between.
  const tower_menus::Table& t = tower_menus::reload();
  tower_menus::set_path("");
  EXPECT_TRUE(t.types.empty());
  EXPECT_EQ(log.count("could not be read", "ERROR"), 1u);
}

}  // namespace
