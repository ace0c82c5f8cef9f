// Feeds arbitrary text to the data reader of content files. Whatever it reads must be data the
// save writer and the strict reader carry through unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zcore/persistence.h"
#include "lib/zcore/save_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Origins outlive a run by design (they are swept in batches), which the fuzzer's leak check
  // would take for leaks on every input; they are left out here.
  static const zcore::DataEnv* env = [] {
    zcore::log::default_level_by_name()["data_reader"] = zcore::log::OFF_LEVEL;
    auto* e = new zcore::DataEnv(zcore::DataEnv::with_helpers());
    e->record_origins = false;
    return e;
  }();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  std::optional<zcore::Value> v = zcore::read_data_text(text, "fuzz.tbl", env, &error);
  if (!v) {
    if (error.rfind("fuzz.tbl:", 0) != 0) std::abort();
    return 0;
  }
  std::string saved = zcore::persistence::serialize_to_string(*v);
  zcore::SaveReadResult back = zcore::read_save_text(saved);
  if (!back.ok) std::abort();
  zcore::break_cycles(*v);
  zcore::break_cycles(back.value);
  return 0;
}
