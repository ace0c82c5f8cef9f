// The living scenery of every region: the decorations that play now and then, answer taps or
// follow tweens (run by the family's scene-prop scripts), the small props with scripts of
// their own (vh2/scenery/scripts_scenery.cpp), the volcano's captive carrier and lava bomb, and the
// six flying bats whose flight paths are authored data (vh2/data/bat_flights.tbl).
#include <string>
#include <vector>

#include "all/components/background_sounds.h"
#include "all/i18n.h"
#include "all/templates_parts.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zcore/math.h"
#include "vh2/scenery/scripts_scenery.h"
#include "vh2/templates.h"

namespace vh2_templates {

namespace {

using templates::animation;
using templates::File;
using templates::key;
using templates::prop;
using templates::sprite;
using templates::still;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("templates");
  return l;
}

// Seconds a bat takes from one point of its flight path to the next (about 200 px/s).
constexpr double kBatStep = 0.035;

DelayedPlay& delays(const EntityPtr& e, double min_delay, double max_delay) {
  e->delayed_play->min_delay = min_delay;
  e->delayed_play->max_delay = max_delay;
  return *e->delayed_play;
}

// A decoration hidden between its plays: it has no idle animation.
DelayedPlay& hidden_between(const EntityPtr& e, double min_delay, double max_delay) {
  DelayedPlay& d = delays(e, min_delay, max_delay);
  d.idle_animation.reset();
  return d;
}

// Sprite 1 plays the animations of `prefix`, starting with `name`.
Sprite& prefixed(const EntityPtr& e, std::string prefix, std::string name = "idle") {
  Sprite& s = sprite(e);
  s.prefix = std::move(prefix);
  s.name = std::move(name);
  return s;
}

// The set components of this file, with their defaults registered in the registry on the
// first load (later loads register them with the family's).
void components(EntityDb& E) {
  vh2_scenery::register_components();
  for (const char* name : {"scenery", "banana_throw", "carnivorous_plant"}) {
    if (!E.components.count(name)) E.register_c(name);
  }
}

// ---- desert ---------------------------------------------------------------------------------

void stage01_scene(File& f) {
  auto boss = f.t("decal_stage01_boss", "decal");
  animation(boss, "decal_stage01_boss").anchor.y = 0;
  sprite(boss).z = Z_OBJECTS;
  sprite(boss).sort_y_offset = -20;
  Sprite& shadow = f.add_sprite(boss);
  shadow.animated = false;
  shadow.name = "Stage1_BossShadow";
  shadow.anchor.y = 0;
  shadow.z = Z_DECALS;

  // Sprite 2 shows the line the stage sets, drawn into an image when the bubble is inserted.
  auto shout = f.t("decal_stage01_shoutbox", "decal", {"texts"});
  // Pops up once and holds.
  animation(shout, "decal_stage01_shoutbox").z = Z_BULLETS;
  sprite(shout).loop = false;
  Sprite& board = f.add_sprite(shout);
  board.animated = false;
  board.name = "";
  board.z = Z_BULLETS;
  board.offset = i18n::sw(v(6, 12), {{"ja", v(6, 9)}});
  Text& line = shout->texts->list.front();
  line.size = v(160, 48);
  line.font_name = "body_bold";
  line.font_size = 18;
  line.color = {255, 142, 117};
  line.line_height = i18n::sw(0.9, {{"ja", 1.0}});
  line.sprite_id = 2;
  line.fit_height = true;

  auto block = f.t("decal_stage01_tower_block", "decal");
  prefixed(block, "decal_stage01_tower_block", "start").offset.y = 40;
  sprite(block).z = Z_OBJECTS;
  sprite(block).draw_order = 100;
}

void desert_animals(File& f) {
  auto snake = f.t("decal_snake", "decal_delayed_play");
  prefixed(snake, "decal_snake", "play");
  hidden_between(snake, 15, 30);

  auto chicken = f.t("decal_chicken", "decal_delayed_play");
  prefixed(chicken, "decal_chicken");
  delays(chicken, 2, 6).flip_chance = 0.3;

  auto gate = f.t("decal_stargate", "decal_delayed_click_play");
  prefixed(gate, "decal_stargate");
  f.add_sprite(gate);
  still(gate, "Stage1.5_StargateOver", 2);
  gate->delayed_play->play_animation = "";
  gate->delayed_play->clicked_sound = "SpecialStargate";
  gate->delayed_play->required_clicks = 1;
  gate->ui->click_rect = r(-40, -45, 80, 90);

  auto frog = f.t("decal_frog", "decal_scripted", {"ui"});
  prefixed(frog, "decal_frog").loop = false;
  frog->ui->click_rect = r(0, -10, 80, 35);
  frog->main_script->update = ScriptUpdateFn::named("scripts.decal_frog.update");

  auto bantha = f.t("decal_bantha", "decal_scripted", {"ui"});
  prefixed(bantha, "decal_bantha").loop = false;
  bantha->ui->click_rect = r(-30, -20, 60, 40);
  bantha->main_script->update = ScriptUpdateFn::named("scripts.decal_bantha.update");

  auto vulture = f.t("decal_vulture", "decal_delayed_click_play");
  prefixed(vulture, "decal_vulture");
  DelayedPlay& v = delays(vulture, 4, 10);
  v.play_animation = "scratch";
  v.clicked_animation = "jump";
  v.required_clicks = 2;
  vulture->ui->click_rect = r(-20, -50, 40, 50);

  // Grazes and bursts when tapped too often.
  auto camel = f.t("decal_camel", "decal_scripted", {"ui", "tween"});
  prefixed(camel, "decal_camel").loop = false;
  sprite(camel).anchor.y = 0.1;
  camel->ui->click_rect = r(-25, -5, 50, 40);
  camel->tween->disabled = true;
  camel->tween->remove = false;
  prop(camel).name = "scale";
  prop(camel).keys = {key(0, vv(1)), key(0.12, vv(1.2)), key(0.16, vv(1))};
  camel->main_script->update = ScriptUpdateFn::named("scripts.decal_camel.update");
}

void stage05(File& f) {
  auto door = f.t("decal_ship_door", "decal");
  prefixed(door, "decal_ship_door", "closed").loop = false;
  sprite(door).z = Z_BACKGROUND_COVERS;

  auto tucan = f.t("decal_tucan", "decal_delayed_click_play");
  prefixed(tucan, "decal_tucan");
  DelayedPlay& t = delays(tucan, 10, 60);
  t.play_animation = "jump";
  t.clicked_animation = "jump";
  t.required_clicks = 2;
  tucan->ui->click_rect = r(-20, -50, 40, 50);

  // The stage picks the parrot (1, 2 or 3) and its delays.
  auto parrot = f.t("decal_flying_parrot", "decal_delayed_play");
  prefixed(parrot, "decal_parrot_1", "play");
  hidden_between(parrot, 10, 30);

  // Sways until the stage fells it: then it plays "cut" and the timed removal takes it.
  auto palm = f.t("decal_palm_tree", "decal_timed");
  prefixed(palm, "decal_palm_tree").loop = true;
  sprite(palm).z = Z_OBJECTS;
  sprite(palm).sort_y_offset = -40;
  palm->timed->disabled = true;

  // The stage names the picture and its layer, and starts the fade.
  auto land = f.t("decal_palm_land", "decal_tween");
  *land->pos = v(REF_W / 2, REF_H / 2);
  still(land, "").z = Z_BACKGROUND_COVERS;
  land->tween->disabled = true;
  prop(land).keys = {key(0, 255), key(0.4, 0)};

  auto lumberjack = f.t("decal_lumberjack", "decal");
  prefixed(lumberjack, "lumberjack").anchor.y = 0.19;
  sprite(lumberjack).flip_x = true;
  sprite(lumberjack).z = Z_OBJECTS;
}

// ---- jungle ---------------------------------------------------------------------------------

// A decoration that crosses the screen: hidden, then every few seconds a looping play of
// `duration` while its offset follows the tween keys the stage gives, timed from the play.
EntityPtr crossing(File& f, const std::string& name, const std::string& base,
                   const std::string& prefix, double min_delay, double max_delay, double duration) {
  auto e = f.t(name, base, {"tween"});
  prefixed(e, prefix, "play");
  hidden_between(e, min_delay, max_delay).play_duration = duration;
  e->tween->remove = false;
  prop(e).name = "offset";
  return e;
}

void jungle(File& f) {
  crossing(f, "decal_monkey_run", "decal_delayed_play", "decal_monkey_run", 15, 60, 3);
  crossing(f, "decal_bird_blue", "decal_delayed_play", "decal_bird_blue", 15, 60, 5.3);
  prefixed(f.t("decal_bird_multicolor", "decal_bird_blue"), "decal_bird_multicolor", "play");

  // Gone once tapped: the stage gives each of its three hunters one bit of the achievement.
  auto predator = f.t("decal_predator", "decal_click_play", {"tween"});
  prefixed(predator, "decal_predator").alpha = 120;
  predator->tween->remove = false;
  predator->tween->disabled = true;
  prop(predator).keys = {key(0, 140), key(0.1, 255), key(7, 255), key(7.1, 0)};
  predator->click_play->play_once = true;
  predator->ui->click_rect = r(-30, -22, 60, 50);

  prefixed(f.t("decal_lumberjack_shaman", "decal"), "lumberjack_shaman").anchor.y = 0.18;

  auto wave = f.t("decal_water_wave", "decal_delayed_play");
  prefixed(wave, "decal_water_wave", "play").hidden = true;
  sprite(wave).z = Z_DECALS;
  hidden_between(wave, 1, 3);

  auto croc = f.t("decal_crocodile", "decal_delayed_sequence");
  prefixed(croc, "decal_crocodile", "show").hidden = true;
  sprite(croc).z = Z_DECALS + 1;
  croc->delayed_sequence->animations = {"show", "idle", "hide"};
  croc->delayed_sequence->min_delay = 3;
  croc->delayed_sequence->max_delay = 5;

  auto piranha = f.t("decal_piranha", "decal_delayed_play");
  prefixed(piranha, "decal_piranha", "jump").hidden = true;
  sprite(piranha).z = Z_DECALS + 1;
  DelayedPlay& p = hidden_between(piranha, 5, 10);
  p.flip_chance = 0.5;
  p.play_animation = "jump";
}

void jungle_props(File& f) {
  auto monkey = f.t("decal_monkey_banana", "decal_scripted", {"banana_throw"});
  prefixed(monkey, "decal_monkey_banana", "shoot").loop = false;
  sprite(monkey).hidden = true;
  {
    BananaThrow& t = *monkey->get<BananaThrow>();
    t.bullet = "bullet_banana";
    t.cooldown_min = fts(100);
    t.cooldown_max = fts(300);
    t.max_range = 210;
    t.shoot_time = fts(32);
    t.bullet_start_offset = v(0, 16);
  }
  monkey->main_script->update = ScriptUpdateFn::named("scripts.decal_monkey_banana.update");

  // A bomb that hurts nobody and leaves a peel (a splash on water).
  auto banana = f.t("bullet_banana", "bomb");
  still(banana, "Stage6_MonkeyBanana_0001");
  banana->sound_events->insert = {"AxeSound"};
  {
    Bullet& b = *banana->bullet;
    b.damage_min = 0;
    b.damage_max = 0;
    b.damage_radius = 0;
    b.hit_fx.reset();
    b.pop.reset();
    b.hit_decal = "decal_banana_peel";
  }

  auto peel = f.t("decal_banana_peel", "decal_timed");
  still(peel, "Stage6_MonkeyBanana_0002").z = Z_DECALS;
  peel->timed->duration = 2.1;

  // The front pillars draw over the units crossing.
  auto bridge = f.t("decal_bouncing_bridge", "decal_scripted", {"scenery"});
  prefixed(bridge, "decal_bouncing_bridge").z = Z_DECALS - 1;
  Sprite& pillars = f.add_sprite(bridge);
  pillars.animated = false;
  pillars.name = "Stage6_Bridge_Front_Pillars";
  pillars.z = Z_OBJECTS;
  pillars.sort_y = 495;
  bridge->get<Scenery>()->bridge_width = 160;
  bridge->main_script->update = ScriptUpdateFn::named("scripts.decal_bouncing_bridge.update");

  // The stage sets its start node.
  auto bottle =
      f.t("decal_water_bottle", "decal_scripted", {"nav_path", "motion", "ui", "scenery"});
  prefixed(bottle, "decal_water_bottle").z = Z_DECALS - 2;
  bottle->motion->max_speed = 1.6 * FPS;
  bottle->get<Scenery>()->delay = 3;
  bottle->ui->click_rect = r(-15, -15, 30, 30);
  bottle->main_script->update = ScriptUpdateFn::named("scripts.decal_water_bottle.update");

  auto plant = f.t("carnivorous_plant", "decal_scripted", {"carnivorous_plant"});
  prefixed(plant, "carnivorous_plant", "inactive").anchor.y = 0.41;
  {
    Attack a = f.attack("area_attack");
    a.cooldown = 40;
    a.damage_radius = 55;
    a.hit_time = fts(10);
    a.vis_flags = F_EAT;
    a.vis_bans = F_FLYING;
    a.damage_type = DAMAGE_EAT;
    plant->get<CarnivorousPlant>()->area_attack = a;
  }
  plant->main_script->update = ScriptUpdateFn::named("scripts.carnivorous_plant.update");
}

// ---- volcano --------------------------------------------------------------------------------

void volcano(File& f) {
  auto bubble = f.t("decal_volcano_bubble", "decal_delayed_play");
  prefixed(bubble, "volcano_lava", "bubble");
  hidden_between(bubble, 5, 5).play_animation = "bubble";

  // Puffs only while the stage lets the volcano erupt.
  auto smoke = f.t("decal_volcano_smoke", "decal_delayed_play");
  prefixed(smoke, "volcano_lava", "smoke");
  DelayedPlay& s = hidden_between(smoke, 3, 3);
  s.play_animation = "smoke";
  s.disabled = true;

  auto carrier = f.t("enemy_cannibal_volcano", "enemy", {"melee", "tween"});
  carrier->info->portrait = "portraits_sc_0044";
  carrier->enemy->gold = 0;
  carrier->enemy->lives_cost = 0;
  carrier->enemy->melee_slot = v(24, 0);
  carrier->health->hp_max = 400;
  carrier->health->armor = 0;
  carrier->health->magic_armor = 0;
  carrier->health_bar->offset = v(0, 55);
  carrier->health_bar->type = HEALTH_BAR_SIZE_MEDIUM;
  carrier->main_script->update = ScriptUpdateFn::named("scripts.enemy_cannibal_volcano.update");
  // Leaving the battle once the throw began still counts as the captive thrown.
  carrier->main_script->remove = ScriptInsertFn::named("scripts.enemy_cannibal_volcano.remove");
  {
    Attack& a = templates::melee_attack(carrier);
    a.cooldown = 1;
    a.damage_min = 3;
    a.damage_max = 6;
    a.hit_time = fts(12);
  }
  carrier->motion->max_speed = 1.28 * FPS;
  sprite(carrier).prefix = "enemy_cannibal_volcano";
  sprite(carrier).anchor.y = 0.15;
  carrier->sound_events->more["scream"] = {"SpecialVolcanoVirginScream"};
  carrier->sound_events->more["throw"] = {"SpecialVolcanoThrowSplash"};
  // Grows in as it appears, once.
  prop(carrier).name = "scale";
  prop(carrier).keys = {key(0, vv(0.65)), key(0.2, vv(1))};
  carrier->tween->run_once = true;
  carrier->tween->remove = false;
  carrier->unit->can_explode = false;
  carrier->unit->hit_offset = v(0, 18);
  carrier->unit->marker_offset = v(0, 1);
  carrier->unit->mod_offset = v(0, 21);
  carrier->vis->flags = F_ENEMY | F_BOSS | F_MINIBOSS;
  carrier->vis->bans = F_SKELETON | F_ZOMBIE;

  // Left where the carrier dies: she walks off, fading.
  auto captive = f.t("decal_volcano_virgin", "decal_scripted", {"motion"});
  prefixed(captive, "volcano_virgin", "heart").anchor.y = 0.15;
  captive->motion->max_speed = 1 * FPS;
  captive->main_script->update = ScriptUpdateFn::named("scripts.decal_volcano_virgin.update");

  // Thrown by the stage from the crater at soldiers; enemies are spared.
  auto bomb = f.t("bomb_volcano", "bullet");
  templates::bind(*bomb->main_script, "scripts.enemy_bomb", templates::INSERT | templates::UPDATE);
  still(bomb, "Stage9_lavaShot");
  {
    Bullet& b = *bomb->bullet;
    b.damage_min = 100;
    b.damage_max = 160;
    b.damage_radius = 50;
    b.damage_type = DAMAGE_PHYSICAL;
    b.damage_bans = F_ENEMY;
    b.damage_flags = F_AREA;
    b.g = -0.8 / (fts(1) * fts(1));
    b.flight_time_base = fts(35);
    b.flight_time_factor = fts(1.0 / 15);
    b.rotation_speed = 20 * FPS * km::pi / 180;
    b.particles_name = "ps_bomb_volcano";
    b.pop = std::vector<std::string>{"pop_kboom"};
    b.hit_fx = "fx_fireball_explosion";
    b.hit_decal = "decal_bomb_crater";
  }
  bomb->sound_events->insert = {"SpecialVolcanoLavaShoot"};
  bomb->sound_events->hit = {"SpecialVolcanoLavaShootHit"};
  bomb->sound_events->remove = {"BombExplosionSound"};
}

// ---- temple ---------------------------------------------------------------------------------

void temple(File& f) {
  auto corps1 = f.t("decal_monkey_corps_1", "decal_tween");
  animation(corps1, "decal_monkey_corps_1");
  corps1->tween->remove = false;
  prop(corps1).name = "flip_x";
  prop(corps1).loop = true;
  prop(corps1).keys = {key(0, false), key(3, true), key(6, false)};

  animation(f.t("decal_monkey_corps_2", "decal"), "decal_monkey_corps_2");

  auto corps3 = f.t("decal_monkey_corps_3", "decal_delayed_sequence");
  prefixed(corps3, "decal_monkey_corps_3").loop = false;
  corps3->delayed_sequence->animations = {"jump", "jump", "jump", "idle"};
  corps3->delayed_sequence->min_delay = 0;
  corps3->delayed_sequence->max_delay = 1;

  // The stage enables the buttons and adds up what they are worth.
  auto button = f.t("indiana_puzzle_button_a", "decal", {"ui", "scenery"});
  prefixed(button, "indiana_puzzle_button_a").z = Z_DECALS + 6;
  button->ui->can_click = false;
  button->ui->click_rect = r(-22, -22, 44, 44);
  button->get<Scenery>()->puzzle_value = 1;
  for (const auto& [name, value] :
       {std::pair{"indiana_puzzle_button_b", 2}, std::pair{"indiana_puzzle_button_c", 3}}) {
    auto b = f.t(name, "indiana_puzzle_button_a");
    sprite(b).prefix = name;
    b->get<Scenery>()->puzzle_value = value;
  }

  auto indiana = f.t("decal_indiana", "decal_tween");
  prefixed(indiana, "decal_indiana").hidden = true;
  sprite(indiana).z = Z_DECALS + 4;
  indiana->tween->disabled = true;
  prop(indiana).keys = {key(0, 255), key(1, 0)};

  auto marks = f.t("decal_indiana_question_marks", "decal_timed");
  animation(marks, "decal_indiana_question_marks").loop = false;
  marks->timed->runs = 5;

  // The stage sets where it rolls to before inserting it.
  auto boulder = f.t("decal_indiana_boulder", "decal_scripted", {"motion"});
  animation(boulder, "decal_indiana_boulder").z = Z_DECALS + 4;
  boulder->motion->max_speed = 3.9 * FPS;
  boulder->main_script->update = ScriptUpdateFn::named("scripts.decal_indiana_boulder.update");
}

// ---- underground and sea --------------------------------------------------------------------

// The authored flight paths, one list of points per path, in the field's reference frame.
std::vector<std::vector<Point>> bat_flights() {
  const std::string file = VH_FULLPATH_BASE + "/" + VH_PATH_GAME + "/data/bat_flights.tbl";
  const zcore::DataEnv env = zcore::DataEnv::with_helpers();
  std::optional<zcore::Value> data = zcore::read_data_file(file, &env);
  std::vector<std::vector<Point>> out;
  if (!data || !data->is_table()) {
    log().error("the bat flight paths %s could not be read", file);
    return out;
  }
  for (int p = 1; p <= data->length(); ++p) {
    std::vector<Point>& points = out.emplace_back();
    const zcore::Value path = (*data)[p];
    for (int i = 1; i <= path.length(); ++i) {
      points.push_back(v(path[i]["x"].as_number(), path[i]["y"].as_number()));
    }
  }
  return out;
}

void bats(File& f) {
  auto bat = f.t("decal_bat_flying", "decal_delayed_play", {"tween"});
  prefixed(bat, "decal_bat_flying", "play").z = Z_BULLETS;
  hidden_between(bat, 5, 20).play_duration = 2;
  bat->tween->remove = false;
  prop(bat).name = "offset";

  const std::vector<std::vector<Point>> flights = bat_flights();
  for (size_t p = 0; p < flights.size(); ++p) {
    auto e = f.t("decal_bat_flying_" + std::to_string(p + 1), "decal_bat_flying");
    std::vector<TweenKey>& keys = prop(e).keys;
    for (size_t i = 0; i < flights[p].size(); ++i) {
      keys.push_back(key(static_cast<double>(i) * kBatStep, flights[p][i]));
    }
    // One step beyond the last point, so the bat is seen to reach it.
    e->delayed_play->play_duration = static_cast<double>(flights[p].size()) * kBatStep;
  }
}

void underground_and_sea(File& f) {
  // Three pairs of eyes, each hidden for the first half of its own cycle of battle time.
  auto eyes = f.t("decal_cave_eyes", "decal_tween");
  still(eyes, "Cave_0001");
  eyes->tween->remove = false;
  for (int k = 2; k <= 4; ++k) {
    Sprite& pair = f.add_sprite(eyes);
    pair.animated = false;
    pair.name = "Cave_000" + std::to_string(k);
    TweenProp& t = k == 2 ? prop(eyes) : f.add_prop(eyes);
    const double cycle = 20 + 2 * (k - 2);
    t.name = "hidden";
    t.sprite_id = {k};
    t.loop = true;
    t.keys = {key(0, true), key(cycle / 2, false), key(cycle, false)};
  }

  // The tunnel light is the family's (all/templates_decals.cpp).


  for (const auto& [name, sound, lo, hi] :
       {std::tuple{"background_sounds_jungle", "JungleAmbienceSound", 20, 25},
        std::tuple{"background_sounds_underground", "UndergroundAmbienceSound", 15, 20}}) {
    auto s = f.t(name, "background_sounds");
    BackgroundSounds& b = *s->get<BackgroundSounds>();
    b.min_delay = lo;
    b.max_delay = hi;
    b.sounds = std::vector<std::string>{sound};
  }

  auto fish = f.t("decal_jumping_fish", "decal_delayed_play");
  prefixed(fish, "decal_fish", "jump").z = Z_DECALS + 1;
  DelayedPlay& d = hidden_between(fish, 5, 10);
  d.flip_chance = 0.5;
  d.play_animation = "jump";

  sprite(f.t("decal_water_wave_16", "decal_water_wave")).prefix = "decal_water_wave_16";

  bats(f);
}

void last_stage(File& f) {
  auto reptile = f.t("decal_stage22_reptile", "decal_scripted", {"ui", "motion", "scenery"});
  prefixed(reptile, "decal_stage22_reptile").anchor = v(0.6935483870967742, 0.05555555555555555);
  reptile->ui->click_rect = r(-15, -5, 30, 40);
  reptile->get<Scenery>()->climb_distance = 140;
  reptile->motion->max_speed = 2 * FPS;
  reptile->main_script->update = ScriptUpdateFn::named("scripts.decal_stage22_reptile.update");

  // The runes light up on the first tap and settle half lit.
  auto gate = f.t("decal_moria_gate", "decal_scripted", {"tween", "ui"});
  Sprite& rock = still(gate, "moria_0001");
  rock.alpha = 100;
  rock.anchor.y = 0;
  f.add_sprite(gate);
  Sprite& runes = still(gate, "moria_0002", 2);
  runes.alpha = 0;
  runes.anchor.y = 0;
  prop(gate).sprite_id = {2};
  prop(gate).keys = {key(0, 0), key(0.6, 255), key(0.9, 150)};
  gate->tween->disabled = true;
  gate->tween->remove = false;
  gate->ui->click_rect = r(-25, 0, 50, 80);
  gate->main_script->update = ScriptUpdateFn::named("scripts.click_run_tween.update");
}

}  // namespace

void register_scenery(File& f) {
  components(f.E);
  stage01_scene(f);
  desert_animals(f);
  stage05(f);
  jungle(f);
  jungle_props(f);
  volcano(f);
  temple(f);
  underground_and_sea(f);
  last_stage(f);
}

}  // namespace vh2_templates
