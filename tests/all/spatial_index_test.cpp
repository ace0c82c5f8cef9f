// The spatial index of the battle's enemies and soldiers: every search through it answers what
// a walk over the whole table answers, in the same order.
#include "all/spatial_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "all/utils_targets.h"
#include "all/utils_targets_scan.h"
#include "lib/zcore/random.h"
#include "tests/all/battle_test_support.h"

namespace {

using namespace battle_test;

// A field of enemies on two roads (y = 100 and y = 400, node ni at x = 10 (ni - 1)), walking,
// flying, dead, leaving or far from their node, and soldiers among them, in a battle whose
// searches go through its index. Each search is compared with the same search over a copy of
// the table, which the searches walk whole.
class SpatialIndexTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    load_paths({straight_path(0, 100, 120), straight_path(0, 400, 120)});
    register_template(
        "enemy_test",
        "{pos = v(0, 100), enemy = {}, nav_path = {}, vis = {}, health = {}, motion = {}, "
        "unit = {}}");
    register_template("soldier_test",
                      "{pos = v(0, 100), soldier = {}, vis = {}, health = {}, unit = {}}");
    battle = std::make_unique<Battle>(std::vector<std::string>{});
  }
  void TearDown() override {
    battle.reset();
    spatial_index::set_enabled(true);
    BattleTest::TearDown();
  }

  EntityPtr enemy(int pi, int ni, const std::string& more = "{}", Point off = {}) {
    EntityPtr e = make("enemy_test", more);
    e->nav_path->pi = pi;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(pi, 1, ni) + off;
    battle->insert(e);
    return e;
  }
  EntityPtr soldier(Point at, const std::string& more = "{}") {
    EntityPtr e = make("soldier_test", more);
    *e->pos = at;
    battle->insert(e);
    return e;
  }
  // The field: every tenth node of both roads, every kind of candidate the searches tell apart.
  void fill() {
    const std::string flying = "{vis = {flags = " + std::to_string(F_FLYING) + "}}";
    const std::string no_block = "{vis = {bans = " + std::to_string(F_BLOCK) + "}}";
    for (int pi = 1; pi <= 2; ++pi) {
      for (int ni = 3; ni <= 115; ni += 4) {
        switch (ni % 7) {
          case 0:
            enemy(pi, ni, flying);
            break;
          case 1:
            enemy(pi, ni, "{health = {dead = true}}");
            break;
          case 2:
            enemy(pi, ni, "{motion = {speed = v(45, 0)}}");
            break;
          case 3:
            enemy(pi, ni, no_block, {0, 18});
            break;
          case 4:
            enemy(pi, ni, "{motion = {speed = v(0, 30), forced_waypoint = v(0, 900)}}");
            break;
          case 5:
            enemy(pi, ni, "{}", {0, 150});
            break;  // far from its node
          default:
            enemy(pi, ni, "{motion = {speed = v(400, 0)}}");
            break;  // fast
        }
        if (ni % 3 == 0) soldier(path_db.node_pos(pi, 1, ni) + Point{5, -12});
      }
    }
    // On cell corners of the grid (its corner is the lowest place, cells 64 wide).
    soldier({64, 100});
    soldier({128, 164});
    battle->ticks(1);
  }

  static std::vector<int> ids(const std::optional<utils::EntityList>& l) {
    std::vector<int> out;
    if (l) {
      for (const EntityPtr& e : *l) out.push_back(e->id);
    }
    return out;
  }
  static std::vector<int> ids(const std::optional<utils::ForemostFound>& f) {
    std::vector<int> out;
    if (f) {
      out.push_back(f->foremost->id);
      for (const EntityPtr& e : f->sorted) out.push_back(e->id);
    }
    return out;
  }

  // Every search from `origin` with the ranges, through the index and over the copy.
  void expect_same_answers(Point origin, double min_range, double max_range, uint32_t flags,
                           uint32_t bans, const std::string& what) {
    SCOPED_TRACE(what);
    const utils::EntityTable& indexed = battle->store->entities;
    const utils::EntityTable copy(indexed.begin(), indexed.end());
    ASSERT_TRUE(spatial_index::of(indexed));
    ASSERT_FALSE(spatial_index::of(copy));
    auto both = [&](auto&& search) {
      zcore::random_seed(7);
      auto a = search(indexed);
      zcore::random_seed(7);
      auto b = search(copy);
      EXPECT_EQ(a, b);
    };
    both([&](const utils::EntityTable& t) {
      return ids(utils::find_enemies_in_range(t, origin, min_range, max_range, flags, bans));
    });
    both([&](const utils::EntityTable& t) {
      return ids(utils::find_soldiers_in_range(t, origin, min_range, max_range, flags, bans));
    });
    both([&](const utils::EntityTable& t) {
      return ids(utils::find_targets_in_range(t, origin, min_range, max_range, flags, bans));
    });
    both([&](const utils::EntityTable& t) {
      auto n = utils::find_nearest_enemy(t, origin, min_range, max_range, flags, bans);
      return n ? ids(std::optional<utils::EntityList>(n->sorted)) : std::vector<int>{};
    });
    both([&](const utils::EntityTable& t) {
      const EntityPtr s = utils::find_nearest_soldier(t, origin, min_range, max_range, flags, bans);
      return s ? s->id : 0;
    });
    both([&](const utils::EntityTable& t) {
      const EntityPtr s = utils::find_random_enemy(t, origin, min_range, max_range, flags, bans);
      return s ? s->id : 0;
    });
    for (const std::optional<double> prediction :
         {std::optional<double>(), std::optional(0.5), std::optional(1.0), std::optional(3.0)}) {
      SCOPED_TRACE(prediction ? *prediction : -1);
      both([&](const utils::EntityTable& t) {
        return ids(utils::find_foremost_enemies(t, origin, min_range, max_range, prediction, flags,
                                                bans, {}, F_FLYING));
      });
      both([&](const utils::EntityTable& t) {
        auto f =
            utils::find_foremost_enemy(t, origin, min_range, max_range, prediction, flags, bans);
        return f ? std::vector<double>{double(f->foremost->id), f->predicted.x, f->predicted.y}
                 : std::vector<double>{};
      });
    }
    both([&](const utils::EntityTable& t) {
      const EntityPtr e =
          utils::find_nearest_enemy_if(t, origin, min_range, max_range, flags, bans,
                                       [](Entity* c, Point) { return c->id % 2 == 0; });
      return e ? e->id : 0;
    });
  }

  struct Query {
    Point origin;
    double min_range, max_range;
    uint32_t flags, bans;
    const char* what;
  };
  // Ranges small and large, the holes of minimum ranges, edges of the field and beyond it,
  // the flags of blocking (ground only) and of ranged attacks.
  static std::vector<Query> queries() {
    return {
        {{200, 100}, 0, 60, 0, 0, "a melee reach on the first road"},
        {{200, 100}, 0, 60, F_BLOCK, F_FLYING, "blocking: ground and blockable only"},
        {{205, 88}, 0, 30, F_BLOCK, F_FLYING | F_CLIFF, "a soldier's own reach"},
        {{600, 250}, 0, 300, F_RANGED, 0, "a tower between the roads"},
        {{600, 250}, 120, 300, F_RANGED, F_FLYING, "artillery with its hole"},
        {{64, 100}, 0, 64, 0, 0, "centred on a cell corner"},
        {{128, 164}, 0, 0.5, 0, 0, "a reach of half a unit"},
        {{300, 100}, 0, 0, 0, 0, "a reach of none"},
        {{-500, -500}, 0, 100, 0, 0, "far outside the field"},
        {{-500, -500}, 0, 5000, 0, 0, "everything, from outside"},
        {{1190, 400}, 0, 45, 0, 0, "the end of the second road"},
        {{600, 250}, 0, -150, 0, 0, "a negative reach counts as its size"},
    };
  }

  std::unique_ptr<Battle> battle;
};

TEST_F(SpatialIndexTest, EverySearchAnswersAsTheWalkOverTheTable) {
  fill();
  for (const Query& q : queries()) {
    expect_same_answers(q.origin, q.min_range, q.max_range, q.flags, q.bans, q.what);
  }
}

TEST_F(SpatialIndexTest, UnitsThatMoveWithinATickAndBetweenTicks) {
  // Soldiers a few units apart over more than a cell, alone between the roads: moved by most
  // of a tick's margin, some of them cross into the next cell, and a search of a small reach
  // around each one's new place must still find it.
  std::vector<EntityPtr> strays;
  for (int k = 0; k < 20; ++k) strays.push_back(soldier({300.0 + 4 * k, 250}));
  fill();
  // Made at the first search of the tick; then the units move by less than a tick's margin,
  // across the cells' borders, and the same searches still answer as the walk.
  expect_same_answers({200, 100}, 0, 80, 0, 0, "before the moves");
  int k = 0;
  for (const auto& [id, e] : battle->store->entities) {
    const double d = SpatialIndex::TICK_MARGIN * (k++ % 2 ? 0.9 : -0.9);
    e->pos->x += d;
    e->pos->y -= d / 2;
  }
  for (const Query& q : queries()) {
    expect_same_answers(q.origin, q.min_range, q.max_range, q.flags, q.bans, q.what);
  }
  for (const EntityPtr& e : strays) {
    const auto found =
        utils::find_soldiers_in_range(battle->store->entities, utils::pos_of(e), 0, 2, 0, 0);
    EXPECT_TRUE(found && std::find(found->begin(), found->end(), e) != found->end()) << e->id;
  }
  // A tick later any move at all: the index is made again from the new places.
  battle->ticks(1);
  for (const auto& [id, e] : battle->store->entities) {
    e->pos->x = 1200 - e->pos->x;
    e->pos->y += (id % 5) * 97;
    if (e->nav_path) e->nav_path->ni = 121 - e->nav_path->ni;
  }
  for (const Query& q : queries()) {
    expect_same_answers(q.origin, q.min_range, q.max_range, q.flags, q.bans, q.what);
  }
}

TEST_F(SpatialIndexTest, RemovedAndNewUnitsChangeTheAnswersAtOnce) {
  fill();
  expect_same_answers({600, 250}, 0, 300, 0, 0, "the field");
  std::vector<EntityPtr> all;
  for (const auto& [id, e] : battle->store->entities) all.push_back(e);
  // Queued for removal: still in the table, every search leaves it out.
  for (size_t i = 0; i < all.size(); i += 3) simulation.queue_remove_entity(all[i]);
  expect_same_answers({600, 250}, 0, 300, 0, 0, "queued for removal");
  // Gone, and others come in, in the same tick as a search.
  battle->ticks(1);
  EntityPtr late = enemy(1, 60);
  EntityPtr late_soldier = soldier({600, 110});
  battle->ticks(1);
  const auto found = utils::find_targets_in_range(battle->store->entities, {600, 100}, 0, 40, 0, 0);
  ASSERT_TRUE(found);
  EXPECT_NE(std::find(found->begin(), found->end(), late), found->end());
  EXPECT_NE(std::find(found->begin(), found->end(), late_soldier), found->end());
  for (const Query& q : queries()) {
    expect_same_answers(q.origin, q.min_range, q.max_range, q.flags, q.bans, q.what);
  }
}

TEST_F(SpatialIndexTest, TheGridFindsEveryUnitInsideTheAreaInIdOrder) {
  fill();
  const SpatialIndex* index = spatial_index::of(battle->store->entities);
  ASSERT_TRUE(index);
  std::vector<int> found;
  for (const Query& q : queries()) {
    SCOPED_TRACE(q.what);
    const SpatialIndex::Area a = SpatialIndex::ellipse_area(q.origin, q.max_range);
    for (const SpatialIndex::Kind k :
         {SpatialIndex::Kind::Enemies, SpatialIndex::Kind::Soldiers, SpatialIndex::Kind::Units}) {
      index->near(k, a, found);
      EXPECT_TRUE(std::is_sorted(found.begin(), found.end()));
      EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end());
      EXPECT_TRUE(index->covers(
          k, a, found, [](const Entity& e) { return utils::pos_of(&e); }, q.what));
      // And not every unit, once the area is small.
      if (q.max_range < 100 && q.max_range > 0) {
        EXPECT_LT(found.size(), index->all(k).size());
      }
    }
  }
  // Searches set to walk: every unit of the kind is a candidate.
  spatial_index::set_enabled(false);
  index->near(SpatialIndex::Kind::Enemies, SpatialIndex::ellipse_area({0, 0}, 1), found);
  EXPECT_EQ(found.size(), index->all(SpatialIndex::Kind::Enemies).size());
  expect_same_answers({600, 250}, 0, 300, F_RANGED, 0, "walking");
}

}  // namespace
