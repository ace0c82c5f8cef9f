// Rays, fireballs and illusions, run by the main-script system at both tick lengths on a road
// along y = 100. Their animations are not in the table, so each counts as played after one pass.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "all/path_db.h"
#include "all/scripts_bullets.h"
#include "all/scripts_enemy.h"
#include "lib/zcore/format.h"
#include "lib/zcore/math.h"
#include "lib/zframe/animation_db.h"
#include "tests/all/log_capture.h"
#include "tests/all/scripts_bullets_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using namespace bullets_test;

// Covers three scripts that share little beyond launching, so each test sets up its own target.
// The animation table is replaced by one that holds only an unrelated entry, which makes the
// length of each animation independent of real game data.
class RayTest : public BulletTest {
 protected:
  // The rays' animation, which the fixture's table lacks, is said once, by whichever test of
  // the run comes first.
  test_log::FixtureGap ray_animation_gap_{{"utils.ERROR"}};
  void SetUp() override {
    BulletTest::SetUp();
    // Emptied before loading, so that entries left by the base fixture or an earlier test cannot
    // supply a ray animation.
    zframe::animation_db.reset();
    zframe::animation_db.load_table(zcore::Value::map(
        {{"animations", zcore::Value::map({{"other", battle_test::animation("other", 2)}})}}));
    const std::string sprite = "render = {sprites = {{prefix = \"ray\", name = \"shoot\"}}}";
    // hit_time is 5 frames of 1/30 s, the same value the timing test writes as fts(5).
    bullet("ray_t", "ray_enemy", "{pos = v(0, 0), " + sprite + R"(,
      bullet = {damage_min = 20, damage_max = 30, max_track_distance = 50, hit_fx = "fx_hit"},
      bullet_options = {image_width = 120, hit_time = 0.16666666666666666}})",
           false);
    bullet("fireball_t", "fireball", R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {flight_time = 1, damage_min = 10, damage_max = 10, damage_radius = 40,
                hit_fx = "fx_hit", hit_decal = "decal_crater", node_prediction = 1},
      sound_events = {hit = {"boom"}}})",
           false);
    bullet("illusion_t", "bullet_illusion", R"({pos = v(0, 0),
      render = {sprites = {{name = "loop"}}},
      bullet = {min_speed = 100, max_speed = 100, damage_min = 10, damage_max = 10,
                miss_fx = "fx_miss", hit_fx = "fx_hit"},
      bullet_options = {lead_time = 0.2, animations = {loop = "loop", attack = "attack",
                        miss = "miss", death = "death"}},
      sound_events = {hit = {"boom"}, death = {"die"}, more = {miss = {"miss"}}}})");
  }
  void TearDown() override {
    // The animation table is shared by the whole program, so this fixture's replacement is dropped
    // before the base cleans up.
    zframe::animation_db.reset();
    BulletTest::TearDown();
  }
};

// A ray of a template without a picture width draws at scale 1, and the fault is said once,
// not on every shot.
TEST_P(RayTest, ARayIsStretchedAndTurnedToItsEndAWidthOfZeroDrawsAtScaleOneSaidOnce) {
  struct Case {
    double width;
    double scale;
    size_t lines;  // after three shots
  };
  // The target is 240 px away, so a picture 120 wide is stretched to 240 / 120 = 2. A width of 0
  // cannot be divided by and falls back to 1, with one log line for three shots.
  for (const Case& c : {Case{120, 2, 0}, Case{0, 1, 1}}) {
    SCOPED_TRACE(c.width);
    // A template of its own per run, as every template is said once for the whole program.
    const std::string tpl = fmt::sprintf("ray_w%g_%d", c.width, static_cast<int>(1 / tick()));
    bullet(tpl, "ray_enemy",
           fmt::sprintf(R"({pos = v(0, 0), render = {sprites = {{prefix = "ray", name = "shoot"}}},
             bullet = {damage_min = 20, damage_max = 30, max_track_distance = 50},
             bullet_options = {image_width = %g, hit_time = 0.2}})",
                        c.width),
           false);
    Battle b({"main_script"}, tick());
    EntityPtr target = guard(b, Point{300, 100} + Point{240 * std::cos(0.5), 240 * std::sin(0.5)});
    b.ticks(1);
    // Opened after the setup tick and kept over all three shots, as the count is about the shots
    // together.
    LogCapture logs(scripts::enemy_scripts_logger(), zcore::log::ERROR_LEVEL);
    for (int shot = 1; shot <= 3; ++shot) {
      EntityPtr ray = launch(b, tpl, Point{300, 100}, *target->pos);
      ray->bullet->target_id = target->id;
      b.ticks(1);
      const Sprite& s = ray->render->sprites[0];
      EXPECT_NEAR(s.scale->x, c.scale, 1e-9);
      EXPECT_NEAR(s.r, 0.5, 1e-9);
    }
    EXPECT_EQ(logs.lines.size(), c.lines);
  }
}

TEST_P(RayTest, ARaysDamageComesItsHitTimeAfterItsStart) {
  Battle b({"main_script"}, tick());
  EntityPtr target = guard(b, Point{400, 100});
  b.ticks(1);
  EntityPtr ray = launch(b, "ray_t", Point{300, 100}, *target->pos);
  ray->bullet->target_id = target->id;
  b.ticks(1);
  // The hit time is counted from the start of the sprite's animation and not from the launch call.
  const double start = ray->render->sprites[0].ts;
  while (b.store->damage_queue.empty()) b.ticks(1);
  const double hit_time = script_utils::fts(5);
  // Together with the next check this pins the hit to one tick: the current one is not before the
  // hit time and the one before it was.
  EXPECT_FALSE(b.store->tick_ts - start < hit_time);
  EXPECT_LT(b.store->tick_ts - tick() - start, hit_time) << "the first tick at it";
  const double v = b.store->damage_queue[0]->damage->value;
  // Damage is a whole number from 20 to 30, both ends included.
  EXPECT_TRUE(v >= 20 && v <= 30 && v == std::floor(v)) << v;
}

// The area is an ellipse with a vertical reach of 0.7 x 64 = 44.8 px, so 44 above is inside and 46
// outside, while 63 beside is within the full 64.
TEST_P(RayTest, AnAreaRayHurtsTheSoldiersAroundItsEndNeverEnemiesOrFlyers) {
  test_log::FixtureGap gap({"utils.ERROR"});  // no ray animations are loaded
  Battle b({"main_script"}, tick());
  const Point end{400, 100};
  EntityPtr target = guard(b, end);
  EntityPtr beside = guard(b, end + Point{63, 0});
  EntityPtr above = guard(b, end + Point{0, 44});
  EntityPtr too_high = guard(b, end + Point{0, 46});
  EntityPtr flyer = guard(b, end, "{vis = {flags = F_FLYING}}");
  EntityPtr enemy = creep(b, end);
  b.ticks(1);
  EntityPtr ray = launch(
      b, "ray_t", Point{300, 300}, end,
      "{bullet = {damage_radius = 64, vis_bans = " + std::to_string(F_ENEMY | F_FLYING) + "}}");
  ray->bullet->target_id = target->id;
  // Whatever happens to its target.
  target->vis->bans |= F_RANGED;
  until_gone(b, ray);
  auto by = damage_by_target(b);
  EXPECT_EQ(by.size(), 3u);
  EXPECT_TRUE(by.count(target->id) && by.count(beside->id) && by.count(above->id));
  (void)too_high;
  (void)flyer;
  (void)enemy;
}

// With damage type 0 the modifier is the ray's only result, and the damage queue must stay empty
// in both runs.
TEST_P(RayTest, ARayWithoutDamageAppliesItsModifierOnlyWhileItHoldsItsTarget) {
  for (bool immune : {false, true}) {
    Battle b({"main_script"}, tick());
    EntityPtr target = guard(b, Point{400, 100});
    b.ticks(1);
    EntityPtr ray = launch(b, "ray_t", Point{300, 100}, *target->pos,
                           "{bullet = {damage_type = 0, mod = {\"mod_test\"}}}");
    ray->bullet->target_id = target->id;
    b.ticks(1);
    // The target becomes immune one tick into the ray, so it was valid at the start, and the
    // modifier depends on its state at the hit.
    if (immune) target->vis->bans |= F_RANGED;
    until_gone(b, ray);
    EXPECT_TRUE(b.store->damage_queue.empty());
    std::vector<EntityPtr> mods = battle_test::all_of(b, "mod_test");
    ASSERT_EQ(mods.size(), immune ? 0u : 1u);
    if (!immune) {
      EXPECT_EQ(mods[0]->modifier->target_id, target->id);
    }
  }
}

TEST_P(RayTest, TheRaysEndFollowsItsTargetButTheEffectStandsAtTheAim) {
  Battle b({"main_script"}, tick());
  EntityPtr target = guard(b, Point{400, 100}, "{motion = {}}");
  b.ticks(1);
  const Point aim{400, 110};
  EntityPtr ray = launch(b, "ray_t", Point{300, 100}, aim);
  ray->bullet->target_id = target->id;
  b.ticks(1);
  // A move of 20 px is within the max_track_distance of 50, so the ray keeps its target and the
  // damage still arrives. The effect stays at the aim given at launch.
  target->pos->x += 20;
  until_gone(b, ray);
  b.ticks(1);
  EXPECT_EQ(Point(*first_of(b, "fx_hit")->pos), aim);
  EXPECT_EQ(damage_by_target(b).size(), 1u) << "a walker that moved is still held";
}

TEST_P(RayTest, AFireballWithNodePredictionLandsWhereItsWalkerWillBe) {
  Battle b({"main_script"}, tick());
  EntityPtr target = creep(b, Point{200, 100});
  // The prediction needs a walker that is really moving: 30 px/s over the fireball's flight of 1
  // s.
  target->motion->speed = Point{30, 0};
  target->motion->max_speed = 30;
  b.ticks(1);
  EntityPtr ball = launch(b, "fireball_t", Point{200, 400}, Point{200, 110});
  ball->bullet->target_id = target->id;
  // Worked out before the next tick, from the same walker state the fireball starts with. Taken
  // later, the walker would have advanced and the node would be a different one.
  const int ahead = path_db.predict_enemy_node_advance(*target, 1);
  const NavPath n = *target->nav_path;
  const Point node = path_db.node_pos(n.pi, n.spi, n.ni + ahead);
  // Guards against an empty test: with no advance the predicted node would be the walker's own.
  EXPECT_GT(ahead, 0);
  until_gone(b, ball);
  b.ticks(1);
  // The aim given at launch, (200, 110), has been replaced by the predicted node.
  EXPECT_EQ(*ball->bullet->to, node);
  EXPECT_EQ(Point(*first_of(b, "fx_hit")->pos), node);
  EXPECT_EQ(count_of(b, "decal_crater"), 1);
}

TEST_P(RayTest, AnIllusionWhoseTargetDiesHalfWayMissesThenDies) {
  for (bool dies : {true, false}) {
    sound_db.request_queue.clear();
    Battle b({"main_script"}, tick());
    EntityPtr target = creep(b, Point{400, 100});
    b.ticks(1);
    EntityPtr ill = launch(b, "illusion_t", Point{200, 100}, Point{400, 100});
    ill->bullet->target_id = target->id;
    // 200 px at 100 px/s take about 2 s, so after 1 s the illusion is half way and has not
    // attacked yet.
    b.ticks(ticks_for(1));
    if (dies) target->health->dead = true;
    until_gone(b, ill);
    b.ticks(1);
    EXPECT_EQ(b.store->damage_queue.size(), dies ? 0u : 1u);
    EXPECT_EQ(count_of(b, "fx_miss"), dies ? 1 : 0);
    EXPECT_EQ(count_of(b, "fx_hit"), dies ? 0 : 1);
    // The order matters: the miss or hit sound comes first and the death sound last, whichever way
    // the attack went.
    EXPECT_EQ(sounds(), dies ? (std::vector<std::string>{"miss", "die"})
                             : (std::vector<std::string>{"boom", "die"}));
    // A hit and a miss both end in the death animation, so the illusion goes the same way in
    // either case.
    EXPECT_EQ(ill->render->sprites[0].name, "death");
  }
}

INSTANTIATE_TEST_SUITE_P(BothTicks, RayTest, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
