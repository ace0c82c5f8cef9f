#include "features_table.h"

#include <optional>
#include <stdexcept>
#include <vector>

#include "features_settings.h"
#include "globals.h"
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
  std::string base = VH_FULLPATH_BASE;
  if (!base.empty() && base.back() != '/') base += "/";
  return base + "features.tbl";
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
    std::string err;
    // The edition's values (hosts, ids) come from the build settings, by key.
    zcore::DataEnv env = zcore::DataEnv::with_helpers();
    env.functions["setting"] = [](const std::vector<zcore::Value>& args) -> zcore::Value {
      if (args.empty() || !args[0].is_string())
        throw std::runtime_error("setting(key) wants a text");
      return zcore::Value(build_settings::get(args[0].as_string()));
    };
    std::optional<zcore::Value> v = zcore::read_data_file(path, &env, &err);
    if (!v || !v->is_table()) {
      log().error("the features table %s cannot be read (%s); every feature is off", path,
                  err.empty() ? std::string("not a table") : err);
      s.table = zcore::Value::table();
    } else {
      s.table = std::move(*v);
    }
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
