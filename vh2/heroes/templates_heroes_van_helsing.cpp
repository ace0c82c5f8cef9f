// Van Helsing: melee, a shotgun, and five skills (a burst of shots, a silver bullet, holy water,
// a relic that strips armour, a beacon that strengthens allies and makes his death a ghost's
// span). His weapons' templates carry the first skill level's values until his insertion
// writes his own (vh2/heroes/scripts_heroes_van_helsing.cpp).
#include <string>
#include <vector>

#include "all/components/mod_values.h"
#include "all/templates_parts.h"
#include "vh2/heroes/scripts_heroes_van_helsing.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using namespace hero_parts;
using templates::File;
using templates::INSERT;
using templates::melee_attack;
using templates::REMOVE;
using templates::sprite;
using templates::still;
using templates::UPDATE;

namespace {
// The shotgun's damage and experience, the silver bullet's copy of it.
void shotgun(File& f) {
  auto b = f.t("van_helsing_shotgun", "shotgun", {"sound_events"});
  Bullet& bl = *b->bullet;
  bl.damage_min = 13;
  bl.damage_max = 20;
  // Equal bounds leave no spread, so the shot flies at one fixed speed.
  bl.min_speed = 1200;
  bl.max_speed = 1200;
  bl.hit_blood_fx = "fx_blood_splat";
  bl.miss_fx = "fx_smoke_bullet";
  bl.miss_fx_water = "fx_splash_small";
  bl.xp_gain_factor = 0.6;
  bl.pop.reset();
  b->sound_events->insert = {"ShotgunSound"};

  // Derived from the template above, so that one must be complete first. The silver bullet keeps
  // its speed, its blood, smoke and splash effects and its cleared pop, and replaces only the
  // damage, the experience and the sound.
  auto silver = f.t("van_helsing_silverbullet", "van_helsing_shotgun");
  silver->bullet->damage_type = DAMAGE_TRUE | DAMAGE_FX_EXPLODE;
  silver->bullet->damage_min = 140;
  silver->bullet->damage_max = 140;
  // Clears the 0.6 inherited from the shotgun; without this line the bullet would earn experience
  // from its damage as ordinary shots do.
  silver->bullet->xp_gain_factor.reset();
  silver->sound_events->insert = {"SniperSound"};
}
}  // namespace

// Registers the components, builds the hero with his melee, ranged and timed attacks, then the
// bullets, modifiers and aura those attacks and his scripts use. Attacks refer to bullets and
// modifiers by name only, which is why the hero can be filled in before shotgun() and the later
// blocks create them; the names on both sides must stay equal. The relic and the three timed
// attacks start disabled.
void register_hero_van_helsing(File& f) {
  vh2_scripts::register_van_helsing_components(f.E);

  auto h = f.t("hero_van_helsing", "hero", {"melee", "ranged", "timed_attacks", "van_helsing"});
  h->motion->max_speed = 90;
  h->health->dead_lifetime = 15;
  h->hero->tombstone_show_time = 2;
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 10;
  h->idle_flip->chance = 0.4;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  {
    Info& i = *h->info;
    i.hero_portrait = hud_portrait(14);
    i.hero_portrait_alive = hud_portrait(14);
    i.hero_portrait_dead = hud_portrait(15);
    i.portrait = info_portrait(17);
    i.portrait_alive = info_portrait(17);
    i.portrait_dead = IS_PHONE_OR_TABLET ? info_portrait(18) : "info_portraits_heroes_0023";
    // Replaces the two names set just above, because the desktop art is numbered differently:
    // info_portrait(17) would give 0017 there, while the living portrait is 0016 and the dead one
    // 0023.
    if (!IS_PHONE_OR_TABLET) {
      i.portrait = "info_portraits_heroes_0016";
      i.portrait_alive = "info_portraits_heroes_0016";
    }
    i.damage_icon = "shot";
  }
  bind_hero(h, "hero_van_helsing", true);
  hero_voice(h, "HeroVanHelsingTaunt", "HeroVanHelsingTauntIntro", "HeroVanHelsingDeath");
  {
    Sprite& s = sprite(h);
    s.prefix = "hero_vanhelsing";
    // Works on a copy that starts from the inherited sets, adds his own and is written back below.
    // Assigning a fresh AngleSets with only these five would lose the parent's, such as those for
    // walking.
    AngleSets sets = s.angles.value_or(AngleSets{});
    sets["ranged"] = {"ranged_side", "ranged_up", "ranged_down"};
    sets["multi_start"] = {"multi_start_side", "multi_start_up", "multi_start_down"};
    sets["multi_loop"] = {"multi_loop_side", "multi_loop_up", "multi_loop_down"};
    sets["multi_end"] = {"multi_end_side", "multi_end_up", "multi_end_down"};
    sets["silverbullet"] = {"silver_side", "silver_up", "silver_down"};
    s.angles = sets;
    // Bounds in degrees for this one group. They cut the circle into arcs of 110 (35 to 145), 65
    // (145 to 210), 125 (210 to 335) and 60 (335 through 0 to 35), so the aim does not switch at
    // even quarters.
    s.angles_custom = GroupBounds{{"silverbullet", {35, 145, 210, 335}}};
  }
  {
    VanHelsing& v = *h->get<VanHelsing>();
    v.crosshair_name = "mod_van_helsing_crosshair";
    // 0.4 s, a little less than the 16 / 30 (about 0.53 s) that the crosshair modifier below
    // lasts.
    v.crosshair_time = 12.0 / 30;
  }

  // One pair of rows serves both the melee and the ranged keys, so the two grow together. Their
  // first values, 13 and 20, are repeated in the strike and in the shotgun bullet.
  const std::vector<double> dmin = {13, 17, 20, 24, 28, 31, 35, 38, 42, 46};
  const std::vector<double> dmax = {20, 25, 31, 36, 41, 47, 52, 58, 63, 68};
  h->hero->level_stats = {
      {"hp_max", {275, 300, 325, 350, 375, 400, 425, 450, 475, 500}},
      {"armor", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"regen_health", {23, 25, 28, 30, 33, 35, 38, 40, 43, 45}},
      {"damage_min", dmin},
      {"damage_max", dmax},
      {"ranged_damage_min", dmin},
      {"ranged_damage_max", dmax},
  };
  level_one(h);

  skill(f, h, "multishoot", 1, 56, {2, 2, 2}, 30, {{"loops", {4, 6, 8}}});
  skill(f, h, "silverbullet", 2, 57, {3, 3, 3}, 50, {{"damage", {140, 230, 320}}});
  skill(f, h, "holygrenade", 3, 58, {2, 2, 2}, 150, {{"silence_duration", {5, 10, 15}}});
  // The last level's factor of 1 stands for the whole of the armour, the first for a quarter of
  // it.
  skill(f, h, "relicofpower", 4, 59, {2, 2, 2}, 150, {{"armor_reduce_factor", {0.25, 0.5, 1}}});
  skill(f, h, "beaconoflight", 5, 60, {1, 1, 1}, 1,
        {{"inflicted_damage_factor", {1.25, 1.35, 1.5}}});

  h->melee->range = 51.2;
  // A reference into the melee list. The push_back of the relic below may move the list's storage,
  // so finish every change to strike before it.
  Attack& strike = blow(melee_attack(h), 13, 20, 9.0 / 30);
  strike.cooldown = 31.0 / 30;
  strike.xp_gain_factor = 0.6;
  // The relic: a zero hit that leaves its modifier, on armoured enemies only (its cooldown puts
  // it before the strike).
  Attack relic = f.attack("melee_attack");
  blow(relic, 0, 0, 13.0 / 30);
  relic.animation = "relic";
  relic.mod = "mod_van_helsing_relic";
  relic.cooldown = 20;
  // Replaces the bans set by blow(), hence flying and cliff again beside the boss.
  relic.vis_bans = F_FLYING | F_CLIFF | F_BOSS;
  relic.fn_can = AttackTestFn::named("scripts.hero_van_helsing.can_relic");
  relic.xp_from_skill = "relicofpower";
  relic.sound = "HeroVanHelsingRelic";
  relic.disabled = true;
  h->melee->attacks.push_back(relic);

  Attack shot = f.attack("bullet_attack");
  shot.animation = "ranged";
  shot.bullet = "van_helsing_shotgun";
  shot.cooldown = 1.5;
  shot.shoot_time = 8.0 / 30;
  // Just inside the melee range of 51.2, so there is no gap between the distance where he strikes
  // and the one where he shoots.
  shot.min_range = 50;
  shot.max_range = 140;
  shot.vis_flags = F_RANGED;
  // No bans at all, so unlike the melee strike this shot may be aimed at flying enemies.
  shot.vis_bans = 0;
  h->ranged->attacks = {shot};

  Attack multi = f.attack("bullet_attack");
  multi.animations = std::vector<std::string>{"multi_start", "multi_loop", "multi_end"};
  multi.bullet = "van_helsing_shotgun";
  multi.cooldown = 15;
  multi.shoot_time = 39.0 / 30;
  multi.min_range = 50;
  multi.max_range = 140;
  multi.loops = 4;
  multi.vis_flags = F_RANGED;
  multi.disabled = true;
  Attack silver = f.attack("bullet_attack");
  silver.animation = "silverbullet";
  silver.bullet = "van_helsing_silverbullet";
  silver.cooldown = 12;
  silver.shoot_time = 23.0 / 30;
  silver.min_range = 50;
  // The reach is 210 against 140 for the ordinary shot and the burst, so this attack can find a
  // target when those cannot.
  silver.max_range = 210;
  silver.vis_flags = F_RANGED;
  silver.disabled = true;
  Attack grenade = f.attack("bullet_attack");
  grenade.animation = "grenade";
  grenade.bullet = "van_helsing_grenade";
  grenade.cooldown = 15;
  grenade.shoot_time = 16.0 / 30;
  grenade.min_range = 50;
  grenade.max_range = 150;
  grenade.vis_flags = F_RANGED;
  grenade.disabled = true;
  // The attacks are copied into the list, so a field set on the locals after this line has no
  // effect.
  h->timed_attacks->list = {multi, silver, grenade};

  shotgun(f);

  auto cross = f.t("mod_van_helsing_crosshair", "modifier", {"render"});
  cross->modifier->duration = 16.0 / 30;
  templates::animation(cross, "vanhelsing_crosshair");
  cross->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");

  auto g = f.t("van_helsing_grenade", "bullet");
  {
    Bullet& bl = *g->bullet;
    bl.damage_radius = 80;
    bl.flight_time = 25.0 / 30;
    // 20 degrees a frame at 30 frames a second is 600 degrees a second, converted to radians:
    // about 10.47.
    bl.rotation_speed = 20 * 30 * 3.14159265358979 / 180;
    bl.hide_radius = 4;
    bl.hit_fx = "van_helsing_grenade_explosion";
    bl.mod = std::vector<std::string>{"mod_van_helsing_silence"};
  }
  still(g, "Halloween_hero_vhelsing_water");
  // Launch is shared with the ordinary bomb; only the flight and impact are his own script's.
  g->main_script->insert = ScriptInsertFn::named("scripts.bomb.insert");
  g->main_script->update = ScriptUpdateFn::named("scripts.van_helsing_grenade.update");

  auto silence = f.t("mod_van_helsing_silence", "modifier", {"render"});
  {
    Modifier& m = *silence->modifier;
    // The first silence_duration of the holygrenade skill.
    m.duration = 5;
    m.bans = std::vector<std::string>{"mod_shaman_armor", "mod_shaman_magic_armor",
                                      "mod_shaman_priest_heal"};
    m.remove_banned = true;
    Sprite& s = sprite(silence);
    s.prefix = "vanhelsing_silence";
    // One animation name per unit size, smallest first; the two larger sizes share the big one.
    s.size_names = std::vector<std::string>{"small", "big", "big"};
    s.name = "small";
    s.loop = true;
  }
  templates::bind(*silence->main_script, "scripts.mod_silence", INSERT | REMOVE);
  silence->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");

  auto boom = f.t("van_helsing_grenade_explosion", "fx", {"sound_events"});
  templates::animation(boom, "vanhelsing_grenade_explosion");
  boom->sound_events->insert = {"HeroVanHelsingHolyWater"};

  auto relic_mod = f.t("mod_van_helsing_relic", "modifier", {"render", "van_helsing_relic"});
  relic_mod->get<VanHelsingRelic>()->armor_reduce_factor = 0.25;
  templates::animation(relic_mod, "vanhelsing_relic");
  // Plays once and stops, although the modifier can stay on its target longer.
  sprite(relic_mod).loop = false;
  relic_mod->main_script->update = ScriptUpdateFn::named("scripts.mod_van_helsing_relic.update");

  auto aura = f.t("van_helsing_beacon_aura", "aura");
  {
    Aura& a = *aura->aura;
    a.mod = "mod_van_helsing_beacon";
    // A pulse every 0.5 s, while the beacon modifier lasts 1 s: an ally in range gets the next one
    // before the last runs out, and one who leaves loses the bonus within a second. Keep the cycle
    // below the modifier's duration or the bonus will flicker.
    a.cycle_time = 0.5;
    // A negative duration means the aura does not end by time.
    a.duration = -1;
    a.radius = 150;
    a.track_source = true;
    // The aura goes on following him when he is dead, which the ghost's span depends on.
    a.track_dead = true;
    a.filter_source = true;
    a.vis_bans = F_ENEMY;
    a.vis_flags = F_MOD;
  }
  templates::bind(*aura->main_script, "scripts.aura_apply_mod", INSERT | UPDATE);

  auto beacon = f.t("mod_van_helsing_beacon", "modifier", {"render", "factors_mod"});
  // The first inflicted_damage_factor of the beaconoflight skill, a quarter more damage.
  beacon->get<FactorsMod>()->inflicted_damage_factor = 1.25;
  beacon->modifier->duration = 1;
  beacon->modifier->use_mod_offset = false;
  still(beacon, "Halloween_hero_vhelsing_buffeffect");
  sprite(beacon).z = Z_DECALS;
  templates::bind(*beacon->main_script, "scripts.mod_van_helsing_beacon", INSERT | REMOVE);
  beacon->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");
}

}  // namespace vh2_templates
