// Dracula's grip on a blocker and the aura he burns with once angry (their scripts in
// vh2/bosses/scripts_dracula.cpp).
#include "all/templates_parts.h"
#include "vh2/bosses/scripts_dracula.h"
#include "vh2/templates.h"

namespace vh2_templates {

using templates::animation;
using templates::File;

void register_dracula(File& f) {
  vh2_scripts::register_dracula_components(f.E);

  // Holds the blocker 50 frames, healing the boss every 2, then 150.
  auto grip = f.t("mod_dracula_lifesteal", "modifier", {"dracula_lifesteal"});
  grip->modifier->duration = 50.0 / FPS;
  DraculaLifesteal& s = *grip->get<DraculaLifesteal>();
  s.cycle_time = 2.0 / FPS;
  s.heal_hp = 25;
  s.damage = 150;
  grip->sound_events->insert = {"HWBossVampireLifesteal"};
  grip->main_script->update = ScriptUpdateFn::named("scripts.mod_dracula_lifesteal.update");

  auto aura = f.t("dracula_damage_aura", "aura", {"render", "dracula_aura"});
  aura->aura->cycle_time = 2.0 / FPS;
  aura->aura->duration = -1;
  aura->aura->radius = 128;
  aura->aura->vis_flags = F_MOD;
  aura->aura->vis_bans = F_ENEMY | F_BOSS;
  aura->aura->damage_type = DAMAGE_TRUE;
  DraculaAura& d = *aura->get<DraculaAura>();
  d.dps_min = 3 * FPS;
  d.dps_max = 18 * FPS;
  d.hero_damage_factor = 5.0 / 9;
  d.dist_factor_min_radius = 38.4;
  animation(aura, "dracula_damage_aura").z = Z_DECALS;
  aura->main_script->update = ScriptUpdateFn::named("scripts.dracula_damage_aura.update");
}

}  // namespace vh2_templates
