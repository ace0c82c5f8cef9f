// Effects that play one animation where something happened and go away, the emitters that
// trail projectiles and units, and the comic pop texts. Whoever creates an effect sets its
// position and the time stamp of sprite 1.
#include "all/components/coin_shower.h"
#include "all/services/services.h"
#include "all/templates_parts.h"
#include "lib/zcore/math.h"

namespace templates {

namespace {

// An effect whose sprite 1 plays prefix_name (or, with no prefix, the animation name).
EntityPtr effect(File& f, std::string_view name, std::string_view base, const char* prefix,
                 const char* anim_name) {
  auto e = f.t(name, base);
  Sprite& s = sprite(e);
  if (prefix) {
    s.prefix = prefix;
  } else {
    s.prefix.reset();
  }
  s.name = anim_name;
  return e;
}

void pop(File& f, std::string_view name, const char* image, double y_offset = 30,
         bool over_target = false) {
  auto p = f.t(name, "pop");
  still(p, image);
  if (y_offset != 30) p->pop_y_offset = y_offset;
  if (over_target) p->pop_over_target = true;
}

}  // namespace

void register_effects(File& f) {
  // ---- bases ----------------------------------------------------------------------------------
  // Removed by the timed system after one run of sprite 1.
  auto fx = f.t("fx", {}, {"pos", "render", "timed"});
  fx->timed->runs = 1;
  sprite(fx).loop = false;
  sprite(fx).z = Z_EFFECTS;

  // Removed when its fade ends.
  auto fade = f.t("fx_fade", {}, {"pos", "render", "tween"});
  sprite(fade).loop = false;
  sprite(fade).z = Z_EFFECTS;
  prop(fade).keys = {key(0.5, 255), key(1.5, 0)};

  // ---- shared effects -------------------------------------------------------------------------
  // `size_names` is indexed by the unit size of the unit the effect belongs to; its creator puts
  // that entry in place of `name`.
  {
    auto e = effect(f, "fx_unit_explode", "fx", "explode", "small");
    Sprite& s = sprite(e);
    s.size_names = std::vector<std::string>{"small", "big", "big"};
    s.anchor.y = 0.22;
    s.z = Z_OBJECTS;
    s.draw_order = 1;
  }
  {
    auto e = effect(f, "fx_soldier_desintegrate", "fx", nullptr, "desintegrate_soldier");
    Sprite& s = sprite(e);
    s.anchor.y = 0.24;
    s.z = Z_OBJECTS;
    s.draw_order = 1;
  }
  {
    auto e = effect(f, "fx_enemy_desintegrate", "fx_fade", "desintegrate_enemy", "small");
    Sprite& s = sprite(e);
    s.size_names = std::vector<std::string>{"small", "small", "big"};
    s.anchor.y = 0.22;
    s.z = Z_OBJECTS;
    s.draw_order = 1;
  }
  {
    // Named by no code of this build.
    auto e = effect(f, "fx_enemy_desintegrate_air", "fx", "desintegrate_enemy_air", "small");
    Sprite& s = sprite(e);
    s.anchor.y = 0.3692308;
    s.z = Z_OBJECTS;
    s.draw_order = 1;
  }
  {
    auto e = effect(f, "fx_spider_explode", "fx", "spider_explode", "small");
    Sprite& s = sprite(e);
    s.offset = v(0, 12);
    s.size_names = std::vector<std::string>{"small", "small", "big"};
    s.z = Z_OBJECTS;
    s.draw_order = 1;
  }
  {
    // The creator appends "_" and the target's blood colour to the size name.
    auto e = effect(f, "fx_bleeding", "fx", "bleeding", "big_red");
    Sprite& s = sprite(e);
    s.size_names = std::vector<std::string>{"small", "big", "big"};
    s.use_blood_color = true;
    s.z = Z_OBJECTS;
    s.draw_order = 20;
  }
  {
    // The creator names the sprite after the target's blood colour.
    auto splat = effect(f, "fx_blood_splat", "fx", "blood_splat", "red");
    f.add(splat, {"sound_events"});
    sprite(splat).anchor.x = 0.4285714;
    splat->use_blood_color = true;
    splat->sound_events->insert = {"HitSound"};
  }
  {
    auto e = effect(f, "fx_explosion_big", "fx", "explosion", "big");
    Sprite& s = sprite(e);
    s.anchor.y = 0.13;
    s.z = Z_OBJECTS;
    s.sort_y_offset = -2;
  }
  // The big explosion's animation at 0.9 scale.
  sprite(f.t("fx_explosion_small", "fx_explosion_big")).scale = v(0.9, 0.9);
  {
    auto e = effect(f, "fx_explosion_fragment", "fx", "explosion", "fragment");
    Sprite& s = sprite(e);
    s.anchor.y = 0.13;
    s.z = Z_OBJECTS;
    s.sort_y_offset = -2;
  }
  effect(f, "fx_explosion_air", "fx", "explosion", "air");
  {
    auto e = effect(f, "fx_explosion_water", "fx", "explosion", "water");
    Sprite& s = sprite(e);
    s.anchor.y = 0.2;
    s.z = Z_OBJECTS;
    s.sort_y_offset = -2;
  }
  sprite(effect(f, "fx_splash_small", "fx", "water_splash", "small")).anchor.y = 0.286;
  {
    auto e = effect(f, "fx_enemy_splash", "fx", "enemy_water_splash", "small");
    Sprite& s = sprite(e);
    s.size_names = std::vector<std::string>{"small", "small", "big"};
    s.anchor.y = 0.2368421;
    s.z = Z_OBJECTS;
    s.sort_y_offset = -8;
  }
  sprite(effect(f, "fx_smoke_bullet", "fx", "smoke", "bullet")).anchor.y = 0;
  sprite(effect(f, "fx_rifle_smoke", "fx", nullptr, "fx_rifle_smoke")).anchor = v(-0.2, 0.5);
  effect(f, "fx_tower_buy_dust", "fx", nullptr, "tower_build_dust");
  effect(f, "fx_tower_sell_dust", "fx", nullptr, "tower_sell_dust");
  effect(f, "fx_bolt_hit", "fx", nullptr, "bolt_hit");
  sprite(effect(f, "fx_ground_hit", "fx", nullptr, "ground_hit_smoke")).anchor.y = 0.27;
  {
    // Ends at whichever comes first: one run of its animation or its fade at 0.8 s.
    auto coin = effect(f, "fx_coin_jump", "fx", nullptr, "fx_coin_jump");
    f.add(coin, {"tween", "sound_events"});
    sprite(coin).z = Z_BULLETS;
    sprite(coin).offset.y = 40;
    prop(coin).keys = {key(0, 255), key(0.5, 255), key(0.8, 0)};
    coin->sound_events->insert = {"AssassinGold"};
  }

  // Drops coin_count coin effects one coin_delay apart, then removes itself.
  auto shower = f.t("fx_coin_shower", "decal_scripted", {"coin_shower"});
  {
    CoinShower& c = *shower->get<CoinShower>();
    c.coin_count = 10;
    c.coin_delay = fts(5);
    c.coin_fx = "fx_coin_jump";
    c.coin_tween_time = std::vector<double>{fts(7), fts(10)};
    c.coin_tween_x_offset = std::vector<double>{13, 25};
  }
  shower->main_script->update = ScriptUpdateFn::named("scripts.fx_coin_shower.update");
  // It draws nothing itself (its coins do): the scripted decal's default sprite would name an
  // animation "idle" the table does not have, an error at every mini-boss's death.
  shower->render->sprites.clear();

  // ---- particle systems -----------------------------------------------------------------------
  // The creator sets particle_system.track_id to the entity followed.
  f.t("particle_system", {}, {"pos", "particle_system"});

  // Trails the fire-rain fireballs.
  auto fireball = f.t("ps_power_fireball", "particle_system");
  {
    ParticleSystem& p = *fireball->particle_system;
    p.name = "fireball_particle";
    p.animated = true;
    p.particle_lifetime = {0.25, 0.35};
    p.alphas = {255, 0};
    p.scales_x = std::vector<double>{1, 2.5};
    p.scales_y = std::vector<double>{1, 2.5};
    p.scale_var = std::vector<double>{0.4, 0.9};
    p.loop = false;
    p.scale_same_aspect = false;
    p.emit_spread = km::pi;
    p.emission_rate = 60;
  }

  // Trails swimming enemies.
  auto water = f.t("ps_water_trail", "particle_system");
  {
    ParticleSystem& p = *water->particle_system;
    p.name = "UnderwaterParticle2";
    p.animated = false;
    p.particle_lifetime = {0.3, 1.2};
    p.alphas = {255, 10};
    p.scales_x = std::vector<double>{1, 0.05};
    p.scales_y = std::vector<double>{1, 0.05};
    p.scale_var = std::vector<double>{0.9, 1.1};
    p.emission_rate = 30;
    p.z = Z_OBJECTS;
  }

  // The base of the game's missile smoke.
  auto missile = f.t("ps_missile", {}, {"pos", "particle_system"});
  {
    ParticleSystem& p = *missile->particle_system;
    p.name = "particle_smokelet";
    p.animated = false;
    p.particle_lifetime = {1.6, 1.8};
    p.alphas = {255, 0};
    p.scales_x = std::vector<double>{1, 3};
    p.scales_y = std::vector<double>{1, 3};
    p.scale_var = std::vector<double>{0.4, 0.95};
    p.scale_same_aspect = false;
    p.emit_spread = km::pi;
    p.emission_rate = 30;
  }

  // ---- pop texts ------------------------------------------------------------------------------
  // Jumps out in 0.4 s (scale 0.75, 1.2, 1, 1.1, 1), holds until 0.9 s and is removed.
  auto base = f.t("pop", {}, {"pos", "render", "tween"});
  base->pop_y_offset = 30;
  still(base, sprite(base).name).z = Z_EFFECTS;
  // Shown unless the edition's features table hides them.
  sprite(base).hidden = services::features().feature("pops_hidden");
  base->tween->remove = true;
  prop(base).name = "scale";
  prop(base).keys = {key(0, vv(0.75)),  key(0.1, vv(1.2)), key(0.2, vv(1)),
                     key(0.3, vv(1.1)), key(0.4, vv(1)),   key(0.9, vv(1))};

  pop(f, "pop_zap", "pop_0001");
  pop(f, "pop_oof", "pop_0002");
  pop(f, "pop_kboom", "pop_0004");
  pop(f, "pop_pow", "pop_0005", 40);
  pop(f, "pop_sok", "pop_0006", 40);
  pop(f, "pop_kapow", "pop_0008", 40);
  pop(f, "pop_whaam", "pop_0009", 40);
  pop(f, "pop_zapow", "pop_0017");
  pop(f, "pop_thunk", "pop_0019");
  pop(f, "pop_puff", "pop_0010");
  pop(f, "pop_bzzt", "pop_0011");
  pop(f, "pop_zap_arcane", "pop_0012");
  pop(f, "pop_shunt", "pop_0013");
  pop(f, "pop_zap_sorcerer", "pop_0014");
  pop(f, "pop_aack", "pop_0015");
  pop(f, "pop_shunt_violet", "pop_0016");
  pop(f, "pop_sishh", "pop_0018");
  pop(f, "pop_instakill", "pop_0020", 30, true);
  pop(f, "pop_splat", "pop_0020", 30, true);
  pop(f, "pop_slurp", "pop_0021");
}

}  // namespace templates
