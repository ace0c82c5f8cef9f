// The build's settings: the values each edition sets for itself and that never stand in code
// (the link domain, the hosts, the advert networks' ids, the store's service parameter, the test
// bundle id, the stores' test ids). They are read from build_settings.tbl at the top of the game's
// tree, a table of texts by key, which holds placeholder values in the source tree; an edition's
// build replaces the file (or VH_BUILD_SETTINGS names another). Values are never logged.
//
// The features table reads them through its data helper `setting("key")`.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "lib/zcore/value.h"

namespace build_settings {

// The setting's text; empty (and the key, never the value, logged once) when it is not set.
std::string get(std::string_view key);
// The whole table (an empty table when the file cannot be read).
const zcore::Value& table();

// The file: VH_BUILD_SETTINGS when set, else "<base>/build_settings.tbl"; setting it reads it
// again at the next question (tests).
std::string file();
void set_file(std::string path);

}  // namespace build_settings
