// The halloween moon with this game's real templates: the controller's schedule (when the moon
// rises, is up and sets, what it signals and which music it queues, how a wave called early
// shortens it), the aura that strengthens the moon-aware enemies while it is up, and the scenery
// whose lights come on under it, at both tick lengths.
#include "vh2/scenery/scripts_moon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/moon_controller.h"
#include "all/signals.h"
#include "all/stage.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/vh2/scenery/scenery_test_support.h"

namespace {

using battle_test::Battle;
using battle_test::make;

constexpr double kPi = std::numbers::pi;
const double kTransit = 550.0 / FPS;

class MoonTest : public scenery_test::SceneryTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    SceneryTest::SetUp();
    scenery_test::load_animations({"moon_base_0001", "moon_base_0002", "moon_base_0003",
                                   "moon_base_0004", "moon_0001", "moon_0002", "moon_0003",
                                   "moon_overlay", "decal_flying_shadow"});
    for (const char* id : {"MusicHalloweenMoon", "MusicBattle_19", "HWWerewolfTransformation"}) {
      sound_db.sounds[id] = sound::SoundDefinition{};
    }
    moon_h = signals::register_handler(SGN_MOON_CHANGED, [this](bool up, Store* s) {
      events.push_back({up ? "up" : "down", s->tick_ts - t0});
    });
  }
  void TearDown() override {
    signals::remove(moon_h);
    SceneryTest::TearDown();
  }
  double tick() const { return GetParam(); }

  // A stage 19 battle in wave group 1 with the moon's scenery and a controller on `waves`.
  std::unique_ptr<Battle> moon_battle(std::vector<MoonWave> waves) {
    auto b = battle(tick());
    b->store->level_idx = 19;
    b->store->level = std::make_shared<Stage>();
    b->store->wave_group_number = 1;
    overlay = make("decal_moon_overlay");
    dark = make("decal_moon_dark");
    light = make("decal_moon_light");
    controller = make("moon_controller");
    MoonController& mc = *controller->get<MoonController>();
    mc.moon_overlay = overlay;
    mc.decal_moon_dark = dark;
    mc.decal_moon_light = light;
    mc.waves = std::move(waves);
    for (const EntityPtr& e : {overlay, dark, light, controller}) b->insert(e);
    b->store->level->moon_controller = controller;
    t0 = b->store->tick_ts;
    return b;
  }
  bool up() const { return controller->get<MoonController>()->moon_active; }
  double rotation() const { return dark->render->sprites[0].r; }

  // Runs until `at` seconds after the battle's start, noting when the moon body starts to rise
  // (its swing's keys end up) and when it comes to rest set, and calling a wave at each of
  // `calls` (in order).
  void run_to(Battle& b, double at, std::vector<double>* calls = nullptr) {
    while (b.store->tick_ts - t0 < at) {
      if (calls && !calls->empty() && b.store->tick_ts - t0 >= calls->front()) {
        b.store->wave_group_number += 1;
        calls->erase(calls->begin());
      }
      const double ts_before = dark->tween->ts.value_or(-100);
      const bool set_before = std::abs(rotation() - 4 * kPi / 5) < 1e-9;
      b.ticks(1);
      const double now = b.store->tick_ts - t0;
      const auto& keys = dark->tween->props.front().keys;
      if (dark->tween->ts.value_or(-100) != ts_before && !dark->tween->disabled &&
          keys.back().value.number() == kPi / 2) {
        events.push_back({"rise", now});
      }
      if (!set_before && std::abs(rotation() - 4 * kPi / 5) < 1e-9) events.push_back({"set", now});
    }
  }
  int queued(const std::string& id, std::optional<double> seek = {}) const {
    int n = 0;
    for (const auto& r : sound_db.request_queue) {
      if (r.id == id && (!seek || r.options.seek == seek)) ++n;
    }
    return n;
  }

  struct Event {
    std::string what;
    double at;
  };
  std::vector<Event> events;
  double t0 = 0;
  EntityPtr overlay, dark, light, controller;
  signals::Handle moon_h;
};

INSTANTIATE_TEST_SUITE_P(BothTicks, MoonTest, ::testing::Values(1.0 / 30, 1.0 / 60));

// Each case: its schedule, the waves called (seconds after the first wave's start), and what
// follows, in order, with its moment. The moon body sets over the whole transit, over a
// quarter of it when a wave called during the rise or the full moon ends it, after the light's
// half-second fade when it had come up.
TEST_P(MoonTest, TheScheduleRaisesHoldsAndSetsTheMoon) {
  const double T = kTransit;
  struct Case {
    const char* what;
    std::vector<MoonWave> waves;
    std::vector<double> calls;
    std::vector<Event> expected;
    int moon_music, battle_music;
  } cases[] = {
      {"up at its delay for its duration, then set over the transit",
       {{1, 30, 15}},
       {},
       {{"rise", 30 - T}, {"up", 30}, {"down", 45}, {"set", 45.5 + T}},
       1,
       1},
      {"a delay shorter than the transit rises at once",
       {{1, 1.0 / FPS, 400000}},
       {},
       {{"rise", 0}, {"up", T}},
       1,
       0},
      {"a wave called before the rise skips the entry silently",
       {{1, 30, 15}},
       {5},
       {},
       0,
       0},
      {"a wave called during the rise sets the moon in a quarter of the transit",
       {{1, 30, 15}},
       {20},
       {{"rise", 30 - T}, {"down", 20}, {"set", 20 + T / 4}},
       0,
       1},
      {"a wave called under the full moon sets it at once, quickly",
       {{1, 30, 15}},
       {35},
       {{"rise", 30 - T}, {"up", 30}, {"down", 35}, {"set", 35.5 + T / 4}},
       1,
       1},
      {"entries of a wave already gone are never used, nor any after them",
       {{1, 30, 15}, {1, 60, 15}, {2, 30, 10}},
       {35},
       {{"rise", 30 - T}, {"up", 30}, {"down", 35}, {"set", 35.5 + T / 4}},
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    events.clear();
    sound_db.request_queue.clear();
    auto b = moon_battle(c.waves);
    std::vector<double> calls = c.calls;
    run_to(*b, 120, &calls);
    ASSERT_EQ(events.size(), c.expected.size());
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(events[i].what, c.expected[i].what) << i;
      EXPECT_NEAR(events[i].at, c.expected[i].at, 2 * tick()) << events[i].what;
    }
    EXPECT_EQ(queued("MusicHalloweenMoon"), c.moon_music);
    EXPECT_EQ(queued("MusicBattle_19", scripts::moon_controller::kBattleMusicSeek),
              c.battle_music);
    EXPECT_EQ(queued("MusicBattle_19"), c.battle_music);
  }
}

// The quick setting stays with the moon it ended: the field keeps its transit, and the next
// wave's moon rises and sets over the whole of it.
TEST_P(MoonTest, AWaveCalledDuringTheFirstMoonLeavesTheSecondItsWholeTransit) {
  const double T = kTransit;
  auto b = moon_battle({{1, 30, 400000}, {2, 30, 15}});
  std::vector<double> calls = {35};
  run_to(*b, 34);
  EXPECT_TRUE(up());
  run_to(*b, 200, &calls);
  EXPECT_DOUBLE_EQ(controller->get<MoonController>()->transit_time, T);
  // The second wave's moment is counted from when the controller, done setting, looks again.
  const double second = 35.5 + T / 4;
  const std::vector<Event> expected = {{"rise", 30 - T},          {"up", 30},
                                       {"down", 35},              {"set", second},
                                       {"rise", second + 30 - T}, {"up", second + 30},
                                       {"down", second + 45},     {"set", second + 45.5 + T}};
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].what, expected[i].what) << i;
    EXPECT_NEAR(events[i].at, expected[i].at, 3 * tick()) << i;
  }
}

// Under the full moon the glow, the eyes, the light and the darkening show; all fade when it
// sets, and the body turns from its rising angle up and on to its set angle.
TEST_P(MoonTest, ThePicturesFollowTheMoon) {
  auto b = moon_battle({{1, 30, 15}});
  run_to(*b, 1);
  for (const EntityPtr& e : {overlay, light, controller}) {
    EXPECT_EQ(e->render->sprites[0].alpha, 0) << e->template_name;
  }
  run_to(*b, 30 - kTransit + 1);
  EXPECT_GT(rotation(), kPi / 5);
  EXPECT_LT(rotation(), kPi / 2);
  run_to(*b, 31);
  EXPECT_NEAR(rotation(), kPi / 2, 1e-9);
  EXPECT_EQ(overlay->render->sprites[0].alpha, 44);
  EXPECT_EQ(light->render->sprites[0].alpha, 255);
  EXPECT_EQ(light->render->sprites[1].alpha, 255);
  EXPECT_EQ(controller->render->sprites[0].alpha, 255);
  EXPECT_EQ(controller->render->sprites[3].alpha, 255);
  run_to(*b, 46);
  EXPECT_EQ(overlay->render->sprites[0].alpha, 0);
  EXPECT_EQ(light->render->sprites[0].alpha, 0);
  EXPECT_EQ(controller->render->sprites[3].alpha, 0);
  EXPECT_FALSE(up());
}

// ---- the aura on the moon-aware enemies -----------------------------------------------------

TEST_P(MoonTest, TheAuraStrengthensAnEnemyUnderTheMoonAndGivesBackExactlyWhatItTook) {
  auto b = moon_battle({{1, 30, 15}});
  EntityPtr bat = make("enemy_bat");
  EntityPtr ghoul = make("enemy_ghoul");
  for (const EntityPtr& e : {bat, ghoul}) {
    e->main_script->update = ScriptUpdateFn();
    b->insert(e);
  }
  b->ticks(1);
  const double bat_speed = bat->motion->max_speed.value();
  const double ghoul_speed = ghoul->motion->max_speed.value();
  std::vector<EntityPtr> auras;
  for (const EntityPtr& e : {bat, ghoul}) {
    EntityPtr a = make("moon_enemy_aura");
    a->aura->source_id = e->id;
    b->insert(a);
    auras.push_back(a);
  }
  run_to(*b, 29);
  EXPECT_EQ(bat->motion->max_speed.value(), bat_speed);
  run_to(*b, 30 + 2 * tick());
  EXPECT_TRUE(bat->moon->active);
  EXPECT_DOUBLE_EQ(bat->motion->max_speed.value(), 115.2);
  EXPECT_DOUBLE_EQ(ghoul->unit->damage_factor, 1.5);
  // The ghoul's claws: 15 to 25, half again as hard: 23 to 38 once rounded.
  const Attack& claw = ghoul->melee->attacks[0];
  EXPECT_EQ(std::round(claw.damage_min.value() * ghoul->unit->damage_factor), 23);
  EXPECT_EQ(std::round(claw.damage_max.value() * ghoul->unit->damage_factor), 38);
  EXPECT_EQ(ghoul->motion->max_speed.value(), ghoul_speed);
  run_to(*b, 45 + 2 * tick());
  EXPECT_FALSE(bat->moon->active);
  EXPECT_EQ(bat->motion->max_speed.value(), bat_speed);
  EXPECT_EQ(ghoul->unit->damage_factor, 1);
  // The aura ends with its enemy.
  ghoul->health->dead = true;
  b->ticks(2);
  EXPECT_TRUE(b->has(auras[0]));
  EXPECT_FALSE(b->has(auras[1]));
}

// A lycan turns into its werewolf when the moon comes up, and stays one after it sets.
TEST_P(MoonTest, TheMoonTurnsALycanForGood) {
  auto b = moon_battle({{1, 30, 15}});
  EntityPtr lycan = make("enemy_lycan");
  lycan->main_script->update = ScriptUpdateFn();
  lycan->nav_path->pi = 1;
  lycan->nav_path->spi = 1;
  lycan->nav_path->ni = 5;
  *lycan->pos = path_db.node_pos(1, 1, 5);
  b->insert(lycan);
  b->ticks(1);
  EntityPtr aura = make("moon_enemy_aura");
  aura->aura->source_id = lycan->id;
  b->insert(aura);
  auto wolves = [&] {
    int n = 0;
    for (const auto& [id, e] : b->store->entities) n += e->template_name == "enemy_lycan_werewolf";
    return n;
  };
  run_to(*b, 29);
  EXPECT_EQ(wolves(), 0);
  run_to(*b, 31);
  EXPECT_EQ(wolves(), 1);
  EXPECT_TRUE(lycan->health->dead);
  run_to(*b, 47);
  EXPECT_EQ(wolves(), 1);
}

TEST_P(MoonTest, WithoutAControllerTheAuraGoesAndTheLitSceneryStaysUnlit) {
  auto b = battle(tick());
  EntityPtr bat = make("enemy_bat");
  bat->main_script->update = ScriptUpdateFn();
  b->insert(bat);
  b->ticks(1);
  EntityPtr aura = make("moon_enemy_aura");
  aura->aura->source_id = bat->id;
  EntityPtr house = make("decal_moon_activated");
  house->render->sprites[0].name = "moon_0001";
  house->render->sprites[1].name = "moon_0002";
  b->insert(aura);
  b->insert(house);
  b->ticks(3);
  EXPECT_FALSE(b->has(aura));
  EXPECT_TRUE(b->has(house));
  b->ticks(60);
  EXPECT_EQ(house->render->sprites[1].alpha, 0);
}

TEST_P(MoonTest, TheLitSceneryFadesInUnderTheMoonAndOutWhenItSets) {
  auto b = moon_battle({{1, 30, 15}});
  EntityPtr house = make("decal_moon_activated");
  house->render->sprites[0].name = "moon_0001";
  house->render->sprites[1].name = "moon_0002";
  b->insert(house);
  run_to(*b, 29);
  EXPECT_EQ(house->render->sprites[1].alpha, 0);
  run_to(*b, 30.5);
  EXPECT_GT(house->render->sprites[1].alpha, 0);
  EXPECT_LT(house->render->sprites[1].alpha, 255);
  run_to(*b, 31.1);
  EXPECT_EQ(house->render->sprites[1].alpha, 255);
  run_to(*b, 46.1);
  EXPECT_EQ(house->render->sprites[1].alpha, 0);
}

}  // namespace
