#include "vh2/game_scripts.h"

#include "lib/zcore/log.h"

namespace game_scripts {

void register_all() {
  register_enemy_effects();
  register_enemies_desert();
  register_enemies_jungle();
  register_volcano_cannibal();
  register_gorilla();
  register_heroes_alric();
  register_heroes_mirage();
  register_heroes_stage();
  register_mercenaries();
  register_towers_advanced();
  register_towers_mage();
  register_towers_artillery();
  register_prop_effects();
  register_scenery();
  register_pirates();
  register_tusken();
}

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("game_scripts");
  return l;
}

}  // namespace game_scripts
