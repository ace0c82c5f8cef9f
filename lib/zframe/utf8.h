// UTF-8 text, code point by code point, and the upper-casing of translated titles.
//
// `utf8_string::upper` upper-cases through a fixed table of lower- to upper-case code points
// (utf8_tables.h). Basic Latin letters have no rows there, so "Level 1" stays as it is; the
// table covers Latin-1, the Latin extensions, Greek, Cyrillic, Armenian and further scripts.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zframe {

namespace utf8 {

// Length in code points. A byte that does not start a valid sequence counts as one.
size_t length(std::string_view s);

// Decodes the code point at s[pos] and advances pos. An invalid or truncated sequence gives
// the single byte's value (so text that is not UTF-8 passes through unchanged) and advances 1.
char32_t next(std::string_view s, size_t& pos);

// Appends the UTF-8 encoding of a code point (values above U+10FFFF become U+FFFD).
void append(std::string& out, char32_t c);

}  // namespace utf8

namespace utf8_string {

// The upper-case code point of c by the table, or c itself when it has no row.
char32_t upper_code_point(char32_t c);

// Every code point that has a row replaced by its upper-case form; the rest, and the order,
// unchanged. Bytes that are not valid UTF-8 are copied as they stand.
std::string upper(std::string_view s);
inline std::string upper(const std::string& s) {
  return upper(std::string_view(s));
}
inline std::string upper(const char* s) {
  return upper(std::string_view(s ? s : ""));
}
// An absent text is returned as it was.
std::optional<std::string> upper(const std::optional<std::string>& s);
// Every letter upper-cased: the ASCII letters too (`upper` leaves them to the caller, as the
// scripts' string library does), for titles shown in capitals.
std::string upper_letters(std::string_view s);

}  // namespace utf8_string

// The same function under the short name the views use.
inline std::string upper(std::string_view s) {
  return utf8_string::upper(s);
}
inline std::string upper(const std::string& s) {
  return utf8_string::upper(s);
}

}  // namespace zframe
