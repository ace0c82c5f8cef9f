// The phone's battle HUD over a running battle of the test stage: one frame of the HUD's
// update and draw on the full template (the info bar showing an enemy, the top bar rewritten),
// on an offscreen window; the draw calls of a HUD frame as a counter.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "all-phone/hud/game_gui.h"
#include "all-phone/view_classes.h"
#include "all/battle_setup.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "all/game.h"
#include "all/level_files.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "tools/battle/stand_ins.h"

namespace {

namespace g = platform::graphics;

void BM_HudFrameOverABattle(benchmark::State& state) {
  zcore::log::root().level = zcore::log::OFF_LEVEL;
  platform::window::Flags flags;
  flags.vsync = false;
  std::string err;
  if (!platform::window::set_mode(1136, 640, flags, &err)) {
    state.SkipWithError(("no window: " + err).c_str());
    return;
  }
  const std::string data = std::string(VH_SOURCE_DIR) + "/tests/data/levels";
  level_files::set_dirs(data, data);
  battle_setup::ScratchSave save("vh_hud_bench", battle_runner::game());
  TICK_LENGTH = 1.0 / 30;
  zcore::random_seed(7);
  battle_setup::Options options;
  options.screen_w = 1136;
  options.screen_h = 640;
  options.draw = true;
  std::shared_ptr<Store> s = battle_setup::load_stage(options);
  view_classes::register_all();
  if (!s || !game_gui::prepare_for_tools(true)) {
    state.SkipWithError("the test stage or the HUD's assets could not be loaded");
    return;
  }
  std::shared_ptr<Game> game = battle_setup::make_game(s, options);
  battle_runner::load_assets(*game, true);
  game->hud_factory = [] { return std::make_unique<game_gui::GameGui>(); };
  game->init(options.screen_w, options.screen_h, [](const BattleOutcome&) {});
  battle_runner::insert_pieces(s.get());
  s->send_next_wave = true;
  for (int i = 0; i < 300; ++i) game->update(TICK_LENGTH * 1.0001);
  auto* hud = dynamic_cast<game_gui::GameGui*>(game->game_gui.get());
  // An enemy under the info bar, when one walks.
  for (const auto& [id, e] : s->entities) {
    if (e->info && e->info->fn && e->enemy) {
      hud->select_entity(e);
      break;
    }
  }
  double calls = 0, frames = 0;
  for (auto _ : state) {
    hud->update(1.0 / 60);
    g::clear(platform::Color{0, 0, 0, 255});
    hud->draw();
    g::present();
    calls += g::get_stats().drawcalls;
    frames += 1;
  }
  state.counters["draw_calls_per_frame"] = frames ? calls / frames : 0;
  game->destroy();
  platform::window::close();
}
BENCHMARK(BM_HudFrameOverABattle)->Unit(benchmark::kMicrosecond);

}  // namespace
