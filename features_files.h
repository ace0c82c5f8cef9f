// What the readers of the build's own tables share (the features table, the build settings,
// the service ids): where a file of the game's tree is, and reading a table once.
#pragma once

#include <string>
#include <string_view>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"

namespace features_files {

// "<base>/<relative>", the base being the folder that holds the game's modules.
std::string in_tree(std::string_view relative);

// The table a file holds, or an empty table with the error "the <what> <path> cannot be read
// (<reason>)<consequence>" logged. The reason names the file and the line, never a value.
zcore::Value read_table(const std::string& path, const zcore::DataEnv* env, zcore::Logger& log,
                        std::string_view what, std::string_view consequence = {});

}  // namespace features_files
