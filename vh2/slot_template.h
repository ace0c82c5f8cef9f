// This game's slot template: the content of a new save slot, kept in the data file
// vh2/data/slot_template.tbl and handed to storage, which gives every user a deep copy.
#pragma once

#include <optional>
#include <string>

#include "lib/zcore/value.h"

namespace slot_template {

// The data file's path under the game's folder.
std::string path();

// The template read from its data file and checked for the parts every slot needs; nullopt
// (logged) when the file is missing or malformed.
std::optional<zcore::Value> load(const std::string& file = path());

}  // namespace slot_template
