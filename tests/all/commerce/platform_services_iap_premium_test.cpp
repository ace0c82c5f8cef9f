/*
 * Runs the premium store as the one provider of a registry and checks its answers: the pass counts
 * as owned, nothing can be bought, and a queued request ends by itself after a while. Both service
 * clocks read the fixture's `now`, and run() moves `now` and the registry together, so time passes
 * only where a test asks for it. The provider is a shared object reached through
 * ps::iap_premium(), so it is reset on both sides of each test. The collected signal lines show
 * what a host would hear, which here is mostly nothing.
 */
#include "all/commerce/platform_services_iap_premium.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/services/platform_services.h"
#include "all/services/platform_services_http.h"
#include "all/signals.h"
#include "tests/all/commerce/commerce_test_support.h"
#include "tests/all/log_capture.h"

namespace {

namespace ps = platform_services;
using zcore::Value;

// The premium store alone in a registry, on a fake clock.
class IapPremium : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clocks go in before reg.init(), so the start already reads the fake time.
    ps::set_monotonic_clock([this] { return now; });
    ps::set_wall_clock([this] { return now; });
    ps::iap_premium().reset();
    reg.init(false);
  }
  void TearDown() override {
    reg.shutdown();
    ps::iap_premium().reset();
    // Both clock lambdas hold `this`; they must be taken out before the fixture is destroyed.
    ps::set_monotonic_clock(nullptr);
    ps::set_wall_clock(nullptr);
  }
  // The 1e-9 keeps accumulated rounding from adding a step. With the default dt, run(1.75) makes 7
  // updates, at t = 0, 0.25 up to 1.5.
  void run(double seconds, double dt = 0.25) {
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      // Time moves first, so the update already sees the new `now`.
      now += dt;
      reg.update(dt);
    }
  }
  ps::IapPremium& iap() { return ps::iap_premium(); }

  double now = 1700000000;
  ps::Registry reg{[](const std::string& src) -> ps::Provider* {
                     return src == "platform_services_iap_premium" ? &ps::iap_premium() : nullptr;
                   },
                   [] {
                     return Value::map({{"iap", Value::map({{"enabled", true},
                                                            {"src", "platform_services_iap_premium"}})}});
                   }};
  commerce_test::CommerceSignals sig;
};

TEST_F(IapPremium, StandsAsTheStoreWithThePassOwnedAndNothingForSale) {
  ASSERT_EQ(reg.service("iap"), static_cast<ps::Provider*>(&iap()));
  EXPECT_EQ(iap().names, std::vector<std::string>{"iap"});
  EXPECT_TRUE(iap().get_status().truthy());
  EXPECT_TRUE(iap().is_premium());
  EXPECT_TRUE(iap().is_premium_valid());
  EXPECT_EQ(iap().rc_suffix, "iap_premium");
  LogCapture log(ps::IapPremium::logger());
  // A purchase attempt gives no request: the callers show the store's error message.
  EXPECT_FALSE(iap().purchase_product("gem_pack_bag"));
  EXPECT_TRUE(log.has("platform_services_iap_premium does not support purchase_product"));
  EXPECT_TRUE(iap().get_product("gem_pack_bag").is_nil());
  EXPECT_TRUE(iap().get_offers().empty());
  EXPECT_TRUE(iap().get_hero_sales().empty());
  EXPECT_EQ(iap().sync_products(), ps::REQ_NONE);
  EXPECT_FALSE(iap().sync_purchase_history());
  // Gives a delayed signal time to arrive before the list is checked to be empty.
  run(3);
  EXPECT_TRUE(sig.lines.empty());
}

TEST_F(IapPremium, FormatsDollarsWhateverTheCurrency) {
  // Amounts are in millionths: 2500000 gives $2.50. An empty code and a missing one give the same
  // text as a named currency.
  for (const std::optional<std::string>& code :
       std::vector<std::optional<std::string>>{"EUR", "USD", "", std::nullopt})
    EXPECT_EQ(iap().get_formatted_currency(2500000, code), "$2.50") << code.value_or("nil");
  EXPECT_EQ(iap().get_formatted_currency(990000, "JPY"), "$0.99");
}

TEST_F(IapPremium, AQueuedRequestIsPendingForTwoSecondsThenItsCallbackRunsOnce) {
  // The status starts at a value other than REQ_OK, so a callback that never ran cannot pass the
  // later check.
  int calls = 0, status = -2;
  iap().get_pending_requests()->add(7, "test", [&](int s, ps::RequestItem&) {
    ++calls;
    status = s;
  });
  EXPECT_EQ(iap().get_request_status(7), ps::REQ_PENDING);
  EXPECT_EQ(iap().get_request_status(8), ps::REQ_NONE);
  run(1.75);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(iap().get_request_status(7), ps::REQ_PENDING);
  run(3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(status, ps::REQ_OK);
  EXPECT_EQ(iap().get_request_status(7), ps::REQ_NONE);
  // Further updates show that the finished request has left the queue and is not called again.
  run(3);
  EXPECT_EQ(calls, 1);
}

TEST_F(IapPremium, ARestoreEndsAtOnceAndAPurchaseSyncOnlyStampsItsTime) {
  std::vector<std::string> restores;
  auto h = signals::register_handler(SGN_PS_RESTORE_PURCHASES_FINISHED,
                                     [&](const std::string& kind, bool ok) {
                                       restores.push_back(kind + (ok ? " true" : " false"));
                                     });
  iap().restore_purchases();
  signals::remove(h);
  EXPECT_EQ(restores, std::vector<std::string>{"iap true"});
  EXPECT_FALSE(iap().get_sync_status().purchases.done());
  // False means that no request was started. The sync still counts as done, which is what the
  // stamp shows.
  EXPECT_FALSE(iap().sync_purchases());
  EXPECT_TRUE(iap().get_sync_status().purchases.done());
  // Exact equality holds because `now` moves only inside run().
  EXPECT_EQ(iap().get_sync_status().purchases.time, now);
  EXPECT_TRUE(iap().get_pending_requests()->empty());
  EXPECT_TRUE(sig.lines.empty());
}

TEST_F(IapPremium, AStopForgetsItsKindsAndAStartLogsEachTime) {
  LogCapture log(ps::IapPremium::logger());
  // SetUp has already started the provider, so this is a second start under the same name.
  EXPECT_TRUE(iap().init("iap", Value()));
  EXPECT_TRUE(log.has("platform_services_iap_premium loaded"));
  iap().shutdown("iap");
  EXPECT_FALSE(iap().inited);
  EXPECT_TRUE(iap().names.empty());
}

}  // namespace
