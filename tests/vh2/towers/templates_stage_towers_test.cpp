// The stage towers, the mercenary camps and their soldiers, the djinn's, flame thrower's and
// amazon's companions, the pirate hero's barrel and kraken and the stage bombs' trails as this
// game registers them: the numbers the camps, the menus and the scripts rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/persistence.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/vh2/template_rows_test_support.h"
#include "vh2/game_module.h"

namespace {

using zcore::Value;

// Fixture for the registered templates. GoogleTest builds a new fixture object for each test, so
// the order is fixed: `installed` puts vh2_game() in place, SetUp loads the registry, the test
// reads it, TearDown empties it, and then `installed` is destroyed. The registry itself is the
// global entity_db, shared by the whole test program.
class StageTowerTemplates : public ::testing::Test {
 protected:
  // The load without arguments takes no module list here, so the game has to be installed before
  // it runs. Being a member, `installed` is already constructed at this point.
  void SetUp() override { entity_db.load(); }
  // Loading an empty module list keeps this game's templates from staying in the global registry
  // for whichever test runs next.
  void TearDown() override { entity_db.load(std::vector<EntityDb::Module>{}); }
  // Must stay a member rather than a local in SetUp: it has to outlive the test body and TearDown,
  // and a local would be gone before the first check.
  game_module_test::InstalledGame installed{vh2_game()};
};

using template_rows::expect_rows;

// SetUp has already loaded the templates once, but nothing was listening then. The test loads them
// a second time with the log captured, then looks up the names one by one.
TEST_F(StageTowerTemplates, EveryTemplateRegistersWithoutAnErrorLine) {
  // Has to be constructed before the load below, or the lines written during registration would be
  // missed.
  LogCapture log({"entity_db", "templates"});
  entity_db.load();
  // GoogleTest evaluates the streamed text only when the check fails. The empty() test is still
  // needed, because has() can be checked on a capture without lines and front() on an empty vector
  // is undefined.
  EXPECT_FALSE(log.has("ERROR")) << (log.lines.empty() ? "" : log.lines.front());
  // Names that other data refers to by string. Renaming a template means changing it here as well
  // as in the rows of the tests below.
  for (const char* n : {"tower_archer_hammerhold",
                        "arrow_hammerhold",
                        "tower_barrack_pirates",
                        "tower_barrack_pirates_w_flamer",
                        "tower_barrack_pirates_w_anchor",
                        "tower_barrack_amazonas",
                        "tower_barrack_mercenaries",
                        "soldier_legionnaire",
                        "soldier_djinn",
                        "soldier_pirate_captain",
                        "soldier_pirate_flamer",
                        "soldier_pirate_anchor",
                        "soldier_amazona",
                        "spell_djinn",
                        "fx_djinn_frog",
                        "fx_djinn_chest",
                        "fx_djinn_harp",
                        "bomb_molotov",
                        "fx_explosion_molotov",
                        "amazona_heal_mod",
                        "pirate_exploding_barrel",
                        "fx_barrel_explosion",
                        "barrel_fragment",
                        "ps_barrel_fragment",
                        "fx_fragment_ground_explosion",
                        "kraken_aura",
                        "kraken_aura_slow",
                        "decal_kraken",
                        "ps_bomb_volcano",
                        "ps_bomb_gunboat"}) {
    // An EXPECT rather than an ASSERT, so one run reports all the missing names instead of
    // stopping at the first. The streamed name tells which one failed.
    EXPECT_TRUE(entity_db.entities.count(n)) << n;
  }
}

// A row is a template name, a path to a field and the expected value as text. Paths count list
// entries from 1, so attacks.list[1] is the first attack. Expected strings keep their own quotes,
// hence the raw literals: R"("arrow_hammerhold")" stands for a quoted string, while nil, true and
// v(0, 50) are written bare.
TEST_F(StageTowerTemplates, TheCityTowerAndTheCamps) {
  // Times are written as frames over 30, so a shoot_time of 5/30 is about 0.167 s and the arrow's
  // flight of 22/30 about 0.733 s. A nil row checks that a field is unset: the archer tower has no
  // remove script, while the pirate camp uses the barrack's. The pirate camp carries the full set
  // of barrack numbers, and the other camps list mainly what sets them apart. The desert camp's
  // two side sprites mirror each other at x -23 and 23, with ts 0 and 0.08 so that they differ in
  // time.
  expect_rows({
      {"tower_archer_hammerhold", "tower.type", R"("archer_hammerhold")"},
      {"tower_archer_hammerhold", "tower.price", "0"},
      {"tower_archer_hammerhold", "info.portrait", R"("portraits_towers_0019")"},
      {"tower_archer_hammerhold", "attacks.range", "166.4"},
      {"tower_archer_hammerhold", "attacks.list[1].bullet", R"("arrow_hammerhold")"},
      {"tower_archer_hammerhold", "attacks.list[1].cooldown", "0.7"},
      {"tower_archer_hammerhold", "attacks.list[1].shoot_time", "5/30"},
      {"tower_archer_hammerhold", "attacks.list[1].bullet_start_offset", "{v(0, 50)}"},
      {"tower_archer_hammerhold", "attacks.list[1].vis_bans", "0"},
      {"tower_archer_hammerhold", "main_script.update", R"("scripts.tower_archer.update")"},
      {"tower_archer_hammerhold", "main_script.remove", "nil"},
      {"tower_archer_hammerhold", "render.sprites[1].hidden", "true"},
      {"tower_archer_hammerhold", "render.sprites[2].name", R"("city_tower")"},
      {"tower_archer_hammerhold", "render.sprites[2].offset", "v(0, 28)"},
      {"tower_archer_hammerhold", "render.sprites[3].prefix", R"("shooterarcherhammerhold")"},
      {"tower_archer_hammerhold", "render.sprites[3].offset", "v(0, 59)"},
      {"arrow_hammerhold", "bullet.damage_min", "5"},
      {"arrow_hammerhold", "bullet.damage_max", "10"},
      {"arrow_hammerhold", "bullet.flight_time", "22/30"},
      // the camps
      {"tower_barrack_pirates", "tower.type", R"("mercenaries_pirates")"},
      {"tower_barrack_pirates", "tower.can_be_mod", "false"},
      {"tower_barrack_pirates", "info.portrait", R"("portraits_towers_0014")"},
      {"tower_barrack_pirates", "info.fn", R"("scripts.tower_barrack_mercenaries.get_info")"},
      {"tower_barrack_pirates", "main_script.update",
       R"("scripts.tower_barrack_mercenaries.update")"},
      {"tower_barrack_pirates", "main_script.remove", R"("scripts.tower_barrack.remove")"},
      {"tower_barrack_pirates", "render.sprites[1].offset", "v(0, 10)"},
      {"tower_barrack_pirates", "render.sprites[2].prefix", R"("tower_merc_camp_pirates")"},
      {"tower_barrack_pirates", "render.sprites[2].offset", "v(0, 35)"},
      {"tower_barrack_pirates", "barrack.soldier_type", R"("soldier_pirate_captain")"},
      {"tower_barrack_pirates", "barrack.rally_range", "145.28"},
      {"tower_barrack_pirates", "barrack.respawn_offset", "v(0, 0)"},
      {"tower_barrack_pirates", "barrack.max_soldiers", "3"},
      {"tower_barrack_pirates", "barrack.rally_radius", "25"},
      {"tower_barrack_pirates", "barrack.door_hold_time", "15/30"},
      {"tower_barrack_pirates_w_flamer", "tower.type", R"("mercenaries_pirates_w_flamer")"},
      {"tower_barrack_pirates_w_anchor", "tower.type", R"("mercenaries_pirates_w_anchor")"},
      {"tower_barrack_pirates_w_anchor", "tower.can_be_mod", "false"},
      {"tower_barrack_amazonas", "tower.type", R"("mercenaries_amazonas")"},
      {"tower_barrack_amazonas", "info.portrait", R"("portraits_towers_0015")"},
      {"tower_barrack_amazonas", "render.sprites[2].prefix", R"("tower_merc_camp_amazonas")"},
      {"tower_barrack_amazonas", "barrack.soldier_type", R"("soldier_amazona")"},
      {"tower_barrack_amazonas", "sound_events.change_rally_point", R"("AmazonTaunt")"},
      {"tower_barrack_mercenaries", "tower.type", R"("mercenaries_desert")"},
      {"tower_barrack_mercenaries", "info.portrait", R"("portraits_towers_0013")"},
      {"tower_barrack_mercenaries", "render.sprites[2].prefix", R"("tower_merc_camp_desert")"},
      {"tower_barrack_mercenaries", "render.sprites[3].name", R"("tower_merc_camp_desert_fire")"},
      {"tower_barrack_mercenaries", "render.sprites[3].offset", "v(-23, 15)"},
      {"tower_barrack_mercenaries", "render.sprites[3].ts", "0"},
      {"tower_barrack_mercenaries", "render.sprites[4].offset", "v(23, 15)"},
      {"tower_barrack_mercenaries", "render.sprites[4].ts", "0.08"},
      {"tower_barrack_mercenaries", "barrack.soldier_type", R"("soldier_legionnaire")"},
      {"tower_barrack_mercenaries", "barrack.rally_range", "145.28"},
  });
}

// The numbers all six soldiers have in common in kind go through one table and loop. What belongs
// to a single soldier, such as the djinn's spell or the amazon's second attack, follows as rows,
// together with the templates those fields name.
TEST_F(StageTowerTemplates, TheSixMercenaries) {
  // One soldier's expected values. The fields are filled by position, so a new field must go into
  // the same place in all the rows below.
  struct Merc {
    const char* name;
    // The numbers are doubles on purpose: hit_frames is divided by 30 in the loop, and 5 / 30 in
    // integers would be 0. Here lo and hi are the damage bounds of the first melee attack, and
    // regen is the health field of the regen component.
    double hp, lo, hi, cooldown, hit_frames, regen, price;
    const char* portrait;
    // The name pattern with its %i still in place. It is compared as text and never formatted
    // here.
    const char* names;
    // One sound id, expected both when the soldier is inserted and when the rally point changes.
    const char* taunt;
  };
  // Read by position, the anchor pirate has 600 health, hits for 20 to 40 with a cooldown of 2,
  // lands the blow at frame 5, regenerates 30 and costs 130. The three pirates share one name
  // pattern, but the anchor pirate has a taunt of his own.
  const Merc mercs[] = {
      {"soldier_legionnaire", 250, 20, 40, 1, 5, 25, 75, "portraits_sc_0022",
       "SOLDIER_LEGIONNAIRE_RANDOM_%i_NAME", "LegionnaireTaunt"},
      {"soldier_djinn", 350, 20, 40, 1, 5, 20, 150, "portraits_sc_0023",
       "SOLDIER_DJINN_RANDOM_%i_NAME", "GenieTaunt"},
      {"soldier_pirate_captain", 250, 15, 30, 1, 6, 20, 75, "portraits_sc_0024",
       "SOLDIER_PIRATES_RANDOM_%i_NAME", "PiratesTaunt"},
      {"soldier_pirate_flamer", 125, 15, 30, 1, 5, 20, 150, "portraits_sc_0025",
       "SOLDIER_PIRATES_RANDOM_%i_NAME", "PiratesTaunt"},
      {"soldier_pirate_anchor", 600, 20, 40, 2, 5, 30, 130, "portraits_sc_0079",
       "SOLDIER_PIRATES_RANDOM_%i_NAME", "PirateBigTaunt"},
      {"soldier_amazona", 300, 14, 36, 1, 7, 30, 75, "portraits_sc_0026",
       "SOLDIER_AMAZONAS_RANDOM_%i_NAME", "AmazonTaunt"},
  };
  for (const Merc& m : mercs) {
    // Adds the soldier's name to any failure in this pass of the loop; without it the six passes
    // would report the same line numbers.
    SCOPED_TRACE(m.name);
    EntityPtr t = entity_db.get_template(m.name);
    // The order matters: the template, then its melee component, then at least one attack, since
    // front() below needs one. A failed ASSERT returns from the test body, so the remaining
    // soldiers and the rows after the loop are then not checked.
    ASSERT_TRUE(t && t->melee && !t->melee->attacks.empty());
    EXPECT_EQ(t->health->hp_max.value(), m.hp);
    EXPECT_EQ(t->health->armor.value(), 0.0);
    // Two for all six, against the 10 that templates_towers_test.cpp expects of the militia, the
    // footmen and the knight.
    EXPECT_EQ(t->health->dead_lifetime, 2);
    // Just the first attack is compared with the table. The amazon's second one has its own rows
    // further down.
    const Attack& a = t->melee->attacks.front();
    EXPECT_EQ(a.damage_min.value(), m.lo);
    EXPECT_EQ(a.damage_max.value(), m.hi);
    EXPECT_EQ(a.cooldown.value(), m.cooldown);
    // An exact comparison of doubles. It holds because the template's value comes from the same
    // division, such as 5 / 30; a template that stored a rounded 0.167 would fail.
    EXPECT_EQ(a.hit_time, m.hit_frames / 30);
    EXPECT_EQ(t->melee->range, 64);
    EXPECT_EQ(t->regen->health, m.regen);
    EXPECT_EQ(t->regen->cooldown, 0.5);
    EXPECT_EQ(t->motion->max_speed.value(), 75.0);
    EXPECT_EQ(t->unit->price, m.price);
    EXPECT_EQ(t->info->portrait, m.portrait);
    EXPECT_EQ(t->info->random_name_format, m.names);
    EXPECT_EQ(t->info->random_name_count, 10);
    // Comparing whole vectors also checks that there is exactly one sound, so a second taunt added
    // to a template fails here.
    EXPECT_EQ(t->sound_events->insert, std::vector<std::string>{m.taunt});
    EXPECT_EQ(t->sound_events->change_rally_point, std::vector<std::string>{m.taunt});
    // Compared as C strings: name() yields characters, and EXPECT_EQ on two char pointers would
    // compare addresses. The info function is the mercenaries' own, while the update script on the
    // next line is the one named for barrack soldiers.
    EXPECT_STREQ(t->info->fn.name(), "scripts.soldier_mercenary.get_info");
    EXPECT_STREQ(t->main_script->update.name(), "scripts.soldier_barrack.update");
  }
  // The flamer's node_prediction of 23/30 is his shoot_time of 5/30 plus the 18/30 flight of
  // bomb_molotov, so the three must change together. His cooldown of 1 + 15/30 is 1.5. Flags are
  // joined with +, which equals a bitwise or as long as they are separate bits and none is listed
  // twice. The amazon's two attacks both have shared_cooldown set, with melee.cooldown at 1; the
  // second has a chance of 0.3, not_first set, and the same 14 to 36 damage as the first, but with
  // a damage radius of 51.2.
  expect_rows({
      {"soldier_djinn", "timed_attacks.list[1].spell", R"("spell_djinn")"},
      {"soldier_djinn", "timed_attacks.list[1].max_range", "145.28"},
      {"soldier_djinn", "timed_attacks.list[1].cooldown", "15"},
      {"soldier_djinn", "timed_attacks.list[1].cast_time", "9/30"},
      {"soldier_djinn", "timed_attacks.list[1].animation", R"("cast")"},
      {"soldier_djinn", "timed_attacks.list[1].vis_flags", "F_POLYMORPH"},
      {"soldier_djinn", "timed_attacks.list[1].vis_bans", "F_FLYING + F_BOSS"},
      {"soldier_djinn", "unit.hide_after_death", "true"},
      {"soldier_djinn", "health_bar.type", "HEALTH_BAR_SIZE_MEDIUM"},
      {"soldier_pirate_captain", "pickpocket.chance", "0.3"},
      {"soldier_pirate_captain", "pickpocket.steal_min", "2"},
      {"soldier_pirate_captain", "pickpocket.steal_max", "6"},
      {"soldier_pirate_captain", "pickpocket.fx", R"("fx_coin_jump")"},
      {"soldier_pirate_flamer", "ranged.attacks[1].bullet", R"("bomb_molotov")"},
      {"soldier_pirate_flamer", "ranged.attacks[1].animation", R"("ranged_attack")"},
      {"soldier_pirate_flamer", "ranged.attacks[1].min_range", "25.6"},
      {"soldier_pirate_flamer", "ranged.attacks[1].max_range", "166.4"},
      {"soldier_pirate_flamer", "ranged.attacks[1].cooldown", "1 + 15/30"},
      {"soldier_pirate_flamer", "ranged.attacks[1].shoot_time", "5/30"},
      {"soldier_pirate_flamer", "ranged.attacks[1].node_prediction", "23/30"},
      {"soldier_pirate_flamer", "ranged.attacks[1].ignore_hit_offset", "true"},
      {"soldier_pirate_flamer", "ranged.attacks[1].vis_bans", "F_FLYING"},
      {"soldier_pirate_anchor", "unit.size", "UNIT_SIZE_MEDIUM"},
      {"soldier_pirate_anchor", "health_bar.type", "HEALTH_BAR_SIZE_MEDIUM"},
      {"soldier_amazona", "track_kills.mod", R"("amazona_heal_mod")"},
      {"soldier_amazona", "auras.list", "{}"},
      {"soldier_amazona", "melee.cooldown", "1"},
      {"soldier_amazona", "melee.attacks[1].shared_cooldown", "true"},
      {"soldier_amazona", "melee.attacks[2].animation", R"("attack_2")"},
      {"soldier_amazona", "melee.attacks[2].chance", "0.3"},
      {"soldier_amazona", "melee.attacks[2].damage_min", "14"},
      {"soldier_amazona", "melee.attacks[2].damage_max", "36"},
      {"soldier_amazona", "melee.attacks[2].damage_type", "DAMAGE_PHYSICAL"},
      {"soldier_amazona", "melee.attacks[2].damage_radius", "51.2"},
      {"soldier_amazona", "melee.attacks[2].hit_time", "8/30"},
      {"soldier_amazona", "melee.attacks[2].damage_bans", "F_FLYING + F_FRIEND + F_HERO"},
      {"soldier_amazona", "melee.attacks[2].shared_cooldown", "true"},
      {"soldier_amazona", "melee.attacks[2].not_first", "true"},
      {"soldier_amazona", "melee.attacks[2].signal", R"("whirlwind")"},
      // companions
      {"spell_djinn", "fx_options", R"({"fx_djinn_frog", "fx_djinn_chest", "fx_djinn_harp"})"},
      {"spell_djinn", "main_script.insert", R"("scripts.spell_djinn.insert")"},
      {"fx_djinn_frog", "render.sprites[1].name", R"("fx_djinn_frog")"},
      {"fx_djinn_chest", "render.sprites[1].name", R"("soldier_djinn_polyshapes_0001")"},
      {"fx_djinn_chest", "timed.duration", "4"},
      {"fx_djinn_harp", "render.sprites[1].name", R"("soldier_djinn_polyshapes_0002")"},
      {"fx_djinn_harp", "timed.duration", "4"},
      {"bomb_molotov", "render.sprites[1].name", R"("proy_molotov")"},
      {"bomb_molotov", "bullet.flight_time", "18/30"},
      {"bomb_molotov", "bullet.damage_min", "10"},
      {"bomb_molotov", "bullet.damage_max", "30"},
      {"bomb_molotov", "bullet.damage_radius", "48"},
      {"bomb_molotov", "bullet.damage_type", "DAMAGE_EXPLOSION"},
      {"bomb_molotov", "bullet.hit_fx", R"("fx_explosion_molotov")"},
      {"bomb_molotov", "sound_events.insert", R"("AxeSound")"},
      {"bomb_molotov", "main_script.update", R"("scripts.bomb.update")"},
      {"fx_explosion_molotov", "render.sprites[1].name", R"("explosion_molotov")"},
      {"amazona_heal_mod", "heal_on_kill.hp", "50"},
      {"amazona_heal_mod", "main_script.update", R"("scripts.mod_heal_on_kill.update")"},
  });
}

// Follows the chains of names between templates: the barrel to its explosion effect, the fragment
// to its ground effect, crater and particle trail, and the two auras to their mods. A renamed
// template has to be changed at both ends.
TEST_F(StageTowerTemplates, ThePirateHerosBarrelAndKrakenAndTheBombTrails) {
  // Both kraken auras must ban the same targets, so the text is written once. The rows hold plain
  // char pointers from c_str(), so this string has to live until expect_rows returns.
  const std::string bans = "F_BOSS + F_FLYING + F_WATER + F_CLIFF + F_FRIEND + F_HERO";
  // The barrel itself carries 0 damage and a fragments count of 0 in its template; the damage
  // radius of 38.4 sits on barrel_fragment. The nil rows check that hide_radius, pop and two
  // sounds are unset. The kraken's aura and its decal both last 3, so picture and effect end
  // together, and that time holds nine cycles of 10/30. The fragment trail scales with
  // scale_same_aspect false, the volcano trail with true. The trails fade to an alpha of 0, from
  // 255 for the fragments and from 200 for the two bombs.
  expect_rows({
      {"pirate_exploding_barrel", "bullet.flight_time", "20/30"},
      {"pirate_exploding_barrel", "bullet.g", "-900"},
      {"pirate_exploding_barrel", "bullet.damage_min", "0"},
      {"pirate_exploding_barrel", "bullet.damage_max", "0"},
      {"pirate_exploding_barrel", "bullet.hide_radius", "nil"},
      {"pirate_exploding_barrel", "bullet.hit_fx", R"("fx_barrel_explosion")"},
      {"pirate_exploding_barrel", "sound_events.hit", "nil"},
      {"pirate_exploding_barrel", "sound_events.insert", R"("HeroPirateExplosiveBarrel")"},
      {"pirate_exploding_barrel", "render.sprites[1].name", R"("hero_pirate_barrelProyectile")"},
      {"pirate_exploding_barrel", "main_script.insert", R"("scripts.bomb.insert")"},
      {"pirate_exploding_barrel", "main_script.update",
       R"("scripts.pirate_exploding_barrel.update")"},
      {"pirate_exploding_barrel", "fragments", "0"},
      {"fx_barrel_explosion", "render.sprites[1].name", R"("barrel_explosion")"},
      {"fx_barrel_explosion", "render.sprites[1].z", "Z_BULLETS"},
      {"barrel_fragment", "bullet.align_with_trajectory", "true"},
      {"barrel_fragment", "bullet.flight_time", "16/30"},
      {"barrel_fragment", "bullet.g", "-900"},
      {"barrel_fragment", "bullet.damage_radius", "38.4"},
      {"barrel_fragment", "bullet.hit_fx", R"("fx_fragment_ground_explosion")"},
      {"barrel_fragment", "bullet.hit_decal", R"("decal_bomb_crater")"},
      {"barrel_fragment", "bullet.particles_name", R"("ps_barrel_fragment")"},
      {"barrel_fragment", "bullet.pop", "nil"},
      {"barrel_fragment", "sound_events.insert", "nil"},
      {"barrel_fragment", "render.sprites[1].name", R"("barrel_fragment")"},
      {"barrel_fragment", "render.sprites[1].anchor.x", "0.68"},
      {"ps_barrel_fragment", "particle_system.name", R"("barrel_fragment_trail")"},
      {"ps_barrel_fragment", "particle_system.animation_fps", "60"},
      {"ps_barrel_fragment", "particle_system.loop", "false"},
      {"ps_barrel_fragment", "particle_system.particle_lifetime", "{0.2, 0.4}"},
      {"ps_barrel_fragment", "particle_system.emission_rate", "60"},
      {"ps_barrel_fragment", "particle_system.scale_var", "{0.4, 1}"},
      {"ps_barrel_fragment", "particle_system.scales_y", "{1, 1.5}"},
      {"ps_barrel_fragment", "particle_system.scale_same_aspect", "false"},
      {"ps_barrel_fragment", "particle_system.alphas", "{255, 0}"},
      {"ps_barrel_fragment", "particle_system.emit_rotation_spread", "math.pi"},
      {"fx_fragment_ground_explosion", "render.sprites[1].anchor", "v(0.5, 0.22)"},
      {"fx_fragment_ground_explosion", "render.sprites[1].z", "Z_OBJECTS"},
      {"kraken_aura", "main_script.insert", R"("scripts.kraken_aura.insert")"},
      {"kraken_aura", "main_script.update", R"("scripts.aura_apply_mod.update")"},
      {"kraken_aura", "aura.mod", R"("mod_stun_kraken")"},
      {"kraken_aura", "aura.cycle_time", "10/30"},
      {"kraken_aura", "aura.duration", "3"},
      {"kraken_aura", "aura.radius", "40"},
      {"kraken_aura", "aura.vis_flags", "F_RANGED"},
      {"kraken_aura", "aura.vis_bans", bans.c_str()},
      {"kraken_aura", "max_active_targets", "2"},
      {"kraken_aura", "active_targets_count", "0"},
      {"kraken_aura_slow", "main_script.insert", R"("scripts.aura_apply_mod.insert")"},
      {"kraken_aura_slow", "aura.mod", R"("mod_slow_kraken")"},
      {"kraken_aura_slow", "aura.vis_bans", bans.c_str()},
      {"kraken_aura_slow", "aura.cycle_time", "10/30"},
      {"decal_kraken", "render.sprites[1].prefix", R"("kraken_water")"},
      {"decal_kraken", "render.sprites[1].z", "Z_DECALS"},
      {"decal_kraken", "duration", "3"},
      {"decal_kraken", "main_script.update", R"("scripts.decal_kraken.update")"},
      // the stage bombs' trails
      {"ps_bomb_volcano", "particle_system.name", R"("Stage9_lavaShotParticle")"},
      {"ps_bomb_volcano", "particle_system.animated", "false"},
      {"ps_bomb_volcano", "particle_system.alphas", "{200, 0}"},
      {"ps_bomb_volcano", "particle_system.emission_rate", "60"},
      {"ps_bomb_volcano", "particle_system.emit_spread", "math.pi"},
      {"ps_bomb_volcano", "particle_system.loop", "false"},
      {"ps_bomb_volcano", "particle_system.particle_lifetime", "{0.4, 0.6}"},
      {"ps_bomb_volcano", "particle_system.scales_x", "{1, 1.5}"},
      {"ps_bomb_volcano", "particle_system.scale_same_aspect", "true"},
      {"ps_bomb_volcano", "particle_system.scale_var", "{0.6, 1.2}"},
      {"ps_bomb_gunboat", "particle_system.name", R"("bomb_gunboat_particle")"},
      {"ps_bomb_gunboat", "particle_system.animated", "true"},
      {"ps_bomb_gunboat", "particle_system.emission_rate", "120"},
      {"ps_bomb_gunboat", "particle_system.particle_lifetime", "{0.15, 0.25}"},
      {"ps_bomb_gunboat", "particle_system.scales_y", "{1, 1.7}"},
      {"ps_bomb_gunboat", "particle_system.scale_var", "{0.8, 1.2}"},
      {"ps_bomb_gunboat", "particle_system.alphas", "{200, 0}"},
      {"ps_bomb_gunboat", "particle_system.emit_spread", "math.pi"},
  });
}

}  // namespace
