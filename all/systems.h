// The battle systems by name, and the orders the simulation runs them in.
//
// Each system lives in its own module (all/systems_*.h) and gives a System record; `table`
// lists them all. Adding a system: write its module and add it to `table` in systems.cpp.
#pragma once

#include <string>
#include <vector>

#include "all/store.h"
#include "lib/zcore/log.h"

namespace systems {

// The battle's order (game.simulation_systems).
extern const std::vector<std::string> BATTLE_ORDER;
// The level editor's order.
extern const std::vector<std::string> EDITOR_ORDER;

// Every system of the game, by name.
SystemTable table();

}  // namespace systems

// The logger of the battle systems, "systems".
zcore::Logger& systems_log();
