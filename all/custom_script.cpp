/*
 * Keeps a map from script names to factories, and a pointer to the script made last, which each
 * script sets and clears in its own constructor and destructor.
 */
#include "all/custom_script.h"

#include <map>

namespace custom_script {

namespace {

std::map<std::string, Factory>& registry() {
  static std::map<std::string, Factory> r;
  return r;
}

Script*& loaded_script() {
  static Script* s = nullptr;
  return s;
}

}  // namespace

Script::Script() {
  loaded_script() = this;
}

Script::~Script() {
  // Only the current script clears the pointer, so an older one destroyed later leaves the newer
  // in place.
  if (loaded_script() == this) loaded_script() = nullptr;
}

Script* loaded() {
  return loaded_script();
}

void register_script(const std::string& name, Factory factory) {
  registry()[name] = std::move(factory);
}

std::unique_ptr<Script> create(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? nullptr : it->second();
}

std::vector<std::string> names() {
  std::vector<std::string> out;
  for (auto& [n, f] : registry()) out.push_back(n);
  return out;
}

}  // namespace custom_script
