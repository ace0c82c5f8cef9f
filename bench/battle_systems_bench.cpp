// Speed of the per-tick battle systems: the render system's refresh and sort of a battle's
// frames, the particle emitters, and the foremost-enemy search every tower makes.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/render_frame.h"
#include "all/store.h"
#include "all/systems.h"
#include "all/utils_targets.h"
#include "lib/zcore/random.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"

namespace {

// Times the systems on small synthetic scenes. The render and particle benchmarks fill the image
// and animation databases, register a template, complete it before creating entities from it, and
// run ticks with just the systems they name. The enemy search needs a path instead and is called
// directly on a table, without the simulation. The databases and the simulation are globals shared
// by the benchmarks, so each one sets up what it uses before its timed loop.
void setup_assets() {
  zframe::image_db.reset();
  // Frames 1 to 8 match the range of the bench_walk animation below. They are default-made
  // entries, so no image files are read.
  for (int i = 1; i <= 8; ++i) {
    zframe::image_db.db_atlas[zframe::frame_name("bench", i)] =
        std::make_shared<zframe::AtlasFrame>();
  }
  zframe::image_db.db_atlas["bench_smoke"] = std::make_shared<zframe::AtlasFrame>();
  zframe::animation_db.reset();
  zframe::animation_db.load_table(zcore::Value::map(
      {{"animations",
        zcore::Value::map(
            {{"bench_walk", zcore::Value::map({{"prefix", "bench"}, {"from", 1}, {"to", 8}})}})}}));
}

// Loads one path of three parallel lanes 20 apart in y, with 200 nodes each. Nodes are 6 apart in
// x, running from -100 to -100 + 6 * 199 = 1094.
void setup_path() {
  auto node = [](double x, double y) { return zcore::Value::map({{"x", x}, {"y", y}}); };
  zcore::Value c = zcore::Value::table(), l = zcore::Value::table(), r = zcore::Value::table();
  for (int k = 0; k < 200; ++k) {
    c.push(node(-100 + 6.0 * k, 384));
    l.push(node(-100 + 6.0 * k, 404));
    r.push(node(-100 + 6.0 * k, 364));
  }
  const PathDb::VisibleCoords field{REF_H, 0, 0, REF_W};
  path_db.load_value(
      zcore::Value::map({{"paths", zcore::Value::list({zcore::Value::list({c, l, r})})},
                         {"connections", zcore::Value::table()}}),
      field, "bench");
}

// Walking units with two sprites and a health bar, moving a little every tick.
void BM_RenderTick(benchmark::State& state) {
  setup_assets();
  entity_db.load(std::vector<EntityDb::Module>{});
  auto t = entity_db.register_t("bench_unit");
  entity_db.add_comps(t, {"pos", "render", "health", "health_bar"});
  // Prefix and name together spell bench_walk, the animation in the table; the second sprite is
  // not animated and names its atlas frame directly.
  t->render->sprites[0].prefix = "bench";
  t->render->sprites[0].name = "walk";
  t->render->sprites.push_back(*entity_db.clone_c<Sprite>("sprite"));
  t->render->sprites[1].animated = false;
  t->render->sprites[1].name = "bench_smoke";
  Store store;
  simulation.init(&store, systems::table(), {"render"}, 1.0 / 30);
  std::vector<EntityPtr> units;
  for (int i = 0; i < state.range(0); ++i) {
    EntityPtr e = entity_db.create_entity("bench_unit");
    e->pos->x = zcore::random() * REF_W;
    e->pos->y = zcore::random() * REF_H;
    simulation.queue_insert_entity(e);
    units.push_back(e);
  }
  // An untimed tick first, so that taking in the queued units is not measured.
  simulation.do_tick();
  for (auto _ : state) {
    // Shifts each unit by at most 0.5 up or down, so the tick works on changed positions; this
    // loop is timed with it.
    for (const EntityPtr& e : units) e->pos->y += zcore::random() - 0.5;
    simulation.do_tick();
  }
  // Items are render frames, not units, taken from the count after the last tick.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(store.render_frames.size()));
  // The store is a local, so the global simulation must not keep pointing at it after the return.
  simulation.store = nullptr;
}
BENCHMARK(BM_RenderTick)->Arg(100)->Arg(400);

// Emitters trailing smoke at 30 particles a second, each particle living 1 s.
void BM_ParticlesTick(benchmark::State& state) {
  setup_assets();
  entity_db.load(std::vector<EntityDb::Module>{});
  auto t = entity_db.register_t("bench_ps");
  entity_db.add_comps(t, {"pos", "particle_system"});
  t->particle_system->name = "bench_smoke";
  t->particle_system->emission_rate = 30;
  t->particle_system->particle_lifetime = {1, 1};
  t->particle_system->alphas = {255, 0};
  t->particle_system->emit_speed = std::vector<double>{10, 20};
  Store store;
  simulation.init(&store, systems::table(), {"particle_system", "render"}, 1.0 / 30);
  for (int i = 0; i < state.range(0); ++i)
    simulation.queue_insert_entity(entity_db.create_entity("bench_ps"));
  // 60 ticks of 1/30 s are 2 s, twice a particle's life, so by then old particles expire about as
  // fast as new ones appear: roughly 30 alive per emitter.
  for (int i = 0; i < 60; ++i) simulation.do_tick();  // to the steady state
  for (auto _ : state) simulation.do_tick();
  // Multiplying the final frame count by the iterations relies on that count staying nearly level
  // during the timed ticks.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(store.render_frames.size()));
  simulation.store = nullptr;
}
BENCHMARK(BM_ParticlesTick)->Arg(10)->Arg(40);

// One foremost-enemy search over a battle's worth of entities.
void BM_FindForemostEnemy(benchmark::State& state) {
  setup_path();
  entity_db.load(std::vector<EntityDb::Module>{});
  auto t = entity_db.register_t("bench_enemy");
  entity_db.add_comps(t, {"pos", "enemy", "nav_path", "vis", "health", "motion"});
  utils::EntityTable table;
  for (int i = 0; i < state.range(0); ++i) {
    EntityPtr e = entity_db.create_entity("bench_enemy");
    // The node index stays at 170 or below, within the 200 nodes of the lane, and the position is
    // then read from that node so the two agree.
    e->nav_path->ni = 20 + zcore::random(150);
    const zcore::Point p = path_db.node_pos(1, 1, e->nav_path->ni);
    e->pos->x = p.x;
    e->pos->y = p.y;
    e->motion->speed = zcore::Point{30, 0};
    table[e->id] = e;
  }
  for (auto _ : state) {
    auto f = utils::find_foremost_enemy(table, {512, 420}, 0, 180, 0.5);
    // Keeps the compiler from dropping a search whose result is otherwise unused.
    benchmark::DoNotOptimize(f);
  }
  path_db.init();
}
BENCHMARK(BM_FindForemostEnemy)->Arg(50)->Arg(200);

}  // namespace
