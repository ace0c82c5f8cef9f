// zframe::input_state_machine: keys, gamepad buttons and gamepad sticks turned into commands
// through a table that a screen installs.
//
// The table holds blocks by name: "FIRST", one block per input state of the screen, "LAST". A
// block is a list of rows, or the name of another block whose rows it uses. For each event the
// rows of that event are gathered from FIRST, from the block of the screen's current state and
// from LAST, in this order; the first row whose condition holds runs its command and consumes
// the event (a row that holds and has no command just swallows it). A row whose condition is
// an event name stands for the rows of that event in the same block, reached "from an alias".
//
//   using namespace zframe::ism;
//   Table t;
//   t["FIRST"] = Rows{{"escape", q_is_view_visible, {Arg("pause")}, c_hide_view, {Arg("pause")}}};
//   t["credits"] = Rows{{"return", "escape"},
//                       {"escape", q_not_from_alias, {}, quit_credits, {}},
//                       {"jleftxy", q_rate_limit, {}, c_send_key_axis, {}}};
//   input_state_machine.init(t, window, default_key_mappings_table(), settings);
//
// The director drives it: every frame after the screen's update `update(dt, state)` polls the
// sticks; keys the screen did not take go to `proc_key`, every gamepad button to
// `proc_button`; when a screen ends, `destroy` with its window. The player's chosen keys are
// remapped to the key names the rows use; sticks become direction steps that rows rate-limit
// with `q_rate_limit`. Without a table every operation does nothing. Main loop only.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"
#include "lib/zframe/zui_window.h"

namespace zframe {

class InputStateMachine;

namespace ism {

// One extra argument of a condition or a command: a value, or a view (which may also be named
// by its id as a text value).
struct Arg {
  zcore::Value value;
  std::weak_ptr<zui::ZView> view;
  Arg(zcore::Value v) : value(std::move(v)) {}  // NOLINT: rows are written as lists
  Arg(const char* s) : value(s) {}              // NOLINT
  Arg(double d) : value(d) {}                   // NOLINT
  Arg(const zui::ViewPtr& v) : view(v) {}       // NOLINT
};
using Args = std::vector<Arg>;

// One gamepad's rate-limit counters, kept for the program's run.
struct Counters {
  int j_rate_limit_last_count = 0;
  double j_axes_released_ts = 0;
  // The time of the last pass; 0 after a release, so the next push passes at once.
  double j_rate_limit_ts = 0;
  std::optional<std::string> j_rate_limit_last_dir;
};

// What conditions and commands are given about the event.
struct Context {
  bool from_keys = false, from_mouse = false, from_gamepad = false;
  // Keys.
  std::string key;
  bool isrepeat = false, key_shift = false, key_ctrl = false;
  // Clicks ("click1") and gamepad buttons ("ja"), with the click's point.
  std::string button;
  double x = 0, y = 0;
  // Gamepads: the gamepad's id; for sticks the event name, the deflection (x then y, each -1 to
  // 1, y growing downwards as the framework gives it) and that gamepad's counters.
  int joystick = 0;
  std::string axis;
  std::optional<std::array<double, 2>> axis_value;
  Counters* counters = nullptr;
  // Always: the last frame's duration and whether the row was reached through an alias.
  double dt = 0;
  bool from_alias = false;
  // The machine and its window (nullptr when none is installed).
  InputStateMachine* machine = nullptr;
  zui::ZWindow* window = nullptr;
};

using Condition = std::function<bool(Context&, const Args&)>;
using Command = std::function<bool(Context&, const Args&)>;

// A row's condition: always, never, a function, or the name of the event whose rows it stands
// for.
class When {
 public:
  When(bool always) : kind_(always ? ALWAYS : NEVER) {}                     // NOLINT
  When(Condition fn) : kind_(fn ? FUNCTION : NEVER), fn_(std::move(fn)) {}  // NOLINT
  When(bool (*fn)(Context&, const Args&)) : When(Condition(fn)) {}          // NOLINT
  When(std::string alias) : kind_(ALIAS), alias_(std::move(alias)) {}       // NOLINT
  When(const char* alias) : When(std::string(alias)) {}                     // NOLINT

  bool is_alias() const { return kind_ == ALIAS; }
  const std::string& alias() const { return alias_; }
  // Whether the row is selected: true, or the function's answer; never for an alias.
  bool holds(Context& ctx, const Args& args) const;

 private:
  enum Kind { ALWAYS, NEVER, FUNCTION, ALIAS } kind_;
  Condition fn_;
  std::string alias_;
};

struct Row {
  Row(std::string event, When condition, Args condition_args = {}, Command command = {},
      Args command_args = {})
      : event(std::move(event)),
        condition(std::move(condition)),
        condition_args(std::move(condition_args)),
        command(std::move(command)),
        command_args(std::move(command_args)) {}

  std::string event;
  When condition;
  Args condition_args;
  Command command;
  Args command_args;
};
using Rows = std::vector<Row>;
// A list of rows, or the name of the block to use instead.
using Block = std::variant<Rows, std::string>;
using Table = std::map<std::string, Block, std::less<>>;

// A gathered row and whether it was reached through an alias.
struct RowRef {
  const Row* row;
  bool from_alias;
};

// Directions of a deflection with y upwards: "right", "left", "up", "down" (diagonals count as
// horizontal, (0, 0) as "right"), their numbers 1, 3, 2, 4, and a screen step (y downwards).
std::string get_dir_name(double vx, double vy);
int get_dir_idx(double vx, double vy);
zcore::Point get_dir_step(std::string_view name);

// Conditions.
// The view (argument 1, a view or an id in the window) is not hidden.
bool q_is_view_visible(Context& ctx, const Args& args);
// Passes a held stick at once, again after `delay` (argument 1) and then every `delay_repeat`
// (argument 2); defaults from the props. Without counters (not a stick) it logs and passes.
bool q_rate_limit(Context& ctx, const Args& args);
bool q_not_from_alias(Context& ctx, const Args& args);
// Commands.
// The view (argument 1) shows or hides itself (its own animation when it has one); true.
bool c_hide_view(Context& ctx, const Args& args);
bool c_show_view(Context& ctx, const Args& args);
// The key (argument 1, else the event's) goes to the window's focus navigation.
bool c_send_key(Context& ctx, const Args& args);
// The stick's direction goes to the window as the key "up", "down", "left" or "right".
bool c_send_key_axis(Context& ctx, const Args& args);

}  // namespace ism

class InputStateMachine {
 public:
  // The tunable values and their defaults; the settings record's entries of the same names
  // replace them at init.
  static const std::map<std::string, double, std::less<>>& default_prop_values();

  // The framework, replaceable by tests.
  struct Gamepad {
    int id = 0;
    std::function<double(std::string_view axis)> axis;
  };
  struct Framework {
    std::function<double()> now;  // seconds
    std::function<double()> dt;   // the last frame's duration
    std::function<bool(std::string_view)> key_down;
    std::function<std::vector<Gamepad>()> gamepads;  // the connected ones
    std::function<void(double x, double y)> set_mouse_position;
  };
  Framework framework;

  std::shared_ptr<const ism::Table> data;
  std::weak_ptr<zui::ZWindow> window;
  zcore::Value default_key_mappings;
  std::map<std::string, std::string, std::less<>> key_mappings;
  // The polled sticks: name to its two axes.
  std::vector<std::pair<std::string, std::array<std::string, 2>>> j_active_axes;
  zcore::Point j_pointer_pos;
  bool j_pointer_active = false;
  std::map<int, ism::Counters> j_counters;
  std::map<std::string, double, std::less<>> props;

  InputStateMachine();

  // Installs a table acting on the window. Without default key mappings nothing changes.
  void init(ism::Table data, const std::shared_ptr<zui::ZWindow>& window,
            const zcore::Value& default_key_mappings, const zcore::Value& settings);
  // Forgets the table when the window (or the window's id) is the installed one.
  void destroy(const zui::ZWindow* window);
  void destroy(const std::string& window_id);
  bool installed() const { return data != nullptr; }

  void reset_prop_values();
  std::optional<double> get_prop(std::string_view name) const;
  void set_prop(std::string_view name, double value);
  ism::Counters new_j_counters() const;
  void joystickadded(int joystick);
  void joystickremoved(int joystick) {}

  // Frame time: polls the sticks of every connected gamepad.
  void update(double dt, const std::optional<std::string>& state);
  // Each gives true when a row consumed the event.
  bool proc_key(const std::optional<std::string>& state, const std::string& key, bool isrepeat);
  bool proc_click(const std::optional<std::string>& state, int button, double x, double y);
  bool proc_button(const std::optional<std::string>& state, int joystick,
                   const std::string& button);
  bool proc_axes(const std::optional<std::string>& state, const Gamepad& gamepad);
  bool proc_sm_row(const ism::RowRef& row, ism::Context& ctx);
  std::vector<ism::RowRef> get_sm_rows(const std::optional<std::string>& state,
                                       const std::string& event);

  double now() const;

 private:
  // The rows of a block, following names; nullptr (logged once) for none or a cycle.
  const ism::Rows* resolve(const std::string& name);
  bool run_rows(const std::string& event, const std::optional<std::string>& state,
                ism::Context& ctx);
  ism::Context context();
  ism::Counters& counters_of(int joystick);

  std::string window_id_;
  std::set<std::string, std::less<>> reported_cycles_;
};

// The one machine of the game.
extern InputStateMachine input_state_machine;
// The machine's logger ("input_state_machine").
zcore::Logger& ism_logger();

}  // namespace zframe
