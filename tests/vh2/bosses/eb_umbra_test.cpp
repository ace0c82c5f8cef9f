// The final boss on nine straight test roads (paths 5 to 9 lead to its home), tick by tick at
// both tick lengths, with this game's templates and animation table: its intro, the burst into
// pieces, the crawl and its three ends, the call-back that revives the pieces killed since the
// last scan, the ball and the re-forming with the returned pieces' share of its first maximum,
// its stay in the battle through a cycle longer than its dead lifetime, and its final death.
#include "vh2/bosses/scripts_umbra.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/stage.h"
#include "all/utils_unit.h"
#include "lib/zcore/random.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/enemies/enemy_test_support.h"
#include "tests/vh2/template_rows_test_support.h"
#include "vh2/bosses/boss_components.h"

namespace {

using battle_test::Battle;
using battle_test::Unhook;
using utils::pos_of;

constexpr int NODES = 110;

class FinalBossFights : public enemy_test::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    battle_setup::load_assets({"go_stage15"}, false);
    // Paths 1 to 4 across the field; 5 to 9 side by side towards the home, 5 px a node.
    std::vector<zcore::Value> paths;
    for (int p = 1; p <= 9; ++p) paths.push_back(battle_test::straight_path(0, 60 * p, NODES, 5));
    battle_test::load_paths(paths);
  }

  // The boss at home node 105 of path 5, the villain by it; after its intro.
  EntityPtr boss(Battle& b, bool with_villain = true) {
    if (!b.store->level) b.store->level = std::make_shared<Stage>();
    if (with_villain) {
      villain = battle_test::make("umbra_guy_force_field", "{pos = v(520, 320)}");
      b.insert(villain);
      b.store->level->guy = villain;
    }
    EntityPtr u = entity_db.create_entity("eb_umbra");
    u->ensure<UmbraBoss>().home_node = BossNode{5, 105};
    b.insert(u);
    return u;
  }
  static std::string phase(const Entity& e) {
    const SetPiece* s = e.get<SetPiece>();
    return s && s->phase.is_string() ? s->phase.as_string() : "";
  }
  // The pieces in the battle that are alive.
  static std::vector<EntityPtr> pieces(const Battle& b) {
    std::vector<EntityPtr> out;
    for (const auto& [id, e] : b.store->entities) {
      if (e->template_name == "enemy_umbra_piece" && !e->health->dead) out.push_back(e);
    }
    return out;
  }
  // Ticks until the condition holds, at most `limit` seconds; false when it never did.
  bool until(Battle& b, double limit, const std::function<bool()>& done) {
    const double end = b.store->tick_ts + limit;
    while (b.store->tick_ts < end) {
      b.ticks(1);
      if (done()) return true;
    }
    return false;
  }
  // Kills the boss and, once its pieces have landed, `killed` of them at once.
  void burst(Battle& b, const EntityPtr& u, int landed, int killed) {
    hit(b, *u, DAMAGE_TRUE);
    ASSERT_TRUE(until(b, 5, [&] { return static_cast<int>(pieces(b).size()) == landed; }));
    std::vector<EntityPtr> all = pieces(b);
    for (int i = 0; i < killed; ++i) hit(b, *all[static_cast<size_t>(i)], DAMAGE_TRUE);
  }
  EntityPtr villain;
  // A kill counts for the game's table; the boss's death for a slot the fixture may not have.
  test_log::FixtureGap gap{{"achievements.ERROR", "storage.ERROR    load_slot() - slot idx is nil",
                            "image_db.ERROR    s() - Sprite  was not found"}};
};

INSTANTIATE_TEST_SUITE_P(BothTicks, FinalBossFights, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(FinalBossFights, TheIntroFiresAHarmlessPairAtTheVillainThenThreeTauntsThenLoops) {
  for (bool with_villain : {true, false}) {
    SCOPED_TRACE(with_villain ? "villain there" : "villain gone");
    Battle b = battle();
    EntityPtr u = boss(b, with_villain);
    std::vector<std::pair<double, EntityPtr>> rays, boxes;
    std::vector<std::optional<int>> aimed_at;
    std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
    double looped = -1;
    const double t0 = b.store->tick_ts;
    run(b, 20, [&] {
      for (const EntityPtr& e : b.store->pending_inserts) {
        if (!seen.insert(e->id).second) continue;
        if (e->template_name == "ray_umbra") {
          rays.emplace_back(b.store->tick_ts, e);
          aimed_at.push_back(e->bullet->target_id);
        }
        if (e->template_name == "decal_umbra_shoutbox") boxes.emplace_back(b.store->tick_ts, e);
      }
      if (looped < 0 && phase(*u) == "loop") looped = b.store->tick_ts;
    });
    EXPECT_EQ(pos_of(u.get()), path_db.node_pos(5, 1, 105));
    if (with_villain) {
      ASSERT_EQ(rays.size(), 2u);
      for (const auto& [at, r] : rays) {
        EXPECT_NEAR(at - t0, 113.0 / 30 + 17.0 / 30, 3 * tick() + 1e-9);
        EXPECT_EQ(r->bullet->to, (Point{610, 328}));
        EXPECT_EQ(aimed_at.front(), std::optional<int>(villain->id));
        EXPECT_EQ(r->bullet->damage_type, DAMAGE_NONE);
      }
    } else {
      EXPECT_TRUE(rays.empty());
    }
    ASSERT_EQ(boxes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_NEAR(boxes[i].first - boxes[0].first, 4.0 * static_cast<double>(i), 2 * tick() + 1e-9);
      EXPECT_EQ(boxes[i].second->timed->duration, 2);
      EXPECT_EQ(*boxes[i].second->pos, (Point{696, 677})) << "unmirrored";
    }
    EXPECT_NEAR(looped - boxes[2].first, 4, 2 * tick() + 1e-9);
    EXPECT_FALSE(u->health_bar->hidden);
  }
}

// Each case kills the boss and some of its pieces once they have landed; the boss re-forms with
// the pieces that come back, each worth a tenth of its first maximum, the rest of the bar black.
TEST_P(FinalBossFights, ABurstsCrawlEndsAndTheBossReformsWithThePiecesThatCameBack) {
  struct Case {
    const char* what;
    int killed;
    double slow;  // the pieces' walking speed (px/s), 0 for the template's
    int back;
  };
  for (const Case& c : {Case{"three killed end the crawl at once", 3, 0, 7},
                        Case{"eight killed in one tick: five revive", 8, 0, 7},
                        Case{"none killed, the 30 s crawl, then a slow return", 0, 1, 10}}) {
    SCOPED_TRACE(c.what);
    zcore::random_seed(5);
    EntityPtr tpl = entity_db.get_template("enemy_umbra_piece");
    const double speed = tpl->motion->max_speed.value();
    const double called = tpl->get<UmbraPiece>()->max_speed_called;
    if (c.slow > 0) {
      tpl->motion->max_speed = c.slow;
      tpl->get<UmbraPiece>()->max_speed_called = 10;
    }
    Battle b = battle();
    EntityPtr u = boss(b);
    ASSERT_TRUE(until(b, 25, [&] { return phase(*u) == "loop"; }));
    const double first_max = u->health->hp_max.value();
    burst(b, u, 10, c.killed);
    const double died = u->health->death_ts;
    EXPECT_TRUE(u->render->sprites.front().hidden);
    bool ball_seen = false;
    const bool reformed = until(b, 120, [&] {
      const Sprite& s = u->render->sprites.front();
      if (!s.hidden && s.name == "ball_idle" && s.scale && s.scale->x == 0.5) ball_seen = true;
      EXPECT_TRUE(b.has(u)) << "kept through its cycle, " << b.store->tick_ts - died << " s";
      return !u->health->dead;
    });
    ASSERT_TRUE(reformed);
    if (c.slow > 0) {
      EXPECT_GT(b.store->tick_ts - died, 33.4) << "past its dead lifetime";
    }
    EXPECT_TRUE(ball_seen);
    EXPECT_DOUBLE_EQ(u->health->hp_max.value(), first_max * c.back / 10);
    EXPECT_DOUBLE_EQ(u->health->hp.value_or(0), first_max * c.back / 10);
    EXPECT_EQ(u->health_bar->black_bar_hp, std::optional<double>(first_max));
    EXPECT_FALSE(u->health_bar->hidden);
    EXPECT_EQ(u->vis->bans, u->get<UmbraBoss>()->bans_at_home);
    EXPECT_TRUE(pieces(b).empty()) << "every piece fused or died";
    tpl->motion->max_speed = speed;
    tpl->get<UmbraPiece>()->max_speed_called = called;
  }
}

// Bursts call back at 7, 4, then 2 pieces alive; a boss of 2 pieces dies for good: phase
// "death-animation", 6.5 s later "dead", removed, "boss-killed" once; the white circle stays.
TEST_P(FinalBossFights, ThreeBurstsThenTheFinalDeath) {
  zcore::random_seed(9);
  Battle b = battle();
  EntityPtr u = boss(b);
  ASSERT_TRUE(until(b, 25, [&] { return phase(*u) == "loop"; }));
  const double first_max = u->health->hp_max.value();
  int killed_signals = 0;
  Unhook hook{signals::register_handler(SGN_BOSS_KILLED, [&](EntityPtr e) {
    if (e && e->id == u->id) ++killed_signals;
  })};
  struct Round {
    int landed, killed, back;
  };
  for (const Round& r : {Round{10, 3, 7}, Round{7, 3, 4}, Round{4, 2, 2}}) {
    SCOPED_TRACE(r.landed);
    burst(b, u, r.landed, r.killed);
    ASSERT_TRUE(until(b, 60, [&] { return !u->health->dead; }));
    EXPECT_DOUBLE_EQ(u->health->hp_max.value(), first_max * r.back / 10);
    run(b, 1);
  }
  hit(b, *u, DAMAGE_TRUE);
  ASSERT_TRUE(until(b, 1, [&] { return phase(*u) == "death-animation"; }));
  const double started = b.store->tick_ts;
  EXPECT_TRUE(pieces(b).empty()) << "no burst";
  ASSERT_TRUE(until(b, 8, [&] { return phase(*u) == "dead"; }));
  EXPECT_NEAR(b.store->tick_ts - started, 6.5, 2 * tick() + 1e-9);
  b.ticks(2);
  EXPECT_FALSE(b.has(u));
  EXPECT_EQ(killed_signals, 1);
  run(b, 3);
  EXPECT_EQ(battle_test::all_of(b, "fx_umbra_white_circle").size(), 1u) << "it stays";
}

TEST_P(FinalBossFights, APortalReleasesMoreMinionsForEachMissingPiece) {
  const UmbraBoss& ub = *entity_db.get_template("eb_umbra")->get<UmbraBoss>();
  struct Case {
    int alive, minions;
  };
  for (const Case& c : {Case{10, 3}, Case{9, 3}, Case{8, 3}, Case{7, 4}, Case{5, 5}, Case{2, 6}}) {
    EXPECT_EQ(scripts::eb_umbra::portal_count(ub, c.alive), c.minions) << c.alive;
  }
  Battle b = battle();
  EntityPtr p = entity_db.create_entity("umbra_portal");
  p->get<UmbraPortal>()->allowed_nodes = {{1, 53}, {2, 53}};
  p->spawner->count = 4;
  *p->pos = Point{265, 60};
  b.insert(p);
  // Each minion as it is queued: its sub-path, node and spawner.
  std::vector<std::tuple<int, int, std::optional<int>>> minions;
  std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
  run(b, 4, [&] {
    for (const EntityPtr& e : b.store->pending_inserts) {
      if (e->template_name != "enemy_umbra_minion" || !seen.insert(e->id).second) continue;
      minions.emplace_back(e->nav_path->spi, e->nav_path->ni, e->unit->spawner_id);
    }
  });
  ASSERT_EQ(minions.size(), 4u);
  for (size_t i = 0; i < minions.size(); ++i) {
    const auto& [spi, ni, spawner] = minions[i];
    EXPECT_EQ(spi, static_cast<int>(i % 3) + 1);
    EXPECT_NEAR(ni, 53, 3);
    EXPECT_EQ(spawner, std::optional<int>(p->id));
  }
  EXPECT_FALSE(b.has(p)) << "closed and gone";
}

TEST_P(FinalBossFights, ItsTemplatesHoldTheirValues) {
  template_rows::expect_rows({
      // it stands on its path's end node and never walks: no escape there
      {"eb_umbra", "enemy.remove_at_goal_line", "false"},
      {"eb_umbra", "health.dead_lifetime", "1000/30"},
      {"eb_umbra", "attacks.list[3].bullet_start_offset[2]", "v(12, 95)"},
      {"umbra_portal", "spawner.cycle_time", "6/30"},
      {"umbra_portal", "spawner.entity", R"("enemy_umbra_minion")"},
      {"umbra_portal", "umbra_portal.spawn_fx", R"("fx_umbra_minion_spawn")"},
      {"umbra_portal", "render.sprites[1].z", "Z_DECALS"},
      {"decal_umbra_shoutbox", "texts.list[1].size", "v(176, 70)"},
      {"decal_umbra_shoutbox", "texts.list[1].color", "{94, 217, 229}"},
      {"decal_umbra_shoutbox", "render.sprites[2].offset", "v(20, 2)"},
      {"fx_umbra_death_blast", "render.sprites[1].name", R"("short")"},
      {"fx_umbra_white_circle", "render.sprites[1].z", "3998"},  // Z_GUI - 2
      {"fx_umbra_white_circle", "tween.remove", "false"},
  });
}

TEST_P(FinalBossFights, ItsStatsGiveARayPairsDamage) {
  const Stats s = scripts::eb_umbra::get_info(entity_db.get_template("eb_umbra").get());
  EXPECT_EQ(s.type, STATS_TYPE_ENEMY);
  EXPECT_EQ(s.damage_min, std::optional<double>(200));
  EXPECT_EQ(s.damage_max, std::optional<double>(300));
  EXPECT_EQ(s.lives, std::optional<double>(20));
}

}  // namespace

namespace {

// The boss's lists made so that one action is left: the others off (0) or far off (1000).
void only(const char* action) {
  UmbraBoss& ub = entity_db.get_template("eb_umbra")->ensure<UmbraBoss>();
  const std::string a = action;
  ub.portal_cooldowns_home.assign(10, 0);
  ub.portal_cooldowns_battlefield.assign(10, 0);
  ub.teleport_cooldowns_home.assign(10, a == "teleport" ? 8 : 1000);
  ub.teleport_cooldowns_battlefield.assign(10, a == "teleport" ? 8 : 1000);
  ub.tower_ray_cooldowns_home.assign(10, a == "towers" ? 1 : 0);
  ub.tower_ray_cooldowns_battlefield.assign(10, a == "towers" ? 1 : 0);
}

// A portal still open when the boss bursts (and when it dies for good) goes on releasing its
// minions: the burst kills the enemies on the field, not the portals.
TEST_P(FinalBossFights, APortalOpenAtABurstReleasesAllItsMinions) {
  only("eyes");
  struct Case {
    const char* what;
    int alive;  // pieces alive when the boss dies
  };
  struct Round {
    int landed, killed;
  };
  for (const Case& c : {Case{"a burst", 10}, Case{"the final death", 2}}) {
    SCOPED_TRACE(c.what);
    zcore::random_seed(3);
    Battle b = battle();
    EntityPtr u = boss(b);
    ASSERT_TRUE(until(b, 25, [&] { return phase(*u) == "loop"; }));
    if (c.alive < 10) {
      for (const Round& r : {Round{10, 3}, Round{7, 3}, Round{4, 2}}) {
        burst(b, u, r.landed, r.killed);
        ASSERT_TRUE(until(b, 60, [&] { return !u->health->dead; }));
        run(b, 1);
      }
    }
    EntityPtr p = entity_db.create_entity("umbra_portal");
    p->get<UmbraPortal>()->allowed_nodes = {{1, 53}, {2, 53}};
    p->spawner->count = 4;
    *p->pos = Point{265, 60};
    b.insert(p);
    std::set<int> queued;  // by id: a dead entity's memory may hold a newer one
    const auto released = [&] {
      for (const EntityPtr& e : b.store->pending_inserts) {
        if (e->template_name == "enemy_umbra_minion") queued.insert(e->id);
      }
      return queued.size();
    };
    ASSERT_TRUE(until(b, 5, [&] { return released() == 1; }));
    hit(b, *u, DAMAGE_TRUE);
    ASSERT_TRUE(until(b, 1, [&] { return u->health->dead; }));
    run(b, 4, [&] { released(); });
    EXPECT_FALSE(p->spawner->interrupt);
    EXPECT_EQ(queued.size(), 4u);
    int walking = 0;
    for (const EntityPtr& e : battle_test::all_of(b, "enemy_umbra_minion")) {
      if (!e->health->dead) ++walking;
    }
    EXPECT_GT(walking, 0) << "those released after the death walk on";
  }
}

// Jumps from home go to the centre first, then alternate side and centre while the jump count
// stays within max_side_jumps (3), then always the centre; every jump away comes back home.
TEST_P(FinalBossFights, JumpsGoToTheCentreFirstAndAlternateWithinTheSideJumps) {
  only("teleport");
  zcore::random_seed(4);
  Battle b = battle();
  EntityPtr u = boss(b);
  ASSERT_TRUE(until(b, 25, [&] { return phase(*u) == "loop"; }));
  const UmbraBoss& ub = *u->get<UmbraBoss>();
  const auto where = [&] {
    const NavPath& n = *u->nav_path;
    if (n.pi == ub.home_node->pi && n.ni == ub.home_node->ni) return 'H';
    if (n.pi == ub.nodes_battlefield[0].pi && n.ni == ub.nodes_battlefield[0].ni) return 'C';
    return 'S';
  };
  std::string jumps(1, where());
  std::vector<double> boxes, departures;
  std::vector<EntityPtr> shown;
  std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
  int boxes_left_behind = 0;
  run(b, 110, [&] {
    for (const EntityPtr& e : b.store->pending_inserts) {
      if (e->template_name != "decal_umbra_shoutbox" || !seen.insert(e->id).second) continue;
      boxes.push_back(b.store->tick_ts);
      shown.push_back(e);
    }
    if (where() == jumps.back()) return;
    if (jumps.back() == 'H') {
      departures.push_back(b.store->tick_ts);
      b.ticks(2);
      for (const EntityPtr& box : shown) boxes_left_behind += b.has(box) ? 1 : 0;
    }
    jumps.push_back(where());
  });
  ASSERT_GE(jumps.size(), 10u);
  EXPECT_EQ(jumps.substr(0, 10), "HCHSHCHCHC");
  // No taunt starts within 2 s of a teleport (the jump leaves after its 0.4 s "teleport_out").
  ASSERT_GE(boxes.size(), 3u);
  for (double t : boxes) {
    for (double d : departures) {
      if (d > t) {
        EXPECT_GT(d - t, 2 + 0.4 - 2 * tick()) << t;
      }
    }
  }
  EXPECT_EQ(boxes_left_behind, 0) << "a box still shown leaves with the boss";
}

// The soldier volley takes the nearest soldier in range whose y is under the boss's + 10.
TEST_P(FinalBossFights, TheSoldierVolleyTakesTheNearestSoldierNotFarBelowIt) {
  only("soldiers");
  Battle b = battle();
  EntityPtr u = boss(b);
  const Point at = path_db.node_pos(5, 1, 105);
  struct Placed {
    const char* name;
    Point offset;
  };
  std::map<int, std::string> names;
  for (const Placed& p : {Placed{"near", {0, -50}}, Placed{"below", {0, 20}},
                          Placed{"far", {-120, 0}}, Placed{"out", {0, -300}}}) {
    EntityPtr s = add(b, "test_soldier");
    *s->pos = at + p.offset;
    s->health->hp_max = 1e9;
    s->health->hp = 1e9;
    names[s->id] = p.name;
  }
  ASSERT_TRUE(until(b, 25, [&] { return phase(*u) == "loop"; }));
  std::vector<std::string> targets;
  std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
  run(b, 20, [&] {
    for (const EntityPtr& e : b.store->pending_inserts) {
      if (e->template_name != "ray_umbra" || !seen.insert(e->id).second) continue;
      targets.push_back(names[e->bullet->target_id.value_or(0)]);
    }
  });
  ASSERT_GE(targets.size(), 6u);
  for (const std::string& t : targets) EXPECT_EQ(t, "near");
}

// At home the tower volley alternates inner and outer towers above the boss, never a lower tower
// nor one whose y is not below the boss's; with none it tries again 1 s later.
TEST_P(FinalBossFights, TheTowerVolleyAlternatesInnerAndOuterTowersAboveIt) {
  only("towers");
  zcore::random_seed(6);
  battle_test::register_template("test_tower", "{pos = v(0, 0), tower = {}}");
  Battle b = battle();
  EntityPtr u = boss(b);
  struct Holder {
    const char* id;
    double y;
  };
  std::map<int, std::string> names;
  for (const Holder& h : {Holder{"3", 200}, Holder{"4", 210}, Holder{"5", 220}, Holder{"1", 250},
                          Holder{"2", 240}, Holder{"6", 230}, Holder{"7", 100}, Holder{"9", 350}}) {
    EntityPtr t = battle_test::make("test_tower");
    t->tower->holder_id = zcore::Value(std::string(h.id));
    *t->pos = Point{400, h.y};
    b.insert(t);
    names[t->id] = h.id;
  }
  ASSERT_TRUE(until(b, 25, [&] { return phase(*u) == "loop"; }));
  std::string struck;
  std::set<int> seen;  // by id: a dead entity's memory may hold a newer one
  run(b, 30, [&] {
    for (const EntityPtr& e : b.store->pending_inserts) {
      if (e->template_name != "ray_umbra_tower" || !seen.insert(e->id).second) continue;
      const std::string& n = names[e->bullet->target_id.value_or(0)];
      if (struck.empty() || struck.back() != n[0]) struck += n;  // one letter a pair
    }
  });
  ASSERT_GE(struck.size(), 6u) << struck;
  const std::string inner = "345";
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(inner.find(struck[i]) != std::string::npos, i % 2 == 0) << struck;
  }
  EXPECT_EQ(struck.find_first_of("79"), std::string::npos) << struck;
}

}  // namespace
