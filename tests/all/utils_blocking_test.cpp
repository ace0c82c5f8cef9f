// Melee blocking and formation slots.
#include "all/utils_blocking.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "all/utils_log.h"
#include "tests/all/battle_test_support.h"

namespace {

using namespace battle_test;

// Holds a battle created with an empty list of names, so the tests call the blocking functions
// directly on its store and nothing else moves the entities between calls.
class BlockingTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The enemy stands at (100, 100), and the expected slot positions below are offsets from
    // there. The soldier's own (0, 0) has no influence on them.
    register_template("enemy_test",
                      "{pos = v(100, 100), enemy = {}, heading = {}, health = {}, vis = {}}");
    register_template("soldier_test", "{pos = v(0, 0), soldier = {}, health = {}}");
    b = std::make_unique<Battle>(std::vector<std::string>{});
  }
  void TearDown() override {
    // The battle goes before the base class cleans up, the reverse of the order in SetUp.
    b.reset();
    BattleTest::TearDown();
  }
  EntityPtr add(const std::string& tpl, const std::string& text = "{}") {
    EntityPtr e = make(tpl, text);
    // Puts the entity straight into the store under its id, so it can be found at once without an
    // insertion or a tick.
    b->store->entities[e->id] = e;
    return e;
  }
  Store* store() { return b->store.get(); }
  std::unique_ptr<Battle> b;
};

TEST_F(BlockingTest, MeleeSlotsStandInFrontAndAroundTheEnemy) {
  EntityPtr enemy = add("enemy_test");
  EntityPtr s = add("soldier_test");
  struct Case {
    double heading;
    int rank;
    bool back;
    Point offset;  // from the enemy
    bool right;
  };
  const double pi = std::numbers::pi;
  // Ranks 2 and 3 stand 3 units closer and 6 to either side in y, and ranks 4 and 5 repeat 1 and
  // 2. Only the side the heading points to matters: -3 pi counts as left like pi, and -pi / 3
  // still counts as right. Asking for the back mirrors x and leaves y alone, so rank 3 behind an
  // enemy that faces left is at (35, 6).
  const Case cases[] = {
      {0, 1, false, {38, 0}, true},
      {0, 2, false, {35, -6}, true},
      {0, 3, false, {35, 6}, true},
      {0, 4, false, {38, 0}, true},
      {0, 5, false, {35, -6}, true},
      {pi, 1, false, {-38, 0}, false},
      {pi, 2, false, {-35, -6}, false},
      {0, 1, true, {-38, 0}, false},
      {pi, 3, true, {35, 6}, true},
      {-3 * pi, 1, false, {-38, 0}, false},
      {2 * pi + 0.1, 1, false, {38, 0}, true},
      {-pi / 3, 1, false, {38, 0}, true},
  };
  for (const Case& c : cases) {
    enemy->heading->angle = c.heading;
    std::optional<utils::SlotPosition> p = utils::melee_slot_position(*s, *enemy, c.rank, c.back);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->pos, (Point{100 + c.offset.x, 100 + c.offset.y})) << c.heading << " " << c.rank;
    EXPECT_EQ(p->right, c.right) << c.heading << " " << c.rank;
  }
  // The soldier's own offset and the enemy's slot; without a rank its place in the list.
  s->soldier->melee_slot_offset = Point{4, 2};
  // The enemy's slot replaces the usual distance and the soldier's offset is added: 20 + 4 = 24
  // and 5 + 2 = 7. Facing left turns only x over, which gives (76, 107).
  enemy->enemy->melee_slot = Point{20, 5};
  enemy->heading->angle = pi;
  // Without a rank the position comes from the blockers list, so there is none until the soldier
  // blocks this enemy.
  EXPECT_FALSE(utils::melee_slot_position(*s, *enemy));
  utils::block_enemy(store(), *s, *enemy);
  EXPECT_EQ(utils::melee_slot_position(*s, *enemy)->pos, (Point{100 - 24, 100 + 7}));
}

TEST_F(BlockingTest, BlockingReleasingAndTheMainBlocker) {
  EntityPtr x = add("enemy_test");
  EntityPtr y = add("enemy_test");
  EntityPtr a = add("soldier_test"), bb = add("soldier_test"), c = add("soldier_test");
  auto list = [](const EntityPtr& e) { return e->enemy->blockers; };
  struct Case {
    const char* what;
    const EntityPtr* released;
    std::vector<const EntityPtr*> left;
  };
  // The rows start from a, bb, c. Taking out a leaves bb, c, and the last of them moves to the
  // front: c, bb. Taking out c leaves a, bb and becomes bb, a, so the main blocker changes even
  // when it wasn't the one released.
  const Case cases[] = {
      {"the first: the last to join comes to the front", &a, {&c, &bb}},
      {"the second", &bb, {&c, &a}},
      // The rule moves the last remaining id forward in every case.
      {"the last", &c, {&bb, &a}},
  };
  for (const Case& k : cases) {
    // Empties the list left by the previous row. The order of the calls that follow sets the
    // ranks, so the assertion checks it before the release.
    utils::unblock_all(store(), *x);
    for (const EntityPtr* s : {&a, &bb, &c}) utils::block_enemy(store(), **s, *x);
    ASSERT_EQ(list(x), (std::vector<int>{a->id, bb->id, c->id}));
    utils::unblock_target(store(), **k.released);
    std::vector<int> want;
    for (const EntityPtr* s : k.left) want.push_back((*s)->id);
    EXPECT_EQ(list(x), want) << k.what;
    EXPECT_FALSE((*k.released)->soldier->target_id) << k.what;
  }
  // One of two leaves the other alone.
  utils::unblock_all(store(), *x);
  utils::block_enemy(store(), *a, *x);
  utils::block_enemy(store(), *bb, *x);
  utils::unblock_target(store(), *a);
  EXPECT_EQ(list(x), std::vector<int>{bb->id});

  // Blocking another enemy moves the soldier; blocking the same one again changes nothing.
  utils::block_enemy(store(), *bb, *y);
  // A soldier has one target at a time, so blocking y also has to take its id out of the list of
  // x.
  EXPECT_TRUE(list(x).empty());
  EXPECT_EQ(list(y), std::vector<int>{bb->id});
  utils::block_enemy(store(), *bb, *y);
  EXPECT_EQ(list(y), std::vector<int>{bb->id});
  EXPECT_EQ(bb->soldier->target_id, y->id);
  EXPECT_EQ(utils::get_blocked(store(), *bb), y);
  EXPECT_EQ(utils::get_blocker(store(), *y), bb);
  // Ranks count from 1 and follow the place in the list. A soldier that blocks nobody has no rank,
  // rather than 0.
  EXPECT_EQ(utils::blocker_rank(store(), *bb), 1);
  utils::block_enemy(store(), *c, *y);
  EXPECT_EQ(utils::blocker_rank(store(), *c), 2);
  EXPECT_FALSE(utils::blocker_rank(store(), *a));

  // Releasing every blocker clears their targets.
  utils::unblock_all(store(), *y);
  EXPECT_TRUE(list(y).empty());
  EXPECT_FALSE(bb->soldier->target_id);
  EXPECT_FALSE(c->soldier->target_id);
}

TEST_F(BlockingTest, ReplacementAndCleanUp) {
  EntityPtr x = add("enemy_test");
  EntityPtr a = add("soldier_test"), bb = add("soldier_test"), fresh = add("soldier_test");
  utils::block_enemy(store(), *a, *x);
  utils::block_enemy(store(), *bb, *x);
  // An upgrade swaps the first soldier for a new one in the same place.
  utils::replace_blocker(store(), *a, *fresh);
  // The new soldier takes the old one's place at the front instead of joining at the end, so bb
  // keeps rank 2 and the main blocker's spot stays filled.
  EXPECT_EQ(x->enemy->blockers, (std::vector<int>{fresh->id, bb->id}));
  EXPECT_EQ(fresh->soldier->target_id, x->id);
  EXPECT_FALSE(a->soldier->target_id);
  utils::replace_blocker(store(), *a, *fresh);  // a blocks nothing now: no change
  EXPECT_EQ(x->enemy->blockers, (std::vector<int>{fresh->id, bb->id}));

  // The main blocker left without a release: none until the list is cleaned.
  store()->entities.erase(fresh->id);
  // The list still begins with the id of the erased soldier. get_blocker looks only at that first
  // id, so it finds nobody although bb is still blocking.
  EXPECT_FALSE(utils::get_blocker(store(), *x));
  LogCapture log(utils::utils_log());
  utils::cleanup_blockers(store(), *x);
  EXPECT_EQ(x->enemy->blockers, std::vector<int>{bb->id});
  // With the dead id gone bb moves up to first place and becomes the main blocker.
  EXPECT_EQ(utils::get_blocker(store(), *x), bb);
  EXPECT_TRUE(log.has("cleanup_blockers for (" + std::to_string(x->id) +
                      ") enemy_test removing id " + std::to_string(fresh->id)));
}

TEST_F(BlockingTest, ABlockIsValidWhileTheTargetCanBeBlocked) {
  EntityPtr x = add("enemy_test");
  EntityPtr s = add("soldier_test");
  EXPECT_FALSE(utils::is_blocked_valid(store(), *s));
  utils::block_enemy(store(), *s, *x);
  EXPECT_TRUE(utils::is_blocked_valid(store(), *s));
  x->vis->bans |= F_BLOCK;  // it took off
  EXPECT_FALSE(utils::is_blocked_valid(store(), *s));
  x->vis->bans = 0;
  x->health->dead = true;
  EXPECT_FALSE(utils::is_blocked_valid(store(), *s));
  x->health->dead = false;
  x->vis.reset();
  // An enemy without vis has no bans to look at, and that counts as allowed. The block stays in
  // the soldier throughout; only the state of the target decides each answer.
  EXPECT_TRUE(utils::is_blocked_valid(store(), *s));
  store()->entities.erase(x->id);
  EXPECT_FALSE(utils::is_blocked_valid(store(), *s));
}

TEST(Formation, SoldiersStandRoundTheRallyPoint) {
  Barrack b;
  b.rally_pos = Point{200, 100};
  const double pi = std::numbers::pi;
  // The expected places lie on an ellipse: 25 units across from the rally point, and 0.7 of that
  // up and down.
  auto at = [&](double degrees) {
    return Point{200 + 25 * std::cos(degrees * pi / 180),
                 100 + 25 * 0.7 * std::sin(degrees * pi / 180)};
  };
  struct Case {
    int index, count;
    double offset;
    Point want;
  };
  // Places start at -90 degrees and are 360 / count apart, so three soldiers stand at -90, 30 and
  // 150. The offset is in radians and is added to that: pi / 2 moves the first of two from -90 to
  // 0. A single soldier stands on the rally point itself.
  const Case cases[] = {
      {1, 1, 0, {200, 100}}, {1, 3, 0, at(-90)}, {2, 3, 0, at(30)},
      {3, 3, 0, at(150)},    {1, 4, 0, at(-90)}, {2, 4, 0, at(0)},
      {3, 4, 0, at(90)},     {4, 4, 0, at(180)}, {1, 2, pi / 2, at(0)},
  };
  for (const Case& c : cases) {
    utils::FormationPosition p = utils::rally_formation_position(c.index, b, c.count, c.offset);
    EXPECT_NEAR(p.pos.x, c.want.x, 1e-9) << c.index << "/" << c.count;
    EXPECT_NEAR(p.pos.y, c.want.y, 1e-9) << c.index << "/" << c.count;
    EXPECT_EQ(p.center, *b.rally_pos);
  }
  // The one at 90 degrees stands 17.5 above the rally point.
  EXPECT_NEAR(utils::rally_formation_position(3, b, 4).pos.y - 100, 17.5, 1e-9);
  // The count defaults to the barrack's soldiers.
  b.soldiers = {nullptr, nullptr};
  // Null soldiers will do because only their number counts. With two of them the second stands at
  // -90 + 180 = 90 degrees.
  EXPECT_NEAR(utils::rally_formation_position(2, b).pos.y, at(90).y, 1e-9);
}

}  // namespace
