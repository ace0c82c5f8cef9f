// The jungle enemies and the story bosses as this game's template module registers them: their
// values at each difficulty, their attacks, stats and encyclopedia pictures, and the companions
// the bosses' scripts will use (the barrel, the falling ape, the sand over a tower).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/difficulty.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/utils_targets.h"
#include "lib/zcore/format.h"
#include "lib/zframe/image_db.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/enemies/enemy_template_test_support.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/enemies/scripts_enemies_jungle.h"
#include "vh2/game_module.h"
#include "vh2/game_settings.h"

namespace {

// Fifteen names, of which two, the tiny spider and the savage bird without a rider, have no
// encyclopedia entry. The picture test depends on that split when it expects 13 from this list.
const char* const JUNGLE_ENEMIES[] = {"enemy_cannibal",
                                      "enemy_hunter",
                                      "enemy_shaman_priest",
                                      "enemy_shaman_shield",
                                      "enemy_shaman_magic",
                                      "enemy_shaman_necro",
                                      "enemy_cannibal_zombie",
                                      "enemy_jungle_spider_tiny",
                                      "enemy_jungle_spider_small",
                                      "enemy_jungle_spider_big",
                                      "enemy_gorilla",
                                      "enemy_alien_breeder",
                                      "enemy_alien_reaper",
                                      "enemy_savage_bird",
                                      "enemy_savage_bird_rider"};
// The small ape is grouped with the bosses because it arrives with one, but it is an ordinary
// enemy: the checks on boss flags, size and markers further down name the other three and leave it
// out.
const char* const BOSSES[] = {"eb_efreeti", "eb_gorilla", "eb_umbra", "enemy_gorilla_small"};

class JungleTemplates : public enemy_template_test::GameTemplates {};

TEST_F(JungleTemplates, EveryTemplateRegistersWithNoErrorLine) {
  // Set up before load() so that it hears what is logged during registration.
  LogCapture log({"templates", "entity_db", "game_scripts", "script_names"});
  entity_db.load();
  for (const std::string& line : log.lines) {
    EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
  }
  std::vector<std::string> names(std::begin(JUNGLE_ENEMIES), std::end(JUNGLE_ENEMIES));
  names.insert(names.end(), std::begin(BOSSES), std::end(BOSSES));
  for (const char* n : {"dart",
                        "mod_dart_poison",
                        "shaman_priest_aura",
                        "mod_shaman_priest_heal",
                        "shaman_shield_aura",
                        "mod_shaman_armor",
                        "shaman_magic_aura",
                        "mod_shaman_magic_armor",
                        "bolt_shaman_necro",
                        "fx_bolt_shaman_necro_hit",
                        "jungle_spider_egg",
                        "alien_egg",
                        "savage_bird_rider_drop_dead",
                        "savage_bird_spear",
                        "mod_efreeti",
                        "fx_gorilla_boss_heal",
                        "fx_gorilla_boss_jump_smoke",
                        "gorilla_boss_barrel",
                        "gorilla_small_liana",
                        "gorilla_small_falling"}) {
    names.push_back(n);
  }
  for (const std::string& n : names) EXPECT_TRUE(entity_db.entities.count(n)) << n;
  // Built on the family's bases and bound to the scripts that carry them.
  struct Binding {
    // Held as strings so that the comparison with name() is by text and not by address.
    const char* tpl;
    std::string insert, update;
  };
  // The pairs matter where a template mixes scripts: the hunter has an insert of its own but
  // shares the mixed_water update. The barrel and the falling ape are both thrown things, yet the
  // barrel is bound to enemy_bomb, which must hurt soldiers and spare enemies, while the ape uses
  // the plain bomb.
  for (const Binding& b :
       {Binding{"enemy_cannibal", "scripts.enemy_basic.insert", "scripts.enemy_cannibal.update"},
        Binding{"enemy_hunter", "scripts.enemy_hunter.insert", "scripts.enemy_mixed_water.update"},
        Binding{"enemy_jungle_spider_big", "scripts.enemy_basic.insert",
                "scripts.enemy_spider_big.update"},
        Binding{"enemy_alien_breeder", "scripts.enemy_alien_breeder.insert",
                "scripts.enemy_alien_breeder.update"},
        Binding{"enemy_shaman_necro", "scripts.enemy_basic.insert",
                "scripts.enemy_shaman_necro.update"},
        Binding{"enemy_savage_bird", "scripts.enemy_basic.insert", "scripts.enemy_passive.update"},
        Binding{"alien_egg", "", "scripts.alien_egg.update"},
        Binding{"jungle_spider_egg", "", "scripts.enemies_spawner.update"},
        Binding{"shaman_priest_aura", "scripts.aura_apply_mod.insert",
                "scripts.aura_apply_mod.update"},
        Binding{"mod_efreeti", "", "scripts.mod_tower_block.update"},
        Binding{"gorilla_boss_barrel", "scripts.enemy_bomb.insert", "scripts.enemy_bomb.update"},
        Binding{"gorilla_small_falling", "scripts.bomb.insert", "scripts.bomb.update"},
        Binding{"eb_umbra", "scripts.eb_umbra.insert", "scripts.eb_umbra.update"}}) {
    const MainScript& s = *t(b.tpl)->main_script;
    EXPECT_EQ(s.insert.name(), b.insert) << b.tpl;
    EXPECT_EQ(s.update.name(), b.update) << b.tpl;
  }
  EXPECT_EQ(t("dart")->main_script->update.name(), std::string("scripts.arrow.update"));
  EXPECT_EQ(t("bolt_shaman_necro")->main_script->update.name(),
            std::string("scripts.bolt_enemy.update"));
}

TEST_F(JungleTemplates, GameplayValuesAtEachDifficulty) {
  using enemy_template_test::Blow;
  // Hit points on easy, normal and hard come first, then armor and magic armor. Nearly all rows
  // are 0.7 and 0.8 of the hard value, rounded up to tens: 250 gives 175, so 180, and then 200.
  // The tiny spider with 15, 20, 25 and the three eb_ bosses do not follow this, so their numbers
  // cannot be worked out from the hard one. When a hard value changes, the two beside it change
  // with it.
  const enemy_template_test::Values cases[] = {
      {"enemy_cannibal", {180, 200, 250}, 0, 0, 34.56, 15, 1, Blow{10, 20, 1, 0.4}},
      {"enemy_hunter", {110, 120, 150}, 0, 0, 49.92, 15, 1, Blow{10, 20, 1, 0.4}},
      {"enemy_shaman_priest", {420, 480, 600}, 0, 0, 34.56, 50, 1, Blow{14, 26, 1, 0.4}},
      {"enemy_shaman_shield", {420, 480, 600}, 0.8, 0, 34.56, 50, 1, Blow{14, 26, 1, 0.4}},
      {"enemy_shaman_magic", {420, 480, 600}, 0, 0.9, 34.56, 50, 1, Blow{14, 26, 1, 0.4}},
      {"enemy_shaman_necro", {560, 640, 800}, 0, 0, 34.56, 50, 1, Blow{15, 30, 1, 0.4}},
      {"enemy_cannibal_zombie", {350, 400, 500}, 0, 0, 23.04, 0, 1, Blow{30, 50, 1, 0.4}},
      {"enemy_jungle_spider_tiny", {15, 20, 25}, 0, 0.5, 115.2, 0, 1, Blow{1, 5, 1, 0.4}},
      {"enemy_jungle_spider_small", {70, 80, 100}, 0, 0.65, 57.6, 8, 1, Blow{10, 20, 1, 0.4}},
      {"enemy_jungle_spider_big", {350, 400, 500}, 0, 0.8, 57.6, 40, 2, Blow{20, 40, 1, 0.4}},
      {"enemy_gorilla", {1960, 2240, 2800}, 0, 0, 30.72, 160, 5, Blow{40, 80, 2.5, 0.5}},
      {"enemy_alien_breeder", {100, 120, 140}, 0, 0.6, 88.32, 5, 1, std::nullopt},
      {"enemy_alien_reaper", {350, 400, 500}, 0, 0.6, 38.4, 10, 1, Blow{30, 60, 1, 0.3}},
      {"enemy_savage_bird", {110, 120, 150}, 0, 0, 76.8, 15, 1, std::nullopt},
      {"enemy_savage_bird_rider", {180, 200, 250}, 0, 0, 38.4, 25, 1, std::nullopt},
      {"eb_efreeti", {7000, 8000, 8000}, 0, 0, 13.44, 0, 20, std::nullopt},
      {"eb_gorilla", {8000, 12000, 12000}, 0, 0, 19.2, 0, 20, Blow{200, 500, 2, 17.0 / 30}},
      {"eb_umbra", {7000, 9000, 9999}, 0, 0, 19.2, 0, 20, std::nullopt},
      {"enemy_gorilla_small", {840, 960, 1200}, 0, 0, 38.4, 50, 2, Blow{50, 100, 2, 0.4}},
  };
  for (int level : {DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD}) {
    // A fresh load for each level, since patch_templates() writes into the templates and a second
    // patch would work on values already changed. The level is set before the patch that depends
    // on it.
    entity_db.load();
    difficulty.set_level(level);
    difficulty.patch_templates();
    for (const enemy_template_test::Values& c : cases) {
      SCOPED_TRACE(fmt::sprintf("%s on %d", c.name, level));
      enemy_template_test::expect_values(c, level);
      // The jungle's enemies with no blow in the table have none.
      const EntityPtr e = t(c.name);
      // A template may lack the melee component or carry one with an empty list; both count as
      // having no blow. The test of e keeps a template that was not found from being dereferenced,
      // so the loop can go on to the next row.
      if (!c.melee && e && e->melee) {
        EXPECT_TRUE(e->melee->attacks.empty());
      }
    }
  }
  // The shots: bullet, reach, cooldown and when the shot leaves; each holds the advance.
  struct Shot {
    const char* name;
    const char* bullet;
    double min_range, max_range, cooldown, shoot_time;
  };
  // These cooldowns are whole numbers of thirtieths of a second, 22 of them being about 0.733 s,
  // so they are compared with rounding allowed, unlike the ranges, which must be exact.
  for (const Shot& s :
       {Shot{"enemy_hunter", "dart", 40, 147.2, 22.0 / 30, 11.0 / 30},
        Shot{"enemy_shaman_necro", "bolt_shaman_necro", 25.6, 147.2, 58.0 / 30, 11.0 / 30},
        Shot{"enemy_savage_bird_rider", "savage_bird_spear", 32, 166.4, 41.0 / 30, 5.0 / 30}}) {
    const Attack& a = t(s.name)->ranged->attacks.at(0);
    EXPECT_EQ(a.bullet, std::optional<std::string>(s.bullet)) << s.name;
    EXPECT_EQ(a.min_range, s.min_range) << s.name;
    EXPECT_EQ(a.max_range, s.max_range) << s.name;
    EXPECT_DOUBLE_EQ(a.cooldown.value(), s.cooldown) << s.name;
    EXPECT_DOUBLE_EQ(a.shoot_time.value(), s.shoot_time) << s.name;
    EXPECT_TRUE(a.hold_advance) << s.name;
  }
  // Checked for the rider alone; the loop above covers only what the three shooters have in
  // common.
  EXPECT_TRUE(t("enemy_savage_bird_rider")->ranged->attacks.at(0).sync_animation);
  // The gorilla's blow is an area blow on up to ten soldiers 30 px ahead.
  const Attack& smash = t("enemy_gorilla")->melee->attacks.at(0);
  // The optional fields are compared with filled optionals, so a field left unset fails its own
  // line and does not throw. Count, radius and offset describe the area blow together: the circle
  // of 51.2 px is centred 30 px in front of the ape, not on it.
  EXPECT_EQ(smash.type, "area");
  EXPECT_EQ(smash.count, std::optional<int>(10));
  EXPECT_EQ(smash.damage_radius, std::optional<double>(51.2));
  EXPECT_EQ(smash.hit_offset, std::optional<Point>(v(30, 0)));
  EXPECT_EQ(smash.damage_type, std::optional<uint32_t>(DAMAGE_PHYSICAL));
  // What the bosses' scripts read.
  EXPECT_EQ(t("eb_efreeti")->attacks->cooldown, std::optional<double>(7));
  // Two different masks: the first stands on the boss as a target, the second belongs to its own
  // component and is the one its script reads.
  EXPECT_EQ(t("eb_efreeti")->vis->bans, F_ALL);
  EXPECT_EQ(t("eb_efreeti")->get<EfreetiBoss>()->bans_in_battlefield, F_SKELETON);
  const UmbraBoss& umbra = *t("eb_umbra")->get<UmbraBoss>();
  // The lists are indexed by the number of pieces alive less one, so index 7 stands for eight.
  // at() throws when a list is shorter than that, which makes a missing entry show up here.
  EXPECT_EQ(umbra.portal_cooldowns_home.at(7), 2);  // eight pieces alive, at home
  EXPECT_EQ(umbra.portal_cooldowns_battlefield.at(7), 3);
  EXPECT_EQ(umbra.tower_ray_cooldowns_home.at(7), 0);
  EXPECT_EQ(t("eb_gorilla")->get<GorillaBoss>()->on_tower_time, 9);
  // The sand over a tower: 10 s of the tower block, its sound when it breaks.
  EXPECT_EQ(t("mod_efreeti")->modifier->duration.value(), 10);
  // The ten seconds above are what the sand test at the end of the file plays through on a real
  // tower.
  EXPECT_EQ(t("mod_efreeti")->sound_events->finish, SoundIds{"BossEfreetiTowerReleased"});
  for (const char* b : {"eb_efreeti", "eb_gorilla", "eb_umbra"}) {
    const EntityPtr e = t(b);
    // Masked with F_BOSS because the flags may hold other bits as well; only this one is required.
    EXPECT_TRUE(e->vis->flags & F_BOSS) << b;
    EXPECT_EQ(e->unit->size, UNIT_SIZE_LARGE) << b;
    EXPECT_EQ(e->health_bar->type, HEALTH_BAR_SIZE_LARGE) << b;
    EXPECT_TRUE(e->unit->marker_hidden) << b;
    EXPECT_FALSE(e->unit->show_blood_pool) << b;
  }
}

// The genie's polymorph takes soldiers that do not ban it, as the djinn's spell does: heroes
// ban it and are never eaten; a barracks soldier is.
TEST_F(JungleTemplates, TheGeniesPolymorphSparesThoseThatBanIt) {
  const Attack& polymorph = t("eb_efreeti")->attacks->list.at(0);
  // The attack carries the polymorph flag and bans nothing itself, so whether a target is taken
  // rests on the target's own bans. Adding a ban here would hide a hero that had lost its
  // protection.
  EXPECT_EQ(polymorph.vis_flags, F_POLYMORPH);
  EXPECT_EQ(polymorph.vis_bans, 0u);
  struct Case {
    const char* tpl;
    bool taken;
  };
  // One soldier that must pass and two heroes that must not. The soldier matters as much as the
  // heroes: without it a check that refuses everybody would pass.
  for (const Case& c :
       {Case{"soldier_militia", true}, Case{"hero_mirage", false}, Case{"hero_alric", false}}) {
    SCOPED_TRACE(c.tpl);
    const EntityPtr target = t(c.tpl);
    ASSERT_TRUE(target && target->vis);
    // The same flags_pass() test is applied to the template's vis, so no battle is needed.
    EXPECT_EQ(utils::flags_pass(*target->vis, polymorph), c.taken);
  }
}

TEST_F(JungleTemplates, BreederStatsShowItsFixedBiteAndEveryOtherEnemyItsBlow) {
  // The breeder has no Blow in the table above, so a record built from melee attacks would have no
  // damage to show. Its own get_info supplies 10 to 20. That range is for display; the bite itself
  // is worked out from the victim by breeder_bite(), tested further down.
  const Stats breeder = scripts::enemy_alien_breeder::get_info(t("enemy_alien_breeder").get());
  EXPECT_EQ(breeder.damage_min, std::optional<double>(10));
  EXPECT_EQ(breeder.damage_max, std::optional<double>(20));
  EXPECT_EQ(breeder.magic_armor, 0.6);
  EXPECT_EQ(breeder.lives, 1);
  // Calling the function directly does not prove that the game reaches it, so the binding in the
  // template is checked too.
  EXPECT_EQ(t("enemy_alien_breeder")->info->fn.name(),
            std::string("scripts.enemy_alien_breeder.get_info"));
}

// Every jungle enemy and boss of the encyclopedia list has its picture number, and the
// thumbnail, the large picture and the info-bar portrait it names are frames of the catalogues.
TEST_F(JungleTemplates, EncyclopediaEntriesHaveTheirPictures) {
  const std::string folder = std::string(VH_BINARY_DIR) + "/assets/vh2-phone/images/iphonehd";
  // Starts from an empty image_db, so a frame has to come from one of the three catalogues loaded
  // next.
  zframe::image_db.reset();
  for (const char* atlas : {"encyclopedia", "encyclopedia_thumbs", "gui_portraits"}) {
    zframe::image_db.load_catalogue(1.0, folder, atlas);
  }
  std::vector<std::string> ours(std::begin(JUNGLE_ENEMIES), std::end(JUNGLE_ENEMIES));
  ours.insert(ours.end(), std::begin(BOSSES), std::end(BOSSES));
  int seen = 0;
  for (const auto& entry : GS().encyclopedia_enemies) {
    if (std::find(ours.begin(), ours.end(), entry.name) == ours.end()) continue;
    ++seen;
    SCOPED_TRACE(entry.name);
    EntityPtr e = t(entry.name.c_str());
    // Stops here when a number or portrait is missing, as both are dereferenced below.
    ASSERT_TRUE(e && e->info->enc_icon && e->info->portrait);
    // Two digits after the fixed 02, so picture 5 is encyclopedia_creep_thumbs_0205, and the large
    // picture has the same number under its own prefix.
    EXPECT_TRUE(
        zframe::image_db.s(fmt::sprintf("encyclopedia_creep_thumbs_02%02i", *e->info->enc_icon)));
    EXPECT_TRUE(zframe::image_db.s(fmt::sprintf("encyclopedia_creep_02%02d", *e->info->enc_icon)));
    EXPECT_TRUE(zframe::image_db.s(*e->info->portrait));
  }
  // Thirteen of the fifteen jungle enemies and all four names in BOSSES. The sum also guards
  // against the loop skipping every entry and passing with nothing checked.
  EXPECT_EQ(seen, 13 + 4);
  // The two left out of the list have a portrait and no picture number.
  for (const char* n : {"enemy_jungle_spider_tiny", "enemy_savage_bird"}) {
    // The portrait is still required of these two, since the info bar can show an enemy that has
    // no page in the encyclopedia.
    EXPECT_FALSE(t(n)->info->enc_icon) << n;
    EXPECT_TRUE(zframe::image_db.s(*t(n)->info->portrait)) << n;
  }
  // Only after the last portrait is looked up, because this drops the catalogues.
  zframe::image_db.reset();
}

// The components come with the game's templates, whatever ran before.
class BreederBite : public enemy_template_test::GameTemplates {};

TEST_F(BreederBite, IsAFifthOfAHerosHitPointsAndTwoFifthsOfASoldiersKeptWithinOneAndItsMaximum) {
  struct Case {
    bool hero;
    double hp, hp_max, bite;
  };
  // The share is taken from the current hit points, not the maximum: a soldier with 1 of 200 left
  // gives 0.4, raised to 1, where two fifths of the maximum would be 80. A hero with 3 of 400
  // gives 0.6 and so 1 as well. The full ones give 500 / 5 = 100 and 50 * 2 / 5 = 20. In the last
  // case the maximum is 0.5, below the least bite, and the least bite of 1 wins.
  for (const Case& c : {Case{true, 500, 500, 100}, Case{false, 1, 200, 1}, Case{false, 50, 50, 20},
                        Case{true, 3, 400, 1}, Case{false, 0.5, 0.5, 1}}) {
    // A bare entity that never enters a battle; breeder_bite() needs just its health and whether a
    // hero component is there.
    Entity victim;
    ASSERT_TRUE(entity_db.add_comps(&victim, {"health"}));
    if (c.hero) {
      ASSERT_TRUE(entity_db.add_comps(&victim, {"hero"}));
    }
    victim.health->hp_max = c.hp_max;
    victim.health->hp = c.hp;
    EXPECT_EQ(vh2_scripts::breeder_bite(victim), c.bite) << c.hp;
  }
}

// ---- the bosses' projectiles on the road ----------------------------------------------------

using battle_test::all_of;
using battle_test::Battle;

// The road fixture has no parameter of its own, so the parameter interface is added beside it and
// tick() reads the step from it. Each TEST_P of this suite runs twice, at 30 and at 60 ticks a
// second, including the one in the second namespace block below. Waits are therefore best written
// in seconds, since a fixed number of ticks lasts half as long in the second run.
class BossCompanions : public enemy_test::GameRoadTest,
                       public ::testing::WithParamInterface<double> {
 protected:
  double tick() const { return GetParam(); }
  // The list names the systems the battle runs. A test that relies on another one has to add it
  // here.
  Battle battle() const {
    return Battle({"mod_lifecycle", "main_script", "timed", "tween", "health", "render"}, tick());
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, BossCompanions, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(BossCompanions, TheBarrelDealsItsRandomRangeToSoldiersWithoutFallOffAndSparesEnemies) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  std::vector<EntityPtr> soldiers;
  // All three stand on the line of the landing point, at 0, 30 and 45 px from it. The last is
  // close to the edge of the 51.2 px radius, so damage that fell off with distance would show
  // there first.
  for (double dx : {0.0, 30.0, 45.0}) {
    soldiers.push_back(add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", 200 + dx)));
  }
  EntityPtr enemy = add(b, "enemy_bouncer", "{nav_path = {ni = 21}}");
  // Stunned so that it does not walk on while the barrel is in the air.
  enemy->unit->is_stunned = true;
  EntityPtr barrel =
      battle_test::make("gorilla_boss_barrel",
                        "{pos = v(100, 200), bullet = {from = v(100, 200), to = v(200, 100)}}");
  b.insert(barrel);
  std::vector<EntityPtr> hits;
  // Stops at the first tick that brings damage, so all the hits counted below belong to one
  // explosion. The limit of 200 ticks is 6.7 s at 30 a second and 3.3 s at 60, and the barrel must
  // land within the shorter one.
  for (int i = 0; i < 200 && hits.empty(); ++i) {
    b.ticks(1);
    for (const EntityPtr& d : b.store->damage_queue) hits.push_back(d);
  }
  // If the barrel never lands the test ends here, instead of running the checks over an empty
  // list.
  ASSERT_FALSE(hits.empty());
  std::vector<int> hit_ids;
  for (const EntityPtr& d : hits) {
    hit_ids.push_back(*d->damage->target_id);
    // The bounds are the same for the soldier at the centre and the one 45 px away. A share lost
    // to distance would have to leave at least 100 to go unnoticed.
    EXPECT_GE(d->damage->value, 100);
    EXPECT_LE(d->damage->value, 150);
  }
  EXPECT_EQ(std::count(hit_ids.begin(), hit_ids.end(), enemy->id), 0);
  // Together with the zero above, three hits leave no room for the enemy, and a soldier left out
  // would make the count too low.
  EXPECT_EQ(hits.size(), 3u) << "all three are inside its 51.2 px";
}

TEST_P(BossCompanions, AFallingSmallApeBecomesAnApeWhereItLandsUnlessInWater) {
  for (bool water : {false, true}) {
    SCOPED_TRACE(water);
    Battle b = battle();
    // A whole block of cells is flooded, so the test need not work out which cell the point (250,
    // 100) falls in.
    if (water) battle_test::fill_cells(1, 64, 1, 32, TERRAIN_WATER);
    EntityPtr fall =
        battle_test::make("gorilla_small_falling",
                          "{pos = v(150, 300), bullet = {from = v(150, 300), to = v(250, 100)}}");
    b.insert(fall);
    // One tick is run before the loop first asks whether the falling ape is in the battle. The
    // loop then ends when the ape is gone or after 200 more ticks, whichever is sooner.
    b.ticks(1);
    for (int i = 0; i < 200 && b.has(fall); ++i) b.ticks(1);
    // Looked up once the fall is over, since the walking ape is a new entity made from another
    // template.
    const std::vector<EntityPtr> apes = all_of(b, "enemy_gorilla_small");
    if (water) {
      EXPECT_TRUE(apes.empty()) << "only the splash shows";
    } else {
      // Exactly one, and fatal, because its position is read next. The 5 px allowed there leave
      // room for the small shift its insertion makes.
      ASSERT_EQ(apes.size(), 1u);
      // It is created where the fall ends (its own insertion then takes it to the path).
      EXPECT_NEAR(apes[0]->pos->x, 250, 5);
      EXPECT_NEAR(apes[0]->pos->y, 100, 5);
    }
  }
}

}  // namespace

namespace {

// The tower is followed through three moments: shortly after the sand arrives, just before the ten
// seconds are up, and after the end animation. Both effects, the block and the hidden sprite, must
// come and go together.
TEST_P(BossCompanions, TheGeniesSandBlocksATowerAndHidesItForTenSeconds) {
  Battle b = battle();
  // A built tower that only stands there.
  battle_test::register_template("test_tower", R"({pos = v(200, 150), tower = {}, ui = {},
        render = {sprites = {{name = "decal_spear", animated = false}}}})");
  EntityPtr tower = add(b, "test_tower");
  // The target is given by id and set before the insertion, so the modifier enters the battle
  // already knowing its tower.
  EntityPtr sand = battle_test::make("mod_efreeti");
  sand->modifier->target_id = tower->id;
  b.insert(sand);
  // Ten ticks are a third of a second in one run and a sixth in the other, enough in both for the
  // tower to be covered.
  b.ticks(10);
  EXPECT_TRUE(tower->tower->blocked);
  EXPECT_TRUE(tower->render->sprites[0].hidden) << "buried";
  // Nine seconds more make about 9.3 s or 9.2 s since the insertion, still short of ten, so the
  // block must hold at both tick rates.
  const double until = b.store->tick_ts + 9;
  while (b.store->tick_ts < until) b.ticks(1);
  EXPECT_TRUE(tower->tower->blocked);
  // Past 10 s it breaks in its "end" animation.
  while (b.store->tick_ts < until + 2) b.ticks(1);
  // Now 11.2 s or more have passed: the ten seconds and over one more for the end animation.
  // Checking right at ten seconds would be too early, because the sand breaks during that
  // animation.
  EXPECT_FALSE(tower->tower->blocked) << "the sand broke";
  // The sprite was visible before the sand came, so it must be shown again and not stay hidden on
  // a working tower.
  EXPECT_FALSE(tower->render->sprites[0].hidden);
}

}  // namespace
