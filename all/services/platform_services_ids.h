// The service ids: for each store variant ("amazon", "gps", "gamecenter_fullads_cn",
// "gamecenter_universal_premium", "gamecenter", "xbox"), the store's id of each achievement
// (`achievements`, by the game's achievement id) and of each endless stage's leaderboards
// (`leaderboards`, by stage index and then difficulty); the game-centre variants also carry
// `achievements_metadata` and `leaderboards_metadata` for the store. A provider takes its variant
// once when it starts; a missing id is the provider's failure to report.
// Main thread only.
#pragma once

#include <string>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/value.h"

namespace platform_services {

// Builds the record from the written table (vh2-phone/data/platform_services_ids.tbl):
// `gamecenter_universal_premium` from `gamecenter_fullads_cn` ("ios.fullads.cn" becomes
// "universal.premium" in each id, the metadata copied), `gamecenter` with copies of the same
// metadata, and, when `bundle_id` is the build settings' test bundle id, the test ids of the
// `gps` variant's FIRST_BLOOD and ANDSOITBEGINS and of the easy leaderboards of stages 81 and 82.
// `written` is left as it is.
zcore::Value build_service_ids(const zcore::Value& written, const std::string& bundle_id);

// The record of this build (its bundle id), read once; an empty table (the error logged) when
// the file cannot be read.
const zcore::Value& service_ids();
std::string service_ids_file();
// The data environment the file is read with (the build's constants).
const zcore::DataEnv& ids_env();

}  // namespace platform_services
