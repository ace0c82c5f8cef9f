#include "all/services/platform_services_ondal_sdk.h"

#include <gtest/gtest.h>

#include "all/services/platform_services.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "all/store.h"
#include "platform/phone_bridge.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

namespace pb = platform::phone_bridge;
namespace ps = platform_services;
using zcore::Value;

// The publisher's SDK over the desktop activity's service 71, started for its four kinds, on
// fake clocks.
class OndalSdk : public storage_test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    pb::desktop().reset();
    // The bridge and the registry read the same `now`, so one step of the clock moves both the
    // outcomes and the updates that look for them.
    pb::desktop().set_clock([this] { return now; });
    ps::set_monotonic_clock([this] { return now; });
    // The provider is one shared object. A quit text remembered from another test would keep
    // `TheQuitTextIsToldOncePerRun` from hearing its signal.
    sdk().quit_requested = false;
    sdk().quit_message.reset();
    sdk().last_ts.reset();
    // Counts the quits in place of really leaving the program.
    sdk().quit_fn = [this] { ++quits; };
    sound_db.paused = false;
    // The four kinds name the same source and so end up at the same provider. `channel_id` is a
    // number on purpose, to show that it reaches the phone as text.
    for (const char* kind : {"auth", "channel", "ads", "analytics"})
      entries.set(
          kind,
          Value::map({{"enabled", true},
                      {"name", "ondal_sdk"},
                      {"src", "platform_services_ondal_sdk"},
                      {"params", Value::map({{"ondal_appkey", "key-1"}, {"channel_id", 7}})}}));
  }
  // Not part of SetUp, so that a test can change `entries` first. A failed assertion in here only
  // leaves `start`; the calling test goes on.
  void start() {
    registry.init(false);
    ASSERT_TRUE(sdk().inited);
  }
  void TearDown() override {
    // The listeners go before the shutdown, so nothing it sends reaches them. The quit hook and
    // both clocks capture this fixture and have to be taken out before it is gone.
    for (signals::Handle h : handles) signals::remove(h);
    registry.shutdown();
    sdk().quit_fn = nullptr;
    ps::set_monotonic_clock(nullptr);
    pb::desktop().set_clock(nullptr);
    pb::desktop().reset();
    StorageTest::TearDown();
  }
  static ps::OndalSdk& sdk() { return ps::ondal_sdk(); }
  pb::Service& phone() { return *pb::desktop().service(ps::OndalSdk::ID); }
  // Writes each signal down as one line: its name, then each argument as `Value` describes it.
  // Texts come out in quotes, as in platform-service-auth-started "auth".
  template <typename... A>
  void listen(const signals::Signal<A...>& sig) {
    handles.push_back(signals::register_handler(sig, [this, sig](const A&... a) {
      std::string line(sig.name);
      ((line += " " + Value(a).describe()), ...);
      heard.push_back(line);
    }));
  }
  // The registry's full updates, 3 s apart.
  void run(int updates) {
    for (int i = 0; i < updates; ++i) {
      // The clock moves first, so the update already sees the time an outcome was waiting for.
      now += 3;
      registry.update(3);
    }
  }
  std::vector<std::string> events() const { return pb::desktop().events(); }

  double now = 100;
  int quits = 0;
  Value entries = Value::table();
  ps::Registry registry{ps::providers, [this] { return entries; }};
  std::vector<signals::Handle> handles;
  std::vector<std::string> heard;
};

TEST_F(OndalSdk, StartsOnceForItsFourKindsWithEveryParamAsText) {
  start();
  // Four kinds are started, but the phone's service is initialised only once.
  EXPECT_EQ(phone().init_calls, 1);
  EXPECT_EQ(pb::desktop().params().at("ondal_appkey"), "key-1");
  EXPECT_EQ(pb::desktop().params().at("channel_id"), "7");
  EXPECT_EQ(sdk().names.size(), 4u);
  Store s;
  // Handlers registered once per kind would answer this one signal with four lines; the test
  // expects exactly one.
  s.level_idx = 4;
  signals::emit(SGN_GAME_START, &s);
  EXPECT_EQ(events(), (std::vector<std::string>{"vh_game_init level=4"}))
      << "the analytics handlers are registered once";
}

TEST_F(OndalSdk, WithoutAnAppKeyItDoesNotStart) {
  // The entry that replaces the four has no params at all, so the key is missing. The start fails
  // and the registry keeps no service for the kind.
  entries = Value::table();
  entries.set("auth", Value::map({{"enabled", true}, {"src", "platform_services_ondal_sdk"}}));
  LogCapture log({"platform_services_ondal_sdk"});
  registry.init(false);
  EXPECT_FALSE(sdk().inited);
  EXPECT_EQ(registry.service("auth"), nullptr);
  EXPECT_EQ(log.count("auth requires params.ondal_appkey", "ERROR"), 1u);
}

TEST_F(OndalSdk, AdvertsOfTheRewardedStyleByDefault) {
  start();
  // Named for the kind "ads", the SDK is what the shops and the map reach for adverts.
  EXPECT_EQ(dynamic_cast<ps::AdvertApi*>(registry.service("ads")),
            static_cast<ps::AdvertApi*>(&sdk()));
  // Only the interstitial style has an advert. The call without a style asks for a rewarded one
  // and so finds none.
  phone().values["video_ad.interstitial"] = "true";
  EXPECT_EQ(sdk().get_provider_with_video_ad(), std::nullopt);
  EXPECT_EQ(sdk().get_provider_with_video_ad("interstitial"), "ondal_sdk");

  // No advert ready: nothing starts, nothing pauses, nothing is sent.
  listen(SGN_PS_AD_SHOW_VIDEO_STARTED);
  listen(SGN_PS_AD_SHOW_VIDEO_FINISHED);
  LogCapture log({"platform_services_ondal_sdk"});
  // No style is given here either; the error line below names the one that was used.
  EXPECT_EQ(sdk().show_video_ad("ondal_sdk", Value()), std::nullopt);
  EXPECT_EQ(log.count("ondal_sdk has no video of style rewarded", "ERROR"), 1u);
  EXPECT_FALSE(sound_db.paused);
  EXPECT_TRUE(heard.empty());
}

TEST_F(OndalSdk, AnAdvertClosedEarlyPaysNothing) {
  test_log::FixtureGap gap({"platform_services_ondal_sdk.ERROR"});
  start();
  // The slot starts with 10 gems, so both a wrong payment and a right one show in the total.
  Value slot = storage.new_slot(1);
  slot.set("gems", 10);
  storage.save_slot(slot, 1);
  storage.set_active_slot(1);
  phone().values["video_ad.rewarded"] = "true";
  pb::Outcome early = pb::Outcome::ending(ps::REQ_ERR_VIDEO_CLOSED_EARLY, 1);
  early.error = "closed";
  phone().outcomes["createRequestShowVideoAd"] = early;
  listen(SGN_PS_AD_SHOW_VIDEO_FINISHED);
  const Value data = Value::map({{"rewards", Value::map({{"gems", 50}})}});
  ASSERT_TRUE(sdk().show_video_ad("ondal_sdk", data));
  EXPECT_TRUE(sound_db.paused);
  run(2);
  ASSERT_EQ(heard.size(), 1u);
  // `rfind` with position 0 only matches at the start of the line. The status is looked for
  // separately, as 31 in the text below.
  EXPECT_EQ(heard[0].rfind("platform-service-ad-show-video-finished \"ads\" false", 0), 0u)
      << heard[0];
  EXPECT_NE(heard[0].find(" 31"), std::string::npos);
  EXPECT_EQ(storage.load_slot(1, true)["gems"], Value(10));
  // The sound was paused when the advert started and has to come back after a failed one too.
  EXPECT_FALSE(sound_db.paused);

  // Watched to the end, the rewards reach the slot.
  phone().outcomes["createRequestShowVideoAd"] = pb::Outcome::ending(0, 1);
  // The same rewards again, now with status 0: 10 gems and 50 more make 60.
  ASSERT_TRUE(sdk().show_video_ad("ondal_sdk", data));
  run(2);
  EXPECT_EQ(storage.load_slot(1, true)["gems"], Value(60));
}

TEST_F(OndalSdk, TheQuitTextIsToldOncePerRun) {
  start();
  listen(SGN_PS_CHANNEL_QUIT_REQUESTED);
  run(2);
  EXPECT_TRUE(heard.empty());
  phone().values["quit_status"] = "q1|Leaving|See you";
  // The same text is read on several updates, but only the first reading sends the signal.
  run(5);
  EXPECT_EQ(heard,
            (std::vector<std::string>{
                "platform-service-channel-quit-requested \"channel\" \"q1|Leaving|See you\""}));
  EXPECT_TRUE(sdk().quit_requested);
  EXPECT_EQ(sdk().quit_message, "q1|Leaving|See you");
}

TEST_F(OndalSdk, TheSdksQuitFlowQuitsOnlyWhenItAgrees) {
  start();
  // Any signal of the end is not enough: with status 4 the request finishes and the game stays.
  // The outcome is then changed to 0 for a second request, and only that one quits.
  phone().outcomes["createRequestQuitGame"] = pb::Outcome::ending(4, 1);
  ASSERT_TRUE(sdk().quit_game());
  run(2);
  EXPECT_EQ(quits, 0);
  phone().outcomes["createRequestQuitGame"] = pb::Outcome::ending(0, 1);
  ASSERT_TRUE(sdk().quit_game());
  run(2);
  EXPECT_EQ(quits, 1);
}

TEST_F(OndalSdk, TheSignInAndItsErrorReachTheFinishedSignal) {
  test_log::ExpectErrors expected({"platform_services_ondal_sdk.ERROR"});
  start();
  // Status and text are set here and expected unchanged in the finished signal: 5 and "no
  // account".
  pb::Outcome refused = pb::Outcome::ending(5, 1);
  refused.error = "no account";
  phone().outcomes["createRequestDoSignIn"] = refused;
  listen(SGN_PS_AUTH_STARTED);
  listen(SGN_PS_AUTH_FINISHED);
  const std::optional<int> rid = sdk().auth();
  ASSERT_TRUE(rid);
  run(2);
  EXPECT_EQ(heard, (std::vector<std::string>{
                       "platform-service-auth-started \"auth\"",
                       "platform-service-auth-finished \"auth\" false 5 \"no account\""}));
  EXPECT_FALSE(sdk().is_auth());
}

TEST_F(OndalSdk, GameEventsAndPurchases) {
  start();
  Store s;
  s.level_idx = 3;
  // A restarted level adds a second event on defeat, so this one signal gives two lines.
  s.restarted = true;
  signals::emit(SGN_GAME_DEFEAT, &s);
  // The purchases below carry kind, success, product, currency and whether it was restored. The
  // last one leaves out the final two and gets the plain `vh_purchase` without a currency.
  const std::string iap = "iap";
  // A failed purchase is no purchase; a restored one is told as such whatever its currency.
  signals::emit_by_name(SGN_PS_PURCHASE_PRODUCT_FINISHED.name, iap, false, std::string("gems_1"),
                        std::string("USD"), false);
  signals::emit_by_name(SGN_PS_PURCHASE_PRODUCT_FINISHED.name, iap, true, std::string("gems_2"),
                        std::string("USD"), false);
  signals::emit_by_name(SGN_PS_PURCHASE_PRODUCT_FINISHED.name, iap, false, std::string("hero_x"),
                        std::string("EUR"), true);
  signals::emit_by_name(SGN_PS_PURCHASE_PRODUCT_FINISHED.name, iap, true, std::string("gems_3"));
  signals::emit_by_name(SGN_PS_PREMIUM_UNLOCKED.name, iap, std::string("pass"));
  signals::emit_by_name(SGN_MARKETING_OFFER_ICON_TOUCHED.name, std::string("offer_1"));
  // Seven lines in the order of the signals. `gems_1` is missing because it failed, while `hero_x`
  // is told although its success is false, because it was restored.
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "vh_game_defeat level=3",
                          "vh_game_defeat_multiple level=3",
                          "vh_purchase_USD prod_id=gems_2",
                          "vh_purchase_restore prod_id=hero_x",
                          "vh_purchase prod_id=gems_3",
                          "premium_unlock_pass",
                          "vh_offer_icon_touched name=offer_1",
                      }));
  // The same defeat would add two more lines if a handler were left, so a count of 7 shows they
  // are gone.
  registry.shutdown();
  signals::emit(SGN_GAME_DEFEAT, &s);
  EXPECT_EQ(events().size(), 7u) << "no handler stays after the shutdown";
}

}  // namespace
