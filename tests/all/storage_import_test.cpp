// The one-time import of older saves: property lists (XML and binary), the mapping rows and
// their converters, the hero patch and the .NET-format import.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "all/storage.h"
#include "all/storage_mappings.h"
#include "lib/zcore/plist.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"

using storage_test::StorageLogCapture;
using storage_test::StorageTest;
using zcore::Value;
namespace sm = storage_mappings;

namespace {

std::string fixture(const char* name) {
  return std::string(VH_SOURCE_DIR) + "/tests/data/storage/" + name;
}

// A binary property list of a value (dictionaries with text keys, lists, numbers, texts,
// booleans), for fixtures made from the XML one.
class BinaryPlistWriter {
 public:
  // The root must become object 0, because the trailer names object 0 as the top one. add gives
  // out ids from the size of objects_, so a writer serves one value: a second call would still
  // start its list from the first value.
  std::string write(const Value& v) {
    add(v);
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& o : objects_) {
      offsets.push_back(out.size());
      out += o;
    }
    // Taken once all objects are appended, so it is the place where the offset table starts. The
    // offsets count from the start of the file, so the 8 bytes of the header are included and the
    // first object sits at 8.
    uint64_t table = out.size();
    for (uint64_t off : offsets) out += be(off, 4);
    // The trailer is 32 bytes: six zeros, the width of an offset, the width of a reference, then
    // the object count, the top object and the place of the offset table. The widths 4 and 2 must
    // agree with be(off, 4) above and be(r, 2) in add.
    out += std::string(6, '\0');
    out += '\x04';
    out += '\x02';
    out += be(objects_.size(), 8) + be(0, 8) + be(table, 8);
    return out;
  }

 private:
  // Big-endian bytes, filled from the last one backwards: be(258, 2) gives 01 02. Bits that do not
  // fit in n bytes are dropped, so a reference of two bytes can name objects 0 to 65535.
  static std::string be(uint64_t v, int n) {
    std::string s(n, '\0');
    for (int i = n - 1; i >= 0; --i, v >>= 8) s[i] = static_cast<char>(v & 0xff);
    return s;
  }
  // The marker byte holds the kind in its high half and the count in its low half. From 15 on, the
  // low half is 15 and the count follows as an integer object: a text of 3 bytes starts with 53,
  // one of 20 bytes with 5F 13 and then 20 in eight bytes.
  static std::string sized(int kind, size_t count) {
    if (count < 15) return std::string(1, static_cast<char>((kind << 4) | count));
    return std::string(1, static_cast<char>((kind << 4) | 15)) + "\x13" + be(count, 8);
  }
  int add(const Value& v) {
    int id = static_cast<int>(objects_.size());
    // The place is reserved before any child is added, so a container gets a lower id than its
    // contents and the root gets 0. The bytes are built in a local string and stored by index at
    // the end, because the recursive calls grow objects_ and could move its elements.
    objects_.emplace_back();
    std::string o;
    if (v.is_bool()) {
      o = v.as_bool() ? "\x09" : "\x08";
    } else if (v.is_number()) {
      double d = v.as_number();
      // Whole numbers become integers of eight bytes, negative ones in two's complement. The bound
      // keeps infinity, which equals its own floor, and values too large for int64_t out of the
      // cast; these are written as reals.
      if (std::floor(d) == d && std::fabs(d) < 1e15) {
        o = "\x13" + be(static_cast<uint64_t>(static_cast<int64_t>(d)), 8);
      } else {
        // The bits of the double are copied unchanged and then ordered by be, so the result does
        // not depend on the byte order of the machine.
        uint64_t bits;
        std::memcpy(&bits, &d, 8);
        o = "\x23" + be(bits, 8);
      }
    } else if (v.is_string()) {
      o = sized(5, v.as_string().size()) + v.as_string();
    } else if (v.is_table() && v.length() > 0) {
      // Only a table with a length above 0 is written as a list. An empty list falls to the next
      // branch and comes out as an empty dictionary.
      std::vector<int> refs;
      for (int i = 1; i <= v.length(); ++i) refs.push_back(add(v[i]));
      o = sized(10, refs.size());
      for (int r : refs) o += be(r, 2);
    } else if (v.is_table()) {
      // Keys and values are added in turn, but the format wants all key references first and then
      // all value references in the same order. For a root of two plain pairs the ids are 1 to 4:
      // keys 1 and 3, then values 2 and 4.
      std::vector<int> keys, values;
      for (const Value& k : v.as_table()->keys()) {
        keys.push_back(add(k));
        values.push_back(add(v.get(k)));
      }
      o = sized(13, keys.size());
      for (int r : keys) o += be(r, 2);
      for (int r : values) o += be(r, 2);
    } else {
      // Any other value, nil included, becomes the null object, a single zero byte.
      o = std::string(1, '\0');
    }
    objects_[id] = o;
    return id;
  }
  // The encoded objects, where the position is the id that references use. An entry stays empty
  // while its children are being added.
  std::vector<std::string> objects_;
};

// prepare and check_imported belong together: the first saves progress that the import must keep,
// replace or remove, and the second expects exactly that mixture. A change to the seeds or to
// older_save.plist needs a matching change in the checks.
class StorageImport : public StorageTest {
 protected:
  void configure(StorageConfig& c) override { c.older_plist_path = fixture("older_save.plist"); }

  // An existing slot 1 with progress, and a purchase already recorded.
  void prepare() {
    Value slot = storage.new_slot(1);
    // levels has to refer to the table inside slot, as only slot is saved below.
    Value levels = slot["levels"];
    levels.set(1, Value::map({{1, 1}, {"stars", 1}}));
    levels.set(4, Value::map({{1, 3}, {"stars", 2}}));
    levels.set(5, Value::map({{1, 1}, {"stars", 3}}));
    levels.set(6, Value::map({{1, 2}, {"stars", 2}}));
    ASSERT_TRUE(storage.save_slot(slot, 1));
    Value g = storage.load_global();
    g.set("purchased_heroes", Value::list({"hero_pirate"}));
    ASSERT_TRUE(storage.save_global(g));
  }

  // Shared by the XML and the binary test, so both forms are held to the same result. It needs
  // prepare to have run before the import, since level 4 and hero_pirate come from there.
  void check_imported() {
    Value s1 = storage.load_slot(1);
    ASSERT_TRUE(s1.is_table());
    const Value& levels = s1["levels"];
    // prepare stored difficulty 1 and one star here; the older save's record takes its place.
    EXPECT_TRUE(zcore::deep_equal(levels[1], Value::map({{1, 2}, {2, 3}, {"stars", 3}})));
    // An empty table means a level that is open but not yet won, while nil means a locked one.
    EXPECT_TRUE(levels[2].is_table() && levels[2].as_table()->empty());
    EXPECT_TRUE(zcore::deep_equal(levels[3], Value::map({{1, 2}, {"stars", 1}})));
    EXPECT_TRUE(zcore::deep_equal(levels[4], Value::map({{1, 3}, {"stars", 2}})));  // as it was
    EXPECT_TRUE(levels[5].is_nil());  // locked in the older save
    EXPECT_TRUE(levels[6].is_nil());  // absent there
    EXPECT_TRUE(zcore::deep_equal(
        levels[81],
        Value::map({{1, Value::map({{"waves_survived", 14}, {"high_score", 52000}})}})));
    EXPECT_TRUE(levels[82].is_nil());
    EXPECT_EQ(s1["heroes"]["selected"], Value("hero_van_helsing"));
    EXPECT_EQ(s1["difficulty"], Value(3));
    EXPECT_EQ(s1["gems"], Value(250));
    EXPECT_EQ(s1["bag"]["dynamite"], Value(0));
    EXPECT_EQ(s1["bag"]["freeze"], Value(4));
    EXPECT_EQ(s1["upgrades"]["archers"], Value(3));
    EXPECT_EQ(s1["upgrades"]["rain"], Value(2));
    EXPECT_EQ(s1["seen"]["shop_help"], Value(true));
    EXPECT_TRUE(s1["seen"]["hero_room_help"].is_nil());  // false skips its row
    EXPECT_EQ(s1["achievement_counters"]["COLONIALMARINE"], Value(120));
    EXPECT_EQ(s1["achievement_counters"]["ISTHATWILHELM"], Value(0));
    EXPECT_EQ(s1["achievement_counters"]["YOUAREONEUGLYMOTHERFUCKER"], Value(3));

    // The older list has no second slot. The gap must neither create a file nor stop the third
    // slot from being imported.
    EXPECT_FALSE(exists("slot_2.tbl"));
    Value s3 = storage.load_slot(3);
    ASSERT_TRUE(s3.is_table());
    EXPECT_TRUE(s3["heroes"]["selected"].is_nil());
    EXPECT_TRUE(s3["difficulty"].is_nil());
    EXPECT_EQ(s3["achievement_counters"]["YOUAREONEUGLYMOTHERFUCKER"], Value(2));

    Value g = storage.load_global();
    // The purchase recorded before the import stays first and the imported heroes are appended
    // behind it.
    EXPECT_TRUE(zcore::deep_equal(g["purchased_heroes"],
                                  Value::list({"hero_pirate", "hero_dragon", "hero_wilbur"})));
    EXPECT_TRUE(zcore::deep_equal(g["privacy_policy_token"],
                                  Value::map({{"deviceId", "device-0042"},
                                              {"bundleId", "com.vexholdgames.farmarch"},
                                              {"age", 21},
                                              {"birthdate", "2000-04-01"},
                                              {"dateOfConsent", "2019-05-01"}})));
    EXPECT_EQ(g["plist_imported"], Value("vh2-phone-6.3.02"));
  }
};


TEST_F(StorageImport, XmlListImportsOnce) {
  prepare();
  StorageLogCapture logs({"storage", "storage_mappings"});
  storage.import_plist(storage.config().older_plist_path);
  check_imported();
  // The older list counts its slots from 0, so its slot_1 is the one that would become slot_2.tbl.
  EXPECT_TRUE(logs.has("Slot slot_1 could not be found"));
  EXPECT_TRUE(logs.has("plist import finished"));
  // A second start changes nothing.
  logs.lines.clear();
  // The write count also catches a rewrite with identical bytes, which comparing the file's text
  // would miss.
  int writes = fs->writes;
  std::string s1 = read("slot_1.tbl");
  storage.init(fs, storage.config());
  storage.import_plist(storage.config().older_plist_path);
  EXPECT_TRUE(logs.has("plist was already imported. skipping"));
  EXPECT_EQ(fs->writes, writes);
  EXPECT_EQ(read("slot_1.tbl"), s1);
}

TEST_F(StorageImport, BinaryListImportsTheSame) {
  test_log::FixtureGap gap({"storage.ERROR", "storage_mappings.ERROR"});
  std::ifstream in(fixture("older_save.plist"), std::ios::binary);
  std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Value parsed = zcore::plist::parse(xml);
  ASSERT_TRUE(parsed.is_table());
  std::string binary = BinaryPlistWriter().write(parsed);
  // Checks the writer by itself first, so that a later failure points at the import and not at the
  // fixture made here.
  ASSERT_TRUE(zcore::deep_equal(zcore::plist::parse(binary), parsed));
  write("older.bplist", binary);
  prepare();
  storage.import_plist((dir / "older.bplist").string());
  check_imported();
}

TEST_F(StorageImport, MissingOrBadSourcesLeaveNoMark) {
  test_log::ExpectErrors expected({"zcore.plist.ERROR"});
  StorageLogCapture logs({"storage"});
  storage.import_plist((dir / "nothing_here.plist").string());
  EXPECT_TRUE(logs.has("plist file could not be found at"));
  write("bad.plist", "<?xml version=\"1.0\"?><plist><dict><key>a</key>");
  storage.import_plist((dir / "bad.plist").string());
  EXPECT_TRUE(logs.has("error parsing plist file"));
  // This one parses well, but its root is a list and not a dictionary, so it must be refused
  // without a mark too.
  write("array.plist", "<?xml version=\"1.0\"?><plist><array/></plist>");
  storage.import_plist((dir / "array.plist").string());
  storage.import_plist("NSUserDefaults");
  EXPECT_TRUE(logs.has("error loading plist from ns_userdefaults: "));
  // Only the two files written by the test itself may be there; a saved slot or global table would
  // show up in this list.
  EXPECT_EQ(files(), (std::vector<std::string>{"array.plist", "bad.plist"}));  // no slot, no mark
  // A list without slots is still marked.
  write("empty.plist",
        "<?xml version=\"1.0\"?><plist><dict><key>other</key><true/></dict></plist>");
  storage.import_plist((dir / "empty.plist").string());
  // One message for each of the three slots. A dictionary with nothing of use in it still counts
  // as a source that was read, unlike the failures above, so it gets the mark.
  EXPECT_EQ(logs.count("Slot slot_"), 3);
  EXPECT_TRUE(logs.has("Global data could not be found in plist file"));
  EXPECT_TRUE(logs.has("Privacy Policy token data could not be found in plist file"));
  EXPECT_EQ(storage.load_global()["plist_imported"], Value("vh2-phone-6.3.02"));
  EXPECT_FALSE(exists("slot_1.tbl"));
}

// Progress under a misspelt hero name is merged into the right name by keeping the higher xp, and
// the misspelt entry is removed. One hero has more under the wrong name (300 against 900) and the
// other under the right one (800 against 100), so neither always copying nor never copying would
// pass.
TEST_F(StorageImport, HeroPatchOfEarlierImports) {
  Value slot = storage.new_slot(1);
  Value status = slot["heroes"]["status"];
  status["hero_van_helsing"].set("xp", 300);
  status.set("hero_vanhelsing", Value::map({{"xp", 900}}));
  status["hero_voodoo_witch"].set("xp", 800);
  status.set("hero_voodoowitch", Value::map({{"xp", 100}}));
  ASSERT_TRUE(storage.save_slot(slot, 1));
  // A mark from an earlier version has two effects: the list is not read again, and the patch for
  // that version's imports runs.
  ASSERT_TRUE(storage.save_global(Value::map({{"plist_imported", "vh2-phone-3.0.21"}})));
  storage.init(fs, storage.config());
  StorageLogCapture logs({"storage"});
  storage.import_plist(storage.config().older_plist_path);
  Value s1 = storage.load_slot(1, true);
  EXPECT_EQ(s1.at({"heroes", "status", "hero_van_helsing", "xp"}), Value(900));
  EXPECT_TRUE(s1.at({"heroes", "status", "hero_vanhelsing"}).is_nil());
  EXPECT_EQ(s1.at({"heroes", "status", "hero_voodoo_witch", "xp"}), Value(800));
  EXPECT_TRUE(s1.at({"heroes", "status", "hero_voodoowitch"}).is_nil());
  EXPECT_TRUE(logs.has("patching hero_vanhelsing xp"));
  EXPECT_TRUE(logs.has("patching hero_voodoowitch xp"));
  EXPECT_FALSE(exists("slot_2.tbl"));
  // The older list does hold a third slot, as check_imported shows, so its absence here proves
  // that the list was not read.
  EXPECT_FALSE(exists("slot_3.tbl"));
  EXPECT_EQ(storage.load_global()["plist_imported"], Value("vh2-phone-6.3.02"));
  EXPECT_EQ(s1["gems"], Value(0));  // the older list itself is not imported again
  EXPECT_FALSE(storage.patch_applied(storage.load_global(), "x"));
}

TEST_F(StorageImport, DotnetImportOnlyForTheFirstGamesDesktop) {
  StorageLogCapture logs({"storage"});
  storage.import_dotnet(dir.string());
  EXPECT_TRUE(logs.has("only for legacy vh1-desktop. skipping"));
  EXPECT_TRUE(files().empty());

  StorageConfig c = storage.config();
  c.game = "vh1";
  c.platform = "desktop";
  c.dotnet_slot_parser = [](std::string_view bytes) -> std::pair<Value, std::string> {
    if (bytes == "broken") return {Value(), "not a save"};
    return {Value::map({{"gems", static_cast<int>(bytes.size())},
                        {"upgrades", Value::map({{"archers", 2}})}}),
            ""};
  };
  // The changed copy of the config takes effect only through init.
  storage.init(fs, c);
  write("slot1.data", "12345");
  write("slot2.data", "broken");
  storage.import_dotnet(dir.string());
  EXPECT_TRUE(logs.has("error parsing dotnet slot file"));
  EXPECT_TRUE(logs.has("not a save"));
  Value s1 = storage.load_slot(1);
  EXPECT_EQ(s1["gems"], Value(5));
  EXPECT_EQ(s1["upgrades"]["archers"], Value(2));
  EXPECT_EQ(s1["upgrades"]["rain"], Value(0));  // merged, not replaced
  EXPECT_FALSE(exists("slot_2.tbl"));
  // The mark is written although slot 2 failed, so the broken file is not tried again. It keeps
  // its vh2-phone text even with the game and platform set to vh1 and desktop.
  EXPECT_EQ(storage.load_global()["dotnet_imported"], Value("vh2-phone-6.3.02"));
  logs.lines.clear();
  storage.import_dotnet(dir.string());
  EXPECT_TRUE(logs.has("dotnet was already imported. skipping"));
}

TEST(StorageMappings, RowsThatCannotApplyAreSkipped) {
  StorageLogCapture logs({"storage_mappings"});
  Value src = Value::map({{"a", Value::map({{"b", 5}, {"dotted.key", Value::map({{"x", 1}})}})},
                          {"n", 3},
                          {"off", false}});
  Value dst = Value::map({{"num", 1}});
  // Each row must be dropped with its own message, matched as a part of the log. Going deeper into
  // a number or a missing entry is an error, whereas a plain key that is nil or false is merely
  // skipped. The last row fails on the target side, where num already holds a number.
  struct Case {
    sm::Row row;
    const char* message;
  } cases[] = {
      {{"", "x", nullptr, {}}, "src_k or dst_k are nil"},
      {{"a..b", "x", nullptr, {}}, "error: parsing src_k. err:"},
      {{"a[b]", "x", nullptr, {}}, "error: parsing src_k. err:"},
      {{"a[\"open", "x", nullptr, {}}, "error: parsing src_k. err:"},
      {{"n.deeper", "x", nullptr, {}},
       "error evaluating source key n.deeper expresion return src.n.deeper"},
      {{"missing.deeper", "x", nullptr, {}}, "error evaluating source key missing.deeper"},
      {{"nothing", "x", nullptr, {}}, "source key nothing is nil, skipping."},
      {{"off", "x", nullptr, {}}, "source key off is nil, skipping."},
      {{"n", "[]", nullptr, {}}, "error splitting dest key []"},
      {{"n", "num.x", nullptr, {}}, "not a table; row skipped"},
  };
  // The log is emptied for each row, so a message left by an earlier row cannot satisfy a later
  // one.
  for (const Case& c : cases) {
    logs.lines.clear();
    sm::do_row(c.row, src, dst);
    EXPECT_TRUE(logs.has(c.message)) << c.row.src_k << " -> " << c.row.dst_k << "\n" << logs.all();
  }
  EXPECT_TRUE(zcore::deep_equal(dst, Value::map({{"num", 1}})));

  // A quoted key in brackets may contain a dot, and numbers in brackets are numeric keys. The
  // missing tables levels, 81 and 2 are created on the way to the target.
  sm::do_row({"a[\"dotted.key\"].x", "levels[81][2].waves_survived", nullptr, {}}, src, dst);
  EXPECT_EQ(dst.at({"levels", 81, 2, "waves_survived"}), Value(1));
  // The last field of a row is handed to its converter: 5 from the source plus 10 gives 15.
  sm::do_row({"a.b", "out", sm::add, Value(10)}, src, dst);
  EXPECT_EQ(dst["out"], Value(15));
  sm::do_row({"n", "out", sm::hero_code_to_name, {}}, src, dst);  // hero code 3
  EXPECT_EQ(dst["out"], Value("hero_bolin"));
  sm::do_row({"a.b", "out", sm::hero_code_to_name, {}}, src, dst);
  EXPECT_EQ(dst["out"], Value("hero_malik"));
  // A converter that returns nil still writes its result and so clears the hero name left in out.
  // A nil source, by contrast, skips the row and leaves the target alone.
  sm::do_row({"n", "out", sm::map_difficulty, {}}, src, dst);  // code 3 has no difficulty
  EXPECT_TRUE(dst["out"].is_nil());
}

TEST(StorageMappings, Converters) {
  test_log::FixtureGap gap({"storage_mappings.ERROR"});
  // The codes are looked up, not shifted: 0, 1 and 2 become 2, 1 and 3. A number outside them
  // gives nil, and so does a code given as text.
  for (auto [code, diff] : std::vector<std::pair<Value, Value>>{
           {0, 2}, {1, 1}, {2, 3}, {7, Value()}, {Value("0"), Value()}, {-1, Value()}}) {
    EXPECT_EQ(sm::map_difficulty(code, {}, {}), diff) << code.describe();
  }
  // The arguments are the source, the present target and the flag. A source of 1 adds the flag's
  // bit to the target, so flag 2 on top of 1 gives 3; a source of 0 adds nothing and turns a nil
  // target into 0.
  EXPECT_EQ(sm::set_flag(1, Value(), 1), Value(1));
  EXPECT_EQ(sm::set_flag(1, Value(1), 2), Value(3));
  EXPECT_EQ(sm::set_flag(0, Value(), 2), Value(0));
  // The text "1" does not count as set: with the flag added the result would be 3, not 2.
  EXPECT_EQ(sm::set_flag("1", Value(2), 1), Value(2));
  EXPECT_EQ(sm::set_flag(1, Value(1e300), 1), Value(1e300));  // not flags: unchanged
  EXPECT_TRUE(sm::to_bool(Value(), {}, {}).is_nil());
  EXPECT_EQ(sm::to_bool(false, {}, {}), Value(false));
  // Only a real false gives false. Zero, as number or text, gives nil, while other numbers give
  // true even when written as text.
  EXPECT_TRUE(sm::to_bool(0, {}, {}).is_nil());
  EXPECT_TRUE(sm::to_bool("0", {}, {}).is_nil());
  EXPECT_TRUE(sm::to_bool("yes", {}, {}).is_nil());
  EXPECT_EQ(sm::to_bool("2", {}, {}), Value(true));
  EXPECT_EQ(sm::to_bool(5, {}, {}), Value(true));
  Value list = sm::table_append(true, Value::list({"a"}), "b");
  EXPECT_TRUE(zcore::deep_equal(list, Value::list({"a", "b"})));
  // A target that is not a table is replaced by a new list holding just the added entry.
  EXPECT_TRUE(zcore::deep_equal(sm::table_append(true, 5, "c"), Value::list({"c"})));
  EXPECT_EQ(sm::hero_code_to_name(35, {}, {}), Value("hero_monkey_god"));
  EXPECT_EQ(sm::hero_code_to_name(79, {}, {}), Value("hero_wilbur"));
  // Two numbers without a hero, a fraction and a number given as text: each must give nil and not
  // the nearest name.
  for (Value none : {Value(13), Value(74), Value(20.5), Value("20")}) {
    EXPECT_TRUE(sm::hero_code_to_name(none, {}, {}).is_nil()) << none.describe();
  }
  ASSERT_NE(sm::list("global"), nullptr);
  // The row counts are fixed here, so adding or removing a mapping row means changing the number
  // as well.
  EXPECT_EQ(sm::list("global")->size(), 33u);
  EXPECT_EQ(sm::list("slot_common")->size(), 30u);
  EXPECT_EQ(sm::list("slot_vh2")->size(), 18u);
  EXPECT_EQ(sm::list("slot_vh2_endless")->size(), 12u);
  EXPECT_EQ(sm::list("pp_token")->size(), 5u);
  EXPECT_EQ(sm::list("slot_vh1"), nullptr);
}

TEST(StorageMappings, LevelEntries) {
  test_log::FixtureGap gap({"storage_mappings.ERROR"});
  // Builds one level record of twelve places, defaults first and the given places over them. The
  // first three start as false and not 0, because a 0 there is a valid code: the second entry
  // below counts as a campaign won with code 0.
  auto entry = [](std::initializer_list<std::pair<int, Value>> at) {
    Value e = Value::table();
    for (int i = 1; i <= 12; ++i) e.set(i, 0);
    for (int m = 1; m <= 3; ++m) e.set(m, false);
    for (const auto& [i, v] : at) e.set(i, v);
    return e;
  };
  // Level 4 and level 7 have records beforehand, to show that an entry without a campaign win and
  // an unreadable entry both leave them as they are.
  Value before = Value::map({{4, Value::map({{1, 3}, {"stars", 2}})}, {7, Value::map({{1, 1}})}});
  Value older = Value::list({
      entry({{12, 2}}),                                     // unlocked
      entry({{12, 3}, {1, 0}}),                             // campaign, code 0, no stars
      entry({{12, 3}, {1, true}, {3, 1}, {8, 2}, {9, 2}}),  // campaign and iron
      entry({{12, 3}, {2, 1}, {7, 1}}),                     // only heroic: stays
      entry({{12, "3"}}),                                   // state as text: locked
  });
  // Place 6 stays empty, so the list has a gap before the unreadable entry.
  older.set(7, "not a list");
  Value levels = sm::parse_levels(older, before, {});
  EXPECT_EQ(levels, before);  // rewritten in place
  EXPECT_TRUE(levels[1].as_table()->empty());
  // Code 0 becomes difficulty 2 as in map_difficulty, and a won level gets at least one star even
  // when the older save has none.
  EXPECT_TRUE(zcore::deep_equal(levels[2], Value::map({{1, 2}, {"stars", 1}})));
  EXPECT_TRUE(zcore::deep_equal(levels[3], Value::map({{1, 2}, {3, 3}, {"stars", 2}})));
  EXPECT_TRUE(zcore::deep_equal(levels[4], Value::map({{1, 3}, {"stars", 2}})));
  EXPECT_TRUE(levels[5].is_nil());
  EXPECT_TRUE(zcore::deep_equal(levels[7], Value::map({{1, 1}})));  // junk entry: left alone
  EXPECT_TRUE(levels[8].is_nil());
  // With neither a list to read nor a table to fill, the result is still a table.
  EXPECT_TRUE(sm::parse_levels(5, Value(), {}).is_table());

  // The first entry belongs to level 81 and the next to 82. State 2 opens level 81 with an empty
  // table; level 82 has no entry, so its existing record is removed.
  Value endless = sm::parse_endless_levels(Value::list({Value::list({2})}),
                                           Value::map({{82, Value::map({{1, 5}})}}), {});
  EXPECT_TRUE(endless[81].is_table() && endless[81].as_table()->empty());
  EXPECT_TRUE(endless[82].is_nil());
}

TEST_F(StorageImport, OtherPatchAndSources) {
  test_log::FixtureGap gap({"storage_mappings.ERROR"});
  // The third game's builds renamed a hero; the patch follows the recorded version alone.
  Value slot = storage.new_slot(2);
  slot["heroes"].set("selected", "hero_gyro");
  ASSERT_TRUE(storage.save_slot(slot, 2));
  ASSERT_TRUE(storage.save_global(Value::map({{"plist_imported", "vh3-phone-4.0.08"}})));
  StorageLogCapture logs({"storage"});
  // No list is read in this call. The recorded mark is enough for the patch to run.
  storage.import_plist("NSUserDefaults");
  EXPECT_EQ(storage.load_slot(2)["heroes"]["selected"], Value("hero_wilbur"));
  EXPECT_TRUE(logs.has("patching hero_gyro as hero_wilbur"));

  // The user-defaults store of the phones that have one.
  StorageConfig c = storage.config();
  c.user_defaults_reader = [] {
    return std::optional<std::string>(
        "<?xml version=\"1.0\"?><plist><dict><key>slot_0</key><dict><key>backPack</key><dict>"
        "<key>currentGems</key><integer>12</integer></dict></dict></dict></plist>");
  };
  storage.init(fs, c);
  // An empty global table removes the mark; with it in place the import would be skipped and the
  // reader's list never used.
  ASSERT_TRUE(storage.save_global(Value::table()));
  storage.import_plist("NSUserDefaults");
  EXPECT_TRUE(logs.has("importing plist from nsuserdefaults"));
  // The reader's slot_0 arrives in slot 1, with currentGems from its backPack as the slot's gems.
  EXPECT_EQ(storage.load_slot(1)["gems"], Value(12));
}

}  // namespace
