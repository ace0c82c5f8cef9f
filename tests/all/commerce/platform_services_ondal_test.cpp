/*
 * Drives the advert provider through its whole path, from the registry's lookup down to a native
 * library that the tests steer with short text commands. control() sends a command such as
 * "status=0" and returns what the native side has recorded, so a test can compare both ends of a
 * call. Adverts run in `oreg`, a registry of their own, while the base fixture supplies the save
 * slot, the gems, the clock and the signal recorder. A test calls start() itself, which leaves
 * room to change the platform or the native answers first.
 */
#include "all/commerce/platform_services_ondal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/sound_db.h"
#include "tests/all/commerce/commerce_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/standin_support.h"
#include "tests/support/expected_errors.h"

namespace {

namespace ps = platform_services;
using zcore::Value;

// The SDK's adverts on "ios", their native layer the stand-in linked into this program, in a
// registry of their own over the store tests' save folder (slot 1 active).
class Ondal : public commerce_test::CommerceTest {
 protected:
  void SetUp() override {
    commerce_test::CommerceTest::SetUp();
    // Native records and provider state can outlive a test, so both are put back before anything
    // starts.
    control("reset");
    ps::ondal().reset();
    // Must come before start(): the lookup of the provider depends on the platform, as the
    // "android" test below shows.
    ps::set_run_platform("ios");
    sig.lines.clear();
    sound_db.resume();  // the sounds play, as in a fresh run
  }
  void TearDown() override {
    // The advert registry stops first, while the platform is still "ios" and the base fixture's
    // save data still exists.
    oreg.shutdown();
    ps::ondal().reset();
    // A test may end with an advert still pending and the sounds paused; the next one must not
    // inherit that.
    sound_db.resume();
    ps::set_run_platform(std::nullopt);
    commerce_test::CommerceTest::TearDown();
  }
  std::map<std::string, std::string> control(const std::string& text = "") {
    return standin_test::control("zondal", "zondal_standin_control", text);
  }
  void start() { oreg.init(false); }
  // Updates only `oreg`, in quarter-second steps: frames(4) makes 16 updates.
  void frames(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += 0.25) {
      now += 0.25;
      oreg.update(0.25);
    }
  }
  ps::OndalAds& sdk() { return ps::ondal(); }

  standin_test::NativeBin bin;
  Value params = Value::map({{"appkey", "k1"}, {"region", 3}});
  // The lambda reads `params` through `this` each time it is called, so a change made before
  // start() is taken up.
  ps::Registry oreg{ps::providers, [this] {
                      return Value::map({{"ads", Value::map({{"enabled", true},
                                                             {"src", "platform_services_ondal"},
                                                             {"params", params}})}});
                    }};
};

TEST_F(Ondal, StartsWithEveryParamAsTextAndASecondStartChangesNothing) {
  start();
  ASSERT_EQ(oreg.service("ads"), static_cast<ps::Provider*>(&sdk()));
  EXPECT_TRUE(sdk().inited);
  auto s = control();
  // The number 3 reaches the native side as text, joined with the key.
  EXPECT_EQ(s["params"], "appkey:k1,region:3");
  EXPECT_EQ(s["starts"], "1");
  LogCapture log(ps::OndalAds::logger());
  // A start under a name already in use reports success but hands over nothing: the other key is
  // not seen and the start count stays at 1.
  EXPECT_TRUE(sdk().init("ads", Value::map({{"appkey", "other"}})));
  EXPECT_TRUE(log.has("service ads already inited"));
  EXPECT_EQ(control()["params"], "appkey:k1,region:3");
  EXPECT_EQ(control()["starts"], "1");
}

TEST_F(Ondal, RefusesWithoutAnAppKeyAndRunsOnWhenTheSdkRefuses) {
  {
    test_log::ExpectErrors expected({"ads requires params.appkey"});
    // A table without the key and no table at all are refused alike.
    EXPECT_FALSE(sdk().init("ads", Value::map({{"region", 3}})));
    EXPECT_FALSE(sdk().init("ads", Value()));
  }
  EXPECT_FALSE(sdk().inited);
  control("start=0");
  test_log::ExpectErrors expected({"ads init failed"});
  // A refusal by the SDK is logged but does not fail the start. The service stays up and simply
  // has no video to offer.
  EXPECT_TRUE(sdk().init("ads", params));
  EXPECT_TRUE(sdk().inited);
  EXPECT_FALSE(sdk().get_provider_with_video_ad()) << "no video ready";
}

TEST_F(Ondal, AsksForTheCallersStyleAndRewardedWithoutOne) {
  start();
  control("ready=interstitial");
  // Without a style the question is for a rewarded video, so a ready interstitial does not count.
  EXPECT_FALSE(sdk().get_provider_with_video_ad());
  EXPECT_EQ(sdk().get_provider_with_video_ad("interstitial"), std::optional<std::string>("ondal"));
  control("ready=rewarded");
  EXPECT_EQ(sdk().get_provider_with_video_ad(), std::optional<std::string>("ondal"));
  EXPECT_EQ(control()["asked"], "rewarded,interstitial,rewarded");
  // The show does not ask first, and passes the style on unchanged.
  ASSERT_TRUE(sdk().show_video_ad("ondal", Value(), "interstitial"));
  // The provider name is not checked against "ondal", and a missing style becomes rewarded.
  ASSERT_TRUE(sdk().show_video_ad("anything", Value()));
  EXPECT_EQ(control()["shown"], "interstitial,rewarded");
  EXPECT_EQ(control()["asked"], "rewarded,interstitial,rewarded");
}

TEST_F(Ondal, AWatchedAdvertPaysItsRewardsAndEndsThePause) {
  start();
  const Value data = Value::map({{"rewards", Value::map({{"gems", 5}})}});
  const double before = gems();
  ASSERT_TRUE(sdk().show_video_ad("ondal", data));
  EXPECT_EQ(sig.lines, std::vector<std::string>{"ad-started"});
  EXPECT_TRUE(sound_db.paused);
  frames(4);
  EXPECT_EQ(sig.count("ad-finished"), 0) << "still pending";
  // From here a poll of the request answers REQ_OK; the 4 seconds before it ended nothing.
  control("status=0");
  frames(4);
  EXPECT_EQ(sig.lines.back(), "ad-finished true data 0");
  EXPECT_EQ(gems(), before + 5);
  EXPECT_FALSE(sound_db.paused);
  EXPECT_TRUE(sdk().get_pending_requests()->empty());
}

TEST_F(Ondal, AnAdvertClosedEarlyPaysNothing) {
  start();
  const double before = gems();
  ASSERT_TRUE(sdk().show_video_ad("ondal", Value::map({{"rewards", Value::map({{"gems", 5}})}})));
  // A status other than 0 ends the advert as a failure. The number is passed on in the signal, and
  // the sounds resume as after a success.
  control("status=31");
  frames(4);
  EXPECT_EQ(sig.lines.back(), "ad-finished false data 31");
  EXPECT_EQ(gems(), before);
  EXPECT_FALSE(sound_db.paused);
}

TEST_F(Ondal, APendingAdvertIsNeverGivenUp) {
  start();
  ASSERT_TRUE(sdk().show_video_ad("ondal", Value()));
  // An hour is 14400 updates, and the request is still there: no time-out applies to a shown
  // advert.
  frames(3600);
  EXPECT_EQ(sdk().get_pending_requests()->size(), 1u);
  EXPECT_EQ(sig.count("ad-finished"), 0);
  EXPECT_TRUE(sound_db.paused);
  // The first request has id 1; cancelling it reaches the native side as a deletion of that id.
  sdk().cancel_request(1);
  EXPECT_EQ(control()["deleted"], "1");
}

TEST_F(Ondal, ARequestTheSdkDidNotCreateGivesNothingAndLeavesTheSounds) {
  start();
  // A negative id means that no request exists. The error carries the number, and neither the
  // started signal nor the pause happens.
  control("create=-4");
  test_log::ExpectErrors expected({"error creating request to show video ad from ondal. error:-4"});
  EXPECT_FALSE(sdk().show_video_ad("ondal", Value()));
  EXPECT_TRUE(sig.lines.empty());
  EXPECT_FALSE(sound_db.paused);
}

TEST_F(Ondal, TheProxyGivesMinusOneBeforeTheStart) {
  // The native side would already answer 0, so the REQ_NONE below comes from the provider itself,
  // before its start and again after its shutdown.
  control("status=0");
  EXPECT_EQ(sdk().get_request_status(1), ps::REQ_NONE);
  start();
  EXPECT_EQ(sdk().get_request_status(1), ps::REQ_OK);
  oreg.shutdown();
  EXPECT_EQ(sdk().get_request_status(1), ps::REQ_NONE);
}

TEST_F(Ondal, OnThisBuildsPlatformTheLookupSaysWhyAndNoAdvertsRun) {
  ps::set_run_platform("android");
  {
    test_log::ExpectErrors expected({"JNI version of ondal not implemented yet"});
    start();
    // The error must appear exactly once, although the registry goes on to run without the
    // service.
    EXPECT_EQ(expected.seen(), 1);
  }
  EXPECT_FALSE(oreg.service("ads"));
  EXPECT_FALSE(sdk().inited);
  EXPECT_EQ(control()["starts"], "0");
  // Only the first lookup says it.
  oreg.shutdown();
  LogCapture log(ps::OndalAds::logger());
  ps::providers("platform_services_ondal");
  EXPECT_FALSE(log.has("JNI version"));
}

}  // namespace
