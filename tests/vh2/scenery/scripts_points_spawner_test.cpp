// The points spawner with this game's templates on the scenery tests' road along y = 100: the
// timetable its rows make, what a spawned unit is given, how a new wave, a manual wave or an
// interrupt cut a wave short, and its error lines, at both tick lengths.
#include "vh2/scenery/scripts_points_spawner.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "lib/zcore/data_reader.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/scenery/scenery_test_support.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;

zcore::Value data(const std::string& text) {
  return zcore::read_data_text(text, "points spawner test").value();
}

// Three points beside the road, group 100 of all three; point 4 lies far from every node.
const char* kPoints = R"({
  {from = v(100, 300), to = v(100, 110)},
  {from = v(300, 300), to = v(300, 110)},
  {from = v(500, 300), to = v(500, 110), path = 1},
})";
const char* kGroups = "{[100] = {1, 2, 3}}";

class PointsSpawnerTest : public scenery_test::SceneryTest,
                          public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    // The test creep shows still pictures of its animations' names.
    scenery_test::load_animations({"walk", "raise"});
    register_template("creep", with_flags(R"({pos = v(0, 0), enemy = {}, unit = {},
        nav_path = {}, motion = {}, health = {hp_max = 100, hp = 100}, vis = {flags = F_ENEMY},
        render = {sprites = {{name = "walk", animated = false}}}})"));
  }
  double tick() const { return GetParam(); }

  static PointsSpawner spawner(const std::string& waves) {
    PointsSpawner s;
    s.spawner_points = data(kPoints);
    s.spawner_groups = data(kGroups);
    s.spawner_waves = data(waves);
    return s;
  }
  // A battle in wave group 1 with a spawner of these waves, inserted.
  std::unique_ptr<Battle> with_spawner(const std::string& waves, EntityPtr* out) {
    auto b = battle(tick());
    b->store->wave_group_number = 1;
    EntityPtr e = make("points_spawner");
    *e->get<PointsSpawner>() = spawner(waves);
    b->insert(e);
    *out = e;
    return b;
  }
  static std::vector<EntityPtr> creeps(const Battle& b) {
    return battle_test::all_of(b, "creep");
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, PointsSpawnerTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(PointsSpawnerTest, ItsRowsMakeTheTimetable) {
  // force_all: every point in each batch, each with its own delay draw.
  for (int run = 0; run < 20; ++run) {
    const auto list = scripts::points_spawner::timetable(
        spawner("{}"), data(R"({{10, 2, 100, 2, 2, true, 5, 5, "creep"}})"));
    ASSERT_EQ(list.size(), 6u);
    std::map<double, int> per_point;
    std::set<double> times;
    for (const auto& s : list) {
      per_point[s.point.as_number()] += 1;
      times.insert(s.t);
      EXPECT_EQ(s.subpath, 2);
      const double batch = s.t >= 15 ? 15 : 10;
      EXPECT_GE(s.t, batch);
      EXPECT_LE(s.t, batch + 2);
    }
    EXPECT_EQ(per_point, (std::map<double, int>{{1, 2}, {2, 2}, {3, 2}}));
    EXPECT_EQ(times.size(), 6u) << "each spawn draws its own delay";
  }
  // Without force_all: one point a batch, one delay draw shared by the batches.
  std::set<int> subpaths;
  for (int run = 0; run < 50; ++run) {
    const auto list = scripts::points_spawner::timetable(
        spawner("{}"), data(R"({{10, 2, 100, 0, 2, false, 5, 5, "creep"}})"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_GE(list[0].t, 10);
    EXPECT_LE(list[0].t, 12);
    EXPECT_DOUBLE_EQ(list[1].t - list[0].t, 5);
    for (const auto& s : list) subpaths.insert(s.subpath);
  }
  EXPECT_EQ(subpaths, (std::set<int>{1, 2, 3})) << "sub-path 0 draws one per spawn";
  // A value that is no group names a point; one that is neither is skipped.
  const auto single = scripts::points_spawner::timetable(
      spawner("{}"), data(R"({{0, 0, 2, 1, 3, true, 1, 1, "creep"},
                             {0, 0, 7, 1, 3, true, 1, 1, "creep"}})"));
  ASSERT_EQ(single.size(), 3u);
  for (const auto& s : single) EXPECT_EQ(s.point.as_number(), 2);
}

TEST_P(PointsSpawnerTest, ASpawnRisesAtItsPointAndWalksToTheNodeNearItsTarget) {
  EntityPtr sp;
  auto b = with_spawner(R"({[1] = {{1, 0, 2, 1, 1, true, 0, 0, "creep", {lifespan = 15}}}})", &sp);
  run_for(*b, 0.9);
  EXPECT_TRUE(creeps(*b).empty());
  run_for(*b, 0.2);
  ASSERT_EQ(creeps(*b).size(), 1u);
  const EntityPtr c = creeps(*b).front();
  EXPECT_EQ(c->render->sprites[0].name, "raise");
  EXPECT_EQ(c->nav_path->pi, 1);
  EXPECT_EQ(c->nav_path->spi, 1);
  const Point node = path_db.node_pos(1, 1, c->nav_path->ni);
  EXPECT_NEAR(node.x, 300, 20);
  EXPECT_EQ(c->motion->forced_waypoint, node);
  EXPECT_EQ(*c->pos, (Point{300, 300}));
  EXPECT_EQ(c->spawn_data["lifespan"].number_or(0), 15);
}

// Each case: the waves, what changes at 5 s, and how many units come in 20 s.
TEST_P(PointsSpawnerTest, ANewWaveAManualWaveOrAnInterruptCutsTheTimetable) {
  const char* waves = R"({[1] = {{2, 0, 100, 1, 3, false, 3, 3, "creep"}},
                          BOSS = {{1, 0, 1, 1, 2, false, 1, 1, "creep"}}})";
  struct Case {
    const char* what;
    const char* waves;
    std::function<void(Battle&, Entity&)> at_5s;
    size_t expected;
    bool stays;
  } cases[] = {
      {"the whole wave", waves, [](Battle&, Entity&) {}, 3, true},
      {"a new wave drops the rest", waves, [](Battle& b, Entity&) { b.store->wave_group_number = 2; },
       2, true},
      {"a manual wave drops the rest and plays its own", waves,
       [](Battle&, Entity& e) { e.get<PointsSpawner>()->manual_wave = zcore::Value("BOSS"); }, 4,
       true},
      {"an interrupt removes the spawner", waves,
       [](Battle&, Entity& e) { e.interrupt = true; }, 2, false},
      {"empty waves never spawn", "{}", [](Battle&, Entity&) {}, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntityPtr sp;
    auto b = with_spawner(c.waves, &sp);
    run_for(*b, 5.5);
    c.at_5s(*b, *sp);
    run_for(*b, 15);
    EXPECT_EQ(creeps(*b).size(), c.expected);
    EXPECT_EQ(b->has(sp), c.stays);
  }
}

TEST_P(PointsSpawnerTest, MissingTablesOrNoNodeNearAPointAreLogged) {
  {
    test_log::ExpectErrors expected({"points_spawner not initialized. points, grops or waves missing"});
    auto b = battle(tick());
    EntityPtr sp = make("points_spawner");
    b->insert(sp);
    b->ticks(3);
    EXPECT_FALSE(b->has(sp));
  }
  {
    test_log::ExpectErrors expected({"points_spawner (001.00) 1 - Node not found near:500,110"});
    EntityPtr sp;
    auto b = with_spawner(R"({[1] = {{1, 0, 3, 1, 1, true, 0, 0, "creep"}}})", &sp);
    sp->get<PointsSpawner>()->spawner_points.value.get(zcore::Value(3)).set("path", zcore::Value(7));
    run_for(*b, 2);
    EXPECT_TRUE(creeps(*b).empty());
    EXPECT_TRUE(b->has(sp));
  }
}

}  // namespace
