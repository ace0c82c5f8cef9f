// The enemies of the sea region: fish-men that walk on land and swim in water (the greenfin and
// the deviltide with their nets, the harpoon-throwing redspine, the shelled bloodshell, the
// storm-casting bluegale, the cursing and hiding blacksurge), the shark that carries a
// deviltide ashore, and the redspine's harpoon. The storm, the ray, the net, the curse and the
// wake are the effects every region's enemies share (templates_enemy_effects.cpp,
// all/templates_effects.cpp). Values are those of the phone build; hit points are scaled by the
// difficulty patch.
#include "all/templates_parts.h"
#include "vh2/enemies/scripts_enemies_sea.h"
#include "vh2/enemies/templates_enemy_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::File;
using templates::still;

using namespace enemy_parts;

// The bans a swimmer adds in water: nobody blocks it and nothing raises it there.
constexpr uint32_t SWIMMER_BANS = F_BLOCK | F_SKELETON;

// Where blows, modifiers and the health bar go while it swims, its body half under water.
struct WaterBody {
  Point hit, bar;
};

// A fish-man: it swims `factor` times its land speed, with its own wake, splash and drowning.
void swimmer(File& f, const EntityPtr& e, double factor, WaterBody body) {
  f.add(e, {"water"});
  Water& w = *e->water;
  w.speed_factor = factor;
  w.vis_bans = SWIMMER_BANS;
  w.hit_offset = body.hit;
  w.mod_offset = body.hit;
  w.health_bar_offset = body.bar;
  e->sound_events->water_splash = {"SpecialMermaid"};
  e->sound_events->death_water = {"SMWaterDead"};
  e->main_script->update = ScriptUpdateFn::named("scripts.enemy_mixed_water.update");
}

// The net: tried before the blow (its cooldown is longer); refused by those who ban a stun or
// a net, who get the blow instead.
void net(File& f, const EntityPtr& e) {
  Attack n = f.attack("melee_attack");
  n.animation = "netAttack";
  n.cooldown = 8;
  n.hit_time = 0.3;
  n.damage_min = 0;
  n.damage_max = 0;
  n.mod = "mod_greenfin_net";
  n.vis_flags = F_STUN | F_NET;
  e->melee->attacks.push_back(n);
}

void register_fishmen(File& f) {
  auto greenfin =
      walker(f, {"enemy_greenfin", 450, 1.5, 20, "enemy_greenfin", "portraits_sc_0071", 44});
  greenfin->enemy->melee_slot = v(18, 0);
  blow(f, greenfin, 6, 14, 1, 0.3);
  net(f, greenfin);
  swimmer(f, greenfin, 1.2, {v(0, 6), v(0, 26)});

  // The greenfin's copy: tougher, armoured, slower on land and in water.
  auto deviltide = f.t("enemy_deviltide", "enemy_greenfin");
  deviltide->health->hp_max = 500;
  deviltide->health->armor = 0.5;
  templates::melee_attack(deviltide).damage_min = 10;
  templates::melee_attack(deviltide).damage_max = 20;
  deviltide->motion->max_speed = steps(1.3);
  deviltide->water->speed_factor = 1.15;
  deviltide->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  deviltide->health_bar->offset = v(0, 40);
  templates::sprite(deviltide).prefix = "enemy_deviltide";
  deviltide->info->portrait = "portraits_sc_0072";
  deviltide->info->enc_icon = 47;
  deviltide->enemy->melee_slot = v(20, 0);
  deviltide->water->health_bar_offset = v(0, 30);

  // Throws its harpoon at soldiers 40 to 125 away, on land only (in water it ignores them).
  auto redspine =
      walker(f, {"enemy_redspine", 1700, 1, 40, "enemy_redspine", "portraits_sc_0073", 46, MEDIUM});
  medium(redspine);
  redspine->enemy->melee_slot = v(24, 0);
  blow(f, redspine, 25, 35, 1, fts(20));
  shot(f, redspine, "harpoon_redspine", 40, 125, 3, fts(8), "rangedAttack");
  swimmer(f, redspine, 1.5, {v(0, 8), v(0, 34)});

  auto harpoon = f.t("harpoon_redspine", "arrow");
  harpoon->bullet->damage_min = 100;
  harpoon->bullet->damage_max = 130;
  harpoon->bullet->damage_type = DAMAGE_PHYSICAL;
  harpoon->bullet->flight_time = fts(10);
  harpoon->bullet->miss_decal = "Redspine_spear_decal";
  harpoon->bullet->pop.reset();
  still(harpoon, "Redspine_spear");

  // Shelled: almost every blow glances off, and bombs do it no harm.
  auto bloodshell = walker(
      f, {"enemy_bloodshell", 3200, 0.7, 75, "enemy_bloodshell", "portraits_sc_0076", 42, MEDIUM});
  medium(bloodshell);
  bloodshell->health->armor = 0.95;
  bloodshell->health->immune_to = DAMAGE_EXPLOSION;
  bloodshell->enemy->lives_cost = 5;
  bloodshell->enemy->melee_slot = v(28, 0);
  bloodshell->vis->bans = F_DRILL;
  blow(f, bloodshell, 100, 120, 1, fts(16));
  swimmer(f, bloodshell, 1.43, {v(0, 10), v(0, 36)});
  bloodshell->water->vis_bans = SWIMMER_BANS | F_DRILL;
}

void register_casters(File& f) {
  // Halts to ray soldiers in reach again and again; every 5 s on land a storm ahead.
  auto bluegale = walker(
      f, {"enemy_bluegale", 2400, 0.8, 60, "enemy_bluegale", "portraits_sc_0074", 43, MEDIUM});
  medium(bluegale);
  bluegale->vis->flags |= F_SPELLCASTER;
  bluegale->health->immune_to = DAMAGE_MAGICAL;
  bluegale->enemy->lives_cost = 3;
  bluegale->enemy->melee_slot = v(24, 0);
  blow(f, bluegale, 60, 120, 2, 1);
  shot(f, bluegale, "ray_bluegale", 40, 125, 0, 0.6, "rangedAttack");
  swimmer(f, bluegale, 1.625, {v(0, 8), v(0, 34)});
  {
    // The lightning playing over the body, the same animations as it.
    Sprite& lightning = f.add_sprite(bluegale);
    lightning.prefix = "bluegale_lightning";
    lightning.name = "idle";
    lightning.anchor.y = MEDIUM.anchor_y;
    lightning.draw_order = 2;
  }
  f.add(bluegale, {"timed_attacks", "storm_nodes"});
  {
    Attack storm = f.attack("aura_attack");
    storm.animation = "castStorm";
    storm.bullet = "bluegale_clouds_aura";
    storm.cooldown = 5;
    storm.shoot_time = fts(14);
    bluegale->timed_attacks->list = {storm};
  }
  bluegale->main_script->update = ScriptUpdateFn::named("scripts.enemy_bluegale.update");

  // Curses two towers within 200 every 5 s; badly hurt, it hides under the sand.
  auto blacksurge = walker(
      f, {"enemy_blacksurge", 1200, 0.5, 50, "enemy_blacksurge", "portraits_sc_0075", 45, MEDIUM});
  medium(blacksurge);
  blacksurge->vis->flags |= F_SPELLCASTER;
  blacksurge->health->armor = 0.7;
  blacksurge->unit->can_explode = false;
  blacksurge->enemy->melee_slot = v(24, 0);
  blow(f, blacksurge, 30, 50, 1, fts(28));
  swimmer(f, blacksurge, 2, {v(0, 8), v(0, 34)});
  f.add(blacksurge, {"timed_attacks", "hidden"});
  {
    Attack curse = f.attack("mod_attack");
    curse.animation = "curse";
    curse.cooldown = 5;
    curse.count = 2;
    curse.mod = "mod_blacksurge";
    curse.max_range = 200;
    curse.shoot_time = fts(26);
    curse.sound = "SMBlacksurgeHoldTower";
    blacksurge->timed_attacks->list = {curse};
  }
  blacksurge->main_script->update = ScriptUpdateFn::named("scripts.enemy_blacksurge.update");
}

void register_shark(File& f) {
  // Swims only; soldiers never block it. At the shore it lets its deviltide go.
  auto shark = walker(f, {"enemy_deviltide_shark", 500, 2.2, 20, "enemy_deviltide_shark",
                          "portraits_sc_0072", std::nullopt, MEDIUM});
  medium(shark);
  shark->health->armor = 0.5;
  shark->vis->flags = F_ENEMY | F_WATER;
  shark->vis->bans = F_BLOCK | F_SKELETON;
  shark->unit->hide_after_death = true;
  shark->unit->can_explode = false;
  shark->unit->show_blood_pool = false;
  shark->sound_events->death = {"SMWaterDead"};
  shark->sound_events->death_water = {"SMWaterDead"};
  shark->sound_events->more["deploy"] = {"SMWaterExplosion"};
  f.add(shark, {"payload_carrier"});
  shark->get<PayloadCarrier>()->payload = "enemy_deviltide";
  shark->get<PayloadCarrier>()->payload_time = 0.8;
  shark->info->fn = InfoFn::named("scripts.enemy_deviltide_shark.get_info");
  shark->main_script->update = ScriptUpdateFn::named("scripts.enemy_deviltide_shark.update");
}

}  // namespace

void register_enemies_sea(File& f) {
  vh2_scripts::register_sea_components(f.E);
  register_fishmen(f);
  register_casters(f);
  register_shark(f);
}

}  // namespace vh2_templates
