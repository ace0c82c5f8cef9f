// Feeds arbitrary text to the strict save reader. Whatever it accepts must write back to text
// that it accepts again, and writing that gives the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/zcore/persistence.h"
#include "lib/zcore/save_reader.h"

namespace {

// Table keys are ordered by creation, which a reading changes: such texts may be reordered.
bool has_table_keys(const std::string& text) {
  return text.find("\t[{") != std::string::npos || text.find("][{") != std::string::npos ||
         text.find("\t[multiRefObjects") != std::string::npos ||
         text.find("][multiRefObjects") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  zcore::SaveReadResult r = zcore::read_save_text(text);
  if (!r.ok) {
    if (r.error.empty()) std::abort();
    return 0;
  }
  std::string first = zcore::persistence::serialize_to_string(r.value);
  zcore::SaveReadResult again = zcore::read_save_text(first);
  if (!again.ok) std::abort();  // the writer wrote something its reader refuses
  std::string second = zcore::persistence::serialize_to_string(again.value);
  if (second != first && !has_table_keys(first)) std::abort();
  zcore::break_cycles(r.value);
  zcore::break_cycles(again.value);
  return 0;
}
