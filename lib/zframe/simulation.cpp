/*
 * Gives the simulation one shared logger, looked up on first use.
 */
#include "lib/zframe/simulation.h"

namespace zframe {

zcore::Logger& simulation_log() {
  static zcore::Logger& log = zcore::log::root().child("simulation");
  return log;
}

}  // namespace zframe
