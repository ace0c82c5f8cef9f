// The construction site, the shooting towers and the arrow, run by the main-script system on a
// small store at both tick lengths: a road of nodes 10 apart along y = 100, a tower at
// (300, 50) whose range covers nodes 20 to 40, and creeps standing on chosen nodes.
#include "all/scripts_tower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "all/components/arrow_options.h"
#include "all/components/build_site.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "constants.h"
#include "lib/zcore/math.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/battle_time.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using battle_test::all_of;
using battle_test::animation;
using battle_test::Battle;
using battle_test::count_of;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;

// The position of the tower templates below. Expected start points of bullets are worked out from
// it, so it has to change together with their pos.
constexpr Point TOWER{300, 50};

// The first tick time, from `from` on, at which the time passed since `from` passes the test:
// the same products of tick and tick length the battle clock makes.
double first_tick(double from, double tick, const std::function<bool(double)>& pass) {
  // Starts at the tick number of `from` and multiplies anew for each n instead of adding up tick
  // lengths. Adding would round differently, and the tests compare these times with EXPECT_EQ.
  // Nothing bounds the loop, so the test passed in must come true sooner or later.
  for (long n = std::lround(from / tick);; ++n) {
    const double t = static_cast<double>(n) * tick;
    // The test is given the time passed, but the result is a time on the battle clock.
    if (pass(t - from)) return t;
  }
}
// When a wait of `seconds` started at `from` ends (waits end once the time is reached).
double reached(double from, double tick, double seconds) {
  // A wait that counts as over on equality. Waits that must be exceeded use time_exceeded with
  // first_tick instead, and can end one tick later.
  return first_tick(from, tick, [&](double d) { return zframe::time_reached(d, seconds); });
}

// An entity of a template first seen after a tick, and that tick's time.
struct Seen {
  // Battle time in seconds, not a tick number.
  double t;
  EntityPtr e;
};

// Fixture for the towers. A test places creeps and a tower in a Battle, and `run` then steps it
// and hands back the bullets that appeared with their times. The bullets are inert, so what is
// examined is the moment, start point and target the tower gave them.
class TowerScriptsTest : public battle_test::RoadTest,
                         public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    // Clears the database first, so that the animations found are those loaded here.
    zframe::animation_db.reset();
    zframe::animation_db.load_table(zcore::Value::map(
        {{"animations", zcore::Value::map({{"shooter_shoot", animation("shooter", 6)},
                                           {"shooter_shootUp", animation("shooter", 6)},
                                           {"shooter_shootDown", animation("shooter", 6)},
                                           {"shooter_idle", animation("shooter", 6)},
                                           {"body_shoot", animation("body", 9)},
                                           {"body_idle", animation("body", 6)}})}}));
    battle_test::placeholder_frames({"shooter", "body"}, 9);

    register_template("damage", "{damage = {}}");
    // A creep has no script and stays on its node until a test moves it. Its hit point lies 10
    // above its position, which is why aims are often compared with pos plus (0, 10). The empty
    // motion is there for tests that set a speed.
    register_template("creep", with_flags(R"({
      pos = v(0, 0), nav_path = {pi = 1, spi = 1, ni = 1}, health = {hp_max = 100},
      unit = {hit_offset = v(0, 10)}, enemy = {}, vis = {flags = F_ENEMY}, motion = {}
    })"));
    // With no script of its own a shot neither flies nor lands. It stays in the store as the tower
    // made it, with the fields still to be read after the run.
    register_template("shot", R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {flight_time = 0.5, damage_min = 4, damage_max = 6, damage_type = 2}})");
    // Sprites are counted from 1 in the tests: 1 and 2 are the building, 3 to 5 the shooters. The
    // start offsets decide how many shooters take part, so with two offsets the fifth sprite stays
    // out of use.
    register_template("archer", R"({
      pos = v(300, 50), tower = {},
      attacks = {range = 150, list = {{bullet = "shot", cooldown = 1, shoot_time = 0.2,
                                       bullet_start_offset = {v(-10, 50), v(10, 50)}}}},
      render = {sprites = {{animated = false, name = "base"}, {animated = false, name = "roof"},
                           {prefix = "shooter"}, {prefix = "shooter"}, {prefix = "shooter"}}},
      main_script = {}
    })");
    bind("archer", "scripts.tower_archer.update");
    // The two start offsets go with the two shoot animations: the first for shooting up, the
    // second for shooting down.
    register_template("mage", R"({
      pos = v(300, 50), tower = {},
      attacks = {range = 150, list = {{bullet = "shot", cooldown = 1, shoot_time = 0.2,
                                       bullet_start_offset = {v(8, 66), v(-5, 62)}}}},
      render = {sprites = {{animated = false, name = "base"}, {prefix = "body"},
                           {prefix = "shooter", angles = {shoot = {"shootUp", "shootDown"}}}}},
      main_script = {}
    })");
    bind("mage", "scripts.tower_mage.update");
    // node_prediction = 1 makes the tower aim where the enemy will be one second ahead. The longer
    // shoot_time of 0.4 s leaves room for the enemy to move or die between the start of the shot
    // and its release.
    register_template("artillery", R"({
      pos = v(300, 50), tower = {},
      attacks = {range = 150, list = {{bullet = "shot", cooldown = 1, shoot_time = 0.4,
                                       node_prediction = 1, bullet_start_offset = {v(0, 50)}}}},
      render = {sprites = {{animated = false, name = "base"}, {prefix = "body"},
                           {prefix = "body"}}},
      main_script = {}
    })");
    bind("artillery", "scripts.tower_engineer.update");
  }

  // Sets the update function alone; these towers are given no insert function.
  static void bind(const char* tpl, const char* update) {
    EntityPtr t = entity_db.get_template(tpl);
    t->main_script->update = ScriptUpdateFn::find(update);
    ASSERT_TRUE(t->main_script->update) << update;
  }

  double tick() const { return GetParam(); }
  // Rounds up, so a window covers at least the time asked for. A quotient just above a whole
  // number may give one tick more, so windows should not end right at an event.
  int ticks_for(double seconds) const { return static_cast<int>(std::ceil(seconds / tick())); }

  // Node index and position are set together, so that a tower reading either one finds the creep
  // in the same place.
  EntityPtr creep(Battle& b, int ni) {
    EntityPtr e = make("creep");
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, 1, ni);
    b.insert(e);
    return e;
  }
  // Inserts the tower and runs the tick of its insertion, in which its update starts.
  EntityPtr tower(Battle& b, const char* tpl) {
    // Creeps queued before this call enter the store in the same tick. On return the clock stands
    // at the insertion tick, the moment the first cooldown counts from.
    EntityPtr t = make(tpl);
    b.insert(t);
    b.ticks(1);
    return t;
  }
  // Runs the ticks; gives the new entities of the template with the tick each appeared in.
  std::vector<Seen> run(Battle& b, int n, const std::string& tpl,
                        const std::function<void()>& each = {}) {
    std::vector<Seen> out;
    std::map<int, bool> known;
    // Entities already present are marked as known, so a second run on the same battle does not
    // report the bullets of the first again.
    for (const EntityPtr& e : all_of(b, tpl)) known[e->id] = true;
    for (int i = 0; i < n; ++i) {
      b.ticks(1);
      for (const EntityPtr& e : all_of(b, tpl)) {
        // operator[] adds an unknown id as false, so a new entity falls through and is marked and
        // recorded just once.
        if (known[e->id]) continue;
        known[e->id] = true;
        out.push_back({b.store->tick_ts, e});
      }
      // Called after the tick and the search, so whatever the callback changes, such as killing a
      // target, is first noticed by the tower in the following tick.
      if (each) each();
    }
    return out;
  }
};

// ---- construction site ----------------------------------------------------------------------

TEST_P(TowerScriptsTest, ASiteAsksForItsTowerOnceMoreThanTheBuildTimeHasPassed) {
  register_template("site", R"({pos = v(300, 50), tower = {type = "build_animation"},
      build_site = {build_name = "archer", build_duration = 0.8},
      render = {sprites = {{animated = false}, {animated = false}, {animated = false},
                           {animated = false}}}, main_script = {}})");
  bind("site", "scripts.tower_build.update");
  Battle b({"main_script"}, tick());
  // Lets the clock move off zero, so that a sprite time equal to the start cannot be mistaken for
  // an unset 0.
  b.ticks(2);
  EntityPtr site = tower(b, "site");
  const double start = b.store->tick_ts;
  EXPECT_EQ(site->render->sprites[3].ts, start) << "the build bar grows from the start";
  // The build time must be exceeded. 0.8 s is 24 ticks of 1/30 s, so the request comes on the
  // 25th.
  const double due =
      first_tick(start, tick(), [](double d) { return zframe::time_exceeded(d, 0.8); });
  // The half tick keeps the comparison away from rounding. The last pass of the loop still finds
  // no request and then runs the due tick.
  while (b.store->tick_ts < due - tick() / 2) {
    EXPECT_FALSE(site->tower->upgrade_to) << b.store->tick_ts;
    b.ticks(1);
  }
  EXPECT_EQ(site->tower->upgrade_to, std::optional<std::string>("archer"));
}

// ---- stats ----------------------------------------------------------------------------------

TEST_P(TowerScriptsTest, StatsComeFromTheAttackOrItsBulletTimesTheDamageFactorRoundedUp) {
  register_template("magic_shot", "{bullet = {damage_min = 4, damage_max = 6, damage_type = 2}}");
  struct Case {
    const char* what;
    const char* attack;
    std::optional<int> loops;
    double min, max;
    std::optional<uint32_t> type;
  };
  // The damage is rounded up before it is multiplied by the bolts. With a factor of 1.1 a bullet
  // of 4 to 6 gives 4.4 and 6.6, so 5 and 7, and three bolts give 15 and 21. Rounding last would
  // give 14 and 20. The first row uses 1.5: 4.5 and 7.5 become 5 and 8.
  const Case cases[] = {
      {"own damage range", "{damage_min = 3, damage_max = 5, cooldown = 2}", std::nullopt, 5, 8,
       std::nullopt},
      {"the bullet's", "{bullet = \"magic_shot\", cooldown = 2}", std::nullopt, 5, 7, 2},
      {"three bolts a shot", "{bullet = \"magic_shot\", cooldown = 2}", 3, 15, 21, 2},
  };
  for (const Case& c : cases) {
    // The row's description serves as the template name, so each row gets a template of its own.
    register_template(
        c.what, std::string("{tower = {}, attacks = {range = 140, list = {") + c.attack + "}}}");
    EntityPtr t = entity_db.get_template(c.what);
    // The first letter picks out the first row, the one with its own damage range; the other two
    // get 1.1.
    t->tower->damage_factor = c.what[0] == 'o' ? 1.5 : 1.1;
    t->attacks->list[0].loops = c.loops;
    // Asked of the template, as the tower menu does before the tower is built.
    const Stats common = scripts::tower_common::get_info(t.get());
    const Stats mage = scripts::tower_mage::get_info(t.get());
    EXPECT_EQ(common.type, STATS_TYPE_TOWER) << c.what;
    EXPECT_EQ(mage.type, STATS_TYPE_TOWER_MAGE) << c.what;
    EXPECT_EQ(mage.damage_min, c.min) << c.what;
    EXPECT_EQ(mage.damage_max, c.max) << c.what;
    // The multiplication by the bolts is a matter of the mage's record, so the common one is
    // compared only where no loops are set.
    if (!c.loops) {
      EXPECT_EQ(common.damage_min, c.min) << c.what;
      EXPECT_EQ(common.damage_max, c.max) << c.what;
    }
    EXPECT_EQ(common.damage_type, c.type) << c.what;
    EXPECT_EQ(common.range, 140) << c.what;
    EXPECT_EQ(common.cooldown, 2) << c.what;
  }
}

// ---- archer ---------------------------------------------------------------------------------

TEST_P(TowerScriptsTest, ArchersTakeTurnsSecondFirstAndTheFirstShotWaitsAFullCooldown) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  struct Case {
    std::vector<Point> offsets;
    std::vector<int> shooters;  // the sprite of each of the first three shots
  };
  // With one start offset the same shooter fires each time. With two the turn begins at the
  // second, sprite 4, then goes to 3 and back to 4.
  const Case cases[] = {{{Point{-10, 50}}, {3, 3, 3}},
                        {{Point{-10, 50}, Point{10, 50}}, {4, 3, 4}}};
  for (const Case& c : cases) {
    Battle b({"main_script", "render"}, tick());
    EntityPtr e = creep(b, 30);
    EntityPtr t = make("archer");
    t->attacks->list[0].bullet_start_offset = c.offsets;
    b.insert(t);
    b.ticks(1);
    const double inserted = b.store->tick_ts;
    std::vector<double> starts;
    std::vector<int> sprites;
    std::optional<int> count;
    // Shots start about 1, 2 and 3 s after insertion and the arrows leave 0.2 s later. 3.4 s
    // covers the third release and ends before a fourth shot could start.
    std::vector<Seen> arrows = run(b, ticks_for(3.4), "shot", [&] {
      const Attack& a = t->attacks->list[0];
      // The attack's count is empty until the first shot, like the local copy, so a difference
      // marks the tick in which a shot starts.
      if (a.count == count) return;
      count = a.count;
      starts.push_back(b.store->tick_ts);
      for (int sid = 3; sid <= 5; ++sid) {
        const Sprite& s = t->render->sprites[sid - 1];
        // The name alone would also match a shooter still in its last animation; the start time
        // singles out the one that began in this tick.
        if (s.name == "shoot" && s.ts == b.store->tick_ts) sprites.push_back(sid);
      }
    });
    ASSERT_EQ(starts.size(), 3u);
    ASSERT_EQ(arrows.size(), 3u);
    // The chain of expected times: each cooldown runs from the start of the shot before it, not
    // from the release of its arrow.
    double expected = reached(inserted, tick(), 1);
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(starts[k], expected) << "shot " << k + 1;
      EXPECT_EQ(arrows[k].t, reached(starts[k], tick(), 0.2)) << "shot " << k + 1;
      // Shooter sprites begin at 3, so sprite 4 shoots from the second offset.
      const Point offset = c.offsets[c.shooters[k] - 3];
      EXPECT_EQ(arrows[k].e->bullet->from, TOWER + offset) << "shot " << k + 1;
      EXPECT_EQ(arrows[k].e->bullet->target_id, e->id);
      EXPECT_EQ(arrows[k].e->bullet->to, (Point(*e->pos) + Point{0, 10}));
      expected = reached(starts[k], tick(), 1);
    }
    EXPECT_EQ(sprites, c.shooters);
  }
}

TEST_P(TowerScriptsTest, ATargetDyingBeforeTheReleaseIsReplacedOrNoArrowLeaves) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  Battle b({"main_script", "render"}, tick());
  // The creep on node 35 is further along the road than the one on 25, so it is the first choice.
  EntityPtr first = creep(b, 35);
  EntityPtr second = creep(b, 25);
  EntityPtr t = tower(b, "archer");
  // The foremost dies as the first shot starts, the next as the second starts.
  std::vector<double> starts;
  std::optional<int> count;
  // In 2.5 s two shots start, at about 1 and 2 s, and their releases at 1.2 and 2.2 s both fall
  // inside the window. The first release finds the second creep as a substitute, the second finds
  // nobody.
  std::vector<Seen> arrows = run(b, ticks_for(2.5), "shot", [&] {
    const Attack& a = t->attacks->list[0];
    if (a.count == count) return;
    count = a.count;
    starts.push_back(b.store->tick_ts);
    (starts.size() == 1 ? first : second)->health->dead = true;
  });
  ASSERT_EQ(starts.size(), 2u);
  ASSERT_EQ(arrows.size(), 1u);
  EXPECT_EQ(arrows[0].e->bullet->target_id, second->id);
  // No one left: the second shot was counted and its cooldown runs from its start.
  EXPECT_EQ(t->attacks->list[0].count, 2);
  // The time is not taken back when no arrow leaves, so an aborted shot costs a full cooldown.
  EXPECT_EQ(t->attacks->list[0].ts, starts[1]);
  EXPECT_EQ(starts[1], reached(starts[0], tick(), 1));
  // Arrives half a second before the next shot is due. The window of 1.5 s then reaches the
  // release at about 3.2 s but not that of the shot after it.
  EntityPtr third = creep(b, 30);
  std::vector<Seen> later = run(b, ticks_for(1.5), "shot");
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].t, reached(reached(starts[1], tick(), 1), tick(), 0.2));
  EXPECT_EQ(later[0].e->bullet->target_id, third->id);
}

TEST_P(TowerScriptsTest, TheTwinShotQueuesACopyOneFrameShorterAndTheFirstOneFrameLonger) {
  // Chances of 1 and 0 take the luck out of the draw: the twin shot comes for certain or not at
  // all.
  for (double chance : {1.0, 0.0}) {
    game_module_test::FakeGame game;
    UpgradeRecord twin;
    twin.name = "archer_twin_shot";
    twin.chance = chance;
    game.granted["archer_twin_shot"] = twin;
    // Declared after the game it refers to, and so destroyed before it.
    game_module_test::InstalledGame installed(game);
    Battle b({"main_script"}, tick());
    EntityPtr e = creep(b, 30);
    tower(b, "archer");
    // Long enough for the release at 1.2 s, too short for a second shot, so two arrows can only be
    // a twin.
    std::vector<Seen> arrows = run(b, ticks_for(1.3), "shot");
    if (chance == 0) {
      ASSERT_EQ(arrows.size(), 1u);
      EXPECT_EQ(arrows[0].e->bullet->flight_time, 0.5);
      continue;
    }
    ASSERT_EQ(arrows.size(), 2u);
    EXPECT_EQ(arrows[0].t, arrows[1].t);
    EXPECT_NE(arrows[0].e->id, arrows[1].e->id);
    // The frame is 1/30 s at either tick length. From 0.5 s the first arrow gets about 0.533 s and
    // its copy 0.467 s, so they leave together but land apart.
    EXPECT_EQ(arrows[0].e->bullet->flight_time, 0.5 + 1.0 / 30);
    EXPECT_EQ(arrows[1].e->bullet->flight_time, 0.5 - 1.0 / 30);
    for (const Seen& s : arrows) EXPECT_EQ(s.e->bullet->target_id, e->id);
  }
}

TEST_P(TowerScriptsTest, IdleArchersFaceTheLongIdlePointAfterThreeQuietSeconds) {
  Battle b({"main_script"}, tick());
  EntityPtr t = make("archer");
  t->tower->long_idle_pos = Point{-100, 0};  // to the left: the shooters flip
  b.insert(t);
  b.ticks(1);
  const double start = b.store->tick_ts;
  // With no creep in the battle the quiet time runs from insertion, and the three seconds must be
  // exceeded.
  const double due =
      first_tick(start, tick(), [](double d) { return zframe::time_exceeded(d, 3); });
  while (b.store->tick_ts < due - tick() / 2) {
    EXPECT_FALSE(t->render->sprites[2].flip_x) << b.store->tick_ts;
    b.ticks(1);
  }
  // Two start offsets mean two shooters at work, sprites 3 and 4. Both turn and go on with a
  // looping idle animation.
  for (int sid = 3; sid <= 4; ++sid) {
    EXPECT_EQ(t->render->sprites[sid - 1].name, "idle");
    EXPECT_TRUE(t->render->sprites[sid - 1].flip_x) << sid;
    EXPECT_TRUE(t->render->sprites[sid - 1].loop) << sid;
  }
  EXPECT_FALSE(t->render->sprites[4].flip_x) << "a third shooter only with a third offset";
}

// ---- mage -----------------------------------------------------------------------------------

TEST_P(TowerScriptsTest, TheMageFiresOnlyOnceItsCooldownIsExceededTheArcherOnceReached) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  for (const char* tpl : {"mage", "archer"}) {
    Battle b({"main_script", "render"}, tick());
    creep(b, 30);
    EntityPtr t = tower(b, tpl);
    const double start = b.store->tick_ts;
    // A cooldown the battle clock meets exactly, 15 ticks after the start.
    const double cooldown =
        first_tick(start, tick(), [&](double d) { return d > 15 * tick() - tick() / 2; }) - start;
    t->attacks->list[0].cooldown = cooldown;
    const bool strict = std::string(tpl) == "mage";
    const double expected =
        strict ? first_tick(start, tick(),
                            [&](double d) { return zframe::time_exceeded(d, cooldown); })
               : reached(start, tick(), cooldown);
    std::optional<double> fired;
    for (int i = 0; i < 40 && !fired; ++i) {
      b.ticks(1);
      // Insertion sets the attack's time to the start, so the first other value is the first shot.
      if (t->attacks->list[0].ts != start) fired = b.store->tick_ts;
    }
    ASSERT_TRUE(fired) << tpl;
    EXPECT_EQ(*fired, expected) << tpl;
  }
}

TEST_P(TowerScriptsTest, MageBoltsCycleOverTheEnemiesAndLandWhereTheTargetWasOnceItLeft) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  {
    Battle b({"main_script", "render"}, tick());
    EntityPtr lead = creep(b, 35);
    EntityPtr next = creep(b, 25);
    EntityPtr t = make("mage");
    t->attacks->list[0].loops = 3;
    b.insert(t);
    // One shot falls inside 1.4 s, so the three bolts are its three loops and not three shots.
    std::vector<Seen> bolts = run(b, ticks_for(1.4), "shot");
    ASSERT_EQ(bolts.size(), 3u);
    // Two enemies for three bolts: the list is walked in order and begun again, so the foremost is
    // hit twice.
    const int expected[] = {lead->id, next->id, lead->id};
    for (int k = 0; k < 3; ++k) {
      const Bullet& bb = *bolts[k].e->bullet;
      EXPECT_EQ(bb.target_id, expected[k]) << k;
      // Counted from 1.
      EXPECT_EQ(bb.shot_index, k + 1);
      // Aimed down from the tower's eye height: the second, downward start offset.
      EXPECT_EQ(bb.from, (TOWER + Point{-5, 62}));
    }
  }
  {
    Battle b({"main_script", "render"}, tick());
    EntityPtr lead = creep(b, 30);
    const Point was = *lead->pos;
    EntityPtr t = tower(b, "mage");
    // Until the first shot the attack's time is that of the insertion, close to zero, and with the
    // shot it jumps to about 1 s. A limit of 0.5 therefore tells the callback that the shot has
    // begun. The creep is then moved 170 px sideways, beyond the 165.
    std::vector<Seen> bolts = run(b, ticks_for(1.4), "shot", [&] {
      // Carried off as the shot starts: 1.1 times the range is 165 px.
      if (t->attacks->list[0].ts > 0.5) *lead->pos = Point{300 + 170, 62};
    });
    ASSERT_EQ(bolts.size(), 1u);
    // The bolt goes to the position the creep had before, without the 10 px of the hit offset, and
    // carries no target that it could follow.
    EXPECT_EQ(bolts[0].e->bullet->to, was);
    EXPECT_FALSE(bolts[0].e->bullet->target_id);
  }
}

// ---- artillery ------------------------------------------------------------------------------

TEST_P(TowerScriptsTest, TheArtilleryAimsWhereTheEnemyWillBeOneSecondOn) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  struct Case {
    const char* what;
    int moved_to;  // the node the enemy stands on at the release; 0: it died
  };
  for (const Case& c : {Case{"still there, moved on", 33}, Case{"dead: the first aim", 0}}) {
    Battle b({"main_script", "render"}, tick());
    EntityPtr e = creep(b, 30);
    // The speed feeds the prediction alone; none of the systems run here moves the creep.
    e->motion->speed = Point{30, 0};
    EntityPtr t = tower(b, "artillery");
    bool moved = false;
    std::vector<Seen> bombs = run(b, ticks_for(1.6), "shot", [&] {
      // Acts once, in the tick the shot starts, which leaves 0.4 s until the release.
      if (moved || !(t->attacks->list[0].ts > 0.5)) return;
      moved = true;
      if (c.moved_to == 0) {
        e->health->dead = true;
      } else {
        e->nav_path->ni = c.moved_to;
        *e->pos = path_db.node_pos(1, 1, c.moved_to);
      }
    });
    ASSERT_EQ(bombs.size(), 1u) << c.what;
    // A living enemy is aimed at anew on release, so the prediction counts from node 33. For a
    // dead one the aim taken at the start of the shot stands, counted from node 30.
    const int from_node = c.moved_to ? c.moved_to : 30;
    const int ahead = path_db.predict_enemy_node_advance(1, from_node, Point{30, 0}, 1);
    // Without a step ahead the comparison below would also pass for a tower that does not predict.
    EXPECT_GT(ahead, 0);
    const Bullet& bb = *bombs[0].e->bullet;
    EXPECT_EQ(bb.to, path_db.node_pos(1, 1, from_node + ahead)) << c.what;
    EXPECT_EQ(bb.from, (TOWER + Point{0, 50}));
    EXPECT_EQ(bb.source_id, t->id);
    // The bomb is sent to a place, not after an enemy.
    EXPECT_FALSE(bb.target_id);
  }
}

// ---- arrow ----------------------------------------------------------------------------------

class ArrowTest : public TowerScriptsTest {
 protected:
  void SetUp() override {
    TowerScriptsTest::SetUp();
    // Unlike the plain shot this arrow has scripts: insert launches it or refuses, update flies it
    // and settles hit or miss. The tests on hits and hiding depend on hit_distance = 22 and
    // hide_radius = 6.
    register_template("arrow_t", R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {flight_time = 0.5, damage_min = 4, damage_max = 6, hit_distance = 22,
                miss_fx = "fx_miss", miss_fx_water = "fx_splash", miss_decal = "decal_arrow",
                hide_radius = 6}, main_script = {}})");
    EntityPtr a = entity_db.get_template("arrow_t");
    a->main_script->insert = ScriptInsertFn::find("scripts.arrow.insert");
    a->main_script->update = ScriptUpdateFn::find("scripts.arrow.update");
    ASSERT_TRUE(a->main_script->insert && a->main_script->update);
    // The effects have no script that would remove them, so they can still be counted after the
    // landing.
    for (const char* fx : {"fx_miss", "fx_splash"}) {
      register_template(fx, "{pos = v(0, 0), render = {sprites = {{animated = false}}}}");
    }
    register_template("decal_tween", "{pos = v(0, 0), render = {sprites = {{}}}, tween = {}}");
    // Particles live between 0.4 and 0.7 s. The upper bound decides how long the arrow must wait
    // for its trail.
    register_template("trail",
                      "{pos = v(0, 0), particle_system = {particle_lifetime = {0.4, 0.7}}}");
  }
  // Start point and position are set alike. `extra` is written over the template's values, and the
  // arrow is launched in the tick after this call, so a test can still change it first.
  EntityPtr shoot(Battle& b, const EntityPtr& target, Point to, const char* extra = "{}") {
    EntityPtr a = make("arrow_t", extra);
    a->bullet->from = Point{300, 100};
    *a->pos = Point{300, 100};
    a->bullet->to = to;
    a->bullet->target_id = target->id;
    b.insert(a);
    return a;
  }
  // Runs the arrow's insertion and its flight, up to the tick it lands in; `before_landing` is
  // given the point it will land on, before that tick.
  void land(Battle& b, const EntityPtr& a, const std::function<void(Point)>& before_landing = {}) {
    // This tick launches the arrow and sets the start time that is read below.
    b.ticks(1);
    ASSERT_TRUE(b.has(a));
    const Bullet& bb = *a->bullet;
    const double start = *bb.ts;
    while (true) {
      const double next = static_cast<double>(b.store->tick + 1) * tick();
      // The landing tick is the last one within the flight time, so the question is whether the
      // tick after next would exceed it. With 0.5 s and ticks of 1/30 s, tick 14 gives 14/30 +
      // 1/30 = 0.5, which is not exceeded, and tick 15 does exceed it: the arrow lands 15 ticks
      // after launch.
      const bool last = zframe::time_exceeded(next - start + tick(), *bb.flight_time);
      if (last && before_landing) {
        // Computed from the arrow's own start, speed and gravity, so the target can be placed
        // relative to the landing point before the script compares them.
        before_landing(script_utils::position_in_parabola(next - start, *bb.from, bb.speed, bb.g));
      }
      b.ticks(1);
      if (last) return;
    }
  }
};

TEST_P(ArrowTest, AnArrowWhoseTargetLeftIsRefusedAndAStillTargetGetsNoPredictionError) {
  Battle b({"main_script"}, tick());
  EntityPtr gone = creep(b, 30);
  b.ticks(1);
  // Takes effect by the next tick. The arrow then names an id the store no longer knows.
  script_utils::queue_remove(b.store.get(), gone);
  b.ticks(1);
  EntityPtr a = shoot(b, gone, *gone->pos);
  b.ticks(1);
  EXPECT_FALSE(b.has(a)) << "refused";

  struct Case {
    Point speed;
    Point lo, hi;  // the error added to the predicted point, inclusive bounds
  };
  // The error goes the way the target moves and at most 10 px: to the right for the first moving
  // row, towards smaller y for the second, and none on the axis without motion.
  const Case cases[] = {
      {{0, 0}, {0, 0}, {0, 0}},
      {{30, 0}, {0, 0}, {10, 0}},
      {{0, -20}, {0, -10}, {0, 0}},
  };
  for (const Case& c : cases) {
    EntityPtr e = creep(b, 30);
    e->motion->speed = c.speed;
    b.ticks(1);
    const Point aim = Point(*e->pos) + Point{0, 10};
    EntityPtr arrow = shoot(b, e, aim,
                            "{bullet = {predict_target_pos = true, "
                            "prediction_error = true}}");
    b.ticks(1);
    ASSERT_TRUE(b.has(arrow));
    // The prediction is the aim plus speed times the flight time of 0.5 s. A creep at 30 px/s is
    // led by 15 px, and what remains beyond that is the error.
    const Point err = *arrow->bullet->to - (aim + c.speed * 0.5);
    EXPECT_GE(err.x, c.lo.x);
    EXPECT_LE(err.x, c.hi.x);
    EXPECT_GE(err.y, c.lo.y);
    EXPECT_LE(err.y, c.hi.y);
    if (c.speed == Point{0, 0}) {
      EXPECT_EQ(err, (Point{0, 0}));
    }
    EXPECT_TRUE(arrow->render->sprites[0].hidden) << "hidden near its start";
  }
}

TEST_P(ArrowTest, AnArrowHitsWithin22PixelsOfTheHitPointAndOnlyThenAsksForADodge) {
  struct Case {
    double off;  // how far right of where the arrow lands the target's hit point is
    bool dodges;
    bool hit, asked;
  };
  // 21 and 23 lie on either side of the hit distance of 22. A dodging target within reach is asked
  // and takes no damage; one out of reach is not even asked.
  const Case cases[] = {{21, false, true, true},
                        {23, false, false, false},
                        {21, true, false, true},
                        {23, true, false, false}};
  for (const Case& c : cases) {
    Battle b({"main_script"}, tick());
    EntityPtr e = creep(b, 30);
    if (c.dodges) {
      // A chance of 1 makes the dodge certain, and ranged lets it answer arrows.
      battle_test::write(*e, "{dodge = {chance = 1, ranged = true}}");
    }
    b.ticks(1);
    // The creep's hit point is 10 above its position, so the callback below subtracts 10. With a
    // landing at (300, 100) and an offset of 21 the creep is put at (321, 90) and its hit point at
    // (321, 100).
    EntityPtr a = shoot(b, e, Point(*e->pos));
    // The target stands so that its hit point lies `off` to the right of the landing point.
    land(b, a, [&](Point landing) { *e->pos = landing + Point{c.off, -10}; });
    // No system here consumes the queue, so a hit remains visible as one entry.
    EXPECT_EQ(b.store->damage_queue.size(), c.hit ? 1u : 0u) << c.off << " " << c.dodges;
    if (c.dodges) {
      EXPECT_EQ(e->dodge->active, c.asked) << c.off;
    }
    // A dodged arrow counts as a miss and leaves the miss effect too.
    EXPECT_EQ(count_of(b, "fx_miss"), c.hit ? 0 : 1);
  }
}

TEST_P(ArrowTest, AMissLeavesASplashOnWaterElsewhereTheFxAndAFadingTiltedDecal) {
  struct Case {
    bool water;
    std::optional<double> rotation_speed;
  };
  for (const Case& c : {Case{true, {}}, Case{false, {}}, Case{false, 10.0}}) {
    Battle b({"main_script"}, tick());
    // The ground must be set before the landing, since it decides between splash and decal.
    battle_test::fill_cells(1, 64, 1, 32, c.water ? TERRAIN_WATER : TERRAIN_LAND);
    EntityPtr e = creep(b, 30);
    b.ticks(1);
    const Point to{200, 100};  // far from the target: a miss
    EntityPtr a = shoot(b, e, to);
    // Still in time, because the arrow is launched in the first tick of `land`.
    a->bullet->rotation_speed = c.rotation_speed;
    land(b, a);
    EXPECT_EQ(count_of(b, "fx_splash"), c.water ? 1 : 0);
    EXPECT_EQ(count_of(b, "fx_miss"), c.water ? 0 : 1);
    ASSERT_EQ(count_of(b, "decal_tween"), c.water ? 0 : 1);
    // On water there is no decal to look at.
    if (c.water) continue;
    EntityPtr d = battle_test::first_of(b, "decal_tween");
    EXPECT_EQ(Point(*d->pos), to);
    const Sprite& s = d->render->sprites[0];
    EXPECT_EQ(s.name, "decal_arrow");
    EXPECT_FALSE(s.animated);
    EXPECT_EQ(s.z, Z_DECALS);
    ASSERT_EQ(d->tween->props.size(), 1u);
    const TweenProp& fade = d->tween->props[0];
    EXPECT_EQ(fade.name, "alpha");
    // Two keys make one straight fade, from opaque at the start to invisible after 2.1 s.
    ASSERT_EQ(fade.keys.size(), 2u);
    EXPECT_EQ(fade.keys[0].time, 0);
    EXPECT_EQ(fade.keys[0].value.number(), 255);
    EXPECT_EQ(fade.keys[1].time, 2.1);
    EXPECT_EQ(fade.keys[1].value.number(), 0);
    if (c.rotation_speed) {
      // Shot to the left: the spin keeps its sign, and the decal lies flipped its way.
      EXPECT_TRUE(s.flip_x);
      EXPECT_EQ(s.r, 0);
    } else {
      // The rotation is kept in radians. A decal without spin sticks nearly upright, at -90
      // degrees with up to 15.75 degrees of tilt to either side.
      const double deg = s.r * 180 / km::pi;
      EXPECT_GE(deg, -105.75);
      EXPECT_LE(deg, -74.25);
    }
  }
}

TEST_P(ArrowTest, ATrailStillEmittingKeepsTheHiddenArrowForItsLongestParticleLife) {
  Battle b({"main_script"}, tick());
  EntityPtr e = creep(b, 30);
  b.ticks(1);
  EntityPtr a = shoot(b, e, Point{200, 100});
  a->bullet->particles_name = "trail";
  a->bullet->hide_radius.reset();  // the trail emits to the end
  land(b, a);
  const double landed = b.store->tick_ts;
  ASSERT_EQ(count_of(b, "trail"), 1);
  EntityPtr trail = battle_test::first_of(b, "trail");
  // Emission stops on landing, but particles already out still need their time, so the arrow is
  // hidden and not yet removed.
  EXPECT_FALSE(trail->particle_system->emit);
  EXPECT_TRUE(a->render->sprites[0].hidden);
  // The wait is as long as the longest particle life, 0.7 s, not the shortest.
  const double gone = reached(landed, tick(), 0.7);
  while (b.store->tick_ts < gone - tick() / 2) {
    EXPECT_TRUE(b.has(a)) << b.store->tick_ts;
    b.ticks(1);
  }
  // The loop has just run the tick in which the wait ends; the arrow must be gone one tick later.
  b.ticks(1);
  EXPECT_FALSE(b.has(a));
}

// ---- steady timing --------------------------------------------------------------------------

// The ticks the steady-timing battles start after: every tick of the first 20 seconds, and a
// stretch around ten hours on, where the battle clock's rounding is largest.
std::vector<int> start_ticks(double tick) {
  std::vector<int> out;
  // 36000 s, or 1,080,000 ticks of 1/30 s.
  const int ten_hours = static_cast<int>(std::lround(36000 / tick));
  // With ticks of 1/30 s this makes 601 starts, and with the later stretch 801, each a battle of
  // its own.
  for (int t = 0; t <= std::lround(20 / tick); ++t) out.push_back(t);
  for (int t = ten_hours; t < ten_hours + 200; ++t) out.push_back(t);
  return out;
}

void start_at(Battle& b, int tick) {
  // Number and time have to change together, as the clock is the product of tick and tick length.
  // Call it before anything is inserted, or scripts would see time jump.
  b.store->tick = tick;
  b.store->tick_ts = tick * b.store->tick_length;
}

// The archer's 0.8 s cooldown is reached after 24 ticks of 1/30 s (48 of 1/60), whenever it
// starts; the mage's, which must be exceeded, one tick later.
TEST_P(TowerScriptsTest, ACooldownOfPointEightSecondsLastsTheSameTicksWheneverItStarts) {
  test_log::FixtureGap gap({"image_db.ERROR"});
  // 0.8 s is rounded to a whole count because the division may miss 24 by a hair.
  const int whole = static_cast<int>(std::lround(0.8 / tick()));
  for (const char* tpl : {"archer", "mage"}) {
    const int want = whole + (std::string(tpl) == "mage" ? 1 : 0);
    for (int first : start_ticks(tick())) {
      Battle b({"main_script", "render"}, tick());
      start_at(b, first);
      creep(b, 30);
      EntityPtr t = make(tpl);
      t->attacks->list[0].cooldown = 0.8;
      b.insert(t);
      b.ticks(1);
      // The insertion tick leads the list, as the first cooldown counts from it. Four entries
      // therefore give three intervals to compare.
      std::vector<int> shots{b.store->tick};
      double ts = t->attacks->list[0].ts;
      // Three intervals and a few ticks to spare; a tower that is late ends the loop with too few
      // shots.
      for (int i = 0; i < 3 * want + 3 && shots.size() < 4; ++i) {
        b.ticks(1);
        if (t->attacks->list[0].ts == ts) continue;
        ts = t->attacks->list[0].ts;
        shots.push_back(b.store->tick);
      }
      ASSERT_EQ(shots.size(), 4u) << tpl << " from tick " << first;
      for (size_t k = 1; k < shots.size(); ++k) {
        // Stops at the first deviation, which names the start tick, instead of repeating it for
        // hundreds of battles.
        ASSERT_EQ(shots[k] - shots[k - 1], want) << tpl << " shot " << k << " from tick " << first;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothTicks, TowerScriptsTest, ::testing::Values(1.0 / 30, 1.0 / 60));
// An arrow's flight of 22 frames lands 22 ticks of 1/30 s (44 of 1/60) after its launch,
// whenever it is launched: the last tick within the flight time is the flight's end.
TEST_P(ArrowTest, AnArrowOfTwentyTwoFramesLandsOnTheSameTickWheneverItIsShot) {
  // 22 frames of 1/30 s are 22 ticks or 44, according to the tick length.
  const int want = static_cast<int>(std::lround(22.0 / 30 / tick()));
  for (int first : start_ticks(tick())) {
    Battle b({"main_script"}, tick());
    start_at(b, first);
    EntityPtr e = creep(b, 30);
    b.ticks(1);
    EntityPtr a = make("arrow_t");
    a->bullet->flight_time = 22.0 / 30;
    a->bullet->from = Point{300, 100};
    *a->pos = Point{300, 100};
    // Aimed at the hit point of a creep that stands still, so the arrow is sure to hit and the
    // damage entry marks the landing tick.
    a->bullet->to = Point(*e->pos) + Point{0, 10};
    a->bullet->target_id = e->id;
    b.insert(a);
    b.ticks(1);
    const int launched = b.store->tick;
    // Twice the expected flight is the limit for an arrow that never lands.
    for (int i = 0; i < 2 * want && b.store->damage_queue.empty(); ++i) b.ticks(1);
    ASSERT_EQ(b.store->damage_queue.size(), 1u) << "from tick " << first;
    ASSERT_EQ(b.store->tick - launched, want) << "from tick " << first;
    // The flight time is a whole number of ticks here, so the last position must be the aim itself
    // and not a point just short of it.
    EXPECT_NEAR(a->pos->x, a->bullet->to->x, 1e-6) << "the flight ends on its landing point";
    EXPECT_NEAR(a->pos->y, a->bullet->to->y, 1e-6);
  }
}

// A derived fixture is a suite of its own and needs its own parameters; the tower tests are not
// run again for it.
INSTANTIATE_TEST_SUITE_P(BothTicks, ArrowTest, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
