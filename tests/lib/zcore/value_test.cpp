#include "lib/zcore/value.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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

}  // namespace
