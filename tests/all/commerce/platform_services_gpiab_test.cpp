#include "all/commerce/platform_services_gpiab.h"

#include <gtest/gtest.h>

#include "tests/all/commerce/commerce_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

using commerce_test::CommerceTest;
using platform_services::PurchaseRecord;
using platform_services::SyncStamp;
using zcore::Value;
namespace pb = platform::phone_bridge;
using Answer = pb::StoreStandIn::Answer;

// The texts of a list value.
std::vector<std::string> texts(const Value& list) {
  std::vector<std::string> out;
  for (int i = 1; list.is_table() && i <= list.length(); ++i) out.push_back(list[i].string_or("?"));
  return out;
}
using Texts = std::vector<std::string>;

// ---- the texts of the bridge

TEST(StoreLines, FieldsAreReadByTheirPlace) {
  const std::map<std::string, std::string> index = {{"sku.a", "a"}, {"sku.b", "b"}};
  struct Row {
    const char* name;
    std::optional<std::string> text;
    std::vector<PurchaseRecord> want;
  };
  const std::vector<Row> rows = {
      {"missing text", std::nullopt, {}},
      {"empty text", "", {}},
      {"one line", "sku.a;tok1;123;true", {{"sku.a", "tok1", true, "a"}}},
      {"empty third field keeps the flag in fourth place",
       "sku.a;tok1;;true",
       {{"sku.a", "tok1", true, "a"}}},
      {"only \"true\" acknowledges",
       "sku.a;tok1;1;yes\nsku.b;tok2;1;false",
       {{"sku.a", "tok1", false, "a"}, {"sku.b", "tok2", false, "b"}}},
      {"no token", "sku.a;;1;false", {{"sku.a", "", false, "a"}}},
      {"short line", "sku.b", {{"sku.b", "", false, "b"}}},
      {"unknown sku skipped, empty lines dropped",
       "\nsku.x;t;1;true\n\nsku.b;t2;1;true\r\n",
       {{"sku.b", "t2", true, "b"}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(platform_services::parse_purchase_lines(r.text, index), r.want);
  }
}

TEST(StoreLines, ProductLinesKeepEveryFieldInItsPlace) {
  const std::map<std::string, std::string> index = {{"sku.a", "a"}};
  LogCapture log(platform_services::Gpiab::logger());
  auto p = platform_services::parse_product_lines(
      "sku.a;Bag;;$1.99;1990000;USD\nsku.z;Other;x;$1;1;USD\nsku.a;Bag;A bag;$2;x;EUR", index);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].first, "a");
  EXPECT_EQ(p[0].second.title, "Bag");
  EXPECT_EQ(p[0].second.description, "");
  EXPECT_EQ(p[0].second.price, "$1.99");
  EXPECT_EQ(p[0].second.price_micros, 1990000);
  EXPECT_EQ(p[0].second.price_currency_code, "USD");
  EXPECT_EQ(p[1].second.price_micros, 0);  // not a number: read as 0, logged
  EXPECT_EQ(p[1].second.price_currency_code, "EUR");
  EXPECT_TRUE(log.has("sku:sku.z not found in sku_index"));
  EXPECT_TRUE(platform_services::parse_product_lines(std::nullopt, index).empty());
}

TEST(StoreLines, SplitKeepsEmptyFields) {
  EXPECT_EQ(platform_services::split_fields("a;;c;", ';'),
            (std::vector<std::string>{"a", "", "c", ""}));
  EXPECT_EQ(platform_services::split_fields("", ';'), (std::vector<std::string>{""}));
}

// ---- the store's rules, on the fake clock

class Gpiab : public CommerceTest {
 protected:
  // A purchase sync that ended, so the watch runs.
  // Seven seconds: the sync and what it chains (each polled 3 s apart) have ended.
  void synced() {
    ASSERT_TRUE(iap().sync_purchases());
    run(7);
    ASSERT_TRUE(iap().get_sync_status().purchases.done());
  }
  // The game starts again over the same save folder and phone: nothing of its memory is left.
  void restart() {
    reg.shutdown();
    platform_services::gpiab().reset();
    storage.init(fs, storage.config());
    storage.set_active_slot(1);
    reg.init(false);
  }
  bool queued(const std::string& kind) {
    for (const auto& [id, item] : *iap().get_pending_requests())
      if (item->kind == kind) return true;
    return false;
  }
};

TEST_F(Gpiab, StartsWithTheCatalogueIndexed) {
  EXPECT_TRUE(iap().inited);
  EXPECT_EQ(iap().sku_index().size(), 26u);
  EXPECT_EQ(iap().sku_index().at(sku("gem_pack_bag")), "gem_pack_bag");
  EXPECT_EQ(reg.service("iap"), &iap());
  EXPECT_EQ(reg.service("gpiab"), &iap());
  EXPECT_TRUE(iap().get_product("gem_pack_handful").is_table());  // a record off the list
  EXPECT_EQ(iap().get_formatted_currency(1990000, std::nullopt), "$1.99");
  EXPECT_EQ(iap().get_formatted_currency(990000, "EUR"), "\u20ac0.99");
}

TEST_F(Gpiab, AGemPackIsConsumedAndCreditedOnceSavedWithTheSyncFlag) {
  storage_test::SignalLog saves;
  ASSERT_TRUE(iap().purchase_product("gem_pack_bag"));
  EXPECT_TRUE(iap().purchase_in_progress());
  run(8);
  EXPECT_EQ(gems(), 500);
  EXPECT_EQ(gems_purchased(), 500);
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"finished true \"gem_pack_bag\""}));
  EXPECT_FALSE(iap().purchase_in_progress());
  EXPECT_TRUE(store().account().empty());  // consumed
  EXPECT_NE(std::find(saves.lines.begin(), saves.lines.end(), "slot-saved 1 true"),
            saves.lines.end());
  // Later syncs find nothing more to credit.
  synced();
  run(20);
  EXPECT_EQ(gems(), 500);
  EXPECT_FALSE(iap().get_product("gem_pack_bag")["owned"].truthy());
}

// The watch for purchases made outside the game waits five seconds after a sync on the game's
// clock (frames in a headless run), not the wall's: with the wall clock standing still, as
// when frames run far faster than real time, a purchase made outside is found all the same.
TEST_F(Gpiab, TheWatchForOutsidePurchasesWaitsOnTheGamesClock) {
  const double wall = now;
  platform_services::set_wall_clock([wall] { return wall; });
  synced();
  LogCapture log(platform_services::Gpiab::logger());
  store().buy_outside(sku("gem_pack_bag"));
  run(10);
  EXPECT_GE(log.count("the store's purchases changed: syncing"), 1u);
  EXPECT_EQ(gems(), 500);
  platform_services::set_wall_clock([this] { return now; });
}

TEST_F(Gpiab, APendingPaymentIsDeliveredByTheWatchOnceItCompletes) {
  synced();
  store().set_answer(sku("gem_pack_bag"), Answer::pending);
  ASSERT_TRUE(iap().purchase_product("gem_pack_bag"));
  run(4);
  EXPECT_EQ(sig.count("pending false \"gem_pack_bag\""), 1);
  EXPECT_EQ(sig.count("finished"), 0);
  EXPECT_FALSE(iap().purchase_in_progress());
  run(30);  // the payment is still open: the text did not change, nothing happens
  EXPECT_EQ(sig.count("finished"), 0);
  EXPECT_EQ(gems(), 0);

  // A fresh sync, then the payment completes at once: the watch waits 5 s after that sync.
  synced();
  const double last = iap().get_sync_status().purchases.time;
  ASSERT_EQ(store().complete_pending(), 1);
  double started = 0;
  for (int i = 0; i < 200 && !started; ++i) {
    run(0.25);
    if (queued("sync_purchases")) started = now;
  }
  ASSERT_GT(started, 0);
  EXPECT_GE(started, last + 5);
  run(10);
  EXPECT_EQ(gems(), 500);
  EXPECT_EQ(sig.count("finished true \"gem_pack_bag\""), 1);
  EXPECT_EQ(sig.count("pending"), 1);
}

TEST_F(Gpiab, ASilentSyncNeitherConsumesNorAcknowledges) {
  store().buy_outside(sku("gem_pack_chest"));
  store().buy_outside(sku("hero_monk"));
  ASSERT_TRUE(iap().sync_purchases(true));
  run(8);
  EXPECT_EQ(gems(), 0);
  EXPECT_FALSE(iap().owned("hero_monk"));
  ASSERT_EQ(store().account().size(), 2u);
  EXPECT_FALSE(store().account()[1].ackd);
  EXPECT_EQ(sig.count("finished"), 0);

  ASSERT_TRUE(iap().sync_purchases(false));
  run(8);
  EXPECT_EQ(gems(), 2600);
  EXPECT_TRUE(iap().owned("hero_monk"));
  ASSERT_EQ(store().account().size(), 1u);  // the gems consumed, the hero acknowledged
  EXPECT_TRUE(store().account()[0].ackd);
  EXPECT_EQ(sig.count("finished true"), 2);
  // The hero's ownership reaches the global record at the next sync.
  synced();
  EXPECT_EQ(texts(storage.load_global()["purchased_heroes"]), Texts{"hero_monk"});
}

TEST_F(Gpiab, AnOwnedPassSuppressesDeliveryOffersAndHeroSales) {
  rc.set("offers_gpiab", Value::list({"offer1", "offerall"}));
  rc.set("hero_sales_gpiab", Value::list({"hero_pirate"}));
  store().buy_outside(sku("hero_pirate"));
  synced();  // acknowledges the hero
  synced();  // finds it acknowledged: into purchased_heroes
  EXPECT_TRUE(iap().owned("hero_pirate"));
  EXPECT_EQ(iap().get_offers().size(), 2u);
  EXPECT_FALSE(iap().is_premium());
  EXPECT_TRUE(iap().is_premium_valid());
  const Texts heroes = texts(storage.load_global()["purchased_heroes"]);
  ASSERT_EQ(heroes, Texts{"hero_pirate"});

  // Two records that are the pass: two signals on the change, none after.
  Value second = zcore::deep_copy(rc.v("product_offer7"));
  second.set("premium", true);
  rc.set("product_offer7", second);
  store().buy_outside(sku("premium_unlock"));
  store().buy_outside(sku("offer7"));
  store().buy_outside(sku("gem_pack_bag"));
  synced();
  EXPECT_EQ(sig.count("premium \"google_pass\""), 2);
  EXPECT_TRUE(iap().is_premium());
  EXPECT_TRUE(iap().get_offers().empty());
  EXPECT_TRUE(iap().get_hero_sales().empty());
  EXPECT_EQ(gems(), 0);  // nothing delivered while the pass is owned
  EXPECT_EQ(texts(storage.load_global()["purchased_heroes"]), heroes);
  synced();
  EXPECT_EQ(sig.count("premium"), 2);
}

TEST_F(Gpiab, AnOfferBundleDeliversItsHeroesAndGemsOnceAndIsOwned) {
  const Value offer = rc.v("product_offer2");
  ASSERT_EQ(texts(offer["includes"]), (Texts{"hero_priest", "hero_giant", "gem_pack_bag"}));
  ASSERT_TRUE(iap().purchase_product("offer2"));
  run(8);
  EXPECT_EQ(sig.count("finished true \"offer2\""), 1);
  EXPECT_TRUE(iap().owned("offer2"));
  EXPECT_TRUE(iap().owned("hero_priest"));
  EXPECT_TRUE(iap().owned("hero_giant"));
  EXPECT_TRUE(iap().get_product("offer2")["owned"].truthy());
  EXPECT_EQ(gems(), 500);
  // The acknowledged bundle stays owned at every later sync, its gems credited only once.
  synced();
  synced();
  EXPECT_EQ(gems(), 500);
  EXPECT_TRUE(iap().owned("offer2"));
}

TEST_F(Gpiab, AFailedProductSyncKeepsThePricesAndMarksProductsFalse) {
  EXPECT_EQ(iap().get_sync_status().products.state, SyncStamp::State::never);
  ASSERT_TRUE(iap().sync_products());
  run(4);
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"products true"}));
  EXPECT_EQ(iap().get_product("hero_alien")["price"], Value("$1.99"));
  EXPECT_EQ(iap().get_product("hero_alien")["price_micros"], Value(1990000));
  EXPECT_EQ(iap().get_product("hero_alien")["title"], Value("hero_alien title"));
  EXPECT_TRUE(iap().get_sync_status().products.done());

  pb::Outcome offline;
  offline.status = 2;
  pb::desktop().service(2)->outcomes["createRequestSyncProducts"] = offline;
  ASSERT_TRUE(iap().sync_products());
  run(4);
  EXPECT_EQ(sig.lines.back(), "products false");
  EXPECT_EQ(iap().get_sync_status().products.state, SyncStamp::State::failed);
  EXPECT_EQ(iap().get_product("hero_alien")["price"], Value("$1.99"));
}

// A consume that fails leaves the purchase, credited, for the next sync, which consumes it
// without a second credit.
TEST_F(Gpiab, AFailedConsumeIsAskedAgainWithoutASecondCredit) {
  pb::Outcome refused;
  refused.status = 2;
  pb::desktop().service(2)->outcomes["createRequestConsumeProduct"] = refused;
  store().buy_outside(sku("gem_pack_barrel"));
  synced();
  run(4);
  EXPECT_EQ(sig.count("finished false \"gem_pack_barrel\""), 1);
  EXPECT_EQ(gems(), 1200);
  EXPECT_EQ(store().account().size(), 1u);
  pb::desktop().service(2)->outcomes.erase("createRequestConsumeProduct");
  synced();
  run(4);
  synced();
  run(4);
  EXPECT_EQ(gems(), 1200);
  EXPECT_TRUE(store().account().empty());
  EXPECT_EQ(sig.count("finished true \"gem_pack_barrel\""), 1);
}

// The game goes away at each moment between the purchase and its credit: the phone finishes
// what it has taken meanwhile, and the next run's sync leaves every purchase credited once.
TEST_F(Gpiab, EachPurchaseIsCreditedOnceWhenTheGameDiesOnTheWay) {
  struct Row {
    const char* name;
    const char* product;
    double died_after;  // seconds of the game's frames after the purchase started
    double gems, hero_owned;
  };
  const std::vector<Row> rows = {
      {"before the payment ends", "gem_pack_bag", 0.25, 500, 0},
      {"after the payment, before the game saw it", "gem_pack_bag", 2.0, 500, 0},
      {"credited, the consume taken", "gem_pack_bag", 3.25, 500, 0},
      {"credited, the consume ended unseen", "gem_pack_bag", 5.0, 500, 0},
      {"after the finished signal", "gem_pack_bag", 8.0, 500, 0},
      {"a bundle, its acknowledge taken", "offer2", 3.25, 500, 1},
      {"a bundle, its acknowledge ended unseen", "offer2", 5.0, 500, 1},
      {"a hero, its acknowledge taken", "hero_giant", 3.25, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(iap().purchase_product(r.product));
    run(r.died_after);
    // The game is gone: the phone alone goes on.
    for (int i = 0; i < 40; ++i) {
      now += 0.25;
      pb::device_frame();
    }
    restart();
    synced();
    run(8);
    synced();
    const bool paid = !store().account().empty() || gems() > 0;
    EXPECT_TRUE(paid);
    EXPECT_EQ(gems(), r.gems);
    EXPECT_EQ(iap().owned("hero_giant"), bool(r.hero_owned));
    EXPECT_TRUE(store().settling().empty());
    for (const auto& p : store().account()) EXPECT_TRUE(p.ackd);  // nothing left to settle
    // Afresh for the next row: a new slot, an empty account.
    storage.create_slot(1);
    storage.set_active_slot(1);
    storage.save_global(Value::table());
    store().reset();
    pb::desktop().reset();
    add_catalogue();
    restart();
  }
}

// The purchase's line is the one of the sku bought, wherever the text lists it; one consume per
// token is in flight however many syncs read it.
TEST_F(Gpiab, APurchaseTakesItsOwnLineAndOneConsumePerToken) {
  store().buy_outside(sku("gem_pack_chest"));
  const std::string chest = store().account()[0].token;
  // The phone lists what was owned before first.
  pb::desktop().define("getCachedPurchases", pb::signature("I", "S"), [this](const pb::Args&) {
    std::string text;
    for (const auto& p : store().account())
      text += p.sku + ";" + p.token + ";1;" + (p.ackd ? "true" : "false") + "\n";
    return pb::Arg(text);
  });
  int consumes = 0;
  const std::string consume_sig = pb::signature("IS", "I");
  const pb::Method consume = *pb::desktop().method("createRequestConsumeProduct", consume_sig);
  pb::desktop().define("createRequestConsumeProduct", consume_sig,
                       [&consumes, consume](const pb::Args& a) {
                         ++consumes;
                         return consume(a);
                       });
  ASSERT_TRUE(iap().purchase_product("hero_pirate"));
  run(2);
  ASSERT_TRUE(iap().sync_purchases());
  ASSERT_TRUE(iap().sync_purchases());
  run(12);
  EXPECT_TRUE(iap().owned("hero_pirate"));
  EXPECT_EQ(gems(), 2600);  // the chest, once, by the syncs
  EXPECT_EQ(sig.count("finished true \"hero_pirate\""), 1);
  EXPECT_EQ(sig.count("finished true \"gem_pack_chest\""), 1);
  EXPECT_FALSE(iap().purchase_in_progress());
  EXPECT_EQ(consumes, 1);
  EXPECT_FALSE(iap().settling(chest));
}

// A token credited into one slot is not credited again into another.
TEST_F(Gpiab, ATokenCreditedInOneSlotIsNotCreditedInAnother) {
  pb::Outcome refused;
  refused.status = 2;
  pb::desktop().service(2)->outcomes["createRequestConsumeProduct"] = refused;
  store().buy_outside(sku("gem_pack_bag"));
  synced();
  run(4);
  ASSERT_EQ(gems(), 500);
  pb::desktop().service(2)->outcomes.erase("createRequestConsumeProduct");
  storage.create_slot(2);
  storage.set_active_slot(2);
  synced();
  run(4);
  EXPECT_EQ(storage.load_slot(2, true)["gems"].number_or(0), 0);
  EXPECT_EQ(gems(), 500);
  EXPECT_TRUE(store().account().empty());
}

// A consumable line without a token is never delivered (it would be at every sync).
TEST_F(Gpiab, AConsumableWithoutTokenIsLeftAlone) {
  LogCapture log(platform_services::Gpiab::logger());
  const std::string text = sku("gem_pack_wagon") + ";;1;false";
  pb::desktop().define("getCachedPurchases", pb::signature("I", "S"),
                       [text](const pb::Args&) -> pb::Arg { return text; });
  synced();
  synced();
  EXPECT_EQ(gems(), 0);
  EXPECT_EQ(log.count("has no token; left alone"), 2);
}

// Without an active slot the gems of a purchase wait (unconsumed) for a sync with a slot.
TEST_F(Gpiab, AGemPackWaitsForAnActiveSlot) {
  storage.active_slot_idx.reset();
  LogCapture log(platform_services::Gpiab::logger());
  EXPECT_FALSE(iap().purchase_product("gem_pack_bag"));
  store().buy_outside(sku("gem_pack_bag"));
  synced();
  run(4);
  EXPECT_EQ(store().account().size(), 1u);
  EXPECT_TRUE(log.has("waits for a later sync"));
  storage.set_active_slot(1);
  synced();
  run(4);
  EXPECT_EQ(gems(), 500);
  EXPECT_TRUE(store().account().empty());
}

// A payment that never answers ends with the finished signal when the request is dropped, and
// the watch works again; the payment, once made, comes with a later sync.
TEST_F(Gpiab, ADroppedPurchaseEndsAndClearsTheFlag) {
  test_log::FixtureGap gap({"platform_services.ERROR"});
  synced();
  store().set_answer("all", Answer::silent);
  ASSERT_TRUE(iap().purchase_product("hero_crab"));
  run(59);
  EXPECT_TRUE(iap().purchase_in_progress());
  EXPECT_EQ(sig.count("finished"), 0);
  run(6);
  EXPECT_EQ(sig.count("finished false \"hero_crab\""), 1);
  EXPECT_FALSE(iap().purchase_in_progress());
  // The player paid after all (on the store's side): the watch picks it up.
  store().buy_outside(sku("hero_crab"));
  run(12);
  EXPECT_TRUE(iap().owned("hero_crab"));
}

TEST_F(Gpiab, PurchaseOutcomesOfTheStandIn) {
  test_log::FixtureGap gap({"platform_services_gpiab.ERROR"});
  struct Row {
    Answer answer;
    const char* want;
  };
  const std::vector<Row> rows = {{Answer::cancelled, "finished false \"hero_wizard\""},
                                 {Answer::failed, "finished false \"hero_wizard\""},
                                 {Answer::success, "finished true \"hero_wizard\""}};
  for (const Row& r : rows) {
    sig.lines.clear();
    store().set_answer(sku("hero_wizard"), r.answer);
    ASSERT_TRUE(iap().purchase_product("hero_wizard"));
    run(8);
    EXPECT_EQ(sig.lines, (std::vector<std::string>{r.want}));
  }
  EXPECT_TRUE(iap().owned("hero_wizard"));
  EXPECT_FALSE(iap().purchase_product("no_such_product"));
}

TEST_F(Gpiab, PurchaseHistoryListsEveryPurchase) {
  store().buy_outside(sku("gem_pack_bag"));
  synced();
  run(4);
  ASSERT_TRUE(iap().sync_purchase_history());
  run(4);
  ASSERT_EQ(iap().purchase_history_cache().size(), 1u);
  EXPECT_EQ(iap().purchase_history_cache()[0].id, "gem_pack_bag");
  EXPECT_TRUE(iap().get_sync_status().purchase_history.done());
}

}  // namespace
