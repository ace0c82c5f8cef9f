// Stages 01 and 02 played through in campaign with their committed player plans (the runner's
// tools/battle/plans/levelNN_campaign.txt), headless and without drawing: simulated seconds per
// CPU second of the battle (`x_real_time`, one core), per real second, and the process's peak
// memory after the battles.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/game.h"
#include "all/level_files.h"
#include "all/tower_menus.h"
#include "all/user_casts.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "platform/frame_rate.h"
#include "tools/battle/stand_ins.h"

namespace {

struct Step {
  double at = 0;
  std::vector<std::string> words;  // the order and its arguments
};

std::vector<Step> read_plan(const std::string& file) {
  std::vector<Step> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    if (line.find(',') == std::string::npos) continue;
    std::stringstream words(line);
    std::string at, w;
    std::getline(words, at, ',');
    Step s{std::stod(at), {}};
    while (std::getline(words, w, ',')) s.words.push_back(w);
    out.push_back(s);
  }
  return out;
}

// A tower by the runner's names: "hNN" the tower on holder NN, else the first of a template.
EntityPtr named(Store* s, const std::string& name) {
  if (name.size() > 1 && name[0] == 'h') {
    EntityPtr found;
    for (const auto& [id, e] : s->entities) {
      if (!e->tower || e->pending_removal) continue;
      const zcore::Value& h = e->tower->holder_id;
      if ((h.is_string() && h.as_string() == name.substr(1)) ||
          (!h.is_nil() && h.describe() == name.substr(1)))
        found = e;
    }
    if (found) return found;
  }
  for (const auto& [id, e] : s->entities) {
    if (e->template_name == name && !e->pending_removal) return e;
  }
  return nullptr;
}

// The plan's orders as the HUD gives them: wave calls, builds and upgrades confirmed from the
// tower's menu, the hero's move, the powers cast at a point.
void act(Game& g, Store* s, const Step& step) {
  using tower_menus::Action;
  const std::vector<std::string>& w = step.words;
  if (w.empty()) return;
  auto menu = [&](const EntityPtr& t, std::vector<Action> actions, const std::string& arg) {
    if (!t || !t->tower) return;
    if (const tower_menus::Item* item =
            tower_menus::ring_item(tower_menus::current(), *t, *s, actions, arg))
      tower_menus::confirm(*item, t, *s);
  };
  if (w[0] == "wave") {
    user_casts::call_wave(s);
  } else if (w[0] == "build" && w.size() >= 3) {
    menu(named(s, "h" + w[1]), {Action::upgrade}, w[2]);
  } else if (w[0] == "upgrade" && w.size() >= 3) {
    menu(named(s, w[1]), {Action::upgrade, Action::unblock}, w[2]);
  } else if (w[0] == "rally" && w.size() >= 4) {
    EntityPtr e = named(s, w[1]);
    if (e && e->hero) user_casts::move_hero(e, Point{std::stod(w[2]), std::stod(w[3])});
  } else if (w[0] == "power" && w.size() >= 4) {
    user_casts::place_power(s, *g.sim, std::stoi(w[1]), std::stod(w[2]), std::stod(w[3]));
  }
}

double thread_cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void campaign_playthrough(benchmark::State& state, const std::string& stage) {
  zcore::log::root().level = zcore::log::OFF_LEVEL;
  level_files::set_dirs("", "");
  battle_setup::ScratchSave save("vh_stage_bench", battle_runner::game());
  TICK_LENGTH = 1.0 / 30;
  const std::vector<Step> plan =
      read_plan(std::string(VH_SOURCE_DIR) + "/tools/battle/plans/" + stage + "_campaign.txt");
  battle_setup::Options options;
  options.request = battle_request::for_stage(stage, GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL);
  double sim_seconds = 0, real_seconds = 0, cpu_seconds = 0;
  int victories = 0;
  for (auto _ : state) {
    zcore::random_seed(1);
    std::shared_ptr<Store> s = battle_setup::load_stage(options);
    if (!s) {
      state.SkipWithError("the stage could not be loaded");
      break;
    }
    std::shared_ptr<Game> g = battle_setup::make_game(s, options);
    static const bool assets_loaded = [&] {
      battle_runner::load_assets(*g, false);
      return true;
    }();
    (void)assets_loaded;
    // The battle's start (its fonts and text styles opened) belongs to the load.
    g->init(options.screen_w, options.screen_h, [](const BattleOutcome&) {});
    const auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = thread_cpu_seconds();
    size_t next = 0;
    while (!s->game_outcome && s->tick_ts < 1500) {
      while (next < plan.size() && s->tick_ts >= plan[next].at) act(*g, s.get(), plan[next++]);
      g->update(TICK_LENGTH * 1.0001);
    }
    cpu_seconds += thread_cpu_seconds() - cpu0;
    real_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sim_seconds += s->tick_ts;
    victories += s->game_outcome && s->game_outcome->victory;
    g->destroy();
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["x_real_time"] = sim_seconds / cpu_seconds;
  state.counters["sim_s_per_real_s"] = sim_seconds / real_seconds;
  state.counters["peak_rss_mb"] = static_cast<double>(usage.ru_maxrss) / 1024;
  state.counters["victories"] = victories;
}
void BM_Stage01CampaignPlaythrough(benchmark::State& state) {
  campaign_playthrough(state, "level01");
}
BENCHMARK(BM_Stage01CampaignPlaythrough)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Stage02CampaignPlaythrough(benchmark::State& state) {
  campaign_playthrough(state, "level02");
}
BENCHMARK(BM_Stage02CampaignPlaythrough)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
