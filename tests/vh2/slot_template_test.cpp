// The game's slot template as new slots get it.
#include "vh2/slot_template.h"

#include <gtest/gtest.h>

#include "all/storage.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"
#include "vh2/game_module.h"

using zcore::Value;

namespace {

// Runs the storage fixture on the game's own slot template, so the counts below are those a
// player's new slot has.
class SlotTemplate : public storage_test::StorageTest {
 protected:
  bool use_small_template() const override { return false; }
  // As a member it is built before SetUp runs and destroyed after TearDown, so the game stays
  // installed for the whole test.
  game_module_test::InstalledGame installed{vh2_game()};
};


TEST_F(SlotTemplate, NewSlotHoldsTheTemplate) {
  Value slot = storage.new_slot(1);
  ASSERT_TRUE(slot.is_table());
  EXPECT_EQ(slot["gems"], Value(0));
  EXPECT_TRUE(slot["achievements"].as_table()->empty());
  EXPECT_TRUE(slot["levels"].as_table()->empty());
  EXPECT_TRUE(slot["bag"].as_table()->empty());
  EXPECT_TRUE(slot["version_string"].is_nil());
  for (const char* u : {"archers", "barracks", "engineers", "mages", "rain", "reinforcements"}) {
    EXPECT_EQ(slot["upgrades"][u], Value(0)) << u;
  }
  // Closes the list above: a seventh upgrade would pass the loop but fail this count.
  EXPECT_EQ(slot["upgrades"].as_table()->count(), 6u);
  EXPECT_EQ(slot["seen"]["tower_acher_1"], Value(true));
  EXPECT_TRUE(slot["seen"]["tower_archer_1"].is_nil());
  for (const char* s : {"tower_barrack_1", "tower_engineer_1", "tower_mage_1"}) {
    EXPECT_EQ(slot["seen"][s], Value(true)) << s;
  }
  EXPECT_EQ(slot["heroes"]["selected"], Value("hero_alric"));
  const Value& status = slot["heroes"]["status"];
  EXPECT_EQ(status.as_table()->count(), 16u);
  status.as_table()->for_each([](const Value& hero, const Value& hs) {
    EXPECT_EQ(hs["xp"], Value(0)) << hero.describe();
    // An ASSERT inside the lambda leaves just this call. The remaining heroes are still checked,
    // and the printed key tells which one failed.
    ASSERT_TRUE(hs["skills"].is_table()) << hero.describe();
    EXPECT_EQ(hs["skills"].as_table()->count(), 5u) << hero.describe();
    hs["skills"].as_table()->for_each([&](const Value& k, const Value& level) {
      EXPECT_EQ(level, Value(0)) << hero.describe() << " " << k.describe();
    });
  });
  EXPECT_EQ(status.at({"hero_monkey_god", "skills", "tetsubostorm"}), Value(0));
  EXPECT_EQ(status.at({"hero_alien", "skills", "purificationprotocol"}), Value(0));
}

// Saves, initialises the storage again and loads, so the slot comes back through the file. The log
// lines must be absent because a template lacking a hero or holding a value out of range would be
// repaired on loading and hide the mistake.
TEST_F(SlotTemplate, NewSlotSavedAndLoadedPassesTheCheckUnchanged) {
  storage_test::StorageLogCapture logs({"storage"});
  Value slot = storage.create_slot(1);
  std::string text = read("slot_1.tbl");
  storage.init(fs, storage.config());
  Value back = storage.load_slot(1);
  EXPECT_TRUE(zcore::deep_equal(back, slot));
  EXPECT_FALSE(logs.has("adding missing hero"));
  EXPECT_FALSE(logs.has("outside valid range"));
  // Writing the loaded slot again must give the same text, which also holds the order of the keys
  // steady.
  EXPECT_EQ(storage.serialize_slot_text(back), text);
}

TEST_F(SlotTemplate, OlderSlotGetsTheHeroesItLacks) {
  Value slot = storage.new_slot(2);
  // Setting nil takes the hero out, as in a slot saved before that hero existed. The 5300 xp on
  // another hero shows that filling the gap leaves earned progress alone.
  slot["heroes"]["status"].set("hero_monkey_god", Value());
  slot.at({"heroes", "status", "hero_alric"}).set("xp", 5300);
  ASSERT_TRUE(storage.save_slot(slot, 2));
  storage.init(fs, storage.config());
  Value back = storage.load_slot(2);
  const Value& god = back.at({"heroes", "status", "hero_monkey_god"});
  EXPECT_EQ(god["xp"], Value(0));
  EXPECT_EQ(god["skills"].as_table()->count(), 5u);
  EXPECT_EQ(back.at({"heroes", "status", "hero_alric", "xp"}), Value(5300));
}

TEST(SlotTemplateFile, BrokenFilesAreRefused) {
  // Declares the error that the missing path is bound to log. The default path must still load
  // after that failure.
  test_log::ExpectErrors expected({"slot_template.ERROR"});
  EXPECT_FALSE(slot_template::load("/nonexistent/slot_template.tbl"));
  EXPECT_TRUE(slot_template::load());
}

}  // namespace
