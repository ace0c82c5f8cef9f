#include "all/commerce/platform_services_hwpms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/screen_names.h"
#include "tests/all/commerce/commerce_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

using commerce_test::CommerceTest;
using zcore::Value;
namespace pb = platform::phone_bridge;
namespace ps = platform_services;
using Lines = std::vector<std::string>;

// The second store in the registry as "iap", over the desktop's stand-in of service 61.
class Hwpms : public CommerceTest {
 protected:
  Hwpms() : CommerceTest("hwpms") {}
  void synced(bool silent = false) {
    iap().sync_purchases(silent);
    run(7);
    ASSERT_TRUE(iap().get_sync_status().purchases.done());
  }
  pb::DesktopActivity::Assistant assistant() const {
    return pb::desktop().assistant(ps::Hwpms::ID);
  }
};

TEST_F(Hwpms, StartsAsTheStoreWithItsParametersHandedOver) {
  ASSERT_EQ(reg.service("iap"), static_cast<ps::Provider*>(&ps::hwpms()));
  EXPECT_EQ(reg.service("hwpms"), static_cast<ps::Provider*>(&ps::hwpms()));
  EXPECT_TRUE(pb::desktop().service(ps::Hwpms::ID)->started);
  EXPECT_FALSE(pb::desktop().service(pb::StoreStandIn::SRVID)->started);
  for (const char* name : ps::Hwpms::PARAMS)
    EXPECT_EQ(pb::desktop().params().at(std::string("hwpms_") + name), std::string("v-") + name);
  EXPECT_EQ(iap().sku_index().size(), 25u);
  EXPECT_EQ(iap().sku_index().at(sku("gem_pack_bag")), "gem_pack_bag");
  EXPECT_EQ(iap().SRV_DISPLAY_NAME, "Huawei PMS");
  EXPECT_FALSE(iap().is_premium());
  EXPECT_FALSE(iap().is_premium_valid());  // known once a purchase sync has succeeded
  EXPECT_FALSE(iap().sync_purchase_history());
  synced();
  EXPECT_TRUE(iap().is_premium_valid());
  EXPECT_FALSE(iap().is_premium());
}

// Each parameter is required, and a refusal starts nothing on the phone side.
TEST_F(Hwpms, AMissingParameterRefusesTheStart) {
  reg.shutdown();
  std::vector<std::string> missing(ps::Hwpms::PARAMS.begin(), ps::Hwpms::PARAMS.end());
  missing.push_back("");  // no parameter table at all: the first one is missing
  for (const std::string& name : missing) {
    SCOPED_TRACE(name);
    ps::hwpms().reset();
    pb::desktop().reset();
    Value params = Value::table();
    for (const char* p : ps::Hwpms::PARAMS)
      if (p != name) params.set(p, "x");
    const std::string want = name.empty() ? std::string("app_id") : name;
    test_log::ExpectErrors expected({"platform_services_hwpms requires param " + want});
    EXPECT_FALSE(ps::hwpms().init("iap", name.empty() ? Value() : params));
    EXPECT_FALSE(ps::hwpms().inited);
    EXPECT_EQ(pb::desktop().service(ps::Hwpms::ID)->init_calls, 0);
    EXPECT_TRUE(pb::desktop().params().empty());
  }
}

TEST_F(Hwpms, AnOfferIsListedOnlyOnceAProductSyncPricedIt) {
  rc.set("offers_hwpms", Value::list({"offer2", "offer1", "offer_unsold"}));
  EXPECT_TRUE(iap().get_offers().empty());
  ASSERT_TRUE(iap().sync_products());
  run(4);
  EXPECT_EQ(iap().get_offers(), (Lines{"offer2", "offer1"}));
  EXPECT_TRUE(iap().get_hero_sales().empty());
}

// No acknowledgement: a hero is owned at its purchase, with no request after it, and stays
// owned by the next sync without a second credit.
TEST_F(Hwpms, ANonConsumableIsDeliveredAtItsPurchase) {
  ASSERT_TRUE(iap().purchase_product("hero_pirate"));
  run(4);
  EXPECT_TRUE(iap().get_product("hero_pirate")["owned"].truthy());
  EXPECT_EQ(sig.lines, (Lines{"finished true \"hero_pirate\""}));
  // Nothing consumed or acknowledged: the purchase stays in the account as it was made.
  ASSERT_EQ(store().account().size(), 1u);
  EXPECT_FALSE(store().account()[0].ackd);
  EXPECT_TRUE(store().settling().empty());
  EXPECT_FALSE(iap().purchase_in_progress());
  // The second store keeps no hero list of its own.
  EXPECT_TRUE(storage.load_global()["purchased_heroes"].is_nil());
  synced();
  EXPECT_EQ(sig.count("finished"), 1);
}

TEST_F(Hwpms, AGemPackIsCreditedOnceThroughItsConsume) {
  ASSERT_TRUE(iap().purchase_product("gem_pack_bag"));
  run(8);
  EXPECT_EQ(gems(), 500);
  EXPECT_EQ(gems_purchased(), 500);
  EXPECT_EQ(sig.lines, (Lines{"finished true \"gem_pack_bag\""}));
  EXPECT_TRUE(store().account().empty());
  synced();
  EXPECT_EQ(gems(), 500);
}

// The consume a sync chains fails: the gems stay credited (once, by the token), the signal says
// false, and a later sync consumes it without a second credit.
TEST_F(Hwpms, AFailedConsumeOfASyncKeepsTheCreditAndReportsFalse) {
  pb::Outcome refused;
  refused.status = 2;
  pb::desktop().service(ps::Hwpms::ID)->outcomes["createRequestConsumeProduct"] = refused;
  store().buy_outside(sku("gem_pack_barrel"));
  synced();
  run(4);
  EXPECT_EQ(gems(), 1200);
  EXPECT_EQ(sig.count("finished false \"gem_pack_barrel\""), 1);
  pb::desktop().service(ps::Hwpms::ID)->outcomes.erase("createRequestConsumeProduct");
  synced();
  run(4);
  EXPECT_EQ(gems(), 1200);
  EXPECT_TRUE(store().account().empty());
}

// No purchase watch: what was bought outside comes with the next sync a caller starts, silent
// or not, and a restore is such a sync.
TEST_F(Hwpms, OutsidePurchasesComeWithTheNextSyncSilentOrRestore) {
  store().buy_outside(sku("gem_pack_bag"));
  run(20);
  EXPECT_EQ(gems(), 0);
  synced(true);
  run(4);
  EXPECT_EQ(gems(), 500);
  store().buy_outside(sku("hero_wizard"));
  iap().restore_purchases();
  run(7);
  EXPECT_TRUE(iap().get_product("hero_wizard")["owned"].truthy());
  EXPECT_EQ(sig.count("purchases true"), 2);
}

// Without an active slot the gems of a purchase wait, unconsumed, for a sync with one.
TEST_F(Hwpms, AGemPackWaitsForAnActiveSlot) {
  storage.active_slot_idx.reset();
  test_log::ExpectErrors expected({"no active save slot for its gems"});
  EXPECT_FALSE(iap().purchase_product("gem_pack_bag"));
  store().buy_outside(sku("gem_pack_bag"));
  synced();
  run(4);
  EXPECT_EQ(store().account().size(), 1u);
  storage.set_active_slot(1);
  synced();
  run(4);
  EXPECT_EQ(gems(), 500);
  EXPECT_TRUE(store().account().empty());
}

// A payment left pending has no state of its own here: the purchase ends as a failure.
TEST_F(Hwpms, APendingPaymentEndsAsAFailure) {
  store().set_answer("all", pb::StoreStandIn::Answer::pending);
  ASSERT_TRUE(iap().purchase_product("hero_monk"));
  run(4);
  EXPECT_EQ(sig.lines, (Lines{"finished false \"hero_monk\""}));
  EXPECT_FALSE(iap().purchase_in_progress());
}

// The assistant shows on the map and the save slots and while the pause panel is open.
TEST_F(Hwpms, TheGameAssistantFollowsTheScreensAndThePausePanel) {
  struct Step {
    const char* what;
    std::function<void()> act;
    bool shown;
  };
  auto screen = [](Screen s) {
    return [s] { signals::emit(SGN_DIRECTOR_ITEM_SHOWN, screen_names::name(s), nullptr); };
  };
  const std::vector<Step> steps = {
      {"slots", screen(Screen::slots), true},
      {"map", screen(Screen::map), true},
      {"battle", screen(Screen::game), false},
      {"pause shown", [] { signals::emit(SGN_GAME_GUI_PAUSE_SHOW); }, true},
      {"pause hidden", [] { signals::emit(SGN_GAME_GUI_PAUSE_HIDE); }, false},
      {"credits", screen(Screen::credits), false},
  };
  int calls = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    ++calls;
    EXPECT_EQ(assistant().shown, s.shown);
    EXPECT_EQ(assistant().shows + assistant().hides, calls);
  }
  // Stopped, the store hears the screens no more.
  reg.shutdown();
  signals::emit(SGN_DIRECTOR_ITEM_SHOWN, screen_names::name(Screen::map), nullptr);
  EXPECT_FALSE(assistant().shown);
}

}  // namespace
