// The framework's event pump and input devices (SDL2).
//
// pump() drains SDL's queue into the framework's events, in the terms the game's callbacks
// take: key names ("escape", "a", "f1", "return", "space", "lshift" ...), mouse buttons
// numbered from 1 (1 left, 2 right, 3 middle) with a flag for mouse events synthesised from a
// touch, touches with their id and pressure in window pixels, gamepad buttons and axes by their
// standard names ("a", "back", "dpup", "leftx", "triggerleft" ...). Events pushed with push()
// (scripted input of the headless driver and tests) come out of the next pump in order, after
// what SDL had queued.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A joystick or gamepad that is plugged in. Handles stay valid after it is removed (then
// is_connected() is false and every reading is 0).
class Joystick {
 public:
  ~Joystick();
  Joystick(const Joystick&) = delete;
  Joystick& operator=(const Joystick&) = delete;

  int get_id() const { return id_; }  // stable while connected, 1-based
  std::string get_name() const { return name_; }
  std::string get_guid() const { return guid_; }
  bool is_connected() const { return connected_; }
  bool is_gamepad() const;
  // Gamepad readings by standard name; axes are -1..1 (triggers 0..1).
  double get_gamepad_axis(std::string_view axis) const;
  bool is_gamepad_down(std::string_view button) const;
  // Raw joystick readings, 1-based indices.
  int get_axis_count() const;
  int get_button_count() const;
  double get_axis(int i) const;
  bool is_down(int button) const;
  // Rumble: strengths 0..1; 0, 0 stops it. False where the device cannot vibrate.
  bool set_vibration(double left, double right, double seconds = -1);

  // Implementation detail.
  struct Impl;
  explicit Joystick(std::unique_ptr<Impl> impl);
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
  int id_ = 0;
  std::string name_, guid_;
  bool connected_ = true;
  friend struct JoystickAccess;
};
using JoystickPtr = std::shared_ptr<Joystick>;

enum class EventType {
  quit,
  keypressed,
  keyreleased,
  textinput,
  mousepressed,
  mousereleased,
  mousemoved,
  wheelmoved,
  touchpressed,
  touchreleased,
  touchmoved,
  gamepadaxis,
  gamepadpressed,
  gamepadreleased,
  joystickpressed,
  joystickreleased,
  joystickadded,
  joystickremoved,
  resize,
  focus,
  visible,
};
const char* event_type_name(EventType t);

// One event as the pump gives it; the game's layers pass it down unchanged. Only the fields of
// its kind are filled.
struct Event {
  EventType type = EventType::quit;
  // keys
  std::string key;       // key name (keypressed, keyreleased)
  std::string scancode;  // physical key name
  bool isrepeat = false;
  // text
  std::string text;
  // mouse, touch
  double x = 0, y = 0, dx = 0, dy = 0;
  int button = 0;  // mouse button from 1; joystick button from 1
  bool istouch = false;
  int64_t id = 0;  // touch id
  double pressure = 0;
  // gamepad, joystick
  JoystickPtr joystick;
  int joystick_id = 0;  // the joystick's id (Joystick::get_id), so scripted input can name one
  std::string control;  // gamepad button or axis name
  double value = 0;     // axis value
  // window
  int w = 0, h = 0;
  bool focus = false;
};

namespace event {

// Starts SDL's event, joystick and game-controller parts. Safe to call more than once.
bool init();
// Drains every pending event.
std::vector<Event> pump();
// Queues an event for the next pump (scripted input).
void push(Event e);
void push_quit();
// Drops everything queued (SDL's queue and pushed events).
void clear();

// Key repeat: when off, repeated key presses are dropped.
void set_key_repeat(bool on);
bool has_key_repeat();
// Text input events (on-screen keyboard on phones).
void set_text_input(bool on);
// Whether a key is held: by SDL's keyboard state, or pressed by scripted input (a pushed
// press, until its pushed release is handed out).
bool is_key_down(std::string_view key);
// Mouse position in window pixels and buttons (from 1).
std::pair<double, double> get_mouse_position();
bool is_mouse_down(int button);
// Places the pointer in the focused window (window pixels); ends hover effects under it.
void set_mouse_position(double x, double y);

// A finger on the screen, in window pixels.
struct Touch {
  int64_t id = 0;
  double x = 0, y = 0;
  double pressure = 0;
};
// The fingers on the screen now, the earliest pressed first, as the events pumped so far tell
// (scripted touches too).
std::vector<Touch> get_touches();

std::vector<JoystickPtr> get_joysticks();
// Adds game-controller mappings in the standard mapping format (one per line, "guid,name,
// mappings..."). Gives how many were taken; malformed lines are logged and skipped.
int load_gamepad_mappings(std::string_view text);
bool add_gamepad_mapping(std::string_view line);

// Translations used by the pump (visible for tests).
std::string key_name_from_sdl(int sdl_keycode);
int sdl_keycode_from_name(std::string_view name);

}  // namespace event

}  // namespace platform
