// What the logger's recent messages hold, for tests that look for a line the code wrote.
#pragma once

#include <string>
#include <string_view>

#include "lib/zcore/log.h"

namespace test_support {

// Whether any of the recent messages holds `part`.
inline bool logged(std::string_view part) {
  for (const std::string& line : zcore::log::last_log_msgs()) {
    if (line.find(part) != std::string::npos) return true;
  }
  return false;
}

// Whether the newest message holds `part`.
inline bool last_error_has(std::string_view part) {
  const auto& msgs = zcore::log::last_log_msgs();
  return !msgs.empty() && msgs.front().find(part) != std::string::npos;
}

}  // namespace test_support
