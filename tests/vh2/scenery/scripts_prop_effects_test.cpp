// The stage-03 props' behaviour (the frog that dances for a tap while it waits, the beast that
// roars, eats and walks off after its eleventh tap) and the stage bombs' trails, on this game's
// templates and animation lengths, at both tick lengths.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/script_utils.h"
#include "all/sound_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/vh2/scenery/scenery_test_support.h"

namespace {

using battle_test::all_of;
using battle_test::Battle;
using battle_test::queued_sounds;

class PropEffects : public scenery_test::SceneryTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    scenery_test::load_animations({"Stage9_lavaShot", "Stage9_lavaShotParticle"});
  }
  double tick() const { return GetParam(); }
  EntityPtr at(Battle& b, const std::string& tpl, Point p) {
    EntityPtr e = entity_db.create_entity(tpl);
    EXPECT_TRUE(e) << tpl;
    *e->pos = p;
    b.insert(e);
    b.ticks(1);
    return e;
  }
  static void tap(const EntityPtr& e) { e->ui->clicked = true; }
  static const Sprite& sprite(const EntityPtr& e) { return e->render->sprites.front(); }
  static bool heard(const char* id) {
    const std::vector<std::string> q = queued_sounds();
    return std::find(q.begin(), q.end(), id) != q.end();
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, PropEffects, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(PropEffects, OnlyATapWhileTheFrogWaitsMakesItDanceAndLeaveForGood) {
  auto b = battle(tick());
  EntityPtr frog = at(*b, "decal_frog", v(872, 558));
  EXPECT_TRUE(sprite(frog).hidden);
  // Hidden: the tap is forgotten.
  run_for(*b, 10);
  tap(frog);
  ASSERT_TRUE(run_until(*b, 55, [&] { return !sprite(frog).hidden; }));
  EXPECT_GE(b->store->tick_ts, 60);
  EXPECT_EQ(sprite(frog).name, "enter");
  // Entering: forgotten too.
  b->ticks(2);
  tap(frog);
  // It waits 5 s and goes back in without a dance.
  ASSERT_TRUE(run_until(*b, 7, [&] { return sprite(frog).name == "exit"; }));
  EXPECT_GE(b->store->tick_ts, 65.5);
  ASSERT_TRUE(run_until(*b, 1, [&] { return sprite(frog).hidden; }));
  EXPECT_TRUE(awards.empty());

  // The next time out, a tap while it waits.
  ASSERT_TRUE(run_until(*b, 61, [&] { return !sprite(frog).hidden; }));
  run_for(*b, 1);
  sound_db.request_queue.clear();
  tap(frog);
  b->ticks(1);
  EXPECT_TRUE(heard("SpecialFrog"));
  EXPECT_EQ(sprite(frog).name, "dance");
  EXPECT_TRUE(awards.empty()) << "awarded when the dance ends";
  ASSERT_TRUE(run_until(*b, 2, [&] { return !b->has(frog); }));
  EXPECT_EQ(awards, std::vector<std::string>{"ONEFROGGYEVENING"});
}

TEST_P(PropEffects, TheBeastRoarsTenTimesAndWalksOffAtTheEleventhTap) {
  auto b = battle(tick());
  EntityPtr beast = at(*b, "decal_bantha", v(475, 671));
  const double x0 = beast->pos->x;
  for (int i = 1; i <= 10; ++i) {
    sound_db.request_queue.clear();
    tap(beast);
    b->ticks(1);
    EXPECT_EQ(sprite(beast).name, "clicked") << i;
    EXPECT_TRUE(heard("SpecialBanthaRoar")) << i;
    b->ticks(3);
  }
  EXPECT_EQ(beast->pos->x, x0);
  EXPECT_TRUE(awards.empty());
  tap(beast);
  b->ticks(1);
  EXPECT_EQ(sprite(beast).name, "shit");
  EXPECT_TRUE(heard("SpecialBanthaFart"));
  const double started = b->store->tick_ts;
  // Taps during the sequence are forgotten.
  b->ticks(5);
  tap(beast);
  ASSERT_TRUE(run_until(*b, 8, [&] { return !awards.empty(); }));
  EXPECT_EQ(awards, std::vector<std::string>{"ORGANICPROPULSION"});
  // Unflipped, it walks to the left; then it faces the other way.
  EXPECT_DOUBLE_EQ(beast->pos->x, x0 - 100);
  EXPECT_TRUE(sprite(beast).flip_x);
  // The walk starts 46 frames in and takes 57; the sequence's own 110 frames, and 1 s more.
  EXPECT_GE(b->store->tick_ts - started, 110.0 / 30 + 1 - 2 * tick());

  // The next round walks it back.
  for (int i = 1; i <= 11; ++i) {
    tap(beast);
    b->ticks(4);
  }
  ASSERT_TRUE(run_until(*b, 8, [&] { return !sprite(beast).flip_x; }));
  EXPECT_DOUBLE_EQ(beast->pos->x, x0);
  EXPECT_EQ(awards.size(), 1u) << "an achievement is earned once";
}

TEST_P(PropEffects, TheBeastFirstEatsWithinTwoIntervalsThenEveryInterval) {
  const double every = 260.0 / 30;
  for (int seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(seed);
    zcore::random_seed(seed);
    auto b = battle(tick());
    EntityPtr beast = at(*b, "decal_bantha", v(274, 130));
    const double placed = b->store->tick_ts;
    // The start of every meal, seen from the sprite's clock.
    std::vector<double> meals;
    std::optional<double> seen;
    run_until(*b, 3 * every + 1, [&] {
      const Sprite& s = sprite(beast);
      if (s.name == "eat" && s.ts != seen) meals.push_back(*(seen = s.ts));
      return meals.size() == 2;
    });
    ASSERT_EQ(meals.size(), 2u);
    EXPECT_GT(meals[0] - placed, every);
    EXPECT_LE(meals[0] - placed, 2 * every + tick());
    EXPECT_GT(meals[1] - meals[0], every);
    EXPECT_LE(meals[1] - meals[0], every + 1.5 * tick());
  }
}

TEST_P(PropEffects, TheStageBombsTrailsFollowTheirBombs) {
  // The gunboat's bomb is the sea set piece's: a bomb of the same shape stands in for it.
  EntityPtr gunboat = entity_db.register_t("test_bomb_gunboat", "bomb_volcano");
  ASSERT_TRUE(gunboat);
  gunboat->bullet->particles_name = "ps_bomb_gunboat";
  struct Case {
    const char* bomb;
    const char* trail;
    double rate, life_min, life_max;
  };
  for (const Case& c : {Case{"bomb_volcano", "ps_bomb_volcano", 60, 0.4, 0.6},
                        Case{"test_bomb_gunboat", "ps_bomb_gunboat", 120, 0.15, 0.25}}) {
    SCOPED_TRACE(c.bomb);
    Battle b({"main_script", "particle_system"}, tick());
    EntityPtr bomb = entity_db.create_entity(c.bomb);
    ASSERT_TRUE(bomb);
    *bomb->pos = v(100, 300);
    bomb->bullet->from = v(100, 300);
    bomb->bullet->to = v(400, 300);
    b.insert(bomb);
    b.ticks(1);
    std::vector<EntityPtr> trails = all_of(b, c.trail);
    b.ticks(1);
    trails = all_of(b, c.trail);
    ASSERT_EQ(trails.size(), 1u);
    const ParticleSystem& p = *trails.front()->particle_system;
    EXPECT_EQ(p.track_id, bomb->id);
    EXPECT_EQ(p.emission_rate, c.rate);
    EXPECT_EQ(p.particle_lifetime, (std::vector<double>{c.life_min, c.life_max}));
    b.ticks(10);
    EXPECT_EQ(trails.front()->pos->x, bomb->pos->x) << "it rides on its bomb";
    EXPECT_EQ(trails.front()->pos->y, bomb->pos->y);
  }
}

}  // namespace
