#include "all/commerce/platform_services_storekit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "all/commerce/platform_services_appstore_rating.h"
#include "tests/all/commerce/commerce_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/standin_support.h"
#include "tests/support/expected_errors.h"

namespace {

using commerce_test::CommerceTest;
using zcore::Value;
namespace ps = platform_services;
using Lines = std::vector<std::string>;

std::map<std::string, std::string> zstore(const std::string& text = "") {
  return standin_test::control("zstore", "zstore_standin_control", text);
}

TEST(StorekitTexts, PoppedSkusAndAmounts) {
  const std::map<std::string, std::string> index = {{"sku.a", "a"}, {"sku.b", "b"}};
  EXPECT_EQ(ps::parse_popped_skus("sku.a:purchased;sku.x:restored;;sku.b:restored", index),
            (std::vector<ps::PoppedPurchase>{{"sku.a", "a", "purchased"},
                                             {"sku.b", "b", "restored"}}));
  EXPECT_TRUE(ps::parse_popped_skus("", index).empty());
  EXPECT_TRUE(ps::parse_popped_skus("sku.b", index)[0].restored());  // no source: not just bought
  struct Row {
    double micros;
    const char* text;
  };
  for (const Row& r : std::vector<Row>{{500000, "0.5"}, {2000000, "2"}, {1990000, "1.99"},
                                       {0, "0"}, {std::nan(""), "0"}})
    EXPECT_EQ(ps::amount_text(r.micros), r.text) << r.micros;
}

// The App Store's store as "iap" over the zstore stand-in, whose requests end by the time the
// registry first asks (the stand-in counts on the program's game clock, which stands still here).
class Storekit : public CommerceTest {
 protected:
  Storekit() : CommerceTest("storekit") { zstore("reset;after=0"); }
  ps::Storekit& kit() { return ps::storekit(); }
  std::string global_heroes() {
    std::string out;
    const Value h = storage.load_global()["purchased_heroes"];
    for (int i = 1; h.is_table() && i <= h.length(); ++i)
      out += (out.empty() ? "" : ",") + h[i].string_or("?");
    return out;
  }
  standin_test::NativeBin bin;
};

TEST_F(Storekit, StartsOverTheLibraryWithItsCatalogue) {
  ASSERT_EQ(reg.service("iap"), static_cast<ps::Provider*>(&kit()));
  EXPECT_EQ(zstore()["initialized"], "1");
  EXPECT_EQ(kit().sku_index().size(), 25u);
  EXPECT_TRUE(kit().get_status().truthy());
  EXPECT_FALSE(kit().is_premium());
  EXPECT_TRUE(kit().is_premium_valid());
  // A second start only records the name.
  EXPECT_TRUE(kit().init("store", Value()));
  EXPECT_EQ(zstore()["initialized"], "1");
  LogCapture log(ps::Storekit::logger());
  EXPECT_EQ(kit().get_formatted_currency(500000, "EUR"), "0.5 EUR");
  EXPECT_EQ(kit().get_formatted_currency(2000000, std::string()), "2 en_US");
  EXPECT_EQ(kit().get_formatted_currency(2000000, std::nullopt), "2 en_US");
  EXPECT_EQ(log.count("currency code is nil. default to en_US!"), 2u);
  ASSERT_TRUE(kit().sync_products());
  run(2);
  EXPECT_EQ(kit().get_product("hero_pirate")["price"], Value("$1.99"));
  kit().request_review();
  EXPECT_EQ(zstore()["reviews"], "1");
}

// One finished signal per purchase, and a gem pack credited once.
TEST_F(Storekit, APurchaseIsSignalledOnceAndCreditedOnce) {
  ASSERT_TRUE(kit().purchase_product("gem_pack_bag"));
  run(2);
  EXPECT_EQ(gems(), 500);
  ASSERT_TRUE(kit().purchase_product("hero_pirate"));
  run(2);
  EXPECT_EQ(sig.lines, (Lines{"finished true \"gem_pack_bag\"", "finished true \"hero_pirate\""}));
  EXPECT_EQ(global_heroes(), "hero_pirate");
  kit().sync_purchases(false);
  EXPECT_EQ(gems(), 500);
  // The saved hero comes again, restored.
  EXPECT_EQ(sig.lines.back(), "finished true \"hero_pirate\" restored");
}

// A silent sync pops nothing; the next one hands over what was bought meanwhile, and every hero
// of the saved list is signalled besides.
TEST_F(Storekit, ASilentSyncLeavesPurchasesInTheLibrary) {
  kit().sync_purchases(false);
  zstore("outside=" + sku("hero_wizard"));
  kit().sync_purchases(true);
  EXPECT_FALSE(kit().get_product("hero_wizard")["owned"].truthy());
  EXPECT_TRUE(sig.lines.empty());
  kit().sync_purchases(false);
  EXPECT_TRUE(kit().get_product("hero_wizard")["owned"].truthy());
  EXPECT_EQ(sig.lines, (Lines{"finished true \"hero_wizard\""}));
  EXPECT_EQ(global_heroes(), "hero_wizard");
  // A new process: the saved list makes the hero owned by a silent sync.
  reg.shutdown();
  kit().reset();
  reg.init(false);
  kit().sync_purchases(true);
  EXPECT_TRUE(kit().get_product("hero_wizard")["owned"].truthy());
}

// A restore clears the saved list first: afterwards it holds the restored heroes and those
// owned in this process.
TEST_F(Storekit, ARestoreRebuildsTheSavedHeroList) {
  Value global = storage.load_global();
  global.set("purchased_heroes", Value::list({"hero_giant"}));
  storage.save_global(global);
  kit().sync_purchases(true);  // the giant owned in this process
  zstore("outside=" + sku("hero_monk"));
  kit().sync_purchases(false);
  std::vector<bool> restored;
  auto h = signals::register_handler(SGN_PS_RESTORE_PURCHASES_FINISHED,
                                     [&](const std::string&, bool ok) { restored.push_back(ok); });
  sig.lines.clear();
  kit().restore_purchases();
  run(2);
  EXPECT_EQ(restored, std::vector<bool>{true});
  EXPECT_EQ(global_heroes(), "hero_giant,hero_monk");
  // What a restore gives back is signalled as restored, never as a new purchase.
  EXPECT_EQ(sig.count("finished true \"hero_monk\" restored"), 1)
      << testing::PrintToString(sig.lines);
  for (const std::string& line : sig.lines) {
    if (line.rfind("finished", 0) == 0) {
      EXPECT_TRUE(line.ends_with(" restored")) << line;
    }
  }
  EXPECT_TRUE(kit().restore_stamp().done());
  zstore("restore=failed");
  kit().restore_purchases();
  run(2);
  signals::remove(h);
  EXPECT_EQ(restored, (std::vector<bool>{true, false}));
  EXPECT_EQ(kit().restore_stamp().state, ps::SyncStamp::State::failed);
}

// A purchase and a restore that never end are dropped after the long time-out with their
// finished signals false, so a host's progress comes down.
TEST_F(Storekit, RequestsThatNeverEndAreDroppedWithTheirSignals) {
  zstore("purchase=silent;after=100000");
  std::vector<bool> restored;
  auto h = signals::register_handler(SGN_PS_RESTORE_PURCHASES_FINISHED,
                                     [&](const std::string&, bool ok) { restored.push_back(ok); });
  ASSERT_TRUE(kit().purchase_product("hero_crab"));
  kit().restore_purchases();
  run(ps::Storekit::LONG_TIMEOUT - 5, 1);
  EXPECT_TRUE(sig.lines.empty());
  run(10, 1);
  signals::remove(h);
  EXPECT_EQ(sig.lines, (Lines{"finished false \"hero_crab\""}));
  EXPECT_EQ(restored, std::vector<bool>{false});
  EXPECT_TRUE(kit().get_pending_requests()->empty());
}

// Without an active slot a gem pack is not sold, and one handed over waits for a slot.
TEST_F(Storekit, GemsWaitForAnActiveSlot) {
  storage.active_slot_idx.reset();
  {
    test_log::ExpectErrors expected({"no active save slot for its gems"});
    EXPECT_FALSE(kit().purchase_product("gem_pack_chest"));
  }
  zstore("outside=" + sku("gem_pack_chest"));
  kit().sync_purchases(false);
  EXPECT_TRUE(sig.lines.empty());
  storage.set_active_slot(1);
  kit().sync_purchases(false);
  EXPECT_EQ(gems(), 2600);
  kit().sync_purchases(false);
  EXPECT_EQ(gems(), 2600);
}

TEST_F(Storekit, AStartFailureRegistersNoStore) {
  reg.shutdown();
  kit().reset();
  zstore("init=0");
  {
    test_log::ExpectErrors expected({"Error initializing zstorekit"});
    EXPECT_FALSE(kit().init("iap", Value()));
  }
  ps::set_library_bin("/nonexistent");
  test_log::ExpectErrors expected({"Error loading zstore library", "cannot be loaded from"});
  EXPECT_FALSE(kit().init("iap", Value()));
  EXPECT_FALSE(kit().inited);
}

// The rating service over the same library.
TEST_F(Storekit, TheRatingServiceAsksTheSystem) {
  ps::AppstoreRating& rating = ps::appstore_rating();
  rating.reset();
  EXPECT_TRUE(rating.init("rating", Value()));
  EXPECT_TRUE(rating.init("rating", Value()));
  EXPECT_TRUE(rating.get_status().truthy());
  rating.request_review();
  EXPECT_EQ(zstore()["reviews"], "1");
  rating.shutdown("rating");
  EXPECT_FALSE(rating.get_status().truthy());
  rating.reset();
}

}  // namespace
