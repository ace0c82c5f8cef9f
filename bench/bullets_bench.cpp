// Speed of the bullet scripts: one tick of the main-script system with a battle full of bullets
// of mixed kinds in flight (bombs, enemy bombs, homing missiles, bolts, enemy bolts, shotgun
// shots and rays) and enemies for them to follow, none arriving during the run.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/bullet_options.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/store.h"
#include "all/systems.h"
#include "lib/zcore/random.h"
#include "lib/zframe/animation_db.h"

namespace {

EntityPtr bullet_template(const std::string& name, const std::string& script, bool insert) {
  EntityPtr t = entity_db.register_t(name);
  entity_db.add_comps(t, {"pos", "render", "bullet", "main_script"});
  t->render->sprites[0].animated = false;
  if (insert) t->main_script->insert = ScriptInsertFn::find("scripts." + script + ".insert");
  t->main_script->update = ScriptUpdateFn::find("scripts." + script + ".update");
  Bullet& b = *t->bullet;
  b.damage_min = 1;
  b.damage_max = 2;
  b.damage_radius = 40;
  // Slow and long, so that nothing lands while the benchmark runs.
  b.flight_time = 100000;
  b.min_speed = 0.001;
  b.max_speed = 0.002;
  b.acceleration_factor = 0.05;
  b.turn_speed = 5;
  b.max_track_distance = 1e9;
  b.hide_radius = 8;
  b.rotation_speed = 10;
  return t;
}

void BM_BulletsTick(benchmark::State& state) {
  zframe::animation_db.reset();
  entity_db.load(std::vector<EntityDb::Module>{});
  auto enemy = entity_db.register_t("bench_enemy");
  entity_db.add_comps(enemy, {"pos", "enemy", "nav_path", "vis", "health", "unit", "motion"});
  const char* kinds[][2] = {{"bomb", "1"},     {"enemy_bomb", "1"}, {"missile", "1"},
                            {"bolt", "1"},     {"bolt_enemy", "1"}, {"shotgun", "1"},
                            {"ray_enemy", "0"}};
  auto trail = entity_db.register_t("bench_trail");
  entity_db.add_comps(trail, {"pos", "particle_system"});
  trail->particle_system->emit = false;
  for (const auto& k : kinds) {
    EntityPtr t = bullet_template(std::string("bench_") + k[0], k[0], k[1][0] == '1');
    if (std::string(k[0]) == "ray_enemy") {
      t->add<BulletOptions>().hit_time = 100000;
      t->get<BulletOptions>()->image_width = 120;
    }
    if (std::string(k[0]) == "missile") t->bullet->particles_name = "bench_trail";
  }
  Store store;
  simulation.init(&store, systems::table(), {"main_script"}, 1.0 / 30);
  std::vector<EntityPtr> enemies;
  for (int i = 0; i < 40; ++i) {
    EntityPtr e = entity_db.create_entity("bench_enemy");
    e->pos->x = 100 + 20.0 * i;
    e->pos->y = 384;
    simulation.queue_insert_entity(e);
    enemies.push_back(e);
  }
  simulation.do_tick();
  for (int i = 0; i < state.range(0); ++i) {
    const auto& k = kinds[static_cast<size_t>(i) % std::size(kinds)];
    EntityPtr b = entity_db.create_entity(std::string("bench_") + k[0]);
    const EntityPtr& target = enemies[static_cast<size_t>(i) % enemies.size()];
    b->pos->x = zcore::random() * 1024;
    b->pos->y = 500 + zcore::random() * 200;
    b->bullet->from = zcore::Point(*b->pos);
    b->bullet->to = zcore::Point(*target->pos);
    b->bullet->target_id = target->id;
    simulation.queue_insert_entity(b);
  }
  simulation.do_tick();
  for (auto _ : state) {
    for (const EntityPtr& e : enemies) e->pos->x += 0.01;
    simulation.do_tick();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // Every bullet is still flying at the end (with the missiles' trails).
  state.counters["in_flight"] = static_cast<double>(store.entities.size() - enemies.size());
  simulation.store = nullptr;
}
BENCHMARK(BM_BulletsTick)->Arg(500);

}  // namespace
