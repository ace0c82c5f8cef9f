// The mad doctor's tower of the first halloween stage, its jumping ray and the ray's burn, the
// creature it frees and the cracks of the creature's pound (their scripts in
// vh2/towers/scripts_frankenstein.cpp).
#include <fmt/printf.h>

#include "all/components/bullet_options.h"
#include "all/templates_parts.h"
#include "vh2/templates.h"
#include "vh2/towers/scripts_frankenstein.h"

namespace vh2_templates {

namespace {

using templates::animated_at;
using templates::bind;
using templates::File;
using templates::INSERT;
using templates::key;
using templates::melee_attack;
using templates::REMOVE;
using templates::sprite;
using templates::still_at;
using templates::UPDATE;

// Both powers of this tower go through here, so both stop at level 3. The ray's bounces_lvl below
// has four entries to suit that: one for level 0 and one for each bought level.
Power power(double base, double inc) {
  Power p;
  p.price_base = base;
  p.price_inc = inc;
  p.max_level = 3;
  return p;
}

// The tower and its helpers are joined by name alone: its attack names the ray, the ray names its
// burn, and the barrack names the creature that creature() registers. Renaming one means changing
// the string at both ends.
void tower(File& f) {
  auto t = f.t("tower_frankenstein", "tower", {"barrack", "attacks", "powers"});
  t->tower->type = "frankenstein";
  t->tower->level = 1;
  t->tower->price = 0;
  t->info->fn = InfoFn::named("scripts.tower_frankenstein.get_info");
  t->info->portrait = tower_portrait(22);
  (*t->powers)["lightning"] = power(250, 150);
  (*t->powers)["frankie"] = power(200, 200);
  // REMOVE is left out of the mask because the removal script is borrowed from the barracks and
  // set by itself just below.
  bind(*t->main_script, "scripts.tower_frankenstein", INSERT | UPDATE);
  // Its creature is marked dead and removed with it.
  t->main_script->remove = ScriptInsertFn::named("scripts.tower_barrack.remove");
  // Only the name is stored here: tower() runs before creature(), so this template is not
  // registered yet at this point.
  t->barrack->soldier_type = "soldier_frankenstein";
  t->barrack->rally_range = 179.2;
  t->barrack->max_soldiers = 1;
  t->attacks->range = 200;
  {
    // This is a local copy of the defaults. It reaches the tower when the list is assigned at the
    // end of the block, so every change has to come before that.
    Attack a = f.attack("bullet_attack");
    a.bullet = "ray_frankenstein";
    a.cooldown = 2.5;
    a.shoot_time = fts(23);
    a.bullet_start_offset = std::vector<Point>{v(0, 80)};
    a.sound = "TeslaAttack";
    // Half of the shoot_time above: 11.5 of its 23 frames.
    a.node_prediction = fts(11.5);
    a.vis_flags = F_RANGED;
    a.vis_bans = 0;
    t->attacks->list = {a};
  }
  t->sound_events->change_rally_point = {"HWFrankensteinTaunt"};
  // Drops the sprites that came with the base tower, so that the indexes 1 to 12 below describe
  // the whole picture.
  t->render->sprites.clear();
  // The %04i stays unfilled in the name here, unlike in the names built with sprintf below, where
  // the number is known at once.
  still_at(f, t, 1, "terrain_specials_%04i", v(0, 6)).z = Z_TOWER_BASES;
  still_at(f, t, 2, "HalloweenTesla_layer1_0001", v(0, 40));
  // The layer number runs one behind the sprite index: sprite 3 shows l2 and sprite 6 shows l5.
  for (int i = 3; i <= 6; ++i) {
    animated_at(f, t, i, fmt::sprintf("tower_frankenstein_l%d", i - 1), "idle", v(0, 40)).loop =
        false;
  }
  // Sprites 7 and 8 show charge layers l1 and l2, hence i - 6.
  for (int i = 7; i <= 8; ++i) {
    animated_at(f, t, i, fmt::sprintf("tower_frankenstein_charge_l%d", i - 6), "idle", v(0, 40))
        .loop = false;
  }
  animated_at(f, t, 9, "tower_frankenstein_drcrazy", "idle", v(0, 40)).loop = false;
  still_at(f, t, 10, "Halloween_Frankie_lvl1_0051", v(2, 30)).flip_x = true;
  // Sprites 11 and 12 show helmet layers l1 and l2, hence i - 10.
  for (int i = 11; i <= 12; ++i) {
    Sprite& helmet = animated_at(f, t, i, fmt::sprintf("tower_frankenstein_helmet_l%d", i - 10),
                                 "idle", v(0, 40));
    helmet.loop = false;
  }

  // The ray: stretched from its source to its target, one jump per entity.
  auto r = f.t("ray_frankenstein", "bullet", {"bullet_options", "frankenstein_ray"});
  {
    Sprite& s = sprite(r);
    s.animated = true;
    s.prefix.reset();
    s.name = "ray_frankenstein";
    s.loop = false;
    // Pins the left end of the picture, at half its height, to the ray's position. Stretching then
    // lengthens the ray away from that point instead of to both sides.
    s.anchor = v(0, 0.5);
    s.z = Z_BULLETS;
    // The ray's damage numbers are not on the bullet: they sit in this modifier, registered below.
    r->bullet->mod = std::vector<std::string>{"mod_ray_frankenstein"};
    r->get<BulletOptions>()->hit_time = fts(1);
    r->get<BulletOptions>()->image_width = 98;
    FrankensteinRay& j = *r->get<FrankensteinRay>();
    j.bounces_lvl = {0, 2, 3, 4};
    j.bounce_range = 90;
    j.bounce_vis_flags = F_RANGED;
    j.bounce_vis_bans = 0;
    // Starting at 1 and stepping by -0.25, the factor goes 1, 0.75, 0.5 and then stays at the
    // floor of 0.5.
    j.bounce_damage_factor = 1;
    j.bounce_damage_factor_inc = -0.25;
    j.bounce_damage_factor_min = 0.5;
    j.bounce_delay = fts(2);
    j.frankie_heal_hp = 10;
  }
  bind(*r->main_script, "scripts.ray_frankenstein", INSERT | UPDATE);

  // One hit of 40 to 60 electrical damage, 10 more per lightning level.
  auto burn = f.t("mod_ray_frankenstein", "modifier", {"render", "dps"});
  // 18 frames are shorter than the one second of damage_every at any rate above 18 frames a
  // second, which keeps the burn to a single hit. A longer duration could add more hits.
  burn->modifier->duration = fts(18);
  {
    Dps& d = *burn->dps;
    d.damage_min = 40;
    d.damage_max = 60;
    d.damage_inc = 10;
    d.damage_type = DAMAGE_ELECTRICAL;
    d.damage_every = 1;
    d.pop = NameList{"pop_bzzt"};
    d.pop_chance = 1;
    d.pop_conds = DR_KILL;
  }
  templates::animation(burn, "ray_frankenstein_fx").loop = true;
  // One above the ray's own Z_BULLETS, so the burn is drawn over the ray that caused it.
  sprite(burn).z = Z_BULLETS + 1;
  bind(*burn->main_script, "scripts.mod_dps", INSERT | UPDATE);
}

void creature(File& f) {
  auto c = f.t("soldier_frankenstein", "soldier", {"melee", "frankenstein_levels"});
  bind(*c->main_script, "scripts.soldier_barrack", INSERT | REMOVE | UPDATE);
  c->info->fn = InfoFn::named("scripts.soldier_barrack.get_info");
  c->info->portrait = "portraits_sc_0093";
  c->health->hp_max = 500;
  c->health->armor = 0.2;
  c->health->dead_lifetime = 12;
  c->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  c->health_bar->offset = v(0, 48);
  {
    // The first entry of each list repeats the starting value set elsewhere in this function:
    // armor 0.2, cooldown 2, damage 10 to 20 and the lvl1 prefix. Change both together. The second
    // and third entries differ only in armor and prefix.
    FrankensteinLevels& l = *c->get<FrankensteinLevels>();
    l.armor_lvls = {0.2, 0.4, 0.6};
    l.cooldown_lvls = {2, 1, 1};
    l.damage_min_lvls = {10, 30, 30};
    l.damage_max_lvls = {20, 50, 50};
    l.prefix_lvls = {"soldier_frankie_lvl1", "soldier_frankie_lvl2", "soldier_frankie_lvl3"};
  }
  {
    Attack& a = melee_attack(c);
    a.cooldown = 2;
    a.damage_min = 10;
    a.damage_max = 20;
    a.hit_time = fts(17);
    a.sound = "MeleeSword";
    a.vis_flags = F_BLOCK;
    a.vis_bans = F_FLYING | F_CLIFF;
    Attack pound = f.attack("area_attack");
    pound.animation = "pound";
    pound.cooldown = 6;
    // Equal bounds make the pound's damage a fixed 150, where the plain blow varies.
    pound.damage_min = 150;
    pound.damage_max = 150;
    pound.damage_radius = 65;
    pound.damage_type = DAMAGE_PHYSICAL;
    pound.hit_time = fts(24);
    pound.hit_fx = "fx_frankenstein_pound";
    pound.vis_flags = F_BLOCK;
    pound.vis_bans = F_FLYING | F_CLIFF;
    // The pound starts switched off, so a new creature has just the plain blow.
    pound.disabled = true;
    // The variable a refers into the very list being replaced. The braces copy both attacks before
    // the assignment, and a should not be used after it. The plain blow stays first, the pound
    // second.
    c->melee->attacks = {a, pound};
  }
  c->melee->range = 77;
  c->motion->max_speed = 45;
  c->regen->cooldown = 1;
  c->regen->health = 25;
  {
    Sprite& s = sprite(c);
    s.prefix = "soldier_frankie_lvl1";
    s.name = "raise";
    s.anchor.y = 0.15;
    s.angles = AngleSets{{"walk", {"running"}}};
  }
  c->soldier->melee_slot_offset = v(15, 0);
  c->unit->hit_offset = v(0, 17);
  c->unit->marker_offset = v(0, 0);
  c->unit->size = UNIT_SIZE_MEDIUM;
  c->ui->click_rect = r(-20, -5, 40, 55);
  c->vis->bans = F_POLYMORPH | F_POISON | F_LYCAN;

  // The pound's decal and five cracks running out round it; the script lays out the cracks.
  auto pound = f.t("fx_frankenstein_pound", "decal_scripted", {"tween"});
  // The entity goes when its tween ends, at the last keys below, fts(16). The cracks loop, so
  // their animation would never end the effect.
  pound->tween->remove = true;
  pound->tween->props.clear();
  // The script runs once, on insertion; from then on the tween moves and fades the cracks.
  bind(*pound->main_script, "scripts.fx_frankenstein_pound", INSERT);
  {
    Sprite& decal = templates::animation(pound, "frankie_punch_decal");
    decal.loop = false;
    decal.anchor.y = 0.2777777777777778;
    decal.z = Z_DECALS;
    // The decal is sprite 1, so the five cracks added here become sprites 2 to 6. They share its
    // anchor and so start from the same ground point.
    for (int i = 2; i <= 6; ++i) {
      Sprite& crack = f.add_sprite(pound);
      crack.animated = true;
      crack.prefix.reset();
      crack.name = "frankie_punch_fx";
      crack.loop = true;
      crack.anchor.y = 0.2777777777777778;
      crack.z = Z_DECALS;
    }
    for (int i = 1; i <= 5; ++i) {
      TweenProp& fade = f.add_prop(pound);
      fade.name = "alpha";
      // Turns the crack number into its sprite index: crack 1 is sprite 2, crack 5 is sprite 6.
      // The decal itself gets no fade.
      fade.sprite_id = SpriteIds{1 + i};
      // A slow fade, then a quick one: 51 of the 255 go in the first ten frames, the other 204 in
      // the last six.
      fade.keys = {key(0, 255), key(fts(10), 204), key(fts(16), 0)};
      TweenProp& run = f.add_prop(pound);
      run.name = "offset";
      run.sprite_id = SpriteIds{1 + i};
      // Both keys are zero, so as written here a crack would stay in place; the insert script
      // supplies the layout. The properties alternate, alpha then offset, for each crack in turn.
      run.keys = {key(0, v(0, 0)), key(fts(16), v(0, 0))};
    }
  }
}

}  // namespace

void register_frankenstein(File& f) {
  // Must come first: the templates below attach the components "frankenstein_ray" and
  // "frankenstein_levels" by name.
  vh2_scripts::register_frankenstein_components(f.E);
  tower(f);
  creature(f);
}

}  // namespace vh2_templates
