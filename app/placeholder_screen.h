// The screen the shell shows until the director exists: the game's title and version inside
// the interface's reference area (letterboxed as every screen is), its safe frame, a spinner
// that shows the frames going by, and the last input received. It goes through the same
// handler interface as the director, frame limit included.
#pragma once

#include <memory>
#include <string>

#include "all/shell.h"

namespace placeholder_screen {

std::shared_ptr<shell::Handler> create(const zcore::Value& params);

}  // namespace placeholder_screen
