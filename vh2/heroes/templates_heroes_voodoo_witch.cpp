// The voodoo witch: a melee blow and magic bolts, laughing skulls risen from the enemies that die
// near her, the death aura and voodoo magic. Her insertion writes the learned skills' values into
// the companions below (vh2/heroes/scripts_heroes_voodoo_witch.cpp).
#include <string>
#include <vector>

#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/heroes/scripts_heroes_voodoo_witch.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using namespace hero_parts;
using templates::File;
using templates::INSERT;
using templates::key;
using templates::melee_attack;
using templates::sprite;
using templates::still;
using templates::UPDATE;

namespace {

// Builds the witch in four steps: the hero with her own attacks, the bolts, the orbiting skulls
// with their aura, and last the death aura with the magic's modifiers. Her melee, bolt and voodoo
// magic sit on the hero; the skulls are entities of their own, with a ranged attack and a
// sacrifice that starts disabled. The parts refer to each other by template name, so the order of
// the builders matters only where one template derives from another, as the skull's bolt does from
// hers.
void witch_hero(File& f) {
  auto h = f.t("hero_voodoo_witch", "hero", {"melee", "ranged", "timed_attacks", "witch_magic"});
  h->motion->max_speed = 72;
  h->health->dead_lifetime = 15;
  h->hero->tombstone_show_time = fts(90);
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 2;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(19);
  h->info->portrait = IS_PHONE_OR_TABLET ? info_portrait(23) : "info_portraits_heroes_0019";
  h->info->damage_icon = "magic";
  bind_hero(h, "hero_voodoo_witch", true);
  hero_voice(h, "HeroVoodooWitchTaunt", "HeroVoodooWitchTauntIntro", "HeroVoodooWitchDeath");
  sprite(h).prefix = "hero_voodoo_witch";

  {
    std::vector<double> hp;
    // 170 at level 1 up to 350 at level 10, the same as rising(170, 20).
    for (int l = 0; l < 10; ++l) hp.push_back(170 + 20 * l);
    const std::vector<double> lo{4, 5, 7, 8, 10, 11, 13, 14, 16, 17};
    const std::vector<double> hi{11, 16, 20, 25, 29, 34, 38, 43, 47, 52};
    // The lo and hi rows serve both melee and ranged, so the two cannot drift apart. The armour
    // row needs its round brackets: (10, 0) makes ten zeros, while braces would make the two
    // values 10 and 0.
    h->hero->level_stats = {
        {"hp_max", hp},
        {"regen_health", {21, 23, 26, 28, 31, 33, 36, 39, 41, 44}},
        {"armor", std::vector<double>(10, 0)},
        {"melee_damage_min", lo},
        {"melee_damage_max", hi},
        {"ranged_damage_min", lo},
        {"ranged_damage_max", hi},
    };
  }
  // Reads the first value of three rows of the table above, so it must come after it: 170 health,
  // no armour and 21 regeneration.
  level_one(h);

  skill(f, h, "laughingskulls", 1, 71, {2, 2, 2}, 1, {{"extra_damage", {2, 4, 6}}});
  skill(f, h, "deathskull", 2, 72, {2, 2, 2}, 20, {{"damage", {18, 36, 54}}});
  skill(f, h, "bonedance", 3, 73, {2, 2, 2}, 1, {{"skull_count", {3, 4, 5}}});
  skill(f, h, "deathaura", 4, 75, {1, 1, 1}, 1, {{"slow_factor", {0.9, 0.8, 0.7}}});
  skill(f, h, "voodoomagic", 5, 74, {3, 3, 3}, 140, {{"damage", {40, 80, 120}}});

  h->melee->range = 51.2;
  // 4 and 11 are the first entries of lo and hi, and her bolt below starts from the same pair.
  Attack& strike = blow(melee_attack(h), 4, 11, fts(13));
  strike.cooldown = 1;
  strike.xp_gain_factor = 0.6;
  strike.sound = "MeleeSword";

  Attack bolt = f.attack("bullet_attack");
  bolt.animation = "shoot";
  bolt.bullet = "bolt_voodoo_witch";
  bolt.cooldown = 1.5;
  bolt.shoot_time = fts(13);
  bolt.min_range = 25;
  bolt.max_range = 140;
  bolt.bullet_start_offset = std::vector<Point>{v(-8, 24)};
  h->ranged->attacks = {bolt};

  Attack magic = f.attack("custom_attack");
  magic.animation = "magic";
  magic.cooldown = 20;
  magic.min_range = 0;
  magic.max_range = 100;
  magic.min_count = 5;
  // min_count and count are both 5: the magic waits for five enemies in range and then takes no
  // more than five.
  magic.count = 5;
  magic.damage_type = DAMAGE_TRUE;
  magic.vis_flags = F_RANGED;
  magic.vis_bans = F_BOSS;
  magic.sound = "HeroVoodooWitchVoodooMagic";
  // Stays off until the skill is learned, whose first damage value is 40; no damage is set on the
  // attack here.
  magic.disabled = true;
  h->timed_attacks->list = {magic};
}

void witch_bolts(File& f) {
  auto b = f.t("bolt_voodoo_witch", "bolt");
  sprite(b).prefix = "bolt_voodoo_witch";
  sprite(b).name = "flying";
  b->bullet->damage_min = 4;
  b->bullet->damage_max = 11;
  b->bullet->damage_type = DAMAGE_MAGICAL;
  b->bullet->min_speed = 150;
  b->bullet->max_speed = 450;
  b->bullet->particles_name = "ps_bolt_voodoo_witch";
  b->bullet->xp_gain_factor = 0.6;
  b->sound_events->insert = {"HeroVoodooWitchAttack"};

  // Derived from her own bolt, so it keeps the magical damage, the flight speeds and the sprite's
  // animations; what follows makes it weaker, smaller and less rewarding.
  auto sb = f.t("bolt_voodoo_witch_skull", "bolt_voodoo_witch");
  sb->bullet->damage_min = 4;
  sb->bullet->damage_max = 4;
  sb->bullet->particles_name = "ps_bolt_voodoo_witch_skull";
  sb->bullet->xp_gain_factor = 0.4;
  sprite(sb).scale = v(0.75, 0.75);
  sb->sound_events->insert = {"HeroVoodooWitchSkullAttack"};

  auto ps = f.t("ps_bolt_voodoo_witch", "particle_system");
  {
    ParticleSystem& p = *ps->particle_system;
    p.name = "voodoo_proy_particle";
    p.animated = false;
    p.particle_lifetime = {fts(10), fts(10)};
    p.alphas = {255, 0};
    p.scales_y = std::vector<double>{0.75, 0.15};
    // With a lifetime of 10 frames (a third of a second) this keeps about 20 particles alive
    // behind each bolt. The skull's trail inherits the rate but lives 6 frames, so it holds about
    // 12.
    p.emission_rate = 60;
  }
  auto sps = f.t("ps_bolt_voodoo_witch_skull", "ps_bolt_voodoo_witch");
  sps->particle_system->scales_y = std::vector<double>{0.5, 0.1};
  sps->particle_system->particle_lifetime = {fts(6), fts(6)};
}

void witch_skulls(File& f) {
  auto aura = f.t("voodoo_witch_skull_aura", "aura", {"witch_skull_aura"});
  aura->aura->cycle_time = fts(8);
  aura->aura->duration = -1;
  aura->aura->radius = 140;
  aura->aura->vis_flags = F_MOD;
  aura->aura->vis_bans = F_BOSS | F_FRIEND;
  // A full turn in radians over 8 s, so about 0.785 a second.
  aura->get<WitchSkullAura>()->rot_speed = 2 * km::pi / 8;
  aura->get<WitchSkullAura>()->rot_radius = 40;
  aura->main_script->update = ScriptUpdateFn::named("scripts.voodoo_witch_skull_aura.update");

  auto spawn = f.t("mod_voodoo_witch_skull_spawn", "modifier", {"witch_skull_spawn"});
  // Ten frames outlast the skull aura's cycle of eight by two, so a mark renewed on each pass does
  // not lapse between passes.
  spawn->modifier->duration = fts(10);
  spawn->main_script->update = ScriptUpdateFn::named("scripts.mod_voodoo_witch_skull_spawn.update");

  auto skull = f.t("voodoo_witch_skull", "decal_scripted",
                   {"ranged", "count_group", "force_motion", "witch_skull", "sacrifice"});
  skull->count_group->name = "voodoo_witch_skulls";
  // Counts the skulls that exist at the same time, not those made in total, so a place becomes
  // free when one is gone.
  skull->count_group->type = COUNT_GROUP_CONCURRENT;
  {
    Attack a = f.attack("bullet_attack");
    a.bullet = "bolt_voodoo_witch_skull";
    a.cooldown = 1.1;
    a.min_range = 0;
    a.max_range = 120;
    a.shoot_time = fts(6);
    a.animation = "shoot";
    a.vis_flags = F_RANGED;
    a.vis_bans = 0;
    skull->ranged->attacks = {a};
  }
  skull->force_motion->max_v = 120;
  skull->force_motion->max_a = 495;
  skull->force_motion->ramp_radius = 50;
  {
    Sprite& s = sprite(skull);
    s.prefix = "voodoo_witch_skull";
    s.name = "idle";
    s.animated = true;
    s.z = Z_OBJECTS;
    // Adding sprite 2 comes last, so nothing uses the reference s to the first sprite after the
    // set of sprites has changed.
    still_at(f, skull, 2, "decal_flying_shadow", v(0, 0)).z = Z_DECALS;
  }
  {
    WitchSacrifice& w = *skull->get<WitchSacrifice>();
    // The sacrifice is separate from the skull's ordinary shooting and stays off until the
    // deathskull skill is learned.
    w.disabled = true;
    w.damage_type = DAMAGE_PHYSICAL;
    w.min_range = 0;
    w.max_range = 150;
    // Written as multiples of the force_motion limits above: 480 is four times the normal speed
    // and 990 on the next line twice the acceleration. They are literals, so change them along
    // with those limits.
    w.max_v = 4 * 120;
    w.max_a = 2 * 495;
    w.a_step = 20;
    w.vis_flags = F_RANGED;
    w.vis_bans = 0;
  }
  skull->main_script->update = ScriptUpdateFn::named("scripts.voodoo_witch_skull.update");

  templates::animation(f.t("fx_voodoo_witch_skull_explosion", "fx"),
                       "fx_voodoo_witch_skull_explosion");
  auto ps = f.t("ps_voodoo_witch_skull", "particle_system");
  {
    ParticleSystem& p = *ps->particle_system;
    p.name = "voodoo_skull_particle";
    p.animated = true;
    p.loop = false;
    p.particle_lifetime = {fts(10), fts(12)};
    p.alphas = {255, 0};
    p.scales_y = std::vector<double>{0.85, 0.15};
    p.emit_rotation_spread = km::pi;
    // With lifetimes of 10 to 12 frames, about 20 to 24 particles are alive at once.
    p.emission_rate = 60;
  }
}

void witch_aura_and_magic(File& f) {
  auto aura = f.t("voodoo_witch_death_aura", "aura", {"render", "witch_death_aura"});
  aura->aura->cycle_time = 1;
  aura->aura->duration = -1;
  aura->aura->radius = 117.5;
  aura->aura->vis_flags = F_MOD;
  aura->aura->vis_bans = F_FRIEND;
  aura->aura->damage_type = DAMAGE_TRUE;
  aura->aura->xp_gain_factor = 0.02;
  // With a cycle of 1 s this is one point of true damage a second to an enemy in range.
  aura->get<WitchDeathAura>()->damage = 1;
  {
    Sprite& s = templates::animation(aura, "decal_voodoo_witch_death_aura");
    s.loop = true;
    s.z = Z_DECALS;
    still_at(f, aura, 2, "voodoo_buff_top", v(0, 0));
  }
  aura->main_script->update = ScriptUpdateFn::named("scripts.voodoo_witch_death_aura.update");

  auto slow = f.t("mod_voodoo_witch_aura_slow", "mod_slow", {"render", "tween"});
  slow->slow->factor = 0.9;
  // Slightly longer than the death aura's cycle of 1 s, so an enemy that stays inside is slowed
  // without a break and one that leaves recovers soon after. resets_same below renews the running
  // slow when the next pulse comes. A duration under 1 would make the enemy speed up between
  // pulses.
  slow->modifier->duration = 1.1;
  slow->modifier->resets_same = true;
  slow->modifier->use_mod_offset = false;
  {
    Sprite& s = still(slow, "voodoo_aura_small");
    s.size_names =
        std::vector<std::string>{"voodoo_aura_small", "voodoo_aura_small", "voodoo_aura_big"};
    s.z = Z_DECALS;
    TweenProp fade;
    // Fades the ground mark in from transparent to opaque over half a second.
    fade.keys = {key(0, 0), key(0.5, 255)};
    slow->tween->props = {fade};
    // Reaching the last key must not remove the entity, or the slow would end after 0.5 s instead
    // of with its own duration.
    slow->tween->remove = false;
  }

  auto mark = f.t("mod_voodoo_witch_magic", "modifier", {"render"});
  // 61 frames, just over 2 s; the animation plays once within that time and does not start again.
  mark->modifier->duration = fts(61);
  templates::animation(mark, "mod_voodoo_witch_magic").loop = false;
  mark->main_script->insert = ScriptInsertFn::named("scripts.mod_voodoo_witch_magic.insert");
  mark->main_script->update = ScriptUpdateFn::named("scripts.mod_track_target.update");

  auto mslow = f.t("mod_voodoo_witch_magic_slow", "mod_slow");
  // Leaves 30% of the speed, far stronger than the aura's 0.9 but for only 0.4 s.
  mslow->slow->factor = 0.3;
  mslow->modifier->duration = 0.4;
}

}  // namespace

void register_hero_voodoo_witch(File& f) {
  // Must run before the builders, which ask for witch_magic, witch_skull and the other witch
  // components by name.
  vh2_scripts::register_voodoo_witch_components(f.E);
  witch_hero(f);
  witch_bolts(f);
  witch_skulls(f);
  witch_aura_and_magic(f);
}

}  // namespace vh2_templates
