// Whole runs of the game, headless: start-up, frames, screenshots, the log file, and an error
// inside a frame leading to the error screen and the crash report.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "all/custom_script.h"
#include "all/error_screen.h"
#include "all/game_module.h"
#include "all/shell.h"
#include "app/main_app.h"
#include "globals.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/font_db.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/shader_db.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"
#include "platform/phone_bridge.h"
#include "platform/system.h"
#include "platform/window.h"
#include "tests/support/expected_errors.h"
#include "tests/support/input_events.h"
#include "vh2/game_module.h"

namespace {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ShellRun : public ::testing::Test {
 protected:
  void SetUp() override {
    static int made = -1;
    if (made < 0) {
      std::string err;
      made = platform::window::set_mode(8, 8, {}, &err) ? 1 : 0;
      reason_ = err;
      platform::window::close();
    }
    if (!made) GTEST_SKIP() << "no OpenGL context here: " << reason_;
    dir_ = std::filesystem::temp_directory_path() /
           ("vh_run_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    setenv("VH_SAVE_DIR", (dir_ / "save").c_str(), 1);
    // The stand-in device as it ships, whatever this machine's settings say.
    unsetenv("VH_DEVICE_SCREEN");
    platform::phone_bridge::clear_scripted();
    platform::phone_bridge::set_config({});
  }
  void TearDown() override {
    unsetenv("VH_SAVE_DIR");
    unsetenv("VH_HEADLESS");
    shell::main.settings_store = nullptr;
    std::filesystem::remove_all(dir_);
  }
  int run(const std::string& plan, std::vector<std::string> extra = {}) {
    setenv("VH_HEADLESS", plan.c_str(), 1);
    std::vector<std::string> args = {"-custom_script", "headless", "-log_file", "run.log"};
    args.insert(args.end(), extra.begin(), extra.end());
    return app::run(args);
  }
  std::filesystem::path dir_;
  static inline std::string reason_;
};

TEST_F(ShellRun, RunsFramesTakesScreenshotsAndWritesTheLogFile) {
  test_log::ExpectErrors expected({"main.ERROR"});
  std::string shot = (dir_ / "frame3.png").string();
  ASSERT_EQ(run("frames=5;shot=3:" + shot), 0);
  // The phone's full screen on the desktop is the stand-in device's screen.
  auto img = platform::ImageData::from_file(shot);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->get_width(), 1440);
  EXPECT_EQ(img->get_height(), 720);
  std::string log = read_file(dir_ / "save/run.log");
  EXPECT_NE(log.find("-- VERSION INFO -- \nidentity  : vexhold_farmarch\n"), std::string::npos)
      << log;
  EXPECT_NE(log.find("-- GRAPHICS FEATURES -- "), std::string::npos);
  // Release builds log errors only.
  EXPECT_EQ(log.find("Quitting...") != std::string::npos, bool(DEBUG));
  ASSERT_GT(log.size(), 14u);
  EXPECT_EQ(log.substr(log.size() - 14), "<< closing >>\n") << log;
}

// A frame the custom script calls unseen is drawn with the window's picture unseen, and only
// that frame: the frame loop gives the picture back before the next update.
TEST_F(ShellRun, AFrameTheScriptCallsUnseenIsDrawnWithoutItsPicture) {
  test_log::ExpectErrors expected({"main.ERROR"});
  struct Probe : custom_script::Script {
    std::vector<std::string>* seen;
    int frames = 0;
    void init() override { platform::clock::set_fixed_step(1.0 / 30); }
    void update(double) override {
      ++frames;
      if (platform::window::is_picture_unseen()) seen->push_back("unseen during an update");
    }
    bool frame_unseen() override { return frames % 2 == 1; }
    void after_draw() override {
      seen->push_back(platform::window::is_picture_unseen() ? "unseen" : "seen");
      if (frames == 4) platform::event::push_quit();
    }
  };
  std::vector<std::string> seen;
  custom_script::register_script("unseen_probe", [&] {
    auto s = std::make_unique<Probe>();
    s->seen = &seen;
    return s;
  });
  ASSERT_EQ(app::run({"-custom_script", "unseen_probe"}), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"unseen", "seen", "unseen", "seen"}));
  EXPECT_FALSE(platform::window::is_picture_unseen());
}

TEST_F(ShellRun, StartUpLoadsTheGameAnimationTable) {
  test_log::ExpectErrors expected({"main.ERROR"});
  zframe::animation_db.reset();
  ASSERT_EQ(run("frames=2"), 0);
  EXPECT_TRUE(zframe::animation_db.has_animation("enemy_desertthug_attack"))
      << zframe::animation_db.table_path;
  EXPECT_EQ(zframe::animation_db.look_ahead(), TICK_LENGTH) << "the look-ahead is the run's tick";
  std::string log = read_file(dir_ / "save/run.log");
  EXPECT_EQ(log.find("animation table"), std::string::npos) << log;
  zframe::animation_db.reset();
}

// Fonts, images and shaders that the asset databases still held at the end of the program were
// freed into the graphics state after it was gone. A run now leaves nothing for the end,
// whether it quits or ends on the error screen.
TEST_F(ShellRun, QuittingFreesEveryFontImageAndShaderBeforeTheWindowCloses) {
  test_log::ExpectErrors expected({"error_screen.ERROR", "main.ERROR"});
  struct Probe : custom_script::Script {
    platform::graphics::Stats* seen;
    size_t* fonts_held;
    size_t* shaders_held;
    int frames = 0;
    void init() override { platform::clock::set_fixed_step(1.0 / 30); }
    void after_draw() override {
      // The frame that drew texts once the screen's groups are in (or a limit).
      ++frames;
      *seen = platform::graphics::get_stats();
      if (seen->fonts == 0 && frames < 600) return;
      *fonts_held = zframe::font_db.fonts.size();
      *shaders_held = zframe::shader_db.shaders.size();
      platform::event::push_quit();
    }
  };
  platform::graphics::Stats seen;
  size_t fonts_held = 0, shaders_held = 0;
  custom_script::register_script("asset_probe", [&] {
    auto s = std::make_unique<Probe>();
    s->seen = &seen;
    s->fonts_held = &fonts_held;
    s->shaders_held = &shaders_held;
    return s;
  });
  // A screen with texts (the splash shows none).
  ASSERT_EQ(app::run({"-custom_script", "asset_probe", "-screen", "widget_gallery"}), 0);
  platform::clock::set_fixed_step(std::nullopt);
  // The screen had its fonts and the director its shaders.
  EXPECT_GT(seen.fonts, 0);
  EXPECT_GT(fonts_held, 0u);
  EXPECT_GT(shaders_held, 0u);
  auto expect_all_freed = [](const std::string& how) {
    EXPECT_TRUE(zframe::font_db.fonts.empty()) << how;
    EXPECT_TRUE(zframe::shader_db.shaders.empty()) << how;
    EXPECT_TRUE(zframe::image_db.atlas_uses.empty()) << how;
    auto stats = platform::graphics::get_stats();
    EXPECT_EQ(stats.fonts, 0) << how;
    EXPECT_EQ(stats.images, 0) << how;
    EXPECT_EQ(stats.canvases, 0) << how;
  };
  expect_all_freed("after a quit");
  ASSERT_EQ(run("frames=30;error=3:the mill jammed"), 1);
  expect_all_freed("after the error screen");
}

class FixedSettings : public shell::SettingsStore {
 public:
  std::optional<zcore::Value> load_settings() override {
    auto v = zcore::Value::table();
    v.set("fullscreen", false);
    v.set("width", 640);
    v.set("height", 400);
    return v;
  }
  void update(double) override { ++updates; }
  int updates = 0;
};

TEST_F(ShellRun, TheSavedSettingsSizeTheWindowAndTheStoreIsUpdatedEachFrame) {
  test_log::ExpectErrors expected({"main.ERROR"});
  FixedSettings store;
  shell::main.settings_store = &store;
  ASSERT_EQ(run("frames=4"), 0);
  EXPECT_EQ(store.updates, 4);
  // A screenshot waits for the first screen to finish loading, so it runs more frames.
  std::string shot = (dir_ / "frame2.png").string();
  ASSERT_EQ(run("frames=4;shot=2:" + shot), 0);
  auto img = platform::ImageData::from_file(shot);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->get_width(), 640);
  EXPECT_EQ(img->get_height(), 400);
}

TEST_F(ShellRun, AnErrorInsideAFrameShowsTheErrorScreenAndFilesACrashReport) {
  test_log::ExpectErrors expected({"error_screen.ERROR", "main.ERROR"});
  std::string shot = (dir_ / "error.png").string();
  ASSERT_EQ(run("frames=30;error=3:the mill jammed;error_shot=" + shot), 1);
  // The screen: the error background with the message on it.
  auto img = platform::ImageData::from_file(shot);
  ASSERT_TRUE(img);
  platform::Color bg = img->get_pixel(5, 5);
  EXPECT_EQ(bg, (platform::Color{89, 157, 220, 255}));
  int text_pixels = 0;
  for (int y = 60; y < 140; ++y)
    for (int x = 60; x < 400; ++x)
      if (img->get_pixel(x, y).r > 200) ++text_pixels;
  EXPECT_GT(text_pixels, 50);
  // The crash report, handed to the stand-in bridge.
  auto reports = dir_ / "save/crash_reports";
  ASSERT_TRUE(std::filesystem::is_directory(reports));
  auto it = std::filesystem::directory_iterator(reports);
  ASSERT_NE(it, std::filesystem::directory_iterator());
  std::string report = read_file(it->path());
  EXPECT_EQ(report.rfind("Error: the mill jammed\nstack traceback:\n", 0), 0u) << report;
  EXPECT_NE(report.find("app::frame()"), std::string::npos) << report;
  // The last error lines come after the trace, newest first, without the report itself.
  EXPECT_NE(report.find("LOADING CUSTOM SCRIPT headless"), std::string::npos);
  // The log: the report at ERROR, then the closing line last.
  std::string log = read_file(dir_ / "save/run.log");
  size_t at = log.find("Error: the mill jammed");
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(log.find("<< closing >>"), at);
  EXPECT_EQ(log.find("Quitting..."), std::string::npos);
}

TEST_F(ShellRun, EveryEventReachesTheCustomScriptThenTheHandlerUnchanged) {
  test_log::ExpectErrors expected({"main.ERROR"});
  namespace ie = input_events;
  using T = platform::EventType;
  std::vector<std::string> heard;
  // Only the events the script queued: the window may report its own.
  auto ours = [](const platform::Event& e) {
    return e.type == T::keypressed || e.type == T::touchpressed ||
           (e.type == T::resize && e.w == 321);
  };
  struct Recorder : shell::Handler {
    std::vector<std::string>* heard;
    std::function<bool(const platform::Event&)> ours;
    void update(double) override {}
    void draw() override {}
    bool on_input(const platform::Event& e) override {
      if (!ours(e)) return false;
      std::string line = "handler " + ie::fields(e);
      // The parameter record already holds a new window size.
      if (e.type == T::resize) line += " width " + shell::main.params["width"].describe();
      heard->push_back(line);
      return true;
    }
  };
  struct Script : custom_script::Script {
    std::vector<std::string>* heard;
    std::function<bool(const platform::Event&)> ours;
    int frames = 0;
    void init() override {
      platform::clock::set_fixed_step(0.01);
      for (const platform::Event& e : {ie::key("s"), ie::key("h", true),
                                       ie::touch(int64_t(1) << 40, 3, 4, 0.5), ie::resize(321, 99)})
        platform::event::push(e);
    }
    void update(double) override {
      if (++frames == 2) platform::event::push_quit();
    }
    // The script keeps "s" for itself.
    bool on_input(const platform::Event& e) override {
      if (!ours(e)) return false;
      heard->push_back("script " + ie::fields(e));
      return e.type == T::keypressed && e.key == "s";
    }
  };
  custom_script::register_script("input_recorder", [&] {
    auto s = std::make_unique<Script>();
    s->heard = &heard;
    s->ours = ours;
    return s;
  });
  shell::main.director_factory = [&](const zcore::Value&) {
    auto r = std::make_shared<Recorder>();
    r->heard = &heard;
    r->ours = ours;
    return r;
  };
  int rc = app::run({"-custom_script", "input_recorder"});
  shell::main.director_factory = nullptr;
  EXPECT_EQ(rc, 0);
  const std::string h = ie::fields(ie::key("h", true)),
                    t = ie::fields(ie::touch(int64_t(1) << 40, 3, 4, 0.5)),
                    r = ie::fields(ie::resize(321, 99));
  EXPECT_EQ(heard, (std::vector<std::string>{"script " + ie::fields(ie::key("s")), "script " + h,
                                             "handler " + h, "script " + t, "handler " + t,
                                             "script " + r, "handler " + r + " width 321"}));
}

class BrokenSettings : public shell::SettingsStore {
 public:
  std::optional<zcore::Value> load_settings() override {
    throw std::runtime_error("settings exploded");
  }
};

TEST_F(ShellRun, AnErrorBeforeTheWindowExistsOpensAnEightHundredBySixHundredWindow) {
  test_log::ExpectErrors expected({"error_screen.ERROR"});
  BrokenSettings store;
  shell::main.settings_store = &store;
  install_game_module(nullptr);
  platform::ImageDataPtr shot;
  error_screen::frame_sleep = 0;
  error_screen::on_frame_drawn = [&](int) {
    shot = platform::graphics::capture_screenshot();
    platform::Event esc;
    esc.type = platform::EventType::keypressed;
    esc.key = "escape";
    platform::event::push(esc);
  };
  int rc = app::run({});
  error_screen::on_frame_drawn = nullptr;
  error_screen::frame_sleep = 0.1;
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(installed_game_module(), &vh2_game()) << "start-up installs the game first";
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->get_width(), 800);
  EXPECT_EQ(shot->get_height(), 600);
}

TEST_F(ShellRun, TheErrorScreenLeavesOnlyOnOkAfterATouch) {
  test_log::ExpectErrors expected({"error_screen.ERROR"});
  int asked = 0;
  platform::system::set_message_box_responder(
      [&](const std::string& title, const std::string&, const std::vector<std::string>& buttons) {
        EXPECT_EQ(title, "Quit Vexhold Farmarch?");
        EXPECT_EQ(buttons, (std::vector<std::string>{"OK", "Cancel"}));
        return ++asked == 1 ? 2 : 1;  // Cancel first, then OK
      });
  error_screen::frame_sleep = 0;
  error_screen::on_frame_drawn = [](int frame) {
    if (frame > 2) return;
    platform::Event t;
    t.type = platform::EventType::touchpressed;
    platform::event::push(t);
  };
  // A handler whose second update fails.
  struct Failing : shell::Handler {
    int n = 0;
    void update(double) override {
      if (++n == 2) throw std::runtime_error("stuck");
    }
    void draw() override {}
    bool on_input(const platform::Event&) override { return false; }
  };
  shell::main.director_factory = [](const zcore::Value&) { return std::make_shared<Failing>(); };
  int rc = app::run({});
  shell::main.director_factory = nullptr;
  platform::system::set_message_box_responder(nullptr);
  error_screen::on_frame_drawn = nullptr;
  error_screen::frame_sleep = 0.1;
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(asked, 2);
}

// A save folder made by hand holds saves, not content: a screen table or an argument file placed
// there changes nothing, while development builds still take the argument file from the game's
// own root.
TEST_F(ShellRun, FilesPlacedInTheSaveFolderNeverStandInForContentOrTheCommandLine) {
  test_log::ExpectErrors expected({"main.ERROR"});
  namespace sfs = std::filesystem;
  const sfs::path save = dir_ / "save", root = dir_ / "root", victim = dir_ / "precious.txt";
  auto args_file = [](const std::string& log) {
    return "return {\"-custom_script\", \"headless\", \"-log_file\", \"" + log + "\"}\n";
  };
  struct Case {
    const char* what;
    sfs::path planted;
    std::string text;
    const char* log_file;  // the log file the run writes in the save folder
  };
  const std::vector<Case> cases = {
      {"a screen table in the save folder", save / "vh2-phone/data/screens.tbl", "return {}\n",
       "run.log"},
      {"an argument file in the save folder", save / "args.tbl", args_file(victim.string()),
       "run.log"},
      {"an argument file in the game's own root", root / "args.tbl", args_file("from_args.log"),
       DEBUG ? "from_args.log" : "run.log"},
  };
  // The game's own root, in front of the repository's folders, for the last case.
  setenv("VH_CONTENT_ROOTS",
         (root.string() + ":" + VH_SOURCE_DIR + ":" + VH_BINARY_DIR + "/assets=/_assets").c_str(),
         1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sfs::remove_all(save);
    sfs::remove_all(root);
    sfs::create_directories(root);
    sfs::create_directories(c.planted.parent_path());
    std::ofstream(c.planted) << c.text;
    std::ofstream(victim) << "precious";
    EXPECT_EQ(run("frames=2"), 0);
    std::string log = read_file(save / c.log_file);
    EXPECT_NE(log.find("-- VERSION INFO --"), std::string::npos) << c.log_file;
    EXPECT_EQ(log.find("screen table"), std::string::npos) << log;
    EXPECT_EQ(read_file(victim), "precious");
  }
  unsetenv("VH_CONTENT_ROOTS");
}

}  // namespace
