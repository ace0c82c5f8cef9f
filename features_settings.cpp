/*
 * Looks up text settings by key in a table that is read on first use and then kept, together with
 * the chosen path, in one shared State.
 */
#include "features_settings.h"

#include <cstdlib>
#include <optional>
#include <set>

#include "features_files.h"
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
  // A path given to set_file wins over this variable, and a variable set to nothing counts as
  // unset.
  if (const char* env = std::getenv("VH_BUILD_SETTINGS"); env && *env) return env;
  return features_files::in_tree("build_settings.tbl");
}

void set_file(std::string path) {
  state().file = std::move(path);
  // Makes the next lookup read the new file; references obtained earlier from table() do not
  // survive this.
  state().table.reset();
  state().warned.clear();
}

const zcore::Value& table() {
  State& s = state();
  // A failed read is kept too, as an empty table, so it is not retried on each lookup.
  if (!s.table) s.table = features_files::read_table(file(), nullptr, log(), "build settings");
  return *s.table;
}

std::string get(std::string_view key) {
  const zcore::Value& v = table()[zcore::Value(key)];
  if (v.is_string()) return v.as_string();
  // insert reports true only for a new key, so a missing or non-text setting warns once until
  // set_file clears the record.
  if (state().warned.insert(std::string(key)).second) {
    log().warning("the build setting %s is not set", std::string(key));
  }
  return "";
}

}  // namespace build_settings
