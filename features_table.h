// The build's features table (features.tbl at the top of the game's tree; this header is not
// "features.h", which the C library owns): the flags that switch
// screens, buttons and behaviours on or off, and the service registry (`platform_services`: by
// kind, {enabled, essential, name, src, params}) that says which platform services run.
//
// Plain data, read once at the first question; a table that cannot be read is logged as an error
// and every flag reads as unset (the game runs as a build without its services). The only change
// at run time is the consent module's, which disables registry entries through `table()`.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "lib/zcore/value.h"

namespace features {

// The whole table (an empty table when it could not be read). Tables share, so a change made
// through it is seen by every reader.
const zcore::Value& table();
// A field of the table; nil when unset.
const zcore::Value& get(std::string_view key);
// Whether the field is set to anything but false.
bool flag(std::string_view key);

// The file the table is read from: "<base>/features.tbl" unless set (development builds take
// `-features FILE` to run another edition's table; tests). Setting it reads it again at the next
// question; an empty text restores the default.
std::string file();
void set_file(std::string path);
// Replaces the table (tests); nil reads the file again at the next question.
void set_table(zcore::Value t);

}  // namespace features
