// The game's own templates: every enemy, tower, hero and prop of this game, registered after the
// family's generic templates (all/templates*.cpp) and before the power aliases, which name what
// these leave. Each content family keeps its entries in a file of its own
// (vh2/templates_<family>.cpp) written through the generic files' writers (templates::File).
#pragma once

#include <string>

class EntityDb;

namespace templates {
struct File;
}

namespace vh2_templates {

// Registers every family below into `E`, in order.
void register_all(EntityDb& E);

// The families, each in its own file, in the order `register_all` runs them.
void register_enemy_effects(templates::File& f);   // effects that enemies of every region cast
void register_enemies_desert(templates::File& f);  // the desert region's enemies
void register_enemies_jungle(templates::File& f);  // the jungle region's enemies
void register_enemies_sea(templates::File& f);     // the sea region's enemies
void register_enemies_halloween(templates::File& f);    // the halloween region's enemies
void register_enemies_underground(templates::File& f);  // the underground region's enemies
void register_bosses(templates::File& f);          // the story bosses and their companions
void register_towers(templates::File& f);          // build spots, the basic lines, reinforcements
void register_towers_advanced(templates::File& f); // the archer and barracks lines' advanced towers
void register_towers_mage(templates::File& f);     // the mage line's advanced towers
void register_towers_artillery(templates::File& f); // the engineer line's advanced towers, neptune
void register_heroes(templates::File& f);          // the heroes, their summons, bullets, effects
// The bought and later heroes, each in a file of its own, run by register_heroes.
void register_hero_beastmaster(templates::File& f);
void register_hero_alien(templates::File& f);
void register_hero_monk(templates::File& f);
void register_hero_van_helsing(templates::File& f);
void register_hero_voodoo_witch(templates::File& f);
void register_hero_dragon(templates::File& f);
void register_hero_minotaur(templates::File& f);
void register_hero_monkey_god(templates::File& f);
void register_hero_dracolich(templates::File& f);
void register_hero_crab(templates::File& f);
void register_scenery(templates::File& f);         // decorations, clickable animals, small props
void register_stage_towers(templates::File& f);
void register_pirates(templates::File& f);         // the pirate stage's cannons and camp    // towers stages place ready-made, the camps
void register_moon(templates::File& f);             // the halloween stages' moon, its aura and lit scenery
void register_dracula(templates::File& f);          // dracula's grip and angry aura
void register_mercenaries(templates::File& f);     // the camps' soldiers, the pirate hero's effects
void register_black_dragon(templates::File& f);    // the underground stage's dragon and its gold
void register_leviathan(templates::File& f);       // the sea's last boss and its tentacles
void register_frankenstein(templates::File& f);    // the mad doctor's tower, its ray and creature
void register_endless_props(templates::File& f);   // the endless stages' stargate, miners, braziers, flames
void register_xerxes(templates::File& f);          // the first endless stage's boss, powers, mini-boss
void register_alien_mother(templates::File& f);    // the second endless stage's boss, powers, mini-boss

// The name of tower portrait `n` in the portraits catalogue of this build's screen size.
std::string tower_portrait(int n);

}  // namespace vh2_templates
