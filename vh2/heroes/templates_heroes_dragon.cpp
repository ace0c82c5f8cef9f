// The dragon: a flier without melee that throws fireballs bursting on the ground, swoops on an
// enemy to eat it whole, and leaves a burn with every fire attack once it reigns with fire. Its
// insertion writes the learned skills' values into the companions
// (vh2/heroes/scripts_heroes_dragon.cpp).
#include <string>
#include <vector>

#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/heroes/scripts_heroes_dragon.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using namespace hero_parts;
using templates::File;
using templates::INSERT;
using templates::sprite;
using templates::still_at;
using templates::UPDATE;

// Registers the dragon's components before the first template, since the templates below ask for
// them by name ("dragon", "dragon_barrage") and `get<DragonHero>()` must find its component on the
// hero. The rest builds the hero and then the companions. Attacks, bullets, auras and effects are
// tied together only by name strings, so renaming a template means renaming each place that
// mentions it.
void register_hero_dragon(File& f) {
  vh2_scripts::register_dragon_components(f.E);

  auto h = f.t("hero_dragon", "hero", {"ranged", "timed_attacks", "dragon"});
  flying_dragon(h);
  h->unit->hit_offset = v(0, 135);
  h->unit->mod_offset = v(0, 134.85);
  h->info->hero_portrait = hud_portrait(9);
  h->info->portrait = info_portrait(9);
  h->info->damage_icon = "fireball";
  bind_hero(h, "hero_dragon", true);
  hero_voice(h, "HeroDragonTaunt", "HeroDragonTauntIntro", "HeroDragonDeath");
  h->sound_events->respawn = {"HeroDragonBorn"};
  {
    sprite(h).prefix = "hero_dragon";
    // Its shadow on the ground, under the body that flies 135 px up.
    Sprite& shadow = still_at(f, h, 2, "hero_dragon_0181", v(0, 0));
    shadow.alpha = 60;
  }

  // Each row holds ten values, one per hero level. The armor row needs round parentheses: `(10,
  // 0)` makes ten zeros, while braces would make a row of just the two values 10 and 0.
  h->hero->level_stats = {
      {"hp_max", {420, 440, 460, 480, 500, 520, 540, 560, 580, 600}},
      {"regen_health", {21, 22, 23, 24, 25, 26, 27, 28, 29, 30}},
      {"armor", std::vector<double>(10, 0)},
      {"ranged_damage_min", {12, 14, 17, 19, 22, 24, 26, 29, 31, 34}},
      {"ranged_damage_max", {18, 22, 25, 29, 32, 36, 40, 43, 47, 50}},
  };
  level_one(h);

  // Each skill row carries three values, one per skill level. The companions below start with the
  // first of them: 28 damage for the breath, a slow factor of 0.7 and a duration of 3 for the
  // mist. A change to a first value belongs in both places.
  skill(f, h, "blazingbreath", 1, 43, {2, 2, 2}, 30, {{"damage", {28, 42, 56}}});
  skill(f, h, "feast", 2, 45, {3, 2, 2}, 120,
        {{"devour_chance", {0.2, 0.3, 0.4}}, {"damage", {80, 140, 200}}});
  skill(f, h, "fierymist", 3, 44, {1, 1, 1}, 20,
        {{"slow_factor", {0.7, 0.6, 0.5}}, {"duration", {3, 4, 5}}});
  skill(f, h, "wildfirebarrage", 4, 42, {3, 3, 3}, 80, {{"explosions", {4, 8, 12}}});
  skill(f, h, "reignoffire", 5, 41, {1, 2, 2}, 0, {{"dps", {6, 18, 30}}});

  // The ranged attacks, tried longest cooldown first: the barrage, the mist, the breath, the
  // fireball. Each aims at a predicted ground point, so the target's height is not added.
  auto shot = [&f](const char* anim, double cooldown, double shoot_time, double min_range,
                   double max_range, const char* bullet, Point start, const char* sound) {
    // The attack is built by value and returned as a copy, so the changes made to one result below
    // do not reach the others. All four start with flying targets banned; only the fireball lifts
    // that.
    Attack a = f.attack("bullet_attack");
    a.animation = anim;
    a.cooldown = cooldown;
    a.shoot_time = shoot_time;
    a.sync_animation = true;
    a.min_range = min_range;
    a.max_range = max_range;
    a.bullet = bullet;
    a.bullet_start_offset = std::vector<Point>{start};
    a.ignore_hit_offset = true;
    a.vis_flags = F_RANGED;
    a.vis_bans = F_FLYING;
    a.sound = sound;
    return a;
  };
  // The four ranges overlap on purpose of choice: a target at 100 is within reach of fireball,
  // mist and breath, one at 20 only of the fireball, one at 250 only of the barrage, and one
  // beyond 375 of none.
  Attack fireball = shot("range_attack", 1.5, fts(11), 0, 140, "fireball_dragon", v(55, 105),
                         "HeroDragonAttackThrow");
  fireball.vis_bans = 0;  // flying enemies too
  fireball.hit_fx = "fx_fireball_throw";
  Attack breath =
      shot("breath", 10, fts(13), 50, 180, "breath_dragon", v(43, 95), "HeroDragonFlame");
  // The name and the experience source both repeat the key given to `skill` above, so the three
  // strings have to stay equal. The attack starts disabled and takes no part until it is enabled;
  // mist, barrage and feast follow the same pattern.
  breath.name = "blazingbreath";
  breath.xp_from_skill = "blazingbreath";
  breath.disabled = true;
  breath.hit_fx = "fx_breath_dragon_mouth_glow";
  Attack mist =
      shot("mist", 14, fts(13), 40, 160, "fierymist_dragon", v(43, 95), "HeroDragonSmoke");
  mist.name = "fierymist";
  mist.xp_from_skill = "fierymist";
  mist.disabled = true;
  mist.hit_fx = "fx_breath_dragon_mouth_glow";
  Attack barrage = shot("wildfirebarrage", 18, 0.26, 180, 375, "wildfirebarrage_dragon",
                        v(30, 183.85), "HeroDragonNapalm");
  barrage.name = "wildfirebarrage";
  barrage.xp_from_skill = "wildfirebarrage";
  barrage.disabled = true;
  // The attacks are copied into the list here, so later changes to the local variables would be
  // lost. Positions matter: the barrage is reached as `attacks[3]` further down, and the two lists
  // that follow are laid out in the same order.
  h->ranged->attacks = {fireball, breath, mist, barrage};
  {
    DragonHero& d = *h->get<DragonHero>();
    // One entry per ranged attack, in the order of the list above: fireball, breath, mist,
    // barrage. The streams in the next list therefore belong to positions 1 and 2. Inserting or
    // moving an attack means shifting both lists with it.
    d.nodes_limit = {0, 10, 10, 10};
    d.emit_ps = {"", "ps_breath_dragon", "ps_fierymist_dragon", ""};
  }

  // The feast sits among the timed attacks, apart from the ranged list, so it does not disturb the
  // positions above. Its reach of 60 is far shorter than the fireball's 140.
  Attack feast = f.attack("custom_attack");
  feast.animation = "feast";
  feast.cooldown = 30;
  feast.min_range = 0;
  feast.max_range = 60;
  feast.damage_type = DAMAGE_PHYSICAL;
  feast.vis_flags = F_RANGED;
  // Bosses are banned along with fliers and enemies on water or cliffs, so the chance to devour
  // never comes up against a boss.
  feast.vis_bans = F_FLYING | F_BOSS | F_WATER | F_CLIFF;
  feast.sound = "HeroDragonTauntSelect";
  feast.xp_from_skill = "feast";
  feast.disabled = true;
  h->timed_attacks->list = {feast};

  // ---- the fireball ----------------------------------------------------------------------
  auto ball = f.t("fireball_dragon", "bullet");
  {
    Sprite& s = sprite(ball);
    s.animated = false;
    // Without a prefix the name alone picks the picture. The breath's bullet does the same.
    s.prefix.reset();
    s.name = "hero_dragon_attack_proy";
    s.z = Z_BULLETS;
    Bullet& b = *ball->bullet;
    b.damage_type = DAMAGE_TRUE;
    // Equal bounds leave a single speed, so a farther target means a longer flight. The breath,
    // mist and barrage bullets set a fixed `flight_time` instead, whatever the distance.
    b.min_speed = 390;
    b.max_speed = 390;
    // The same 12 to 18 as the first entries of the hero's ranged damage rows.
    b.damage_min = 12;
    b.damage_max = 18;
    b.damage_radius = 40;
    b.vis_flags = F_RANGED;
    // The plain fireball earns experience by this factor, while the skill attacks name a skill in
    // `xp_from_skill` instead.
    b.xp_gain_factor = 0.8;
    b.hit_fx = "fx_fireball_dragon_hit";
    b.hit_fx_water = "fx_fireball_explosion_air";  // the burst shown over a flying target
    b.particles_name = "ps_fireball_dragon";
  }
  ball->sound_events->hit = {"HeroDragonAttackHit"};
  templates::bind(*ball->main_script, "scripts.fireball_dragon", INSERT | UPDATE);
  templates::animation(f.t("fx_fireball_dragon_hit", "fx"), "fx_fireball_dragon_hit").loop = false;
  // Takes the shared air explosion and shrinks its first sprite to 0.7 of the size in both
  // directions; the parent template keeps its own scale.
  f.t("fx_fireball_explosion_air", "fx_explosion_air")->render->sprites.front().scale = v(0.7, 0.7);
  {
    Sprite& s = templates::animation(f.t("fx_fireball_throw", "fx"), "fx_dragon_range_attack");
    s.loop = false;
    s.z = Z_BULLETS;
  }

  {
    ParticleSystem& p = *f.t("ps_fireball_dragon", {}, {"pos", "particle_system"})->particle_system;
    p.name = "hero_dragon_fireThrow_particle2";
    p.animated = false;
    p.particle_lifetime = {fts(10), fts(16)};
    // Particles vary in size from 0.78 to 1.43, and each also grows by a quarter over its life
    // while its alpha falls from 255 to 0, so the trail widens as it thins out.
    p.scale_var = std::vector<double>{0.78, 1.43};
    p.scales_x = std::vector<double>{1, 1.25};
    p.scales_y = std::vector<double>{1, 1.25};
    p.emission_rate = 40;
    p.emit_rotation_spread = km::pi;
    p.alphas = {255, 0};
  }
  // The glow at its mouth while it breathes fire or mist, and the two streams.
  {
    auto glow = f.t("fx_breath_dragon_mouth_glow", "decal_timed");
    templates::still(glow, "hero_dragon_flameBurnGlow_cut").z = Z_BULLETS;
    // Equal to the `emit_duration` of the two streams below, so the glow goes out when the stream
    // stops. Change the two together.
    glow->timed->duration = fts(20);
  }
  // Only the first pair spells out its type; the bare braces after it take the type deduced from
  // that one. Further rows may be bare, but the first may not.
  for (const auto& [name, particle] :
       {std::pair<const char*, const char*>{"ps_breath_dragon", "dragon_breath_particle"},
        {"ps_fierymist_dragon", "dragon_fierymist_particle"}}) {
    ParticleSystem& p = *f.t(name, {}, {"pos", "particle_system"})->particle_system;
    p.name = particle;
    p.animated = true;
    p.loop = false;
    p.emission_rate = 30;
    p.emit_rotation_spread = km::pi;
    // Both bounds are the same, and they match the `flight_time` of the breath and mist bullets: a
    // particle emitted as the bullet leaves dies as the bullet lands.
    p.particle_lifetime = {fts(10), fts(10)};
    p.emit_duration = fts(20);
    p.z = Z_BULLETS;
  }

  // ---- the burn of every fire attack -------------------------------------------------------
  auto reign = f.t("mod_dragon_reign", "modifier", {"dps", "render"});
  reign->modifier->duration = 3;
  {
    Dps& d = *reign->dps;
    // Equal minimum and maximum make every tick a fixed amount instead of a roll. The 1 is a
    // starting value; the skill's own row runs 6, 18, 30.
    d.damage_min = 1;
    d.damage_max = 1;
    d.damage_every = fts(15);
    d.damage_type = DAMAGE_TRUE;
  }
  {
    Sprite& s = sprite(reign);
    s.prefix = "fire";
    s.size_names = std::vector<std::string>{"small", "medium", "large"};  // by the target's size
    s.name = "small";
    s.draw_order = 2;
    s.loop = true;
  }
  templates::bind(*reign->main_script, "scripts.mod_dps", INSERT | UPDATE);

  // ---- the blazing breath -------------------------------------------------------------------
  auto flame = f.t("breath_dragon", "bullet");
  {
    Sprite& s = sprite(flame);
    s.animated = false;
    s.prefix.reset();
    s.name = "hero_dragon_flameBurnDecal";
    s.z = Z_DECALS;
    s.hidden = true;  // until it lands
    Bullet& b = *flame->bullet;
    // The bullet itself stays unseen for this time while the particle stream shows the fire
    // travelling, so damage and burst come at the end of it.
    b.flight_time = fts(10);
    b.damage_type = DAMAGE_TRUE;
    b.damage_min = 28;
    b.damage_max = 28;
    b.damage_radius = 60;
    b.damage_flags = F_AREA;
    b.hit_fx = "fx_breath_dragon_fire";
  }
  templates::bind(*flame->main_script, "scripts.breath_dragon", INSERT | UPDATE);
  templates::animation(f.t("fx_breath_dragon_fire", "fx"), "dragon_breath_fire").loop = false;
  {
    Sprite& s =
        templates::animation(f.t("fx_breath_dragon_fire_decal", "fx"), "dragon_breath_fire_decal");
    s.loop = false;
    s.z = Z_DECALS;
  }

  // ---- the fiery mist ----------------------------------------------------------------------
  // No picture of its own: the mist's decals show where it lies.
  auto fog = f.t("fierymist_dragon", "bullet");
  // With the render part gone, `sprite` must not be called on this template any more.
  fog->render.reset();
  {
    Bullet& b = *fog->bullet;
    b.flight_time = fts(10);
    b.damage_type = DAMAGE_TRUE;
    // The mist's bullet does no harm by itself. Its payload is the aura, and the aura in turn
    // applies the slow, so the effect passes through three templates linked by name.
    b.damage_min = 0;
    b.damage_max = 0;
    b.vis_flags = F_RANGED;
    b.hit_payload = "aura_fierymist_dragon";
  }
  templates::bind(*fog->main_script, "scripts.fierymist_dragon", INSERT | UPDATE);
  auto cloud = f.t("aura_fierymist_dragon", "aura");
  {
    Aura& a = *cloud->aura;
    a.mod = "mod_slow_fierymist";
    // Equal to the slow's own duration below. An enemy in the cloud has the slow renewed as it
    // runs out, and one that leaves is free again within about one cycle. A cycle longer than the
    // slow would leave gaps in it.
    a.cycle_time = fts(5);
    a.duration = 3;
    a.radius = 70;
    a.vis_flags = F_MOD;
    a.vis_bans = F_FRIEND;
  }
  templates::bind(*cloud->main_script, "scripts.aura_apply_mod", INSERT | UPDATE);
  auto slowed = f.t("mod_slow_fierymist", "mod_slow");
  slowed->modifier->duration = fts(5);
  // A lower factor is a stronger slow, which is why the skill's row falls from 0.7 to 0.5 as it is
  // learned further.
  slowed->slow->factor = 0.7;
  // Each decal of the mist lasts as long as its aura; the mist's script removes it then.
  templates::animation(f.t("fx_aura_fierymist_dragon", "decal"), "fx_fierymist_dragon").z =
      Z_OBJECTS;

  // ---- the wildfire barrage -----------------------------------------------------------------
  auto bomb = f.t("wildfirebarrage_dragon", "bullet", {"dragon_barrage"});
  {
    Sprite& s = templates::animation(bomb, "dragon_wildfirebarrage_projectile");
    s.loop = true;
    s.z = Z_BULLETS;
    Bullet& b = *bomb->bullet;
    b.flight_time = fts(35);
    b.damage_type = DAMAGE_TRUE;
    b.damage_min = 30;
    b.damage_max = 30;
    b.damage_radius = 40;
    b.damage_flags = F_AREA;
    b.particles_name = "ps_wildbarrage_dragon";
  }
  templates::bind(*bomb->main_script, "scripts.wildfirebarrage_dragon", INSERT | UPDATE);
  {
    ParticleSystem& p =
        *f.t("ps_wildbarrage_dragon", {}, {"pos", "particle_system"})->particle_system;
    p.name = "dragon_wildfirebarrage_particle";
    p.animated = true;
    p.loop = false;
    // At 60 particles a second, each living 0.58 seconds, about 35 are alive at once behind a
    // bomb.
    p.particle_lifetime = {0.58, 0.58};
    p.scale_var = std::vector<double>{0.55, 0.9};
    p.scales_x = std::vector<double>{1, 1.55};
    p.scales_y = std::vector<double>{1, 1.55};
    p.emission_rate = 60;
    p.emit_rotation_spread = km::pi;
    p.alphas = {255, 0};
  }
  // Set through the list, because the local `barrage` was already copied into it. The index has to
  // follow the barrage if the order of the attacks changes.
  h->ranged->attacks[3].hit_fx = "fx_emit_wildfirebarrage";
  {
    Sprite& s =
        templates::animation(f.t("fx_emit_wildfirebarrage", "fx"), "fx_dragon_wildfirebarrage");
    s.loop = false;
    s.z = Z_BULLETS;
  }
  // Two variants of the burst, "..._1" and "..._2", each playing the animation of the same number.
  // The `std::string` is needed because two plain character pointers cannot be joined with `+`.
  for (const char* n : {"1", "2"}) {
    templates::animation(f.t(std::string("fx_wildfirebarrage_explosion_") + n, "fx"),
                         std::string("dragon_wildfirebarrage_explosion_") + n)
        .loop = false;
  }
  // A decal drawn at ground depth, unlike the bursts above, so the scorch lies beneath what stands
  // on it.
  templates::animation(f.t("decal_wildfirebarrage_explosion", "decal_timed"),
                       "dragon_wildfirebarrage_decal")
      .z = Z_DECALS;

  // ---- the feast ---------------------------------------------------------------------------
  templates::animation(f.t("fx_dragon_feast", "fx"), "fx_dragon_feast").loop = false;
  templates::animation(f.t("fx_dragon_feast_explode", "fx"), "fx_dragon_feast_explode").loop =
      false;
}

}  // namespace vh2_templates
