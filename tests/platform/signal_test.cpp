/*
 * Tests signals that connect emitters to handlers through a registry keyed by name and shared by
 * the whole process. A declared signal fixes its argument types at compile time, while the by-name
 * calls carry arguments untyped and reach the same handlers. Emits run handlers in registration
 * order, and some tests change the registry from inside a handler to pin down what a running emit
 * still calls. Handler tables group registrations that are added and dropped together. The
 * static_asserts check which emits and handlers compile, so a break there stops the build instead
 * of failing a test.
 */
#include "platform/signal.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/zcore/log.h"
#include "tests/support/expected_errors.h"
#include "tests/support/log_lines.h"

namespace {

using signals::Args;
using zcore::Value;

struct Thing {
  std::string name;
};
using ThingPtr = std::shared_ptr<Thing>;

// Signals of the tests' own.
inline constexpr signals::Signal<int /*idx*/, bool /*sync*/> SAVED{"saved"};
inline constexpr signals::Signal<> WAVE{"wave"};
inline constexpr signals::Signal<> OUTER{"outer"};
inline constexpr signals::Signal<int> INNER{"inner"};
inline constexpr signals::Signal<> BOOM{"boom"};
inline constexpr signals::Signal<> VICTORY{"victory"};
inline constexpr signals::Signal<int /*group*/> WAVE_SENT{"wave-sent"};
inline constexpr signals::Signal<> HUD{"hud"};
inline constexpr signals::Signal<> SCREEN_CLOSE{"screen-close"};
inline constexpr signals::Signal<> SCREEN_CLOSE_2{"screen-close-2"};
inline constexpr signals::Signal<int, double, bool, std::string, Value, ThingPtr, Thing*> TYPED{
    "typed"};
inline constexpr signals::Signal<ThingPtr, int, std::string> KILLED{"killed"};

// Handlers capture a test's locals by reference, so one left registered would touch dead objects
// in the next test. Clearing before as well drops handlers registered outside these tests.
class Signals : public ::testing::Test {
 protected:
  void SetUp() override { signals::clear(); }
  void TearDown() override { signals::clear(); }
};

using test_support::logged;

TEST_F(Signals, EmitCallsHandlersInRegistrationOrderWithTheArguments) {
  std::vector<std::string> calls;
  signals::register_handler(SAVED, [&](int idx, bool sync) {
    calls.push_back("a:" + std::to_string(idx) + (sync ? "+" : "-"));
  });
  // Fewer parameters: the leading arguments; none: just the event.
  signals::register_handler(SAVED,
                            [&](const int& idx) { calls.push_back("b:" + std::to_string(idx)); });
  signals::register_handler(SAVED, [&] { calls.push_back("c"); });
  signals::register_handler(WAVE, [&] { calls.push_back("other"); });
  signals::emit(SAVED, 2, true);
  // The emit was (2, true): the first handler takes both arguments, the second only the index, the
  // third none. The WAVE handler is silent.
  EXPECT_EQ(calls, (std::vector<std::string>{"a:2+", "b:2", "c"}));
  EXPECT_EQ(signals::handler_count(SAVED), 3u);
  EXPECT_TRUE(signals::has_handlers(WAVE));
  EXPECT_FALSE(signals::has_handlers(BOOM));
  signals::emit(BOOM);  // nothing to call, nothing happens
}

TEST_F(Signals, TypedHandlersGetValuesAndObjectsAsDeclared) {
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
      TYPED, [&](int i, double d, bool b, const std::string& s, const Value& v, const ThingPtr& t,
                 Thing* raw) { got = Got{i, d, b, s, v, t, raw}; });
  Value table = Value::table();
  signals::emit(TYPED, 7, 2.5, true, "text", table, thing, thing.get());
  EXPECT_EQ(got.i, 7);
  EXPECT_EQ(got.d, 2.5);
  EXPECT_TRUE(got.b);
  EXPECT_EQ(got.s, "text");
  EXPECT_EQ(got.v, table) << "tables keep their identity";
  EXPECT_EQ(got.thing, thing);
  EXPECT_EQ(got.raw, thing.get()) << "a pointer travels as an object, not as a boolean";

  // An untyped emit reaches the typed handler; missing and mistyped arguments read empty.
  signals::emit_by_name(TYPED.name, "not a number");
  // The text arrives in the int's place and reads as 0; the remaining six arguments are absent and
  // read as empty values. The handler overwrites all of got, so the earlier 7 and "text" are gone.
  EXPECT_EQ(got.i, 0);
  EXPECT_FALSE(got.b);
  EXPECT_EQ(got.s, "");
  EXPECT_EQ(got.thing, nullptr);
  EXPECT_EQ(got.raw, nullptr);

  // With the right values and objects, it reads them as a typed emit would give them.
  signals::emit_by_name(TYPED.name, 3, 0.5, true, std::string("by name"), table, thing,
                        thing.get());
  EXPECT_EQ(got.i, 3);
  EXPECT_EQ(got.d, 0.5);
  EXPECT_TRUE(got.b);
  EXPECT_EQ(got.s, "by name");
  EXPECT_EQ(got.v, table);
  EXPECT_EQ(got.thing, thing);
  EXPECT_EQ(got.raw, thing.get());
  signals::emit_args(TYPED.name, signals::make_args(4, 1.0, false, "args"));
  EXPECT_EQ(got.i, 4);
  EXPECT_EQ(got.s, "args");
  EXPECT_EQ(got.thing, nullptr);
}

TEST_F(Signals, ObjectsKeepTheirPlaceAmongTheValues) {
  Args seen;
  signals::register_by_name(KILLED.name, [&](const Args& a) { seen = a; });
  auto thing = std::make_shared<Thing>(Thing{"goblin"});
  signals::emit(KILLED, thing, 30, "fire");
  ASSERT_EQ(seen.size(), 3u);
  // An object has no Value form: its slot reads nil there and is reached through object<T>, so the
  // number stays at index 1 and the text at index 2.
  EXPECT_TRUE(seen[0].is_nil());
  ASSERT_NE(seen.object<ThingPtr>(0), nullptr);
  EXPECT_EQ((*seen.object<ThingPtr>(0))->name, "goblin");
  EXPECT_EQ(seen.object<ThingPtr>(1), nullptr);
  EXPECT_EQ(seen.object<Thing*>(0), nullptr) << "objects are read as the exact type emitted";
  EXPECT_EQ(seen[1], Value(30));
  EXPECT_EQ(seen[2], Value("fire"));
  // An index past the end reads as nil, which lets a handler look for arguments that were not
  // sent.
  EXPECT_TRUE(seen[9].is_nil());
}

// What compiles: the declared arguments in emits, and handlers of the declared types.
struct Unit {};
using UnitPtr = std::shared_ptr<Unit>;
using Hit = signals::Signal<UnitPtr, int /*damage*/>;
static_assert(signals::is_emittable_v<Hit, UnitPtr, int>);
// Lvalues and other number types convert: a short widens to int, and in the next line a double is
// accepted for an int as well.
static_assert(signals::is_emittable_v<Hit, UnitPtr&, short>);
static_assert(signals::is_emittable_v<Hit, std::nullptr_t, double>);
static_assert(!signals::is_emittable_v<Hit, UnitPtr>, "too few arguments");
static_assert(!signals::is_emittable_v<Hit, UnitPtr, int, int>, "too many arguments");
static_assert(!signals::is_emittable_v<Hit, Unit*, int>, "an object of another type");
// C++ itself would convert a bool to int, and a number or a pointer to bool. The signal check
// turns these down, so arguments swapped that way do not compile.
static_assert(!signals::is_emittable_v<Hit, UnitPtr, bool>, "a bool for a number");
static_assert(!signals::is_emittable_v<Hit, UnitPtr, const char*>, "text for a number");
static_assert(!signals::is_emittable_v<signals::Signal<bool>, int>, "a number for a bool");
static_assert(!signals::is_emittable_v<signals::Signal<bool>, Unit*>, "a pointer for a bool");
static_assert(!signals::is_emittable_v<signals::Signal<Value>, Unit*>, "a pointer for a value");
static_assert(signals::is_emittable_v<signals::Signal<Value>, const char*>);
static_assert(signals::is_emittable_v<signals::Signal<std::string>, const char (&)[5]>);

// These handlers are used for their types alone; none is registered or run.
inline constexpr auto on_hit = [](const UnitPtr&, int) {};
inline constexpr auto on_unit = [](UnitPtr) {};
inline constexpr auto on_nothing = [] {};
inline constexpr auto on_any = [](const auto&...) {};
// Only trailing parameters may be left out, so the damage cannot be taken without the unit before
// it.
inline constexpr auto on_damage_only = [](int) {};
inline constexpr auto on_raw = [](Unit*, int) {};
// Emits accept a double for an int, but a handler has to take the declared number type.
inline constexpr auto on_double = [](const UnitPtr&, double) {};
inline constexpr auto on_mutable_ref = [](UnitPtr&) {};
inline constexpr auto on_args = [](const Args&) {};
inline constexpr auto on_three = [](const UnitPtr&, int, int) {};
static_assert(signals::is_handler_v<Hit, decltype(on_hit)>);
static_assert(signals::is_handler_v<Hit, decltype(on_unit)>, "the leading arguments");
static_assert(signals::is_handler_v<Hit, decltype(on_nothing)>);
static_assert(signals::is_handler_v<Hit, decltype(on_any)>);
static_assert(!signals::is_handler_v<Hit, decltype(on_damage_only)>, "arguments keep their order");
static_assert(!signals::is_handler_v<Hit, decltype(on_raw)>, "an object of another type");
static_assert(!signals::is_handler_v<Hit, decltype(on_double)>, "a number of another type");
static_assert(!signals::is_handler_v<Hit, decltype(on_mutable_ref)>, "arguments are read-only");
static_assert(!signals::is_handler_v<Hit, decltype(on_args)>, "no guessing from the raw values");
static_assert(!signals::is_handler_v<Hit, decltype(on_three)>, "more than declared");
// True when the call itself compiles. This tests the constraint on register_handler, not just the
// trait: a mismatch has to make the call unavailable, since an error inside the function body
// would break the build here instead of giving false.
template <typename Sig, typename F>
concept registrable = requires(const Sig& s, F f) {
  signals::register_handler(s, f);
};
static_assert(registrable<Hit, decltype(on_hit)>);
static_assert(!registrable<Hit, decltype(on_raw)>);
static_assert(!registrable<std::string_view, decltype(on_nothing)>, "names go by_name");

TEST_F(Signals, GenericHandlersGetAsManyArgumentsAsTheyTake) {
  Hit hit{"hit"};
  std::vector<std::string> calls;
  auto unit = std::make_shared<Unit>();
  signals::register_handler(
      hit, [&](const auto&... a) { calls.push_back(std::to_string(sizeof...(a))); });
  signals::register_handler(hit, [&](const auto& u) { calls.push_back(u == unit ? "unit" : "?"); });
  signals::emit(hit, unit, 5);
  // The pack takes both arguments, so it counts 2; the single auto parameter gets the first, which
  // is the unit.
  EXPECT_EQ(calls, (std::vector<std::string>{"2", "unit"}));
}

TEST_F(Signals, MemberFunctionsHandleWithTheirOwnParameters) {
  // method() is given the object's address, so counter has to outlive the registration, which the
  // handle ends below.
  struct Counter {
    int total = 0;
    void add(const ThingPtr&, int n) { total += n; }
  } counter;
  signals::Signal<ThingPtr, int> gained{"gained"};
  static_assert(
      signals::is_handler_v<decltype(gained), decltype(signals::method(&counter, &Counter::add))>);
  signals::Handle h = signals::register_handler(gained, signals::method(&counter, &Counter::add));
  signals::emit(gained, nullptr, 4);
  signals::emit(gained, nullptr, 3);
  EXPECT_EQ(counter.total, 7);
  EXPECT_TRUE(signals::remove(h));
}

TEST_F(Signals, RemovalAndRegistrationDuringAnEmit) {
  std::vector<std::string> calls;
  signals::Handle a, b, c, late;
  a = signals::register_handler(WAVE, [&] {
    calls.push_back("a");
    signals::remove(a);  // itself: this call finishes, no further ones
    signals::remove(b);  // a later one: not called in this emit
    // Registered while WAVE is being emitted, so it waits for the next emit.
    if (!late) late = signals::register_handler(WAVE, [&] { calls.push_back("late"); });
  });
  b = signals::register_handler(WAVE, [&] { calls.push_back("b"); });
  c = signals::register_handler(WAVE, [&] { calls.push_back("c"); });
  signals::emit(WAVE);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "c"}));
  calls.clear();
  signals::emit(WAVE);
  EXPECT_EQ(calls, (std::vector<std::string>{"c", "late"}));
  EXPECT_FALSE(signals::remove(a)) << "already removed";
  EXPECT_TRUE(signals::remove(c));
  EXPECT_EQ(signals::handler_count(WAVE), 1u);
}

TEST_F(Signals, ClearAndNestedEmitsInsideAHandler) {
  std::vector<std::string> calls;
  signals::register_handler(OUTER, [&] {
    calls.push_back("outer");
    signals::emit(INNER, 5);
  });
  signals::register_handler(INNER, [&](int n) {
    calls.push_back("inner" + std::to_string(n));
    signals::clear();
  });
  signals::register_handler(OUTER, [&] { calls.push_back("outer-2"); });
  signals::emit(OUTER);
  // The inner clear() also empties OUTER while its emit is still running, so outer-2 never gets
  // its turn.
  EXPECT_EQ(calls, (std::vector<std::string>{"outer", "inner5"}));
  EXPECT_FALSE(signals::has_handlers(OUTER));
  signals::emit(OUTER);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Signals, ThrowingHandlerIsLoggedAndTheOthersRun) {
  test_log::ExpectErrors expected({"signal.ERROR"});
  int n = 0;
  signals::register_handler(BOOM, [] { throw std::runtime_error("handler blew up"); });
  signals::register_by_name(BOOM.name, [&] { ++n; });
  signals::emit(BOOM);
  // The throwing handler comes first, so n reaches 1 only if the emit goes on after the exception.
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(logged("handler of signal boom failed: handler blew up"));
}

TEST_F(Signals, HandlerTablesRegisterAndRemoveTogether) {
  std::vector<std::string> calls;
  signals::HandlerTable table = {
      {VICTORY, [&] { calls.push_back("victory"); }},
      {WAVE_SENT, [&](int group) { calls.push_back("wave " + std::to_string(group)); }},
  };
  EXPECT_FALSE(table.registered());
  signals::emit(VICTORY);
  EXPECT_TRUE(calls.empty()) << "a table listens only once registered";

  table.register_all();
  table.register_all();  // a restart registers again: still one registration each
  EXPECT_EQ(signals::handler_count(VICTORY), 1u);
  signals::emit(VICTORY);
  signals::emit(WAVE_SENT, 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"victory", "wave 3"}));

  table.remove_all();
  EXPECT_FALSE(table.registered());
  signals::emit(VICTORY);
  EXPECT_EQ(calls.size(), 2u);

  table.register_all();  // the table keeps its handlers
  signals::emit(VICTORY);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(Signals, HandlerTableReplacingAndDestruction) {
  std::vector<std::string> calls;
  {
    signals::HandlerTable table;
    table.set(HUD, [&] { calls.push_back("first"); });
    table.register_all();
    table.set(HUD, [&] { calls.push_back("second"); });  // replaces, stays registered
    EXPECT_TRUE(table.contains(HUD));
    // set() on a signal already in the table swaps the handler instead of adding a second entry.
    EXPECT_EQ(table.size(), 1u);
    signals::emit(HUD);
    // Assigning a fresh table (an init run again) drops the old registrations.
    table = {{HUD, [&] { calls.push_back("third"); }}};
    table.register_all();
    EXPECT_EQ(signals::handler_count(HUD), 1u);
    signals::emit(HUD);
    signals::HandlerTable moved = std::move(table);
    signals::emit(HUD);
  }
  EXPECT_FALSE(signals::has_handlers(HUD)) << "a destroyed table takes its handlers along";
  // One entry for each emit: second after the replacement, third after the assignment, and third
  // again through moved, which took over the registration. The first handler was replaced before
  // any emit.
  EXPECT_EQ(calls, (std::vector<std::string>{"second", "third", "third"}));
}

TEST_F(Signals, HandlerTableRemovedFromItsOwnHandler) {
  int calls = 0;
  signals::HandlerTable table;
  // The table is changed while one of its own handlers runs, so the running handler must survive
  // its own removal.
  table.set(SCREEN_CLOSE, [&] {
    ++calls;
    table.remove_all();  // a screen destroyed from one of its own handlers
  });
  table.set(SCREEN_CLOSE_2, [&] { ++calls; });
  table.register_all();
  signals::register_handler(SCREEN_CLOSE, [&] { ++calls; });
  signals::emit(SCREEN_CLOSE);
  signals::emit(SCREEN_CLOSE);
  // The first emit calls the table's handler and the separate one, giving 2. The second finds only
  // the separate one, giving 3.
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(signals::has_handlers(SCREEN_CLOSE_2));
}

}  // namespace
