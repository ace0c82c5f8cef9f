// Settings, the global record and the slots: loading, saving, repairs, damaged files, signals.
#include "all/storage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "all/shell.h"
#include "lib/zcore/persistence.h"
#include "lib/zcore/save_reader.h"
#include "platform/filesystem.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"

using signal_lines::said;
using storage_test::StorageLogCapture;
using storage_test::SignalLog;
using storage_test::StorageTest;
using zcore::Value;

namespace {

using StorageRecords = StorageTest;
using StorageSlots = StorageTest;

const char* kSlotText =
    "local obj1 = {\n"
    "\t[\"heroes\"] = {\n"
    "\t\t[\"status\"] = {\n"
    "\t\t\t[\"hero_alric\"] = {\n"
    "\t\t\t\t[\"skills\"] = {\n"
    "\t\t\t\t\t[\"one\"] = 4;\n"
    "\t\t\t\t\t[\"two\"] = -1;\n"
    "\t\t\t\t\t[\"three\"] = \"2\";\n"
    "\t\t\t\t\t[\"four\"] = 0;\n"
    "\t\t\t\t\t[\"five\"] = 3;\n"
    "\t\t\t\t\t[\"six\"] = 1e+300;\n"
    "\t\t\t\t};\n"
    "\t\t\t\t[\"xp\"] = 300;\n"
    "\t\t\t};\n"
    "\t\t\t[\"hero_old_friend\"] = {\n"
    "\t\t\t\t[\"xp\"] = 5;\n"
    "\t\t\t};\n"
    "\t\t\t[\"hero_voodoo_witch\"] = {\n"
    "\t\t\t\t[\"xp\"] = 7;\n"
    "\t\t\t};\n"
    "\t\t};\n"
    "\t};\n"
    "\t[\"levels\"] = {\n"
    "\t};\n"
    "\t[\"upgrades\"] = {\n"
    "\t};\n"
    "}\n"
    "return obj1\n";

}  // namespace

TEST_F(StorageRecords, SettingsKeepOnlyTheirKeysAndATimestamp) {
  SignalLog signals_seen;
  Value a = storage.load_settings();
  Value b = storage.load_settings();
  EXPECT_TRUE(a.is_table() && b.is_table());
  EXPECT_NE(a, b);  // no file: a new empty record each time
  a.set("width", 480);
  a.set("not_a_setting", 1);
  ASSERT_TRUE(storage.save_settings(a, true));
  EXPECT_EQ(
      read("settings.tbl"),
      "local obj1 = {\n\t[\"timestamp\"] = 1700000000;\n\t[\"width\"] = 480;\n}\nreturn obj1\n");
  Value loaded = storage.load_settings();
  EXPECT_NE(loaded, a);  // the written copy
  EXPECT_EQ(loaded["width"], Value(480));
  EXPECT_TRUE(loaded["not_a_setting"].is_nil());
  EXPECT_EQ(signals_seen.lines, std::vector<std::string>{said(SGN_SETTINGS_SAVED, "true")});
  EXPECT_EQ(storage.get_settings_name(), "settings.tbl");
  EXPECT_EQ(Storage::SETTINGS_PARAMS.size(), 40u);
  // A share key that the settings file names stays through the game's own saves.
  loaded.set("challenge_share_key", "0123456789abcdef");
  ASSERT_TRUE(storage.save_settings(loaded));
  storage.init(fs, storage.config());
  EXPECT_EQ(storage.load_settings()["challenge_share_key"], Value("0123456789abcdef"));
}

TEST_F(StorageRecords, GlobalRecordSavesWithoutSignal) {
  SignalLog signals_seen;
  Value g = storage.load_global();
  g.set("first_launch_time", 5);
  ASSERT_TRUE(storage.save_global(g));
  EXPECT_EQ(storage.load_global(), g);
  EXPECT_TRUE(signals_seen.lines.empty());
}

TEST_F(StorageRecords, RecordsThatAreNotTablesLoadEmptyAndAreKept) {
  test_log::FixtureGap gap({"storage_io_generic.ERROR"});
  write("settings.tbl", "local obj1 = 5\nreturn obj1\n");
  write("global.tbl", "garbage {{{");
  StorageLogCapture logs({"storage"});
  Value s = storage.load_settings();
  Value g = storage.load_global();
  EXPECT_TRUE(s.is_table() && s.as_table()->empty());
  EXPECT_TRUE(g.is_table() && g.as_table()->empty());
  EXPECT_EQ(read("settings.damaged-1.tbl"), "local obj1 = 5\nreturn obj1\n");
  EXPECT_EQ(read("global.damaged-1.tbl"), "garbage {{{");
  EXPECT_TRUE(logs.has("damaged global file global.tbl kept as global.damaged-1.tbl"));
  EXPECT_FALSE(exists("global.tbl"));
  // The next save writes a fresh file and leaves the kept one alone.
  g.set("rating_accepted", true);
  ASSERT_TRUE(storage.save_global(g));
  EXPECT_EQ(read("global.damaged-1.tbl"), "garbage {{{");
}

TEST_F(StorageSlots, NewSlotsShareNoTable) {
  Value a = storage.new_slot(1), b = storage.new_slot(2), c = storage.new_slot(3);
  a.set("gems", 10);
  a["bag"].set("dynamite", 2);
  a.at({"heroes", "status", "hero_alric", "skills"}).set("one", 3);
  for (const Value& other : {b, c}) {
    EXPECT_EQ(other["gems"], Value(0));
    EXPECT_TRUE(other["bag"]["dynamite"].is_nil());
    EXPECT_EQ(other.at({"heroes", "status", "hero_alric", "skills", "one"}), Value(0));
  }
  EXPECT_TRUE(zcore::deep_equal(b, storage_test::small_template()));
}

TEST_F(StorageSlots, CreatedSlotPassesTheCheckUnchanged) {
  SignalLog signals_seen;
  Value slot = storage.create_slot(2);
  ASSERT_TRUE(slot.is_table());
  EXPECT_EQ(slot["version_string"], Value("vh2-phone-6.3.02"));
  Value expect = storage_test::small_template();
  expect.set("version_string", "vh2-phone-6.3.02");
  EXPECT_TRUE(zcore::deep_equal(slot, expect));
  EXPECT_EQ(signals_seen.lines, std::vector<std::string>{said(SGN_SLOT_SAVED, "2 true")});
  storage.init(fs, storage.config());
  Value again = storage.load_slot(2);
  EXPECT_TRUE(zcore::deep_equal(again, expect));
  // create_slot over an existing slot replaces it with the template.
  again.set("gems", 99);
  ASSERT_TRUE(storage.save_slot(again, 2));
  EXPECT_EQ(storage.create_slot(2)["gems"], Value(0));
}

TEST_F(StorageSlots, LoadRepairsHeroesAndSkills) {
  write("slot_1.tbl", kSlotText);
  StorageLogCapture logs({"storage"});
  Value slot = storage.load_slot(1);
  ASSERT_TRUE(slot.is_table());
  const Value& status = slot["heroes"]["status"];
  // Missing heroes come from the template; unknown ones stay.
  for (const char* h : {"hero_van_helsing", "hero_monkey_god"}) {
    EXPECT_EQ(status[h]["xp"], Value(0)) << h;
    EXPECT_EQ(status[h]["skills"]["one"], Value(0)) << h;
    EXPECT_TRUE(logs.has(std::string("adding missing hero ") + h + " to savegame"));
  }
  EXPECT_EQ(status["hero_voodoo_witch"]["xp"], Value(7));
  EXPECT_EQ(status["hero_old_friend"]["xp"], Value(5));
  // The added heroes are the slot's own records, not the template's.
  status["hero_van_helsing"]["skills"].set("one", 2);
  EXPECT_EQ(storage.new_slot(3).at({"heroes", "status", "hero_van_helsing", "skills", "one"}),
            Value(0));
  const Value& skills = status["hero_alric"]["skills"];
  for (const char* k : {"one", "two", "three", "six"}) {
    EXPECT_EQ(skills[k], Value(0)) << k;
    EXPECT_TRUE(logs.has(std::string("hero hero_alric skill ") + k +
                         " outside valid range... patching to 0"));
  }
  EXPECT_EQ(skills["four"], Value(0));
  EXPECT_EQ(skills["five"], Value(3));
  EXPECT_EQ(logs.count("outside valid range"), 4);
  EXPECT_EQ(status["hero_alric"]["xp"], Value(300));
  // Defaults of the additional data, each slot its own bag.
  EXPECT_EQ(slot["gems"], Value(0));
  ASSERT_TRUE(slot["bag"].is_table());
  write("slot_2.tbl", kSlotText);
  Value other = storage.load_slot(2);
  EXPECT_NE(other["bag"], slot["bag"]);
  // Repairs are made on the cached table; the file changes with the next save only.
  EXPECT_EQ(read("slot_1.tbl"), kSlotText);
  EXPECT_EQ(storage.load_slot(1), slot);
}

TEST_F(StorageSlots, SlotLackingAPartIsKeptAsideAndReportedDeleted) {
  std::string text =
      "local obj1 = {\n\t[\"heroes\"] = {\n\t};\n\t[\"levels\"] = {\n\t};\n}\nreturn obj1\n";
  write("slot_3.tbl", text);
  write("slot_3.damaged-1.tbl", "an older damaged copy");
  SignalLog signals_seen;
  StorageLogCapture logs({"storage"});
  EXPECT_TRUE(storage.load_slot(3).is_nil());
  EXPECT_TRUE(logs.has("loaded slot 3 has invalid data for upgrades. removing."));
  EXPECT_TRUE(logs.has("damaged slot file slot_3.tbl kept as slot_3.damaged-2.tbl"));
  EXPECT_EQ(signals_seen.lines, std::vector<std::string>{said(SGN_SLOT_DELETED, "3")});
  EXPECT_FALSE(exists("slot_3.tbl"));
  EXPECT_EQ(read("slot_3.damaged-2.tbl"), text);
  EXPECT_EQ(read("slot_3.damaged-1.tbl"), "an older damaged copy");  // never overwritten
  // A mandatory part that is not a table counts as missing.
  write("slot_3.tbl",
        "local obj1 = {\n\t[\"heroes\"] = 1;\n\t[\"levels\"] = {\n\t};\n"
        "\t[\"upgrades\"] = {\n\t};\n}\nreturn obj1\n");
  EXPECT_TRUE(storage.load_slot(3).is_nil());
  EXPECT_TRUE(exists("slot_3.damaged-3.tbl"));
}

TEST_F(StorageSlots, UnreadableSlotIsKeptAside) {
  test_log::FixtureGap gap({"storage.ERROR", "storage_io_generic.ERROR"});
  write("slot_1.tbl", "local obj1 = {\n\t[\"levels\"] = {");  // cut short
  write("slot_2.tbl", "local obj1 = \"text\"\nreturn obj1\n");
  SignalLog signals_seen;
  EXPECT_TRUE(storage.load_slot(1).is_nil());
  EXPECT_TRUE(storage.load_slot(2).is_nil());
  EXPECT_EQ(read("slot_1.damaged-1.tbl"), "local obj1 = {\n\t[\"levels\"] = {");
  EXPECT_TRUE(exists("slot_2.damaged-1.tbl"));
  EXPECT_TRUE(signals_seen.lines.empty());
  // A new slot in its place leaves the kept file alone.
  ASSERT_TRUE(storage.create_slot(1).is_table());
  EXPECT_EQ(read("slot_1.damaged-1.tbl"), "local obj1 = {\n\t[\"levels\"] = {");
}

TEST_F(StorageSlots, DamagedFileThatCannotMoveIsNeverOverwritten) {
  test_log::ExpectErrors expected({"storage_io_generic.ERROR"});
  write("slot_1.tbl", "junk");
  fs->fail_renames = 1;
  StorageLogCapture logs({"storage"});
  EXPECT_TRUE(storage.load_slot(1).is_nil());
  EXPECT_TRUE(logs.has("could not be moved aside"));
  EXPECT_FALSE(storage.save_slot(storage.new_slot(1), 1));
  EXPECT_FALSE(storage.delete_slot(1));
  EXPECT_EQ(read("slot_1.tbl"), "junk");
}

TEST_F(StorageSlots, SavesStampTheVersionAndSignal) {
  test_log::FixtureGap gap({"storage_io_generic.ERROR"});
  SignalLog signals_seen;
  StorageLogCapture logs({"storage"});
  Value slot = storage.new_slot(1);
  EXPECT_FALSE(storage.save_slot(slot));  // no active slot, no index
  EXPECT_TRUE(logs.has("slot idx is nil"));
  EXPECT_TRUE(storage.load_slot().is_nil());
  ASSERT_TRUE(storage.save_slot(slot, 1));
  int writes = fs->writes;
  ASSERT_TRUE(storage.save_slot(slot, 1, true));  // unchanged: nothing written, still signalled
  EXPECT_EQ(fs->writes, writes);
  EXPECT_EQ(signals_seen.lines, (std::vector<std::string>{said(SGN_SLOT_SAVED, "1 false"),
                                                          said(SGN_SLOT_SAVED, "1 true")}));
  EXPECT_TRUE(logs.has("saving slot:1 should sync:true"));
  fs->fail_writes = 1;
  slot.set("gems", 4);
  EXPECT_FALSE(storage.save_slot(slot, 1));
  EXPECT_TRUE(logs.has("error saving slot 1"));
  EXPECT_EQ(signals_seen.lines.size(), 2u);
}

TEST_F(StorageSlots, HeldSavesWriteEachSlotOnceWithItsLastRecord) {
  test_log::FixtureGap gap({"storage_io_generic.ERROR"});
  SignalLog signals_seen;
  StorageLogCapture logs({"storage"});
  Value slot = storage.new_slot(1);
  const int writes = fs->writes;
  {
    Storage::HeldSlotSaves outer(storage);
    slot.set("gems", 1);
    EXPECT_TRUE(storage.save_slot(slot, 1, true));
    {
      Storage::HeldSlotSaves inner(storage);
      slot.set("gems", 2);
      EXPECT_TRUE(storage.save_slot(slot, 1));
    }
    // Only the outermost scope writes.
    EXPECT_EQ(fs->writes, writes);
    EXPECT_FALSE(exists("slot_1.tbl"));
    EXPECT_TRUE(signals_seen.lines.empty());
    // Another slot: the held one is written first.
    Value second = storage.new_slot(2);
    EXPECT_TRUE(storage.save_slot(second, 2));
    EXPECT_EQ(fs->writes, writes + 1);
  }
  EXPECT_EQ(fs->writes, writes + 2);
  EXPECT_EQ(storage.load_slot(1, true)["gems"], Value(2));
  EXPECT_TRUE(storage.load_slot(2, true).is_table());
  // One signal per write, with the sync that any of its saves asked for.
  EXPECT_EQ(signals_seen.lines, (std::vector<std::string>{said(SGN_SLOT_SAVED, "1 true"),
                                                          said(SGN_SLOT_SAVED, "2 false")}));
  // A load gives what the held save will write: a new record is written first, the cached
  // table is the record.
  {
    Storage::HeldSlotSaves held(storage);
    EXPECT_EQ(storage.create_slot(3)["gems"], Value(0));
    EXPECT_TRUE(exists("slot_3.tbl"));
    Value cached = storage.load_slot(1);
    cached.set("gems", 5);
    const int before = fs->writes;
    EXPECT_TRUE(storage.save_slot(cached, 1));
    EXPECT_EQ(storage.load_slot(1), cached);
    EXPECT_EQ(fs->writes, before);
    // Deleted after the save: nothing is written back.
    EXPECT_TRUE(storage.save_slot(storage.new_slot(2), 2));
    EXPECT_TRUE(storage.delete_slot(2));
  }
  EXPECT_EQ(storage.load_slot(1, true)["gems"], Value(5));
  EXPECT_FALSE(exists("slot_2.tbl"));
  // A write that fails at the end is reported as any failed save, and the file keeps its text.
  fs->fail_writes = 1;
  {
    Storage::HeldSlotSaves held(storage);
    slot.set("gems", 3);
    EXPECT_TRUE(storage.save_slot(slot, 1));
  }
  EXPECT_TRUE(logs.has("error saving slot 1"));
  EXPECT_EQ(storage.load_slot(1, true)["gems"], Value(5));
}

TEST_F(StorageSlots, ActiveSlotAndDeletion) {
  SignalLog signals_seen;
  StorageLogCapture logs({"storage"});
  storage.set_active_slot(2);
  EXPECT_FALSE(storage.active_slot_idx);
  EXPECT_TRUE(logs.has("slot 2 must exist before setting it as active"));
  EXPECT_TRUE(signals_seen.lines.empty());
  storage.create_slot(2);
  signals_seen.lines.clear();
  storage.set_active_slot(2);
  storage.set_active_slot(2);
  EXPECT_EQ(storage.active_slot_idx, 2);
  EXPECT_EQ(signals_seen.lines,
            (std::vector<std::string>{said(SGN_SLOT_CHANGED, "2"), said(SGN_SLOT_CHANGED, "2")}));
  Value active = storage.load_slot();
  EXPECT_EQ(active, storage.load_slot(2));
  signals_seen.lines.clear();
  EXPECT_TRUE(storage.delete_slot(2));
  EXPECT_EQ(signals_seen.lines, std::vector<std::string>{said(SGN_SLOT_DELETED, "2")});
  EXPECT_EQ(storage.active_slot_idx, 2);  // deleting leaves the index in place
  EXPECT_TRUE(storage.load_slot().is_nil());
  EXPECT_FALSE(storage.delete_slot(2));  // no file: false, no signal
  EXPECT_FALSE(storage.delete_slot(std::nullopt));
  EXPECT_EQ(signals_seen.lines.size(), 1u);
}

TEST_F(StorageSlots, SlotTemplateFailureStillGivesAValidSlot) {
  game.slot.reset();
  storage.init(fs, storage.config());
  StorageLogCapture logs({"storage"});
  Value slot = storage.create_slot(1);
  ASSERT_TRUE(slot.is_table());
  EXPECT_TRUE(logs.has("the slot template could not be loaded"));
  for (const char* k : {"levels", "upgrades", "heroes", "bag"})
    EXPECT_TRUE(slot[k].is_table()) << k;
}

namespace {

// Random slots that pass the load's checks (the template's parts, untouched heroes) and carry
// random data besides: texts of every kind of byte, numbers whose written form is exact, number
// and boolean keys, lists with holes, tables shared and in cycles, and a chain of tables of a
// chosen length, its tables shared or not, its end closing a cycle or not.
class SlotGenerator {
 public:
  explicit SlotGenerator(unsigned seed) : rng_(seed) {}

  Value slot(Value base, int chain_length) {
    made_.clear();
    base.set("extra", table(4));
    base["levels"].set(1, table(3));
    base["levels"].set(3, table(2));  // a hole at 2
    Value index = Value::table();
    Value tail;
    Value chain = Value::table();
    Value cur = chain;
    for (int i = 1; i < chain_length; ++i) {
      Value next = Value::map({{"i", i}});
      cur.set("next", next);
      // Reached again from the index, a link is written through the shared block.
      if (chance(0.5)) index.push(next);
      cur = next;
    }
    const bool closed = chance(0.5);
    if (closed) cur.set("first", chain);
    base.set("chain", chain);
    base.set("chain_index", index);
    // The slot and the chain; a closed chain counts whole from the index as well.
    chain_depth_ = 1 + chain_length + (closed && !index.as_table()->empty() ? 1 : 0);
    return base;
  }
  // The depth of the last slot through its chain.
  int chain_depth() const { return chain_depth_; }
  // Empties every table made, those a later key dropped from the slot included (a cycle of
  // such a table would otherwise outlive the test).
  void release() {
    for (Value& t : made_) t.as_table()->clear();
    made_.clear();
  }

 private:
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  Value number() {
    static const double specials[] = {0.0,
                                      -0.0,
                                      0.5,
                                      -2.25,
                                      1e13,
                                      1e300,
                                      -1e-5,
                                      1700000000,
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity()};
    if (chance(0.3)) return Value(specials[below(std::size(specials))]);
    return Value(static_cast<double>(below(2'000'001) - 1'000'000) / (chance(0.5) ? 1 : 8));
  }

  Value text() {
    static const std::string bytes = std::string("\"\\\n\r\t\x01\x7f\0a7Z ", 13) + "\xc3\xa9\xff";
    std::string s;
    for (int n = below(10); n > 0; --n) s += bytes[static_cast<size_t>(below(bytes.size()))];
    return Value(s);
  }

  Value key() {
    switch (below(4)) {
      case 0:
        return Value(static_cast<double>(below(6) + 1));
      case 1:
        return number();
      case 2:
        return Value(chance(0.5));
      default:
        return text();
    }
  }

  Value table(int levels) {
    Value t = Value::table();
    made_.push_back(t);
    for (int n = below(6); n > 0; --n) {
      Value k = key();
      if (k.is_number() && std::isinf(k.as_number())) continue;
      Value v;
      int pick = below(levels > 0 ? 6 : 3);
      if (pick == 0) {
        v = number();
      } else if (pick == 1) {
        v = text();
      } else if (pick == 2) {
        v = Value(chance(0.5));
      } else if (pick == 3 && !made_.empty()) {
        v = made_[static_cast<size_t>(below(made_.size()))];  // shared, or a cycle
      } else {
        v = table(levels - 1);
      }
      t.set(k, v);
    }
    return t;
  }

  std::mt19937 rng_;
  std::vector<Value> made_;
  int chain_depth_ = 0;
};

}  // namespace

TEST_F(StorageSlots, EverySlotThatSaveAcceptsLoadsBackTheSame) {
  // Chain lengths around the deepest a save takes: the slot, its chain and the chain's tables.
  const int limit = zcore::kMaxSaveDepth;
  const int lengths[] = {1, 2, 40, limit - 2, limit - 1, limit, limit + 1, 250, 5000};
  int accepted = 0, refused = 0;
  for (unsigned seed = 1; seed <= 36; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const int length = lengths[seed % std::size(lengths)];
    Value previous = storage.new_slot(1);
    previous.set("gems", static_cast<int>(seed));
    ASSERT_TRUE(storage.save_slot(previous, 1));
    const std::string previous_text = read("slot_1.tbl");

    SlotGenerator gen(seed);
    Value slot = gen.slot(storage.new_slot(1), length);
    // Long chains are the deepest part of the slot.
    if (length >= 40) {
      EXPECT_EQ(zcore::table_depth(slot), gen.chain_depth());
    }
    const bool fits = zcore::table_depth(slot) <= limit;
    StorageLogCapture logs({"storage", "storage_io_generic"});
    EXPECT_EQ(storage.save_slot(slot, 1), fits);
    storage.init(fs, storage.config());  // read from the file, not from the cache
    Value back = storage.load_slot(1);
    ASSERT_TRUE(back.is_table());
    if (fits) {
      ++accepted;
      EXPECT_TRUE(zcore::deep_equal(back, slot));
      EXPECT_EQ(zcore::persistence::serialize_to_string(back),
                zcore::persistence::serialize_to_string(slot));
    } else {
      ++refused;
      // Refused aloud, and the file keeps the slot saved before.
      EXPECT_TRUE(logs.has("refusing to write slot_1.tbl: its tables nest deeper than 200"));
      EXPECT_TRUE(logs.has("error saving slot 1"));
      EXPECT_EQ(read("slot_1.tbl"), previous_text);
      EXPECT_EQ(back["gems"], Value(static_cast<int>(seed)));
    }
    EXPECT_FALSE(exists("slot_1.damaged-1.tbl"));
    zcore::break_cycles(slot);
    zcore::break_cycles(back);
    gen.release();
    storage.init(fs, storage.config());
  }
  EXPECT_GT(accepted, 0);
  EXPECT_GT(refused, 0);
}

TEST_F(StorageSlots, ADeepChainIsRefusedOnSaveNotMovedAsideOnTheNextLoad) {
  test_log::ExpectErrors expected({"storage.ERROR", "storage_io_generic.ERROR"});
  // The slot that once saved and then came back as damaged: a 250-deep chain.
  Value slot = storage.new_slot(2);
  Value cur = slot;
  for (int i = 0; i < 250; ++i) {
    Value next = Value::table();
    cur.set("next", next);
    cur = next;
  }
  SignalLog signals_seen;
  EXPECT_FALSE(storage.save_slot(slot, 2));
  EXPECT_FALSE(exists("slot_2.tbl"));
  EXPECT_TRUE(signals_seen.lines.empty());
  storage.init(fs, storage.config());
  EXPECT_TRUE(storage.load_slot(2).is_nil());
  EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST(StorageSettingsHook, StartsOverTheFrameworksSaveDirectory) {
  test_log::FixtureGap gap({"storage.ERROR"});
  auto dir =
      std::filesystem::temp_directory_path() / ("vh_storage_hook_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  ::setenv("VH_SAVE_DIR", dir.c_str(), 1);
  ASSERT_TRUE(platform::fs::init());
  ASSERT_TRUE(platform::fs::set_identity("vh_storage_hook"));
  storage.init(nullptr);  // not started yet
  EXPECT_TRUE(storage.load_settings().as_table()->empty());
  std::optional<Value> first = storage_settings_store().load_settings();
  ASSERT_TRUE(first && first->is_table());
  first->set("locale", "fr");
  ASSERT_TRUE(storage.save_settings(*first));
  EXPECT_TRUE(std::filesystem::exists(dir / "settings.tbl"));
  storage_settings_store().update(1.0 / 30);
  storage.init(nullptr);
  std::optional<Value> again = storage_settings_store().load_settings();
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["locale"], Value("fr"));
  EXPECT_EQ(storage.load_settings(), *again);  // the cached record itself
  platform::fs::deinit();
  ::unsetenv("VH_SAVE_DIR");
  std::filesystem::remove_all(dir);
}
