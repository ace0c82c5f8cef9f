// The pirate stage's cannons and camp, and the desert sniper, in battle: this game's real templates
// and animation table on a small store at both tick lengths, the volley ordered as the HUD leaves
// it on the camp
// (`user_selection.arg` and `new_pos`).
#include "vh2/scenery/scripts_pirates.h"
#include "vh2/scenery/scripts_tusken.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/systems.h"
#include "all/template_helpers.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "tests/all/log_capture.h"
#include "tests/vh2/scenery/scenery_test_support.h"

namespace {

using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;

class PirateGunsTest : public scenery_test::SceneryTest,
                       public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    scenery_test::load_animations(
        {"Stage4_ShipCrosshair", "tower_pirate_camp_", "tower_pirate_camp_sign_0001",
         "tower_pirate_camp_sign2_0001", "special_pirate_cannons_crosshair_0001",
         "special_pirate_cannons_crosshair_0002", "decal_bomb_crater", "pop_0004", "bullet"});
    for (const char* id : {"PirateBombShootSound", "BombExplosionSound", "SpecialTusken",
                           "ShotgunSound", "SpecialMermaid"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    register_template("creep", with_flags(R"({pos = v(0, 0), enemy = {}, unit = {},
        health = {hp_max = 10000, hp = 10000}, vis = {flags = F_ENEMY}})"));
    // A soldier fighting creep 1 unless told otherwise, standing still.
    register_template("guard", with_flags(R"({pos = v(0, 0), soldier = {target_id = 1},
        unit = {}, motion = {}, health = {hp_max = 10000, hp = 10000}, vis = {flags = F_FRIEND}})"));
  }
  double tick() const { return GetParam(); }
  static EntityPtr at(const std::string& tpl, Point p) {
    EntityPtr e = make(tpl);
    *e->pos = p;
    return e;
  }
  // The ticks (counted from `from`) on which bombs of the template first stand in the store.
  static void watch_bombs(Battle& b, const std::string& tpl, std::map<int, int>& first_tick,
                          int tick_no) {
    for (const auto& [id, e] : b.store->entities) {
      if (e->template_name == tpl && !first_tick.count(id)) first_tick[id] = tick_no;
    }
  }
};

INSTANTIATE_TEST_SUITE_P(BothTicks, PirateGunsTest, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_P(PirateGunsTest, AVolleyPaysWhenItStartsAndDropsItsBombs30FramesInThenSixApart) {
  for (int shots : {1, 3}) {
    SCOPED_TRACE(shots);
    auto b = battle(tick());
    EntityPtr camp = at("tower_pirate_camp", v(300, 300));
    b->insert(camp);
    b->ticks(2);
    b->store->player_gold = 60;
    camp->user_selection->arg = zcore::Value(shots);
    camp->user_selection->new_pos = v(500, 100);
    std::map<int, int> seen;
    const int per_frame = static_cast<int>(std::lround(1.0 / 30 / tick()));
    b->ticks(1);
    EXPECT_EQ(b->store->player_gold, shots == 3 ? 0 : 35);
    // The target shows on the point at once, for 39 frames.
    b->ticks(2);
    EntityPtr target;
    for (const auto& [id, e] : b->store->entities) {
      if (e->template_name == "decal_tower_pirate_camp_target") target = e;
    }
    ASSERT_TRUE(target);
    EXPECT_EQ(*target->pos, v(500, 100));
    EXPECT_FALSE(target->render->sprites[0].hidden);
    EXPECT_GT(target->render->sprites[0].alpha, 100);
    // The volley started on that tick (frame 0); bombs come in at frames 30, 36 and 42.
    for (int t = 3; t <= 60 * per_frame; ++t) {
      b->ticks(1);
      watch_bombs(*b, "bomb_pirate_camp", seen, t);
    }
    std::vector<int> frames;
    for (const auto& [id, t] : seen) frames.push_back((t - 1) / per_frame + 1);
    std::vector<int> want = shots == 3 ? std::vector<int>{30, 36, 42} : std::vector<int>{30};
    // The bomb is inserted at the start of the tick after the one that queued it.
    for (int& f : want) f += 1;
    EXPECT_EQ(frames, want);
  }
}

TEST_P(PirateGunsTest, AVolleyTheGoldNoLongerCoversIsNotFired) {
  auto b = battle(tick());
  EntityPtr camp = at("tower_pirate_camp", v(300, 300));
  b->insert(camp);
  b->ticks(2);
  // The button was enabled at 60; another purchase took gold before the volley.
  b->store->player_gold = 50;
  camp->user_selection->arg = zcore::Value(3);
  camp->user_selection->new_pos = v(500, 100);
  LogCapture logs(systems_log());
  std::map<int, int> seen;
  for (int t = 1; t <= 3.0 / tick(); ++t) {
    b->ticks(1);
    watch_bombs(*b, "bomb_pirate_camp", seen, t);
  }
  EXPECT_EQ(b->store->player_gold, 50);
  EXPECT_TRUE(seen.empty());
  EXPECT_FALSE(camp->user_selection->new_pos);
  EXPECT_TRUE(logs.has("not bought"));
}

TEST_P(PirateGunsTest, EachBombHurtsOnlyItsSideAsMuchAtItsEdgeAsAtItsCentre) {
  struct Case {
    const char* bomb;
    double radius, vmin, vmax;
    const char* hurt;
    const char* spared;
  };
  for (const Case& c : {Case{"bomb_pirate_cannon", 67.2, 50, 100, "guard", "creep"},
                        Case{"bomb_pirate_camp", 48, 60, 120, "creep", "guard"}}) {
    SCOPED_TRACE(c.bomb);
    for (int round = 0; round < 20; ++round) {
      auto b = battle(tick());
      // On the ellipse's edge to the side, and at the centre.
      EntityPtr edge = at(c.hurt, v(200 + c.radius, 200));
      EntityPtr centre = at(c.hurt, v(200, 200));
      EntityPtr other = at(c.spared, v(200, 200));
      for (const EntityPtr& e : {edge, centre, other}) b->insert(e);
      b->ticks(1);
      EntityPtr bomb = make(c.bomb);
      bomb->bullet->to = v(200, 200);
      *bomb->pos = v(200, 200);
      b->insert(bomb);
      b->ticks(3);
      for (const EntityPtr& e : {edge, centre}) {
        const double lost = 10000 - e->health->hp.value_or(0);
        EXPECT_GT(lost, c.vmin);
        EXPECT_LE(lost, c.vmax);
      }
      EXPECT_EQ(other->health->hp.value_or(0), 10000);
      EXPECT_FALSE(b->store->entities.count(bomb->id));
    }
  }
}

TEST_P(PirateGunsTest, TheCannonsMarkOnlyASoldierFightingStillInTheirRing) {
  auto b = battle(tick());
  EntityPtr cannons = at("pirate_cannons", v(100, 100));
  EntityPtr foe = at("creep", v(600, 100));
  b->insert(foe);
  b->ticks(1);
  EntityPtr marked = at("guard", v(400, 100));
  marked->soldier->target_id = foe->id;
  EntityPtr walking = at("guard", v(100, 400));
  walking->soldier->target_id = foe->id;
  walking->motion->speed = v(0.01, 0);
  EntityPtr idle = at("guard", v(400, 200));
  idle->soldier->target_id.reset();
  EntityPtr near = at("guard", v(150, 100));
  near->soldier->target_id = foe->id;
  EntityPtr far = at("guard", v(800, 100));
  far->soldier->target_id = foe->id;
  for (const EntityPtr& e : {cannons, marked, walking, idle, near, far}) b->insert(e);
  std::vector<Point> crosshairs;
  std::map<int, int> bombs;
  std::map<int, bool> counted;
  int first_mark = -1;
  for (int t = 1; t <= 125.0 / tick(); ++t) {
    b->ticks(1);
    for (const auto& [id, e] : b->store->entities) {
      if (e->template_name == "decal_pirate_cannon_target" && !counted[id]) {
        counted[id] = true;
        crosshairs.push_back(*e->pos);
        if (first_mark < 0) first_mark = t;
      }
    }
    watch_bombs(*b, "bomb_pirate_cannon", bombs, t);
  }
  ASSERT_GE(crosshairs.size(), 2u);
  for (Point p : crosshairs) EXPECT_EQ(p, v(400, 100));
  const double first = first_mark * tick();
  EXPECT_GT(first, 40);
  EXPECT_LT(first, 60 + 2 * tick());
  // Two bombs a volley, 57 and 61 frames after the crosshair; enemies are never hurt.
  ASSERT_GE(bombs.size(), 2u);
  auto it = bombs.begin();
  const double d1 = (it->second - first_mark) * tick() * 30;
  ++it;
  const double d2 = (it->second - first_mark) * tick() * 30;
  EXPECT_NEAR(d1, 57, 0.6);
  EXPECT_NEAR(d2, 61, 0.6);
  EXPECT_EQ(foe->health->hp.value_or(0), 10000);
  EXPECT_LT(marked->health->hp.value_or(0), 10000);
}

TEST_P(PirateGunsTest, TheCampTakesOnlyRoadPointsAndHidesItsSignWhileChoosing) {
  auto b = battle(tick());
  EntityPtr camp = at("tower_pirate_camp", v(300, 300));
  b->insert(camp);
  b->ticks(1);
  const CanSelectPointFn& can = camp->user_selection->can_select_point_fn;
  ASSERT_TRUE(can);
  EXPECT_TRUE(can(camp.get(), 400, 100, b->store.get()));
  EXPECT_FALSE(can(camp.get(), 400, 600, b->store.get()));
  const Sprite& sign = camp->render->sprites[2];
  EXPECT_TRUE(scenery_test::SceneryTest::run_until(*b, 11, [&] { return !sign.hidden; }));
  camp->user_selection->in_progress = true;
  b->ticks(1);
  EXPECT_TRUE(sign.hidden);
  // Still hidden 15 s on while the point is being chosen.
  bool shown = false;
  for (int t = 0; t < 15 / tick(); ++t) {
    b->ticks(1);
    shown = shown || !sign.hidden;
  }
  EXPECT_FALSE(shown);
}

// The sniper shoots only into fights of its zone; a soldier whose enemy is dead (still in the
// store) or gone draws the shot onto itself at once, in the same tick.
TEST_P(PirateGunsTest, TheTuskenShootsOnlyIntoFightsOfItsZone) {
  auto b = battle(tick());
  EntityPtr tusken = at("decal_tusken", v(100, 600));
  tusken->get<SniperShot>()->target_center = v(400, 100);
  EntityPtr foe = at("creep", v(420, 100));
  b->insert(foe);
  b->ticks(1);
  EntityPtr idle = at("guard", v(400, 100));
  idle->soldier->target_id.reset();
  EntityPtr outside = at("guard", v(900, 100));
  outside->soldier->target_id = foe->id;
  for (const EntityPtr& e : {tusken, idle, outside}) b->insert(e);
  b->ticks(2);
  EXPECT_FALSE(scripts::decal_tusken::pick_target(b->store.get(), tusken.get()));
  std::map<int, int> shots;
  for (int t = 1; t <= 5 / tick(); ++t) {
    b->ticks(1);
    watch_bombs(*b, "bullet_tusken", shots, t);
  }
  EXPECT_TRUE(shots.empty());

  // A fighting soldier whose enemy is dead: every draw gives the soldier.
  idle->soldier->target_id = foe->id;
  foe->health->dead = true;
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(scripts::decal_tusken::pick_target(b->store.get(), tusken.get()), idle);
  }
  // With its enemy alive, about 7 draws in 10 give the enemy.
  foe->health->dead = false;
  int at_foe = 0;
  for (int i = 0; i < 1000; ++i) {
    if (scripts::decal_tusken::pick_target(b->store.get(), tusken.get()) == foe) ++at_foe;
  }
  EXPECT_NEAR(at_foe, 700, 60);
  for (int t = 1; t <= 2 / tick(); ++t) {
    b->ticks(1);
    watch_bombs(*b, "bullet_tusken", shots, t);
  }
  EXPECT_EQ(shots.size(), 1u);
}

// The mermaid surfaces 60 to 150 s after the start; a tap before she shows is nothing, taps
// while she shows give "SPLASH" (once: the table awards it once).
TEST_P(PirateGunsTest, TheMermaidAwardsSplashWhenTappedWhileSheShows) {
  auto b = battle(tick());
  EntityPtr mermaid = at("decal_mermaid", v(300, 300));
  b->insert(mermaid);
  b->ticks(2);
  const Sprite& s = mermaid->render->sprites[0];
  ASSERT_TRUE(s.hidden);
  run_for(*b, 30);
  mermaid->ui->clicked = true;
  ASSERT_TRUE(run_until(*b, 125, [&] { return !s.hidden; }));
  EXPECT_GE(b->store->tick_ts, 60);
  EXPECT_TRUE(awards.empty());
  for (int i = 0; i < 2; ++i) {
    mermaid->ui->clicked = true;
    b->ticks(2);
  }
  EXPECT_EQ(std::count(awards.begin(), awards.end(), "SPLASH"), 1);
}

}  // namespace
