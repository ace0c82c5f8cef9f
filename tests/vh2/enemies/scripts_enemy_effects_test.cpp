// The effects enemies cast, each inserted on its own on the test road: the storm and its cloud
// points, the damage sprint, the death explosion, the tower curse, the net, the lightning ray,
// the mummy heal and the desert arrow. The curse, the net, the heal and the storm's damage run on
// generic modifier and aura scripts; their cases wait (skipped) while those are not built.
#include "vh2/enemies/scripts_enemy_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "all/components/all.h"
#include "all/components/script_fn.h"
#include "all/script_utils.h"
#include "all/scripts_enemy.h"
#include "all/templates_parts.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/battle_time.h"
#include "tests/all/log_capture.h"
#include "tests/all/mod_test_support.h"
#include "tests/support/expected_errors.h"
#include "tests/support/script_built.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "vh2/game_scripts.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

constexpr double kPi = std::numbers::pi;

#define REQUIRE_BUILT(name) ASSERT_TRUE(test_scripts::built(name))

class EnemyEffects : public enemy_test::FightTest {};

INSTANTIATE_TEST_SUITE_P(BothTicks, EnemyEffects, ::testing::Values(1.0 / 30, 1.0 / 60));

// ---- the storm ------------------------------------------------------------------------------

// The centre, then one point per angle step of 60 to 120 degrees at the ring's distance (35 to
// 55 further out per ring, vertical distances times 0.7); past a full turn the angle starts
// again at 0 one ring out.
TEST(StormCloudPoints, FollowTheAngleAndRingRule) {
  int wraps = 0;
  for (int seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    zcore::random_seed(seed);
    const Point c{300, 400};
    const std::vector<Point> p = vh2_scripts::storm_cloud_points(c, 6, 35, 55);
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0], c);
    double last_angle = -1, ring = 0;
    for (size_t i = 1; i < p.size(); ++i) {
      const double dx = p[i].x - c.x, dy = (p[i].y - c.y) / 0.7;
      const double r = std::hypot(dx, dy);
      double a = std::atan2(dy, dx);
      if (a < -1e-9) a += 2 * kPi;
      if (i == 1) {
        EXPECT_GE(a, kPi / 3 - 1e-9);
        EXPECT_LE(a, 2 * kPi / 3 + 1e-9);
        EXPECT_GE(r, 35 - 1e-9);
        EXPECT_LE(r, 55 + 1e-9);
      } else if (std::abs(a) < 1e-9) {
        ++wraps;  // a new ring, further out by one more draw
        EXPECT_GE(r - ring, 35 - 1e-9);
        EXPECT_LE(r - ring, 55 + 1e-9);
      } else {
        EXPECT_NEAR(r, ring, 1e-9);
        EXPECT_GE(a - last_angle, kPi / 3 - 1e-9);
        EXPECT_LE(a - last_angle, 2 * kPi / 3 + 1e-9);
      }
      last_angle = a;
      ring = r;
    }
  }
  EXPECT_GT(wraps, 0) << "some storm of these goes round once";
}

TEST_P(EnemyEffects, AStormPutsAurasUnderItsCloudsAndEndsAfterItsDuration) {
  Battle b = battle();
  EntityPtr storm = add(b, "bluegale_clouds_aura", "{pos = v(300, 300)}");
  const double start = b.store->tick_ts;
  b.ticks(1);
  EXPECT_EQ(count_of(b, "bluegale_heal_aura"), 6);
  EXPECT_EQ(count_of(b, "bluegale_damage_aura"), 6);
  std::vector<EntityPtr> dark = all_of(b, "decal_bluegale_cloud_dark");
  std::vector<EntityPtr> shadows = all_of(b, "decal_bluegale_cloud_shadow");
  ASSERT_EQ(dark.size(), 6u);
  ASSERT_EQ(count_of(b, "decal_bluegale_cloud_bright"), 6);
  ASSERT_EQ(shadows.size(), 6u);
  EXPECT_EQ(Point(*dark[0]->pos), Point(300, 300));
  EXPECT_EQ(Point(*shadows[0]->pos), Point(300, 260));
  EXPECT_EQ(Point(*all_of(b, "bluegale_heal_aura")[0]->pos), Point(300, 270));
  for (size_t i = 0; i < dark.size(); ++i) {
    // Clouds come one after another, 0.15 s apart, and fade out from 10 s to 10.5 s.
    EXPECT_DOUBLE_EQ(*dark[i]->tween->ts, start + 0.15 * static_cast<double>(i + 1));
    EXPECT_EQ(dark[i]->tween->props[0].keys.back().time, 10.5);
  }
  EXPECT_EQ(dark[0]->ui->z, 999) << "a tap in the cloud picks the cloud";
  std::optional<double> gone;
  run(b, 16, [&] {
    if (!gone && !b.has(storm)) gone = b.store->tick_ts;
  });
  ASSERT_TRUE(gone);
  EXPECT_GE(*gone - start, 10);
  EXPECT_LE(*gone - start, 15);
}

TEST_P(EnemyEffects, ASoldierUnderTwoCloudsTakesFifteenTrueDamageASecond) {
  REQUIRE_BUILT("scripts.aura_apply_mod.update");
  REQUIRE_BUILT("scripts.mod_dps.update");
  Battle b = battle();
  EntityPtr s = add(b, "test_soldier", "{pos = v(300, 300), health = {hp_max = 1000}}");
  // Read before the clouds: the first application hits on the tick after they come.
  const double hp = s->health->hp.value();
  add(b, "bluegale_damage_aura", "{pos = v(300, 300)}");
  add(b, "bluegale_damage_aura", "{pos = v(310, 300)}");
  // Up to the tick before the fourth application, which comes 3 s after the first.
  run(b, 3 - 1.5 * tick());
  EXPECT_EQ(hp - s->health->hp.value(), 45) << "one application a second, not two";
  b.ticks(1);
  EXPECT_EQ(hp - s->health->hp.value(), 60) << "the fourth on the tick 3 s after the first";
}

// ---- the damage sprint ----------------------------------------------------------------------

class DamageSprintTest : public EnemyEffects {
 protected:
  void SetUp() override {
    EnemyEffects::SetUp();
    battle_test::register_template("test_sprinter", battle_test::with_flags(R"({
      pos = v(100, 100), health = {hp_max = 300}, motion = {max_speed = 40}, unit = {},
      enemy = {}, vis = {flags = F_ENEMY}, damage_sprint = {damage_sprint_factor = 0.78125}})"));
    EntityPtr aura = battle_test::register_template(
        "test_sprint_aura", "{pos = v(0, 0), aura = {duration = -1, track_source = true}}");
    entity_db.add_comps(aura, {"main_script"});
    templates::bind(*aura->main_script, "scripts.aura_damage_sprint",
                    templates::INSERT | templates::UPDATE | templates::REMOVE);
  }
  static EntityPtr sprint_on(Battle& b, const Entity& owner) {
    return add(b, "test_sprint_aura", "{aura = {source_id = " + std::to_string(owner.id) + "}}");
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, DamageSprintTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(DamageSprintTest, SpeedFollowsTheShareOfHitPointsLostAndOtherChangesStay) {
  Battle b = battle();
  EntityPtr owner = add(b, "test_sprinter");
  EntityPtr aura = sprint_on(b, *owner);
  ASSERT_TRUE(b.has(aura));
  EXPECT_DOUBLE_EQ(owner->motion->max_speed.value(), 40);
  owner->health->hp = 150;
  b.ticks(1);
  EXPECT_DOUBLE_EQ(owner->motion->max_speed.value(), 40 * 1.390625);
  // A slow meanwhile (what a slow modifier does to the speed) stays through the sprint.
  owner->motion->max_speed = owner->motion->max_speed.value() * 0.5;
  owner->health->hp = 300;
  b.ticks(1);
  EXPECT_DOUBLE_EQ(owner->motion->max_speed.value(), 20);
  owner->motion->max_speed = owner->motion->max_speed.value() / 0.5;
  EXPECT_DOUBLE_EQ(owner->motion->max_speed.value(), 40);
  // Taken off at the aura's end.
  owner->health->hp = 150;
  b.ticks(1);
  simulation.queue_remove_entity(aura);
  b.ticks(1);
  EXPECT_DOUBLE_EQ(owner->motion->max_speed.value(), 40);
  // With its owner dead it goes.
  EntityPtr again = sprint_on(b, *owner);
  owner->health->dead = true;
  b.ticks(2);
  EXPECT_FALSE(b.has(again));
}

TEST_P(DamageSprintTest, AnOwnerWithoutTheFactorIsRefusedWithAnErrorLine) {
  Battle b = battle();
  EntityPtr owner = add(b, "test_sprinter");
  owner->get<DamageSprint>()->damage_sprint_factor.reset();
  LogCapture log(game_scripts::logger());
  EntityPtr aura = sprint_on(b, *owner);
  EXPECT_FALSE(b.has(aura));
  EXPECT_TRUE(log.has("Target " + std::to_string(owner->id) +
                          " has no damage_sprint_factor property. Aura discarded.",
                      "ERROR"));
  EXPECT_DOUBLE_EQ(owner->motion->max_speed.value(), 40);
}

// ---- the death explosion --------------------------------------------------------------------

TEST_P(EnemyEffects, TheDeathExplosionHitsEveryLivingSoldierInItsEllipseOnce) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  EntityPtr blast = battle_test::register_template(
      "test_explosion",
      "{pos = v(0, 0), bullet = {damage_min = 100, damage_max = 100, "
      "damage_radius = 76.8}}");
  entity_db.add_comps(blast, {"main_script"});
  blast->main_script->update = ScriptUpdateFn::named("scripts.blazefang_explosion.update");
  Battle b = battle();
  std::vector<EntityPtr> inside = {add(b, "test_soldier", "{pos = v(370, 300)}"),
                                   add(b, "test_soldier", "{pos = v(300, 353)}"),
                                   add(b, "test_hero", "{pos = v(240, 280)}")};
  EntityPtr beyond = add(b, "test_soldier", "{pos = v(300, 355)}");
  EntityPtr far = add(b, "test_soldier", "{pos = v(378, 300)}");
  EntityPtr dead = add(b, "test_soldier", "{pos = v(300, 300)}");
  dead->health->dead = true;
  EntityPtr enemy = add(b, "enemy_bouncer", "{pos = v(300, 300)}");
  EntityPtr e = battle_test::make("test_explosion", "{pos = v(300, 300)}");
  b.insert(e);
  b.ticks(1);
  std::vector<int> hit;
  for (const EntityPtr& d : b.store->damage_queue) {
    EXPECT_EQ(d->damage->value, 100);
    EXPECT_EQ(d->damage->damage_type, DAMAGE_PHYSICAL);
    EXPECT_EQ(d->damage->source_id, e->id);
    hit.push_back(*d->damage->target_id);
  }
  EXPECT_EQ(hit, (std::vector<int>{inside[0]->id, inside[1]->id, inside[2]->id}));
  b.ticks(1);
  EXPECT_FALSE(b.has(e));
}

// ---- effects on the generic modifier scripts ------------------------------------------------

TEST_P(EnemyEffects, ACurseBlocksATowerForItsSevenSecondsAndCountsWithOtherBlocks) {
  REQUIRE_BUILT("scripts.mod_tower_block.update");
  battle_test::register_template("test_tower", "{pos = v(300, 300), tower = {level = 1}, ui = {}}");
  for (bool other_block : {false, true}) {
    SCOPED_TRACE(other_block);
    Battle b = battle();
    EntityPtr tower = add(b, "test_tower");
    if (other_block) script_utils::tower_block_inc(tower.get());
    EntityPtr curse =
        add(b, "mod_blacksurge", "{modifier = {target_id = " + std::to_string(tower->id) + "}}");
    EXPECT_TRUE(tower->tower->blocked);
    EXPECT_EQ(tower->tower->block_count, other_block ? 2 : 1);
    EXPECT_FALSE(tower->ui->can_click);
    run(b, 6.9);
    EXPECT_TRUE(tower->tower->blocked);
    run(b, 1);  // its end animation closes the curse
    EXPECT_FALSE(b.has(curse));
    EXPECT_EQ(tower->tower->block_count, other_block ? 1 : 0);
    EXPECT_EQ(tower->tower->blocked, other_block);
  }
}

TEST_P(EnemyEffects, ANetHoldsASoldierSixSeconds) {
  REQUIRE_BUILT("scripts.mod_stun.update");
  Battle b = battle();
  EntityPtr s = add(b, "test_soldier", "{pos = v(300, 300)}");
  EntityPtr net =
      add(b, "mod_greenfin_net", "{modifier = {target_id = " + std::to_string(s->id) + "}}");
  EXPECT_TRUE(s->unit->is_stunned);
  run(b, 5.9);
  EXPECT_TRUE(s->unit->is_stunned);
  run(b, 1);
  EXPECT_FALSE(s->unit->is_stunned);
}

// The net's hold, 1 s on a hero and 6 s on anyone else, is its "loop": "end" starts on the
// first tick at or past it and still holds; the target goes free once "end" has played. The
// picture and its anchor follow the target's size.
TEST_P(EnemyEffects, TheNetHoldsAHeroOneSecondAndAnyOtherSoldierSixSeconds) {
  REQUIRE_BUILT("scripts.mod_stun.update");
  struct Case {
    const char* target;
    double holds;
    const char* prefix;
    double anchor_y;
  };
  for (const Case& c : {Case{"{hero = {}, unit = {size = 2}}", 1, "greenfin_net_big", 0.8409},
                        Case{"{unit = {size = 1}}", 6, "greenfin_net_small", 1},
                        Case{"{unit = {size = 3}}", 6, "greenfin_net_big", 0.8409}}) {
    SCOPED_TRACE(c.target);
    Battle b = battle();
    EntityPtr s = add(b, "test_soldier", c.target);
    EntityPtr net =
        add(b, "mod_greenfin_net", "{modifier = {target_id = " + std::to_string(s->id) + "}}");
    const double from = b.store->tick_ts;
    const Sprite& sprite = net->render->sprites[0];
    EXPECT_EQ(sprite.prefix, std::optional<std::string>(c.prefix));
    EXPECT_EQ(sprite.anchor.x, 0.5);
    EXPECT_EQ(sprite.anchor.y, c.anchor_y);
    EXPECT_EQ(sprite.name, "start");
    const std::optional<std::pair<double, int>> end_length =
        zframe::animation_db.duration(std::string(c.prefix) + "_end");
    ASSERT_TRUE(end_length);
    std::optional<double> end, free;
    while (!free && b.store->tick_ts - from < c.holds + 2) {
      b.ticks(1);
      if (!end && sprite.name == "end") end = b.store->tick_ts;
      if (!s->unit->is_stunned) free = b.store->tick_ts;
    }
    ASSERT_TRUE(end);
    ASSERT_TRUE(free);
    EXPECT_EQ(*end, mod_test::first_tick(
                        from, tick(), [&](double d) { return zframe::time_reached(d, c.holds); }));
    EXPECT_GE(*free - *end, end_length->first) << "held while the end plays";
    EXPECT_LE(*free - *end, end_length->first + 3 * tick());
  }
}

TEST_P(EnemyEffects, AMummyHealOnAUnitMissingTwentyHealsTwenty) {
  REQUIRE_BUILT("scripts.mod_hps.update");
  Battle b = battle();
  EntityPtr e = add(b, "enemy_desert_raider", "{nav_path = {ni = 10}}");
  e->unit->is_stunned = true;
  e->health->hp_max = 300;
  e->health->hp = 280;
  EntityPtr heal =
      add(b, "mod_munra_heal", "{modifier = {target_id = " + std::to_string(e->id) + "}}");
  EXPECT_EQ(e->health->hp.value(), 300);
  run(b, 0.7);
  EXPECT_TRUE(b.has(heal));
  run(b, 0.2);
  EXPECT_FALSE(b.has(heal)) << "it lasts 0.8 s";
  EXPECT_EQ(e->health->hp.value(), 300);
}

// The lightning ray is stretched from its 120 px picture and strikes 5 frames after it starts,
// on the first tick at or past that, with 25 to 45 true damage.
TEST_P(EnemyEffects, TheLightningRayStrikesFiveFramesAfterItStarts) {
  Battle b = battle();
  EntityPtr s = add(b, "test_soldier", "{pos = v(420, 100), health = {hp_max = 1000}}");
  const double hp = s->health->hp.value();
  LogCapture errors(scripts::enemy_scripts_logger(), zcore::log::ERROR_LEVEL);
  EntityPtr ray = add(b, "ray_bluegale",
                      "{pos = v(180, 100), bullet = {from = v(180, 100), to = v(420, 100), "
                      "target_id = " +
                          std::to_string(s->id) + "}}");
  EXPECT_TRUE(errors.lines.empty()) << errors.lines.front();
  const Sprite& sprite = ray->render->sprites[0];
  const double start = sprite.ts;
  ASSERT_TRUE(sprite.scale);
  EXPECT_EQ(sprite.scale->x, 2) << "120 px stretched to the target 240 px away";
  std::optional<double> hit;
  while (!hit && b.store->tick_ts - start < 1) {
    if (s->health->hp.value() != hp) hit = b.store->tick_ts;
    if (!hit) b.ticks(1);
  }
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, mod_test::first_tick(start, tick(),
                                       [](double d) { return zframe::time_reached(d, 5.0 / 30); }));
  EXPECT_GE(hp - s->health->hp.value(), 25);
  EXPECT_LE(hp - s->health->hp.value(), 45);
}

// The desert arrow flies to where its target stood, however fast the target runs; the plain
// arrow leads it.
TEST_P(EnemyEffects, TheDesertArrowAimsWithoutLeadingItsTarget) {
  for (const char* arrow : {"arrow_desert_archer", "arrow"}) {
    SCOPED_TRACE(arrow);
    Battle b = battle();
    EntityPtr s = add(b, "test_soldier", "{pos = v(300, 100)}");
    entity_db.add_comps(s, {"motion"});
    s->motion->speed = Point{60, 0};
    const std::string at =
        "{pos = v(150, 100), bullet = {from = v(150, 100), to = v(300, 100), "
        "target_id = " +
        std::to_string(s->id) + "}}";
    EntityPtr a = battle_test::make(arrow, at);
    b.insert(a);
    b.ticks(1);
    ASSERT_TRUE(a->bullet->to);
    if (std::string(arrow) == "arrow_desert_archer") {
      EXPECT_EQ(*a->bullet->to, Point(300, 100));
      EXPECT_FALSE(a->bullet->pop);
      EXPECT_EQ(a->bullet->damage_min.value(), 20);
      EXPECT_EQ(a->bullet->damage_max.value(), 30);
    } else {
      EXPECT_GT(a->bullet->to->x, 300);
    }
  }
}

}  // namespace
