// The registry of script function names.
#include <map>

#include "all/components/script_fn.h"
#include "lib/zcore/log.h"

namespace script_names {

namespace {
// The signature is stored beside the function because find and name_of must match both.
struct Entry {
  std::type_index sig;
  AnyFn fn;
};
// Node-based, so the names' texts stay where they are.
std::map<std::string, Entry, std::less<>>& registry() {
  static std::map<std::string, Entry, std::less<>> r;
  return r;
}
zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("entity_db");
  return l;
}
}  // namespace

const char* add(std::string_view name, std::type_index sig, AnyFn fn) {
  auto& r = registry();
  auto it = r.find(name);
  if (it == r.end()) {
    it = r.emplace(std::string(name), Entry{sig, fn}).first;
  } else if (it->second.fn != fn || it->second.sig != sig) {
    // The first binding stays; the caller still gets the stored name back.
    log().error("script function %s is already bound to another function", std::string(name));
  }
  return it->first.c_str();
}

AnyFn find(std::string_view name, std::type_index sig, const char** stored_name) {
  auto& r = registry();
  auto it = r.find(name);
  // A name bound under another signature counts as not found, and stored_name is left untouched.
  if (it == r.end() || it->second.sig != sig) return nullptr;
  if (stored_name) *stored_name = it->first.c_str();
  return it->second.fn;
}

const char* name_of(std::type_index sig, AnyFn fn) {
  // This walks the whole map, so a function bound under two names is reported under the one that
  // sorts first.
  for (const auto& [name, e] : registry()) {
    if (e.fn == fn && e.sig == sig) return name.c_str();
  }
  return nullptr;
}

}  // namespace script_names
