// The phone bridge stand-in: the phone activity's native calls, answered on the desktop.
//
// The game reaches the phone's activity by method name ("getSystemProperty", "crashWithLog",
// ...). Here every call is answered by the desktop: what a desktop can honour is honoured
// (system properties describe this machine as a phone, a crash report is written to the save
// directory), phone-only services answer as a device on which they are absent. Tests and
// scripted runs can script any method's answer.
//
// System properties, in the order they are looked up:
//   1. scripted answers (set_property),
//   2. environment variables VH_PROP_<KEY> (VH_PROP_SAFE_AREA="0,80,0,0"; an empty value
//      reports the property as absent),
//   3. the device configuration file (load_config / VH_DEVICE_CONFIG: a table of KEY = "value"),
//   4. the desktop's own answers: "API_LEVEL" "33", "HAS_PERMANENT_MENU_KEY" "false",
//      "CURRENT_LOCALE" from LANG/LC_ALL ("de_DE.UTF-8" gives "de_DE"), "PHONE_TYPE"
//      "desktop", the display's DPI; "SAFE_AREA" absent.
// The device's screen (what "full screen" means for the stand-in) is the key "DEVICE_SCREEN"
// ("1440x720" by default; "native" for the real display's full screen), read the same way
// (VH_DEVICE_SCREEN also works).
//
// Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::phone_bridge {

// A method call: its text arguments; nullopt is "no result".
using Method = std::function<std::optional<std::string>(const std::vector<std::string>& args)>;

// Calls an activity method by name. Unknown methods answer nullopt (a device without it).
std::optional<std::string> call(const std::string& method,
                                const std::vector<std::string>& args = {});
bool has_method(const std::string& method);
// Replaces a method's answer (tests, scripted runs); an empty function restores the default.
void script_method(const std::string& method, Method answer);

// "getSystemProperty".
std::optional<std::string> get_system_property(const std::string& key);
// Scripted property answers: a value, or nullopt to report the property as absent.
void set_property(const std::string& key, std::optional<std::string> value);
void clear_scripted();

// Reads the device configuration from a table-literal file; false (and the error logged) when
// it cannot be read. Without a call, VH_DEVICE_CONFIG names the file, when set.
bool load_config(const std::string& real_path);
// Key/value pairs taken from a configuration (tests).
void set_config(std::map<std::string, std::string> config);

// "crashWithLog": records the report with the crash reporter stand-in (a file
// "crash_reports/crash-<time>.txt" in the save directory; standard error when there is no save
// directory) and returns, so the game can show its error screen.
void crash_with_log(const std::string& text);
// Save-directory paths of the reports written by this process, oldest first.
const std::vector<std::string>& crash_reports();

// The stand-in device's screen for full-screen windows; nullopt means the real display.
std::optional<std::pair<int, int>> device_screen();

}  // namespace platform::phone_bridge
