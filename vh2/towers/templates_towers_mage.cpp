// The advanced towers of the mage line: the archmage tower with its bolts, their blast and the
// whirlwind; the necromancer tower with its bolts, the raising aura, the poison cloud, the
// skeletons and the death rider with its aura and modifier. Both sell their powers through the
// tower menu of a level-3 mage tower.
#include <fmt/printf.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "all/components/bullet_options.h"
#include "all/templates_parts.h"
#include "vh2/templates.h"
#include "vh2/towers/mage_components.h"

namespace vh2_templates {

namespace {

using templates::animated_at;
using templates::bind;
using templates::File;
using templates::INSERT;
using templates::melee_attack;
using templates::REMOVE;
using templates::sprite;
using templates::still;
using templates::still_at;
using templates::UPDATE;

// All powers made here have three levels. The mage_wizard_academy upgrade later rewrites
// price_base and price_inc by path, times 0.9 and rounded down, so 325 becomes 292 (from 292.5).
Power mage_power(double base, double inc, int enc_icon, std::optional<std::string> name = {}) {
  Power p;
  p.price_base = base;
  p.price_inc = inc;
  p.enc_icon = enc_icon;
  p.name = std::move(name);
  p.max_level = 3;
  return p;
}

// A mage-line tower over the generic tower base: menu key, price 300, the mage's stats, its
// picture numbers, the range of its bolts and its powers.
EntityPtr mage_tower(File& f, const char* name, const char* type, int portrait, int enc_icon,
                     std::vector<std::pair<std::string, Power>> powers) {
  // The generic tower's powers and sprites are both cleared, so the template holds just the powers
  // passed in and callers can number their sprites from 1. `powers` comes by value, which lets the
  // loop move each Power out.
  auto t = f.t(name, "tower", {"attacks", "powers"});
  t->tower->type = type;
  t->tower->level = 1;
  t->tower->price = 300;
  t->info->fn = InfoFn::named("scripts.tower_mage.get_info");
  t->info->portrait = tower_portrait(portrait);
  t->info->enc_icon = enc_icon;
  t->attacks->range = 198.4;
  t->powers->clear();
  for (auto& [key, value] : powers) (*t->powers)[key] = std::move(value);
  t->render->sprites.clear();
  return t;
}

// The shooter on top: each group looks up (first name) or down (second).
Sprite& mage_shooter(File& f, const EntityPtr& t, const char* prefix, Point offset,
                     std::vector<std::tuple<const char*, const char*, const char*>> groups) {
  // Takes sprite 3, so the callers keep 1 and 2 for the ground and the building, and the
  // necromancer's extras start at 4. In each tuple the order counts: {"idle", "idleUp",
  // "idleDown"} becomes group "idle" with the upward animation first.
  Sprite& s = animated_at(f, t, 3, prefix, "idleDown", offset);
  AngleSets sets;
  for (const auto& [group, up, down] : groups) sets[group] = {up, down};
  s.angles = std::move(sets);
  return s;
}

// Gives back a copy of the generic attack, which the caller refines before putting it in the
// tower's list. `bullet` names a template and is not checked here; it may also name an aura, as
// with the twister and the pestilence cloud.
Attack bolt_attack(File& f, const char* bullet, double cooldown, double shoot_time) {
  Attack a = f.attack("bullet_attack");
  a.bullet = bullet;
  a.cooldown = cooldown;
  a.shoot_time = shoot_time;
  return a;
}

// A bolt of the advanced mage towers over the generic one, and its hit effect.
EntityPtr mage_bolt(File& f, const char* name, double lo, double hi, const char* pop,
                    const char* hit_fx, const char* trail) {
  // `name` is the template's name, its sprite prefix and the stem of the hit animation:
  // "bolt_archmage" gives the animation "bolt_archmage_hit" on the effect template
  // "fx_bolt_archmage_hit". The trail is tied by name alone, so the caller has to register it
  // under that same name.
  auto b = f.t(name, "bolt");
  sprite(b).prefix = name;
  b->bullet->damage_min = lo;
  b->bullet->damage_max = hi;
  b->bullet->mod.reset();
  b->bullet->hit_fx = hit_fx;
  b->bullet->pop = std::vector<std::string>{pop};
  b->bullet->particles_name = trail;
  auto fx = f.t(hit_fx, "fx");
  sprite(fx).prefix.reset();
  sprite(fx).name = fmt::sprintf("%s_hit", name);
  return b;
}

ParticleSystem& trail(File& f, const char* name, const char* frame) {
  // Built without a base, from a position and a particle system. The result is a reference into
  // the entity, good only while the template lives; the callers use it at once to set lifetimes,
  // alphas and scales.
  auto t = f.t(name, {}, {"pos", "particle_system"});
  ParticleSystem& p = *t->particle_system;
  p.name = frame;
  p.animated = false;
  p.emission_rate = 30;
  return p;
}

// ---- archmage -------------------------------------------------------------------------------

void register_archmage(File& f) {
  // "bolt_archmage" and "twister" in the attack list must match the templates registered further
  // down. The power keys matter as well, since mage_wizard_academy patches "powers.twister" and
  // "powers.blast".
  auto t = mage_tower(
      f, "tower_archmage", "archmage", 6, 16,
      {{"twister", mage_power(350, 250, 32)}, {"blast", mage_power(200, 200, 33, "CRITICAL")}});
  // Has to come before get<Archmage>() below, which reads the component attached here.
  f.add(t, {"archmage"});
  bind(*t->main_script, "scripts.tower_archmage", INSERT | UPDATE | REMOVE);
  t->sound_events->insert = {"ArchmageTauntReady"};
  {
    Attack bolt = bolt_attack(f, "bolt_archmage", 1.5, fts(19));
    bolt.animation = "shoot";
    bolt.bullet_start_offset = std::vector<Point>{v(13, 72), v(-9, 70)};
    Attack twister = bolt_attack(f, "twister", 22, fts(17));
    twister.animation = "twister";
    twister.vis_flags = F_RANGED | F_TWISTER;
    // Flying targets are barred here, on the tower's attack, but not in the twister aura's own
    // bans, which name only F_CLIFF and F_BOSS.
    twister.vis_bans = F_FLYING | F_CLIFF | F_BOSS;
    twister.chance = 0.1;
    twister.chance_inc = 5;
    t->attacks->list = {bolt, twister};
  }
  t->get<Archmage>()->storage_offsets = {v(3, 81), v(-20, 58), v(24, 56)};
  still_at(f, t, 1, "terrain_specials_%04i", v(0, 9)).z = Z_TOWER_BASES;
  still_at(f, t, 2, "ArchMageTower", v(0, 31));
  mage_shooter(f, t, "shooterarchmage", v(2, 61),
               {{"idle", "idleUp", "idleDown"},
                {"shoot", "shootingUp", "shootingDown"},
                {"twister", "twisterUp", "twisterDown"}});

  auto bolt = mage_bolt(f, "bolt_archmage", 60, 120, "pop_zapow", "fx_bolt_archmage_hit",
                        "ps_bolt_archmage_trail");
  bolt->sound_events->travel = {"ArchmageBoltTravel"};
  bolt->sound_events->summon = {"ArchmageBoltSummon"};
  f.add(bolt, {"bullet_options"});
  bolt->get<BulletOptions>()->store_sort_y_offset = -65;
  {
    ParticleSystem& p = trail(f, "ps_bolt_archmage_trail", "proy_archbolt_particle");
    p.particle_lifetime = {0.2, 0.2};
    p.alphas = {255, 12};
    p.scales_y = std::vector<double>{0.8, 0.05};
  }

  auto blast = f.t("bolt_blast", "bullet");
  bind(*blast->main_script, "scripts.bolt_blast", INSERT | UPDATE);
  sprite(blast).prefix = "bolt_blast";
  sprite(blast).name = "hit";
  sprite(blast).loop = false;
  {
    Bullet& b = *blast->bullet;
    b.damage_type = DAMAGE_MAGICAL;
    b.damage_min = 0;
    b.damage_max = 0;
    b.damage_inc = 30;
    b.damage_radius = 38.4;
    b.damage_radius_inc = 3.2;
    b.damage_flags = F_AREA;
  }
  blast->sound_events->insert = {"ArchmageCriticalExplosion"};

  // Launched through an attack's `bullet` field, yet built on the aura base. That base is given
  // nav_path and motion so that the twister can travel; max_speed below needs the motion
  // component.
  auto tw = f.t("twister", "aura", {"nav_path", "motion", "render", "twister"});
  bind(*tw->main_script, "scripts.twister", INSERT | UPDATE);
  {
    Aura& au = *tw->aura;
    au.damage_type = DAMAGE_MAGICAL;
    au.damage_min = 20;
    au.damage_max = 20;
    au.damage_inc = 20;
    au.vis_flags = F_RANGED | F_TWISTER;
    au.vis_bans = F_CLIFF | F_BOSS;
  }
  tw->motion->max_speed = 46.08;
  // Present, so the stage's kill-all can stop it.
  tw->interrupt = false;
  Sprite& s = sprite(tw);
  s.prefix = "twister";
  s.name = "start";
  s.anchor.y = 0.14;
  s.loop = false;
}

// ---- necromancer ----------------------------------------------------------------------------

// What the necromancer's soldiers share: the raise, the grey blood, the bans and their blow.
void undead(const EntityPtr& s, double hp, double armor, double lo, double hi, double range,
            double dead_lifetime, const char* prefix, int portrait) {
  // Overwrites fields the base template gave, so call it first and refine afterwards: earlier
  // values in these fields are lost. None of its soldiers is in the barrack upgrades' lists, so
  // those patches leave these stats alone.
  s->health->hp_max = hp;
  s->health->armor = armor;
  s->health->dead_lifetime = dead_lifetime;
  s->melee->range = range;
  // Edits an attack already in the melee list rather than adding one, so the list must not be
  // empty.
  Attack& a = melee_attack(s);
  a.damage_min = lo;
  a.damage_max = hi;
  a.cooldown = 1;
  a.hit_time = fts(5);
  a.sound = "MeleeSword";
  a.vis_flags = F_BLOCK;
  a.vis_bans = F_CLIFF;
  s->unit->blood_color = BLOOD_GRAY;
  // Assigned, not or-ed in: bans inherited from the base are gone.
  s->vis->bans = F_POLYMORPH | F_CANNIBALIZE | F_POISON | F_LYCAN;
  // No healing by default; the rider sets 25 after the call.
  s->regen->health = 0;
  sprite(s).prefix = prefix;
  sprite(s).name = "raise";
  sprite(s).anchor.y = 0.17;
  sprite(s).angles = AngleSets{{"walk", {"running"}}};
  // Portrait 7 gives "portraits_sc_0007" on a phone or tablet and "info_portraits_soldiers_0007"
  // elsewhere.
  s->info->portrait = fmt::sprintf(
      IS_PHONE_OR_TABLET ? "portraits_sc_%04i" : "info_portraits_soldiers_%04i", portrait);
}

// The parts are chained by template name: the tower's barrack names soldier_death_rider, the
// rider's aura attack names death_rider_aura, and that aura names mod_death_rider. The tower's own
// aura attack names necromancer_aura in the same way. Renaming a template means renaming it in its
// user too.
void register_necromancer(File& f) {
  auto t =
      mage_tower(f, "tower_necromancer", "necromancer", 5, 15,
                 {{"pestilence", mage_power(325, 200, 35)}, {"rider", mage_power(300, 150, 34)}});
  f.add(t, {"barrack", "auras", "tween"});
  bind(*t->main_script, "scripts.tower_necromancer", INSERT | UPDATE);
  // The tower has a barrack for its rider, so removal goes to the barrack towers' script, while
  // insert and update are the necromancer's own.
  t->main_script->remove = ScriptInsertFn::named("scripts.tower_barrack.remove");
  t->sound_events->insert = {"NecromancerTauntReady"};
  t->sound_events->change_rally_point = {"DeathKnightTaunt"};
  t->barrack->soldier_type = "soldier_death_rider";
  t->barrack->rally_range = 179.2;
  {
    Attack bolt = bolt_attack(f, "bolt_necromancer", 1, fts(3));
    bolt.bullet_start_offset = std::vector<Point>{v(9, 71), v(-9, 71)};
    Attack cloud = bolt_attack(f, "pestilence", 12, fts(6));
    cloud.vis_flags = F_RANGED | F_POISON;
    cloud.vis_bans = F_FLYING | F_CLIFF | F_BOSS;
    t->attacks->list = {bolt, cloud};
    Attack raise = f.attack("aura_attack");
    raise.name = "necromancer_aura";
    raise.cooldown = 0;
    t->auras->list = {raise};
  }
  still_at(f, t, 1, "terrain_specials_%04i", v(0, 7)).z = Z_TOWER_BASES;
  still_at(f, t, 2, "NecromancerTower", v(0, 30));
  mage_shooter(f, t, "shooternecromancer", v(0, 60),
               {{"idle", "idleUp", "idleDown"},
                {"shoot_start", "shootStartUp", "shootStartDown"},
                {"shoot_loop", "shootLoopUp", "shootLoopDown"},
                {"shoot_end", "shootEndUp", "shootEndDown"},
                {"pestilence", "pestilenceUp", "pestilenceDown"}});
  still_at(f, t, 4, "NecromancerTowerGlow", v(0, 34)).hidden = true;
  {
    Sprite& fx = animated_at(f, t, 5, "towernecromancer_fx", "idle", v(0, 52));
    fx.hidden = true;
    fx.loop = true;
  }
  // Inherited props go first, so the glow is the only one. The tween sits on the tower itself, so
  // its end must not remove the entity: hence remove = false.
  t->tween->props.clear();
  t->tween->remove = false;
  {
    TweenProp& glow = f.add_prop(t);
    glow.name = "alpha";
    // Sprite 4 is the hidden glow added above; this number has to follow it if the sprites are
    // renumbered. Its alpha runs from 0 at time 0 to 255 at time 1.
    glow.sprite_id = {4};
    glow.keys = {templates::key(0, 0), templates::key(1, 255)};
  }

  mage_bolt(f, "bolt_necromancer", 20, 70, "pop_sishh", "fx_bolt_necromancer_hit",
            "ps_bolt_necromancer_trail")
      ->sound_events->insert = {"NecromancerBolt"};
  {
    ParticleSystem& p = trail(f, "ps_bolt_necromancer_trail", "proy_Necromancer_particle");
    p.particle_lifetime = {0.4, 2};
    p.alphas = {255, 0};
    p.scales_x = std::vector<double>{1, 3.5};
    p.scales_y = std::vector<double>{1, 3.5};
    p.scale_var = std::vector<double>{0.45, 0.9};
    p.scale_same_aspect = false;
    p.emit_spread = M_PI;
  }

  auto raising = f.t("necromancer_aura", "aura", {"necromancer_aura"});
  raising->main_script->update = ScriptUpdateFn::named("scripts.necromancer_aura.update");
  raising->aura->cycle_time = 0.5;
  raising->aura->duration = -1;

  auto cloud = f.t("pestilence", "aura");
  // Insert is the cloud's own, as it has pictures to lay out; update is the shared one that
  // applies `mod` to targets within the radius.
  cloud->main_script->insert = ScriptInsertFn::named("scripts.pestilence.insert");
  cloud->main_script->update = ScriptUpdateFn::named("scripts.aura_apply_mod.update");
  {
    Aura& a = *cloud->aura;
    a.mod = "mod_pestilence";
    a.duration = 3;
    a.duration_inc = 1;
    a.cycle_time = fts(10);
    a.radius = 46.6;
    a.vis_bans = F_FRIEND | F_FLYING;
    a.vis_flags = F_MOD | F_POISON;
  }
  cloud->sound_events->insert = {"NecromancerPestilence"};
  // The cloud's pictures, laid out by the cloud when it lands.
  auto ground = f.t("decal_necro_pestilence", "decal_tween");
  still(ground, "NecroPestilenceDecal").z = Z_DECALS;
  ground->tween->props.clear();
  auto smoke = f.t("decal_pestilence_smoke", "decal_tween");
  sprite(smoke).prefix = "pestilence_fx_decal_smoke";
  sprite(smoke).name = "idle";
  sprite(smoke).animated = true;
  sprite(smoke).loop = true;
  sprite(smoke).z = Z_OBJECTS;
  smoke->tween->props.clear();
  auto start = f.t("decal_pestilence_start_smoke", "decal_timed");
  sprite(start).prefix.reset();
  sprite(start).name = "pestilence_fx_start_smoke";
  sprite(start).z = Z_OBJECTS;

  auto skeleton = f.t("soldier_skeleton", "soldier_militia");
  undead(skeleton, 40, 0, 1, 6, 51.2, 3, "soldier_skeleton", 7);
  skeleton->info->fn = InfoFn::named("scripts.soldier_mercenary.get_info");
  // Named by kind ("SOLDIER_SKELETON_NAME"), not at random.
  skeleton->info->random_name_format.reset();
  skeleton->info->random_name_count.reset();
  skeleton->sound_events->insert = {"NecromancerSummon"};
  f.add(skeleton, {"count_group"});
  skeleton->count_group->name = "skeletons";
  skeleton->count_group->type = COUNT_GROUP_CONCURRENT;

  // Built on the skeleton, so it brings along the "skeletons" count group, the summon sound and
  // the name settings: both kinds belong to one group.
  auto knight = f.t("soldier_skeleton_knight", "soldier_skeleton");
  undead(knight, 80, 0.3, 2, 10, 38.4, 3, "soldier_skeleton_knight", 8);
  knight->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;

  auto rider = f.t("soldier_death_rider", "soldier", {"melee", "auras"});
  // The plain soldier base gets its melee part here, so an attack must be put in before undead(),
  // which edits it.
  rider->melee->attacks = {f.attack("melee_attack")};
  undead(rider, 200, 0.3, 0, 10, 76.8, 12, "soldier_death_rider", 6);
  rider->health->hp_inc = 50;
  rider->health->armor_inc = 0.1;
  {
    // Must follow undead(), which would set hit_time back to fts(5) and the bans back to F_CLIFF
    // alone.
    Attack& a = melee_attack(rider);
    a.damage_inc = 5;
    a.hit_time = fts(9);
    a.vis_bans = F_FLYING | F_CLIFF;
  }
  rider->motion->max_speed = 60;
  rider->regen->health = 25;
  rider->regen->cooldown = 1;
  rider->info->fn = InfoFn::named("scripts.soldier_barrack.get_info");
  bind(*rider->main_script, "scripts.soldier_barrack", INSERT | REMOVE | UPDATE);
  rider->unit->size = UNIT_SIZE_MEDIUM;
  rider->unit->hit_offset = v(0, 14);
  rider->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  rider->health_bar->offset = v(0, 36);
  rider->soldier->melee_slot_offset = v(10, 0);
  {
    Attack aura = f.attack("aura_attack");
    aura.name = "death_rider_aura";
    aura.cooldown = 0;
    rider->auras->list = {aura};
  }

  auto rider_aura = f.t("death_rider_aura", "aura", {"render"});
  bind(*rider_aura->main_script, "scripts.aura_apply_mod", INSERT | UPDATE);
  {
    Aura& a = *rider_aura->aura;
    a.mod = "mod_death_rider";
    // The modifier also lasts 1, so each cycle renews it for soldiers still within the radius, and
    // one who walks out loses it when that time runs down.
    a.cycle_time = 1;
    a.duration = -1;
    a.radius = 128;
    a.track_source = true;
    a.use_mod_offset = false;
    // Limits the modifier to these four templates. The rider is not among them, so it strengthens
    // neither itself nor another rider.
    a.allowed_templates =
        std::vector<std::string>{"soldier_skeleton", "soldier_skeleton_knight",
                                 "soldier_sand_warrior", "soldier_dracolich_golem"};
    a.vis_bans = F_ENEMY;
    a.vis_flags = F_MOD;
  }
  {
    Sprite& s = sprite(rider_aura);
    s.prefix.reset();
    s.name = "soldier_death_rider_aura";
    s.loop = true;
    s.z = Z_DECALS;
  }

  auto mod = f.t("mod_death_rider", "modifier", {"render", "death_rider_mod"});
  bind(*mod->main_script, "scripts.mod_death_rider", INSERT | REMOVE);
  mod->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");
  mod->modifier->duration = 1;
  mod->modifier->use_mod_offset = false;
  still(mod, "NecromancerSkeletonAura").z = Z_DECALS;
}

}  // namespace

void register_towers_mage(File& f) {
  // Comes first, since the templates below attach components such as "archmage" and
  // "necromancer_aura" by name, and the mage components must be known to the database by then.
  vh2_towers::register_mage_components(f.E);
  register_archmage(f);
  register_necromancer(f);
}

}  // namespace vh2_templates
