// Scrambled codes from outside: unscrambling never crashes, refuses what is not hexadecimal,
// and scrambling any plain text is undone exactly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "all/challenges.h"
#include "lib/zcore/log.h"

namespace {

int errors = 0;

void count_errors(const std::string& line) {
  if (line.find(".ERROR") != std::string::npos) ++errors;
}

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

// Runs once before the inputs and routes both loggers' lines to the counter, skipping a name that
// find doesn't know.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  for (const char* name : {"challenges", "rc4"}) {
    if (zcore::Logger* l = zcore::log::find(name)) l->print_fn = count_errors;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string scrambled = "O" + text;

  std::optional<std::string> plain = challenges.deofuscate(scrambled);
  if (plain) {
    // Whitespace doesn't count and two digits make one byte: "4f 4b" has four digits and must give
    // two bytes.
    size_t digits = 0;
    for (char c : text) {
      if (!std::isspace(static_cast<unsigned char>(c))) ++digits;
    }
    check(plain->size() * 2 == digits);
  }
  // Zeroed here because deofuscate above may have logged an error, which would hide a silent
  // refusal by decode_acid.
  errors = 0;
  if (!challenges.decode_acid(scrambled)) check(errors > 0);

  if (!Challenges::is_ofuscated(text)) {
    const std::string o = challenges.ofuscate(text);
    // One leading character plus two per byte, so a 3-byte text gives 7.
    check(o.size() == 1 + 2 * text.size());
    check(challenges.deofuscate(o) == text);
    check(challenges.validate(o) == challenges.validate(text));
  }
  return 0;
}
