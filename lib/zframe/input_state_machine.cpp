/*
 * Turns key, click, gamepad button and stick input into an event name, gathers the installed
 * table's rows for it and runs the first one that holds. The `proc_*` entry points fill a
 * `Context`; keys, clicks and buttons go through `run_rows`, while sticks are polled from `update`
 * and walk their rows in `proc_axes`, since they need a deflection test and per-gamepad counters.
 * `init` must have installed a table first, and `destroy` drops it again. Commands may call either
 * of these in the middle of an event, so the running code holds its own reference to the table.
 * Tunables live in `props`, which `init` resets and then overlays with the settings.
 */
#include "lib/zframe/input_state_machine.h"

#include <cmath>
#include <string_view>

#include "lib/zcore/log.h"
#include "lib/zframe/zui_mixins.h"
#include "platform/clock.h"
#include "platform/event.h"

namespace zframe {

// Built before main. The constructor stores callbacks and fills the props from a function-local
// table, so no clock or event function is called at that point.
InputStateMachine input_state_machine;

zcore::Logger& ism_logger() {
  static zcore::Logger& l = zcore::log::root().child("input_state_machine");
  return l;
}

namespace {

zcore::Logger& log() {
  return ism_logger();
}

// The view an argument names: the view itself, or the view of that id in the window. nullptr,
// logged at info level, for an id the window lacks.
zui::ZView* view_of(ism::Context& ctx, const ism::Args& args) {
  // A window is required even when the argument holds the view itself. An expired view falls
  // through to the id test. The result is a bare pointer, so something else must own the view
  // while it is used.
  if (!ctx.window || args.empty()) return nullptr;
  const ism::Arg& a = args[0];
  if (auto v = a.view.lock()) return v.get();
  if (!a.value.is_string()) return nullptr;
  zui::ZView* v = ctx.window->get_child_by_id(a.value.as_string());
  if (!v) log().info("view with id %s could not be found in window", a.value.as_string());
  return v;
}

// A missing or non-numeric argument gives nothing, which lets the caller fall back to a prop: a
// row with {0.2} sets the first delay and keeps the default for the second.
std::optional<double> number_arg(const ism::Args& args, size_t i) {
  if (i < args.size() && args[i].value.is_number()) return args[i].value.as_number();
  return std::nullopt;
}

bool show_or_hide(ism::Context& ctx, const ism::Args& args, bool show) {
  zui::ZView* v = view_of(ctx, args);
  if (!v) return false;
  // A `Showable` view is asked to show or hide itself, so it can run its own transition; for other
  // views the flag is the whole change.
  if (auto* s = dynamic_cast<zui::Showable*>(v)) {
    show ? s->show() : s->hide();
  } else {
    v->hidden = !show;
  }
  return true;
}

}  // namespace

// --- rows ------------------------------------------------------------------------------------

namespace ism {

bool When::holds(Context& ctx, const Args& args) const {
  switch (kind_) {
    case ALWAYS:
      return true;
    case FUNCTION:
      return fn_(ctx, args);
    // Covers NEVER and ALIAS. `get_sm_rows` replaces an alias row by the rows it names, so an
    // alias arrives here only when it was itself reached through one.
    default:
      return false;
  }
}

// The order of the tests settles the ties: (0.5, 0.5) and (0, 0) pass the first test and give
// "right", (-1, 1) gives "left". (0.3, 0.8) fails both horizontal tests and gives "up".
std::string get_dir_name(double vx, double vy) {
  if (std::fabs(vy) <= vx) return "right";
  if (vx <= -std::fabs(vy)) return "left";
  if (std::fabs(vx) <= vy) return "up";
  return "down";
}

// Must keep the same tests in the same order as `get_dir_name`, or a diagonal would get a name and
// a number that disagree.
int get_dir_idx(double vx, double vy) {
  if (std::fabs(vy) <= vx) return 1;
  if (vx <= -std::fabs(vy)) return 3;
  if (std::fabs(vx) <= vy) return 2;
  return 4;
}

zcore::Point get_dir_step(std::string_view name) {
  if (name == "right") return {1, 0};
  if (name == "left") return {-1, 0};
  // Up is -1 because the step is in screen coordinates, unlike the deflection, which is named with
  // y upwards. An unknown name gives no movement.
  if (name == "up") return {0, -1};
  if (name == "down") return {0, 1};
  return {0, 0};
}

bool q_is_view_visible(Context& ctx, const Args& args) {
  zui::ZView* v = view_of(ctx, args);
  return v && !v->hidden;
}

bool q_rate_limit(Context& ctx, const Args& args) {
  if (!ctx.counters) {
    log().error("ctx.counter is missing");
    return true;
  }
  InputStateMachine& m = ctx.machine ? *ctx.machine : input_state_machine;
  double delay = number_arg(args, 0).value_or(m.get_prop("joy_rate_limit_delay").value_or(0.4));
  double delay_repeat =
      number_arg(args, 1).value_or(m.get_prop("joy_rate_limit_delay_repeat").value_or(0.15));
  Counters& c = *ctx.counters;
  double now = m.now();
  // A gap well beyond the long delay means the stick was let go, since a release sets the
  // timestamp to 0. With a delay of 0.4 the limit is 0.44 s; the margin lets a held stick's second
  // pass, due just after 0.4 s, keep its count.
  if (now - c.j_rate_limit_ts > 1.1 * delay) {
    c.j_rate_limit_last_dir.reset();
    c.j_rate_limit_last_count = 0;
  }
  if (ctx.axis_value) {
    double factor = m.get_prop("joy_y_axis_factor").value_or(-1);
    std::string dir = get_dir_name((*ctx.axis_value)[0], (*ctx.axis_value)[1] * factor);
    if (!c.j_rate_limit_last_dir) {
      c.j_rate_limit_last_dir = dir;
    } else if (*c.j_rate_limit_last_dir == dir) {
      // Two passes in the same direction are needed before the short delay applies. With the
      // defaults a held stick passes at 0, just after 0.4, then about every 0.15 s.
      if (c.j_rate_limit_last_count > 1) delay = delay_repeat;
    } else {
      // A change of direction forgets the streak but keeps the timestamp, so the new direction
      // still waits out the long delay. It is recorded on the next call, when the stored direction
      // is empty.
      c.j_rate_limit_last_dir.reset();
      c.j_rate_limit_last_count = 0;
    }
  }
  if (now - c.j_rate_limit_ts > delay) {
    c.j_rate_limit_ts = now;
    c.j_rate_limit_last_count += 1;
    return true;
  }
  return false;
}

bool q_not_from_alias(Context& ctx, const Args&) {
  return !ctx.from_alias;
}

bool c_hide_view(Context& ctx, const Args& args) {
  return show_or_hide(ctx, args, false);
}

bool c_show_view(Context& ctx, const Args& args) {
  return show_or_hide(ctx, args, true);
}

// The result is the window's answer, but `proc_sm_row` ignores it: the event counts as consumed
// even if the window did nothing with the key.
bool c_send_key(Context& ctx, const Args& args) {
  if (!ctx.window) return false;
  std::string key =
      !args.empty() && args[0].value.is_string() ? args[0].value.as_string() : ctx.key;
  return ctx.window->keypressed(key, ctx.isrepeat);
}

bool c_send_key_axis(Context& ctx, const Args&) {
  if (!ctx.axis_value) return false;
  InputStateMachine& m = ctx.machine ? *ctx.machine : input_state_machine;
  double factor = m.get_prop("joy_y_axis_factor").value_or(-1);
  // The factor turns the framework's downward y into upward y: a raw y of -0.9 times -1 is 0.9,
  // which is named "up".
  std::string dir = get_dir_name((*ctx.axis_value)[0], (*ctx.axis_value)[1] * factor);
  return c_send_key(ctx, {Arg(dir.c_str())});
}

}  // namespace ism

// --- the machine -----------------------------------------------------------------------------

const std::map<std::string, double, std::less<>>& InputStateMachine::default_prop_values() {
  static const std::map<std::string, double, std::less<>> d = {
      {"joy_pointer_accel", 2},
      {"joy_pointer_accel_max", 3},
      {"joy_pointer_accel_timeout", 0.2},
      {"joy_pointer_power", 3},
      {"joy_pointer_speed", 650},
      // A stick axis counts as deflected above this magnitude.
      {"joy_pointer_threshold", 0.1},
      // Seconds between passes of the rate limit, and once a direction is held.
      {"joy_rate_limit_delay", 0.4},
      {"joy_rate_limit_delay_repeat", 0.15},
      // The framework's stick y grows downwards; directions are named with y upwards.
      {"joy_y_axis_factor", -1},
      {"nav_key_step", 10},
      {"nav_key_step_alt", 100},
  };
  return d;
}

InputStateMachine::InputStateMachine() {
  framework.now = [] { return platform::clock::get_game_time(); };
  framework.dt = [] { return platform::clock::get_delta(); };
  framework.key_down = [](std::string_view k) { return platform::event::is_key_down(k); };
  framework.gamepads = [] {
    std::vector<Gamepad> out;
    for (const auto& j : platform::event::get_joysticks()) {
      if (!j->is_connected() || !j->is_gamepad()) continue;
      // The axis function holds its own reference to the joystick, so it still works after the
      // list it came from is gone.
      platform::JoystickPtr keep = j;
      out.push_back(
          {j->get_id(), [keep](std::string_view a) { return keep->get_gamepad_axis(a); }});
    }
    return out;
  };
  framework.set_mouse_position = [](double x, double y) {
    platform::event::set_mouse_position(x, y);
  };
  // Needed so that `get_prop` finds its values before the first `init`.
  reset_prop_values();
}

double InputStateMachine::now() const {
  return framework.now ? framework.now() : 0;
}

void InputStateMachine::init(ism::Table table, const std::shared_ptr<zui::ZWindow>& w,
                             const zcore::Value& defaults, const zcore::Value& settings) {
  if (!defaults.is_table()) {
    log().error("ERROR intializing input_state_machine. default_key_mappings missing");
    return;
  }
  default_key_mappings = defaults;
  j_active_axes = {{"leftxy", {"leftx", "lefty"}}, {"rightxy", {"rightx", "righty"}}};
  // The middle of the window as scaled: 1000 by 800 at scale 0.5 gives (250, 200).
  j_pointer_pos =
      w ? zcore::Point{w->size.x * w->scale.x / 2, w->size.y * w->scale.y / 2} : zcore::Point{};
  j_pointer_active = false;
  // Resetting first keeps an earlier screen's values from leaking in. The overlay then walks the
  // default names, so settings entries with other names are ignored.
  reset_prop_values();
  if (settings.is_table()) {
    for (auto& [name, value] : props) {
      const zcore::Value& s = settings[name.c_str()];
      if (s.is_number()) value = s.as_number();
    }
  }
  // The player's chosen key (the settings entry's value) stands for the key the rows use.
  key_mappings.clear();
  if (settings.is_table()) {
    settings.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
      if (!k.is_string() || !v.is_string() || !k.as_string().starts_with("key_")) return;
      const zcore::Value& target = defaults[k.as_string().c_str()];
      // Maps the chosen key to the default one: if key_jump is "w" in the settings and "space" in
      // the defaults, "w" is read as "space". The default key is not blocked and still works as
      // itself. If two entries choose the same key, the one visited last wins.
      if (target.is_string()) key_mappings[v.as_string()] = target.as_string();
    });
  }
  reported_cycles_.clear();
  data = std::make_shared<const ism::Table>(std::move(table));
  window = w;
  // The id is stored apart from the weak pointer so that `destroy` by id still matches once the
  // window itself is gone.
  window_id_ = w ? w->id : "";
}

void InputStateMachine::destroy(const zui::ZWindow* w) {
  auto cur = window.lock();
  if (w && cur.get() == w) destroy(w->id);
}

void InputStateMachine::destroy(const std::string& window_id) {
  // A screen that ends after its successor has installed a table carries another window id, so it
  // leaves the new table alone.
  if (!data || window_id != window_id_) return;
  data.reset();
  window.reset();
  window_id_.clear();
}

void InputStateMachine::reset_prop_values() {
  props.clear();
  for (const auto& [k, v] : default_prop_values()) props[k] = v;
}

std::optional<double> InputStateMachine::get_prop(std::string_view name) const {
  auto it = props.find(name);
  if (it == props.end()) {
    log().error("could not find prop named %s", std::string(name));
    return std::nullopt;
  }
  return it->second;
}

// Lasts until the next `init` or `reset_prop_values`, both of which refill the props from the
// defaults.
void InputStateMachine::set_prop(std::string_view name, double value) {
  props[std::string(name)] = value;
}

ism::Counters InputStateMachine::new_j_counters() const {
  ism::Counters c;
  c.j_axes_released_ts = now();
  c.j_rate_limit_ts = now();
  return c;
}

// References handed out stay valid while other gamepads are added, because map nodes do not move.
// New counters start at the present time, so a stick already held when first seen waits out the
// long delay.
ism::Counters& InputStateMachine::counters_of(int joystick) {
  auto it = j_counters.find(joystick);
  if (it == j_counters.end()) it = j_counters.emplace(joystick, new_j_counters()).first;
  return it->second;
}

void InputStateMachine::joystickadded(int joystick) {
  counters_of(joystick);
}

// --- gathering and running rows --------------------------------------------------------------

const ism::Rows* InputStateMachine::resolve(const std::string& start) {
  std::set<std::string_view> seen;
  const ism::Block* b = nullptr;
  std::string_view name = start;
  while (true) {
    auto it = data->find(name);
    if (it == data->end()) return nullptr;
    // With A naming B and B naming A, the third lookup finds A already seen and stops. The report
    // is made once per starting name until the next `init`. A block that does not exist gives
    // nullptr without a log line.
    if (!seen.insert(it->first).second) {
      // A block that names itself through others would be followed for ever.
      if (reported_cycles_.insert(start).second)
        log().error("input state block %s names itself through %s", start, std::string(name));
      return nullptr;
    }
    b = &it->second;
    if (const auto* rows = std::get_if<ism::Rows>(b)) return rows;
    name = std::get<std::string>(*b);
  }
}

std::vector<ism::RowRef> InputStateMachine::get_sm_rows(const std::optional<std::string>& state,
                                                        const std::string& event) {
  std::vector<ism::RowRef> out;
  if (!data) return out;
  auto gather = [&](const std::string& name) {
    const ism::Rows* rows = resolve(name);
    if (!rows) return;
    for (const ism::Row& r : *rows) {
      if (r.event != event) continue;
      if (!r.condition.is_alias()) {
        out.push_back({&r, false});
        continue;
      }
      // Rows reached through an alias are taken as they are: an alias of an alias never runs.
      for (const ism::Row& a : *rows)
        if (a.event == r.condition.alias()) out.push_back({&a, true});
    }
  };
  gather("FIRST");
  if (state) gather(*state);
  gather("LAST");
  return out;
}

bool InputStateMachine::proc_sm_row(const ism::RowRef& ref, ism::Context& ctx) {
  ctx.dt = framework.dt ? framework.dt() : 0;
  // One context serves several rows in turn, so this must be set anew for each.
  ctx.from_alias = ref.from_alias;
  const ism::Row& row = *ref.row;
  if (!row.condition.holds(ctx, row.condition_args)) return false;
  // The command's own result is dropped: a condition that holds is what consumes the event.
  if (row.command) row.command(ctx, row.command_args);
  return true;
}

ism::Context InputStateMachine::context() {
  ism::Context ctx;
  ctx.machine = this;
  ctx.window = window.lock().get();
  return ctx;
}

bool InputStateMachine::run_rows(const std::string& event, const std::optional<std::string>& state,
                                 ism::Context& ctx) {
  // A command may install another table or end the screen: the rows stay alive meanwhile.
  std::shared_ptr<const ism::Table> keep = data;
  // The context carries a bare window pointer; this reference keeps the window alive if a command
  // lets go of it.
  auto win = window.lock();
  // The list is complete before any row runs, so a command that swaps the table does not change
  // what is being walked.
  for (const ism::RowRef& r : get_sm_rows(state, event))
    if (proc_sm_row(r, ctx)) return true;
  return false;
}

bool InputStateMachine::proc_key(const std::optional<std::string>& state, const std::string& key,
                                 bool isrepeat) {
  if (!data) return false;
  auto mapped = key_mappings.find(key);
  // Looked up once, not in a chain: if "w" maps to "space", a mapping for "space" is not applied
  // on top. The context takes a copy, since a command that calls `init` clears the mappings.
  const std::string& k = mapped != key_mappings.end() ? mapped->second : key;
  j_pointer_active = true;
  ism::Context ctx = context();
  ctx.from_keys = true;
  ctx.key = k;
  ctx.isrepeat = isrepeat;
  auto down = [&](std::string_view name) { return framework.key_down && framework.key_down(name); };
  ctx.key_shift = down("lshift") || down("rshift");
  ctx.key_ctrl = down("lctrl") || down("rctrl");
  return run_rows(ctx.key, state, ctx);
}

bool InputStateMachine::proc_click(const std::optional<std::string>& state, int button, double x,
                                   double y) {
  if (!data) return false;
  j_pointer_active = false;
  ism::Context ctx = context();
  ctx.from_mouse = true;
  ctx.button = "click" + std::to_string(button);
  ctx.x = x;
  ctx.y = y;
  return run_rows(ctx.button, state, ctx);
}

bool InputStateMachine::proc_button(const std::optional<std::string>& state, int joystick,
                                    const std::string& button) {
  if (!data) return false;
  j_pointer_active = true;
  // The pointer leaves whatever it hovered.
  if (framework.set_mouse_position) framework.set_mouse_position(0, 0);
  ism::Context ctx = context();
  ctx.from_gamepad = true;
  ctx.joystick = joystick;
  // The prefix keeps buttons apart from keys: button "a" becomes the event "ja", not the key "a".
  ctx.button = "j" + button;
  return run_rows(ctx.button, state, ctx);
}

void InputStateMachine::update(double, const std::optional<std::string>& state) {
  if (!data || !framework.gamepads) return;
  for (const Gamepad& g : framework.gamepads()) {
    counters_of(g.id);
    proc_axes(state, g);
    // A command run for this gamepad may have ended the screen, which leaves nothing for the
    // remaining gamepads to act on.
    if (!data) return;
  }
}

bool InputStateMachine::proc_axes(const std::optional<std::string>& state, const Gamepad& pad) {
  if (!data || !pad.axis) return false;
  std::shared_ptr<const ism::Table> keep = data;
  double threshold = get_prop("joy_pointer_threshold").value_or(0.1);
  for (const auto& [stick, axes] : j_active_axes) {
    std::string event = "j" + stick;
    for (const ism::RowRef& r : get_sm_rows(state, event)) {
      double x = pad.axis(axes[0]), y = pad.axis(axes[1]);
      ism::Counters& counters = counters_of(pad.id);
      // Each axis is tested alone, not the length of the deflection: at a threshold of 0.1, (0.08,
      // 0.09) counts as released although its length is about 0.12.
      if (std::fabs(x) > threshold || std::fabs(y) > threshold) {
        j_pointer_active = true;
        if (framework.set_mouse_position) framework.set_mouse_position(0, 0);
        ism::Context ctx = context();
        ctx.from_gamepad = true;
        ctx.joystick = pad.id;
        ctx.axis = event;
        ctx.axis_value = std::array<double, 2>{x, y};
        ctx.counters = &counters;
        // Leaving at once matters beyond consuming the event: a command that calls `init` replaces
        // `j_active_axes`, which the outer loop is still walking.
        if (proc_sm_row(r, ctx)) return true;
      } else {
        // A zero timestamp makes the next push look long overdue to `q_rate_limit`, which then
        // clears the streak and passes it. This runs only for sticks that have rows in the
        // gathered blocks.
        counters.j_rate_limit_ts = 0;
        counters.j_axes_released_ts = now();
      }
    }
  }
  return false;
}

}  // namespace zframe
