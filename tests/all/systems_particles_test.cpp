// The particle-system system: emission rate and its carry, tracking, life-phase keys, names,
// animated particles on the battle clock, and the emitter's own end.
#include "all/systems_particles.h"

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "all/render_frame.h"
#include "all/systems_render.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "tests/all/battle_test_support.h"

namespace {

using namespace battle_test;

// Each test builds its own Battle that runs only the particle system. The templates below are the
// common base, and a test overrides single fields through the second argument of make.
class ParticlesTest : public BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    register_template("ps_trail", R"({
      pos = v(0, 0),
      particle_system = {name = "smoke", particle_lifetime = {10, 10}}
    })");
    // An empty atlas frame is enough here, as the tests compare frame pointers and never look at
    // pixels.
    zframe::image_db.db_atlas["smoke"] = std::make_shared<zframe::AtlasFrame>();
    register_template(
        "bullet_test",
        "{pos = v(0, 0), render = {sprites = {{name = 'b', animated = false, r = 0.5}}}}");
  }
  // Both databases are global objects, so frames and animations left in them would reach the next
  // test.
  void TearDown() override {
    zframe::image_db.reset();
    zframe::animation_db.reset();
    BattleTest::TearDown();
  }
  // Returns the emitter's own list, which changes with every tick. Copy the shared pointer to keep
  // looking at a particle after its death.
  static const std::vector<std::shared_ptr<Particle>>& live(const EntityPtr& e) {
    return e->particle_system->particles;
  }
  // A frame listed twice is counted twice, so the result equals the number of live particles when
  // each one's frame stands in the list once.
  static int frames_in(const Store* s, const EntityPtr& e) {
    int n = 0;
    for (const auto& p : live(e)) {
      n += static_cast<int>(std::count(s->render_frames.begin(), s->render_frames.end(), p->f));
    }
    return n;
  }
};

TEST(ParticlePhases, KeysSpreadEvenlyOverTheLife) {
  struct Case {
    std::vector<double> keys;
    double phase;
    double want;
  };
  // Keys split the life into equal stretches, one fewer than there are keys. With {10, 20, 40},
  // phase 0.75 is 1.5 stretches in, halfway from 20 to 40, so 30. A single key holds for the whole
  // life, and an empty list gives the default, 99.
  const Case cases[] = {
      {{255, 0}, 0.5, 127.5},      {{255, 0}, 0, 255}, {{10, 20, 40}, 0.75, 30},
      {{10, 20, 40}, 0.25, 15},    {{7}, 0.9, 7},      {{}, 0.3, 99},
      {{0, 100, 0, 100}, 0.5, 50},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(particles::phase_value(c.keys, c.phase, 99), c.want) << c.phase;
  }
  EXPECT_EQ(particles::phase_value(std::nullopt, 0.5, 255), 255);
  // Past the last value (not reached by live particles) the default, with a log line.
  LogCapture log(systems_log(), zcore::log::ERROR_LEVEL);
  EXPECT_EQ(particles::phase_value(std::vector<double>{1, 2}, 1.0, 5), 5);
  EXPECT_TRUE(log.has("phase_interp has nil values"));
}

TEST_F(ParticlesTest, TheFirstParticleComesOneIntervalAfterInsertionAndFractionsCarryOver) {
  struct Case {
    double tl;
    double rate;
  };
  // The emission interval is exactly one tick, then two ticks, then 64 / 24 = 2.67 ticks, where a
  // fraction has to be carried from one particle to the next.
  for (const Case& c : {Case{1.0 / 30, 30}, Case{1.0 / 60, 30}, Case{1.0 / 64, 24}}) {
    Battle b({"particle_system"}, c.tl);
    // Lets the clock run on first, so that the insertion time differs from the start of the
    // battle.
    b.ticks(5);
    EntityPtr e = make("ps_trail");
    e->particle_system->emission_rate = c.rate;
    b.insert(e);
    b.ticks(1);
    const double t0 = b.store->tick_ts;  // the insertion time
    int first = 0;
    for (int k = 1; k <= 40; ++k) {
      b.ticks(1);
      const double t = b.store->tick_ts;
      // The template's lifetime of 10 s outlasts the 40 ticks, so no particle dies and the live
      // count is the total emitted.
      const int n = static_cast<int>(live(e).size());
      if (!first) {
        // The comparison is strict: an interval that has just been reached does not emit yet. At
        // 24 a second and 64 ticks a second the first particle comes at k = 3, since 3/64 > 1/24
        // while 2/64 is not.
        if (t - t0 > 1 / c.rate) {
          first = k;
          EXPECT_GE(n, 1) << c.tl;
        } else {
          EXPECT_EQ(n, 0) << c.tl << " tick " << k;
        }
      }
      if (first) {
        // Whatever the tick length, the total follows the elapsed time; it lags by less than
        // two when the interval is exactly one tick (emission waits for more than it).
        EXPECT_GT(n, (t - t0) * c.rate - 2) << c.tl << " tick " << k;
        // The small margin absorbs rounding where the product is a whole number.
        EXPECT_LE(n, (t - t0) * c.rate + 1e-9) << c.tl << " tick " << k;
      }
    }
    EXPECT_GT(first, 0);
    EXPECT_EQ(frames_in(b.store.get(), e), static_cast<int>(live(e).size()));
  }
  // Exact in binary: 24 per second at 64 ticks per second gives 3 particles every 8 ticks.
  Battle b({"particle_system"}, 1.0 / 64);
  EntityPtr e = make("ps_trail", "{particle_system = {emission_rate = 24}}");
  b.insert(e);
  // The first tick does the insertion; the 64 after it make exactly one second.
  b.ticks(1 + 64);
  EXPECT_EQ(live(e).size(), 24u);
}

TEST_F(ParticlesTest, AlphaAndScaleFollowTheLifeAndAParticleDiesAtPhaseOne) {
  // Rate 16 at 32 ticks a second: the first particle is born on a tick, 2 ticks after
  // insertion, and lives exactly 1 s.
  const double tl = 1.0 / 32;
  Battle b({"particle_system"}, tl);
  EntityPtr e =
      make("ps_trail", R"({particle_system = {emission_rate = 16, particle_lifetime = {1, 1},
      alphas = {255, 0}, scales_x = {1, 3}, scale_var = {2, 2}, sort_y_offsets = {0, -10}}})");
  b.insert(e);
  b.drawn_ticks(1);
  const double t0 = b.store->tick_ts;
  b.drawn_ticks(3);
  ASSERT_EQ(live(e).size(), 1u);
  // Held by a pointer of its own, so the particle and its frame can still be read after the
  // emitter has dropped them.
  std::shared_ptr<Particle> p = live(e)[0];
  // The particle is due 2 ticks after insertion but emitted only on the third, when more than the
  // interval has passed. Its birth time is the due time, not the tick that made it, so it is
  // already one tick old here.
  EXPECT_EQ(p->ts, t0 + 2 * tl);
  b.drawn_ticks(15);  // half its life
  ASSERT_EQ(b.store->tick_ts, p->ts + 0.5);
  EXPECT_EQ(p->f->alpha, 127.5);
  // The keys {1, 3} give 2 at half life, times the fixed variation of 2. The y scale has no keys
  // and shows the variation alone.
  EXPECT_EQ(p->f->scale->x, 2 * 2);
  EXPECT_EQ(p->f->scale->y, 2);
  EXPECT_EQ(p->f->sort_y_offset, -5);
  b.drawn_ticks(15);
  // Age is now 31 of 32 ticks, so 1/32 of the way down from 255 to 0 is left.
  EXPECT_EQ(p->f->alpha, 255.0 / 32);
  b.drawn_ticks(1);  // phase exactly 1
  EXPECT_EQ(b.store->tick_ts, p->ts + 1);
  EXPECT_TRUE(p->f->removed);
  EXPECT_EQ(std::count(b.store->render_frames.begin(), b.store->render_frames.end(), p->f), 0);
  EXPECT_EQ(std::count(live(e).begin(), live(e).end(), p), 0);
}

TEST_F(ParticlesTest, ATrackedEmitterSpreadsItsParticlesAlongTheMove) {
  const double tl = 1.0 / 32;
  Battle b({"particle_system"}, tl);
  EntityPtr bullet = make("bullet_test");
  b.insert(bullet);
  // The bullet enters the battle a tick ahead, so it is there to be tracked when the emitter
  // arrives.
  b.ticks(1);
  // 96 a second: exactly 3 particles a tick.
  EntityPtr e = make("ps_trail", "{particle_system = {emission_rate = 96, track_rotation = true}}");
  e->particle_system->track_id = bullet->id;
  e->particle_system->track_offset = Point{0, 5};
  b.insert(e);
  b.ticks(1);
  // Already at its insertion the emitter stands at the tracked position plus the offset, (0, 0) +
  // (0, 5).
  EXPECT_EQ(e->pos->x, 0);
  EXPECT_EQ(e->pos->y, 5);
  bullet->pos->x = 30;
  b.ticks(1);
  ASSERT_EQ(live(e).size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The births are spread over the tick, so particle i lies i/3 of the way from the old place to
    // the new one: 0, 10 and 20. The emitter itself ends the tick at 30.
    EXPECT_EQ(live(e)[static_cast<size_t>(i)]->pos.x, 10 * i);
    EXPECT_EQ(live(e)[static_cast<size_t>(i)]->pos.y, 5);
    EXPECT_EQ(live(e)[static_cast<size_t>(i)]->r, 0.5);  // the bullet's first sprite
  }
  EXPECT_EQ(e->pos->x, 30);
}

TEST_F(ParticlesTest, AnEmitterWhoseTrackedEntityLeftEndsAfterItsLastParticle) {
  const double tl = 1.0 / 30;
  Battle b({"particle_system"}, tl);
  EntityPtr bullet = make("bullet_test");
  b.insert(bullet);
  EntityPtr e =
      make("ps_trail", "{particle_system = {emission_rate = 30, particle_lifetime = {0.3, 0.3}}}");
  e->particle_system->track_id = bullet->id;
  b.insert(e);
  b.ticks(10);
  const size_t before = live(e).size();
  ASSERT_GT(before, 0u);
  simulation.queue_remove_entity(bullet);
  b.ticks(1);
  // Losing the tracked entity does not remove the emitter at once. It stops emitting and its
  // source lifetime becomes 0, so it goes when its particles have died.
  EXPECT_FALSE(e->particle_system->emit);
  EXPECT_EQ(e->particle_system->source_lifetime, 0);
  EXPECT_LE(live(e).size(), before);
  int ticks = 0;
  // The cap makes an emitter that never ends fail the test instead of hanging it.
  while (b.has(e) && ticks < 30) {
    b.ticks(1);
    ++ticks;
  }
  EXPECT_FALSE(b.has(e));
  // The youngest particle has at most 0.3 s, or 9 ticks, left to live; three more ticks are
  // allowed for the emitter to notice and be removed.
  EXPECT_LE(ticks * tl, 0.3 + 3 * tl);
  EXPECT_TRUE(b.store->render_frames.empty());
}

TEST_F(ParticlesTest, NamesCycleOrAreDrawnAndFramesTakeTheirOrder) {
  zframe::image_db.reset();
  for (const char* n : {"a", "b", "c"}) {
    auto f = std::make_shared<zframe::AtlasFrame>();
    f->size = {4, 4};
    zframe::image_db.db_atlas[n] = f;
  }
  Battle b({"particle_system"}, 1.0 / 32);
  EntityPtr cyc = make("ps_trail",
                       "{particle_system = {emission_rate = 32, names = {'a', 'b', 'c'}, "
                       "cycle_names = true, draw_order = 3}}");
  EntityPtr rnd =
      make("ps_trail", "{particle_system = {emission_rate = 32, names = {'a', 'b', 'c'}}}");
  b.insert(cyc);
  b.insert(rnd);
  b.drawn_ticks(1 + 32);
  ASSERT_GE(live(cyc).size(), 7u);
  for (size_t i = 0; i < live(cyc).size(); ++i) {
    const auto& p = live(cyc)[i];
    // Indexes count from 1. List position equals birth order here because nothing dies within the
    // 10 s lifetime.
    EXPECT_EQ(p->name_idx, static_cast<int>(i % 3) + 1);
    EXPECT_EQ(p->f->ss, zframe::image_db.db_atlas[std::string(1, static_cast<char>('a' + i % 3))]);
    // The entity id is added below the draw order's step of 100000, so emitters of equal order do
    // not mix: order 3 gives 300000 + id.
    EXPECT_EQ(p->f->draw_order, 100000 * 3 + cyc->id);
  }
  std::set<int> drawn;
  for (const auto& p : live(rnd)) {
    drawn.insert(p->name_idx);
    // Without a draw order: older particles first.
    EXPECT_EQ(p->f->draw_order, std::floor(p->ts * 100));
  }
  EXPECT_EQ(drawn, (std::set<int>{1, 2, 3}));
}

TEST_F(ParticlesTest, AnimatedParticlesAdvanceWithTheBattleClock) {
  zframe::image_db.reset();
  for (int i = 1; i <= 4; ++i) {
    auto f = std::make_shared<zframe::AtlasFrame>();
    zframe::image_db.db_atlas[zframe::frame_name("spark", i)] = f;
  }
  zframe::animation_db.reset();
  zframe::animation_db.load_table(zcore::Value::map(
      {{"animations",
        zcore::Value::map(
            {{"spark_fly", zcore::Value::map({{"prefix", "spark"}, {"from", 1}, {"to", 4}})}})}}));
  const double tl = 1.0 / 32;
  Battle b({"particle_system"}, tl);
  // One particle, born on a tick; its animation at half speed (15 frames a second).
  EntityPtr e = make("ps_trail", R"({particle_system = {emission_rate = 16, name = "spark_fly",
      animated = true, animation_fps = 15, loop = true}})");
  b.insert(e);
  b.drawn_ticks(4);
  ASSERT_EQ(live(e).size(), 1u);
  std::shared_ptr<Particle> p = live(e)[0];
  std::vector<std::string> shown;
  for (int k = 0; k < 40; ++k) {
    const double age = b.store->tick_ts - p->ts;
    // The database is asked in its own time at 30 frames a second, so the age is scaled by 15 /
    // 30: a particle 0.5 s old shows the frame for 0.25 s.
    std::optional<zframe::AnimationFrame> want =
        zframe::animation_db.fn("spark_fly", age * 15 / 30, true);
    ASSERT_TRUE(want);
    EXPECT_EQ(p->f->ss, zframe::image_db.db_atlas[want->name]) << k;
    // Only changes are noted, as each animation frame stays up for about two ticks (32 / 15).
    if (shown.empty() || shown.back() != want->name) shown.push_back(want->name);
    b.drawn_ticks(1);
  }
  // Over 1.25 s at 15 frames a second the four frames came round more than once.
  EXPECT_GE(shown.size(), 8u);
  EXPECT_EQ(shown[0], "spark_0001");
  EXPECT_EQ(shown[1], "spark_0002");
}

TEST_F(ParticlesTest, SpeedsSpreadsDurationsAndDelays) {
  const double tl = 1.0 / 32;
  Battle b({"particle_system"}, tl);
  EntityPtr e = make("ps_trail", R"({pos = v(100, 50), particle_system = {emission_rate = 32,
      emit_speed = {20, 40}, emit_direction = 1, emit_spread = 0.25, emit_area_spread = v(10, 4),
      emit_offset = v(0, 7), spin = {1, 2}, emit_duration = 0.5}})");
  EntityPtr late = make("ps_trail", "{particle_system = {emission_rate = 32, ts_offset = 1}}");
  b.insert(e);
  b.insert(late);
  b.ticks(1 + 32);
  // Emission stopped once more than 0.5 s had passed since it started.
  EXPECT_FALSE(e->particle_system->emit);
  // Emission starts one interval late and stops only after more than 0.5 s, hence a tolerance
  // around 16.
  EXPECT_NEAR(static_cast<double>(live(e).size()), 0.5 * 32, 2);
  for (const auto& p : live(e)) {
    const double len = std::hypot(p->speed.x, p->speed.y);
    EXPECT_GE(len, 20 - 1e-9);
    EXPECT_LT(len, 40);
    const double a = std::atan2(p->speed.y, p->speed.x);
    // The spread reaches to each side of the direction, giving angles from 0.75 to 1.25.
    EXPECT_GE(a, 1 - 0.25 - 1e-9);
    EXPECT_LT(a, 1 + 0.25);
    EXPECT_GE(p->spin, 1);
    EXPECT_LT(p->spin, 2);
    // Born inside the spread box around the offset point, then moved by its own speed.
    const double age = p->last_ts - p->ts;
    // Speed is constant, so stepping back by the age at the last move recovers the birthplace.
    const Point born = p->pos - p->speed * age;
    // The area spread is a full width and height, so 10 by 4 means 5 and 2 to each side of (100,
    // 57).
    EXPECT_GE(born.x, 100 - 5 - 1e-9);
    EXPECT_LT(born.x, 100 + 5 + 1e-9);
    EXPECT_GE(born.y, 50 + 7 - 2 - 1e-9);
    EXPECT_LT(born.y, 50 + 7 + 2 + 1e-9);
  }
  // Delayed by a second: nothing yet.
  EXPECT_TRUE(live(late).empty());
  b.ticks(33);
  EXPECT_FALSE(live(late).empty());
}

TEST_F(ParticlesTest, RemovingAnEmitterDropsItsLiveParticlesAtOnce) {
  Battle b({"particle_system"}, 1.0 / 30);
  EntityPtr e = make("ps_trail", "{particle_system = {emission_rate = 30}}");
  EntityPtr other = make("ps_trail", "{particle_system = {emission_rate = 30}}");
  b.insert(e);
  b.insert(other);
  b.ticks(20);
  ASSERT_FALSE(live(e).empty());
  const size_t others = live(other).size();
  // Unlike an emitter that lost its tracked entity, one removed outright does not wait for its
  // particles.
  simulation.queue_remove_entity(e);
  b.ticks(1);
  EXPECT_TRUE(live(e).empty());
  EXPECT_EQ(b.store->render_frames.size(), live(other).size());
  EXPECT_GE(live(other).size(), others);
}

// Particles of a battle not drawn for a while move, age and die as in one drawn after every tick,
// and from the first drawing after it their frames are the same: place, turn, scale, alpha, depth
// offset and animation frame.
TEST_F(ParticlesTest, ABattleNotDrawnForAWhileShowsTheSameParticlesOnceDrawn) {
  zframe::image_db.reset();
  for (int i = 1; i <= 4; ++i) {
    zframe::image_db.db_atlas[zframe::frame_name("spark", i)] =
        std::make_shared<zframe::AtlasFrame>();
  }
  zframe::animation_db.reset();
  zframe::animation_db.load_table(zcore::Value::map(
      {{"animations",
        zcore::Value::map(
            {{"spark_fly", zcore::Value::map({{"prefix", "spark"}, {"from", 1}, {"to", 4}})}})}}));
  struct Seen {
    std::vector<std::string> ticks;  // each tick's particles (place and age)
    std::vector<std::string> drawn;  // their frames after the ticks drawn again
  };
  auto run = [&](bool undrawn) {
    // The same seed gives both runs the same random lifetimes, speeds and spins, so drawing is
    // their only difference.
    zcore::random_seed(99);
    const double tl = 1.0 / 30;
    Battle b({"particle_system"}, tl);
    EntityPtr e = make("ps_trail", R"({pos = v(100, 50), particle_system = {emission_rate = 20,
        name = "spark_fly", animated = true, animation_fps = 20, loop = true,
        particle_lifetime = {0.3, 0.6}, emit_speed = {20, 40}, emit_spread = 1, spin = {1, 2},
        alphas = {255, 0}, scales_x = {1, 3}, scales_y = {2, 1}, sort_y_offsets = {0, -10}}})");
    b.insert(e);
    Seen out;
    auto frames = [&] {
      std::string d;
      for (const auto& p : live(e)) {
        const RenderFrame& f = *p->f;
        // Seventeen significant digits tell any two different doubles apart, so equal text means
        // equal values.
        d += fmt::sprintf("%.17g,%.17g %.17g %.17g,%.17g %.17g %.17g %s|", f.pos.x, f.pos.y, f.r,
                          f.scale->x, f.scale->y, f.alpha, f.sort_y_offset.value_or(-1),
                          f.ss_name);
      }
      return d;
    };
    b.ticks(10);
    // These 40 ticks last 1.33 s against lifetimes of at most 0.6 s, so particles are born and die
    // without ever being drawn in the undrawn run.
    for (int k = 0; k < 40; ++k) {
      b.ticks(1);
      if (!undrawn) render_frames_in_order(b.store.get());
      std::string t;
      for (const auto& p : live(e)) {
        t += fmt::sprintf("%.17g,%.17g %.17g %.17g|", p->pos.x, p->pos.y, p->r, p->ts);
      }
      // The number of frames is noted too, so that frames of dead particles must leave the list
      // even while nothing is drawn.
      out.ticks.push_back(t + std::to_string(b.store->render_frames.size()));
    }
    for (int k = 0; k < 3; ++k) {
      b.ticks(1);
      render_frames_in_order(b.store.get());
      out.drawn.push_back(frames());
    }
    return out;
  };
  const Seen drawn = run(false);
  const Seen undrawn = run(true);
  EXPECT_EQ(undrawn.ticks, drawn.ticks);
  EXPECT_EQ(undrawn.drawn, drawn.drawn);
  ASSERT_FALSE(drawn.drawn.empty());
  // Guards against two empty pictures passing as equal.
  EXPECT_NE(drawn.drawn[0], "");
}

}  // namespace
