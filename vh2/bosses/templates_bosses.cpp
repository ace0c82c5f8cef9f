// The three story bosses and their companions: the genie that ends the desert campaign with the
// sand it buries towers in, the great ape of the jungle with its barrels, lianas and small apes,
// and the final shadow lord. Their scripts belong to the stages that create them and read the
// values below (their attack records and boss components); every boss costs 20 lives at the
// goal line, pays no bounty and leaves no blood pool.
#include "all/components/bullet_options.h"
#include "all/components/damage_mod.h"
#include "all/templates_parts.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/bosses/scripts_efreeti.h"
#include "vh2/bosses/templates_boss_parts.h"
#include "vh2/enemies/templates_enemy_parts.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::File;
using templates::INSERT;
using templates::key;
using templates::prop;
using templates::sprite;
using templates::still;
using templates::UPDATE;

using namespace enemy_parts;

// A story boss: large, hidden marker, no blood, its own hooks.
EntityPtr boss(File& f, const char* name, PerDifficulty hp, double speed, double slot,
               double corpse, const char* portrait, int enc_icon) {
  // Starts from the "boss" template and fills in what the story bosses share. The parameters carry
  // seconds and pixels: corpse is a time in seconds, so callers either convert frames with
  // fts(200) or pass plain seconds, as the ape does with 10.
  auto e = f.t(name, "boss");
  e->health->hp_max = hp;
  e->health->dead_lifetime = corpse;
  e->motion->max_speed = speed;
  e->enemy->lives_cost = 20;
  // The slot lies straight ahead of the boss, at height 0. The saurian king copies this point
  // later as the centre of his tongue attack, so changing a boss's slot can move more than the
  // soldiers who face it.
  e->enemy->melee_slot = v(slot, 0);
  e->unit->size = UNIT_SIZE_LARGE;
  e->unit->marker_hidden = true;
  e->unit->show_blood_pool = false;
  e->health_bar->type = HEALTH_BAR_SIZE_LARGE;
  e->info->portrait = portrait;
  e->info->enc_icon = enc_icon;
  // The template name also picks the scripts: "eb_gorilla" binds insert and update under
  // "scripts.eb_gorilla" and takes its info from "scripts.eb_gorilla.get_info". Renaming a boss
  // therefore means renaming its registered functions too.
  const std::string m = std::string("scripts.") + name;
  templates::bind(*e->main_script, m, INSERT | UPDATE);
  e->info->fn = InfoFn::named(m + ".get_info");
  return e;
}

// A sprite that walks with the three walk angles of the enemy base.
Sprite& walking(File& f, const EntityPtr& e, const char* prefix, int i) {
  while (static_cast<int>(e->render->sprites.size()) < i) f.add_sprite(e);
  // Sprite numbers start at 1, and the loop above has already grown the list to at least i
  // entries. With one sprite present and i = 3 it appends two, then sprite 3 is returned; a sprite
  // that already exists is reused.
  Sprite& s = sprite(e, i);
  s.prefix = prefix;
  s.name = "idle";
  // Right and left share one animation, while up and down have their own. The order of the three
  // names is the order of the angles, so they can't be swapped freely.
  s.angles = AngleSets{{"walk", {"walkingRightLeft", "walkingUp", "walkingDown"}}};
  return s;
}

// The sealed door of the genie's stage, then the broken one and the genie's remains that the
// other modes show. The door's positions are absolute: the stage places it at (587, 686).
void register_efreeti_door(File& f) {
  // Component registration runs before the templates below are built, because f.t receives its
  // component names as plain strings.
  vh2_scripts::register_efreeti_components(f.E);
  using namespace efreeti_door;
  auto door = f.t("decal_efreeti_door", "decal_scripted", {"efreeti_door"});
  door->main_script->update = ScriptUpdateFn::named("scripts.decal_efreeti_door.update");
  {
    Sprite& floor = sprite(door, FLOOR);
    floor.prefix = "efreeti_door_floor";
    floor.name = "idle";
    floor.loop = false;
    Sprite& gate = templates::animated_at(f, door, DOOR, "efreeti_door", "idle", v(0, 0));
    gate.loop = false;
    // The stage moves it to the middle of the field.
    still_at(f, door, BACKGROUND, "Stage06_0003", v(0, 0));
    for (auto [idx, offset] : {std::pair{STATUE_LEFT, v(-139, -66)},
                               std::pair{STATUE_RIGHT, v(72, -120)}}) {
      // The same offsets and the 0.08 anchor appear again in decal_efreeti_door_broken. Move a
      // statue here and it must move there as well, or it will jump when one decal stands in for
      // the other.
      Sprite& statue = templates::animated_at(f, door, idx, "efreeti_statue", "idle", offset);
      statue.anchor.y = 0.08;
    }
    for (auto [idx, name] : {std::pair{EYES, "efreeti_door_eyes"},
                             std::pair{EYES_EFFECT, "efreeti_door_eyes_effect"}}) {
      Sprite& eyes = templates::nth(f, door, idx);
      // With no prefix, the name alone selects the animation. The door leaf instead combines the
      // prefix "efreeti_door" with "idle", so leaving a prefix on the eyes would look up a
      // different name.
      eyes.prefix.reset();
      eyes.name = name;
      eyes.offset = v(-51, -55);
      eyes.hidden = true;
      eyes.loop = false;
    }
  }
  {
    EfreetiDoor& d = *door->get<EfreetiDoor>();
    // These points don't follow the door. The first smoke, at (521, 674), is 66 px left of the
    // door's place at (587, 686) and differs by 12 in height; placing the door elsewhere would
    // shift its sprites but leave smoke and stones behind.
    d.smoke_positions = {v(521, 674), v(618, 642)};
    d.stone_positions = {{v(599, 664), 1, false}, {v(688, 592), 0.8, false},
                         {v(479, 647), 0.8, false}, {v(519, 682), 1, true},
                         {v(625, 608), 0.8, true},  {v(416, 663), 0.8, true}};
  }

  auto broken = f.t("decal_efreeti_door_broken", "decal");
  still(broken, "efreeti_statue_left").offset = v(-139, -66);
  sprite(broken).anchor.y = 0.08;
  still_at(f, broken, 2, "efreeti_statue_right", v(72, -120)).anchor.y = 0.08;

  still(f.t("decal_efreeti_tent", "decal"), "boss_corps_efreeti");
}

void register_efreeti(File& f) {
  auto e = boss(f, "eb_efreeti", PerDifficulty::of({7000, 8000, 8000}), 13.44, 50, fts(200),
                "portraits_sc_0040", 14);
  // The components must be added before the lines below reach through e->tween, e->attacks and
  // get<EfreetiBoss>(), which all expect them to be present.
  f.add(e, {"attacks", "tween", "efreeti_boss"});
  // Legs, body and belt, drawn in that order; the body times its powers and its death.
  walking(f, e, "eb_efreeti_legs", efreeti_boss::LEGS).loop = true;
  walking(f, e, "eb_efreeti", efreeti_boss::BODY);
  walking(f, e, "eb_efreeti_belt", efreeti_boss::BELT).loop = true;
  // Fades in over 1.5 s at its entrance, every sprite; the tween stays afterwards.
  e->tween->remove = false;
  prop(e).keys = {key(0, 0), key(1.5, 255)};
  // The fade reaches only the sprites listed here. A fourth sprite on the genie would have to be
  // added to the list, or it would stand there fully opaque while the others fade in.
  prop(e).sprite_id = SpriteIds{1, 2, 3};
  // The template starts with every flag banned. The narrower set, F_SKELETON alone, waits in
  // bans_in_battlefield below for the script to use.
  e->vis->bans = F_ALL;
  e->unit->hide_after_death = true;
  {
    EfreetiBoss& b = *e->get<EfreetiBoss>();
    b.bans_in_battlefield = F_SKELETON;
    b.spawn_points = {v(816, 430), v(415, 490), v(270, 340), v(690, 290)};
  }
  // One power per 7 s: polymorph, disintegration while blocked, sand, summoning.
  e->attacks->cooldown = 7;
  Attack polymorph = f.attack("custom_attack");
  polymorph.animation = "attack";
  polymorph.chance = 0.2;
  polymorph.hit_time = fts(13);
  polymorph.count = 3;
  // Polymorph covers a ring from 76.8 to 320 px, and disintegration reaches 96 px with no minimum
  // set here. By these numbers a soldier at 50 px is within reach of disintegration only, one at
  // 90 px of both, and one at 200 px of polymorph only.
  polymorph.min_range = 76.8;
  polymorph.max_range = 320;
  polymorph.vis_flags = F_POLYMORPH;
  Attack disintegrate = f.attack("custom_attack");
  disintegrate.animation = "attack";
  disintegrate.hit_time = fts(13);
  disintegrate.count = 10;
  disintegrate.max_range = 96;
  Attack sand = f.attack("mod_attack");
  sand.animation = "attack_sand";
  sand.chance = 0.3;
  sand.shoot_time = fts(19);
  sand.count = 3;
  sand.max_range = 192;
  // The link to the sand modifier is its template name, which is registered further down as
  // "mod_efreeti". The attack itself sets no damage; what happens to the tower comes from that
  // modifier.
  sand.mod = "mod_efreeti";
  Attack summon = f.attack("spawn_attack");
  summon.animation = "attack";
  summon.entity = "enemy_efreeti_small";
  summon.spawn_time = fts(13);
  // Keep this order. Polymorph and disintegrate are both "custom_attack" entries with the same
  // animation, and nothing in an entry names its power, so code that picks an attack by position
  // depends on it.
  e->attacks->list = {polymorph, disintegrate, sand, summon};
  {
    SoundEvents& s = *e->sound_events;
    s.insert = {"MusicBossFight"};
    s.death = {"BossEfreetiDeath"};
    s.more["laugh"] = {"BossEfreetiLaugh"};
    // The keys are what a sound is looked up by, so they must match the caller's spelling exactly,
    // "desintegrate" included. Three powers share the snap; sand has its own clap.
    for (const char* k : {"desintegrate", "polymorph", "spawn"}) s.more[k] = {"BossEfreetiSnap"};
    s.more["sand"] = {"BossEfreetiClap"};
  }

  // Buries a tower in sand for 10 s; "start" once, then it holds until the sand breaks.
  auto sandblock = f.t("mod_efreeti", "modifier", {"render"});
  sandblock->modifier->duration = 10;
  // The tower is hidden while the modifier holds it, and the sand block drawn by this modifier's
  // own sprite takes its place.
  sandblock->modifier->hide_tower = true;
  {
    Sprite& s = sprite(sandblock);
    s.prefix = "efreeti_sandblock_tower";
    s.name = "start";
    s.anchor.y = 0.24;
    s.draw_order = 10;
  }
  sandblock->sound_events->finish = {"BossEfreetiTowerReleased"};
  sandblock->main_script->update = ScriptUpdateFn::named("scripts.mod_tower_block.update");

  // register_bosses doesn't call the door's registration itself, so the door, its remains and the
  // components registered with them depend on this call.
  register_efreeti_door(f);
}

void register_gorilla(File& f) {
  auto g = boss(f, "eb_gorilla", PerDifficulty::of({8000, 12000, 12000}), 19.2, 50, 10,
                "portraits_sc_0068", 38);
  f.add(g, {"melee", "attacks", "idle_flip", "gorilla_boss"});
  walking(f, g, "eb_gorilla", 1);
  g->vis->bans = F_SKELETON | F_BLOOD;
  g->idle_flip->chance = 1;
  g->idle_flip->cooldown = 5;
  g->get<GorillaBoss>()->liana_node_ranges = {{62, 113, 130, 150}, {60, 105, 120, 140}};

  Attack call = f.attack("spawn_attack");
  call.animation = "call";
  call.cooldown = 8;
  // The call creates the liana, not an ape. The ape comes at the end of a chain: liana, then
  // gorilla_small_falling, then the enemy named in that bomb's hit_fx. Health, speed and lives
  // cost are therefore changed on enemy_gorilla_small.
  call.entity = "gorilla_small_liana";
  call.count = 8;
  call.sound = "BossMonkeyChestPounding";
  // Only the wait and the sound are set for healing. No amount is given in this entry, so tuning
  // the template changes how often he heals, not by how much.
  Attack heal = f.attack("custom_attack");
  heal.cooldown = 10;
  heal.sound = "EnemyHealing";
  Attack barrel = f.attack("bullet_attack");
  barrel.animation = "throw_barrel";
  barrel.bullet = "gorilla_boss_barrel";
  barrel.bullet_start_offset = std::vector<Point>{v(60, 70)};
  barrel.cooldown = 2;
  barrel.min_range = 50;
  barrel.max_range = 448;
  barrel.shoot_time = 0.3;
  // This filter applies when a target is chosen, and damage_bans on the barrel applies when it
  // bursts. Both are needed: without this one he could aim at his own side, and without the other
  // a barrel thrown at soldiers could hurt enemies beside them.
  barrel.vis_bans = F_FLYING | F_ENEMY;
  g->attacks->list = {call, heal, barrel};

  // Smashes the ground 50 px ahead: up to ten soldiers there.
  Attack smash = f.attack("area_attack");
  smash.cooldown = 2;
  smash.count = 10;
  smash.damage_min = 200;
  smash.damage_max = 500;
  smash.damage_type = DAMAGE_PHYSICAL;
  smash.damage_radius = 44.8;
  smash.hit_time = fts(17);
  // The centre is the melee slot's own distance. Along his facing line, 50 px with a radius of
  // 44.8 covers about 5 to 95 px, so the soldier he is fighting stands in the middle of the blow.
  smash.hit_offset = v(50, 0);
  smash.hit_fx = "fx_ground_hit";
  smash.hit_decal = "decal_ground_hit";
  smash.sound_hit = "BossMonkeySmashGround";
  g->melee->attacks = {smash};
  {
    SoundEvents& s = *g->sound_events;
    s.insert = {"MusicBossFight"};
    s.death = {"BossMonkeyDeath"};
    s.more["jump_to_tower"] = {"BossMonkeyJumpToTotem"};
    s.more["drop_from_sky"] = {"BossMonkeyFallSpawn"};
  }

  templates::animation(f.t("fx_gorilla_boss_heal", "fx"), "fx_gorilla_boss_heal");
  templates::animation(f.t("fx_gorilla_boss_jump_smoke", "fx"), "fx_gorilla_boss_jump_smoke");

  // 100-150 to the soldiers where it lands, drawn at random; enemies are spared.
  auto b = f.t("gorilla_boss_barrel", "bomb", {"bullet_options"});
  // Replaces both the insert and the update script that the "bomb" template brings, so the barrel
  // follows the enemies' bomb script for its whole life.
  templates::bind(*b->main_script, "scripts.enemy_bomb", INSERT | UPDATE);
  still(b, "CanibalBoos_Proy");
  {
    Bullet& r = *b->bullet;
    r.flight_time_base = 1;
    r.flight_time_factor = fts(0.025);
    r.g = -765;
    r.damage_min = 100;
    r.damage_max = 150;
    r.damage_radius = 51.2;
    r.damage_bans = F_ENEMY;
    r.damage_flags = F_AREA;
    r.pop.reset();
    r.pop_chance.reset();
    r.pop_conds.reset();
    BulletOptions& o = *b->get<BulletOptions>();
    o.warp_time = 2;
    o.damage_decay_random = true;
  }

  // The small ape and how it arrives: a liana swings in, drops it, it lands on the path.
  auto small = walker(f, {"enemy_gorilla_small", PerDifficulty(1200), 1, 50, "enemy_gorilla_small",
                          "portraits_sc_0067", 39, MEDIUM});
  // These assignments must follow walker(), so that they win over whatever it set from its row of
  // values.
  small->motion->max_speed = 38.4;
  small->enemy->lives_cost = 2;
  small->enemy->melee_slot = v(26, 0);
  medium(small);
  small->unit->show_blood_pool = false;
  small->sound_events->death = {"DeathBig"};
  blow(f, small, 50, 100, 2, 0.4);
  sprite(small).angles_flip_vertical = GroupFlags{{"walk", true}};
  small->main_script->insert = ScriptInsertFn::named("scripts.enemy_gorilla_small.insert");

  auto liana = f.t("gorilla_small_liana", "decal_scripted", {"sound_events", "gorilla_liana"});
  liana->main_script->update = ScriptUpdateFn::named("scripts.gorilla_small_liana.update");
  {
    Sprite& s = sprite(liana);
    s.prefix.reset();
    s.name = "gorilla_small_liana";
    s.flip_x = true;
    s.loop = false;
  }
  liana->sound_events->insert = {"BossMonkeyMonkeysScreams"};
  {
    GorillaLiana& l = *liana->get<GorillaLiana>();
    // The two offsets mirror each other: 130 px to either side at the same height of 38. Change
    // one and the other has to change with it, or apes will drop at different distances depending
    // on the side the liana swings from.
    l.spawn_offset_right = v(-130, 38);
    l.spawn_offset_left = v(130, 38);
    l.spawn_time = fts(8);
  }

  // Lands as a small ape at the landing point; in water only its splash shows.
  auto falling = f.t("gorilla_small_falling", "bomb");
  {
    Bullet& r = *falling->bullet;
    r.flight_time = 0.9;
    // The effect slot holds an enemy template, so what the bomb creates on impact is a living ape.
    // The water effect is left as the base bomb has it, which is why a landing in water gives a
    // splash and no ape.
    r.hit_fx = "enemy_gorilla_small";
    r.hit_decal.reset();
    r.hide_radius.reset();
    r.rotation_speed.reset();
    r.pop.reset();
    r.pop_chance.reset();
    r.pop_conds.reset();
  }
  still(falling, "CanibalBoos_Offspring_0030");
  // An ape in the air shouldn't sound like a shell. Launch, hit and water hit are separate lists,
  // so each is emptied to drop whatever the bomb template put there.
  falling->sound_events->insert.clear();
  falling->sound_events->hit.clear();
  falling->sound_events->hit_water.clear();
}

void register_umbra(File& f) {
  auto u = boss(f, "eb_umbra", PerDifficulty::of({7000, 9000, 9999}), 19.2, 25, fts(1000),
                "portraits_sc_0070", 40);
  f.add(u, {"melee", "attacks", "taunts", "umbra_boss"});
  walking(f, u, "eb_umbra", 1);
  {
    Sprite& eyes = f.add_sprite(u);
    eyes.prefix = "eb_umbra";
    eyes.name = "eyes";
    // The eyes are sprite 2, over the body's sprite 1, with the same prefix but their own
    // animation and group. They start hidden; the ray attacks below use the same animation name,
    // "eyes".
    eyes.group = "eyes";
    eyes.hidden = true;
  }
  u->health_bar->hidden = true;
  u->unit->blood_color = BLOOD_GRAY;
  u->melee->attacks.clear();  // never fights in melee
  // It stands on its home node, the end node of its path, and never walks: not an escape.
  u->enemy->remove_at_goal_line = false;
  {
    UmbraBoss& b = *u->get<UmbraBoss>();
    // Three sets of bans for three states. At home, ranged attacks, modifiers and blocking are
    // ruled out; the battlefield set lifts those three and adds blood and poison instead; in
    // pieces everything is banned.
    b.bans_at_home = F_RANGED | F_SKELETON | F_MOD | F_BLOCK | F_LETHAL | F_FREEZE;
    b.bans_in_battlefield = F_SKELETON | F_BLOOD | F_POISON | F_LETHAL | F_FREEZE;
    b.bans_in_pieces = F_ALL;
    // The six cooldown lists all have ten entries, and positions correspond: at the fifth, portals
    // have 0 at home and 3 on the battlefield, while the tower ray has 1 and 0. Keep the lengths
    // equal, since a shorter list would have no value for the later positions.
    b.portal_cooldowns_home = {3, 3, 1, 1, 0, 0, 0, 2, 2, 2};
    b.portal_cooldowns_battlefield = {0, 0, 0, 0, 3, 3, 3, 3, 3, 3};
    b.portal_nodes_left = {{{1, 53}, {2, 53}}, {{1, 85}, {2, 85}}};
    b.portal_nodes_right = {{{3, 26}, {4, 24}}, {{3, 68}, {4, 69}}};
    b.teleport_cooldowns_home = {7, 7, 7, 7, 8, 8, 8, 8, 8, 8};
    b.teleport_cooldowns_battlefield = {6, 6, 6, 6, 8, 8, 8, 8, 8, 8};
    b.nodes_battlefield = {{5, 48}, {2, 69}, {3, 51}};
    b.tower_ray_cooldowns_home = {2, 2, 0, 0, 1, 1, 1, 0, 0, 0};
    b.tower_ray_cooldowns_battlefield = {1, 2, 2, 2, 0, 0, 0, 0, 0, 0};
    // Tower ids are strings and belong to this stage's map, as do the node pairs above. No id is
    // in both groups, so a tower counts as inner or lower but never both; keep it so when the map
    // changes.
    b.inner_towers = {"3", "4", "5", "8", "11", "13"};
    b.lower_towers = {"7", "9", "15", "16"};
    // The two points are opposite corners of a box 40 px wide and 20 px high, centred above the
    // boss. Each coordinate of the minimum must stay at or below its partner in the maximum.
    b.pieces_launch_min = v(-20, 60);
    b.pieces_launch_max = v(20, 80);
    b.pieces_paths = {5, 6, 7, 8, 9};
    b.callback_pieces = {7, 4, 2};
  }
  // Neither portals nor teleport gets a cooldown here. Their waits are in the UmbraBoss lists
  // above, one list for home and one for the battlefield.
  Attack portals = f.attack("spawn_attack");
  portals.animation = "open_portals";
  portals.entity = "umbra_portal";
  Attack teleport = f.attack("custom_attack");
  Attack eyes = f.attack("bullet_attack");
  eyes.animation = "eyes";
  eyes.bullet = "ray_umbra";
  eyes.cooldown = 2.5;
  eyes.max_range = 192;
  eyes.shoot_time = fts(17);
  eyes.vis_bans = F_FLYING | F_ENEMY;
  eyes.sound = "FarmarchFinalBossRay";
  // Two starting points, 12 px either side of the middle at a height of 95, one for each eye.
  eyes.bullet_start_offset = std::vector<Point>{v(-12, 95), v(12, 95)};
  // A full copy, so the tower ray keeps the 2.5 s cooldown, the 192 px range, the shoot time, the
  // bans and both starting points. Only bullet and sound differ. Anything added to eyes after this
  // line would not reach the copy.
  Attack tower_ray = eyes;
  tower_ray.bullet = "ray_umbra_tower";
  tower_ray.sound = "FarmarchFinalBossRayTower";
  // Each flying piece carries one piece (umbra_boss.piece_entity) to the ground.
  Attack pieces = f.attack("spawn_attack");
  pieces.entity = "enemy_umbra_piece_flying";
  pieces.cooldown = 30;
  u->attacks->list = {portals, teleport, eyes, tower_ray, pieces};
  {
    Taunts& t = *u->taunts;
    // Equal bounds make the delay a constant 4 s; set them apart to have it vary.
    t.delay_min = 4;
    t.delay_max = 4;
    t.duration = 4;
    // The box is registered later, in register_umbra_effects. Templates refer to each other by
    // name, so it needn't exist yet, but the two strings must agree.
    t.decal_name = "decal_umbra_shoutbox";
    TauntSet left;
    // The number is padded to four digits: index 3 gives FINAL_BOSS_TAUNT_0003 and index 25 gives
    // FINAL_BOSS_TAUNT_0025. Each index in use needs a text under that key.
    left.format = "FINAL_BOSS_TAUNT_%04d";
    left.start_idx = 3;
    left.end_idx = 25;
    left.pos = v(331, 677);
    TauntSet right = left;
    right.pos = v(696, 677);
    TauntSet intro = left;
    intro.idxs = std::vector<int>{1, 2, 3};
    t.sets = {{"left", left}, {"right", right}, {"intro", intro}};
  }
}

// The saurian king of the last underground stage: he walks his path, hammers the ground in
// series of eight strikes (each shaking the screen and hurting soldiers up to 500 px away) and
// eats the soldiers in front of him with his tongue.
void register_saurian_king(File& f) {
  auto k = boss(f, "eb_saurian_king", PerDifficulty(11000), 53.76, 25, fts(200),
                "portraits_sc_0096", 60);
  f.add(k, {"melee", "timed_attacks", "saurian_king_hammer"});
  {
    Sprite& s = walking(f, k, "eb_saurian_king", 1);
    s.angles_stickiness = GroupDegrees{{"walk", 10}};
    s.anchor.y = 1.0 / 6;
  }
  k->health->armor = 0.5;
  k->health_bar->offset = v(0, 103);
  // The rectangle starts 35 px left of his feet and is 70 wide, so it is centred on him and
  // reaches 80 px up. The hit and modifier points at 45 fall near the middle of that height.
  k->ui->click_rect = r(-35, 0, 70, 80);
  k->unit->blood_color = BLOOD_VIOLET;
  k->unit->can_explode = false;
  k->unit->hit_offset = v(0, 45);
  k->unit->mod_offset = v(0, 45);
  k->vis->bans = F_SKELETON;
  k->sound_events->insert = {"MusicBossFight"};
  k->sound_events->death = {"SaurianKingBossDeath"};

  // The tongue: whoever stands in his melee slot, eaten (a hero bitten) 6 frames in.
  Attack tongue = f.attack("area_attack");
  tongue.animation = "attack";
  tongue.cooldown = 2;
  tongue.damage_radius = 25;
  tongue.hit_time = fts(6);
  // Taken from the slot that boss() set, (25, 0), so this must run after it. With a radius of 25
  // the tongue covers 0 to 50 px along his facing line.
  tongue.hit_offset = k->enemy->melee_slot;
  // The tongue sets no damage and no bans of its own. Both are in the modifier: 100 to 150 true
  // damage, with enemies and flyers refused, which keeps his own side off the menu.
  tongue.mod = "mod_saurian_king_tongue";
  tongue.sound = "SaurianKingBossTongue";
  k->melee->attacks = {tongue};

  Attack hammer = f.attack("custom_attack");
  hammer.animations = std::vector<std::string>{"hammer_start", "hammer_loop"};
  hammer.cooldown = 5;
  hammer.hit_times = std::vector<double>{fts(11), fts(18)};
  hammer.damage_radius = 500;
  hammer.damage_type = DAMAGE_TRUE;
  hammer.vis_flags = F_RANGED;
  // Zero bars nobody, flyers included. What can still exempt a target is its own ban on F_RANGED,
  // the flag this attack carries.
  hammer.vis_bans = 0;
  hammer.sound = "SaurianKingBossHammer";
  k->timed_attacks->list = {hammer};
  {
    SaurianKingHammer& h = *k->get<SaurianKingHammer>();
    // One entry per strike, in step with min_damages: the first strike draws between 5 and 10, the
    // eighth between 100 and 200. By the tables a full series adds up to between 294 and 600. Keep
    // both lists the same length and each minimum below its maximum.
    h.max_damages = {10, 15, 25, 40, 65, 100, 145, 200};
    h.min_damages = {5, 7, 12, 20, 30, 50, 70, 100};
    h.max_damage_radius = 50;
    h.fx_offsets = {v(48, -11), v(62, 1)};
  }

  auto crack = f.t("decal_saurian_king_hammer", "fx");
  templates::animation(crack, "decal_saurian_king_hammer").z = Z_DECALS;

  auto bite = f.t("mod_saurian_king_tongue", "modifier", {"damage_mod"});
  bite->get<DamageMod>()->damage_min = 100;
  bite->get<DamageMod>()->damage_max = 150;
  bite->get<DamageMod>()->damage_type = DAMAGE_TRUE;
  bite->modifier->vis_flags = F_MOD;
  bite->modifier->vis_bans = F_ENEMY | F_FLYING;
  bite->main_script->insert = ScriptInsertFn::named("scripts.mod_saurian_king_tongue.insert");
}

}  // namespace

// Defined outside the unnamed namespace because the shared header declares it; inside, other files
// couldn't link to it. The unnamed namespace opens again below.
EntityPtr shoutbox(File& f, const char* name, const char* board_image, Point text_offset,
                   Point text_size) {
  auto box = f.t(name, "decal_tween", {"texts", "timed"});
  box->timed->runs = 0;
  // The pulse mustn't decide when the box goes away; that is left to the timed component.
  box->tween->remove = false;
  Sprite& board = still(box, board_image);
  board.z = Z_BULLETS;
  Sprite& words = f.add_sprite(box);
  words.animated = false;
  words.name = "";
  words.z = Z_BULLETS;
  words.offset = text_offset;
  Text& text = box->texts->list.front();
  text.size = text_size;
  text.font_name = "body_bold";
  text.fit_height = true;
  // Has to match the position of the words sprite, which is second because the board is the first.
  // An extra sprite added between them would send the text to the wrong one.
  text.sprite_id = 2;
  // Drops whatever properties the "decal_tween" template brings, so that the pulse is the only
  // thing animating the box.
  box->tween->props.clear();
  TweenProp& pulse = f.add_prop(box);
  pulse.name = "scale";
  pulse.loop = true;
  pulse.sprite_id = SpriteIds{1, 2};
  // One beat lasts 0.8 s, from 1.01 down to 0.99 and back. The first and last keys are equal so
  // the loop restarts without a visible jump.
  pulse.keys = {key(0, vv(1.01)), key(0.4, vv(0.99)), key(0.8, vv(1.01))};
  return box;
}

namespace {

// The final stage's villain in its force field, its ray and speech boxes, and the crystals at
// the final boss's home that burst when it rises.
void register_umbra_guy(File& f) {
  auto guy = f.t("umbra_guy", "decal_scripted", {"attacks", "umbra_guy_taunt", "set_piece"});
  guy->main_script->update = ScriptUpdateFn::named("scripts.umbra_guy.update");
  {
    Sprite& s = sprite(guy);
    s.prefix = "umbra_guy";
    s.name = "taunt";
  }
  Attack ray = f.attack("bullet_attack");
  ray.bullet = "ray_umbra_guy";
  ray.cooldown = 40;
  ray.vis_bans = F_FLYING | F_ENEMY;
  ray.shoot_time = fts(19);
  ray.max_range = 300.16;
  ray.bullet_start_offset = std::vector<Point>{v(-17, 41)};
  guy->attacks->list = {ray};
  {
    UmbraGuyTaunt& t = *guy->get<UmbraGuyTaunt>();
    // The three index ranges don't overlap and together cover 3 to 34 without a gap: 3 to 25, 26
    // to 29 and 30 to 34. Adding a line to one means moving its neighbours.
    t.normal_idx = {3, 25};
    t.attack_idx = {30, 34};
    t.lost_life_idx = {26, 29};
    t.normal_pos = v(579, 655);
    t.death_pos = v(656, 610);
  }

  auto beam = f.t("ray_umbra_guy", "bullet", {"bullet_options"});
  beam->main_script->update = ScriptUpdateFn::named("scripts.ray_enemy.update");
  {
    Sprite& s = sprite(beam);
    s.prefix.reset();
    s.name = "ray_umbra_guy";
    s.loop = false;
    // Anchored at the middle of its left edge, so the beam extends from the point it is fired
    // from. image_width below describes this picture, 238 px, and must follow the art if that
    // changes.
    s.anchor = v(0, 0.5);
  }
  beam->bullet->damage_type = DAMAGE_TRUE;
  beam->bullet->damage_min = 200;
  beam->bullet->damage_max = 400;
  beam->bullet->damage_radius = 60.16;
  beam->bullet->damage_bans = F_ENEMY | F_FLYING;
  beam->bullet->max_track_distance = 50;
  beam->bullet->hit_fx = "fx_ray_umbra_guy_explosion";
  beam->get<BulletOptions>()->image_width = 238;
  beam->get<BulletOptions>()->hit_time = fts(7);
  beam->sound_events->insert = {"TeslaAttack"};
  templates::animation(f.t("fx_ray_umbra_guy_explosion", "fx"), "ray_umbra_guy_explosion");

  auto words = shoutbox(f, "decal_umbra_guy_shoutbox", "finalBoss_GuyTauntBox", v(7, 15),
                        v(168, 60));
  {
    // shoutbox() leaves font size, colour and line spacing open, so each caller sets them on the
    // first text entry after the box is made.
    Text& t = words->texts->list.front();
    t.font_size = 20;
    t.color = {255, 145, 114};
    t.line_heights = std::vector<double>{0.8, 0.8};
  }

  auto field = f.t("umbra_guy_force_field", "decal_tween");
  still(field, "finalBoss_guy_forceShield_0013");
  field->tween->remove = false;
  field->tween->props.clear();
  {
    TweenProp& pulse = f.add_prop(field);
    pulse.name = "scale";
    pulse.loop = true;
    pulse.keys = {key(0, vv(1)), key(0.25, vv(0.92)), key(0.5, vv(1))};
  }

  auto crystals = f.t("umbra_crystals", "decal_scripted", {"set_piece"});
  crystals->main_script->update = ScriptUpdateFn::named("scripts.decal_umbra_crystals.update");
  {
    Sprite& s = sprite(crystals);
    s.prefix = "umbra_crystals";
    s.name = "idle";
    s.loop = false;
    s.z = Z_OBJECTS - 1;
    for (int i = 1; i <= 3; ++i) {
      // Sprite 1 is the crystal itself, so crack i goes to sprite i + 1: umbra_crystals_crack1 is
      // sprite 2 and umbra_crystals_crack3 is sprite 4. All three start hidden.
      Sprite& crack = templates::nth(f, crystals, i + 1);
      crack.prefix.reset();
      crack.name = "umbra_crystals_crack" + std::to_string(i);
      crack.hidden = true;
      crack.loop = false;
    }
  }
  still(f.t("umbra_crystals_broken", "decal"), "finalBoss_spawn_0108");
  auto shard = f.t("umbra_crystals_piece", "decal_tween");
  templates::animation(shard, "umbra_crystals_piece").loop = false;
  sprite(shard).z = Z_OBJECTS;
  // Fully visible for 21 frames, then gone over one second; the + 1 is a second, not a frame. The
  // middle key is what holds the shard opaque, since without it the fade would begin at once.
  prop(shard).keys = {key(0, 255), key(fts(21), 255), key(fts(21) + 1, 0)};
}

// The final boss's minions, which its portals release, and its eye rays: at soldiers, and at
// towers, whose modifier blocks the tower it strikes and then destroys it.
void register_umbra_minions_and_rays(File& f) {
  auto minion = walker(f, {"enemy_umbra_minion", PerDifficulty(450), 0.8, 5, "enemy_umbra_minion",
                           "portraits_sc_0069", 41, MEDIUM});
  medium(minion);
  minion->unit->blood_color = BLOOD_GRAY;
  minion->unit->can_explode = false;
  minion->unit->show_blood_pool = false;
  minion->unit->hide_after_death = true;
  minion->vis->bans = F_SKELETON;
  minion->sound_events->death = {"DeathPuff"};
  blow(f, minion, 120, 170, 2, fts(12));

  auto ray = f.t("ray_umbra", "bullet", {"bullet_options"});
  ray->main_script->update = ScriptUpdateFn::named("scripts.ray_enemy.update");
  {
    Sprite& s = sprite(ray);
    s.prefix.reset();
    s.name = "ray_umbra";
    s.loop = false;
    s.anchor = v(0, 0.5);
  }
  ray->bullet->damage_type = DAMAGE_TRUE;
  ray->bullet->damage_min = 100;
  ray->bullet->damage_max = 150;
  ray->bullet->damage_radius = 64;
  ray->bullet->damage_bans = F_ENEMY | F_FLYING;
  ray->bullet->max_track_distance = 50;
  ray->bullet->hit_fx = "fx_ray_umbra_explosion";
  ray->get<BulletOptions>()->image_width = 190;
  ray->get<BulletOptions>()->hit_time = fts(7);
  templates::animation(f.t("fx_ray_umbra_explosion", "fx"), "ray_umbra_explosion");
  templates::animation(f.t("fx_ray_umbra_explosion_smoke", "fx"), "ray_umbra_explosion_smoke");

  // Built on "ray_umbra", so that template must be registered first, and later changes to it above
  // carry over. The damage range of 100 to 150 is inherited too, but type none and radius 0 leave
  // the whole effect to the modifier.
  auto tower_ray = f.t("ray_umbra_tower", "ray_umbra");
  tower_ray->bullet->damage_radius = 0;
  tower_ray->bullet->damage_type = DAMAGE_NONE;
  tower_ray->bullet->hit_fx.reset();
  tower_ray->bullet->mod = std::vector<std::string>{"mod_umbra"};

  // A piece of the burst shadow lord, and the piece in flight that lands it; landing it hurts
  // nobody (a bomb's blast would strike the enemies around it).
  auto piece = walker(f, {"enemy_umbra_piece", PerDifficulty(1000), 1, 90, "enemy_umbra_piece",
                          "portraits_sc_0070", std::nullopt, MEDIUM});
  f.add(piece, {"timed", "umbra_piece"});
  // The timer is present but switched off, so a piece doesn't start counting merely by being
  // created.
  piece->timed->disabled = true;
  piece->main_script->update = ScriptUpdateFn::named("scripts.enemy_umbra_piece.update");
  medium(piece);
  piece->unit->blood_color = BLOOD_GRAY;
  piece->unit->can_explode = false;
  piece->unit->show_blood_pool = false;
  piece->unit->hide_after_death = true;
  // A new piece is closed to every flag. bans_walking holds the shorter list meant for when it
  // walks, which leaves ordinary attacks possible.
  piece->vis->bans = F_ALL;
  piece->get<UmbraPiece>()->bans_walking = F_SKELETON | F_BLOOD | F_EAT | F_POISON | F_TWISTER |
                                           F_POLYMORPH | F_TELEPORT;
  piece->sound_events->death = {"DeathPuff"};
  piece->sound_events->more["raise"] = {"FarmarchFinalBossPiecesRespawn"};
  blow(f, piece, 30, 50, 2, fts(12));
  auto flying = f.t("enemy_umbra_piece_flying", "bomb");
  templates::animation(flying, "enemy_umbra_piece_flying").loop = false;
  {
    Bullet& r = *flying->bullet;
    r.flight_time = fts(20);
    r.damage_min = 0;
    r.damage_max = 0;
    r.damage_radius = 0;
    // The piece turns with its flight path, so the bomb's own spin is removed on the next line;
    // the two would otherwise both drive the rotation.
    r.align_with_trajectory = true;
    r.rotation_speed.reset();
    r.hit_fx.reset();
    // Cleared along with hit_fx, so neither ground nor water landings show a bomb's effect. The
    // falling ape differs: it needs hit_fx to arrive at all.
    r.hit_fx_water.reset();
    r.hit_decal.reset();
    r.hide_radius.reset();
    r.pop.reset();
    r.pop_chance.reset();
    r.pop_conds.reset();
  }
  flying->bullet->vis_bans = F_ALL;
  flying->sound_events->insert.clear();
  flying->sound_events->hit.clear();
  flying->sound_events->hit_water.clear();

  auto remove = f.t("mod_umbra", "modifier", {"render"});
  // The tower stays visible for the first 22 frames, while the removal animation plays one layer
  // above it. The genie's sand, by contrast, uses hide_tower.
  remove->modifier->hide_time = fts(22);
  remove->main_script->update = ScriptUpdateFn::named("scripts.mod_tower_remove.update");
  templates::animation(remove, "umbra_tower_remove").z = Z_OBJECTS + 1;
}

// The final boss's portals and their minions' arrival, its taunt box, the blast of each burst
// and the white flash of its final death, which stays on screen.
void register_umbra_effects(File& f) {
  auto portal = f.t("umbra_portal", "decal_scripted", {"render", "spawner", "umbra_portal"});
  portal->main_script->update = ScriptUpdateFn::named("scripts.umbra_portal.update");
  {
    Sprite& s = sprite(portal);
    s.prefix = "umbra_portal";
    s.name = "start";
    s.z = Z_DECALS;
    Spawner& sp = *portal->spawner;
    // The template fixes the kind of minion and the pace, one cycle per 6 frames, but not how
    // many: the count here is only a starting value of 0.
    sp.count = 0;
    sp.cycle_time = fts(6);
    sp.entity = "enemy_umbra_minion";
    sp.animation_start = "start";
    sp.animation_loop = "loop";
    sp.animation_end = "end";
    UmbraPortal& u = *portal->get<UmbraPortal>();
    u.ni_var = 3;
    u.spawn_fx = "fx_umbra_minion_spawn";
  }
  templates::animation(f.t("fx_umbra_minion_spawn", "fx"), "umbra_minion_spawn");

  auto box = shoutbox(f, "decal_umbra_shoutbox", "finalBoss_tauntBox", v(20, 2), v(176, 70));
  {
    Text& t = box->texts->list.front();
    // Listed from largest to smallest, with font_size starting at the smallest, 18.
    t.font_sizes = std::vector<double>{24, 23, 18};
    t.font_size = 18;
    t.color = {94, 217, 229};
    t.line_height = 0.8;
  }

  auto blast = f.t("fx_umbra_death_blast", "fx");
  {
    Sprite& s = sprite(blast);
    s.prefix = "umbra_death_blast";
    s.name = "short";
  }

  auto circle = f.t("fx_umbra_white_circle", "decal_tween");
  {
    Sprite& s = still(circle, "white_explosion");
    s.z = Z_GUI - 2;
    circle->tween->remove = false;
    circle->tween->props.clear();
    TweenProp& grow = f.add_prop(circle);
    grow.name = "scale";
    // Grows from 0.3 to 20 in 0.6 s and isn't looped, so the circle keeps its last size. It is
    // drawn two layers below the GUI, which stays visible over it.
    grow.keys = {key(0, vv(0.3)), key(0.6, vv(20))};
  }
}

}  // namespace

void register_bosses(File& f) {
  // Runs first because the templates ask for boss components by name and fill them in immediately.
  // The calls after it refer to each other's templates only by name, so the shadow lord can
  // mention portals and rays registered later.
  register_boss_components(f.E);
  register_efreeti(f);
  register_gorilla(f);
  register_umbra(f);
  register_saurian_king(f);
  register_umbra_guy(f);
  register_umbra_minions_and_rays(f);
  register_umbra_effects(f);
}

}  // namespace vh2_templates
