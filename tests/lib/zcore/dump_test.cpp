#include "lib/zcore/dump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zcore::getdump;
using zcore::getfulldump;
using zcore::Value;

std::string id(const Value& t) {
  return zcore::rawtostring(t);
}

TEST(Dump, NothingGivesTheFirstLineOnly) {
  EXPECT_EQ(getfulldump(Value()), "self: \tnil\n");
  EXPECT_EQ(getdump(Value(3)), "self: \t3\n");
}

TEST(Dump, LinesPadKeysToTheWidestAndOpenNestedTables) {
  Value inner = Value::map({{"x", 1}});
  Value t = Value::map({{"a", 0.5}, {"bb", "text"}, {"t", inner}});
  EXPECT_EQ(getfulldump(t),
            "self: \t" + id(t) + "\n" +
                "    ['a']   ->  0.5\t\n"
                "    ['bb']  ->  text\t\n"
                "    ['t']   ->  " +
                id(inner) +
                "\t\n"
                // the child's indent: the line's filler (1), two blanks and four blanks
                "       "
                "    ['x']  ->  1\t\n");
  EXPECT_EQ(getdump(t), "self: \t" + id(t) + "\n" +
                            "    ['a']   ->  0.5\t\n"
                            "    ['bb']  ->  text\t\n"
                            "    ['t']   ->  " +
                            id(inner) + "\t\n");
}

TEST(Dump, IndentPrefixesEveryEntryLine) {
  Value t = Value::map({{"k", true}});
  EXPECT_EQ(getfulldump(t, 1, ">> "), "self: \t" + id(t) + "\n>>     ['k']  ->  true\t\n");
}

TEST(Dump, TableHoldingItselfIsSeen) {
  Value t = Value::table();
  t.set("me", t);
  EXPECT_EQ(getfulldump(t), "self: \t" + id(t) + "\n    ['me']  ->  " + id(t) + "\t(seen)\n");
  // A table shown twice opens at its first place only.
  Value shared = Value::map({{"v", 1}});
  Value two = Value::map({{"a", shared}, {"b", shared}});
  std::string text = getfulldump(two);
  EXPECT_NE(text.find("['b']  ->  " + id(shared) + "\t(seen)\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("['v']"), text.rfind("['v']"));
  zcore::break_cycles(t);
}

TEST(Dump, KeysSortByTheirText) {
  Value t = Value::table();
  for (int k : {1, 2, 10}) t.set(k, k);
  EXPECT_EQ(getdump(t),
            "self: \t" + id(t) + "\n    [1]   ->  1\t\n    [10]  ->  10\t\n    [2]   ->  2\t\n");
  Value u = Value::map({{"b", 1}, {3, 2}});
  EXPECT_EQ(getdump(u), "self: \t" + id(u) + "\n    [3]    ->  2\t\n    ['b']  ->  1\t\n");
}

TEST(Dump, LevelLimitsTheDepth) {
  Value t = Value::map({{"l2", Value::map({{"l3", Value::map({{"deep", 1}})}})}});
  std::string two = getfulldump(t, 2);
  EXPECT_NE(two.find("['l3']"), std::string::npos);
  EXPECT_EQ(two.find("['deep']"), std::string::npos);
  EXPECT_NE(getfulldump(t).find("['deep']"), std::string::npos);
}

TEST(Dump, LongChainsDoNotExhaustTheStack) {
  Value root = Value::table();
  Value cur = root;
  for (int i = 0; i < 3000; ++i) {
    Value next = Value::table();
    cur.set("n", next);
    cur = next;
  }
  std::string text = getfulldump(root);
  EXPECT_EQ(text.find("(seen)"), std::string::npos);
  EXPECT_GT(text.size(), 3000u * 6);
}

TEST(Dump, LocalsAndRawText) {
  EXPECT_EQ(zcore::getdumplocals().rfind("self: \ttable: #", 0), 0u);
  EXPECT_EQ(zcore::rawtostring(Value("plain")), "plain");
  EXPECT_EQ(zcore::rawtostring(Value(1.0 / 3)), "0.33333333333333");
  EXPECT_EQ(zcore::rawtostring(Value(false)), "false");
}

struct Recorder {
  std::vector<std::string> lines;
  zcore::TableWatch::Sink sink() {
    return [this](std::string_view s) { lines.emplace_back(s); };
  }
};

TEST(ProxyWatch, ReportsReadsAndWrites) {
  Value t = Value::map({{"x", 1}});
  Recorder rec;
  zcore::TableWatch w = zcore::proxywatch(t);
  w.set_sink(rec.sink());
  EXPECT_EQ(w.get("x"), Value(1));
  w.set("x", 2);
  ASSERT_EQ(rec.lines.size(), 2u);
  EXPECT_EQ(rec.lines[0], "====== Reading from " + id(t) + " | x ==> 1");
  EXPECT_EQ(rec.lines[1], "====== Writing to " + id(t) + " | x <== 2");
  // The values stay in the table itself.
  EXPECT_EQ(t["x"], Value(2));
  EXPECT_EQ(w.holder(), t);
}

TEST(ProxyWatch, ModesAndKeys) {
  struct Case {
    const char* mode;
    Value keys;
    std::vector<std::string> expect;  // reports of: read x, write x = 1 (same), write x = 5,
                                      // write y = 1
  } cases[] = {
      {"c", Value(), {"====== Changing T | x <== 5", "====== Changing T | y <== 1"}},
      {"w",
       Value(),
       {"====== Writing to T | x <== 1", "====== Writing to T | x <== 5",
        "====== Writing to T | y <== 1"}},
      {"r", Value(), {"====== Reading from T | x ==> 1"}},
      {"wc",
       Value(),
       {"====== Writing to T | x <== 1", "====== Writing to T | x <== 5",
        "====== Writing to T | y <== 1"}},
      {"rw",
       Value::list({"x"}),
       {"====== Reading from T | x ==> 1", "====== Writing to T | x <== 1",
        "====== Writing to T | x <== 5"}},
      {"rw", Value("x"), {}},
      {"not a mode!", Value::list({"y"}), {"====== Writing to T | y <== 1"}},
  };
  for (const Case& c : cases) {
    Value t = Value::map({{"x", 1}});
    Recorder rec;
    zcore::TableWatch w(t, c.keys, c.mode, false);
    w.set_sink(rec.sink());
    (void)w.get("x");
    w.set("x", 1);
    w.set("x", 5);
    w.set("y", 1);
    std::vector<std::string> want;
    for (std::string e : c.expect) {
      e.replace(e.find('T'), 1, id(t));
      want.push_back(e);
    }
    EXPECT_EQ(rec.lines, want) << c.mode;
  }
}

TEST(ProxyWatch, PrintAddsALineEndAndTraceAStack) {
  Value t = Value::table();
  Recorder rec;
  zcore::TableWatch w(t, Value(), "wt", true);
  w.set_sink(rec.sink());
  w.set("k", 1);
  ASSERT_EQ(rec.lines.size(), 1u);
  EXPECT_EQ(rec.lines[0].rfind("====== Writing to " + id(t) + " | k <== 1\nstack traceback:", 0),
            0u);
  EXPECT_EQ(rec.lines[0].substr(rec.lines[0].size() - 3), "\n\n\n");
}

}  // namespace
