// The dracolich on the straight test road at both tick lengths: its flier's numbers and the
// order of its attacks, the golem's spawn point, the spines at a path's end, the plague spirit's
// single hit and its fading at a path's end, the disease's spreading, the fireball's targets and
// the nova, which needs three enemies and keeps it unharmed until it has re-formed.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/utils_unit.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/heroes/hero_test_support.h"
#include "vh2/heroes/scripts_heroes_dracolich.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::count_of;

class Dracolich : public hero_test::HeroRoadTest {
 protected:
  void SetUp() override {
    HeroRoadTest::SetUp();
    battle_setup::load_assets({"go_hero_dracolich"}, false);
  }
  // The dracolich at level 6 over (300, 110), by node 31, its fireball off unless asked, each
  // learned skill's slot ready at once.
  EntityPtr dracolich(Battle& b, const std::map<std::string, int>& skills, bool fire = false,
                      Point at = {300, 110}) {
    EntityPtr h = hero(b, "hero_dracolich", at, 6, skills);
    if (!h) return h;
    if (!fire) h->ranged->attacks[0].disabled = true;
    for (Attack& a : h->timed_attacks->list) a.ts = -100;
    return h;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, Dracolich, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(Dracolich, AFlierWithoutMeleeOfItsOwnNumbersAndOrder) {
  const EntityPtr t = entity_db.get_template("hero_dracolich");
  const EntityPtr ball = entity_db.get_template("fireball_dracolich");
  ASSERT_TRUE(t && ball && t->hero && t->unit && t->vis && t->nav_grid && t->nav_rally);
  EXPECT_FALSE(t->melee) << "it never blocks";
  EXPECT_TRUE(t->vis->flags & F_FLYING);
  EXPECT_EQ(t->vis->bans & (F_EAT | F_NET | F_POISON), F_EAT | F_NET | F_POISON);
  EXPECT_FALSE(t->nav_rally->requires_node_nearby);
  EXPECT_TRUE(t->nav_grid->ignore_waypoints);
  EXPECT_TRUE(t->hero->use_custom_spawn_point);
  EXPECT_TRUE(t->unit->hide_after_death);
  EXPECT_FALSE(t->hero->tombstone_show_time);
  std::vector<std::string> order;
  for (const Attack& a : t->timed_attacks->list) order.push_back(a.name.value_or(""));
  EXPECT_EQ(order, (std::vector<std::string>{"bonegolem", "spinerain", "diseasenova",
                                             "plaguecarrier"}));
  struct Case {
    const char* what;
    double got, want;
  } cases[] = {
      {"speed", t->motion->max_speed, 90},
      {"every terrain", static_cast<double>(t->nav_grid->valid_terrains), TERRAIN_ALL_MASK},
      {"hit offset up", t->unit->hit_offset.y, 98},
      {"respawn", t->health->dead_lifetime, 30},
      {"fireball speed", ball->bullet->max_speed.value_or(0), 390},
      {"fireball radius", ball->bullet->damage_radius, 40},
      {"fireball reach", t->ranged->attacks[0].max_range.value_or(0), 120},
      {"fireball cooldown", t->ranged->attacks[0].cooldown.value(), 1.5},
      {"golem reach", t->timed_attacks->list[0].max_range.value_or(0), 75},
      {"spines reach", t->timed_attacks->list[1].max_range.value_or(0), 125},
      {"nova reach", t->timed_attacks->list[2].max_range.value_or(0), 75},
      {"nova crowd", static_cast<double>(t->timed_attacks->list[2].min_count.value_or(0)), 3},
      {"nova cooldown", t->timed_attacks->list[2].cooldown.value(), 29},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-9) << c.what;
  Battle b = battle();
  EntityPtr h = dracolich(b, {});
  EXPECT_NEAR(h->health->hp_max, 550, 1e-9) << "level 6";
  EXPECT_NEAR(entity_db.get_template("mod_dracolich_disease")->dps->damage_max, 4, 1e-9);
}

// The golem rises on the node of an enemy in reach; without one on a valid land node 25 to 75
// px away; with no such node the skill looks again 0.4 s later.
TEST_P(Dracolich, TheGolemsSpawnPoint) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  {
    SCOPED_TRACE("on the enemy's node");
    Battle b = battle();
    EntityPtr h = dracolich(b, {{"bonegolem", 1}});
    creep(b, 38);  // x 370, 71 px away: within 1.5 x 75
    until(b, 1, [&] { return count_of(b, "soldier_dracolich_golem") > 0; });
    ASSERT_EQ(count_of(b, "soldier_dracolich_golem"), 1);
    const EntityPtr g = all_of(b, "soldier_dracolich_golem").front();
    EXPECT_NEAR(g->pos->x, 370, 1e-9);
    EXPECT_NEAR(g->nav_rally->pos.x, 370, 1e-9);
    EXPECT_NEAR(g->health->hp_max, 80, 1e-9);
  }
  {
    SCOPED_TRACE("on a node near the hero");
    Battle b = battle();
    EntityPtr h = dracolich(b, {{"bonegolem", 1}});
    until(b, 1, [&] { return count_of(b, "soldier_dracolich_golem") > 0; });
    ASSERT_EQ(count_of(b, "soldier_dracolich_golem"), 1);
    const EntityPtr g = all_of(b, "soldier_dracolich_golem").front();
    const double d = std::hypot(g->pos->x - 300, g->pos->y - 110);
    EXPECT_GT(d, 25);
    EXPECT_LT(d, 75);
    EXPECT_NEAR(g->pos->y, 100, 1e-9) << "on the centre line";
  }
  {
    SCOPED_TRACE("no land: it waits");
    Battle b = battle();
    battle_test::fill_cells(1, 64, 1, 32, TERRAIN_WATER);
    EntityPtr h = dracolich(b, {{"bonegolem", 1}});
    run(b, 0.2);
    EXPECT_EQ(count_of(b, "soldier_dracolich_golem"), 0);
    battle_test::fill_cells(1, 64, 1, 32, TERRAIN_LAND);
    const double looked = h->timed_attacks->list[0].ts + 15;  // when it becomes ready again
    const double rose = until(b, 1, [&] { return count_of(b, "soldier_dracolich_golem") > 0; });
    ASSERT_GE(rose, 0);
    EXPECT_GE(rose, looked - 1e-9) << "it waited its 0.4 s";
    EXPECT_LE(rose - looked, 10.0 / 30 + 2 * tick() + 1e-9) << "then rose at once";
  }
}

// Spines laid past the road's end stack on its end node (x 590), within their jitter.
TEST_P(Dracolich, SpinesPastTheEndStackOnTheEndNode) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr h = dracolich(b, {{"spinerain", 1}}, false, {560, 110});
  creep(b, 58);  // x 570, past the hero's node 57: the spines go forward from it
  std::map<int, EntityPtr> spines;
  run(b, 1, [&] {
    for (const EntityPtr& s : all_of(b, "dracolich_spine")) spines.emplace(s->id, s);
  });
  ASSERT_EQ(spines.size(), 6u);
  int i = 0;
  for (const auto& [id, s] : spines) {
    const double node_x = i == 0 ? 570 : 590;
    EXPECT_LE(std::abs(s->pos->x - node_x), 4 + 1e-9) << "spine " << i + 1;
    ++i;
  }
}

// A spirit hurts an enemy once however long it flies through it, and fades at once at a path
// end.
TEST_P(Dracolich, APlagueSpiritHitsOnceAndFadesAtThePathsEnd) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  Battle b = battle();
  EntityPtr e = creep(b, 20);
  auto spirit = [&](int ni, double duration) {
    EntityPtr s = entity_db.create_entity("dracolich_plague_carrier");
    *s->pos = path_db.node_pos(1, 1, ni) + Point{0, 20};
    s->nav_path->ni = ni;
    s->nav_path->dir = 1;
    s->aura->duration = duration;
    b.insert(s);
    return s;
  };
  // It flies through the enemy at 105 px/s with its 45 px reach: one blow of 10 to 15.
  EntityPtr s = spirit(16, 6);
  std::vector<double> blows;
  run(b, 3, [&] {
    for (const EntityPtr& d : damage_to(b, *e)) {
      if (d->damage->source_id == s->id) blows.push_back(d->damage->value);
    }
  });
  ASSERT_EQ(blows.size(), 1u);
  EXPECT_GE(blows.front(), 10);
  EXPECT_LE(blows.front(), 15);

  EntityPtr end = spirit(56, 30);
  const double faded = until(b, 3, [&] { return end->tween && !end->tween->disabled; });
  EXPECT_GE(faded, 0) << "it fades at the path's end, long before its 30 s";
  run(b, 1);
  bool left = false;
  for (const EntityPtr& x : all_of(b, "dracolich_plague_carrier")) left = left || x == end;
  EXPECT_FALSE(left) << "removed after its fade";
}

// With the unstable disease, an enemy that dies of anything but being eaten passes the disease
// to its neighbours with the spread's damage; one that is eaten, or whose disease runs out,
// passes nothing.
TEST_P(Dracolich, TheDiseaseSpreadsFromTheDead) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  struct Case {
    const char* what;
    uint32_t death;  // 0: it lives
    bool spreads;
  } cases[] = {
      {"killed", DAMAGE_TRUE, true},
      {"eaten", DAMAGE_EAT, false},
      {"the disease runs out", 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr h = dracolich(b, {{"unstabledisease", 1}});
    for (Attack& a : h->timed_attacks->list) a.disabled = true;
    EntityPtr sick = creep(b, 20);
    EntityPtr near = creep(b, 24);  // 40 px away
    EntityPtr far = creep(b, 28);   // 80 px away
    EntityPtr m = entity_db.create_entity("mod_dracolich_disease");
    m->modifier->target_id = sick->id;
    m->modifier->source_id = h->id;
    m->get<DracolichDisease>()->xp_dest_id = h->id;
    b.insert(m);
    b.ticks(2);
    if (c.death) {
      EntityPtr d = entity_db.create_entity("damage");
      d->damage->target_id = sick->id;
      d->damage->value = 5000;
      d->damage->damage_type = c.death;
      script_utils::queue_damage(b.store.get(), d);
    }
    double spread = 0;
    run(b, 5, [&] {
      for (const EntityPtr& d : damage_to(b, *near)) {
        if (d->damage->value == 30) spread += 30;
      }
    });
    EXPECT_EQ(spread > 0, c.spreads);
    bool infected = false;
    for (const EntityPtr& x : all_of(b, "mod_dracolich_disease")) {
      infected = infected || x->modifier->target_id == near->id;
    }
    EXPECT_EQ(infected || spread > 0, c.spreads);
    EXPECT_NEAR(far->health->hp.value_or(0), 1000, 1e-9) << "beyond 60 px";
  }
}

// No fireball at an enemy 45 px or less away on x.
TEST_P(Dracolich, TheFireballsTargets) {
  struct Case {
    const char* what;
    int ni;
    bool shot;
  } cases[] = {{"40 px away on x", 35, false}, {"50 px away on x", 36, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Battle b = battle();
    EntityPtr h = dracolich(b, {}, true);
    EntityPtr e = creep(b, c.ni);
    std::set<int> balls;
    run(b, 2, [&] { ever(b, "fireball_dracolich", balls); });
    EXPECT_EQ(!balls.empty(), c.shot);
    if (c.shot) {
      EXPECT_LT(e->health->hp.value_or(0), 1000);
    }
  }
}

// The nova needs three enemies within 75 px; from its start until the hero has re-formed it
// takes no damage, and after that it does again.
TEST_P(Dracolich, TheNovaNeedsThreeAndKeepsItUnharmedUntilItReforms) {
  test_log::FixtureGap gap({"achievements.ERROR"});
  for (int crowd : {2, 3}) {
    SCOPED_TRACE(crowd);
    Battle b = battle();
    EntityPtr h = dracolich(b, {{"diseasenova", 1}});
    std::vector<EntityPtr> es;
    for (int i = 0; i < crowd; ++i) es.push_back(creep(b, 30 + i));
    const double began = until(b, 0.5, [&] { return playing(*h) == "nova"; });
    if (crowd < 3) {
      EXPECT_LT(began, 0) << "too few";
      continue;
    }
    ASSERT_GE(began, 0);
    EXPECT_TRUE(h->health->ignore_damage);
    EXPECT_TRUE(h->health_bar->hidden);
    kill(b, *h);
    const double reformed = until(b, 4, [&] { return !h->health->ignore_damage; });
    ASSERT_GE(reformed, 0);
    EXPECT_FALSE(utils::is_dead(h.get())) << "unharmed through the nova";
    EXPECT_FALSE(h->health_bar->hidden);
    EXPECT_GE(reformed - began, 1 + 1e-9) << "it vanished for 1 s first";
    for (const EntityPtr& e : es) EXPECT_LE(e->health->hp.value_or(0), 1000 - 50);
    EXPECT_GE(count_of(b, "mod_dracolich_disease"), 3);
    kill(b, *h);
    b.ticks(2);
    EXPECT_TRUE(utils::is_dead(h.get())) << "harmed again";
  }
}

}  // namespace
