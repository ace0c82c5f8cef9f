/*
 * Start-up parameters pass through one shared record here: parse_args writes the command line over
 * what the record already holds, check_params clears values it cannot use, default_params fills
 * what is still nil, and apply_params turns the result into DRAW_FPS and TICK_LENGTH. Nil is the
 * signal between these steps, so checking after the defaults would leave a rejected value
 * unfilled. The record is changed in place through set, although it is passed as a const
 * reference. The other functions read it to choose the log output and the console, or build text
 * blocks for the log and return them as strings.
 */
#include "app/main_utils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "all-phone/jni_android.h"
#include "all/battle_request.h"
#include "all/editor/debug_view_editor.h"
#include "all/i18n.h"
#include "all/services/platform_services_utils.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/dump.h"
#include "lib/zcore/log.h"
#include "lib/zcore/random.h"
#include "lib/zcore/redact.h"
#include "platform/console.h"
#include "platform/event.h"
#include "platform/filesystem.h"
#include "platform/frame_rate.h"
#include "platform/graphics.h"
#include "platform/window.h"

namespace main_utils {

namespace {

using zcore::Value;

// The child logger is looked up on the first call and the reference kept, so nothing here touches
// the log root during static initialisation.
zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("main_utils");
  return l;
}

// A number written in full ("12", "0.5", "-3"); nullopt for anything else.
std::optional<double> to_number(const Value& v) {
  // A value that is already a number passes through as it is; the checks below apply to text only.
  if (v.is_number()) return v.as_number();
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.as_string();
  if (s.empty()) return std::nullopt;
  double d = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
  // from_chars stops at the first character it cannot use, so "12px" yields 12 with p short of the
  // end and is refused. It takes no leading space or plus sign, but it does accept "inf" and
  // "nan", which the isfinite test turns away.
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(d)) return std::nullopt;
  return d;
}

bool is(const Value& params, const char* key) {
  return params[key].truthy();
}

// Tests for nil and not for truth, so a saved false counts as a choice: fullscreen=false survives
// a later default of true.
void set_default(const Value& params, const char* key, Value v) {
  if (params[key].is_nil()) params.set(key, std::move(v));
}

}  // namespace

void basic_init() {
  // Memory is freed as it is released, so there is no collector to set up. The random
  // generator is seeded from the clock, and held keys repeat.
  zcore::random_seed(uint64_t(std::time(nullptr)));
  platform::event::set_key_repeat(true);
}

// The kind decides how much parse_args converts. width and height become numbers there, while
// msaa, log_level, level, mode and diff are stored as text and become numbers in check_params, and
// fps stays text until apply_params reads it. A new numeric option given as text needs such a
// conversion further on.
const std::vector<Option>& options() {
  using K = Option::Kind;
  static const std::vector<Option> table = {
      {"-audio_mode", "audio_mode", K::text},
      {"-fps", "fps", K::text},
      {"-fullscreen", "fullscreen", K::set_true},
      {"-height", "height", K::number},
      {"-large_pointer", "large_pointer", K::set_true},
      {"-msaa", "msaa", K::text},
      {"-nojit", "nojit", K::set_true},
      {"-texture_size", "texture_size", K::text},
      {"-vsync", "vsync", K::set_true},
      {"-width", "width", K::number},
      {"-windowed", "fullscreen", K::set_false},
      {"-highdpi", "highdpi", K::set_true},
      {"-pause_on_switch", "pause_on_switch", K::set_true},
      {"-custom_script", "custom_script", K::text},
      {"-colorspace", "colorspace", K::text},
      {"-custom", "custom", K::text},
      {"-debug", "debug", K::set_true},
      {"-dbg_flags", "dbg_flags", K::text},
      {"-deep_link", "deep_link", K::text},
      {"-diff", "diff", K::text},
      {"-draw-stats", "draw_stats", K::set_true},
      {"-features", "features", K::text},
      {"-level", "level", K::text},
      {"-locale", "locale", K::text},
      {"-localuser", "localuser", K::set_true},
      {"-log_file", "log_file", K::text},
      {"-log_level", "log_level", K::text},
      {"-mode", "mode", K::text},
      {"-profiler", "profiler", K::set_true},
      {"-repl", "repl", K::text},
      {"-challenge", "challenge", K::text},
      {"-screen", "screen", K::text},
      {"-screen_table", "screen_table", K::text},
      {"-wpos", "wpos", K::list},
  };
  return table;
}

// The outer loop walks the option table, not the arguments, so the order on the command line does
// not decide between two options for one key. With "-windowed -fullscreen" the fullscreen row sets
// true first and the later windowed row sets false, the same as with the two swapped. std::find
// stops at the first occurrence, so "-fps 30 -fps 60" gives 30.
void parse_args(const std::vector<std::string>& args, const Value& params) {
  using K = Option::Kind;
  // Positions taken as values of value options, so they are not read as options themselves.
  std::vector<bool> is_value(args.size(), false);
  for (const Option& o : options()) {
    auto it = std::find(args.begin(), args.end(), o.name);
    if (it == args.end()) continue;
    size_t i = size_t(it - args.begin());
    switch (o.kind) {
      case K::set_true:
        params.set(o.key, true);
        break;
      case K::set_false:
        params.set(o.key, false);
        break;
      case K::text:
      case K::number:
      case K::list: {
        // The option is the last argument and has no value. Storing nil also clears a saved
        // setting for the key, so default_params can fill it where the target has a default.
        if (i + 1 >= args.size()) {
          if (o.kind == K::list)
            log().warning("option %s needs a value (x,y); ignored", std::string(o.name));
          params.set(o.key, Value());
          break;
        }
        // Marked for the unknown-option pass below: in "-wpos -5,3" the value begins with a dash
        // and would otherwise be reported as an unknown option.
        is_value[i + 1] = true;
        const std::string& v = args[i + 1];
        if (o.kind == K::text) {
          params.set(o.key, v);
        } else if (o.kind == K::number) {
          auto n = to_number(Value(v));
          if (!n)
            log().warning("option %s: '%s' is not a number; using the default", std::string(o.name),
                          v);
          // Text that is no number stores nil in place of any saved value, so "-width abc" leads
          // to the target's default width and not to the saved one.
          params.set(o.key, n ? Value(*n) : Value());
        } else {
          Value list = Value::table();
          size_t start = 0;
          // Splits at commas and skips empty pieces; the pieces stay text. For "3,4" the first
          // pass pushes "3" and moves start to 2, the second finds no comma, pushes "4" and moves
          // start to 4, past the size of 3. Moving start beyond the last comma position is what
          // ends the loop.
          while (start <= v.size()) {
            size_t comma = v.find(',', start);
            if (comma == std::string::npos) comma = v.size();
            if (comma > start) list.push(v.substr(start, comma - start));
            start = comma + 1;
          }
          params.set(o.key, list);
        }
        break;
      }
    }
  }
  for (size_t i = 0; i < args.size(); ++i) {
    // Arguments without a leading dash are passed over silently. A repeated known option draws no
    // warning either, since only its name is looked up.
    if (is_value[i] || args[i].empty() || args[i][0] != '-') continue;
    bool known = std::any_of(options().begin(), options().end(),
                             [&](const Option& o) { return o.name == args[i]; });
    if (!known) log().warning("unknown option %s ignored", args[i]);
  }
}

void check_params(const Value& params) {
  // Accepts a number or its text form and writes back a number, or nil when the value is unusable.
  // A nil value is left alone, so an unset key causes no warning. The fallback text only words the
  // warning; it sets nothing.
  auto whole_in = [&](const char* key, double lo, double hi,
                      std::string_view fallback = "the default") {
    const Value& v = params[key];
    if (v.is_nil()) return;
    auto n = to_number(v);
    // The test for an empty result comes first because the others dereference n. Both bounds are
    // allowed: a width of 16384 passes, 16385 and 800.5 do not.
    if (!n || *n != std::floor(*n) || *n < lo || *n > hi) {
      log().warning("%s %s is not a whole number from %d to %d; using %s", key,
                    v.is_string() ? v.as_string() : v.describe(), int(lo), int(hi),
                    std::string(fallback));
      params.set(key, Value());
    } else {
      // Storing the parsed number replaces text such as "4" from -msaa, so later readers find one
      // type whatever the source was.
      params.set(key, *n);
    }
  };
  whole_in("width", 1, 16384);
  whole_in("height", 1, 16384);
  whole_in("msaa", 0, 16);
  whole_in("log_level", 0, 5);
  // The battle to start in: a stage a stage name can carry ("level" and two digits), one of the
  // game modes and one of the difficulties. What is dropped here is also what the battle plays
  // and the slot records.
  using battle_request::DIFFICULTIES, battle_request::MODES, battle_request::STAGES;
  // default_params has no default for level, mode or diff, so one that is dropped here stays nil
  // and the messages say what the game then uses.
  whole_in("level", STAGES.lo, STAGES.hi, "no stage: the game starts as usual");
  whole_in("mode", MODES.lo, MODES.hi, "campaign (1)");
  whole_in("diff", DIFFICULTIES.lo, DIFFICULTIES.hi, "normal (2)");
  if (const Value& f = params["fps"]; !f.is_nil()) {
    // Fractions such as 59.94 are allowed, which is why whole_in is not used. The value is checked
    // but not converted, so "60" remains text in the record until apply_params parses it.
    auto n = to_number(f);
    if (!n || *n <= 0 || *n > 1000) {
      log().warning("fps %s is not a frame rate; using the default", f.describe());
      params.set("fps", Value());
    }
  }
  for (const char* key : {"fullscreen", "vsync", "highdpi", "large_pointer", "pause_on_switch"}) {
    const Value& v = params[key];
    // Only real booleans pass; the text "true" is dropped. The command-line flags already store
    // booleans, so this concerns values that were in the record before.
    if (!v.is_nil() && !v.is_bool()) {
      log().warning("%s %s is not true or false; using the default", key, v.describe());
      params.set(key, Value());
    }
  }
  for (const char* key : {"volume_music", "volume_fx"}) {
    const Value& v = params[key];
    // No option sets the volumes, so text is not parsed here, unlike for the sizes. Both ends
    // count as valid, so 0 is kept and not replaced by the default.
    if (!v.is_nil() && !(v.is_number() && v.as_number() >= 0 && v.as_number() <= 1)) {
      log().warning("%s %s is not a level from 0 to 1; using the default", key, v.describe());
      params.set(key, Value());
    }
  }
}

// Reads the parts from left to right, each separator being optional. "zh_CN_#Hans" gives zh, CN
// and Hans; the script is known, so the region is not passed on. "zh__#Hant" gives zh, an empty
// region and Hant, because the region loop stops at once on the second underscore. "zh_TW" has no
// script, so its region is looked up as "zh-TW".
std::optional<std::string> locale_from_device(std::string_view s) {
  // language (two letters), "_"?, region (up to two letters), "_"?, "#"?, script (letters).
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  // Both letters are required before anything is cut out, so a shorter or non-letter start gives
  // nullopt and default_params then has no device locale to offer.
  if (s.size() < 2 || !alpha(s[0]) || !alpha(s[1])) return std::nullopt;
  std::string lang(s.substr(0, 2));
  size_t i = 2;
  if (i < s.size() && s[i] == '_') ++i;
  std::string region;
  while (i < s.size() && alpha(s[i]) && region.size() < 2) region += s[i++];
  if (i < s.size() && s[i] == '_') ++i;
  if (i < s.size() && s[i] == '#') ++i;
  std::string script;
  while (i < s.size() && alpha(s[i])) script += s[i++];
  // The region is handed on only where it names a script locale (zh_TW, zh_HK, zh_CN, zh_SG):
  // without it a Chinese locale with no script would always read as simplified Chinese.
  std::string pass_region;
  if (script.empty() && !region.empty() && i18n::locale_by_region().count(lang + "-" + region))
    pass_region = region;
  return i18n::find_fallback_locale(lang, script, pass_region);
}

// Each string holds an identifier, a name and then control:input pairs, where b is a button, a an
// axis and h a hat with its direction bit, so "dpup:h0.1" is hat 0, bit 1. Adjacent literals join
// into one string; the comma after the last piece ends an entry, and leaving it out would merge
// two mappings.
const std::vector<std::string>& gamepad_mappings() {
  static const std::vector<std::string> m = {
      "6e7061645f68616e6468656c64307801,Joy-Cons connected to console,platform:Nintendo "
      "Switch,a:b4,b:b5,x:b6,y:b7,back:b15,start:b14,leftstick:b12,rightstick:b13,leftshoulder:b8,"
      "rightshoulder:b9,dpup:b0,dpdown:b1,dpleft:b2,dpright:b3,leftx:a0,lefty:a1,rightx:a2,righty:"
      "a3,lefttrigger:b10,righttrigger:b11,platform:Nintendo Switch,",
      "6e7061645f6a6f796c65667430307801,Joy-Con (Left),platform:Nintendo "
      "Switch,a:b3,b:b1,x:b0,y:b2,start:b7,leftstick:b6,leftshoulder:b8,rightshoulder:b4,leftx:a0,"
      "lefty:a1,lefttrigger:b9,righttrigger:b5,",
      "6e7061645f6a6f797269676874307801,Joy-Con (Right),platform:Nintendo "
      "Switch,a:b0,b:b1,x:b2,y:b3,start:b7,leftstick:b6,leftshoulder:b9,rightshoulder:b4,leftx:a0,"
      "lefty:a1,lefttrigger:b8,righttrigger:b5,",
      "6e7061645f6a6f796475616c30307801,Joy-Con (Dual),platform:Nintendo "
      "Switch,a:b4,b:b5,x:b6,y:b7,back:b15,start:b14,leftstick:b12,rightstick:b13,leftshoulder:b8,"
      "rightshoulder:b9,dpup:b0,dpdown:b1,dpleft:b2,dpright:b3,leftx:a0,lefty:a1,rightx:a2,righty:"
      "a3,lefttrigger:b10,righttrigger:b11,",
      "6e7061645f66756c6c6b657930307801,Switch Pro Controller compatible,platform:Nintendo "
      "Switch,a:b4,b:b5,x:b6,y:b7,back:b15,start:b14,leftstick:b12,rightstick:b13,leftshoulder:b8,"
      "rightshoulder:b9,dpup:b0,dpdown:b1,dpleft:b2,dpright:b3,leftx:a0,lefty:a1,rightx:a2,righty:"
      "a3,lefttrigger:b10,righttrigger:b11,",
      "030000005e040000ea02000008040000,XInput "
      "Controller,a:b0,b:b1,x:b2,y:b3,back:b6,guide:b8,start:b7,leftstick:b9,rightstick:b10,"
      "leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
      "lefty:a1,rightx:a3,righty:a4,lefttrigger:a2,righttrigger:a5,platform: Xbox One",
      "030000005e040000ea02000008040000,XInput "
      "Controller,a:b0,b:b1,x:b2,y:b3,back:b6,guide:b8,start:b7,leftstick:b9,rightstick:b10,"
      "leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,dpright:h0.2,leftx:a0,"
      "lefty:a1,rightx:a3,righty:a4,lefttrigger:a2,righttrigger:a5,platform: Linux",
  };
  return m;
}

void default_params(const Value& params, std::string_view game, std::string_view target,
                    std::string_view platform, std::optional<std::string> default_locale) {
  // What the device tells: its permanent menu key, its API level and its locale.
  int device_profile = DEVICE_PROFILE_LOW;
  bool menu_key = false;
  std::optional<double> api_level;
  std::optional<std::string> device_locale;
  if (platform == "android") {
    namespace bridge = jni_android;
    // A missing property compares unequal to "true", so it counts as no menu key.
    menu_key =
        bridge::get_system_property("HAS_PERMANENT_MENU_KEY") == std::optional<std::string>("true");
    if (auto lvl = bridge::get_system_property("API_LEVEL")) {
      // Text that is not a number leaves api_level empty, which the full-screen choice below
      // treats like a level that was not reported.
      api_level = to_number(Value(*lvl));
      if (!api_level) log().warning("API_LEVEL '%s' is not a number", *lvl);
    }
    if (auto loc = bridge::get_system_property("CURRENT_LOCALE"))
      device_locale = locale_from_device(*loc);
  }
  // Other platforms' device facts come from their native libraries, which this build has not.

  // Gamepads known by their mappings, once the event layer is up.
  if (platform::event::init())
    for (const auto& m : gamepad_mappings()) platform::event::add_gamepad_mapping(m);

  // Settings the player has not made take the target's defaults.
  bool ios = platform == "ios";
  bool high = device_profile >= DEVICE_PROFILE_HIGH;
  // Only the Android block fills device_locale, so on other platforms this does nothing and the
  // locale comes from the general fallback at the end.
  auto locale_default = [&] {
    if (device_locale) set_default(params, "locale", *device_locale);
  };
  // The desktop leaves fullscreen and skip_settings_dialog nil when nothing has set them, while
  // the other targets give both a value. A target that matches none of the branches receives only
  // the locale.
  if (target == "desktop") {
    if (VH_OS == "GDK Desktop") params.set("nojit", true);
    set_default(params, "highdpi", false);
    set_default(params, "width", 1024);
    set_default(params, "height", 768);
    set_default(params, "texture_size", "fullhd");
    set_default(params, "fps", 60);
    set_default(params, "msaa", 0);
    set_default(params, "vsync", false);
    set_default(params, "volume_music", 0.5);
    set_default(params, "volume_fx", 1);
    set_default(params, "pause_on_switch", false);
    set_default(params, "image_db_uses_canvas", false);
    if (VH_OS == "OS X") set_default(params, "colorspace", "srgb");
  } else if (target == "phone" || target == "tablet") {
    // On Android, a missing API level or one of 19 and above means full screen; below that a
    // permanent menu key is needed. Level 18 without the key gives false, with it true. This is
    // only the default, so a saved or given choice stays.
    bool fullscreen = ios ? false : (!api_level || *api_level >= 19 || menu_key);
    set_default(params, "fullscreen", fullscreen);
    if (ios) set_default(params, "highdpi", true);
    set_default(params, "width", 1024);
    set_default(params, "height", 768);
    set_default(params, "skip_settings_dialog", true);
    set_default(params, "texture_size", target == "phone" ? "iphonehd" : "ipadhd");
    // Plain set, so a saved rate or one given with -fps is overwritten on phones and tablets, even
    // though check_params accepted it.
    params.set("fps", high ? 60 : 30);  // forced
    set_default(params, "msaa", 0);
    set_default(params, "vsync", true);
    set_default(params, "volume_music", 0.5);
    set_default(params, "volume_fx", 1);
    set_default(params, "image_db_uses_canvas", true);
    locale_default();
  } else if (target == "console") {
    params.set("nojit", true);
    set_default(params, "fullscreen", false);
    set_default(params, "highdpi", false);
    set_default(params, "width", 1920);
    set_default(params, "height", 1080);
    set_default(params, "skip_settings_dialog", true);
    set_default(params, "texture_size", "fullhd");
    params.set("fps", high ? 60 : 30);  // forced
    set_default(params, "msaa", 0);
    set_default(params, "vsync", true);
    set_default(params, "volume_music", 0.5);
    set_default(params, "volume_fx", 1);
    set_default(params, "pause_on_switch", false);
    set_default(params, "image_db_uses_canvas", true);
    locale_default();
  }
  (void)game;

  // A saved locale the game does not support is dropped, with an error.
  const Value& loc = params["locale"];
  // This check runs after the device locale was offered, and a saved value blocks that offer. With
  // an unsupported saved locale the device's one is therefore not used: the value is cleared here
  // and the next step puts in the default. Running the check after that step would leave the
  // record without a locale.
  if (!loc.is_nil() && !(loc.is_string() && i18n::is_supported(loc.as_string()))) {
    log().error("Invalid locale %s in settings. Falling back to default.",
                loc.is_string() ? loc.as_string() : loc.describe());
    params.set("locale", Value());
  }
  // Without a locale, the feature table's default locale, else English.
  set_default(params, "locale",
              default_locale ? *default_locale : std::string(i18n::default_locale));
}

void apply_params(const Value& params, std::string_view game, std::string_view target,
                  std::string_view platform) {
  // Parsed again because fps may still be text, and it may be nil for a target without defaults.
  // The fallback is written back, so the record and the globals agree.
  auto fps = to_number(params["fps"]);
  if (!fps || *fps <= 0) {
    double fallback = target == "desktop" ? 60 : 30;
    log().warning("no usable fps (%s); running at %d", params["fps"].describe(), int(fallback));
    fps = fallback;
    params.set("fps", fallback);
  }
  // The test above guarantees a rate above zero, which the division needs; Placeholder::limit_fps
  // divides by DRAW_FPS as well. A rate of 50 gives a tick of 0.02 seconds.
  DRAW_FPS = *fps;
  TICK_LENGTH = 1 / DRAW_FPS;
  // Naming a level or a screen overrides even a saved false for the settings dialog.
  if (is(params, "level") || is(params, "screen")) params.set("skip_settings_dialog", true);
  if (is(params, "nojit"))
    log().info("nojit: compiled code has no just-in-time compiler to switch off");
  // This has to come after default_params, which would fill the cleared key again: on the desktop
  // "-highdpi -fullscreen" ends here with highdpi nil, and a later default would make it false.
  if (is(params, "fullscreen") && platform != "ios") params.set("highdpi", Value());
  (void)game;
}

// Has no effect on the record or the display; it logs one line on OS X when a colour space is set.
// For the desktop target default_params sets "srgb" there, so the line can appear without any
// option.
void apply_colorspace(const Value& params, std::string_view, std::string_view, std::string_view) {
  if (!is(params, "colorspace") || VH_OS != "OS X") return;
  log().error("zcolorspace library could not be loaded. skipping colorspace setting");
}

// With log_file "run.log" the result is the save directory, a slash and "run.log"; "/tmp/run.log"
// is returned unchanged. Only a leading slash marks a full path. The empty test must precede the
// look at the first character.
std::string log_file_path(const Value& params) {
  const Value& f = params["log_file"];
  if (!f.is_string() || f.as_string().empty()) return "";
  const std::string& p = f.as_string();
  if (p[0] == '/') return p;
  return platform::fs::get_save_directory() + "/" + p;
}

// Mode "w" empties a log left by an earlier run. On success the open file is handed both to the
// logger and to the caller and is not closed here, so it must stay open for as long as the logger
// writes to it. On failure the log output is left as it was, and the error goes there.
std::FILE* redirect_output(const Value& params) {
  std::string path = log_file_path(params);
  if (path.empty()) return nullptr;
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    log().error("Failed to open log file %s for writing. Error: %s", path, std::strerror(errno));
    return nullptr;
  }
  // Written straight to stderr, so whoever watches the terminal learns where the following log
  // lines go.
  std::fprintf(stderr, "redirecting log output to %s\n", path.c_str());
  zcore::log::set_output(f);
  return f;
}

void start_debugger(const Value& params) {
  if (!DEBUG) return;
  // The debug view editor's hosts, by flag name ("DBG_SLIDE_EDITOR,DBG_SHOP_EDITOR").
  if (params["dbg_flags"].is_string())
    debug_view_editor::set_flags(params["dbg_flags"].as_string());
  // The return comes before the console start, so with both -debug and -repl only the warning is
  // logged and no console is opened. The flags in dbg_flags have been applied by then in either
  // case.
  if (is(params, "debug")) {
    log().warning("-debug: this build has no remote source debugger; use -repl for the console");
    return;
  }
  if (params["repl"].is_string()) platform::console::start(params["repl"].as_string());
}

std::string get_version_info(const VersionRecord& v) {
  std::string s = "\n-- VERSION INFO -- \n";
  s += fmt::sprintf("identity  : %s\n", std::string(v.identity));
  s += fmt::sprintf("title     : %s\n", std::string(v.title));
  s += fmt::sprintf("bundle_id : %s\n", std::string(v.bundle_id));
  s += fmt::sprintf("string    : %s\n", std::string(v.string));
  return s;
}

std::string get_graphics_features() {
  std::string s = "\n-- GRAPHICS FEATURES -- \n";
  for (const auto& [name, ok] : platform::graphics::get_supported())
    s += fmt::sprintf("%s: %s\n", name, ok ? "true" : "false");
  for (const auto& [name, v] : platform::graphics::get_system_limits())
    s += fmt::sprintf("%s: %s\n", name, Value(v).describe());
  for (const auto& [f, ok] : platform::graphics::get_compressed_formats())
    s += fmt::sprintf("%s: %s\n", platform::compressed_format_name(f), ok ? "true" : "false");
  auto info = platform::graphics::get_renderer_info();
  s += fmt::sprintf("name  : %s\n", info.name);
  s += fmt::sprintf("ver   : %s\n", info.version);
  s += fmt::sprintf("vendor: %s\n", info.vendor);
  s += fmt::sprintf("device: %s\n", info.device);
  return s;
}

namespace {

// Modules this build finds by name in files are table-literal data files.
constexpr std::string_view MODULE_EXT = ".tbl";

// The separator depends on out being empty and not on the position: "a" and "b" give "a;b".
std::string joined(const std::vector<std::string>& list) {
  std::string out;
  for (const std::string& p : list) out += (out.empty() ? "" : ";") + p;
  return out;
}

}  // namespace

// The list is built anew on each call from the current path globals. VH_PATH_ROOT is joined
// without a slash, so a root that names a folder must end in one: "vh/" gives "vh/?.tbl" and
// "vh/lib/?/init.tbl". The other paths get their slash here. Order matters: the target's own
// folders stand before the shared ones, so a target's module is found ahead of a general one of
// the same name.
std::vector<std::string> module_search_path() {
  const std::string ext(MODULE_EXT);
  return {
      VH_PATH_ROOT + "?" + ext,
      VH_PATH_GAME_TARGET + "/?" + ext,
      VH_PATH_GAME + "/?" + ext,
      VH_PATH_ALL_TARGET + "/?" + ext,
      VH_PATH_ALL + "/?" + ext,
      VH_PATH_ROOT + "lib/?" + ext,
      VH_PATH_ROOT + "lib/?/init" + ext,
      VH_PATH_ASSETS_GAME_TARGET + "/?" + ext,
      VH_PATH_ASSETS_ALL_TARGET + "/?" + ext,
  };
}

std::vector<std::string> loader_search_path() {
  const std::string ext(MODULE_EXT);
  std::vector<std::string> out = {"?" + ext, "?/init" + ext};
  // The strings can be moved because module_search_path returns a fresh vector that lives until
  // the loop ends.
  for (std::string& p : module_search_path()) out.push_back(std::move(p));
  return out;
}

std::string get_debug_info(const Value& params) {
  // The parentheses matter: they select the constructor that repeats a character 55 times, while
  // braces would make a string of two characters.
  const std::string dashes(55, '-');
  std::string s =
      "\n" + dashes + "\n------------------- DEBUG IS ON -----------------------\n" + dashes + "\n";
  s += fmt::sprintf("VH_GAME-VH_TARGET VH_PLATFORM: %s-%s %s\n", std::string(VH_GAME),
                    std::string(VH_TARGET), platform_services::run_platform());
  s += fmt::sprintf("source base dir: %s\n", platform::fs::get_source_base_directory());
  s += fmt::sprintf("working dir    : %s\n", platform::fs::get_working_directory());
  s += fmt::sprintf("real dir       : %s\n", platform::fs::get_real_directory(VH_PATH_GAME));
  s += fmt::sprintf("save dir       : %s\n", platform::fs::get_save_directory());
  s += fmt::sprintf("user dir       : %s\n", platform::fs::get_user_directory());
  s += fmt::sprintf("module path    : %s\n", joined(module_search_path()));
  s += fmt::sprintf("loader path    : %s\n", joined(loader_search_path()));
  s += dashes + "\n-- SCREEN SETTINGS \n";
  s += fmt::sprintf("FPS: %s  VSYNC: %s\n", Value(DRAW_FPS).describe(), params["vsync"].describe());
  auto [dw, dh] = platform::window::get_drawable_size();
  s += fmt::sprintf("screen: %s,%s pixel scale:%s\n", Value(dw).describe(), Value(dh).describe(),
                    Value(platform::window::get_pixel_scale()).describe());
  for (auto [w, h] : platform::window::get_fullscreen_modes(1))
    s += fmt::sprintf("%s,%s  ", Value(w).describe(), Value(h).describe());
  s += "\n" + dashes + "\n";
  if (platform_services::uses_phone_bridge()) {
    namespace bridge = jni_android;
    // A property the bridge does not report is printed as "nil", so the block keeps its full set
    // of lines.
    auto prop = [](const char* k) { return bridge::get_system_property(k).value_or("nil"); };
    s += "-- ANDROID \n";
    s += fmt::sprintf("API_LEVEL: %s\n", prop("API_LEVEL"));
    s += fmt::sprintf("HAS_PERMANENT_MENU_KEY: %s\n", prop("HAS_PERMANENT_MENU_KEY"));
    s += fmt::sprintf("PHONE_TYPE: %s\n", prop("PHONE_TYPE"));
    s += fmt::sprintf("DENSITY_DPI: %s (%s,%s)\n", prop("DENSITY_DPI"), prop("X_DPI"),
                      prop("Y_DPI"));
    s += fmt::sprintf("DIAGONAL_SIZE_INCHES: %s\n", prop("DIAGONAL_SIZE_INCHES"));
    s += dashes + "\n";
  }
  s += "-- STARTING PARAMS \n";
  // A link given at start may hold a secret (a restore token): shown as a link is logged.
  zcore::Value shown = params;
  // shown starts as the record itself and becomes a separate copy only when there is a link to
  // replace. Without the deep copy, set would change the start-up record and the real link would
  // be lost to later readers. Only deep_link is handled here, so another key whose value must not
  // appear in the log needs its own replacement before the dump.
  if (params.is_table() && params["deep_link"].is_string()) {
    shown = zcore::deep_copy(params);
    shown.set("deep_link", zcore::link_for_logs(params["deep_link"].as_string()));
  }
  s += zcore::getfulldump(shown);
  s += dashes + "\n";
  return s;
}

}  // namespace main_utils
