#include "all/services/remote_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "all/services/platform_services.h"
#include "all/signals.h"
#include "features_settings.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/dump.h"
#include "platform/phone_bridge.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/game_services_installed.h"
#include "tests/support/expected_errors.h"

namespace {

namespace pb = platform::phone_bridge;
using zcore::Value;

// The value as text, tables with their keys in order.
std::string text_of(const Value& v) {
  if (!v.is_table()) return v.describe();
  std::string out = "{";
  std::vector<std::pair<std::string, std::string>> fields;
  v.as_table()->for_each([&](const Value& k, const Value& x) {
    fields.push_back({text_of(k), text_of(x)});
  });
  std::sort(fields.begin(), fields.end());
  for (const auto& [k, x] : fields) out += "[" + k + "]=" + x + ";";
  return out + "}";
}

TEST(RemoteLiteral, ReadsOneLiteralAndRefusesEverythingElse) {
  struct Case {
    const char* text;
    std::optional<const char*> same_as;  // the value as a content literal; nullopt: refused
  };
  const Case cases[] = {
      {"nil", "nil"},
      {"  true ", "true"},
      {"-1.5e3", "-1500"},
      {R"("a \"quoted\"\ntext")", R"("a \"quoted\"\ntext")"},
      {R"({a=1;[2]="x",})", R"({a=1, [2]="x"})"},
      {R"({"admob"})", R"({"admob"})"},
      {R"({ {1, {b = false}}, c = {d = {"e"}} })", R"({ {1, {b = false}}, c = {d = {"e"}} })"},
      {"{}", "{}"},
      {"admob", std::nullopt},
      {"1+2", std::nullopt},
      {"f(1)", std::nullopt},
      {"1 2", std::nullopt},
      {"1, 2", std::nullopt},
      {"{a = b}", std::nullopt},
      {"{[nil] = 1}", std::nullopt},
      {"{1 2}", std::nullopt},
      {"-x", std::nullopt},
      {"os.exit()", std::nullopt},
      {"", std::nullopt},
      {"{", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::optional<Value> got = read_remote_literal(c.text);
    if (!c.same_as) {
      EXPECT_FALSE(got) << text_of(*got);
      continue;
    }
    ASSERT_TRUE(got);
    std::optional<Value> want = zcore::read_data_text(*c.same_as, "want");
    ASSERT_TRUE(want);
    EXPECT_EQ(text_of(*got), text_of(*want));
  }
}

// The remote configuration over the desktop activity's remote-configuration service, on a fake
// clock; the phone's texts are the activity's cached values.
class RemoteConfigTest : public ::testing::Test {
 protected:
  // The registry starts the services of the build's features table.
  test_services::GameServicesInstalled services_;
  // The store started for its syncs finds no product list in the defaults it is given.
  test_log::FixtureGap gap_{{"platform_services_gpiab.ERROR"}};
  void SetUp() override {
    platform_services::set_monotonic_clock([this] { return now; });
    pb::desktop().set_clock([this] { return now; });
    pb::desktop().reset();
    pb::Outcome ok;
    ok.status = 0;
    ok.after = 0;
    pb::desktop().service("firebase_rc")->outcomes["createRequestSyncRemoteConfig"] = ok;
    platform_services::registry().init(false);
    rc.init();
    updated = signals::register_handler(SGN_REMOTE_CONFIG_UPDATED, [this] { ++updates; });
  }
  void TearDown() override {
    signals::remove(updated);
    platform_services::registry().shutdown();
    rc.clear();
    rc.set_defaults_file("");
    rc.set_bundle_id("");
    pb::desktop().set_clock(nullptr);
    pb::desktop().reset();
    platform_services::set_monotonic_clock(nullptr);
  }
  void remote(const std::string& key, const std::string& text) {
    pb::desktop().service("firebase_rc")->values["remote_config." + key] = text;
  }
  // A sync, polled by the registry until it ends.
  void sync() {
    rc.sync();
    for (int i = 0; i < 3; ++i) {
      now += 3;
      platform_services::registry().update(3);
    }
  }

  double now = 100;
  int updates = 0;
  signals::Handle updated{};
};

TEST_F(RemoteConfigTest, DefaultsAnswerUntilASyncThenTheRemoteValues) {
  test_log::FixtureGap gap({"platform_services_gpiab.ERROR"});
  EXPECT_EQ(rc.v("ask_for_rating_level"), Value(4));
  EXPECT_EQ(rc.v("ingame_shop"), Value(false));
  EXPECT_TRUE(rc.v("challenges_enabled").is_nil());
  EXPECT_EQ(rc.v("products_storekit").length(), 25);
  EXPECT_EQ(rc.v("products_gpiab").length(), 26);
  ASSERT_TRUE(rc.challenges().is_table());
  EXPECT_EQ(rc.challenges()[1]["level_idx"], Value(1));
  EXPECT_EQ(rc.challenges()[2]["level_idx"], Value(2));
  EXPECT_EQ(rc.url("url_privacy_policy"), Value(build_settings::get("privacy_policy_url")));

  remote("ingame_shop", "true");
  remote("challenges_enabled", "true");  // known to the remote side only
  remote("ads_prio", R"({"chartboost"})");
  remote("ask_for_rating", "nil");
  remote("show_free_gems_for_video_button", "false");
  LogCapture log(RemoteConfigModule::logger());
  sync();
  EXPECT_EQ(updates, 1);
  EXPECT_EQ(rc.v("ingame_shop"), Value(true));
  EXPECT_EQ(rc.v("challenges_enabled"), Value(true));
  EXPECT_EQ(text_of(rc.v("ads_prio")), text_of(Value::list({"chartboost"})));
  EXPECT_EQ(rc.v("ask_for_rating"), Value(true));  // nil: the default answers
  EXPECT_EQ(rc.v("show_free_gems_for_video_button"), Value(false));

  // An empty text keeps the remote value; a text that is no literal brings the default back.
  remote("ingame_shop", "");
  remote("show_free_gems_for_video_button", "1+2");
  remote("ask_for_rating_level", "admob");
  sync();
  EXPECT_EQ(updates, 2);
  EXPECT_EQ(rc.v("ingame_shop"), Value(true));
  EXPECT_EQ(rc.v("show_free_gems_for_video_button"), Value(true));
  EXPECT_EQ(rc.v("ask_for_rating_level"), Value(4));
  EXPECT_EQ(log.count("error loading remote config string for key:ask_for_rating_level "
                      "value:admob. reactivating default",
                      "ERROR"),
            1u);

  // A reload keeps the remote values.
  rc.reload();
  EXPECT_EQ(rc.v("ingame_shop"), Value(true));
  EXPECT_EQ(rc.v("challenges_enabled"), Value(true));
}

TEST_F(RemoteConfigTest, AFailedSyncChangesNothing) {
  pb::desktop().service("firebase_rc")->outcomes["createRequestSyncRemoteConfig"].status = 2;
  remote("ingame_shop", "true");
  sync();
  EXPECT_EQ(updates, 0);
  EXPECT_EQ(rc.v("ingame_shop"), Value(false));
}

TEST_F(RemoteConfigTest, TheTestBundleRewritesTheStoreSkus) {
  test_log::FixtureGap gap({"platform_services_gpiab.ERROR"});
  const std::string test_bundle = build_settings::get("test_bundle_id");
  const std::string prefix = build_settings::get("gpiab_sku_prefix");
  EXPECT_EQ(rc.v("product_hero_pirate")["skus"]["gpiab"], Value(prefix + ".hero_pirate"));
  rc.set_bundle_id(test_bundle);
  rc.reload();
  EXPECT_EQ(rc.v("product_hero_pirate")["skus"]["gpiab"], Value(test_bundle + ".hero_pirate"));
  EXPECT_EQ(rc.v("product_hero_pirate")["skus"]["storekit"],
            Value(build_settings::get("storekit_sku_prefix") + ".hero_pirate"));
}

TEST_F(RemoteConfigTest, AMissingOrBrokenDefaultsFileKeepsTheDefaultsInForce) {
  test_log::ExpectErrors expected({"data_reader.ERROR", "platform_services_gpiab.ERROR"});
  const auto dir = std::filesystem::temp_directory_path() / ("vh_rc_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  struct Case {
    const char* text;  // nullptr: no file
    const char* line;
  };
  const Case cases[] = {
      {nullptr, "File not found"},
      {"return {", "Error:"},
      {"return 7", "error calling"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::string path = (dir / "defaults.tbl").string();
    std::filesystem::remove(path);
    if (c.text) std::ofstream(path) << c.text;
    rc.set_defaults_file(path);
    LogCapture log(RemoteConfigModule::logger());
    rc.reload();
    EXPECT_EQ(log.count(c.line), 1u);
    EXPECT_EQ(rc.v("ask_for_rating_level"), Value(4));
  }
  std::filesystem::remove_all(dir);
}

TEST_F(RemoteConfigTest, ADevelopmentFileOfRemoteTextsIsReadAsData) {
  test_log::FixtureGap gap({"platform_services_gpiab.ERROR"});
  const auto path = std::filesystem::temp_directory_path() /
                    ("vh_rc_debug_" + std::to_string(::getpid()) + ".tbl");
  struct Case {
    const char* text;
    bool read;
  };
  for (const Case& c : {Case{R"({ingame_shop = true, ads_prio = {"chartboost"}})", true},
                        Case{"return os.exit()", false}, Case{"{ingame_shop = 1 + 1}", false}}) {
    SCOPED_TRACE(c.text);
    std::ofstream(path) << c.text;
    setenv("DEBUG_REMOTE_CONFIG_FILE", path.c_str(), 1);
    LogCapture log(RemoteConfigModule::logger());
    rc.init();
    unsetenv("DEBUG_REMOTE_CONFIG_FILE");
    // Development builds only; a release build never reads it.
    EXPECT_EQ(rc.v("ingame_shop"), Value(DEBUG && c.read));
    EXPECT_EQ(log.count("not a table of literal values", "ERROR"), DEBUG && !c.read ? 1u : 0u);
  }
  std::filesystem::remove(path);
}

}  // namespace
