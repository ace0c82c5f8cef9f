/*
 * Holds one process-wide table, filled at the first question: table() reads it from the path
 * file() gives, and get() and flag() go through table(), so whichever is called first does the
 * reading. set_file() and set_table() drop or replace the held value, so a reference obtained
 * earlier must not be kept across them.
 */
#include "features_table.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "features_files.h"
#include "features_settings.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"

namespace features {
namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("features");
  return l;
}

struct State {
  std::string file;
  std::optional<zcore::Value> table;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

std::string file() {
  if (!state().file.empty()) return state().file;
  return features_files::in_tree("features.tbl");
}

void set_file(std::string path) {
  state().file = std::move(path);
  state().table.reset();
}

void set_table(zcore::Value t) {
  if (t.is_nil()) {
    state().table.reset();
  } else {
    state().table = std::move(t);
  }
}

const zcore::Value& table() {
  State& s = state();
  if (!s.table) {
    const std::string path = file();
    // The edition's values (hosts, ids) come from the build settings, by key.
    zcore::DataEnv env = zcore::DataEnv::with_helpers();
    // The data reader turns an exception thrown here into a failed read, so a single wrong
    // `setting` call costs the whole table, not one field.
    env.functions["setting"] = [](const std::vector<zcore::Value>& args) -> zcore::Value {
      if (args.empty() || !args[0].is_string())
        throw std::runtime_error("setting(key) wants a text");
      return zcore::Value(build_settings::get(args[0].as_string()));
    };
    s.table =
        features_files::read_table(path, &env, log(), "features table", "; every feature is off");
  }
  return *s.table;
}

const zcore::Value& get(std::string_view key) {
  return table()[zcore::Value(key)];
}

bool flag(std::string_view key) {
  return get(key).truthy();
}

}  // namespace features
