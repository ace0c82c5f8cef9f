#include "features_settings.h"

#include <cstdlib>
#include <optional>
#include <set>

#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"

namespace build_settings {
namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("build_settings");
  return l;
}

struct State {
  std::string file;
  std::optional<zcore::Value> table;
  std::set<std::string, std::less<>> warned;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

std::string file() {
  if (!state().file.empty()) return state().file;
  if (const char* env = std::getenv("VH_BUILD_SETTINGS"); env && *env) return env;
  std::string base = VH_FULLPATH_BASE;
  if (!base.empty() && base.back() != '/') base += "/";
  return base + "build_settings.tbl";
}

void set_file(std::string path) {
  state().file = std::move(path);
  state().table.reset();
  state().warned.clear();
}

const zcore::Value& table() {
  State& s = state();
  if (!s.table) {
    const std::string path = file();
    std::string err;
    std::optional<zcore::Value> v = zcore::read_data_file(path, nullptr, &err);
    if (!v || !v->is_table()) {
      // The reason names the file and the line, never a value.
      log().error("the build settings %s cannot be read (%s)", path,
                  err.empty() ? std::string("not a table") : err);
      s.table = zcore::Value::table();
    } else {
      s.table = std::move(*v);
    }
  }
  return *s.table;
}

std::string get(std::string_view key) {
  const zcore::Value& v = table()[zcore::Value(key)];
  if (v.is_string()) return v.as_string();
  if (state().warned.insert(std::string(key)).second) {
    log().warning("the build setting %s is not set", std::string(key));
  }
  return "";
}

}  // namespace build_settings
