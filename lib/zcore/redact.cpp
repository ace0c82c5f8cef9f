/*
 * Turns links and secrets into text fit for a log line. A link is cut into scheme, authority, path
 * and query, and each piece is copied or replaced in turn; text without a usable scheme shrinks to
 * its length through redacted().
 */
#include "lib/zcore/redact.h"

namespace zcore {

namespace {

bool scheme_char(char c, bool first) {
  const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  return alpha || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
}

// A parameter name worth showing: a short plain word.
bool plain_name(std::string_view name) {
  // Over 32 bytes or empty counts as not plain, and link_for_logs then writes the mark without the
  // name.
  if (name.empty() || name.size() > 32) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
          c == '-' || c == '.'))
      return false;
  return true;
}

}  // namespace

std::string redacted(std::string_view secret, std::string_view what) {
  return "<" + std::string(what) + " of " + std::to_string(secret.size()) + " bytes>";
}

std::string link_for_logs(std::string_view link) {
  size_t colon = link.find(':');
  // A scheme needs at least one character before the first colon, so ":x" becomes "<text of 2
  // bytes>".
  bool has_scheme = colon != std::string_view::npos && colon > 0;
  for (size_t i = 0; has_scheme && i < colon; ++i) has_scheme = scheme_char(link[i], i == 0);
  if (!has_scheme) return redacted(link, "text");
  std::string out(link.substr(0, colon + 1));
  std::string_view rest = link.substr(colon + 1);
  const size_t end = rest.find_first_of("?#");
  std::string_view before = rest.substr(0, end);
  if (before.substr(0, 2) == "//") {
    // The authority without its user part (a name and password may stand before '@').
    before.remove_prefix(2);
    const size_t slash = before.find('/');
    std::string_view authority = before.substr(0, slash);
    // The last '@' counts: "u:p@x@host" leaves "host".
    if (size_t at = authority.rfind('@'); at != std::string_view::npos)
      authority.remove_prefix(at + 1);
    out += "//";
    out += authority;
    if (slash != std::string_view::npos) out += before.substr(slash);
  } else {
    out += before;
  }
  // When '#' comes first, a later '?' belongs to the fragment and adds nothing.
  if (end == std::string_view::npos || rest[end] != '?') return out;
  std::string_view query = rest.substr(end + 1);
  query = query.substr(0, query.find('#'));
  std::string names;
  size_t at = 0;
  // Each turn handles one pair and skips empty ones: "token=abc&&xyz" gives
  // "?token=<redacted>&<redacted>". The last pair sets at to size + 1, which ends the loop.
  while (at <= query.size()) {
    size_t next = query.find_first_of("&;", at);
    if (next == std::string_view::npos) next = query.size();
    std::string_view pair = query.substr(at, next - at);
    const size_t eq = pair.find('=');
    if (!pair.empty()) {
      // A parameter without '=' is a value alone.
      const std::string_view name = pair.substr(0, eq);
      names += names.empty() ? "?" : "&";
      names += eq != std::string_view::npos && plain_name(name) ? std::string(name) + "="
                                                                : std::string();
      names += "<redacted>";
    }
    at = next + 1;
  }
  return out + names;
}

}  // namespace zcore
