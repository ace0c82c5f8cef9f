/*
 * Registers the game's entity scripts in one pass and gives those scripts a common logger and a
 * helper for an entity's own sounds. Templates bind scripts by name, so a family left out of the
 * pass has no functions behind its names. The logger and the sound helper do not depend on that
 * pass.
 */
#include "vh2/game_scripts.h"

#include "all/components/all.h"
#include "all/sound_db.h"
#include "lib/zcore/log.h"

namespace game_scripts {

void register_all() {
  register_enemy_effects();
  register_enemies_desert();
  register_enemies_jungle();
  register_enemies_sea();
  register_enemies_halloween();
  register_enemies_underground();
  register_volcano_cannibal();
  register_efreeti();
  register_gorilla();
  register_saurian_king();
  register_umbra();
  register_heroes_alric();
  register_heroes_mirage();
  register_heroes_giant();
  register_heroes_priest();
  register_heroes_wizard();
  register_heroes_dragon();
  register_heroes_pirate();
  register_heroes_voodoo_witch();
  register_heroes_stage();
  register_heroes_beastmaster();
  register_heroes_alien();
  register_heroes_monk();
  register_heroes_van_helsing();
  register_heroes_minotaur();
  register_heroes_monkey_god();
  register_heroes_dracolich();
  register_heroes_crab();
  register_mercenaries();
  register_towers_advanced();
  register_towers_mage();
  register_towers_artillery();
  register_prop_effects();
  register_scenery();
  register_pirates();
  register_tusken();
  register_sand_worm();
  register_whale();
  register_gunboat();
  register_moon();
  register_elvira();
  register_points_spawner();
  register_dracula();
  register_black_dragon();
  register_stage_towers();
  register_leviathan();
  register_frankenstein();
  register_stargate();
  register_xerxes();
  register_alien_mother();
}

zcore::Logger& logger() {
  // The static reference looks the child logger up once, at the first call; later calls reuse it.
  static zcore::Logger& l = zcore::log::root().child("game_scripts");
  return l;
}

// A null entity, one without sound events and an unknown key all end quietly, so scripts can call
// this without checking first.
void queue_sound_event(const Entity* e, const std::string& key, std::optional<double> delay) {
  if (!e || !e->sound_events) return;
  auto it = e->sound_events->more.find(key);
  if (it == e->sound_events->more.end()) return;
  sound::SoundOptions options;
  options.delay = delay;
  // The ids share one delay, so a list of three with a delay of 0.5 queues all three for the same
  // moment, not one after another.
  for (const std::string& id : it->second) sound_db.queue(id, options);
}

}  // namespace game_scripts
