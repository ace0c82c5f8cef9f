// The desert enemies and the effects enemies cast, as this game's template module registers
// them: their values at each difficulty, their stats records, their encyclopedia pictures and
// the endless scaling of their projectiles and heal.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/difficulty.h"
#include "all/entity_db.h"
#include "all/scripts_enemy.h"
#include "all/wave_db.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/format.h"
#include "lib/zframe/image_db.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/vh2/enemies/enemy_template_test_support.h"
#include "vh2/game_module.h"
#include "vh2/game_settings.h"

namespace {

// The registration test checks each of these names, and the encyclopedia test uses the list as its
// filter. That second test also expects 14 matches, so a name added here or removed needs that
// count looked at as well.
const char* const DESERT_ENEMIES[] = {
    "enemy_bouncer",  "enemy_desert_raider", "enemy_desert_wolf_small", "enemy_desert_wolf",
    "enemy_immortal", "enemy_fallen",        "enemy_desert_archer",     "enemy_scorpion",
    "enemy_tremor",   "enemy_wasp",          "enemy_wasp_queen",        "enemy_executioner",
    "enemy_munra",    "enemy_efreeti_small"};

class DesertTemplates : public enemy_template_test::GameTemplates {};

TEST_F(DesertTemplates, EveryTemplateRegistersAfterTheFamilysWithNoErrorLine) {
  // The capture has to stand before load(), because the lines under test are written while the
  // templates register. It listens to the four loggers named here and to no others.
  LogCapture log({"templates", "entity_db", "game_scripts", "script_names"});
  entity_db.load();
  // The search is for the text ERROR anywhere in a line, so warnings and plain notices pass and
  // the failing line is printed whole.
  for (const std::string& line : log.lines) {
    EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
  }
  std::vector<std::string> names(std::begin(DESERT_ENEMIES), std::end(DESERT_ENEMIES));
  for (const char* n :
       {"bolt_munra", "fx_bolt_munra_hit", "munra_sarcophagus", "mod_blacksurge",
        "bluegale_clouds_aura", "bluegale_heal_aura", "bluegale_damage_aura", "mod_bluegale_heal",
        "mod_bluegale_damage", "decal_bluegale_cloud_dark", "decal_bluegale_cloud_bright",
        "decal_bluegale_cloud_shadow", "ray_bluegale", "mod_munra_heal", "mod_greenfin_net",
        "arrow_desert_archer"}) {
    names.push_back(n);
  }
  // EXPECT rather than ASSERT, so one run lists every missing template instead of stopping at the
  // first.
  for (const std::string& n : names) EXPECT_TRUE(entity_db.entities.count(n)) << n;
  // The game's templates build on the family's: the bolt is an enemy bolt, the arrow an arrow.
  EXPECT_EQ(t("bolt_munra")->main_script->update.name(), std::string("scripts.bolt_enemy.update"));
  EXPECT_EQ(t("arrow_desert_archer")->main_script->update.name(),
            std::string("scripts.arrow.update"));
}

TEST_F(DesertTemplates, GameplayValuesAtEachDifficulty) {
  using enemy_template_test::Blow;
  // The three numbers in braces are the hit points on easy, normal and hard, followed by armor and
  // magic armor; a Blow starts with its lowest and highest damage. The executioner stands here
  // without a Blow although it has a melee attack: it has two of them on a shared cooldown, and
  // they are checked by hand after the loop.
  const enemy_template_test::Values cases[] = {
      {"enemy_bouncer", {40, 50, 60}, 0, 0, 34.56, 5, 1, Blow{2, 6, 1, 0.4}},
      {"enemy_desert_raider", {140, 160, 200}, 0.3, 0, 38.4, 16, 1, Blow{6, 10, 1.2, 0.4}},
      {"enemy_desert_wolf_small", {25, 30, 35}, 0, 0, 96, 5, 1, Blow{1, 3, 1, 14.0 / 30}},
      {"enemy_desert_wolf", {90, 100, 120}, 0, 0.5, 76.8, 10, 1, Blow{12, 18, 44.0 / 30, 8.0 / 30}},
      {"enemy_immortal", {260, 290, 360}, 0.6, 0, 30.72, 24, 2, Blow{12, 28, 1, 22.0 / 30}},
      {"enemy_fallen", {90, 100, 120}, 0, 0, 26.88, 0, 1, Blow{12, 28, 1, 20.0 / 30}},
      {"enemy_desert_archer", {130, 150, 180}, 0, 0.3, 46.08, 12, 1, Blow{10, 20, 1, 0.2}},
      {"enemy_scorpion", {350, 400, 500}, 0.85, 0, 30.72, 28, 2, Blow{12, 28, 1, 20.0 / 30}},
      {"enemy_tremor", {90, 100, 120}, 0, 0, 57.6, 10, 1, Blow{4, 8, 1, 0.4}},
      {"enemy_wasp", {60, 70, 80}, 0, 0, 49.92, 8, 1, std::nullopt},
      {"enemy_wasp_queen", {280, 320, 400}, 0, 0, 38.4, 40, 5, std::nullopt},
      {"enemy_executioner", {1400, 1600, 2000}, 0, 0, 23.04, 130, 2, std::nullopt},
      {"enemy_munra", {700, 800, 1000}, 0, 0, 15.36, 100, 1, Blow{30, 60, 1, 13.0 / 30}},
      {"enemy_efreeti_small", {180, 200, 250}, 0, 0, 38.4, 20, 2, Blow{30, 60, 2, 0.4}},
  };
  for (int level : {DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD}) {
    // Patching changes the templates themselves, so each level starts from a fresh load. Without
    // it the second level would scale numbers the first had already scaled. The probe is lost with
    // the reload too, which is why it is registered inside the loop, before the patch that must
    // reach it.
    entity_db.load();
    // An enemy written with 45 hit points: scaled and rounded up to tens, none on veteran.
    EntityPtr probe = entity_db.register_t("enemy_test_45", "enemy");
    // Most rows of the table fit 0.7 of the hard value on easy and 0.8 on normal, rounded up to
    // tens. For 45 that is 31.5 and 36, and both go up to 40; on hard the 45 stays, though it is
    // no multiple of ten. The lookup by level - 1 relies on the levels being numbered from 1 in
    // the order easy, normal, hard.
    probe->health->hp_max = 45;
    difficulty.set_level(level);
    difficulty.patch_templates();
    EXPECT_EQ(probe->health->hp_max.value(), (std::array<double, 3>{40, 40, 45})[level - 1]);
    for (const enemy_template_test::Values& c : cases) {
      SCOPED_TRACE(fmt::sprintf("%s on %d", c.name, level));
      enemy_template_test::expect_values(c, level);
    }
  }
  // The executioner's two blows share 1.5 s; the killing one, kept off heroes, comes first.
  const Melee& ex = *t("enemy_executioner")->melee;
  // From here on the templates are as the last pass of the loop left them, patched for hard.
  EXPECT_EQ(ex.cooldown, 1.5);
  // Fatal on purpose: the lines below index both attacks.
  ASSERT_EQ(ex.attacks.size(), 2u);
  EXPECT_TRUE(ex.attacks[0].instakill && ex.attacks[0].shared_cooldown);
  // A hero is refused by the first blow's ban, and the second blow bans nobody, so the order and
  // the two masks belong together.
  EXPECT_EQ(ex.attacks[0].vis_bans, F_HERO);
  EXPECT_FALSE(ex.attacks[1].instakill);
  EXPECT_EQ(ex.attacks[1].vis_bans, 0u);
  EXPECT_EQ(ex.attacks[1].damage_min.value(), 30);
  EXPECT_EQ(ex.attacks[1].damage_max.value(), 60);
  EXPECT_DOUBLE_EQ(ex.attacks[1].hit_time.value(), 0.5);
  EXPECT_DOUBLE_EQ(ex.attacks[1].dodge_time.value(), 11.0 / 30);
  // The ranged attacks: bullet, reach, cooldown and when the shot leaves.
  struct Shot {
    const char* name;
    const char* bullet;
    double min_range, max_range, cooldown, shoot_time;
  };
  for (const Shot& s :
       {Shot{"enemy_desert_archer", "arrow_desert_archer", 25.6, 147.2, 1.4, 5.0 / 30},
        Shot{"enemy_munra", "bolt_munra", 25.6, 115.2, 1.3, 11.0 / 30}}) {
    const Attack& a = t(s.name)->ranged->attacks.at(0);
    EXPECT_EQ(a.bullet, std::optional<std::string>(s.bullet)) << s.name;
    EXPECT_EQ(a.min_range, s.min_range) << s.name;
    EXPECT_EQ(a.max_range, s.max_range) << s.name;
    EXPECT_EQ(a.cooldown.value(), s.cooldown) << s.name;
    // Times written as thirtieths are compared with a few units of rounding allowed, since a
    // quotient may be computed another way. The ranges and cooldowns above are plain decimals and
    // must match exactly.
    EXPECT_DOUBLE_EQ(a.shoot_time.value(), s.shoot_time) << s.name;
    EXPECT_TRUE(a.hold_advance) << s.name;
  }
}

TEST_F(DesertTemplates, StatsRecordsShowTheMeleeDamageAndTheProtections) {
  struct Case {
    const char* name;
    std::optional<double> lo, hi;
    double armor, magic_armor;
  };
  // The executioner's 30 to 60 is its second blow; the killing blow listed first must not supply
  // the numbers. The wasps have no blow, so their damage must be empty: an empty optional is not
  // equal to 0, and a record showing 0 would fail.
  for (const Case& c :
       {Case{"enemy_desert_archer", 10, 20, 0, 0.3},  // its blow, not its arrow
        Case{"enemy_wasp", std::nullopt, std::nullopt, 0, 0},
        Case{"enemy_wasp_queen", std::nullopt, std::nullopt, 0, 0},
        Case{"enemy_desert_wolf", 12, 18, 0, 0.5}, Case{"enemy_executioner", 30, 60, 0, 0},
        Case{"enemy_scorpion", 12, 28, 0.85, 0}}) {
    const Stats s = scripts::enemy_basic::get_info(t(c.name).get());
    EXPECT_EQ(s.damage_min, c.lo) << c.name;
    EXPECT_EQ(s.damage_max, c.hi) << c.name;
    EXPECT_EQ(s.armor, c.armor) << c.name;
    EXPECT_EQ(s.magic_armor, c.magic_armor) << c.name;
  }
}

// Every desert enemy of the encyclopedia list has its picture number, and the thumbnail, the
// large picture and the info-bar portrait it names are frames of the generated catalogues.
TEST_F(DesertTemplates, EncyclopediaEntriesHaveTheirPictures) {
  const std::string folder = std::string(VH_BINARY_DIR) + "/assets/vh2-phone/images/iphonehd";
  // image_db is shared by all tests. Emptying it first means a frame can be found only in the
  // three catalogues loaded here, not in one left by an earlier test.
  zframe::image_db.reset();
  for (const char* atlas : {"encyclopedia", "encyclopedia_thumbs", "gui_portraits"}) {
    zframe::image_db.load_catalogue(1.0, folder, atlas);
  }
  // Counts the entries really checked, so that a list without desert enemies cannot pass by
  // skipping everything.
  int seen = 0;
  for (const auto& entry : GS().encyclopedia_enemies) {
    if (std::find(std::begin(DESERT_ENEMIES), std::end(DESERT_ENEMIES), entry.name) ==
        std::end(DESERT_ENEMIES)) {
      continue;
    }
    ++seen;
    SCOPED_TRACE(entry.name);
    EntityPtr e = t(entry.name.c_str());
    // Fatal, because the lines below dereference both optionals.
    ASSERT_TRUE(e && e->info->enc_icon && e->info->portrait);
    // The number is padded to two digits behind the fixed 02: picture 7 is looked up as
    // encyclopedia_creep_thumbs_0207.
    EXPECT_TRUE(
        zframe::image_db.s(fmt::sprintf("encyclopedia_creep_thumbs_02%02i", *e->info->enc_icon)));
    EXPECT_TRUE(zframe::image_db.s(fmt::sprintf("encyclopedia_creep_02%02d", *e->info->enc_icon)));
    EXPECT_TRUE(zframe::image_db.s(*e->info->portrait));
  }
  EXPECT_EQ(seen, 14);
  zframe::image_db.reset();
}

// In endless mode the mummy wizard's bolt and heal and the desert archer's arrow scale by
// their own progression keys, rounded.
TEST_F(DesertTemplates, EndlessFactorMapsFollowTheirProgressionKeys) {
  // DEFAULT has a factor of 1, which changes nothing, so a scaled result can come only from the
  // enemy's own key. The bolt and the heal belong to one enemy but use different keys,
  // rangedDamage and healPoints, with different factors.
  const char* data = R"({
    gold = 500, lifes = 10, max_paths = 1, waves_to_increment = 10, pathConfig = {{0}},
    difficulties = {{ max_paths = 1, waves = {{ next_wave_interval = 600, spawns = {
      { creep = "enemy_munra", cant = 1, interval = 30, path = 0 } } }} }},
    enemyProgression = {
      DEFAULT = { health = { cicle = 1, factor = 1 }, damage = { cicle = 1, factor = 1 } },
      enemy_munra = { rangedDamage = { cicle = 1, factor = 1.1 },
                      healPoints = { cicle = 1, factor = 1.05 } },
      enemy_desert_archer = { rangedDamage = { cicle = 2, factor = 1.2 } },
    },
  })";
  std::optional<zcore::Value> v = zcore::read_data_text(data, "endless test data");
  ASSERT_TRUE(v);
  ASSERT_TRUE(wave_db.load_value(*v, GAME_MODE_ENDLESS, "endless test data"));
  struct Case {
    const char* tpl;
    const char* path_lo;
    double lo, hi;
    double factor;  // after ten groups
  };
  // Group 11 is ten groups after the first sight. With a cicle of 1 that makes ten steps, with the
  // arrow's cicle of 2 only five. The bolt goes from 20 and 40 to 52 and 104, the arrow from 20
  // and 30 to 50 and 75, the heal from 100 to 163.
  for (const Case& c : {Case{"bolt_munra", "bullet", 20, 40, std::pow(1.1, 10)},
                        Case{"arrow_desert_archer", "bullet", 20, 30, std::pow(1.2, 5)},
                        Case{"mod_munra_heal", "hps", 100, 100, std::pow(1.05, 10)}}) {
    SCOPED_TRACE(c.tpl);
    EntityPtr first = entity_db.create_entity(c.tpl);
    // This call must come first: it fixes group 1 as the start from which the steps of the later
    // entity are counted.
    wave_db.set_entity_progression(*first, 1);  // first sight: unscaled
    EntityPtr later = entity_db.create_entity(c.tpl);
    wave_db.set_entity_progression(*later, 11);
    double lo = 0, hi = 0;
    if (std::string(c.path_lo) == "bullet") {
      lo = later->bullet->damage_min.value();
      hi = later->bullet->damage_max.value();
    } else {
      lo = later->hps->heal_min;
      hi = later->hps->heal_max;
    }
    // Adding 0.5 and taking the floor rounds to the nearest whole number: 20 times 1.1 to the
    // tenth is 51.87, so 52.
    EXPECT_EQ(lo, std::floor(c.lo * c.factor + 0.5));
    EXPECT_EQ(hi, std::floor(c.hi * c.factor + 0.5));
  }
  // wave_db is global, so the endless data is cleared before another test uses it.
  wave_db.init();
}

}  // namespace
