#include "platform/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/zcore/log.h"

namespace {

using signals::Args;
using zcore::Value;

struct Thing {
  std::string name;
};
using ThingPtr = std::shared_ptr<Thing>;

class Signals : public ::testing::Test {
 protected:
  void SetUp() override { signals::clear(); }
  void TearDown() override { signals::clear(); }
};

bool logged(const std::string& part) {
  for (const std::string& line : zcore::log::last_log_msgs()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

TEST_F(Signals, EmitCallsHandlersInRegistrationOrderWithTheArguments) {
  std::vector<std::string> calls;
  signals::register_handler("slot-saved", [&](const Args& a) {
    calls.push_back("a:" + std::to_string(a.value(0).int_or(-1)) + (a[1].truthy() ? "+" : "-"));
  });
  signals::register_handler("slot-saved", [&](const std::vector<Value>& v) {
    calls.push_back("b:" + std::to_string(v.size()));
  });
  signals::register_handler("slot-saved", [&] { calls.push_back("c"); });
  signals::register_handler("other", [&] { calls.push_back("other"); });
  signals::emit("slot-saved", 2, true);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:2+", "b:2", "c"}));
  EXPECT_EQ(signals::handler_count("slot-saved"), 3u);
  EXPECT_TRUE(signals::has_handlers("other"));
  EXPECT_FALSE(signals::has_handlers("nobody"));
  signals::emit("nobody", 1, 2, 3);  // nothing to call, nothing happens
}

TEST_F(Signals, TypedHandlersReadTheirParameters) {
  struct Got {
    int i = 0;
    double d = 0;
    bool b = false;
    std::string s;
    Value v;
    ThingPtr thing;
    Thing* raw = nullptr;
  } got;
  auto thing = std::make_shared<Thing>(Thing{"archer"});
  signals::register_handler(
      "typed", [&](int i, double d, bool b, const std::string& s, const Value& v, const ThingPtr& t,
                   Thing* raw) { got = Got{i, d, b, s, v, t, raw}; });
  Value table = Value::table();
  signals::emit("typed", 7, 2.5, true, "text", table, thing, thing.get());
  EXPECT_EQ(got.i, 7);
  EXPECT_EQ(got.d, 2.5);
  EXPECT_TRUE(got.b);
  EXPECT_EQ(got.s, "text");
  EXPECT_EQ(got.v, table) << "tables keep their identity";
  EXPECT_EQ(got.thing, thing);
  EXPECT_EQ(got.raw, thing.get()) << "a pointer travels as an object, not as a boolean";

  // Missing and mistyped arguments give empty values.
  signals::emit("typed", "not a number");
  EXPECT_EQ(got.i, 0);
  EXPECT_FALSE(got.b);
  EXPECT_EQ(got.s, "");
  EXPECT_EQ(got.thing, nullptr);
  EXPECT_EQ(got.raw, nullptr);
}

TEST_F(Signals, ObjectsKeepTheirPlaceAmongTheValues) {
  Args seen;
  signals::register_handler("entity-killed", [&](const Args& a) { seen = a; });
  auto thing = std::make_shared<Thing>(Thing{"goblin"});
  signals::emit("entity-killed", thing, 30, std::string("fire"));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[0].is_nil());
  ASSERT_NE(seen.object<ThingPtr>(0), nullptr);
  EXPECT_EQ((*seen.object<ThingPtr>(0))->name, "goblin");
  EXPECT_EQ(seen.object<ThingPtr>(1), nullptr);
  EXPECT_EQ(seen.object<Thing*>(0), nullptr) << "objects are read as the exact type emitted";
  EXPECT_EQ(seen[1], Value(30));
  EXPECT_EQ(seen[2], Value("fire"));
  EXPECT_TRUE(seen[9].is_nil());
}

TEST_F(Signals, RemovalAndRegistrationDuringAnEmit) {
  std::vector<std::string> calls;
  signals::Handle a, b, c, late;
  a = signals::register_handler("wave", [&] {
    calls.push_back("a");
    signals::remove(a);  // itself: this call finishes, no further ones
    signals::remove(b);  // a later one: not called in this emit
    if (!late) late = signals::register_handler("wave", [&] { calls.push_back("late"); });
  });
  b = signals::register_handler("wave", [&] { calls.push_back("b"); });
  c = signals::register_handler("wave", [&] { calls.push_back("c"); });
  signals::emit("wave");
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
  calls.clear();
  signals::emit("wave");
  EXPECT_EQ(calls, (std::vector<std::string>{"c", "late"}));
  EXPECT_FALSE(signals::remove(a)) << "already removed";
  EXPECT_TRUE(signals::remove(c));
  EXPECT_EQ(signals::handler_count("wave"), 1u);
}

TEST_F(Signals, ClearAndNestedEmitsInsideAHandler) {
  std::vector<std::string> calls;
  signals::register_handler("outer", [&] {
    calls.push_back("outer");
    signals::emit("inner", 5);
  });
  signals::register_handler("inner", [&](int n) {
    calls.push_back("inner" + std::to_string(n));
    signals::clear();
  });
  signals::register_handler("outer", [&] { calls.push_back("outer-2"); });
  signals::emit("outer");
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner5"}));
  EXPECT_FALSE(signals::has_handlers("outer"));
  signals::emit("outer");
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Signals, ThrowingHandlerIsLoggedAndTheOthersRun) {
  int n = 0;
  signals::register_handler("boom", [] { throw std::runtime_error("handler blew up"); });
  signals::register_handler("boom", [&] { ++n; });
  signals::emit("boom");
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(logged("handler of signal boom failed: handler blew up"));
}

TEST_F(Signals, HandlerTablesRegisterAndRemoveTogether) {
  std::vector<std::string> calls;
  signals::HandlerTable table = {
      {"game-victory", [&] { calls.push_back("victory"); }},
      {"next-wave-sent", [&](int group) { calls.push_back("wave " + std::to_string(group)); }},
  };
  EXPECT_FALSE(table.registered());
  signals::emit("game-victory");
  EXPECT_TRUE(calls.empty()) << "a table listens only once registered";

  table.register_all();
  table.register_all();  // a restart registers again: still one registration each
  EXPECT_EQ(signals::handler_count("game-victory"), 1u);
  signals::emit("game-victory");
  signals::emit("next-wave-sent", 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"victory", "wave 3"}));

  table.remove_all();
  EXPECT_FALSE(table.registered());
  signals::emit("game-victory");
  EXPECT_EQ(calls.size(), 2u);

  table.register_all();  // the table keeps its handlers
  signals::emit("game-victory");
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(Signals, HandlerTableReplacingAndDestruction) {
  std::vector<std::string> calls;
  {
    signals::HandlerTable table;
    table.set("hud", [&] { calls.push_back("first"); });
    table.register_all();
    table.set("hud", [&] { calls.push_back("second"); });  // replaces, stays registered
    EXPECT_TRUE(table.contains("hud"));
    EXPECT_EQ(table.size(), 1u);
    signals::emit("hud");
    // Assigning a fresh table (an init run again) drops the old registrations.
    table = {{"hud", [&] { calls.push_back("third"); }}};
    table.register_all();
    EXPECT_EQ(signals::handler_count("hud"), 1u);
    signals::emit("hud");
    signals::HandlerTable moved = std::move(table);
    signals::emit("hud");
  }
  EXPECT_FALSE(signals::has_handlers("hud")) << "a destroyed table takes its handlers along";
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "third", "third"}));
}

TEST_F(Signals, HandlerTableRemovedFromItsOwnHandler) {
  int calls = 0;
  signals::HandlerTable table;
  table.set("screen-close", [&] {
    ++calls;
    table.remove_all();  // a screen destroyed from one of its own handlers
  });
  table.set("screen-close-2", [&] { ++calls; });
  table.register_all();
  signals::register_handler("screen-close", [&] { ++calls; });
  signals::emit("screen-close");
  signals::emit("screen-close");
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(signals::has_handlers("screen-close-2"));
}

}  // namespace
