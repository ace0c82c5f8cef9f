// The underground's black dragon and its gold pile in battle: this game's real templates and
// animation table on a small store at both tick lengths, raids asked for as the stage asks.
#include "vh2/scenery/scripts_black_dragon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/script_utils.h"
#include "tests/vh2/scenery/scenery_test_support.h"

namespace {

using battle_test::Battle;
using battle_test::make;
namespace dragon = scripts::decal_black_dragon;

// The fire switches of a crossing's x list, as the fire point passes each x.
TEST(DragonFireSwitch, EmptyNeverBurnsPairsSwitchOffAndAnOddListBurnsToTheEnd) {
  struct Case {
    std::vector<double> xs;
    std::vector<bool> on_at;  // at x = 0, 150, 250, 350, 450, 1000
  };
  const double at[] = {0, 150, 250, 350, 450, 1000};
  const Case cases[] = {
      {{}, {false, false, false, false, false, false}},
      {{100, 200}, {false, true, false, false, false, false}},
      {{100, 200, 300, 400}, {false, true, false, true, false, false}},
      {{100, 200, 300}, {false, true, false, true, true, true}},
  };
  for (const Case& c : cases) {
    dragon::FireSwitch s;
    for (size_t i = 0; i < std::size(at); ++i) {
      s.pass(c.xs, at[i]);
      EXPECT_EQ(s.on, c.on_at[i]) << c.xs.size() << " xs, at " << at[i];
    }
  }
}

TEST(DragonShadow, ShrinksToNothingAsTheDragonClimbsFiftyPixels) {
  EXPECT_DOUBLE_EQ(dragon::shadow_scale(0), 1);
  EXPECT_DOUBLE_EQ(dragon::shadow_scale(25), 0.5);
  EXPECT_DOUBLE_EQ(dragon::shadow_scale(80), 0);
  EXPECT_DOUBLE_EQ(dragon::shadow_scale(-10), 1);
  EXPECT_DOUBLE_EQ(dragon::shadow_offset_y(0), 49);
  EXPECT_DOUBLE_EQ(dragon::shadow_offset_y(30), 19);
}

class BlackDragonTest : public scenery_test::SceneryTest,
                        public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    scenery_test::load_animations({"Stage12_Dragon_Shadow", "Stage12_DragonGold", "coin_0001"});
    for (const char* s : {"SpecialBlackDragonTaunt", "SpecialBlackDragonFire", "AssassinGold"}) {
      sound_db.sounds[s] = sound::SoundDefinition{};
    }
    battle_test::register_template("test_tower", "{pos = v(0, 0), tower = {}, ui = {}}");
  }
  std::unique_ptr<Battle> fight() {
    auto b =
        std::make_unique<Battle>(std::vector<std::string>{"mod_lifecycle", "main_script", "timed",
                                                          "tween", "health", "render"},
                                 GetParam());
    b->store->visible_coords = VisibleCoords{768, 0, 0, 1024};
    Store* s = b->store.get();
    achievements.running_store = [s] { return s; };
    return b;
  }
  // The dragon in its bed with one flight line at y 300, fire between the listed xs.
  static EntityPtr dragon_of(std::vector<double> xs) {
    EntityPtr d = make("decal_black_dragon");
    BlackDragon& c = *d->get<BlackDragon>();
    *d->pos = c.sleep_pos;
    DragonPath line;
    line.y = 300;
    line.x_ranges = std::move(xs);
    c.dragon_paths = {line};
    return d;
  }
  static void request(const EntityPtr& d, int min_time, int max_time) {
    DragonAttack a;
    a.path = 1;
    a.min_time = min_time;
    a.max_time = max_time;
    d->get<BlackDragon>()->attack_requested = a;
  }
  static EntityPtr tower_at(Battle& b, Point p) {
    EntityPtr t = make("test_tower");
    *t->pos = p;
    b.insert(t);
    return t;
  }
  static std::vector<EntityPtr> burns_of(Battle& b, const EntityPtr& t) {
    std::vector<EntityPtr> out;
    for (const EntityPtr& m : battle_test::all_of(b, "mod_black_dragon")) {
      if (m->modifier->target_id == t->id) out.push_back(m);
    }
    return out;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, BlackDragonTest, ::testing::Values(1.0 / 30, 1.0 / 60));

// A raid taken up after the current snore: away (its gold robbable) from the take-off to the
// landing, the fire only over its stretch, burning every unblocked built tower within 30 px of
// the fire point for a whole number of seconds between the bounds, and none a second time.
TEST_P(BlackDragonTest, ARaidBurnsTheTowersUnderItsFireStretchOnly) {
  auto b = fight();
  EntityPtr d = dragon_of({300, 500});
  b->insert(d);
  EntityPtr under = tower_at(*b, {400, 310});
  EntityPtr edge = tower_at(*b, {460, 330});   // 30 px off the fire's line: out of reach
  EntityPtr after = tower_at(*b, {700, 300});  // beyond the stretch
  EntityPtr blocked = tower_at(*b, {420, 300});
  b->ticks(2);
  script_utils::tower_block_inc(blocked.get());
  request(d, 3, 5);
  ASSERT_TRUE(run_until(*b, 4, [&] { return !d->get<BlackDragon>()->attack_requested; }));
  ASSERT_TRUE(run_until(*b, 2, [&] { return d->get<BlackDragon>()->can_steal_gold; }));
  std::vector<EntityPtr> seen;
  bool blocked_seen = false;
  ASSERT_TRUE(run_until(*b, 20, [&] {
    blocked_seen = blocked_seen || under->tower->blocked;
    for (const EntityPtr& m : burns_of(*b, under)) {
      if (std::find(seen.begin(), seen.end(), m) == seen.end()) seen.push_back(m);
    }
    return !d->get<BlackDragon>()->can_steal_gold;
  }));
  ASSERT_EQ(seen.size(), 1u);
  const double duration = seen.front()->modifier->duration.value();
  EXPECT_GE(duration, 3);
  EXPECT_LE(duration, 5);
  EXPECT_EQ(duration, static_cast<int>(duration));
  EXPECT_EQ(seen.front()->modifier->source_id, d->id);
  EXPECT_TRUE(blocked_seen);
  for (const EntityPtr& t : {edge, after, blocked}) EXPECT_TRUE(burns_of(*b, t).empty());
  // Home again, asleep in its bed.
  ASSERT_TRUE(run_until(*b, 5, [&] { return d->render->sprites[0].name.str() == "idle"; }));
  EXPECT_EQ(*d->pos, d->get<BlackDragon>()->sleep_pos);
  // The burn has run out: the tower acts again.
  EXPECT_FALSE(under->tower->blocked);
}

// A line without fire stretches crosses without burning; an odd list burns to the end.
TEST_P(BlackDragonTest, AnEmptyLineNeverBurnsAndAnOddOneBurnsToTheCrossingsEnd) {
  struct Case {
    std::vector<double> xs;
    bool burns_far;
  };
  for (const Case& c : {Case{{}, false}, Case{{600}, true}}) {
    auto b = fight();
    EntityPtr d = dragon_of(c.xs);
    b->insert(d);
    EntityPtr near = tower_at(*b, {200, 300});
    EntityPtr far = tower_at(*b, {1000, 300});
    b->ticks(1);
    request(d, 1, 1);
    run_until(*b, 25, [&] { return !burns_of(*b, far).empty(); });
    EXPECT_TRUE(burns_of(*b, near).empty()) << c.xs.size();
    EXPECT_EQ(!burns_of(*b, far).empty(), c.burns_far) << c.xs.size();
  }
}

// The gold pays 100 in ten coins 5 frames apart for a tap while the dragon is away, once a
// raid; taps while it sleeps or a second tap in the same raid pay nothing.
TEST_P(BlackDragonTest, TheGoldPaysOnceARaidAndOnlyWhileTheDragonIsAway) {
  auto b = fight();
  EntityPtr d = dragon_of({});
  b->insert(d);
  EntityPtr gold = make("button_steal_dragon_gold");
  gold->get<DragonGold>()->dragon = d;
  *gold->pos = Point{500, 500};
  b->insert(gold);
  b->ticks(2);
  b->store->player_gold = 0;
  gold->ui->clicked = true;
  b->ticks(10);
  EXPECT_EQ(b->store->player_gold, 0);
  EXPECT_FALSE(gold->ui->clicked);

  request(d, 1, 1);
  ASSERT_TRUE(run_until(*b, 4, [&] { return d->get<BlackDragon>()->can_steal_gold; }));
  gold->ui->clicked = true;
  std::vector<double> paid;
  int last = 0;
  int coins = 0;
  run_until(*b, 3, [&] {
    coins = std::max(coins, battle_test::count_of(*b, "fx_coin_jump"));
    if (b->store->player_gold != last) paid.push_back(b->store->tick_ts);
    last = b->store->player_gold;
    return false;
  });
  EXPECT_EQ(b->store->player_gold, 100);
  ASSERT_EQ(paid.size(), 10u);
  EXPECT_NEAR(paid.back() - paid.front(), 9 * 5 / 30.0, GetParam() + 1e-9);
  EXPECT_GE(coins, 5);
  EXPECT_TRUE(gold->get<DragonGold>()->already_stolen);
  gold->ui->clicked = true;
  b->ticks(10);
  EXPECT_EQ(b->store->player_gold, 100);
}

// Asleep it snores; a tap during a snore wakes it at once with a roar, while the fade of the
// bubbles runs; its first spontaneous wake-up comes 5 to 16 s in.
TEST_P(BlackDragonTest, ATapDuringASnoreWakesItAtOnce) {
  auto b = fight();
  EntityPtr d = dragon_of({});
  b->insert(d);
  b->ticks(2);
  const Sprite& zzz = d->render->sprites[dragon::kZzz - 1];
  ASSERT_FALSE(zzz.hidden);
  EXPECT_EQ(zzz.name.str(), "zzz");
  d->ui->clicked = true;
  b->ticks(2);
  EXPECT_EQ(d->render->sprites[0].name.str(), "wakeup");
  EXPECT_FALSE(d->tween->disabled);
  ASSERT_TRUE(run_until(*b, 2, [&] { return d->tween->disabled; }));
  EXPECT_TRUE(zzz.hidden);

  // Left alone, the next wake-up comes within the bounds.
  b.reset();
  auto quiet = fight();
  EntityPtr q = dragon_of({});
  quiet->insert(q);
  ASSERT_TRUE(run_until(*quiet, 20, [&] { return q->render->sprites[0].name.str() == "wakeup"; }));
  EXPECT_GT(quiet->store->tick_ts, 5);
}

}  // namespace
