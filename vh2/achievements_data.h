// This game's achievement table: the data file vh2/data/achievements_data.tbl, read once as
// content and handed to the achievements module, which indexes it by name.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "all/achievements.h"
#include "globals.h"

namespace achievements_data {

// The data file's path under the game's folder.
std::string path();

// The rows of the table for a build target, in list order; bad rows are logged and dropped,
// a file that cannot be read gives no rows (logged).
std::vector<AchievementRow> load(const std::string& file = path(),
                                 std::string_view target = VH_TARGET);

}  // namespace achievements_data
