/*
 * Turns the data file's lists of {alias, face, adjustments} into a Table and feeds the shell from
 * it. The callback that install leaves on the shell takes the table, cached or freshly read,
 * merges its lists for the locale and applies the entries in that order. Input of the wrong shape
 * leaves out only the entry, list or file concerned, so callers still get a Table, perhaps an
 * empty one.
 */
#include "all-phone/font_subst.h"

#include "all/shell.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "platform/filesystem.h"

namespace font_subst {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("font_subst");
  return l;
}

std::vector<Entry> parse_list(const zcore::Value& list, std::string_view source,
                              std::string_view name) {
  std::vector<Entry> out;
  if (!list.is_table()) return out;
  for (int i = 1; i <= list.length(); ++i) {
    const zcore::Value& e = list[i];
    // The third item may be absent, but a table there must carry a numeric size: {"a", "b"}
    // passes, {"a", "b", {}} is skipped.
    if (!e[1].is_string() || !e[2].is_string() || !(e[3].is_nil() || e[3].is_table()) ||
        (e[3].is_table() && !e[3]["size"].is_number())) {
      log().error("%s: entry %d of %s is not {alias, face, adjustments}", std::string(source), i,
                  std::string(name));
      continue;
    }
    out.push_back(Entry{e[1].as_string(), e[2].as_string(), e[3]});
  }
  return out;
}

}  // namespace

Table parse(const zcore::Value& data, std::string_view source) {
  Table t;
  if (!data.is_table()) {
    log().error("%s is not a table", std::string(source));
    return t;
  }
  data.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
    if (!k.is_string()) return;
    const std::string& name = k.as_string();
    auto list = parse_list(v, source, name);
    if (name == "global")
      t.global = std::move(list);
    else if (name == "default")
      t.default_list = std::move(list);
    else
      t.by_locale[name] = std::move(list);
  });
  return t;
}

std::string data_path() {
  return VH_PATH_ALL_TARGET + "/data/font_subst.tbl";
}

const Table& table(bool reload) {
  static std::optional<Table> cached;
  if (cached && !reload) return *cached;
  std::string path = data_path(), err;
  auto text = platform::fs::read(path, &err);
  std::optional<zcore::Value> data;
  if (!text)
    log().error("cannot read the font substitutions %s: %s", path, err);
  else
    data = zcore::read_data_text(*text, path);
  // A failed read is cached as an empty table, so the file is not tried again without reload. A
  // reload overwrites the same object, which changes what earlier references show.
  cached = data ? parse(*data, path) : Table{};
  return *cached;
}

std::vector<Entry> entries_for(const Table& t, std::string_view locale) {
  std::vector<Entry> out = t.global;
  auto it = t.by_locale.find(locale);
  // A locale with a list of its own, even an empty one, gets none of the default entries.
  const auto& own = it != t.by_locale.end() ? it->second : t.default_list;
  out.insert(out.end(), own.begin(), own.end());
  return out;
}

void install(shell::Main& main) {
  main.font_substs = [](const std::string& locale, const shell::FontSubstFn& apply) {
    // Development builds read the substitutions afresh, so a changed table shows at once.
    for (const Entry& e : entries_for(table(DEBUG), locale)) apply(e.alias, e.face, e.adj);
  };
}

}  // namespace font_subst
