// The framework configuration: what the framework starts before the shell runs.
#pragma once

namespace conf {

struct Config {
  // The physics module of the framework is not used by the game.
  bool physics = false;
  // No console window is attached to the game's process (a desktop-only notion).
  bool console = false;
  // Subsystems the framework starts.
  bool joystick = true;
  bool audio = true;
};

// The configuration callback, run before the shell's module start.
Config configure();

}  // namespace conf
