// The towers that stages place ready-made on chosen holders: the city archer tower of the
// first two stages, which shoots free and opens no menu, and the four mercenary camps, where
// the player buys soldiers one at a time (the soldiers are in templates_mercenaries.cpp). Also
// the trails of the two bombs that stages throw: the volcano's lava bomb and the gunboat's; the
// underground's dwarf rifle tower and hall and the sea's pirate watchtower with its parrots,
// improved only through the powers of their menus (scripts_stage_towers.cpp).
#include <string>

#include "all/templates_parts.h"
#include "lib/zcore/math.h"
#include "vh2/templates.h"
#include "vh2/towers/scripts_stage_towers.h"

namespace vh2_templates {

namespace {

using templates::animated_at;
using templates::bind;
using templates::File;
using templates::INSERT;
using templates::nth;
using templates::sprite;
using templates::still;
using templates::still_at;
using templates::UPDATE;

// Uses the same script as the basic archer line, with a single shooter and its own weaker arrow,
// registered at the end of this function and tied to the attack by name.
void city_tower(File& f) {
  auto t = f.t("tower_archer_hammerhold", "tower", {"attacks"});
  t->tower->type = "archer_hammerhold";  // an empty menu
  t->tower->level = 1;
  t->tower->price = 0;
  t->info->portrait = tower_portrait(19);
  bind(*t->main_script, "scripts.tower_archer", INSERT | UPDATE);
  t->attacks->range = 166.4;
  {
    // One archer; the generic visibility lets it shoot at fliers.
    Attack a = f.attack("bullet_attack");
    a.bullet = "arrow_hammerhold";
    a.cooldown = 0.7;
    a.shoot_time = fts(5);
    a.bullet_start_offset = std::vector<Point>{v(0, 50)};
    t->attacks->list = {a};
  }
  // Hidden rather than left out, so that the tower stays sprite 2 and the shooter sprite 3, the
  // places they have on the basic archer tower that shares this script.
  still_at(f, t, 1, "terrain_archer_%04i", v(0, 12)).hidden = true;
  still_at(f, t, 2, "city_tower", v(0, 28));
  Sprite& shooter = animated_at(f, t, 3, "shooterarcherhammerhold", "idleDown", v(0, 59));
  // In each pair the upward animation comes first and the downward one second.
  shooter.angles =
      AngleSets{{"idle", {"idleUp", "idleDown"}}, {"shoot", {"shootingUp", "shootingDown"}}};

  auto arrow = f.t("arrow_hammerhold", "arrow");
  arrow->bullet->damage_min = 5;
  arrow->bullet->damage_max = 10;
}

void camps(File& f) {
  // The base: it sells nothing itself (no stage places it and its type has no menu).
  auto base = f.t("tower_barrack_pirates", "tower", {"barrack"});
  // The four other camps are copies of this base, so everything they share must be set before the
  // first of them is made below.
  base->tower->type = "mercenaries_pirates";
  base->tower->level = 1;
  // A camp lives for the whole battle: no curse of the enemies' reaches it.
  base->tower->can_be_mod = false;
  base->info->fn = InfoFn::named("scripts.tower_barrack_mercenaries.get_info");
  base->info->portrait = tower_portrait(14);
  base->main_script->update = ScriptUpdateFn::named("scripts.tower_barrack_mercenaries.update");
  // Its soldiers are killed and removed with it.
  base->main_script->remove = ScriptInsertFn::named("scripts.tower_barrack.remove");
  still_at(f, base, 1, "terrain_barrack_%04i", v(0, 10));
  // Sprite 2 is the camp with its door, which opens for every bought soldier.
  animated_at(f, base, 2, "tower_merc_camp_pirates", "idle", v(0, 35)).loop = false;
  base->barrack->soldier_type = "soldier_pirate_captain";
  base->barrack->rally_range = 145.28;
  base->barrack->respawn_offset = v(0, 0);

  // This camp and the next differ from the base in nothing but their type, the key that picks
  // their menu.
  f.t("tower_barrack_pirates_w_flamer", "tower_barrack_pirates")->tower->type =
      "mercenaries_pirates_w_flamer";
  f.t("tower_barrack_pirates_w_anchor", "tower_barrack_pirates")->tower->type =
      "mercenaries_pirates_w_anchor";

  auto amazons = f.t("tower_barrack_amazonas", "tower_barrack_pirates");
  amazons->tower->type = "mercenaries_amazonas";
  amazons->info->portrait = tower_portrait(15);
  // Only the prefix of the inherited sprite changes; its offset and its non-looping door stay
  // those of the base.
  sprite(amazons, 2).prefix = "tower_merc_camp_amazonas";
  amazons->barrack->soldier_type = "soldier_amazona";
  amazons->sound_events->change_rally_point = {"AmazonTaunt"};

  auto desert = f.t("tower_barrack_mercenaries", "tower_barrack_pirates");
  desert->tower->type = "mercenaries_desert";
  desert->info->portrait = tower_portrait(13);
  sprite(desert, 2).prefix = "tower_merc_camp_desert";
  // Two fires before the camp, the second a little behind the first.
  for (int i : {3, 4}) {
    // The base has just two sprites, so these indexes are new to the copy and everything the fires
    // need is set here.
    Sprite& fire = nth(f, desert, i);
    fire.animated = true;
    fire.prefix.reset();
    fire.name = "tower_merc_camp_desert_fire";
    fire.offset = v(i == 3 ? -23 : 23, 15);
    fire.ts = i == 3 ? 0 : 0.08;
  }
  desert->barrack->soldier_type = "soldier_legionnaire";
  // Range and offset repeat the base's values. A change made there reaches the amazons' camp, but
  // not this one.
  desert->barrack->rally_range = 145.28;
  desert->barrack->respawn_offset = v(0, 0);
}

void bomb_trails(File& f) {
  // There is no template to copy here, so the trail is built from the listed components alone.
  auto volcano = f.t("ps_bomb_volcano", {}, {"pos", "particle_system"});
  {
    ParticleSystem& p = *volcano->particle_system;
    p.name = "Stage9_lavaShotParticle";
    p.animated = false;
    p.alphas = {200, 0};
    // At 60 particles a second that live about 0.5 seconds, some 30 are in the air at once. The
    // gunboat's 120 a second at about 0.2 seconds come to about 24.
    p.emission_rate = 60;
    p.emit_spread = km::pi;
    p.loop = false;
    p.particle_lifetime = {0.4, 0.6};
    p.scales_x = std::vector<double>{1, 1.5};
    p.scales_y = std::vector<double>{1, 1.5};
    p.scale_same_aspect = true;
    p.scale_var = std::vector<double>{0.6, 1.2};
  }
  // A copy of the volcano's trail: the fade from 200 to 0, the spread and the shared aspect are
  // inherited, so changing them above changes both trails.
  auto gunboat = f.t("ps_bomb_gunboat", "ps_bomb_volcano");
  {
    ParticleSystem& p = *gunboat->particle_system;
    p.name = "bomb_gunboat_particle";
    // The name now stands for an animation, while the volcano's particle is a still picture.
    p.animated = true;
    p.emission_rate = 120;
    p.particle_lifetime = {0.15, 0.25};
    p.scales_x = std::vector<double>{1, 1.7};
    p.scales_y = std::vector<double>{1, 1.7};
    p.scale_var = std::vector<double>{0.8, 1.2};
  }
}

// Three levels unless told otherwise; the dwarf hall's armor and the watchtower's parrot pass 2.
Power power(double base, double inc, int max_level = 3) {
  Power p;
  p.price_base = base;
  p.price_inc = inc;
  p.max_level = max_level;
  return p;
}

// A ready-built shooting tower on the archer's base: free, its own menu, no taunt when placed.
EntityPtr shotgun_tower(File& f, const char* name, const char* type, int portrait,
                        const char* script) {
  // The copy brings along the archer's level, insert script, four sprites and attack list, so
  // tower_archer_1 must be registered before this runs.
  auto t = f.t(name, "tower_archer_1", {"powers"});
  t->tower->type = type;
  t->tower->price = 0;
  t->info->portrait = tower_portrait(portrait);
  t->info->fn = InfoFn::named(std::string(script) + ".get_info");
  // Only the update script is replaced. Both names are built from the same stem:
  // "scripts.tower_archer_dwarf" gives "scripts.tower_archer_dwarf.update", and likewise for
  // get_info.
  t->main_script->update = ScriptUpdateFn::named(std::string(script) + ".update");
  t->sound_events->insert.clear();
  // The attack list still holds the archer's arrow attack at this point. Each caller has to assign
  // its own list and redo the sprites.
  t->attacks->range = 217.6;
  return t;
}

// Returns the new template so that a caller can add what is its own: the dwarfs' damage step or
// the pirates' splash on water.
EntityPtr shotgun_shot(File& f, const char* name, double lo, double hi) {
  auto b = f.t(name, "shotgun", {"sound_events"});
  Bullet& s = *b->bullet;
  s.level = 0;
  s.damage_min = lo;
  s.damage_max = hi;
  // The same lower and upper speed gives every shot a constant 40 pixels a frame, FPS turning that
  // into pixels a second.
  s.min_speed = 40 * FPS;
  s.max_speed = 40 * FPS;
  s.hit_blood_fx = "fx_blood_splat";
  s.miss_fx = "fx_smoke_bullet";
  s.start_fx = "fx_rifle_smoke";
  b->sound_events->insert = {"ShotgunSound"};
  return b;
}

AngleSets shooter_angles(bool barrel) {
  AngleSets a{{"idle", {"idleUp", "idleDown"}}, {"shoot", {"shootingUp", "shootingDown"}}};
  // The key has to match the animation name of the barrel attack in dwarf_towers(). The pirate
  // shooter has no such attack and goes without the set.
  if (barrel) a["shoot_barrel"] = {"shootBarrelUp", "shootBarrelDown"};
  return a;
}

// Registers two separate buildings with what they use: the rifle tower with its shot and barrel,
// then the hall with its soldier and his beer. Each power name appears as a string in several of
// these places and must be the same in all.
void dwarf_towers(File& f) {
  auto t = shotgun_tower(f, "tower_archer_dwarf", "archer_dwarf", 17, "scripts.tower_archer_dwarf");
  {
    Attack shot = f.attack("bullet_attack");
    shot.animation = "shoot";
    shot.bullet = "dwarf_shotgun";
    // The launch points follow the order of the two shooters, left then right, as sprites 3 and 4
    // are placed below.
    shot.bullet_start_offset = std::vector<Point>{v(-15, 55), v(15, 55)};
    shot.cooldown = 1.5;
    shot.shoot_time = fts(14);
    Attack barrel = f.attack("bullet_attack");
    barrel.animation = "shoot_barrel";
    barrel.bullet = "dwarf_barrel";
    barrel.bullet_start_offset = std::vector<Point>{v(-15, 68), v(15, 68)};
    barrel.cooldown = 10;
    barrel.shoot_time = fts(22);
    barrel.vis_bans = F_FLYING;
    // 22 frames until the throw plus 26 in the air, so the aim is where the target will be on
    // landing. The numbers repeat the shoot_time above and the flight_time of dwarf_barrel; change
    // them together.
    barrel.node_prediction = fts(22 + 26);
    // The order counts: the ordinary shot is first and the barrel second.
    t->attacks->list = {shot, barrel};
  }
  (*t->powers)["barrel"] = power(250, 150);
  (*t->powers)["extra_damage"] = power(300, 150);
  still_at(f, t, 1, "terrain_specials_%04i", v(0, 12));
  still_at(f, t, 2, "DwarfRiflemen", v(0, 37));
  // The copied archers already occupy sprites 3 and 4, so these lines overwrite them with the
  // dwarfs.
  for (int i : {3, 4}) {
    Sprite& s = nth(f, t, i);
    s.animated = true;
    s.prefix = "shooterarcherdwarf";
    s.name = "idleDown";
    s.offset = v(i == 3 ? -12 : 12, 58);
    s.angles = shooter_angles(true);
  }
  // Has the same offset as sprite 2, with the two shooters between them in the list.
  still_at(f, t, 5, "DwarfRiflemenTop", v(0, 37));

  // Each level of extra damage adds 30 to both bounds: 35 to 65 becomes 65 to 95 at level 1 and
  // 125 to 155 at level 3.
  shotgun_shot(f, "dwarf_shotgun", 35, 65)->bullet->damage_inc = 30;

  auto barrel = f.t("dwarf_barrel", "bomb");
  {
    Bullet& b = *barrel->bullet;
    b.damage_min = 40;
    b.damage_max = 40;
    // The upper bound grows three times as fast as the lower one. Level 1 deals 60 to 100 within
    // 70, level 3 deals 100 to 220 within 80.
    b.damage_min_inc = 20;
    b.damage_max_inc = 60;
    b.damage_radius = 65;
    b.damage_radius_inc = 5;
    b.flight_time = fts(26);
    // One pixel per frame squared, downwards, written in seconds: fts(1) is the length of a frame,
    // so this equals -FPS * FPS.
    b.g = -1 / (fts(1) * fts(1));
    b.level = 0;
  }
  still(barrel, "DwarfShooter_Barril");
  barrel->sound_events->insert = {"AxeSound"};

  // Keeps the scripts of the basic barracks, as none are set here, along with the door's offset
  // and its non-looping state.
  auto hall = f.t("tower_barrack_dwarf", "tower_barrack_1", {"powers"});
  hall->tower->type = "barrack_dwarf";
  hall->tower->price = 0;
  hall->tower->can_be_mod = false;
  hall->barrack->soldier_type = "soldier_dwarf";
  hall->barrack->rally_range = 179.2;
  (*hall->powers)["armor"] = power(250, 100, 2);
  (*hall->powers)["beer"] = power(250, 150);
  (*hall->powers)["hammer"] = power(200, 100);
  hall->info->portrait = tower_portrait(18);
  still_at(f, hall, 1, "terrain_specials_%04i", v(0, 13));
  // Hidden but kept in its place, so that the door inherited from the barracks remains sprite 3.
  still_at(f, hall, 2, "DwarfHall_0001", v(0, 38)).hidden = true;
  sprite(hall, 3).prefix = "towerbarrackdwarf_door";
  hall->sound_events->insert = {"DwarfTaunt"};
  hall->sound_events->change_rally_point = {"DwarfTaunt"};

  auto d = f.t("soldier_dwarf", "soldier_militia", {"powers", "dwarf_beer"});
  d->health->hp_max = 220;
  d->health->armor = 0.2;
  // Armor goes from 0.2 to 0.45 at level 1 and 0.7 at level 2, the last level of this power. A
  // third level would bring it to 0.95.
  d->health->armor_inc = 0.25;
  d->health->armor_power_name = "armor";
  d->health->dead_lifetime = 15;
  {
    Attack& a = templates::melee_attack(d);
    a.damage_min = 12;
    a.damage_max = 18;
    // The hammer power drives this step: 12 to 18 becomes 17 to 23 at level 1 and 27 to 33 at
    // level 3.
    a.damage_inc = 5;
    a.power_name = "hammer";
    // The pause between blows is the one on the melee component below, not one of the attack's
    // own.
    a.shared_cooldown = true;
  }
  d->melee->cooldown = 1;
  d->melee->range = 64;
  d->motion->max_speed = 2.5 * FPS;
  d->regen->health = 22;
  // The soldier carries the same three power names as the hall, but without prices, since buying
  // is done at the hall. The limit of 2 for armor has to be repeated after this loop, because each
  // entry starts from the defaults.
  for (const char* p : {"armor", "beer", "hammer"}) (*d->powers)[p] = Power{};
  (*d->powers)["armor"].max_level = 2;
  d->info->portrait = IS_PHONE_OR_TABLET ? "portraits_sc_0066" : "info_portraits_soldiers_0028";
  d->info->random_name_count = 10;
  // The %i is left in place for a number to be filled in later; random_name_count says how many
  // names there are.
  d->info->random_name_format = "SOLDIER_DWARF_RANDOM_%i_NAME";
  d->main_script->update = ScriptUpdateFn::named("scripts.soldier_dwarf.update");
  sprite(d).prefix = "soldierdwarf";

  // Heals 20 at once and every second for 1 + 2 a level seconds.
  auto beer = f.t("mod_dwarf_beer", "modifier", {"hps", "render"});
  beer->hps->heal_min = 20;
  beer->hps->heal_max = 20;
  beer->hps->heal_every = 1;
  beer->modifier->duration = 1;
  // The beer lasts 3 seconds at level 1, 5 at level 2 and 7 at level 3.
  beer->modifier->duration_inc = 2;
  beer->modifier->use_mod_offset = false;
  {
    Sprite& aura = sprite(beer);
    aura.animated = true;
    aura.prefix.reset();
    aura.name = "dwarf_beer_aura";
    aura.loop = true;
    aura.z = Z_DECALS;
    // The call fills in a prefix and the name "idle", but this animation goes by one plain name,
    // so both are replaced right after. The aura lies at decal height, the bubbles among the
    // effects above it.
    Sprite& bubbles = animated_at(f, beer, 2, "dwarf_beer_bubbles", "idle", v(0, 10));
    bubbles.prefix.reset();
    bubbles.name = "dwarf_beer_bubbles";
    bubbles.loop = true;
    bubbles.z = Z_EFFECTS;
  }
  templates::bind(*beer->main_script, "scripts.mod_hps", templates::INSERT | templates::UPDATE);
}

void watchtower(File& f) {
  auto t = shotgun_tower(f, "tower_pirate_watchtower", "pirate_watchtower", 20,
                         "scripts.tower_pirate_watchtower");
  {
    Attack shot = f.attack("bullet_attack");
    shot.animation = "shoot";
    shot.bullet = "pirate_watchtower_shotgun";
    shot.bullet_start_offset = std::vector<Point>{v(0, 73)};
    shot.cooldown = 3.5;
    shot.shoot_time = fts(14);
    t->attacks->list = {shot};
  }
  (*t->powers)["reduce_cooldown"] = power(75, 75);
  (*t->powers)["parrot"] = power(350, 350, 2);
  // Takes the place of the archer's ground picture, which the copy would otherwise still show;
  // sprite 2 is the visible tower.
  still_at(f, t, 1, "pirateTower", v(0, 37)).hidden = true;
  still_at(f, t, 2, "pirateTower", v(0, 37));
  {
    Sprite& s = nth(f, t, 3);
    s.animated = true;
    s.prefix = "pirate_watchtower_shooter";
    s.name = "idleDown";
    s.offset = v(0, 73);
    s.angles = shooter_angles(false);
  }
  {
    // In the copied archer tower this sprite is the second shooter. Its prefix and its up and down
    // animation sets must therefore be cleared, or the flag would be looked up as an archer.
    Sprite& flag = nth(f, t, 4);
    flag.animated = true;
    flag.prefix.reset();
    flag.name = "pirate_watchtower_flag";
    flag.loop = true;
    flag.offset = v(8, 92);
    flag.angles.reset();
  }

  shotgun_shot(f, "pirate_watchtower_shotgun", 40, 60)->bullet->miss_fx_water = "fx_splash_small";

  auto parrot = f.t("pirate_watchtower_parrot", "decal_scripted",
                    {"force_motion", "attacks", "watchtower_parrot"});
  parrot->main_script->update = ScriptUpdateFn::named("scripts.pirate_watchtower_parrot.update");
  {
    Attack a = f.attack("custom_attack");
    a.bullet = "pirate_watchtower_bomb";
    a.cooldown = 2;
    a.vis_flags = F_RANGED;
    // The parrot's bombs are for ground targets; fliers are left to the tower's own gun, which
    // sets no such ban.
    a.vis_bans = F_FLYING;
    parrot->attacks->list = {a};
  }
  parrot->force_motion->max_a = 495;
  parrot->force_motion->fr = 0.05;
  {
    Sprite& bird = sprite(parrot);
    bird.prefix = "pirate_watchtower_parrot";
    bird.name = "idle";
    bird.loop_forced = true;
    // The bird is drawn 60 above its position while the shadow sits right on it, so the parrot's
    // position is the ground point beneath it.
    bird.offset = v(0, 60);
    bird.z = Z_FLYING_HEROES;
    still_at(f, parrot, 2, "decal_flying_shadow", v(0, 0)).z = Z_DECALS;
  }

  auto bomb = f.t("pirate_watchtower_bomb", "bomb");
  {
    Bullet& b = *bomb->bullet;
    b.flight_time = fts(10);
    b.rotation_speed = 0;
    b.damage_min = 20;
    b.damage_max = 40;
    b.hide_radius.reset();
  }
  still(bomb, "pirateTower_bomb");
  // Silences the launch sound that the copy takes over from the common bomb.
  bomb->sound_events->insert.clear();
}

}  // namespace

void register_stage_towers(File& f) {
  // Has to run before the templates that attach these components by name, such as "dwarf_beer" and
  // "watchtower_parrot". The basic archer and barracks towers and the militia soldier must also
  // exist by now, as the dwarf and pirate templates copy them.
  vh2_scripts::register_stage_tower_components(f.E);
  city_tower(f);
  camps(f);
  bomb_trails(f);
  dwarf_towers(f);
  watchtower(f);
}

}  // namespace vh2_templates
