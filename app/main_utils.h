// The start-up helpers: turn the saved settings, the command-line options and the target's
// defaults into the start-up parameter record, set the frame-rate globals, and build the text
// blocks that describe the version, the graphics and the start-up state for the log.
//
// The shell calls them in this order during its load callback: basic_init, parse_args,
// check_params, default_params, apply_params, then redirect_output (and the version and
// graphics blocks when a log file is open), start_debugger, get_debug_info (development
// builds), apply_colorspace after the window is open.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/zcore/value.h"
#include "version.h"

namespace main_utils {

// Collector pacing (none to set in C++), the random seed from the wall clock, key repeat on.
void basic_init();

// One command-line option: its name with the dash, the parameter key it sets, and its kind.
struct Option {
  enum class Kind { set_true, set_false, text, number, list };
  std::string_view name;
  std::string_view key;
  Kind kind;
};
// Every option, in the order they are examined (a later row wins where two set one key).
const std::vector<Option>& options();

// Overlays the options on params. An option that takes a value takes the element after its
// first occurrence, whatever it is; a value option given last sets its key to nothing. Unknown
// options and values that are not numbers where a number is needed are logged as warnings and
// left out.
void parse_args(const std::vector<std::string>& args, const zcore::Value& params);

// Drops (with a warning) the values that cannot be used, whether they came from the settings
// or the options, so the defaults fill them: sizes and sample counts that are not positive
// whole numbers in range, a frame rate that is not a positive number, a log level outside 0..5,
// flags that are not booleans, and a battle to start in (level, mode, diff) that is not a stage,
// game mode or difficulty the game has.
void check_params(const zcore::Value& params);

// Fills unset keys with the target's defaults (some forced), reading the device facts through
// the phone bridge; checks the locale. `default_locale` is the feature table's default locale.
void default_params(const zcore::Value& params, std::string_view game, std::string_view target,
                    std::string_view platform,
                    std::optional<std::string> default_locale = std::nullopt);

// Sets DRAW_FPS and TICK_LENGTH, the settings-dialog skip, and clears highdpi for full screen.
void apply_params(const zcore::Value& params, std::string_view game, std::string_view target,
                  std::string_view platform);

// macOS only: the display colour space; nothing on this build.
void apply_colorspace(const zcore::Value& params, std::string_view game, std::string_view target,
                      std::string_view platform);

// Opens params.log_file (relative to the save directory unless it begins with "/") and makes
// it the log output. nullptr when no file is named or it cannot be opened (logged).
std::FILE* redirect_output(const zcore::Value& params);
// The path redirect_output opens for params, or "" when none is named.
std::string log_file_path(const zcore::Value& params);

// Development builds: the console on params.repl (the remote debugger is not part of this
// build: params.debug logs that).
void start_debugger(const zcore::Value& params);

std::string get_version_info(const VersionRecord& v);
std::string get_graphics_features();
// Development builds: the start-up state (build, folders, module search lists, screen, device
// and the full dump of the parameters).
std::string get_debug_info(const zcore::Value& params);
// Where modules are found by dotted name (a dot is a folder separator; `?` stands for the name),
// in order, from the path globals: the program's own list, and the framework's loader list,
// which also sees mounted archives and tries the plain name first.
std::vector<std::string> module_search_path();
std::vector<std::string> loader_search_path();

// Parsing of the device's "CURRENT_LOCALE" ("zh_CN_#Hans", "pt_BR", "zh__#Hant") into the
// supported locale it stands for. A Chinese locale with a region but no script keeps its
// region for the lookup, so zh_TW and zh_HK give traditional Chinese.
std::optional<std::string> locale_from_device(std::string_view device_locale);

// The mappings of gamepads that the game knows, in the order they are handed to the framework.
const std::vector<std::string>& gamepad_mappings();

}  // namespace main_utils
