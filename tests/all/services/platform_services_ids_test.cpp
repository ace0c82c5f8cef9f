/*
 * Checks the table of store ids that build_service_ids makes from the written data file and a
 * bundle id. One test looks for gaps in every variant, one for the ids derived for universal
 * premium, and one compares the table for an ordinary bundle id with that for the test bundle id.
 * The achievement names come from the game's own data file, so the ids are held against the
 * achievements the game defines.
 */
#include "all/services/platform_services_ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "constants.h"
#include "features_settings.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"

namespace {

using zcore::Value;

// A failed read is reported here but does not stop the test. The empty table lets the caller go on
// to its own checks without touching an empty optional.
Value written() {
  std::optional<Value> v =
      zcore::read_data_file(platform_services::service_ids_file(), &platform_services::ids_env());
  EXPECT_TRUE(v && v->is_table());
  return v ? *v : Value::table();
}

std::vector<std::string> achievement_ids() {
  std::optional<Value> rows =
      zcore::read_data_file(VH_FULLPATH_BASE + "/" + VH_PATH_GAME + "/data/achievements_data.tbl",
                            &platform_services::ids_env());
  std::vector<std::string> out;
  // A file that cannot be read gives an empty list, which would make a loop over the names pass
  // without checking anything. The test therefore asserts the count of 87 first.
  if (!rows) return out;
  // Rows are numbered from 1, as in the data file's tables.
  for (int i = 1; i <= rows->length(); ++i) out.push_back((*rows)[i]["name"].as_string());
  return out;
}

// Every variant names every achievement and each board of the two endless stages.
TEST(PlatformServicesIds, EveryVariantHasEveryId) {
  const Value ids = platform_services::build_service_ids(written(), "com.example.other");
  const std::vector<std::string> achievements = achievement_ids();
  ASSERT_EQ(achievements.size(), 87u);
  for (const char* variant : {"amazon", "gps", "gamecenter_fullads_cn",
                              "gamecenter_universal_premium", "gamecenter", "xbox"}) {
    SCOPED_TRACE(variant);
    const Value& v = ids[variant];
    ASSERT_TRUE(v.is_table());
    for (const std::string& a : achievements) {
      const Value& id = v["achievements"][Value(a)];
      // An empty text counts as missing, so an id left blank fails just like one that is absent.
      // The name is printed to show which one.
      EXPECT_TRUE(id.is_string() && !id.as_string().empty()) << a;
    }
    for (int stage : {81, 82}) {
      for (int d : {DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD}) {
        const Value& id = v["leaderboards"][stage][d];
        EXPECT_TRUE(id.is_string() && !id.as_string().empty()) << stage << " " << d;
      }
    }
  }
  // The variants that carry them for the store.
  for (const char* variant :
       {"gamecenter_fullads_cn", "gamecenter_universal_premium", "gamecenter"}) {
    EXPECT_TRUE(ids[variant]["achievements_metadata"].is_table()) << variant;
    EXPECT_TRUE(ids[variant]["leaderboards_metadata"].is_table()) << variant;
  }
}

TEST(PlatformServicesIds, UniversalPremiumReplacesTheEditionInEachId) {
  const Value w = written();
  // The premium ids are not in the written file. They are built from those of
  // gamecenter_fullads_cn, which is why the two are compared key by key.
  const Value ids = platform_services::build_service_ids(w, "com.example.other");
  const Value& cn = ids["gamecenter_fullads_cn"]["achievements"];
  const Value& premium = ids["gamecenter_universal_premium"]["achievements"];
  int seen = 0;
  cn.as_table()->for_each([&](const Value& k, const Value& id) {
    std::string expected = id.as_string();
    const size_t at = expected.find("ios.fullads.cn");
    // Inside the callback this leaves only the current call. The id is then not counted in `seen`,
    // so the total below fails as well.
    ASSERT_NE(at, std::string::npos) << id.as_string();
    // 14 is the length of "ios.fullads.cn". An id such as "a.ios.fullads.cn.b" is expected to
    // become "a.universal.premium.b", with the rest untouched.
    expected.replace(at, 14, "universal.premium");
    EXPECT_EQ(premium[k], Value(expected));
    ++seen;
  });
  // Without the count, an empty table would pass, as the callback would never run.
  EXPECT_EQ(seen, 87);
  // Copies, not shared tables; the written table is left alone.
  EXPECT_NE(ids["gamecenter"]["achievements_metadata"].as_table(),
            ids["gamecenter_fullads_cn"]["achievements_metadata"].as_table());
  // The derived variant goes only into the result; the input can be used again for another build,
  // as the next test does.
  EXPECT_TRUE(w["gamecenter_universal_premium"].is_nil());
}

// The test bundle id changes exactly the four ids of the phone game services.
TEST(PlatformServicesIds, TestBundleChangesTheFourGpsIds) {
  // Both results come from one input, so any difference between them is due to the bundle id
  // alone.
  const Value w = written();
  const Value normal = platform_services::build_service_ids(w, "com.example.other");
  const Value test = platform_services::build_service_ids(w, build_settings::get("test_bundle_id"));
  std::vector<std::string> changed;
  for (const char* variant : {"amazon", "gps", "gamecenter_fullads_cn",
                              "gamecenter_universal_premium", "gamecenter", "xbox"}) {
    // Walks the ordinary ids and notes each key whose id differs under the test bundle, as
    // "variant key" for achievements and "variant stage/difficulty" for boards.
    normal[variant]["achievements"].as_table()->for_each([&](const Value& k, const Value& id) {
      if (test[variant]["achievements"][k] != id)
        changed.push_back(std::string(variant) + " " + k.as_string());
    });
    for (int stage : {81, 82}) {
      for (int d : {DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD}) {
        if (test[variant]["leaderboards"][stage][d] != normal[variant]["leaderboards"][stage][d])
          changed.push_back(std::string(variant) + " " + std::to_string(stage) + "/" +
                            std::to_string(d));
      }
    }
  }
  // The comparison is in order: variants as listed above, and within a variant the achievements
  // before the boards. An id changed in any other variant, or a fifth one here, fails it.
  EXPECT_EQ(changed, (std::vector<std::string>{"gps ANDSOITBEGINS", "gps FIRST_BLOOD",
                                               "gps 81/" + std::to_string(DIFFICULTY_EASY),
                                               "gps 82/" + std::to_string(DIFFICULTY_EASY)}));
  // The replacing id is taken from the build settings, not from the data file.
  EXPECT_EQ(test["gps"]["achievements"]["FIRST_BLOOD"],
            Value(build_settings::get("test_gps_ach_first_blood")));
}

}  // namespace
