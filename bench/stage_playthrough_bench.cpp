// Stage 01 played through in campaign with its committed player plan (the runner's
// tools/battle/plans/level01_campaign.txt), headless and without drawing: simulated seconds per
// real second, and the process's peak memory after the battles.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/game.h"
#include "all/level_files.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "platform/frame_rate.h"
#include "tools/battle/stand_ins.h"

namespace {

struct Step {
  double at = 0;
  std::string kind, holder, site;
};

// The plan's waves and builds, the only actions it holds.
std::vector<Step> read_plan(const std::string& file) {
  std::vector<Step> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    if (line.find(',') == std::string::npos) continue;
    std::stringstream words(line);
    std::string at, kind;
    std::getline(words, at, ',');
    std::getline(words, kind, ',');
    Step s{std::stod(at), kind, {}, {}};
    std::getline(words, s.holder, ',');
    std::getline(words, s.site, ',');
    out.push_back(s);
  }
  return out;
}

void act(Store* s, const Step& step) {
  if (step.kind == "wave") {
    s->send_next_wave = true;
    return;
  }
  for (const auto& [id, e] : s->entities) {
    if (e->tower_holder && e->tower && e->tower->holder_id.is_string() &&
        e->tower->holder_id.as_string() == step.holder) {
      e->tower->upgrade_to = step.site;
    }
  }
}

void BM_Stage01CampaignPlaythrough(benchmark::State& state) {
  zcore::log::root().level = zcore::log::OFF_LEVEL;
  level_files::set_dirs("", "");
  battle_setup::ScratchSave save("vh_stage_bench", battle_runner::game());
  TICK_LENGTH = 1.0 / 30;
  const std::vector<Step> plan =
      read_plan(std::string(VH_SOURCE_DIR) + "/tools/battle/plans/level01_campaign.txt");
  battle_setup::Options options;
  options.request = battle_request::for_stage("level01", GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL);
  double sim_seconds = 0, real_seconds = 0;
  int victories = 0;
  for (auto _ : state) {
    zcore::random_seed(1);
    std::shared_ptr<Store> s = battle_setup::load_stage(options);
    if (!s) {
      state.SkipWithError("stage 01 could not be loaded");
      break;
    }
    std::shared_ptr<Game> g = battle_setup::make_game(s, options);
    static const bool assets_loaded = [&] {
      battle_runner::load_assets(*g, false);
      return true;
    }();
    (void)assets_loaded;
    const auto t0 = std::chrono::steady_clock::now();
    g->init(options.screen_w, options.screen_h, [](const BattleOutcome&) {});
    size_t next = 0;
    while (!s->game_outcome && s->tick_ts < 1500) {
      while (next < plan.size() && s->tick_ts >= plan[next].at) act(s.get(), plan[next++]);
      g->update(TICK_LENGTH * 1.0001);
    }
    real_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sim_seconds += s->tick_ts;
    victories += s->game_outcome && s->game_outcome->victory;
    g->destroy();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["sim_s_per_real_s"] = sim_seconds / real_seconds;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
  state.counters["victories"] = victories;
}
BENCHMARK(BM_Stage01CampaignPlaythrough)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
