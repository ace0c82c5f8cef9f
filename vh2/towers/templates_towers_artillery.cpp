// The engineer line's advanced towers and the neptune tower of the sea stages: the mech tower
// with its walking mech, bombs, missiles and oil puddles; the earthquake tower with its drill,
// decals and lava; the broken neptune tower, the repaired one and its ray.
#include <fmt/printf.h>

#include <string>
#include <vector>

#include "all/components/bullet_options.h"
#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/templates.h"
#include "vh2/towers/artillery_components.h"

namespace vh2_templates {

namespace {

using templates::animated_at;
using templates::bind;
using templates::File;
using templates::INSERT;
using templates::key;
using templates::key_at;
using templates::prop;
using templates::sprite;
using templates::still;
using templates::still_at;
using templates::UPDATE;

// The argument order differs from the helper of the same name for the archer and barracks towers:
// the level limit comes third here and the icon last. The mech's powers leave the icon unset.
Power power(double base, double inc, int max_level, std::optional<std::string> name = {},
            std::optional<int> enc_icon = {}) {
  Power p;
  p.price_base = base;
  p.price_inc = inc;
  p.max_level = max_level;
  p.name = std::move(name);
  p.enc_icon = enc_icon;
  return p;
}

// Serves the mech's three weapons. The lower range limit is set to 0, so targets right at its feet
// count; the upper limit is left to the caller.
Attack bullet_attack(File& f, const char* bullet, double cooldown, uint32_t flags, uint32_t bans) {
  Attack a = f.attack("bullet_attack");
  a.bullet = bullet;
  a.cooldown = cooldown;
  a.min_range = 0;
  a.vis_flags = flags;
  a.vis_bans = bans;
  return a;
}

// A decal of the earthquake tower's pulse that fades by alpha keys.
EntityPtr fading_decal(File& f, const char* name, const char* image, std::vector<TweenKey> keys) {
  auto d = f.t(name, "decal_tween");
  still(d, image).z = Z_DECALS;
  // The keys that come with decal_tween are dropped first, so the fade passed in is the only
  // animation. With remove set, the decal goes away once that fade has run.
  d->tween->props.clear();
  TweenProp& alpha = f.add_prop(d);
  alpha.name = "alpha";
  alpha.sprite_id = {1};
  alpha.keys = std::move(keys);
  d->tween->remove = true;
  return d;
}

// A one-run decal of the tower's effect sheet.
EntityPtr sheet_decal(File& f, const char* name, const char* animation, double z) {
  auto d = f.t(name, "decal_timed");
  Sprite& s = sprite(d);
  s.prefix = "towerdwaarp_sfx";
  s.name = animation;
  s.animated = true;
  // One pass and no loop is the default for these decals; the vapor one below overrides it through
  // the returned entity.
  s.loop = false;
  s.z = z;
  return d;
}

// Evaluated for the live puddle, because its length depends on the level of the oil power. An
// actual duration of 6 gives 5.4; while none is set, the base duration of 2 gives 1.4. Without an
// entity or aura the result is 0. The Store argument is unused but belongs to the signature that
// ExprFn::bind is given.
double oil_fade_start(const Entity* self, const Store*) {
  return self && self->aura ? self->aura->actual_duration.value_or(self->aura->duration) - 0.6 : 0;
}
// The end of the fade that oil_fade_start begins. Both must read the duration in the same way, or
// the fade would no longer take 0.6 s.
double oil_duration(const Entity* self, const Store*) {
  return self && self->aura ? self->aura->actual_duration.value_or(self->aura->duration) : 0;
}

// ---- mech tower -----------------------------------------------------------------------------

void register_mech(File& f) {
  auto t = f.t("tower_mech", "tower", {"barrack", "powers"});
  t->tower->type = "mecha";
  t->tower->level = 1;
  t->tower->price = 375;
  t->info->fn = InfoFn::named("scripts.tower_mech.get_info");
  t->info->portrait = tower_portrait(12);
  t->info->enc_icon = 13;
  t->barrack->soldier_type = "soldier_mecha";
  t->barrack->rally_range = 175;
  bind(*t->main_script, "scripts.tower_mech", INSERT | UPDATE);
  // The tower has its own insert and update but takes its clean-up from the barracks script, since
  // it too keeps a unit in the field through its barrack component.
  t->main_script->remove = ScriptInsertFn::named("scripts.tower_barrack.remove");
  (*t->powers)["missile"] = power(300, 250, 2);
  (*t->powers)["oil"] = power(250, 200, 3, "WASTE");
  t->render->sprites.clear();
  still_at(f, t, 1, "terrain_specials_%04i", v(0, 6)).z = Z_TOWER_BASES;
  // The terrain is sprite 1, so layer n lands on sprite n + 1: layer 1 on 2, layer 9 on 10. All
  // share one offset, which keeps the pieces of the tower aligned.
  for (int layer = 1; layer <= 9; ++layer) {
    Sprite& s =
        animated_at(f, t, layer + 1, fmt::sprintf("towermecha_layer%d", layer), "idle", v(0, 46));
    s.loop = false;
    s.z = Z_TOWER_BASES;
  }

  // Built from a bare component list instead of a soldier template. It has no health and no melee
  // component, so code that handles soldiers in general can't assume either of them here.
  auto m = f.t("soldier_mecha", {},
               {"pos", "render", "motion", "nav_rally", "main_script", "vis", "idle_flip",
                "attacks", "powers", "mecha"});
  m->vis->bans = F_RANGED;
  m->motion->max_speed = 60;
  m->idle_flip->cooldown = 5;
  m->idle_flip->last_dir = 1;
  m->idle_flip->walk_dist = 27;
  bind(*m->main_script, "scripts.soldier_mecha", INSERT | UPDATE | templates::REMOVE);
  (*m->powers)["missile"] = Power{};
  (*m->powers)["oil"] = Power{};
  {
    Sprite& body = sprite(m);
    body.prefix = "soldiermecha";
    body.name = "idle";
    body.anchor.y = 0.11;
    // A single animation stands for the walk in whatever direction, so the mech has no separate up
    // and down views.
    body.angles = AngleSets{{"walk", {"running"}}};
    // The oil tank is a second sprite with the same anchor as the body, so the two stay joined
    // when the mech moves. Change both anchors together.
    Sprite& tank = f.add_sprite(m);
    tank.prefix = "soldiermechaoil";
    tank.name = "idle";
    tank.anchor.y = 0.11;
  }
  {
    // The cooldown comes to 1 s at 30 frames a second: 0.2 s plus 24 frames. The lists below run
    // in parallel, so entry 0 is the left bomb, fired at frame 12 from (-17, 79), and entry 1 the
    // right one, at frame 10 from (-28, 70).
    Attack bomb = bullet_attack(f, "bomb_mecha", 0.2 + fts(24), F_RANGED, F_FLYING);
    bomb.max_range = 128;
    bomb.animations = std::vector<std::string>{"bombleft", "bombright"};
    bomb.shoot_times = std::vector<double>{fts(12), fts(10)};
    bomb.bullet_start_offset = std::vector<Point>{v(-17, 79), v(-28, 70)};
    bomb.node_prediction = 1;
    // No bans, so this is the one weapon of the mech that can be aimed at flyers. Its three
    // animations are the start, loop and end of a salvo, and don't pair up with the two shoot
    // times and offsets.
    Attack missile = bullet_attack(f, "missile_mecha", 6, F_RANGED, 0);
    missile.max_range = 224;
    missile.animations = std::vector<std::string>{"missilestart", "missileloop", "missileend"};
    missile.shoot_times = std::vector<double>{fts(3), fts(12)};
    missile.bullet_start_offset = std::vector<Point>{v(33, 44), v(46, 57)};
    missile.burst = 0;
    Attack oil = bullet_attack(f, "oil_mecha", 10, F_RANGED, F_FLYING);
    oil.max_range = 57.6;
    oil.animation = "oilposture";
    oil.shoot_time = fts(17);
    oil.bullet_start_offset = std::vector<Point>{v(-24, 0)};
    oil.node_prediction = 1;
    m->attacks->list = {bomb, missile, oil};
  }
  auto bomb = f.t("bomb_mecha", "bomb");
  still(bomb, "mech_bomb");
  bomb->bullet->flight_time = fts(26);
  bomb->bullet->hit_fx = "fx_explosion_fragment";
  bomb->bullet->damage_min = 25;
  bomb->bullet->damage_max = 55;
  bomb->bullet->damage_radius = 57.6;

  auto missile = f.t("missile_mecha", "bullet", {"bullet_options"});
  bind(*missile->main_script, "scripts.missile", INSERT | UPDATE);
  {
    Sprite& s = sprite(missile);
    s.prefix = "missile_mecha";
    s.name = "flying";
    s.loop = true;
    Bullet& b = *missile->bullet;
    b.damage_type = DAMAGE_EXPLOSION;
    b.damage_min = 20;
    b.damage_max = 80;
    b.damage_radius = 41.25;
    b.damage_flags = F_AREA;
    b.vis_flags = F_RANGED;
    b.min_speed = 300;
    b.max_speed = 450;
    b.acceleration_factor = 0.1;
    // Ten degrees a frame, converted to radians a second, which limits how sharply the missile can
    // curve towards its target.
    b.turn_speed = 10 * FPS * km::pi / 180;
    b.hit_fx = "fx_explosion_air";
    b.hit_fx_water = "fx_explosion_water";
    b.particles_name = "ps_missile_mecha";
    BulletOptions& o = *missile->get<BulletOptions>();
    // Far larger than the ranges used elsewhere here, so distance is in practice no limit when the
    // missile looks for a new target.
    o.retarget_range = 99999;
    o.hit_fx_air = "fx_explosion_air";
  }
  missile->sound_events->insert = {"RocketLaunchSound"};
  missile->sound_events->hit = {"BombExplosionSound"};
  missile->sound_events->hit_water = {"SMWaterExplosion"};
  f.t("ps_missile_mecha", "ps_missile");

  // The mech's oil attack names this aura as its bullet, so the shot becomes the puddle itself. It
  // slows through mod_slow_oil and passes over friends and flyers.
  auto oil = f.t("oil_mecha", "aura", {"render", "tween"});
  {
    Aura& a = *oil->aura;
    a.mod = "mod_slow_oil";
    a.duration = 2;
    a.duration_inc = 2;
    a.cycle_time = 0.3;
    a.radius = 51.2;
    a.vis_bans = F_FRIEND | F_FLYING;
    a.vis_flags = F_MOD;
  }
  bind(*oil->main_script, "scripts.aura_apply_mod", INSERT | UPDATE);
  still(oil, "Mecha_Shit").z = Z_DECALS;
  oil->sound_events->insert = {"MechOil"};
  oil->tween->props.clear();
  oil->tween->remove = false;
  {
    TweenProp& alpha = f.add_prop(oil);
    alpha.name = "alpha";
    alpha.sprite_id = {1};
    // Full strength until 0.6 s before the end, then down to 0. The times are expressions because
    // the duration varies; the plain numbers 3.4 and 4 fit a duration of 2 plus one increase of 2.
    // The text of an expression and its bound function must be changed together.
    alpha.keys = {key(0, 255),
                  key_at(ExprFn::bind("this.aura.actual_duration-0.6", &oil_fade_start), 3.4, 255),
                  key_at(ExprFn::bind("this.aura.actual_duration", &oil_duration), 4, 0)};
    TweenProp& scale = f.add_prop(oil);
    scale.name = "scale";
    scale.sprite_id = {1};
    scale.keys = {key(0, v(0.6, 0.6)), key(0.3, v(1, 1))};
  }
}

// ---- earthquake tower -----------------------------------------------------------------------

void register_dwaarp(File& f) {
  auto t = f.t("tower_dwaarp", "tower", {"attacks", "powers", "dwaarp"});
  t->tower->type = "dwaarp";
  t->tower->level = 1;
  t->tower->price = 400;
  t->info->portrait = tower_portrait(11);
  t->info->enc_icon = 14;
  t->attacks->range = 179.2;
  t->sound_events->insert = {"EarthquakeTauntReady"};
  bind(*t->main_script, "scripts.tower_dwaarp", INSERT | UPDATE);
  (*t->powers)["drill"] = power(400, 200, 3, std::nullopt, 36);
  (*t->powers)["lava"] = power(300, 250, 3, "BLAST", 37);
  {
    Attack pulse = f.attack("area_attack");
    pulse.vis_flags = F_RANGED;
    pulse.vis_bans = F_FLYING;
    pulse.damage_flags = F_AREA;
    // Flyers are excluded twice: vis_bans keeps them from being chosen as targets, and damage_bans
    // keeps the blast from hurting those that happen to be in the area.
    pulse.damage_bans = F_FLYING;
    pulse.damage_min = 25;
    pulse.damage_max = 45;
    pulse.damage_type = DAMAGE_EXPLOSION;
    pulse.cooldown = 3;
    pulse.hit_time = fts(13);
    pulse.mod = "mod_slow_dwaarp";
    pulse.sound = "EarthquakeAttack";
    Attack lava = f.attack("bullet_attack");
    lava.bullet = "lava";
    lava.cooldown = 15;
    lava.sound = "EarthquakeLavaSmash";
    Attack drill = f.attack("bullet_attack");
    drill.bullet = "drill";
    drill.vis_flags = F_DRILL | F_RANGED;
    drill.vis_bans = F_FLYING | F_CLIFF | F_BOSS;
    drill.cooldown = 29;
    // A negative step, so the wait gets shorter as the power grows: 3 s less each time, and three
    // steps bring 29 down to 20.
    drill.cooldown_inc = -3;
    drill.hit_time = fts(46);
    drill.sound = "EarthquakeDrillIn";
    t->attacks->list = {pulse, lava, drill};
  }
  t->render->sprites.clear();
  still_at(f, t, 1, "terrain_specials_%04i", v(0, 12)).z = Z_TOWER_BASES;
  still_at(f, t, 2, "EarthquakeTower_Base", v(0, 40));
  animated_at(f, t, 3, "towerdwaarp", "idle", v(0, 40)).loop = false;
  // The siren and the lights start hidden and stay in the list, so sprites 4 and 5 keep their
  // places for whatever turns them on.
  animated_at(f, t, 4, "towerdwaarp", "siren", v(1, 76)).hidden = true;
  animated_at(f, t, 5, "towerdwaarp", "lights", IS_PHONE_OR_TABLET ? v(0, 40) : v(-3, 40)).hidden =
      true;

  auto drill = f.t("drill", "bullet");
  drill->bullet->pop = std::vector<std::string>{"pop_splat"};
  // The kill is immediate, so no damage range is given. The drill attack bans bosses, which keeps
  // this damage type away from them.
  drill->bullet->damage_type = DAMAGE_INSTAKILL;
  drill->main_script->update = ScriptUpdateFn::named("scripts.drill.update");
  drill->sound_events->insert = {"EarthquakeDrillOut"};
  {
    Sprite& s = sprite(drill);
    s.prefix = "drill";
    s.name = "ground";
    s.animated = true;
    s.loop = false;
    s.anchor = v(0.5, 0.3);
    s.z = Z_OBJECTS;
  }
  // The options component has to be added before the next line reads it through get.
  f.add(drill, {"bullet_options"});
  drill->get<BulletOptions>()->hit_time = fts(3);

  sheet_decal(f, "decal_dwaarp_smoke", "smoke", Z_DECALS);
  sheet_decal(f, "decal_dwaarp_smoke_water", "smokewater", Z_DECALS);
  {
    auto vapor = sheet_decal(f, "decal_dwaarp_scorched_water", "vapor", Z_OBJECTS);
    // Turns the one-run decal into a looping one. With runs at 0 the number of passes no longer
    // ends it, and the 3 s duration does.
    sprite(vapor).loop = true;
    vapor->timed->duration = 3;
    vapor->timed->runs = 0;
  }
  {
    auto pulse = f.t("decal_dwaarp_pulse", "decal_tween");
    still(pulse, "EarthquakeTower_HitDecal3").z = Z_DECALS;
    pulse->tween->props.clear();
    TweenProp& scale = f.add_prop(pulse);
    scale.name = "scale";
    scale.sprite_id = {1};
    // Growth and fade both take 0.32 s, so the ring reaches 2.4 times its size just as it vanishes
    // and is removed.
    scale.keys = {key(0, v(1, 1)), key(0.32, v(2.4, 2.4))};
    TweenProp& alpha = f.add_prop(pulse);
    alpha.name = "alpha";
    alpha.sprite_id = {1};
    alpha.keys = {key(0, 255), key(0.32, 0)};
    pulse->tween->remove = true;
  }
  // Appears within 0.1 s, stays full until 3 s and is gone at 3.6 s. Both scorch marks share these
  // keys, so they fade together.
  const std::vector<TweenKey> scorch = {key(0, 0), key(0.1, 255), key(3, 255), key(3.6, 0)};
  fading_decal(f, "decal_dwaarp_scorched", "EarthquakeTower_Lava1", scorch);
  fading_decal(f, "decal_dwaarp_tower_scorched", "EarthquakeTower_Lava", scorch);
}

// ---- neptune tower --------------------------------------------------------------------------

void register_neptune(File& f) {
  auto holder =
      f.t("tower_neptune_holder", {}, {"tower", "tower_holder", "pos", "render", "ui", "info"});
  holder->tower->type = "holder_neptune";
  holder->tower->level = 1;
  holder->tower->can_be_mod = false;
  holder->info->fn = InfoFn::named("scripts.tower_neptune_holder.get_info");
  holder->info->portrait = tower_portrait(21);
  holder->ui->click_rect = r(-40, -10, 80, 90);
  // Hidden, but it holds index 1 so that the visible picture is sprite 2.
  still_at(f, holder, 1, "neptuno_0001", v(0, 3)).hidden = true;
  still_at(f, holder, 2, "neptuno_0001", v(0, 39));

  auto t = f.t("tower_neptune", "tower", {"powers", "user_selection", "attacks"});
  t->tower->type = "neptune";
  t->tower->level = 1;
  t->tower->price = 500;
  t->tower->can_be_mod = false;
  t->tower->terrain_style.reset();
  t->info->fn = InfoFn::named("scripts.tower_neptune.get_info");
  t->info->portrait = tower_portrait(21);
  t->ui->click_rect = r(-40, -10, 80, 90);
  {
    Power ray = power(0, 500, 3);
    // The tower comes with the first level of its ray, which is why the base price is 0. Of the
    // three levels two are left to buy.
    ray.level = 1;
    (*t->powers)["ray"] = ray;
  }
  bind(*t->main_script, "scripts.tower_neptune", INSERT | UPDATE);
  t->sound_events->insert = {"GUITowerBuilding"};
  t->sound_events->mute_on_level_insert = true;
  {
    Attack a = f.attack("bullet_attack");
    a.bullet = "ray_neptune";
    a.cooldown = 30;
    a.bullet_start_offset = std::vector<Point>{v(17, 105)};
    t->attacks->list = {a};
  }
  t->render->sprites.clear();
  still_at(f, t, 1, "neptuno_0002", v(0, 3)).hidden = true;
  {
    Sprite& glow = templates::nth(f, t, 2);
    // With no prefix the name stands for the whole animation, unlike the sprites set through
    // animated_at.
    glow.prefix.reset();
    glow.name = "towerneptune_trident_glow";
    glow.animated = true;
    glow.offset = v(0, 39);
  }
  still_at(f, t, 3, "neptuno_0002", v(0, 39));
  animated_at(f, t, 4, "towerneptune", "charged", v(0, 39));
  // Listed in sprite order, which isn't the order of the numbers in the names: sprite 5 shows
  // gems_3, 6 gems_1 and 7 gems_2. The first starts visible and ready, the other two hidden and
  // empty.
  const char* gems[] = {"towerneptune_gems_3", "towerneptune_gems_1", "towerneptune_gems_2"};
  for (int i = 0; i < 3; ++i) {
    Sprite& g = animated_at(f, t, 5 + i, gems[i], i == 0 ? "ready" : "empty", v(0, 39));
    g.fps = 15;
    g.hidden = i > 0;
  }
  animated_at(f, t, 8, "towerneptune_gems_eyes", "empty", v(0, 39)).loop = false;
  animated_at(f, t, 9, "towerneptune_gems_trident", "empty", v(0, 39)).loop = false;
  // Placed at (17, 105), the same point as the ray's start offset, so the glow sits where the ray
  // leaves the trident. Move both together.
  animated_at(f, t, 10, "towerneptune_tip_glow", "pick", v(17, 105)).hidden = true;

  auto ray = f.t("ray_neptune", "bullet", {"bullet_options", "neptune_ray"});
  ray->get<BulletOptions>()->image_width = 358;
  {
    Sprite& s = sprite(ray);
    s.prefix.reset();
    s.name = "ray_neptune";
    s.animated = true;
    s.loop = false;
    // Anchored at the middle of its left edge, so the picture extends from the starting point
    // instead of being centred on it.
    s.anchor = v(0, 0.5);
    Bullet& b = *ray->bullet;
    b.damage_type = DAMAGE_TRUE;
    b.damage_radius = 38.4;
    b.hit_fx = "fx_ray_neptune_explosion";
    NeptuneRay& n = *ray->get<NeptuneRay>();
    // One entry per level of the ray power: 250 to 750 at level 1, 1000 to 2000 at level 3. The
    // length matches the limit of 3, so raising that limit needs more entries in both lists.
    n.damage_min_levels = {250, 500, 1000};
    n.damage_max_levels = {750, 1500, 2000};
    n.damage_rect = r(-40, -2, 80, 50);
  }
  ray->sound_events->insert = {"PolymorphSound"};
  ray->main_script->update = ScriptUpdateFn::named("scripts.ray_neptune.update");

  auto fx = f.t("fx_ray_neptune_explosion", "decal_timed");
  {
    Sprite& s = sprite(fx);
    s.prefix.reset();
    s.name = "ray_neptune_explosion";
    s.animated = true;
    s.loop = false;
    s.anchor.y = 11.0 / 45;
    s.z = Z_BULLETS;
  }
}

}  // namespace

void register_towers_artillery(File& f) {
  // Comes first because the templates below name component types such as dwaarp and neptune_ray,
  // which must be known by then.
  vh2_towers::register_artillery_components(f.E);
  register_mech(f);
  register_dwaarp(f);
  register_neptune(f);
}

}  // namespace vh2_templates
