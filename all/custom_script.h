// Custom scripts: named scripts compiled into the game that the option -custom_script starts at
// the end of start-up (never code loaded from a file).
//
// A script's operations are called when the script overrides them: init once after it is made,
// update(dt) after the handler's update every frame, on_input with every event before the
// handler receives it (an event the script used goes no further), and after_draw once per drawn
// frame, after the frame was drawn and before it is shown (screenshots). Before each frame is
// drawn, frame_unseen says whether its picture is read by nobody (no screenshot of it): such a
// frame is drawn without its pixels (platform::window::set_picture_unseen).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event.h"

namespace custom_script {

class Script {
 public:
  Script();
  virtual ~Script();
  virtual void init() {}
  virtual void update(double dt) {}
  virtual bool on_input(const platform::Event& e) { return false; }
  virtual void after_draw() {}
  virtual bool frame_unseen() { return false; }
  // Development builds: the battle screen's debug set-up calls it at every battle start and
  // restart (frame time), after the debug state is reset.
  virtual void game_init() {}
};

// The script made last that is still alive (the one start-up loaded), or nullptr.
Script* loaded();

using Factory = std::function<std::unique_ptr<Script>()>;

// Registers a script under a name (a later registration replaces an earlier one).
void register_script(const std::string& name, Factory factory);
// A new instance of the named script, or nullptr.
std::unique_ptr<Script> create(const std::string& name);
std::vector<std::string> names();

}  // namespace custom_script
