// The sea and halloween enemies as this game's template module registers them: their values at
// each difficulty, their water forms, immunities, attacks and encyclopedia icons, and the
// companions their scripts make.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/difficulty.h"
#include "all/entity_db.h"
#include "lib/zcore/format.h"
#include "tests/all/log_capture.h"
#include "tests/vh2/enemies/enemy_template_test_support.h"
#include "vh2/enemies/scripts_enemies_halloween.h"
#include "vh2/enemies/scripts_enemies_sea.h"

namespace {

using enemy_template_test::Blow;

// Compares the registered templates with tables of literal figures: a test declares a small row
// type, walks its rows, looks up the template by name through t() and names the row in the failure
// message. The tests work on the global entity_db, and the difficulty test also changes the global
// difficulty, where the order load, set_level, patch_templates matters. Checks that guard a later
// dereference use ASSERT, which ends the test at once; the rest use EXPECT, so one run can report
// several wrong values. A deliberate change of balance in a template needs the same change in the
// row here.
class SeaAndHalloweenTemplates : public enemy_template_test::GameTemplates {};

TEST_F(SeaAndHalloweenTemplates, EveryTemplateRegistersWithNoErrorLineAndItsScripts) {
  // The capture has to exist before load() runs, because the lines wanted here are the ones
  // written while the templates register.
  LogCapture log({"templates", "entity_db", "game_scripts", "script_names"});
  entity_db.load();
  for (const std::string& line : log.lines)
    EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
  struct Binding {
    const char* tpl;
    const char* update;
  };
  // The rows mix enemies with auras and projectiles, since a script name bound wrongly would leave
  // any of them with the wrong behaviour.
  for (const Binding& b :
       {Binding{"enemy_greenfin", "scripts.enemy_mixed_water.update"},
        Binding{"enemy_deviltide", "scripts.enemy_mixed_water.update"},
        Binding{"enemy_redspine", "scripts.enemy_mixed_water.update"},
        Binding{"enemy_bloodshell", "scripts.enemy_mixed_water.update"},
        Binding{"enemy_deviltide_shark", "scripts.enemy_deviltide_shark.update"},
        Binding{"enemy_bluegale", "scripts.enemy_bluegale.update"},
        Binding{"enemy_blacksurge", "scripts.enemy_blacksurge.update"},
        Binding{"enemy_bat", "scripts.enemy_passive.update"},
        Binding{"enemy_ghost", "scripts.enemy_passive.update"},
        Binding{"enemy_ghoul", "scripts.enemy_cannibal.update"},
        Binding{"enemy_phantom_warrior", "scripts.enemy_mixed.update"},
        Binding{"enemy_elvira", "scripts.enemy_mixed.update"},
        Binding{"enemy_headless_horseman", "scripts.enemy_headless_horseman.update"},
        Binding{"phantom_warrior_aura", "scripts.phantom_warrior_aura.update"},
        Binding{"headless_horseman_spawner_aura", "scripts.headless_horseman_spawner_aura.update"},
        Binding{"ghost_sound_aura", "scripts.loop_sound_aura.update"},
        Binding{"harpoon_redspine", "scripts.arrow.update"},
        Binding{"headless_horseman_pumpkin", "scripts.enemy_bomb.update"}}) {
    const EntityPtr e = t(b.tpl);
    // A missing template ends the whole test here, so the rows after it go unchecked, but the
    // dereference on the next line never meets a null pointer.
    ASSERT_TRUE(e) << b.tpl;
    // Wrapping the name in std::string makes this a comparison of text; two plain C strings would
    // be compared by address.
    EXPECT_EQ(std::string(e->main_script->update.name()), b.update) << b.tpl;
    // Auras and projectiles have no enemy component and skip this check, as the shared insert
    // script is expected of enemies only.
    if (e->enemy) {
      EXPECT_EQ(std::string(e->main_script->insert.name()), "scripts.enemy_basic.insert") << b.tpl;
    }
  }
  EXPECT_EQ(std::string(t("enemy_deviltide_shark")->info->fn.name()),
            "scripts.enemy_deviltide_shark.get_info");
}

TEST_F(SeaAndHalloweenTemplates, ValuesAtEachDifficulty) {
  // In each row the first two numbers in braces are 0.7 and 0.8 of the third, rounded up to a
  // multiple of ten: 450 gives 315, so 320, and then 360; 75 gives 52.5, so 60, and then 60 again.
  // A row with std::nullopt in place of a Blow belongs to an enemy without a melee blow.
  const enemy_template_test::Values cases[] = {
      {"enemy_greenfin", {320, 360, 450}, 0, 0, 57.6, 20, 1, Blow{6, 14, 1, 0.3}},
      {"enemy_deviltide", {350, 400, 500}, 0.5, 0, 49.92, 20, 1, Blow{10, 20, 1, 0.3}},
      {"enemy_deviltide_shark", {350, 400, 500}, 0.5, 0, 84.48, 20, 1, std::nullopt},
      {"enemy_redspine", {1190, 1360, 1700}, 0, 0, 38.4, 40, 1, Blow{25, 35, 1, 20.0 / 30}},
      {"enemy_blacksurge", {840, 960, 1200}, 0.7, 0, 19.2, 50, 1, Blow{30, 50, 1, 28.0 / 30}},
      {"enemy_bluegale", {1680, 1920, 2400}, 0, 0, 30.72, 60, 3, Blow{60, 120, 2, 1}},
      {"enemy_bloodshell", {2240, 2560, 3200}, 0.95, 0, 26.88, 75, 5, Blow{100, 120, 1, 16.0 / 30}},
      {"enemy_bat", {60, 60, 75}, 0, 0, 76.8, 10, 1, std::nullopt},
      {"enemy_ghost", {70, 80, 100}, 0, 0, 34.56, 10, 1, std::nullopt},
      {"enemy_ghoul", {280, 320, 400}, 0.2, 0, 69.12, 20, 1, Blow{15, 25, 1, 0.4}},
      {"enemy_phantom_warrior", {700, 800, 1000}, 0, 0, 26.88, 90, 1, Blow{50, 90, 2, 0.4}},
      {"enemy_elvira", {700, 800, 1000}, 0, 0.9, 34.56, 15, 1, Blow{20, 40, 1, 0.4}},
      {"enemy_headless_horseman", {350, 400, 500}, 0, 0, 134.4, 200, 0, Blow{50, 90, 2, 0.4}},
  };
  for (int level : {DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD}) {
    // Loading again for each level starts from fresh templates, so the patch for one level is not
    // applied on top of the previous one.
    entity_db.load();
    difficulty.set_level(level);
    difficulty.patch_templates();
    for (const enemy_template_test::Values& c : cases) {
      // The failing line lies inside the shared helper, so the trace is what tells which enemy and
      // which level went wrong.
      SCOPED_TRACE(fmt::sprintf("%s on %d", c.name, level));
      enemy_template_test::expect_values(c, level);
    }
  }
}

TEST_F(SeaAndHalloweenTemplates, WaterFormsImmunitiesIconsAndAttacks) {
  struct Swim {
    const char* name;
    // A factor on the land speed: the greenfin's 57.6 times 1.2 comes to 69.12, and the
    // blacksurge's 19.2 times 2 to 38.4.
    double factor;
    uint32_t bans;
  };
  for (const Swim& s : {Swim{"enemy_greenfin", 1.2, F_BLOCK | F_SKELETON},
                        Swim{"enemy_deviltide", 1.15, F_BLOCK | F_SKELETON},
                        Swim{"enemy_redspine", 1.5, F_BLOCK | F_SKELETON},
                        Swim{"enemy_blacksurge", 2, F_BLOCK | F_SKELETON},
                        Swim{"enemy_bluegale", 1.625, F_BLOCK | F_SKELETON},
                        Swim{"enemy_bloodshell", 1.43, F_BLOCK | F_SKELETON | F_DRILL}}) {
    const EntityPtr e = t(s.name);
    ASSERT_TRUE(e->water) << s.name;
    EXPECT_DOUBLE_EQ(e->water->speed_factor, s.factor) << s.name;
    // The whole mask is compared, so an extra ban fails as surely as a missing one. The bloodshell
    // alone keeps F_DRILL here, matching the drill ban it has on land.
    EXPECT_EQ(e->water->vis_bans, s.bans) << s.name;
    EXPECT_EQ(e->sound_events->death_water, SoundIds{"SMWaterDead"}) << s.name;
  }
  EXPECT_FALSE(t("enemy_deviltide_shark")->water) << "it never walks on land";
  // Equality, not a bit test: the shark must carry the water flag from the start, having no water
  // component to switch it over.
  EXPECT_EQ(t("enemy_deviltide_shark")->vis->flags, F_ENEMY | F_WATER);

  struct Immunity {
    const char* name;
    uint32_t immune_to;
    uint32_t bans;
  };
  // Both masks are matched exactly. The bat's 0 therefore asserts that it is immune to no damage
  // type, and the bluegale's 0 that it bans nothing on land.
  for (const Immunity& i : {Immunity{"enemy_bluegale", DAMAGE_MAGICAL, 0},
                            Immunity{"enemy_bloodshell", DAMAGE_EXPLOSION, F_DRILL},
                            Immunity{"enemy_ghost", DAMAGE_PHYSICAL | DAMAGE_EXPLOSION,
                                     F_SKELETON | F_BLOOD | F_DRILL | F_POISON | F_STUN | F_BLOCK},
                            Immunity{"enemy_phantom_warrior", DAMAGE_PHYSICAL | DAMAGE_EXPLOSION,
                                     F_SKELETON | F_BLOOD | F_DRILL | F_POISON},
                            Immunity{"enemy_bat", 0, F_BLOCK | F_SKELETON | F_EAT}}) {
    const EntityPtr e = t(i.name);
    EXPECT_EQ(e->health->immune_to, i.immune_to) << i.name;
    EXPECT_EQ(e->vis->bans, i.bans) << i.name;
  }

  struct Icon {
    const char* name;
    const char* portrait;
    // Empty means the template must have no encyclopedia icon at all, as with the shark, which
    // shares its portrait with the deviltide, and the horseman.
    std::optional<int> enc;
  };
  for (const Icon& i :
       {Icon{"enemy_greenfin", "portraits_sc_0071", 44},
        Icon{"enemy_deviltide", "portraits_sc_0072", 47},
        Icon{"enemy_deviltide_shark", "portraits_sc_0072", std::nullopt},
        Icon{"enemy_redspine", "portraits_sc_0073", 46},
        Icon{"enemy_bluegale", "portraits_sc_0074", 43},
        Icon{"enemy_blacksurge", "portraits_sc_0075", 45},
        Icon{"enemy_bloodshell", "portraits_sc_0076", 42},
        Icon{"enemy_ghost", "portraits_sc_0080", 52}, Icon{"enemy_ghoul", "portraits_sc_0082", 56},
        Icon{"enemy_phantom_warrior", "portraits_sc_0083", 51},
        Icon{"enemy_bat", "portraits_sc_0088", 49},
        Icon{"enemy_headless_horseman", "portraits_sc_0089", std::nullopt},
        Icon{"enemy_elvira", "portraits_sc_0091", 58}}) {
    const EntityPtr e = t(i.name);
    EXPECT_EQ(e->info->portrait, std::optional<std::string>(i.portrait)) << i.name;
    EXPECT_EQ(e->info->enc_icon, i.enc) << i.name;
  }

  // The net comes first (its cooldown is longer) and is refused by who bans a stun or a net.
  const Attack& net = t("enemy_greenfin")->melee->attacks.at(1);
  EXPECT_EQ(net.mod, std::optional<std::string>("mod_greenfin_net"));
  EXPECT_EQ(net.vis_flags, F_STUN | F_NET);
  EXPECT_DOUBLE_EQ(net.cooldown.value(), 8);
  EXPECT_EQ(t("enemy_deviltide")->melee->attacks.at(1).mod, net.mod);

  struct Shot {
    const char* name;
    const char* bullet;
    // The shoot times are written as fractions of 30, so 8.0 / 30 is about 0.267 and 28.0 / 30
    // about 0.933.
    double min_range, max_range, cooldown, shoot;
  };
  for (const Shot& s :
       {Shot{"enemy_redspine", "harpoon_redspine", 40, 125, 3, 8.0 / 30},
        Shot{"enemy_bluegale", "ray_bluegale", 40, 125, 0, 0.6},
        Shot{"enemy_headless_horseman", "headless_horseman_pumpkin", 40, 190, 4, 28.0 / 30}}) {
    const Attack& a = t(s.name)->ranged->attacks.at(0);
    EXPECT_EQ(a.bullet, std::optional<std::string>(s.bullet)) << s.name;
    // The template's range is optional, and an unset optional never equals a number, so this also
    // fails when the range was left out.
    EXPECT_EQ(a.min_range, s.min_range) << s.name;
    EXPECT_EQ(a.max_range, s.max_range) << s.name;
    EXPECT_DOUBLE_EQ(a.cooldown.value(), s.cooldown) << s.name;
    EXPECT_DOUBLE_EQ(a.shoot_time.value(), s.shoot) << s.name;
    EXPECT_TRUE(a.hold_advance) << s.name;
  }
  // The storm sits in the timed attacks, apart from the ray in the ranged list, and at() throws if
  // the entry is missing instead of reading past the end.
  const Attack& storm = t("enemy_bluegale")->timed_attacks->list.at(0);
  EXPECT_EQ(storm.bullet, std::optional<std::string>("bluegale_clouds_aura"));
  EXPECT_DOUBLE_EQ(storm.cooldown.value(), 5);
  const StormNodes& nodes = *t("enemy_bluegale")->get<StormNodes>();
  EXPECT_EQ(nodes.node_random_min, 15);
  EXPECT_EQ(nodes.node_random_max, 30);
  EXPECT_EQ(nodes.nodes_limit, 40);
  const Attack& curse = t("enemy_blacksurge")->timed_attacks->list.at(0);
  EXPECT_EQ(curse.mod, std::optional<std::string>("mod_blacksurge"));
  EXPECT_EQ(curse.count, std::optional<int>(2));
  EXPECT_EQ(curse.max_range, std::optional<double>(200));
  EXPECT_EQ(curse.sound, std::optional<std::string>("SMBlacksurgeHoldTower"));

  // The lady's drain: an attack record of its own, used below 70 % of her hit points.
  const Attack& drain = t("enemy_elvira")->melee->attacks.at(1);
  EXPECT_EQ(drain.animation, std::optional<std::string>("lifesteal"));
  EXPECT_DOUBLE_EQ(drain.cooldown.value(), 8);
  EXPECT_EQ(drain.mod, std::optional<std::string>("mod_elvira_lifesteal"));
  EXPECT_EQ(std::string(drain.fn_can.name()), "scripts.enemy_elvira.can_lifesteal");
  // With the 1000 hit points she has on hard the threshold is 700; on easy, with 700, it is 490.
  EXPECT_DOUBLE_EQ(t("enemy_elvira")->get<Lifesteal>()->health_trigger_factor, 0.7);

  // The moon's factors (the moon's aura applies them).
  EXPECT_EQ(t("enemy_bat")->moon->speed_factor, std::optional<double>(1.5));
  EXPECT_EQ(t("enemy_ghoul")->moon->damage_factor, std::optional<double>(1.5));
  EXPECT_EQ(t("enemy_ghoul")->auras->list.at(0).name,
            std::optional<std::string>("moon_enemy_aura"));

  // The phantom's aura and the horseman's parts.
  const EntityPtr burn = t("phantom_warrior_aura");
  EXPECT_EQ(burn->aura->radius, 128);
  // A cycle of 0.1 means about ten rounds of damage a second, so a small change to the damage per
  // cycle weighs tenfold over a second.
  EXPECT_DOUBLE_EQ(burn->aura->cycle_time, 0.1);
  EXPECT_EQ(burn->aura->damage_type, std::optional<uint32_t>(DAMAGE_TRUE));
  EXPECT_EQ(burn->get<PhantomAura>()->banned_templates.size(), 6u);
  const EntityPtr rider = t("enemy_headless_horseman");
  // Exact again: the rider has to count as both boss and miniboss, and any further flag would fail
  // here.
  EXPECT_EQ(rider->vis->flags, F_ENEMY | F_BOSS | F_MINIBOSS);
  EXPECT_EQ(rider->lifespan->duration, 15);
  EXPECT_EQ(rider->idle_flip->walk_dist, 30);
  EXPECT_EQ(rider->idle_flip->last_dir, -1);
  EXPECT_EQ(t("headless_horseman_pumpkin")->bullet->damage_bans, F_ENEMY);
  EXPECT_DOUBLE_EQ(t("headless_horseman_spawner_aura")->spawner->cycle_time, 10);
}

}  // namespace
