// Feeds arbitrary bytes to the property-list reader (both forms) and the .NET binary reader;
// what reads as a table is written back as XML and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/zcore/dotnet_binary.h"
#include "lib/zcore/log.h"
#include "lib/zcore/plist.h"

using zcore::Value;

namespace {

bool setup() {
  for (const char* name : {"zcore.plist", "dotnet_bfds", "root"}) {
    if (zcore::Logger* l = zcore::log::find(name)) {
      l->level = zcore::log::OFF_LEVEL;
      l->print_fn = [](const std::string&) {};
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setup();
  (void)ready;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Value v = zcore::plist::parse(bytes);
  if (v.is_table()) {
    std::string xml = zcore::plist::to_plist(v);
    // An empty dictionary or a top-level array reads back as nothing: only no crash counts.
    zcore::plist::parse(xml);
  }
  Value stream = zcore::dotnet_bfds::parse(bytes);
  if (stream.is_table()) {
    const Value& records = stream["records"];
    for (int i = 1; i <= records.length(); ++i) zcore::dotnet_bfds::flatten(stream, records[i]);
  }
  return 0;
}
