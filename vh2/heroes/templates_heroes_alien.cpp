// The alien: melee blades, a bouncing glaive, an abduction ship, a purification drone and his
// final countdown. His insertion writes the learned skills' values into the companions
// (vh2/heroes/scripts_heroes_alien.cpp).
#include <string>
#include <vector>

#include "all/templates_parts.h"
#include "vh2/heroes/scripts_heroes_alien.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using namespace hero_parts;
using templates::File;
using templates::melee_attack;
using templates::sprite;
using templates::still_at;

// Builds the alien hero and the entities his attacks create. The hero comes first, with his level
// table, his skills and his attacks, and the companions follow. They are tied together by name
// strings: an attack's bullet or entity field holds the name under which a later template is
// registered, so a renamed template needs both places changed. Only the basic blow starts out
// ready; the glaive, both timed attacks and the self-destruct are built disabled. Template numbers
// mostly repeat the first entry of the matching skill row, so the two are best edited together.
void register_hero_alien(File& f) {
  // Must run before the templates, which ask for the alien and alien_gear components by name and
  // then dereference them.
  vh2_scripts::register_alien_components(f.E);

  auto h = f.t("hero_alien", "hero", {"melee", "ranged", "selfdestruct", "timed_attacks", "alien"});
  h->motion->max_speed = 75;
  h->health->dead_lifetime = 25;
  h->hero->tombstone_show_time = fts(66);
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(7);
  h->info->portrait = info_portrait(7);
  bind_hero(h, "hero_alien", true);
  hero_voice(h, "HeroAlienTaunt", "HeroAlienTauntIntro", "HeroAlienDeath");
  sprite(h).prefix = "hero_alien";
  {
    Selfdestruct& sd = *h->selfdestruct;
    sd.disabled = true;
    // Equals the first entry of the finalcountdown row (100, 160, 220).
    sd.damage = 100;
    sd.damage_radius = 75;
    sd.damage_type = DAMAGE_TRUE;
    sd.hit_time = 1.6;
    sd.sound_hit = "HeroAlienExplosion";
  }
  h->get<Alien>()->invalid_templates = {"enemy_umbra_piece", "enemy_jungle_spider_tiny"};

  // Each row has ten entries, one per hero level. The first melee pair, 8 and 12, is repeated in
  // the basic blow further down.
  h->hero->level_stats = {
      {"hp_max", {220, 240, 260, 280, 300, 320, 340, 360, 380, 400}},
      {"regen_health", {18, 20, 22, 23, 25, 27, 28, 30, 32, 33}},
      {"armor", {0.13, 0.16, 0.19, 0.22, 0.25, 0.28, 0.31, 0.34, 0.37, 0.4}},
      {"melee_damage_min", {8, 10, 11, 13, 14, 16, 18, 19, 21, 22}},
      {"melee_damage_max", {12, 14, 17, 19, 22, 24, 26, 29, 31, 34}},
  };
  level_one(h);

  // Each value row has three entries, one per skill level. The first ones, damage 22 and bounce
  // chance 0.3, reappear in the alien_glaive template.
  skill(f, h, "energyglaive", 1, 38, {2, 2, 2}, 1,
        {{"damage", {22, 30, 35}}, {"bounce_chance", {0.3, 0.4, 0.5}}});
  skill(f, h, "purificationprotocol", 2, 36, {2, 2, 2}, 1, {{"duration", {1, 2, 3}}});
  // Two separate caps, on how many enemies are taken and on their health together. The ship's
  // template sets no number for either.
  skill(f, h, "abduction", 3, 37, {3, 4, 4}, 1,
        {{"total_targets", {1, 2, 3}}, {"total_hp", {250, 600, 1000}}});
  skill(f, h, "vibroblades", 4, 40, {2, 1, 1}, 1, {{"extra_damage", {5, 10, 15}}});
  skill(f, h, "finalcountdown", 5, 39, {1, 1, 1}, 1, {{"damage", {100, 160, 220}}});

  h->melee->range = 75;
  Attack& strike = blow(melee_attack(h), 8, 12, 0.4);
  strike.cooldown = 1;
  strike.xp_gain_factor = 0.9;

  Attack glaive = f.attack("bullet_attack");
  glaive.animation = "shoot";
  glaive.bullet = "alien_glaive";
  // Six seconds plus 28 frames at 30 a second, about 6.93 s.
  glaive.cooldown = 6 + 28.0 / 30;
  glaive.shoot_time = 13.0 / 30;
  // With the maximum of 125 this leaves a ring: an enemy 20 away is too close for the glaive and
  // is left to the blades.
  glaive.min_range = 25;
  glaive.max_range = 125;
  glaive.vis_flags = F_RANGED;
  glaive.vis_bans = 0;
  glaive.disabled = true;
  // The list receives a copy, so changes made to the local glaive after this line would not reach
  // the hero.
  h->ranged->attacks = {glaive};

  Attack abduct = f.attack("spawn_attack");
  abduct.animation = "abduction";
  abduct.entity = "alien_abduction_ship";
  abduct.cooldown = 25;
  // The 1.0 matters: 1 / 3 in integers would give 0 and the ship would come at the very start of
  // the animation.
  abduct.spawn_time = 1.0 / 3;
  abduct.max_range = 200;
  abduct.vis_flags = F_RANGED;
  abduct.vis_bans = F_FLYING | F_CLIFF | F_WATER | F_BOSS;
  abduct.sound = "HeroAlienAbduction";
  abduct.disabled = true;
  Attack purify = f.attack("spawn_attack");
  purify.animation = "purification";
  purify.entity = "alien_purification_drone";
  purify.cooldown = 16;
  purify.spawn_time = 34.0 / 30;
  purify.max_range = 125;
  purify.vis_flags = F_RANGED;
  // Only bosses are banned, so unlike the abduction the drone can also be sent against flying
  // enemies and those on cliffs or in water.
  purify.vis_bans = F_BOSS;
  purify.disabled = true;
  // Neither attack is given a name, so the position, abduction first, is part of how they can be
  // told apart. Check the scripts before reordering.
  h->timed_attacks->list = {abduct, purify};

  // ---- the glaive ---------------------------------------------------------------------------
  auto g = f.t("alien_glaive", "bullet", {"sound_events", "alien_gear"});
  {
    Bullet& b = *g->bullet;
    // Equal bounds take the randomness out: the glaive does exactly 22 at the first skill level.
    b.damage_min = 22;
    b.damage_max = 22;
    b.damage_type = DAMAGE_TRUE;
    b.min_speed = 150;
    b.max_speed = 300;
    b.acceleration_factor = 0.05;
    b.vis_flags = F_RANGED;
    b.vis_bans = 0;
    b.xp_gain_factor = 0.9;
    b.particles_name = "ps_alien_glaive_trail";
    b.hit_fx = "fx_alien_glaive_hit";
    AlienGear& gear = *g->get<AlienGear>();
    gear.bounce_chance = 0.3;
    gear.bounce_range = 150;
  }
  animated(f, g, 1, "alien_glaive", "loop");
  g->sound_events->insert = {"HeroAlienDiscoThrow"};
  g->main_script->update = ScriptUpdateFn::named("scripts.alien_glaive.update");
  templates::animation(f.t("fx_alien_glaive_hit", "fx"), "alien_glaive_hit");
  auto trail = f.t("ps_alien_glaive_trail", "particle_system");
  {
    ParticleSystem& ps = *trail->particle_system;
    ps.name = "alien_glaive_trail";
    ps.animated = true;
    ps.loop = false;
    ps.track_rotation = true;
    ps.particle_lifetime = {0.4, 0.4};
    // With a lifetime of 0.4 s, 40 particles a second keep about 16 alive at once. Their width
    // stays at 1.5 while the height shrinks from 1.5 to 0.5, so the trail thins out.
    ps.emission_rate = 40;
    ps.scales_x = {1.5, 1.5};
    ps.scales_y = {1.5, 0.5};
  }

  // ---- the ship -----------------------------------------------------------------------------
  auto ship = f.t("alien_abduction_ship", "decal_scripted", {"sound_events", "alien_gear"});
  templates::still(ship, "hero_alien_motherShip_0002");
  still_at(f, ship, 2, "hero_alien_motherShip_0001", Point{0, 0});
  {
    Sprite& beam = animated(f, ship, 3, "alien_abduction_ship_beam", "play");
    // The beam waits hidden and plays once, so the ship's script has to reveal it at the right
    // moment.
    beam.hidden = true;
    beam.loop = false;
  }
  still_at(f, ship, 4, "hero_alien_motherShip_0003", Point{0, 0});
  // The vector counts from 0 while the sprite ids count from 1: these two lines raise sprites 1
  // and 2 by 90 and leave the beam and sprite 4 alone.
  ship->render->sprites[0].offset = Point{0, 90};
  ship->render->sprites[1].offset = Point{0, 90};
  ship->main_script->update = ScriptUpdateFn::named("scripts.alien_abduction_ship.update");

  // The enemies carried away rise into the ship and fade.
  auto carried = f.t("abducted_enemy_decal", "decal_tween");
  carried->tween->remove = true;
  // Drops what the base template may have brought, so that only the two properties below drive the
  // decal.
  carried->tween->props.clear();
  {
    TweenProp& a = f.add_prop(carried);
    a.name = "alpha";
    a.keys = {templates::key(0, TweenValue(200.0)), templates::key(0.25, TweenValue(178.0)),
              templates::key(0.55, TweenValue(0.0))};
    TweenProp& o = f.add_prop(carried);
    o.name = "offset";
    // The rise ends at 0.55, the same moment the alpha reaches 0. Keep the two ends equal, because
    // the decal is removed when its tween is over.
    o.keys = {templates::key(0, TweenValue(Point{0, 0})),
              templates::key(0.15, TweenValue(Point{0, 10})),
              templates::key(0.55, TweenValue(Point{0, 60}))};
  }

  // ---- the drone ----------------------------------------------------------------------------
  auto drone =
      f.t("alien_purification_drone", "decal_scripted", {"sound_events", "dps", "alien_gear"});
  {
    Sprite& beam =
        templates::animated_at(f, drone, 1, "alien_drone_attack_beam", "loop", Point{0, 0});
    // Beam and ground mark both start hidden; at first only the drone itself is seen, playing its
    // arrival.
    beam.hidden = true;
    animated(f, drone, 2, "alien_drone", "appear_long");
    Sprite& mark =
        templates::animated_at(f, drone, 3, "alien_drone_attack_decal", "loop", Point{0, 0});
    mark.hidden = true;
    drone->sound_events->insert = {"HeroAlienDrone"};
    drone->sound_events->more["loop"] = {"HeroAlienDroneLoop"};
    drone->sound_events->more["finish"] = {"HeroAlienDroneLeave"};
    Dps& d = *drone->dps;
    d.damage_min = 16;
    d.damage_max = 16;
    // Five hits a second of 16 make about 80 damage over the first level's single second and about
    // 240 over the third level's three.
    d.damage_every = 0.2;
    d.damage_type = DAMAGE_TRUE;
    AlienGear& gear = *drone->get<AlienGear>();
    gear.jump_range = 150;
    // About 1.03 s, slightly longer than the first level's duration of 1; a duration of 3 has room
    // for two switches, at about 1.03 and 2.07 s.
    gear.switch_targets_every = 31.0 / 30;
    gear.vis_flags = F_RANGED;
    gear.vis_bans = F_BOSS;
    gear.duration = 1;
  }
  drone->main_script->update = ScriptUpdateFn::named("scripts.alien_purification_drone.update");
}

}  // namespace vh2_templates
