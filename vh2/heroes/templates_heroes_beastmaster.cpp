// The beastmaster: a melee hero with a bleeding lash, a pack of boars, a falcon, a stampede of
// rhinos and his regeneration. The skills' values go into the companions' templates at his
// insertion (vh2/heroes/scripts_heroes_beastmaster.cpp), so what this file gives them are the
// first skill level's values.
#include <string>
#include <vector>

#include "all/templates_parts.h"
#include "vh2/heroes/scripts_heroes_beastmaster.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

using namespace hero_parts;
using templates::File;
using templates::INSERT;
using templates::melee_attack;
using templates::sprite;
using templates::UPDATE;

// Builds the beastmaster and everything he calls on: boar, rhino, falcon, the lash's bleeding, the
// rhinos' stun and a healing aura. His attacks and his BeastPack refer to these by name, and the
// entities in turn name the scripts that run them. The boar is a full soldier with health and
// melee, while the rhino and the falcon are scripted decals that carry an attack record inside
// their own component. All his attacks except the basic blow are built disabled.
void register_hero_beastmaster(File& f) {
  // The beast_pack, beast_pet and rhino_run components have to be known before the templates below
  // request them.
  vh2_scripts::register_beastmaster_components(f.E);

  auto h = f.t("hero_beastmaster", "hero", {"melee", "ranged", "timed_attacks", "beast_pack"});
  h->motion->max_speed = 75;
  h->health->dead_lifetime = 20;
  h->hero->tombstone_show_time = 2;
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  h->unit->size = UNIT_SIZE_MEDIUM;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(3);
  h->info->portrait = info_portrait(3);
  bind_hero(h, "hero_beastmaster", true);
  hero_voice(h, "HeroBeastMasterTaunt", "HeroBeastMasterTauntIntro", "HeroBeastMasterDeath");
  sprite(h).prefix = "hero_beastmaster";
  {
    BeastPack& p = *h->get<BeastPack>();
    // Has to match the name the falcon template is registered under further down.
    p.falcons_name = "beastmaster_falcon";
    p.range_nodes_min = 5;
    p.range_nodes_max = 40;
  }

  h->hero->level_stats = {
      {"hp_max", {280, 310, 340, 370, 400, 430, 460, 490, 520, 550}},
      {"regen_health", {23, 26, 28, 31, 33, 36, 38, 41, 43, 46}},
      {"armor", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"melee_damage_min", {8, 9, 10, 10, 11, 12, 13, 14, 14, 15}},
      {"melee_damage_max", {12, 13, 14, 16, 17, 18, 19, 20, 22, 23}},
  };
  level_one(h);

  // The levels alternate between more boars and tougher ones: 1 x 160, then 2 x 160 = 320, then 2
  // x 240 = 480 hit points in all.
  skill(f, h, "boarmaster", 1, 21, {2, 2, 2}, 1,
        {{"boars", {1, 2, 2}}, {"hp_max", {160, 160, 240}}});
  // The first entries recur in four places below: the attack's count of 2, the rhino's duration of
  // 3 and mod_chance of 0.25, and the stun's 1.5 s.
  skill(f, h, "stampede", 2, 22, {2, 2, 2}, 70,
        {{"rhinos", {2, 3, 4}},
         {"duration", {3, 4, 5}},
         {"stun_chance", {0.25, 0.3, 0.35}},
         {"stun_duration", {1.5, 2.5, 3.5}}});
  skill(f, h, "falconer", 3, 23, {1, 2, 3}, 1,
        {{"fake_hp", {40, 50, 60}},
         {"max_range", {110, 120, 130}},
         {"damage_min", {3, 9, 18}},
         {"damage_max", {9, 27, 54}}});
  skill(f, h, "deeplashes", 4, 24, {1, 2, 3}, 30,
        {{"damage", {14, 26, 36}}, {"blood_damage", {12, 36, 72}}});
  // Amount and interval have to be read together: 1 every 1/3 s is 3 a second, 1 every 1/6 s is 6,
  // and 3 every 1/3 s is 9. The third level's longer interval is therefore still an improvement.
  skill(f, h, "regeneration", 5, 25, {2, 2, 2}, 1,
        {{"hp", {1, 1, 3}}, {"cooldown", {1.0 / 3, 1.0 / 6, 1.0 / 3}}});

  h->melee->range = 75;
  // Finish with this reference before the lash is pushed into the attack list, since a growing
  // vector may move its elements.
  Attack& strike = blow(melee_attack(h), 8, 12, 0.4);
  strike.cooldown = 1;
  strike.xp_gain_factor = 0.95;
  // The lash (its long cooldown puts it first in the attack order): true damage and bleeding.
  Attack lash = f.attack("melee_attack");
  blow(lash, 14, 14, 0.5);
  lash.animation = "lash";
  // Against the basic blow's 1 s this makes the lash an occasional strike, roughly one in nine
  // seconds.
  lash.cooldown = 8.9;
  lash.damage_type = DAMAGE_TRUE;
  lash.mod = "mod_beastmaster_lash";
  // Comes after blow so that the lash ends up without a pop, whichever of the attack template or
  // blow had supplied one.
  lash.pop.reset();
  // F_BLOOD marks the strike as a bleeding one, so it can be refused by targets that ban that
  // flag.
  lash.vis_flags = F_BLOCK | F_BLOOD;
  lash.xp_gain_factor = 0.8;
  lash.xp_from_skill = "deeplashes";
  lash.sound = "HeroBeastMasterAttack";
  lash.disabled = true;
  // A copy goes into the list, so every field of the lash has to be set before this point.
  h->melee->attacks.push_back(lash);

  Attack stampede = f.attack("spawn_attack");
  stampede.animation = "stampede";
  stampede.entity = "beastmaster_rhino";
  stampede.cooldown = 25;
  stampede.spawn_time = 0.5;
  stampede.count = 2;
  stampede.vis_flags = F_RANGED;
  stampede.vis_bans = F_FLYING | F_WATER | F_CLIFF;
  stampede.sound = "HeroBeastMasterSummonRhinos";
  stampede.disabled = true;
  Attack boars = f.attack("spawn_attack");
  boars.animation = "pets";
  boars.entity = "beastmaster_boar";
  boars.cooldown = 18;
  // 35 frames at 30 a second, about 1.17 s into the animation.
  boars.spawn_time = 35.0 / 30;
  boars.sound = "HeroBeastMasterSummonBoar";
  boars.disabled = true;
  h->timed_attacks->list = {stampede, boars};

  // ---- the boar -----------------------------------------------------------------------------
  auto boar = f.t("beastmaster_boar", "soldier", {"melee", "nav_grid", "beast_pet"});
  boar->health->hp_max = 160;
  boar->health->armor = 0;
  boar->unit->hide_after_death = true;
  boar->health->dead_lifetime = 2;
  boar->melee->range = 85;
  {
    // The hit lands 7 frames in, about 0.23 s, and does between 2 and 8.
    Attack& bite = blow(melee_attack(boar), 2, 8, 7.0 / 30);
    bite.cooldown = 2;
    // The boar fights on the ground and cannot bite what flies or stands on cliffs or in water.
    bite.vis_bans = F_FLYING | F_CLIFF | F_WATER;
    bite.sound = "HeroBeastMasterBoarAttack";
    bite.xp_gain_factor = 0.85;
  }
  boar->motion->max_speed = 69;
  boar->regen->health = 10;
  boar->regen->cooldown = 1;
  boar->unit->explode_fx = "";
  boar->vis->bans = F_SKELETON | F_CANNIBALIZE;
  animated(f, boar, 1, "beastmaster_boar", "idle").angles = AngleSets{{"walk", {"running"}}};
  boar->info->portrait = info_portrait(10);
  boar->info->i18n_key = "HERO_BEASTMASTER_BOARMASTER";
  boar->info->fn = InfoFn::named("scripts.beastmaster_boar.get_info");
  // Binds two hooks under one script name, insert and update. The falcon below takes only an
  // update function.
  templates::bind(*boar->main_script, "scripts.beastmaster_boar", INSERT | UPDATE);

  // ---- the rhino ----------------------------------------------------------------------------
  auto rhino = f.t("beastmaster_rhino", "decal_scripted",
                   {"nav_path", "motion", "sound_events", "rhino_run"});
  {
    RhinoRun& r = *rhino->get<RhinoRun>();
    r.duration = 3;
    r.mod_chance = 0.25;
    // Replaces the whole record, so it has to stand before the lines that fill in single fields.
    r.attack = f.attack("area_attack");
    // At a speed of 90 the rhino covers 18 between two strikes, well inside the radius of 32.5.
    // The circles overlap and an enemy on the road cannot slip between them; a higher speed or a
    // longer interval would narrow that margin.
    r.attack.cooldown = 0.2;
    r.attack.damage_min = 15;
    r.attack.damage_max = 15;
    r.attack.damage_radius = 32.5;
    r.attack.damage_type = DAMAGE_PHYSICAL;
    r.attack.mod = "mod_beastmaster_rhino";
    r.attack.damage_flags = F_AREA;
    r.attack.damage_bans = F_FLYING | F_CLIFF | F_WATER;
  }
  rhino->motion->max_speed = 90;
  rhino->nav_path->dir = -1;
  // One walk set with three animations, in the order sideways, up, down. The order carries the
  // meaning, so keep it.
  animated(f, rhino, 1, "decal_rhino", "walkingRightLeft").angles =
      AngleSets{{"walk", {"walkingRightLeft", "walkingUp", "walkingDown"}}};
  // Starts fully transparent; the rhino's script has to bring it into view.
  sprite(rhino).alpha = 0;
  rhino->sound_events->insert = {"HeroBeastMasterStampede"};
  templates::bind(*rhino->main_script, "scripts.beastmaster_rhino", INSERT | UPDATE);

  auto stun = f.t("mod_beastmaster_rhino", "mod_stun");
  stun->modifier->duration = 1.5;

  // ---- the falcon ---------------------------------------------------------------------------
  auto falcon =
      f.t("beastmaster_falcon", "decal_scripted", {"force_motion", "info", "ui", "beast_pet"});
  {
    BeastPet& p = *falcon->get<BeastPet>();
    // The falcon asks for no health component, unlike the boar. Its hit points are just this
    // number in BeastPet.
    p.fake_hp = 40;
    p.flight_height = 80;
    p.flight_speed = 45;
    Attack& a = p.custom_attack;
    // Assigns through the reference into the pet's own record and overwrites it whole, so the
    // individual settings have to follow.
    a = f.attack("custom_attack");
    a.min_range = 10;
    a.max_range = 110;
    a.damage_min = 3;
    a.damage_max = 9;
    a.cooldown = 3;
    a.xp_gain_factor = 0.85;
    a.damage_type = DAMAGE_PHYSICAL;
    a.vis_flags = F_RANGED;
    a.vis_bans = 0;
    a.sound = "HeroBeastMasterFalconAttack";
  }
  animated(f, falcon, 1, "decal_falcon", "idle");
  templates::still_at(f, falcon, 2, "decal_flying_shadow", Point{0, 0});
  // A corner and a size: it spans -15 to 15 across and 65 to 95 up, centred on the flight height
  // of 80. Move it along if flight_height changes, or clicks will miss the bird.
  falcon->ui->click_rect = Rect{Point{-15, 65}, Point{30, 30}};
  falcon->info->portrait = info_portrait(11);
  falcon->info->i18n_key = "HERO_BEASTMASTER_FALCONER";
  falcon->info->fn = InfoFn::named("scripts.beastmaster_falcon.get_info");
  falcon->main_script->update = ScriptUpdateFn::named("scripts.beastmaster_falcon.update");

  // ---- the lash's bleeding and the regeneration ---------------------------------------------
  auto bleed = f.t("mod_beastmaster_lash", "modifier", {"dps"});
  bleed->modifier->duration = 6;
  {
    Dps& d = *bleed->dps;
    // 2 a second for 6 seconds comes to 12, the first blood_damage entry of the deeplashes row.
    // That row holds totals for the whole bleeding, not damage per tick.
    d.damage_min = 2;
    d.damage_max = 2;
    d.damage_every = 1;
    d.damage_type = DAMAGE_TRUE;
    d.fx = "fx_bleeding";
    d.fx_target_flip = true;
    d.fx_tracks_target = true;
  }
  templates::bind(*bleed->main_script, "scripts.mod_dps", INSERT | UPDATE);

  auto regen = f.t("aura_beastmaster_regeneration", "aura", {"hps"});
  regen->hps->heal_min = 1;
  regen->hps->heal_max = 1;
  // Written with 1.0 to avoid an integer division that would give 0. Heals 1 three times a second,
  // as at the first regeneration level.
  regen->hps->heal_every = 1.0 / 3;
  regen->main_script->update =
      ScriptUpdateFn::named("scripts.aura_beastmaster_regeneration.update");
}

}  // namespace vh2_templates
