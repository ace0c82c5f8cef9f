// The player's two powers (fire rain, reinforcements) and the shop items (coins, hearts, the
// freeze bomb, dynamite, the atomic freeze and the atomic bomb), with the projectiles, effects
// and decals they spawn. The battle HUD creates them where the player points.
#include "all/components/fire_rain.h"
#include "all/components/freeze_mod.h"
#include "all/components/shop_item.h"
#include "all/templates_parts.h"
#include "lib/zcore/math.h"

namespace templates {

namespace {

// Tween key times that content gives as expressions of the entity, evaluated once when the
// entity is inserted (so they follow the durations the upgrades give). Registered under the
// expression's text.
double aura_duration(const Entity* self, const Store*) {
  return self && self->aura ? self->aura->duration : 0;
}
double aura_duration_less_half(const Entity* self, const Store* store) {
  return aura_duration(self, store) - 0.5;
}
double own_duration(const Entity* self, const Store*) {
  return self ? self->duration.value_or(0) : 0;
}
double own_duration_plus_half(const Entity* self, const Store* store) {
  return own_duration(self, store) + 0.5;
}

// What the freeze items leave alone, and what the freeze bomb holds for half the time.
std::vector<std::string> freeze_excluded() {
  return {"eb_umbra", "enemy_umbra_piece", "enemy_umbra_piece_flying", "enemy_tremor",
          "enemy_headless_horseman"};
}

void can_select(const EntityPtr& e, const std::string& script) {
  e->user_selection->can_select_point_fn = CanSelectPointFn::named(script + ".can_select_point");
}

void register_power_controls(File& f) {
  auto fire = f.t("power_fireball_control", {},
                  {"user_power", "pos", "main_script", "user_selection", "fire_rain"});
  fire->cooldown = 80;
  {
    FireRain& r = *fire->get<FireRain>();
    r.max_spread = 20;
    r.fireball_count = 3;
    r.cataclysm_count = 0;
  }
  fire->main_script->update = ScriptUpdateFn::named("scripts.power_fireball_control.update");
  can_select(fire, "scripts.power_fireball_control");

  // The phone HUD takes the reinforcement button's cooldown from re_current_1 instead.
  auto re = f.t("power_reinforcements_control", {},
                {"user_power", "pos", "main_script", "user_selection"});
  re->cooldown = 99;
  re->main_script->insert = ScriptInsertFn::named("scripts.power_reinforcements_control.insert");
  can_select(re, "scripts.power_reinforcements_control");
}

void register_fire_rain(File& f) {
  auto ball = f.t("power_fireball", "bullet", {"fire_rain"});
  {
    Bullet& b = *ball->bullet;
    b.min_speed = 0;
    b.max_speed = 15 * FPS;
    b.acceleration_factor = 0.05;
    b.damage_min = 30;
    b.damage_max = 60;
    b.damage_type = DAMAGE_TRUE;
    b.damage_radius = 60;
    b.damage_flags = F_AREA;
    b.hit_fx = "fx_fireball_explosion";
    b.hit_decal = "decal_bomb_crater";
  }
  ball->get<FireRain>()->scorch_earth = false;
  ball->main_script->update = ScriptUpdateFn::named("scripts.power_fireball.update");
  animation(ball, "fireball_proyectile").z = Z_BULLETS;
  ball->sound_events->insert = {"FireballRelease"};
  ball->sound_events->hit = {"FireballHit"};

  auto explosion = f.t("fx_fireball_explosion", "fx");
  animation(explosion, "fireball_explosion").anchor.y = 0.15;
  sprite(explosion).z = Z_OBJECTS;

  auto shadow = f.t("decal_fireball_shadow", "decal");
  animation(shadow, "fireball_shadow").loop = false;

  // Burns what stands in it; fades in, and out half a second before its aura ends.
  auto water = f.t("power_scorched_water", "aura", {"render", "tween"});
  {
    Aura& a = *water->aura;
    a.duration = 5;
    a.radius = 65;
    a.cycle_time = 1;
    a.damage_min = 10;
    a.damage_max = 20;
    a.damage_type = DAMAGE_PHYSICAL;
    a.vis_flags = F_MOD;
    a.vis_bans = F_FRIEND | F_FLYING;
  }
  water->main_script->update = ScriptUpdateFn::named("scripts.aura_apply_damage.update");
  animation(water, "fireball_vapor").z = Z_OBJECTS;
  sprite(water).sort_y_offset = -2;
  water->tween->remove = false;
  {
    TweenProp& p = prop(water);
    p.sprite_id = {1};
    p.loop = false;
    p.keys = {
        key(0, 0),
        key(fts(10), 255),
        key_at(ExprFn::bind("this.aura.duration-0.5", &aura_duration_less_half), 4.5, 255),
        key_at(ExprFn::bind("this.aura.duration", &aura_duration), 5, 0),
    };
  }

  // A copy made here: the upgrades patch both auras one by one.
  auto earth = f.t("power_scorched_earth", "power_scorched_water");
  still(earth, "decal_scorched_earth_base").z = Z_DECALS;
  {
    Sprite& fire = f.add_sprite(earth);
    fire.animated = false;
    fire.name = "decal_scorched_earth_fire";
    fire.z = Z_DECALS;
    TweenProp& p = f.add_prop(earth);
    p.sprite_id = {2};
    p.loop = true;
    p.keys = {key(0, 0), key(0.5, 255), key(1, 0)};
  }
}

void register_shop_items(File& f) {
  f.t("user_item", {}, {"user_item", "pos", "main_script", "user_selection"});

  auto bomb_item = f.t("user_item_atomic_bomb", {},
                       {"user_item", "pos", "main_script", "user_selection", "shop_item"});
  bomb_item->get<ShopItem>()->plane_transit_duration = 5;  // the destinations are the HUD's
  bomb_item->main_script->update = ScriptUpdateFn::named("scripts.user_item_atomic_bomb.update");

  auto freeze_all = f.t("user_item_atomic_freeze", {},
                        {"user_item", "pos", "main_script", "user_selection", "shop_item"});
  freeze_all->duration = 15;
  {
    ShopItem& i = *freeze_all->get<ShopItem>();
    i.excluded_templates = freeze_excluded();
    i.vis_flags = F_RANGED | F_FREEZE;
    i.vis_bans = 0;
    i.mod = "mod_user_item_freeze";
  }
  bind(*freeze_all->main_script, "scripts.user_item_atomic_freeze", INSERT | UPDATE);

  // Thrown from the chosen point to itself: with its gravity it rises and falls back in 0.7 s.
  auto freeze = f.t("user_item_freeze", "bullet", {"sound_events", "user_item", "user_selection"});
  {
    Bullet& b = *freeze->bullet;
    b.flight_time = fts(21);
    b.g = -1.4 / ((1 / FPS) * (1 / FPS));
    b.rotation_speed = 600 * km::pi / 180;
    b.hit_fx = "fx_user_item_freeze_explosion";
    b.hit_decal = "decal_user_item_freeze";
    b.damage_radius = 60;
    b.mod = std::vector<std::string>{"mod_user_item_freeze"};
    b.hide_radius = 4;
    b.vis_flags = F_RANGED | F_FREEZE;
    b.excluded_templates = freeze_excluded();
    b.half_time_templates = std::vector<std::string>{"enemy_demon_cerberus", "enemy_hobgoblin"};
  }
  still(freeze, "small_freeze_bomb");
  freeze->sound_events->insert = {"InAppFreeze"};
  bind(*freeze->main_script, "scripts.user_item_freeze", INSERT | UPDATE);
  can_select(freeze, "scripts.user_item_freeze");

  // Explodes as a bomb; its update stays the bomb's.
  auto dynamite = f.t("user_item_dynamite", "bomb", {"user_item", "user_selection"});
  dynamite->bullet->damage_min = 150;
  dynamite->bullet->damage_max = 250;
  dynamite->bullet->damage_radius = 45;
  dynamite->bullet->flight_time = fts(21);
  dynamite->bullet->g = -1.4 / ((1 / FPS) * (1 / FPS));
  still(dynamite, "dynamite");
  dynamite->main_script->insert = ScriptInsertFn::named("scripts.user_item_dynamite.insert");
  can_select(dynamite, "scripts.user_item_dynamite");

  // No script: the HUD pays the reward.
  f.t("user_item_hearts", {}, {"pos", "user_item", "user_selection", "shop_item"})
      ->get<ShopItem>()
      ->reward = 5;
  f.t("user_item_coins", {}, {"pos", "user_item", "user_selection", "shop_item"})
      ->get<ShopItem>()
      ->reward = 500;

  auto atomic = f.t("atomic_bomb", "bullet");
  {
    Bullet& b = *atomic->bullet;
    b.damage_min = 3000;
    b.damage_max = 3000;
    b.damage_type = DAMAGE_EXPLOSION | DAMAGE_FX_EXPLODE | DAMAGE_NO_SPAWNS | DAMAGE_IGNORE_SHIELD;
    b.flight_time = fts(26);
    b.hit_fx = "fx_explosion_big";
    b.hit_decal = "decal_atomic_bomb_crater";
  }
  bind(*atomic->main_script, "scripts.atomic_bomb", INSERT | UPDATE);
  still(atomic, "atomicBomb_bomb").z = Z_OBJECTS_SKY + 1;
  {
    // Its shadow, drawn at the target's height, grows more opaque as it falls.
    Sprite& s = f.add_sprite(atomic);
    s.animated = false;
    s.name = "atomicBomb_shadow";
    s.z = Z_DECALS;
    s.alpha = 0;
  }
  atomic->sound_events->insert = {"InAppAtomicBombFalling"};

  auto plane = f.t("decal_atomic_bomb_plane", "decal_scripted", {"motion", "sound_events"});
  still(plane, "atomicBomb_plane").z = Z_OBJECTS_SKY;
  {
    Sprite& engine = f.add_sprite(plane);
    engine.name = "atomic_bomb_plane_engine";
    engine.offset = v(52, -8);
    engine.z = Z_OBJECTS_SKY;
    Sprite& bomb = f.add_sprite(plane);
    bomb.animated = false;
    bomb.name = "atomicBomb_bomb";
    bomb.offset = v(16, -38);
    bomb.z = Z_OBJECTS_SKY + 1;
    Sprite& wing = f.add_sprite(plane);
    wing.name = "atomic_bomb_plane_wing";
    wing.offset = v(9, -27);
    wing.z = Z_OBJECTS_SKY + 2;
    Sprite& shadow = f.add_sprite(plane);
    shadow.animated = false;
    shadow.name = "atomicBomb_shadow";
    shadow.scale = v(0.6, 0.6);
    shadow.alpha = 100;
    shadow.offset = v(0, 0);
    shadow.z = Z_DECALS;
  }
  bind(*plane->main_script, "scripts.decal_atomic_bomb_plane", INSERT | UPDATE);
  plane->sound_events->insert = {"InAppAtomicBomb"};

  auto crater = f.t("decal_atomic_bomb_crater", "decal_tween");
  still(crater, "atomicBomb_decal").z = Z_DECALS;
  prop(crater).keys = {key(2, 255), key(3.5, 0)};

  // The ice slabs fade over the half second after the freeze's duration (set by the freeze).
  auto slab = f.t("decal_user_item_atomic_freeze_slab", "decal_tween", {"shop_item"});
  still(slab, "freeze_decals_%04d").z = Z_DECALS;  // numbered 1 to decals_count at random
  prop(slab).keys = {
      key_at(ExprFn::bind("this.duration", &own_duration), 0, 255),
      key_at(ExprFn::bind("this.duration+0.5", &own_duration_plus_half), 0.5, 0),
  };
  slab->get<ShopItem>()->decals_count = 4;

  // Plays custom_animations 1 and 2 at start and end, with the prefix plus "_air" for flying
  // targets and "_ground" for the others.
  auto mod = f.t("mod_user_item_freeze", "mod_freeze", {"render"});
  FreezeMod& ice_of = *mod->get<FreezeMod>();
  mod->modifier->duration = 5;
  sprite(mod).prefix = "freeze_creep";
  sprite(mod).sort_y_offset = -2;
  ice_of.custom_offsets = PointsByName{
      {"flying", v(-5, 32)}, {"enemy_wasp_queen", v(-5, 38)}, {"eb_efreeti", v(100, 15)}};
  ice_of.custom_suffixes = TextsByName{{"flying", "_air"}};
  ice_of.custom_animations = std::vector<std::string>{"start", "end"};

  auto ice = f.t("decal_user_item_freeze", "decal_tween");
  still(ice, "small_freeze_decal");
  prop(ice).keys = {key(0.8, 255), key(2.1, 0)};
  {
    TweenProp& grow = f.add_prop(ice);
    grow.name = "scale";
    grow.keys = {key(0, vv(0)), key(0.2, vv(1))};
  }

  auto burst = f.t("fx_user_item_freeze_explosion", "fx");
  animation(burst, "small_freeze_explosion").anchor.y = 0.29;
  sprite(burst).z = Z_OBJECTS;
  sprite(burst).sort_y_offset = -2;
}

}  // namespace

void register_powers(File& f) {
  register_power_controls(f);
  // The shop items exist in the first two games only.
  if constexpr (IS_VH1 || IS_VH2) register_shop_items(f);
  register_fire_rain(f);
}

}  // namespace templates
