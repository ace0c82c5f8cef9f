// A whole battle of the test stage, headless: simulated seconds per real second, ticks per
// second, and draw batches per frame (frames drawn through a renderer backend that counts).
// With towers, the player builds one of the four basic lines on every holder at the start and
// upgrades each tower a level every 5 s up to level 3, as scripted actions would.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/game.h"
#include "all/level_files.h"
#include "all/render_batches.h"
#include "all/systems_render.h"
#include "all/tower_menus.h"
#include "all/user_casts.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "platform/frame_rate.h"
#include "tools/battle/stand_ins.h"

namespace {

constexpr const char* SITES[] = {"tower_build_archer", "tower_build_barrack", "tower_build_mage",
                                 "tower_build_engineer"};

// The player's part: gold enough, builds on every free holder once, then the next level of
// every tower every 5 s.
void play_towers(Store* s, double& next_upgrade) {
  s->player_gold = std::max(s->player_gold, 5000);
  if (s->tick_ts < next_upgrade) return;
  next_upgrade += 5;
  int n = 0;
  for (const auto& [id, e] : s->entities) {
    if (!e->tower || e->tower->upgrade_to || e->pending_removal) continue;
    const std::string& name = e->template_name;
    // Confirmed from the tower's menu, as the HUD does.
    std::optional<std::string> to;
    if (e->tower_holder) {
      if (next_upgrade <= 5.5) to = SITES[n++ % 4];
    } else if (name.size() > 2 && name[name.size() - 2] == '_' && name.back() < '3' &&
               name.back() >= '1') {
      to = name.substr(0, name.size() - 1) + char(name.back() + 1);
    }
    if (!to) continue;
    if (const tower_menus::Item* item =
            tower_menus::ring_item(tower_menus::current(), *e, *s, {}, to))
      tower_menus::confirm(*item, e, *s);
  }
}

void BM_WholeBattleOfTheTestStage(benchmark::State& state) {
  const bool draw = state.range(0) != 0;
  const bool towers = state.range(1) != 0;
  zcore::log::root().level = zcore::log::OFF_LEVEL;
  const std::string data = std::string(VH_SOURCE_DIR) + "/tests/data/levels";
  level_files::set_dirs(data, data);
  battle_setup::ScratchSave save("vh_battle_bench", battle_runner::game());
  TICK_LENGTH = 1.0 / 30;

  const battle_setup::Options options;  // the test stage, campaign, normal, 1920 x 1080
  double sim_seconds = 0, real_seconds = 0, ticks = 0, frames = 0, batches = 0;
  for (auto _ : state) {
    zcore::random_seed(7);
    std::shared_ptr<Store> s = battle_setup::load_stage(options);
    if (!s) {
      state.SkipWithError("the test stage could not be loaded");
      break;
    }
    std::shared_ptr<Game> g = battle_setup::make_game(s, options);
    // The game's animation table and the battle's catalogues, as the runner loads them when it
    // draws nothing: no window needed.
    static const bool assets_loaded = [&] {
      battle_runner::load_assets(*g, false);
      return true;
    }();
    (void)assets_loaded;
    const auto t0 = std::chrono::steady_clock::now();
    g->init(options.screen_w, options.screen_h, [](const BattleOutcome&) {});
    battle_runner::insert_pieces(s.get());
    double next_upgrade = 0.5;
    while (!s->game_outcome && s->tick_ts < 900) {
      // The first wave is called as soon as its flag waits.
      if (s->wave_group_number == 0) user_casts::call_wave(s.get());
      if (towers) play_towers(s.get(), next_upgrade);
      g->update(TICK_LENGTH * 1.0001);
      if (draw) {
        // Only the renderer's work: no window, the batches count what they would draw.
        render_utils::new_frame();
        const auto& in_order = render_frames_in_order(s.get());
        int last = render_utils::draw_frames_range(in_order, 1, Z_GUI_DECALS - 1);
        last = render_utils::draw_frames_range(in_order, last + 1, Z_SCREEN_FIXED - 1);
        render_utils::draw_frames_range(in_order, last + 1, Z_GUI - 1);
        batches += render_utils::batches_drawn_this_frame();
        frames += 1;
      }
    }
    real_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    sim_seconds += s->tick_ts;
    ticks += s->tick;
    g->destroy();
  }
  state.counters["sim_s_per_real_s"] = sim_seconds / real_seconds;
  state.counters["ticks_per_s"] = ticks / real_seconds;
  if (draw) state.counters["batches_per_frame"] = frames ? batches / frames : 0;
}
BENCHMARK(BM_WholeBattleOfTheTestStage)
    ->ArgNames({"draw", "towers"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
