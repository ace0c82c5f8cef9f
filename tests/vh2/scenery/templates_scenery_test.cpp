// The scenery templates of every region with the values their content gives, the pictures they
// draw in the generated catalogues and animation table, and the authored bat flights.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/background_sounds.h"
#include "all/entity_db.h"
#include "all/templates.h"
#include "all/templates_parts.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/persistence.h"
#include "tests/vh2/scenery/scenery_test_support.h"
#include "tests/vh2/template_rows_test_support.h"
#include "vh2/scenery/scripts_scenery.h"
#include "vh2/templates.h"

namespace {

using zcore::Value;

// Adds nothing to the shared scenery fixture; it gives these tests a suite name of their own while
// they use the entity database that the fixture sets up.
class SceneryTemplates : public scenery_test::SceneryTest {};

// Pins template fields one by one, so a changed number, layer or script name shows up as the row
// that no longer matches. A new prop needs its own rows here, because the table does not look for
// templates it does not name.
TEST_F(SceneryTemplates, EveryTemplateHoldsItsValues) {
  // A row is a template, the path to one field and the expected value written as an expression.
  // Indices in the paths count from 1, so sprites[1] is the first sprite. Text values carry their
  // own quotes inside the raw string, which sets the string "idle" apart from a constant such as
  // Z_DECALS, and nil stands for a field left unset. Sums stay unreduced to show where they come
  // from: 100/30 is about 3.33 s, and 600 * pi / 180 is 600 degrees in radians, about 10.47.
  template_rows::expect_rows({
      // stage 01's closing scene
      {"decal_stage01_boss", "render.sprites[1].name", R"("decal_stage01_boss")"},
      {"decal_stage01_boss", "render.sprites[1].anchor.y", "0"},
      {"decal_stage01_boss", "render.sprites[1].sort_y_offset", "-20"},
      {"decal_stage01_boss", "render.sprites[2].name", R"("Stage1_BossShadow")"},
      {"decal_stage01_boss", "render.sprites[2].z", "Z_DECALS"},
      {"decal_stage01_shoutbox", "render.sprites[1].z", "Z_BULLETS"},
      {"decal_stage01_shoutbox", "render.sprites[2].offset", "v(6, 12)"},
      {"decal_stage01_shoutbox", "texts.list[1].size", "v(160, 48)"},
      {"decal_stage01_shoutbox", "texts.list[1].font_name", R"("body_bold")"},
      {"decal_stage01_shoutbox", "texts.list[1].font_size", "18"},
      {"decal_stage01_shoutbox", "texts.list[1].color", "{255, 142, 117}"},
      {"decal_stage01_shoutbox", "texts.list[1].line_height", "0.9"},
      {"decal_stage01_shoutbox", "texts.list[1].sprite_id", "2"},
      {"decal_stage01_tower_block", "render.sprites[1].prefix", R"("decal_stage01_tower_block")"},
      {"decal_stage01_tower_block", "render.sprites[1].offset", "v(0, 40)"},
      {"decal_stage01_tower_block", "render.sprites[1].draw_order", "100"},
      // desert animals
      {"decal_snake", "delayed_play.min_delay", "15"},
      {"decal_snake", "delayed_play.max_delay", "30"},
      {"decal_snake", "delayed_play.idle_animation", "nil"},
      {"decal_chicken", "delayed_play.idle_animation", R"("idle")"},
      {"decal_chicken", "delayed_play.max_delay", "6"},
      {"decal_chicken", "delayed_play.flip_chance", "0.3"},
      {"decal_stargate", "render.sprites[2].name", R"("Stage1.5_StargateOver")"},
      {"decal_stargate", "delayed_play.play_animation", R"("")"},
      {"decal_stargate", "delayed_play.clicked_sound", R"("SpecialStargate")"},
      {"decal_stargate", "delayed_play.required_clicks", "1"},
      {"decal_stargate", "ui.click_rect", "r(-40, -45, 80, 90)"},
      {"decal_frog", "ui.click_rect", "r(0, -10, 80, 35)"},
      {"decal_frog", "main_script.update", R"("scripts.decal_frog.update")"},
      {"decal_bantha", "ui.click_rect", "r(-30, -20, 60, 40)"},
      {"decal_bantha", "main_script.update", R"("scripts.decal_bantha.update")"},
      {"decal_vulture", "delayed_play.play_animation", R"("scratch")"},
      {"decal_vulture", "delayed_play.clicked_animation", R"("jump")"},
      {"decal_vulture", "delayed_play.required_clicks", "2"},
      {"decal_vulture", "ui.click_rect", "r(-20, -50, 40, 50)"},
      {"decal_camel", "render.sprites[1].anchor.y", "0.1"},
      {"decal_camel", "ui.click_rect", "r(-25, -5, 50, 40)"},
      {"decal_camel", "tween.disabled", "true"},
      {"decal_camel", "tween.remove", "false"},
      {"decal_camel", "tween.props[1].name", R"("scale")"},
      {"decal_camel", "tween.props[1].keys[2]", "{0.12, v(1.2, 1.2)}"},
      // stage 05
      {"decal_ship_door", "render.sprites[1].name", R"("closed")"},
      {"decal_ship_door", "render.sprites[1].z", "Z_BACKGROUND_COVERS"},
      {"decal_tucan", "delayed_play.min_delay", "10"},
      {"decal_tucan", "delayed_play.max_delay", "60"},
      {"decal_flying_parrot", "render.sprites[1].prefix", R"("decal_parrot_1")"},
      {"decal_palm_tree", "render.sprites[1].sort_y_offset", "-40"},
      {"decal_palm_tree", "timed.disabled", "true"},
      {"decal_palm_land", "pos", "v(512, 384)"},
      {"decal_palm_land", "tween.disabled", "true"},
      {"decal_palm_land", "tween.props[1].keys[2]", "{0.4, 0}"},
      {"decal_lumberjack", "render.sprites[1].anchor.y", "0.19"},
      {"decal_lumberjack", "render.sprites[1].flip_x", "true"},
      // jungle
      {"decal_monkey_run", "delayed_play.play_duration", "3"},
      {"decal_monkey_run", "tween.props[1].name", R"("offset")"},
      {"decal_bird_blue", "delayed_play.play_duration", "5.3"},
      {"decal_bird_multicolor", "render.sprites[1].prefix", R"("decal_bird_multicolor")"},
      {"decal_bird_multicolor", "delayed_play.play_duration", "5.3"},
      {"decal_predator", "render.sprites[1].alpha", "120"},
      {"decal_predator", "tween.props[1].keys[4]", "{7.1, 0}"},
      {"decal_predator", "click_play.play_once", "true"},
      {"decal_predator", "ui.click_rect", "r(-30, -22, 60, 50)"},
      {"decal_lumberjack_shaman", "render.sprites[1].anchor.y", "0.18"},
      {"decal_water_wave", "render.sprites[1].hidden", "true"},
      {"decal_water_wave", "render.sprites[1].z", "Z_DECALS"},
      {"decal_water_wave", "delayed_play.max_delay", "3"},
      {"decal_crocodile", "delayed_sequence.animations", R"({"show", "idle", "hide"})"},
      {"decal_crocodile", "render.sprites[1].z", "Z_DECALS + 1"},
      {"decal_piranha", "delayed_play.flip_chance", "0.5"},
      {"decal_monkey_banana", "banana_throw.cooldown_min", "100/30"},
      {"decal_monkey_banana", "banana_throw.cooldown_max", "300/30"},
      {"decal_monkey_banana", "banana_throw.max_range", "210"},
      {"decal_monkey_banana", "banana_throw.shoot_time", "32/30"},
      {"decal_monkey_banana", "banana_throw.bullet_start_offset", "v(0, 16)"},
      {"bullet_banana", "bullet.damage_max", "0"},
      {"bullet_banana", "bullet.damage_radius", "0"},
      {"bullet_banana", "bullet.hit_fx", "nil"},
      {"bullet_banana", "bullet.hit_decal", R"("decal_banana_peel")"},
      {"bullet_banana", "bullet.flight_time", "31/30"},
      {"bullet_banana", "bullet.hit_fx_water", R"("fx_explosion_water")"},
      {"bullet_banana", "sound_events.insert", R"("AxeSound")"},
      {"decal_banana_peel", "timed.duration", "2.1"},
      {"decal_bouncing_bridge", "render.sprites[1].z", "Z_DECALS - 1"},
      {"decal_bouncing_bridge", "render.sprites[2].sort_y", "495"},
      {"decal_bouncing_bridge", "scenery.bridge_width", "160"},
      {"decal_water_bottle", "render.sprites[1].z", "Z_DECALS - 2"},
      {"decal_water_bottle", "motion.max_speed", "48"},
      {"decal_water_bottle", "scenery.delay", "3"},
      {"decal_water_bottle", "ui.click_rect", "r(-15, -15, 30, 30)"},
      {"carnivorous_plant", "render.sprites[1].anchor.y", "0.41"},
      {"carnivorous_plant", "carnivorous_plant.activates_on_wave", "1"},
      {"carnivorous_plant", "carnivorous_plant.area_attack.cooldown", "40"},
      {"carnivorous_plant", "carnivorous_plant.area_attack.damage_radius", "55"},
      {"carnivorous_plant", "carnivorous_plant.area_attack.hit_time", "10/30"},
      {"carnivorous_plant", "carnivorous_plant.area_attack.vis_flags", "262144"},
      {"carnivorous_plant", "carnivorous_plant.area_attack.damage_type", "4096"},
      // volcano
      {"decal_volcano_bubble", "delayed_play.min_delay", "5"},
      {"decal_volcano_bubble", "delayed_play.max_delay", "5"},
      {"decal_volcano_smoke", "delayed_play.max_delay", "3"},
      {"decal_volcano_smoke", "render.sprites[1].prefix", R"("volcano_lava")"},
      {"enemy_cannibal_volcano", "info.portrait", R"("portraits_sc_0044")"},
      {"enemy_cannibal_volcano", "enemy.gold", "0"},
      {"enemy_cannibal_volcano", "enemy.lives_cost", "0"},
      {"enemy_cannibal_volcano", "enemy.melee_slot", "v(24, 0)"},
      {"enemy_cannibal_volcano", "health.hp_max", "400"},
      {"enemy_cannibal_volcano", "health_bar.offset", "v(0, 55)"},
      {"enemy_cannibal_volcano", "melee.attacks[1].damage_max", "6"},
      {"enemy_cannibal_volcano", "melee.attacks[1].hit_time", "12/30"},
      {"enemy_cannibal_volcano", "motion.max_speed", "38.4"},
      {"enemy_cannibal_volcano", "render.sprites[1].anchor.y", "0.15"},
      {"enemy_cannibal_volcano", "tween.run_once", "true"},
      {"enemy_cannibal_volcano", "unit.mod_offset", "v(0, 21)"},
      {"enemy_cannibal_volcano", "main_script.update",
       R"("scripts.enemy_cannibal_volcano.update")"},
      {"decal_volcano_virgin", "motion.max_speed", "30"},
      {"bomb_volcano", "bullet.damage_min", "100"},
      {"bomb_volcano", "bullet.damage_max", "160"},
      {"bomb_volcano", "bullet.g", "-720"},
      {"bomb_volcano", "bullet.flight_time_base", "35/30"},
      {"bomb_volcano", "bullet.rotation_speed", "600 * 3.141592653589793 / 180"},
      {"bomb_volcano", "bullet.hit_fx", R"("fx_fireball_explosion")"},
      {"bomb_volcano", "sound_events.remove", R"("BombExplosionSound")"},
      // temple
      {"decal_monkey_corps_1", "tween.props[1].keys[2]", "{3, true}"},
      {"decal_monkey_corps_3", "delayed_sequence.animations",
       R"({"jump", "jump", "jump", "idle"})"},
      {"decal_monkey_corps_3", "delayed_sequence.max_delay", "1"},
      {"indiana_puzzle_button_a", "ui.can_click", "false"},
      {"indiana_puzzle_button_a", "render.sprites[1].z", "Z_DECALS + 6"},
      {"indiana_puzzle_button_a", "scenery.puzzle_value", "1"},
      {"indiana_puzzle_button_b", "scenery.puzzle_value", "2"},
      {"indiana_puzzle_button_c", "render.sprites[1].prefix", R"("indiana_puzzle_button_c")"},
      {"indiana_puzzle_button_c", "scenery.puzzle_value", "3"},
      {"decal_indiana", "render.sprites[1].hidden", "true"},
      {"decal_indiana", "tween.props[1].keys[2]", "{1, 0}"},
      {"decal_indiana_question_marks", "timed.runs", "5"},
      {"decal_indiana_boulder", "motion.max_speed", "117"},
      // underground and sea
      {"decal_cave_eyes", "tween.remove", "false"},
      {"decal_cave_eyes", "tween.props[3].keys[2]", "{12, false}"},
      {"decal_tunnel_light", "render.sprites[1].hidden", "true"},
      {"decal_tunnel_light", "tween.props[1].keys[4]", "{0.4, 220}"},
      {"decal_tunnel_light", "main_script.update", R"("scripts.decal_tunnel_light.update")"},
      {"background_sounds_jungle", "background_sounds.min_delay", "20"},
      {"background_sounds_jungle", "background_sounds.sounds", R"({"JungleAmbienceSound"})"},
      {"background_sounds_underground", "background_sounds.max_delay", "20"},
      {"decal_jumping_fish", "render.sprites[1].prefix", R"("decal_fish")"},
      {"decal_jumping_fish", "delayed_play.play_animation", R"("jump")"},
      {"decal_water_wave_16", "render.sprites[1].prefix", R"("decal_water_wave_16")"},
      {"decal_water_wave_16", "delayed_play.min_delay", "1"},
      {"decal_bat_flying", "render.sprites[1].z", "Z_BULLETS"},
      {"decal_bat_flying", "delayed_play.max_delay", "20"},
      // the last stage
      {"decal_stage22_reptile", "render.sprites[1].anchor",
       "v(0.6935483870967742, 0.05555555555555555)"},
      {"decal_stage22_reptile", "scenery.climb_distance", "140"},
      {"decal_stage22_reptile", "motion.max_speed", "60"},
      {"decal_moria_gate", "render.sprites[1].alpha", "100"},
      {"decal_moria_gate", "render.sprites[2].alpha", "0"},
      {"decal_moria_gate", "tween.props[1].keys[3]", "{0.9, 150}"},
      {"decal_moria_gate", "ui.click_rect", "r(-25, 0, 50, 80)"},
      {"decal_moria_gate", "main_script.update", R"("scripts.click_run_tween.update")"},
  });
}

// Checks that the script names in the templates lead somewhere. The two lists differ in
// strictness: the first accepts a name that is still listed as unbuilt, the second demands a
// registered function.
TEST_F(SceneryTemplates, TheScriptsOfOtherFamiliesAreBoundByName) {
  // Built elsewhere; until then the props act as if they had no behaviour.
  for (const char* name :
       {"scripts.decal_frog.update", "scripts.decal_bantha.update",
        "scripts.decal_tunnel_light.update", "scripts.enemy_cannibal_volcano.update",
        "scripts.background_sounds.update"}) {
    // Either side is enough, so the test keeps passing when one of these scripts moves from the
    // unbuilt list to a registered function. A name known to neither, such as a misspelt one,
    // fails and is printed.
    EXPECT_TRUE(script_names::is_unbuilt(name) || ScriptUpdateFn::find(name)) << name;
  }
  // These scripts have no such way out: a missing registration fails here even if the name is
  // listed as unbuilt.
  for (const char* name :
       {"scripts.decal_camel.update", "scripts.decal_monkey_banana.update",
        "scripts.decal_bouncing_bridge.update", "scripts.decal_water_bottle.update",
        "scripts.decal_volcano_virgin.update", "scripts.decal_indiana_boulder.update",
        "scripts.carnivorous_plant.update", "scripts.decal_stage22_reptile.update"}) {
    // The lookup goes by the exact text that the template's main_script.update holds, so renaming
    // a script means changing its registration, its template and this list together.
    EXPECT_TRUE(ScriptUpdateFn::find(name)) << name;
  }
}

// Every still picture in the catalogues, every animation in the table with its length.
struct Pictures {
  // Names from all the catalogues merged into one set, so a picture counts as present whichever
  // catalogue holds it, and a name found in two of them is kept once.
  std::set<std::string> frames;
  std::map<std::string, int> lengths;  // animation -> frames
};
// Reads what the asset build left on disk: the keys of the image catalogues become the frame names
// and the animation table becomes the lengths. Nothing fails in here; whatever can't be read is
// left out, and the caller notices by the missing names.
Pictures generated() {
  Pictures p;
  const std::string images = scenery_test::assets_dir() + "/vh2-phone/images/iphonehd";
  // Iterating a directory that does not exist would throw, so an unbuilt asset tree returns an
  // empty result instead. The caller turns that into a message that names the target to build.
  if (!std::filesystem::is_directory(images)) return p;
  for (const auto& entry : std::filesystem::directory_iterator(images)) {
    // The folder may hold other files next to the catalogues; the extension alone decides what is
    // parsed.
    if (entry.path().extension() != ".tbl") continue;
    auto cat = zcore::read_data_file(entry.path().string());
    // A catalogue that fails to parse is passed over without a message here. Its pictures then
    // turn up as missing frames in the test, under the templates that use them.
    if (!cat || !cat->is_table()) continue;
    // The key is the picture's name, as the sprites refer to it. The value is ignored, since
    // existence is all that is tested for still pictures.
    cat->as_table()->for_each(
        [&](const Value& k, const Value&) { p.frames.insert(k.as_string()); });
  }
  // If the animation table can't be had, lengths stays empty while frames may be full. The test
  // then gets past its first assertion and reports the animations one at a time.
  Value anims = scenery_test::animation_table();
  if (anims.is_table()) {
    anims.as_table()->for_each([&](const Value& k, const Value& a) {
      // Both ends of the range belong to the animation, hence the + 1: from 5 to 14 is 14 - 5 + 1
      // = 10 frames. An entry without a numeric "to" counts as a single frame.
      const int n = a["to"].is_number() ? int(a["to"].as_number() - a["from"].as_number()) + 1 : 1;
      p.lengths[k.as_string()] = n;
    });
  }
  return p;
}

// Works out for each scenery template which pictures and animations it can show, then looks them
// up in the generated assets. The names come from the sprites, from the play components and from
// the hand-kept list below, which covers what scripts and stages start. A script that begins to
// play another animation needs an entry there, or its absence from the assets goes unnoticed.
TEST_F(SceneryTemplates, EveryPictureTheSceneryShowsIsGeneratedWithItsLength) {
  const Pictures p = generated();
  // Stops at once when there are no assets, since going on would bury the cause under a failure
  // for each picture.
  ASSERT_FALSE(p.frames.empty()) << "build the vh_assets target first";
  // The animations each template plays beyond those its own records name: its scripts' and
  // its stage's.
  const std::map<std::string, std::vector<std::string>> more = {
      {"decal_stage01_tower_block", {"end"}},
      {"decal_frog", {"enter", "dance", "exit"}},
      {"decal_bantha", {"clicked", "eat", "shit"}},
      {"decal_camel", {"eat"}},
      {"decal_ship_door", {"open"}},
      {"decal_palm_tree", {"cut"}},
      {"decal_lumberjack", {"walk", "cut"}},
      {"decal_lumberjack_shaman", {"walk", "cut"}},
      {"decal_bouncing_bridge", {"bounce"}},
      {"decal_water_bottle", {"sink"}},
      {"carnivorous_plant", {"activate", "idle", "attack_up", "attack_down"}},
      {"decal_volcano_virgin", {"walk"}},
      {"enemy_cannibal_volcano", {"walkingRightLeft", "walkingUp", "walkingDown", "death"}},
      {"indiana_puzzle_button_a", {"flash", "active"}},
      {"indiana_puzzle_button_b", {"flash", "active"}},
      {"indiana_puzzle_button_c", {"flash", "active"}},
      {"decal_indiana", {"enter", "idle2", "jump", "exit"}},
      {"decal_stage22_reptile", {"clicked", "climb"}},
      {"decal_flying_parrot", {}},
  };
  // The scenery's templates: those its family adds to the generic ones.
  const auto generic = EntityDb::Module{EntityDb::ORDER_TEMPLATES, "all/templates",
                                        &register_templates};
  // The scenery set is found by subtraction: load the generic templates with the scenery added,
  // note all names, load the generic ones alone and strike those out. This relies on a load
  // replacing what the one before it left. If loads piled up, the second pass would strike out the
  // scenery too and the size check below would fail.
  entity_db.load(std::vector<EntityDb::Module>{
      generic, {EntityDb::ORDER_GAME_TEMPLATES, "scenery", [](EntityDb& db) {
                  templates::File f{db, Ady{}};
                  vh2_templates::register_scenery(f);
                }}});
  // Holds names and not entities, because the loads that follow refill the database these come
  // from.
  std::set<std::string> scenery;
  for (const auto& [name, t] : entity_db.entities) scenery.insert(name);
  // The same generic module as in the first load, so that what remains after the erasing is the
  // scenery's own. A scenery template that reuses a generic name is struck out as well and is not
  // checked below.
  entity_db.load(std::vector<EntityDb::Module>{generic});
  for (const auto& [name, t] : entity_db.entities) scenery.erase(name);
  // Back to the full game database. The templates below are then read as the game loads them, and
  // not as they look in the reduced set.
  entity_db.load();
  // A floor and not an exact count, so new props don't break it. Without it an empty set would let
  // the loop below pass with nothing checked.
  ASSERT_GE(scenery.size(), 55u);
  for (const std::string& name : scenery) {
    SCOPED_TRACE(name);
    const EntityPtr t = entity_db.get_template(name);
    // A template without a render component draws nothing, so there is nothing to look up.
    if (!t->render) continue;
    for (const Sprite& s : t->render->sprites) {
      if (s.name.empty()) continue;  // filled by the stage or by a text
      // A still sprite's name is the complete frame name and is looked up in the catalogues; it
      // has no prefix and no animation to combine.
      if (!s.animated) {
        EXPECT_TRUE(p.frames.count(s.name)) << "frame " << s.name;
        continue;
      }
      // An animated sprite without a prefix names its animation in full, so the name is looked up
      // as it stands. The names that the components below supply apply to prefixed sprites.
      if (!s.prefix) {
        EXPECT_TRUE(p.lengths.count(s.name)) << "animation " << s.name;
        continue;
      }
      // With a prefix, the table key is prefix, underscore, name. The fish of decal_jumping_fish
      // has the prefix decal_fish and plays jump, which makes decal_fish_jump. A set keeps a name
      // that several components share from being checked twice.
      std::set<std::string> plays = {s.name};
      if (const DelayedPlay* d = t->delayed_play.get()) {
        // An empty play_animation means that nothing is played, as with decal_stargate. Inserting
        // it would demand an animation whose name ends in a bare underscore.
        if (!d->play_animation.empty()) plays.insert(d->play_animation);
        // The clicked animation matters just for props that count clicks. Without required_clicks
        // its value is never shown, so it is not asked for.
        if (d->required_clicks) plays.insert(d->clicked_animation);
        if (d->idle_animation) plays.insert(*d->idle_animation);
      }
      if (const ClickPlay* c = t->click_play.get()) {
        plays.insert(c->click_animation);
        if (c->idle_animation) plays.insert(*c->idle_animation);
      }
      // Sequences may repeat a step. The jump, jump, jump, idle of decal_monkey_corps_3 becomes
      // two names to check.
      if (const DelayedSequence* q = t->delayed_sequence.get()) {
        plays.insert(q->animations.begin(), q->animations.end());
      }
      // The extra names go to all prefixed sprites of the template, not to one chosen sprite. If a
      // listed template gains a second prefixed sprite, that sprite needs these animations under
      // its own prefix as well.
      if (auto it = more.find(name); it != more.end())
        plays.insert(it->second.begin(), it->second.end());
      for (const std::string& a : plays) {
        EXPECT_TRUE(p.lengths.count(*s.prefix + "_" + a)) << "animation " << *s.prefix << "_" << a;
      }
    }
  }
  // The parrots the stage may choose instead of the first.
  for (const char* a : {"decal_parrot_2_play", "decal_parrot_3_play"})
    EXPECT_TRUE(p.lengths.count(a));
  // Lengths the behaviours wait on: the monkey throws at frame 32 of its throw, the plant
  // swallows at the 10th frame of its bite.
  EXPECT_GE(p.lengths.at("decal_monkey_banana_shoot"), 32);
  // The area attack's hit_time is 10/30 s, so a bite of fewer than 10 frames would be over before
  // the hit it should show. Longer is fine. A missing key makes at() throw, which fails the test
  // too.
  EXPECT_GE(p.lengths.at("carnivorous_plant_attack_up"), 10);
  EXPECT_GE(p.lengths.at("carnivorous_plant_attack_down"), 10);
}

// ---- the bat flights ------------------------------------------------------------------------

std::vector<std::vector<Point>> flights_file() {
  const zcore::DataEnv env = zcore::DataEnv::with_helpers();
  std::optional<Value> d =
      zcore::read_data_file(std::string(VH_SOURCE_DIR) + "/vh2/data/bat_flights.tbl", &env);
  std::vector<std::vector<Point>> out;
  // A file that can't be read leaves d empty and the result without flights, which the caller's
  // size check catches. Flights and points are numbered from 1 in the data and from 0 in the
  // returned vectors.
  for (int p = 1; d && p <= d->length(); ++p) {
    // The reference into out stays valid while the points are added, because out does not grow
    // again until the next flight.
    auto& pts = out.emplace_back();
    for (int i = 1; i <= (*d)[p].length(); ++i) {
      pts.push_back(v((*d)[p][i]["x"].as_number(), (*d)[p][i]["y"].as_number()));
    }
  }
  return out;
}

// Checks the flight data from two sides: the file against known counts, ends and spacing, then the
// templates against the file. A point lost or reordered on the way into a template's tween is
// therefore told apart from a change in the data.
TEST_F(SceneryTemplates, TheSixBatFlightsHaveTheirCountsEndsAndSpacing) {
  struct Flight {
    int points;
    double seconds;
    Point first, last;
  };
  // The seconds follow from the points at 0.035 s each: 38 points give 38 * 0.035 = 1.33 s.
  // Changing the number of points in a flight means changing both columns.
  const Flight want[] = {
      {38, 1.33, v(-7.74, 618.5), v(87.68, 784.19)},
      {42, 1.47, v(502.46, 774.14), v(706.24, 776.83)},
      {64, 2.24, v(1031.49, 454.02), v(887.17, 780.22)},
      {44, 1.54, v(1028.54, 116.61), v(822.4, -13.95)},
      {81, 2.835, v(687.1, -12.1), v(284.54, -13.76)},
      {56, 1.96, v(-12.86, 155.9), v(-11.46, 420.54)},
  };
  const std::vector<std::vector<Point>> flights = flights_file();
  // Has to stop the test, since the loop indexes six flights without looking at the size again.
  ASSERT_EQ(flights.size(), 6u);
  for (size_t f = 0; f < 6; ++f) {
    SCOPED_TRACE("flight " + std::to_string(f + 1));
    const std::vector<Point>& pts = flights[f];
    // Also guards front() and back() below, which must not be called on an empty flight.
    ASSERT_EQ(static_cast<int>(pts.size()), want[f].points);
    EXPECT_EQ(pts.front(), want[f].first);
    EXPECT_EQ(pts.back(), want[f].last);
    for (size_t i = 1; i < pts.size(); ++i) {
      // Neighbouring points lie between 6 and 8 units apart. At 0.035 s a step this keeps the bat
      // between about 171 and 229 units a second, so it neither stalls nor jumps. A point out of
      // order breaks the upper bound.
      const double d = std::hypot(pts[i].x - pts[i - 1].x, pts[i].y - pts[i - 1].y);
      // The number printed is that of the step's far end, counted from 1 as in the file: i = 1
      // reports point 2.
      EXPECT_GT(d, 6) << "point " << i + 1;
      EXPECT_LT(d, 8) << "point " << i + 1;
    }
    // The template flies the points in order, 0.035 s apart, for one step beyond the last.
    EntityPtr t = entity_db.get_template("decal_bat_flying_" + std::to_string(f + 1));
    ASSERT_TRUE(t);
    // This is the C++ vector, counted from 0: props[0] here is what the value table above writes
    // as tween.props[1].
    const std::vector<TweenKey>& keys = t->tween->props[0].keys;
    // The loop below reads pts at the index of a key, so the counts must agree first.
    ASSERT_EQ(keys.size(), pts.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      // An exact comparison of doubles. The key time has to be computed as index times 0.035;
      // adding 0.035 up step by step can end a few bits off and fail here.
      EXPECT_EQ(keys[i].time, static_cast<double>(i) * 0.035);
      EXPECT_EQ(keys[i].value.point(), pts[i]);
    }
    // The last key of flight 1 is at 37 * 0.035 = 1.295 s, and the duration of 1.33 s is one step
    // more. The small tolerance allows for rounding between the product and the decimal written in
    // the table.
    EXPECT_NEAR(*t->delayed_play->play_duration, want[f].seconds, 1e-9);
    // The pause between flights is the same 5 to 20 s for all six, whatever the length of the
    // flight.
    EXPECT_EQ(t->delayed_play->min_delay, 5);
    EXPECT_EQ(t->delayed_play->max_delay, 20);
  }
  // Together with the loop above, which needs numbers 1 to 6 to exist, this catches a seventh
  // flight registered without a row in the table.
  EXPECT_FALSE(entity_db.entities.count("decal_bat_flying_7"));
}

}  // namespace
