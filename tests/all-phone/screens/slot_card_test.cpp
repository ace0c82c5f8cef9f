// The save-slot cards on real slots in a fresh save folder: the faces and their numbers, the
// tap that creates and activates a slot and hands the map's outcome, and a save folder that
// takes no writes, where the tap keeps the card and hands nothing.
#include "all-phone/screens/slot_card.h"

#include <gtest/gtest.h>

#include "all/storage.h"
#include "tests/all/storage_test_support.h"

namespace {

using storage_test::StorageLogCapture;
using zcore::Value;

class SlotCards : public storage_test::StorageTest {};

Value won_everything(int stars) {
  Value levels = Value::table();
  for (int i = 1; i <= 22; ++i)
    levels.set(i, Value::map({{1, 3}, {2, 2}, {3, 2}, {"stars", stars}}));
  return levels;
}

TEST_F(SlotCards, TheFacesShowWhatTheSaveFileHolds) {
  struct Case {
    const char* what;
    std::function<void()> prepare;
    slot_card::Face face;
  };
  const Case cases[] = {
      {"no file", [] {}, {false, "", "", ""}},
      {"a new slot", [] { storage.create_slot(1); }, {true, "0/110", "0", "0"}},
      {"every stage in every mode, stars beyond the clamp",
       [] {
         Value s = storage.create_slot(1);
         s.set("levels", won_everything(5));
         storage.save_slot(s, 1);
       },
       {true, "110/110", "22", "22"}},
      {"a file lacking a mandatory part",
       [this] {
         write("slot_1.tbl",
               "local obj1 = {\n\t[\"heroes\"] = {\n\t};\n\t[\"levels\"] = {\n\t};\n}\n"
               "return obj1\n");
       },
       {false, "", "", ""}},
  };
  StorageLogCapture logs({"storage"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    storage.delete_slot(1);
    c.prepare();
    slot_card::Face f = slot_card::read(1);
    EXPECT_EQ(f.used, c.face.used);
    EXPECT_EQ(f.stars, c.face.stars);
    EXPECT_EQ(f.heroic, c.face.heroic);
    EXPECT_EQ(f.iron, c.face.iron);
  }
}

TEST_F(SlotCards, ATapMakesTheSlotActiveAndHandsTheMap) {
  // An empty slot is created first; a used one keeps its record.
  for (int idx : {2, 2}) {
    auto outcome = slot_card::play(idx);
    ASSERT_TRUE(outcome);
    EXPECT_EQ((*outcome).next, Screen::map);
    ASSERT_TRUE((*outcome).get<MapArgs>());
    EXPECT_EQ((*outcome).get<MapArgs>()->slot_idx, std::optional<int>(idx));
    EXPECT_EQ(storage.active_slot_idx, idx);
    EXPECT_TRUE(exists("slot_2.tbl"));
  }
  // Deleted, then tapped: a fresh slot.
  Value s = storage.load_slot(2);
  s.set("levels", won_everything(3));
  ASSERT_TRUE(storage.save_slot(s, 2));
  storage.delete_slot(2);
  EXPECT_FALSE(slot_card::read(2).used);
  ASSERT_TRUE(slot_card::play(2));
  EXPECT_EQ(slot_card::read(2).stars, "0/110");
}

TEST_F(SlotCards, ASlotThatCannotBeSavedKeepsTheCardAndHandsNothing) {
  fs->fail_writes = 1000;
  fs->fail_renames = 1000;
  slot_card::logger();
  StorageLogCapture logs({"storage", "storage_io_generic", "slot_card"});
  EXPECT_FALSE(slot_card::play(3));
  EXPECT_TRUE(logs.has("slot 3 could not be created; staying on the slots"));
  EXPECT_NE(storage.active_slot_idx, std::optional<int>(3));
  EXPECT_FALSE(slot_card::read(3).used);
}

}  // namespace
