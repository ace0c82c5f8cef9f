/*
 * Answers whether a name is listed, under its kind, as content not built yet. The list is read
 * from a data file at the first lookup and kept in one shared static object. Setting another path
 * only marks it stale, so the next lookup reads again. The warning text depends on its arguments
 * alone.
 */
#include "all/pending_content.h"

#include <map>
#include <optional>
#include <set>

#include <fmt/printf.h>

#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"

namespace pending_content {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("pending_content");
  return l;
}

struct List {
  std::string file;  // empty: the game's own
  bool loaded = false;
  std::map<std::string, std::set<std::string>, std::less<>> names;
};

List& list() {
  static List l;
  return l;
}

void load(List& l) {
  // Set before reading, so a failed read leaves an empty list and is logged once, not at every
  // lookup.
  l.loaded = true;
  l.names.clear();
  const std::string path = file();
  std::string err;
  std::optional<zcore::Value> v = zcore::read_data_file(path, nullptr, &err);
  if (!v || !v->is_table()) {
    // Without the list every missing name is an error, as it would be anyway.
    log().warning("no list of content not built yet in %s: %s", path,
                  err.empty() ? std::string("not a table") : err);
    return;
  }
  v->as_table()->for_each([&](const zcore::Value& kind, const zcore::Value& names) {
    if (!kind.is_string() || !names.is_table()) return;
    // Creates the kind's entry even when no string follows; non-string items are skipped.
    std::set<std::string>& out = l.names[kind.as_string()];
    for (int i = 1; i <= names.length(); ++i) {
      if (names[i].is_string()) out.insert(names[i].as_string());
    }
  });
}

}  // namespace

bool has(std::string_view kind, std::string_view name) {
  List& l = list();
  if (!l.loaded) load(l);
  auto it = l.names.find(kind);
  // The inner set has no transparent comparator, hence the temporary string.
  return it != l.names.end() && it->second.count(std::string(name)) > 0;
}

std::string file() {
  if (!list().file.empty()) return list().file;
  std::string base = VH_FULLPATH_BASE;
  if (!base.empty() && base.back() != '/') base += "/";
  return base + VH_PATH_GAME + "/data/pending.tbl";
}

// An empty path brings back the default file.
void set_file(std::string path) {
  list().file = std::move(path);
  list().loaded = false;
}

std::string warning_text(const std::string& stage_name, const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::string text;
  // The separator precedes all but the first name: "a" and "b" give "a, b".
  for (const std::string& n : names) text += (text.empty() ? "" : ", ") + n;
  return fmt::sprintf("content this build does not have yet, left out of stage %s: %s", stage_name,
                      text);
}

}  // namespace pending_content
