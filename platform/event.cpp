/*
 * Turns SDL's event queue and the events pushed by the program itself into one list of Event
 * values with the framework's names, numbering and pixel coordinates. pump() is the centre: it
 * starts SDL's input if needed, translates what SDL has queued, appends the pushed events and
 * updates the scripted keys and touches that is_key_down() and get_touches() report. All of this
 * shares one State. Joysticks stay in it, under SDL's instance id, from their added event to their
 * removed one, while callers may hold the shared pointer for longer.
 */
#include "platform/event.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "lib/zcore/log.h"
#include "platform/graphics_internal.h"
#include "platform/window.h"

namespace platform {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("event");
  return l;
}

}  // namespace

// When controller is set, joystick is only borrowed from it, so one of the two is closed and never
// both: the controller if there is one, else the joystick. The struct closes nothing by itself;
// whoever drops it has to do that first.
struct Joystick::Impl {
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* controller = nullptr;
  SDL_JoystickID instance = -1;
};

struct JoystickAccess {
  static void fill(Joystick& j, int id, std::string name, std::string guid) {
    j.id_ = id;
    j.name_ = std::move(name);
    j.guid_ = std::move(guid);
  }
  // Clears both handles after closing, so a JoystickPtr the game still holds reads as centred and
  // released instead of using a closed device, and the destructor finds nothing left to close.
  static void disconnect(Joystick& j) {
    j.connected_ = false;
    Joystick::Impl& i = j.impl();
    if (i.controller)
      SDL_GameControllerClose(i.controller);
    else if (i.joystick)
      SDL_JoystickClose(i.joystick);
    i.controller = nullptr;
    i.joystick = nullptr;
  }
};

Joystick::Joystick(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Joystick::~Joystick() {
  // SDL closes its joysticks itself when that subsystem shuts down, so a Joystick that outlives it
  // has to leave its handles alone.
  if (impl_ && SDL_WasInit(SDL_INIT_JOYSTICK)) {
    if (impl_->controller)
      SDL_GameControllerClose(impl_->controller);
    else if (impl_->joystick)
      SDL_JoystickClose(impl_->joystick);
  }
}

bool Joystick::is_gamepad() const {
  return impl_->controller != nullptr;
}

namespace {

// SDL's own names for the triggers are "lefttrigger" and "righttrigger", so these two are mapped
// by hand and other names go to SDL as they are. axis_name() makes the same exception in the other
// direction, so a name reported by pump() can be given to get_gamepad_axis().
SDL_GameControllerAxis axis_from_name(std::string_view n) {
  if (n == "triggerleft") return SDL_CONTROLLER_AXIS_TRIGGERLEFT;
  if (n == "triggerright") return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  return SDL_GameControllerGetAxisFromString(std::string(n).c_str());
}

std::string axis_name(SDL_GameControllerAxis a) {
  if (a == SDL_CONTROLLER_AXIS_TRIGGERLEFT) return "triggerleft";
  if (a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) return "triggerright";
  const char* s = SDL_GameControllerGetStringForAxis(a);
  return s ? s : "unknown";
}

std::string button_name(SDL_GameControllerButton b) {
  const char* s = SDL_GameControllerGetStringForButton(b);
  return s ? s : "unknown";
}

double axis_value(Sint16 v) {
  // A Sint16 reaches one further below zero than above it, so each side has its own divisor:
  // -32768 gives exactly -1 and 32767 exactly 1.
  return v < 0 ? double(v) / 32768.0 : double(v) / 32767.0;
}

}  // namespace

double Joystick::get_gamepad_axis(std::string_view axis) const {
  if (!impl_->controller) return 0;
  auto a = axis_from_name(axis);
  if (a == SDL_CONTROLLER_AXIS_INVALID) return 0;
  return axis_value(SDL_GameControllerGetAxis(impl_->controller, a));
}

bool Joystick::is_gamepad_down(std::string_view button) const {
  if (!impl_->controller) return false;
  auto b = SDL_GameControllerGetButtonFromString(std::string(button).c_str());
  return b != SDL_CONTROLLER_BUTTON_INVALID && SDL_GameControllerGetButton(impl_->controller, b);
}

int Joystick::get_axis_count() const {
  return impl_->joystick ? SDL_JoystickNumAxes(impl_->joystick) : 0;
}
int Joystick::get_button_count() const {
  return impl_->joystick ? SDL_JoystickNumButtons(impl_->joystick) : 0;
}

// Axes count from 1 here and from 0 in SDL, hence the i - 1 below. An index outside
// 1..get_axis_count() reads as 0, as does a disconnected joystick; is_down() treats buttons the
// same way.
double Joystick::get_axis(int i) const {
  if (!impl_->joystick || i < 1 || i > get_axis_count()) return 0;
  return axis_value(SDL_JoystickGetAxis(impl_->joystick, i - 1));
}

bool Joystick::is_down(int button) const {
  if (!impl_->joystick || button < 1 || button > get_button_count()) return false;
  return SDL_JoystickGetButton(impl_->joystick, button - 1) != 0;
}

// Strengths are clamped to 0..1 and scaled to SDL's 16 bits, so 0.5 becomes 32767; 1.5 seconds
// become 1500 ms. A negative duration passes the largest value the parameter can hold. False means
// that no joystick is open or that SDL refused the rumble.
bool Joystick::set_vibration(double left, double right, double seconds) {
  if (!impl_->joystick) return false;
  auto s = [](double v) { return Uint16(std::clamp(v, 0.0, 1.0) * 65535); };
  Uint32 ms = seconds < 0 ? 0xFFFFFFFFu : Uint32(seconds * 1000);
  return SDL_JoystickRumble(impl_->joystick, s(left), s(right), ms) == 0;
}

const char* event_type_name(EventType t) {
  switch (t) {
    case EventType::quit:
      return "quit";
    case EventType::keypressed:
      return "keypressed";
    case EventType::keyreleased:
      return "keyreleased";
    case EventType::textinput:
      return "textinput";
    case EventType::mousepressed:
      return "mousepressed";
    case EventType::mousereleased:
      return "mousereleased";
    case EventType::mousemoved:
      return "mousemoved";
    case EventType::wheelmoved:
      return "wheelmoved";
    case EventType::touchpressed:
      return "touchpressed";
    case EventType::touchreleased:
      return "touchreleased";
    case EventType::touchmoved:
      return "touchmoved";
    case EventType::gamepadaxis:
      return "gamepadaxis";
    case EventType::gamepadpressed:
      return "gamepadpressed";
    case EventType::gamepadreleased:
      return "gamepadreleased";
    case EventType::joystickpressed:
      return "joystickpressed";
    case EventType::joystickreleased:
      return "joystickreleased";
    case EventType::joystickadded:
      return "joystickadded";
    case EventType::joystickremoved:
      return "joystickremoved";
    case EventType::resize:
      return "resize";
    case EventType::focus:
      return "focus";
    case EventType::visible:
      return "visible";
  }
  // Reached by a value that no case names. Since the switch has no default, a compiler can warn
  // when an enumerator is added without its name.
  return "?";
}

namespace event {

namespace {

struct State {
  bool initialized = false;
  // pump() applies this to SDL's key presses only; pushed repeats get through whatever it says.
  bool key_repeat = true;
  std::deque<Event> pushed;
  std::map<SDL_JoystickID, JoystickPtr> joysticks;
  // Goes up with each joystick opened and is not reset by clear(), so a pad that is plugged in
  // again returns under a new id.
  int next_joystick_id = 1;
  std::vector<Touch> touches;  // earliest pressed first
  // Keys held by scripted input (pushed presses not yet released), which SDL's keyboard state
  // never sees.
  std::set<std::string, std::less<>> scripted_keys;
};

// Keeps the list of fingers down in step with the touch events handed out.
void track_touch(std::vector<Touch>& touches, const Event& e) {
  auto it =
      std::find_if(touches.begin(), touches.end(), [&](const Touch& t) { return t.id == e.id; });
  switch (e.type) {
    case EventType::touchpressed:
    case EventType::touchmoved:
      // A move also adds a finger that is not listed, as when clear() emptied the list while the
      // finger stayed down. New fingers go to the end, which keeps the earliest first.
      if (it == touches.end()) it = touches.insert(touches.end(), Touch{e.id});
      it->x = e.x;
      it->y = e.y;
      it->pressure = e.pressure;
      break;
    case EventType::touchreleased:
      if (it != touches.end()) touches.erase(it);
      break;
    default:
      break;
  }
}

State& st() {
  static State s;
  return s;
}

// Serves both directions: key_name_from_sdl() finds a name by its code, and
// sdl_keycode_from_name() scans the names for the code, so the names have to be unique.
const std::map<SDL_Keycode, std::string>& special_keys() {
  static const std::map<SDL_Keycode, std::string> m = {
      {SDLK_RETURN, "return"},
      {SDLK_ESCAPE, "escape"},
      {SDLK_BACKSPACE, "backspace"},
      {SDLK_TAB, "tab"},
      {SDLK_SPACE, "space"},
      {SDLK_DELETE, "delete"},
      {SDLK_UP, "up"},
      {SDLK_DOWN, "down"},
      {SDLK_LEFT, "left"},
      {SDLK_RIGHT, "right"},
      {SDLK_HOME, "home"},
      {SDLK_END, "end"},
      {SDLK_PAGEUP, "pageup"},
      {SDLK_PAGEDOWN, "pagedown"},
      {SDLK_INSERT, "insert"},
      {SDLK_F1, "f1"},
      {SDLK_F2, "f2"},
      {SDLK_F3, "f3"},
      {SDLK_F4, "f4"},
      {SDLK_F5, "f5"},
      {SDLK_F6, "f6"},
      {SDLK_F7, "f7"},
      {SDLK_F8, "f8"},
      {SDLK_F9, "f9"},
      {SDLK_F10, "f10"},
      {SDLK_F11, "f11"},
      {SDLK_F12, "f12"},
      {SDLK_LSHIFT, "lshift"},
      {SDLK_RSHIFT, "rshift"},
      {SDLK_LCTRL, "lctrl"},
      {SDLK_RCTRL, "rctrl"},
      {SDLK_LALT, "lalt"},
      {SDLK_RALT, "ralt"},
      {SDLK_LGUI, "lgui"},
      {SDLK_RGUI, "rgui"},
      {SDLK_CAPSLOCK, "capslock"},
      {SDLK_NUMLOCKCLEAR, "numlock"},
      {SDLK_SCROLLLOCK, "scrolllock"},
      {SDLK_KP_0, "kp0"},
      {SDLK_KP_1, "kp1"},
      {SDLK_KP_2, "kp2"},
      {SDLK_KP_3, "kp3"},
      {SDLK_KP_4, "kp4"},
      {SDLK_KP_5, "kp5"},
      {SDLK_KP_6, "kp6"},
      {SDLK_KP_7, "kp7"},
      {SDLK_KP_8, "kp8"},
      {SDLK_KP_9, "kp9"},
      {SDLK_KP_PERIOD, "kp."},
      {SDLK_KP_DIVIDE, "kp/"},
      {SDLK_KP_MULTIPLY, "kp*"},
      {SDLK_KP_MINUS, "kp-"},
      {SDLK_KP_PLUS, "kp+"},
      {SDLK_KP_ENTER, "kpenter"},
      {SDLK_KP_EQUALS, "kp="},
      {SDLK_PRINTSCREEN, "printscreen"},
      {SDLK_PAUSE, "pause"},
      {SDLK_MENU, "menu"},
      {SDLK_APPLICATION, "application"},
      {SDLK_AC_BACK, "acback"},
      {SDLK_AC_HOME, "achome"},
      {SDLK_AC_SEARCH, "acsearch"},
      {SDLK_MODE, "mode"},
  };
  return m;
}

JoystickPtr joystick_by_instance(SDL_JoystickID id) {
  auto it = st().joysticks.find(id);
  return it == st().joysticks.end() ? nullptr : it->second;
}

// Opens the device as a game controller if SDL has a mapping for it, and as a plain joystick
// otherwise or when that fails. Gives nullptr when the device cannot be opened or is already
// registered, and pump() then drops the added event.
JoystickPtr open_joystick(int device_index) {
  auto impl = std::make_unique<Joystick::Impl>();
  if (SDL_IsGameController(device_index)) {
    impl->controller = SDL_GameControllerOpen(device_index);
    if (impl->controller) impl->joystick = SDL_GameControllerGetJoystick(impl->controller);
  }
  if (!impl->joystick) impl->joystick = SDL_JoystickOpen(device_index);
  if (!impl->joystick) return nullptr;
  impl->instance = SDL_JoystickInstanceID(impl->joystick);
  // A device index can change as devices come and go, so a duplicate is recognised by its instance
  // id, known only after opening. SDL counts the opens of a device, so the close below takes back
  // just this second one.
  if (auto existing = joystick_by_instance(impl->instance)) {
    // Already open (SDL may report a device twice); keep the first handle.
    if (impl->controller)
      SDL_GameControllerClose(impl->controller);
    else
      SDL_JoystickClose(impl->joystick);
    return nullptr;
  }
  char guid[64];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(impl->joystick), guid, sizeof guid);
  const char* name = SDL_JoystickName(impl->joystick);
  // Copied out now because impl is moved into the Joystick on the next line.
  SDL_JoystickID inst = impl->instance;
  auto j = std::make_shared<Joystick>(std::move(impl));
  JoystickAccess::fill(*j, st().next_joystick_id++, name ? name : "joystick", guid);
  st().joysticks[inst] = j;
  return j;
}

double window_scale() {
  // SDL reports mouse positions in window units; the game works in drawable pixels.
  return window::get_pixel_scale();
}

}  // namespace

bool init() {
  State& s = st();
  if (s.initialized) return true;
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    log().error("cannot start SDL events: %s", SDL_GetError());
    return false;
  }
  // Joysticks are optional: a failure here is logged and init() still succeeds, while events are
  // required.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0)
    log().info("no joystick support: %s", SDL_GetError());
  // Makes SDL produce mouse events from touches as well, so one finger yields both a touchpressed
  // and a mousepressed. pump() sets istouch on the second, by which a handler can tell it from a
  // real mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
  s.initialized = true;
  return true;
}

// The table has to come first: tab (9), return (13) and space (32) also lie below 128 and would
// otherwise become one-character names. Other ASCII codes name themselves, 97 giving "a", and the
// rest take SDL's name in lower case.
std::string key_name_from_sdl(int code) {
  auto& m = special_keys();
  if (auto it = m.find(SDL_Keycode(code)); it != m.end()) return it->second;
  if (code > 0 && code < 128) return std::string(1, char(std::tolower(code)));
  const char* n = SDL_GetKeyName(SDL_Keycode(code));
  std::string out = n ? n : "unknown";
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return out.empty() ? "unknown" : out;
}

int sdl_keycode_from_name(std::string_view name) {
  for (auto& [code, n] : special_keys())
    if (n == name) return int(code);
  // A single character is its own keycode, "a" being 97. A longer name that is not in the table
  // gives SDLK_UNKNOWN, and is_key_down() then answers false unless scripted input holds that key.
  if (name.size() == 1) return int(static_cast<unsigned char>(name[0]));
  return int(SDLK_UNKNOWN);
}

// Only queues the event. It affects the scripted keys and the touches when the next pump() hands
// it out, not before.
void push(Event e) {
  st().pushed.push_back(std::move(e));
}

void push_quit() {
  // Relies on a default-constructed Event having the type quit.
  push(Event{});
}

// Drops waiting events and also the held state built from earlier ones, so a scripted key whose
// release has not come no longer reads as down. Open joysticks and the key-repeat setting stay.
void clear() {
  if (st().initialized) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  st().pushed.clear();
  st().touches.clear();
  st().scripted_keys.clear();
}

void set_key_repeat(bool on) {
  st().key_repeat = on;
}
bool has_key_repeat() {
  return st().key_repeat;
}

// SDL delivers text events only while text input is on, so pump() gives no textinput from the
// keyboard when this is off; key presses are not affected.
void set_text_input(bool on) {
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

bool is_key_down(std::string_view key) {
  if (st().scripted_keys.count(key)) return true;
  int code = sdl_keycode_from_name(key);
  if (code == SDLK_UNKNOWN) return false;
  int n = 0;
  const Uint8* state = SDL_GetKeyboardState(&n);
  // SDL's state array is indexed by physical key, so the keycode is first turned into a scancode
  // through the current layout. SDL refreshes the array as it gathers events, so a real key
  // changes here with pump().
  SDL_Scancode sc = SDL_GetScancodeFromKey(SDL_Keycode(code));
  return state && int(sc) < n && state[sc];
}

std::pair<double, double> get_mouse_position() {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  double s = window_scale();
  return {x * s, y * s};
}

bool is_mouse_down(int button) {
  Uint32 b = SDL_GetMouseState(nullptr, nullptr);
  return button >= 1 && button <= 32 && (b & SDL_BUTTON(button));
}

// The reverse of get_mouse_position(): pixels are divided back into window units and cut to whole
// numbers, so at a scale of 2 an x of 101 warps to 50 and reads back as 100. A scale of 0 or less
// counts as 1, which keeps the division valid.
void set_mouse_position(double x, double y) {
  double s = window_scale() > 0 ? window_scale() : 1;
  // The window under the mouse, else the game's own (a headless window never has the mouse).
  SDL_Window* w = SDL_GetMouseFocus();
  if (!w) w = SDL_GL_GetCurrentWindow();
  SDL_WarpMouseInWindow(w, int(x / s), int(y / s));
}

std::vector<JoystickPtr> get_joysticks() {
  std::vector<JoystickPtr> out;
  for (auto& [k, j] : st().joysticks) out.push_back(j);
  // The map is ordered by SDL's instance id; sorting by the framework's own id gives the order in
  // which the joysticks were opened.
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a->get_id() < b->get_id(); });
  return out;
}

bool add_gamepad_mapping(std::string_view line) {
  std::string l(line);
  while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
  // Blank lines and # comments give false without a log message, so false does not by itself mean
  // a bad mapping.
  if (l.empty() || l[0] == '#') return false;
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) init();
  // SDL answers 1 for a new mapping and 0 for one that replaces an older mapping, so only a
  // negative result is a failure.
  if (SDL_GameControllerAddMapping(l.c_str()) < 0) {
    log().warning("bad game-controller mapping: %s", SDL_GetError());
    return false;
  }
  return true;
}

// Returns how many lines SDL accepted. The last line needs no newline: nl then becomes the size of
// the text, and start moves past it and ends the loop. A line holding just a carriage return
// passes the test here, but add_gamepad_mapping() trims it to nothing and it is not counted.
int load_gamepad_mappings(std::string_view text) {
  int n = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(start, nl - start);
    if (!line.empty() && line[0] != '#' && add_gamepad_mapping(line)) ++n;
    start = nl + 1;
  }
  return n;
}

// In the switch, break leads on to the push_back and continue drops the event, so a case has to
// finish filling ev before it breaks. SDL's events come first in the result and the pushed ones
// after them, in the order they were pushed.
std::vector<Event> pump() {
  State& s = st();
  std::vector<Event> out;
  if (!s.initialized) init();
  SDL_Event e;
  double scale = window_scale();
  while (SDL_PollEvent(&e)) {
    Event ev;
    switch (e.type) {
      case SDL_QUIT:
        ev.type = EventType::quit;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.type == SDL_KEYDOWN && e.key.repeat && !s.key_repeat) continue;
        ev.type = e.type == SDL_KEYDOWN ? EventType::keypressed : EventType::keyreleased;
        // key follows the keyboard layout and scancode the physical position: on a French layout
        // the key where a US keyboard has Q gives key "a" and scancode "q".
        ev.key = key_name_from_sdl(e.key.keysym.sym);
        {
          const char* sc = SDL_GetScancodeName(e.key.keysym.scancode);
          ev.scancode = sc ? sc : "";
          std::transform(ev.scancode.begin(), ev.scancode.end(), ev.scancode.begin(),
                         [](unsigned char c) { return char(std::tolower(c)); });
        }
        ev.isrepeat = e.key.repeat != 0;
        break;
      case SDL_TEXTINPUT:
        ev.type = EventType::textinput;
        ev.text = e.text.text;
        break;
      case SDL_MOUSEMOTION:
        ev.type = EventType::mousemoved;
        ev.x = e.motion.x * scale;
        ev.y = e.motion.y * scale;
        ev.dx = e.motion.xrel * scale;
        ev.dy = e.motion.yrel * scale;
        ev.istouch = e.motion.which == SDL_TOUCH_MOUSEID;
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        ev.type =
            e.type == SDL_MOUSEBUTTONDOWN ? EventType::mousepressed : EventType::mousereleased;
        ev.x = e.button.x * scale;
        ev.y = e.button.y * scale;
        // SDL numbers middle 2 and right 3; the framework numbers right 2 and middle 3.
        int b = e.button.button;
        ev.button = b == SDL_BUTTON_RIGHT ? 2 : b == SDL_BUTTON_MIDDLE ? 3 : b;
        ev.istouch = e.button.which == SDL_TOUCH_MOUSEID;
        break;
      }
      case SDL_MOUSEWHEEL:
        ev.type = EventType::wheelmoved;
        ev.dx = e.wheel.x;
        ev.dy = e.wheel.y;
        // With natural scrolling SDL reports both directions reversed; negating them gives the
        // same sign for the same wheel movement under either setting.
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
          ev.dx = -ev.dx;
          ev.dy = -ev.dy;
        }
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        ev.type = e.type == SDL_FINGERDOWN ? EventType::touchpressed
                  : e.type == SDL_FINGERUP ? EventType::touchreleased
                                           : EventType::touchmoved;
        // SDL gives finger positions and movements as fractions of the window, so they are
        // multiplied by the drawable size and not by scale: 0.5 across a drawable 800 pixels wide
        // is x = 400.
        auto [dw, dh] = window::get_drawable_size();
        ev.id = int64_t(e.tfinger.fingerId);
        ev.x = e.tfinger.x * dw;
        ev.y = e.tfinger.y * dh;
        ev.dx = e.tfinger.dx * dw;
        ev.dy = e.tfinger.dy * dh;
        ev.pressure = e.tfinger.pressure;
        break;
      }
      case SDL_CONTROLLERAXISMOTION:
        ev.type = EventType::gamepadaxis;
        ev.joystick = joystick_by_instance(e.caxis.which);
        ev.control = axis_name(SDL_GameControllerAxis(e.caxis.axis));
        ev.value = axis_value(e.caxis.value);
        // A joystick that is not registered has no id to report, so its events are dropped; the
        // button cases below do the same.
        if (!ev.joystick) continue;
        ev.joystick_id = ev.joystick->get_id();
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        ev.type = e.type == SDL_CONTROLLERBUTTONDOWN ? EventType::gamepadpressed
                                                     : EventType::gamepadreleased;
        ev.joystick = joystick_by_instance(e.cbutton.which);
        ev.control = button_name(SDL_GameControllerButton(e.cbutton.button));
        if (!ev.joystick) continue;
        ev.joystick_id = ev.joystick->get_id();
        break;
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP:
        ev.type =
            e.type == SDL_JOYBUTTONDOWN ? EventType::joystickpressed : EventType::joystickreleased;
        ev.joystick = joystick_by_instance(e.jbutton.which);
        // SDL counts buttons from 0; adding 1 matches the numbering that is_down() takes.
        ev.button = e.jbutton.button + 1;
        if (!ev.joystick) continue;
        ev.joystick_id = ev.joystick->get_id();
        break;
      case SDL_JOYDEVICEADDED:
        ev.type = EventType::joystickadded;
        // For an added device, which is a device index; for a removed one it is the instance id.
        // Hence the open here and the map lookup in the next case.
        ev.joystick = open_joystick(e.jdevice.which);
        if (!ev.joystick) continue;
        ev.joystick_id = ev.joystick->get_id();
        break;
      case SDL_JOYDEVICEREMOVED: {
        ev.type = EventType::joystickremoved;
        // The pointer is taken before the erase, so the event keeps the Joystick alive for its
        // handler even if nobody else holds it. By then it is already disconnected, and its id is
        // still valid.
        ev.joystick = joystick_by_instance(e.jdevice.which);
        if (!ev.joystick) continue;
        ev.joystick_id = ev.joystick->get_id();
        JoystickAccess::disconnect(*ev.joystick);
        s.joysticks.erase(e.jdevice.which);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          // The graphics side is told at once, before the event is handed out, so a resize handler
          // runs with the new size already in place. The size comes from the drawable because the
          // event itself carries window units.
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            auto [dw, dh] = window::get_drawable_size();
            graphics::detail::on_drawable_resized(dw, dh);
            ev.type = EventType::resize;
            ev.w = dw;
            ev.h = dh;
            break;
          }
          case SDL_WINDOWEVENT_FOCUS_GAINED:
          case SDL_WINDOWEVENT_FOCUS_LOST:
            ev.type = EventType::focus;
            ev.focus = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            break;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_HIDDEN:
            ev.type = EventType::visible;
            // A visible event has no field of its own: focus carries true for shown and false for
            // hidden.
            ev.focus = e.window.event == SDL_WINDOWEVENT_SHOWN;
            break;
          case SDL_WINDOWEVENT_CLOSE:
            ev.type = EventType::quit;
            break;
          default:
            // This continue belongs to the while loop, not to the inner switch, so other window
            // events are dropped instead of being pushed half filled.
            continue;
        }
        break;
      default:
        continue;
    }
    out.push_back(std::move(ev));
  }
  while (!s.pushed.empty()) {
    const Event& e = s.pushed.front();
    // The key has to be recorded before the event is moved from below. A press and its release
    // pushed before the same pump() cancel out, so is_key_down() does not see that key held
    // afterwards.
    if (e.type == EventType::keypressed) s.scripted_keys.insert(e.key);
    if (e.type == EventType::keyreleased) s.scripted_keys.erase(e.key);
    out.push_back(std::move(s.pushed.front()));
    s.pushed.pop_front();
  }
  // Runs over the finished list so that real and pushed touches are tracked alike. get_touches()
  // therefore shows the state after the last event of the batch, even while the caller is still
  // handling the first.
  for (const Event& ev : out) track_touch(s.touches, ev);
  return out;
}

std::vector<Touch> get_touches() {
  return st().touches;
}

}  // namespace event

}  // namespace platform
