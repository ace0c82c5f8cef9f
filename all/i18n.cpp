/*
 * Keeps the fetched tables and the current locale in one static State that the whole program
 * shares. load_locale picks one file, parses it, stores the result under the locale's name and
 * makes that locale current; the lookup `_` then only reads memory. A failed read still stores an
 * empty table, and the name goes into `unread` so that a later load tries again.
 * find_fallback_locale only chooses a name, and loading it is left to the caller.
 */
#include "all/i18n.h"

#include <algorithm>
#include <set>

#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "platform/filesystem.h"

namespace i18n {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("i18n");
  return l;
}

struct State {
  std::map<std::string, zcore::Value, std::less<>> msgs;
  // Locales whose table could not be read: an empty table stands in (the keys show) and the
  // next load reads the file again, which may be there by then (the game's files mounted).
  std::set<std::string, std::less<>> unread;
  std::string current = std::string(default_locale);
};

// Built on the first call, so it can be used during static initialisation too.
State& st() {
  static State s;
  return s;
}

std::optional<zcore::Value> read_table(const std::string& path) {
  std::string err;
  auto text = platform::fs::read(path, &err);
  if (!text) {
    log().error("cannot read %s: %s", path, err);
    return std::nullopt;
  }
  return zcore::read_data_text(*text, path);
}

}  // namespace

// The codes must match supported_locales: is_supported tests this map, while the prefix search
// walks that array.
const std::map<std::string, std::string, std::less<>>& locale_names() {
  static const std::map<std::string, std::string, std::less<>> m = {
      {"de", "Deutsch"},          {"en", "English"}, {"es", "Español"},
      {"fr", "Français"},         {"ja", "日本語"},  {"ko", "한국어"},
      {"pt", "Português"},        {"ru", "Русский"}, {"zh-Hans", "中文 (简体)"},
      {"zh-Hant", "中文 (繁體)"},
  };
  return m;
}

// find_fallback_locale returns these values without another check, so each must be a supported
// locale.
const std::map<std::string, std::string, std::less<>>& locale_by_region() {
  static const std::map<std::string, std::string, std::less<>> m = {
      {"zh-CN", "zh-Hans"}, {"zh-HK", "zh-Hant"}, {"zh-SG", "zh-Hans"}, {"zh-TW", "zh-Hant"}};
  return m;
}

bool is_supported(std::string_view locale) {
  return locale_names().count(locale) > 0;
}

std::map<std::string, zcore::Value, std::less<>>& msgs() {
  return st().msgs;
}

const std::string& current_locale() {
  return st().current;
}

// The first folder with the file supplies the whole table. Tables are not merged, so a key missing
// there is not sought in the later folders.
std::string table_path(std::string_view locale) {
  for (const std::string* folder :
       {&VH_PATH_GAME_TARGET, &VH_PATH_GAME, &VH_PATH_ALL_TARGET, &VH_PATH_ALL}) {
    std::string p = *folder + "/strings/" + std::string(locale) + ".tbl";
    if (platform::fs::is_file(p)) return p;
  }
  return "";
}

void load_locale(const std::string& locale) {
  State& s = st();
  if (!s.msgs.count(locale) || s.unread.count(locale)) {
    zcore::Value table = zcore::Value::table();
    bool read = false;
    std::string path = table_path(locale);
    if (path.empty()) {
      log().error("no translation table strings.%s", locale);
    } else if (auto t = read_table(path)) {
      if (t->is_table()) {
        table = *t;
        read = true;
      } else {
        log().error("translation table %s is not a table", path);
      }
    }
    // Stored after a failure too. As the entry then exists, `_` shows the keys for this locale and
    // does not turn to the default locale's table.
    s.msgs[locale] = table;
    if (read)
      s.unread.erase(locale);
    else
      s.unread.insert(locale);
  }
  s.current = locale;
}

std::string console_suffix(std::string_view key) {
  return std::string(key) + console<std::string>("", std::string("_XBOX"), std::string("_PS4"));
}

std::string _(std::string_view key, std::optional<std::string_view> def) {
  State& s = st();
  auto it = s.msgs.find(s.current);
  // This fallback is for a whole missing table. A single key missing from a loaded table gives
  // `def` or the key, not the default locale's text.
  if (it == s.msgs.end()) it = s.msgs.find(default_locale);
  if (it != s.msgs.end()) {
    const zcore::Value& table = it->second;
    if (VH_TARGET == "console") {
      const zcore::Value& c = table[zcore::Value(console_suffix(key))];
      // Without a console text the plain key is tried next. Values that are not strings count as
      // missing in both lookups.
      if (c.is_string()) return c.as_string();
    }
    const zcore::Value& v = table[zcore::Value(key)];
    if (v.is_string()) return v.as_string();
  }
  if (def) return std::string(*def);
  return std::string(key);
}

std::optional<std::string> find_fallback_locale(std::string_view lang, std::string_view script,
                                                std::string_view region) {
  // An empty script gives "zh-", which matches nothing, so the search moves on to the language
  // alone.
  std::string with_script = std::string(lang) + "-" + std::string(script);
  if (is_supported(with_script)) return with_script;
  if (is_supported(lang)) return std::string(lang);
  if (!lang.empty() && script.empty() && !region.empty()) {
    auto it = locale_by_region().find(std::string(lang) + "-" + std::string(region));
    if (it != locale_by_region().end()) return it->second;
    // An unmapped region ends the search: "zh" with "TW" gives "zh-Hant", but "zh" with "MO" gives
    // nothing, not the first Chinese locale.
    return std::nullopt;
  }
  // For "zh" with neither script nor region, array order decides and "zh-Hans" wins.
  for (std::string_view loc : supported_locales)
    if (loc.substr(0, lang.size()) == lang) return std::string(loc);
  return std::nullopt;
}

void reset() {
  st().msgs.clear();
  st().unread.clear();
  st().current = std::string(default_locale);
}

}  // namespace i18n
