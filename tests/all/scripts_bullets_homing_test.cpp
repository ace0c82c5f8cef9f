// Homing missiles, run by the main-script system at both tick lengths on a road along y = 100.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "all/scripts_bullets.h"
#include "lib/zcore/math.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/scripts_bullets_test_support.h"

namespace {

using namespace bullets_test;

double deg(double rad) {
  return rad * 180 / km::pi;
}
// Angles run counterclockwise from the positive x axis with y upwards, so 170 points left and
// slightly up, and -170 left and slightly down.
Point at_heading(double degrees, double len) {
  const double r = degrees * km::pi / 180;
  return Point{std::cos(r) * len, std::sin(r) * len};
}
double homing_speed(const EntityPtr& m) {
  return std::hypot(m->bullet->speed.x, m->bullet->speed.y);
}

// Tests fire a missile, then often overwrite its speed, limits or radius before the first tick, so
// that one template serves all cases. Equal start and end points in fire() mean no first leg;
// different ones make the missile fly straight to the end point before it homes.
class MissileTest : public BulletTest {
 protected:
  void SetUp() override {
    BulletTest::SetUp();
    // The turn speed is 300 degrees per second, which is 10 degrees in a tick of 1/30 s. The
    // turning tests take their numbers from this.
    bullet("missile_t", "missile", R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {min_speed = 300, max_speed = 450, acceleration_factor = 0.1,
                turn_speed = 5.235987755982989, vis_flags = 2, damage_min = 10, damage_max = 20,
                hit_fx = "fx_hit", hit_fx_water = "fx_water", particles_name = "trail"},
      bullet_options = {retarget_range = 99999}, sound_events = {hit = {"boom"},
      hit_water = {"splash"}}})");
  }
  static EntityPtr fire(Battle& b, Point from, Point to, const EntityPtr& target,
                        const std::string& extra = "{}") {
    EntityPtr m = launch(b, "missile_t", from, to, extra);
    if (target) m->bullet->target_id = target->id;
    return m;
  }
};

// The speeds fit a gain of a tenth of the current speed, rounded up to a multiple of 30 and cut at
// the maximum: 300 gains 30, 330 gains 60 because 33 is rounded up, and 270 gains 30 because 27
// is. The gain is per tick, so it does not shrink at 1/60 s.
TEST_P(MissileTest, AlignedTicksSpeedItUpInStepsOfThirtyUpToItsTop) {
  struct Case {
    double min, max;
    std::vector<double> speeds;
  };
  for (const Case& c : {Case{300, 450, {330, 390, 450, 450}}, Case{270, 330, {300, 330, 330}}}) {
    Battle b({"main_script"}, tick());
    EntityPtr target = creep(b, Point{580, 100});
    b.ticks(1);
    // Almost level with the target and 480 px away, so the missile is aligned from the start and
    // cannot arrive within the few ticks measured.
    const Point from{100, 90};
    EntityPtr m = fire(b, from, from, target);
    m->bullet->min_speed = c.min;
    m->bullet->max_speed = c.max;
    std::vector<double> got;
    for (size_t i = 0; i < c.speeds.size(); ++i) {
      b.ticks(1);
      // Rounded to six decimals, as the length of a turned speed vector carries rounding noise and
      // the lists are compared exactly.
      got.push_back(std::round(homing_speed(m) * 1e6) / 1e6);
    }
    EXPECT_EQ(got, c.speeds) << "per tick, whatever the tick length";
  }
}

TEST_P(MissileTest, TheFirstLegMovesInTheTickOfInsertion) {
  Battle b({"main_script"}, tick());
  EntityPtr target = creep(b, Point{580, 100});
  b.ticks(1);
  EntityPtr m = fire(b, Point{100, 200}, Point{100, 300}, target);
  b.ticks(1);
  // The first leg goes straight up at 300 px/s, so after one tick y is 210 at 1/30 s and 205 at
  // 1/60 s.
  EXPECT_EQ(Point(*m->pos), (Point{100, 200 + 300 * tick()}));
  EXPECT_EQ(count_of(b, "trail"), 1);
}

// The search of 125 px is centred on the dead target, not on the missile. The creeps at 450 and
// 320 are both within it, and the one further along the road wins. The creep beside the missile is
// 300 px from the dead target and must not be picked.
TEST_P(MissileTest, ADeadTargetIsReplacedByTheForemostEnemyNearIt) {
  Battle b({"main_script"}, tick());
  EntityPtr first = creep(b, Point{400, 100});
  EntityPtr near_it = creep(b, Point{450, 100});
  creep(b, Point{320, 100});
  EntityPtr near_missile = creep(b, Point{100, 150});
  b.ticks(1);
  EntityPtr m =
      fire(b, Point{100, 200}, Point{100, 200}, first, "{bullet_options = {retarget_range = 125}}");
  b.ticks(2);
  first->health->dead = true;
  b.ticks(1);
  // A missile aims 10 px above the position of its target, which is why other tests subtract that
  // offset when they place a creep.
  EXPECT_EQ(*m->bullet->to, (Point(*near_it->pos) + Point{0, 10}));
  (void)near_missile;
}

// From heading 170 to -170 it is 20 degrees counterclockwise or 340 clockwise. At 10 degrees a
// tick the short way takes about 2 ticks and the loop about 34, somewhat fewer because upward
// headings turn faster.
TEST_P(MissileTest, TheTurningDirectionDecidesASmallTurnOrANearlyFullLoop) {
  struct Case {
    bool first_leg;  // a first leg flown leftwards turns clockwise from then on
    int max_ticks, min_ticks;
  };
  for (const Case& c : {Case{false, 3, 1}, Case{true, 45, 30}}) {
    Battle b({"main_script"}, tick());
    const Point from{400, 300};
    const Point ahead = from + at_heading(170, 300 * tick() * 1.5);
    EntityPtr target =
        creep(b, (c.first_leg ? ahead : from) + at_heading(-170, 250) - Point{0, 10});
    b.ticks(1);
    EntityPtr m = fire(b, from, c.first_leg ? ahead : from, target);
    m->bullet->speed = at_heading(170, 300);
    int n = 0;
    // The missile starts at 300 and speeds up only once it is aligned, so passing 301 marks the
    // end of the turn. The limit of 200 keeps a missile that circles for ever from hanging the
    // test.
    while (homing_speed(m) < 301 && n < 200) {
      b.ticks(1);
      ++n;
    }
    // Ticks at 1/30 s; at 1/60 s the turn per tick is half as large.
    const double scale = (1.0 / 30) / tick();
    EXPECT_LE(n, c.max_ticks * scale) << c.first_leg;
    EXPECT_GE(n, c.min_ticks * scale - 1) << c.first_leg;
  }
}

// The base turn of 10 degrees grows by half to 15 while the heading is upwards, which holds at 61
// and 90 but not at 0 or 150. The target lies directly behind, so one tick cannot finish the turn
// and the full rate shows.
TEST_P(MissileTest, TurnsAreFasterWhileHeadingUpwards) {
  struct Case {
    double heading, turn;  // degrees, and the turn of one tick at 1/30 s
  };
  for (const Case& c : {Case{90, 15}, Case{61, 15}, Case{0, 10}, Case{150, 10}}) {
    Battle b({"main_script"}, tick());
    const Point from{300, 300};
    EntityPtr target = creep(b, from + at_heading(c.heading + 180, 200) - Point{0, 10});
    b.ticks(1);
    EntityPtr m = fire(b, from, from, target);
    m->bullet->speed = at_heading(c.heading, 300);
    b.ticks(1);
    const double turned = deg(std::atan2(m->bullet->speed.y, m->bullet->speed.x)) - c.heading;
    EXPECT_NEAR(turned, c.turn * tick() * 30, 1e-6) << c.heading;
  }
}

// Counterpart of the bomb's roll per victim: here the three creeps are all at the maximum of 20 or
// none is. A mixed count would mean separate rolls. With independent runs, all 12 agreeing has a
// chance of 1 in 2048.
TEST_P(MissileTest, ThePowderDecidesOnceForTheWholeExplosion) {
  game_module_test::FakeGame game;
  game.granted["engineer_alchemical_powder"].chance = 0.5;
  game_module_test::InstalledGame installed(game);
  int full = 0;
  for (int run = 0; run < 12; ++run) {
    Battle b({"main_script"}, tick());
    EntityPtr target = creep(b, Point{400, 100});
    std::vector<EntityPtr> others{creep(b, Point{420, 100}), creep(b, Point{380, 105})};
    b.ticks(1);
    EntityPtr m =
        fire(b, Point{400, 300}, Point{400, 290}, target, "{bullet = {damage_radius = 41.25}}");
    until_gone(b, m);
    auto by = damage_by_target(b);
    ASSERT_EQ(by.size(), 3u);
    int at_max = 0;
    for (auto& [id, values] : by) at_max += values.front() == 20;
    EXPECT_TRUE(at_max == 0 || at_max == 3) << at_max;
    full += at_max == 3;
  }
  EXPECT_GT(full, 0);
  EXPECT_LT(full, 12);
}

// The target is dead before the first tick and no other enemy exists to switch to. The effect and
// sound must come both for a single-target missile and for one with a radius, at the place where
// the missile ended.
TEST_P(MissileTest, AMissileWithoutTargetStillExplodesWithItsEffect) {
  struct Case {
    double radius;
    bool water;
    const char* fx;
    const char* sound;
  };
  for (const Case& c :
       {Case{0, false, "fx_hit", "boom"}, Case{41.25, true, "fx_water", "splash"}}) {
    sound_db.request_queue.clear();
    battle_test::fill_cells(1, 64, 1, 32, c.water ? TERRAIN_WATER : TERRAIN_LAND);
    Battle b({"main_script"}, tick());
    EntityPtr gone = creep(b, Point{400, 100});
    b.ticks(1);
    gone->health->dead = true;
    EntityPtr m = fire(b, Point{400, 300}, Point{400, 200}, gone);
    m->bullet->damage_radius = c.radius;
    until_gone(b, m);
    b.ticks(1);
    EXPECT_TRUE(b.store->damage_queue.empty());
    EXPECT_EQ(count_of(b, c.fx), 1) << c.fx;
    EXPECT_EQ(Point(*first_of(b, c.fx)->pos), Point(*m->pos));
    EXPECT_EQ(sounds(), (std::vector<std::string>{c.sound}));
  }
}

INSTANTIATE_TEST_SUITE_P(BothTicks, MissileTest, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
