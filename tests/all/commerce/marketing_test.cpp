/*
 * Checks when marketing offers a product, at what price and for how long, and what it counts about
 * sessions, shows and purchases. The fixture lends the global marketing object its own store and
 * fake clock and syncs the products; the tests then rewrite the offer1 record in remote
 * configuration and ask for candidates. The conditions draw on the global save record (written
 * through md_set), save slot 1 and the products the store holds as owned. These objects outlive a
 * single test, so whatever a test or a table row needs is set afresh beforehand and the hooks are
 * put back afterwards.
 */
#include "all/commerce/marketing.h"

#include <gtest/gtest.h>

#include "tests/all/commerce/commerce_test_support.h"
#include "tests/all/log_capture.h"

namespace {

using commerce_test::CommerceTest;
using zcore::Value;
namespace pb = platform::phone_bridge;

// The members are public, and iap is re-exported, because the rows of the condition table call
// them through a Marketing reference. A TEST_F body is a class derived from this one, and C++ does
// not let it reach protected members through a reference to the base.
class Marketing : public CommerceTest {
 public:
  using CommerceTest::iap;

  // The base set-up has to come first: it runs rc.init() and starts the store, and the remote
  // values below are laid over those defaults.
  void SetUp() override {
    CommerceTest::SetUp();
    marketing.store = [this]() -> platform_services::IapStore* { return &iap(); };
    marketing.now = [this] { return now; };
    rc.set("offers_gpiab", Value::list({"offer1", "offerall"}));
    // The offers' own conditions alone, unless a test sets defaults.
    rc.set("default_offer_conditions", Value::table());
    // Prices known: the offers may be offered.
    ASSERT_TRUE(iap().sync_products());
    // The sync only queues a request; the frames let it finish. Sixteen frames of 0.25 s leave the
    // clock at 1700000004.
    run(4);
  }
  // The two hooks set in SetUp capture this fixture, while marketing lives on after it, so both
  // are replaced before the fixture goes. Marketing is destroyed first, while the store and the
  // clock it was given still exist.
  void TearDown() override {
    marketing.destroy();
    marketing.store = platform_services::running_iap;
    marketing.now = nullptr;
    CommerceTest::TearDown();
  }
  // offer1 with only the given conditions, none from the defaults.
  void only(const Value& conditions) {
    // The record is edited as a deep copy and then set back, so the change goes in through rc.set
    // and the other fields of offer1 stay as configured.
    Value o = zcore::deep_copy(rc.v("product_offer1"));
    o.set("conditions", conditions);
    o.set("persistent", false);
    rc.set("product_offer1", o);
  }
  // Replaces the conditions of offer1 and asks for the one-time candidates. Both a missing result
  // and an empty list count as not offered, and offer1 must come first in the list, ahead of
  // offerall. The new conditions stay in remote configuration after the call.
  bool offered(const Value& conditions) {
    only(conditions);
    auto c = marketing.get_candidate_offers(false);
    return c && !c->empty() && (*c)[0]["id"] == Value("offer1");
  }
  // Gives the level three stars and touches no other level. With level(1) alone the slot holds 3
  // stars in all, so a condition of 3 stars passes and one of 4 fails.
  void level(int idx) {
    Value slot = storage.load_slot(1, true);
    slot["levels"].set(idx, Value::map({{"stars", 3}}));
    storage.save_slot(slot, 1);
  }
};

TEST_F(Marketing, EveryConditionAtItsBoundary) {
  // A row prepares the state, names the conditions and says whether offer1 is then offered. The
  // setup receives the fixture, so that it can reach the slot and the store.
  struct Row {
    const char* name;
    std::function<void(Marketing&)> setup;
    Value conditions;
    bool want;
  };
  // Returns a function instead of writing at once: the loop empties the global record at the start
  // of each row, so a value written while the table is built would be lost.
  auto md = [](const char* key, Value v) {
    return [key, v](Marketing&) { marketing.md_set(key, v); };
  };
  auto none = [](Marketing&) {};
  // Each row sets the clock to 4 s before this and runs 4 s of frames, which lands exactly here. A
  // time of t0 - 100 is therefore 100 s old at the check, not more than 100, and t0 - 101 is 101 s
  // old and passes.
  const double t0 = 1700000100;  // the clock when the conditions are checked
  const std::vector<Row> rows = {
      {"seconds since purchase: equal is not more", md("last_offer_purchase_time", t0 - 100),
       Value::map({{"seconds_elapsed_since_any_offer_purchased", 100}}), false},
      {"seconds since purchase: one more", md("last_offer_purchase_time", t0 - 101),
       Value::map({{"seconds_elapsed_since_any_offer_purchased", 100}}), true},
      {"seconds since purchase: never bought", none,
       Value::map({{"seconds_elapsed_since_any_offer_purchased", 1e9}}), true},
      {"seconds since shown: equal", md("last_offer_show_time", t0 - 60),
       Value::map({{"seconds_elapsed_since_any_offer_shown", 60}}), false},
      {"seconds since shown: more", md("last_offer_show_time", t0 - 61),
       Value::map({{"seconds_elapsed_since_any_offer_shown", 60}}), true},
      {"sessions reached: at least", md("session_count", 3),
       Value::map({{"player_reached_sessions", 3}}), true},
      {"sessions reached: one short", md("session_count", 2),
       Value::map({{"player_reached_sessions", 3}}), false},
      {"sessions reached: no count", none, Value::map({{"player_reached_sessions", 0}}), false},
      {"sessions since shown: equal passes",
       [](Marketing&) {
         // 5 - 3 = 2 sessions have passed, which meets the 2 asked for: sessions compare with at
         // least, where the seconds above need strictly more.
         marketing.md_set("session_count", 5);
         marketing.md_set("last_offer_show_session", 3);
       },
       Value::map({{"sessions_passed_since_offer_shown", 2}}), true},
      {"sessions since shown: short",
       [](Marketing&) {
         // 4 - 3 = 1 session, one fewer than asked for.
         marketing.md_set("session_count", 4);
         marketing.md_set("last_offer_show_session", 3);
       },
       Value::map({{"sessions_passed_since_offer_shown", 2}}), false},
      {"sessions since purchase: never", none,
       Value::map({{"sessions_passed_since_offer_purchased", 9}}), true},
      {"sessions since purchase: short",
       [](Marketing&) {
         marketing.md_set("session_count", 4);
         marketing.md_set("last_offer_purchase_session", 3);
       },
       Value::map({{"sessions_passed_since_offer_purchased", 2}}), false},
      {"made purchases false, never bought", none, Value::map({{"player_made_purchases", false}}),
       true},
      {"made purchases false, bought", md("purchases_count", 1),
       Value::map({{"player_made_purchases", false}}), false},
      {"made purchases true, bought", md("purchases_count", 1),
       Value::map({{"player_made_purchases", true}}), true},
      {"level reached", [](Marketing& m) { m.level(4); }, Value::map({{"player_reached_level", 4}}),
       true},
      {"level not reached", [](Marketing& m) { m.level(3); },
       Value::map({{"player_reached_level", 4}}), false},
      {"stars: at least", [](Marketing& m) { m.level(1); },
       Value::map({{"player_reached_stars", 3}}), true},
      {"stars: short", [](Marketing& m) { m.level(1); }, Value::map({{"player_reached_stars", 4}}),
       false},
      {"shown: false and never shown", none, Value::map({{"offer_was_shown", false}}), true},
      {"shown: false and shown",
       [](Marketing&) { marketing.md_set_table("offers_shown", "offer1", 5); },
       Value::map({{"offer_was_shown", false}}), false},
      {"hero on sale: true without sales", none,
       Value::map({{"offer_includes_hero_on_sale", true}}), false},
      {"hero on sale: true with a sale",
       [](Marketing&) { rc.set("hero_sales_gpiab", Value::list({"hero_wizard"})); },
       Value::map({{"offer_includes_hero_on_sale", true}}), true},
      {"hero on sale: false with a sale",
       [](Marketing&) { rc.set("hero_sales_gpiab", Value::list({"hero_wizard"})); },
       Value::map({{"offer_includes_hero_on_sale", false}}), false},
      {"unpurchased count: both", none,
       Value::map({{"offer_includes_unpurchased_products_count", 2}}), true},
      {"unpurchased count: one owned",
       [](Marketing& m) { m.iap().deliver_purchase("hero_pirate"); },
       Value::map({{"offer_includes_unpurchased_products_count", 2}}), false},
      {"purchased product: true when one is owned",
       [](Marketing& m) { m.iap().deliver_purchase("hero_pirate"); },
       Value::map({{"offer_includes_purchased_product", true}}), true},
      {"offer purchased: false and owned", [](Marketing& m) { m.iap().deliver_purchase("offer1"); },
       Value::map({{"offer_was_purchased", false}}), false},
      {"\"any\" is not checked", none, Value::map({{"player_reached_sessions", "any"}}), true},
      {"skipping every check", none,
       Value::map({{"player_reached_sessions", 99}, {"debug_skip_conditions", true}}), true},
      {"an unknown check is ignored", none, Value::map({{"moon_is_full", true}}), true},
  };
  // Rows share one test, so everything a row may have changed is renewed first: the marketing
  // counters in the global record, the hero sales, the owned products in the store and slot 1.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    storage.save_global(Value::table());
    rc.set("hero_sales_gpiab", Value());
    iap().reset();
    // The reset store has to be started and synced again, since an offer without a known price is
    // refused whatever its conditions say.
    ASSERT_TRUE(iap().init("iap", Value()));
    now = t0 - 4;
    ASSERT_TRUE(iap().sync_products());
    run(4);
    Value slot = storage.create_slot(1);
    storage.set_active_slot(1);
    // The setup runs after all the renewing and after the frames, so nothing wipes what it writes
    // and the clock already stands at t0.
    r.setup(*this);
    EXPECT_EQ(offered(r.conditions), r.want);
  }
}

TEST_F(Marketing, OffersNeedAPriceAndMatchTheirPersistence) {
  struct Row {
    Value persistent;
    bool lasting, one_time;
  };
  // A persistent offer shows up only in the query for lasting offers, a false or absent flag only
  // in the one for one-time offers, and "any" in both.
  for (const Row& r : std::vector<Row>{{true, true, false},
                                       {false, false, true},
                                       {Value(), false, true},
                                       {"any", true, true}}) {
    SCOPED_TRACE(r.persistent.describe());
    Value o = zcore::deep_copy(rc.v("product_offer1"));
    o.set("persistent", r.persistent);
    o.set("conditions", Value::table());
    rc.set("product_offer1", o);
    // The result may hold no list at all, so it is tested before it is searched. The search
    // accepts offer1 at any position, because offerall may be listed too.
    auto has = [](bool persistent) {
      auto c = marketing.get_candidate_offers(persistent);
      return c && std::any_of(c->begin(), c->end(),
                              [](const Value& v) { return v["id"] == Value("offer1"); });
    };
    EXPECT_EQ(has(true), r.lasting);
    EXPECT_EQ(has(false), r.one_time);
  }
  // Defaults under the offer's own conditions: the offer's wins.
  rc.set("default_offer_conditions", Value::map({{"player_reached_sessions", 50}}));
  // With no conditions of its own the offer takes the default of 50 sessions, and no session has
  // been counted here.
  EXPECT_FALSE(offered(Value::table()));
  // The same key with "any" replaces the default and switches that check off.
  EXPECT_TRUE(offered(Value::map({{"player_reached_sessions", "any"}})));
  // Without a price (no product sync listed it) an offer is not offered yet.
  iap().reset();
  ASSERT_TRUE(iap().init("iap", Value()));
  EXPECT_FALSE(offered(Value::table()));
}

TEST_F(Marketing, PricesOfAnOfferAreTheSumOfItsHeroesAndItsOwn) {
  only(Value::table());
  Value offer = marketing.get_one_time_offer(false);
  ASSERT_TRUE(offer.is_table());
  EXPECT_EQ(offer["id"], Value("offer1"));
  // The catalogue prices every item at $1.99 and offer1 holds two heroes, so bought apart they
  // cost 2 x 1.99 = 3.98. The new price is that of the offer's own store item.
  EXPECT_EQ(offer["old_price_str"], Value("$3.98"));
  EXPECT_EQ(offer["new_price_str"], Value("$1.99"));
}

TEST_F(Marketing, AnActiveOfferLastsUntilItsExpiryTime) {
  only(Value::table());
  Value o = zcore::deep_copy(rc.v("product_offer1"));
  o.set("seconds_icon_is_visible", 100);
  rc.set("product_offer1", o);
  // The return value is the moment of expiry, not a duration.
  const double expiry = marketing.set_active_offer(iap().get_product("offer1"));
  EXPECT_EQ(expiry, now + 100);
  // The clock is moved by hand, with no frames, so it stands exactly on the expiry time. The offer
  // is still active at that moment and gone one second later.
  now += 100;
  auto a = marketing.get_active_offer();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->offer["id"], Value("offer1"));
  EXPECT_EQ(a->expiration, expiry);
  EXPECT_TRUE(a->offer["old_price_str"].is_string());
  now += 1;
  EXPECT_FALSE(marketing.get_active_offer());
  // Asking for an expired offer also clears its two entries from the global record, so the query
  // is not free of side effects.
  EXPECT_TRUE(marketing.md_get("active_offer").is_nil());
  EXPECT_TRUE(marketing.md_get("active_offer_expiration").is_nil());
  // Without a duration of its own the default's applies.
  o.set("seconds_icon_is_visible", Value());
  rc.set("product_offer1", o);
  EXPECT_EQ(marketing.set_active_offer(iap().get_product("offer1")),
            now + rc.v("default_offer_params")["seconds_icon_is_visible"].as_number());
  // An owned offer is no longer active.
  iap().deliver_purchase("offer1");
  // Ownership ends the offer although its time, just set from the default duration, has not run
  // out.
  EXPECT_FALSE(marketing.get_active_offer());
}

TEST_F(Marketing, CountsSessionsPurchasesAndShowsInTheGlobalRecord) {
  marketing.init();
  EXPECT_EQ(storage.load_global()["marketing"]["session_count"], Value(1));
  // A second init stands for a second session. It must not leave a second set of signal handlers
  // behind: the single purchase below is expected to count once.
  marketing.init();
  EXPECT_EQ(marketing.md_get("session_count"), Value(2));
  // A gem pack is a product the store knows: it renews the last purchase time too.
  ASSERT_TRUE(iap().purchase_product("gem_pack_bag"));
  // The purchase goes through the store's request queue, so the counters are read only after
  // frames have run.
  run(8);
  EXPECT_EQ(marketing.md_get("purchases_count"), Value(1));
  EXPECT_TRUE(marketing.md_get("last_offer_purchase_time").is_number());
  EXPECT_EQ(marketing.md_get("last_offer_purchase_session"), Value(2));
  EXPECT_TRUE(marketing.md_get_table("offers_purchased", "gem_pack_bag").is_number());
  only(Value::map({{"seconds_elapsed_since_any_offer_purchased", 60}}));
  // The purchase finished within the last 8 s, well short of the 60 s asked for.
  EXPECT_FALSE(offered(Value::map({{"seconds_elapsed_since_any_offer_purchased", 60}})));
  signals::emit(SGN_MARKETING_OFFER_SHOWN, std::string("offer1"));
  EXPECT_EQ(marketing.md_get("last_offer_show_session"), Value(2));
  // The show is recorded under the offer's id with the clock's time as its value.
  EXPECT_EQ(marketing.md_get_table("offers_shown", "offer1"), Value(now));
  // A failed purchase counts nothing.
  signals::emit(SGN_PS_PURCHASE_PRODUCT_FINISHED, std::string("iap"), false, std::string("offer1"),
                std::string(), false);
  EXPECT_EQ(marketing.md_get("purchases_count"), Value(1));
}

TEST_F(Marketing, ThePassLeavesNoCandidates) {
  only(Value::table());
  // Shows that there are candidates before the pass, so their absence afterwards is due to the
  // pass.
  ASSERT_TRUE(marketing.get_candidate_offers(false));
  // The pass is bought on the phone and not through the game, so the store learns of it only from
  // the purchase sync that follows.
  pb::desktop().store().buy_outside(rc.v("product_premium_unlock")["skus"]["gpiab"].as_string());
  ASSERT_TRUE(iap().sync_purchases());
  run(4);
  ASSERT_TRUE(iap().is_premium());
  // The result is no list at all, not an empty one, so callers have to test it before reading it.
  EXPECT_FALSE(marketing.get_candidate_offers(false));
  EXPECT_FALSE(marketing.get_active_offer());
  EXPECT_TRUE(marketing.get_one_time_offer(true).is_nil());
}

}  // namespace
