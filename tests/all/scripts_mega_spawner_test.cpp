// The mega spawner at both tick lengths, from data set on the entity and from the test stage's
// spawn file: two straight roads, y = 100 (path 1) and y = 300 (path 2), nodes 10 apart from
// x = 0; the waves are driven by setting the store's wave number by hand.
#include "all/scripts_mega_spawner.h"

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "all/components/editor_marker.h"
#include "all/components/mega_spawner.h"
#include "all/path_db.h"
#include "all/scripts_enemy.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "lib/zcore/math.h"
#include "lib/zcore/random.h"
#include "lib/zframe/battle_time.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/level_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/all/rules_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;
using signal_lines::said;

// What came out: template, time of the tick it was queued in, path, sub-path, node, position.
struct Spawned {
  // Held as a pointer, so an assertion made after a long run reads the entity as it is by then,
  // not as it was when queued.
  EntityPtr e;
  double ts = 0;
};

// The parameter is the tick length in seconds. A typical body calls spawner(), then start_wave(),
// then run(), and reads `out`. Nothing reaches `out` unless run() does the ticking, because
// calling b.ticks() directly collects nothing.
class MegaSpawnerTest : public battle_test::BattleTest,
                        public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    battle_test::load_paths(
        {battle_test::straight_path(0, 100, 60), battle_test::straight_path(0, 300, 60)});
    // The two enemies differ in name alone, which lets a test tell by template which row an entity
    // came from. The first sprite starts as "idle", so a rising spawn can be recognised by
    // "raise".
    for (const char* name : {"creep", "brute"}) {
      register_template(name, R"({pos = v(0, 0), nav_path = {}, motion = {}, enemy = {},
                                  render = {sprites = {{name = "idle"}}}})");
    }
    register_template("mega_spawner", "{main_script = {}, mega_spawner = {}}");
    EntityPtr t = entity_db.get_template("mega_spawner");
    t->interrupt = false;
    // The hooks are looked up by name, so the assertion below catches a missing registration. A
    // fatal failure in SetUp keeps the body from running with a spawner that does nothing.
    t->main_script->insert = ScriptInsertFn::find("scripts.mega_spawner.insert");
    t->main_script->update = ScriptUpdateFn::find("scripts.mega_spawner.update");
    ASSERT_TRUE(t->main_script->insert && t->main_script->update);
    register_template("stage_spawner", R"({spawner = {name = "north"}})");
  }

  double tick() const { return GetParam(); }

  // A spawner with data text written on it, inserted and waiting at wave 0.
  EntityPtr spawner(Battle& b, const std::string& text) {
    b.store->seen = zcore::Value::table();
    // The pointer stays valid even when the insert hook refuses the entity, so tests about
    // refusals check b.has() on what this returns.
    EntityPtr m = make("mega_spawner", text);
    b.insert(m);
    run(b, tick());
    return m;
  }
  // Runs ticks (collecting what is queued in each) for `seconds`.
  void run(Battle& b, double seconds) {
    // Adding a half rounds to the nearest tick count. A quotient such as 74.9999 for 2.5 s at 1/30
    // would otherwise be cut to 74 ticks, and run(b, tick()) could end up doing none.
    const int n = static_cast<int>(seconds / tick() + 0.5);
    for (int i = 0; i < n; ++i) {
      b.ticks(1);
      // The queue is read after each tick, while new entities still wait for insertion. Entities
      // without an enemy component are passed over, and the id check stops one that is still
      // waiting from being recorded twice.
      for (const EntityPtr& e : b.store->pending_inserts) {
        if (e->enemy && !seen_.count(e->id)) {
          seen_[e->id] = true;
          out.push_back({e, b.store->tick_ts});
        }
      }
    }
  }
  // Starts wave `n` and runs the tick in which the spawner notices it; the wave's clock starts
  // on the tick after. Gives the tick of that start.
  int start_wave(Battle& b, int n) {
    // The number is noticed in the tick run here, so the returned tick has not run yet. If the
    // store stands at tick 31 afterwards, the result is 32, and a row with no delay and no
    // interval comes out in the next run.
    b.store->wave_group_number = n;
    run(b, tick());
    return b.store->tick + 1;
  }
  // The tick time at which an entry `t` seconds into a wave started on tick `start` comes out,
  // with the store's arithmetic.
  double release_ts(int start, double t) const {
    const double start_ts = start * tick();
    // Searches tick by tick instead of dividing, so the comparison and its rounding are those of
    // time_reached. With 1/30 ticks, t = 3.5 lands about 105 ticks after `start`. Times are tick
    // number times length, which is why tests can compare them with EXPECT_EQ.
    int k = start;
    while (!zframe::time_reached(k * tick() - start_ts, t)) ++k;
    return k * tick();
  }
  // Keeps the order of release, so the k-th element is the k-th spawn on that path. Risen entities
  // count too, by the path they were assigned.
  std::vector<Spawned> at_path(int pi) const {
    std::vector<Spawned> r;
    for (const Spawned& s : out) {
      if (s.e->nav_path->pi == pi) r.push_back(s);
    }
    return r;
  }

  std::vector<Spawned> out;

 private:
  // Clearing `out` does not clear this, so tests that build several battles in a loop depend on
  // entity ids not repeating from one battle to the next.
  std::map<int, bool> seen_;
};

// Written with 1.0 because 1 / 30 in integers would be zero.
INSTANTIATE_TEST_SUITE_P(Ticks, MegaSpawnerTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(MegaSpawnerTest, AGroupIdThatNamesAPointSpawnsThereOneTickAfterTheWaveIsNoticed) {
  Battle b({"main_script"}, tick());
  // In the rows of these tests the first number is the delay, the third the group or point id,
  // then come sub-path, quantity, the force-all and sequence flags, two interval values and the
  // template. Here no group is called 7, so the id is taken as a point's key.
  spawner(b, R"({spawner_points = {[7] = {path = 2}}, spawner_groups = {},
                 spawner_waves = {[1] = {{0, 0, 7, 2, 1, false, false, 0, 0, "creep"}}}})");
  // A full second at wave 0 shows that the spawner waits for a wave number instead of playing its
  // first wave at once.
  run(b, 1);
  EXPECT_TRUE(out.empty());
  const int start = start_wave(b, 1);
  EXPECT_TRUE(out.empty());
  run(b, tick());
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].ts, start * tick());
  const NavPath& n = *out[0].e->nav_path;
  EXPECT_EQ(n.pi, 2);
  EXPECT_EQ(n.spi, 2);
  EXPECT_EQ(n.ni, path_db.get_start_node(2));
  EXPECT_EQ(utils::pos_of(out[0].e), path_db.node_pos(2, 2, n.ni));
  // The first waypoint is the very node the unit stands on, so it joins the path there without a
  // detour.
  EXPECT_EQ(out[0].e->motion->forced_waypoint, path_db.node_pos(2, 2, n.ni));
  // A path point places; it does not rise.
  EXPECT_EQ(out[0].e->render->sprites[0].name, "idle");
}

TEST_P(MegaSpawnerTest, ForceAllSpawnsQtyAtEveryPointOneIntervalApart) {
  Battle b({"main_script"}, tick());
  // Points 2 and 3 both lie on path 2, one as a path start and one as a rise from `from` to `to`.
  // The path number can't separate them, so the loop below sorts by sprite name first.
  spawner(b, R"({spawner_points = {[1] = {path = 1}, [2] = {path = 2},
                                   [3] = {from = v(300, 340), to = v(302, 318), path = 2}},
                 spawner_groups = {[5] = {1, 2, 3}},
                 spawner_waves = {[1] = {{2, 0, 5, 3, 2, true, false, 1.5, 1.5, "creep"}}}})");
  const int start = start_wave(b, 1);
  run(b, 8);
  ASSERT_EQ(out.size(), 6u);
  // Two per point, at the row's delay plus one and two intervals; the risen ones on path 2 too.
  std::map<std::string, std::vector<double>> times;
  for (const Spawned& s : out) {
    const bool risen = s.e->render->sprites[0].name == "raise";
    times[risen ? "rise" : fmt::sprintf("path %d", s.e->nav_path->pi)].push_back(s.ts);
    EXPECT_EQ(s.e->nav_path->spi, 3);
  }
  for (const char* point : {"path 1", "path 2", "rise"}) {
    // The interval also passes before the first spawn: 2 + 1.5 = 3.5, then 2 + 2 * 1.5 = 5. The
    // three points run side by side, so they share the same two times.
    EXPECT_EQ(times[point], (std::vector<double>{release_ts(start, 3.5), release_ts(start, 5)}))
        << point;
  }
}

TEST_P(MegaSpawnerTest, WithoutForceAllOrSequenceQtyIsSplitAtRandom) {
  std::map<int, int> splits;  // spawns at point 1 -> runs
  for (int seed = 1; seed <= 24; ++seed) {
    // Fixed seeds make the 24 runs repeatable, so the number of different splits found below does
    // not vary between executions.
    zcore::random_seed(seed);
    out.clear();
    Battle b({"main_script"}, tick());
    spawner(b, R"({spawner_points = {a = {path = 1}, b = {path = 2}},
                   spawner_groups = {g = {"a", "b"}},
                   spawner_waves = {[1] = {{1, 0, "g", 1, 5, false, false, 1, 1, "creep"}}}})");
    const int start = start_wave(b, 1);
    run(b, 8);
    // Without force-all the quantity is the total for the row, not a number per point: five spawns
    // come from two points, where force-all would give ten.
    ASSERT_EQ(out.size(), 5u);
    for (int pi : {1, 2}) {
      // Each point's spawns follow one another from the row's delay.
      std::vector<Spawned> at = at_path(pi);
      for (size_t k = 0; k < at.size(); ++k) {
        // The points count their intervals separately. With a split of 2 and 3, point 1 releases
        // at 2 and 3 s and point 2 at 2, 3 and 4 s, instead of five spawns in one line.
        EXPECT_EQ(at[k].ts, release_ts(start, 1 + static_cast<double>(k + 1))) << seed;
      }
    }
    splits[static_cast<int>(at_path(1).size())] += 1;
  }
  // Five spawns over two points can split in six ways, 0 to 5. Asking for three of them proves
  // variation without tying the test to a distribution.
  EXPECT_GE(splits.size(), 3u);
}

TEST_P(MegaSpawnerTest, APackSpawnsItsRowsOnOneClockAtThePathStartAndAnnouncesEachTemplateOnce) {
  // Set up before the spawner exists, so that no notification sent during the waves can be missed.
  rules_test::Signals sig(SGN_WAVE_NOTIFICATION);
  Battle b({"main_script"}, tick());
  EntityPtr m = spawner(b, R"({spawner_points = {}, spawner_groups = {},
      spawner_packs = {duo = {{0, 0, 0, 2, 3, false, false, 1, 1, "creep"},
                              {0, 0, 0, 0, 3, false, false, 0.5, 0.5, "brute"}}},
      spawner_waves = {
        [1] = {{1, 0, 0, 0, 0, false, false, 0, 0, "PACK", {spawnPackId = "duo", path = 2}}},
        [2] = {{0, 0, 0, 0, 0, false, false, 0, 0, "PACK", {spawnPackId = "duo", path = 1}}}}})");
  int start = start_wave(b, 1);
  run(b, 7);
  ASSERT_EQ(out.size(), 6u);
  // A pack spawns first and waits afterwards, unlike a plain row. From the delay of 1 the creeps
  // come at 1, 2 and 3; the last creep's interval of 1 leads to the first brute at 4, and steps of
  // 0.5 give 4.5 and 5.
  const double at[] = {1, 2, 3, 4, 4.5, 5};
  for (size_t k = 0; k < 6; ++k) {
    const Spawned& s = out[k];
    EXPECT_EQ(s.e->template_name, k < 3 ? "creep" : "brute");
    EXPECT_EQ(s.ts, release_ts(start, at[k])) << k;
    EXPECT_EQ(s.e->nav_path->pi, 2);
    EXPECT_EQ(s.e->nav_path->ni, path_db.get_start_node(2));
    // The brute row gives 0 as its sub-path, so no particular value is expected for it.
    if (k < 3) {
      EXPECT_EQ(s.e->nav_path->spi, 2);
    }
    EXPECT_EQ(s.e->spawn_data["pack"], zcore::Value("duo"));
  }
  // The pack's rows are read from the pack, not from the row that names it.
  start_wave(b, 2);
  run(b, 7);
  EXPECT_EQ(out.size(), 12u);
  // The second wave plays the same pack again, yet the list still holds one line per template, in
  // order of first appearance.
  EXPECT_EQ(sig.lines, (std::vector<std::string>{said(SGN_WAVE_NOTIFICATION, "icon creep false"),
                                                 said(SGN_WAVE_NOTIFICATION, "icon brute false")}));
  (void)m;
}

TEST_P(MegaSpawnerTest, APointFromToRisesAndWalksToTheNearestNodeOfTo) {
  Battle b({"main_script"}, tick());
  // "up" names no path, so its search covers both roads, while "side" is bound to path 2. The
  // rows' sub-paths 3 and 1 decide which line of a road is measured.
  spawner(b, R"({spawner_points = {up = {from = v(300, 340), to = v(302, 318)},
                                   side = {from = v(120, 60), to = v(151, 95), path = 2}},
                 spawner_groups = {},
                 spawner_waves = {[1] = {{0, 0, "up", 3, 1, false, false, 0, 0, "creep"},
                                         {0, 0, "side", 1, 1, false, false, 0, 0, "brute"}}}})");
  start_wave(b, 1);
  run(b, 1);
  ASSERT_EQ(out.size(), 2u);
  // Over all paths, on its sub-path: path 2's side line at y = 280, node 31.
  const Entity& up = *out[0].e;
  EXPECT_EQ(up.template_name, "creep");
  EXPECT_EQ(up.render->sprites[0].name, "raise");
  EXPECT_EQ(utils::pos_of(&up), v(300, 340));
  EXPECT_EQ(up.nav_path->pi, 2);
  EXPECT_EQ(up.nav_path->spi, 3);
  // Nodes count from 1, so node 31 is at x = (31 - 1) * 10 = 300, the closest to 302. The centre
  // line at y = 300 is nearer to y = 318, but the row asks for sub-path 3.
  EXPECT_EQ(up.nav_path->ni, 31);
  EXPECT_EQ(up.motion->forced_waypoint, v(300, 280));
  // Only path 2 (and what it leads to) is searched, however near path 1 is.
  const Entity& side = *out[1].e;
  EXPECT_EQ(side.nav_path->pi, 2);
  // x = 151 is closest to node 16 at 150. Path 1 would be about 5 away from `to` and path 2 is
  // about 205 away, so this result shows that the point's path limits the search.
  EXPECT_EQ(side.nav_path->ni, 16);
  EXPECT_EQ(side.motion->forced_waypoint, v(150, 300));
}

TEST_P(MegaSpawnerTest, AWaveThatChangesDropsTheRestOfItsQueue) {
  Battle b({"main_script"}, tick());
  spawner(b, R"({spawner_points = {[1] = {path = 1}}, spawner_groups = {},
                 spawner_waves = {[1] = {{0, 0, 1, 1, 6, false, false, 1, 1, "creep"}},
                                  [2] = {{0, 0, 1, 1, 1, false, false, 0, 0, "brute"}}}})");
  start_wave(b, 1);
  run(b, 2.5);
  // With an interval of 1 s, 2.5 s allow the spawns at 1 and 2 and leave four creeps in the queue.
  EXPECT_EQ(out.size(), 2u);
  b.store->wave_group_number = 2;
  // Long enough for the four remaining creeps to have come out at 3 to 6 s had they been kept, so
  // a total of three means two creeps and one brute.
  run(b, 10);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2].e->template_name, "brute");
  // Finished waves play nothing, and an interrupt then leaves the spawner idle.
  b.store->waves_finished = true;
  run(b, 1);
}

TEST_P(MegaSpawnerTest, AManualWavePlaysWhileItKeepsItsValue) {
  Battle b({"main_script"}, tick());
  EntityPtr m = spawner(b, R"({spawner_points = {[1] = {path = 1}}, spawner_groups = {},
      spawner_waves = {[1] = {{0, 0, 1, 1, 4, false, false, 1, 1, "creep"}},
                       boss = {{0, 0, 1, 1, 3, false, false, 1, 1, "brute"}}}})");
  start_wave(b, 1);
  // Lets wave 1 begin its rows before the manual wave is set, because the case under test is a
  // manual wave arriving in the middle of a numbered one.
  run(b, tick());
  // A numbered wave playing its rows keeps going under a manual wave.
  m->get<MegaSpawner>()->manual_wave = zcore::Value("boss");
  // Wave 1 needs 4 s, so this also covers time after its last creep. The manual wave still doesn't
  // start while the number stays at 1.
  run(b, 6);
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [](const Spawned& s) { return s.e->template_name == "creep"; }),
            4);
  EXPECT_TRUE(std::none_of(out.begin(), out.end(),
                           [](const Spawned& s) { return s.e->template_name == "brute"; }));
  // Wave 2 has no rows of its own. Moving the number off 1 is what lets the manual wave begin.
  b.store->wave_group_number = 2;
  run(b, 2.5);
  // Brutes came at 1 and 2 s. Setting the value to nil at 2.5 s drops the third, which was due at
  // 3 s.
  m->get<MegaSpawner>()->manual_wave = zcore::Value();
  run(b, 5);
  EXPECT_EQ(std::count_if(out.begin(), out.end(),
                          [](const Spawned& s) { return s.e->template_name == "brute"; }),
            2);
}

TEST_P(MegaSpawnerTest, CustomRowsHandTheirDataToNamedSpawners) {
  LogCapture logs(scripts::enemy_scripts_logger());
  Battle b({"main_script"}, tick());
  EntityPtr north = make("stage_spawner");
  b.insert(north);
  // The named spawner has to be in the battle before a CUSTOM row looks for it, hence this tick
  // before the mega spawner is made.
  b.ticks(1);
  spawner(b, R"({spawner_points = {}, spawner_groups = {ok = {"north"}, bad = {"nowhere", "north"}},
      spawner_waves = {[1] = {{0, 0, "bad", 0, 1, false, false, 0, 0, "CUSTOM", {n = 1}}},
                       [2] = {{1, 0, "ok", 0, 1, false, false, 0, 0, "CUSTOM", {n = 2}}}}})");
  start_wave(b, 1);
  run(b, 1);
  // "north" stands after the unknown name in the group and still receives nothing, so one bad name
  // stops the whole row.
  EXPECT_TRUE(north->spawner->spawn_data.is_nil());
  EXPECT_TRUE(logs.has("custom spawner nowhere not found in stage", "ERROR"));
  const int start = start_wave(b, 2);
  // Checks before ticking, so the last pass runs the very tick on which the data is due. Data
  // arriving one tick early or late would fail here or just below.
  while (b.store->tick_ts < release_ts(start, 1)) {
    EXPECT_TRUE(north->spawner->spawn_data.is_nil());
    run(b, tick());
  }
  EXPECT_EQ(north->spawner->spawn_data["n"], zcore::Value(2));
  EXPECT_TRUE(out.empty());
}

TEST_P(MegaSpawnerTest, EveryDataFaultIsLoggedAndSkipsOnlyItsRowOrEntry) {
  LogCapture logs(scripts::enemy_scripts_logger());
  Battle b({"main_script"}, tick());
  // Five rows yield nothing: a group without points, a path that doesn't exist, a point with
  // neither `path` nor `to`, an unknown pack and a quantity of 0. The sixth is sound and must
  // still spawn, giving the single entity expected below.
  spawner(b, R"({spawner_points = {[1] = {path = 1}, far = {from = v(1, 1), to = v(5, 5), path = 9},
                                   lost = {from = v(1, 1)}},
                 spawner_groups = {empty = {}, far = {"far"}},
      spawner_waves = {[1] = {{0, 0, "empty", 1, 2, false, false, 0, 0, "creep"},
                              {1.5, 0, "far", 1, 1, false, false, 0, 0, "creep"},
                              {0, 0, "lost", 1, 1, false, false, 0, 0, "creep"},
                              {0, 0, 0, 1, 1, false, false, 0, 0, "PACK", {spawnPackId = "none"}},
                              {0, 0, 1, 1, 0, false, false, 0, 0, "creep"},
                              {0, 0, 1, 1, 1, false, false, 0, 0, "creep"}}}})");
  start_wave(b, 1);
  run(b, 3);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(logs.has("group empty has no points", "ERROR"));
  // The bracketed time matches the row's delay of 1.5, padded with zeros, and 5,5 is the point's
  // `to`.
  EXPECT_TRUE(logs.has("SPAWN (001.50) - Node not found near:5,5", "ERROR"));
  EXPECT_TRUE(
      logs.has("SPAWN (000.00) - spawner_point path and to properties are both missing", "ERROR"));
  EXPECT_TRUE(logs.has("pack spawner none not found", "ERROR"));
}

TEST_P(MegaSpawnerTest, MissingTablesRemoveTheSpawnerAndInterruptEndsIt) {
  LogCapture logs(scripts::enemy_scripts_logger());
  Battle b({"main_script"}, tick());
  EntityPtr bare = spawner(b, R"({spawner_points = {}, spawner_waves = {}})");
  // The entity lacks spawner_groups. It is given two further ticks because a removal takes effect
  // after the tick that asks for it.
  run(b, 2 * tick());
  EXPECT_FALSE(b.has(bare));
  EXPECT_TRUE(logs.has("points_spawner not initialized. points, grops or waves missing", "ERROR"));

  EntityPtr m = spawner(b, R"({spawner_points = {[1] = {path = 1}}, spawner_groups = {},
      spawner_waves = {[1] = {{0, 0, 1, 1, 9, false, false, 1, 1, "creep"}}}})");
  start_wave(b, 1);
  // Stops with two of nine creeps out, so the interrupt meets a queue that still has work in it.
  run(b, 2.5);
  const size_t before = out.size();
  m->interrupt = true;
  run(b, 3 * tick());
  EXPECT_FALSE(b.has(m));
  EXPECT_TRUE(logs.has("points_spawner interrupted", "DEBUG"));
  // Three more creeps would fall due in this time if the queue had outlived the spawner.
  run(b, 3);
  EXPECT_EQ(out.size(), before);
}

TEST_P(MegaSpawnerTest, TheSpawnFileIsReadForTheBattlesLevelMode) {
  struct Case {
    int mode;
    std::vector<std::string> spawned;
  };
  for (const Case& c : {Case{GAME_MODE_CAMPAIGN, {"creep", "creep", "creep", "creep", "creep"}},
                        Case{GAME_MODE_HEROIC, {"brute"}}}) {
    SCOPED_TRACE(c.mode);
    out.clear();
    TestStageDirs dirs;
    Battle b({"main_script"}, tick());
    // Set before the spawner is inserted, because the spawn file is read during insertion.
    b.store->level_mode = c.mode;
    EntityPtr m = spawner(b, R"({load_file = "level95_mega_spawner"})");
    start_wave(b, 1);
    run(b, 5);
    // Checked first, since a refused load would otherwise show up merely as an empty list of
    // names.
    ASSERT_TRUE(b.has(m));
    std::vector<std::string> names;
    for (const Spawned& s : out) names.push_back(s.e->template_name);
    EXPECT_EQ(names, c.spawned);
  }
}

TEST_P(MegaSpawnerTest, AMissingOrBrokenSpawnFileRefusesTheInsertion) {
  test_log::ExpectErrors expected({"data_reader.ERROR"}, false);
  LogCapture logs(scripts::enemy_scripts_logger());
  LevelDirs dirs;
  // The text breaks off inside the table, so the file exists but cannot be parsed. That separates
  // this case from the missing file.
  dirs.write_level("broken_spawns", "return { points = ");
  Battle b({"main_script"}, tick());
  EntityPtr missing = spawner(b, R"({load_file = "no_such_spawns"})");
  EntityPtr broken = spawner(b, R"({load_file = "broken_spawns"})");
  run(b, tick());
  EXPECT_FALSE(b.has(missing));
  EXPECT_FALSE(b.has(broken));
  EXPECT_TRUE(logs.has("mega_spawner load_file does not exist: no_such_spawns", "ERROR"));
  // The expected text ends after the comma, leaving the parser's own wording out of the
  // comparison.
  EXPECT_TRUE(logs.has(
      fmt::sprintf("mega_spawner load error: %s, ", level_files::level_file("broken_spawns", "")),
      "ERROR"));
}

TEST_P(MegaSpawnerTest, TheEditorDrawsAnArrowFromEachPointsFromToItsTo) {
  // The three sprites are the square at `from`, the line between the ends and the triangle at
  // `to`. The image width of 128 is what line lengths are divided by to get a scale.
  register_template("editor_spawner_arrow", R"({pos = v(0, 0), editor = {scaffold = true},
      editor_marker = {line_image_width = 128},
      render = {sprites = {{name = "editor_square_blue"}, {name = "line_blue_dotted_thin"},
                           {name = "editor_triangle_blue"}}}})");
  Battle b({"main_script"}, tick());
  EntityPtr m =
      make("mega_spawner", R"({spawner_points = {a = {from = v(100, 100), to = v(100, 356)},
      b = {path = 1}, c = {from = v(10, 10), to = v(74, 10)}}})");
  // The hook is called directly on an entity that was not inserted, which makes its return value
  // and the arrows it creates visible without a tick.
  ASSERT_TRUE(scripts::editor_mega_spawner::insert(m.get(), b.store.get(), m->main_script.get()));
  const std::vector<EntityPtr>& arrows = m->get<MegaSpawner>()->arrows;
  // Point b has a path and no `from` or `to`, so it gets no arrow.
  ASSERT_EQ(arrows.size(), 2u);
  const EntityPtr& a = arrows[0];
  EXPECT_EQ(utils::pos_of(a), v(100, 100));
  EXPECT_DOUBLE_EQ(a->render->sprites[1].r, km::pi / 2);
  // From (100, 100) to (100, 356) is 256 straight up: scale 256 / 128 = 2 and angle pi / 2. The
  // second arrow is 64 long and level, giving 64 / 128 = 0.5 and angle 0.
  EXPECT_EQ(a->render->sprites[1].scale, v(2, 1));
  EXPECT_EQ(a->render->sprites[2].offset, v(0, 256));
  EXPECT_DOUBLE_EQ(a->render->sprites[2].r, km::pi / 2);
  EXPECT_EQ(arrows[1]->render->sprites[1].scale, v(0.5, 1));
  EXPECT_EQ(arrows[1]->render->sprites[1].r, 0);
  EXPECT_EQ(battle_test::count_of(b, "editor_spawner_arrow"), 2);

  ASSERT_TRUE(scripts::editor_mega_spawner::remove(m.get(), b.store.get(), m->main_script.get()));
  // The list is emptied at once, while the arrows themselves get two ticks to leave the battle.
  EXPECT_TRUE(m->get<MegaSpawner>()->arrows.empty());
  b.ticks(2);
  EXPECT_EQ(battle_test::count_of(b, "editor_spawner_arrow"), 0);
}

}  // namespace
