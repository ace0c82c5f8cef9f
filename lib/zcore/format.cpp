/*
 * Expands printf-style formats against a list of Values, and builds URLs from formats with one
 * placeholder. The main loop copies plain text and parses each directive into a rebuilt spec, so
 * the C formatter only sees flags, digits and a conversion that were checked here, paired with an
 * argument of the matching type. A mismatch ends the work with a reason, which format_values logs
 * before falling back to the raw format. The URL functions work separately and percent-encode the
 * inserted value.
 */
#include "lib/zcore/format.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lib/zcore/log.h"

namespace zcore {

namespace {

// Looked up on first use and then kept, so no logger is needed during static initialisation.
Logger& flog() {
  static Logger& l = log::root().child("format");
  return l;
}

// The first call only measures; the extra byte holds the terminator snprintf writes and is cut off
// again. An empty result is legitimate: "%.0lld" with 0 prints nothing. The type of `arg` must
// match the length and conversion in `spec`.
std::string vsprintf_c(const std::string& spec, auto arg) {
  int n = std::snprintf(nullptr, 0, spec.c_str(), arg);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), spec.c_str(), arg);
  out.resize(static_cast<size_t>(n));
  return out;
}

// A number from a value as string.format coerces it: numbers, and texts that read wholly as
// a finite number (surrounding blanks allowed).
std::optional<double> to_number(const Value& v) {
  if (v.is_number()) return v.as_number();
  if (!v.is_string()) return std::nullopt;
  const std::string& s = v.as_string();
  const char* begin = s.c_str();
  char* end = nullptr;
  double d = std::strtod(begin, &end);
  // Rejects "inf", "nan" and texts such as "1e999" that overflow to infinity. The later comparison
  // with the full size also refuses a text with an embedded NUL, where strtod stops early.
  if (end == begin || !std::isfinite(d)) return std::nullopt;
  while (*end == ' ' || (*end >= '\t' && *end <= '\r')) ++end;
  if (end != begin + s.size()) return std::nullopt;
  return d;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == 0) {
      bool digit_next = i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9';
      out += digit_next ? "\\000" : "\\0";
    } else if (c < 32 || c == 127) {
      // A digit after the escape would be read as part of it, so byte 1 before "2" is written
      // \0012, while before a letter \1 is enough.
      bool digit_next = i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9';
      out += digit_next ? fmt::sprintf("\\%03d", c) : fmt::sprintf("\\%d", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string pad(std::string s, int width, bool left) {
  if (static_cast<int>(s.size()) >= width) return s;
  std::string fill(static_cast<size_t>(width) - s.size(), ' ');
  return left ? s + fill : fill + s;
}

bool fail(std::string* error, std::string msg) {
  if (error) *error = std::move(msg);
  return false;
}

}  // namespace

std::string tostring(const Value& v) {
  if (v.is_string()) return v.as_string();
  return v.describe();
}

std::optional<std::string> try_format_values(std::string_view fmt, const std::vector<Value>& args,
                                             std::string* error) {
  std::string out;
  out.reserve(fmt.size() + 16);
  size_t argi = 0;
  size_t i = 0;
  auto next_arg = [&](const Value*& v) -> bool {
    if (argi >= args.size()) {
      // The format itself counts as argument 1, so the first value is #2. The later messages add
      // only 1 because `argi` has already advanced by then.
      return fail(error, fmt::sprintf("bad argument #%d to 'format' (no value)", argi + 2));
    }
    v = &args[argi++];
    return true;
  };
  while (i < fmt.size()) {
    char c = fmt[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // Flags, width and precision, as the scripting language limits them.
    std::string spec = "%";
    // strchr also matches the terminating NUL of its set, so the scan needs the separate test that
    // stops it at a NUL byte in the format.
    size_t start = i;
    while (i < fmt.size() && std::strchr("-+ #0", fmt[i]) && fmt[i] != '\0') spec += fmt[i++];
    if (i - start > 5) {
      fail(error, "invalid format (repeated flags)");
      return std::nullopt;
    }
    bool left = spec.find('-') != std::string::npos;
    int width = 0, precision = -1, digits = 0;
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
      width = width * 10 + (fmt[i] - '0');
      spec += fmt[i++];
      ++digits;
    }
    bool too_long = digits > 2;
    if (i < fmt.size() && fmt[i] == '.') {
      spec += fmt[i++];
      precision = 0;
      digits = 0;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        precision = precision * 10 + (fmt[i] - '0');
        spec += fmt[i++];
        ++digits;
      }
      too_long = too_long || digits > 2;
    }
    if (too_long) {
      fail(error, "invalid format (width or precision too long)");
      return std::nullopt;
    }
    while (i < fmt.size() && std::strchr("lhzjtL", fmt[i]) && fmt[i] != '\0') ++i;
    if (i >= fmt.size()) {
      fail(error, "invalid conversion '" + std::string(fmt.substr(start - 1)) + "' to 'format'");
      return std::nullopt;
    }
    char conv = fmt[i++];
    const Value* v = nullptr;
    switch (conv) {
      case 'd':
      case 'i':
      case 'u':
      case 'c':
      case 'o':
      case 'x':
      case 'X': {
        if (!next_arg(v)) return std::nullopt;
        std::optional<double> d = to_number(*v);
        if (!d) {
          fail(error, fmt::sprintf("bad argument #%d to 'format' (number expected, got %s)",
                                   argi + 1, v->type_name()));
          return std::nullopt;
        }
        // Keeps the cast below within long long: -2^63 fits, 2^63 does not. NaN fails the floor
        // comparison and the infinities fail the range test.
        if (std::floor(*d) != *d || *d < -0x1p63 || *d >= 0x1p63) {
          fail(error, fmt::sprintf("bad argument #%d to 'format' (number has no integer "
                                   "representation)",
                                   argi + 1));
          return std::nullopt;
        }
        auto n = static_cast<long long>(*d);
        if (conv == 'c') {
          // Built without snprintf so that byte 0 survives as a character. Only the low byte is
          // kept: 321 gives "A" (321 - 256 = 65).
          out += pad(std::string(1, static_cast<char>(n)), width, left);
        } else if (conv == 'd' || conv == 'i') {
          out += vsprintf_c(spec + "lld", n);
        } else {
          // The length modifier is added here to match the 64-bit argument, since those in the
          // format were dropped. Negative values wrap, so -1 under %x prints sixteen f digits.
          out += vsprintf_c(spec + "ll" + conv, static_cast<unsigned long long>(n));
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        if (!next_arg(v)) return std::nullopt;
        std::optional<double> d = to_number(*v);
        if (!d) {
          fail(error, fmt::sprintf("bad argument #%d to 'format' (number expected, got %s)",
                                   argi + 1, v->type_name()));
          return std::nullopt;
        }
        out += vsprintf_c(spec + conv, *d);
        break;
      }
      case 's': {
        if (!next_arg(v)) return std::nullopt;
        std::string s = tostring(*v);
        // Precision counts bytes and cuts before the padding: "%5.2s" with "abc" gives three
        // spaces and "ab".
        if (precision >= 0 && static_cast<size_t>(precision) < s.size()) s.resize(precision);
        out += pad(std::move(s), width, left);
        break;
      }
      case 'q': {
        if (!next_arg(v)) return std::nullopt;
        if (v->is_string()) {
          out += quoted(v->as_string());
        } else {
          out += tostring(*v);
        }
        break;
      }
      default:
        // `start` is the index just after the percent sign and `i` is already past the conversion,
        // so for "%5y" the message quotes all three characters.
        fail(error, "invalid conversion '" + std::string(fmt.substr(start - 1, i - start + 1)) +
                        "' to 'format'");
        return std::nullopt;
    }
  }
  return out;
}

std::string format_values(std::string_view fmt, const std::vector<Value>& args) {
  std::string error;
  if (auto s = try_format_values(fmt, args, &error)) return std::move(*s);
  flog().error("format \"%s\" does not match its arguments: %s", std::string(fmt), error);
  return std::string(fmt);
}

bool printf_directives_complete(std::string_view fmt) {
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') continue;
    // Steps onto the conversion character, which the outer loop then passes over, so the second
    // sign of "%%" does not open a new directive. "100%" and "%5" give false; the conversion
    // letter itself is not checked.
    ++i;
    while (i < fmt.size() && std::strchr("-+ #0123456789.*lhzjtL", fmt[i]) && fmt[i] != '\0') ++i;
    if (i >= fmt.size()) return false;
  }
  return true;
}

std::string url_encode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Bytes are taken as unsigned so that the shift yields an index from 0 to 15; a space (0x20)
  // becomes %20.
  for (unsigned char c : text) {
    bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::optional<std::string> format_url(std::string_view fmt, std::string_view value) {
  auto is_hex = [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  std::string out;
  int placeholders = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    if (fmt[i] != '%') {
      out += fmt[i];
      continue;
    }
    // The encoded value goes straight to the output and is not scanned again, so its percent signs
    // cannot count as directives. Format "a%2Fb?q=%s" with "x y" gives "a%2Fb?q=x%20y".
    if (i + 1 < fmt.size() && fmt[i + 1] == 's') {
      ++placeholders;
      out += url_encode(value);
      ++i;
    } else if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
      out += '%';
      ++i;
    } else if (i + 2 < fmt.size() && is_hex(fmt[i + 1]) && is_hex(fmt[i + 2])) {
      out += fmt.substr(i, 3);
      i += 2;
    } else {
      // The value -1 can never equal 1, so a bad directive fails the same test as a wrong count,
      // even after a valid placeholder.
      placeholders = -1;
      break;
    }
  }
  if (placeholders != 1) {
    flog().error("url format \"%s\" must hold exactly one %%s and no other directive",
                 std::string(fmt));
    return std::nullopt;
  }
  return out;
}

}  // namespace zcore
