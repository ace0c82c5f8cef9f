// The dracolich: a flying skeletal dragon without melee that throws bone fireballs, rains spines
// on the road, raises a bone golem, sends plague spirits along a path and bursts in a disease
// nova; its insertion writes the learned skills' values into the companions
// (vh2/heroes/scripts_heroes_dracolich.cpp).
#include <string>
#include <vector>

#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/heroes/scripts_heroes_dracolich.h"
#include "vh2/heroes/scripts_heroes_dragon.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using namespace hero_parts;
using templates::File;
using templates::INSERT;
using templates::key;
using templates::sprite;
using templates::still;
using templates::still_at;
using templates::UPDATE;

namespace {

// A tween property of the sprites given through the keys.
TweenProp keyed(std::string name, std::vector<int> sprites, std::vector<TweenKey> keys) {
  TweenProp p;
  p.name = std::move(name);
  // Replaces the list before the loop fills it, so only the sprites passed in are affected.
  p.sprite_id = SpriteIds{};
  for (int s : sprites) p.sprite_id.push_back(s);
  p.keys = std::move(keys);
  return p;
}

// An effect that plays its animation once.
void once(File& f, const std::string& name, const std::string& animation) {
  // Works on the sprite that animation returns, so the template is registered and adjusted in one
  // step.
  templates::animation(f.t(name, "fx"), animation).loop = false;
}

}  // namespace

// Registers the hero first and then what he throws or raises, linked by template names in the
// attacks' bullet, entity and mod fields. The nova and the plague spirits both name the same
// disease modifier, so a change to it affects both. Each companion carries the first skill level's
// numbers. The fireball is the one attack that is ready from the start; the four timed ones are
// built disabled.
void register_hero_dracolich(File& f) {
  vh2_scripts::register_dracolich_components(f.E);

  auto h = f.t("hero_dracolich", "hero", {"ranged", "timed_attacks", "dragon", "dracolich"});
  // Applies the setup for flying dragons first; the lines after it then put in the dracolich's own
  // values, so they have to stay below.
  flying_dragon(h);
  h->unit->blood_color = BLOOD_GRAY;
  // Bullets aimed at him and modifiers on him are placed near the body, about 98 up, and not at
  // the shadow on the ground.
  h->unit->hit_offset = v(0, 98);
  h->unit->mod_offset = v(0, 101);
  h->info->hero_portrait = hud_portrait(16);
  h->info->portrait = info_portrait(19);
  h->info->damage_icon = "magic";
  bind_hero(h, "hero_dracolich", true);
  hero_voice(h, "HeroDracolichTaunt", "HeroDracolichTauntIntro", "HeroDracolichDeath");
  h->sound_events->respawn = {"HeroDracolichRespawn"};
  {
    sprite(h).prefix = "hero_dracolich";
    // The bones' shadow on the ground under the body that flies 98 px up.
    Sprite& bones = still_at(f, h, 2, "Halloween_hero_bones_layer1_0160", v(0, 0));
    bones.alpha = 100;
  }

  // Besides the usual rows there is disease_damage, which grows with the hero's level and not with
  // a skill. Armour is ten zeros, written out so that the row is as long as the others.
  h->hero->level_stats = {
      {"hp_max", {425, 450, 475, 500, 525, 550, 575, 600, 625, 650}},
      {"regen_health", {17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
      {"armor", std::vector<double>(10, 0)},
      {"ranged_damage_min", {6, 8, 9, 11, 12, 14, 15, 17, 18, 20}},
      {"ranged_damage_max", {18, 23, 27, 32, 36, 41, 45, 50, 54, 59}},
      {"disease_damage", {2, 2, 3, 3, 4, 4, 5, 5, 6, 6}},
  };
  level_one(h);

  // Damage is per spine, so the count multiplies it: at the first level six spines of 12 to 36
  // could do 72 to 216 if all of them hit the same enemy.
  skill(f, h, "spinerain", 1, 61, {2, 2, 2}, 60,
        {{"count", {6, 8, 10}}, {"damage_min", {12, 16, 20}}, {"damage_max", {36, 40, 44}}});
  skill(f, h, "bonegolem", 2, 62, {1, 1, 1}, 30,
        {{"hp_max", {80, 120, 160}},
         {"damage_min", {2, 4, 6}},
         {"damage_max", {6, 8, 10}},
         {"duration", {20, 30, 40}}});
  skill(f, h, "plaguecarrier", 3, 63, {3, 3, 3}, 120,
        {{"count", {6, 8, 10}}, {"duration", {4, 5, 6}}});
  // Minimum and maximum are equal at each level, so the nova's damage does not vary.
  skill(f, h, "diseasenova", 4, 64, {2, 2, 2}, 120,
        {{"damage_min", {50, 100, 150}}, {"damage_max", {50, 100, 150}}});
  skill(f, h, "unstabledisease", 5, 65, {2, 2, 2}, 5, {{"spread_damage", {30, 60, 90}}});

  // The fireball, aimed like the dragon's at a point on the enemy's own line, from its jaws.
  Attack fireball = f.attack("bullet_attack");
  fireball.animation = "range_attack";
  fireball.cooldown = 1.5;
  fireball.shoot_time = fts(16);
  fireball.sync_animation = true;
  fireball.min_range = 0;
  fireball.max_range = 120;
  fireball.bullet = "fireball_dracolich";
  // Starts the ball at the jaws, 35 ahead and 85 up from the hero's position.
  fireball.bullet_start_offset = std::vector<Point>{v(35, 85)};
  fireball.ignore_hit_offset = true;
  fireball.vis_flags = F_RANGED;
  fireball.sound = "HeroDracolichAttack";
  h->ranged->attacks = {fireball};
  {
    DragonHero& d = *h->get<DragonHero>();
    d.nodes_limit = {0};
    d.fire_min_dx = 45;
  }

  // Shared start for the three spawning attacks. The one name serves both as the attack's name and
  // as the skill its experience comes from, so it has to be spelled like the skill above. Flying
  // targets are banned and the attack is disabled unless the caller changes that afterwards.
  auto spawn = [&f](const char* anim, double cooldown, double spawn_time, double min_range,
                    double max_range, const char* entity, const char* name) {
    Attack a = f.attack("spawn_attack");
    a.animation = anim;
    a.cooldown = cooldown;
    a.spawn_time = spawn_time;
    a.min_range = min_range;
    a.max_range = max_range;
    a.entity = entity;
    a.name = name;
    a.xp_from_skill = name;
    a.vis_flags = F_RANGED;
    a.vis_bans = F_FLYING;
    a.disabled = true;
    return a;
  };
  Attack golem = spawn("golem", 15, fts(10), 25, 75, "soldier_dracolich_golem", "bonegolem");
  // Overrides what the helper set: the golem is a blocker, so its targets are chosen by F_BLOCK
  // with no bans of its own.
  golem.vis_flags = F_BLOCK;
  golem.vis_bans = 0;
  golem.sound = "HeroDracolichSpawnDog";
  Attack spines = spawn("spinerain", 20, fts(11), 0, 125, "dracolich_spine", "spinerain");
  // Built without the helper because it is an area attack: it strikes around the hero and spawns
  // nothing to do the damage.
  Attack nova = f.attack("area_attack");
  nova.animation = "nova";
  nova.name = "diseasenova";
  nova.xp_from_skill = "diseasenova";
  nova.cooldown = 29;
  nova.hit_time = fts(20);
  nova.min_range = 0;
  nova.max_range = 75;
  // Two enemies in reach are not enough; the long cooldown of 29 s is only spent on three or more.
  nova.min_count = 3;
  nova.damage_min = 50;
  nova.damage_max = 50;
  nova.damage_type = DAMAGE_TRUE;
  nova.mod = "mod_dracolich_disease";
  nova.vis_flags = F_RANGED;
  nova.vis_bans = F_FLYING;
  nova.sound = "HeroDracolichKamikaze";
  nova.disabled = true;
  Attack plague =
      spawn("plague", 20, fts(11), 0, 0, "dracolich_plague_carrier", "plaguecarrier");
  // The helper needs some range, so zeros were passed; here they are cleared. An empty range means
  // there is none, whereas a maximum of 0 would be a limit that no enemy meets.
  plague.min_range.reset();
  plague.max_range.reset();
  // The first entry of the plaguecarrier count row.
  plague.count = 6;
  plague.sound = "HeroDracolichSoulsPlague";
  h->timed_attacks->list = {golem, spines, nova, plague};

  // ---- the fireball ----------------------------------------------------------------------
  auto ball = f.t("fireball_dracolich", "bullet");
  {
    Sprite& s = still(ball, "Halloween_hero_bones_proy");
    s.z = Z_BULLETS;
    Bullet& b = *ball->bullet;
    b.damage_type = DAMAGE_TRUE;
    // Equal bounds make the flight speed constant; at the full range of 120 the ball is under way
    // for about 0.31 s.
    b.min_speed = 390;
    b.max_speed = 390;
    // The same 6 to 18 as the first level's ranged damage row.
    b.damage_min = 6;
    b.damage_max = 18;
    b.damage_radius = 40;
    b.vis_flags = F_RANGED;
    b.xp_gain_factor = 0.8;
    b.hit_fx = "fx_fireball_dracolich_ground";
    b.hit_fx_water = "fx_fireball_dracolich_air";  // the burst shown over a flying target
    b.hit_decal = "fx_fireball_dracolich_decal";
    b.particles_name = "ps_fireball_dracolich";
  }
  ball->sound_events->hit = {"HeroDragonAttackHit"};
  // Uses the dragon's fireball script for both hooks, so a change to that script also alters this
  // ball.
  templates::bind(*ball->main_script, "scripts.fireball_dragon", INSERT | UPDATE);
  // Has no base template, hence the explicit pos component next to the particle system.
  auto sparks = f.t("ps_fireball_dracolich", {}, {"pos", "particle_system"});
  {
    ParticleSystem& p = *sparks->particle_system;
    p.name = "dracolich_fireball_particle_1";
    p.animated = true;
    p.loop = false;
    p.particle_lifetime = {fts(10), fts(16)};
    p.scale_var = std::vector<double>{0.78, 1.43};
    p.scales_x = std::vector<double>{1, 1.25};
    p.scales_y = std::vector<double>{1, 1.25};
    p.emission_rate = 20;
    p.emit_rotation_spread = km::pi;
    // Particles fade from opaque to nothing over their life while they grow to 1.25 times their
    // size.
    p.alphas = {255, 0};
  }
  once(f, "fx_fireball_dracolich_ground", "fx_dracolich_fireball_explosion_ground");
  {
    Sprite& s = templates::animation(f.t("fx_fireball_dracolich_air", "fx"),
                                     "fx_dracolich_fireball_explosion_air");
    s.loop = false;
    s.scale = v(0.7, 0.7);
  }
  auto scorch = f.t("fx_fireball_dracolich_decal", "decal_tween");
  still(scorch, "Halloween_hero_bones_proyExplosion_decal").z = Z_DECALS;
  // The scorch mark stays opaque for 17 frames and then fades over ten; after that the tween
  // removes it.
  scorch->tween->props = {keyed("alpha", {1}, {key(fts(17), 255), key(fts(27), 0)})};
  scorch->tween->remove = true;

  // ---- the disease -------------------------------------------------------------------------
  auto disease = f.t("mod_dracolich_disease", "modifier", {"render", "dps", "dracolich_disease"});
  disease->modifier->duration = 4;
  disease->modifier->vis_flags = F_MOD;
  {
    Dps& d = *disease->dps;
    // 2 a second for 4 seconds is about 8 damage at the first level; with the tenth level's 6 it
    // is about 24.
    d.damage_min = 2;
    d.damage_max = 2;
    d.damage_type = DAMAGE_TRUE;
    d.damage_every = 1;
    // Lets the disease take the last hit points, so an enemy can die of it.
    d.kill = true;
  }
  {
    Sprite& s = sprite(disease);
    s.prefix = "dracolich_disease";
    s.size_names = std::vector<std::string>{"small", "big", "big"};  // by the target's size
    s.name = "small";
    s.draw_order = 2;
    s.loop = true;
  }
  // The common damage-over-time script does insert and update. Only the remove hook on the next
  // line is the disease's own, which gives it a chance to act when the modifier ends.
  templates::bind(*disease->main_script, "scripts.mod_dps", INSERT | UPDATE);
  disease->main_script->remove = ScriptInsertFn::named("scripts.mod_dracolich_disease.remove");
  once(f, "fx_dracolich_disease_explosion", "dracolich_disease_explosion");
  once(f, "fx_dracolich_skeleton_glow", "fx_dracolich_skeleton_glow");

  // ---- the spine rain ----------------------------------------------------------------------
  auto spine = f.t("dracolich_spine", "bullet", {"tween", "dracolich_spawn"});
  {
    Sprite& s = sprite(spine);
    s.animated = true;
    s.prefix = "dracolich_spine";  // a digit 1 to 3 is added per spine
    s.name = "start";
    s.loop = false;
    s.z = Z_OBJECTS;
    Sprite& decal = still_at(f, spine, 2, "Halloween_hero_bones_attackDecal", v(0, 0));
    decal.z = Z_DECALS;
    // Hidden until the tween below shows the mark at the spine's foot.
    decal.alpha = 0;
    Bullet& b = *spine->bullet;
    b.damage_min = 12;
    b.damage_max = 36;
    b.damage_radius = 50;
    b.damage_type = DAMAGE_TRUE;
    b.damage_flags = F_AREA;
    b.damage_bans = F_FRIEND;
    DracolichSpawn& w = *spine->get<DracolichSpawn>();
    // The strike comes at frame 4, between the decal's first appearance after frame 3 and its full
    // strength at frame 6, so blow and mark are seen together.
    w.hit_time = fts(4);
    // The 2 also stands in the decal's last two keys. Change them together, or the mark fades
    // before or after the spine is due to go.
    w.duration = 2;
  }
  // The script decides when the spine goes; the end of the decal's fade must not remove it.
  spine->tween->remove = false;
  spine->tween->props = {keyed("alpha", {2},
                               {key(0, 0), key(fts(3), 0), key(fts(6), 255), key(2, 255),
                                key(2 + fts(10), 0)})};
  // Kept apart from the plain insert sound, so that the script can play it when the spine really
  // appears and not on insertion.
  spine->sound_events->more["delayed_insert"] = {"HeroDracolichBoneRain"};
  spine->main_script->update = ScriptUpdateFn::named("scripts.dracolich_spine.update");

  // ---- the nova ----------------------------------------------------------------------------
  auto cloud = f.t("fx_dracolich_nova_cloud", "decal_tween");
  still(cloud, "Halloween_hero_bones_particle").scale = v(0.75, 0.75);
  // The cloud starts half transparent and is gone after 20 frames. Both offset keys are zero, so
  // it stays put unless the end key is rewritten for a single cloud.
  cloud->tween->props = {keyed("alpha", {1}, {key(0, 127), key(fts(20), 0)}),
                         keyed("offset", {1}, {key(0, v(0, 0)), key(fts(20), v(0, 0))})};
  cloud->tween->remove = true;
  once(f, "fx_dracolich_nova_explosion", "fx_dracolich_explosion");
  auto crater = f.t("fx_dracolich_nova_decal", "decal_tween");
  still(crater, "Halloween_hero_bones_explosion_decal").z = Z_DECALS;
  // Opaque for 40 frames, then a quick fade over five.
  crater->tween->props = {keyed("alpha", {1}, {key(fts(40), 255), key(fts(45), 0)})};
  crater->tween->remove = true;

  // ---- the plague --------------------------------------------------------------------------
  auto spirit = f.t("dracolich_plague_carrier", "aura",
                    {"render", "nav_path", "motion", "tween", "dracolich_spawn"});
  {
    Aura& a = *spirit->aura;
    a.duration = 4;
    a.damage_min = 10;
    a.damage_max = 15;
    a.damage_type = DAMAGE_TRUE;
    // Its reach, its cycle and the flags of those it hurts.
    a.radius = 45;
    // At 3.5 a frame a spirit moves about 10.5 between two cycles, far less than its radius of 45,
    // so it sweeps the path without gaps.
    a.cycle_time = fts(3);
    a.vis_flags = F_AREA;
    a.vis_bans = 0;
    a.mod = "mod_dracolich_disease";
    DracolichSpawn& w = *spirit->get<DracolichSpawn>();
    w.duration_var = 0.5;
    // Multiplied by FPS like the speed itself, which turns units per frame into units per second.
    // Together with duration_var it keeps the spirits from moving as one block.
    w.max_speed_var = 0.25 * FPS;
    spirit->motion->max_speed = 3.5 * FPS;
    Sprite& s = still(spirit, "dracolich_plague_carrier");
    s.z = Z_OBJECTS;
  }
  // The fade waits until it is enabled. Running from the start, it would make the spirit vanish
  // and remove it after half a second, long before its 4 s are over.
  spirit->tween->disabled = true;
  spirit->tween->remove = true;
  spirit->tween->props = {keyed("alpha", {1}, {key(0, 255), key(0.5, 0)})};
  templates::bind(*spirit->main_script, "scripts.dracolich_plague_carrier", INSERT | UPDATE);
  // Takes the necromancer bolt's trail and changes only size, lifetime, rate and layer; whatever
  // is not set here follows that template.
  auto smoke = f.t("ps_dracolich_plague", "ps_bolt_necromancer_trail");
  {
    ParticleSystem& p = *smoke->particle_system;
    p.particle_lifetime = {fts(15), fts(25)};
    p.scales_x = std::vector<double>{0.75, 2.5};
    p.scales_y = std::vector<double>{0.75, 2.5};
    p.scale_var = std::vector<double>{0.5, 1};
    p.emission_rate = 10;
    p.z = Z_OBJECTS;
  }

  // ---- the bone golem ----------------------------------------------------------------------
  auto g = f.t("soldier_dracolich_golem", "soldier", {"melee", "nav_grid", "reinforcement"});
  // Health 80, damage 2 to 6 and duration 20 are the bonegolem row's first entries.
  g->health->hp_max = 80;
  g->health->armor = 0;
  g->reinforcement->duration = 20;
  g->reinforcement->fade = false;
  {
    Attack& a = templates::melee_attack(g);
    a.cooldown = 2;
    a.damage_min = 2;
    a.damage_max = 6;
    a.hit_time = fts(7);
    a.sound = "MeleeSword";
    a.vis_flags = F_BLOCK;
    // Once raised, the golem fights on the ground only and cannot strike at fliers or at enemies
    // on cliffs or in water.
    a.vis_bans = F_FLYING | F_CLIFF | F_WATER;
  }
  g->melee->range = 85;
  g->motion->max_speed = 60;
  {
    Sprite& s = sprite(g);
    s.prefix = "soldier_dracolich_golem";
    // Begins with the rising animation, so it is not seen standing before it has come out of the
    // ground.
    s.name = "raise";
    s.angles = AngleSets{{"walk", {"running"}}};
  }
  g->sound_events->death = {"DeathSkeleton"};
  g->unit->blood_color = BLOOD_GRAY;
  g->unit->explode_fx = "";
  // Keeps poison, skeleton raising, lycan and cannibalizing effects off a creature made of bones.
  g->vis->bans = F_POISON | F_SKELETON | F_LYCAN | F_CANNIBALIZE;
  // Picked by device: the two picture sets number this portrait differently, 0021 on phones and
  // tablets and 0022 elsewhere, so change both names together.
  g->info->portrait = IS_PHONE_OR_TABLET ? "portraits_hero_0021" : "info_portraits_heroes_0022";
  g->info->fn = InfoFn::named("scripts.soldier_reinforcement.get_info");
  // Runs on the general reinforcement script, which is why the template asks for the reinforcement
  // component and sets its duration above.
  templates::bind(*g->main_script, "scripts.soldier_reinforcement", INSERT | UPDATE);
}

}  // namespace vh2_templates
