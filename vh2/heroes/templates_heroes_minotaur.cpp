// The minotaur: a blow and the blood axe, the doom spin, the roar of fury, the bull rush and the
// Daedalus maze. His insertion writes the learned skills' values into his slots and into the
// companions below (vh2/heroes/scripts_heroes_minotaur.cpp).
#include <string>
#include <vector>

#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/heroes/hero_components.h"
#include "vh2/heroes/scripts_heroes_minotaur.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using namespace hero_parts;
using templates::File;
using templates::key;
using templates::melee_attack;
using templates::sprite;
using templates::still;
using templates::UPDATE;

namespace {

// Fills the hero template in an order that counts: the plain blow is finished before the axe is
// copied from it, and the four timed attacks are completed before they are copied into the list.
// The names of modifiers and decals used here are those registered by `minotaur_companions`.
void minotaur_hero(File& f) {
  auto h = f.t("hero_minotaur", "hero",
               {"melee", "timed_attacks", "minotaur_rush", "minotaur_maze", "minotaur_roar"});
  h->motion->max_speed = 90;
  h->health->dead_lifetime = 20;
  h->hero->tombstone_show_time = fts(90);
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 10;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(18);
  h->info->portrait = IS_PHONE_OR_TABLET ? info_portrait(22) : "info_portraits_heroes_0018";
  bind_hero(h, "hero_minotaur", true);
  hero_voice(h, "HeroMinotaurTaunt", "HeroMinotaurTauntIntro", "HeroMinotaurDeath");
  sprite(h).prefix = "hero_minotaur";

  h->hero->level_stats = {
      {"hp_max", rising(325, 25)},
      {"regen_health", {23, 25, 27, 29, 30, 32, 34, 36, 38, 39}},
      {"armor", rising(0.13, 0.03)},
      {"melee_damage_min", {15, 17, 19, 21, 23, 25, 27, 29, 32, 34}},
      {"melee_damage_max", {27, 31, 35, 39, 43, 47, 51, 55, 59, 62}},
  };
  level_one(h);

  // The rush has two damage ranges, one under `damage_min` and `damage_max` and a lower one for
  // the run. Its duration starts at 2, as does the stun modifier below.
  skill(f, h, "bullrush", 1, 66, {2, 2, 2}, 15,
        {{"damage_min", {10, 20, 30}},
         {"damage_max", {30, 60, 90}},
         {"run_damage_min", {10, 15, 20}},
         {"run_damage_max", {20, 35, 50}},
         {"duration", {2, 3, 4}}});
  skill(f, h, "bloodaxe", 2, 67, {1, 1, 1}, 7, {{"damage_factor", {2, 3, 4}}});
  skill(f, h, "daedalusmaze", 3, 68, {2, 2, 2}, 25, {{"duration", {2, 4, 6}}});
  skill(f, h, "roaroffury", 4, 69, {3, 3, 3}, 120, {{"extra_damage", {0.25, 0.5, 0.75}}});
  skill(f, h, "doomspin", 5, 70, {2, 2, 2}, 25,
        {{"damage_min", {16, 32, 48}}, {"damage_max", {48, 96, 144}}});

  // Both blows share one cooldown; each has none of its own, so the blood axe (the rarer) is
  // tried first.
  h->melee->range = 64;
  h->melee->cooldown = 1.5 - fts(21) + fts(8);
  h->soldier->melee_slot_offset = v(20, 0);
  // 15 to 27 are the first entries of the melee damage rows above.
  Attack& strike = blow(melee_attack(h), 15, 27, fts(8));
  strike.cooldown = PerDifficulty{};
  strike.shared_cooldown = true;
  strike.xp_gain_factor = 0.45;
  // A copy taken after the strike is set up, so the axe inherits its damage, its empty own
  // cooldown and the shared one. Lines added to the strike later would not reach it.
  Attack axe = strike;
  axe.animation = "axe";
  // Once enabled, the axe comes up in about one blow out of ten; the other nine fall to the plain
  // strike.
  axe.chance = 0.1;
  axe.hit_time = fts(18);
  axe.damage_type = DAMAGE_TRUE | DAMAGE_FX_EXPLODE;
  axe.hit_decal = "decal_minotaur_bloodaxe";
  axe.hit_offset = v(40, -5);
  // Drops the 0.45 copied from the strike, so the axe's experience comes from its skill and not
  // from the factor as well.
  axe.xp_gain_factor.reset();
  axe.xp_from_skill = "bloodaxe";
  axe.sound = "HeroMinotaurBloodAxe";
  axe.disabled = true;
  // `strike` is a reference, and growing the list may move the attack it refers to, so it should
  // not be used after this.
  h->melee->attacks.push_back(axe);

  Attack spin = f.attack("area_attack");
  spin.animation = "spin";
  spin.cooldown = 16;
  spin.hit_time = fts(14);
  spin.min_range = 0;
  spin.max_range = 75;
  // Equal to the maximum range, so the enemies that count toward the minimum of two are also
  // within the blow's reach. A lone enemy does not set it off.
  spin.damage_radius = 75;
  spin.min_count = 2;
  spin.damage_type = DAMAGE_PHYSICAL;
  spin.sound = "HeroMinotaurDoomSpin";
  spin.disabled = true;

  Attack roar = f.attack("mod_attack");
  roar.animation = "roar";
  roar.cooldown = 30;
  roar.shoot_time = fts(9);
  roar.mod = "mod_minotaur_roaroffury";
  roar.sound = "HeroMinotaurRoarOfFury";
  roar.disabled = true;
  // Towers are listed by template name, so each barrack level has its own entry and a further
  // level would need one too.
  h->get<MinotaurRoar>()->excluded_templates = {
      "tower_barrack_1", "tower_barrack_2", "tower_barrack_3", "tower_assassin", "tower_templar"};

  Attack rush = f.attack("custom_attack");
  // The order is start, loop, end: the run has a beginning, a stretch that repeats and a finish.
  rush.animations = std::vector<std::string>{"rush_start", "rush_loop", "rush_end"};
  rush.cooldown = 10;
  // An enemy closer than 150 is too near to charge: one at 100 is passed over, one at 200
  // qualifies. Bosses are not among the bans below, though heroes are.
  rush.min_range = 150;
  rush.max_range = 350;
  rush.damage_type = DAMAGE_PHYSICAL;
  rush.vis_flags = F_BLOCK | F_RANGED;
  rush.vis_bans = F_FLYING | F_CLIFF | F_WATER | F_FRIEND | F_HERO;
  rush.mod = "mod_minotaur_stun";
  rush.sound = "HeroMinotaurBullRush";
  rush.disabled = true;

  Attack maze = f.attack("custom_attack");
  maze.animation = "daedalus";
  maze.cooldown = 15;
  maze.min_range = 200;
  // Large enough to act as no upper limit, so only the minimum of 200 restricts the choice.
  // Between 200 and 350 the rush and the maze can both reach.
  maze.max_range = 9000;
  maze.vis_flags = F_BLOCK | F_RANGED | F_TELEPORT;
  maze.vis_bans = F_BOSS | F_FLYING | F_CLIFF | F_WATER | F_STUN;
  maze.mod = "mod_minotaur_daedalus";
  maze.sound = "HeroMinotaurDaedalusMaze";
  maze.disabled = true;

  // None of the four is given a name, and two are built from the same "custom_attack", so their
  // position is what tells them apart. Keep the order when adding one.
  h->timed_attacks->list = {spin, roar, rush, maze};
}

void minotaur_companions(File& f) {
  auto maze = f.t("mod_minotaur_daedalus", "modifier", {"render", "minotaur_maze_dest"});
  maze->modifier->duration = 2;  // the skill's first level; the level-up writes his own
  {
    Sprite& s = sprite(maze);
    s.animated = true;
    // The stun's loop of the target's size ("stun_small_loop", "stun_big_loop").
    s.prefix = "stun";
    s.name = "small_loop";
    // Names for small, medium and large targets in turn; the medium one shares the big loop.
    s.size_names = std::vector<std::string>{"small_loop", "big_loop", "big_loop"};
    s.loop = true;
    s.hidden = true;
  }
  templates::bind(*maze->main_script, "scripts.mod_minotaur_daedalus",
                  templates::QUEUE | templates::DEQUEUE | UPDATE);

  // A ghost of the moved enemy: it takes the enemy's sprites and fades out, then in.
  auto ghost = f.t("daedalus_enemy_decal", "decal_tween");
  ghost->tween->props = {tween_keys(1, {key(0, 255), key(0.5, 0)})};
  // The ghost has to outlive its half-second fade-out in order to fade in again, so the end of the
  // tween must not remove it.
  ghost->tween->remove = false;

  auto mark = f.t("decal_minotaur_daedalus", "decal_tween");
  still(mark, "minotaur_decal_").z = Z_DECALS;
  // Rises to full alpha at half a second, is gone at one second, and is then removed by the tween.
  mark->tween->props = {tween_keys(1, {key(0, 0), key(0.5, 255), key(1, 0)})};
  mark->tween->remove = true;

  auto stun = f.t("mod_minotaur_stun", "mod_shock_and_awe");
  stun->modifier->duration = 2;  // the skill's first level; the level-up writes his own

  auto dust = f.t("mod_minotaur_dust", "modifier", {"render"});
  // Long enough not to run out during a rush, so the dust does not end by its own time.
  dust->modifier->duration = 999;
  dust->modifier->use_mod_offset = false;
  {
    Sprite& s = templates::animation(dust, "fx_minotaur_dust");
    s.loop = true;
  }
  dust->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");

  auto ps = f.t("ps_minotaur_bullrush", "particle_system");
  {
    ParticleSystem& p = *ps->particle_system;
    p.name = "minotaur_particle1";
    p.animated = false;
    // Fades in, holds at full alpha and fades out, so that particles neither pop up nor vanish
    // abruptly.
    p.alphas = {0, 255, 255, 0};
    p.emission_rate = 30;
    p.emit_area_spread = v(4, 4);
    p.emit_rotation_spread = km::pi;
    p.emit_spread = km::pi;
    p.emit_speed = std::vector<double>{15, 30};
    p.particle_lifetime = {fts(8), fts(12)};
    p.scale_var = std::vector<double>{0.8, 1.2};
    p.scales_x = std::vector<double>{0.5, 1.5};
    p.scales_y = std::vector<double>{0.5, 1.5};
  }

  // The roar's tower buff runs the priest's blessing: the tower's damage factor raised by
  // `extra_damage` while it lasts; the base fades in, its scale pulsing once a second.
  auto buff = f.t("mod_minotaur_roaroffury", "modifier", {"render", "tween", "priest_blessing"});
  buff->modifier->duration = 5;
  // The skill's first level, as in its row of 0.25, 0.5, 0.75.
  buff->get<PriestBlessing>()->extra_damage = 0.25;
  still(buff, "minotaur_towerBuff_base_0001").z = Z_DECALS;
  {
    Sprite& s = templates::nth(f, buff, 2);
    s.animated = true;
    s.prefix.reset();
    s.name = "decal_minotaur_roaroffury_horns";
    s.loop = true;
  }
  {
    TweenProp fade = tween_keys(1, {key(0, 0), key(0.5, 255)});
    // The fade is made for sprite 1 and extended to sprite 2, so base and horns appear together.
    // The pulse is not extended, so the horns keep their size.
    fade.sprite_id.push_back(2);
    // The first and last keys are equal, so the loop restarts without a jump.
    TweenProp pulse = tween_keys(1, {key(0, v(1, 1)), key(0.5, v(0.9, 0.9)), key(1, v(1, 1))});
    pulse.name = "scale";
    pulse.loop = true;
    buff->tween->props = {fade, pulse};
  }
  buff->tween->disabled = true;
  // The fade is over after half a second but the buff lasts 5, so the tween must not take the
  // entity with it. It also starts disabled, and nothing fades or pulses until it is switched on.
  buff->tween->remove = false;
  buff->main_script->update = ScriptUpdateFn::named("scripts.mod_priest_consecrate.update");

  templates::animation(f.t("fx_minotaur_roarofury_scream", "fx"), "fx_minotaur_roarofury_scream");

  auto axe = f.t("decal_minotaur_bloodaxe", "decal_tween");
  still(axe, "minotaur_axeDecal").z = Z_DECALS;
  // Stays at full alpha up to frame 50, fades over the next ten and is then removed.
  axe->tween->props = {tween_keys(1, {key(0, 255), key(fts(50), 255), key(fts(60), 0)})};
  axe->tween->remove = true;
}

}  // namespace

// The components come first, since the hero's template lists "minotaur_rush", "minotaur_maze" and
// "minotaur_roar" and then reads the roar's component back.
void register_hero_minotaur(File& f) {
  vh2_scripts::register_minotaur_components(f.E);
  minotaur_hero(f);
  minotaur_companions(f);
}

}  // namespace vh2_templates
