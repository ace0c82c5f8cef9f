/*
 * Locates the achievement table and reads it for one build target, giving the data file that
 * target's constants and signal names before it is read.
 */
#include "vh2/achievements_data.h"

#include "all/signals.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"

namespace achievements_data {

namespace {

zcore::Logger& log_ = zcore::log::root().child("achievements_data");

}  // namespace

std::string path() {
  std::string rel = VH_PATH_GAME + "/data/achievements_data.tbl";
  // An absolute game path is used as it stands; a relative one is placed under the base folder.
  if (!rel.empty() && rel[0] == '/') return rel;
  return VH_FULLPATH_BASE + "/" + rel;
}

std::vector<AchievementRow> load(const std::string& file, std::string_view target) {
  // The rows name their periods by the P_* constants.
  zcore::DataEnv env = zcore::DataEnv::with_helpers();
  with_signal_names(constants_table(target))
      .as_table()
      ->for_each([&](const zcore::Value& k, const zcore::Value& v) {
        // Only string keys can serve as names in the data file, so others are passed over.
        if (k.is_string()) env.constants.emplace(k.as_string(), v);
      });
  std::optional<zcore::Value> data = zcore::read_data_file(file, &env);
  if (!data) {
    log_.error("achievement table %s could not be read", file);
    return {};
  }
  return read_achievement_rows(*data, target);
}

}  // namespace achievements_data
