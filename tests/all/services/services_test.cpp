// The installed services: nothing installed answers as a build without the service, and a fake
// installed for a scope is what the callers read, until the scope puts back the one before.
#include "all/services/services.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "all/challenges.h"
#include "all/screens/screen_splash.h"
#include "version.h"

namespace {

using zcore::Value;

// A features table of the test's own.
struct FakeFeatures : services::Features {
  std::map<std::string, Value> values;
  bool feature(const std::string& key) override { return get(key).truthy(); }
  Value get(const std::string& key) override {
    auto it = values.find(key);
    return it == values.end() ? Value() : it->second;
  }
};

// A remote configuration of the test's own.
struct FakeRemote : services::RemoteConfig {
  std::map<std::string, Value> values;
  Value v(const std::string& key) const override {
    auto it = values.find(key);
    return it == values.end() ? Value() : it->second;
  }
  std::string bundle_id() const override { return "test.bundle"; }
};

class InstalledServices : public ::testing::Test {
 protected:
  // As start-up hands the remote configuration to the challenges.
  void SetUp() override {
    ChallengeSettings s = ChallengeSettings::defaults();
    s.remote_value = [](std::string_view key) {
      return services::remote_config().v(std::string(key));
    };
    challenges.init(std::move(s));
    previous_features_ = services::install(static_cast<services::Features*>(nullptr));
    previous_remote_ = services::install(static_cast<services::RemoteConfig*>(nullptr));
  }
  void TearDown() override {
    services::install(previous_features_);
    services::install(previous_remote_);
    challenges.init();
  }
  services::Features* previous_features_ = nullptr;
  services::RemoteConfig* previous_remote_ = nullptr;
};

TEST_F(InstalledServices, NothingInstalledAnswersAsABuildWithoutTheService) {
  EXPECT_FALSE(services::features().feature("has_challenges"));
  EXPECT_TRUE(services::features().get("splash_video_path").is_nil());
  EXPECT_TRUE(services::remote_config().v("challenges_enabled").is_nil());
  EXPECT_TRUE(services::remote_config().default_value("restore_url_fmt").is_nil());
  EXPECT_EQ(services::remote_config().bundle_id(), std::string(version.bundle_id));
  EXPECT_TRUE(services::consent().has_consent());
  EXPECT_FALSE(services::consent().is_underage());
  EXPECT_FALSE(challenges.enabled());
  const screen_splash::VideoSettings v = screen_splash::features_video_settings();
  EXPECT_EQ(v.video_path, "");
  EXPECT_DOUBLE_EQ(v.fade_out_duration, 0.8);
}

TEST_F(InstalledServices, AFakeIsWhatTheCallersReadUntilItsScopeEnds) {
  struct Case {
    const char* what;
    bool has_challenges;      // the features table's flag
    bool challenges_enabled;  // the remote value
    bool enabled;
  } cases[] = {
      {"both", true, true, true},
      {"the build has none", false, true, false},
      {"the remote side turns them off", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFeatures features;
    features.values["has_challenges"] = Value(c.has_challenges);
    features.values["splash_video_path"] = Value("videos/intro.ogv");
    features.values["splash_fade_out_duration"] = Value(2);
    FakeRemote remote;
    remote.values["challenges_enabled"] = Value(c.challenges_enabled);
    {
      services::Scoped<services::Features> f(features);
      services::Scoped<services::RemoteConfig> r(remote);
      EXPECT_EQ(challenges.enabled(), c.enabled);
      const screen_splash::VideoSettings v = screen_splash::features_video_settings();
      EXPECT_EQ(v.video_path, "videos/intro.ogv");
      EXPECT_DOUBLE_EQ(v.fade_out_duration, 2);
      EXPECT_EQ(services::remote_config().bundle_id(), "test.bundle");
    }
    EXPECT_FALSE(challenges.enabled()) << "the scope put back none";
    EXPECT_EQ(screen_splash::features_video_settings().video_path, "");
  }
}

}  // namespace
