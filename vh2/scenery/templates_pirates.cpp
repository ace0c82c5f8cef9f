// The set pieces of the desert and coast stages: the pirate stage's ship cannons with their
// crosshair and bomb and the pirate camp tower with its volleys' bomb, target and smoke
// (scripts_pirates.cpp); the sniper and the mermaid (scripts_tusken.cpp); the sand worm with
// its warning and its hole (scripts_sand_worm.cpp); the sea's whale with its warning
// (scripts_whale.cpp); the pirate gunboat and its bomb (scripts_gunboat.cpp).
#include <string>

#include "all/templates_parts.h"
#include "vh2/scenery/scripts_gunboat.h"
#include "vh2/scenery/scripts_pirates.h"
#include "vh2/scenery/scripts_sand_worm.h"
#include "vh2/scenery/scripts_tusken.h"
#include "vh2/scenery/scripts_whale.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::animated_at;
using templates::animation;
using templates::File;
using templates::key;
using templates::nth;
using templates::prop;
using templates::sprite;
using templates::still;
using templates::still_at;

void cannons(File& f) {
  auto c = f.t("pirate_cannons", "decal_scripted", {"pirate_guns"});
  c->main_script->update = ScriptUpdateFn::named("scripts.pirate_cannons.update");
  Sprite& left = sprite(c);
  left.prefix = "pirate_cannon_left";
  left.name = "idle";
  left.z = Z_DECALS;
  Sprite& right = animated_at(f, c, 2, "pirate_cannon_right", "idle", v(169, -65));
  right.z = Z_OBJECTS_COVERS + 1;
  {
    PirateGuns& g = *c->get<PirateGuns>();
    g.min_range = 100;
    g.max_range = 600;
    g.min_cooldown = 40;
    g.max_cooldown = 60;
    g.shoot_time = fts(29);
    g.min_error = 5;
    g.max_error = 20;
  }

  auto target = f.t("decal_pirate_cannon_target", "decal_tween");
  still(target, "Stage4_ShipCrosshair").z = Z_DECALS;
  prop(target).name = "scale";
  prop(target).keys = {key(0, vv(1.86)), key(fts(20), vv(1.05)), key(fts(23), vv(0.95)),
                       key(fts(26), vv(1.05)), key(fts(28), vv(1))};
  TweenProp& alpha = f.add_prop(target);
  alpha.name = "alpha";
  alpha.keys = {key(0, 0), key(fts(20), 255), key(fts(74), 255), key(fts(78), 0)};

  // Never drawn: it bursts where it lands on its first update.
  auto bomb = f.t("bomb_pirate_cannon", "bullet", {"sound_events"});
  bomb->render.reset();
  bomb->main_script->update = ScriptUpdateFn::named("scripts.bomb_pirate_cannon.update");
  {
    Bullet& b = *bomb->bullet;
    b.damage_min = 50;
    b.damage_max = 100;
    b.damage_radius = 67.2;
    b.damage_bans = F_ENEMY;
    b.damage_flags = F_AREA;
    b.damage_type = DAMAGE_PHYSICAL;
    b.hit_fx = "fx_explosion_small";
    b.hit_decal = "decal_bomb_crater";
    b.pop.reset();
  }
  bomb->sound_events->hit = {"BombExplosionSound"};

  auto camp_bomb = f.t("bomb_pirate_camp", "bomb_pirate_cannon");
  {
    Bullet& b = *camp_bomb->bullet;
    b.damage_min = 60;
    b.damage_max = 120;
    b.damage_radius = 48;
    b.damage_bans = F_FRIEND;
    b.damage_type = DAMAGE_EXPLOSION;
    b.pop = std::vector<std::string>{"pop_kboom"};
    b.hit_fx = "fx_explosion_fragment";
  }
}

void camp(File& f) {
  auto t = f.t("tower_pirate_camp", "tower", {"user_selection", "attacks", "tween", "pirate_guns"});
  t->tower->level = 1;
  t->tower->type = "pirate_camp";
  t->tower->price = 0;
  // Effects that strengthen or block towers pass it by.
  t->tower->can_be_mod = false;
  t->tower->can_hover = true;
  t->tower->menu_offset = v(6, 20);
  t->tower->terrain_style.reset();
  t->info->fn = InfoFn::named("scripts.tower_pirate_camp.get_info");
  t->info->portrait = tower_portrait(16);
  t->user_selection->can_select_point_fn =
      CanSelectPointFn::named("scripts.tower_pirate_camp.can_select_point");
  t->main_script->update = ScriptUpdateFn::named("scripts.tower_pirate_camp.update");
  t->get<PirateGuns>()->min_error = 0;
  t->get<PirateGuns>()->max_error = 40;
  t->attacks->list.clear();
  for (auto [price, shots] : {std::pair{25, 1}, {45, 2}, {60, 3}}) {
    Attack a = f.attack("bullet_attack");
    a.bullet = "bomb_pirate_camp";
    a.price = price;
    a.count = shots;
    t->attacks->list.push_back(a);
  }
  // The order is fixed: the behaviour reaches the sprites by number.
  still_at(f, t, 1, "tower_pirate_camp_", v(0, 26));
  animated_at(f, t, 2, "tower_pirate_camp_smoke", "idle", v(5, 38)).prefix.reset();
  sprite(t, 2).name = "tower_pirate_camp_smoke";
  still_at(f, t, 3, "tower_pirate_camp_sign_0001", v(-2, 85)).hidden = true;
  still_at(f, t, 4, "tower_pirate_camp_sign2_0001", v(-2, 85)).hidden = true;
  for (int i = 1; i <= 3; ++i) {
    Sprite& gun =
        animated_at(f, t, 4 + i, "tower_pirate_camp_cannon_" + std::to_string(i), "idle", v(0, 0));
    gun.loop = false;
  }
  animated_at(f, t, 8, "decal_drinking_pirate", "drink", v(29, 53)).loop = false;
  t->tween->remove = false;
  t->tween->props.clear();
  TweenProp& scale = f.add_prop(t);
  scale.name = "scale";
  scale.sprite_id = SpriteIds{3};
  scale.keys = {key(0, vv(0.75)),      key(fts(4), vv(1.08)), key(fts(7), vv(0.95)),
                key(fts(9), vv(1)),    key(fts(40), vv(1)),   key(fts(42), vv(1.08)),
                key(fts(46), vv(0.75))};
  TweenProp& alpha = f.add_prop(t);
  alpha.name = "alpha";
  alpha.sprite_id = SpriteIds{3};
  alpha.keys = {key(0, 128), key(fts(4), 255), key(fts(42), 255), key(fts(46), 0)};

  animation(f.t("fx_tower_pirate_camp_cannon_smoke", "fx"), "tower_pirate_camp_cannon_smoke");

  auto target = f.t("decal_tower_pirate_camp_target", "decal_tween", {"timed"});
  // Its looping tweens never end: the timed removal alone takes it, after 39 frames.
  target->timed->duration = fts(39);
  target->timed->runs = 0;
  target->tween->remove = false;
  for (int i = 1; i <= 3; ++i) {
    Sprite& s = i == 1 ? sprite(target) : nth(f, target, i);
    s.animated = false;
    s.prefix.reset();
    s.name =
        i == 1 ? "special_pirate_cannons_crosshair_0001" : "special_pirate_cannons_crosshair_0002";
    s.z = Z_DECALS;
  }
  target->tween->props.clear();
  TweenProp& pulse = f.add_prop(target);
  pulse.name = "scale";
  pulse.loop = true;
  pulse.keys = {key(0, vv(1)), key(fts(5), vv(1.05)), key(fts(10), vv(1))};
  TweenProp& pulse_alpha = f.add_prop(target);
  pulse_alpha.name = "alpha";
  pulse_alpha.loop = true;
  pulse_alpha.keys = {key(0, 191), key(fts(5), 170), key(fts(10), 191)};
  for (int ring = 2; ring <= 3; ++ring) {
    TweenProp& grow = f.add_prop(target);
    grow.name = "scale";
    grow.loop = true;
    grow.sprite_id = SpriteIds{ring};
    grow.keys = {key(0, vv(1)), key(fts(20), vv(1.6))};
    TweenProp& fade = f.add_prop(target);
    fade.name = "alpha";
    fade.loop = true;
    fade.sprite_id = SpriteIds{ring};
    fade.keys = {key(0, 255), key(fts(20), 0)};
    if (ring == 3) grow.time_offset = fade.time_offset = fts(10);
  }
}

// The desert sniper of stage 03 (scripts_tusken.cpp): the stage sets its zone's centre.
void tusken(File& f) {
  auto t = f.t("decal_tusken", "decal_scripted", {"sniper_shot"});
  Sprite& s = sprite(t);
  s.prefix = "decal_tusken";
  s.name = "idle";
  s.loop = false;
  t->main_script->update = ScriptUpdateFn::named("scripts.decal_tusken.update");
  {
    SniperShot& shot = *t->get<SniperShot>();
    shot.bullet = "bullet_tusken";
    shot.max_range = 350;
    shot.shoot_time = fts(2);
    shot.cooldown_min = 10;
    shot.cooldown_max = 20;
    shot.bullet_start_offset = v(3, 7);
  }
  auto bullet = f.t("bullet_tusken", "shotgun");
  {
    Bullet& b = *bullet->bullet;
    b.damage_min = 100;
    b.damage_max = 200;
    b.min_speed = 40 * FPS;
    b.max_speed = 40 * FPS;
    b.hit_blood_fx = "fx_blood_splat";
    b.miss_fx = "fx_smoke_bullet";
  }
}

// The mermaid of stage 05: surfaces now and then; a tap while she shows is an achievement.
void mermaid(File& f) {
  auto m = f.t("decal_mermaid", "decal_scripted", {"ui"});
  Sprite& s = sprite(m);
  s.prefix = "decal_mermaid";
  s.name = "enter";
  s.loop = false;
  m->ui->can_click = true;
  m->ui->click_rect = r(0, -20, 40, 40);
  m->main_script->update = ScriptUpdateFn::named("scripts.decal_mermaid.update");
}

// The sand worm of stage 04: hidden but while it bites; it places itself where it strikes.
void sand_worm(File& f) {
  auto w = f.t("sand_worm", "decal_scripted", {"sand_worm"});
  Sprite& s = sprite(w);
  s.prefix = "sand_worm";
  s.name = "attack";
  s.loop = false;
  s.hidden = true;
  s.anchor.y = 0.24;
  s.draw_order = 2;
  w->main_script->update = ScriptUpdateFn::named("scripts.sand_worm.update");
  {
    Attack a = f.attack("area_attack");
    a.animation = "attack";
    a.cooldown = 90;
    a.max_range = 64;
    a.hit_time = 6;
    a.damage_type = DAMAGE_EAT;
    a.vis_flags = F_EAT;
    a.vis_bans = F_FLYING;
    w->get<SandWorm>()->area_attack = a;
  }

  // The dirt that moves while the worm comes; the worm takes it away when it bites.
  auto incoming = f.t("fx_sand_worm_incoming", "decal_tween");
  Sprite& dirt = animation(incoming, "sand_worm_incoming");
  dirt.anchor.y = 0.44;
  dirt.z = Z_DECALS;
  incoming->tween->remove = false;
  prop(incoming).keys = {key(0, 0), key(0.6, 255)};

  auto out = f.t("fx_sand_worm_out", "decal_tween");
  still(out, "sandworm_decal_out").z = Z_DECALS;
  prop(out).keys = {key(1, 255), key(3.5, 0)};
}

// The whale of the sea stages: three body layers played together, the cover it shows while it
// lies surfaced and its eye, all hidden until it surfaces. The spawner gives it its path and
// its spawn data.
void whale(File& f) {
  auto w = f.t("decal_whale", "decal_scripted", {"nav_path", "decal_whale"});
  w->get<DecalWhale>()->path_origin_offset = v(36, 36);
  w->main_script->insert = ScriptInsertFn::named("scripts.decal_whale.insert");
  w->main_script->update = ScriptUpdateFn::named("scripts.decal_whale.update");
  for (int i = 1; i <= scripts::decal_whale::kBodyLayers; ++i) {
    Sprite& s = nth(f, w, i);
    s.prefix = "decal_whale_l" + std::to_string(i);
    s.name = "show";
    s.loop = false;
    s.hidden = true;
    s.z = Z_DECALS + 3;
  }
  Sprite& cover = still_at(f, w, scripts::decal_whale::kCover, "Cachalote_layer1_0090", v(0, 0));
  cover.hidden = true;
  cover.z = Z_DECALS + 4;
  Sprite& eye = animated_at(f, w, scripts::decal_whale::kEye, "decal_whale_eye", "idle", v(40, 4));
  eye.hidden = true;
  eye.z = Z_DECALS + 5;

  auto incoming = f.t("fx_whale_incoming", "decal_tween");
  animation(incoming, "fx_whale_incoming").z = Z_DECALS + 2;
  prop(incoming).keys = {key(0, 0), key(2, 255), key(4, 255)};
}

// The pirate gunboat of stage 16: three layers animated together, its cannon reaching the
// whole field; the stage gives its path and its stops.
void gunboat(File& f) {
  auto g = f.t("enemy_gunboat", "enemy", {"attacks", "gunboat"});
  for (int i = 1; i <= 3; ++i) {
    Sprite& s = nth(f, g, i);
    s.prefix = "enemy_gunboat_l" + std::to_string(i);
    s.name = "idle";
    s.anchor.y = 0.18;
  }
  {
    Attack a = f.attack("bullet_attack");
    a.animations = std::vector<std::string>{"fire_start", "fire_loop", "fire_end"};
    a.bullet = "bomb_gunboat";
    a.bullet_start_offset = std::vector<Point>{v(21, 73)};
    a.min_range = 0;
    a.max_range = 5000;
    a.shoot_time = fts(1);
    a.vis_flags = F_RANGED;
    a.vis_bans = F_ENEMY | F_BOSS | F_MINIBOSS | F_FLYING;
    g->attacks->list = {a};
  }
  g->enemy->gold = 150;
  g->enemy->lives_cost = 0;
  g->health->hp_max = 1000;
  g->health->armor = 0.2;
  g->health->dead_lifetime = 3;
  g->health_bar->type = HEALTH_BAR_SIZE_MEDIUM_LARGE;
  g->health_bar->offset = v(0, 70);
  g->info->fn = InfoFn::named("scripts.enemy_gunboat.get_info");
  g->info->portrait = "portraits_sc_0078";
  g->main_script->update = ScriptUpdateFn::named("scripts.enemy_gunboat.update");
  g->motion->max_speed = 1.024 * FPS;
  g->ui->click_rect = r(-40, 0, 80, 60);
  g->unit->blood_color = std::string(BLOOD_NONE);
  g->unit->hide_after_death = true;
  g->unit->size = UNIT_SIZE_LARGE;
  g->unit->can_explode = false;
  g->unit->show_blood_pool = false;
  g->vis->bans = F_STUN | F_BLOCK | F_DRILL | F_POISON | F_TWISTER | F_SKELETON | F_EAT;
  g->sound_events->death_water = {"SMGunboatDeath"};

  // Hurts everything with health but enemies, 120 at the centre falling to 80 at the edge.
  auto bomb = f.t("bomb_gunboat", "bullet", {"sound_events"});
  templates::bind(*bomb->main_script, "scripts.enemy_bomb", templates::INSERT | templates::UPDATE);
  still(bomb, "waterCannon_proy").animated = false;
  {
    Bullet& b = *bomb->bullet;
    b.damage_min = 80;
    b.damage_max = 120;
    b.damage_radius = 51.2;
    b.damage_type = DAMAGE_PHYSICAL;
    b.damage_bans = F_ENEMY;
    b.damage_flags = F_AREA;
    b.flight_time_base = fts(50);
    b.flight_time_factor = fts(0.04);
    b.g = -0.8 / (fts(1) * fts(1));
    b.align_with_trajectory = true;
    b.hit_fx = "fx_fireball_explosion";
    b.hit_decal = "decal_bomb_crater";
    b.particles_name = "ps_bomb_gunboat";
    b.pop = std::vector<std::string>{"pop_kboom"};
  }
  bomb->sound_events->insert = {"SpecialVolcanoLavaShoot"};
  bomb->sound_events->hit = {"BombExplosionSound"};
}

}  // namespace

void register_pirates(File& f) {
  vh2_scripts::register_pirate_components(f.E);
  vh2_scripts::register_tusken_components(f.E);
  vh2_scripts::register_sand_worm_components(f.E);
  vh2_scripts::register_whale_components(f.E);
  vh2_scripts::register_gunboat_components(f.E);
  cannons(f);
  camp(f);
  tusken(f);
  mermaid(f);
  sand_worm(f);
  whale(f);
  gunboat(f);
}

}  // namespace vh2_templates
