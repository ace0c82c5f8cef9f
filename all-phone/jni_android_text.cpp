/*
 * Translates texts between UTF-8 and JNI's modified form, one code point at a time. Both
 * directions loop over next, which decodes and moves the index on, and write through put_utf8.
 * They differ in how they treat zero and surrogates: one splits large characters into pairs, the
 * other joins them. Bad input does not stop a conversion.
 */
#include "all-phone/jni_android_text.h"

#include <cstdint>
#include <optional>

namespace jni_android {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Does not reject surrogates: to_modified_utf8 relies on getting their three-byte form. U+20AC
// becomes E2 82 AC.
void put_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// One code point from `s` at `i` (advanced past it); nullopt for a malformed sequence (`i`
// advanced by one byte). `modified` accepts C0 80 as NUL; surrogates come back as themselves.
std::optional<char32_t> next(std::string_view s, size_t& i, bool modified) {
  const auto b = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t lead = b(i);
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int len = 0;
  char32_t c = 0;
  if ((lead & 0xE0) == 0xC0) {
    len = 2;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    len = 3;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    len = 4;
    c = lead & 0x07;
  } else {
    ++i;
    return std::nullopt;
  }
  if (i + len > s.size()) {
    ++i;
    return std::nullopt;
  }
  for (int k = 1; k < len; ++k) {
    if ((b(i + k) & 0xC0) != 0x80) {
      // Skips the lead byte alone, so that the bytes after it are read afresh: E2 41 42 gives a
      // replacement character, then "AB".
      ++i;
      return std::nullopt;
    }
    c = (c << 6) | (b(i + k) & 0x3F);
  }
  // Refuses a character written longer than needed: C1 81 would decode to 0x41, which fits in one
  // byte.
  const bool overlong = (len == 2 && c < 0x80 && !(modified && c == 0)) ||
                        (len == 3 && c < 0x800) || (len == 4 && c < 0x10000);
  if (overlong || c > 0x10FFFF) {
    ++i;
    return std::nullopt;
  }
  i += len;
  return c;
}

bool is_high_surrogate(char32_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(char32_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

}  // namespace

std::string to_modified_utf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    std::optional<char32_t> c = next(utf8, i, false);
    if (!c || (*c >= 0xD800 && *c <= 0xDFFF)) {
      put_utf8(out, kReplacement);
    } else if (*c == 0) {
      out += "\xC0\x80";
    } else if (*c >= 0x10000) {
      // U+1F600 leaves v = 0xF600; its upper bits 0x3D give D83D and its lower ten bits 0x200 give
      // DE00.
      const char32_t v = *c - 0x10000;
      put_utf8(out, 0xD800 + (v >> 10));
      put_utf8(out, 0xDC00 + (v & 0x3FF));
    } else {
      put_utf8(out, *c);
    }
  }
  return out;
}

std::string from_modified_utf8(std::string_view mutf8) {
  std::string out;
  out.reserve(mutf8.size());
  for (size_t i = 0; i < mutf8.size();) {
    std::optional<char32_t> c = next(mutf8, i, true);
    if (!c) {
      put_utf8(out, kReplacement);
    } else if (is_high_surrogate(*c)) {
      // Looks ahead with a copy of the index. i moves on only when a low surrogate follows;
      // otherwise the next character keeps its own turn, so a lone high surrogate before "A" gives
      // U+FFFD and then "A".
      size_t j = i;
      std::optional<char32_t> low = j < mutf8.size() ? next(mutf8, j, true) : std::nullopt;
      if (low && is_low_surrogate(*low)) {
        put_utf8(out, 0x10000 + ((*c - 0xD800) << 10) + (*low - 0xDC00));
        i = j;
      } else {
        put_utf8(out, kReplacement);
      }
    } else if (is_low_surrogate(*c)) {
      put_utf8(out, kReplacement);
    } else {
      put_utf8(out, *c);
    }
  }
  return out;
}

}  // namespace jni_android
