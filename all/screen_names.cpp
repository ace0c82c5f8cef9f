/*
 * Scans LIST from its start both ways; an unlisted constant gives "?", and names must match
 * exactly.
 */
#include "all/screen_names.h"

namespace screen_names {

std::string name(Screen s) {
  for (const Entry& e : LIST)
    if (e.screen == s) return std::string(e.name);
  return "?";
}

std::optional<Screen> find(std::string_view name) {
  for (const Entry& e : LIST)
    if (e.name == name) return e.screen;
  return std::nullopt;
}

}  // namespace screen_names
