// The one place that registers every screen module the director can fetch by name, and the
// director factory the frame loop uses.
//
// Screens register here as their modules arrive. Until a module named by the screen table
// exists, the director logs it and shows the "placeholder" screen in its place, so the game
// always shows something and the headless tools keep working. The comic player is not built
// yet: a comic without pages stands in for it, so the battle behind a stage's comic still
// follows.
#pragma once

#include <memory>
#include <string_view>

#include "all/shell.h"

namespace director {
class Director;
}

namespace screen_registry {

// Registers every screen module (again: a test may have changed the registry).
void register_all();
// Whether a registered screen only stands in for a module not built yet (the comic player).
bool stands_in(std::string_view name);

// Connects the director to the game's storage, achievements, challenges and battle set-up.
void configure(director::Director& d, const zcore::Value& params);

// The frame loop's handler: registers the screens and makes the director.
std::shared_ptr<shell::Handler> create_director(const zcore::Value& params);

}  // namespace screen_registry
