// This game's own entity scripts (vh2/<family>/scripts_*.cpp): the special enemies, the
// advanced towers' units, the heroes, the bosses and the set pieces. Each file lists its hooks
// under the shared script names ("scripts.enemy_munra.update") in one function below, and
// register_all runs them (the game module's register_scripts), so templates bind the family's
// scripts and the game's alike by name. They queue entities and damage through script_utils
// (queue_insert, queue_remove, queue_damage, fts) like the family's scripts, never through copies
// of their own.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "all/components/kind.h"
#include "all/entity_db.h"

namespace zcore {
class Logger;
}

namespace game_scripts {

// Registers every script of the game, family by family (again at every template load: a name
// registered again with the same function changes nothing).
void register_all();

// Enemies (vh2/enemies/).
void register_enemy_effects();
void register_enemies_desert();
void register_enemies_jungle();
void register_enemies_sea();
void register_enemies_halloween();
void register_enemies_underground();
void register_volcano_cannibal();
// Bosses and their set pieces (vh2/bosses/).
void register_efreeti();
void register_gorilla();
void register_saurian_king();
void register_umbra();
// Heroes and mercenaries (vh2/heroes/).
void register_heroes_alric();
void register_heroes_mirage();
void register_heroes_giant();
void register_heroes_priest();
void register_heroes_wizard();
void register_heroes_dragon();
void register_heroes_pirate();
void register_heroes_voodoo_witch();
void register_heroes_stage();
void register_heroes_beastmaster();
void register_heroes_alien();
void register_heroes_monk();
void register_heroes_van_helsing();
void register_heroes_minotaur();
void register_heroes_monkey_god();
void register_heroes_dracolich();
void register_heroes_crab();
void register_mercenaries();
// Towers (vh2/towers/).
void register_towers_advanced();
void register_towers_mage();
void register_towers_artillery();
// Scenery (vh2/scenery/).
void register_prop_effects();
void register_scenery();
void register_pirates();
void register_tusken();
void register_sand_worm();
// The sea stages' set pieces.
void register_whale();
void register_gunboat();
void register_moon();
void register_elvira();
void register_points_spawner();
void register_dracula();
// The underground and sea stages' set pieces and stage towers.
void register_black_dragon();
void register_stage_towers();
void register_leviathan();
void register_frankenstein();
void register_stargate();
void register_xerxes();
void register_alien_mother();

// The logger of the game's scripts ("game_scripts").
zcore::Logger& logger();

// Queues the sounds of one of the entity's own sound events (`sound_events.more[key]`), after a
// delay when given; nothing when it names none.
void queue_sound_event(const Entity* e, const std::string& key,
                       std::optional<double> delay = std::nullopt);

// Registers a component the game's scripts own, at every template load: the kind once (a
// repeat is no change), and its defaults in `db`, which loaded its components before the game's
// templates made the kind.
template <refl::Reflected T>
void own_component(EntityDb& db, std::string_view name, ComponentOptions options = {}) {
  register_component<T>(name, options);
  if (!db.components.count(name)) db.register_c(name);
}

}  // namespace game_scripts
