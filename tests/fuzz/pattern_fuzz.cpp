// Patterns and texts from outside must never crash or hang the matcher.
// Input: the pattern, a NUL byte, then the text (all pattern when there is no NUL).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/zcore/log.h"
#include "lib/zcore/pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    zcore::log::root().print_fn = [](const std::string&) {};
    return true;
  }();
  (void)quiet;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t cut = in.find('\0');
  std::string_view pattern = in.substr(0, cut);
  std::string_view text = cut == std::string_view::npos ? std::string_view() : in.substr(cut + 1);
  auto m = zcore::pattern_match(text, pattern);
  auto f = zcore::pattern_find(text, pattern, -3);
  if (f && (f->start < 1 || f->end < f->start - 1 || f->end > static_cast<int>(text.size()))) {
    __builtin_trap();
  }
  int n = 0;
  std::string out = zcore::pattern_gsub(text, pattern, "<%0>", 8, &n);
  if (n < 0 || n > 8) __builtin_trap();
  (void)m;
  return 0;
}
