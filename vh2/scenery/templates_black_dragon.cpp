// The underground stage's black dragon (scripts_black_dragon.cpp): the dragon with its snoring
// bubbles, shadow and burning spot, its flame and fire, the burning of a tower, the spot left
// where the fire stops and the gold pile the player may rob while it is away.
#include <string>

#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/scenery/scripts_black_dragon.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::animated_at;
using templates::File;
using templates::key;
using templates::nth;
using templates::prop;
using templates::sprite;
using templates::still_at;

void dragon(File& f) {
  auto d = f.t("decal_black_dragon", "decal_scripted",
               {"motion", "attacks", "tween", "ui", "sound_events", "black_dragon"});
  d->main_script->update = ScriptUpdateFn::named("scripts.decal_black_dragon.update");
  {
    Attack a = f.attack("mod_attack");
    a.mod = "mod_black_dragon";
    a.max_range = 30;  // the burning's reach around the fire point
    d->attacks->list = {a};
  }
  Sprite& body = sprite(d);
  body.prefix = "decal_black_dragon";
  body.name = "idle";
  body.z = Z_OBJECTS;
  Sprite& zzz = animated_at(f, d, 2, "decal_black_dragon", "zzz", v(0, 0));
  zzz.hidden = true;
  zzz.loop = false;
  zzz.z = Z_OBJECTS + 1;
  Sprite& shadow = still_at(f, d, 3, "Stage12_Dragon_Shadow", v(0, 49));
  shadow.hidden = true;
  shadow.z = Z_DECALS;
  Sprite& burn = nth(f, d, 4);
  burn.animated = true;
  burn.prefix.reset();
  burn.name = "black_dragon_flame_hit";
  burn.offset = v(105, 10);
  burn.hidden = true;
  burn.z = Z_DECALS + 1;
  d->sound_events->more["wakeup"] = {"SpecialBlackDragonTaunt"};
  d->sound_events->more["fire"] = {"SpecialBlackDragonFire"};
  d->tween->remove = false;
  d->tween->disabled = true;
  prop(d).name = "alpha";
  prop(d).sprite_id = SpriteIds{2};
  prop(d).keys = {key(0, 255), key(fts(8), 0)};
  d->ui->can_click = true;
  d->ui->click_rect = r(-50, 30, 110, 90);
  d->motion->max_speed = 12 * FPS;
  {
    BlackDragon& b = *d->get<BlackDragon>();
    b.speed_fly = 12 * FPS;
    b.speed_takeoff = 5 * FPS;
  }

  auto flame = f.t("ps_black_dragon_flame", {}, {"pos", "particle_system"});
  {
    ParticleSystem& p = *flame->particle_system;
    p.name = "black_dragon_flame";
    p.animated = true;
    p.emission_rate = 20;
    p.emit_direction = -km::pi / 5;
    p.emit_spread = km::pi / 24;
    p.emit_area_spread = v(4, 4);
    p.emit_speed = std::vector<double>{24 * FPS, 22 * FPS};
    p.particle_lifetime = {fts(6), fts(6)};
    p.scale_same_aspect = true;
    p.emit = false;
  }
  auto fire = f.t("ps_black_dragon_fire", {}, {"pos", "particle_system"});
  {
    ParticleSystem& p = *fire->particle_system;
    p.name = "black_dragon_fire";
    p.animated = true;
    p.emission_rate = 15;
    p.emit_area_spread = v(4, 15);
    p.alphas = {255, 255, 0};
    p.particle_lifetime = {fts(20), fts(25)};
    p.anchor = v(0.5, 0.25);
    p.scale_same_aspect = true;
    p.emit = false;
  }

  auto hit = f.t("fx_black_dragon_flame_hit", "decal_tween");
  {
    Sprite& s = sprite(hit);
    s.animated = true;
    s.prefix.reset();
    s.name = "black_dragon_flame_hit";
    s.loop = true;
    s.z = Z_DECALS + 1;
  }
  prop(hit).name = "alpha";
  prop(hit).keys = {key(0, 255), key(0.3, 0)};

  // Burns a tower: blocked for as long as the dragon drew, "start", "loop" and "end" on it.
  auto burning = f.t("mod_black_dragon", "modifier", {"render"});
  burning->modifier->duration = 7;
  burning->main_script->update = ScriptUpdateFn::named("scripts.mod_tower_block.update");
  {
    Sprite& s = sprite(burning);
    s.prefix = "black_dragon_tower_fire";
    s.name = "start";
    s.anchor.y = 0.19;
    s.draw_order = 10;
  }
}

void gold(File& f) {
  auto g =
      f.t("button_steal_dragon_gold", {}, {"pos", "main_script", "ui", "render", "dragon_gold"});
  g->main_script->update = ScriptUpdateFn::named("scripts.button_steal_dragon_gold.update");
  // The hoard itself, over its tap area (the stage's picture is the same pile).
  {
    Sprite& s = templates::still(g, "Stage12_DragonGold");
    s.offset = v(44, 33.5);
    s.z = Z_DECALS + 1;
  }
  g->ui->can_click = true;
  g->ui->click_rect = r(0, 0, 88, 67);
}

}  // namespace

void register_black_dragon(File& f) {
  vh2_scripts::register_black_dragon_components(f.E);
  dragon(f);
  gold(f);
}

}  // namespace vh2_templates
