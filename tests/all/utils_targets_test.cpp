// Target searches, visibility flags and the order of attacks.
#include "all/utils_targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <tuple>

#include "lib/zcore/random.h"
#include "tests/all/battle_test_support.h"

namespace {

using namespace battle_test;

// Override text that marks an entity as a flyer. The data text takes the flag as a decimal number,
// so it is built from the constant and follows any change of F_FLYING.
const std::string kFlying = "{vis = {flags = " + std::to_string(F_FLYING) + "}}";

// One road along y = 100: node ni lies at x = 10 (ni - 1); 100 nodes, the goal at node 100.
class TargetsTest : public BattleTest {
 protected:
  // The second road runs 300 above the first. An enemy on it is far beyond the 30 that the path
  // search allows between a point beside road 1 and its nearest node, so it can show that roads
  // are kept apart.
  void SetUp() override {
    BattleTest::SetUp();
    load_paths({straight_path(0, 100, 100), straight_path(0, 400, 100)});
    register_template(
        "enemy_test",
        "{pos = v(0, 100), enemy = {}, nav_path = {}, vis = {}, health = {}, motion = {}}");
    register_template("soldier_test", "{pos = v(0, 100), soldier = {}, vis = {}, health = {}}");
    register_template("tower_test", "{pos = v(0, 0), tower = {}}");
  }
  // An enemy on path pi at node ni.
  EntityPtr enemy(int ni, const std::string& more = "{}", int pi = 1) {
    // The position is derived from the path node so that road and place agree: ni = 21 gives x =
    // 10 * 20 = 200. Range checks go by pos while progress goes by nav_path, so a test that
    // changes one by hand must keep the other in step.
    EntityPtr e = make("enemy_test", more);
    e->nav_path->pi = pi;
    e->nav_path->ni = ni;
    const Point p = path_db.node_pos(pi, 1, ni);
    e->pos->x = p.x;
    e->pos->y = p.y;
    // The searches are handed this table, so an entity that was made but not entered here is no
    // candidate.
    table[e->id] = e;
    return e;
  }
  EntityPtr soldier(Point at, const std::string& more = "{}") {
    EntityPtr e = make("soldier_test", more);
    *e->pos = at;
    table[e->id] = e;
    return e;
  }
  // An absent list and an empty one both come out as an empty vector. A test that has to tell them
  // apart must look at the optional itself.
  static std::vector<int> ids(const std::optional<utils::EntityList>& l) {
    std::vector<int> out;
    if (l) {
      for (const EntityPtr& e : *l) out.push_back(e->id);
    }
    return out;
  }
  utils::EntityTable table;
};

TEST(VisibilityFlags, TheRuleAndTheFlagHelpers) {
  // The rule is symmetric: a candidate passes when its flags share no bit with the query's bans
  // and its bans share no bit with the query's flags. That is why a candidate banning F_ALL still
  // passes a query with flags 0: there is no bit left for its bans to meet.
  struct Case {
    uint32_t cand_flags, cand_bans, flags, bans;
    bool pass;
  };
  const Case cases[] = {
      {0, F_RANGED, F_RANGED, 0, false},         // immune to ranged attacks
      {F_FLYING, 0, F_RANGED, F_FLYING, false},  // the attack cannot reach flyers
      {F_FLYING, 0, F_RANGED, F_BOSS, true},
      {0, F_BLOCK, F_BLOCK, 0, false},  // cannot be blocked
      {0, F_ALL, F_MOD, 0, false},      // untargetable
      {0, F_ALL, 0, 0, true},           // ... except by a query with no flags
      {F_BOSS | F_HERO, F_STUN, F_RANGED, F_FLYING, true},
  };
  for (const Case& c : cases) {
    Vis v;
    v.flags = c.cand_flags;
    v.bans = c.cand_bans;
    EXPECT_EQ(utils::flags_pass(v, c.flags, c.bans), c.pass);
    // The overload taking an Attack reads the same two masks from vis_flags and vis_bans, so both
    // forms must give the same answer for a case.
    Attack a;
    a.vis_flags = c.flags;
    a.vis_bans = c.bans;
    EXPECT_EQ(utils::flags_pass(v, a), c.pass);
  }
  EXPECT_EQ(utils::flag_set(F_BLOCK, F_RANGED), F_BLOCK | F_RANGED);
  EXPECT_EQ(utils::flag_clear(F_BLOCK | F_RANGED, F_BLOCK), F_RANGED);
  EXPECT_TRUE(utils::flag_has(F_BLOCK | F_RANGED, F_RANGED));
  EXPECT_FALSE(utils::flag_has(F_BLOCK, F_RANGED));
}

TEST_F(TargetsTest, RangesFlagsRemovalAndPathValidityDecideTheCandidates) {
  const Point tower{200, 100};
  // The distances from the tower at x 200 are 0 for plain, 20 for ranged_immune, 40 for flyer, 20
  // for leaving, 30 for dead and 40 for hidden. All of these lie within 150, so whatever is
  // missing from a result was dropped for another reason than range.
  EntityPtr plain = enemy(21);  // at x 200, on the tower
  EntityPtr ranged_immune = enemy(23, "{vis = {bans = " + std::to_string(F_RANGED) + "}}");
  EntityPtr flyer = enemy(25, kFlying);
  EntityPtr leaving = enemy(19);
  leaving->pending_removal = true;  // queued for removal in this tick: still in the table
  EntityPtr dead = enemy(18, "{health = {dead = true}}");
  EntityPtr far = enemy(60);  // x 590
  EntityPtr hidden = enemy(17);
  path_db.set_visible_start_node(1, 18);  // node 17 lies before the visible stretch

  // F_RANGED as a query flag drops the enemy that bans it, and F_FLYING as a ban drops the flyer.
  // The query below has neither and gets both back, while the enemies that are dead, leaving, too
  // far or before the visible stretch stay out.
  const auto found = utils::find_enemies_in_range(table, tower, 0, 150, F_RANGED, F_FLYING);
  EXPECT_EQ(ids(found), (std::vector<int>{plain->id}));
  EXPECT_EQ(ids(utils::find_enemies_in_range(table, tower, 0, 150, 0, 0)),
            (std::vector<int>{plain->id, ranged_immune->id, flyer->id}));
  // Not a path search: the enemy outside the visible stretch is a target all the same.
  EXPECT_EQ(utils::find_first_target(table, {160, 100}, 0, 20), hidden);
  // Same spot and range as the search above, yet nothing is found: unlike find_first_target, this
  // search leaves out enemies on nodes before the visible start.
  EXPECT_FALSE(utils::find_enemies_in_range(table, {160, 100}, 0, 20, 0, 0));
  // Nothing found is none, not an empty list.
  EXPECT_FALSE(utils::find_enemies_in_range(table, {800, 700}, 0, 50, 0, 0).has_value());
  (void)dead;
  (void)far;
}

TEST_F(TargetsTest, TheRangeIsAnEllipseWithAHoleForTheMinimum) {
  // The vertical radius is 0.7 of the range: for 150 it is 105. The soldier at y 206 is therefore
  // outside and the one at y 204 inside, though both are well within 150 in plain distance.
  const Point tower{200, 100};
  EntityPtr near = enemy(21);                             // 0 away
  EntityPtr mid = enemy(29);                              // 80 away
  EntityPtr over = soldier({200, 100 + 0.7 * 150 + 1});   // just outside vertically
  EntityPtr under = soldier({200, 100 + 0.7 * 150 - 1});  // just inside
  EXPECT_EQ(ids(utils::find_enemies_in_range(table, tower, 50, 150, 0, 0)),
            (std::vector<int>{mid->id}));
  EXPECT_EQ(ids(utils::find_soldiers_in_range(table, tower, 0, 150, 0, 0)),
            (std::vector<int>{under->id}));
  // The search for targets covers both kinds: the two enemies and the soldier inside the ellipse,
  // listed here in the order they were created.
  EXPECT_EQ(ids(utils::find_targets_in_range(table, tower, 0, 150, 0, 0)),
            (std::vector<int>{near->id, mid->id, under->id}));
  (void)over;
}

TEST_F(TargetsTest, NearestAndRandomSearches) {
  const Point origin{300, 100};
  EntityPtr a = enemy(11);  // 200 away
  EntityPtr b = enemy(27);  // 40 away
  EntityPtr c = enemy(36);  // 50 away
  // The result holds the nearest enemy and also the whole list from near to far: 40, 50, then 200
  // away. The creation order a, b, c differs from it, so a search that forgot to sort would fail.
  std::optional<utils::NearestFound> n = utils::find_nearest_enemy(table, origin, 0, 300, 0, 0);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->nearest, b);
  EXPECT_EQ(ids(n->sorted), (std::vector<int>{b->id, c->id, a->id}));
  EntityPtr s1 = soldier({300, 150});
  EntityPtr s2 = soldier({300, 120});
  EXPECT_EQ(utils::find_nearest_soldier(table, origin, 0, 300, 0, 0), s2);
  // A filter sees the candidate and the origin.
  auto not_s2 = [&](Entity* e, Point o) { return e->id != s2->id && o == origin; };
  // With s2 at 20 rejected by the filter, s1 at 50 is next. The filter also compares the origin,
  // so a search passing another point would find nobody.
  EXPECT_EQ(utils::find_nearest_soldier(table, origin, 0, 300, 0, 0, not_s2), s1);

  std::set<int> drawn;
  // The result is dereferenced at once, which holds because three enemies are in range. If the
  // draw is even, one given enemy is missed in 100 draws with a chance of (2/3)^100, about 2 in
  // 10^18.
  for (int i = 0; i < 100; ++i) drawn.insert(utils::find_random_enemy(table, origin, 0, 300)->id);
  EXPECT_EQ(drawn, (std::set<int>{a->id, b->id, c->id}));
  drawn.clear();
  for (int i = 0; i < 100; ++i) drawn.insert(utils::find_random_target(table, origin, 0, 300)->id);
  // Three enemies and two soldiers: the draw over targets must reach both kinds.
  EXPECT_EQ(drawn.size(), 5u);
  EXPECT_FALSE(utils::find_random_enemy(table, {5000, 5000}, 0, 10));
}

TEST_F(TargetsTest, TheForemostEnemyIsTheOneNearestToItsGoal) {
  const Point tower{500, 100};
  // The enemy nearer to the tower is the one further from the goal, so a search that ranked by
  // distance from the tower would pick the wrong one.
  EntityPtr behind = enemy(51);  // 0 away, 49 nodes to go
  EntityPtr ahead = enemy(61);   // 100 away, 39 nodes to go
  std::optional<utils::ForemostFound> f =
      utils::find_foremost_enemy(table, tower, 0, 200, std::nullopt);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->foremost, ahead);
  // Without a prediction time the predicted point is where the enemy stands now: node 61 is x 600.
  EXPECT_EQ(f->predicted, (Point{600, 100}));
  std::optional<utils::ForemostFound> all =
      utils::find_foremost_enemies(table, tower, 0, 200, std::nullopt);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->foremost, ahead);
  EXPECT_EQ(ids(all->sorted), (std::vector<int>{ahead->id, behind->id}));
  EXPECT_EQ(path_db.nodes_to_goal(1, 61).first, 39);

  // An enemy without health counts as alive; a dead one does not.
  ahead->health.reset();
  EXPECT_EQ(utils::find_foremost_enemy(table, tower, 0, 200, std::nullopt)->foremost, ahead);
  // Killing the rear enemy leaves one in the list, the one whose health component was removed
  // above.
  behind->health->dead = true;
  EXPECT_EQ(utils::find_foremost_enemies(table, tower, 0, 200, std::nullopt)->sorted.size(), 1u);
}

TEST_F(TargetsTest, TheMinimumRangeAndItsOverrideForFlyers) {
  const Point tower{200, 100};
  EntityPtr walker = enemy(24);          // 30 away
  EntityPtr flyer = enemy(24, kFlying);  // 30 away, flying
  // Banning flyers leaves the walker alone, and at 30 it is inside the minimum of 50.
  EXPECT_FALSE(utils::find_foremost_enemy(table, tower, 50, 150, std::nullopt, 0, F_FLYING));
  // The last argument names flags that lift the minimum range. The flyer at 30 is accepted in
  // spite of the minimum of 50, while the walker at the same spot is still too near.
  std::optional<utils::ForemostFound> f =
      utils::find_foremost_enemy(table, tower, 50, 150, std::nullopt, 0, 0, {}, F_FLYING);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->foremost, flyer);
  EXPECT_EQ(
      utils::find_foremost_enemies(table, tower, 50, 150, std::nullopt, 0, 0, {}, F_FLYING)->sorted,
      (utils::EntityList{flyer}));
  (void)walker;
}

TEST_F(TargetsTest, PredictionJudgesEnemiesWhereTheyWillBe) {
  // 60 pixels a second over one second: ceil(60 / 6) = 10 nodes ahead, whatever the real
  // spacing of the nodes (10 here).
  EntityPtr e = enemy(20, "{motion = {speed = v(60, 0)}}");  // x 190
  EXPECT_TRUE(utils::find_foremost_enemy(table, {150, 100}, 0, 100, std::nullopt));
  // The predicted place is node 30 at x 290, which is 140 from x 150 and so out of reach, though
  // the enemy is 40 away at the moment. From x 250 in the next search it is 40 away and counts.
  EXPECT_FALSE(utils::find_foremost_enemy(table, {150, 100}, 0, 100, 1.0));
  std::optional<utils::ForemostFound> f =
      utils::find_foremost_enemy(table, {250, 100}, 0, 100, 1.0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->predicted, path_db.node_pos(1, 1, 30));
  EXPECT_EQ(f->predicted, (Point{290, 100}));
  // Walking to a forced waypoint: a straight line, on its current node.
  e->motion->forced_waypoint = Point{190, 300};
  // One second at 60 upward takes it from y 100 to y 160, short of the waypoint at y 300. The
  // route is ignored here, so the node arithmetic used above plays no part.
  e->motion->speed = Point{0, 60};
  f = utils::find_foremost_enemy(table, {190, 160}, 0, 100, 1.0);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->predicted, (Point{190, 160}));
  // A predicted node on an invalid stretch is no candidate.
  e->motion->forced_waypoint.reset();
  // Back on the road at the old speed the prediction is node 30 again, now within the invalid
  // stretch from 25 to 35. The enemy's present node, 20, is valid, which shows that the predicted
  // node decides.
  e->motion->speed = Point{60, 0};
  path_db.add_invalid_range(1, 25, 35);
  EXPECT_FALSE(utils::find_foremost_enemy(table, {250, 100}, 0, 100, 1.0));
}

TEST_F(TargetsTest, EnemiesAlongThePathsUpstreamOrDownstream) {
  EntityPtr at40 = enemy(40);
  EntityPtr at60 = enemy(60);
  EntityPtr at45 = enemy(45);
  EntityPtr other_road = enemy(50, "{}", 2);
  const Point near50 = Point{490, 110};  // node 50 of road 1, 10 from it
  // The bounds min and max are distances in nodes from node 50: enemy 45 is 5 away, 40 and 60 are
  // 10 away. Upstream means lower node numbers, and an absent value means both ways. Results come
  // with the enemy furthest along the road first, hence 60, 45, 40.
  struct Case {
    std::optional<bool> upstream;
    int min, max;
    std::vector<int> want;
  };
  const Case cases[] = {
      {true, 0, 10, {at45->id, at40->id}},
      {false, 0, 10, {at60->id}},
      {std::nullopt, 0, 10, {at60->id, at45->id, at40->id}},
      {std::nullopt, 6, 10, {at60->id, at40->id}},
      {true, 0, 4, {}},
  };
  for (const Case& c : cases) {
    auto found = utils::find_enemies_in_paths(table, near50, c.min, c.max, 30, 0, 0, c.upstream);
    std::vector<int> got;
    if (found) {
      // The node in a result is the one nearest to the query point, not the enemy's own, so it is
      // 50 with distance 10 whichever enemy it comes with.
      for (const utils::EnemyOnPath& p : *found) {
        got.push_back(p.enemy->id);
        EXPECT_EQ(p.node.pi, 1);
        EXPECT_EQ(p.node.ni, 50);
        EXPECT_EQ(p.node.dist, 10);
      }
    } else {
      EXPECT_TRUE(c.want.empty());
    }
    EXPECT_EQ(got, c.want);
  }
  // Too far from the road, or its nearest node not valid: nothing.
  EXPECT_TRUE(utils::find_enemies_in_paths(table, {490, 130}, 0, 10));  // 30: not more than it
  // No distance limit is given in this call, so the default applies: 30 is accepted and 31 is not.
  EXPECT_FALSE(utils::find_enemies_in_paths(table, {490, 131}, 0, 10));
  path_db.add_invalid_range(1, 48, 52);
  EXPECT_FALSE(utils::find_enemies_in_paths(table, near50, 0, 10));
  (void)other_road;
}

TEST_F(TargetsTest, TowersPathsAndClicks) {
  EntityPtr t1 = make("tower_test", "{pos = v(100, 100)}");
  EntityPtr t2 = make("tower_test", "{pos = v(120, 100), tower = {blocked = true}}");
  EntityPtr t4 = make("tower_test", "{pos = v(300, 100)}");
  t4->template_name = "tower_mage";
  EntityPtr t5 = make("tower_test", "{pos = v(110, 105)}");
  for (const EntityPtr& t : {t1, t2, t4, t5}) table[t->id] = t;
  // From {100, 100} tower t1 is at distance 0 and falls under the minimum of 5, and t2 is left out
  // because it is blocked. That leaves t4 at 200 and t5 at about 11, and t4 drops out as well
  // where its template name is excluded.
  Attack a;
  a.max_range = 250;
  a.min_range = 5;
  const std::vector<std::string> excluded = {"tower_mage"};
  EXPECT_EQ(ids(utils::find_towers_in_range(table, {100, 100}, a, {}, &excluded)),
            (std::vector<int>{t5->id}));
  EXPECT_EQ(ids(utils::find_towers_in_range(table, {100, 100}, a)),
            (std::vector<int>{t4->id, t5->id}));
  auto only_far = [](Entity* t, Point, const Attack& at) { return t->pos->x > *at.max_range; };
  EXPECT_EQ(ids(utils::find_towers_in_range(table, {100, 100}, a, only_far)),
            (std::vector<int>{t4->id}));

  // Path 2 holds a walker and a flyer, yet it is listed once, and banning flyers does not remove
  // it because the walker remains.
  enemy(10);
  enemy(20, "{}", 2);
  enemy(30, kFlying, 2);
  EXPECT_EQ(utils::find_paths_with_enemies(table), (std::vector<int>{1, 2}));
  EXPECT_EQ(utils::find_paths_with_enemies(table, 0, F_FLYING), (std::vector<int>{1, 2}));
  EXPECT_FALSE(
      utils::find_paths_with_enemies(table, 0, 0, [](Entity* e) { return e->nav_path->ni > 50; }));

  // Clicks: strictly inside the rectangle; the highest ui.z, then the lower y.
  register_template("clickable", "{pos = v(0, 0), ui = {click_rect = r(-10, -10, 20, 20)}}");
  utils::EntityTable clicks;
  // The rectangle reaches 10 to each side of the position. At (100, 100) low, high and front all
  // match, and high wins by z. Without it front beats low by y 95 against 100. The entity with z 9
  // would beat them all but cannot be clicked.
  EntityPtr low = make("clickable", "{pos = v(100, 100)}");
  EntityPtr high = make("clickable", "{pos = v(100, 105), ui = {z = 2}}");
  EntityPtr front = make("clickable", "{pos = v(100, 95)}");
  EntityPtr off = make("clickable", "{pos = v(100, 100), ui = {can_click = false, z = 9}}");
  for (const EntityPtr& e : {low, high, front, off}) clicks[e->id] = e;
  EXPECT_EQ(utils::find_entity_at_pos(clicks, 100, 100), high);
  EXPECT_EQ(utils::find_entity_at_pos(clicks, 100, 100, [&](Entity* e) { return e != high.get(); }),
            front);
  EXPECT_EQ(utils::find_entity_at_pos(clicks, 100, 86), front);
  EXPECT_FALSE(utils::find_entity_at_pos(clicks, 110, 100 + 10 + 5));  // on the border of all
  EXPECT_FALSE(utils::find_entity_at_pos(clicks, 90, 100));            // on the left border
}

// ---- attack order ---------------------------------------------------------------------------

Attack attack(std::optional<double> chance, std::optional<double> cooldown) {
  Attack a;
  a.chance = chance;
  // An absent cooldown leaves the field unset, which the ordering tells apart from a number.
  if (cooldown) a.cooldown = *cooldown;
  return a;
}

TEST(AttackOrder, RareAttacksFirstThenTheSlowerOnes) {
  // The sort keys are chance ascending, then cooldown descending, then index, and the result holds
  // indexes from 1. In the first case attack 2 leads with chance 0.2, then 3 with cooldown 5 goes
  // before 1 with cooldown 2.
  struct Case {
    const char* what;
    std::vector<Attack> attacks;
    std::vector<int> want;
  };
  const Case cases[] = {
      {"chances and cooldowns", {attack(1, 2), attack(0.2, 10), attack(1, 5)}, {2, 3, 1}},
      {"absent chance is 1", {attack(std::nullopt, 1), attack(0.5, 1)}, {2, 1}},
      {"equal cooldowns keep the index", {attack(1, 3), attack(1, 3), attack(1, 3)}, {1, 2, 3}},
      {"no cooldowns keep the index", {attack(1, {}), attack(1, {})}, {1, 2}},
      // A missing cooldown counts as the longest. Compared pairwise by "both have one", these
      // three went round in a circle (1 before 2 by index, 2 before 3 by index, 3 before 1 by
      // cooldown).
      {"a missing cooldown among others", {attack(1, 2), attack(1, {}), attack(1, 5)}, {2, 3, 1}},
      {"missing and rare", {attack(1, {}), attack(0.1, 4), attack(1, 9)}, {2, 1, 3}},
      {"empty", {}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(utils::attack_order(c.attacks), c.want) << c.what;
}

TEST(AttackOrder, AnyMixOfCooldownsGivesOneConsistentOrder) {
  // The fixed seed makes a failing round repeatable. Chances and cooldowns come from a few values,
  // so ties are frequent and the later keys get used.
  zcore::random_seed(99);
  for (int round = 0; round < 300; ++round) {
    std::vector<Attack> list;
    const int n = zcore::random(1, 12);
    for (int i = 0; i < n; ++i) {
      std::optional<double> chance;
      if (zcore::random() < 0.5) chance = zcore::random(1, 3) / 4.0;
      std::optional<double> cd;
      if (zcore::random() < 0.6) cd = zcore::random(1, 4);
      list.push_back(attack(chance, cd));
    }
    const std::vector<int> order = utils::attack_order(list);
    ASSERT_EQ(order.size(), list.size());
    // The expected order written as one key. A missing cooldown becomes infinity and, negated,
    // sorts before the others. The index makes keys unique, so the strict comparison below also
    // proves that no index occurs twice.
    auto key = [&](int idx) {
      const Attack& a = list[static_cast<size_t>(idx - 1)];
      const double cd =
          a.cooldown.is_set() ? a.cooldown.value() : std::numeric_limits<double>::infinity();
      return std::make_tuple(a.chance.value_or(1), -cd, idx);
    };
    for (size_t i = 1; i < order.size(); ++i) {
      EXPECT_LT(key(order[i - 1]), key(order[i])) << "round " << round;
    }
  }
}

}  // namespace
