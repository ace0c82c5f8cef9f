/*
 * Pins down the exact text that tables and scalars are saved as, and checks that reading it back
 * restores the same data. The text is a Lua chunk of local assignments and a return; tables
 * reached more than once, or nested deeply, are first created empty in a shared block and filled
 * afterwards. Byte-for-byte expectations cover key order, escapes and number format, so a change
 * in the writer shows up here even when the result would still load. The last tests go through
 * real files in a temporary folder.
 */
#include "lib/zcore/persistence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/zcore/log.h"
#include "lib/zcore/save_reader.h"
#include "tests/support/expected_errors.h"

namespace {

using zcore::Value;
using zcore::persistence::serialize_to_string;

// Reads a save text back, failing the test when it does not read.
Value read_back(const std::string& text) {
  // The parse error and the text are printed on failure, and the value is returned anyway because
  // a non-void helper cannot use a fatal assertion.
  zcore::SaveReadResult r = zcore::read_save_text(text);
  EXPECT_TRUE(r.ok) << r.error << "\n" << text;
  return r.value;
}

TEST(Persistence, WorkedExampleListAndKey) {
  Value t = Value::list({true});
  t.set("a", 1);
  EXPECT_EQ(serialize_to_string(t),
            "local obj1 = {\n"
            "\t[1] = true;\n"
            "\t[\"a\"] = 1;\n"
            "}\n"
            "return obj1\n");
}

TEST(Persistence, SaveRecordExampleWithNestedEmptyTable) {
  Value levels = Value::table();
  // The inner table is empty, yet it is written with its own braces so that the key 1 survives the
  // trip.
  levels.set(1, Value::table());
  Value record = Value::map({{"gems", 5}, {"levels", levels}});
  EXPECT_EQ(serialize_to_string(record),
            "local obj1 = {\n"
            "\t[\"gems\"] = 5;\n"
            "\t[\"levels\"] = {\n"
            "\t\t[1] = {\n"
            "\t\t};\n"
            "\t};\n"
            "}\n"
            "return obj1\n");
  EXPECT_EQ(serialize_to_string(Value::table()), "local obj1 = {\n}\nreturn obj1\n");
}

TEST(Persistence, NoValuesAndNil) {
  // No values at all gives a bare return, unlike one nil value, which still gets a name and is
  // returned.
  EXPECT_EQ(serialize_to_string(std::vector<Value>{}), "return\n");
  EXPECT_EQ(serialize_to_string(Value()), "local obj1 = nil\nreturn obj1\n");
  EXPECT_EQ(serialize_to_string(std::vector<Value>{1, "x"}),
            "local obj1 = 1\nlocal obj2 = \"x\"\nreturn obj1 ,obj2\n");
}

TEST(Persistence, SameTableTwiceIsShared) {
  // Both entries of the list below refer to this one table, and that is what brings in the shared
  // block: one empty placeholder, then its fields by assignment, then two names for the same slot.
  Value t = Value::map({{"k", 1}});
  std::string text = serialize_to_string(std::vector<Value>{t, t});
  EXPECT_EQ(text,
            "local multiRefObjects = {\n"
            "{};\n"
            "} -- multiRefObjects\n"
            "multiRefObjects[1][\"k\"] = 1;\n"
            "local obj1 = multiRefObjects[1]\n"
            "local obj2 = multiRefObjects[1]\n"
            "return obj1 ,obj2\n");
  zcore::PersistenceReadResult r = zcore::read_persistence_text(text, nullptr);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_TRUE(r.values[0].is_table());
  // Equality of tables is identity here, so this fails if the reader builds two tables with equal
  // contents.
  EXPECT_EQ(r.values[0], r.values[1]);  // one table, twice
  EXPECT_EQ(r.values[0]["k"], Value(1));
}

TEST(Persistence, SelfReferenceRebuildsTheCycle) {
  Value t = Value::table();
  // The table cannot be written inline, since its own text would have to contain itself. Creating
  // it empty and assigning the field afterwards gives the reference something to point at.
  t.set("me", t);
  std::string text = serialize_to_string(t);
  EXPECT_EQ(text,
            "local multiRefObjects = {\n"
            "{};\n"
            "} -- multiRefObjects\n"
            "multiRefObjects[1][\"me\"] = multiRefObjects[1];\n"
            "local obj1 = multiRefObjects[1]\n"
            "return obj1\n");
  Value back = read_back(text);
  EXPECT_EQ(back["me"], back);
  // Cycles are broken last, because the comparison above still needs the self reference.
  zcore::break_cycles(back);
  zcore::break_cycles(t);
}

TEST(Persistence, KeysSortNumbersThenTextsByBytes) {
  Value t = Value::table();
  for (const char* k : {"a", "B"}) t.set(k, true);
  // Inserted out of order on purpose. By value 10 comes after 2, whereas compared as text it would
  // come before; among the texts, "B" (0x42) precedes "a" (0x61).
  for (int k : {10, 2, 1}) t.set(k, true);
  EXPECT_EQ(serialize_to_string(t),
            "local obj1 = {\n\t[1] = true;\n\t[2] = true;\n\t[10] = true;\n"
            "\t[\"B\"] = true;\n\t[\"a\"] = true;\n}\nreturn obj1\n");
}

TEST(Persistence, NumberKeysOutsideTheListMergeInOrder) {
  Value t = Value::table();
  // Keys 1 and 2 form the list part, and the others have to be merged around them: -1 and 0
  // before, 1.5 between, 7 after. Text keys follow the numbers, and the boolean key comes last.
  for (double k : {2.0, 1.0, 1.5, 0.0, -1.0, 7.0}) t.set(k, k);
  t.set(true, 1);
  t.set("s", 1);
  EXPECT_EQ(serialize_to_string(t),
            "local obj1 = {\n\t[-1] = -1;\n\t[0] = 0;\n\t[1] = 1;\n\t[1.5] = 1.5;\n\t[2] = 2;\n"
            "\t[7] = 7;\n\t[\"s\"] = 1;\n\t[true] = 1;\n}\nreturn obj1\n");
}

TEST(Persistence, TextEscapesReadBackToTheSameBytes) {
  // The tab is followed by the digit 7, so it is written with three digits as \0097; the short
  // form \97 would read back as the letter a. The carriage return is followed by a backslash and
  // can stay as \13.
  std::string s = "\n\"\\\r\t7";
  std::string text = serialize_to_string(Value(s));
  EXPECT_EQ(text, "local obj1 = \"\\\n\\\"\\\\\\13\\0097\"\nreturn obj1\n");
  EXPECT_EQ(read_back(text), Value(s));

  // Texts with a zero byte are given an explicit length, as construction from a plain literal
  // would stop there. Some literals are split so that a numeric escape does not absorb the
  // character after it. Bytes from 0x80 up are written unchanged, valid UTF-8 or not.
  struct Case {
    std::string in, written;
  } cases[] = {
      {std::string("a\0b", 3), "\"a\\0b\""},
      {std::string("\0"
                   "1",
                   2),
       "\"\\0001\""},
      {"\x7f", "\"\\127\""},
      {"\x7f"
       "x",
       "\"\\127x\""},
      {"\x1b[0m", "\"\\27[0m\""},
      {"caf\xc3\xa9 \xff", "\"caf\xc3\xa9 \xff\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) {
    std::string t = serialize_to_string(Value(c.in));
    EXPECT_EQ(t, "local obj1 = " + c.written + "\nreturn obj1\n");
    EXPECT_EQ(read_back(t), Value(c.in)) << c.written;
  }
  // Every byte value, each followed by a digit and by a letter.
  std::string all;
  // The counter is an int so that it can reach 256; an unsigned byte would wrap to 0 and loop
  // forever.
  for (int b = 0; b < 256; ++b) {
    all += static_cast<char>(b);
    // Odd bytes are followed by 5 and even ones by q. Tab, byte 9, thus meets a digit and needs
    // the padded escape.
    all += (b % 2) ? '5' : 'q';
  }
  EXPECT_EQ(read_back(serialize_to_string(Value(all))), Value(all));
}

TEST(Persistence, NumbersAsPercentFourteenG) {
  // Fourteen significant digits decide the form: 99999999999999 has fourteen and stays plain,
  // 100000000000000 has fifteen and turns to an exponent. 123456789012345 lies exactly halfway
  // between two fourteen-digit values and rounds to the even digit 4. Negative zero keeps its
  // sign.
  struct Case {
    double d;
    const char* text;
  } cases[] = {
      {3, "3"},
      {0.5, "0.5"},
      {1.0 / 3, "0.33333333333333"},
      {1e15, "1e+15"},
      {0.00001, "1e-05"},
      {1300, "1300"},
      {-3, "-3"},
      {-0.0, "-0"},
      {0, "0"},
      {99999999999999, "99999999999999"},
      {100000000000000, "1e+14"},
      {123456789012345, "1.2345678901234e+14"},
      {-2.5e-7, "-2.5e-07"},
      {0.1 + 0.2, "0.3"},
      {1e300, "1e+300"},
      {5e-324, "4.9406564584125e-324"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zcore::persistence::number_g14(c.d), c.text);
    // The C library is checked against the same table, so a wrong expectation is told apart from a
    // wrong formatter.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g", c.d);
    EXPECT_STREQ(buf, c.text) << "the C library disagrees";
  }
  // The fast path for whole numbers agrees with the C library across magnitudes.
  for (double d = 1; d < 1e16; d = d * 3 + 1) {
    // The steps run 1, 4, 13, 40 and on past 1e14, where the form changes. The variants add a
    // sign, a half and a fraction to each magnitude.
    for (double x : {d, -d, d + 0.5, d / 7}) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.14g", x);
      EXPECT_EQ(zcore::persistence::number_g14(x), buf);
    }
  }
}

TEST(Persistence, NumbersRoundToFourteenDigitsOnTheWayBack) {
  Value back = read_back(serialize_to_string(Value(1.0 / 3)));
  // Saving loses precision: the result equals the fourteen-digit decimal and not the original
  // third. A second save would write the same text again.
  EXPECT_EQ(back.as_number(), 0.33333333333333);
  EXPECT_EQ(read_back(serialize_to_string(Value(123456789.123456789))).as_number(),
            123456789.12346);
}

TEST(Persistence, NonFiniteNumbersStayReadable) {
  double inf = std::numeric_limits<double>::infinity();
  double nan = std::numeric_limits<double>::quiet_NaN();
  // Infinity is written as 1e9999, which overflows to infinity when read, and NaN as 0/0. As keys
  // the infinities take their place in numeric order, ahead of the texts.
  Value t = Value::map({{"inf", inf}, {"minf", -inf}, {"nan", nan}, {inf, 1}, {-inf, 2}});
  std::string text = serialize_to_string(t);
  EXPECT_EQ(text,
            "local obj1 = {\n\t[-1e9999] = 2;\n\t[1e9999] = 1;\n\t[\"inf\"] = 1e9999;\n"
            "\t[\"minf\"] = -1e9999;\n\t[\"nan\"] = 0/0;\n}\nreturn obj1\n");
  Value back = read_back(text);
  EXPECT_EQ(back["inf"].as_number(), inf);
  EXPECT_EQ(back["minf"].as_number(), -inf);
  // NaN differs from itself, so an equality check could not succeed.
  EXPECT_TRUE(std::isnan(back["nan"].as_number()));
  EXPECT_EQ(back[Value(inf)], Value(1));
  EXPECT_EQ(back[Value(-inf)], Value(2));
}

TEST(Persistence, EqualDataGivesEqualText) {
  // Called twice, this builds separate tables with equal contents, so the text may not depend on
  // table identity or address.
  auto make = [] {
    Value t = Value::table();
    t.set("z", Value::list({1, 2, 3}));
    t.set("a", Value::map({{"x", 0.25}, {"y", "text"}}));
    t.set(5, false);
    return t;
  };
  EXPECT_EQ(serialize_to_string(make()), serialize_to_string(make()));
}

// Shapes worth a round trip: each is written, read, and written again to the same bytes.
std::vector<std::pair<const char*, Value>> round_trip_cases() {
  std::vector<std::pair<const char*, Value>> out;
  out.emplace_back("scalar", Value(42));
  out.emplace_back("text", Value("multi\nline \"quoted\""));
  out.emplace_back("nested", Value::map({{"a", Value::list({1, Value::list({2, 3})})}}));
  // Reachable by two paths but not cyclic, so it needs the shared block without needing cycles
  // broken.
  Value shared = Value::map({{"hp", 10}});
  out.emplace_back("shared", Value::map({{"first", shared}, {"second", shared}}));
  // The two tables point at each other, and the outer map that leads to them is not part of the
  // loop.
  Value a = Value::table(), b = Value::table();
  a.set("b", b);
  b.set("a", a);
  out.emplace_back("cycle", Value::map({{"root", a}}));
  // Used both as a key and as a value. A table key is found by identity, so the reader's copy can
  // be looked up only through the value stored under "key".
  Value key = Value::map({{"k", 1}});
  Value with_table_key = Value::table();
  with_table_key.set(key, "value");
  with_table_key.set("key", key);
  out.emplace_back("shared table key", with_table_key);
  // Without a key 1 there is no list part, and all three numbers go through the sorted keys.
  Value holes = Value::table();
  holes.set(3, 3);
  holes.set(7, 7);
  holes.set(0.5, "half");
  out.emplace_back("sparse", holes);
  return out;
}

TEST(Persistence, WriteReadWriteGivesTheSameBytes) {
  for (auto& [name, v] : round_trip_cases()) {
    std::string first = serialize_to_string(v);
    Value back = read_back(first);
    // deep_equal compares table keys by identity, so that case is checked below.
    if (std::string(name) == "shared table key") {
      // The original key table would find nothing here; the lookup takes the table that was read
      // back.
      EXPECT_EQ(back[back["key"]], Value("value"));
    } else {
      EXPECT_TRUE(zcore::deep_equal(back, v)) << name;
    }
    // The second text also catches lost sharing: two equal copies in place of one table could pass
    // a deep comparison, but would be written without the shared block.
    EXPECT_EQ(serialize_to_string(back), first) << name;
    // Both graphs are taken apart after the last use, as the second write still walks them.
    zcore::break_cycles(back);
    zcore::break_cycles(v);
  }
}

TEST(Persistence, DeepNestingStaysWithinTheReadersLimit) {
  // A chain far deeper than the reader takes: deep tables go through the shared block.
  Value root = Value::table();
  // Copying a value copies a reference to its table, so filling cur extends the chain that hangs
  // from root.
  Value cur = root;
  for (int i = 0; i < 5000; ++i) {
    Value next = Value::table();
    // Linked before it is filled; the next round adds its fields through cur.
    cur.set("next", next);
    cur.set("i", i);
    cur = next;
  }
  std::string text = serialize_to_string(root);
  Value back = read_back(text);
  EXPECT_TRUE(zcore::deep_equal(back, root));
  EXPECT_EQ(serialize_to_string(back), text);
  // A shallow record is written without a shared block.
  EXPECT_EQ(serialize_to_string(Value::map({{"a", Value::list({Value::table()})}})).find("multi"),
            std::string::npos);
}

// Gives each file test an empty folder of its own and deletes it with its contents afterwards.
class PersistenceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("zcore_persistence_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(PersistenceFiles, StoreAndLoad) {
  // The failing loads below log errors under this tag, so they are declared as expected
  // beforehand.
  test_log::ExpectErrors expected({"persistence.ERROR"});
  Value t = Value::map({{"gems", 12}, {"name", "slot"}});
  // Two values are stored to show that a file carries a list of results and not just one table.
  zcore::persistence::store(path("a.tbl"), std::vector<Value>{t, 7});
  zcore::persistence::LoadResult r = zcore::persistence::load(path("a.tbl"));
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_TRUE(zcore::deep_equal(r.values[0], t));
  EXPECT_EQ(r.values[1], Value(7));

  zcore::persistence::LoadResult missing = zcore::persistence::load(path("none.tbl"));
  EXPECT_FALSE(missing.ok);
  EXPECT_NE(missing.error.find("none.tbl"), std::string::npos);
  // A folder is named as such and never read.
  zcore::persistence::LoadResult folder = zcore::persistence::load(dir_.string());
  EXPECT_FALSE(folder.ok);
  EXPECT_NE(folder.error.find("not a regular file"), std::string::npos) << folder.error;

  // Storing reports failure by throwing, unlike loading, which returns a result with ok unset and
  // an error text.
  EXPECT_THROW(zcore::persistence::store(path("no/such/dir/x.tbl"), t), std::runtime_error);
}

TEST_F(PersistenceFiles, LoadTakesCommentsAndNamesFromTheEnvironment) {
  test_log::ExpectErrors expected({"persistence.ERROR"});
  std::FILE* f = std::fopen(path("b.tbl").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs(
      "-- written by hand\nlocal obj1 = { --[[ inline ]]\n\t[1] = answer;\n\t[2] = gone;\n}\n"
      "return obj1\n",
      f);
  std::fclose(f);
  // Bare names in the file are looked up here. "answer" is present and gives 42; "gone" is absent
  // and reads as nil without failing the load.
  zcore::persistence::LoadEnv env{{"answer", Value(42)}};
  zcore::persistence::LoadResult r = zcore::persistence::load(path("b.tbl"), &env);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.values[0][1], Value(42));
  EXPECT_TRUE(r.values[0][2].is_nil());

  f = std::fopen(path("c.tbl").c_str(), "wb");
  // A function call is not data, and the reader rejects it with the number of the line it stands
  // on.
  std::fputs("local obj1 = loadstring(\"x\")\nreturn obj1\n", f);
  std::fclose(f);
  // Clears earlier messages so that the front entry below belongs to this load.
  zcore::log::reset_for_tests();
  zcore::persistence::LoadResult bad = zcore::persistence::load(path("c.tbl"), &env);
  EXPECT_FALSE(bad.ok);
  // A reverse search limited to position 0 tests for a prefix.
  EXPECT_EQ(bad.error.rfind("line 1: ", 0), 0u) << bad.error;
  ASSERT_FALSE(zcore::log::last_log_msgs().empty());
  EXPECT_NE(zcore::log::last_log_msgs().front().find("c.tbl"), std::string::npos);
}

TEST_F(PersistenceFiles, SerializeToAnOpenFile) {
  std::FILE* f = std::fopen(path("d.tbl").c_str(), "wb+");
  ASSERT_NE(f, nullptr);
  Value t = Value::list({1, 2});
  EXPECT_TRUE(zcore::persistence::serialize(f, t));
  // The caller still owns the file after serializing. Closing it writes out the buffered bytes,
  // which has to happen before the load opens the same path.
  std::fclose(f);
  zcore::persistence::LoadResult r = zcore::persistence::load(path("d.tbl"));
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(zcore::deep_equal(r.values[0], t));
}

}  // namespace
