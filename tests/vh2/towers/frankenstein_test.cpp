// The mad doctor's tower as this game registers it, on the straight road (nodes 10 apart along
// y = 100) at both tick lengths: how far its ray jumps and how hard, when it fires at its own
// creature, a shot called off after its wind-up, and the creature bought from its menu, raised
// again after its death and made stronger by later levels, and its rally point moved while it
// lives and while it is dead.
#include "vh2/towers/scripts_frankenstein.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/script_utils.h"
#include "all/sound_db.h"
#include "all/tower_menus.h"
#include "all/utils_unit.h"
#include "tests/all/battle_test_support.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/towers/tower_test_support.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::first_of;
using tower_test::tower;

const std::vector<std::string> FRANKENSTEIN_SYSTEMS = {"mod_lifecycle", "main_script", "health", "tower_upgrade",
                                          "timed",         "tween",       "render"};

class FrankensteinTest : public tower_test::RoadBattle {
 protected:
  void SetUp() override {
    RoadBattle::SetUp();
    // The tower's own pictures live with the halloween stages.
    battle_setup::load_assets({"go_stages_halloween"}, false);
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
  }
  // The ray's burns inserted so far: the damage factor each carries, by target id.
  struct Hits {
    std::map<int, double> factor;
    std::vector<int> order;
    void see(const Battle& b) {
      for (const EntityPtr& m : all_of(b, "mod_ray_frankenstein")) {
        const int target = m->modifier->target_id.value_or(0);
        if (factor.count(target)) continue;
        factor[target] = m->dps->damage_min / 40;
        order.push_back(target);
      }
    }
  };
  // One ray of lightning level `level` from `source` at `target`, as the tower fires it.
  static void fire(Battle& b, const EntityPtr& source, const EntityPtr& target, int level) {
    EntityPtr ray = entity_db.create_entity("ray_frankenstein");
    *ray->pos = *source->pos;
    ray->bullet->from = *source->pos;
    ray->bullet->to = *target->pos;
    ray->bullet->source_id = source->id;
    ray->bullet->target_id = target->id;
    ray->bullet->level = level;
    b.insert(ray);
  }
  // The tower, far above the road and blocked, so that only the rays a test fires strike.
  static EntityPtr idle_tower(Battle& b) {
    EntityPtr t = tower(b, "tower_frankenstein", {300, -600});
    t->tower->blocked = true;
    return t;
  }
  static const tower_menus::Item& item(const char* power) {
    const tower_menus::Entry* entry = tower_menus::reload().find("frankenstein", 1);
    EXPECT_TRUE(entry);
    for (const tower_menus::Item& it : *entry) {
      if (it.action == tower_menus::Action::upgrade_power && it.arg == power) return it;
    }
    ADD_FAILURE() << power;
    return entry->front();
  }
  static void buy(Battle& b, const EntityPtr& t, const char* power) {
    b.store->player_gold = 10000;
    ASSERT_TRUE(tower_menus::confirm(item(power), t, *b.store)) << power;
  }
  static void kill(Battle& b, const EntityPtr& e) {
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->target_id = e->id;
    d->damage->value = 100000;
    d->damage->damage_type = DAMAGE_TRUE;
    script_utils::queue_damage(b.store.get(), d);
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, FrankensteinTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(FrankensteinTest, TheRayJumpsByItsLevelAtFallingFactorsNeverTwiceToOneUnit) {
  struct Case {
    int level;
    std::vector<double> factors;  // of each hit in order
  };
  for (const Case& c : {Case{0, {1}}, Case{1, {1, 0.75, 0.5}}, Case{2, {1, 0.75, 0.5, 0.5}},
                        Case{3, {1, 0.75, 0.5, 0.5, 0.5}}}) {
    SCOPED_TRACE(c.level);
    Battle b(FRANKENSTEIN_SYSTEMS, tick());
    EntityPtr t = idle_tower(b);
    // Six in a row, 60 apart: each within the 90 of a jump from the one before.
    std::vector<EntityPtr> row;
    for (int i = 0; i < 6; ++i) row.push_back(creep(b, 10 + 6 * i));
    b.ticks(1);
    fire(b, t, row.front(), c.level);
    Hits hits;
    until(b, 2, [&] {
      hits.see(b);
      return false;
    });
    ASSERT_EQ(hits.order.size(), c.factors.size());
    for (size_t i = 0; i < c.factors.size(); ++i) {
      EXPECT_EQ(hits.order[i], row[i]->id) << i;
      EXPECT_DOUBLE_EQ(hits.factor[hits.order[i]], c.factors[i]) << i;
    }
    EXPECT_EQ(std::set<int>(hits.order.begin(), hits.order.end()).size(), hits.order.size());
    EXPECT_EQ(battle_test::count_of(b, "ray_frankenstein"), 0) << "every jump has gone";
  }
  // The factor's step and floor.
  FrankensteinRay r;
  for (auto [from, to] :
       std::vector<std::pair<double, double>>{{1, 0.75}, {0.75, 0.5}, {0.5, 0.5}}) {
    r.bounce_damage_factor = from;
    EXPECT_DOUBLE_EQ(scripts::ray_frankenstein::next_factor(r), to);
  }
}

TEST_P(FrankensteinTest, WithNoEnemyInRangeItFiresAtItsCreatureNearOneAndJumpsOn) {
  for (double hp : {400.0, 495.0}) {
    SCOPED_TRACE(hp);
    Battle b(FRANKENSTEIN_SYSTEMS, tick());
    // Its range (200 across, 140 up and down) ends far above the road.
    EntityPtr t = tower(b, "tower_frankenstein", {100, -300});
    t->powers->at("lightning").level = 1;
    EntityPtr c = entity_db.create_entity("soldier_frankenstein");
    *c->pos = Point{100, 60};
    c->nav_rally->pos = Point{100, 60};
    c->regen->health = 0;
    c->render->sprites[0].name = "idle";
    c->soldier->tower_id = t->id;
    b.insert(c);
    t->barrack->soldiers = {c};
    EntityPtr foe = creep(b, 15);  // (150, 100): 64 from the creature
    b.ticks(1);
    c->health->hp = hp;
    Hits hits;
    const double healed = until(b, 4, [&] {
      hits.see(b);
      return c->health->hp.value() > hp;
    });
    ASSERT_GT(healed, 0);
    EXPECT_EQ(c->health->hp.value(), std::min(hp + 10, 500.0));
    until(b, 0.5, [&] {
      hits.see(b);
      return false;
    });
    ASSERT_EQ(hits.order, std::vector<int>{foe->id});
    EXPECT_DOUBLE_EQ(hits.factor[foe->id], 0.75);
  }
}

TEST_P(FrankensteinTest, AShotWhoseTargetIsGoneAfterItsWindUpIsCalledOff) {
  Battle b(FRANKENSTEIN_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_frankenstein", {300, 20});
  EntityPtr foe = creep(b, 30);
  Attack& a = t->attacks->list.front();
  const double first = until(b, 4, [&] { return a.ts > 0.5 * tick(); });
  ASSERT_GT(first, 0);
  const double started = a.ts;
  // Gone within the 23 frames of the wind-up.
  b.ticks(2);
  script_utils::queue_remove(b.store.get(), foe);
  const double shot = until(b, 1, [&] { return battle_test::count_of(b, "ray_frankenstein") > 0; });
  EXPECT_LT(shot, 0) << "no ray after a called-off shot";
  creep(b, 32);
  // The next shot comes a whole cooldown after the called-off one's start.
  const double next = until(b, 4, [&] { return a.ts > started; });
  ASSERT_GT(next, 0);
  EXPECT_NEAR(a.ts - started, 2.5, 1.5 * tick());
  const double fired =
      until(b, 1, [&] { return battle_test::count_of(b, "ray_frankenstein") > 0; });
  EXPECT_NEAR(fired - a.ts, 23.0 / FPS, 1.5 * tick());
}

TEST_P(FrankensteinTest, TheCreatureStepsOffItsTableRisesAgainWhereItFellAndTakesEachLevel) {
  Battle b(FRANKENSTEIN_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_frankenstein", {300, 20}, {330, 100});
  b.ticks(1);
  buy(b, t, "frankie");
  const double bought = b.store->tick_ts;
  const double out = until(b, 3, [&] { return first_of(b, "soldier_frankenstein") != nullptr; });
  EXPECT_NEAR(out - bought, 2, 1.5 * tick());
  EntityPtr c = first_of(b, "soldier_frankenstein");
  ASSERT_TRUE(c);
  EXPECT_NE(c->render->sprites[0].name.str(), "raise") << "it steps off, it does not rise";
  EXPECT_TRUE(t->render->sprites[9].hidden) << "the table is empty";
  auto stats = [](const EntityPtr& e) {
    const Attack& blow = e->melee->attacks.front();
    return std::vector<double>{e->health->armor.value(), blow.damage_min.value(),
                               blow.damage_max.value(), blow.cooldown.value(),
                               e->melee->attacks[1].disabled ? 0.0 : 1.0};
  };
  EXPECT_EQ(stats(c), (std::vector<double>{0.2, 10, 20, 2, 0}));
  EXPECT_EQ(c->render->sprites[0].prefix->str(), "soldier_frankie_lvl1");

  // Level 2 while it lives: full health and the new stats at once (once it stands at its rally
  // point: on its way there it takes no damage).
  until(b, 4, [] { return false; });
  c->health->hp = 100;
  buy(b, t, "frankie");
  b.ticks(1);
  EXPECT_EQ(c->health->hp.value(), 500);
  EXPECT_EQ(stats(c), (std::vector<double>{0.4, 30, 50, 1, 0}));

  // Level 3 while it is dead: the next one comes back at level 3, where it fell, 12 s on.
  kill(b, c);
  b.ticks(1);
  ASSERT_TRUE(utils::is_dead(c.get()));
  const double died = c->health->death_ts;
  const Point fell = *c->pos;
  buy(b, t, "frankie");
  const double back = until(b, 14, [&] {
    EntityPtr n = first_of(b, "soldier_frankenstein");
    return n && n != c;
  });
  // More than 12 s, then queued: in the store a tick or two later.
  EXPECT_NEAR(back - died, 12, 2.5 * tick());
  EntityPtr again = t->barrack->soldiers.front();
  ASSERT_NE(again, c);
  EXPECT_EQ(*again->pos, fell);
  EXPECT_EQ(again->render->sprites[0].name.str(), "raise");
  EXPECT_EQ(stats(again), (std::vector<double>{0.6, 30, 50, 1, 1}));
  EXPECT_EQ(again->render->sprites[0].prefix->str(), "soldier_frankie_lvl3");
}

TEST_P(FrankensteinTest, ARallyPointMovedWhileTheCreatureIsDeadWaitsForTheNextWithoutItsCry) {
  Battle b(FRANKENSTEIN_SYSTEMS, tick());
  EntityPtr t = tower(b, "tower_frankenstein", {300, 20}, {330, 100});
  b.ticks(1);
  buy(b, t, "frankie");
  until(b, 6, [] { return false; });
  EntityPtr c = t->barrack->soldiers.front();
  auto cries = [] {
    int n = 0;
    for (const auto& r : sound_db.request_queue) n += r.id == "HWFrankensteinTaunt";
    return n;
  };
  // Moved while it lives: it goes, crying out.
  t->barrack->rally_pos = Point{280, 100};
  t->barrack->rally_new = true;
  const int before = cries();
  b.ticks(1);
  EXPECT_EQ(cries(), before + 1);
  EXPECT_EQ(c->nav_rally->pos, (Point{280, 100}));
  until(b, 4, [] { return false; });
  kill(b, c);
  b.ticks(1);
  ASSERT_TRUE(utils::is_dead(c.get()));
  t->barrack->rally_pos = Point{360, 100};
  t->barrack->rally_new = true;
  const int dead_before = cries();
  b.ticks(1);
  EXPECT_EQ(cries(), dead_before) << "no cry from a dead creature";
  until(b, 13, [&] { return t->barrack->soldiers.front() != c; });
  EntityPtr next = t->barrack->soldiers.front();
  ASSERT_NE(next, c);
  EXPECT_EQ(next->nav_rally->pos, (Point{360, 100}));
  EXPECT_TRUE(next->nav_rally->new_);
}

TEST_P(FrankensteinTest, ItsStatsFollowTheLightningLevel) {
  EntityPtr t = tower_test::tpl("tower_frankenstein");
  for (int level : {0, 3}) {
    t->powers->at("lightning").level = level;
    const Stats s = scripts::tower_frankenstein::get_info(t.get());
    EXPECT_EQ(s.damage_min, 40 + 10 * level);
    EXPECT_EQ(s.damage_max, 60 + 10 * level);
    EXPECT_EQ(s.range, 200);
    EXPECT_EQ(s.cooldown, 2.5);
  }
}

}  // namespace
