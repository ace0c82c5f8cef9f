// A synthetic endless battle on stage 02: creeps kept at a count along both roads (a new one
// at a road's start for each that dies or leaves), towers on points beside the roads (half of
// them barracks, three soldiers each), the lives and gold topped up so it never ends. The time
// of one tick (each frame's work as the game does it: director::update_frame) at 125, 250, 500
// and 1,000 creeps, with towers and soldiers in proportion, and its CPU microseconds per entity
// (`us_per_entity`) show how the tick grows with the entity count; `index` 0 has the searches
// walk every enemy or soldier instead of asking the spatial index, to compare the two (run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N).
// BM_Endless81FortyGroups plays stage 81's own endless battle from its data file and generator
// without drawing: an archer, a mage or a barracks on every build site, every group called as
// soon as it is ready, lives and gold topped up, until group 40 has been sent; its simulated
// seconds per CPU second, ticks per second and the peak resident memory at group 40.
#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/director.h"
#include "all/entity_db.h"
#include "all/game.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/spatial_index.h"
#include "all/stage.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "platform/audio.h"
#include "platform/frame_rate.h"
#include "tools/battle/stand_ins.h"

namespace {

constexpr const char* CREEPS[] = {"enemy_bouncer", "enemy_desert_raider",
                                  "enemy_desert_wolf_small"};
constexpr const char* TOWERS[] = {"tower_barrack_1", "tower_archer_1", "tower_barrack_1",
                                  "tower_mage_1"};

int live_enemies(const Store& s) {
  int n = 0;
  for (const auto& [id, e] : s.entities) n += e->enemy && !e->pending_removal;
  return n;
}

// A creep somewhere along a road (`spread`) or at its start.
void insert_creep(Store* s, int k, bool spread) {
  EntityPtr e = entity_db.create_entity(CREEPS[k % 3]);
  if (!e || !e->nav_path) return;
  const int pi = 1 + k % std::max(1, path_db.count());
  e->nav_path->pi = pi;
  e->nav_path->spi = 1 + k % 3;
  const int start = path_db.get_start_node(pi);
  const int end = std::max(start + 1, path_db.get_end_node(pi) - 20);
  e->nav_path->ni = spread ? start + zcore::random(end - start) : start;
  if (e->pos) {
    const zcore::Point p = path_db.node_pos(pi, e->nav_path->spi, e->nav_path->ni);
    e->pos->x = p.x;
    e->pos->y = p.y;
  }
  level_utils::queue_insert(s, e);
}

void BM_EndlessBattleTick(benchmark::State& state) {
  const int creeps = static_cast<int>(state.range(0));
  const int towers = static_cast<int>(state.range(1));
  const bool index_was = spatial_index::enabled();
  spatial_index::set_enabled(state.range(2) != 0);
  zcore::log::root().level = zcore::log::OFF_LEVEL;
  platform::audio::keep_frame_time();  // the sounds last their length in battle time
  level_files::set_dirs("", "");
  battle_setup::ScratchSave save("vh_endless_bench", battle_runner::game());
  TICK_LENGTH = 1.0 / 30;
  battle_setup::Options options;
  options.request = battle_request::for_stage("level02", GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL);
  zcore::random_seed(3);
  std::shared_ptr<Store> s = battle_setup::load_stage(options);
  if (!s) {
    state.SkipWithError("stage 02 could not be loaded");
    return;
  }
  std::shared_ptr<Game> g = battle_setup::make_game(s, options);
  battle_runner::load_assets(*g, false);
  g->init(options.screen_w, options.screen_h, [](const BattleOutcome&) {});
  // Towers beside the roads, every few nodes, their rally point on the road.
  const std::optional<StageLocations> where = level_utils::load_locations(s.get());
  const std::string style =
      where && !where->holders.empty() ? where->holders[0].style : std::string("grass");
  for (int t = 0; t < towers; ++t) {
    const int pi = 1 + t % std::max(1, path_db.count());
    const int start = path_db.get_start_node(pi);
    const int end = std::max(start + 1, path_db.get_end_node(pi));
    const int ni = start + (t / std::max(1, path_db.count()) * 7 + 5) % (end - start);
    const zcore::Point road = path_db.node_pos(pi, 1, ni);
    const zcore::Point side = path_db.node_offset_pos(t % 2 ? 60 : -60, pi, 1, ni);
    level_utils::insert_tower(s.get(), TOWERS[t % 4], style, side, road, std::nullopt,
                              zcore::Value(1000 + t));
  }
  for (int k = 0; k < creeps; ++k) insert_creep(s.get(), k, true);
  int next = creeps;
  director::Assets assets;
  double cpu = 0, entity_ticks = 0;
  auto tick = [&] {
    s->lives = 1000000;
    s->player_gold = 100000;
    for (int missing = creeps - live_enemies(*s); missing > 0; --missing)
      insert_creep(s.get(), next++, false);
    const double cpu0 = battle_runner::thread_cpu_seconds();
    director::update_frame(assets, g.get(), TICK_LENGTH * 1.0001);
    cpu += battle_runner::thread_cpu_seconds() - cpu0;
    entity_ticks += static_cast<double>(s->entities.size());
  };
  for (int i = 0; i < 300; ++i) tick();  // the soldiers out, the fights begun
  cpu = entity_ticks = 0;
  for (auto _ : state) tick();
  int soldiers = 0;
  for (const auto& [id, e] : s->entities) soldiers += e->soldier && !e->pending_removal;
  state.counters["us_per_entity"] = entity_ticks > 0 ? cpu * 1e6 / entity_ticks : 0;
  state.counters["entities"] = static_cast<double>(s->entities.size());
  state.counters["creeps"] = live_enemies(*s);
  state.counters["soldiers"] = soldiers;
  g->destroy();
  spatial_index::set_enabled(index_was);
}
void BM_Endless81FortyGroups(benchmark::State& state) {
  zcore::log::root().level = zcore::log::OFF_LEVEL;
  platform::audio::keep_frame_time();
  level_files::set_dirs("", "");
  battle_setup::ScratchSave save("vh_endless81_bench", battle_runner::game());
  TICK_LENGTH = 1.0 / 30;
  for (auto _ : state) {
    battle_setup::Options options;
    options.request = battle_request::for_stage("level81", GAME_MODE_ENDLESS, DIFFICULTY_NORMAL);
    zcore::random_seed(1);
    std::shared_ptr<Store> s = battle_setup::load_stage(options);
    if (!s) {
      state.SkipWithError("stage 81 could not be loaded");
      return;
    }
    std::shared_ptr<Game> g = battle_setup::make_game(s, options);
    battle_runner::load_assets(*g, false);
    g->init(options.screen_w, options.screen_h, [](const BattleOutcome&) {});
    director::Assets assets;
    auto frame = [&] {
      s->lives = 1000000;
      s->player_gold = 100000;
      director::update_frame(assets, g.get(), TICK_LENGTH * 1.0001);
    };
    frame();  // the data's entities enter the battle
    int k = 0;
    for (const auto& [id, e] : std::map<int, EntityPtr>(s->entities.begin(), s->entities.end())) {
      if (e->template_name != "tower_holder" || !e->tower || !e->pos) continue;
      level_utils::insert_tower(s.get(), TOWERS[k++ % 4], "desert", *e->pos,
                                e->tower->default_rally_pos, std::nullopt, e->tower->holder_id);
      level_utils::queue_remove(s.get(), e);
    }
    const double cpu0 = battle_runner::thread_cpu_seconds();
    const double ts0 = s->tick_ts;
    long ticks = 0;
    while (s->wave_group_number < 40 && ticks < 30 * 3600) {
      if (s->next_wave_group_ready) s->send_next_wave = true;
      frame();
      ++ticks;
    }
    const double cpu = battle_runner::thread_cpu_seconds() - cpu0;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["groups"] = s->wave_group_number;
    state.counters["sim_s_per_cpu_s"] = cpu > 0 ? (s->tick_ts - ts0) / cpu : 0;
    state.counters["ticks_per_s"] = cpu > 0 ? ticks / cpu : 0;
    state.counters["entities"] = static_cast<double>(s->entities.size());
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    g->destroy();
  }
}
BENCHMARK(BM_Endless81FortyGroups)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK(BM_EndlessBattleTick)
    ->ArgNames({"creeps", "towers", "index"})
    ->ArgsProduct({{125}, {10}, {0, 1}})
    ->ArgsProduct({{250}, {20}, {0, 1}})
    ->ArgsProduct({{500}, {40}, {0, 1}})
    ->ArgsProduct({{1000}, {80}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);

}  // namespace
