// Input events as the pump makes them, for tests that drive a layer's on_input.
#pragma once

#include <fmt/printf.h>

#include <cstdint>
#include <string>

#include "platform/event.h"

namespace input_events {

// The other builders start from this one, so a field they do not set keeps the default that
// platform::Event gives it.
inline platform::Event of(platform::EventType type) {
  platform::Event e;
  e.type = type;
  return e;
}

// The type comes last with a press as its default, so other key events can be made from the same
// fields.
inline platform::Event key(const std::string& name, bool isrepeat = false,
                           platform::EventType type = platform::EventType::keypressed) {
  platform::Event e = of(type);
  e.key = name;
  e.isrepeat = isrepeat;
  return e;
}

inline platform::Event mouse(double x, double y, int button = 1, bool istouch = false,
                             platform::EventType type = platform::EventType::mousepressed) {
  platform::Event e = of(type);
  e.x = x;
  e.y = y;
  e.button = button;
  e.istouch = istouch;
  return e;
}

// The id tells fingers apart; events of one touch need the same id.
inline platform::Event touch(int64_t id, double x, double y, double pressure = 1,
                             platform::EventType type = platform::EventType::touchpressed) {
  platform::Event e = of(type);
  e.id = id;
  e.x = x;
  e.y = y;
  e.pressure = pressure;
  return e;
}

// Only the control's name is filled in; a test that needs an analogue value sets it on the
// returned event.
inline platform::Event gamepad(int joystick_id, const std::string& control,
                               platform::EventType type = platform::EventType::gamepadpressed) {
  platform::Event e = of(type);
  e.joystick_id = joystick_id;
  e.control = control;
  return e;
}

// There is no default type here, so the caller has to choose one.
inline platform::Event joystick(int joystick_id, platform::EventType type) {
  platform::Event e = of(type);
  e.joystick_id = joystick_id;
  return e;
}

inline platform::Event focus(bool on) {
  platform::Event e = of(platform::EventType::focus);
  e.focus = on;
  return e;
}

inline platform::Event resize(int w, int h) {
  platform::Event e = of(platform::EventType::resize);
  e.w = w;
  e.h = h;
  return e;
}

// Every field of an event in one line, so a test sees any change on the way.
inline std::string fields(const platform::Event& e) {
  // Flags add a word only when set, while numbers are printed even when zero: resize(480, 320)
  // gives "size 480x320". Arguments must stay in the order of the format's fields, or tests
  // comparing these lines would see values under the wrong label.
  return fmt::sprintf(
      "%s key=%s/%s%s text=%s at %g,%g d %g,%g button=%d%s id=%d p=%g joy=%d %s=%g size %dx%d "
      "focus=%d",
      platform::event_type_name(e.type), e.key, e.scancode, e.isrepeat ? " repeat" : "", e.text,
      e.x, e.y, e.dx, e.dy, e.button, e.istouch ? " touch" : "", e.id, e.pressure, e.joystick_id,
      e.control, e.value, e.w, e.h, int(e.focus));
}

}  // namespace input_events
