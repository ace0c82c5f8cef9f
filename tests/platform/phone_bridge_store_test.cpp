#include "platform/phone_bridge_store.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/event.h"
#include "platform/filesystem.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_ads.h"

namespace bridge = platform::phone_bridge;

namespace {

// The desktop store with a two-item catalogue over a save folder of its own, on a fake clock.
class DesktopStore : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("vh_store_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    setenv("VH_SAVE_DIR", dir.c_str(), 1);
    ASSERT_TRUE(platform::fs::set_identity("vh_store_test"));
    a().set_clock([this] { return now; });
    fresh_run();
  }
  void TearDown() override {
    a().set_clock(nullptr);
    bridge::clear_scripted();
    platform::fs::deinit();
    unsetenv("VH_SAVE_DIR");
    std::filesystem::remove_all(dir);
  }
  bridge::DesktopActivity& a() { return bridge::desktop(); }
  bridge::StoreStandIn& store() { return a().store(); }
  // A restart of the game: the device forgets all but the account file.
  void fresh_run() {
    a().reset();
    store().add_item({"sku.gems", "Gems", "A bag", "", 1990000, "USD"});
    store().add_item({"sku.hero", "Hero", "", "", 990000, "EUR"});
  }
  // Starts a store request and lets it end.
  int done(int rid) {
    now += 1;
    return a().request_status(rid);
  }
  std::string purchases() { return store().cached("purchases").value_or("<none>"); }

  std::filesystem::path dir;
  double now = 100;
};

TEST_F(DesktopStore, PurchasesLiveInTheAccountFileUntilConsumed) {
  ASSERT_EQ(done(store().purchase("sku.gems")), 0);
  ASSERT_EQ(done(store().purchase("sku.hero")), 0);
  ASSERT_EQ(store().account().size(), 2u);
  const std::string gems_token = store().account()[0].token;
  const std::string hero_token = store().account()[1].token;
  EXPECT_NE(gems_token, hero_token);
  // The purchase text after a purchase names it first.
  EXPECT_EQ(purchases().rfind("sku.hero;" + hero_token + ";", 0), 0u);
  EXPECT_TRUE(std::filesystem::exists(dir / "store_account.tbl"));

  fresh_run();
  ASSERT_EQ(store().account().size(), 2u);
  EXPECT_EQ(store().account()[0].token, gems_token);
  EXPECT_EQ(done(store().acknowledge(hero_token)), 0);
  EXPECT_EQ(done(store().consume(gems_token)), 0);
  EXPECT_EQ(done(store().consume(gems_token)), bridge::StoreStandIn::NOT_OWNED);

  fresh_run();
  ASSERT_EQ(store().account().size(), 1u);
  EXPECT_TRUE(store().account()[0].ackd);
  ASSERT_EQ(done(store().query_purchases()), 0);
  EXPECT_EQ(purchases(), "sku.hero;" + hero_token + ";" +
                             std::to_string(long(store().account()[0].time)) + ";true");
  // A new purchase after the restart gets a token of its own.
  ASSERT_EQ(done(store().purchase("sku.gems")), 0);
  EXPECT_NE(store().account()[1].token, gems_token);
}

TEST_F(DesktopStore, AnswersPendingPaymentsAndPurchasesOutsideTheGame) {
  using A = bridge::StoreStandIn::Answer;
  struct Row {
    A answer;
    int status;
  };
  for (const Row& r : std::vector<Row>{{A::cancelled, bridge::StoreStandIn::CANCELLED},
                                       {A::failed, bridge::StoreStandIn::FAILED},
                                       {A::silent, 1},
                                       {A::pending, 22}}) {
    store().set_answer("all", r.answer);
    EXPECT_EQ(done(store().purchase("sku.hero")), r.status);
  }
  EXPECT_EQ(done(store().purchase("sku.none")), bridge::StoreStandIn::UNKNOWN_SKU);
  EXPECT_TRUE(store().account().empty());
  // The pending payment completes (here by the console); the text changes by itself.
  const std::string before = purchases();
  EXPECT_EQ(store().command({"complete"}), "1 completed");
  EXPECT_EQ(store().account().size(), 1u);
  EXPECT_NE(purchases(), before);
  EXPECT_EQ(store().command({"outside", "sku.gems"}), "ok");
  EXPECT_EQ(store().account().size(), 2u);
  EXPECT_NE(purchases().find("sku.gems;"), std::string::npos);
  // A delay completes it by itself.
  store().set_pending_after(5);
  store().set_answer("sku.gems", A::pending);
  EXPECT_EQ(done(store().purchase("sku.gems")), 22);
  now += 3;
  store().tick();
  EXPECT_EQ(store().account().size(), 2u);
  now += 3;
  store().tick();
  EXPECT_EQ(store().account().size(), 3u);
}

// The phone's store ends a request on its own clock: a consume taken changes the account when
// its time is up, whether or not the game asks; one that a killed or quitting game left behind
// has ended by the time the account is read again.
TEST_F(DesktopStore, AConsumeEndsOnTheDevicesClockAndSurvivesTheGame) {
  ASSERT_EQ(done(store().purchase("sku.gems")), 0);
  ASSERT_EQ(done(store().purchase("sku.hero")), 0);
  const std::string gems = store().account()[0].token;
  const std::string hero = store().account()[1].token;

  const int rid = store().consume(gems);
  EXPECT_EQ(store().settling(), std::vector<std::string>{gems});
  now += 0.2;
  bridge::device_frame();
  EXPECT_EQ(store().account().size(), 2u);  // not yet
  now += 0.4;
  bridge::device_frame();  // the game never asked: consumed all the same
  EXPECT_EQ(store().account().size(), 1u);
  EXPECT_TRUE(store().settling().empty());
  EXPECT_EQ(purchases().find(gems), std::string::npos);
  EXPECT_EQ(a().request_status(rid), 0);

  // Taken, then the game goes away before its time: the next run's account has it done.
  store().acknowledge(hero);
  ASSERT_EQ(store().settling(), std::vector<std::string>{hero});
  fresh_run();
  ASSERT_EQ(store().account().size(), 1u);
  EXPECT_TRUE(store().account()[0].ackd);
  EXPECT_TRUE(store().settling().empty());
  fresh_run();
  EXPECT_TRUE(store().account()[0].ackd);
}

TEST_F(DesktopStore, ProductLinesAndPrices) {
  ASSERT_EQ(done(store().sync_products("sku.hero,sku.none,sku.gems")), 0);
  EXPECT_EQ(store().cached("products").value_or(""),
            "sku.hero;Hero;;\u20ac0.99;990000;EUR\nsku.gems;Gems;A bag;$1.99;1990000;USD");
  EXPECT_EQ(bridge::format_currency(120000000, "JPY"), "\u00a5120");
  EXPECT_EQ(bridge::format_currency(1500000, "CHF"), "1.50 CHF");
}

// The advert stand-in: a preload readies a video after its delay; a show takes the taps and
// ends with 0, or with 31 when its close mark is tapped.
TEST_F(DesktopStore, AdvertsPreloadShowAndCloseOnTheirMark) {
  bridge::AdvertStandIn& ads = a().adverts();
  EXPECT_FALSE(ads.has_video(12, "rewarded"));
  ads.cache(12, "rewarded");
  now += 0.5;
  EXPECT_FALSE(ads.has_video(12, "rewarded"));
  now += 0.6;
  EXPECT_TRUE(ads.has_video(12, "rewarded"));
  const int rid = ads.show(12, "rewarded");
  EXPECT_FALSE(ads.has_video(12, "rewarded"));  // spent
  ASSERT_NE(ads.showing(), nullptr);
  platform::Event tap;
  tap.type = platform::EventType::mousepressed;
  tap.x = 5;
  tap.y = 5;
  EXPECT_TRUE(ads.input(tap));  // taken, not the close mark
  EXPECT_EQ(a().request_status(rid), 1);
  now += 5;
  EXPECT_EQ(a().request_status(rid), 0);
  EXPECT_EQ(ads.showing(), nullptr);
  EXPECT_FALSE(ads.input(tap));

  ads.cache(12, "rewarded");
  now += 2;
  const int closed = ads.show(12, "rewarded");
  EXPECT_TRUE(ads.close());
  EXPECT_EQ(a().request_status(closed), bridge::AdvertStandIn::CLOSED_EARLY);
  // Without a video the network has no fill.
  const int none = ads.show(12, "rewarded");
  now += 1;
  EXPECT_EQ(a().request_status(none), bridge::AdvertStandIn::NO_FILL);
}

}  // namespace
