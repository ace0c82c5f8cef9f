// The vampire lady and her bat with this game's templates on the straight test road, at both
// tick lengths: the bat's flight and what it lets go, its death in the air, when her drain may
// start, what one drain heals and hurts with and without the moon, and its rhythm in a fight.
#include "vh2/enemies/scripts_elvira.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/moon_controller.h"
#include "all/signals.h"
#include "all/stage.h"
#include "all/utils_unit.h"
#include "lib/zcore/format.h"
#include "platform/signal.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "vh2/enemies/scripts_enemies_halloween.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

// Works on a road test at two tick lengths. The helpers build the stage, the lady and a soldier
// who outlives her drains, so each test sets only what it varies.
class ElviraTest : public enemy_test::FightTest {
 protected:
  // The soldier's template gives 50 hit points, fewer than the 150 of one drain, so he would die
  // at the first. Maximum and current values are raised together.
  static void tough(Entity& s) {
    s.health->hp_max = 100000;
    s.health->hp = 100000;
  }
  // The stage's moon: none, down or up.
  enum MoonState { NO_MOON, MOON_DOWN, MOON_UP };
  static void moon(Battle& b, MoonState m) {
    // Without a moon no stage is made here, so the level stays as the battle left it. MOON_DOWN
    // differs: a controller exists but is not active.
    if (m == NO_MOON) return;
    b.store->level = std::make_shared<Stage>();
    b.store->level->moon_controller = std::make_shared<Entity>();
    b.store->level->moon_controller->add<MoonController>();
    b.store->level->moon_controller->get<MoonController>()->moon_active = m == MOON_UP;
  }
  // With no speed she stays at node 10. Only her current hit points change; the maximum stays the
  // template's 1000, so 700 is exactly seventy percent.
  static EntityPtr lady(Battle& b, double hp) {
    EntityPtr e = add(b, "enemy_elvira", "{nav_path = {ni = 10}}");
    e->motion->max_speed = 0;
    e->health->hp = hp;
    return e;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, ElviraTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(ElviraTest, HerDrainStartsOnlyBelowSeventyPercentAgainstLivingBlockersWhileSheMayCast) {
  struct Case {
    double hp;
    const char* blocker;
    bool magic, expected;
  } cases[] = {
      {690, "test_soldier", true, true},
      {700, "test_soldier", true, false},
      {900, "test_soldier", true, false},
      {100, "soldier_skeleton", true, false},
      {100, "soldier_skeleton_knight", true, false},
      {100, "soldier_death_rider", true, false},
      {100, "soldier_barbarian", true, true},
      {100, "test_soldier", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::sprintf("%g hp against %s", c.hp, c.blocker));
    Battle b = battle();
    EntityPtr e = lady(b, c.hp);
    e->enemy->can_do_magic = c.magic;
    EntityPtr s = add(b, "test_soldier");
    // Only the template name changes, the components remain those of the test soldier. The rows at
    // 100 hp that allow magic therefore differ by name alone.
    s->template_name = c.blocker;
    // The drain is taken as the last entry of her attack list; an attack added behind it would be
    // tested instead.
    Attack& drain = e->melee->attacks.back();
    EXPECT_EQ(scripts::enemy_elvira::can_lifesteal(e.get(), b.store.get(), &drain, s.get()),
              c.expected);
  }
}

TEST_P(ElviraTest, ADrainHealsAndHurtsMoreUnderTheMoonAndNeverStays) {
  // A drain heals 300, or 600 under an active moon, up to her 1000: 200 + 600 = 800, but 600 + 600
  // stops at 1000. Damage rises from 150 to 225, half as much again.
  struct Case {
    MoonState moon;
    double hp, healed_to, damage;
  } cases[] = {
      {NO_MOON, 200, 500, 150},
      {MOON_DOWN, 200, 500, 150},
      {MOON_UP, 200, 800, 225},
      {NO_MOON, 900, 1000, 150},
      {MOON_UP, 600, 1000, 225},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::sprintf("moon %d, %g hp", static_cast<int>(c.moon), c.hp));
    Battle b = battle();
    moon(b, c.moon);
    EntityPtr e = lady(b, c.hp);
    EntityPtr s = add(b, "test_soldier");
    tough(*s);
    EntityPtr mod = battle_test::make("mod_elvira_lifesteal");
    mod->modifier->source_id = e->id;
    mod->modifier->target_id = s->id;
    // Emptied so that the single record expected below can only come from this drain.
    b.store->damage_queue.clear();
    // The whole effect happens inside insert, which then returns false so that the modifier is not
    // kept.
    EXPECT_FALSE(scripts::mod_elvira_lifesteal::insert(mod.get(), b.store.get(), nullptr));
    EXPECT_EQ(e->health->hp, c.healed_to);
    const std::vector<EntityPtr> hurt = damage_to(b, *s);
    ASSERT_EQ(hurt.size(), 1u);
    EXPECT_EQ(hurt[0]->damage->value, c.damage);
    EXPECT_EQ(hurt[0]->damage->damage_type, DAMAGE_TRUE);
  }
}

// Blocked and badly hurt, she drains every 8 s, between her ordinary blows, until she is healed
// past seventy percent.
TEST_P(ElviraTest, InAFightSheDrainsEveryEightSecondsUntilHealed) {
  Battle b = battle();
  EntityPtr e = lady(b, 100);
  EntityPtr s = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 100)}", e->pos->x + 18));
  tough(*s);
  block(*e, *s);
  std::vector<double> drains;
  int blows = 0;
  run(b, 30, [&] {
    for (const EntityPtr& d : damage_to(b, *s)) {
      // No moon is set here, so a drain is recognised by true damage of exactly 150; other
      // positive damage counts as an ordinary blow.
      if (d->damage->damage_type == DAMAGE_TRUE && d->damage->value == 150) {
        drains.push_back(b.store->tick_ts);
      } else if (d->damage->value > 0) {
        ++blows;
      }
    }
  });
  // 100, 400, 700: at seventy percent she stops. The next drain comes when its 8 s are over
  // and the blow she is in has ended.
  ASSERT_EQ(drains.size(), 2u);
  // At 30 ticks a second the gap may lie between about 7.97 and 8.6 s.
  EXPECT_GE(drains[1] - drains[0], 8 - tick());
  EXPECT_LE(drains[1] - drains[0], 8 + 0.6);
  EXPECT_EQ(e->health->hp, 700);
  EXPECT_GT(blows, 10);
}

TEST_P(ElviraTest, TheBatFliesToItsWaypointAndLetsHerRiseOnItsNode) {
  Battle b = battle();
  std::vector<std::string> notes;
  signals::Handle h = signals::register_handler(
      SGN_WAVE_NOTIFICATION,
      [&](std::string kind, std::string id, bool) { notes.push_back(kind + " " + id); });
  const Point node = path_db.node_pos(1, 1, 10);
  // The offset is 115.2 on each axis, about 163 along the diagonal. At 57.6 a second that takes 2
  // * sqrt(2), about 2.83 s.
  const Point from{node.x - 57.6 * 2, node.y + 57.6 * 2};
  EntityPtr bat = battle_test::make("elvira_bat");
  *bat->pos = from;
  bat->motion->forced_waypoint = node;
  bat->nav_path->pi = 1;
  bat->nav_path->spi = 1;
  bat->nav_path->ni = 10;
  b.insert(bat);
  const double t0 = b.store->tick_ts;
  // No health: nothing can aim at a bat, only at the lady it brings.
  EXPECT_FALSE(bat->health);
  EntityPtr woman;
  run(b, 5, [&] {
    // Runs once, on the first tick she exists, while her rising animation still shows.
    if (!woman && count_of(b, "enemy_elvira") > 0) {
      woman = all_of(b, "enemy_elvira").front();
      EXPECT_NEAR(b.store->tick_ts - t0, 2 * std::sqrt(2.0), 3 * tick());
      EXPECT_EQ(woman->render->sprites[0].name, "raise");
      EXPECT_NEAR(utils::pos_of(woman).x, node.x, 1e-9);
      EXPECT_NEAR(utils::pos_of(woman).y, node.y, 1e-9);
      EXPECT_EQ(woman->nav_path->ni, 10);
    }
  });
  signals::remove(h);
  // The checks inside the loop are skipped if she never appears, so her arrival must be asserted
  // here.
  ASSERT_TRUE(woman);
  EXPECT_FALSE(b.has(bat));
  EXPECT_EQ(notes, std::vector<std::string>{"icon enemy_elvira"});
}

TEST_P(ElviraTest, AnInterruptedBatDiesInTheAirAndBringsNobody) {
  Battle b = battle();
  const Point node = path_db.node_pos(1, 1, 10);
  EntityPtr bat = battle_test::make("elvira_bat");
  *bat->pos = Point{node.x, node.y + 200};
  bat->motion->forced_waypoint = node;
  bat->nav_path->pi = 1;
  bat->nav_path->ni = 10;
  b.insert(bat);
  run(b, 1);
  // After 1 s the bat is still flying: 200 at 57.6 a second needs about 3.5 s. The 5 s run below
  // would be long enough for it to arrive.
  bat->spawner->interrupt = true;
  b.ticks(1);
  const Point at = utils::pos_of(bat);
  EXPECT_EQ(bat->render->sprites[0].name, "death");
  run(b, 5);
  EXPECT_FALSE(b.has(bat));
  EXPECT_EQ(count_of(b, "enemy_elvira"), 0);
  // Shows that it had already moved towards the node when it was interrupted.
  EXPECT_LT(at.y, node.y + 200);
}

}  // namespace
