// The sea's leviathan on a long test road at both tick lengths, with this game's templates and
// animation table: untouchable until it has risen, its volleys of tentacles and what they
// seize, and its death in a volley.
#include "vh2/bosses/scripts_leviathan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "tests/vh2/enemies/enemy_test_support.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::Unhook;
namespace boss = scripts::eb_leviathan;

class LeviathanFights : public enemy_test::FightTest {
 protected:
  void SetUp() override {
    FightTest::SetUp();
    battle_setup::load_assets({"go_stages_saltmere"}, false);
    for (const char* id : {"SMBossSpawn", "SMBossDeath", "SMBossTentacle", "SMBossTentacleAttack",
                           "SMWaterExplosion"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    battle_test::load_paths({battle_test::straight_path(0, 100, 200, 5)});
    battle_test::register_template("test_tower", "{pos = v(0, 0), tower = {}, ui = {}}");
  }
  static std::string phase_of(const EntityPtr& e) {
    const SetPiece* s = e->get<SetPiece>();
    return s && s->phase.is_string() ? s->phase.as_string() : "";
  }
  // The boss at the road's head with tentacle sites at (200, 160) facing right and (600, 160)
  // facing left, its volleys the given lists.
  static EntityPtr rise(Battle& b, std::vector<std::vector<int>> volleys) {
    EntityPtr l = battle_test::make("eb_leviathan");
    l->nav_path->pi = 1;
    l->nav_path->ni = 1;
    LeviathanBoss& c = *l->get<LeviathanBoss>();
    c.tentacle_pos = {TentacleSite{200, 160, false}, TentacleSite{600, 160, true}};
    c.tentacle_seq = std::move(volleys);
    b.insert(l);
    b.ticks(1);
    return l;
  }
  // Ticks until it fights (at most 10 s); the time it did, or -1.
  static double run_until_loop(Battle& b, const EntityPtr& l) {
    const double end = b.store->tick_ts + 10;
    while (b.store->tick_ts < end) {
      b.ticks(1);
      if (phase_of(l) == "loop") return b.store->tick_ts;
    }
    return -1;
  }
  static EntityPtr tower_at(Battle& b, Point p, const std::string& tpl = "test_tower") {
    EntityPtr t = battle_test::make(tpl);
    *t->pos = p;
    b.insert(t);
    return t;
  }
};
INSTANTIATE_TEST_SUITE_P(BothTicks, LeviathanFights, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST(LeviathanBursts, ScalesDropATenthAtEveryFifth) {
  EXPECT_DOUBLE_EQ(boss::burst_scale(1), 1);
  EXPECT_DOUBLE_EQ(boss::burst_scale(4), 1);
  EXPECT_DOUBLE_EQ(boss::burst_scale(5), 0.9);
  EXPECT_DOUBLE_EQ(boss::burst_scale(14), 0.8);
  EXPECT_DOUBLE_EQ(boss::burst_scale(27), 0.5);
}

// A tentacle seizes only a built, unblocked tower of another template than the mech's, inside
// its 50 x 35 ellipse 90 px to its facing side.
TEST(LeviathanReach, OnlyFreeBuiltTowersInsideTheEllipseOnItsSide) {
  Entity t;
  Entity tower;
  tower.template_name = "tower_archer_1";
  tower.tower.emplace();
  tower.pos.emplace();
  const Point centre{290, 160};
  struct Case {
    Point at;
    bool blocked, holder, mech, build;
    bool seized;
  };
  const Case cases[] = {
      {{290, 160}, false, false, false, false, true},
      {{335, 160}, false, false, false, false, true},
      {{345, 160}, false, false, false, false, false},
      {{290, 190}, false, false, false, false, true},
      {{290, 200}, false, false, false, false, false},
      {{290, 160}, true, false, false, false, false},
      {{290, 160}, false, true, false, false, false},
      {{290, 160}, false, false, true, false, false},
      {{290, 160}, false, false, false, true, false},
  };
  for (const Case& c : cases) {
    Entity e = tower;
    *e.pos = c.at;
    e.tower->blocked = c.blocked;
    if (c.holder) e.tower_holder.emplace();
    if (c.mech) e.template_name = "tower_mech";
    if (c.build) e.tower->type = "build_animation";
    EXPECT_EQ(scripts::leviathan_tentacle::can_seize(&t, e, centre), c.seized)
        << c.at.x << "," << c.at.y;
  }
}

// Untouchable until it has risen ("spawn" then "loop" after 3 s of bubbles and its rising);
// after 12 s of crawling a volley rises; a tentacle seizes the tower in its reach for 8 s, the
// other, finding none, sinks after its looks; the next volley cycles the list and comes 12 s
// after the last tentacle has gone.
TEST_P(LeviathanFights, RisesThenRaisesVolleysThatSeizeTowersInReach) {
  Battle b = battle();
  EntityPtr seized = tower_at(b, {290, 170});
  EntityPtr l = rise(b, {{1, 2}, {2}});
  EXPECT_EQ(phase_of(l), "spawn");
  EXPECT_EQ(l->vis->bans, F_ALL);
  run(b, 3);
  EXPECT_EQ(phase_of(l), "spawn");
  ASSERT_GT(run_until_loop(b, l), 0);
  EXPECT_NE(l->vis->bans, F_ALL);
  const double risen = b.store->tick_ts;
  const double x0 = l->pos->x;
  run(b, 11);
  EXPECT_GT(l->pos->x, x0) << "it crawls";
  EXPECT_TRUE(all_of(b, "leviathan_tentacle").empty());
  double first = -1;
  run(b, 1.5, [&] {
    if (first < 0 && !all_of(b, "leviathan_tentacle").empty()) first = b.store->tick_ts;
  });
  ASSERT_EQ(all_of(b, "leviathan_tentacle").size(), 2u);
  EXPECT_NEAR(first - risen, 12, 2 * tick() + 1e-9);
  // Its first look, 2 s after rising: the tower is held.
  double held_from = -1, held_to = -1;
  int most_out = 0;
  run(b, 20, [&] {
    if (seized->tower->blocked && held_from < 0) held_from = b.store->tick_ts;
    if (!seized->tower->blocked && held_from >= 0 && held_to < 0) held_to = b.store->tick_ts;
    most_out = std::max(most_out, static_cast<int>(all_of(b, "leviathan_tentacle").size()));
  });
  ASSERT_GT(held_from, 0);
  ASSERT_GT(held_to, 0);
  EXPECT_NEAR(held_to - held_from, 8 + 0.5, 0.6);  // the hold and the strike's animation
  EXPECT_EQ(most_out, 2);
}

// Killed during a volley: dead within 0.25 s, the holding tentacle lets go, the others die
// without gold, "boss-killed" once with the boss.
TEST_P(LeviathanFights, KilledInAVolleyItLetsGoKillsTheRestAndTellsBossKilled) {
  Battle b = battle();
  EntityPtr seized = tower_at(b, {290, 170});
  EntityPtr l = rise(b, {{1}});
  ASSERT_GT(run_until_loop(b, l), 0);
  EntityPtr creep = add(b, "enemy_greenfin", "{nav_path = {pi = 1, ni = 100}}");
  run(b, 16);
  ASSERT_TRUE(seized->tower->blocked);
  std::vector<int> killed;
  Unhook hook{signals::register_handler(SGN_BOSS_KILLED,
                                        [&](EntityPtr e) { killed.push_back(e ? e->id : 0); })};
  const int gold = b.store->player_gold;
  hit(b, *l, DAMAGE_TRUE);
  run(b, 0.3);
  EXPECT_EQ(phase_of(l), "dead");
  EXPECT_FALSE(seized->tower->blocked);
  EXPECT_TRUE(creep->health->dead);
  EXPECT_EQ(b.store->player_gold, gold);
  EXPECT_EQ(all_of(b, "fx_explosion_water").size(), 27u);
  run(b, 4);
  ASSERT_EQ(killed.size(), 1u);
  EXPECT_EQ(killed[0], l->id);
}

}  // namespace
