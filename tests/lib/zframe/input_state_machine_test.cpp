// The input state machine: gathering rows from FIRST, the state's block and LAST, aliases,
// key remapping, sticks and their rate limit, the conditions and commands on a window.
#include "lib/zframe/input_state_machine.h"

#include <gtest/gtest.h>

#include "lib/zcore/data_reader.h"
#include "lib/zframe/zui_mixins.h"
#include "tests/all/log_capture.h"

namespace {

using namespace zframe;
using namespace zframe::ism;
using zcore::Value;

// A text that does not parse fails the test but still returns an empty value, so the caller can go
// on without a check of its own.
Value data(const std::string& text) {
  auto v = zcore::read_data_text(text, "test");
  EXPECT_TRUE(v) << text;
  return v.value_or(Value());
}

class IsmTest : public ::testing::Test {
 protected:
  // The machine's clock, keys, sticks and pointer are replaced by functions that read the members
  // below at each call, so a test steers the next call by changing t, held or stick.
  void SetUp() override {
    m.framework.now = [this] { return t; };
    m.framework.dt = [] { return 1 / 30.0; };
    m.framework.key_down = [this](std::string_view k) { return held.count(std::string(k)) > 0; };
    // One gamepad with id 1, whose axes other than the left stick rest at 0. The id is also the
    // index of its counters in j_counters.
    m.framework.gamepads = [this] {
      return std::vector<InputStateMachine::Gamepad>{{1, [this](std::string_view a) {
                                                        if (a == "leftx") return stick[0];
                                                        if (a == "lefty") return stick[1];
                                                        return 0.0;
                                                      }}};
    };
    // Pointer moves are written down and not carried out, so tests can count them.
    m.framework.set_mouse_position = [this](double x, double y) {
      pointer_moves.push_back({x, y});
    };
    window = zui::build_as<zui::ZWindow>(
        data("{class = 'ZWindow', size = {x = 480, y = 320}, scale = {x = 2, y = 2}, children = {"
             "{class = 'ZView', id = 'panel', size = {x = 10, y = 10}}}}"));
  }

  // A command that writes what it ran and how it was reached.
  Command record(const std::string& what) {
    // The label is captured by value because the command outlives this call inside the table.
    // Returning true tells the machine that the event was used.
    return [this, what](Context& ctx, const Args&) {
      ran.push_back(what + (ctx.from_alias ? "@alias" : ""));
      return true;
    };
  }
  // Empty settings leave the default keys and properties in force.
  void install(Table t, const Value& settings = Value::table()) {
    m.init(std::move(t), window, defaults, settings);
  }

  InputStateMachine m;
  std::shared_ptr<zui::ZWindow> window;
  // Maps a command name to its usual key; a test's settings may give the same name another key or
  // false.
  Value defaults = data("{key_up = 'up', key_down = 'down', key_wave = 'space'}");
  double t = 10;
  double stick[2] = {0, 0};
  std::set<std::string> held;
  std::vector<std::string> ran;
  std::vector<zcore::Point> pointer_moves;
};

TEST_F(IsmTest, AnAliasRunsTheRowsOfItsEventAndAGuardedRowSkipsThem) {
  Table table;
  // A row of two strings is an alias: return is answered by the rows for escape. The longer rows
  // hold the event, the condition, its arguments, the command and its arguments.
  table["credits"] = Rows{{"return", "escape"},
                          {"escape", q_not_from_alias, {}, record("guarded"), {}},
                          {"escape", true, {}, record("escape"), {}}};
  install(std::move(table));
  EXPECT_TRUE(m.proc_key("credits", "return", false));
  // Reached through the alias, the guarded row's condition is false and the search goes on to the
  // plain escape row.
  EXPECT_EQ(ran, (std::vector<std::string>{"escape@alias"}));
  ran.clear();
  EXPECT_TRUE(m.proc_key("credits", "escape", false));
  // Pressed directly, the guarded row matches first and ends the search, so the plain row below it
  // does not run.
  EXPECT_EQ(ran, (std::vector<std::string>{"guarded"}));
}

TEST_F(IsmTest, AnAliasReachedThroughAnAliasNeverRuns) {
  Table table;
  table["s"] = Rows{{"a", "b"}, {"b", "c"}, {"c", true, {}, record("c"), {}}};
  install(std::move(table));
  // Aliases are followed one step: a leads to b, whose row is itself an alias, and that is where
  // it stops. Starting at b, the single step reaches the command of c.
  EXPECT_FALSE(m.proc_key("s", "a", false));
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(m.proc_key("s", "b", false));
  EXPECT_EQ(ran, (std::vector<std::string>{"c@alias"}));
}

TEST_F(IsmTest, BlocksAreAskedFirstStateLastAndAFirstRowWithoutCommandSwallows) {
  Table table;
  // The space row has a condition but no command. It still uses up the key, so the space rows of
  // menu and LAST are not reached.
  table["FIRST"] = Rows{{"space", true}, {"f", false, {}, record("never"), {}}};
  table["menu"] =
      Rows{{"space", true, {}, record("menu"), {}}, {"x", true, {}, record("menu x"), {}}};
  table["LAST"] = Rows{{"space", true, {}, record("last"), {}},
                       {"x", true, {}, record("last x"), {}},
                       {"y", true, {}, record("last y"), {}}};
  install(std::move(table));
  EXPECT_TRUE(m.proc_key("menu", "space", false));
  EXPECT_TRUE(ran.empty()) << "the FIRST row consumed the key";
  EXPECT_TRUE(m.proc_key("menu", "x", false));
  // With no state the search has just FIRST and LAST to look in, so x runs LAST's command this
  // time.
  EXPECT_TRUE(m.proc_key(std::nullopt, "x", false));
  EXPECT_TRUE(m.proc_key("menu", "y", false));
  EXPECT_FALSE(m.proc_key("menu", "f", false)) << "a false condition is never selected";
  EXPECT_FALSE(m.proc_key("menu", "z", false));
  EXPECT_EQ(ran, (std::vector<std::string>{"menu x", "last x", "last y"}));
}

TEST_F(IsmTest, AStateBlockNamedByAnotherBlockUsesItsRows) {
  Table table;
  table["credits"] = Rows{{"escape", true, {}, record("credits"), {}}};
  // A block can be a string in place of rows, and such names are followed through several steps:
  // end to credits_end to credits.
  table["credits_end"] = std::string("credits");
  table["end"] = std::string("credits_end");
  install(std::move(table));
  EXPECT_TRUE(m.proc_key("end", "escape", false));
  EXPECT_EQ(ran, (std::vector<std::string>{"credits"}));
}

// Following names for ever would hang the game on a key press.
TEST_F(IsmTest, ABlockThatNamesItselfGivesNoRowsAndIsLoggedOnce) {
  LogCapture logs(ism_logger());
  Table table;
  table["a"] = std::string("b");
  table["b"] = std::string("a");
  table["LAST"] = Rows{{"escape", true, {}, record("last"), {}}};
  install(std::move(table));
  // Rows are gathered here and again by proc_key below, yet the error is expected once, so the
  // report is remembered between calls.
  EXPECT_TRUE(m.get_sm_rows("a", "escape").size() == 1) << "only LAST's row";
  EXPECT_TRUE(m.proc_key("a", "escape", false));
  EXPECT_EQ(logs.count("input state block a names itself through a", "ERROR"), 1u);
  EXPECT_EQ(ran, (std::vector<std::string>{"last"}));
}

TEST_F(IsmTest, ThePlayersKeysAreRemappedAndTheContextTellsTheModifiers) {
  Table table;
  // The command copies its context here so that it can be examined after the call has returned.
  Context seen;
  table["s"] = Rows{{"up",
                     true,
                     {},
                     [&](Context& ctx, const Args&) {
                       seen = ctx;
                       return true;
                     },
                     {}}};
  // The player's w stands for up, the false gives down no key, and an entry that is no key
  // command, such as volume_fx, is passed over.
  install(std::move(table), data("{key_up = 'w', key_down = false, volume_fx = 1}"));
  // Either shift key is enough to set the modifier; here the right one is held.
  held = {"rshift"};
  EXPECT_TRUE(m.proc_key("s", "w", true));
  EXPECT_TRUE(seen.from_keys && seen.isrepeat && seen.key_shift && !seen.key_ctrl);
  // The command sees the mapped key, not the one that was pressed.
  EXPECT_EQ(seen.key, "up");
  EXPECT_DOUBLE_EQ(seen.dt, 1 / 30.0);
  EXPECT_TRUE(m.j_pointer_active);
  EXPECT_FALSE(m.proc_key("s", "down", false));
  EXPECT_EQ(m.key_mappings, (std::map<std::string, std::string, std::less<>>{{"w", "up"}}));
}

TEST_F(IsmTest, InitWithoutDefaultMappingsKeepsWhatWasInstalled) {
  LogCapture logs(ism_logger());
  Table table;
  table["s"] = Rows{{"a", true, {}, record("a"), {}}};
  install(std::move(table));
  // The missing mappings must be noticed before anything is replaced; otherwise the empty table
  // would have displaced the row that is tried next.
  m.init(Table{}, window, Value(), Value::table());
  EXPECT_TRUE(logs.has("ERROR intializing input_state_machine. default_key_mappings missing"));
  EXPECT_TRUE(m.proc_key("s", "a", false));
}

TEST_F(IsmTest, DestroyForgetsTheTableOnlyForItsOwnWindow) {
  Table table;
  table["s"] = Rows{{"a", true, {}, record("a"), {}}};
  install(std::move(table));
  auto other = zui::build_as<zui::ZWindow>(data("{class = 'ZWindow'}"));
  // A window that closes late must not take away the table of the one that replaced it, so destroy
  // compares the window, given as a pointer or as an id.
  m.destroy(other.get());
  m.destroy(other->id);
  EXPECT_TRUE(m.installed());
  EXPECT_TRUE(m.proc_key("s", "a", false));
  m.destroy(window->id);
  EXPECT_FALSE(m.installed());
  EXPECT_FALSE(m.proc_key("s", "a", false));
  m.update(1 / 30.0, "s");  // nothing installed: nothing polled
}

TEST_F(IsmTest, PropsComeFromTheSettingsAndTheWindowCentreIsThePointer) {
  LogCapture logs(ism_logger());
  // The number replaces the property's default, while false counts as not set and leaves the
  // pointer speed at 650.
  install(Table{}, data("{joy_rate_limit_delay = 0.5, joy_pointer_speed = false}"));
  EXPECT_EQ(m.get_prop("joy_rate_limit_delay"), 0.5);
  EXPECT_EQ(m.get_prop("joy_pointer_speed"), 650);
  EXPECT_EQ(m.get_prop("joy_nothing"), std::nullopt);
  EXPECT_TRUE(logs.has("could not find prop named joy_nothing", "ERROR"));
  // The window is 480 by 320 at scale 2, so 960 by 640 on the screen, with its centre at (480,
  // 320).
  EXPECT_EQ(m.j_pointer_pos, (zcore::Point{480, 320}));
  m.set_prop("joy_rate_limit_delay", 1);
  // The reset goes back to the built-in 0.4, not to the 0.5 the settings gave at the start.
  m.reset_prop_values();
  EXPECT_EQ(m.get_prop("joy_rate_limit_delay"), 0.4);
}

TEST(IsmDirections, NamesIndicesAndSteps) {
  // Positive y is up here. On a diagonal tie the horizontal direction wins, so (0.5, 0.5) is right
  // and (-0.5, 0.5) is left, and a stick at rest also reads as right.
  struct Case {
    double x, y;
    const char* name;
    int idx;
  } cases[] = {{1, 0, "right", 1},      {0, 0, "right", 1},   {0.5, 0.5, "right", 1},
               {0.5, -0.5, "right", 1}, {-1, 0.2, "left", 3}, {-0.5, 0.5, "left", 3},
               {0.1, 1, "up", 2},       {0, -1, "down", 4}};
  for (const auto& c : cases) {
    EXPECT_EQ(get_dir_name(c.x, c.y), c.name) << c.x << "," << c.y;
    EXPECT_EQ(get_dir_idx(c.x, c.y), c.idx) << c.x << "," << c.y;
  }
  // Steps are in screen coordinates, where y grows downwards, so up is -1. A name that is no
  // direction gives no step.
  EXPECT_EQ(get_dir_step("up"), (zcore::Point{0, -1}));
  EXPECT_EQ(get_dir_step("right"), (zcore::Point{1, 0}));
  EXPECT_EQ(get_dir_step("jump"), (zcore::Point{0, 0}));
}

TEST_F(IsmTest, SticksAreReleasedOrDeflectedInANamedDirection) {
  Table table;
  std::vector<std::string> keys;
  auto focus = window->ci("panel");
  // The comma runs push_back, which returns nothing, and then yields true to say that the view
  // took the key.
  focus->on_keypressed = [&](const std::string& k, bool) { return keys.push_back(k), true; };
  window->focus_view(std::static_pointer_cast<zui::ZView>(focus->shared_from_this()));
  Context seen;
  table["s"] = Rows{{"jleftxy",
                     true,
                     {},
                     [&](Context& ctx, const Args& a) {
                       seen = ctx;
                       return c_send_key_axis(ctx, a);
                     },
                     {}}};
  install(std::move(table));
  t = 12;
  // Both values are small enough to count as released: no key is sent, the release time is stamped
  // with t = 12 and the rate limit is cleared.
  stick[0] = 0.05, stick[1] = 0.08;
  m.update(1 / 30.0, "s");
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(m.j_counters[1].j_rate_limit_ts, 0);
  EXPECT_EQ(m.j_counters[1].j_axes_released_ts, 12);
  EXPECT_FALSE(m.j_pointer_active);

  stick[0] = 0.3, stick[1] = 0;
  m.update(1 / 30.0, "s");
  // The framework's y grows downwards, so its sign is turned before the direction is named: (0.5,
  // -0.5) becomes (0.5, 0.5), a tie that goes to right.
  stick[0] = 0.5, stick[1] = -0.5;  // framework y: pushed up and right
  m.update(1 / 30.0, "s");
  EXPECT_EQ(keys, (std::vector<std::string>{"right", "right"}));
  EXPECT_EQ(seen.axis, "jleftxy");
  ASSERT_TRUE(seen.axis_value);
  EXPECT_EQ(*seen.axis_value, (std::array<double, 2>{0.5, -0.5}));
  EXPECT_EQ(get_dir_idx((*seen.axis_value)[0], (*seen.axis_value)[1] * -1), 1);
  // The context points at the machine's own counters for this gamepad, not at a copy, so what a
  // condition stores there lasts to the next frame.
  EXPECT_TRUE(seen.from_gamepad && seen.counters == &m.j_counters[1] && seen.joystick == 1);
  EXPECT_TRUE(m.j_pointer_active);
  // One move for each of the two deflected updates; the update at rest made none.
  EXPECT_EQ(pointer_moves.size(), 2u) << "a deflection ends hover effects";
  stick[0] = 0, stick[1] = 0.9;  // pushed down
  m.update(1 / 30.0, "s");
  EXPECT_EQ(keys.back(), "down");
}

// The same test runs for several frame lengths, because the rate limit is measured in seconds but
// can pass only on a frame.
class IsmRateLimit : public IsmTest, public ::testing::WithParamInterface<double> {};

TEST_P(IsmRateLimit, AHeldStickPassesAtOnceThenAfterTheDelayThenAtTheRepeatRate) {
  const double dt = GetParam();
  std::vector<double> passes;
  Table table;
  table["s"] = Rows{{"jleftxy",
                     q_rate_limit,
                     {},
                     [&](Context&, const Args&) { return passes.push_back(t), true; },
                     {}}};
  install(std::move(table));
  const double t0 = 20;
  // At rest for a frame, then held right for a second.
  t = t0 - dt;
  // The update at rest marks the stick as released, which lets the first push through without a
  // delay.
  m.update(dt, "s");
  stick[0] = 1;
  for (int k = 0; t0 + k * dt <= t0 + 1; ++k) {
    t = t0 + k * dt;
    m.update(dt, "s");
  }
  ASSERT_GE(passes.size(), 4u);
  // At once, then 0.4 s after the first pass and every 0.15 s after that (0, 0.4, 0.55, 0.7
  // ...), each on the first frame past its time.
  EXPECT_EQ(passes[0], t0);
  // The gap after the first pass is the long delay and later gaps are the short repeat. A pass may
  // come late by up to one frame; the 1e-9 takes up rounding in the summed times.
  for (size_t i = 1; i < passes.size(); ++i) {
    double delay = i == 1 ? 0.4 : 0.15;
    EXPECT_GT(passes[i] - passes[i - 1], delay) << i;
    EXPECT_LE(passes[i] - passes[i - 1], delay + dt + 1e-9) << i;
  }

  // Let go for a frame, push again: it passes at once.
  size_t before = passes.size();
  t += dt;
  stick[0] = 0;
  m.update(dt, "s");
  t += dt;
  stick[0] = 1;
  m.update(dt, "s");
  // One new pass, although the last one may be less than 0.15 s ago: the frame at rest cleared the
  // limit.
  EXPECT_EQ(passes.size(), before + 1);
  EXPECT_EQ(passes.back(), t);
}

INSTANTIATE_TEST_SUITE_P(TickLengths, IsmRateLimit, ::testing::Values(1 / 30.0, 1 / 60.0));

TEST_F(IsmTest, AChangeOfDirectionWaitsTheFullDelay) {
  std::vector<double> passes;
  Table table;
  table["s"] = Rows{{"jleftxy",
                     q_rate_limit,
                     {},
                     [&](Context&, const Args&) { return passes.push_back(t), true; },
                     {}}};
  install(std::move(table));
  t = 30;
  m.update(0, "s");
  stick[0] = 1;
  for (int k = 0; k <= 30; ++k) {
    t = 30 + k / 30.0;
    // The passes so far are at frames 0 and 13. Held to the right, the stick would pass again
    // about every five frames; after the turn it must wait more than 0.4 s from the second pass,
    // which leaves room for one more by frame 30.
    if (k == 14) stick[0] = -1;  // turned left just after the second pass
    m.update(1 / 30.0, "s");
  }
  ASSERT_EQ(passes.size(), 3u);
  EXPECT_GT(passes[2] - passes[1], 0.4);
}

TEST_F(IsmTest, RateLimitOnAKeyLogsTheMissingCountersAndPasses) {
  LogCapture logs(ism_logger());
  Table table;
  table["s"] = Rows{{"a", q_rate_limit, {}, record("a"), {}}};
  install(std::move(table));
  // A key has no gamepad counters to measure with. The condition reports that on each press and
  // lets the key through, so a wrongly placed condition does not block it.
  EXPECT_TRUE(m.proc_key("s", "a", false));
  EXPECT_TRUE(m.proc_key("s", "a", false));
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(logs.count("ctx.counter is missing", "ERROR"), 2u);
}

TEST_F(IsmTest, GamepadButtonsAndClicksNameTheirEvents) {
  Table table;
  table["s"] = Rows{{"ja", true, {}, record("ja"), {}}, {"click1", true, {}, record("click"), {}}};
  install(std::move(table));
  // Button names get a j in front, so a on the gamepad is looked up as ja; mouse button 1 becomes
  // click1.
  EXPECT_TRUE(m.proc_button("s", 1, "a"));
  EXPECT_TRUE(m.j_pointer_active);
  EXPECT_EQ(pointer_moves, (std::vector<zcore::Point>{{0, 0}}));
  EXPECT_TRUE(m.proc_click("s", 1, 5, 6));
  // A click gives control back to the mouse, undoing what the gamepad button switched on.
  EXPECT_FALSE(m.j_pointer_active);
  EXPECT_FALSE(m.proc_button("s", 1, "b"));
  EXPECT_EQ(ran, (std::vector<std::string>{"ja", "click"}));
}

// A pop-up that shows and hides itself with an animation.
struct FadingPanel : zui::ZView, zui::Showable {
  // The overrides write down the call and leave the hidden flag alone, so a test can tell a view
  // that was asked to hide from one that was hidden directly.
  std::vector<std::string> calls;
  void show() override { calls.push_back("show"); }
  void hide() override { calls.push_back("hide"); }
};

TEST_F(IsmTest, ViewsAreFoundByIdOrGivenAndShowOrHideThemselves) {
  // A missing view is reported at INFO, so the capture has to be opened to that level.
  LogCapture logs(ism_logger(), zcore::log::INFO_LEVEL);
  auto panel = std::make_shared<FadingPanel>();
  window->add_child(panel);
  Table table;
  table["s"] =
      Rows{{"h", q_is_view_visible, {Arg("panel")}, c_hide_view, {Arg("panel")}},
           {"s", true, {}, c_show_view, {Arg("panel")}},
           {"p", true, {}, c_hide_view, {Arg(std::static_pointer_cast<zui::ZView>(panel))}},
           {"q", q_is_view_visible, {Arg("missing")}, record("missing"), {}},
           {"q", true, {}, c_hide_view, {Arg("missing")}}};
  install(std::move(table));
  EXPECT_TRUE(m.proc_key("s", "h", false));
  EXPECT_TRUE(window->ci("panel")->hidden);
  // The condition now finds the panel hidden, so the row is not selected and the key goes unused.
  EXPECT_FALSE(m.proc_key("s", "h", false)) << "hidden now";
  EXPECT_TRUE(m.proc_key("s", "s", false));
  EXPECT_FALSE(window->ci("panel")->hidden);
  EXPECT_TRUE(m.proc_key("s", "p", false));
  // The view was given by pointer and can hide itself, so its own hide() is called.
  EXPECT_EQ(panel->calls, (std::vector<std::string>{"hide"}));
  // For a missing view the condition is false, so the search falls to the next row. Its command
  // finds no view either but still uses the key; condition and command make the two log lines.
  EXPECT_TRUE(m.proc_key("s", "q", false));
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(logs.count("view with id missing could not be found in window", "INFO"), 2u);
}

TEST_F(IsmTest, SentKeysGoToTheWindowsFocus) {
  std::vector<std::string> keys;
  auto focus = window->ci("panel");
  focus->on_keypressed = [&](const std::string& k, bool r) {
    keys.push_back(k + (r ? "+" : ""));
    return true;
  };
  window->focus_view(std::static_pointer_cast<zui::ZView>(focus->shared_from_this()));
  Table table;
  // Without an argument the command passes on the pressed key with its repeat flag; with one it
  // sends the named key in its place.
  table["s"] = Rows{{"tab", true, {}, c_send_key, {}},
                    {"n", true, {}, c_send_key, {Arg("down")}},
                    {"x", true, {}, c_send_key_axis, {}}};
  install(std::move(table));
  m.proc_key("s", "tab", true);
  m.proc_key("s", "n", false);
  // A key event carries no stick value for the command to turn into a direction.
  m.proc_key("s", "x", false);  // not a stick: nothing sent
  EXPECT_EQ(keys, (std::vector<std::string>{"tab+", "down"}));
}

}  // namespace
