// The registry of script function names, and the names bound before their scripts exist.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "all/components/script_fn.h"
#include "lib/zcore/log.h"

namespace script_names {

namespace {
// Maps script names to functions and keeps track of names that were bound before their function
// was registered. Each function is stored without its type beside the type index of its signature,
// and a lookup has to match both. add() fills the registry and strikes the name from the unbuilt
// table once a function of the awaited signature arrives; add_unbuilt() fills that table.
// report_unbuilt() walks a template's reflected fields and warns about the names still waiting.
struct Entry {
  std::type_index sig;
  AnyFn fn;
};
// Node-based, so the names' texts stay where they are.
std::map<std::string, Entry, std::less<>>& registry() {
  // Built on first use, so functions can be registered while the static objects of other source
  // files are still being constructed.
  static std::map<std::string, Entry, std::less<>> r;
  return r;
}
// Names bound before a function of their signature was registered under them.
std::map<std::string, std::type_index, std::less<>>& unbuilt() {
  static std::map<std::string, std::type_index, std::less<>> u;
  return u;
}
// Templates whose unbuilt scripts were already reported.
std::set<std::string, std::less<>>& reported() {
  static std::set<std::string, std::less<>> r;
  return r;
}
zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("script_names");
  return l;
}

// Records nest a few levels (entity, component, list, attack record); the bound only guards
// against a reflection that would loop.
constexpr int kMaxDepth = 12;

void collect(refl::Cursor c, std::set<std::string>& out, int depth) {
  if (!c || !c.ops || depth > kMaxDepth) return;
  // A script field is recognised by the name of its type operations. It reads as the bound name,
  // which is kept only while that name is still unbuilt.
  if (c.ops->name && std::strcmp(c.ops->name, TYPE_NAME) == 0) {
    zcore::Value v = c.ops->get(c.ptr);
    if (v.is_string() && is_unbuilt(v.as_string())) out.insert(v.as_string());
    return;
  }
  if (c.ops->field && c.ops->names) {
    for (const std::string& n : c.ops->names(c.ptr))
      collect(c.ops->field(c.ptr, n), out, depth + 1);
  }
  if (c.ops->index) {
    // Entries count from 1 and the first empty cursor ends the list, so no separate length is
    // needed.
    for (int i = 1;; ++i) {
      refl::Cursor e = c.ops->index(c.ptr, i);
      if (!e) break;
      collect(e, out, depth + 1);
    }
  }
}
}  // namespace

zcore::Logger& logger() {
  return log();
}

// The first function registered under a name stays. Adding the same one again is harmless; a
// different one is logged and ignored. The returned text is the registry's own key, which stays
// valid because registry entries are not erased.
const char* add(std::string_view name, std::type_index sig, AnyFn fn) {
  auto& r = registry();
  auto it = r.find(name);
  if (it == r.end()) {
    it = r.emplace(std::string(name), Entry{sig, fn}).first;
  } else if (it->second.fn != fn || it->second.sig != sig) {
    log().error("script function %s is already bound to another function", std::string(name));
  }
  auto u = unbuilt().find(name);
  // A function of another signature leaves the name in the unbuilt table.
  if (u != unbuilt().end() && u->second == it->second.sig) unbuilt().erase(u);
  return it->first.c_str();
}

// A name registered with another signature counts as not found, so a caller never gets a function
// of the wrong type to call. stored_name is written only on success.
AnyFn find(std::string_view name, std::type_index sig, const char** stored_name) {
  auto& r = registry();
  auto it = r.find(name);
  if (it == r.end() || it->second.sig != sig) return nullptr;
  if (stored_name) *stored_name = it->first.c_str();
  return it->second.fn;
}

// Searches in name order, so a function registered under two names answers with the alphabetically
// first.
const char* name_of(std::type_index sig, AnyFn fn) {
  for (const auto& [name, e] : registry()) {
    if (e.fn == fn && e.sig == sig) return name.c_str();
  }
  return nullptr;
}

std::vector<std::string> registered() {
  std::vector<std::string> out;
  for (const auto& [name, e] : registry()) out.push_back(name);
  return out;
}

// A clash of signatures is logged, but the call still returns a name; the signature recorded first
// is kept.
const char* add_unbuilt(std::string_view name, std::type_index sig) {
  auto r = registry().find(name);
  if (r != registry().end() && r->second.sig != sig) {
    log().error("script function %s is registered with another signature", std::string(name));
  }
  auto& u = unbuilt();
  auto it = u.find(name);
  if (it == u.end()) {
    it = u.emplace(std::string(name), sig).first;
  } else if (it->second != sig) {
    log().error("script function %s is bound with two signatures", std::string(name));
  }
  return it->first.c_str();
}

bool is_unbuilt(std::string_view name) {
  return unbuilt().count(name) > 0;
}

int unbuilt_count() {
  return static_cast<int>(unbuilt().size());
}

// The set drops duplicates and sorts the names, so a script used by several attacks is listed
// once.
std::vector<std::string> unbuilt_in(refl::Cursor root) {
  std::set<std::string> names;
  if (!unbuilt().empty()) collect(root, names, 0);
  return {names.begin(), names.end()};
}

bool report_unbuilt(std::string_view template_name, refl::Cursor root) {
  if (unbuilt().empty() || reported().count(template_name)) return false;
  // Marked before the search, so a template is walked at most once even if nothing is found in it.
  reported().emplace(template_name);
  std::vector<std::string> names = unbuilt_in(root);
  if (names.empty()) return false;
  std::string list;
  for (const std::string& n : names) list += (list.empty() ? "" : ", ") + n;
  log().warning("template %s binds scripts that are not built yet: %s", std::string(template_name),
                list);
  return true;
}

}  // namespace script_names
