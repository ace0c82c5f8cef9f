// The crab: an armoured melee hero whose armour grows with his level, with a shield of bubbles,
// a pincer strike, a slowing water bomb and a burrow under land and water; his insertion writes
// the learned skills' values into his records and the companions
// (vh2/heroes/scripts_heroes_crab.cpp).
#include <string>
#include <vector>

#include "all/templates_parts.h"
#include "vh2/heroes/scripts_heroes_crab.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using namespace hero_parts;
using templates::File;
using templates::key;
using templates::sprite;
using templates::still;

namespace {

// Builds the crab, his water bomb with its slowing aura, and his bubble shield. The cannon leads
// through a chain of names: the attack names the bomb, the bomb's hit payload names an aura, and
// the aura names the modifier that slows. The shield is an aura that follows its source and is
// animated by tween properties made with keyed, each tied to a single sprite id. Several timings
// are sums or repeats of others, so a changed duration usually has to be changed in more than one
// place.
TweenProp keyed(std::string name, int sprite_id, std::vector<TweenKey> keys) {
  TweenProp p;
  p.name = std::move(name);
  // Starts a fresh list, so the property acts on the given sprite id and no other.
  p.sprite_id = SpriteIds{};
  p.sprite_id.push_back(sprite_id);
  p.keys = std::move(keys);
  return p;
}

}  // namespace

void register_hero_crab(File& f) {
  // Has to precede the hero template, which requests the crab component.
  vh2_scripts::register_crab_components(f.E);

  auto h = f.t("hero_crab", "hero", {"melee", "ranged", "timed_attacks", "crab"});
  h->unit->size = UNIT_SIZE_MEDIUM;
  h->motion->max_speed = 57;
  h->health->dead_lifetime = 20;
  h->hero->tombstone_show_time = fts(66);
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 5;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  // Hooks a script into the damage he takes. It is found by name, so the string has to match the
  // registered function.
  h->health->on_damage = OnDamageFn::named("scripts.hero_crab.on_damage");
  h->info->hero_portrait = hud_portrait(12);
  h->info->portrait = info_portrait(15);
  bind_hero(h, "hero_crab", true);
  hero_voice(h, "HeroCrabTaunt", "HeroCrabTauntIntro", "HeroCrabDeath");
  {
    SoundEvents& s = *h->sound_events;
    s.more["water_splash"] = {"SpecialMermaid"};
    s.more["burrow_in"] = {"HeroCrabBurrowIn"};
    s.more["burrow_out"] = {"HeroCrabBurrowOut"};
  }
  {
    Sprite& s = sprite(h);
    s.prefix = "hero_crab";
    // Both burrow sets list side, up and down in the same order as each other; a swapped entry
    // would show him digging in the wrong direction.
    s.angles = AngleSets{{"walk", {"running"}},
                         {"burrow_land", {"burrow_side", "burrow_up", "burrow_down"}},
                         {"burrow_water", {"burrow_side_water", "burrow_up_water", "burrow_down_water"}}};
  }

  {
    std::vector<double> hp, regen, armor;
    // l counts from 0, so level 1 gets 320 health, 16 regeneration and 0.17 armour, and level 10
    // gets 500, 25 and 0.35. The loop has to yield as many entries as the written-out damage rows,
    // ten.
    for (int l = 0; l < 10; ++l) {
      hp.push_back(320 + 20 * l);
      regen.push_back(16 + l);
      armor.push_back(0.17 + 0.02 * l);
    }
    h->hero->level_stats = {
        {"hp_max", hp},
        {"regen_health", regen},
        {"armor", armor},
        {"melee_damage_min", {6, 7, 8, 9, 10, 11, 11, 12, 13, 14}},
        {"melee_damage_max", {18, 21, 23, 26, 29, 32, 34, 37, 40, 42}},
    };
  }
  level_one(h);

  skill(f, h, "hookedclaw", 1, 46, {2, 2, 3}, 0, {{"extra_damage", {5, 10, 20}}});
  skill(f, h, "battlehardened", 2, 47, {2, 1, 1}, 100, {{"chance", {0.35, 0.5, 0.65}}});
  skill(f, h, "pincerattack", 3, 48, {3, 3, 3}, 80,
        {{"damage_min", {15, 25, 50}}, {"damage_max", {35, 75, 100}}});
  // The slow factor falls as the skill rises: a smaller factor leaves the enemy less of its speed,
  // so 0.4 is the strongest. The first entries match the bomb's damage and the modifier below.
  skill(f, h, "shouldercannon", 4, 49, {2, 2, 3}, 30,
        {{"damage", {30, 45, 70}},
         {"slow_factor", {0.6, 0.5, 0.4}},
         {"slow_duration", {4, 5, 8}}});
  // Taken on top of his normal speed of 57, these give 90, 111 and 144.
  skill(f, h, "burrow", 5, 50, {1, 1, 1}, 1, {{"extra_speed", {33, 54, 87}}});

  h->melee->range = 83.2;
  h->melee->cooldown = 1.2;
  {
    Attack& claw = blow(templates::melee_attack(h), 6, 18, fts(18));
    claw.cooldown = 1.2;
    // The claw shares its cooldown with the melee component, which is why 1.2 is set in both
    // places. Change them together.
    claw.shared_cooldown = true;
    claw.xp_gain_factor = 0.85;
    claw.damage_type = DAMAGE_PHYSICAL;
  }

  Attack cannon = f.attack("bullet_attack");
  cannon.animation = "cannon";
  cannon.bullet = "crab_water_bomb";
  cannon.cooldown = 10;
  cannon.shoot_time = fts(30);
  cannon.min_range = 19.2;
  cannon.max_range = 256;
  // The sum of shoot_time, 30 frames, and the bomb's flight_time, 31 frames. The shot is aimed
  // where the enemy will be when the bomb lands; if either part changes, this has to follow or the
  // bomb falls short or long.
  cannon.node_prediction = fts(61);
  cannon.max_track_distance = 128;
  cannon.ignore_hit_offset = true;
  cannon.vis_flags = F_RANGED;
  cannon.vis_bans = F_FLYING;
  cannon.xp_from_skill = "shouldercannon";
  cannon.disabled = true;
  h->ranged->attacks = {cannon};

  Attack pincer = f.attack("area_attack");
  pincer.animation = "pincer";
  pincer.name = "pincerattack";
  pincer.cooldown = 8;
  pincer.hit_time = fts(12);
  pincer.min_range = 0;
  pincer.max_range = 110;
  // A lone enemy does not set off the pincer; two have to be in reach.
  pincer.min_count = 2;
  pincer.damage_min = 15;
  pincer.damage_max = 35;
  pincer.damage_type = DAMAGE_TRUE;
  pincer.damage_flags = F_AREA;
  pincer.vis_flags = F_RANGED;
  pincer.vis_bans = F_FLYING;
  pincer.sound = "HeroCrabPrincer";
  pincer.disabled = true;
  h->timed_attacks->list = {pincer};

  // ---- the water bomb ----------------------------------------------------------------------
  auto bomb = f.t("crab_water_bomb", "bomb");
  still(bomb, "hero_crabman_proy");
  {
    Bullet& b = *bomb->bullet;
    b.damage_radius = 65;
    b.damage_type = DAMAGE_PHYSICAL;
    b.damage_min = 30;
    b.damage_max = 30;
    b.flight_time = fts(31);
    // One unit per frame per frame, turned into seconds by dividing twice by the frame time. With
    // frames of 1/30 s that is -900.
    b.g = -1 / (fts(1) * fts(1));
    b.hit_decal.reset();
    b.hit_fx = "fx_crab_water_bomb_explosion";
    b.hit_fx_water = "fx_crab_water_bomb_explosion";
    // The bomb only does the damage. The slowing comes from this aura, left where it hits, with
    // the same radius of 65.
    b.hit_payload = "aura_slow_water_bomb";
  }
  bomb->sound_events->insert = {"HeroCrabCannon"};
  bomb->sound_events->hit = {"HeroCrabCannonExplosion"};
  bomb->sound_events->hit_water = {"HeroGiantExplosionRock"};
  auto slowing = f.t("aura_slow_water_bomb", "aura");
  {
    Aura& a = *slowing->aura;
    a.mod = "mod_slow_water_bomb";
    a.cycle_time = fts(1);
    // The aura lives for five frames and looks for targets on each, so it catches those near the
    // impact and hardly anyone who walks in later. The slowing outlasts it, because its 4 s belong
    // to the modifier.
    a.duration = fts(5);
    a.radius = 65;
    a.vis_flags = F_MOD;
    a.vis_bans = F_FRIEND;
  }
  templates::bind(*slowing->main_script, "scripts.aura_apply_mod",
                  templates::INSERT | templates::UPDATE);
  auto slowed = f.t("mod_slow_water_bomb", "mod_slow");
  slowed->modifier->duration = 4;
  slowed->slow->factor = 0.6;
  {
    Sprite& s = templates::animation(f.t("fx_crab_water_bomb_explosion", "fx"), "fx_hero_crab_splash");
    s.loop = false;
    s.z = Z_OBJECTS;
  }

  // ---- the shield --------------------------------------------------------------------------
  auto shield = f.t("aura_crab_invuln", "aura", {"render", "tween"});
  shield->aura->duration = 4;
  shield->aura->track_source = true;
  {
    Sprite& bubbles = templates::animation(shield, "fx_hero_crab_bubbles");
    bubbles.loop = true;
    bubbles.scale = v(0.8, 0.8);
    bubbles.z = Z_OBJECTS;
    Sprite& glass = templates::still_at(f, shield, 2, "hero_crabman_invulnerable_effect", v(0, 0));
    // Starts at no size so that the glass cannot flash up full-sized before its tween begins to
    // grow it.
    glass.scale = v(0, 0);
    glass.z = Z_OBJECTS;
  }
  // The shield's end is left to its script; a finished tween must not remove it.
  shield->tween->remove = false;
  {
    // Has to equal the aura's duration of 4. Both fades start here and run 15 frames beyond it.
    const double end = 4;
    // First and last key are equal, so the loop has no jump. They also equal the size the growing
    // tween ends on, so the pulse can take over without a jerk once it is enabled. Left enabled
    // from the start it would compete with the growth for the same sprite's scale.
    TweenProp pulse = keyed("scale", 2, {key(0, v(0.75, 0.85)), key(fts(10), v(0.8, 0.8)),
                                         key(fts(20), v(0.75, 0.85))});
    pulse.loop = true;
    pulse.disabled = true;
    shield->tween->props = {
        keyed("alpha", 1, {key(0, 0), key(fts(11), 0), key(fts(16), 255), key(end, 255),
                           key(end + fts(15), 0)}),
        keyed("alpha", 2, {key(0, 0), key(fts(19), 255), key(end, 255), key(end + fts(15), 0)}),
        keyed("scale", 2, {key(0, v(0, 0)), key(fts(20), v(0.75, 0.85))}),
        pulse,
    };
  }
  shield->main_script->update = ScriptUpdateFn::named("scripts.aura_crab_invuln.update");

  // ---- the burrow's quake where he comes up ------------------------------------------------
  templates::animation(f.t("fx_hero_crab_quake", "fx"), "fx_hero_crab_quake").loop = false;
}

}  // namespace vh2_templates
