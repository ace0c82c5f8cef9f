// The director feeds the input state machine: keys the screen leaves, gamepad buttons, the
// sticks each frame, and the end of the screen that installed the table.
#include <gtest/gtest.h>

#include "all/director.h"
#include "constants.h"
#include "lib/zcore/data_reader.h"
#include "lib/zframe/input_state_machine.h"
#include "tests/support/input_events.h"

namespace {

using namespace zframe::ism;

// A screen that uses only the key "taken". Its state name matches the table's row, and the window
// id it returns is how the director learns which window's table to remove.
struct CreditsLike : director::Item {
  std::string window_id;
  bool on_input(const platform::Event& e) override {
    return e.type == platform::EventType::keypressed && e.key == "taken";
  }
  std::optional<std::string> get_ism_state() override { return "credits"; }
  std::optional<std::string> disable_window() override { return window_id; }
};

TEST(DirectorIsm, TheDefaultHooksDriveTheMachineUntilTheScreenEnds) {
  auto& ism = zframe::input_state_machine;
  auto window = zframe::zui::build_as<zframe::zui::ZWindow>(
      *zcore::read_data_text("{class = 'ZWindow'}", "test"));
  std::vector<std::string> ran;
  auto note = [&](std::string what) {
    // The comma expression records the name and then returns true. `what` is captured by copy
    // because the parameter is gone once note() returns; `ran` is held by reference.
    return [&ran, what](Context&, const Args&) { return ran.push_back(what), true; };
  };
  Table table;
  // "taken" has a handler too, so its absence from `ran` shows that the key stopped at the screen.
  table["credits"] = Rows{{"escape", true, {}, note("escape"), {}},
                          {"taken", true, {}, note("taken"), {}},
                          {"ja", true, {}, note("ja"), {}}};
  ism.framework.gamepads = [] { return std::vector<zframe::InputStateMachine::Gamepad>{}; };
  ism.framework.set_mouse_position = nullptr;
  ism.init(std::move(table), window, default_key_mappings_table(), zcore::Value::table());

  director::Director d;
  auto screen = std::make_shared<CreditsLike>();
  screen->window_id = window->id;
  d.active_item = screen;
  // False although the escape handler runs: the result tells only whether the screen used the key.
  EXPECT_FALSE(d.on_input(input_events::key("escape")));
  EXPECT_TRUE(d.on_input(input_events::key("taken"))) << "the screen used it";
  platform::Event pad = input_events::of(platform::EventType::gamepadpressed);
  pad.joystick_id = 2;
  pad.control = "a";
  d.on_input(pad);
  // The pad's "a" arrives as "ja" through the default key mappings.
  EXPECT_EQ(ran, (std::vector<std::string>{"escape", "ja"}));
  d.item_done_callback("credits", ScreenSwitch{});
  EXPECT_FALSE(ism.installed()) << "the screen's end took its table away";
  EXPECT_FALSE(d.on_input(input_events::key("escape")));
  EXPECT_EQ(ran.size(), 2u);
  // The machine is a global, so it is reset for whatever test runs next.
  ism = zframe::InputStateMachine();
}

}  // namespace
