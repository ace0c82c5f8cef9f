#include "vh2/game_scripts.h"

#include "lib/zcore/log.h"

namespace game_scripts {

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("game_scripts");
  return l;
}

}  // namespace game_scripts
