// The heroes: Alric, the default hero, with his summoned sand warriors; Mirage with her bullet,
// her running shadows and the illusion she leaves when she dodges; and the three heroes single
// stages grant (the dwarf, the steam frigate and the vampiress) with their bombs, mines,
// effects and lifesteal.
//
// What every hero holds means the same to the hero room, the HUD and the save slot:
// `level_stats` gives ten values per key (levels 1 to 10), each skill three values per key
// (skill levels 1 to 3) with its place, icon and prices in the hero room, and the skill keys
// are the slot's. The template's own hit points, armour, regeneration and damages are the
// level-1 values; the hero's level-up writes the current ones at insertion. Stage heroes are
// fixed at level 10 and set their numbers directly. The scripts are bound by name: each hero's
// script table is named like its template.
#include <fmt/printf.h>

#include <string>
#include <utility>
#include <vector>

#include "all/components/bullet_options.h"
#include "all/components/mod_values.h"
#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/heroes/hero_components.h"
#include "vh2/heroes/templates_heroes_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::File;
using templates::INSERT;
using templates::key;
using templates::melee_attack;
using templates::nth;
using templates::REMOVE;
using templates::sprite;
using templates::still;
using templates::still_at;
using templates::UPDATE;
using namespace hero_parts;

// A stage hero: level 10 for the HUD's bar, its numbers set directly.
void stage_hero_numbers(const EntityPtr& h, double hp_max, double armor, double speed) {
  // Writes through the hero, health and motion components, so the template passed in must hold all
  // three. The level is only a number here: no level table is applied with it.
  h->hero->level = 10;
  h->health->hp_max = hp_max;
  h->health->armor = armor;
  h->motion->max_speed = speed;
}

// The frigate's barrels and mines fall 1.5 times as fast as other bullets.
const double FRIGATE_G = 1.5 * Bullet{}.g;

// ---- Alric ----------------------------------------------------------------------------------

void alric(File& f) {
  // The name, the template it starts from, and the components added to it. The code below
  // dereferences those components without a check, so each one it uses has to come from the base
  // or from this list.
  auto h = f.t("hero_alric", "hero", {"melee", "timed_attacks"});
  h->motion->max_speed = 66;
  h->health->dead_lifetime = 20;
  h->health->spiked_armor = 0;
  // fts turns animation frames into seconds: 60 frames at 30 a second are 2 s.
  h->hero->tombstone_show_time = fts(60);
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  h->idle_flip->chance = 0.4;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(1);
  h->info->portrait = info_portrait(1);
  bind_hero(h, "hero_alric", true);
  hero_voice(h, "HeroAlricTaunt", "HeroAlricTauntIntro", "HeroAlricDeath");
  sprite(h).prefix = "hero_alric";

  // Each row needs its ten entries, one per hero level. First entries are repeated as literals
  // further down, in the blows and bullets, so a change to a first column has to be made there
  // too: here it is the 6 and 10 of the basic swing.
  h->hero->level_stats = {
      {"hp_max", {245, 260, 275, 290, 305, 320, 335, 350, 365, 380}},
      {"armor", {0.2, 0.25, 0.3, 0.35, 0.4, 0.45, 0.5, 0.55, 0.6, 0.65}},
      {"regen_health", {25, 26, 28, 29, 31, 32, 34, 35, 37, 38}},
      {"melee_damage_min", {6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {"melee_damage_max", {10, 12, 14, 16, 18, 20, 22, 24, 26, 28}},
  };
  // Stays below the table, which has to be filled by then.
  level_one(h);

  // Passive skills give 1 experience per level where their scripts reward them.
  skill(f, h, "swordsmanship", 1, 1, {1, 2, 3}, 1, {{"extra_damage", {2, 6, 12}}});
  skill(f, h, "spikedarmor", 2, 2, {1, 2, 3}, 1, {{"values", {0.1, 0.3, 0.6}}});
  skill(f, h, "toughness", 3, 3, {1, 2, 3}, 1, {{"hp_max", {30, 90, 180}}, {"regen", {6, 18, 36}}});
  // After the key come the place, the icon, the price of each skill level, the experience and the
  // values by name. Flurry costs 2 at each level; its loops go from 1 to 3 while the cooldown
  // stays at 6, the number the attack below also starts with.
  skill(f, h, "flurry", 4, 4, {2, 2, 2}, 25, {{"cooldown", {6, 6, 6}}, {"loops", {1, 2, 3}}});
  // The first lifespan, 7 s, is repeated in the sand warrior's own template below.
  skill(f, h, "sandwarriors", 5, 5, {2, 2, 2}, 35, {{"count", {1, 2, 3}}, {"lifespan", {7, 8, 9}}});

  // Two basic swings on the shared cooldown (without one of their own they come before the
  // flurry in the attack order; the rarer second swing is tried first), then the flurry.
  h->melee->range = 83.2;
  h->melee->cooldown = 1;
  // Attacks are built as values: the later ones start as copies, so what is set before a copy is
  // shared by both and what is set after it is not. The common damage, hit time and experience
  // therefore come first.
  Attack swing = f.attack("melee_attack");
  blow(swing, 6, 10, fts(9));
  swing.shared_cooldown = true;
  swing.xp_gain_factor = 0.95;
  // Only the animation and the chance differ; the damage of 6 to 10, the hit at frame 9 and the
  // shared cooldown come with the copy.
  Attack swing2 = swing;
  swing2.animation = "attack2";
  swing2.chance = 0.5;
  // The copy brings fields that have a list or skill counterpart: one animation, one hit time, a
  // damage-based experience factor and a plain sound. Each is cleared as its counterpart is set,
  // so the flurry does not carry both.
  Attack flurry = swing;
  flurry.shared_cooldown = false;
  flurry.animation.reset();
  flurry.animations = std::vector<std::string>{"flurry_start", "flurry_loop", "flurry_end"};
  flurry.hit_time.reset();
  flurry.hit_times = std::vector<double>{fts(4), fts(9)};
  flurry.loops = 1;
  flurry.cooldown = 6;
  flurry.interrupt_loop_on_dead_target = true;
  flurry.xp_gain_factor.reset();
  flurry.xp_from_skill = "flurry";
  flurry.sound.reset();
  flurry.sound_loop = "HeroAlricFlurry";
  flurry.disabled = true;
  // Assigned as a whole, so nothing from the base template's list remains and the positions are
  // exactly these three.
  h->melee->attacks = {swing, swing2, flurry};

  Attack sand = f.attack("spawn_attack");
  sand.animation = "sandwarrior";
  sand.entity = "soldier_sand_warrior";
  sand.cooldown = 10;
  sand.spawn_time = fts(10);
  sand.vis_flags = 0;
  // vis_flags tells what the attack is, vis_bans which targets it leaves out: here flyers and
  // enemies on cliffs or in water.
  sand.vis_bans = F_FLYING | F_CLIFF | F_WATER;
  sand.range_nodes = 40;
  sand.sound = "HeroAlricSandwarrior";
  sand.disabled = true;
  h->timed_attacks->list = {sand};

  // Rises on the path near Alric and walks against it, towards the enemies' entrance.
  auto w = f.t("soldier_sand_warrior", "unit",
               {"soldier", "motion", "nav_path", "main_script", "vis", "info", "lifespan", "melee",
                "sound_events"});
  w->health->hp_max = 20;
  w->health->hp_inc = 40;  // per level of unit, the summoning skill's level
  w->health->armor = 0;
  w->lifespan->duration = 7;  // the skill's first level; Alric's level-up writes his own
  w->melee->range = 64;
  // blow returns a reference to the stored attack, which is why the cooldown can be set straight
  // on its result.
  blow(melee_attack(w), 2, 6, fts(4)).cooldown = 1;
  w->motion->max_speed = 60;
  w->nav_path->dir = -1;
  // The walk group gets the single animation "running", with no variants by direction.
  animated(f, w, 1, "soldier_sand_warrior", "raise").angles = AngleSets{{"walk", {"running"}}};
  w->vis->flags = F_FRIEND;
  w->vis->bans = F_POISON | F_CANNIBALIZE | F_LYCAN;
  w->info->portrait = info_portrait(12);
  w->info->i18n_key = "HERO_ALRIC_SANDWARRIORS";
  w->info->fn = InfoFn::named("scripts.soldier_sand_warrior.get_info");
  // The flags pick the functions bound under the name, here scripts.soldier_sand_warrior.insert
  // and scripts.soldier_sand_warrior.update.
  templates::bind(*w->main_script, "scripts.soldier_sand_warrior", INSERT | UPDATE);
}

// ---- Mirage ---------------------------------------------------------------------------------

void mirage(File& f) {
  auto h = f.t("hero_mirage", "hero", {"dodge", "melee", "ranged", "timed_attacks"});
  h->motion->max_speed = 72;
  h->health->dead_lifetime = 15;
  h->hero->tombstone_show_time = fts(60);
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  h->idle_flip->chance = 0.4;
  h->dodge->animation = "disappear";
  h->dodge->chance = 0;  // until shadow dodge is learned
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(2);
  h->info->portrait = info_portrait(2);
  h->info->damage_icon = "arrow";
  bind_hero(h, "hero_mirage", true);
  hero_voice(h, "HeroMirageTaunt", "HeroMirageTauntIntro", "HeroMirageDeath");
  h->sound_events->more["lethal_vanish"] = {"HeroMirageLethalStrikeCastVanish"};
  {
    // Shoots upwards between 45 and 135 degrees, else level; mirrored whenever the target lies
    // to the left, in the up and down sectors too.
    Sprite& s = sprite(h);
    s.prefix = "hero_mirage";
    // The group is added to the angle sets already there, and an empty set is made only where the
    // base has none, so whatever groups it brings are kept.
    if (!s.angles) s.angles = AngleSets{};
    s.angles->emplace("ranged", std::vector<std::string>{"shoot", "shoot_up", "shoot"});
    // Two bounds for each sector beyond the level one: 45 to 135 selects the second name, 210 to
    // 315 the third, any other angle the first. At 90 she plays shoot_up; at 250 she gets the
    // third entry, which is the level shoot again.
    s.angles_custom = GroupBounds{{"ranged", {45, 135, 210, 315}}};
    s.angles_flip_vertical = GroupFlags{{"ranged", true}};
  }

  h->hero->level_stats = {
      {"hp_max", {165, 180, 195, 210, 225, 240, 255, 270, 285, 300}},
      {"armor", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"regen_health", {21, 23, 24, 26, 28, 30, 32, 34, 36, 38}},
      {"melee_damage_min", {5, 6, 7, 8, 10, 11, 12, 13, 14, 16}},
      {"melee_damage_max", {7, 9, 11, 13, 14, 16, 18, 20, 22, 23}},
      {"ranged_damage_min", {5, 6, 7, 8, 10, 11, 12, 13, 14, 16}},
      {"ranged_damage_max", {7, 9, 11, 13, 14, 16, 18, 20, 22, 23}},
  };
  level_one(h);

  // Icons of the phone and tablet; the other targets number them 5 lower.
  const int icon = IS_PHONE_OR_TABLET ? 11 : 6;
  // One, two and three tenths of the shot's max_range of 140. They are fixed numbers, so a change
  // to that range does not carry over to them.
  skill(f, h, "precision", 1, icon, {1, 1, 1}, 1, {{"extra_range", {14, 28, 42}}});
  skill(f, h, "shadowdodge", 2, icon + 1, {2, 2, 2}, 1, {{"dodge_chance", {0.2, 0.4, 0.6}}});
  // Factors, not additions: her 72 becomes 86.4, 100.8 or 115.2.
  skill(f, h, "swiftness", 3, icon + 2, {1, 1, 1}, 1, {{"max_speed_factor", {1.2, 1.4, 1.6}}});
  skill(f, h, "shadowdance", 4, icon + 3, {2, 2, 2}, 35, {{"copies", {2, 3, 4}}});
  skill(f, h, "lethalstrike", 5, icon + 4, {4, 4, 4}, 75,
        {{"instakill_chance", {0.1, 0.17, 0.25}}});

  h->melee->range = 51.2;
  // The 5 and 7 are the first entries of the melee rows above, and the bullet below repeats them
  // for the ranged rows.
  Attack& stab = blow(melee_attack(h), 5, 7, fts(9));
  stab.cooldown = 1;
  stab.xp_gain_factor = 0.66;

  // She shoots flying enemies too; the bullet gives her its damage experience.
  Attack shot = f.attack("bullet_attack");
  shot.animation = "ranged";
  shot.bullet = "bullet_mirage";
  shot.cooldown = 0.6;
  shot.shoot_time = fts(4);
  shot.min_range = 25;
  shot.max_range = 140;
  shot.vis_flags = F_RANGED;
  shot.vis_bans = 0;
  h->ranged->attacks = {shot};

  // Shadow dance: `burst` shadows per cast, set with the skill (the script keeps to ground
  // enemies off the water).
  Attack dance = f.attack("bullet_attack");
  dance.animation = "shadows";
  dance.bullet = "mirage_shadow";
  dance.cooldown = 10;
  dance.shoot_time = fts(7);
  dance.min_range = 40;
  dance.max_range = 125;
  dance.vis_flags = F_RANGED;
  dance.vis_bans = F_FLYING | F_CLIFF;
  dance.sound = "HeroMirageShadowDanceCast";
  dance.disabled = true;
  // Lethal strike: 90 true damage per skill level, or an instant kill at the skill's chance.
  Attack strike = f.attack("custom_attack");
  strike.cooldown = 15;
  strike.hit_time = fts(7);
  strike.max_range = 130;
  strike.damage_min = 90;
  // Equal bounds leave nothing to the roll: the blow is a fixed 90 before the skill raises it.
  strike.damage_max = 90;
  strike.damage_type = DAMAGE_TRUE;
  // F_LETHAL marks the strike as a killing one, so an enemy that bans such attacks is passed over,
  // besides the kinds excluded on the next line.
  strike.vis_flags = F_LETHAL | F_RANGED;
  strike.vis_bans = F_FLYING | F_CLIFF | F_WATER;
  strike.sound = "HeroMirageLethalStrikeCastHit";
  strike.hit_fx = "fx_mirage_blood";
  strike.disabled = true;
  h->timed_attacks->list = {dance, strike};

  auto b = f.t("bullet_mirage", "arrow");
  still(b, "proy_mirage_0001");
  {
    Bullet& bl = *b->bullet;
    bl.flight_time = fts(14);
    bl.damage_min = 5;  // the level table's first level
    bl.damage_max = 7;
    bl.xp_gain_factor = 0.66;
    // A hit, a miss and a miss over water end in the same effect; the blood splat belongs to a hit
    // only.
    bl.hit_fx = "fx_bullet_mirage_hit";
    bl.miss_fx = "fx_bullet_mirage_hit";
    bl.miss_fx_water = "fx_bullet_mirage_hit";
    bl.hit_blood_fx = "fx_blood_splat";
    // Clears the mark that a missed arrow would leave on the ground.
    bl.miss_decal.reset();
    bl.hide_radius = 4;
    bl.pop = std::vector<std::string>{"pop_shunt_violet"};
  }

  // Runs at its target and strikes it; true damage 16 plus 8 per level of the shadow.
  auto shadow = f.t("mirage_shadow", "bullet");
  {
    Bullet& bl = *shadow->bullet;
    // With the 8 per level below this makes 24, 32 and 40 for shadows of level 1, 2 and 3.
    bl.damage_min = 16;
    bl.damage_max = 16;
    bl.damage_inc = 8;
    bl.damage_type = DAMAGE_TRUE;
    bl.hit_fx = "fx_mirage_blood";
    bl.min_speed = 120;  // drawn at random between the two
    bl.max_speed = 150;
  }
  animated(f, shadow, 1, "mirage_shadow", "running");
  shadow->sound_events->death = {"HeroMirageShadowDodgePuff"};
  shadow->sound_events->hit = {"HeroMirageShadowDanceHit"};
  templates::bind(*shadow->main_script, "scripts.mirage_shadow", INSERT | UPDATE);

  // Holds the enemy Mirage dodged for a moment; its blows deal nothing.
  auto ill = f.t(
      "soldier_mirage_illusion", "unit",
      {"soldier", "motion", "nav_path", "main_script", "vis", "lifespan", "melee", "sound_events"});
  ill->ui.reset();  // never clicked
  ill->health->hp_max = 60;
  ill->health->armor = 0;
  // Hidden like the click area above, so nothing on screen shows that this is a unit with hit
  // points of its own.
  ill->health_bar->hidden = true;
  // 1 s and 6 frames, 1.2 s in all.
  ill->lifespan->duration = 1 + fts(6);
  ill->melee->range = 64;
  // The attack itself stays, at no damage, so the illusion still goes through a fight with a blow
  // each second.
  blow(melee_attack(ill), 0, 0, fts(10)).cooldown = 1;
  ill->motion->max_speed = 90;
  // Slightly see-through: 230 of 255. The angle sets are replaced on the next line, after the
  // sprite has been prepared here.
  animated(f, ill, 1, "soldier_mirage_illusion", "idle").alpha = 230;
  sprite(ill).angles = AngleSets{{"walk", {"running"}}};
  ill->sound_events->death = {"HeroMirageShadowDodgePuff"};
  ill->vis->flags = F_FRIEND;
  ill->vis->bans = F_POISON | F_CANNIBALIZE | F_STUN;
  templates::bind(*ill->main_script, "scripts.soldier_mirage_illusion", INSERT | UPDATE);

  templates::animation(f.t("fx_bullet_mirage_hit", "fx"), "fx_bullet_mirage_hit");
  templates::animation(f.t("fx_mirage_smoke", "fx"), "fx_hero_mirage_smoke");
  // Named after the target's blood colour when it is placed.
  auto blood = f.t("fx_mirage_blood", "fx");
  animated(f, blood, 1, "mirage_blood", "red");
  blood->use_blood_color = true;
}

// ---- stage heroes ---------------------------------------------------------------------------

void dwarf(File& f) {
  auto h = f.t("hero_dwarf", "stage_hero", {"melee"});
  stage_hero_numbers(h, 420, 0.7, 75);
  h->health->dead_lifetime = 35;
  h->hero->tombstone_show_time = fts(60);
  h->regen->health = 42;
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  h->info->hero_portrait = hud_portrait(10);
  h->info->portrait = info_portrait(13);
  h->info->fn = InfoFn::named("scripts.hero_basic.get_info_melee");
  // Bound by hand with insert and update only. There is no level-up function among them, in
  // keeping with numbers that stay as they are set here.
  templates::bind(*h->main_script, "scripts.hero_dwarf", INSERT | UPDATE);
  h->sound_events->change_rally_point = {"DwarfHeroTaunt"};
  h->sound_events->death = {"DwarfHeroTauntDeath"};
  h->sound_events->respawn = {"DwarfHeroTauntIntro"};
  sprite(h).prefix = "hero_dwarf";

  h->melee->range = 83.2;
  blow(melee_attack(h), 10, 30, fts(9)).cooldown = 1;
  // The quake: true damage around a point in front of him, on the ground only.
  Attack quake = f.attack("area_attack");
  quake.animation = "attack2";
  quake.cooldown = 8;
  quake.hit_time = fts(29);
  // The centre lies 29 ahead of him, so along that line the radius of 60 reaches 89 forward but
  // only 31 back.
  quake.hit_offset = v(29, 0);
  quake.damage_radius = 60;
  quake.damage_min = 60;
  quake.damage_max = 120;
  quake.damage_type = DAMAGE_TRUE;
  quake.hit_decal = "fx_dwarf_area_quake";
  quake.hit_fx = "fx_dwarf_area_ring";
  // Appended, so the basic blow keeps the first place in the list.
  h->melee->attacks.push_back(quake);

  auto quake_fx = f.t("fx_dwarf_area_quake", "decal_timed");
  // Both sprites play the same animation. Clearing the prefix makes `name` the whole animation
  // name instead of the part that follows a prefix.
  for (int i = 1; i <= 2; ++i) {
    Sprite& s = nth(f, quake_fx, i);
    s.animated = true;
    s.prefix.reset();
    s.name = "fx_dwarf_area_quake";
    s.loop = false;
    s.scale = v(0.8, 0.8);
  }
  templates::animation(f.t("fx_dwarf_area_ring", "decal_timed"), "fx_dwarf_area_ring");
}

void steam_frigate(File& f) {
  auto h = f.t("hero_steam_frigate", "stage_hero", {"ranged", "timed_attacks"});
  // Drops the component altogether, so she does not turn about while idle. Code that handles her
  // must not expect it to be there.
  h->idle_flip.reset();
  stage_hero_numbers(h, 420, 0.7, 75);
  // Never damaged, never taken by an enemy, a modifier or an aura.
  h->health->immune_to = DAMAGE_ALL;
  h->vis->bans = F_ALL;
  h->vis->flags = F_NONE;
  h->regen->health = 0;
  // The terrain crossed and the terrain arrived on are limited separately, so both have to say
  // water.
  h->nav_grid->valid_terrains = TERRAIN_WATER;
  h->nav_grid->valid_terrains_dest = TERRAIN_WATER;
  // A rally point is accepted without a path node close to it, as open water may have none.
  h->nav_rally->requires_node_nearby = false;
  h->info->hero_portrait = hud_portrait(11);
  h->info->portrait = info_portrait(14);
  bind_hero(h, "hero_steam_frigate", false);
  h->sound_events->change_rally_point = {"PirateBoatTaunt"};
  // The hull, the deck and the smoke start together; the smoke always loops.
  animated(f, h, 1, "hero_steam_frigate_l1", "idle");
  animated(f, h, 2, "hero_steam_frigate_l2", "idle");
  animated(f, h, 3, "hero_steam_frigate_smoke", "idle").loop_forced = true;
  // The deck and the smoke take over the hull's angle sets, so the three layers choose the same
  // animation for a heading. This has to follow the calls above, which prepare sprites 2 and 3.
  for (int i = 2; i <= 3; ++i) sprite(h, i).angles = sprite(h).angles;

  // Barrels at the ground enemy furthest along, aimed where it will be.
  Attack barrel = f.attack("bullet_attack");
  barrel.animation = "throw_barrel";
  barrel.bullet = "steam_frigate_barrel";
  barrel.cooldown = 2;
  barrel.shoot_time = fts(13);
  barrel.min_range = 50;
  barrel.max_range = 250;
  // 33 frames are the 13 until the barrel leaves the deck plus the 20 it flies, so the prediction
  // covers the whole time up to the landing. When either of those changes, this number has to
  // follow.
  barrel.node_prediction = fts(33);
  barrel.vis_bans = F_FLYING;
  h->ranged->attacks = {barrel};
  // Mines on the water of the paths nearby, at most 20 lying at once.
  Attack mine = f.attack("bullet_attack");
  mine.animation = "throw_mine";
  mine.bullet = "steam_frigate_mine";
  mine.cooldown = 8;
  mine.shoot_time = fts(13);
  mine.min_range = 16.5;
  mine.max_range = 150;
  mine.max_mines = 20;
  mine.valid_terrains = TERRAIN_WATER;
  h->timed_attacks->list = {mine};

  // Damage falls from 100 where it lands to 80 at the edge.
  auto b = f.t("steam_frigate_barrel", "bomb");
  still(b, "pirateHero_proy_0001");
  {
    Bullet& bl = *b->bullet;
    bl.flight_time = fts(20);
    bl.g = FRIGATE_G;
    bl.damage_min = 80;
    bl.damage_max = 100;
    bl.damage_radius = 96;
    bl.hide_radius.reset();  // always seen
  }
  b->sound_events->insert = {"AxeSound"};

  auto m = f.t("steam_frigate_mine", "bomb", {"lifespan", "mine"});
  still(m, "pirateHero_proy_0002");                               // in flight
  animated(f, m, 2, "steam_frigate_mine", "idle").hidden = true;  // shown once it lies
  {
    Bullet& bl = *m->bullet;
    bl.flight_time = fts(20);
    bl.g = FRIGATE_G;
    bl.damage_min = 280;
    // With equal bounds the damage does not fall off towards the edge as the barrel's does.
    bl.damage_max = 280;
    bl.damage_radius = 76.8;
    bl.damage_bans = F_FLYING;
    bl.vis_bans = F_FLYING;
    bl.pop.reset();
  }
  m->lifespan->duration = 40;
  // An enemy has to come within 10 to set the mine off, while the blast reaches 76.8, so those
  // walking around it are caught as well.
  m->get<MineTrigger>()->trigger_radius = 10;
  m->sound_events->insert = {"AxeSound"};
  // Only update is replaced; the insert function is the one the bomb template brings.
  m->main_script->update = ScriptUpdateFn::named("scripts.steam_frigate_mine.update");
}

void vampiress(File& f) {
  auto h = f.t("hero_vampiress", "stage_hero", {"melee", "timed_attacks", "fly_to"});
  // The speed is given in pixels a frame and turned into pixels a second: 1.7 at 30 frames a
  // second is 51. The bat's 3.7 further down makes 111, more than twice as fast.
  stage_hero_numbers(h, 350, 0.7, 1.7 * FPS);
  h->health->dead_lifetime = 20;
  h->hero->tombstone_show_time = fts(90);
  h->regen->health = 20;
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  h->info->hero_portrait = hud_portrait(17);
  h->info->portrait = info_portrait(20);
  h->info->fn = InfoFn::named("scripts.hero_basic.get_info_melee");
  templates::bind(*h->main_script, "scripts.hero_vampiress", INSERT | UPDATE);
  h->sound_events->change_rally_point = {"HWVampiressTaunt"};
  h->sound_events->death = {"HWVampiressDeath"};
  h->sound_events->respawn = {"HWVampiressTauntIntro"};
  sprite(h).prefix = "hero_vampiress";
  {
    // The shadow under the bat, shown while she flies.
    Sprite& shadow = nth(f, h, 2);
    // A still picture: with the prefix and the angle sets cleared, `name` alone chooses it,
    // whichever way she faces.
    shadow.animated = false;
    shadow.prefix.reset();
    shadow.angles.reset();
    shadow.name = "decal_flying_shadow";
    shadow.hidden = true;
  }
  // Rally points farther than a melee reach are flown to, as a bat.
  FlyTo& fly = *h->get<FlyTo>();
  // The same number as the melee range set below, but a separate literal: the two have to be
  // changed together.
  fly.min_distance = 83.2;
  fly.animation_prefix = "hero_vampiress_bat";
  fly.max_speed_bat = 3.7 * FPS;

  h->melee->range = 83.2;
  // `bite` refers into the attack list, so its settings have to be complete before the push_back
  // below, which may move the stored attacks and leave the reference dangling.
  Attack& bite = blow(melee_attack(h), 10, 20, fts(9));
  bite.cooldown = 1;
  bite.damage_type = DAMAGE_TRUE;
  // Vampirism: 150 true damage, and the modifier heals her as much.
  Attack vampirism = bite;
  // A copy of the finished bite, so the true damage and the hit at frame 9 carry over without
  // being set again.
  vampirism.animation = "vampirism";
  vampirism.cooldown = 15;
  vampirism.damage_min = 150;
  vampirism.damage_max = 150;
  vampirism.mod = "mod_vampiress_lifesteal";
  vampirism.sound = "HWVampiressLifesteal";
  h->melee->attacks.push_back(vampirism);
  // Slayer: set off by an enemy within 50, it hurts every ground enemy within 65, tenfold the
  // vampire lady.
  Attack slayer = f.attack("area_attack");
  slayer.animation = "slayer";
  slayer.cooldown = 10;
  slayer.hit_time = fts(10);
  // The trigger is narrower than the blast: an enemy at 60 is hurt but does not set it off.
  slayer.trigger_radius = 50;
  slayer.damage_radius = 65;
  slayer.damage_min = 80;
  slayer.damage_max = 160;
  slayer.damage_type = DAMAGE_TRUE;
  slayer.sound = "HWVampiressAreaAttack";
  slayer.extra_damage_templates = std::vector<std::string>{"enemy_elvira"};
  // For the template named above, 80 to 160 becomes 800 to 1600.
  slayer.extra_damage_factor = 10;
  h->timed_attacks->list = {slayer};

  templates::animation(f.t("fx_vampiress_transform", "fx"), "fx_vampiress_transform");
  // Heals its source as much as the blow takes (never above her maximum) and never enters the
  // battle.
  auto steal = f.t("mod_vampiress_lifesteal", "modifier", {"heal_mod"});
  // Equal to the 150 of the vampirism blow but a number of its own: it does not follow when that
  // damage is changed.
  steal->get<HealMod>()->heal_hp = 150;
  steal->main_script->insert = ScriptInsertFn::named("scripts.mod_simple_lifesteal.insert");
}

// ---- the giant, the pirate, the wizard and the priest ----------------------------------------

void giant(File& f) {
  auto h = f.t("hero_giant", "hero", {"auras", "melee", "ranged", "timed_attacks", "giant_stomp"});
  h->motion->max_speed = 48;
  h->health->dead_lifetime = 25;
  h->hero->tombstone_show_time = 2;
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  h->unit->size = UNIT_SIZE_MEDIUM;
  // Added to the bans the base template brings; a plain assignment would drop those.
  h->vis->bans |= F_POISON;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(8);
  h->info->portrait = info_portrait(8);
  bind_hero(h, "hero_giant", true);
  hero_voice(h, "HeroGiantTaunt", "HeroGiantTauntIntro", "HeroGiantDeath");
  sprite(h).prefix = "hero_giant";

  {
    std::vector<double> hp, armor;
    for (int l = 0; l < 10; ++l) {
      // Straight lines over the levels: 330 hit points and 0.23 armour at level 1 (l = 0), 600 and
      // 0.5 at level 10 (l = 9).
      hp.push_back(330 + 30 * l);
      armor.push_back(0.23 + 0.03 * l);
    }
    h->hero->level_stats = {
        {"hp_max", hp},
        {"armor", armor},
        {"regen_health", {17, 18, 20, 21, 23, 24, 26, 27, 29, 30}},
        {"melee_damage_min", {10, 12, 14, 15, 17, 18, 20, 21, 23, 24}},
        {"melee_damage_max", {16, 18, 20, 23, 25, 27, 30, 32, 34, 37}},
    };
  }
  level_one(h);

  // The first values of these skills are repeated below: 20 and 40 in the boulder's bullet, the
  // stomp's 12 damage, 2 loops and 2 s of stun, and the bastion's 2 and 6 in its aura. A change
  // here has to be made there as well.
  skill(f, h, "boulderthrow", 1, 27, {2, 2, 2}, 1,
        {{"damage_min", {20, 40, 60}}, {"damage_max", {40, 60, 100}}});
  skill(f, h, "stomp", 2, 28, {2, 2, 2}, 40,
        {{"damage", {12, 14, 16}}, {"loops", {2, 3, 4}}, {"stun_duration", {2, 3, 4}}});
  skill(f, h, "bastion", 3, 29, {1, 1, 1}, 1,
        {{"damage_per_tick", {2, 3, 3}}, {"max_damage", {6, 12, 18}}});
  skill(f, h, "massivedamage", 4, 26, {3, 3, 3}, 70,
        {{"chance", {0.1, 0.2, 0.3}},
         {"extra_damage", {60, 120, 180}},
         {"health_factor", {3, 3, 3}}});
  skill(f, h, "hardrock", 5, 30, {1, 2, 3}, 1, {{"extra_hp", {50, 150, 300}}});

  h->melee->range = 70.4;
  Attack& punch = blow(melee_attack(h), 10, 16, 0.3);
  punch.cooldown = 1.3;
  punch.xp_gain_factor = 0.85;
  // The massive blow deals nothing itself: its modifier strikes.
  Attack massive = punch;
  massive.animation = "massive";
  massive.cooldown = 12;
  massive.hit_time = 0.5;
  massive.damage_min = 0;
  massive.damage_max = 0;
  massive.mod = "mod_giant_massivedamage";
  // A factor on the damage dealt would give nothing for a blow of 0, so the experience comes from
  // the skill instead.
  massive.xp_gain_factor.reset();
  massive.xp_from_skill = "massivedamage";
  massive.sound = "HeroGiantMassiveDamage";
  massive.disabled = true;
  // `punch` is not to be used after this line: the push may move the list it refers into.
  h->melee->attacks.push_back(massive);

  Attack boulder = f.attack("bullet_attack");
  boulder.animation = "ranged";
  boulder.bullet = "giant_boulder";
  boulder.cooldown = 13;
  boulder.shoot_time = fts(20);
  boulder.min_range = 100;
  boulder.max_range = 300;
  // 20 frames until the throw plus the boulder's 20 frames of flight.
  boulder.node_prediction = fts(40);
  // Aimed at the target's ground point instead of its raised hit point.
  boulder.ignore_hit_offset = true;
  boulder.vis_flags = F_RANGED;
  boulder.vis_bans = F_FLYING;
  boulder.sound = "HeroGiantBoulder";
  boulder.disabled = true;
  h->ranged->attacks = {boulder};

  Attack stomp = f.attack("area_attack");
  stomp.animation = "stomp";
  stomp.cooldown = 14;
  stomp.hit_times = std::vector<double>{fts(4), fts(12)};
  stomp.loops = 2;
  stomp.min_range = 0;
  // The range for choosing to stomp is about half of the damage radius below: enemies near him are
  // the occasion, but the damage reaches out to 150.
  stomp.max_range = 76.8;
  stomp.damage_radius = 150;
  stomp.damage_min = 12;
  stomp.damage_max = 12;
  stomp.damage_type = DAMAGE_PHYSICAL;
  stomp.damage_flags = F_AREA;
  stomp.damage_bans = F_FLYING;
  stomp.vis_flags = F_RANGED;
  stomp.vis_bans = F_FLYING;
  stomp.sound = "HeroGiantStomp";
  stomp.disabled = true;
  h->timed_attacks->list = {stomp};
  {
    GiantStomp& g = *h->get<GiantStomp>();
    g.trigger_min_enemies = 2;
    g.trigger_min_hp = 100;
    g.stun_chance = 0.5;
    g.stun_vis_flags = F_STUN;
    // Stricter than the damage filter above, which leaves out flyers only: bosses and enemies on
    // cliffs are hurt by the stomp but not stunned. For the others the stun comes at one chance in
    // two.
    g.stun_vis_bans = F_CLIFF | F_BOSS | F_FLYING;
  }

  Attack bastion = f.attack("aura_attack");
  // This kind of attack names its aura in `name`. The cooldown of 0 means there is nothing to wait
  // for once the attack is enabled.
  bastion.name = "aura_giant_bastion";
  bastion.cooldown = 0;
  bastion.disabled = true;
  h->auras->list = {bastion};

  // A heap of rocks where he crumbled: the remains fade in from 0.4 s, the rocks 12/30 s later.
  auto remains = f.t("giant_death_remains", "decal_tween");
  still(remains, "hero_giant_death_remains");
  still_at(f, remains, 2, "hero_giant_death_rocks", v(0, 0));
  // Key values are opacities from 0 to 255. The remains appear from 0.4 s to frame 26 (0.87 s),
  // hold until 1.5 s and are gone at 2 s. The rocks' keys say 13 and 25 frames, but with the 12
  // frames of delay they are full at frame 25 (0.83 s) and gone at frame 37 (1.23 s).
  remains->tween->props = {
      tween_keys(1, {key(0, 0), key(0.4, 0), key(fts(26), 255), key(1.5, 255), key(2, 0)}),
      tween_keys(2, {key(0, 0), key(0.4, 0), key(fts(13), 255), key(fts(25), 0)}),
  };
  // Index 1 is the second track, the rocks, so the list has to be assigned first.
  remains->tween->props[1].time_offset = fts(12);

  auto aura = f.t("aura_giant_bastion", "aura", {"render", "tween", "giant_bastion"});
  // Negative stands for no time limit; the aura does not end by its duration.
  aura->aura->duration = -1;
  aura->aura->track_source = true;
  {
    GiantBastion& b = *aura->get<GiantBastion>();
    b.max_distance = 100;
    b.tick_time = 5;
    b.damage_per_tick = 2;
    // Three ticks of 2 reach this maximum, which takes 15 s at 5 s a tick. The skill's later
    // levels need four ticks (12 at 3 each) and six (18 at 3 each).
    b.max_damage = 6;
  }
  {
    Sprite& s = animated(f, aura, 1, "giant_bastion_decal", "loop");
    s.prefix.reset();
    s.name = "giant_bastion_decal";
    s.loop = true;
    // Starts hidden and at scale 0; nothing in the template shows it, that is left to the update
    // function.
    s.hidden = true;
    s.scale = v(0, 0);
    s.z = Z_DECALS;
  }
  // The fade-in below is over after 0.5 s; without this line the end of the tween would take the
  // aura with it.
  aura->tween->remove = false;
  aura->tween->props = {tween_keys(1, {key(0, 0), key(0.5, 255)})};
  aura->main_script->update = ScriptUpdateFn::named("scripts.aura_giant_bastion.update");

  auto massive_mod =
      f.t("mod_giant_massivedamage", "modifier", {"render", "tween", "giant_massive"});
  {
    Sprite& s = sprite(massive_mod);
    s.animated = true;
    s.prefix = "giant_ice";
    s.name = "small";  // by the target's unit size at insertion
    // One entry for each unit size, the smallest first; the two larger sizes share the "big"
    // picture.
    s.size_names = std::vector<std::string>{"small", "big", "big"};
    s.loop = false;
  }
  // Solid for 12 frames (0.4 s), then faded out over 0.25 s. With remove set on the next line the
  // entity goes at 0.65 s, so the tween is what ends this modifier.
  massive_mod->tween->props = {tween_keys(1, {key(fts(12), 255), key(fts(12) + 0.25, 0)})};
  massive_mod->tween->remove = true;
  massive_mod->main_script->insert =
      ScriptInsertFn::named("scripts.mod_giant_massivedamage.insert");

  auto slow = f.t("mod_giant_slow", "mod_slow");
  slow->modifier->duration = 1;
  // The factor is what remains of the speed: half of it.
  slow->slow->factor = 0.5;
  auto stun = f.t("mod_giant_stun", "mod_shock_and_awe");
  stun->modifier->duration = 2;  // the stomp's first level; the level-up writes his own

  templates::animation(f.t("giant_stomp_decal", "decal_timed"), "giant_stomp_stones").z = Z_DECALS;

  auto b = f.t("giant_boulder", "bomb", {"bullet_options"});
  still(b, "hero_giant_proy_0001");
  {
    Bullet& bl = *b->bullet;
    bl.damage_min = 20;
    bl.damage_max = 40;
    bl.damage_radius = 86.4;
    bl.flight_time = fts(20);
    bl.g = -1350;
    bl.hit_fx = "fx_giant_boulder_explosion";
    bl.hit_decal = "decal_bomb_crater";
    bl.hit_fx_water = "fx_explosion_water";
    bl.pop.reset();
  }
  // Drops any insertion sound of the bomb template, as the attack already plays its own when he
  // throws.
  b->sound_events->insert.clear();
  b->sound_events->hit = {"HeroGiantExplosionRock"};
  b->sound_events->hit_water = {"SMWaterExplosion"};
  // Only insert is the boulder's own; the update function stays the bomb template's.
  b->main_script->insert = ScriptInsertFn::named("scripts.giant_boulder.insert");
  templates::animation(f.t("fx_giant_boulder_explosion", "fx"), "giant_boulder_explosion");
}

void priest(File& f) {
  auto h =
      f.t("hero_priest", "hero", {"melee", "ranged", "teleport", "timed_attacks", "priest_spells"});
  h->motion->max_speed = 90;
  h->health->dead_lifetime = 15;
  h->hero->tombstone_show_time = 2;
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  h->teleport->disabled = true;  // until wings of light
  h->teleport->min_distance = 100;
  h->teleport->sound = "HeroPriestWings";
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(5);
  h->info->portrait = info_portrait(5);
  h->info->damage_icon = "magic";
  bind_hero(h, "hero_priest", true);
  hero_voice(h, "HeroPriestTaunt", "HeroPriestTauntIntro", "HeroPriestDeath");
  sprite(h).prefix = "hero_priest";

  {
    std::vector<double> hp;
    // 180 at level 1 and 360 at level 10.
    for (int l = 0; l < 10; ++l) hp.push_back(180 + 20 * l);
    // One pair of rows serves both attacks below, so her melee and ranged damage stay equal at
    // each level.
    const std::vector<double> lo{4, 5, 6, 6, 7, 8, 9, 9, 10, 11};
    const std::vector<double> hi{12, 14, 17, 19, 21, 23, 26, 28, 30, 32};
    h->hero->level_stats = {
        {"hp_max", hp},
        {"regen_health", {23, 25, 28, 30, 33, 35, 38, 40, 43, 45}},
        {"armor", std::vector<double>(10, 0)},
        {"melee_damage_min", lo},
        {"melee_damage_max", hi},
        {"ranged_damage_min", lo},
        {"ranged_damage_max", hi},
    };
  }
  level_one(h);

  // One entry per skill level in each list: level 2 heals 50, reaches three soldiers and has a 0.2
  // chance to revive.
  skill(f, h, "holylight", 1, 16, {1, 2, 3}, 12,
        {{"heal_hp", {25, 50, 75}}, {"heal_count", {2, 3, 4}}, {"revive_chance", {0.1, 0.2, 0.3}}});
  skill(f, h, "consecrate", 2, 17, {2, 2, 3}, 18,
        {{"duration", {6, 10, 14}}, {"extra_damage", {0.15, 0.2, 0.25}}});
  // Range and armour are the same at each level; only the duration and the count grow.
  skill(f, h, "wingsoflight", 3, 18, {3, 1, 1}, 1,
        {{"range", {100, 100, 100}},
         {"duration", {10, 20, 30}},
         {"count", {2, 4, 6}},
         {"armor", {0.2, 0.2, 0.2}}});
  skill(f, h, "blessedarmor", 4, 19, {2, 2, 2}, 1, {{"armor", {0.25, 0.5, 0.75}}});
  skill(f, h, "divinehealth", 5, 20, {1, 2, 3}, 1,
        {{"extra_hp", {30, 90, 180}}, {"regen_factor", {1.06, 1.18, 1.36}}});

  h->melee->range = 51.2;
  Attack& strike = blow(melee_attack(h), 4, 12, 0.4);
  strike.cooldown = 1;
  strike.damage_type = DAMAGE_MAGICAL;
  strike.xp_gain_factor = 0.7;

  Attack bolt = f.attack("bullet_attack");
  bolt.animation = "shoot";
  bolt.bullet = "bolt_priest";
  // 1 s on top of the 13 frames until the bolt leaves, about 1.43 s in all.
  bolt.cooldown = 1 + fts(13);
  bolt.shoot_time = fts(13);
  bolt.min_range = 25;
  bolt.max_range = 150;
  bolt.vis_flags = F_RANGED;
  bolt.vis_bans = 0;
  h->ranged->attacks = {bolt};

  // Holy light has no skill gate: without the skill it heals one soldier by 25.
  Attack light = f.attack("mod_attack");
  light.animation = "holylight";
  light.mod = "mod_priest_heal";
  light.cooldown = 6;
  light.shoot_time = fts(4);
  light.max_range = 125;
  light.sound = "HeroPriestHolyLight";
  Attack consecrate = f.attack("mod_attack");
  consecrate.animation = "consecrate";
  consecrate.mod = "mod_priest_consecrate";
  consecrate.cooldown = 8;
  consecrate.shoot_time = 0.5;
  consecrate.max_range = 150;
  consecrate.sound = "HeroPriestConsecrate";
  consecrate.disabled = true;
  h->timed_attacks->list = {light, consecrate};
  {
    PriestSpells& p = *h->get<PriestSpells>();
    // The entries are template names, so a renamed soldier has to be renamed here too, and a new
    // one that the light should pass over has to be added.
    p.light_excluded = {"soldier_mecha",           "soldier_death_rider",  "soldier_skeleton",
                        "soldier_skeleton_knight", "soldier_frankenstein", "soldier_sand_warrior",
                        "soldier_dracolich_golem"};
    // These two are the values for a priest without the skill; learning it brings the heal_count
    // and revive_chance of her skill level.
    p.light_max_per_cast = 1;
    p.light_revive_chance = 0;
    p.consecrate_excluded = {"tower_barrack_1", "tower_barrack_2", "tower_barrack_3",
                             "tower_assassin", "tower_templar"};
    p.wings_range = 100;
    // 0 leaves the wings without anyone to protect until the skill gives a count, although the
    // range is already in place.
    p.wings_count = 0;
  }

  auto b = f.t("bolt_priest", "bolt");
  sprite(b).prefix = "bolt_priest";
  sprite(b).name = "flying";
  // 4 and 12 are the first entries of `lo` and `hi` above.
  b->bullet->damage_min = 4;
  b->bullet->damage_max = 12;
  b->bullet->xp_gain_factor = 0.7;

  auto heal = f.t("mod_priest_heal", "modifier", {"hps", "render"});
  // The healing is done in the first tick; the rest of the 0.8 s only gives the picture time to
  // play.
  heal->modifier->duration = 0.8;
  heal->hps->heal_min = 25;
  heal->hps->heal_max = 25;
  heal->hps->heal_every = 9e+99;  // once, at its first tick
  {
    Sprite& s = sprite(heal);
    s.animated = true;
    s.prefix.reset();
    s.name = "fx_priest_heal";
    s.loop = false;
  }
  templates::bind(*heal->main_script, "scripts.mod_hps", INSERT | UPDATE);

  templates::animation(f.t("fx_priest_revive", "fx"), "fx_priest_revive");
  // Two templates from one body. Both fade out within 0.32 s; the "out" wave shrinks from 2.4 to 1
  // while the "in" wave grows from 1 to 2.4.
  for (bool out : {true, false}) {
    auto wave = f.t(out ? "fx_priest_wave_out" : "fx_priest_wave_in", "decal_tween");
    still(wave, "hero_priest_healWave");
    TweenProp scale;
    scale.name = "scale";
    scale.keys = {key(0, out ? v(2.4, 2.4) : v(1, 1)), key(0.32, out ? v(1, 1) : v(2.4, 2.4))};
    wave->tween->props = {tween_keys(1, {key(0, 255), key(0.32, 0)}), scale};
  }

  auto armor = f.t("mod_priest_armor", "modifier", {"render", "armor_buff"});
  armor->modifier->duration = 10;  // the skill's first level; the level-up writes her own
  armor->modifier->use_mod_offset = false;
  // The step below equals this maximum, so the first step already gives the full 0.2.
  armor->armor_buff->max_factor = 0.2;
  armor->armor_buff->step_factor = 0.2;
  armor->armor_buff->cycle_time = 1e+99;  // no further steps
  still(armor, "decal_priest_armor");
  {
    Sprite& s = nth(f, armor, 2);
    s.animated = true;
    s.prefix.reset();
    s.name = "fx_priest_armor";
    s.loop = false;
    // The second sprite disappears after one run, while the still decal stays as long as the
    // modifier does.
    s.hide_after_runs = 1;
  }
  // REMOVE is bound as well, so the script also runs when the modifier ends and the armour it
  // added can be taken back.
  templates::bind(*armor->main_script, "scripts.mod_armor_buff", INSERT | REMOVE | UPDATE);

  auto bless = f.t("mod_priest_consecrate", "modifier", {"render", "tween", "priest_blessing"});
  // 6 s here and 0.15 on the next line are the first values of the consecrate skill.
  bless->modifier->duration = 6;
  bless->get<PriestBlessing>()->extra_damage = 0.15;
  still(bless, "decal_priest_consecrate");
  // The fade-in does not run by itself: it waits until something enables it. The next line keeps
  // its end, half a second later, from removing the modifier, which lasts far longer.
  bless->tween->disabled = true;
  bless->tween->remove = false;
  bless->tween->props = {tween_keys(1, {key(0, 0), key(0.5, 255)})};
  bless->main_script->update = ScriptUpdateFn::named("scripts.mod_priest_consecrate.update");
}

void wizard(File& f) {
  auto h = f.t("hero_wizard", "hero",
               {"teleport", "melee", "ranged", "timed_attacks", "wizard_disintegrate"});
  h->motion->max_speed = 45;
  h->health->dead_lifetime = 18;
  h->hero->tombstone_show_time = 2;
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  // Nearer rally points are walked to. Unlike the priest's, this teleport is not disabled here: no
  // skill has to unlock it.
  h->teleport->min_distance = 100;
  h->teleport->sound = "HeroWizardTeleport";
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(6);
  h->info->portrait = info_portrait(6);
  h->info->damage_icon = "magic";
  bind_hero(h, "hero_wizard", true);
  hero_voice(h, "HeroWizardTaunt", "HeroWizardTauntIntro", "HeroWizardDeath");
  sprite(h).prefix = "hero_wizard";

  {
    std::vector<double> hp;
    // 115 at level 1 and 250 at level 10.
    for (int l = 0; l < 10; ++l) hp.push_back(115 + 15 * l);
    h->hero->level_stats = {
        {"hp_max", hp},
        {"regen_health", {12, 13, 15, 16, 18, 19, 21, 22, 24, 25}},
        {"armor", std::vector<double>(10, 0)},
        {"melee_damage_min", {3, 4, 4, 5, 5, 6, 6, 7, 7, 8}},
        {"melee_damage_max", {9, 11, 12, 14, 15, 17, 18, 20, 21, 23}},
        {"ranged_damage_min", {9, 11, 12, 14, 15, 17, 18, 20, 21, 23}},
        {"ranged_damage_max", {27, 32, 36, 41, 45, 50, 54, 59, 63, 68}},
    };
  }
  level_one(h);

  // The wizard's level_up reads these values by key: "count" becomes the loops of the missile
  // attack and "damage" both damage bounds of the missile. A key renamed here has to be renamed
  // there.
  skill(f, h, "magicmissile", 1, 32, {1, 2, 3}, 15,
        {{"count", {3, 5, 7}}, {"damage", {12, 18, 24}}});
  skill(f, h, "chainspell", 2, 31, {2, 2, 2}, 20, {{"bounces", {1, 2, 3}}});
  skill(f, h, "disintegrate", 3, 35, {3, 3, 3}, 100,
        {{"total_damage", {170, 330, 480}}, {"count", {4, 6, 8}}});
  skill(f, h, "arcanereach", 4, 33, {1, 1, 1}, 1, {{"extra_range_factor", {0.25, 0.5, 0.75}}});
  skill(f, h, "arcanefocus", 5, 34, {1, 2, 3}, 1, {{"extra_damage", {2, 6, 12}}});

  h->melee->range = 44.8;
  Attack& strike = blow(melee_attack(h), 3, 9, fts(10));
  strike.cooldown = 1;
  strike.damage_type = DAMAGE_MAGICAL;
  strike.xp_gain_factor = 0.45;

  Attack ray = f.attack("bullet_attack");
  ray.animation = "shoot";
  ray.bullet = "ray_wizard";
  ray.cooldown = 1.5;
  ray.shoot_time = fts(19);
  ray.min_range = 25;
  ray.max_range = 125;
  // Only the 19 frames until the shot: the ray strikes at once, so there is no flight time to add.
  ray.node_prediction = fts(19);
  ray.check_target_before_shot = true;
  ray.vis_flags = F_RANGED;
  ray.vis_bans = 0;
  // Taken when the plain ray is complete, so the range, the prediction, the timing and the check
  // before the shot are the same for both.
  Attack chain = ray;
  chain.bullet = "ray_wizard_chain";
  chain.cooldown = 6;
  chain.xp_from_skill = "chainspell";
  chain.disabled = true;
  // level_up enables the second entry by its index, so the chain has to stay behind the plain ray.
  h->ranged->attacks = {ray, chain};
  h->ranged->forced_cooldown = 1.5;

  Attack dis = f.attack("area_attack");
  dis.animation = "disintegrate";
  dis.cooldown = 25;
  dis.hit_time = 0.5;
  dis.max_range = 100;
  dis.damage_radius = 115;
  dis.count = 4;
  dis.vis_flags = F_RANGED;
  // Bosses and enemies on cliffs are left out of both searches, however few hit points they have
  // left.
  dis.vis_bans = F_CLIFF | F_BOSS;
  dis.sound = "HeroWizardDesintegrate";
  dis.disabled = true;
  // The value of the skill's first level, like the count of 4 above; level_up overwrites both.
  h->get<WizardDisintegrate>()->total_damage = 170;
  Attack missiles = f.attack("bullet_attack");
  missiles.animations = std::vector<std::string>{"missile_start", "missile_loop", "missile_end"};
  // A single shoot time, so each loop sends one missile: the 3 loops below make 3 missiles, and
  // level_up raises them to 5 or 7.
  missiles.shoot_times = std::vector<double>{0.1};
  missiles.loops = 3;
  missiles.bullet = "missile_wizard";
  missiles.bullet_start_offset = std::vector<Point>{v(0, 40)};
  missiles.cooldown = 12;
  missiles.min_range = 0;
  missiles.max_range = 250;
  missiles.vis_flags = F_RANGED;
  missiles.vis_bans = 0;
  missiles.sound = "HeroWizardMissileSummon";
  missiles.xp_from_skill = "magicmissile";
  missiles.disabled = true;
  // The wizard's script addresses these by position, 1 for the disintegration and 2 for the
  // missiles; in another order each skill would work on the other's attack.
  h->timed_attacks->list = {dis, missiles};

  auto r = f.t("ray_wizard", "bullet", {"bullet_options", "wizard_ray"});
  {
    Sprite& s = sprite(r);
    s.animated = true;
    s.prefix.reset();
    s.name = "ray_wizard";
    s.loop = false;
    s.anchor = v(0, 0.5);  // drawn from its start point
    Bullet& b = *r->bullet;
    // The ray itself is given no damage; the modifier it leaves on its target deals it.
    b.mod = std::vector<std::string>{"mod_ray_wizard"};
    b.xp_gain_factor = 0.45;
    b.hit_fx = "fx_ray_wizard";
    // How far the target may move between two ticks, on either axis, before the ray lets go of it.
    b.max_track_distance = REF_H / 6;
    r->get<BulletOptions>()->image_width = 114;
  }
  r->sound_events->insert = {"HeroWizardShoot"};
  // Both rays run this one script. Whether a ray jumps on is decided by its bounces, which are set
  // below for the chain ray alone.
  templates::bind(*r->main_script, "scripts.ray_wizard_chain", INSERT | UPDATE);
  // Starts from the ray above, which therefore has to exist already: its picture, burn, hit
  // effect, tracking distance and scripts come along.
  auto rc = f.t("ray_wizard_chain", "ray_wizard");
  // The chain attack pays through its skill. The burn copies this factor from the ray, so if it
  // stayed, the damage would be paid for as well.
  rc->bullet->xp_gain_factor.reset();
  {
    WizardRay& w = *rc->get<WizardRay>();
    w.bounces = 1;
    // Measured from the enemy just hit and not from the wizard, so a chain can run on beyond his
    // own range.
    w.bounce_range = 75;
    w.bounce_vis_flags = F_RANGED;
    w.bounce_vis_bans = 0;
  }

  auto burn = f.t("mod_ray_wizard", "modifier", {"wizard_burn"});
  // With the step of one frame set below, the damage is spread over these 18 frames, 0.6 s.
  burn->modifier->duration = fts(18);
  {
    WizardBurn& w = *burn->get<WizardBurn>();
    // The first entries of his ranged rows. level_up writes the current ones here, on the shared
    // template, so burns created later carry them.
    w.damage_min = 9;
    w.damage_max = 27;
    w.damage_type = DAMAGE_MAGICAL;
    w.damage_every = fts(1);
    w.pop = {"pop_bzzt"};
    w.pop_chance = 1;
    // The pop is tied to the killing damage; its chance of 1 means it then always shows.
    w.pop_conds = DR_KILL;
  }
  templates::bind(*burn->main_script, "scripts.mod_ray_wizard", INSERT | UPDATE);
  templates::animation(f.t("fx_ray_wizard", "fx"), "ray_wizard_ball").loop = false;
  templates::animation(f.t("fx_wizard_disintegrate", "fx"), "fx_wizard_disintegrate");

  auto m = f.t("missile_wizard", "bullet", {"bullet_options"});
  templates::bind(*m->main_script, "scripts.missile", INSERT | UPDATE);
  {
    Sprite& s = sprite(m);
    s.prefix = "missile_wizard";
    s.name = "flying";
    s.loop = true;
    Bullet& b = *m->bullet;
    b.damage_type = DAMAGE_MAGICAL;
    b.damage_min = 12;
    b.damage_max = 12;
    b.vis_flags = F_RANGED;
    b.min_speed = 270;
    b.max_speed = 330;
    b.acceleration_factor = 0.1;
    // 600 degrees a second turned into radians, about 10.47.
    b.turn_speed = 600 * km::pi / 180;
    b.hit_fx = "fx_ray_wizard";
    b.particles_name = "ps_missile_wizard";
    // Far larger than any reach used here, so a missile that has to look for another target is in
    // practice not held back by distance.
    m->get<BulletOptions>()->retarget_range = 99999;
  }
  // Drops any insertion sound of the base, as the attack has its own for the whole volley.
  m->sound_events->insert.clear();
  m->sound_events->hit = {"HeroWizardMissileHit"};
  f.t("ps_missile_wizard", "ps_missile");
}

void pirate(File& f) {
  auto h = f.t("hero_pirate", "hero",
               {"melee", "ranged", "timed_attacks", "pickpocket", "pirate_kraken"});
  h->motion->max_speed = 75;
  h->health->dead_lifetime = 20;
  h->hero->tombstone_show_time = fts(60);
  h->regen->cooldown = 1;
  h->idle_flip->cooldown = 1;
  h->pickpocket->chance = 0.3;
  h->pickpocket->steal_min = 5;
  h->pickpocket->steal_max = 10;
  h->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  h->info->hero_portrait = hud_portrait(4);
  h->info->portrait = info_portrait(4);
  bind_hero(h, "hero_pirate", true);
  hero_voice(h, "HeroPirateTaunt", "HeroPirateTauntIntro", "HeroPirateDeath");
  {
    Sprite& s = sprite(h);
    s.prefix = "hero_pirate";
    if (!s.angles) s.angles = AngleSets{};
    s.angles->emplace("walk", std::vector<std::string>{"running"});
    // The third sector has its own animation here: angles from 210 to 315 play shootDown, 45 to
    // 135 shootUp and the rest shoot.
    s.angles->emplace("shoot", std::vector<std::string>{"shoot", "shootUp", "shootDown"});
    s.angles_custom = GroupBounds{{"shoot", {45, 135, 210, 315}}};
    s.angles_flip_vertical = GroupFlags{{"shoot", true}};
  }

  {
    std::vector<double> hp;
    // 225 at level 1 and 450 at level 10.
    for (int l = 0; l < 10; ++l) hp.push_back(225 + 25 * l);
    h->hero->level_stats = {
        {"hp_max", hp},
        {"armor", std::vector<double>(10, 0)},
        {"regen_health", {23, 25, 28, 30, 33, 35, 38, 40, 43, 45}},
        {"melee_damage_min", {7, 8, 10, 12, 13, 15, 17, 18, 20, 22}},
        {"melee_damage_max", {12, 16, 19, 22, 25, 28, 31, 34, 37, 41}},
        {"ranged_damage_min", {24, 29, 35, 41, 47, 53, 59, 65, 71, 76}},
        {"ranged_damage_max", {44, 55, 66, 76, 87, 98, 109, 120, 131, 142}},
    };
  }
  level_one(h);

  skill(f, h, "swordsmanship", 1, 9, {1, 2, 3}, 1, {{"extra_damage", {3, 9, 18}}});
  skill(f, h, "looting", 2, 6, {2, 2, 2}, 1, {{"percent", {0.1, 0.2, 0.3}}});
  skill(f, h, "toughness", 3, 10, {1, 1, 1}, 1,
        {{"hp_max", {30, 90, 180}}, {"regen", {6, 12, 18}}});
  skill(f, h, "scattershot", 4, 7, {2, 2, 2}, 45,
        {{"fragments", {4, 6, 8}}, {"fragment_damage", {12, 14, 15}}});
  // A slow factor is what remains of the speed, so the smaller number is the stronger slow: level
  // 3 leaves a quarter. The first value, 0.75, is repeated in the slow modifier at the end.
  skill(f, h, "kraken", 5, 8, {3, 3, 3}, 70,
        {{"max_enemies", {4, 5, 6}}, {"slow_factor", {0.75, 0.5, 0.25}}});

  h->melee->range = 83.2;
  Attack& slash = blow(melee_attack(h), 7, 12, fts(9));
  slash.cooldown = 1;
  slash.xp_gain_factor = 0.75;

  Attack gun = f.attack("bullet_attack");
  gun.animation = "shoot";
  gun.bullet = "pirate_shotgun";
  gun.cooldown = 6;
  gun.shoot_time = fts(15);
  gun.min_range = 25;
  gun.max_range = 140;
  gun.vis_flags = F_RANGED;
  gun.vis_bans = 0;
  h->ranged->attacks = {gun};

  Attack kraken = f.attack("aura_attack");
  kraken.animation = "kraken";
  kraken.bullet = "kraken_aura";
  kraken.cooldown = 16;
  kraken.shoot_time = fts(15);
  kraken.min_range = 50;
  kraken.max_range = 200;
  kraken.vis_flags = F_RANGED;
  kraken.vis_bans = F_FLYING | F_CLIFF | F_WATER | F_BOSS;
  kraken.sound = "HeroPirateKraken";
  kraken.disabled = true;
  h->get<PirateKraken>()->min_enemies_nearby = 1;
  h->get<PirateKraken>()->nearby_range = 60;
  Attack barrel = f.attack("bullet_attack");
  barrel.animation = "bombing";
  barrel.bullet = "pirate_exploding_barrel";
  barrel.cooldown = 12;
  // Half frames are allowed, as the result is in seconds: 9.5 frames are about 0.32 s.
  barrel.shoot_time = fts(9.5);
  barrel.min_range = 25.6;
  barrel.max_range = 140.8;
  barrel.vis_flags = F_RANGED;
  barrel.vis_bans = F_FLYING;
  barrel.bullet_start_offset = std::vector<Point>{v(10, 30)};
  barrel.disabled = true;
  h->timed_attacks->list = {kraken, barrel};

  auto gun_b = f.t("pirate_shotgun", "shotgun");
  // The shot is not drawn in flight; only its hit and miss effects are seen.
  sprite(gun_b).hidden = true;
  {
    Bullet& b = *gun_b->bullet;
    b.level = 0;
    // 24 and 44 are the first entries of his ranged rows above.
    b.damage_min = 24;
    b.damage_max = 44;
    // Equal bounds give one constant speed: 40 pixels a frame, 1200 a second at 30 frames a
    // second.
    b.min_speed = 40 * FPS;
    b.max_speed = 40 * FPS;
    b.hit_blood_fx = "fx_blood_splat";
    b.miss_fx = "fx_smoke_bullet";
    b.miss_fx_water = "fx_splash_small";
    b.xp_gain_factor = 0.75;
  }
  gun_b->sound_events->insert = {"ShotgunSound"};

  auto loot_aura = f.t("pirate_loot_aura", "aura");
  {
    Aura& a = *loot_aura->aura;
    a.mod = "mod_pirate_loot";
    a.cycle_time = fts(10);
    a.duration = -1;
    a.radius = 90;
    a.track_source = true;
    a.track_dead = true;
    a.requires_alive_source = true;
    a.filter_source = true;
    a.vis_flags = F_MOD | F_RANGED;
    // Friends are banned along with bosses, so the loot modifier goes to ordinary enemies only.
    a.vis_bans = F_FRIEND | F_BOSS;
  }
  templates::bind(*loot_aura->main_script, "scripts.aura_apply_mod", INSERT | UPDATE);
  auto loot = f.t("mod_pirate_loot", "modifier", {"pirate_loot"});
  // Three frames longer than the aura's cycle of 10, so an enemy that stays inside gets the next
  // one before this one lapses, and one that leaves loses it shortly after.
  loot->modifier->duration = fts(13);
  templates::bind(*loot->main_script, "scripts.mod_pirate_loot", INSERT | UPDATE);

  auto grab = f.t("mod_stun_kraken", "modifier", {"render"});
  // Together with the next line: a further grab on the same enemy neither replaces the first nor
  // starts its time again.
  grab->modifier->replaces_lower = false;
  grab->modifier->resets_same = false;
  grab->modifier->use_mod_offset = false;
  {
    Sprite& s = sprite(grab);
    s.animated = true;
    s.prefix = "kraken_tentacle";  // and the target's size name at insertion
    s.size_names = std::vector<std::string>{"small", "big", "big"};
    s.name = "small";
  }
  // REMOVE is bound too, so the script also gets its turn when the modifier ends, the moment to
  // let the enemy go.
  templates::bind(*grab->main_script, "scripts.mod_stun_kraken", INSERT | UPDATE | REMOVE);
  auto dps = f.t("mod_dps_kraken", "modifier", {"dps"});
  dps->modifier->level = 1;
  dps->modifier->duration = 3;
  dps->dps->damage_min = 3;
  dps->dps->damage_max = 3;
  // 3 damage every 10 frames over 3 s, which is 90 frames: about nine ticks and 27 damage.
  dps->dps->damage_every = fts(10);
  templates::bind(*dps->main_script, "scripts.mod_dps", INSERT | UPDATE);
  auto slow = f.t("mod_slow_kraken", "mod_slow");
  slow->modifier->duration = fts(11);  // renewed by its aura's cycles of 10 frames
  slow->slow->factor = 0.75;
}

}  // namespace

void register_heroes(File& f) {
  // Has to come first: the templates below name these components when they are created and then
  // fetch them with get, whose result is dereferenced without a check.
  register_hero_components(f.E);
  alric(f);
  mirage(f);
  dwarf(f);
  steam_frigate(f);
  vampiress(f);
  register_hero_beastmaster(f);
  register_hero_alien(f);
  register_hero_monk(f);
  register_hero_van_helsing(f);
  register_hero_dragon(f);
  giant(f);
  priest(f);
  wizard(f);
  pirate(f);
  register_hero_voodoo_witch(f);
  register_hero_minotaur(f);
  register_hero_monkey_god(f);
  register_hero_dracolich(f);
  register_hero_crab(f);
}

}  // namespace vh2_templates
