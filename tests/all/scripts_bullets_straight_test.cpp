// Bolts, the bolt's blast, enemy bolts and shotgun shots, run by the main-script system at both
// tick lengths on a road along y = 100.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "all/scripts_bullets.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/scripts_bullets_test_support.h"

namespace {

using namespace bullets_test;

// Gives the length of the speed vector, so the tests can compare one number whatever way the bolt
// flies.
double straight_speed(const EntityPtr& e) {
  return std::hypot(e->bullet->speed.x, e->bullet->speed.y);
}

// Registers one template for each script under test. The limits differ so that a test can step
// just over or just under them: the plain bolt gives up a target beyond 128 px, the enemy bolt
// beyond 50 px, and the blast's damage and radius grow with its level.
class StraightTest : public BulletTest {
 protected:
  void SetUp() override {
    BulletTest::SetUp();
    bullet("bolt_t", "bolt", R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {min_speed = 30, max_speed = 300, acceleration_factor = 0.05,
                max_track_distance = 128, damage_min = 10, damage_max = 10, damage_type = 4,
                hit_fx = "fx_hit"},
      sound_events = {travel = {"zip"}, summon = {"glow"}}})");
    bullet("blast_t", "bolt_blast", R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {damage_min = 0, damage_max = 0, damage_inc = 30, damage_radius = 38.4,
                damage_radius_inc = 3.2, damage_flags = 8, damage_type = 4}})");
    bullet("bolt_enemy_t", "bolt_enemy",
           R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {min_speed = 30, max_speed = 300, acceleration_factor = 0.05,
                max_track_distance = 50, damage_min = 10, damage_max = 10, hit_fx = "fx_hit"}})");
    bullet("shot_t", "shotgun", R"({pos = v(0, 0), render = {sprites = {{animated = false}}},
      bullet = {min_speed = 1200, max_track_distance = 128, hide_radius = 25, damage_min = 5,
                damage_max = 5, miss_fx = "fx_miss", miss_fx_water = "fx_water",
                start_fx = "fx_start"}})");
  }
};

TEST_P(StraightTest, ABoltSpeedsUpByThirtyEveryTickToItsTop) {
  Battle b({"main_script"}, tick());
  EntityPtr target = creep(b, Point{590, 100});
  b.ticks(1);
  EntityPtr bolt = launch(b, "bolt_t", Point{100, 300}, *target->pos);
  bolt->bullet->target_id = target->id;
  // The bolt's first tick runs outside the loop and is not recorded, which is why the expected
  // list opens at 60 and not at 30.
  b.ticks(1);
  std::vector<double> got;
  for (int i = 0; i < 10; ++i) {
    b.ticks(1);
    got.push_back(std::round(straight_speed(bolt)));
  }
  // The same list must hold at 1/30 s and at 1/60 s, so the gain is 30 per tick and not per
  // second. The repeated 300 at the end shows the cap at max_speed.
  EXPECT_EQ(got, (std::vector<double>{60, 90, 120, 150, 180, 210, 240, 270, 300, 300}));
  EXPECT_EQ(sounds(), (std::vector<std::string>{"zip"}));
}

TEST_P(StraightTest, AStoredBoltWaitsThenRestartsFromRestWithoutTheFirstLimitTest) {
  Battle b({"main_script"}, tick());
  EntityPtr target = creep(b, Point{400, 100});
  b.ticks(1);
  const Point storage{300, 210};
  EntityPtr bolt =
      launch(b, "bolt_t", Point{300, 200}, storage, "{bullet_options = {store = true}}");
  b.ticks(ticks_for(2));
  ASSERT_TRUE(b.has(bolt)) << "waiting in store";
  // One step at top speed is 10 px at 1/30 s and 5 px at 1/60 s.
  EXPECT_LE(dist(Point(*bolt->pos), storage), 300 * tick()) << "within a step of its place";
  EXPECT_EQ(bolt->render->sprites[0].z, Z_OBJECTS);
  EXPECT_EQ(sounds(), (std::vector<std::string>{"glow"}));
  // Given a target with an aim point far off it: the first tick follows the target anyway.
  bolt->bullet->target_id = target->id;
  // The aim point lies about 200 px from where the target would be hit, which is over the 128 px
  // limit. If the limit were tested on the first tick after the wait, the bolt would drop its
  // target here.
  bolt->bullet->to = Point(*target->pos) + Point{200, 0};
  b.ticks(2);
  EXPECT_EQ(std::round(straight_speed(bolt)), 60) << "from rest: 30, then one step up";
  // The extra 10 in y is the creep's hit_offset: a bolt aims there and not at the creep's feet.
  EXPECT_EQ(*bolt->bullet->to, (Point(*target->pos) + Point{0, 10}));
  EXPECT_EQ(bolt->render->sprites[0].z, Z_BULLETS);
  until_gone(b, bolt);
  EXPECT_EQ(damage_by_target(b)[target->id], (std::vector<double>{10}));
}

TEST_P(StraightTest, ATargetThatJumpsBeyondTheLimitIsGivenUp) {
  // One jump is over the 128 px limit and one is under it, so both outcomes are tested.
  for (double jump : {200.0, 100.0}) {
    Battle b({"main_script"}, tick());
    EntityPtr target = creep(b, Point{300, 100});
    b.ticks(1);
    EntityPtr bolt = launch(b, "bolt_t", Point{300, 300}, Point{300, 110});
    bolt->bullet->target_id = target->id;
    // At no more than 300 px/s the bolt covers at most 90 of its 190 px in this time, so it is
    // still in flight when the target jumps.
    b.ticks(ticks_for(0.3));
    // Copied before the jump, because the bolt rewrites its aim point while it follows the target.
    const Point aim = *bolt->bullet->to;
    target->pos->x += jump;
    until_gone(b, bolt);
    if (jump > 128) {
      EXPECT_TRUE(b.store->damage_queue.empty());
      EXPECT_EQ(Point(*bolt->pos), aim) << "ends at the last aim point";
    } else {
      EXPECT_EQ(b.store->damage_queue.size(), 1u);
    }
    EXPECT_EQ(count_of(b, "fx_hit"), 1);
  }
}

TEST_P(StraightTest, SpellOfPenetrationMakesAboutOneHitInTenTrueDamage) {
  game_module_test::FakeGame game;
  game.granted["mage_spell_of_penetration"].chance = 0.1;
  game_module_test::InstalledGame installed(game);
  Battle b({"main_script"}, tick());
  EntityPtr target = creep(b, Point{300, 100});
  target->health->hp_max = 1e9;
  b.ticks(1);
  for (int i = 0; i < 400; ++i) {
    EntityPtr bolt = launch(b, "bolt_t", Point{300, 140}, Point{300, 110});
    bolt->bullet->target_id = target->id;
  }
  b.ticks(ticks_for(1));
  ASSERT_EQ(b.store->damage_queue.size(), 400u);
  int true_hits = 0;
  for (const EntityPtr& d : b.store->damage_queue)
    true_hits += d->damage->damage_type == DAMAGE_TRUE;
  // With a chance of 0.1, 400 shots give 40 true hits on average with a standard deviation of 6.
  // The bounds lie more than three deviations away on both sides, so a random failure is rare.
  EXPECT_GT(true_hits, 20);
  EXPECT_LT(true_hits, 65);
}

TEST_P(StraightTest, TheBlastDealsItsLevelsDamageWithinItsRadiusBelowIt) {
  for (int level = 1; level <= 3; ++level) {
    Battle b({"main_script"}, tick());
    const Point at{300, 208};
    // The blast is measured from a point 8 px below the place where it is launched.
    const Point centre{300, 200};
    // Level 1 gives 41.6 px and level 3 gives 48 px.
    const double r = 38.4 + 3.2 * level;
    EntityPtr in_x = creep(b, centre + Point{r - 0.5, 0});
    // The area is an ellipse whose height is 0.7 of its width. At level 1 it reaches 29.12 px up
    // and down, so this creep stands 28.62 px below the centre and out_y stands 29.62 px above it.
    EntityPtr in_y = creep(b, centre + Point{0, -(0.7 * r - 0.5)});
    EntityPtr out_x = creep(b, centre + Point{r + 0.5, 0});
    EntityPtr out_y = creep(b, centre + Point{0, 0.7 * r + 0.5});
    b.ticks(1);
    EntityPtr blast = launch(b, "blast_t", at, at);
    blast->bullet->level = level;
    b.ticks(1);
    auto by = damage_by_target(b);
    // Two entries mean that the two creeps outside got nothing. The size has to be read first,
    // because indexing the map below would add an entry for a missing id.
    EXPECT_EQ(by.size(), 2u) << level;
    EXPECT_EQ(by[in_x->id], (std::vector<double>{30.0 * level}));
    EXPECT_EQ(by[in_y->id], (std::vector<double>{30.0 * level}));
    EXPECT_TRUE(b.store->damage_queue.front()->damage->track_damage);
    (void)out_x;
    (void)out_y;
  }
}

TEST_P(StraightTest, AnEnemyBoltHitsOnlyASoldierThatStayedNearItsAim) {
  for (double moved : {60.0, 40.0}) {
    Battle b({"main_script"}, tick());
    EntityPtr soldier = guard(b, Point{300, 100});
    b.ticks(1);
    EntityPtr bolt = launch(b, "bolt_enemy_t", Point{300, 400}, Point{300, 100});
    bolt->bullet->target_id = soldier->id;
    b.ticks(2);
    soldier->pos->x += moved;
    until_gone(b, bolt);
    EXPECT_EQ(b.store->damage_queue.size(), moved > 50 ? 0u : 1u) << moved;
    // The effect shows at the aim point of the launch in both cases, even when the soldier has
    // moved 40 px and is still hit.
    EXPECT_EQ(Point(*first_of(b, "fx_hit")->pos), (Point{300, 100}));
  }
}

TEST_P(StraightTest, AFastShotCloseToItsTargetResolvesInItsInsertionTick) {
  Battle b({"main_script"}, tick());
  // Within two ticks' travel: 80 px at 1/30 s, 40 at 1/60 s.
  const double close = 2 * 1200 * tick() - 5;
  EntityPtr target = creep(b, Point{300, 100});
  b.ticks(1);
  const Point from = Point{300, 110} + Point{close, 0};
  EntityPtr shot = launch(b, "shot_t", from, Point{300, 110});
  shot->bullet->target_id = target->id;
  b.ticks(1);
  EXPECT_TRUE(shot->pending_removal);
  EXPECT_EQ(Point(*shot->pos), from) << "without moving";
  EXPECT_EQ(b.store->damage_queue.size(), 1u);
  EXPECT_EQ(count_of(b, "fx_start"), 1);
}

TEST_P(StraightTest, AShotAtADeadTargetShowsItsMissEffectOrTheSplash) {
  for (bool water : {false, true}) {
    // The cells are filled again on each pass, so the second pass turns the land of the first into
    // water.
    battle_test::fill_cells(1, 64, 1, 32, water ? TERRAIN_WATER : TERRAIN_LAND);
    Battle b({"main_script"}, tick());
    EntityPtr target = creep(b, Point{300, 100});
    b.ticks(1);
    // The creep dies after it has entered the store and before the shot is launched, so the shot
    // has a target that exists but is dead from its first tick.
    target->health->dead = true;
    EntityPtr shot = launch(b, "shot_t", Point{500, 300}, Point{300, 110});
    shot->bullet->target_id = target->id;
    until_gone(b, shot);
    b.ticks(1);
    EXPECT_TRUE(b.store->damage_queue.empty());
    EXPECT_EQ(count_of(b, "fx_water"), water ? 1 : 0);
    EXPECT_EQ(count_of(b, "fx_miss"), water ? 0 : 1);
  }
}

INSTANTIATE_TEST_SUITE_P(BothTicks, StraightTest, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
