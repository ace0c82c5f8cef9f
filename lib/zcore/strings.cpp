/*
 * Stateless, byte-wise text helpers. Those that produce text copy it into new strings, so a result
 * does not depend on the views it was made from.
 */
#include "lib/zcore/strings.h"

namespace zcore {

namespace {
bool is_space(char c) {
  // The range '\t' to '\r' takes in line feed, vertical tab and form feed; the answer does not
  // depend on the locale.
  return c == ' ' || (c >= '\t' && c <= '\r');
}
}  // namespace

std::vector<std::string> split(std::string_view s, std::string_view sepchars) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < s.size()) {
    // Skipping the whole run of separators is what drops empty pieces: ",a,,b" split at "," gives
    // "a" and "b".
    size_t start = s.find_first_not_of(sepchars, i);
    if (start == std::string_view::npos) break;
    size_t end = s.find_first_of(sepchars, start);
    if (end == std::string_view::npos) end = s.size();
    out.emplace_back(s.substr(start, end - start));
    i = end;
  }
  return out;
}

std::string trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && is_space(s[b])) ++b;
  while (e > b && is_space(s[e - 1])) --e;
  return std::string(s.substr(b, e - b));
}

bool starts(std::optional<std::string_view> s, std::optional<std::string_view> a) {
  if (!s && !a) return true;
  if (!s || !a) return false;
  // Equality comes before the empty check, so "" starts with "" while "abc" does not.
  if (*s == *a) return true;
  if (a->empty() || s->size() < a->size()) return false;
  return s->substr(0, a->size()) == *a;
}

bool ends(std::optional<std::string_view> s, std::optional<std::string_view> a) {
  if (!s && !a) return true;
  if (!s || !a) return false;
  if (*s == *a) return true;
  if (a->empty() || s->size() < a->size()) return false;
  return s->substr(s->size() - a->size()) == *a;
}

std::string join(const std::vector<std::string>& pieces, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (i) out += sep;
    out += pieces[i];
  }
  return out;
}

std::string replace_all(std::string_view s, std::string_view from, std::string_view to) {
  // An empty `from` would match without ever moving `i`, and the loop would not end.
  if (from.empty()) return std::string(s);
  std::string out;
  size_t i = 0;
  // The search resumes behind the match in the original text, so inserted text is not searched
  // again: "aaa" with "aa" replaced by "b" gives "ba".
  for (size_t at; (at = s.find(from, i)) != std::string_view::npos; i = at + from.size()) {
    out.append(s.substr(i, at - i));
    out.append(to);
  }
  out.append(s.substr(i));
  return out;
}

}  // namespace zcore
