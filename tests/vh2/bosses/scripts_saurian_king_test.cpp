// The saurian king on the straight test road, tick by tick at both tick lengths, with this game's
// templates and animation table: his hammer's eight strikes by distance, who they reach, the
// shakes, a stun breaking a series, his stand while the hammer is ready, the tongue on soldiers
// and heroes, and his death.
#include "vh2/bosses/scripts_saurian_king.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/signals.h"
#include "all/utils_unit.h"
#include "lib/zcore/format.h"
#include "lib/zcore/random.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "vh2/bosses/boss_components.h"

namespace {

using battle_test::Battle;
using battle_test::Unhook;

constexpr double CENTRE[] = {10, 15, 25, 40, 65, 100, 145, 200};
constexpr double EDGE[] = {5, 7, 12, 20, 30, 50, 70, 100};

class SaurianKingFights : public enemy_test::FightTest {
 protected:
  // The king standing on node 20 of the road (x 190, y 100).
  static EntityPtr king(Battle& b) {
    EntityPtr k = add(b, "eb_saurian_king", "{nav_path = {ni = 20}}");
    k->motion->max_speed = 0;
    return k;
  }
  static EntityPtr soldier_at(Battle& b, const Entity& k, double dx, double dy,
                              const char* tpl = "test_soldier") {
    EntityPtr s = add(b, tpl, fmt::sprintf("{pos = v(%g, %g)}", k.pos->x + dx, k.pos->y + dy));
    s->health->hp_max = 100000;
    s->health->hp = 100000;
    return s;
  }
  static double sum(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, SaurianKingFights, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(SaurianKingFights, EachStrikeDealsItsDamageByDistanceRoundedUp) {
  const EntityPtr t = entity_db.get_template("eb_saurian_king");
  struct Case {
    double factor;
    std::vector<double> want;
  };
  for (const Case& c : {Case{0, {CENTRE, CENTRE + 8}}, Case{1, {EDGE, EDGE + 8}},
                        Case{0.5, {8, 11, 19, 30, 48, 75, 108, 150}}}) {
    SCOPED_TRACE(c.factor);
    for (int n = 1; n <= 8; ++n) {
      EXPECT_EQ(scripts::eb_saurian_king::strike_damage(t.get(), n, c.factor), c.want[n - 1]) << n;
    }
  }
}

TEST_P(SaurianKingFights, ASeriesReachesEverySoldierInItsEllipseButThoseBanningRanged) {
  Battle b = battle();
  EntityPtr k = king(b);
  struct Case {
    const char* name;
    Point at;
    const char* tpl;
    uint32_t flags, bans;
    std::vector<double> want;  // the series' eight blows
  };
  const std::vector<double> centre(CENTRE, CENTRE + 8), edge(EDGE, EDGE + 8);
  const std::vector<Case> cases = {
      {"within the inner reach", {30, 0}, "test_soldier", 0, 0, centre},
      {"at the outer edge", {500, 0}, "test_soldier", 0, 0, edge},
      {"a flier", {-40, 0}, "test_soldier", F_FLYING, 0, centre},
      {"a hero", {0, 20}, "test_hero", 0, 0, centre},
      {"banning ranged", {20, 0}, "test_soldier", 0, F_RANGED, {}},
      {"outside", {505, 0}, "test_soldier", 0, 0, {}},
      {"outside above", {0, 360}, "test_soldier", 0, 0, {}},
  };
  std::vector<EntityPtr> soldiers;
  for (const Case& c : cases) {
    EntityPtr s = soldier_at(b, *k, c.at.x, c.at.y, c.tpl);
    s->vis->flags |= c.flags;
    s->vis->bans |= c.bans;
    soldiers.push_back(s);
  }
  EntityPtr high = soldier_at(b, *k, 0, -340);  // inside, near the ellipse's top
  std::vector<double> shakes;
  std::vector<Point> cracks;
  std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
  std::map<int, std::vector<double>> got;
  // The hammer is ready 5 s after his first tick; one series lasts under 5 s.
  run(b, 10, [&] {
    for (const EntityPtr& d : b.store->damage_queue) {
      if (d->damage->source_id == k->id && d->damage->damage_type == DAMAGE_TRUE)
        got[*d->damage->target_id].push_back(d->damage->value);
    }
    for (const EntityPtr& e : b.store->pending_inserts) {
      if (!seen.insert(e->id).second) continue;
      if (e->template_name == "aura_screen_shake") shakes.push_back(e->aura->amplitude.value());
      if (e->template_name == "decal_saurian_king_hammer") cracks.push_back(Point{e->pos->x - k->pos->x, e->pos->y - k->pos->y});
    }
  });
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(got[soldiers[i]->id], cases[i].want);
  }
  EXPECT_EQ(sum(got[soldiers[0]->id]), 600);
  EXPECT_EQ(sum(got[soldiers[1]->id]), 294);
  EXPECT_EQ(shakes, (std::vector<double>{0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1}));
  EXPECT_EQ(got[high->id].size(), 8u);
  // The cracks of odd strikes at (48, -11), of even ones at (62, 1), unmirrored facing right.
  ASSERT_EQ(cracks.size(), 8u);
  for (size_t i = 0; i < cracks.size(); ++i) {
    const Point want = i % 2 == 0 ? Point{48, -11} : Point{62, 1};
    EXPECT_NEAR(cracks[i].x, want.x, 1e-6) << i;
    EXPECT_NEAR(cracks[i].y, want.y, 1e-6) << i;
  }
}

TEST_P(SaurianKingFights, AStunBreaksTheSeriesAndTheNextStartsFromStrikeOneFiveSecondsLater) {
  Battle b = battle();
  EntityPtr k = king(b);
  EntityPtr s = soldier_at(b, *k, 30, 0);
  std::vector<std::pair<double, double>> blows;  // time, value
  auto watch = [&] {
    for (const EntityPtr& d : b.store->damage_queue) {
      if (d->damage->source_id == k->id && *d->damage->target_id == s->id)
        blows.emplace_back(b.store->tick_ts, d->damage->value);
    }
  };
  // Up to the third strike, then stunned for 1 s.
  for (int i = 0; i < 15 * 60 && blows.size() < 3; ++i) {
    b.ticks(1);
    watch();
  }
  ASSERT_EQ(blows.size(), 3u);
  k->unit->is_stunned = true;
  blows.clear();
  run(b, 1, watch);
  EXPECT_TRUE(blows.empty()) << "no strike while stunned";
  k->unit->is_stunned = false;
  const double freed = b.store->tick_ts;
  run(b, 12, watch);
  ASSERT_FALSE(blows.empty());
  EXPECT_EQ(blows.front().second, CENTRE[0]) << "the series starts again from strike 1";
  // The cooldown runs from the stun's end; then the wind-up (12 frames) and 11 frames.
  EXPECT_GE(blows.front().first - freed, 5 + (12.0 + 11) / 30 - tick());
  EXPECT_LE(blows.front().first - freed, 5 + (12.0 + 11) / 30 + 3 * tick());
}

TEST_P(SaurianKingFights, WhileTheHammerIsReadyHeNeitherWalksNorTonguesHisBlocker) {
  Battle b = battle();
  EntityPtr k = add(b, "eb_saurian_king", "{nav_path = {ni = 10}}");
  double walked_in_series = 0;
  bool tongue_in_series = false;
  Point last = *k->pos;
  run(b, 12, [&] {
    const std::string name = k->render->sprites.front().name;
    const bool hammering = name == "hammer_start" || name == "hammer_loop";
    if (hammering) {
      walked_in_series += std::abs(k->pos->x - last.x) + std::abs(k->pos->y - last.y);
      for (const EntityPtr& e : b.store->pending_inserts) {
        if (e->template_name == "mod_saurian_king_tongue") tongue_in_series = true;
      }
    }
    last = *k->pos;
  });
  EXPECT_GT(k->pos->x, 100) << "he walks between series";
  EXPECT_EQ(walked_in_series, 0);
  EXPECT_FALSE(tongue_in_series);

  // A blocker is tongued before the first series and after it, not during it.
  Battle b2 = battle();
  EntityPtr k2 = king(b2);
  EntityPtr blocker = soldier_at(b2, *k2, 25, 0);
  block(*k2, *blocker);
  std::vector<double> tongued;
  run(b2, 12, [&] {
    const std::string name = k2->render->sprites.front().name;
    for (const EntityPtr& d : b2.store->damage_queue) {
      if (d->damage->target_id == blocker->id && d->damage->damage_type == DAMAGE_EAT) {
        EXPECT_NE(name, "hammer_loop");
        tongued.push_back(b2.store->tick_ts);
        blocker->health->dead = false;
        blocker->health->hp = 100000;
      }
    }
  });
  EXPECT_FALSE(tongued.empty());
}

TEST_P(SaurianKingFights, TheTongueEatsSoldiersInItsReachAndBitesHeroes) {
  test_log::FixtureGap gap({"achievements.ERROR"});  // a kill counts for the game's table
  struct Case {
    const char* blocker;
    uint32_t type;  // of the blocker's blow
    bool in_range;  // the soldier beside it, inside the 25 ellipse
  };
  for (const Case& c : {Case{"test_soldier", DAMAGE_EAT, true}, Case{"test_hero", DAMAGE_TRUE, true}}) {
    SCOPED_TRACE(c.blocker);
    Battle b = battle();
    zcore::random_seed(5);
    EntityPtr k = king(b);
    EntityPtr blocker = soldier_at(b, *k, 25, 0, c.blocker);
    EntityPtr beside = soldier_at(b, *k, 35, 5);
    EntityPtr far = soldier_at(b, *k, 60, 0);
    block(*k, *blocker);
    std::map<int, std::vector<std::pair<uint32_t, double>>> got;
    run(b, 3, [&] {
      for (const EntityPtr& d : b.store->damage_queue) {
        if (d->damage->damage_type == DAMAGE_EAT || d->damage->value >= 100)
          got[*d->damage->target_id].emplace_back(d->damage->damage_type, d->damage->value);
      }
    });
    ASSERT_FALSE(got[blocker->id].empty());
    EXPECT_EQ(got[blocker->id].front().first, c.type);
    if (c.type == DAMAGE_TRUE) {
      EXPECT_GE(got[blocker->id].front().second, 100);
      EXPECT_LE(got[blocker->id].front().second, 150);
    } else {
      EXPECT_TRUE(blocker->health->dead);
    }
    ASSERT_FALSE(got[beside->id].empty());
    EXPECT_EQ(got[beside->id].front().first, DAMAGE_EAT);
    EXPECT_TRUE(got[far->id].empty());
  }
}

TEST_P(SaurianKingFights, HisDeathKillsTheOthersWithoutGoldAndTellsBossKilledOnce) {
  // His death counts LIZARD_KING, which is saved to a slot the fixture may not have made.
  test_log::FixtureGap gap({"achievements.ERROR", "storage.ERROR    load_slot() - slot idx is nil"});
  Battle b = battle();
  EntityPtr k = king(b);
  EntityPtr other = add(b, "enemy_broodguard", "{nav_path = {ni = 40}}");
  run(b, 1);
  std::vector<std::pair<double, int>> killed;
  Unhook hook{signals::register_handler(SGN_BOSS_KILLED, [&](EntityPtr boss) {
    killed.emplace_back(b.store->tick_ts, boss ? boss->id : 0);
  })};
  const int gold = b.store->player_gold;
  hit(b, *k, DAMAGE_TRUE);
  const double died = b.store->tick_ts;
  run(b, 3);
  EXPECT_TRUE(other->health->dead);
  EXPECT_EQ(b.store->player_gold, gold);
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0].second, k->id);
  // Told as his death begins: the battle may be won before his 30 frames of "death" end.
  EXPECT_LE(killed[0].first - died, 2 * tick() + 1e-9);
  EXPECT_EQ(k->render->sprites.front().name, "death");
  EXPECT_TRUE(b.has(k)) << "the body stays 200 frames";
  run(b, 5);
  EXPECT_FALSE(b.has(k));
}

TEST_P(SaurianKingFights, HisStatsAreAnEnemysWithTheTonguesBiteOnHeroes) {
  const Stats s =
      scripts::eb_saurian_king::get_info(entity_db.get_template("eb_saurian_king").get());
  EXPECT_EQ(s.type, STATS_TYPE_ENEMY);
  EXPECT_EQ(s.damage_min, std::optional<double>(100));
  EXPECT_EQ(s.damage_max, std::optional<double>(150));
  EXPECT_EQ(s.lives, std::optional<double>(20));
  EXPECT_EQ(s.hp_max, std::optional<double>(11000));
}

}  // namespace
