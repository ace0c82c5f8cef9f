#include "vh2/templates.h"

#include "all/templates_parts.h"

namespace vh2_templates {

void register_all(EntityDb& E) {
  templates::File f{E, Ady{}};
  // Families come in the order their bases need: enemies and towers before the heroes and
  // props that copy from them.
  register_enemy_effects(f);
  register_enemies_desert(f);
  register_enemies_jungle(f);
  register_enemies_sea(f);
  register_enemies_halloween(f);
  register_enemies_underground(f);
  register_bosses(f);
  register_towers(f);
  register_towers_advanced(f);
  register_towers_mage(f);
  register_towers_artillery(f);
  register_heroes(f);
  register_scenery(f);
  register_stage_towers(f);
  register_pirates(f);
  register_moon(f);
  register_dracula(f);
  register_mercenaries(f);
  register_black_dragon(f);
  register_leviathan(f);
  register_frankenstein(f);
  register_endless_props(f);
  register_xerxes(f);
  register_alien_mother(f);
}

}  // namespace vh2_templates
