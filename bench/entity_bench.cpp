// Speed of the entity model: creating entities from a template, and one tick of a battle's
// worth of scripted entities that walk and wait.
#include <benchmark/benchmark.h>

#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/store.h"
#include "all/systems.h"
#include "all/utils.h"
#include "lib/zcore/random.h"

namespace {

// A unit template of the usual size: a dozen components, two sprites, a melee attack.
void unit_templates(EntityDb& E) {
  auto t = E.register_t("bench_enemy");
  E.add_comps(t, {"pos", "heading", "health", "health_bar", "render", "ui", "unit", "enemy",
                  "motion", "nav_path", "main_script", "sound_events", "vis", "info", "melee"});
  // The lines below set up sprites[0], which is this clone only as long as the render component
  // starts with no sprites of its own.
  t->render->sprites.push_back(*E.clone_c<Sprite>("sprite"));
  t->render->sprites[0].prefix = "enemy_goblin";
  t->render->sprites[0].angles =
      AngleSets{{"walk", {"walkingRightLeft", "walkingUp", "walkingDown"}}};
  t->render->sprites[0].angles_stickiness = GroupDegrees{{"walk", 10}};
  t->health->hp_max = 50;
  t->motion->max_speed = 36;
  t->vis->flags = F_ENEMY;
  t->sound_events->death = SoundIds{"DeathHuman"};
}

// An endless coroutine: pick a random point, walk to it one step per resume, wait between 0.2 and
// 1.0 seconds, then pick again. It holds plain pointers, so the entity and the store must outlive
// it.
zcore::Co<void> walk_and_wait(Entity* self, Store* store, MainScript*) {
  while (true) {
    utils::set_destination(self, Point{utils::frandom(0, REF_W), utils::frandom(0, REF_H)});
    while (!utils::walk(self, store->tick_length)) {
      auto facing = utils::animation_name_facing_point(self, "walk", self->motion->dest);
      utils::animation_start(self, facing->name, facing->flip, store->tick_ts, -1, 1);
      // One step of walking per resume. Without this yield the whole route would be walked inside
      // a single tick and the per-tick cost would mean nothing.
      co_await zcore::yield();
    }
    bool broken = co_await utils::y_wait(store, utils::frandom(0.2, 1.0));
    (void)broken;
  }
}

void BM_CreateTenThousandEntities(benchmark::State& state) {
  EntityDb E;
  E.load(std::vector<EntityDb::Module>{{EntityDb::ORDER_TEMPLATES, "bench", &unit_templates}});
  // Looked up once, so the timed loop measures copying the template and not finding it by name.
  EntityPtr tpl = E.get_template("bench_enemy");
  for (auto _ : state) {
    std::vector<EntityPtr> made;
    made.reserve(10000);
    for (int i = 0; i < 10000; ++i) made.push_back(E.create_entity(*tpl));
    benchmark::DoNotOptimize(made.back()->id);
    // Teardown is kept out of the timing. The vector drops its references before the database
    // releases its entities, and the id counter goes back to 1 so that each iteration starts from
    // the same numbering. clear() keeps the capacity, so freeing the vector's buffer still falls
    // in the timed part.
    state.PauseTiming();
    made.clear();
    E.last_id = 1;
    E.release_entities();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_CreateTenThousandEntities)->Unit(benchmark::kMillisecond);

void BM_TickOfScriptedEntities(benchmark::State& state) {
  zcore::random_seed(7);
  const int count = static_cast<int>(state.range(0));
  EntityDb E;
  E.load(std::vector<EntityDb::Module>{{EntityDb::ORDER_TEMPLATES, "bench", &unit_templates}});
  // The script goes on the template before any entity is made from it, so that the entities
  // created below start with it.
  E.get_template("bench_enemy")->main_script->update =
      ScriptUpdateFn::bind("bench.walk_and_wait", &walk_and_wait);
  Store store;
  simulation.init(&store, systems::table(), {"mod_lifecycle", "main_script"}, 1.0 / 30);
  for (int i = 0; i < count; ++i) {
    EntityPtr e = E.create_entity("bench_enemy");
    e->pos->x = utils::frandom(0, REF_W);
    e->pos->y = utils::frandom(0, REF_H);
    simulation.queue_insert_entity(e);
  }
  // The first tick after the queueing runs untimed, which keeps its one-off work out of the steady
  // per-tick figure.
  simulation.do_tick();
  for (auto _ : state) simulation.do_tick();
  state.SetItemsProcessed(state.iterations() * count);
  // The simulation is a global that was given the address of the local store, so the pointer is
  // cleared before the store goes out of scope.
  simulation.store = nullptr;
}
BENCHMARK(BM_TickOfScriptedEntities)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
