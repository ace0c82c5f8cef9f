#include "platform/phone_bridge.h"

#include <SDL2/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "platform/filesystem.h"

namespace platform::phone_bridge {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("phone_bridge");
  return l;
}

struct State {
  std::map<std::string, Method> scripted_methods;
  std::map<std::string, std::optional<std::string>> scripted_props;
  std::map<std::string, std::string> config;
  bool config_loaded = false;
  std::vector<std::string> reports;
  int report_count = 0;
};

State& st() {
  static State s;
  return s;
}

void ensure_config() {
  State& s = st();
  if (s.config_loaded) return;
  s.config_loaded = true;
  if (const char* p = std::getenv("VH_DEVICE_CONFIG"); p && *p) load_config(p);
}

// "de_DE.UTF-8@euro" -> "de_DE"; "C" and "POSIX" give nothing.
std::optional<std::string> desktop_locale() {
  const char* v = nullptr;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    v = std::getenv(name);
    if (v && *v) break;
  }
  if (!v || !*v) return std::nullopt;
  std::string s = v;
  s = s.substr(0, s.find_first_of(".@"));
  if (s.empty() || s == "C" || s == "POSIX") return std::nullopt;
  return s;
}

std::optional<std::string> display_dpi(int which) {
  float d = 0, h = 0, v = 0;
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDisplayDPI(0, &d, &h, &v) != 0) return "160";
  float val = which == 0 ? d : which == 1 ? h : v;
  return std::to_string(int(std::lround(val)));
}

std::optional<std::string> desktop_property(const std::string& key) {
  if (key == "API_LEVEL") return "33";
  if (key == "HAS_PERMANENT_MENU_KEY") return "false";
  if (key == "CURRENT_LOCALE") return desktop_locale();
  if (key == "PHONE_TYPE") return "desktop";
  if (key == "DENSITY_DPI") return display_dpi(0);
  if (key == "X_DPI") return display_dpi(1);
  if (key == "Y_DPI") return display_dpi(2);
  if (key == "DIAGONAL_SIZE_INCHES") {
    auto screen = device_screen();
    double dpi = std::atof(display_dpi(0)->c_str());
    if (!screen || dpi <= 0) return std::nullopt;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", std::hypot(screen->first, screen->second) / dpi);
    return std::string(buf);
  }
  if (key == "DEVICE_SCREEN") return "1440x720";
  return std::nullopt;
}

std::string env_name(const std::string& key) {
  return "VH_PROP_" + key;
}

std::optional<std::string> lookup_property(const std::string& key) {
  State& s = st();
  if (auto it = s.scripted_props.find(key); it != s.scripted_props.end()) return it->second;
  if (const char* e = std::getenv(env_name(key).c_str())) {
    if (!*e) return std::nullopt;
    return std::string(e);
  }
  ensure_config();
  if (auto it = s.config.find(key); it != s.config.end()) {
    if (it->second.empty()) return std::nullopt;
    return it->second;
  }
  return desktop_property(key);
}

std::string timestamp() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// The default answers of the stand-in activity.
std::optional<std::string> default_call(const std::string& method,
                                        const std::vector<std::string>& args) {
  if (method == "getSystemProperty") {
    if (args.empty()) return std::nullopt;
    return lookup_property(args[0]);
  }
  if (method == "crashWithLog") {
    crash_with_log(args.empty() ? std::string() : args[0]);
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> call(const std::string& method, const std::vector<std::string>& args) {
  if (auto it = st().scripted_methods.find(method); it != st().scripted_methods.end())
    return it->second(args);
  return default_call(method, args);
}

bool has_method(const std::string& method) {
  return st().scripted_methods.count(method) || method == "getSystemProperty" ||
         method == "crashWithLog";
}

void script_method(const std::string& method, Method answer) {
  if (answer)
    st().scripted_methods[method] = std::move(answer);
  else
    st().scripted_methods.erase(method);
}

std::optional<std::string> get_system_property(const std::string& key) {
  return call("getSystemProperty", {key});
}

void set_property(const std::string& key, std::optional<std::string> value) {
  st().scripted_props[key] = std::move(value);
}

void clear_scripted() {
  st().scripted_props.clear();
  st().scripted_methods.clear();
}

bool load_config(const std::string& real_path) {
  std::ifstream in(real_path, std::ios::binary);
  if (!in) {
    log().error("device configuration %s cannot be read; using the desktop's answers", real_path);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // The file is data: a table of KEY = "value"; nothing in it is run.
  std::string err;
  auto data = zcore::read_data_text(ss.str(), real_path, nullptr, &err);
  if (!data || !data->is_table()) {
    log().error("device configuration %s: %s; using the desktop's answers", real_path,
                data ? std::string("not a table") : err);
    return false;
  }
  std::map<std::string, std::string> cfg;
  data->as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
    if (!k.is_string()) return;
    if (v.is_string())
      cfg[k.as_string()] = v.as_string();
    else if (v.is_number() || v.is_bool())
      cfg[k.as_string()] = v.is_bool() ? (v.as_bool() ? "true" : "false") : v.describe();
    else
      log().warning("device configuration %s: %s is not a text", real_path, k.as_string());
  });
  st().config = std::move(cfg);
  st().config_loaded = true;
  return true;
}

void set_config(std::map<std::string, std::string> config) {
  st().config = std::move(config);
  st().config_loaded = true;
}

void crash_with_log(const std::string& text) {
  State& s = st();
  std::string name =
      "crash_reports/crash-" + timestamp() + "-" + std::to_string(++s.report_count) + ".txt";
  std::string err;
  if (!fs::get_save_directory().empty() && fs::write(name, text, &err)) {
    s.reports.push_back(name);
    std::fprintf(stderr, "crash report written to %s\n", fs::save_path(name).c_str());
    return;
  }
  std::fprintf(stderr, "crash report (not saved%s%s):\n%s\n", err.empty() ? "" : ": ", err.c_str(),
               text.c_str());
}

const std::vector<std::string>& crash_reports() {
  return st().reports;
}

std::optional<std::pair<int, int>> device_screen() {
  std::optional<std::string> v;
  if (const char* e = std::getenv("VH_DEVICE_SCREEN"); e && *e)
    v = e;
  else
    v = lookup_property("DEVICE_SCREEN");
  if (!v || *v == "native") return std::nullopt;
  int w = 0, h = 0;
  char x = 0;
  std::istringstream in(*v);
  if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || w <= 0 || h <= 0) {
    log().warning("bad device screen %s (want WIDTHxHEIGHT); using 1440x720", *v);
    return std::make_pair(1440, 720);
  }
  return std::make_pair(w, h);
}

}  // namespace platform::phone_bridge
