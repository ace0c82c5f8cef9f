// Slot queries (progress, stats, the better of two slots) and the restore of a slot.
#include <gtest/gtest.h>

#include "all/storage.h"
#include "tests/all/storage_test_support.h"

using storage_test::StorageLogCapture;
using storage_test::StorageTest;
using zcore::Value;

namespace {

using StorageQueries = StorageTest;
using StorageRestore = StorageTest;

// Builds a stage record: key 1 holds the campaign difficulty, key 2 the heroic mark and key 3 the
// iron mark. A mode that was not won has no key at all.
Value won(int campaign_diff, int stars, bool heroic, bool iron) {
  Value r = Value::table();
  r.set(1, campaign_diff);
  if (heroic) r.set(2, 2);
  if (iron) r.set(3, 2);
  r.set("stars", stars);
  return r;
}

Value slot_with(std::initializer_list<std::pair<int, Value>> levels) {
  Value l = Value::table();
  for (const auto& [i, rec] : levels) l.set(i, rec);
  return Value::map({{"levels", l}});
}

// A helper that returns a value cannot use ASSERT, so refused text is reported with EXPECT and nil
// is returned for the caller to go on with.
Value json(std::string_view text) {
  auto v = Storage::read_restore_json(text);
  EXPECT_TRUE(v) << text;
  return v ? *v : Value();
}

}  // namespace

TEST_F(StorageQueries, ProgressCountsStarsAndMarks) {
  Value full = Value::table();
  // Each stage is worth 3 stars plus one point each for heroic and iron, so 22 stages give 22 * 5
  // = 110.
  for (int i = 1; i <= 22; ++i) full.set(i, won(3, 3, true, true));
  Value slot = Value::map({{"levels", full}});
  EXPECT_EQ(storage.get_slot_progress(slot), 110);
  full[4].set("stars", 5);  // claims more than there is
  EXPECT_EQ(storage.get_slot_progress(slot), 110);
  // No slot gives -1, which sets it apart from an existing slot with a progress of 0.
  EXPECT_EQ(storage.get_slot_progress(Value()), -1);

  // An unmerged victory counts: more campaign stars, a new mode's mark, a stage without record.
  struct Case {
    const char* what;
    Value last_victory;
    double expect;
  } cases[] = {
      {"no victory", Value(), 2},
      {"campaign, more stars", Value::map({{"level_idx", 5}, {"level_mode", 1}, {"stars", 3}}), 3},
      {"campaign, fewer stars", Value::map({{"level_idx", 5}, {"level_mode", 1}, {"stars", 1}}), 2},
      {"heroic, not yet won", Value::map({{"level_idx", 5}, {"level_mode", 2}, {"stars", 1}}), 3},
      {"stage without record", Value::map({{"level_idx", 9}, {"level_mode", 1}, {"stars", 2}}), 4},
      {"stars as text", Value::map({{"level_idx", 9}, {"level_mode", 1}, {"stars", "3"}}), 2},
  };
  // The slot starts with 2 stars on stage 5 and no marks. A campaign win with 3 stars lifts that
  // stage to 3 instead of adding to it. A heroic win adds 1 point whatever its stars. Stage 9 has
  // no record, so its 2 stars come on top and make 4.
  for (const Case& c : cases) {
    Value s = slot_with({{5, won(2, 2, false, false)}});
    if (!c.last_victory.is_nil()) s.set("last_victory", c.last_victory);
    EXPECT_EQ(storage.get_slot_progress(s), c.expect) << c.what;
  }
}

TEST_F(StorageQueries, StatsAndChallenges) {
  Value endless = Value::table();
  endless.set(1, Value::map({{"high_score", 10}, {"waves_survived", 3}}));
  endless.set(2, Value::map({{"high_score", 20}, {"waves_survived", 4}}));
  // In the endless record keys 1 and 2 hold tables, where a campaign stage keeps numbers. Taking
  // any value at key 2 for a heroic mark would count one here.
  SlotStats only_endless = storage.get_slot_stats(slot_with({{81, endless}}));
  EXPECT_EQ(only_endless.progress, 0);
  EXPECT_EQ(only_endless.heroic, 0);
  EXPECT_EQ(only_endless.iron, 0);
  SlotStats s = storage.get_slot_stats(
      slot_with({{1, won(1, 3, true, true)}, {2, won(1, 2, true, false)}, {3, Value::table()}}));
  // Stage 1 gives 3 stars and two marks, stage 2 gives 2 stars and one mark, and the empty stage 3
  // nothing: 8 in all.
  EXPECT_EQ(s.progress, 3 + 2 + 2 + 1);
  EXPECT_EQ(s.heroic, 2);
  EXPECT_EQ(s.iron, 1);
  // Odd shapes give answers, not crashes.
  for (Value odd : {Value::map({{"levels", 5}}), Value::map({{"levels", Value::list({1, "x"})}}),
                    Value::table()}) {
    // The three shapes are levels as a number, levels whose records are not tables, and no levels
    // at all.
    EXPECT_EQ(storage.get_slot_stats(odd).progress, 0);
  }
  Value c =
      Value::map({{"challenges_completed", Value::map({{"AB", Value::map({{"stars", 2}})},
                                                       {"CD", Value::map({{"ts", 1}})},
                                                       {"EF", Value::map({{"stars", 3}})}})}});
  // The stars 2 and 3 add up to 5; the challenge without stars adds nothing. Here nil gives 0, not
  // the -1 of get_slot_progress.
  EXPECT_EQ(storage.get_challenge_progress(c), 5);
  EXPECT_EQ(storage.get_challenge_progress(Value()), 0);
}

// The equality checks compare table identity, so they tell which of the two slots came back even
// when their contents match.
TEST_F(StorageQueries, BestSlotComparesInOrder) {
  Value a = slot_with({{1, won(1, 2, false, false)}});
  Value b = slot_with({{1, won(1, 3, false, false)}});
  EXPECT_EQ(storage.get_best_slot(a, b), b);
  EXPECT_EQ(storage.get_best_slot(a, Value()), a);
  EXPECT_EQ(storage.get_best_slot(Value(), b), b);
  EXPECT_TRUE(storage.get_best_slot(Value(), Value()).is_nil());
  Value c = slot_with({{1, won(1, 2, false, false)}});
  EXPECT_EQ(storage.get_best_slot(a, c), a);  // all equal: the first
  // From here on each step adds one field to the slot that is losing. It must outrank the fields
  // added before it for the answer to flip: crowns for c, then gems for a, then challenges for c.
  c.set("crowns", 1);
  EXPECT_EQ(storage.get_best_slot(a, c), c);
  a.set("gems", 1);
  EXPECT_EQ(storage.get_best_slot(a, c), a);  // gems before crowns
  c.set("challenges_completed", Value::map({{"X", Value::map({{"stars", 1}})}}));
  EXPECT_EQ(storage.get_best_slot(a, c), c);  // challenges before gems
}

TEST_F(StorageRestore, ExamplesFromJson) {
  Value slot = storage.restore_slot(
      json(R"({"game":"vh2","restore_levels":{"last_unlocked_index":5},"restore_gems":300,
              "restore_achievements":["FIRST_BLOOD","ARMORED"],
              "restore_hero_levels":{"hero_alric":1,"hero_van_helsing":2,"hero_voodoo_witch":10,
                                     "hero_monkey_god":12}})"));
  ASSERT_TRUE(slot.is_table());
  // Without a difficulty or stars in the JSON the stages up to the last unlocked one get
  // difficulty 2 in all three modes and 3 stars.
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(
        zcore::deep_equal(slot["levels"][i], Value::map({{1, 2}, {2, 2}, {3, 2}, {"stars", 3}})))
        << i;
  }
  // The stage after the last restored one gets an empty record, and the one after that none.
  EXPECT_TRUE(slot["levels"][6].is_table() && slot["levels"][6].as_table()->empty());
  EXPECT_TRUE(slot["levels"][7].is_nil());
  EXPECT_EQ(slot["difficulty"], Value(2));
  // Five stages with 3 stars and two marks each: 5 * 5 = 25.
  EXPECT_EQ(storage.get_slot_progress(slot), 25);
  EXPECT_EQ(slot["gems"], Value(300));
  EXPECT_EQ(slot["achievements"]["ARMORED"], Value(true));
  // Restored levels are turned into experience: level 1 is 0, level 2 is 1300 and level 10 is
  // 115300. Level 12 gives the same 115300, so levels above 10 count as 10.
  const Value& status = slot["heroes"]["status"];
  EXPECT_EQ(status["hero_alric"]["xp"], Value(0));
  EXPECT_EQ(status["hero_van_helsing"]["xp"], Value(1300));
  EXPECT_EQ(status["hero_voodoo_witch"]["xp"], Value(115300));
  EXPECT_EQ(status["hero_monkey_god"]["xp"], Value(115300));
  // Saving is what stamps version_string, so its absence shows that restore_slot builds a record
  // and leaves storing it to the caller.
  EXPECT_TRUE(slot["version_string"].is_nil());  // nothing written
  EXPECT_TRUE(storage.load_slot(0).is_nil());

  Value all = storage.restore_slot(json(R"({"game":"vh2","restore_levels":{"last_unlocked_index":30,
                                            "difficulty":3,"stars":2}})"));
  // An index of 30 is cut to the 22 stages there are, and no empty record follows the last one.
  EXPECT_EQ(all["levels"].length(), 22);
  EXPECT_TRUE(all["levels"][23].is_nil());
  EXPECT_EQ(all["levels"][22][3], Value(3));
  EXPECT_EQ(all["levels"][22]["stars"], Value(2));

  Value none =
      storage.restore_slot(json(R"({"game":"vh2","restore_levels":{"last_unlocked_index":0}})"));
  // With index 0 no stage counts as won, but stage 1 still gets its empty record.
  EXPECT_EQ(none["levels"].as_table()->count(), 1u);
  EXPECT_TRUE(none["levels"][1].is_table() && none["levels"][1].as_table()->empty());
}

TEST_F(StorageRestore, RecordsForOtherGamesOrNoRecordAreRefused) {
  StorageLogCapture logs({"storage"});
  EXPECT_TRUE(storage.restore_slot(json(R"({"game":"vh1","restore_gems":5})")).is_nil());
  EXPECT_TRUE(logs.has("restore data is not for this game"));
  EXPECT_TRUE(storage.restore_slot(json(R"({"restore_gems":5})")).is_nil());
  EXPECT_TRUE(storage.restore_slot(json(R"([1,2])")).is_nil());
  EXPECT_TRUE(storage.restore_slot(Value("x")).is_nil());
  EXPECT_TRUE(logs.has("restore data is invalid :\"x\""));
  // Covers empty text, unfinished objects and words, and a complete value with something after it.
  for (std::string_view bad : {"", "{", "{\"game\":}", "nul", "[1,2]x"}) {
    EXPECT_FALSE(Storage::read_restore_json(bad)) << bad;
  }
  // The brackets are balanced, so this is well-formed JSON that is refused for its depth alone.
  std::string deep(100, '[');
  deep += std::string(100, ']');
  EXPECT_FALSE(Storage::read_restore_json(deep));
  EXPECT_TRUE(logs.has("nests deeper"));
}

TEST_F(StorageRestore, WrongTypesAreRefusedFieldByField) {
  // One bad field must not spoil the rest: it is logged, the slot keeps its default there, and the
  // other fields are applied. The check function looks at exactly that for each case.
  struct Case {
    const char* what;
    const char* json;
    const char* message;
    std::function<void(const Value&)> check;
  } cases[] = {
      {"gems as text",
       R"({"game":"vh2","restore_gems":"500","restore_levels":{"last_unlocked_index":2}})",
       "restore field restore_gems refused",
       [](const Value& s) {
         EXPECT_EQ(s["gems"], Value(0));
         EXPECT_TRUE(s["levels"][2].is_table());  // the other fields still apply
       }},
      {"negative gems", R"({"game":"vh2","restore_gems":-20})",
       "restore field restore_gems refused",
       [](const Value& s) { EXPECT_EQ(s["gems"], Value(0)); }},
      {"huge gems", R"({"game":"vh2","restore_gems":1e300})", "restore field restore_gems refused",
       [](const Value& s) { EXPECT_EQ(s["gems"], Value(0)); }},
      {"fractional gems", R"({"game":"vh2","restore_gems":2.5})",
       "restore field restore_gems refused",
       [](const Value& s) { EXPECT_EQ(s["gems"], Value(0)); }},
      {"fractional hero level",
       R"({"game":"vh2","restore_hero_levels":{"hero_alric":2.5,"hero_van_helsing":3}})",
       "level of hero_alric is not a whole number",
       [](const Value& s) {
         EXPECT_EQ(s.at({"heroes", "status", "hero_alric", "xp"}), Value(0));
         // The bad level is dropped for its own hero only; level 3 of the next hero still becomes
         // 5300 experience.
         EXPECT_EQ(s.at({"heroes", "status", "hero_van_helsing", "xp"}), Value(5300));
       }},
      {"hero level as text", R"({"game":"vh2","restore_hero_levels":{"hero_alric":"9"}})",
       "level of hero_alric is not a whole number",
       [](const Value& s) {
         EXPECT_EQ(s.at({"heroes", "status", "hero_alric", "xp"}), Value(0));
       }},
      {"unknown hero", R"({"game":"vh2","restore_hero_levels":{"hero_nobody":3}})",
       "could not find hero hero_nobody",
       [](const Value& s) {
         EXPECT_TRUE(s.at({"heroes", "status", "hero_nobody"}).is_nil());
       }},
      {"hero levels as list", R"({"game":"vh2","restore_hero_levels":"lots"})",
       "restore field restore_hero_levels refused", [](const Value&) {}},
      {"stage index as text", R"({"game":"vh2","restore_levels":{"last_unlocked_index":"5"}})",
       "last_unlocked_index is not a stage number",
       [](const Value& s) {
         // An unusable index leaves levels with no record at all, unlike index 0, which opens
         // stage 1.
         EXPECT_TRUE(s["levels"].as_table()->empty());
         EXPECT_TRUE(s["difficulty"].is_nil());
       }},
      {"fractional stage index", R"({"game":"vh2","restore_levels":{"last_unlocked_index":4.5}})",
       "last_unlocked_index is not a stage number",
       [](const Value& s) { EXPECT_TRUE(s["levels"].as_table()->empty()); }},
      {"difficulty out of range",
       R"({"game":"vh2","restore_levels":{"last_unlocked_index":1,"difficulty":7,"stars":"x"}})",
       "restore field restore_levels.difficulty refused",
       [](const Value& s) {
         // Difficulty 7 and the stars given as text both fall back to the defaults 2 and 3, while
         // the valid index 1 is still used.
         EXPECT_EQ(s["levels"][1][1], Value(2));
         EXPECT_EQ(s["levels"][1]["stars"], Value(3));
       }},
      {"achievements not a list", R"({"game":"vh2","restore_achievements":{"A":true}})",
       "restore field restore_achievements refused",
       [](const Value& s) { EXPECT_TRUE(s["achievements"].as_table()->empty()); }},
      {"achievement not an id", R"({"game":"vh2","restore_achievements":["A",5,{"b":1},"C"]})",
       "entry 2 is not an id",
       [](const Value& s) {
         // Entries are counted from 1, so entry 2 is the number 5. It and the object after it are
         // skipped, and A and C remain.
         EXPECT_EQ(s["achievements"].as_table()->count(), 2u);
         EXPECT_EQ(s["achievements"]["C"], Value(true));
       }},
  };
  for (const Case& c : cases) {
    StorageLogCapture logs({"storage"});
    Value slot = storage.restore_slot(json(c.json));
    ASSERT_TRUE(slot.is_table()) << c.what;
    EXPECT_TRUE(logs.has(c.message)) << c.what << "\n" << logs.all();
    c.check(slot);
    // Whatever was refused, the result is a sound slot that saves and loads back.
    ASSERT_TRUE(storage.save_slot(slot, 1)) << c.what;
    // The load is forced because the cache could hand back the very table just saved, which would
    // equal itself whatever the file contains.
    Value back = storage.load_slot(1, true);
    ASSERT_TRUE(back.is_table()) << c.what;
    EXPECT_TRUE(zcore::deep_equal(back, slot)) << c.what;
  }
}
