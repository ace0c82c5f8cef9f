// Bombs and enemy bombs (and the arrow's flight beside the bomb's), run by the main-script
// system at both tick lengths on a road along y = 100.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "all/components/bomb_upgrades.h"
#include "all/scripts_bullets.h"
#include "all/scripts_enemy.h"
#include "lib/zcore/math.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/all/scripts_bullets_test_support.h"

namespace {

using namespace bullets_test;

constexpr Point FROM{100, 300};
constexpr Point TO{300, 100};

// Each test launches one of these templates in a Battle, ticks it until it is gone, and then reads
// the damage queue, the spawned effects and the requested sounds. The test parameter is the tick
// length, read through tick(), so expected times must be built from it and not from a fixed frame
// length.
class BombTest : public BulletTest {
 protected:
  void SetUp() override {
    BulletTest::SetUp();
    // The expected values further down come from these numbers: 15 at the centre, 8 at the rim, a
    // radius of 50. Changing them means working out the falloff, powder and factor tests again.
    bullet("bomb_t", "bomb", R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {flight_time = 1.0333333, damage_min = 8, damage_max = 15, damage_radius = 50,
                damage_type = 8, hit_fx = "fx_hit", hit_fx_water = "fx_water",
                hit_decal = "decal_crater", pop = {"pop_boom"}, hide_radius = 8,
                rotation_speed = 10, hit_payload = "payload"},
      sound_events = {hit = {"boom"}, hit_water = {"splash"}}, bomb_upgrades = {}})");
    // F_ENEMY in damage_bans keeps creeps out of the blast, so tests of this template need a guard
    // nearby to see area damage.
    bullet("enemy_bomb_t", "enemy_bomb",
           R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {flight_time = 1.2, damage_min = 10, damage_max = 20, damage_radius = 50,
                damage_bans = F_ENEMY, hit_fx = "fx_hit", hit_decal = "decal_crater",
                rotation_speed = 10},
      sound_events = {hit = {"boom"}}})");
    // Same flight time as bomb_t, so a difference in landing tick between the two comes from their
    // scripts and not from their data.
    bullet("arrow_t", "arrow", R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {flight_time = 1.0333333, damage_min = 1, damage_max = 1, hit_distance = 22}})");
  }
  // Damage of the one explosion of a bomb at TO against a creep at each offset from TO.
  std::vector<double> explode_on(const std::vector<Point>& offsets,
                                 const std::string& extra = "{}") {
    Battle b({"main_script"}, tick());
    std::vector<EntityPtr> creeps;
    // Every creep is placed before the launch, and the order of offsets is kept, so the result can
    // be compared with a plain list.
    for (Point o : offsets) creeps.push_back(creep(b, TO + o));
    EntityPtr bomb = launch(b, "bomb_t", FROM, TO, extra);
    until_gone(b, bomb);
    auto by = damage_by_target(b);
    std::vector<double> out;
    for (const EntityPtr& c : creeps) {
      // -1 stands for no damage record at all. It has to differ from 0, because a bomb whose
      // minimum and maximum are 0 still leaves a record of 0 for those it reaches.
      out.push_back(by.count(c->id) ? by[c->id].front() : -1);
      // The index operator adds an empty list for a creep that was not hit, so 0 passes here as
      // well. It comes after the count above, which would otherwise find every creep.
      EXPECT_LE(by[c->id].size(), 1u);
    }
    return out;
  }
};

// A round trip: the starting speed is solved from the two points, the time and the pull, and the
// arc evaluated at that same time must give back the end point. No tick length is involved, so
// this is a plain TEST outside the fixture.
TEST(ParabolaTest, TheArcIsAtItsLandingPointAfterTheFlightTime) {
  struct Case {
    Point from, to;
    double t, g;
  };
  // The last case starts and ends on the same point, so its horizontal distance is zero and the
  // arc has to come back to where it began after 2 seconds.
  for (const Case& c : {Case{{100, 300}, {300, 100}, 31.0 / 30, -900},
                        Case{{0, 0}, {-250, 40}, 0.7333, -1260}, Case{{5, 5}, {5, 5}, 2, -720}}) {
    const Point v = script_utils::initial_parabola_speed(c.from, c.to, c.t, c.g);
    const Point p = script_utils::position_in_parabola(c.t, c.from, v, c.g);
    EXPECT_DOUBLE_EQ(p.x, c.to.x);
    EXPECT_DOUBLE_EQ(p.y, c.to.y);
  }
}

// The arrow's last place is the arc at the last tick time not after its flight time; the
// bomb's the last strictly before it, and the bomb explodes at `to` all the same. The flight
// time is chosen to fall exactly on the test of the 20th tick, where the two differ.
TEST_P(BombTest, TheArrowStopsAtItsLastTickWithinTheFlightTheBombOneTickShort) {
  for (const char* tpl : {"arrow_t", "bomb_t"}) {
    const bool arrow = std::string(tpl) == "arrow_t";
    Battle b({"main_script"}, tick());
    // 300 px from TO, far beyond the bomb's radius of 50 and the arrow's hit_distance of 22. The
    // single damage record checked at the end can therefore only belong to the creep standing at
    // TO.
    EntityPtr target = creep(b, Point{600, 100});
    creep(b, TO);
    b.ticks(1);
    const long n0 = b.store->tick + 1;  // the tick of the insertion
    const double start = static_cast<double>(n0) * tick();
    // Times are formed by multiplying and then subtracting the start, so that they carry the same
    // rounding as the running battle. The positions below are compared exactly, and a time rounded
    // differently could miss by the last bit.
    auto elapsed = [&](long k) { return static_cast<double>(n0 + k) * tick() - start; };
    // Twenty ticks in all, about 0.667 s at 1/30. This is the boundary at which "not after" and
    // "strictly before" give different last ticks.
    const double flight = elapsed(19) + tick();
    EntityPtr e = launch(b, tpl, FROM, TO, "{bullet = {hide_radius = 0}}");
    e->bullet->flight_time = flight;
    e->bullet->target_id = target->id;
    b.ticks(1);
    ASSERT_TRUE(b.has(e)) << tpl;
    // All the elapsed times rest on the flight starting in the tick of insertion, so the test
    // stops here if it does not.
    ASSERT_EQ(*e->bullet->ts, start);
    while (b.has(e) && !e->pending_removal) b.ticks(1);
    // For a flight of 20 ticks the arrow is last placed at tick 20 and the bomb at tick 19.
    const double last_t = arrow ? elapsed(20) : elapsed(19);
    const Point want =
        script_utils::position_in_parabola(last_t, FROM, e->bullet->speed, e->bullet->g);
    EXPECT_EQ(Point(*e->pos), want) << tpl;
    if (!arrow) {
      ASSERT_EQ(b.store->damage_queue.size(), 1u) << "the creep at `to` is hit";
      // 15 is the damage at the very centre. The bomb was last drawn one tick short of TO, so a
      // blast measured from that place would not give the full value.
      EXPECT_EQ(b.store->damage_queue[0]->damage->value, 15);
    }
  }
}

// Damage is 8 + 7 x (1 - distance), rounded down, where distance is 0 at the centre and 1 on the
// rim. Half way out that is 11.5, so 11; at 45 px beside it is 8.7, so 8. The rim itself still
// counts as inside.
TEST_P(BombTest, DamageFallsLinearlyFromTheCentreToTheRimOfTheEllipse) {
  const double r = 50;
  // Sine and cosine of 45 degrees. The diagonal offset (d x 25, d x 17.5) gives 0.125 + 0.125 =
  // 0.25 in squared ellipse units, which is half way out, so it must hurt as much as the two
  // half-way points on the axes.
  const double d = std::sqrt(0.5);
  const std::vector<double> got = explode_on({{0, 0},
                                              {r, 0},
                                              {-r, 0},
                                              {0, 0.7 * r},
                                              {r / 2, 0},
                                              {0, -0.35 * r},
                                              {d * r / 2, d * 0.35 * r},
                                              {0, 40},
                                              {45, 0}});
  const std::vector<double> want = {15, 8, 8, 8, 11, 11, 11, -1, 8};
  EXPECT_EQ(got, want) << "40 px above is outside (semi-axis 35), 45 px beside inside";
}

TEST_P(BombTest, LevelIncrementsWidenTheRangeAndTheRadius) {
  // Level 2 over 40 / 40 / 65 with 20, 60, 5: 80 to 160 over a radius of 75.
  const std::string lvl = R"({bullet = {level = 2, damage_min = 40, damage_max = 40,
    damage_radius = 65, damage_min_inc = 20, damage_max_inc = 60, damage_radius_inc = 5}})";
  // 37.5 is half of 75, so the damage is 80 + 80 x 0.5 = 120. The creep at 76 is one pixel outside
  // the widened radius and gets no record.
  EXPECT_EQ(explode_on({{0, 0}, {75, 0}, {76, 0}, {37.5, 0}}, lvl),
            (std::vector<double>{160, 80, -1, 120}));
  // min and max 0: a record of 0 for everyone in the area; the factor rounds up, no minimum.
  EXPECT_EQ(explode_on({{0, 0}, {30, 0}}, "{bullet = {damage_min = 0, damage_max = 0}}"),
            (std::vector<double>{0, 0}));
  // 15 x 1.1 = 16.5 becomes 17 and 8 x 1.1 = 8.8 becomes 9.
  EXPECT_EQ(explode_on({{0, 0}, {50, 0}}, "{bullet = {damage_factor = 1.1}}"),
            (std::vector<double>{17, 9}));
}

// The creep stands exactly on the landing point, where the distance is 0, and still must not be
// hurt. The effect, the decal, the pop, the payload and the sound do not depend on the radius.
TEST_P(BombTest, ARadiusOfZeroHurtsNobodyButShowsEverything) {
  Battle b({"main_script"}, tick());
  creep(b, TO);
  EntityPtr bomb = launch(b, "bomb_t", FROM, TO, "{bullet = {damage_radius = 0}}");
  until_gone(b, bomb);
  b.ticks(1);
  EXPECT_TRUE(b.store->damage_queue.empty());
  for (const char* shown : {"pop_boom", "fx_hit", "decal_crater", "payload"}) {
    EXPECT_EQ(count_of(b, shown), 1) << shown;
  }
  EXPECT_EQ(Point(*first_of(b, "fx_hit")->pos), TO);
  EXPECT_EQ(Point(*first_of(b, "payload")->pos), TO);
  EXPECT_EQ(sounds(), (std::vector<std::string>{"boom"}));
}

// The sound goes with the effect: without a water effect, water falls back to both fx_hit and
// "boom". The crater depends on the ground alone, so it stays away in that case too.
TEST_P(BombTest, OnWaterTheWaterEffectAndSoundAndNoCrater) {
  struct Case {
    bool water, water_fx;
    const char* fx;
    const char* sound;
    bool crater;
  };
  for (const Case& c :
       {Case{true, true, "fx_water", "splash", false}, Case{true, false, "fx_hit", "boom", false},
        Case{false, true, "fx_hit", "boom", true}}) {
    // The sound queue outlives a Battle, so requests of the previous case would be counted again
    // without this.
    sound_db.request_queue.clear();
    battle_test::fill_cells(1, 64, 1, 32, c.water ? TERRAIN_WATER : TERRAIN_LAND);
    Battle b({"main_script"}, tick());
    EntityPtr bomb = launch(b, "bomb_t", FROM, TO);
    // Cleared after the launch and before the first tick, so only this one bomb lacks the water
    // effect and the template keeps it.
    if (!c.water_fx) bomb->bullet->hit_fx_water.reset();
    until_gone(b, bomb);
    b.ticks(1);
    EXPECT_EQ(count_of(b, c.fx), 1) << c.fx;
    // Together the two effects must come to one, which rules out a bomb that shows both.
    EXPECT_EQ(count_of(b, "fx_hit") + count_of(b, "fx_water"), 1);
    EXPECT_EQ(count_of(b, "decal_crater"), c.crater ? 1 : 0);
    EXPECT_EQ(sounds(), (std::vector<std::string>{c.sound}));
  }
}

// All victims stand on the rim, where an ordinary hit is 8 and a powder hit is the maximum of 15;
// at the centre the two would look alike. One roll for the whole bomb would give 0 or 20 full
// hits. With independent rolls that happens about once in 500,000 runs.
TEST_P(BombTest, ThePowderRollsOncePerVictim) {
  std::vector<Point> rim(20, Point{50, 0});
  const std::vector<double> got =
      explode_on(rim, "{bomb_upgrades = {up_alchemical_powder_chance = 0.5}}");
  int full = 0;
  for (double v : got) {
    EXPECT_TRUE(v == 15 || v == 8) << v;
    full += v == 15;
  }
  EXPECT_GT(full, 0);
  EXPECT_LT(full, 20);
}

// The chance is 1, so a creep that is not stunned was spared by a rule and not by luck. All five
// stand on the landing point and all five are hurt, which shows that the blast did reach the
// spared ones.
TEST_P(BombTest, ShockAndAweNeverStunsBossesCliffWalkersFlyersOrTheStunImmune) {
  Battle b({"main_script"}, tick());
  EntityPtr plain = creep(b, TO);
  std::vector<EntityPtr> spared;
  for (uint32_t flag : {F_BOSS, F_CLIFF, F_FLYING}) {
    spared.push_back(creep(b, TO));
    spared.back()->vis->flags |= flag;
  }
  spared.push_back(creep(b, TO));
  // The stun immunity is a ban, while the other three exceptions are flags.
  spared.back()->vis->bans |= F_STUN;
  EntityPtr bomb = launch(b, "bomb_t", FROM, TO, "{bomb_upgrades = {up_shock_and_awe_chance = 1}}");
  until_gone(b, bomb);
  EXPECT_EQ(damage_by_target(b).size(), 5u) << "all are hurt";
  std::vector<EntityPtr> stuns = battle_test::all_of(b, "mod_shock_and_awe");
  ASSERT_EQ(stuns.size(), 1u);
  EXPECT_EQ(stuns[0]->modifier->target_id, plain->id);
}

TEST_P(BombTest, AnEnemyBombAtAFlyerHurtsOnlyItAtAWalkerTheSoldiersAround) {
  {
    Battle b({"main_script"}, tick());
    // The flyer is 200 px away from TO on both axes, so it is hurt for being the target and not
    // for being near. The guard on the landing point goes unhurt.
    EntityPtr flyer = creep(b, Point{500, 300}, "{vis = {flags = F_FLYING}}");
    guard(b, TO);
    EntityPtr bomb = launch(b, "enemy_bomb_t", FROM, TO);
    bomb->bullet->target_id = flyer->id;
    until_gone(b, bomb);
    auto by = damage_by_target(b);
    ASSERT_EQ(by.size(), 1u);
    EXPECT_EQ(by.begin()->first, flyer->id);
  }
  {
    Battle b({"main_script"}, tick());
    // The walker is at the centre of the blast, but F_ENEMY in the template's damage_bans spares
    // it. Of the three guards the one 200 px away is out of reach, which leaves two records.
    EntityPtr walker = creep(b, TO);
    EntityPtr g1 = guard(b, TO + Point{10, 0});
    EntityPtr hero = guard(b, TO + Point{-20, 5}, "{vis = {flags = F_HERO}}");
    guard(b, TO + Point{200, 0});
    EntityPtr bomb = launch(b, "enemy_bomb_t", FROM, TO);
    bomb->bullet->target_id = walker->id;
    until_gone(b, bomb);
    auto by = damage_by_target(b);
    EXPECT_EQ(by.size(), 2u);
    EXPECT_TRUE(by.count(g1->id) && by.count(hero->id));
    EXPECT_EQ(count_of(b, "decal_crater"), 1);
  }
}

// With warp_time 2 the 1.2 s flight is over in 0.6 s, again one tick short. At 1/30 s it lands 17
// ticks in, at about 0.567 s, with the arc drawn for 1.133 s.
TEST_P(BombTest, AWarpedEnemyBombDrawsTheWholeArcInAFractionOfTheTime) {
  Battle b({"main_script"}, tick());
  EntityPtr bomb = launch(b, "enemy_bomb_t", FROM, TO, "{bullet_options = {warp_time = 2}}");
  b.ticks(1);
  const double start = *bomb->bullet->ts;
  while (b.has(bomb) && count_of(b, "fx_hit") == 0) b.ticks(1);
  const double landed = b.store->tick_ts - start;
  // The small margin absorbs the rounding of the subtracted tick times. The upper bound needs
  // none, as the landing is a whole tick earlier.
  EXPECT_GE(landed, 0.6 - tick() - 1e-9);
  EXPECT_LT(landed, 0.6);
  // Its last place is the arc 2 x `landed` into the 1.2 s flight: near the end.
  EXPECT_EQ(Point(*bomb->pos), script_utils::position_in_parabola(
                                   2 * landed, FROM, bomb->bullet->speed, bomb->bullet->g));
  EXPECT_GE(2 * landed, 1.2 - 2 * tick() - 1e-9);
}

// fts turns frames of 1/30 s into seconds, so the base is 1 s and the factor adds 0.025 / 30 s for
// each pixel. Over 600 px that is 1 + 0.5 = 1.5 s, which replaces the template's 1.2.
TEST_P(BombTest, AnEnemyBombsFlightTimeGrowsWithTheDistance) {
  Battle b({"main_script"}, tick());
  EntityPtr bomb = launch(b, "enemy_bomb_t", Point{100, 100}, Point{700, 100});
  bomb->bullet->flight_time_base = script_utils::fts(30);
  bomb->bullet->flight_time_factor = script_utils::fts(0.025);
  b.ticks(1);
  EXPECT_DOUBLE_EQ(*bomb->bullet->flight_time, 1.5);
}

// A flight time of 0 would be a divisor when the starting speed is worked out, so the test asks
// for finite speeds as well as for the log line.
TEST_P(BombTest, AFlightTimeNotAboveZeroIsLoggedAndLandsAtOnce) {
  for (const char* tpl : {"bomb_t", "enemy_bomb_t", "arrow_t"}) {
    Battle b({"main_script"}, tick());
    EntityPtr target = creep(b, TO);
    // The enemy bomb spares the creep, so it needs a soldier at the landing point. With both
    // present, each of the three templates leaves exactly one damage record.
    guard(b, TO);
    b.ticks(1);
    LogCapture logs(scripts::enemy_scripts_logger(), zcore::log::ERROR_LEVEL);
    EntityPtr e = launch(b, tpl, FROM, TO, "{bullet = {flight_time = 0}}");
    e->bullet->target_id = target->id;
    b.ticks(1);
    EXPECT_TRUE(e->pending_removal) << tpl << " is done in its first tick";
    EXPECT_EQ(Point(*e->pos), TO) << tpl;
    EXPECT_TRUE(std::isfinite(e->bullet->speed.x) && std::isfinite(e->bullet->speed.y));
    EXPECT_EQ(b.store->damage_queue.size(), 1u) << tpl;
    bool logged = false;
    for (const std::string& l : logs.lines) logged |= l.find(tpl) != std::string::npos;
    EXPECT_TRUE(logged) << tpl;
  }
}

// A bomb's flight of 31 frames ends one tick short of its 31 ticks of 1/30 s (62 of 1/60),
// and an arrow's of the same length on its last one, whenever they are launched: every tick of
// the first 20 seconds and a stretch around ten hours on.
TEST_P(BombTest, AFlightOfThirtyOneFramesLastsTheSameTicksWheneverItStarts) {
  // 31 at 1/30 s and 62 at 1/60 s.
  const int whole = static_cast<int>(std::lround(31.0 / 30 / tick()));
  std::vector<int> firsts;
  // The elapsed time is a difference of two rounded numbers, and its last bits change with the
  // starting tick. A comparison without tolerance could pass for one start and fail for the next,
  // so many starts are tried, also large ones where rounding is coarser.
  for (int t = 0; t <= std::lround(20 / tick()); ++t) firsts.push_back(t);
  const int ten_hours = static_cast<int>(std::lround(36000 / tick()));
  for (int t = ten_hours; t < ten_hours + 200; ++t) firsts.push_back(t);
  for (const char* tpl : {"arrow_t", "bomb_t"}) {
    const int want = std::string(tpl) == "bomb_t" ? whole - 1 : whole;
    for (int first : firsts) {
      Battle b({"main_script"}, tick());
      // Tick number and tick time are moved together and before anything is placed, so that the
      // clock stays consistent.
      b.store->tick = first;
      b.store->tick_ts = first * tick();
      // Ten px below TO: near enough for the arrow, and well within the bomb's vertical reach of
      // 35.
      EntityPtr target = creep(b, TO + Point{0, -10});
      b.ticks(1);
      EntityPtr e = launch(b, tpl, FROM, TO);
      // The template's 1.0333333 is slightly less than 31/30, which would avoid the exact boundary
      // this test is about.
      e->bullet->flight_time = 31.0 / 30;
      e->bullet->target_id = target->id;
      b.ticks(1);
      // The wait that follows gives up after twice the expected ticks, so a shot that hits nobody
      // fails the check instead of looping for ever.
      const int launched = b.store->tick;
      while (b.store->damage_queue.empty() && b.store->tick - launched < 2 * whole) b.ticks(1);
      ASSERT_EQ(b.store->tick - launched, want) << tpl << " from tick " << first;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothTicks, BombTest, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
