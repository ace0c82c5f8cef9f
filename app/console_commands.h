// The developer console's commands (-repl): small inspections and actions between frames.
#pragma once

namespace console_commands {

// Registers every command with platform::console. Safe to call more than once.
void register_all();

}  // namespace console_commands
