// Locales and the translation lookup.
//
// One translation table per supported locale, found by the name "strings." + locale: the data
// file strings/<locale>.tbl in the first of the game's content folders that holds it
// (vh2-phone, vh2, all-phone, all). A table maps text keys (upper-case words joined by
// underscores) to texts.
//
//   i18n::load_locale("fr");
//   std::string title = i18n::_("GAME_TITLE_VH2");
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/zcore/value.h"

namespace i18n {

inline constexpr std::string_view default_locale = "en";
// In this order: the order of the language list and of the prefix search.
inline constexpr std::array<std::string_view, 10> supported_locales = {
    "de", "en", "es", "fr", "ja", "ko", "pt", "ru", "zh-Hans", "zh-Hant"};
// Each supported locale's name in its own language; also the test of "is supported".
const std::map<std::string, std::string, std::less<>>& locale_names();
// Language-region pairs that map to a script locale.
const std::map<std::string, std::string, std::less<>>& locale_by_region();

bool is_supported(std::string_view locale);

// Loaded tables by locale.
std::map<std::string, zcore::Value, std::less<>>& msgs();
const std::string& current_locale();

// Fetches the table of `locale` (reusing one already fetched), keeps it in msgs and makes the
// locale current. A table that cannot be read logs an error and leaves an empty table, so the
// game shows its keys rather than stopping.
void load_locale(const std::string& locale);

// The translation lookup: the current locale's text for key (the default locale's table when
// the current one is not loaded at all); else `def` when given; else the key itself.
std::string _(std::string_view key, std::optional<std::string_view> def = std::nullopt);

// The value of the first (locale, value) pair whose locale is current, else def.
template <typename T>
T sw(T def, std::initializer_list<std::pair<std::string_view, T>> pairs) {
  for (const auto& [loc, v] : pairs)
    if (loc == current_locale()) return v;
  return def;
}

// zh in both Chinese locales, ja in "ja", ko in "ko" (each when given), else def.
template <typename T>
T cjk(T def, std::optional<T> zh, std::optional<T> ja = std::nullopt,
      std::optional<T> ko = std::nullopt) {
  const std::string& c = current_locale();
  if ((c == "zh-Hans" || c == "zh-Hant") && zh) return *zh;
  if (c == "ja" && ja) return *ja;
  if (c == "ko" && ko) return *ko;
  return def;
}

// ps4 on the platform "ps4", xbox on "xbox" (each when given), else def.
template <typename T>
T console(T def, std::optional<T> xbox = std::nullopt, std::optional<T> ps4 = std::nullopt);
std::string console_suffix(std::string_view key);

// A supported locale for a device's language settings, or nullopt. Empty strings stand for
// absent parts.
std::optional<std::string> find_fallback_locale(std::string_view lang, std::string_view script,
                                                std::string_view region = {});

// The file a locale's table is read from ("" when no content folder holds it).
std::string table_path(std::string_view locale);

// Back to no table loaded and "en" current (tests).
void reset();

}  // namespace i18n

#include "globals.h"

template <typename T>
T i18n::console(T def, std::optional<T> xbox, std::optional<T> ps4) {
  if (VH_PLATFORM == "ps4" && ps4) return *ps4;
  if (VH_PLATFORM == "xbox" && xbox) return *xbox;
  return def;
}
