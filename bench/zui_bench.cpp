// The UI toolkit: building a window of about 300 views from a template (evaluation, filtering,
// inclusion and construction), and one frame of update and draw of it on an offscreen window.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "lib/zframe/font_db.h"
#include "lib/zframe/zui_db.h"
#include "lib/zframe/zui_window.h"
#include "platform/graphics.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;
using zcore::Value;

// A folder with a window template of 30 rows, each a panel holding an included row template
// of a label, two image views, a button with a caption, a clipped box and four small views.
struct Templates {
  // Writes both templates to a folder in the system's temporary directory, then points the
  // database at it. Files left there under the same names are overwritten.
  Templates() {
    dir = fs::temp_directory_path() / "zui_bench_templates";
    fs::create_directories(dir);
    std::ofstream(dir / "bench_window.tbl") << R"(
      local rows = {}
      return {class = 'ZWindow', size = v(ctx.w, ctx.h), children = {
        )" <<
        [] {
          // Rows are stacked 10 units apart, so row 29 sits at 290 and the last one ends at 300,
          // within the 320 of height. The WHEN condition holds for the width of 480 that ctx()
          // gives.
          std::string s;
          for (int i = 0; i < 30; ++i)
            s += "{class = 'ZView', id = 'row" + std::to_string(i) + "', pos = v(0, " +
                 std::to_string(i * 10) +
                 "), size = v(ctx.w, 10), children = {{template_name = "
                 "'bench_row', pos = v(2, 0), WHEN = ctx.w > 100}}},\n";
          return s;
        }() << "}}";
    // As written, a row comes to 11 objects: its holder, this root and nine below it. Thirty rows
    // and the window make 331.
    std::ofstream(dir / "bench_row.tbl") << R"(
      return {class = 'ZView', size = v(470, 10), colors = {background = {20, 20, 20, 128}},
        children = {
          {class = 'ZLabel', size = v(120, 10), text = string.format('Row %d', 1),
           font_name = 'NotoSansCJKjp-Regular', font_size = 8, text_align = 'left'},
          {class = 'ZImageView', pos = v(130, 0), size = v(10, 10), alpha = 0.5},
          {class = 'ZImageView', pos = v(145, 0), size = v(10, 10), r = rad(10)},
          {class = 'ZImageButton', pos = v(160, 0), size = v(60, 10), children = {
            {class = 'ZLabel', size = v(60, 10), text = 'OK'}}},
          {class = 'ZView', pos = v(230, 0), size = v(40, 10), clip = true, children = {
            {class = 'ZView', size = v(80, 10), colors = {background = {200, 0, 0, 255}}}}},
          {class = 'ZView', pos = v(280, 0), size = v(8, 8), UNLESS = ctx.compact},
          {class = 'ZView', pos = v(290, 0), size = v(8, 8)},
        }})";
    // Each ofstream above is a temporary that closes at the end of its statement, so both files
    // are complete on disk before the database is given the folder.
    db.init(dir.string(), false);
  }
  ~Templates() { fs::remove_all(dir); }
  fs::path dir;
  zframe::ZuiDb db;
};

// Made on the first call and shared by both benchmarks, which first call it outside their timed
// loops or, for the build, just before its loop. The folder is removed when the static is
// destroyed at exit.
Templates& templates() {
  static Templates t;
  return t;
}

// The values the templates read as ctx. There is no compact key, which is what the UNLESS in the
// row template tests.
Value ctx() {
  return Value::map({{"w", 480}, {"h", 320}});
}

// Counts the object itself and everything beneath it, so a leaf gives 1.
int count_views(zframe::zui::ZObject& o) {
  int n = 1;
  for (auto& c : o.children) n += count_views(*c);
  return n;
}

void BM_ZuiBuildWindow(benchmark::State& state) {
  auto& t = templates();
  int views = 0;
  for (auto _ : state) {
    // The template is evaluated anew in every iteration. The window is also destroyed within the
    // iteration, so the timing covers its teardown and the count of its views too.
    auto w = zframe::zui::build_as<zframe::zui::ZWindow>(t.db.get_table("bench_window", ctx()));
    views = count_views(*w);
    benchmark::DoNotOptimize(w);
  }
  state.counters["views"] = views;
}
BENCHMARK(BM_ZuiBuildWindow)->Unit(benchmark::kMicrosecond);

void BM_ZuiFrameUpdateDraw(benchmark::State& state) {
  platform::window::Flags flags;
  flags.vsync = false;
  // A window that is already open is used again at whatever size it has; one is opened only when
  // there is none.
  if (!platform::window::is_open() && !platform::window::set_mode(480, 320, flags)) {
    state.SkipWithError("no OpenGL context");
    return;
  }
  // The fonts are loaded before the window is built, because the row's labels name the font they
  // use.
  zframe::font_db.init(std::string(VH_BINARY_DIR) + "/assets/all-phone/fonts");
  zframe::font_db.load();
  auto w =
      zframe::zui::build_as<zframe::zui::ZWindow>(templates().db.get_table("bench_window", ctx()));
  // A fixed pointer replaces the real one, so every update sees the same input and the result does
  // not depend on where the mouse is.
  w->read_pointer = [] { return zframe::zui::ZWindow::Pointer{100, 100, false}; };
  for (auto _ : state) {
    w->update(1 / 60.0);
    w->draw();
    // Flushing in every iteration charges the drawing queued by a frame to that frame.
    platform::graphics::flush();
  }
  state.counters["views"] = count_views(*w);
}
BENCHMARK(BM_ZuiFrameUpdateDraw)->Unit(benchmark::kMicrosecond);

}  // namespace
