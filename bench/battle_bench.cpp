// A whole battle of the test stage, headless: simulated seconds per real second, ticks per
// second, and draw batches per frame (frames drawn through a renderer backend that counts).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "all/battle_rules.h"
#include "all/entity_db.h"
#include "all/game.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/render_batches.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/storage_io_generic.h"
#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "platform/frame_rate.h"
#include "platform/window.h"
// The runner's stand-in content, built into the benchmark (the benchmarks build from one folder).
#include "tools/battle/stand_ins.cpp"

namespace {

class CountingBatch : public render_utils::Batch {
 public:
  void clear() override {}
  void set_texture(const render_utils::Texture&) override {}
  void set_color(const platform::Color&) override {}
  void add(const platform::Quad&, double, double, double, double, double, double, double) override {
  }
  void draw() override {}
};
class CountingBackend : public render_utils::Backend {
 public:
  std::unique_ptr<render_utils::Batch> new_batch(int) override {
    return std::make_unique<CountingBatch>();
  }
  std::optional<render_utils::Texture> image(const std::string& a) override {
    return render_utils::Texture{a, nullptr};
  }
  void set_shader(const platform::ShaderPtr&, const zcore::Value&) override {}
  void set_color(const platform::Color&) override {}
};

void BM_WholeBattleOfTheTestStage(benchmark::State& state) {
  const bool draw = state.range(0) != 0;
  zcore::log::root().level = zcore::log::OFF_LEVEL;
  battle_runner::install_stand_ins();
  const std::string data = std::string(VH_SOURCE_DIR) + "/tests/data/levels";
  level_files::set_dirs(data, data);
  const auto save = std::filesystem::temp_directory_path() / "vh_battle_bench";
  std::filesystem::create_directories(save);
  storage.init(std::make_shared<storage_io::DirectoryFileSystem>(save));
  storage.create_slot(1);
  storage.set_active_slot(1);
  battle_rules().load_templates = [] { entity_db.load(); };
  // The atlas frames come from the generated assets, which need a (headless) context.
  static const bool assets = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    platform::window::Flags flags;
    flags.vsync = false;
    if (!platform::window::set_mode(480, 320, flags)) return false;
    battle_runner::load_assets();
    return true;
  }();
  if (!assets) state.SkipWithError("no headless window");
  TICK_LENGTH = 1.0 / 30;

  double sim_seconds = 0, real_seconds = 0, ticks = 0, frames = 0, batches = 0;
  for (auto _ : state) {
    zcore::random_seed(7);
    auto s = std::make_shared<Store>();
    s->level_name = "level98";
    s->level_idx = 98;
    s->level_mode = GAME_MODE_CAMPAIGN;
    s->level_difficulty = DIFFICULTY_NORMAL;
    entity_db.load();
    s->level = level_utils::load_level(s.get(), "level98");
    auto g = std::make_shared<Game>();
    g->battle_store = s;
    g->render_backend = [] { return std::make_unique<CountingBackend>(); };
    g->draw_enabled = false;
    const auto t0 = std::chrono::steady_clock::now();
    g->init(1920, 1080, [](const zcore::Value&) {});
    battle_runner::insert_pieces(s.get());
    s->send_next_wave = true;
    while (!s->game_outcome && s->tick_ts < 900) {
      g->update(TICK_LENGTH * 1.0001);
      if (draw) {
        // Only the renderer's work: no window, the batches count what they would draw.
        render_utils::new_frame();
        int last = render_utils::draw_frames_range(s->render_frames, 1, Z_GUI_DECALS - 1);
        last = render_utils::draw_frames_range(s->render_frames, last + 1, Z_SCREEN_FIXED - 1);
        render_utils::draw_frames_range(s->render_frames, last + 1, Z_GUI - 1);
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
  std::error_code ec;
  std::filesystem::remove_all(save, ec);
}
BENCHMARK(BM_WholeBattleOfTheTestStage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
