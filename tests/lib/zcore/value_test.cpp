#include "lib/zcore/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "lib/zcore/log.h"

namespace {

using zcore::Value;

// A chain of `depth` tables, each holding the next the way `link` puts it there.
Value chain(int depth, const std::function<void(const Value& parent, Value child)>& link) {
  Value head = Value::table();
  Value cur = head;
  for (int i = 1; i < depth; ++i) {
    Value next = Value::table();
    link(cur, next);
    cur = next;
  }
  cur.set("bottom", true);
  return head;
}

TEST(Value, ReleasingAVeryDeepChainOfTablesDoesNotRecurse) {
  // Far deeper than a recursive release survives on an 8 MiB stack; the list case, the common
  // one, at a million.
  constexpr int kDeep = 1'000'000;
  constexpr int kDepth = 200'000;
  struct Case {
    const char* what;
    int depth;
    std::function<void(const Value&, Value)> link;
  };
  const Case cases[] = {
      {"in the list part", kDeep, [](const Value& p, Value c) { p.push(std::move(c)); }},
      {"under a text key", kDepth, [](const Value& p, Value c) { p.set("next", std::move(c)); }},
      {"as a key", kDepth, [](const Value& p, Value c) { p.set(std::move(c), true); }},
      {"in a list behind a hole", kDepth,
       [](const Value& p, Value c) {
         p.as_table()->assign_list({Value(), std::move(c)});
       }},
  };
  for (const Case& c : cases) {
    Value head = chain(c.depth, c.link);
    head = Value();  // the last reference goes: every table of the chain is freed
    SUCCEED() << c.what;
  }
  // Dropped through clear() and through an overwritten entry as well.
  Value holder = Value::table();
  auto push = [](const Value& p, Value c) { p.push(std::move(c)); };
  holder.set("chain", chain(kDepth, push));
  holder.set("chain", Value());
  holder.push(chain(kDepth, push));
  holder.as_table()->clear();
  EXPECT_TRUE(holder.as_table()->empty());
}

TEST(Value, ReleasingATableKeepsWhatOthersStillHold) {
  Value kept = Value::map({{"name", "kept"}});
  Value kept_key = Value::table();
  std::weak_ptr<zcore::Table> freed;
  {
    Value parent = Value::table();
    Value child = Value::list({kept, Value::table()});
    freed = child.as_table();
    child.set(kept_key, Value::list({kept}));
    parent.push(child);
    parent.set("again", kept);
    child = Value();
  }
  EXPECT_TRUE(freed.expired());
  EXPECT_EQ(kept["name"].as_string(), "kept");
  EXPECT_TRUE(kept_key.is_table());
  EXPECT_TRUE(kept_key.as_table()->empty());
}

// Every number read into an int passes one check: casting a number beyond int (or NaN) is
// undefined and once gave -2147483648 gold.
TEST(Value, NumbersEnterIntsChecked) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double d;
    zcore::IntRange range;
    std::optional<int> expected;
  } cases[] = {
      {3, {}, 3},
      {2.9, {}, 2},
      {-2.5, {}, -3},
      {2147483647, {}, 2147483647},
      {2147483647.5, {}, 2147483647},
      {-2147483648, {}, -2147483647 - 1},
      {2147483648, {}, std::nullopt},
      {-2147483649, {}, std::nullopt},
      {1e12, {}, std::nullopt},
      {1e300, {}, std::nullopt},
      {inf, {}, std::nullopt},
      {-inf, {}, std::nullopt},
      {std::nan(""), {}, std::nullopt},
      {3, {0, 3}, 3},
      {4, {0, 3}, std::nullopt},
      {-0.5, {0, 3}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zcore::checked_int(c.d, c.range), c.expected) << c.d;
    if (c.range.lo == INT_MIN) {
      EXPECT_EQ(Value(c.d).int_or(-7), c.expected.value_or(-7)) << c.d;
    }
  }
}

TEST(Value, AnIntFieldOutOfRangeIsAnErrorNamingItsFileFieldAndDefault) {
  zcore::Logger& log = zcore::log::root().child("value_test");
  std::vector<std::string> lines;
  log.print_fn = [&](const std::string& line) { lines.push_back(line); };
  const Value rec = Value::map({{"stars", 1e300}, {"lives", 3}, {"name", "x"}});
  std::string error;
  EXPECT_EQ(zcore::int_field(log, rec, "stars", 0, "slot_1.tbl challenges", {}, &error), 0);
  EXPECT_EQ(error,
            "slot_1.tbl challenges: stars = 1e+300 is not a whole number in [-2147483648, "
            "2147483647]; 0 used");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("ERROR"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find(error), std::string::npos) << lines[0];
  // A number in range, a missing field and one of another type say nothing.
  error.clear();
  EXPECT_EQ(zcore::int_field(log, rec, "lives", 1, "f", {1, 5}, &error), 3);
  EXPECT_EQ(zcore::int_field(log, rec, "gold", 9, "f", {}, &error), 9);
  EXPECT_EQ(zcore::int_field(log, rec, "name", 9, "f", {}, &error), 9);
  EXPECT_EQ(zcore::int_field(log, rec, "lives", 1, "f", {4, 5}), 1);
  EXPECT_EQ(error, "");
  EXPECT_EQ(lines.size(), 2u);
}

}  // namespace
