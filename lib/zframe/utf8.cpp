/*
 * Walks text one code point at a time and upper-cases it through a table. Decoding accepts
 * strictly valid sequences and otherwise steps over a single byte, which lets the upper-casing
 * copy foreign bytes unchanged. The lookup table is expanded from compact runs at the first
 * request for a code point outside ASCII.
 */
#include "lib/zframe/utf8.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "lib/zframe/utf8_tables.h"

namespace zframe {

namespace utf8 {

namespace {

// Length of the sequence that starts with byte b, or 0 when b cannot start one.
int sequence_length(unsigned char b) {
  if (b < 0x80) return 1;
  // 0x80 to 0xBF are continuation bytes, and 0xC0 and 0xC1 could only start overlong forms, so
  // two-byte sequences begin at 0xC2.
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// Decodes one valid sequence at pos; false when it is invalid, overlong or truncated.
bool decode(std::string_view s, size_t pos, char32_t& out, int& len) {
  auto b0 = static_cast<unsigned char>(s[pos]);
  len = sequence_length(b0);
  if (len == 0 || pos + len > s.size()) return false;
  if (len == 1) {
    out = b0;
    return true;
  }
  // The mask drops the length bits of the first byte. For E2 82 AC, len is 3 and the mask 0x0F,
  // leaving 2; the loop then makes 0x82 and finally 0x20AC.
  char32_t c = b0 & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    auto b = static_cast<unsigned char>(s[pos + i]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr std::array<char32_t, 5> min_for_len = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses a value that fits a shorter form (E0 80 80 gives 0, below 0x800), a value past the
  // Unicode range, and the surrogates.
  if (c < min_for_len[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  out = c;
  return true;
}

}  // namespace

size_t length(std::string_view s) {
  size_t n = 0;
  // next moves pos by at least one byte even on bad input, so the loop ends.
  for (size_t pos = 0; pos < s.size(); ++n) next(s, pos);
  return n;
}

char32_t next(std::string_view s, size_t& pos) {
  char32_t c;
  int len;
  if (decode(s, pos, c, len)) {
    pos += len;
    return c;
  }
  return static_cast<unsigned char>(s[pos++]);
}

void append(std::string& out, char32_t c) {
  if (c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace utf8

namespace utf8_string {

namespace {

// Built once and never freed, so the reference stays valid until the process ends.
const std::unordered_map<char32_t, char32_t>& upper_table() {
  static const auto* table = [] {
    auto* t = new std::unordered_map<char32_t, char32_t>();
    t->reserve(utf8_tables::upper_row_count);
    for (const auto& run : utf8_tables::upper_runs) {
      for (unsigned i = 0; i < run.count; ++i) {
        // A run with first 100, count 3, step 2 and delta -1 yields 100 to 99, 102 to 101 and 104
        // to 103.
        char32_t c = run.first + i * run.step;
        (*t)[c] = static_cast<char32_t>(static_cast<int32_t>(c) + run.delta);
      }
    }
    return t;
  }();
  return *table;
}

}  // namespace

char32_t upper_code_point(char32_t c) {
  if (c < 0x80) return c;
  const auto& t = upper_table();
  auto it = t.find(c);
  return it == t.end() ? c : it->second;
}

std::string upper(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    size_t start = pos;
    char32_t c = utf8::next(s, pos);
    // A valid one-byte sequence is below 0x80, so a single step over a higher byte means decoding
    // failed. Passing it to append would turn one byte into two.
    if (pos - start == 1 && static_cast<unsigned char>(s[start]) >= 0x80) {
      out.push_back(s[start]);  // not UTF-8: keep the byte
      continue;
    }
    utf8::append(out, upper_code_point(c));
  }
  return out;
}

std::string upper_letters(std::string_view s) {
  std::string out = upper(s);
  // Bytes of multi-byte sequences are 0x80 or above, so this bytewise pass changes ASCII letters
  // alone.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return out;
}

std::optional<std::string> upper(const std::optional<std::string>& s) {
  if (!s) return s;
  return upper(std::string_view(*s));
}

}  // namespace utf8_string

}  // namespace zframe
