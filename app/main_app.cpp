#include "app/main_app.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include "all-phone/font_subst.h"
#include "all/custom_script.h"
#include "all/error_screen.h"
#include "all/game_module.h"
#include "all/i18n.h"
#include "all/services/platform_services_utils.h"
#include "all/services/services.h"
#include "all/shell.h"
#include "all/storage.h"
#include "app/console_commands.h"
#include "app/headless_script.h"
#include "app/main_utils.h"
#include "app/placeholder_screen.h"
#include "app/screen_registry.h"
#include "conf.h"
#include "features_table.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/font_db.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/shader_db.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/crash_trace.h"
#include "platform/event.h"
#include "platform/filesystem.h"
#include "platform/graphics.h"
#include "platform/phone_bridge.h"
#include "platform/system.h"
#include "platform/window.h"
#include "version.h"
#include "vh2/game_module.h"

namespace app {

namespace {

using zcore::Value;

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("main");
  return l;
}

struct State {
  conf::Config config;
  std::unique_ptr<custom_script::Script> script;
  platform::ImageDataPtr icon;
  double sleep = 0.001;  // per-frame sleep
  bool graphics_block_pending = false;
};

State& st() {
  static State s;
  return s;
}

shell::Main& M() {
  return shell::main;
}

std::string upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return out;
}

void mount_content_roots() {
  for (const ContentRoot& r : content_roots()) {
    std::error_code ec;
    if (!std::filesystem::is_directory(r.real_path, ec)) {
      log().info("content root %s not found; skipped", r.real_path);
      continue;
    }
    std::string err;
    if (!platform::fs::mount(r.real_path, r.mount_point, true, &err))
      log().error("cannot mount content root %s at %s: %s", r.real_path, r.mount_point, err);
  }
}

// Development builds: an argument file `args.tbl` under the program prefix (a list of texts).
// It is read from the game's own content roots; the save folder is no part of that tree, so a
// file placed there never changes the command line.
void apply_args_file(std::vector<std::string>& args) {
  std::string path = VH_PATH_ROOT + "args.tbl";
  auto text = platform::fs::read(path);
  if (!text) return;
  auto v = zcore::read_data_text(*text, path);
  if (!v || !v->is_table()) return;
  std::vector<std::string> extra;
  for (int i = 1; i <= v->length(); ++i)
    if ((*v)[i].is_string()) extra.push_back((*v)[i].as_string());
  if (VH_TARGET == "desktop") {
    std::fprintf(stderr, "WARNING: appending the arguments of %s\n", path.c_str());
    args.insert(args.end(), extra.begin(), extra.end());
  } else {
    std::fprintf(stderr, "WARNING: replacing the arguments with those of %s\n", path.c_str());
    args = extra;
  }
}

void log_graphics_block() {
  if (M().log_output) log().error("%s", main_utils::get_graphics_features());
}

// Opens the window from the parameters and hands over to the director.
void load_director() {
  const Value& p = M().params;
  int w = p["width"].int_or(1024), h = p["height"].int_or(768);
  platform::window::Flags flags;
  flags.fullscreen = p["fullscreen"].truthy();
  flags.fullscreen_type = platform::window::FullscreenType::exclusive;
  flags.vsync = p["vsync"].truthy();
  flags.msaa = p["msaa"].int_or(0);
  flags.highdpi = p["highdpi"].truthy();
  flags.centered = false;
  if (flags.fullscreen) {
    // Full screen on the stand-in phone is its screen: a window of the device's size.
    if (auto screen = platform::phone_bridge::device_screen()) {
      flags.fullscreen = false;
      flags.centered = true;
      std::tie(w, h) = *screen;
    }
  }
  std::string err;
  if (!platform::window::set_mode(w, h, flags, &err))
    throw std::runtime_error("cannot open the window: " + err);
  if (st().icon) platform::window::set_icon(*st().icon);
  auto [dw, dh] = platform::window::get_drawable_size();
  if (dw != p["width"].int_or(-1) || dh != p["height"].int_or(-1)) {
    log().debug("patching width/height from %s,%s, to %s,%s dpi scale:%s", p["width"].describe(),
                p["height"].describe(), Value(dw).describe(), Value(dh).describe(),
                Value(platform::window::get_pixel_scale()).describe());
    p.set("width", dw);
    p.set("height", dh);
  }
  if (p["wpos"].is_table()) {
    auto coord = [&](int i) {
      const Value& v = p["wpos"][i];
      char* end = nullptr;
      if (v.is_string()) {
        long n = std::strtol(v.as_string().c_str(), &end, 10);
        if (end && !*end) return int(n);
        log().warning("window position %s is not a number; using 1", v.as_string());
      }
      return 1;
    };
    platform::window::set_position(coord(1), coord(2));
  }
  if (st().graphics_block_pending) {
    st().graphics_block_pending = false;
    log_graphics_block();
  }
  // A link that opened the app: the phone holds it before the game starts.
  if (p["deep_link"].is_string())
    platform::phone_bridge::desktop().open_deep_link(90, p["deep_link"].as_string());
  M().handler = M().director_factory ? M().director_factory(p) : placeholder_screen::create(p);
}

// --- callbacks -----------------------------------------------------------------------------

void update(double dt) {
  if (DEBUG && M().params["repl"].truthy() && !M().params["debug"].truthy())
    platform::console::poll();
  if (M().settings_store) M().settings_store->update(dt);
  if (M().handler) M().handler->update(dt);
  if (st().script) st().script->update(dt);
}

void draw() {
  if (M().handler) M().handler->draw();
}

// One event from the pump: the custom script sees it first, then the handler.
void dispatch(const platform::Event& e) {
  // The parameter record holds the window's size before anyone hears of the change.
  if (e.type == platform::EventType::resize && M().params.is_table()) {
    M().params.set("width", e.w);
    M().params.set("height", e.h);
  }
  // What the phone shows over the game (an advert) takes the taps first.
  if (platform::phone_bridge::overlay_input(e)) return;
  if (st().script && st().script->on_input(e)) return;
  if (M().handler) M().handler->on_input(e);
}

std::string current_traceback() {
  auto frames = platform::crash_trace::last_throw_frames();
  if (frames.empty()) frames = platform::crash_trace::current_frames(1);
  return platform::crash_trace::format_traceback(frames);
}

}  // namespace

std::vector<ContentRoot> content_roots() {
  std::vector<ContentRoot> out;
  const char* env = std::getenv("VH_CONTENT_ROOTS");
  if (env && *env) {
    std::string s = env;
    size_t start = 0;
    while (start <= s.size()) {
      size_t colon = s.find(':', start);
      if (colon == std::string::npos) colon = s.size();
      std::string item = s.substr(start, colon - start);
      start = colon + 1;
      if (item.empty()) continue;
      ContentRoot r;
      if (auto eq = item.find('='); eq != std::string::npos) {
        r.real_path = item.substr(0, eq);
        r.mount_point = item.substr(eq + 1);
      } else {
        r.real_path = item;
      }
      out.push_back(r);
    }
    return out;
  }
  out.push_back({VH_SOURCE_DIR, "/"});
  out.push_back({std::string(VH_BINARY_DIR) + "/assets", "/_assets"});
  return out;
}

void module_start(const char* argv0) {
  st().config = conf::configure();
  // The build identity is compiled in (no developer override in this build); the file
  // system starts and names the operating system.
  platform::fs::init(argv0);
  VH_OS = platform::system::get_os();
  // The program runs unpackaged from its content roots: the program prefix is empty and
  // the assets sit under "_assets/".
  set_path_globals("", "_assets/", VH_SOURCE_DIR);
  // Logging: development builds log at INFO with their default levels, release builds at
  // ERROR.
  zcore::Logger& root = zcore::log::root();
  root.level = DEBUG ? zcore::log::INFO_LEVEL : zcore::log::ERROR_LEVEL;
  zcore::log::default_level_by_name() = DEBUG ? log_levels_debug() : log_levels_release();
  // On the desktop the logger keeps its own output (standard output, or the log file once
  // one is open), so a log file receives every line.
  // The shell object, fresh (the hooks other modules registered stay).
  M().params = Value::table();
  M().handler.reset();
  M().log_output = nullptr;
  M().profiler_displayed = M().draw_stats_displayed = false;
  // The font database takes the fonts folder and the substitutions (unless a test put its own
  // hooks in place).
  if (!M().init_fonts)
    M().init_fonts = [](const std::string& folder) {
      zframe::font_db.init(folder);
      zframe::font_db.load();
    };
  if (!M().font_subst_fn)
    M().font_subst_fn = [](const std::string& alias, const std::string& face, const Value& adj) {
      std::optional<zframe::FontAdjust> a;
      if (adj.is_table()) {
        a.emplace();
        adj.as_table()->for_each([&](const Value& k, const Value& v) {
          if (k.is_string() && v.is_number()) (*a)[k.as_string()] = v.as_number();
        });
      }
      zframe::font_db.set_font_subst(alias, face, a);
    };
  // The phone's table of font substitutions per locale.
  if (!M().font_substs) font_subst::install(M());
  // The game that the shared code plays, before anything asks it for its content.
  install_game_module(&vh2_game());
  // The services the director and the screens reach.
  screen_registry::install_services();
  // The director drives the screens once the window is open.
  if (!M().director_factory) M().director_factory = screen_registry::create_director;
  custom_script::register_script("headless", [] { return headless_script::create(); });
  console_commands::register_all();
  if (st().config.joystick) platform::event::init();
  (void)std::time(nullptr);
}

void load(const std::vector<std::string>& given_args) {
  std::vector<std::string> args = given_args;
  // The save identity, then the content mounted from its roots (the desktop build is never
  // packaged, so there are no asset archives to mount). The save folder is not mounted: only
  // the storage layer reads it, and only its save files.
  std::string err;
  if (!platform::fs::set_identity(std::string(version.identity), &err))
    log().error("save directory: %s", err);
  mount_content_roots();
  // The saved settings, through the save storage unless a test put its own store in place.
  if (!M().settings_store) M().settings_store = &storage_settings_store();
  std::optional<Value> settings;
  if (M().settings_store) settings = M().settings_store->load_settings();
  // A copy: the command line goes into the parameters, never into the stored settings record
  // (which the storage keeps for the next reader).
  M().params = settings && settings->is_table() ? zcore::deep_copy(*settings) : Value::table();
  const Value& p = M().params;
  // The random generator and key repeat start. Then the parameters: the command line (and, in
  // development, the arguments file) over the saved settings, checked, completed with the
  // target's defaults and applied.
  main_utils::basic_init();
  if (DEBUG) apply_args_file(args);
  main_utils::parse_args(args, p);
  // A headless run has nobody to leave an error screen: from here on one ends the run with a
  // failure status, even before the driver starts (a window that cannot be opened).
  // Its waits count in frames from the start (the frame clock).
  if (p["custom_script"] == Value("headless")) {
    headless_script::leave_error_screens();
    headless_script::take_frame_clock();
  }
  main_utils::check_params(p);
  // Another edition's features table, in development builds.
  if (p["features"].is_string()) {
    if (DEBUG) {
      features::set_file(p["features"].as_string());
    } else {
      log().warning("-features is a development option; the build's table stays");
    }
  }
  const Value& locale = services::features().get("default_locale");
  const bool locale_chosen = p["locale"].is_string();
  main_utils::default_params(
      p, VH_GAME, VH_TARGET, platform_services::run_platform(),
      locale.is_string() ? std::optional<std::string>(locale.as_string()) : std::nullopt);
  main_utils::apply_params(p, VH_GAME, VH_TARGET, platform_services::run_platform());
  // At first start the device's language (or the edition's) picks the locale; it is kept in the
  // settings, so the game stays in it until the player chooses another.
  if (!locale_chosen && p["locale"].is_string() && M().settings_store)
    M().settings_store->keep("locale", p["locale"]);
  // A log level given as a parameter overrides the build's, for the loggers made so far too.
  if (p["log_level"].is_number())
    zcore::log::set_level(p["log_level"].int_or(zcore::log::ERROR_LEVEL));
  // The log file, headed by the version and graphics blocks (the graphics block once the
  // window, and with it the renderer, exists).
  M().log_output = main_utils::redirect_output(p);
  if (M().log_output) {
    log().error("%s", main_utils::get_version_info(version));
    if (platform::graphics::is_active())
      log_graphics_block();
    else
      st().graphics_block_pending = true;
  }
  // The debugger when asked for, and in development a summary of the parameters.
  main_utils::start_debugger(p);
  if (DEBUG) log().info("%s", main_utils::get_debug_info(p));
  // The fonts, when the asset pipeline has installed them.
  std::string fonts = VH_PATH_ASSETS_ALL_TARGET + "/fonts";
  if (platform::fs::is_file(fonts + "/ObelixPro.ttf") && M().init_fonts) M().init_fonts(fonts);
  // The game's animation table, generated with the atlases: every battle start loads it again
  // (and re-reads it in development), so each animation plays its real length.
  zframe::animation_db.table_path =
      zframe::game_table_file(VH_PATH_ASSETS_ROOT, std::string(VH_GAME));
  zframe::animation_db.load();
  // The language, the window's title in it, and the window's icon.
  M().set_locale(p["locale"].string_or(i18n::default_locale));
  platform::window::set_title(i18n::_("GAME_TITLE_" + upper(VH_GAME)));
  std::string icon = VH_PATH_ASSETS_GAME_TARGET + "/icons/icon256.png";
  if (platform::fs::is_file(icon)) st().icon = platform::ImageData::from_file(icon);
  // The phone always skips the desktop settings dialog, which this build has not.
  if (!p["skip_settings_dialog"].truthy())
    log().warning("the desktop settings dialog is not part of this build; starting the game");
  load_director();
  // Colour space, developer overlays and modules.
  main_utils::apply_colorspace(p, VH_GAME, VH_TARGET, platform_services::run_platform());
  if (p["profiler"].truthy()) log().warning("the profiler overlay is not part of this build");
  if (p["draw_stats"].truthy()) {
    log().error("---- LOADING DRAW STATS ----");
    log().warning("the frame-statistics overlay is not part of this build");
  }
  if (DEBUG && p["localuser"].truthy()) {
    log().error("---- LOADING LOCALUSER -----");
    log().warning("no localuser module in this build");
  }
  // The custom script named by the parameters, if any.
  if (p["custom_script"].is_string()) {
    const std::string& name = p["custom_script"].as_string();
    log().error("---- LOADING CUSTOM SCRIPT %s ----", name);
    st().script = custom_script::create(name);
    if (!st().script)
      log().error("no custom script named %s (known: %s)", name, [] {
        std::string s;
        for (auto& n : custom_script::names()) s += (s.empty() ? "" : ", ") + n;
        return s;
      }());
    else
      st().script->init();
  }
}

bool frame() {
  double start = platform::clock::get_time();
  platform::crash_trace::frame_started();
  for (const platform::Event& e : platform::event::pump()) {
    if (e.type == platform::EventType::quit) {
      quit();
      return false;
    }
    dispatch(e);
  }
  double dt = platform::clock::step();
  update(dt);
  platform::phone_bridge::device_frame();
  namespace g = platform::graphics;
  if (platform::window::is_open() && g::is_active()) {
    // A frame nobody sees is drawn all the same, without filling its pixels.
    struct Unseen {
      explicit Unseen(bool on) { platform::window::set_picture_unseen(on); }
      ~Unseen() { platform::window::set_picture_unseen(false); }
    } unseen(st().script && st().script->frame_unseen());
    g::clear();
    g::origin();
    draw();
    platform::phone_bridge::draw_overlay();
    if (st().script) st().script->after_draw();
    g::present();
    if (M().handler) M().handler->limit_fps(start, st().sleep);
  }
  if (st().sleep > 0) platform::clock::sleep(st().sleep);
  return true;
}

void quit() {
  log().info("Quitting...");
  // A quit the system asks for (the window closed) does not pass the director's quit: the
  // services stop here too (a second stop does nothing).
  services::platform_services().shutdown();
  shell::close_log();
}

void shutdown() {
  st().script.reset();
  st().icon.reset();
  st().graphics_block_pending = false;
  shell::close_log();
  M().handler.reset();
  // The screens are gone; the asset databases let go of their fonts, images and shaders while
  // the window, and with it the graphics state, still lives. Left to the end of the program,
  // they would free them after the graphics state itself.
  zframe::font_db.reset();
  zframe::image_db.reset();
  zframe::shader_db.reset();
  platform::console::stop();
  platform::crash_trace::watch_frames(0, nullptr);
  platform::event::clear();
  // Every quit closes the sound device; sounds still held go on silently until they go.
  platform::audio::close();
  platform::window::shutdown();
  platform::clock::set_fixed_step(std::nullopt);
}

int run(const std::vector<std::string>& args, const char* argv0) {
  platform::system::set_large_allocations_returned();
  platform::crash_trace::install_fatal_signal_report();
  // The framework's random generator is seeded from the wall clock, three values discarded.
  zcore::random_seed(uint64_t(std::time(nullptr)));
  for (int i = 0; i < 3; ++i) zcore::random();
  try {
    module_start(argv0);
    load(args);
    platform::clock::step();
    while (frame()) {
    }
  } catch (const std::exception& e) {
    std::string trace = current_traceback();
    error_screen::run(e.what(), trace);
    shutdown();
    return 1;
  } catch (...) {
    std::string trace = current_traceback();
    error_screen::run("unknown error", trace);
    shutdown();
    return 1;
  }
  shutdown();
  return 0;
}

}  // namespace app
