/*
 * Feeds small texts to the save reader and checks the value built, or the kind of refusal and the
 * line it names. A save text is data in the shape of a script: an optional block of shared tables,
 * one local record and a return, with nothing evaluated. The later tests build tables directly and
 * measure how deeply they nest, since the reader refuses texts nested past kMaxSaveDepth. Tables
 * that reach themselves must be cut with break_cycles before a test ends, or their references keep
 * them alive.
 */
#include "lib/zcore/save_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lib/zcore/persistence.h"

namespace {

using zcore::read_save_text;
using zcore::Value;

// The value goes in as raw source text, with no quoting or escaping added, so a string case has to
// bring its own quotes.
std::string wrap(const std::string& value) {
  return "local obj1 = " + value + "\nreturn obj1\n";
}

// The first text has the writer's layout, with bracketed keys and a semicolon after each entry.
// The second shows that the layout is free while the punctuation is not.
TEST(SaveReader, ReadsTheWritersForm) {
  zcore::SaveReadResult r = read_save_text(
      "local obj1 = {\n"
      "\t[\"gems\"] = 5;\n"
      "\t[\"levels\"] = {\n"
      "\t\t[1] = {\n"
      "\t\t};\n"
      "\t};\n"
      "}\n"
      "return obj1\n");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["gems"], Value(5));
  EXPECT_TRUE(r.value.at({"levels", 1}).is_table());
  // The item at 1 is an empty table, which still counts as an entry, so the length is 1 and not 0.
  EXPECT_EQ(r.value["levels"].length(), 1);

  // Any run of blanks, tabs and line breaks between the parts.
  r = read_save_text("  local\tobj1=\n{[1]=true;[ \"a\" ]\n=\n-2.5e3 ;}return obj1");
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value[1], Value(true));
  EXPECT_EQ(r.value["a"], Value(-2500));

  // The text of no value, and of the absent value.
  r = read_save_text("return\n");
  // A refused text leaves the value nil as well, so only ok tells a saved nil from a failure.
  EXPECT_TRUE(r.ok && r.value.is_nil());
  r = read_save_text(wrap("nil"));
  EXPECT_TRUE(r.ok && r.value.is_nil());
}

// The block first declares its tables empty, then fills them by assignment, and only then does the
// record refer to them by number. That order lets a table be held twice, hold itself or serve as a
// key.
TEST(SaveReader, SharedBlockBuildsSharedTables) {
  zcore::SaveReadResult r = read_save_text(
      "local multiRefObjects = {\n"
      "{};{};\n"
      "} -- multiRefObjects\n"
      "multiRefObjects[1][\"hp\"] = 10;\n"
      "multiRefObjects[2][\"next\"] = multiRefObjects[2];\n"
      "multiRefObjects[2][multiRefObjects[1]] = \"keyed\";\n"
      "local obj1 = {\n"
      "\t[\"a\"] = multiRefObjects[1];\n"
      "\t[\"b\"] = multiRefObjects[1];\n"
      "\t[\"loop\"] = multiRefObjects[2];\n"
      "\t[\"gone\"] = multiRefObjects[9];\n"
      "}\n"
      "return obj1\n");
  ASSERT_TRUE(r.ok) << r.error;
  // Tables compare by identity, so this holds only if both entries lead to one table; two tables
  // with equal contents would fail.
  EXPECT_EQ(r.value["a"], r.value["b"]);
  EXPECT_EQ(r.value.at({"a", "hp"}), Value(10));
  EXPECT_EQ(r.value.at({"loop", "next"}), r.value["loop"]);
  // The second shared table has the first one as a key. Looking it up through "a" works because
  // "a" is that very table, not a copy.
  EXPECT_EQ(r.value["loop"][r.value["a"]], Value("keyed"));
  // A reference to an undeclared shared table reads as nil.
  EXPECT_TRUE(r.value["gone"].is_nil());
  // The table under "loop" holds itself under "next", so dropping the record alone would not free
  // it.
  zcore::break_cycles(r.value);
}

// A decimal escape takes at most three digits. In the fifth case \0 gives a zero byte, \65 gives
// A, \066 gives B, and \0677 gives C from 067 followed by a plain 7, five bytes in all. A
// backslash before a line break gives one newline, also when the break is a carriage return and
// line feed.
TEST(SaveReader, StringEscapes) {
  struct Case {
    const char* literal;
    // A std::string with an explicit length is needed here because one expected result begins with
    // a zero byte, where a C string would end.
    std::string bytes;
  } cases[] = {
      {R"("a\nb")", "a\nb"},
      {"\"a\\\nb\"", "a\nb"},
      {"\"a\\\r\nb\"", "a\nb"},
      {R"("\r\t\"\'\\")", "\r\t\"'\\"},
      {R"("\0\65\066\0677")", std::string("\0"
                                          "AB"
                                          "C7",
                                          5)},
      {R"("\255")", "\xff"},
      {R"("\q\a\x41")", "qax41"},  // every other byte stands for itself
      {"\"tab\tin place\"", "tab\tin place"},
  };
  for (const Case& c : cases) {
    zcore::SaveReadResult r = read_save_text(wrap(c.literal));
    ASSERT_TRUE(r.ok) << c.literal << ": " << r.error;
    EXPECT_EQ(r.value, Value(c.bytes)) << c.literal;
  }
}

// Numbers too large for a double become infinity and those too small become 0; neither is refused.
// The comparison is exact, so a parser that is off in the last bit fails.
TEST(SaveReader, Numbers) {
  struct Case {
    const char* literal;
    double value;
  } cases[] = {
      {"3", 3},
      {"-3", -3},
      {"0.5", 0.5},
      {"-0.25", -0.25},
      {"1e+15", 1e15},
      {"1e-05", 1e-5},
      {"1E5", 1e5},
      {".5", 0.5},
      {"1300", 1300},
      {"0.33333333333333", 0.33333333333333},
      {"1e9999", HUGE_VAL},
      {"-1e9999", -HUGE_VAL},
      {"1e-9999", 0},
      {"123456789012345678901234567890", 1.2345678901234568e29},
  };
  for (const Case& c : cases) {
    zcore::SaveReadResult r = read_save_text(wrap(c.literal));
    ASSERT_TRUE(r.ok) << c.literal << ": " << r.error;
    EXPECT_EQ(r.value.as_number(), c.value) << c.literal;
  }
  // -0 equals 0 in a comparison, so the sign bit has to be looked at separately.
  zcore::SaveReadResult r = read_save_text(wrap("-0"));
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(std::signbit(r.value.as_number()));
  // 0/0 is accepted as the spelling of not-a-number, although 1/2 and -0/0 are refused as
  // arithmetic. It stands outside the table because not-a-number never equals itself.
  r = read_save_text(wrap("0/0"));
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(std::isnan(r.value.as_number()));
}

// These texts break the form itself: calls, operators, unknown names, list items without a
// bracketed key, a missing semicolon, stray comments, or anything after the return. Many would be
// valid in the script language, but the reader takes only the narrow form. The escape \300 is
// refused because 300 does not fit in a byte.
TEST(SaveReader, RefusesEverythingElse) {
  const char* texts[] = {
      "return os.exit()",
      "local obj1 = os.exit()\nreturn obj1\n",
      "local obj1 = print\nreturn obj1\n",
      "local obj1 = obj1\nreturn obj1\n",
      "local obj1 = 1 + 2\nreturn obj1\n",
      "local obj1 = 1/2\nreturn obj1\n",
      "local obj1 = -0/0\nreturn obj1\n",
      "local obj1 = - -1\nreturn obj1\n",
      "local obj1 = -x\nreturn obj1\n",
      "local obj1 = #{}\nreturn obj1\n",
      "local obj1 = 2^3\nreturn obj1\n",
      "local obj1 = \"a\" .. \"b\"\nreturn obj1\n",
      "local obj1 = 0x10\nreturn obj1\n",
      "local obj1 = {1, 2}\nreturn obj1\n",
      "local obj1 = {a = 1}\nreturn obj1\n",
      "local obj1 = {[1] = 1}\nreturn obj1\n",
      "local obj1 = {[1] = 1,}\nreturn obj1\n",
      "local obj1 = 'single'\nreturn obj1\n",
      "local obj1 = [[long]]\nreturn obj1\n",
      "local obj1 = function() end\nreturn obj1\n",
      "local obj1 = multiRefObjects[1]()\nreturn obj1\n",
      "local obj1 = {[1] = print(1);}\nreturn obj1\n",
      "local obj2 = 1\nreturn obj2\n",
      "local obj1 = 1\nlocal obj2 = 2\nreturn obj1 ,obj2\n",
      "local obj1 = 1\nreturn obj1, obj1\n",
      "local obj1 = 1\nreturn obj1;\n",
      "local obj1 = 1\nreturn obj1\nprint(1)\n",
      "local obj1 = 1\nreturn\n",
      "local obj1 = 1\n",
      "return obj1\n",
      "x = 1\nreturn x\n",
      "-- a comment\nlocal obj1 = 1\nreturn obj1\n",
      "local obj1 = 1 -- a comment\nreturn obj1\n",
      "local obj1 = --[[c]] 1\nreturn obj1\n",
      "local multiRefObjects = {\n{};\n} --[[ long ]]\nlocal obj1 = 1\nreturn obj1\n",
      "local multiRefObjects = {\n{}\n} -- multiRefObjects\nlocal obj1 = 1\nreturn obj1\n",
      "local multiRefObjects = {\n{};\n} -- multiRefObjects\nmultiRefObjects[1].x = 1;\n"
      "local obj1 = 1\nreturn obj1\n",
      "local multiRefObjects = {\n{};\n} -- multiRefObjects\nmultiRefObjects[1][1] = 1\n"
      "local obj1 = 1\nreturn obj1\n",
      "local obj1 = \"unterminated\nreturn obj1\n",
      "local obj1 = \"unterminated",
      "local obj1 = \"escape at end\\",
      "local obj1 = \"\\300\"\nreturn obj1\n",
      "local obj1 = {\n",
      "local obj1 = {[1] = 1;\n",
      "",
      "\xEF\xBB\xBFlocal obj1 = 1\nreturn obj1\n",
      "local obj1 = 1e\nreturn obj1\n",
      "local obj1 = 3x\nreturn obj1\n",
  };
  for (const char* text : texts) {
    zcore::SaveReadResult r = read_save_text(text);
    EXPECT_FALSE(r.ok) << text;
    // build_failed stays false here, which marks the text as malformed rather than well formed but
    // impossible to build.
    EXPECT_FALSE(r.build_failed) << text;
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(r.error.rfind("line ", 0), 0u) << text << " -> " << r.error;
    // A refusal must not hand back a half-built record.
    EXPECT_TRUE(r.value.is_nil());
  }
}

// Each of these texts keeps the form but asks for something no table can do. Index 2 is past the
// one declared table, 1.5 is no index at all, and nil and not-a-number cannot be keys. In the last
// text the undeclared table 3 reads as nil, which then fails as a key.
TEST(SaveReader, BuildFailuresAreToldApart) {
  const char* texts[] = {
      // An assignment into a shared table the block did not declare.
      "local multiRefObjects = {\n{};\n} -- multiRefObjects\nmultiRefObjects[2][1] = 1;\n"
      "local obj1 = multiRefObjects[1]\nreturn obj1\n",
      "local multiRefObjects = {\n} -- multiRefObjects\nmultiRefObjects[1][1] = 1;\n"
      "local obj1 = 1\nreturn obj1\n",
      "local multiRefObjects = {\n{};\n} -- multiRefObjects\nmultiRefObjects[1.5][1] = 1;\n"
      "local obj1 = 1\nreturn obj1\n",
      // Keys that cannot index a table.
      "local obj1 = {\n\t[nil] = 1;\n}\nreturn obj1\n",
      "local obj1 = {\n\t[0/0] = 1;\n}\nreturn obj1\n",
      "local obj1 = {\n\t[multiRefObjects[3]] = 1;\n}\nreturn obj1\n",
  };
  for (const char* text : texts) {
    zcore::SaveReadResult r = read_save_text(text);
    EXPECT_FALSE(r.ok) << text;
    EXPECT_TRUE(r.build_failed) << text;
    EXPECT_EQ(r.error.rfind("line ", 0), 0u) << r.error;
  }
  // A text that also breaks the form is a parse error, whatever else it holds.
  zcore::SaveReadResult r = read_save_text(
      "local multiRefObjects = {\n} -- multiRefObjects\nmultiRefObjects[1][1] = 1;\n"
      "local obj1 = os\nreturn obj1\n");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.build_failed);
}

TEST(SaveReader, ErrorsNameTheirLine) {
  zcore::SaveReadResult r =
      read_save_text("local obj1 = {\n\t[1] = 2;\n\t[2] = x;\n}\nreturn obj1\n");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.rfind("line 3: ", 0), 0u) << r.error;
  EXPECT_NE(r.error.find("'x'"), std::string::npos) << r.error;
  r = read_save_text(
      "local multiRefObjects = {\n{};\n} -- multiRefObjects\n\n"
      "multiRefObjects[4][\"k\"] = 1;\nlocal obj1 = 1\nreturn obj1\n");
  EXPECT_TRUE(r.build_failed);
  EXPECT_EQ(r.error.rfind("line 5: ", 0), 0u) << r.error;
}

TEST(SaveReader, NestingIsBounded) {
  // A depth of 2 gives {[1] = {[1] = 1;};}, so the depth equals the number of open tables around
  // the inner 1.
  auto nested = [](int depth) {
    std::string s = "local obj1 = ";
    for (int i = 0; i < depth; ++i) s += "{[1] = ";
    s += "1";
    for (int i = 0; i < depth; ++i) s += ";}";
    return s + "\nreturn obj1\n";
  };
  // The limit is inclusive: exactly kMaxSaveDepth tables are read, and one more is refused with
  // its own message.
  EXPECT_TRUE(read_save_text(nested(zcore::kMaxSaveDepth)).ok);
  zcore::SaveReadResult r = read_save_text(nested(zcore::kMaxSaveDepth + 1));
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("too deeply"), std::string::npos);
  // At this depth the reader has to stop at the limit; following the text all the way down by
  // recursion could exhaust the stack.
  EXPECT_FALSE(read_save_text(nested(100000)).ok);
  // Keys nest too.
  std::string keys = "local obj1 = ";
  // Each table opens inside the key of the one before. The text is never closed and would be
  // refused anyway, so the point is that the reader returns at all: a limit counted for values
  // only would not stop this descent.
  for (int i = 0; i < 100000; ++i) keys += "{[";
  EXPECT_FALSE(read_save_text(keys).ok);
}

TEST(SaveReader, RefusedCyclesAreReleased) {
  // The shared tables of a refused text form a cycle; the reader frees them (the sanitizer's
  // leak check fails otherwise).
  zcore::SaveReadResult r = read_save_text(
      "local multiRefObjects = {\n{};\n} -- multiRefObjects\n"
      "multiRefObjects[1][\"me\"] = multiRefObjects[1];\nlocal obj1 = multiRefObjects[1] + 1\n"
      "return obj1\n");
  EXPECT_FALSE(r.ok);
  // An accepted text whose record does not reach a cyclic shared table frees it too.
  r = read_save_text(
      "local multiRefObjects = {\n{};\n} -- multiRefObjects\n"
      "multiRefObjects[1][\"me\"] = multiRefObjects[1];\nlocal obj1 = 5\nreturn obj1\n");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.value, Value(5));
}

// The wider persistence form allows what a save text refuses: comments after a value, several
// locals, a later local that refers to an earlier one, and several returned values. Calls are
// refused in both.
TEST(SaveReader, PersistenceFormTakesSeveralValues) {
  zcore::PersistenceReadResult r = zcore::read_persistence_text(
      "local obj1 = 1 -- one\nlocal obj2 = {\n\t[1] = obj1;\n}\nreturn obj1 ,obj2\n", nullptr);
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.values.size(), 2u);
  // The first index is the zero-based place in the vector, which picks obj2; the second is the
  // table key 1, which holds the value of obj1.
  EXPECT_EQ(r.values[1][1], Value(1));
  // An empty return gives no values at all here, where read_save_text gives a single nil.
  r = zcore::read_persistence_text("return\n", nullptr);
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.values.empty());
  EXPECT_FALSE(zcore::read_persistence_text("local obj1 = f()\nreturn obj1\n", nullptr).ok);
}

}  // namespace

namespace {

// A chain of `n` tables, each holding the next under "next"; the last one is returned in `tail`.
Value chain(int n, Value* tail = nullptr) {
  // Copies of a Value refer to the same table, so setting an entry through cur extends the chain
  // that starts at head. There is at least one table even when n is below 1.
  Value head = Value::table();
  Value cur = head;
  for (int i = 1; i < n; ++i) {
    Value next = Value::table();
    cur.set("next", next);
    cur = next;
  }
  if (tail) *tail = cur;
  return head;
}

// Depth is the number of different tables on the longest path, with keys followed as well as
// values, and no table counted twice on one path.
TEST(TableDepth, CountsTheTablesOnTheLongestChain) {
  Value tail;
  Value ring = chain(5, &tail);
  tail.set("back", ring);  // five tables that reach one another
  Value shared = chain(3);
  // By way of "a" the path has 1 + 3 tables, by way of "b" it has 1 + 1 + 3, so the expected depth
  // is 5. A walk that kept the first depth found for the shared chain could stop at 4.
  Value diamond = Value::map({{"a", shared}, {"b", Value::map({{"c", shared}})}});
  Value keyed = Value::table();
  keyed.set(chain(4), true);  // tables used as keys count too
  Value self = Value::table();
  self.set("me", self);
  Value ring_tail = chain(2);
  // Two chain tables lead into the ring of five, which makes 7.
  ring_tail["next"].set("ring", ring);
  struct Case {
    const char* what;
    Value v;
    int depth;
  } cases[] = {
      {"not a table", Value(3), 0},
      {"an empty table", Value::table(), 1},
      {"a list of numbers", Value::list({1, 2, 3}), 1},
      {"a chain", chain(250), 250},
      {"a shared table on two roads of different length", diamond, 5},
      {"a table key", keyed, 5},
      {"a table holding itself", self, 1},
      {"a ring", ring, 5},
      {"a chain that ends in a ring", ring_tail, 7},
  };
  for (const Case& c : cases) EXPECT_EQ(zcore::table_depth(c.v), c.depth) << c.what;
  EXPECT_FALSE(zcore::nests_deeper_than(chain(zcore::kMaxSaveDepth)));
  EXPECT_TRUE(zcore::nests_deeper_than(chain(zcore::kMaxSaveDepth + 1)));
  // Only the ring and the self-holding table contain cycles. The chain ending in the ring merely
  // points at it, so cutting the ring is enough.
  zcore::break_cycles(ring);
  zcore::break_cycles(self);
}

TEST(TableDepth, DependsOnTheShapeOnlyNotOnTheWalkOrder) {
  // A ring entered at different tables: a walk that cut the ring where it first met itself
  // would count the tables behind the entry point only.
  std::vector<Value> ring;
  for (int i = 0; i < 6; ++i) ring.push_back(Value::table());
  for (int i = 0; i < 6; ++i) ring[i].set("next", ring[(i + 1) % 6]);
  Value entries = Value::table();
  // Each of the six keys enters the ring at a different table. From any entry all six are
  // reachable, and the outer table makes 7.
  for (int i = 0; i < 6; ++i) entries.set(i + 1, ring[static_cast<size_t>(i)]);
  EXPECT_EQ(zcore::table_depth(entries), 7);
  Value reversed = Value::table();
  // The same ring tables sit under the opposite keys, so key 1 now leads to the last table instead
  // of the first.
  for (int i = 0; i < 6; ++i) reversed.set(6 - i, ring[static_cast<size_t>(i)]);
  EXPECT_EQ(zcore::table_depth(reversed), 7);
  // The text of a record reads back to a record of the same depth, its tables made anew.
  std::string text = zcore::persistence::serialize_to_string(entries);
  zcore::SaveReadResult back = read_save_text(text);
  ASSERT_TRUE(back.ok) << back.error;
  EXPECT_EQ(zcore::table_depth(back.value), 7);
  zcore::break_cycles(back.value);
  zcore::break_cycles(entries);
}

TEST(TableDepth, AVeryDeepChainIsMeasuredWithoutRecursion) {
  // The temporary chain is also destroyed in this statement, so releasing 200,000 linked tables is
  // exercised along with measuring them.
  EXPECT_EQ(zcore::table_depth(chain(200'000)), 200'000);
}

}  // namespace
