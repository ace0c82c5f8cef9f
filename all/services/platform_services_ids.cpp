#include "all/services/platform_services_ids.h"

#include <optional>

#include "all/services/platform_services_utils.h"
#include "constants.h"
#include "features_files.h"
#include "features_settings.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "version.h"

namespace platform_services {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A copy of a table of ids (nested to any depth) with the text replaced in every id.
zcore::Value replaced_ids(const zcore::Value& ids, const std::string& from, const std::string& to) {
  if (ids.is_string()) return zcore::Value(replaced(ids.as_string(), from, to));
  if (!ids.is_table()) return ids;
  zcore::Value out = zcore::Value::table();
  ids.as_table()->for_each(
      [&](const zcore::Value& k, const zcore::Value& v) { out.set(k, replaced_ids(v, from, to)); });
  return out;
}

}  // namespace

const zcore::DataEnv& ids_env() {
  // The leaderboards are keyed by the DIFFICULTY_* constants.
  static const zcore::DataEnv env = [] {
    zcore::DataEnv e = zcore::DataEnv::with_helpers();
    constants_table(VH_TARGET).as_table()->for_each(
        [&](const zcore::Value& k, const zcore::Value& v) {
          if (k.is_string()) e.constants.emplace(k.as_string(), v);
        });
    return e;
  }();
  return env;
}

zcore::Value build_service_ids(const zcore::Value& written, const std::string& bundle_id) {
  zcore::Value ids = written.is_table() ? zcore::deep_copy(written) : zcore::Value::table();
  const zcore::Value& cn = ids["gamecenter_fullads_cn"];
  if (cn.is_table()) {
    zcore::Value premium = zcore::Value::table();
    premium.set("achievements",
                replaced_ids(cn["achievements"], "ios.fullads.cn", "universal.premium"));
    premium.set("leaderboards",
                replaced_ids(cn["leaderboards"], "ios.fullads.cn", "universal.premium"));
    for (const char* meta : {"achievements_metadata", "leaderboards_metadata"}) {
      premium.set(meta, zcore::deep_copy(cn[meta]));
      if (ids["gamecenter"].is_table()) ids["gamecenter"].set(meta, zcore::deep_copy(cn[meta]));
    }
    ids.set("gamecenter_universal_premium", premium);
  }
  const std::string test_bundle = build_settings::get("test_bundle_id");
  const zcore::Value& gps = ids["gps"];
  if (!test_bundle.empty() && bundle_id == test_bundle && gps.is_table()) {
    const zcore::Value& ach = gps["achievements"];
    if (ach.is_table()) {
      ach.set("FIRST_BLOOD", build_settings::get("test_gps_ach_first_blood"));
      ach.set("ANDSOITBEGINS", build_settings::get("test_gps_ach_andsoitbegins"));
    }
    const zcore::Value& boards = gps["leaderboards"];
    for (int stage : {81, 82}) {
      const zcore::Value& by_difficulty = boards.is_table() ? boards[stage] : zcore::Value();
      if (!by_difficulty.is_table()) continue;
      by_difficulty.set(DIFFICULTY_EASY, build_settings::get(stage == 81 ? "test_gps_lb_81_easy"
                                                                         : "test_gps_lb_82_easy"));
    }
  }
  return ids;
}

std::string service_ids_file() {
  return features_files::in_tree(VH_PATH_GAME_TARGET + "/data/platform_services_ids.tbl");
}

const zcore::Value& service_ids() {
  static std::optional<zcore::Value> ids;
  if (!ids) {
    const zcore::Value written =
        features_files::read_table(service_ids_file(), &ids_env(), logger(), "service ids");
    ids = build_service_ids(written, std::string(version.bundle_id));
  }
  return *ids;
}

}  // namespace platform_services
