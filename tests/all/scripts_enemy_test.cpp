// The generic enemy scripts and the enemy spawner, run by the main-script system on a small
// store: a road of nodes 10 apart along y = 100 over land (with a strip of water where a test
// asks for one), enemies and spawners from inline data.
#include "all/scripts_enemy.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/grid_db.h"
#include "all/script_utils.h"
#include "all/utils.h"
#include "constants.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/enemy_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;

using battle_test::all_of;
using battle_test::count_of;
using battle_test::fill_cells;
using battle_test::with_flags;

// Binds the grunt template to the registered enemy hooks and adds a soldier, an arrow and an aura
// for it to work with. Tests make a grunt from the template and change just the fields they are
// about.
class EnemyScriptsTest : public enemy_road_test::EnemyRoadTest {
 public:
  void SetUp() override {
    EnemyRoadTest::SetUp();
    // Animation names are a sprite's prefix and its current name joined by an underscore, so a
    // grunt named raise plays grunt_raise and an egg named open plays egg_open.
    load_animations({{"grunt_walk", "grunt", 10},
                     {"grunt_idle", "grunt", 10},
                     {"grunt_raise", "grunt", 6},
                     {"grunt_attack", "grunt", 15},
                     {"grunt_death", "grunt", 6},
                     {"egg_open", "grunt", 6},
                     {"egg_close", "grunt", 6}});

    register_template("damage", "{damage = {}}");
    register_template("grunt", with_flags(R"({
      pos = v(0, 0), motion = {max_speed = 30}, nav_path = {pi = 1, spi = 1, ni = 1},
      health = {hp_max = 40, armor = 0.25, magic_armor = 0.5}, health_bar = {},
      unit = {damage_factor = 1.5}, enemy = {gold = 7, lives_cost = 2}, vis = {flags = F_ENEMY},
      info = {damage_icon = "sword"},
      render = {sprites = {{prefix = "grunt", name = "idle"}}},
      melee = {attacks = {{type = "melee", cooldown = 1, hit_time = 0.2, damage_min = 3,
                           damage_max = 5, animation = "attack"}}},
      main_script = {}
    })"));
    // The hooks go on the template, before a test makes its first grunt from it.
    EntityPtr g = entity_db.get_template("grunt");
    g->main_script->insert = ScriptInsertFn::find("scripts.enemy_basic.insert");
    g->main_script->update = ScriptUpdateFn::find("scripts.enemy_mixed.update");
    g->main_script->remove = ScriptInsertFn::find("scripts.enemy_basic.remove");
    // A hook name that is not registered stops the test here, and not later as an enemy that
    // stands still for no visible reason.
    ASSERT_TRUE(g->main_script->insert && g->main_script->update && g->main_script->remove);
    register_template("footman", with_flags(R"({
      pos = v(80, 100), motion = {max_speed = 60}, health = {hp = 50}, unit = {},
      soldier = {}, vis = {flags = F_FRIEND}
    })"));
    register_template("arrow", R"({pos = v(0, 0), bullet = {damage_min = 2.2, damage_max = 6.1}})");
    register_template("aura_stink", R"({pos = v(0, 0), aura = {}})");
  }
};

// ---- stats ----------------------------------------------------------------------------------

TEST_F(EnemyScriptsTest, TheStatsRecordTakesTheFirstDamagedAttackAndReportsImmunities) {
  // One row of the table. An empty dmin or dmax means that the stats must report no damage at all,
  // which is not the same as a damage of 0.
  struct Case {
    const char* what;
    const char* text;
    std::optional<double> dmin, dmax, armor, magic_armor;
    bool immune;
  };
  // The melee attack's 3 to 5 times the damage_factor of 1.5 gives 4.5 and 7.5, rounded up to 5
  // and 8. The arrow's 2.2 and 6.1 are rounded up to 3 and 7 without the factor; with it they
  // would come to 4 and 10. The bullet "nothing" has no template and is passed over for the next
  // attack in the list.
  const Case cases[] = {
      {"melee, scaled and rounded up", "{}", 5, 8, 0.25, 0.5, false},
      {"melee without damage never falls back to the ranged list",
       R"({melee = {attacks = {{type = "melee"}}},
           ranged = {attacks = {{bullet = "arrow"}}}})",
       std::nullopt, std::nullopt, 0.25, 0.5, false},
      {"ranged from its bullet, unscaled", R"({ranged = {attacks = {{bullet = "nothing"},
           {bullet = "arrow"}}}})",
       3, 7, 0.25, 0.5, false},
      {"immune to physical damage", "{health = {immune_to = 1}}", 5, 8, 1, 0.5, false},
  };
  for (const Case& c : cases) {
    EntityPtr e = make("grunt", c.text);
    // The row's text leaves the template's melee list in place, and a melee list wins over a
    // ranged one, so it has to be removed for the arrow to be looked at.
    if (std::string(c.what).rfind("ranged from", 0) == 0) e->melee.reset();
    if (std::string(c.what).rfind("immune to physical", 0) == 0) {
      // The named constant replaces the bare number of the row's text, so the check rests on the
      // physical flag itself.
      e->health->immune_to = DAMAGE_PHYSICAL;
    }
    const Stats s = scripts::enemy_basic::get_info(e.get());
    EXPECT_EQ(s.type, STATS_TYPE_ENEMY) << c.what;
    EXPECT_EQ(s.damage_min, c.dmin) << c.what;
    EXPECT_EQ(s.damage_max, c.dmax) << c.what;
    // Immunity to physical damage shows as an armor of 1 and leaves magic_armor at 0.5. The immune
    // flag stays false, because that needs immunity to all damage types, as tested after the loop.
    EXPECT_EQ(s.armor, c.armor) << c.what;
    EXPECT_EQ(s.magic_armor, c.magic_armor) << c.what;
    EXPECT_EQ(s.immune, c.immune) << c.what;
    EXPECT_EQ(s.hp_max, 40) << c.what;
    EXPECT_EQ(s.lives, 2) << c.what;
    EXPECT_EQ(s.damage_icon, std::optional<std::string>("sword")) << c.what;
  }
  EntityPtr immune = make("grunt");
  immune->health->immune_to = DAMAGE_ALL_TYPES;
  const Stats s = scripts::enemy_basic::get_info(immune.get());
  EXPECT_TRUE(s.immune);
  EXPECT_EQ(s.armor, 1);
  EXPECT_EQ(s.magic_armor, 1);
  // A template is asked the same way.
  EXPECT_EQ(scripts::enemy_basic::get_info(entity_db.get_template("grunt").get()).damage_min, 5);
}

// ---- insertion ------------------------------------------------------------------------------

TEST_F(EnemyScriptsTest, InsertionPlacesTheEnemyStartsItsCooldownsAndFillsItsGoldBag) {
  Battle b({"main_script"});
  // Moves the store's clock off its start, so that timestamps equal to now show they were set at
  // insertion.
  b.ticks(3);
  EntityPtr e = make("grunt", R"({nav_path = {ni = 5}, enemy = {gold = 10},
      auras = {list = {{name = "aura_stink", cooldown = 0}, {name = "aura_stink", cooldown = 3}}},
      unit = {level = 2}})");
  // The second attack is a copy of the first except for its chance, so a change in the order can
  // come from nothing but the chance.
  e->melee->attacks.push_back(e->melee->attacks[0]);
  e->melee->attacks[1].chance = 0.5;
  b.insert(e);
  b.ticks(1);
  ASSERT_TRUE(b.has(e));
  const double now = b.store->tick_ts;
  // Placed on its node, then its first pass ran in the same tick: one step on.
  EXPECT_EQ(e->pos->y, 100);
  // Node 5 is at x = 40, and 30 px/s for one tick of 1/30 s adds 1 px.
  EXPECT_NEAR(e->pos->x, 41, 1e-9);
  EXPECT_EQ(e->motion->dest, path_db.node_pos(1, 1, 6));
  // The order holds indices counted from 1. The attack with the chance of 0.5 comes before the one
  // whose chance was left alone, so the rarer attack is tried first.
  EXPECT_EQ(e->melee->order, (std::vector<int>{2, 1}));
  for (const Attack& a : e->melee->attacks) EXPECT_EQ(a.ts, now);
  EXPECT_EQ(e->render->sprites[0].ts, now);
  EXPECT_EQ(e->enemy->gold_bag, 3);
  // The list names the aura twice. The entry with a cooldown of 0 is due at once, while the one
  // with 3 s is not due yet.
  ASSERT_EQ(count_of(b, "aura_stink"), 1);
  b.ticks(1);
  const EntityPtr aura = all_of(b, "aura_stink").at(0);
  EXPECT_EQ(aura->aura->source_id, e->id);
  EXPECT_EQ(aura->aura->level, 2);
  EXPECT_EQ(aura->aura->ts, now);
  // The aura sits on the enemy's starting node at x = 40, although the enemy itself has already
  // walked on.
  EXPECT_EQ(Point(*aura->pos), path_db.node_pos(1, 1, 5));

  struct Gold {
    int gold, bag;
  };
  // The rows fit three tenths of the gold, rounded up: 7 gives 2.1 and so 3, 10 gives exactly 3,
  // and 1 gives 0.3 and so 1. An enemy without gold gets an empty bag.
  for (const Gold g : {Gold{7, 3}, Gold{10, 3}, Gold{0, 0}, Gold{1, 1}}) {
    EntityPtr x = make("grunt");
    x->enemy->gold = g.gold;
    // The hook is called directly here, so these grunts never enter the store and no tick is
    // needed.
    ASSERT_TRUE(scripts::enemy_basic::insert(x.get(), b.store.get(), x->main_script.get()));
    EXPECT_EQ(x->enemy->gold_bag, g.bag) << g.gold;
  }

  // A spawned swimmer takes its wave row's ignored path.
  EntityPtr swimmer = make("grunt", "{water = {}}");
  // The spawn data stands in for the row of a wave. The hook copies the value over to the water
  // component, where the swimmer's own code can find it.
  swimmer->spawn_data = zcore::Value::map({{"water_ignore_pi", 3}});
  ASSERT_TRUE(scripts::enemy_basic::insert(swimmer.get(), b.store.get(), nullptr));
  EXPECT_EQ(swimmer->water->ignore_pi.value, zcore::Value(3));
  EXPECT_TRUE(scripts::enemy_basic::remove(swimmer.get(), b.store.get(), nullptr));
}

TEST_F(EnemyScriptsTest, AnEnemyWithoutANextNodeIsNeverInserted) {
  Battle b({"main_script"});
  LogCapture log(scripts::enemy_scripts_logger());
  // Node 60 has no node after it on this road, so the insert hook refuses the enemy and the store
  // drops it.
  EntityPtr e = make("grunt", "{nav_path = {ni = 60}}");
  b.insert(e);
  b.ticks(1);
  EXPECT_FALSE(b.has(e));
  EXPECT_TRUE(log.has("(" + std::to_string(e->id) + ") grunt has no valid next node"));
}

// ---- the mixed loop -------------------------------------------------------------------------

TEST_F(EnemyScriptsTest, AMixedEnemyWalksFightsItsBlockerAndDiesOnce) {
  test_log::FixtureGap gap({"entity_db.ERROR"});
  Battle b({"main_script", "health", "render"});
  EntityPtr e = make("grunt", "{nav_path = {ni = 3}}");
  b.insert(e);
  b.ticks(30);
  EXPECT_GT(e->pos->x, 20 + 25);  // a second of walking at 30 px/s from node 3
  EntityPtr s = make("footman", "{pos = v(60, 100)}");
  b.insert(s);
  b.ticks(1);
  // A fight needs both links: the enemy lists the soldier as a blocker, and the soldier targets
  // the enemy. They are set by hand because the footman has no script that would do it.
  e->enemy->blockers = {s->id};
  s->soldier->target_id = e->id;
  const double x = e->pos->x;
  b.ticks(60);
  // A step is 1 px, so the enemy may finish the one it was on. The extra 0.01 absorbs rounding.
  EXPECT_NEAR(e->pos->x, x, 1.01);  // stopped within a tick
  EXPECT_LT(s->health->hp.value(), 50);

  // Stunned mid-blow: the blow is abandoned, it stands idle until the stun ends.
  const int hits = static_cast<int>(50 - s->health->hp.value());
  // Moving the timestamp back by 2 s puts the 1 s cooldown behind it, so a new blow starts at
  // once. The hit comes 0.2 s into the blow, which is 6 ticks, so a stun after 2 ticks falls
  // before it.
  e->melee->attacks[0].ts = b.store->tick_ts - 2;
  b.ticks(2);
  e->unit->is_stunned = true;
  b.ticks(30);
  EXPECT_EQ(static_cast<int>(50 - s->health->hp.value()), hits);
  EXPECT_EQ(e->render->sprites[0].name, "idle");
  e->unit->is_stunned = false;
  b.ticks(60);
  EXPECT_GT(static_cast<int>(50 - s->health->hp.value()), hits);

  e->health->dead = true;
  b.ticks(30);
  // The routine has to end after the death. If it went on, the enemy could act or die a second
  // time.
  EXPECT_FALSE(e->main_script->co.active());
}

TEST_F(EnemyScriptsTest, ARaisedEnemyPlaysItsRaiseFirstWithItsHealthBarHidden) {
  Battle b({"main_script", "render"});
  EntityPtr e = make("grunt", "{nav_path = {ni = 3}}");
  // The sprite's name at insertion is what makes the enemy start with its raise, so it is set
  // before the insert.
  e->render->sprites[0].name = "raise";
  b.insert(e);
  b.ticks(2);
  EXPECT_TRUE(e->health_bar->hidden);
  // Still on node 3 at x = 20: the enemy does not walk while the raise plays.
  EXPECT_EQ(e->pos->x, 20);
  b.ticks(10);
  EXPECT_FALSE(e->health_bar->hidden);
  EXPECT_GT(e->pos->x, 20);
}

TEST_F(EnemyScriptsTest, ASwimmerStopsForNoSoldierInWaterAndItsTrailEmitsOnlyThere) {
  test_log::FixtureGap gap({"animation_db.ERROR", "entity_db.ERROR"});
  register_template("ps_water_trail", "{pos = v(0, 0), particle_system = {}}");
  fill_cells(5, 8, 1, 32, TERRAIN_WATER);  // x from 64 to 128
  Battle b({"main_script", "render"});
  EntityPtr e = make("grunt", "{nav_path = {ni = 5}, water = {}}");
  e->main_script->update = ScriptUpdateFn::find("scripts.enemy_mixed_water.update");
  b.insert(e);
  b.ticks(2);
  ASSERT_EQ(count_of(b, "ps_water_trail"), 1);
  const EntityPtr trail = all_of(b, "ps_water_trail").at(0);
  EXPECT_EQ(trail->particle_system->track_id, e->id);
  EXPECT_FALSE(trail->particle_system->emit);

  EntityPtr s = make("footman", "{pos = v(100, 100)}");
  b.insert(s);
  // The count of 200 ticks keeps an enemy that is stuck from hanging the test. At 1 px a tick, the
  // way from x = 40 to 70 takes about 30.
  for (int k = 0; k < 200 && e->pos->x < 70; ++k) b.ticks(1);
  // In water, where the soldier blocks it.
  e->enemy->blockers = {s->id};
  s->soldier->target_id = e->id;
  const double x = e->pos->x;
  b.ticks(20);
  // Twenty ticks at 1 px each is full speed, so the soldier in its way did not slow it at all.
  EXPECT_NEAR(e->pos->x, x + 20, 1e-6);
  EXPECT_TRUE(trail->particle_system->emit);
  // Back on land it stops for the soldier at once, and the trail stops with it.
  for (int k = 0; k < 200 && e->pos->x < 128; ++k) b.ticks(1);
  // The links to the soldier are still set, so the enemy should stop within a step of this point.
  const double landed = e->pos->x;
  b.ticks(30);
  EXPECT_NEAR(e->pos->x, landed, 1.01);
  EXPECT_FALSE(trail->particle_system->emit);
}

// ---- the spawner ----------------------------------------------------------------------------

class EnemiesSpawnerTest : public EnemyScriptsTest {
 public:
  // The egg stands at y = 130, 30 px off the road, with no path or node given, so the spawner has
  // to look for the nearest one itself. Its cycle of 0.5 s is 15 ticks.
  void SetUp() override {
    EnemyScriptsTest::SetUp();
    register_template("egg", R"({pos = v(200, 130), main_script = {},
        render = {sprites = {{prefix = "egg", name = "idle"}}},
        spawner = {entity = "grunt", count = 4, cycle_time = 0.5}})");
    entity_db.get_template("egg")->main_script->update =
        ScriptUpdateFn::find("scripts.enemies_spawner.update");
  }
  EntityPtr egg(Battle& b, const std::string& text = "{}") {
    EntityPtr e = make("egg", text);
    b.insert(e);
    return e;
  }
};

TEST_F(EnemiesSpawnerTest, ItFindsItsNodeSpawnsWithoutGoldAlternatingSubPathsAndLeaves) {
  Battle b({"main_script", "count_groups"});
  EntityPtr e = egg(b, R"({spawner = {allowed_subpaths = {1, 3}, count_group_name = "eggs",
                                       count_group_type = "concurrent"}})");
  // Four spawns at 15 ticks apart are done after about 46 ticks, so 200 leave plenty of time for
  // the egg to go as well.
  b.ticks(200);
  EXPECT_EQ(e->spawner->pi, 1);
  EXPECT_EQ(e->spawner->ni, 21);  // (200, 100)
  const std::vector<EntityPtr> spawns = all_of(b, "grunt");
  ASSERT_EQ(spawns.size(), 4u);
  std::vector<int> spis;
  for (const EntityPtr& s : spawns) {
    spis.push_back(s->nav_path->spi);
    // The grunt template carries 7 gold. Both the gold and the bag must be 0, or players could
    // earn from an endless supply of spawned enemies.
    EXPECT_EQ(s->enemy->gold, 0);
    EXPECT_EQ(s->enemy->gold_bag, 0);
    EXPECT_EQ(s->unit->spawner_id, e->id);
    ASSERT_TRUE(s->count_group);
    EXPECT_EQ(s->count_group->name, std::optional<std::string>("eggs"));
  }
  // The allowed sub-paths are taken in turn, starting again from the first when the list runs out.
  EXPECT_EQ(spis, (std::vector<int>{1, 3, 1, 3}));
  EXPECT_EQ(b.store->count_groups["concurrent"]["eggs"], 4);
  EXPECT_FALSE(b.has(e));
}

TEST_F(EnemiesSpawnerTest, CountZeroAFullCountGroupAndAnInterruptEndItEarly) {
  // One way for a spawner to end before its full count, with the number of grunts it should have
  // left behind by then.
  struct Case {
    const char* what;
    const char* text;
    int full_group;             // the group's count before the spawner starts (-1: no group)
    int interrupt_after_ticks;  // -1: never
    int spawns;
  };
  const Case cases[] = {
      {"count 0", "{spawner = {count = 0}}", -1, -1, 0},
      {"a full count group",
       R"({spawner = {count_group_name = "g", count_group_type = "concurrent",
                      count_group_max = 2}})",
       2, -1, 0},
      {"a group that fills up",
       R"({spawner = {count_group_name = "g", count_group_type = "concurrent",
                      count_group_max = 2}})",
       0, -1, 2},
      // spawns at ticks 1, 16, ...: an interrupt at tick 20 stops it at 2
      {"an interrupt between spawns", "{}", -1, 20, 2},
  };
  for (const Case& c : cases) {
    Battle b({"main_script", "count_groups"});
    // The count is in place before the egg goes in, so the spawner finds it at its first check.
    // Starting from 0, the group reaches its limit of 2 after two of the four spawns.
    if (c.full_group >= 0) b.store->count_groups["concurrent"]["g"] = c.full_group;
    EntityPtr e = egg(b, c.text);
    int removed_at = -1;
    for (int t = 1; t <= 200; ++t) {
      b.ticks(1);
      // Set after tick 20 has run, so the spawner first sees it in tick 21, well before its third
      // spawn would come at tick 31.
      if (t == c.interrupt_after_ticks) e->spawner->interrupt = true;
      // Keeps the first tick at which the egg is found gone. Later ticks do not overwrite it.
      if (removed_at < 0 && !b.has(e) && t > 1) removed_at = t;
    }
    EXPECT_EQ(count_of(b, "grunt"), c.spawns) << c.what;
    EXPECT_FALSE(b.has(e)) << c.what;
    if (c.interrupt_after_ticks > 0) {
      EXPECT_LE(removed_at, c.interrupt_after_ticks + 2) << c.what;
    }
  }
}

TEST_F(EnemiesSpawnerTest, ItsEndAnimationPlaysBeforeItLeavesAndAFaderLeavesByItsTween) {
  test_log::FixtureGap gap({"animation_db.ERROR"});
  Battle b({"main_script", "render"});
  // With a count of 1 the whole life is short: the opening animation, one spawn, the closing
  // animation, and then the egg leaves.
  EntityPtr e = egg(b, R"({spawner = {count = 1, animation_start = "open",
                                       animation_end = "close"}})");
  b.ticks(3);
  EXPECT_EQ(e->render->sprites[0].name, "open");
  // No grunt yet, because spawning waits for the opening animation to finish.
  EXPECT_EQ(count_of(b, "grunt"), 0);
  b.ticks(30);
  EXPECT_EQ(count_of(b, "grunt"), 1);
  b.ticks(30);
  EXPECT_FALSE(b.has(e));

  EntityPtr f = egg(b, "{spawner = {count = 1}, tween = {disabled = true, remove = false}}");
  b.ticks(40);
  EXPECT_TRUE(b.has(f));  // the tween removes it
  // The spawner switches the tween on and lets it remove the entity, both of which the egg's text
  // had turned off. This battle runs no tween system, so the egg stays in the store and the two
  // flags can be read.
  EXPECT_FALSE(f->tween->disabled);
  EXPECT_TRUE(f->tween->remove);
}

TEST_F(EnemiesSpawnerTest, ASpawnerFarFromEveryPathLogsAndLeaves) {
  // Clears the roads that the set-up loaded, so the search around (200, 130) finds no node.
  path_db.init();
  Battle b({"main_script"});
  LogCapture log(scripts::enemy_scripts_logger());
  EntityPtr e = egg(b);
  b.ticks(3);
  EXPECT_FALSE(b.has(e));
  EXPECT_EQ(count_of(b, "grunt"), 0);
  EXPECT_TRUE(
      log.has("could not find nodes near spawner:" + std::to_string(e->id) + " at 200,130"));
}

}  // namespace
