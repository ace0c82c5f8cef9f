// The enemies of the underground (saurian) region: eight walkers (broodguard, blazefang, brute,
// myrmidon, nightscale, darter, savant, sniper) and two fliers (razorwing, quetzal), with their
// companions: the broodguard's damage sprint, the blazefang's bolts and death blast, the
// myrmidon's lifesteal, the darter's blink, the savant's portal and ray, the sniper's bolt and
// the quetzal's egg. Values are those of the phone build; hit points written as one number are
// scaled by the difficulty patch.
#include "all/components/bullet_options.h"
#include "all/components/mod_values.h"
#include "all/templates_parts.h"
#include "vh2/enemies/scripts_enemies_jungle.h"
#include "vh2/enemies/scripts_enemies_underground.h"
#include "vh2/enemies/scripts_enemy_effects.h"
#include "vh2/enemies/templates_enemy_parts.h"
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

using namespace enemy_parts;

// A walker of the region: violet blood, its slot for the blocking soldier.
EntityPtr saurian(File& f, const Walker& w, Point slot) {
  auto e = walker(f, w);
  e->unit->blood_color = BLOOD_VIOLET;
  e->enemy->melee_slot = slot;
  return e;
}

// Walks up and down cliffs in its "_cliff" frames, where nobody blocks it.
void climber(File& f, const EntityPtr& e) {
  f.add(e, {"cliff"});
}

// A group of three facing variants (side, up, down) of one animation, mirrored to the left,
// with the bounds of the up and down sectors when they differ from the default.
void facing_group(const EntityPtr& e, const std::string& group,
                  std::optional<std::vector<double>> bounds = std::nullopt) {
  Sprite& s = sprite(e);
  if (!s.angles) s.angles = AngleSets{};
  s.angles->emplace(group,
                    std::vector<std::string>{group + "_side", group + "_up", group + "_down"});
  if (bounds) {
    if (!s.angles_custom) s.angles_custom = GroupBounds{};
    s.angles_custom->emplace(group, *bounds);
  }
}

void register_walkers(File& f) {
  // Runs faster the more it is hurt: its sprint aura is made at its insertion.
  auto brood = saurian(
      f, {"enemy_broodguard", 300, 1, 20, "enemy_broodguard", "portraits_sc_0057", 29}, v(18, 0));
  blow(f, brood, 8, 22, 1, 0.4);
  climber(f, brood);
  f.add(brood, {"auras", "damage_sprint"});
  {
    Attack a = f.attack("aura_attack");
    a.name = "aura_damage_sprint";
    a.cooldown = 0;
    brood->auras->list = {a};
  }
  brood->get<DamageSprint>()->damage_sprint_factor = 0.78125;
  brood->main_script->update = ScriptUpdateFn::named("scripts.enemy_mixed_cliff.update");

  // Spits fire that disintegrates; one volley in five kills outright (never a hero); it bursts
  // on the soldiers around when it dies.
  auto blaze = saurian(
      f, {"enemy_blazefang", 600, 0.8, 40, "enemy_blazefang", "portraits_sc_0060", 30}, v(25, 0));
  blaze->health->magic_armor = 0.7;
  blaze->enemy->lives_cost = 2;
  blaze->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  blaze->unit->can_explode = false;
  blaze->sound_events->death = {"SaurianBlazefangDeath"};
  blow(f, blaze, 18, 22, 1, 0.4);
  {
    Attack& fire = shot(f, blaze, "bolt_blazefang", 25.6, 147.2, 62.0 / 30, 0.8, "ranged");
    fire.shared_cooldown = true;
    fire.bullet_start_offset = std::vector<Point>{v(20, 20), v(6, 34), v(10, 8)};
    Attack kill = fire;
    kill.bullet = "bolt_blazefang_instakill";
    kill.chance = 0.2;
    kill.vis_flags = F_DISINTEGRATED | F_RANGED;
    blaze->ranged->attacks.push_back(kill);
    blaze->ranged->cooldown = 1 + 32.0 / 30;
  }
  facing_group(blaze, "ranged", std::vector<double>{35, 145, 210, 335});
  f.add(blaze, {"death_spawns"});
  blaze->death_spawns->name = "blazefang_explosion";
  blaze->death_spawns->quantity = 1;
  blaze->death_spawns->concurrent_with_death = true;

  // Its area blow lands three times on whoever stays in front of it, never on fliers.
  auto brute = saurian(
      f, {"enemy_brute", 4400, 0.6, 200, "enemy_brute", "portraits_sc_0063", 32, MEDIUM}, v(29, 0));
  medium(brute);
  brute->enemy->lives_cost = 5;
  brute->unit->can_explode = false;
  brute->sound_events->death = {"DeathBig"};
  {
    Attack& club = blow(f, brute, 60, 120, 1, 10.0 / 30);
    club.damage_type = DAMAGE_TRUE;
    club.dodge_time = 0.2;
    club.sound_hit = "SaurianBruteAttack";
    Attack quake = f.attack("area_attack");
    quake.animation = "area_attack";
    quake.cooldown = 400.0 / 30;
    quake.hit_times = std::vector<double>{10.0 / 30, 20.0 / 30, 1};
    quake.damage_min = 80;
    quake.damage_max = 120;
    quake.damage_type = DAMAGE_TRUE;
    quake.damage_radius = 38.4;
    quake.hit_offset = v(30, 0);
    quake.vis_flags = F_RANGED;
    quake.vis_bans = F_FLYING;
    quake.sound_hit = "SaurianBruteAttack";
    brute->melee->attacks.push_back(quake);
  }

  // Armoured; its bite heals it.
  auto myrm = saurian(
      f, {"enemy_myrmidon", 800, 0.8, 50, "enemy_myrmidon", "portraits_sc_0062", 33}, v(25, 0));
  myrm->health->armor = 0.6;
  myrm->enemy->lives_cost = 2;
  myrm->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  myrm->unit->can_explode = false;
  blow(f, myrm, 16, 34, 1, 0.4);
  {
    Attack bite = f.attack("melee_attack");
    bite.animation = "bite_attack";
    bite.cooldown = 12;
    bite.damage_min = 75;
    bite.damage_max = 150;
    bite.hit_time = 5.0 / 30;
    bite.sound_hit = "SaurianMyrmidonBite";
    bite.mod = "mod_myrmidon_lifesteal";
    myrm->melee->attacks.push_back(bite);
  }
  auto steal = f.t("mod_myrmidon_lifesteal", "modifier", {"heal_mod"});
  steal->get<HealMod>()->heal_hp = 125;
  steal->main_script->insert = ScriptInsertFn::named("scripts.mod_simple_lifesteal.insert");

  // Turns translucent and unblockable for 8 s, once, when hurt to 60 %.
  auto night = saurian(
      f, {"enemy_nightscale", 350, 1.2, 25, "enemy_nightscale", "portraits_sc_0059", 34}, v(18, 0));
  night->health->magic_armor = 0.5;
  night->vis->flags |= F_SPELLCASTER;
  blow(f, night, 28, 42, 1, 0.4);
  climber(f, night);
  f.add(night, {"nightscale_hidden"});
  night->sound_events->more["hide"] = {"SaurianNightscaleInvisible"};
  night->main_script->update = ScriptUpdateFn::named("scripts.enemy_nightscale.update");

  // Blinks a few nodes on when hit.
  auto darter =
      saurian(f, {"enemy_darter", 250, 1.5, 20, "enemy_darter", "portraits_sc_0058", 31}, v(18, 0));
  darter->vis->flags |= F_SPELLCASTER;
  blow(f, darter, 18, 22, 1, 0.4);
  climber(f, darter);
  f.add(darter, {"blink"});
  darter->sound_events->more["blink"] = {"SaurianDarterTeleporth"};
  darter->main_script->update = ScriptUpdateFn::named("scripts.enemy_darter.update");
  templates::animation(f.t("fx_darter_blink", "fx"), "darter_blink");

  // Opens portals on the road ahead and shoots a ray.
  auto savant = saurian(
      f, {"enemy_savant", 1000, 0.6, 100, "enemy_savant", "portraits_sc_0061", 37}, v(22, 0));
  savant->health->magic_armor = 0.5;
  savant->vis->flags |= F_SPELLCASTER;
  blow(f, savant, 34, 66, 1, 0.4);
  shot(f, savant, "savant_ray", 44.8, 147.2, 1.5, 0.6, "ranged").hold_advance = false;
  f.add(savant, {"timed_attacks", "portal_cast"});
  {
    Attack portal = f.attack("spawn_attack");
    portal.animations = std::vector<std::string>{"portal_start", "portal_loop", "portal_end"};
    portal.entity = "savant_portal";
    savant->timed_attacks->list = {portal};
  }
  savant->main_script->update = ScriptUpdateFn::named("scripts.enemy_savant.update");

  // Shoots from far off, each one with its own reach.
  auto sniper =
      saurian(f, {"enemy_sniper", 500, 1.5, 40, "enemy_sniper", "portraits_sc_0095", 59}, v(25, 0));
  sniper->enemy->lives_cost = 2;
  sniper->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  blow(f, sniper, 12, 22, 1, 10.0 / 30);
  {
    Attack& gun = shot(f, sniper, "bolt_sniper", 51, 450, 2, 5.0 / 30, "ranged_loop");
    gun.animations = std::vector<std::string>{"ranged_start", "ranged_loop", "ranged_end"};
    gun.bullet_start_offset = std::vector<Point>{v(24, 22), v(8, 40), v(12, 6)};
  }
  for (const char* g : {"ranged_start", "ranged_loop", "ranged_end"}) facing_group(sniper, g);
  f.add(sniper, {"sniper_range"});
  templates::bind(*sniper->main_script, "scripts.enemy_sniper", INSERT | UPDATE);
}

void register_fliers(File& f) {
  // Flies its path; hatched from the quetzal's eggs with "raise" first. Its shadow hides on
  // cliffs.
  auto razor = walker(
      f, {"enemy_razorwing", 100, 1.3, 10, "enemy_razorwing", "portraits_sc_0064", 36, FLIER});
  flier(f, razor);
  razor->enemy->melee_slot = v(18, 0);
  climber(f, razor);
  razor->cliff->hide_sprite_ids = std::vector<int>{2};
  razor->main_script->update = ScriptUpdateFn::named("scripts.enemy_passive.update");

  // Lays an egg every 1.5 s, eight at most.
  auto quetzal =
      walker(f, {"enemy_quetzal", 500, 2, 100, "enemy_quetzal", "portraits_sc_0065", 35, FLIER});
  flier(f, quetzal);
  quetzal->enemy->lives_cost = 3;
  quetzal->enemy->melee_slot = v(18, 0);
  quetzal->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  f.add(quetzal, {"timed_attacks", "spider_eggs"});
  {
    Attack egg = f.attack("bullet_attack");
    egg.bullet = "quetzal_egg";
    quetzal->timed_attacks->list = {egg};
    SpiderEggs& eggs = *quetzal->get<SpiderEggs>();
    eggs.min_cooldown = 1.5;
    eggs.max_cooldown = 1.5;
    eggs.max_count = 8;
  }
  quetzal->main_script->update = ScriptUpdateFn::named("scripts.enemy_quetzal.update");

  // Hatches one razorwing on the quetzal's lane, then fades out over 4 s.
  auto egg = f.t("quetzal_egg", "decal_scripted", {"render", "spawner", "tween"});
  {
    Spawner& sp = *egg->spawner;
    sp.entity = "enemy_razorwing";
    sp.count = 1;
    sp.cycle_time = 6.0 / 30;
    sp.allowed_subpaths.clear();
    sp.animation_start = "start";
    sp.initial_spawn_animation = "raise";
    sp.keep_gold = true;
    Sprite& s = sprite(egg);
    s.prefix = "quetzal_egg";
    s.name = "start";
    s.loop = false;
    s.anchor.y = 0.2;
    egg->tween->disabled = true;
    egg->tween->remove = true;
    prop(egg).keys = {key(0, 255), key(4, 0)};
  }
  egg->main_script->update = ScriptUpdateFn::named("scripts.enemies_spawner.update");
}

void register_companions(File& f) {
  auto sprint = f.t("aura_damage_sprint", "aura");
  sprint->aura->duration = -1;
  sprint->aura->track_source = true;
  templates::bind(*sprint->main_script, "scripts.aura_damage_sprint", INSERT | UPDATE | REMOVE);

  // 100 physical to every living soldier within 76.8 px, heroes included, at once.
  auto blast = f.t("blazefang_explosion", "bullet");
  blast->render.reset();
  blast->sound_events.reset();
  blast->bullet->damage_min = 100;
  blast->bullet->damage_max = 100;
  blast->bullet->damage_radius = 76.8;
  blast->main_script->update = ScriptUpdateFn::named("scripts.blazefang_explosion.update");

  auto bolt = f.t("bolt_blazefang", "bolt_enemy");
  bolt->bullet->damage_min = 60;
  bolt->bullet->damage_max = 100;
  bolt->bullet->damage_type = DAMAGE_DISINTEGRATE | DAMAGE_TRUE;
  bolt->bullet->max_speed = 1200;
  bolt->bullet->acceleration_factor = 0.3;
  bolt->bullet->max_track_distance = 50;
  bolt->bullet->align_with_trajectory = true;
  bolt->bullet->hit_fx = "fx_bolt_blazefang_hit";
  bolt->sound_events->insert = {"SaurianBlazefangAttack"};
  sprite(bolt).prefix = "bolt_blazefang";
  sprite(bolt).name = "flying";
  auto instakill = f.t("bolt_blazefang_instakill", "bolt_blazefang");
  instakill->bullet->damage_type = DAMAGE_DISINTEGRATE | DAMAGE_INSTAKILL;
  templates::animation(f.t("fx_bolt_blazefang_hit", "fx"), "bolt_blazefang_hit");

  auto sniper = f.t("bolt_sniper", "bolt_enemy");
  sniper->bullet->damage_min = 100;
  sniper->bullet->damage_max = 100;
  sniper->bullet->damage_type = DAMAGE_TRUE;
  sniper->bullet->max_speed = 900;
  sniper->bullet->max_track_distance = 50;
  sniper->bullet->align_with_trajectory = true;
  sniper->sound_events->insert = {"SaurianSniperBullet"};
  sprite(sniper).prefix = "bolt_sniper";
  sprite(sniper).name = "flying";

  // Stretched from the savant's hand to its target; the blow lands 0.1 s in.
  auto ray = f.t("savant_ray", "bullet", {"bullet_options"});
  ray->main_script->update = ScriptUpdateFn::named("scripts.ray_enemy.update");
  {
    Sprite& s = sprite(ray);
    s.prefix.reset();
    s.name = "savant_ray";
    s.loop = false;
    s.anchor = v(0, 0.5);
  }
  ray->bullet->damage_type = DAMAGE_TRUE;
  ray->bullet->damage_min = 90;
  ray->bullet->damage_max = 160;
  ray->bullet->max_track_distance = 50;
  ray->get<BulletOptions>()->image_width = 115;
  ray->get<BulletOptions>()->hit_time = 0.1;
  ray->sound_events->insert = {"SaurianSavantAttack"};

  // Brings one of its list through every second for 6 s, 20 at most; counted among the living
  // enemies while it is open.
  auto portal =
      f.t("savant_portal", "decal_scripted", {"render", "spawner", "sound_events", "portal"});
  {
    Sprite& s = sprite(portal);
    s.prefix = "savant_portal";
    s.name = "start";
    s.anchor.y = 0.3;
    Portal& p = *portal->get<Portal>();
    p.entities = {PortalEntry{0.1, "enemy_darter"}, PortalEntry{0.3, "enemy_nightscale"},
                  PortalEntry{1, "enemy_broodguard"}};
    portal->spawner->allowed_subpaths.clear();
    portal->sound_events->insert = {"SaurianSavantOpenPortal"};
    portal->sound_events->more["spawn"] = {"SaurianSavantTeleporth"};
    portal->sound_events->more["loop"] = {"SaurianSavantPortalLoop"};
  }
  portal->main_script->update = ScriptUpdateFn::named("scripts.savant_portal.update");
}

}  // namespace

void register_enemies_underground(File& f) {
  vh2_scripts::register_underground_components(f.E);
  register_companions(f);
  register_walkers(f);
  register_fliers(f);
}

}  // namespace vh2_templates
