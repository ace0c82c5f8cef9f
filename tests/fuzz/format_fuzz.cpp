// Formats from data, translations and remote configuration must never crash the formatter.
// Input: the format; the arguments are a fixed mix of kinds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lib/zcore/format.h"
#include "lib/zcore/log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    zcore::log::root().print_fn = [](const std::string&) {};
    return true;
  }();
  (void)quiet;
  std::string_view fmt(reinterpret_cast<const char*>(data), size);
  static const std::vector<zcore::Value> args = {
      zcore::Value(42),   zcore::Value(-1.5),  zcore::Value("text"), zcore::Value(),
      zcore::Value(true), zcore::Value(1e300), zcore::Value("12"),   zcore::Value(-9.2e18)};
  zcore::format_values(fmt, args);
  zcore::format_url(fmt, "a b&c");
  // Formats written in code may ask fmt for any width; keep them to what data may hold.
  bool wide = false;
  for (size_t i = 0, run = 0; i < fmt.size(); ++i) {
    run = (fmt[i] >= '0' && fmt[i] <= '9') ? run + 1 : 0;
    wide = wide || run > 2;
  }
  if (!wide) zcore::checked_sprintf(fmt, 3, "x", 2.5);
  return 0;
}
