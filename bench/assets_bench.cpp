// Loading and unloading the atlas groups of a battle (stage 05's set with the hero and the
// HUD) through the image database's queued loading, on an offscreen window.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <thread>

#include "lib/zframe/image_db.h"
#include "platform/window.h"

namespace {

// Each iteration queues the battle and HUD groups on one ImageDb, polls until the queue reports
// done, then unloads the same groups, so the next iteration has them to load again. All three
// steps are timed.
const std::string kImages = std::string(VH_BINARY_DIR) + "/assets/vh2-phone/images/iphonehd";
constexpr double kBattle = 768.0 / 960.0 / 0.95;

const char* const kBattleGroups[] = {
    "go_decals",           "go_enemies_common", "go_towers",  "go_enemies_desert",
    "go_enemies_desert_b", "go_stages_desert",  "go_stage05", "go_stage05_bg",
    "go_barrack_pirates",  "go_hero_crab"};
const char* const kHudGroups[] = {"gui_common", "gui_portraits", "achievements",
                                  "encyclopedia_thumbs"};

void BM_BattleAtlasGroups(benchmark::State& state) {
  platform::window::Flags flags;
  flags.vsync = false;
  // A window that is already open is reused; if none can be opened, the benchmark is skipped
  // before its loop.
  if (!platform::window::is_open() && !platform::window::set_mode(320, 480, flags)) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  zframe::ImageDb db;
  int frames = 0;
  for (auto _ : state) {
    for (const char* g : kBattleGroups) db.queue_load_atlas(kBattle, kImages, g);
    for (const char* g : kHudGroups) db.queue_load_atlas(0.5, kImages, g);
    while (!db.queue_load_done()) {
      ++frames;
      std::this_thread::sleep_for(std::chrono::microseconds(200));  // the loading screen's frame
    }
    for (const char* g : kBattleGroups) db.unload_atlas(g, kBattle);
    for (const char* g : kHudGroups) db.unload_atlas(g, 0.5);
  }
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  // kAvgIterations divides the total by the iteration count: 500 unfinished polls over 10
  // iterations show as 50. The poll that ends a wait is not counted.
  state.counters["pump_calls"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  // Linux gives ru_maxrss in kilobytes. It is the peak of the whole process, so earlier benchmarks
  // count too.
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_BattleAtlasGroups)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
