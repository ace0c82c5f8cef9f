// The effects that enemies of every region cast: the tower curse, the storm with its auras,
// modifiers and clouds, the lightning ray, the mummy heal, the net and the desert arrow. The
// damage sprint aura and the death explosion are the underground enemies' templates; their
// scripts are beside the storm's (vh2/enemies/scripts_enemy_effects.cpp).
#include "all/components/bullet_options.h"
#include "all/templates_parts.h"
#include "vh2/enemies/scripts_enemy_effects.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::File;
using templates::INSERT;
using templates::key;
using templates::prop;
using templates::REMOVE;
using templates::sprite;
using templates::still;
using templates::UPDATE;

// The bobbing of a cloud: 3 px up and down over 2 s, for ever.
void bob(File& f, const EntityPtr& cloud, int prop_index) {
  while (static_cast<int>(cloud->tween->props.size()) < prop_index) f.add_prop(cloud);
  TweenProp& p = prop(cloud, prop_index);
  p.name = "offset";
  p.loop = true;
  p.keys = {key(0, v(0, 3)), key(1, v(0, -3)), key(2, v(0, 3))};
}

// A cloud picture high over the field; the storm adds the fade keys when it makes one.
EntityPtr cloud(File& f, std::string_view name, const char* image) {
  auto c = f.t(name, "decal_tween");
  still(c, image).z = Z_OBJECTS_SKY;
  prop(c, 1).name = "alpha";
  return c;
}

// A modifier that scales both heal bounds or both damage bounds by an endless key.
std::vector<EndlessFactor> endless_pair(const char* key, const char* component, const char* lo,
                                        const char* hi) {
  const std::string c(component);
  return {EndlessFactor{key, c + "." + lo, true}, EndlessFactor{key, c + "." + hi, true}};
}

}  // namespace

void register_enemy_effects(File& f) {
  vh2_scripts::register_effect_components(f.E);

  // ---- tower curse ----------------------------------------------------------------------------
  // Blocks the tower it is put on for 7 s: "start" once, "loop" until then, "end" once.
  auto curse = f.t("mod_blacksurge", "modifier", {"render"});
  curse->modifier->duration = 7;
  curse->main_script->update = ScriptUpdateFn::named("scripts.mod_tower_block.update");
  {
    Sprite& s = sprite(curse);
    s.prefix = "blacksurge_curse";
    s.name = "start";
    s.anchor.y = 0.24;
    s.draw_order = 10;
  }

  // ---- storm ----------------------------------------------------------------------------------
  auto storm = f.t("bluegale_clouds_aura", "aura", {"storm_clouds"});
  storm->aura->duration = 10;
  storm->sound_events->insert = {"SMBluegaleStormSummon"};
  templates::bind(*storm->main_script, "scripts.bluegale_clouds", INSERT | UPDATE);

  // Under every cloud: enemies heal, soldiers and heroes take true damage, once a second each.
  struct CloudAura {
    const char* name;
    const char* mod;
    uint32_t spares;
  };
  for (const CloudAura& c : {CloudAura{"bluegale_heal_aura", "mod_bluegale_heal", F_FRIEND},
                             CloudAura{"bluegale_damage_aura", "mod_bluegale_damage", F_ENEMY}}) {
    auto a = f.t(c.name, "aura");
    a->aura->mod = c.mod;
    a->aura->vis_bans = c.spares;
    a->aura->vis_flags = F_MOD;
    a->aura->radius = 50;
    a->aura->cycle_time = 1;
    a->aura->duration = 10;
    templates::bind(*a->main_script, "scripts.aura_apply_mod", INSERT | UPDATE);
  }
  // One application per cycle: each lives 0.9 s, so the next cycle's finds it gone, and two
  // clouds over one unit restart one modifier instead of adding a second.
  auto heal = f.t("mod_bluegale_heal", "modifier", {"hps"});
  heal->modifier->duration = 0.9;
  heal->hps->heal_min = 15;
  heal->hps->heal_max = 15;
  heal->hps->heal_every = 1;
  templates::bind(*heal->main_script, "scripts.mod_hps", INSERT | UPDATE);

  auto hurt = f.t("mod_bluegale_damage", "modifier", {"dps"});
  hurt->modifier->duration = 0.9;
  hurt->dps->damage_min = 15;
  hurt->dps->damage_max = 15;
  hurt->dps->damage_every = 1;
  hurt->dps->damage_type = DAMAGE_TRUE;
  templates::bind(*hurt->main_script, "scripts.mod_dps", INSERT | UPDATE);

  // A tap inside a dark cloud selects the cloud (it ranks above everything else) and opens
  // nothing, so the tower beneath cannot be picked while the cloud is there.
  auto dark = cloud(f, "decal_bluegale_cloud_dark", "Bluegale_stormCloud_0002");
  f.add(dark, {"ui"});
  dark->ui->click_rect = r(-58, -31, 116, 62);
  dark->ui->z = 999;
  bob(f, dark, 2);

  auto bright = cloud(f, "decal_bluegale_cloud_bright", "Bluegale_stormCloud_0001");
  prop(bright, 1).loop = true;
  bob(f, bright, 2);
  f.add_prop(bright);
  prop(bright, 3).name = "hidden";

  cloud(f, "decal_bluegale_cloud_shadow", "atomicBomb_shadow");

  // ---- lightning ray --------------------------------------------------------------------------
  // Drawn from its left middle towards the target; drops a target whose hit point moves more
  // than 50 px on either axis from where it aimed.
  auto ray = f.t("ray_bluegale", "bullet", {"bullet_options"});
  ray->main_script->update = ScriptUpdateFn::named("scripts.ray_enemy.update");
  {
    Sprite& s = sprite(ray);
    s.prefix.reset();
    s.name = "ray_bluegale";
    s.loop = false;
    s.anchor = v(0, 0.5);
  }
  ray->bullet->damage_type = DAMAGE_TRUE;
  ray->bullet->damage_min = 25;
  ray->bullet->damage_max = 45;
  ray->bullet->max_track_distance = 50;
  // The picture is 120 px wide, stretched to the target; the blow lands on its fifth frame.
  BulletOptions& ray_options = *ray->get<BulletOptions>();
  ray_options.image_width = 120;
  ray_options.hit_time = fts(5);
  ray->sound_events->insert = {"SaurianSavantAttack"};

  // ---- mummy heal -----------------------------------------------------------------------------
  // 100 hit points once, at its start (the next heal would come after 9e99 s).
  auto munra_heal = f.t("mod_munra_heal", "modifier", {"hps", "render", "endless"});
  munra_heal->modifier->duration = fts(24);
  munra_heal->hps->heal_min = 100;
  munra_heal->hps->heal_max = 100;
  munra_heal->hps->heal_every = 9e+99;
  {
    Sprite& s = sprite(munra_heal);
    s.prefix = "healing";
    s.size_names = std::vector<std::string>{"small", "medium", "large"};
    s.name = "small";
    s.loop = false;
  }
  munra_heal->endless->factor_map =
      endless_pair("enemy_munra.healPoints", "hps", "heal_min", "heal_max");
  templates::bind(*munra_heal->main_script, "scripts.mod_hps", INSERT | UPDATE);

  // ---- net ------------------------------------------------------------------------------------
  // Holds its target 6 s, a hero 1 s; "start" once, "loop" while it holds, "end" once, drawn
  // and anchored by the target's size and placed by its template.
  auto net = f.t("mod_greenfin_net", "modifier", {"render"});
  net->modifier->duration = 6;
  net->modifier->duration_heroes = 1;
  net->modifier->animation_phases = true;
  {
    auto point = [](double x, double y) { return zcore::Value::map({{"x", x}, {"y", y}}); };
    zcore::Value offsets = zcore::Value::table();
    offsets.set("default", point(0, 26));
    struct Offset {
      std::vector<const char*> names;
      double x, y;
    };
    for (const Offset& o :
         {Offset{{"hero_alien", "hero_beastmaster", "hero_voodoo_witch"}, 0, 32},
          Offset{{"hero_alric", "hero_mirage"}, 0, 31}, Offset{{"hero_crab"}, 0, 46},
          Offset{{"hero_giant"}, -2, 50}, Offset{{"hero_minotaur"}, 6, 46},
          Offset{{"hero_monkey_god"}, 2, 37}, Offset{{"hero_pirate"}, 0, 30},
          Offset{{"hero_priest", "hero_wizard"}, 0, 29}, Offset{{"hero_van_helsing"}, 0, 36},
          Offset{{"soldier_death_rider"}, 0, 38}, Offset{{"soldier_pirate_anchor"}, 0, 34},
          Offset{{"soldier_frankenstein"}, 0, 41}}) {
      for (const char* name : o.names) offsets.set(name, point(o.x, o.y));
    }
    net->modifier->custom_offsets = offsets;
  }
  {
    Sprite& s = sprite(net);
    s.prefix = "greenfin_net";
    s.size_names = std::vector<std::string>{"small", "big", "big"};
    s.name = "start";
    s.anchor = v(0.5, 1);
    s.size_anchors = std::vector<Point>{v(0.5, 1), v(0.5, 0.8409), v(0.5, 0.8409)};
  }
  templates::bind(*net->main_script, "scripts.mod_stun", INSERT | UPDATE | REMOVE);

  // ---- desert arrow ---------------------------------------------------------------------------
  // Aimed where the target stands, neither leading it nor missing by chance; no pop.
  auto arrow = f.t("arrow_desert_archer", "arrow", {"endless"});
  arrow->bullet->damage_min = 20;
  arrow->bullet->damage_max = 30;
  arrow->bullet->predict_target_pos = false;
  arrow->bullet->prediction_error = false;
  arrow->bullet->pop.reset();
  arrow->bullet->pop_chance.reset();
  arrow->bullet->pop_conds.reset();
  arrow->endless->factor_map =
      endless_pair("enemy_desert_archer.rangedDamage", "bullet", "damage_min", "damage_max");
}

}  // namespace vh2_templates
