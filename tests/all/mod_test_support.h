// The modifier and aura tests' fixture: the road of battle_test::RoadTest, a store run by the
// real admission, script, health and render systems at the tick length of the test's
// parameter, test templates with the game's numbers, and creeps on the road.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/systems.h"
#include "all/wave_db.h"
#include "lib/zframe/animation_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"

namespace mod_test {

using battle_test::animation;
using battle_test::Battle;
using battle_test::make;
using battle_test::register_template;
using battle_test::with_flags;

// The first tick time from `from` on at which the time since `from` passes the test, with the
// battle clock's own products of tick and tick length.
inline double first_tick(double from, double tick, const std::function<bool(double)>& pass) {
  for (long n = std::lround(from / tick);; ++n) {
    const double t = static_cast<double>(n) * tick;
    if (pass(t - from)) return t;
  }
}

// The tick after the one at time t.
inline double next_tick(double t, double tick) {
  return static_cast<double>(std::lround(t / tick) + 1) * tick;
}

class ModTest : public battle_test::RoadTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    wave_db.init();
    zframe::animation_db.reset();
    zcore::Value anims = zcore::Value::table();
    for (const char* name : {"stun_small_loop", "stun_big_loop", "creep_idle", "net_small_loop",
                             "fx_bleeding", "poison_small", "poison_big", "block_loop"}) {
      anims.set(name, animation("fx", 6));
    }
    // Start and end animations of 6 frames (0.2 s).
    for (const char* name : {"net_small_start", "net_small_end", "freeze_creep_ground_start",
                             "freeze_creep_ground_end", "freeze_creep_air_start",
                             "freeze_creep_air_end", "block_start", "block_end"}) {
      anims.set(name, animation("fx", 6));
    }
    anims.set("umbra_remove", animation("fx", 30));
    zframe::animation_db.load_table(zcore::Value::map({{"animations", anims}}));
    battle_test::placeholder_frames({"fx"}, 30);

    register_template("damage", "{damage = {}}");
    register_template("creep", with_flags(R"({
      pos = v(200, 100), heading = {}, nav_path = {pi = 1, spi = 1, ni = 21},
      health = {hp_max = 100}, health_bar = {}, ui = {},
      unit = {mod_offset = v(0, 12)}, enemy = {gold = 10}, vis = {flags = F_ENEMY},
      motion = {max_speed = 100}, render = {sprites = {{prefix = "creep", name = "idle"}}}
    })"));
    register_template("soldier", with_flags(R"({
      pos = v(200, 100), health = {hp_max = 100}, unit = {}, soldier = {},
      vis = {flags = F_FRIEND}, render = {sprites = {{prefix = "creep", name = "idle"}}}
    })"));
  }

  double tick() const { return GetParam(); }
  int ticks_for(double seconds) const {
    return static_cast<int>(std::ceil(seconds / tick() - 1e-9));
  }
  // A store run by the modifier admission, the scripts, the health and the render systems;
  // `watch` runs every tick between the scripts and the health system (it sees the damage
  // records the scripts queued).
  std::unique_ptr<Battle> battle(std::function<void(Store*)> watch = {}) {
    auto b = std::make_unique<Battle>(
        std::vector<std::string>{"mod_lifecycle", "main_script", "health", "render"}, tick());
    if (watch) {
      SystemTable table = systems::table();
      System w;
      w.name = "watch";
      w.on_update = [watch](double, double, Store* s) { watch(s); };
      table["watch"] = w;
      simulation.init(b->store.get(), table,
                      {"mod_lifecycle", "main_script", "watch", "health", "render"}, tick());
    }
    return b;
  }
  // A unit of the template, inserted on the next tick.
  EntityPtr unit(Battle& b, const std::string& tpl = "creep", const std::string& text = "{}") {
    EntityPtr e = make(tpl, text);
    b.insert(e);
    return e;
  }
  // A modifier of the template on the target, queued.
  EntityPtr put(Battle& b, const std::string& tpl, const EntityPtr& target,
                const std::string& text = "{}") {
    EntityPtr m = make(tpl, text);
    EXPECT_TRUE(m && m->modifier) << tpl;
    m->modifier->target_id = target->id;
    b.insert(m);
    return m;
  }
  // Runs ticks until the entity has left the store (at most `max` ticks); the ticks it took.
  int until_gone(Battle& b, const EntityPtr& e, int max = 2000) {
    int n = 0;
    while (b.has(e) && n < max) {
      b.ticks(1);
      ++n;
    }
    return n;
  }

  game_module_test::FakeGame fake;
};

inline std::string name(const ::testing::TestParamInfo<double>& info) {
  return info.param < 1.0 / 45 ? "sixty" : "thirty";
}

}  // namespace mod_test

#define VH_MOD_TICKS(Fixture)                                                         \
  INSTANTIATE_TEST_SUITE_P(BothTicks, Fixture, ::testing::Values(1.0 / 30, 1.0 / 60), \
                           mod_test::name)
