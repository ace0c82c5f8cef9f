// The underground enemies as this game's template module registers them: their values at each
// difficulty, their attacks, the info bar's blow, their cliff forms and the pictures they name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/components/mod_values.h"
#include "all/difficulty.h"
#include "all/entity_db.h"
#include "all/scripts_enemy.h"
#include "lib/zcore/format.h"
#include "lib/zframe/image_db.h"
#include "tests/all/log_capture.h"
#include "tests/vh2/enemies/enemy_template_test_support.h"
#include "vh2/enemies/scripts_enemies_jungle.h"
#include "vh2/enemies/scripts_enemies_underground.h"
#include "vh2/enemies/scripts_enemy_effects.h"

namespace {

// Holds the underground templates to literal tables, one row for each template or enemy, looked up
// by name through t(). The first test reloads entity_db under a log capture, the second reloads
// and patches it for three difficulties before reading the values that do not vary in its tables,
// and the others read attack records, the info bar's figures and the image catalogue. This list of
// names drives only the picture test; the other tests keep tables of their own, so a new enemy has
// to be entered in each of them.
const char* const UNDERGROUND_ENEMIES[] = {
    "enemy_broodguard", "enemy_blazefang", "enemy_brute",  "enemy_myrmidon",  "enemy_nightscale",
    "enemy_darter",     "enemy_savant",    "enemy_sniper", "enemy_razorwing", "enemy_quetzal"};

// Adds nothing to its base. It gives these tests a suite name of their own, and gtest builds a new
// fixture object for each of them.
class UndergroundTemplates : public enemy_template_test::GameTemplates {};

TEST_F(UndergroundTemplates, EveryTemplateRegistersWithNoErrorLineAndBindsItsScripts) {
  // Has to be constructed before load(), or the lines logged during registration would be missed.
  LogCapture log({"templates", "entity_db", "game_scripts", "script_names"});
  entity_db.load();
  for (const std::string& line : log.lines) {
    EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
  }
  struct Binding {
    const char* tpl;
    // Held as std::string so that the checks below compare the text of the names and not the
    // addresses of two C strings.
    std::string insert, update;
  };
  for (const Binding& b : {
           // Two enemies stand apart from the common pattern: the sniper has an insert script of
           // its own, where the other nine use the basic one, and the broodguard uses the mixed
           // update made for cliffs.
           Binding{"enemy_broodguard", "scripts.enemy_basic.insert",
                   "scripts.enemy_mixed_cliff.update"},
           Binding{"enemy_blazefang", "scripts.enemy_basic.insert", "scripts.enemy_mixed.update"},
           Binding{"enemy_brute", "scripts.enemy_basic.insert", "scripts.enemy_mixed.update"},
           Binding{"enemy_myrmidon", "scripts.enemy_basic.insert", "scripts.enemy_mixed.update"},
           Binding{"enemy_nightscale", "scripts.enemy_basic.insert",
                   "scripts.enemy_nightscale.update"},
           Binding{"enemy_darter", "scripts.enemy_basic.insert", "scripts.enemy_darter.update"},
           Binding{"enemy_savant", "scripts.enemy_basic.insert", "scripts.enemy_savant.update"},
           Binding{"enemy_sniper", "scripts.enemy_sniper.insert", "scripts.enemy_sniper.update"},
           Binding{"enemy_razorwing", "scripts.enemy_basic.insert", "scripts.enemy_passive.update"},
           Binding{"enemy_quetzal", "scripts.enemy_basic.insert", "scripts.enemy_quetzal.update"},
           Binding{"aura_damage_sprint", "scripts.aura_damage_sprint.insert",
                   "scripts.aura_damage_sprint.update"},
           Binding{"blazefang_explosion", "", "scripts.blazefang_explosion.update"},
           Binding{"bolt_blazefang", "scripts.bolt_enemy.insert", "scripts.bolt_enemy.update"},
           Binding{"bolt_blazefang_instakill", "scripts.bolt_enemy.insert",
                   "scripts.bolt_enemy.update"},
           Binding{"bolt_sniper", "scripts.bolt_enemy.insert", "scripts.bolt_enemy.update"},
           Binding{"savant_ray", "", "scripts.ray_enemy.update"},
           Binding{"savant_portal", "", "scripts.savant_portal.update"},
           Binding{"quetzal_egg", "", "scripts.enemies_spawner.update"},
           Binding{"mod_myrmidon_lifesteal", "scripts.mod_simple_lifesteal.insert", ""},
       }) {
    // Guards the dereference below; a missing template stops the test here with its name in the
    // message.
    ASSERT_TRUE(t(b.tpl)) << b.tpl;
    const MainScript& s = *t(b.tpl)->main_script;
    EXPECT_EQ(s.insert.name(), b.insert) << b.tpl;
    EXPECT_EQ(s.update.name(), b.update) << b.tpl;
  }
  // The sprint aura is the one template here whose remove script is checked, so all three of its
  // hooks are covered.
  EXPECT_EQ(t("aura_damage_sprint")->main_script->remove.name(),
            std::string("scripts.aura_damage_sprint.remove"));
  for (const char* fx : {"fx_darter_blink", "fx_bolt_blazefang_hit"}) EXPECT_TRUE(t(fx)) << fx;
}

TEST_F(UndergroundTemplates, GameplayValuesAtEachDifficulty) {
  using enemy_template_test::Blow;
  // The first two numbers in braces are 0.7 and 0.8 of the third, rounded up to a multiple of ten:
  // the nightscale's 350 gives 245, so 250, and then 280. The two fliers have std::nullopt because
  // they strike no melee blow.
  const enemy_template_test::Values cases[] = {
      {"enemy_broodguard", {210, 240, 300}, 0, 0, 38.4, 20, 1, Blow{8, 22, 1, 0.4}},
      {"enemy_blazefang", {420, 480, 600}, 0, 0.7, 30.72, 40, 2, Blow{18, 22, 1, 0.4}},
      {"enemy_brute", {3080, 3520, 4400}, 0, 0, 23.04, 200, 5, Blow{60, 120, 1, 10.0 / 30}},
      {"enemy_myrmidon", {560, 640, 800}, 0.6, 0, 30.72, 50, 2, Blow{16, 34, 1, 0.4}},
      {"enemy_nightscale", {250, 280, 350}, 0, 0.5, 46.08, 25, 1, Blow{28, 42, 1, 0.4}},
      {"enemy_darter", {180, 200, 250}, 0, 0, 57.6, 20, 1, Blow{18, 22, 1, 0.4}},
      {"enemy_savant", {700, 800, 1000}, 0, 0.5, 23.04, 100, 1, Blow{34, 66, 1, 0.4}},
      {"enemy_sniper", {350, 400, 500}, 0, 0, 57.6, 40, 2, Blow{12, 22, 1, 10.0 / 30}},
      {"enemy_razorwing", {70, 80, 100}, 0, 0, 49.92, 10, 1, std::nullopt},
      {"enemy_quetzal", {350, 400, 500}, 0, 0, 76.8, 100, 3, std::nullopt},
  };
  for (int level : {DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD}) {
    // The order matters: fresh templates first, then the level, then the patch that reads it.
    // Without the reload, the patch for normal would work on figures already changed for easy.
    entity_db.load();
    difficulty.set_level(level);
    difficulty.patch_templates();
    for (const enemy_template_test::Values& c : cases) {
      // The helper's own line number is the same for all rows, so this trace is needed to identify
      // the enemy and the level.
      SCOPED_TRACE(fmt::sprintf("%s on %d", c.name, level));
      enemy_template_test::expect_values(c, level);
    }
  }
  // Slots, sizes, bars, blood, portraits and encyclopedia icons.
  struct Body {
    const char* name;
    double slot;
    int size;
    int bar;
    const char* portrait;
    int icon;
  };
  // Short names keep the table's rows narrow. Unit size and bar size are separate columns because
  // they differ: the blazefang is a small unit with a medium bar.
  const int S = UNIT_SIZE_SMALL, M = UNIT_SIZE_MEDIUM;
  const int BS = HEALTH_BAR_SIZE_SMALL, BM = HEALTH_BAR_SIZE_MEDIUM;
  for (const Body& b : {Body{"enemy_broodguard", 18, S, BS, "portraits_sc_0057", 29},
                        Body{"enemy_blazefang", 25, S, BM, "portraits_sc_0060", 30},
                        Body{"enemy_brute", 29, M, BM, "portraits_sc_0063", 32},
                        Body{"enemy_myrmidon", 25, S, BM, "portraits_sc_0062", 33},
                        Body{"enemy_nightscale", 18, S, BS, "portraits_sc_0059", 34},
                        Body{"enemy_darter", 18, S, BS, "portraits_sc_0058", 31},
                        Body{"enemy_savant", 22, S, BS, "portraits_sc_0061", 37},
                        Body{"enemy_sniper", 25, S, BM, "portraits_sc_0095", 59},
                        Body{"enemy_razorwing", 18, S, BS, "portraits_sc_0064", 36},
                        Body{"enemy_quetzal", 18, S, BM, "portraits_sc_0065", 35}}) {
    SCOPED_TRACE(b.name);
    const EntityPtr e = t(b.name);
    // The slot is an offset along x only, so the table stores one number and the y part must be 0.
    EXPECT_EQ(e->enemy->melee_slot, v(b.slot, 0));
    EXPECT_EQ(e->unit->size, b.size);
    EXPECT_EQ(e->health_bar->type, b.bar);
    EXPECT_EQ(e->info->portrait, std::optional<std::string>(b.portrait));
    EXPECT_EQ(e->info->enc_icon, std::optional<int>(b.icon));
    const bool flier = (e->vis->flags & F_FLYING) != 0;
    // Checked in both directions: the razorwing and the quetzal must have the flying flag, and the
    // other eight must not.
    EXPECT_EQ(flier,
              b.name == std::string("enemy_razorwing") || b.name == std::string("enemy_quetzal"));
    if (flier) {
      // The mask leaves other bans free, so a flier may ban more than these three, but dropping
      // one of them fails.
      EXPECT_EQ(e->vis->bans & (F_BLOCK | F_SKELETON | F_EAT), F_BLOCK | F_SKELETON | F_EAT);
      EXPECT_EQ(e->sound_events->death, SoundIds{"DeathPuff"});
    } else {
      // Ground enemies must bleed violet; fliers are not held to a blood colour, only to the puff
      // they die with.
      EXPECT_EQ(e->unit->blood_color, std::string(BLOOD_VIOLET));
    }
  }
  for (const char* caster : {"enemy_nightscale", "enemy_darter", "enemy_savant"}) {
    // A bit test, so the casters may carry other flags beside this one.
    EXPECT_TRUE(t(caster)->vis->flags & F_SPELLCASTER) << caster;
  }
  for (const char* climber :
       {"enemy_broodguard", "enemy_nightscale", "enemy_darter", "enemy_razorwing"}) {
    // Only the presence of the cliff component is asserted. The razorwing is in the list although
    // it flies, and the next check reads its component.
    EXPECT_TRUE(t(climber)->cliff) << climber;
  }
  EXPECT_EQ(t("enemy_razorwing")->cliff->hide_sprite_ids,
            std::optional<std::vector<int>>(std::vector<int>{2}));
  EXPECT_EQ(t("enemy_blazefang")->sound_events->death, SoundIds{"SaurianBlazefangDeath"});
  EXPECT_EQ(t("enemy_brute")->sound_events->death, SoundIds{"DeathBig"});
}

TEST_F(UndergroundTemplates, AttacksTheirScriptsRead) {
  // The blazefang: two shots sharing one cooldown, the instant kill never aimed at heroes.
  const Ranged& fire = *t("enemy_blazefang")->ranged;
  // An ASSERT, because the plain indexing below does no bounds check and would read past the end
  // of a shorter list.
  ASSERT_EQ(fire.attacks.size(), 2u);
  // Comes to about 2.067. It is read from the ranged component and not from either attack, since
  // both shots draw on it.
  EXPECT_DOUBLE_EQ(fire.cooldown.value(), 1 + 32.0 / 30);
  EXPECT_EQ(fire.attacks[0].bullet, std::optional<std::string>("bolt_blazefang"));
  EXPECT_EQ(fire.attacks[1].bullet, std::optional<std::string>("bolt_blazefang_instakill"));
  // One chance in five; the ordinary bolt has no such check here.
  EXPECT_EQ(fire.attacks[1].chance, std::optional<double>(0.2));
  EXPECT_EQ(fire.attacks[1].vis_flags, F_DISINTEGRATED | F_RANGED);
  for (const Attack& a : fire.attacks) {
    EXPECT_TRUE(a.shared_cooldown && a.hold_advance);
    // Compared exactly, not within a tolerance, so a template that computes the range must arrive
    // at the very same double as the literal.
    EXPECT_EQ(a.min_range, std::optional<double>(25.6));
    EXPECT_EQ(a.max_range, std::optional<double>(147.2));
  }
  // Both bits are needed together and nothing else may be set.
  EXPECT_EQ(t("bolt_blazefang_instakill")->bullet->damage_type,
            std::optional<uint32_t>(DAMAGE_DISINTEGRATE | DAMAGE_INSTAKILL));
  EXPECT_EQ(t("enemy_blazefang")->death_spawns->name, "blazefang_explosion");
  EXPECT_TRUE(t("enemy_blazefang")->death_spawns->concurrent_with_death);
  // The brute's ground pound: three true blows, soldiers on foot who take ranged attacks.
  const Attack& pound = t("enemy_brute")->melee->attacks.at(1);
  EXPECT_EQ(pound.type, "area");
  // Blows land at about 0.333, 0.667 and 1. Vector equality covers the number of blows, their
  // order and each exact value, so the template has to use the same fractions.
  EXPECT_EQ(pound.hit_times,
            std::optional<std::vector<double>>(std::vector<double>{10.0 / 30, 20.0 / 30, 1}));
  EXPECT_EQ(pound.vis_bans, F_FLYING);
  EXPECT_EQ(pound.vis_flags, F_RANGED);
  EXPECT_EQ(pound.damage_type, std::optional<uint32_t>(DAMAGE_TRUE));
  // The ordinary blow is true damage as well, which the value table above does not show.
  EXPECT_EQ(t("enemy_brute")->melee->attacks.at(0).damage_type,
            std::optional<uint32_t>(DAMAGE_TRUE));
  // The myrmidon's bite heals 125.
  EXPECT_EQ(t("enemy_myrmidon")->melee->attacks.at(1).mod,
            std::optional<std::string>("mod_myrmidon_lifesteal"));
  EXPECT_EQ(t("mod_myrmidon_lifesteal")->get<HealMod>()->heal_hp, std::optional<double>(125));
  // The sniper's gun and the spread of its reach.
  const Attack& gun = t("enemy_sniper")->ranged->attacks.at(0);
  // The pair leaves a gap in close: nothing nearer than 51 is in the gun's reach, where the sniper
  // has its melee blow of 12 to 22 instead.
  EXPECT_EQ(gun.min_range, std::optional<double>(51));
  EXPECT_EQ(gun.max_range, std::optional<double>(450));
  EXPECT_EQ(gun.cooldown.value(), 2);
  EXPECT_EQ(t("enemy_sniper")->get<SniperRange>()->range_var, 100);
  EXPECT_EQ(t("bolt_sniper")->bullet->damage_min.value(), 100);
  // The savant's ray and its portal, the broodguard's sprint, the quetzal's eggs.
  EXPECT_FALSE(t("enemy_savant")->ranged->attacks.at(0).hold_advance);
  EXPECT_EQ(t("enemy_savant")->timed_attacks->list.at(0).entity,
            std::optional<std::string>("savant_portal"));
  EXPECT_EQ(t("savant_portal")->get<Portal>()->entities.size(), 3u);
  EXPECT_TRUE(t("savant_portal")->spawner);
  // 0.78125 is 25/32, which a double holds exactly, so comparing for equality loses nothing.
  EXPECT_EQ(t("enemy_broodguard")->get<DamageSprint>()->damage_sprint_factor,
            std::optional<double>(0.78125));
  EXPECT_EQ(t("enemy_broodguard")->auras->list.at(0).name,
            std::optional<std::string>("aura_damage_sprint"));
  EXPECT_EQ(t("enemy_quetzal")->get<SpiderEggs>()->max_count, 8);
  EXPECT_TRUE(t("quetzal_egg")->spawner->keep_gold);
}

// The info bar shows the first blow: none for the fliers.
TEST_F(UndergroundTemplates, InfoBarShowsTheFirstBlow) {
  struct Shown {
    const char* name;
    // Left empty for an enemy without a blow, which differs from a blow of 0: an empty optional
    // equals only another empty one.
    std::optional<double> lo, hi;
  };
  // The sniper's row shows that the bar takes the melee blow, 12 to 22, and not the gun, whose
  // bolt starts at 100. The savant likewise shows 34 to 66 and not its ray.
  for (const Shown& c : {Shown{"enemy_blazefang", 18, 22}, Shown{"enemy_brute", 60, 120},
                         Shown{"enemy_savant", 34, 66}, Shown{"enemy_sniper", 12, 22},
                         Shown{"enemy_razorwing", std::nullopt, std::nullopt},
                         Shown{"enemy_quetzal", std::nullopt, std::nullopt}}) {
    // The pointer returned by t() lives until the end of this statement, so the raw pointer taken
    // from it stays valid throughout the call.
    const Stats s = scripts::enemy_basic::get_info(t(c.name).get());
    EXPECT_EQ(s.damage_min, c.lo) << c.name;
    EXPECT_EQ(s.damage_max, c.hi) << c.name;
  }
}

// Every enemy's thumbnail, picture and portrait are frames of the catalogues, and every
// animation its scripts play is in the animation table.
TEST_F(UndergroundTemplates, PicturesAndAnimationsAreInTheCatalogues) {
  // Comes before the lookups, which can find only frames whose catalogues have been loaded; a
  // picture moved to another group needs that group named here.
  battle_setup::load_assets(
      {"encyclopedia", "encyclopedia_thumbs", "gui_portraits", "go_enemies_underground"}, false);
  for (const char* n : UNDERGROUND_ENEMIES) {
    SCOPED_TRACE(n);
    const EntityPtr e = t(n);
    // Both optionals are dereferenced below, and reading an empty one is undefined behaviour, so
    // the test stops here if either is unset.
    ASSERT_TRUE(e->info->enc_icon && e->info->portrait);
    EXPECT_TRUE(
        zframe::image_db.s(fmt::sprintf("encyclopedia_creep_thumbs_02%02i", *e->info->enc_icon)));
    // The icon number is padded to two digits after the 02: the broodguard's 29 gives
    // encyclopedia_creep_0229, and its thumbnail above is encyclopedia_creep_thumbs_0229. Changing
    // an icon number therefore needs both frames to exist.
    EXPECT_TRUE(zframe::image_db.s(fmt::sprintf("encyclopedia_creep_02%02d", *e->info->enc_icon)));
    EXPECT_TRUE(zframe::image_db.s(*e->info->portrait));
  }
}

}  // namespace
