/*
 * Checks how the advert service starts its networks, chooses one with a video ready, preloads
 * videos and ends a show. The tests play the phone through the desktop bridge, whose commands make
 * a network ready or decide how its next show ends, and move time with run(). Results are read
 * from the signal lines, the sound pause and save slot 1. A show needs a ready video, and showing
 * it uses that video up.
 */
#include "all/commerce/platform_services_ads.h"

#include <gtest/gtest.h>

#include "all/services/privacy_policy_consent.h"
#include "all/sound_db.h"
#include "lib/zcore/random.h"
#include "tests/all/commerce/commerce_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

using commerce_test::CommerceTest;
using zcore::Value;
namespace pb = platform::phone_bridge;

class Adverts : public CommerceTest {
 protected:
  // Makes a network's video available at once, without the preload and its waiting time.
  void ready(const char* name) { pb::desktop().adverts().command({"ready", name}); }
  pb::AdvertStandIn& stand_in() { return pb::desktop().adverts(); }
};

TEST_F(Adverts, StartsTheEnabledNetworksWithTheirParametersAgeAndConsent) {
  EXPECT_TRUE(ads().inited);
  ASSERT_EQ(ads().providers().size(), 2u);  // adcolony is disabled
  EXPECT_EQ(ads().providers().at("admob").srvid, 12);
  EXPECT_TRUE(pb::desktop().service(12)->started);
  EXPECT_TRUE(pb::desktop().service(10)->started);
  EXPECT_EQ(pb::desktop().params().at("admob_appid"), "a1");
  // The age and consent are handed over before a network starts: a second start sees them.
  std::map<std::string, std::string> seen;
  // Replaces the bridge's start call with one that copies the parameters as they are at that
  // moment. Anything handed over after the start would be missing from the copy.
  pb::desktop().define("initService", pb::signature("I", "Z"), [&](const pb::Args&) -> pb::Arg {
    seen = pb::desktop().params();
    return true;
  });
  ads().reset();
  const Value admob = Value::map({{"enabled", true}, {"srvid", 12}});
  ASSERT_TRUE(ads().init("ads", Value::map({{"providers", Value::map({{"admob", admob}})}})));
  EXPECT_EQ(seen.count("consent"), privacy_policy_consent.has_consent() ? 1u : 0u);
  EXPECT_EQ(seen.count("underage"), privacy_policy_consent.is_underage() ? 1u : 0u);
  LogCapture log(platform_services::Ads::logger());
  // Without the reset the service would still hold the networks of the init before.
  ads().reset();
  EXPECT_FALSE(ads().init("ads", Value::table()));
  EXPECT_TRUE(log.has("ads requires params.providers"));
}

TEST_F(Adverts, TheRemotePriorityReplacesTheRegistrysAndPassesOverUnknownNames) {
  ready("admob");
  ready("chartboost");
  struct Row {
    Value prio;
    std::optional<std::string> want;
  };
  // Networks that are not running are passed over, so adcolony in front leaves the choice to the
  // next name. A nested list is a pool: its only member is unusable here, so the choice moves on
  // to admob.
  const std::vector<Row> rows = {
      {Value(), "admob"},  // the remote default: admob, chartboost
      {Value::list({"chartboost", "admob"}), "chartboost"},
      {Value::list({"adcolony", "chartboost"}), "chartboost"},
      {Value::list({"adcolony"}), std::nullopt},
      {Value::list({Value::list({"adcolony"}), "admob"}), "admob"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.prio.describe());
    // The nil row has to stay first. It leaves the remote default in place, and the later rows
    // overwrite that key for good.
    if (!r.prio.is_nil()) rc.set("ads_prio", r.prio);
    EXPECT_EQ(ads().get_provider_with_video_ad(), r.want);
  }
}

TEST_F(Adverts, APoolOfTwoReadyNetworksPicksEachAboutHalfTheTime) {
  ready("admob");
  ready("chartboost");
  rc.set("ads_prio", Value::list({Value::list({"admob", "chartboost"})}));
  zcore::random_seed(53);
  int admob = 0;
  for (int i = 0; i < 1000; ++i) admob += ads().get_provider_with_video_ad() == "admob";
  // Asking does not use up the video, so both networks stay ready for all 1000 draws. About 500
  // are expected with a spread near 16, which puts the limits of 440 and 560 almost four spreads
  // away; the fixed seed makes the run repeatable.
  EXPECT_GT(admob, 440);
  EXPECT_LT(admob, 560);
}

TEST_F(Adverts, PreloadsByProviderKeyOnly) {
  ads().cache_video_ad(std::string("rewarded"));  // an advert type, not a provider
  run(5);
  EXPECT_EQ(ads().get_provider_with_video_ad(), std::nullopt);
  ads().cache_video_ad(std::string("chartboost"));
  run(0.5);
  EXPECT_EQ(ads().get_provider_with_video_ad(), std::nullopt);  // the preload takes a moment
  run(1);
  EXPECT_EQ(ads().get_provider_with_video_ad(), "chartboost");
  // With no name given admob gets a video as well. Chartboost is still ready, but admob comes
  // first in the default priority.
  ads().cache_video_ad();
  run(1.5);
  EXPECT_EQ(ads().get_provider_with_video_ad(), "admob");
}

TEST_F(Adverts, AShowPausesTheSoundsAndPaysItsRewardIntoTheSlot) {
  ready("admob");
  const Value data = Value::map(
      {{"rewards",
        Value::map({{"gems", 50}, {"crowns", 2}, {"items", Value::list({"atomic_bomb"})}})}});
  ASSERT_TRUE(ads().show_video_ad("admob", data, "interstitial"));
  EXPECT_TRUE(sound_db.paused);
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"ad-started"}));
  ASSERT_NE(stand_in().showing(), nullptr);
  EXPECT_EQ(pb::desktop().requests().begin()->second.method, "createRequestShowVideoAd");
  // After 3 s the video is still playing and the sounds stay paused; by 8 s it has ended and the
  // reward has been paid.
  run(3);
  EXPECT_TRUE(sound_db.paused);
  run(5);
  EXPECT_FALSE(sound_db.paused);
  EXPECT_EQ(gems(), 50);
  EXPECT_EQ(storage.load_slot(1, true)["crowns"], Value(2));
  EXPECT_EQ(storage.load_slot(1, true)["bag"]["atomic_bomb"], Value(1));
  EXPECT_EQ(sig.lines.back(), "ad-finished true data 0");
  // The video is spent: the next show needs a new preload.
  EXPECT_EQ(ads().get_provider_with_video_ad(), std::nullopt);
}

// However a show ends badly, it must send exactly one finished signal, give the sounds back and
// pay nothing, even though a reward of 5 gems was attached.
TEST_F(Adverts, TheEndsOfAShow) {
  struct Row {
    const char* name;
    std::vector<std::string> setup;
    bool close;
    const char* want;
  };
  const std::vector<Row> rows = {
      {"closed early", {}, true, "ad-finished false data 31"},
      {"a network failure", {"ending", "admob", "failed", "7"}, false, "ad-finished false data 7"},
      // The network forgets the show: it still ends, sounds back (-1).
      {"forgotten", {"ending", "admob", "forgotten"}, false, "ad-finished false data -1"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    sig.lines.clear();
    // Clears the ending ordered by the row before and any video left over; the network is then
    // made ready anew.
    stand_in().reset();
    if (!r.setup.empty()) stand_in().command(r.setup);
    ready("admob");
    ASSERT_TRUE(ads().show_video_ad("admob", Value::map({{"rewards", Value::map({{"gems", 5}})}})));
    run(1);
    // The show is closed 1 s in, while it is still running. The other rows end by themselves
    // within the 8 s that follow.
    if (r.close) {
      EXPECT_TRUE(stand_in().close());
    }
    run(8);
    EXPECT_FALSE(sound_db.paused);
    ASSERT_EQ(sig.lines.size(), 2u);
    // The number at the end of the line is the signal's last argument; the 7 ordered from the
    // network comes through unchanged.
    EXPECT_EQ(sig.lines[1], r.want);
    EXPECT_EQ(gems(), 0);
  }
}

TEST_F(Adverts, AShowWithoutRewardsStillSucceeds) {
  test_log::FixtureGap gap({"platform_services_ads.ERROR"});
  ready("chartboost");
  ASSERT_TRUE(ads().show_video_ad("chartboost", Value::table()));
  run(8);
  EXPECT_EQ(sig.count("ad-finished true"), 1);
  EXPECT_EQ(gems(), 0);
  // Adcolony is disabled in the registry's parameters, so the show is refused at once by the
  // return value.
  EXPECT_FALSE(ads().show_video_ad("adcolony", Value::table()));
}

}  // namespace
