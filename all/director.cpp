/*
 * Moves the program from one screen to the next and runs the active one each frame. A screen
 * reports its outcome through a callback, which mostly just stores the next name and arguments;
 * the following update queues that screen's textures and sounds, waits for them, initialises the
 * screen and swaps it in, releasing what the old one had loaded. A loading screen may stand
 * between the two as a pair of doors. Battles and comics use the same path after their own
 * preparation. Databases, window and input are reached through small forwarding classes that the
 * director holds.
 */
#include "all/director.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

#include "all/director_pages.h"
#include "all/i18n.h"
#include "all/level_utils.h"
#include "all/pending_content.h"
#include "all/screen_names.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/store.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zframe/asset_files.h"
#include "lib/zframe/font_db.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/input_state_machine.h"
#include "lib/zframe/shader_db.h"
#include "lib/zframe/zui_db.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/filesystem.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "version.h"

namespace director {

using zcore::Value;

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("director");
  return l;
}

std::map<std::string, ScreenFactory>& registry() {
  static std::map<std::string, ScreenFactory> r;
  return r;
}
std::string& fallback_module() {
  static std::string m;
  return m;
}

// The director made last, not owned here. The constructor sets it and the destructor clears it, so
// get() gives nullptr when there is none.
Director* current = nullptr;

std::string num(double v) {
  return Value(v).describe();
}

// A number or a number written as text; never one that is not finite ("nan", "inf", 1e999),
// which no switch argument can use.
std::optional<double> number_of(const Value& v) {
  std::optional<double> d;
  if (v.is_number()) {
    d = v.as_number();
  } else if (v.is_string()) {
    char* end = nullptr;
    const std::string& s = v.as_string();
    double n = std::strtod(s.c_str(), &end);
    // The whole text has to be a number: "12" gives 12, while "12a" and an empty text give
    // nothing.
    if (end && end != s.c_str() && !*end) d = n;
  }
  if (d && !std::isfinite(*d)) return std::nullopt;
  return d;
}

// A whole number within range, given as a number or as number text; nothing otherwise.
std::optional<int> whole_of(const Value& v, zcore::IntRange range) {
  std::optional<double> d = number_of(v);
  // 3.5 is turned away here, before the range is checked, so a fraction is never rounded into a
  // valid stage or mode.
  if (!d || *d != std::floor(*d)) return std::nullopt;
  return zcore::checked_int(*d, range);
}

// The start-up option -custom of a screen asked by name: a comic's number, the credits' ending.
ScreenArgs args_of_custom(const std::string& screen, const Value& custom) {
  const std::optional<Screen> s = screen_names::find(screen);
  if (s == Screen::comic || s == Screen::comics) {
    std::optional<double> n = number_of(custom);
    ComicArgs comic;
    // A missing or unusable number is left unset here; queue_load_item_named then logs it and
    // queues no comic.
    comic.number = n ? zcore::checked_int(*n) : std::nullopt;
    return comic;
  }
  if (s == Screen::credits) return CreditsArgs{.ending = custom == Value("ending")};
  if (s == Screen::game_editor) {
    EditorArgs editor;
    editor.custom = whole_of(custom, battle_request::STAGES);
    if (!editor.custom && !custom.is_nil()) {
      log().error("-custom %s is not a stage from %d to %d; the editor starts without one",
                  custom.string_or(custom.describe()), battle_request::STAGES.lo,
                  battle_request::STAGES.hi);
    }
    return editor;
  }
  return {};
}

// A screen name that comes from outside the code (a start-up option, the screen table's next,
// a screen's outcome): itself when it is on the game's list of screens. Otherwise the map (the
// save slots when no slot is active) comes instead, with a warning: the player is never left
// on the old screen.
std::string checked_screen(const std::string& asked, const char* from) {
  if (screen_names::find(asked)) return asked;
  const Screen instead = storage.active_slot_idx ? Screen::map : Screen::slots;
  log().warning("%s %s names no screen; going to %s", from, asked, screen_names::name(instead));
  return screen_names::name(instead);
}

// Only nil and false count as off, so an option that was not given is off while any number or text
// is not.
bool flag_off(const Value& v) {
  return v.is_nil() || (v.is_bool() && !v.as_bool());
}

// The sound database reads real files: the real folder behind a folder of the game's file
// tree (the folder itself when it is real already or the tree is not mounted).
std::string real_folder(const std::string& folder, const std::string& probe) {
  namespace fs = std::filesystem;
  // The error code overload keeps a missing folder from throwing.
  std::error_code ec;
  if (fs::is_regular_file(folder + "/" + probe, ec)) return folder;
  std::string root = platform::fs::get_real_directory(folder + "/" + probe);
  if (root.empty()) return folder;
  // The folder's mount point is not known here: drop leading parts until the file is found.
  for (std::string rest = folder;;) {
    // For the folder a/b/sounds under the root /data this tries /data/a/b/sounds, then
    // /data/b/sounds, then /data/sounds, and gives back the folder as it came when none holds the
    // probe file.
    std::string candidate = root + "/" + rest;
    if (fs::is_regular_file(candidate + "/" + probe, ec)) return candidate;
    size_t slash = rest.find('/');
    if (slash == std::string::npos) return folder;
    rest = rest.substr(slash + 1);
  }
}

}  // namespace

// --- registry --------------------------------------------------------------------------------

void register_screen(const std::string& module, ScreenFactory factory) {
  // A later registration replaces the factory, but a screen that a director has already made stays
  // in its cache until it is fetched afresh.
  registry()[module] = std::move(factory);
}
bool has_screen(const std::string& module) {
  return registry().count(module) > 0;
}
void unregister_screen(const std::string& module) {
  registry().erase(module);
}
std::vector<std::string> screen_names() {
  std::vector<std::string> out;
  for (const auto& [name, factory] : registry()) out.push_back(name);
  return out;
}
void set_fallback_screen(const std::string& module) {
  fallback_module() = module;
}

// --- the databases ---------------------------------------------------------------------------

void Assets::load_atlas(double scale, const std::string& folder, const std::string& name,
                        bool queue) {
  if (queue)
    zframe::image_db.queue_load_atlas(scale, folder, name);
  else
    zframe::image_db.load_atlas(scale, folder, name);
}
void Assets::unload_atlas(const std::string& name, double scale) {
  zframe::image_db.unload_atlas(name, scale);
}
void Assets::load_catalogue(double scale, const std::string& folder, const std::string& name) {
  zframe::image_db.queue_load_catalogue(scale, folder, name);
}
int Assets::load_pages(const std::string& name, double scale,
                       const std::function<bool(const std::string& frame)>& wanted) {
  return zframe::image_db.load_pages(name, scale, wanted);
}
bool Assets::atlas_queue_done() {
  return zframe::image_db.queue_load_done();
}
void Assets::init_databases(const Value& params) {
  zframe::zui_db.init(
      VH_PATH_GAME_TARGET + "/data/zui_templates;" + VH_PATH_ALL_TARGET + "/data/zui_templates",
      DEBUG);
  // The text is looked up at each call, so templates built after a change of language get the new
  // one.
  zframe::zui_db.translate = [](const std::string& key) { return i18n::_(key); };
  zframe::shader_db.init(VH_PATH_ASSETS_ALL_TARGET + "/shaders", true);
  // The first candidate folder whose sounds folder holds the sound list; none: no sounds.
  for (const std::string& folder : {VH_PATH_ASSETS_GAME_TARGET}) {
    if (zframe::asset_files::is_file(folder + "/sounds/sounds.tbl")) {
      sound_db.init(real_folder(folder + "/sounds", "sounds.tbl"));
      break;
    }
  }
  zframe::image_db.use_canvas = params["image_db_uses_canvas"].truthy();
}
void Assets::set_sound_source_mode(const std::optional<std::string>& mode) {
  sound_db.global_source_mode = mode;
}
void Assets::load_sound_group(const std::string& name, bool queue) {
  // The database is initialised only when a sound list was found, so every sound call checks for
  // it and a build without sounds still runs.
  if (!sound_db.initialized) return;
  if (queue) {
    sound_db.queue_load_group(name);
  } else {
    sound_db.load_group_now(name);
  }
}
void Assets::unload_sound_group(const std::string& name) {
  if (sound_db.initialized) sound_db.unload_group(name);
}
bool Assets::sound_queue_done() {
  // Without a database nothing can be waiting, so the answer is yes; otherwise queued_item_ready
  // would hold every switch for good.
  return !sound_db.initialized || sound_db.queue_load_done();
}
void Assets::update_sounds(double dt) {
  if (sound_db.initialized) sound_db.update(dt);
}

void Assets::collect_garbage() {
  // The sizes that text fits tried and left, then the heap's free pages.
  zframe::font_db.give_back_unused();
  // This comes second so that the memory the fonts have just given up can be returned too.
  platform::system::release_free_memory();
}
int Assets::pages_read_on_draw() {
  return zframe::image_db.pages_read_on_draw;
}

// --- the framework -----------------------------------------------------------------------------

std::pair<int, int> Framework::window_size() {
  return platform::window::get_drawable_size();
}
double Framework::now() {
  return platform::clock::get_time();
}
void Framework::sleep(double seconds) {
  platform::clock::sleep(seconds);
}
void Framework::post_quit() {
  platform::event::push_quit();
}
void Framework::set_window_title(const std::string& title) {
  platform::window::set_title(title);
}
void Framework::set_locale(const std::string& locale) {
  shell::main.set_locale(locale);
}
bool Framework::key_down(const std::string& key) {
  return platform::event::is_key_down(key);
}
std::optional<std::string> Framework::read_file(const std::string& path) {
  return zframe::asset_files::read(path);
}

void InputStates::update(double dt, const std::optional<std::string>& state) {
  zframe::input_state_machine.update(dt, state);
}
void InputStates::proc_key(const std::optional<std::string>& state, const std::string& key,
                           bool isrepeat) {
  zframe::input_state_machine.proc_key(state, key, isrepeat);
}
void InputStates::proc_button(const std::optional<std::string>& state, int joystick,
                              const std::string& button) {
  zframe::input_state_machine.proc_button(state, joystick, button);
}
void InputStates::joystick_added(int joystick) {
  zframe::input_state_machine.joystickadded(joystick);
}
void InputStates::destroy_window(const std::string& window) {
  zframe::input_state_machine.destroy(window);
}

// --- helpers ---------------------------------------------------------------------------------

std::vector<std::string> replace_locale(const std::vector<std::string>& list,
                                        const std::optional<std::string>& locale) {
  const std::string loc = locale ? *locale : i18n::current_locale();
  std::vector<std::string> out;
  out.reserve(list.size());
  for (std::string s : list) {
    // The search goes on behind the inserted text, so a locale that itself contained the word
    // could not make it loop. With the locale en, go_LOCALE_x becomes go_en_x.
    for (size_t p = s.find("LOCALE"); p != std::string::npos; p = s.find("LOCALE", p + loc.size()))
      s.replace(p, 6, loc);
    out.push_back(std::move(s));
  }
  return out;
}

Director* get() {
  return current;
}

std::shared_ptr<Director> create(const Value& params,
                                 const std::function<void(Director&)>& configure) {
  auto d = std::make_shared<Director>();
  // The configure step runs between construction and init, the one moment to change the director's
  // parts before init uses them.
  if (configure) configure(*d);
  d->init(params);
  return d;
}

// --- the director ----------------------------------------------------------------------------

Director::Director()
    : assets(std::make_unique<Assets>()),
      framework(std::make_unique<Framework>()),
      input_states(std::make_unique<InputStates>()),
      game_services(std::make_unique<GameServices>()) {
  current = this;
  // A check that returns true makes next_from_table pass over the screen. The keys are the texts
  // that rows of the screen table give as skip_check.
  skip_checks["check_skip_consent"] = [] { return !services::consent().should_ask_consent(); };
  skip_checks["check_skip_splash_custom"] = [] {
    return !services::features().feature("show_splash_custom");
  };
  skip_checks["check_skip_consent_simple"] = [] {
    if (!services::features().feature("show_consent_simple")) return true;
    // The acceptance is the player's, kept in the global record, not a flag of the build.
    return storage.load_global()["simple_privacy_policy_accepted"].truthy();
  };
}

Director::~Director() {
  // A director made later may already be the current one, and destroying the older must not clear
  // it.
  if (current == this) current = nullptr;
}

std::string Director::texture_size() const {
  return params["texture_size"].string_or("iphonehd");
}

void Director::start_all_services() {
  services::platform_services().init(false);
  services::marketing().init();
}

// The order of the steps matters: the databases come first, the screen table is read before any
// screen is named, and the first screen is only requested here. The next update queues it.
void Director::init(const Value& p, const Value& props) {
  assets->init_databases(p);
  services::remote_config().init();
  game_services->init_achievements();
  services::platform_services().init(true);
  services::consent().init();
  const bool consent = services::consent().has_consent();
  const bool delay = services::features().feature("delay_services_init");
  // Without consent, or when the start is delayed, these services wait: item_done_callback starts
  // them after the consent answer or after the splash.
  if (consent && !delay) start_all_services();

  // Anything but a table becomes an empty one, so the lookups and set calls that follow have
  // something to work on.
  params = p.is_table() ? p : Value::table();
  // A caller that passes the table directly spares the file; otherwise it is read from the game's
  // data folder.
  if (props.is_table()) {
    item_props = props;
  } else {
    std::string path = VH_PATH_GAME_TARGET + "/data/screens.tbl";
    // Development builds: another edition's screen table (start-up option -screen_table).
    if (p["screen_table"].is_string()) {
      if (DEBUG)
        path = p["screen_table"].as_string();
      else
        log().warning("-screen_table is a development option; the build's table stays");
    }
    std::optional<std::string> text = framework->read_file(path);
    std::optional<Value> t = text ? zcore::read_data_text(*text, path) : std::nullopt;
    if (t && t->is_table() && (*t)["item_props"].is_table())
      item_props = (*t)["item_props"];
    else
      log().error("the screen table %s could not be read; no screen can be shown", path);
  }
  // This has to follow the assignment of params, since it writes the width and height into them.
  reset_screen_params();

  if (params["locale"].is_string()) {
    // The locale is set before the title is looked up, or the window would be named in the
    // previous language.
    framework->set_locale(params["locale"].as_string());
    std::string game(VH_GAME);
    std::transform(game.begin(), game.end(), game.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    framework->set_window_title(i18n::_("GAME_TITLE_" + game));
  }
  game_services->import_old_save("/data/data/" + std::string(version.bundle_id) +
                                 "/files/.Defaults.plist");

  // The splash is the usual start. The options below override it, and when several are given the
  // screen wins over the level and the level over the challenge.
  next_item_name = screen_names::name(Screen::splash);
  const Value &screen = params["screen"], &level = params["level"],
              &challenge = params["challenge"];
  if (screen.truthy() || level.truthy() || challenge.truthy()) {
    // Slot 1 is activated before the name is checked, because checked_screen chooses its fallback
    // by whether a slot is active.
    game_services->activate_slot_1();
    if (screen.truthy()) {
      const std::string name = checked_screen(screen.string_or(screen.describe()), "-screen");
      next_item_name = name;
      // find can be read without a test here: checked_screen returns only names on the list.
      next_item_args =
          ScreenSwitch::to(*screen_names::find(name), args_of_custom(name, params["custom"]));
      // The texture size is a director's setting that args_of_custom does not see, so it is added
      // afterwards.
      if (auto* editor = std::get_if<EditorArgs>(&next_item_args.args))
        editor->texture_size = texture_size();
    } else if (level.truthy()) {
      // The start-up options were checked; what still does not fit falls back the same way, so
      // the battle plays and records only what it has.
      auto option = [&](const char* key, zcore::IntRange range, int def) {
        const Value& v = params[key];
        // An option that was not given takes the default silently; one that was given but does not
        // fit takes it with a warning.
        std::optional<int> n = whole_of(v, range);
        if (!n && !v.is_nil())
          log().warning("-%s %s is not a whole number from %d to %d; using %d", key,
                        v.string_or(v.describe()), range.lo, range.hi, def);
        return n.value_or(def);
      };
      if (std::optional<int> stage = whole_of(level, battle_request::STAGES)) {
        next_item_name = screen_names::name(Screen::game);
        next_item_args = ScreenSwitch::to(
            Screen::game, battle_request::for_stage(
                              battle_request::level_name(*stage),
                              option("mode", battle_request::MODES, GAME_MODE_CAMPAIGN),
                              option("diff", battle_request::DIFFICULTIES, DIFFICULTY_NORMAL)));
      } else {
        log().warning("-level %s is not a stage from %d to %d; starting as usual",
                      level.string_or(level.describe()), battle_request::STAGES.lo,
                      battle_request::STAGES.hi);
      }
    } else {
      Value list = services::remote_config().challenges();
      Value found;
      if (!list.is_table()) {
        log().error("challenges are not defined");
      } else {
        // Entries count from 1, and the loop does not stop at a match, so of two rows with the
        // same id the later one is used.
        for (int i = 1; i <= list.length(); ++i)
          if (list[i].is_table() && list[i]["id"] == challenge) found = list[i];
      }
      if (found.is_nil()) {
        log().error("could not find challenge definition for %s",
                    challenge.is_string() ? challenge.as_string() : challenge.describe());
        // The splash was already set as the next screen; clearing it keeps a further update from
        // loading it while the program quits.
        next_item_name.reset();
        quit();
        return;
      }
      // The remote list's row, read once at this border.
      Value args = Value::table();
      args.set("level_idx", found["level_idx"]);
      args.set("level_mode", found["game_mode"]);
      args.set("level_difficulty", found["difficulty"]);
      args.set("level_challenge", found);
      next_item_name = screen_names::name(Screen::game);
      next_item_args = ScreenSwitch::to(Screen::game, battle_request::from_args(args));
    }
  }
}

void Director::quit() {
  log().debug("quitting...");
  // Quitting is only asked for here: the platform services shut down at once, while the event
  // posted below tells the main loop to end.
  quit_requested_ = true;
  services::platform_services().shutdown();
  framework->post_quit();
}

void Director::reset_screen_params(std::optional<bool> force_scissor) {
  auto [w, h] = framework->window_size();
  params.set("width", w);
  params.set("height", h);
  // A window of height 0 gives an aspect of 0 and, by the tests below, no scissor at all, which
  // also avoids the division.
  double aspect = h > 0 ? double(w) / h : 0;
  // A window too narrow keeps its full width, and the picture is centred vertically. If the
  // minimum were 1.25, a window of 1000 by 1000 would get a height of 800 starting at 100.
  if (h > 0 && aspect < MIN_SCREEN_ASPECT) {
    scissor_w = w;
    scissor_h = w / MIN_SCREEN_ASPECT;
    scissor_x = 0;
    scissor_y = (h - *scissor_h) / 2;
    scissor_enabled = true;
  } else if (h > 0 && aspect > MAX_SCREEN_ASPECT) {
    // A window too wide keeps its full height and is centred horizontally. If the maximum were
    // 1.75, a window of 2000 by 1000 would get a width of 1750 starting at 125.
    scissor_h = h;
    scissor_w = h * MAX_SCREEN_ASPECT;
    scissor_x = (w - *scissor_w) / 2;
    scissor_y = 0;
    scissor_enabled = true;
  } else {
    // Only the switch is turned off; the four numbers keep their last values.
    scissor_enabled = false;
  }
  // A forced value changes the switch but not the rectangle. Forced on before any rectangle was
  // worked out it has no effect, because draw also asks for all four numbers.
  if (force_scissor) {
    scissor_enabled = *force_scissor;
    log().info("forcing scissor value to %s", *force_scissor ? "true" : "false");
  }
  auto opt = [](const std::optional<double>& v) { return v ? num(*v) : std::string("nil"); };
  log().info("resetting screen params. w,h:%s,%s scissor:%s %s,%s,%s,%s", w, h,
             scissor_enabled ? "true" : "false", opt(scissor_x), opt(scissor_y), opt(scissor_w),
             opt(scissor_h));
}

// --- assets ----------------------------------------------------------------------------------

double Director::get_texture_scale(const std::string& item_name, double ref_res,
                                   const std::optional<std::string>& forced_texture_size) {
  std::string size = forced_texture_size ? *forced_texture_size : texture_size();
  // An alias of 0 or less marks a size that is not known. The replacement keeps the scale from
  // being worked out from it.
  if (texture_size_alias(size) <= 0) {
    log().error("unknown texture size %s; using iphonehd", size);
    size = "iphonehd";
  }
  double scale = texture_scale(size, item_name, ref_res);
  log().debug("item:%s ref_res:%s texture_size:%s forced_texture_size:%s-> scale:%s", item_name,
              num(ref_res), texture_size(),
              forced_texture_size ? *forced_texture_size : std::string("nil"), num(scale));
  return scale;
}

// Loads each group at the scale that belongs to the item's name and, when an owner is given, notes
// group and scale with it. Without a reference height the scale is 1. A caller that passes no
// owner has to release the groups itself or mean to keep them.
void Director::load_texture_groups(const std::vector<std::string>& groups, const std::string& size,
                                   std::optional<double> ref_height, bool queue,
                                   const std::string& item_name, Item* owner, bool unit_catalogues,
                                   const Stage* stage) {
  std::string folder = VH_PATH_ASSETS_GAME_TARGET + "/images/" + size;
  for (const auto& g : groups) {
    double scale = ref_height ? get_texture_scale(item_name, *ref_height, size) : 1.0;
    // For a held group of a battle only the catalogue is queued. Its pages follow in
    // load_battle_pages, once it is known which frames the battle can draw.
    if (queue && unit_catalogues && director_pages::held_group(g, stage))
      assets->load_catalogue(scale, folder, g);
    else
      assets->load_atlas(scale, folder, g, queue);
    // The entry goes into the newest batch. Callers add a batch per showing, so a cached screen
    // queued again before its last showing was released keeps the two sets apart.
    if (owner) {
      if (owner->loaded.empty()) owner->loaded.emplace_back();
      owner->loaded.back().atlases.emplace_back(g, scale);
    }
  }
}

// The scale is worked out as in the loading, so the size, reference height and item name must be
// those the groups were loaded with, or another atlas key is released.
void Director::unload_texture_groups(const std::vector<std::string>& groups,
                                     const std::string& size, std::optional<double> ref_height,
                                     const std::string& item_name) {
  for (const auto& g : groups) {
    double scale = ref_height ? get_texture_scale(item_name, *ref_height, size) : 1.0;
    assets->unload_atlas(g, scale);
  }
}

void Director::load_sound_groups(const std::vector<std::string>& groups, Item* owner, bool queue) {
  const Value& mode = params["audio_mode"];
  // The mode is set on every call, before the groups are asked for, and an option that is not text
  // clears it.
  assets->set_sound_source_mode(mode.is_string() ? std::optional(mode.as_string()) : std::nullopt);
  for (const auto& g : groups) {
    assets->load_sound_group(g, queue);
    if (owner) {
      if (owner->loaded.empty()) owner->loaded.emplace_back();
      owner->loaded.back().sounds.push_back(g);
    }
  }
}

// Asked on every frame while a screen is queued. The sound queue is not asked until the atlases
// are done, and the time step plays no part.
bool Director::queued_item_ready(double) {
  if (!assets->atlas_queue_done()) return false;
  return assets->sound_queue_done();
}

// Releases the oldest batch, the counterpart of the newest one that loading fills. An item with no
// batch left is passed over, so a second call releases nothing twice.
void Director::release_loaded(Item& item) {
  if (item.loaded.empty()) return;
  for (const auto& [name, scale] : item.loaded.front().atlases) assets->unload_atlas(name, scale);
  for (const auto& s : item.loaded.front().sounds) assets->unload_sound_group(s);
  item.loaded.pop_front();
}

void Director::unload_item(const ItemPtr& item) {
  if (!item) {
    log().debug("item nil");
    return;
  }
  // Such a screen is neither released nor destroyed, so it can be shown again as it stands.
  if (item->keep_loaded) return;
  // Every group is released exactly as it was loaded: the same names under the locale of
  // that moment (the language may have changed since) and the same scale.
  release_loaded(*item);
  if (auto battle = std::dynamic_pointer_cast<BattleItem>(item)) {
    // The text images the battle made at run time.
    assets->unload_atlas("temp_game_texts", battle->request.screen_scale);
    // The scale in the request was still needed for the line above, so the request is reset only
    // after this.
    item->destroy();
    // The cached screen keeps nothing of this battle for the next one.
    battle->request = BattleRequest{};
    battle->battle_store.reset();
    // Another battle may have taken this place in the meantime, and then it must stay.
    if (game == battle) game.reset();
  } else {
    item->destroy();
  }
  assets->collect_garbage();
}

// --- switching -------------------------------------------------------------------------------

ItemPtr Director::fetch(const std::string& module, bool afresh) {
  auto it = modules_.find(module);
  // The cache lets go of its instance and a new one is made below. Whoever still holds the old
  // one, such as active_item, keeps it alive through its shared pointer.
  if (afresh && it != modules_.end()) {
    modules_.erase(it);
    it = modules_.end();
  }
  ItemPtr item;
  if (it != modules_.end()) {
    item = it->second;
  } else {
    auto f = registry().find(module);
    // A factory that returns nothing is treated like a module that was never registered.
    if (f == registry().end() || !(item = f->second())) {
      const std::string& fb = fallback_module();
      // The fallback is refused when it is the very module that just failed, which would only fail
      // again.
      if (fb.empty() || fb == module || !registry().count(fb)) {
        log().error("screen module %s is not available", module);
        return nullptr;
      }
      // A screen this build does not have yet: said once (the stand-in is kept for the name).
      log().warning("screen module %s is not available; showing %s instead", module, fb);
      item = registry()[fb]();
      if (!item) return nullptr;
    }
    modules_[module] = item;
  }
  // Set on every fetch, so a cached screen also carries the language in force when it was last
  // asked for.
  item->locale_at_requirement = i18n::current_locale();
  return item;
}

// Prepares the named screen and leaves it in queued_item; update does the initialising and
// swapping later. The row's type decides between a plain screen, a comic and a battle. If nothing
// could be prepared, queued_item ends up empty and the screen shown now stays.
void Director::queue_load_item_named(const std::string& name, bool force) {
  const Value& row = item_props[name];
  if (!row.is_table()) {
    log().error("screen %s is not in the screen table", name);
    return;
  }
  reset_screen_params(row["scissor"].is_bool() ? std::optional(row["scissor"].as_bool())
                                               : std::nullopt);
  // The request to go without the loading screen counts for one switch: it is cleared here whether
  // or not this row would have shown one.
  bool show_loading = row["show_loading"].truthy() && !next_item_prevent_loading;
  next_item_prevent_loading = false;
  if (show_loading) {
    if (ItemPtr loading = fetch("screen_loading", false)) {
      // Its groups are loaded once and stay: it never leaves memory, so loading them again
      // at every switch would only pile up counts that are never released.
      if (!loading_groups_loaded_) {
        load_texture_groups(replace_locale(loading->required_textures), texture_size(),
                            loading->ref_res, false, "screen_loading");
        load_sound_groups(loading->required_sounds, nullptr, false);
        loading_groups_loaded_ = true;
      }
      loading->item_name = "screen_loading";
      // It gets no done callback, because the director itself ends it: close starts the doors
      // here, and update calls open once the new screen is ready.
      loading->init(params["width"].number_or(0), params["height"].number_or(0), nullptr);
      loading->close();
      if (active_item != loading) {
        // A switch requested while the doors are down keeps the first outgoing screen.
        if (!queue_unload_item) queue_unload_item = active_item;
        // The loading screen becomes the active one at once, while the old screen waits in
        // queue_unload_item, still drawn beneath until the doors are closed.
        active_item = loading;
      }
    }
  }

  const std::string type = row["type"].string_or("screen");
  const ScreenSwitch& args = next_item_args;
  ItemPtr queued;
  if (type == "screen") {
    queued = fetch(row["src"].string_or(""), force || args.force_reload);
    if (queued) {
      queued->item_name = name;
      queued->args = args;
      // The new batch has to exist before the two load calls, or this showing's groups would join
      // those of an earlier one and be released with them.
      queued->loaded.emplace_back();
      load_texture_groups(replace_locale(queued->required_textures), texture_size(),
                          queued->ref_res, true, name, queued.get());
      if (queued->ref_res) queued->screen_scale = get_texture_scale(name, *queued->ref_res);
      load_sound_groups(queued->required_sounds, queued.get());
    }
  } else if (type == "comic") {
    const ComicArgs* comic = args.get<ComicArgs>();
    if (!comic || !comic->number)
      log().error("comic screen without a comic number: %s", args.describe());
    else
      queued = prepare_comic(*comic->number, false);
  } else if (type == "game") {
    BattleRequest request;
    // A battle asked for without a request plays the default one, whose level name still has to be
    // made from its index.
    if (const BattleRequest* asked = args.get<BattleRequest>())
      request = *asked;
    else
      request.level_name = battle_request::level_name(request.level_idx);
    // When this returns true it has already named another screen, which the next update queues;
    // the item queued so far is not touched.
    if (stage_still_to_come(request)) return;
    prepare_battle(std::move(request));
    queued = game;
    if (game) {
      const BattleRequest& r = game->request;
      const Stage* stage = game->battle_store ? game->battle_store->level.get() : nullptr;
      // A stage's comic is shown first only in the campaign and outside a challenge. The battle is
      // prepared by then, so both load together. If the comic screen is not available the battle
      // itself stays queued.
      if (stage && stage->show_comic_idx && r.level_mode == GAME_MODE_CAMPAIGN &&
          !r.level_challenge) {
        if (ItemPtr c = prepare_comic(*stage->show_comic_idx, true)) queued = c;
      }
    }
  } else {
    log().error("screen %s has an unknown type %s", name, type);
  }
  // A request made while another screen was queued replaces it: what the replaced screen
  // queued is released, or its groups would stay counted for good.
  ItemPtr replaced = queued_item;
  // A screen that is also the active one is left alone, since its groups are still in use.
  if (replaced && replaced != queued && replaced != active_item && !replaced->keep_loaded) {
    release_loaded(*replaced);
    // Only a screen that was already initialised has anything to destroy.
    if (queued_item_init) replaced->destroy();
  }
  queued_item = queued;
  log().debug("queued item: %s", queued ? queued->item_name : std::string("nil"));
}

// Sets up the shared comic screen for one comic and queues its groups. Before a battle it also
// remembers the battle, which item_done_callback puts in the queue when the comic ends.
ItemPtr Director::prepare_comic(int number, bool before_battle) {
  ItemPtr c = fetch("screen_comics", false);
  if (!c) return nullptr;
  c->item_name = "comics";
  c->loaded.emplace_back();
  // Number 3 gives the group comic_3 here and the script 03.csv below, where the number is padded
  // to two digits.
  c->required_textures = {"comic_" + std::to_string(number)};
  if (!before_battle) c->required_textures.insert(c->required_textures.begin(), "loading_common");
  std::string path = VH_PATH_GAME_TARGET + fmt::sprintf("/data/comics/%02i.csv", number);
  std::optional<std::string> text = framework->read_file(path);
  // Without its script the comic has no page and ends as soon as it shows.
  if (!text) log().error("the comic script %s is missing", path);
  ComicArgs comic;
  comic.number = number;
  comic.comic_data = text.value_or("");
  if (before_battle) {
    if (game) comic.level_idx = game->request.level_idx;
    // This second pointer is needed because the comic takes the battle's place in queued_item.
    comic_game_item_ = game;
  }
  c->args = ScreenSwitch::to(Screen::comics, comic);
  load_texture_groups(c->required_textures, texture_size(), c->ref_res, true,
                      before_battle ? "comic" : "", c.get());
  // Its own sounds (the page turn), which a comic started on its own finds nowhere else.
  load_sound_groups(c->required_sounds, c.get());
  return c;
}

void Director::prepare_battle(BattleRequest request) {
  ItemPtr item = fetch("game", false);
  game = std::dynamic_pointer_cast<BattleItem>(item);
  if (!game) {
    if (item) log().error("the module game is not a battle");
    return;
  }
  game->item_name = "game";
  game->max_fps = DRAW_FPS;
  game->loaded.emplace_back();
  request.screen_scale = get_texture_scale("game", REF_H);
  request.texture_size = params["texture_size"].string_or("");
  request.selected_hero = game_services->selected_hero();
  // A challenge's forced hero replaces the player's choice. This has to happen before the store is
  // made from the request and before the hero's groups are loaded at the end.
  if (request.level_challenge && request.level_challenge->restrictions.forced_hero) {
    request.selected_hero = request.level_challenge->restrictions.forced_hero;
  }
  game->request = request;
  game->battle_store = game_services->make_battle_store(request);
  const Stage* stage = game->battle_store ? game->battle_store->level.get() : nullptr;
  double ref = game->ref_res.value_or(REF_H);
  std::vector<std::string> textures = game->required_textures;
  std::vector<std::string> sounds = game->required_sounds;
  if (stage) {
    const Stage& st = *stage;
    // The stage's lists are added to copies, so the battle screen's own lists do not grow from one
    // battle to the next.
    textures.insert(textures.end(), st.required_textures.begin(), st.required_textures.end());
    sounds.insert(sounds.end(), st.required_sounds.begin(), st.required_sounds.end());
  }
  // With the catalogue flag and the stage passed, held groups queue only their catalogue here.
  load_texture_groups(replace_locale(textures), texture_size(), ref, true, "game", game.get(), true,
                      stage);
  // The HUD has its own reference height and its own item name for the scale, and is always loaded
  // as whole atlases.
  load_texture_groups(replace_locale(game->hud_required_textures), texture_size(),
                      game->hud_ref_res.value_or(texture_size_alias("iphone")), true, "game_gui",
                      game.get());
  load_sound_groups(sounds, game.get());
  if (const std::optional<std::string>& hero = request.selected_hero) {
    // A hero named x brings the texture group go_x and the sound group x.
    load_texture_groups({"go_" + *hero}, texture_size(), ref, true, "game", game.get(), true);
    load_sound_groups({*hero}, game.get());
  }
}

void Director::load_battle_pages(const BattleItem& battle) {
  if (battle.loaded.empty()) return;
  // Without a store nothing says what is drawn: every page is read.
  const Store* store = battle.battle_store.get();
  const std::set<std::string> frames =
      store ? director_pages::battle_frames(*store) : std::set<std::string>{};
  // Without a store the test accepts every frame; the frame set is empty then and would otherwise
  // refuse them all.
  auto wanted = [&frames, store](const std::string& f) { return !store || frames.count(f) > 0; };
  int read = 0;
  const Stage* stage = store ? store->level.get() : nullptr;
  // The newest batch is the one prepare_battle filled for this battle; an older one may still wait
  // for its release.
  for (const auto& [name, scale] : battle.loaded.back().atlases) {
    // A held group's pages, and the deferred pages of every group, that the battle can draw
    // are read before its first draw; a deferred page it draws all the same (a picture its
    // data does not name) is read when first drawn.
    if (director_pages::held_group(name, stage) || store)
      read += assets->load_pages(name, scale, wanted);
  }
  log().debug("%s: %d waiting pages read for what it can make",
              store ? store->level_name : std::string("a battle"), read);
  // The battle's loading ends here: what its readers and set-up freed goes back before it
  // is played, not whenever the allocator would.
  assets->collect_garbage();
}

bool Director::stage_still_to_come(const BattleRequest& request) {
  // The answer is yes only when the stage's paths file is listed as pending and there is a
  // registered screen to go to instead. Otherwise the battle is tried in the usual way.
  if (!pending_content::has("stage_file", request.level_name + "_paths")) return false;
  const Value& next = item_props["game"]["next"];
  const Value& src = next.is_string() ? item_props[next]["src"] : Value();
  if (!src.is_string() || !has_screen(src.as_string())) return false;
  // Said once; the battle is not tried, so its missing files log nothing more.
  log().warning("stage %s is not in this build yet; back to %s", request.level_name,
                next.as_string());
  // Setting the name from inside the queueing works because update cleared it before the call, so
  // the next frame picks up this one.
  next_item_name = next.as_string();
  next_item_args = ScreenSwitch{};
  return true;
}

void Director::battle_failed(const std::shared_ptr<BattleItem>& battle) {
  // The text is built first, because unloading the battle resets the request that holds the
  // level's name.
  const std::string why =
      level_utils::failures_text(battle->request.level_name, battle->start_failures);
  // The queue is emptied so that update does not go on to swap in the battle that failed.
  queued_item.reset();
  queued_item_init = false;
  unload_item(battle);
  // Back where the battle was asked from: the screen after it, when this build has that
  // screen; otherwise there is nowhere to go, and the error screen shows why.
  const Value& next = item_props["game"]["next"];
  const Value& src = next.is_string() ? item_props[next]["src"] : Value();
  if (src.is_string() && has_screen(src.as_string())) {
    log().error("the battle could not start (%s); back to %s", why, next.as_string());
    next_item_name = next.as_string();
    next_item_args = ScreenSwitch{};
    return;
  }
  // The exception leaves update, so the main loop has to catch it.
  throw std::runtime_error("the battle could not start: " + why);
}

bool Director::accept_done(const std::string& item_name, const ScreenSwitch& outcome) {
  // A screen may report more than once, for example by two taps in a frame. Only the first outcome
  // counts, or the later one would overwrite the next screen. The mark is cleared when the screen
  // is initialised again.
  if (active_item && active_item->done_callback_called) {
    log().error("  Done callback already called... Ignoring!");
    return false;
  }
  if (active_item) {
    active_item->done_callback_called = true;
    // The screen may still be shown for some frames, so its input window is taken away at once.
    if (auto w = active_item->disable_window()) input_states->destroy_window(*w);
  }
  log().debug("DONE CALLBACK FROM %s with outcome %s", item_name, outcome.describe());
  return true;
}

void Director::next_from_table(const std::string& item_name) {
  Value row = item_props[item_name];
  while (true) {
    // A row without a next screen requests nothing, and the current screen stays.
    if (!row.is_table() || !row["next"].is_string()) return;
    const std::string& next = row["next"].as_string();
    const Value& nrow = item_props[next];
    // The walk goes on only past rows whose check exists and returns true. If splash leads to a
    // consent screen whose check passes, that row's own next screen is looked at in turn. An
    // unknown check does not skip anything.
    if (!nrow.is_table() || !nrow["skip_check"].is_string()) break;
    auto check = skip_checks.find(nrow["skip_check"].as_string());
    if (check == skip_checks.end() || !check->second()) break;
    log().debug("skipping screen %s. %s passed", next, nrow["skip_check"].as_string());
    row = nrow;
  }
  next_item_name = checked_screen(row["next"].as_string(), "the screen table's next");
  next_item_args = ScreenSwitch{};
}

void Director::consent_given(int birth_month, int birth_year) {
  // The consent is recorded before the services start, so they find it given.
  services::consent().give_consent_with_age(birth_month, birth_year);
  start_all_services();
}

void Director::item_done_callback(const std::string& item_name, const ScreenSwitch& outcome) {
  if (!accept_done(item_name, outcome)) return;
  // The outcome is handled in a fixed order: quitting first, then a screen named by the outcome,
  // then the answers and the waiting battle, and last the screen table. The first two return
  // before any of the later steps.
  if (outcome.quit) {
    quit();
    return;
  }
  if (outcome.next) {
    next_item_name = screen_names::name(*outcome.next);
    next_item_args = outcome;
    return;
  }
  if (outcome.prevent_loading) next_item_prevent_loading = true;
  if (const ConsentAnswer* answer = outcome.get<ConsentAnswer>()) {
    if (answer->simple)
      services::consent().accept_simple_consent();
    else
      consent_given(answer->birth_month, answer->birth_year);
  }
  // Splash screens end with this outcome, so services whose start init put off begin here when the
  // build asks for no privacy policy.
  if (outcome.get<SplashDone>() && services::features().feature("delay_services_init") &&
      !services::features().feature("requires_privacy_policy"))
    start_all_services();
  if (item_name == "comics" && comic_game_item_) {
    // The battle prepared behind the comic comes next (its groups are already queued).
    queued_item = comic_game_item_;
    // The pointer is dropped once the battle is queued, so a comic shown later on its own follows
    // the screen table again.
    comic_game_item_.reset();
    // With both flags off the next update initialises the battle like any other queued screen.
    queued_item_init = false;
    queued_item_first_draw = false;
    return;
  }
  next_from_table(item_name);
}

void Director::battle_done(const BattleOutcome& outcome) {
  // The screen after the battle gets what it opens on as its typed arguments.
  ScreenSwitch sw = outcome.to_switch();
  // The battle reports through its own typed outcome but passes the same guard, so a second report
  // is ignored here too.
  if (!accept_done("game", sw)) return;
  if (!sw.next) {
    next_from_table("game");
    return;
  }
  next_item_name = screen_names::name(*sw.next);
  next_item_args = sw;
}

std::optional<std::string> Director::ism_state() const {
  return active_item ? active_item->get_ism_state() : std::nullopt;
}

// The order is that of the frame: the audio's time moves first, then the sounds, then the screen,
// and last the shared timer. Without a screen the other three still run.
void update_frame(Assets& assets, Item* item, double dt) {
  platform::audio::advance_frame_time(dt);
  assets.update_sounds(dt);
  if (item) item->update(dt);
  // Views without a screen timer of their own (pop-ups) fade on the shared one.
  platform::default_timer().update(dt);
}

void Director::update(double dt) {
  if (next_item_name) {
    std::string name = *next_item_name;
    bool force = force_reload;
    // The name is cleared before the call, because the call may set a new one when a stage is
    // still to come; clearing it afterwards would lose that request.
    next_item_name.reset();
    force_reload = false;
    queue_load_item_named(name, force);
    // Both flags start over, since they may still describe a screen that was queued before.
    queued_item_init = false;
    queued_item_first_draw = false;
    last_item_name = name;
  }
  update_frame(*assets, active_item.get(), dt);
  // A page read on its first draw ends a load too (a panel opening on a screen): once the
  // panel has settled, its texts fitted, what its opening freed goes back, once.
  if (const int read = assets->pages_read_on_draw(); read != pages_read_seen_) {
    pages_read_seen_ = read;
    settle_frames_ = kSettleFrames;
  } else if (settle_frames_ > 0 && --settle_frames_ == 0) {
    assets->collect_garbage();
  }

  ItemPtr a = active_item;
  // The state is empty for an ordinary screen, which lets the tests below treat it as free to
  // switch.
  std::string t = a && a->is_transition ? a->transition_state : "";
  // While the doors move nothing is freed, initialised or swapped, so the movement is not held up
  // and the screen beneath stays valid for drawing.
  if (t != "closing" && t != "opening") {
    // The old screen goes only when the doors are fully closed, since draw still shows it while
    // they close.
    if (queue_unload_item && (t.empty() || t == "closed")) {
      ItemPtr out = std::move(queue_unload_item);
      queue_unload_item.reset();
      unload_item(out);
    }
    if (queued_item && queued_item_ready(dt)) {
      // The queued screen stays ready and is tried again on the next update.
      if (a && a->hold_enabled) {
        // The active screen holds the switch.
      } else if (!queued_item_init) {
        ItemPtr q = queued_item;
        std::string name = q->item_name;
        const double w = params["width"].number_or(0), h = params["height"].number_or(0);
        auto battle = std::dynamic_pointer_cast<BattleItem>(q);
        if (battle)
          battle->init(w, h, [this](const BattleOutcome& outcome) { battle_done(outcome); });
        else
          q->init(w, h,
                  [this, name](const ScreenSwitch& outcome) { item_done_callback(name, outcome); });
        // A cached screen still carries the mark from its last showing, and accept_done would
        // ignore its outcome if it stayed.
        q->done_callback_called = false;
        queued_item_init = true;
        queued_item_first_draw = false;
        // The failures are looked at before the first update and draw, which a battle without its
        // set-up should not reach.
        if (battle && !battle->start_failures.empty()) {
          battle_failed(battle);
        } else {
          // A warm-up update before the first draw.
          q->update(2 * TICK_LENGTH);
          // The pages are read now, after the set-up and before draw can reach the battle, so that
          // its first picture does not wait for them.
          if (battle) load_battle_pages(*battle);
        }
      } else if (a && a->is_transition && a->transition_state == "closed" &&
                 queued_item_first_draw) {
        a->open();
      } else {
        // At the start there is no active screen, and unload_item accepts an empty pointer.
        unload_item(a);
        active_item = queued_item;
        // Leaving the queue empty ends the switch; the initialised flag goes with it, so draw does
        // not draw the screen twice.
        queued_item.reset();
        queued_item_init = false;
        signals::emit(SGN_DIRECTOR_ITEM_SHOWN, active_item->item_name, active_item);
        // A screen's own limit comes first. Without one, a vsync option that is off or was not
        // given means 60 frames a second, and with vsync on there is no limit.
        if (active_item->max_fps)
          active_item->limit_fps = active_item->max_fps;
        else if (flag_off(params["vsync"]))
          active_item->limit_fps = 60;
        else
          active_item->limit_fps.reset();
      }
    }
  }
  // The state is asked for after the switch, so the input machine already works for the new
  // screen.
  input_states->update(dt, ism_state());
  services::platform_services().update(dt);
}

void Director::draw() {
  if (!active_item) return;
  namespace g = platform::graphics;
  // The four values are tested for being present and not for being above zero, so an offset of 0
  // still clips.
  bool clip = scissor_enabled && scissor_x && scissor_y && scissor_w && scissor_h;
  if (clip) g::set_scissor(int(*scissor_x), int(*scissor_y), int(*scissor_w), int(*scissor_h));
  // The screen beneath is drawn first and the active one over it, so closing doors cover the old
  // screen and opening doors uncover the new one.
  if (active_item->is_transition && active_item->transition_state == "closing" &&
      queue_unload_item) {
    queue_unload_item->draw();
  } else if (queued_item && queued_item_init) {
    queued_item->draw();
    // This tells update that the new screen has had its first, possibly slow, draw behind the
    // doors, which may now open.
    queued_item_first_draw = true;
  }
  active_item->draw();
  if (clip) g::set_scissor();
}

// --- input -----------------------------------------------------------------------------------

// Development builds: left shift + r reloads the remote configuration and then the battle's
// HUD, or the screen shown last.
bool Director::reload_key(const platform::Event& e) {
  // The repeat test lets a held key reload only once. In other builds the key falls through to the
  // screen like any other.
  if (!DEBUG || e.key != "r" || e.isrepeat || !framework->key_down("lshift")) return false;
  services::remote_config().reload();
  if (active_item && active_item->item_name == "game") {
    log().error("FORCING RELOAD OF GUI ONLY");
    if (auto b = std::dynamic_pointer_cast<BattleItem>(active_item)) b->reload_gui();
  } else {
    log().error("FORCING RELOAD OF %s", last_item_name);
    // The flag makes fetch build a new instance instead of reusing the cached one, and the request
    // takes the usual path through update.
    force_reload = true;
    next_item_name = last_item_name;
  }
  return true;
}

bool Director::on_input(const platform::Event& e) {
  using T = platform::EventType;
  const int joystick = e.joystick_id;
  // The screen is asked only where this is called, and an event without an active screen counts as
  // not used.
  auto to_item = [&] { return active_item && active_item->on_input(e); };
  switch (e.type) {
    case T::keypressed:
      // The state machine sees a key only when neither the reload nor the screen has used it; a
      // gamepad button below reaches it in either case.
      if (reload_key(e) || to_item()) return true;
      input_states->proc_key(ism_state(), e.key, e.isrepeat);
      return false;
    case T::gamepadpressed: {
      // Without a screen the button goes nowhere; with one, the state machine sees it too.
      if (!active_item) return false;
      const bool used = to_item();
      input_states->proc_button(ism_state(), joystick, e.control);
      return used;
    }
    case T::joystickadded: {
      // The input machine learns of the joystick before the screen and the listeners of the signal
      // do, so they can already rely on it.
      input_states->joystick_added(joystick);
      const bool used = to_item();
      signals::emit(SGN_JOYSTICK_ADDED, joystick);
      return used;
    }
    case T::joystickremoved: {
      const bool used = to_item();
      signals::emit(SGN_JOYSTICK_REMOVED, joystick);
      return used;
    }
    case T::resize:
      // The director's own: the window's size and the scissor area; screens are not told.
      log().debug(">>>>>>>>> screen size changed to %s,%s", e.w, e.h);
      // Only the stored size and rectangle change here; active_item keeps running with the size it
      // was initialised with.
      reset_screen_params();
      return true;
    case T::focus: {
      const bool f = e.focus;
      log().paranoid("++++++++++ focus changed to :%s ++++++++++", f ? "true" : "false");
      const bool used = to_item();
      signals::emit(SGN_FOCUS_CHANGED, f);
      return used;
    }
    default:
      return to_item();
  }
}

void Director::limit_fps(double start_ts, double sleep_delay) {
  if (!active_item) return;
  // Frames on a fixed step (the headless driver) stand for no wall-clock time: they go as fast
  // as they can, everything the game waits on counts them (platform::clock::get_game_time), and
  // a screen's load takes its pages in the frame that asks for them (zframe::ImageDb).
  if (platform::clock::get_fixed_step()) return;
  double fps = active_item->limit_fps ? *active_item->limit_fps : 0;
  if (fps <= 0) return;
  double interval = 1.0 / fps;
  // At 50 frames a second a frame lasts 0.02 seconds: started at 10, with a delay of 0.001, it is
  // due at 10.019. If the clock shows 10.005, the call sleeps for 0.014 seconds.
  double due = start_ts + interval - sleep_delay;
  double now = framework->now();
  if (due <= now) return;
  // The upper bound limits the sleep to one frame, even when the start time passed in lies ahead
  // of the clock.
  framework->sleep(std::clamp(due - now, 0.0, interval));
}

}  // namespace director
