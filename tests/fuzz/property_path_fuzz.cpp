// Feeds arbitrary property paths and values (as data text) to the entity reflection, the way
// stage data files and editor overrides reach it. Whatever a write accepts must read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static EntityDb* db = [] {
    zcore::log::default_level_by_name()["data_reader"] = zcore::log::OFF_LEVEL;
    zcore::log::default_level_by_name()["entity_db"] = zcore::log::OFF_LEVEL;
    zcore::log::default_level_by_name()["script_names"] = zcore::log::OFF_LEVEL;
    auto* d = new EntityDb;
    d->load(std::vector<EntityDb::Module>{});
    return d;
  }();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  size_t nl = text.find('\n');
  std::string_view path = text.substr(0, nl);
  Entity e;
  for (const ComponentKind& k : component_kinds()) {
    if (k.carried()) db->add_comps(&e, {k.name});
  }
  e.render->sprites.resize(3);
  std::string err;
  refl::Cursor c = refl::resolve(refl::cursor(&e), path, &err);
  if (!c && err.empty()) std::abort();
  if (nl == std::string_view::npos || !c) return 0;
  std::optional<zcore::Value> v = zcore::read_data_text(text.substr(nl + 1), "fuzz.tbl");
  if (!v) return 0;
  zcore::Value value = (*v)["v"];
  if (refl::set(refl::cursor(&e), path, value, &err)) {
    if (!refl::get(refl::cursor(&e), path, &err)) std::abort();
    // A copy of what was written reads the same.
    Entity copy = e;
    auto a = refl::get(refl::cursor(&e), path);
    auto b = refl::get(refl::cursor(&copy), path);
    if (!a || !b || !zcore::deep_equal(*a, *b)) {
      // Coroutines and attached handles read differently on a copy by design.
      if (path.find("co") == std::string_view::npos) std::abort();
    }
  }
  zcore::break_cycles(*v);
  return 0;
}
