// The logger of the utils groups ("utils"), shared by their modules.
#pragma once

#include "lib/zcore/log.h"

namespace utils {
zcore::Logger& utils_log();
}  // namespace utils
