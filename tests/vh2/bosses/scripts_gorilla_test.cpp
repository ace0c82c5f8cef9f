// The great ape boss on two long test roads, tick by tick at both tick lengths, with this game's
// templates and animation table: its jumps, the calls and their lianas, the leap onto the totem,
// the hops, barrels and jump down up there, its heal, its death, and the small apes landing.
#include "vh2/bosses/scripts_gorilla.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/utils_unit.h"
#include "lib/zcore/format.h"
#include "lib/zcore/random.h"
#include "tests/all/log_capture.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/game_scripts.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::Unhook;

constexpr double PATH_1_Y = 100;
constexpr double PATH_2_Y = 400;
constexpr Point PERCH_LEFT{465, 250};
constexpr Point PERCH_RIGHT{549, 250};

class GorillaFights : public enemy_test::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    // Two roads of 200 nodes, 5 px apart, from x = 0 to the right.
    battle_test::load_paths({battle_test::straight_path(0, PATH_1_Y, 200, 5),
                             battle_test::straight_path(0, PATH_2_Y, 200, 5)});
  }

  // The visible area reaches 170 px past the field on either side.
  static void wide(Battle& b) { b.store->visible_coords = {768, -170, 0, 1194}; }
  // The boss 300 px above node `ni` of path 2, as the stage drops it, with its totem.
  static EntityPtr drop(Battle& b, int ni = 104, const std::string& more = "") {
    wide(b);
    const Point at = path_db.node_pos(2, 1, ni);
    EntityPtr g = battle_test::make(
        "eb_gorilla",
        fmt::sprintf("{pos = v(%g, %g), nav_path = {pi = 2, spi = 1, ni = %d}, "
                     "gorilla_boss = {tower_pos_left = v(%g, %g), tower_pos_right = v(%g, %g)%s}}",
                     at.x, at.y + 300, ni, PERCH_LEFT.x, PERCH_LEFT.y, PERCH_RIGHT.x,
                     PERCH_RIGHT.y, more));
    b.insert(g);
    b.ticks(1);
    return g;
  }
  static bool at(const Entity& e, Point p) {
    return std::abs(e.pos->x - p.x) < 1e-6 && std::abs(e.pos->y - p.y) < 1e-6;
  }
  static double call_cooldown(const Entity& g) { return g.attacks->list[0].cooldown.value(); }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, GorillaFights, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(GorillaFights, JumpsFallUnderGravityAtTwiceBattleTime) {
  Battle b = battle();
  EntityPtr body = battle_test::make("test_soldier", "{pos = v(0, 0)}");
  b.insert(body);
  b.ticks(1);
  struct Case {
    Point to;
    std::optional<double> flight_time;
    double lasts;  // seconds of battle time
  };
  // Flight time 1 lands in 0.5 s; 120 px away, the flight takes 25 frames, so 12.5 frames.
  for (const Case& c : {Case{{100, 0}, 1.0, 0.5}, Case{{120, 0}, std::nullopt, 25.0 / 60}}) {
    *body->pos = Point{0, 0};
    const double start = b.store->tick_ts;
    zcore::Co<void> jump = scripts::eb_gorilla::y_jump(b.store.get(), body.get(), Point{0, 0},
                                                        c.to, c.flight_time);
    double peak = 0, landed = -1;
    battle_test::drive(b, jump, 200, [&] {
      peak = std::max(peak, body->pos->y);
      if (landed < 0 && at(*body, c.to)) landed = b.store->tick_ts - start;
    });
    EXPECT_TRUE(at(*body, c.to));
    // Seen after the tick that follows the step which put it there: on the first tick at or
    // past half the flight time.
    const double placed = landed - tick();
    EXPECT_GE(placed, c.lasts - 1e-9);
    EXPECT_LT(placed, c.lasts + tick() - 1e-9);
    // The top of the arc: g t^2 / 8 for the full flight time under 810 px/s^2.
    const double t = c.flight_time.value_or(25.0 / 30);
    EXPECT_NEAR(peak, 810 * t * t / 8, 810 * t * 2 * tick());
  }
}

TEST_P(GorillaFights, TheEntryLandsOnItsNodeAndItsCallRaisesNothing) {
  Battle b = battle();
  EntityPtr g = drop(b, 104, ", nodes_limit = 1000");
  g->motion->max_speed = 0;
  const Point node = path_db.node_pos(2, 1, 104);
  // Half a second in the air, drawn above everything, then on its node.
  run(b, 0.5 - 2 * tick());
  EXPECT_GT(g->pos->y, node.y + 1);
  EXPECT_EQ(utils::first_sprite(g.get())->z, Z_OBJECTS_SKY);
  run(b, 4 * tick());
  EXPECT_TRUE(at(*g, node));
  EXPECT_EQ(utils::first_sprite(g.get())->z, Z_OBJECTS);
  // The landing and the entry call raise nothing; the first raising call comes a cooldown after
  // them, its lianas once its own "call" has played.
  double first = -1;
  run(b, 15, [&] {
    if (first < 0 && !all_of(b, "gorilla_small_liana").empty()) first = b.store->tick_ts;
  });
  const double entry_end = 0.5 + 14.0 / 30 + 1;  // the fall, "jump_down_end", "call"
  EXPECT_GE(first, entry_end + call_cooldown(*g) + 1);
  EXPECT_LE(first, entry_end + call_cooldown(*g) + 1 + 6 * tick());
}

TEST_P(GorillaFights, ACallSendsItsLianasFromBothEdgesMostlyToTheFirstRanges) {
  Battle b = battle();
  zcore::random_seed(11);
  EntityPtr g = drop(b, 104, ", nodes_limit = 1000");
  g->motion->max_speed = 0;
  const GorillaBoss& boss = *g->get<GorillaBoss>();
  const int per_call = g->attacks->list[0].count.value();
  std::vector<EntityPtr> lianas;
  std::set<int> seen;
  run(b, 10 * (call_cooldown(*g) + 1) + 3, [&] {
    for (const EntityPtr& l : all_of(b, "gorilla_small_liana")) {
      if (seen.insert(l->id).second) lianas.push_back(l);
    }
  });
  ASSERT_GE(lianas.size(), static_cast<size_t>(8 * per_call));
  lianas.resize(8 * static_cast<size_t>(per_call));
  int first_range = 0;
  std::set<bool> sides;
  for (size_t i = 0; i < lianas.size(); ++i) {
    const Entity& l = *lianas[i];
    const GorillaLiana& lg = *l.get<GorillaLiana>();
    EXPECT_NEAR(lg.delay, 0.3 * static_cast<double>(i % per_call), 1e-9);
    const bool right = utils::first_sprite(&l)->flip_x;
    sides.insert(right);
    EXPECT_EQ(l.pos->x, right ? 1194 : -170);
    ASSERT_TRUE(lg.spawn_dest);
    EXPECT_EQ(l.pos->y, lg.spawn_dest->y);
    // Its destination: a node of its path (2 from the right) in one of its two ranges.
    const int pi = right ? 2 : 1;
    const std::vector<int>& r = boss.liana_node_ranges[static_cast<size_t>(pi - 1)];
    const int ni = static_cast<int>(std::lround(lg.spawn_dest->x / 5)) + 1;
    const bool in_first = ni >= r[0] && ni <= r[1];
    EXPECT_TRUE(in_first || (ni >= r[2] && ni <= r[3])) << ni;
    EXPECT_NEAR(std::abs(lg.spawn_dest->y - (right ? PATH_2_Y : PATH_1_Y)), 10, 10 + 1e-9);
    first_range += in_first;
  }
  EXPECT_EQ(sides.size(), 2u);
  const double share = first_range / static_cast<double>(lianas.size());
  EXPECT_GT(share, 0.55);
  EXPECT_LT(share, 0.85);
}

TEST_P(GorillaFights, ALianaDropsItsApeWhichWalksOnFromThreeNodesPastItsLanding) {
  Battle b = battle();
  wide(b);
  const Point dest = path_db.node_pos(1, 1, 50);
  EntityPtr l = battle_test::make("gorilla_small_liana");
  *l->pos = Point{-170, dest.y};
  utils::first_sprite(l.get())->flip_x = false;
  GorillaLiana& lg = *l->get<GorillaLiana>();
  lg.spawn_dest = dest;
  lg.delay = 0.3;
  b.insert(l);
  b.ticks(1);
  const double start = b.store->tick_ts - tick();
  double shown = -1, dropped = -1;
  EntityPtr falling;
  run(b, 3, [&] {
    if (shown < 0 && !utils::first_sprite(l.get())->hidden) shown = b.store->tick_ts - start;
    if (!falling && !all_of(b, "gorilla_small_falling").empty()) {
      falling = all_of(b, "gorilla_small_falling").front();
      dropped = b.store->tick_ts - start;
    }
  });
  EXPECT_NEAR(shown, 0.3, tick() + 1e-9);
  ASSERT_TRUE(falling);
  EXPECT_NEAR(dropped, 0.3 + lg.spawn_time, tick() + 1e-9);
  EXPECT_FALSE(b.has(l)) << "gone once it has swung";
  std::vector<EntityPtr> apes = all_of(b, "enemy_gorilla_small");
  ASSERT_EQ(apes.size(), 1u);
  EXPECT_EQ(apes[0]->nav_path->pi, 1);
  EXPECT_EQ(apes[0]->nav_path->spi, 1);
  EXPECT_GE(apes[0]->nav_path->ni, 53);
}

TEST_P(GorillaFights, ASmallApeWithNoNodeNearIsRefused) {
  Battle b = battle();
  path_db.init();
  LogCapture log(game_scripts::logger());
  EntityPtr ape = battle_test::make("enemy_gorilla_small", "{pos = v(300, 120)}");
  b.insert(ape);
  b.ticks(2);
  EXPECT_FALSE(b.has(ape));
  EXPECT_TRUE(log.has("could not insert enemy_gorilla_small: no nodes near 300,120", "ERROR"));
}

TEST_P(GorillaFights, ItLeapsOntoTheTotemOnlyRightAfterARaisingCallFarFromTheEnd) {
  struct Case {
    int ni;
    bool leaps;
  };
  // Path 1 has 200 nodes and the limit is 30: from node 169 on it stays on the ground.
  for (const Case& c : {Case{104, true}, Case{172, false}}) {
    SCOPED_TRACE(c.ni);
    Battle b = battle();
    EntityPtr g = drop(b, c.ni);
    g->motion->max_speed = 0;
    double called = -1, perched = -1;
    run(b, 12, [&] {
      if (called < 0 && !all_of(b, "gorilla_small_liana").empty()) called = b.store->tick_ts;
      if (perched < 0 && at(*g, PERCH_RIGHT)) perched = b.store->tick_ts;
    });
    ASSERT_GT(called, 0);
    if (!c.leaps) {
      EXPECT_LT(perched, 0);
      EXPECT_FALSE(g->vis->bans & F_BLOCK);
      continue;
    }
    ASSERT_GT(perched, called);
    // The crouch (0.47 s) and the flight to the perch, drawn in front of the totem.
    EXPECT_LT(perched - called, 1.5);
    run(b, 0.5);
    EXPECT_TRUE(g->vis->bans & F_BLOCK);
    EXPECT_FALSE(g->vis->bans & F_FREEZE);
    EXPECT_EQ(utils::first_sprite(g.get())->sort_y_offset, std::optional<double>(-35));
  }
}

TEST_P(GorillaFights, OnTheTotemItHopsSidesAndJumpsDownFurtherFromTheRight) {
  struct Case {
    double hop_cooldown;
    int lands_pi;
    int advance;
  };
  // Hopping every 5 s it is on the left-hand side after 9 s; never hopping, on the right.
  for (const Case& c : {Case{5, 1, 0}, Case{100, 2, 10}}) {
    SCOPED_TRACE(c.hop_cooldown);
    Battle b = battle();
    EntityPtr g = drop(b);
    g->motion->max_speed = 0;
    g->idle_flip->cooldown = c.hop_cooldown;
    double perched = -1;
    run(b, 12, [&] {
      if (perched < 0 && at(*g, PERCH_RIGHT)) perched = b.store->tick_ts;
    });
    ASSERT_GT(perched, 0);
    std::vector<std::pair<double, int>> hops;
    int pi = 2;
    const double up = g->get<GorillaBoss>()->on_tower_time;
    run(b, up + 3 - (b.store->tick_ts - perched), [&] {
      if (g->nav_path->pi != pi && at(*g, pi == 2 ? PERCH_LEFT : PERCH_RIGHT)) {
        pi = g->nav_path->pi;
        hops.emplace_back(b.store->tick_ts - perched, pi);
      }
    });
    if (c.hop_cooldown < up) {
      ASSERT_EQ(hops.size(), 1u);
      // Its grip on the perch (10 frames), the cooldown, the hop's start (8 frames).
      EXPECT_NEAR(hops[0].first, 10.0 / 30 + 5 + 8.0 / 30, 4 * tick() + 1e-9);
      EXPECT_EQ(hops[0].second, 1);
    } else {
      EXPECT_TRUE(hops.empty());
    }
    EXPECT_EQ(g->nav_path->pi, c.lands_pi);
    EXPECT_EQ(g->nav_path->ni, 104 + c.advance);
    EXPECT_TRUE(at(*g, path_db.node_pos(c.lands_pi, 1, 104 + c.advance)));
    EXPECT_FALSE(g->vis->bans & (F_BLOCK | F_FREEZE));
  }
}

TEST_P(GorillaFights, BarrelsGoOnlyToTargetsOnItsSideOfTheTotem) {
  struct Case {
    bool right_target;
    bool thrown;
  };
  for (const Case& c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.right_target);
    Battle b = battle();
    EntityPtr g = drop(b);
    g->motion->max_speed = 0;
    g->idle_flip->cooldown = 100;
    EntityPtr left = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 250)}", PERCH_RIGHT.x - 150));
    EntityPtr right;
    if (c.right_target) {
      right = add(b, "test_soldier", fmt::sprintf("{pos = v(%g, 250)}", PERCH_RIGHT.x + 150));
    }
    for (const EntityPtr& s : {left, right}) {
      if (!s) continue;
      s->health->hp_max = 1e9;
      s->health->hp = 1e9;
    }
    std::set<int> barrels;
    std::set<int> targets;
    run(b, 18, [&] {
      for (const EntityPtr& r : all_of(b, "gorilla_boss_barrel")) {
        if (barrels.insert(r->id).second) targets.insert(r->bullet->target_id.value_or(0));
      }
    });
    if (!c.thrown) {
      EXPECT_TRUE(barrels.empty());
      continue;
    }
    EXPECT_GE(barrels.size(), 3u);
    EXPECT_EQ(targets, std::set<int>{right->id});
  }
}

TEST_P(GorillaFights, ItHealsOnlyBelowNinetyPercentOncePerCooldown) {
  for (double share : {0.95, 0.5}) {
    SCOPED_TRACE(share);
    Battle b = battle();
    EntityPtr g = drop(b, 104, ", nodes_limit = 1000");
    g->motion->max_speed = 0;
    const double max = g->health->hp_max.value();
    g->health->hp = share * max;
    std::vector<double> gains;
    double last = *g->health->hp;
    run(b, 24, [&] {
      if (*g->health->hp > last) gains.push_back(*g->health->hp - last);
      last = *g->health->hp;
    });
    if (share > 0.9) {
      EXPECT_TRUE(gains.empty());
    } else {
      // At 10 s and 20 s after the entry, 500 each.
      EXPECT_EQ(gains, (std::vector<double>{500, 500}));
    }
  }
}

TEST_P(GorillaFights, ItsDeathKillsTheOthersWithoutGoldThenTellsBossKilled) {
  Battle b = battle();
  EntityPtr g = drop(b, 104, ", nodes_limit = 1000");
  g->motion->max_speed = 0;
  EntityPtr ape = add(b, "enemy_gorilla_small", fmt::sprintf("{pos = v(%g, %g)}", 200.0, PATH_1_Y));
  run(b, 3);
  ASSERT_TRUE(b.has(ape));
  std::vector<std::pair<double, int>> killed;
  Unhook hook{signals::register_handler(SGN_BOSS_KILLED, [&](EntityPtr boss) {
    killed.emplace_back(b.store->tick_ts, boss ? boss->id : 0);
  })};
  const int gold = b.store->player_gold;
  hit(b, *g, DAMAGE_TRUE);
  const double died = b.store->tick_ts;
  run(b, 2);
  EXPECT_TRUE(ape->health->dead);
  EXPECT_EQ(b.store->player_gold, gold);
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0].second, g->id);
  EXPECT_NEAR(killed[0].first - died, 1, 3 * tick() + 1e-9);  // its 30 frames of "death"
  EXPECT_TRUE(b.has(g)) << "the body stays a while";
}

TEST_P(GorillaFights, ItsStatsAreAnEnemysWithTheGroundBlow) {
  const Stats s = scripts::eb_gorilla::get_info(entity_db.get_template("eb_gorilla").get());
  EXPECT_EQ(s.type, STATS_TYPE_ENEMY);
  EXPECT_EQ(s.damage_min, std::optional<double>(200));
  EXPECT_EQ(s.damage_max, std::optional<double>(500));
  EXPECT_EQ(s.lives, std::optional<double>(20));
}

}  // namespace
