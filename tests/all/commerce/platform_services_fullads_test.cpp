/*
 * Checks the ad store, which sells products for the gems and crowns of a save slot and offers
 * rewards through remotely configured workflows. The first fixture runs one store object under two
 * registry kinds and covers start-up, product sync, purchases and leases. The second adds a fixed
 * random draw and simulated battle ends to check conditions, reward draws and the pop-up phases. A
 * purchase is queued by the call and settled by a later registry update, so the tests run a frame
 * before they read the slot or the signals. A purchase sync acts within the call.
 */
#include "all/commerce/platform_services_fullads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/services/platform_services.h"
#include "all/services/platform_services_http.h"
#include "all/services/remote_config.h"
#include "all/signals.h"
#include "all/storage.h"
#include "all/store.h"
#include "tests/all/commerce/commerce_test_support.h"
#include "tests/all/services/game_services_installed.h"
#include "tests/all/storage_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

namespace ps = platform_services;
using zcore::Value;

// Seconds that a hero bought with crowns stays owned; used for the product record and for the
// steps of the lease test.
constexpr double LEASE = 100;

// The ad store as "iap" and "fullads" in a registry, slot 1 active, a small catalogue and a
// few workflows in remote configuration, on one fake clock.
class Fullads : public storage_test::StorageTest {
 protected:
  // Clocks, remote configuration and the slot have to be ready before the registry starts, because
  // the store refuses to start without its product list and its workflows.
  void SetUp() override {
    storage_test::StorageTest::SetUp();
    ps::set_monotonic_clock([this] { return now; });
    ps::set_wall_clock([this] { return now; });
    rc.init();
    ps::fullads().reset();
    // hero_gone is listed but gets no record, to show how a sync treats a product it cannot find.
    rc.set("products_fullads", Value::list({"hero_pirate", "gem_pack", "bundle", "hero_gone"}));
    rc.set("product_fullads_hero_pirate",
           Value::map({{"sku", "pirate"}, {"price_crowns", 30}, {"price_gems", 500},
                       {"crowns_lease_time", LEASE}}));
    rc.set("product_fullads_gem_pack",
           Value::map({{"sku", "gems"}, {"gems", true}, {"reward", 40}, {"price_crowns", 5}}));
    // Costs 10 gems and contains the gem pack, which credits 40, so buying it gains 30 gems.
    rc.set("product_fullads_bundle",
           Value::map({{"price_gems", 10}, {"includes", Value::list({"gem_pack"})}}));
    // An empty list for one place is enough for the store to start.
    rc.set(ps::Fullads::WORKFLOWS_KEY, Value::map({{"map", Value::list({})}}));
    rc.set(ps::Fullads::FACTORS_KEY, Value::list({2, 1, 1}));
    storage.create_slot(1);
    storage.set_active_slot(1);
    set_slot({{"gems", 600}, {"crowns", 40}});
    storage.save_global(Value::table());
    reg.init(false);
  }
  // The registry stops while the clocks still work. The clocks capture this fixture, so they are
  // taken back before it is destroyed.
  void TearDown() override {
    reg.shutdown();
    ps::fullads().reset();
    ps::set_monotonic_clock(nullptr);
    ps::set_wall_clock(nullptr);
    rc.clear();
    storage_test::StorageTest::TearDown();
  }
  void run(double seconds, double dt = 0.25) {
    // The small margin keeps rounding in the summed steps from adding a frame: 0.25 s in steps of
    // 0.25 is exactly one update.
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      now += dt;
      reg.update(dt);
    }
  }
  // Changes only the given fields and keeps the rest of slot 1. A nil value is used to clear a
  // field such as the purchase records.
  void set_slot(std::initializer_list<std::pair<Value, Value>> fields) {
    Value s = storage.load_slot(1, true);
    for (const auto& [k, v] : fields) s.set(k, v);
    storage.save_slot(s, 1);
  }
  Value slot() { return storage.load_slot(1, true); }
  ps::Fullads& fa() { return ps::fullads(); }

  test_services::GameServicesInstalled services_;
  double now = 1700000000;
  // Both kinds name the same source and the lookup returns the same object for it, so the registry
  // holds one store under two names.
  ps::Registry reg{[](const std::string& src) -> ps::Provider* {
                     return src == "platform_services_fullads" ? &ps::fullads() : nullptr;
                   },
                   [] {
                     const Value entry =
                         Value::map({{"enabled", true}, {"src", "platform_services_fullads"}});
                     return Value::map({{"iap", entry}, {"fullads", entry}});
                   }};
  commerce_test::CommerceSignals sig;
};

TEST_F(Fullads, StartsAsOneObjectUnderBothKindsOnlyWithItsProductsAndWorkflows) {
  ASSERT_EQ(reg.service("iap"), static_cast<ps::Provider*>(&fa()));
  ASSERT_EQ(reg.service("fullads"), static_cast<ps::Provider*>(&fa()));
  EXPECT_EQ(fa().names.size(), 2u);
  // One row of factors, although the object was started for two kinds.
  EXPECT_EQ(game.gems_factors, (std::vector<std::vector<double>>{{2, 1, 1}}));
  // A remote update rescales again (the game keeps the unscaled shares).
  signals::emit(SGN_REMOTE_CONFIG_UPDATED);
  // The update adds a second row and does not replace the first.
  EXPECT_EQ(game.gems_factors.size(), 2u);
  EXPECT_FALSE(fa().is_premium());
  EXPECT_TRUE(fa().is_premium_valid());
  EXPECT_TRUE(fa().get_offers().empty());
  EXPECT_TRUE(fa().get_hero_sales().empty());
  EXPECT_EQ(fa().get_formatted_currency(1990000, "USD"), "$0.00");
  EXPECT_FALSE(fa().sync_purchase_history());
  // Request ids start at 2; an id not queued is unknown, a queued one done at once.
  const std::optional<int> rid = fa().sync_products();
  ASSERT_EQ(rid, 2);
  EXPECT_EQ(fa().get_request_status(*rid), ps::REQ_OK);
  EXPECT_EQ(fa().get_request_status(99), ps::REQ_NONE);

  // The kind "fullads" counts the battles' ends until it stops.
  Store battle;
  signals::emit(SGN_GAME_VICTORY, &battle);
  reg.shutdown();
  signals::emit(SGN_GAME_VICTORY, &battle);
  // Two victories were signalled but the second came after the shutdown, so only one counts. The
  // counter can still be read from the stopped store.
  EXPECT_EQ(fa().d_get("victories_count", 0), 1);
  struct Case {
    const char* missing;
    const char* error;
  } cases[] = {{"products_fullads", "products_fullads not defined in remote_config"},
               {ps::Fullads::WORKFLOWS_KEY, "fullads_workflows not defined in remote_config"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing);
    // The value is put back at the end of the round, so that the next case fails for its own
    // missing key alone.
    const Value kept = rc.v(c.missing);
    rc.set(c.missing, Value(false));  // over the build's defaults
    // The store has to be in its unstarted state, so that the inited check below speaks of this
    // init.
    fa().reset();
    test_log::ExpectErrors expected({c.error});
    EXPECT_FALSE(fa().init("iap", Value()));
    EXPECT_FALSE(fa().inited);
    rc.set(c.missing, kept);
  }
}

TEST_F(Fullads, AProductSyncCachesThePricesOfListedRecords) {
  // A listed product without a record is logged and skipped; the sync as a whole still reports
  // success.
  test_log::ExpectErrors expected({"iap product hero_gone not found in remote_config"});
  ASSERT_TRUE(fa().sync_products());
  run(0.5);
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"products true"}));
  const Value p = fa().get_product("hero_pirate");
  EXPECT_EQ(p["id"].string_or(""), "hero_pirate");
  EXPECT_EQ(p["price_crowns"].number_or(0), 30);
  EXPECT_FALSE(p["owned"].truthy());
  {
    test_log::ExpectErrors none({"fullads products missing in remote config"});
    rc.set("products_fullads", Value());
    fa().sync_products();
    run(0.5);
  }
  // A missing product list, by contrast, makes the whole sync fail.
  EXPECT_EQ(sig.lines.back(), "products false");
}

// Purchases, each from the same slot: 600 gems, 40 crowns.
TEST_F(Fullads, APurchaseChargesTheSlotOnlyWhenItHoldsEnough) {
  // Each row gives the balance before and after. The hero costs 30 crowns or 500 gems: 40 crowns
  // become 10, and 600 gems become 100. The gem pack costs 5 crowns and credits 40 gems, so 600
  // and 40 become 640 and 35. With 29 crowns or 499 gems nothing is taken.
  struct Case {
    const char* name;
    const char* id;
    const char* currency;
    bool slot;
    double gems, crowns;  // the slot's balance before
    bool ok;
    double gems_after, crowns_after;
    const char* error;  // the error logged, or ""
  } cases[] = {
      {"crowns", "hero_pirate", "crowns", true, 600, 40, true, 600, 10, ""},
      {"gems", "hero_pirate", "gems", true, 600, 40, true, 100, 40, ""},
      {"exactly enough", "hero_pirate", "crowns", true, 0, 30, true, 0, 0, ""},
      {"too few crowns", "hero_pirate", "crowns", true, 600, 29, false, 600, 29, ""},
      {"too few gems", "hero_pirate", "gems", true, 499, 40, false, 499, 40, ""},
      {"a gem product paid in crowns", "gem_pack", "crowns", true, 600, 40, true, 640, 35, ""},
      {"no price counts as free", "gem_pack", "gems", true, 0, 0, true, 40, 0, ""},
      {"another currency", "hero_pirate", "stars", true, 600, 40, false, 600, 40,
       "neither gems nor crowns"},
      {"no active slot", "hero_pirate", "crowns", false, 600, 40, false, 600, 40,
       "no active save slot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new start for every row, so that ownership cached from an earlier hero purchase does not
    // carry over.
    fa().reset();
    ASSERT_TRUE(fa().init("iap", Value()));
    storage.set_active_slot(1);
    // The purchase records are cleared together with the balance, since rows buy the same products
    // again.
    set_slot({{"gems", c.gems}, {"crowns", c.crowns}, {"purchases_fullads", Value()}});
    // Only the active index is dropped; slot 1 itself remains and is read by number below to show
    // that nothing was charged.
    if (!c.slot) storage.active_slot_idx.reset();
    sig.lines.clear();
    // The call succeeds even in the rows that fail later: it only queues the request. Too small a
    // balance, a wrong currency or a missing slot shows up in the finished signal after one frame.
    ASSERT_TRUE(fa().purchase_product(c.id, c.currency));
    // Optional, because the expectation covers only the frame that settles the purchase, and only
    // in rows that name an error. The reset ends it there, before the next row begins.
    std::optional<test_log::ExpectErrors> expected;
    if (*c.error) expected.emplace(std::vector<std::string>{c.error});
    run(0.25);
    expected.reset();
    const std::string want = std::string("finished ") + (c.ok ? "true" : "false") + " \"" +
                             c.id + "\" in " + c.currency;
    EXPECT_EQ(sig.lines, (std::vector<std::string>{want}));
    const Value s = slot();
    EXPECT_EQ(s["gems"].number_or(0), c.gems_after);
    EXPECT_EQ(s["crowns"].number_or(0), c.crowns_after);
    const Value rec = s["purchases_fullads"][c.id];
    // A purchase leaves a record in the slot only when it succeeded. Later ownership is rebuilt
    // from these records.
    EXPECT_EQ(rec.is_table(), c.ok);
    if (c.ok) {
      EXPECT_EQ(rec["currency"].string_or(""), c.currency);
      // The record keeps whole seconds, so the quarter second of the frame is cut off.
      EXPECT_EQ(rec["ts"].number_or(0), std::floor(now));
    }
    if (std::string(c.id) == "hero_pirate") {
      EXPECT_EQ(fa().get_product(c.id)["owned"].truthy(), c.ok);
    }
  }
  test_log::ExpectErrors expected({"could not initiate purchase of product nothing"});
  // An unknown product is refused by the call itself, with nothing queued.
  EXPECT_FALSE(fa().purchase_product("nothing", "gems"));
}

TEST_F(Fullads, ACrownsLeaseEndsAfterItsTimeAndGemsAreCreditedOnce) {
  ASSERT_TRUE(fa().purchase_product("hero_pirate", "crowns"));
  ASSERT_TRUE(fa().purchase_product("bundle", "gems"));
  run(0.25);
  // The hero was paid in crowns and leaves the gems alone; the bundle takes 10 and its gem pack
  // gives 40, which makes 630.
  EXPECT_EQ(slot()["gems"].number_or(0), 600 - 10 + 40);
  // Rounded down as the purchase record is, so that the steps below fall exactly on the lease's
  // limit.
  const double bought = std::floor(now);
  // A later process: the caches are empty, the records give ownership back.
  fa().reset();
  ASSERT_TRUE(fa().init("iap", Value()));
  struct Step {
    double at;  // seconds after the purchase
    // At exactly 100 s the hero is still owned; at 101 s it is not.
    bool owned;
  } steps[] = {{1, true}, {LEASE, true}, {LEASE + 1, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    // The clock is set without any frames. The sync needs none, as it works on the slot's records
    // within the call.
    now = bought + s.at;
    fa().sync_purchases();
    EXPECT_EQ(fa().owned("hero_pirate"), s.owned);
    // An expired lease is removed from the slot, not just hidden.
    EXPECT_EQ(slot()["purchases_fullads"]["hero_pirate"].is_table(), s.owned);
    // The bundle, paid in gems, stays; its gems were credited by the purchase alone.
    EXPECT_TRUE(fa().owned("bundle"));
    // Unchanged over three syncs: giving the bundle back must not credit its gems a second time.
    EXPECT_EQ(slot()["gems"].number_or(0), 630);
    EXPECT_EQ(fa().get_sync_status().purchases.time, std::floor(now));
  }
  // A restore is a sync, and says so at once.
  int restores = 0;
  signals::Handle h = signals::register_handler(
      SGN_PS_RESTORE_PURCHASES_FINISHED, [&](const std::string& kind, bool ok) {
        restores += kind == "iap" && ok;
      });
  // No frame runs after this, so the count shows that the signal is sent during the call.
  fa().restore_purchases();
  signals::remove(h);
  EXPECT_EQ(restores, 1);
}

TEST_F(Fullads, APurchaseSyncWithoutSlotOrRecordsChangesNothing) {
  fa().sync_purchases();  // the slot holds no purchases_fullads
  storage.active_slot_idx.reset();
  fa().sync_purchases();
  // Neither sync counts as done and the time stays 0, so a sync with nothing to read cannot be
  // taken for a completed one.
  EXPECT_FALSE(fa().get_sync_status().purchases.done());
  EXPECT_EQ(fa().get_sync_status().purchases.time, 0);
}

// ---- workflows

class FulladsWorkflows : public Fullads {
 protected:
  void SetUp() override {
    Fullads::SetUp();
    // Replaces the random draw by a fixed value and counts its use. The count tells whether a
    // chance check ran at all, which the result alone cannot show. The hook goes in after the base
    // set-up, because that resets the store.
    fa().draw = [this] {
      ++draws;
      return next_draw;
    };
  }
  bool eval(const Value& conditions, bool as_or = false) {
    return fa().eval_conditions("wf", conditions, as_or);
  }
  // Signals the end of a battle that has the fields set in the fixture. The Store lives only for
  // this call, so conditions evaluated afterwards rely on what the service noted from the signal.
  // A battle counts as restarted only when restart_count is above 0.
  void ended(bool victory) {
    Store s;
    s.gems_collected = gems_collected;
    s.defeat_count = defeat_count;
    s.restart_count = restart_count;
    s.restarted = restart_count > 0;
    s.wave_group_number = 3;
    signals::emit(victory ? SGN_GAME_VICTORY : SGN_GAME_DEFEAT, &s);
  }
  int draws = 0;
  double next_draw = 0.5;
  int gems_collected = 0, restart_count = 0;
  // Unset means that the battle carries no defeat count, which differs from a count of 0.
  std::optional<int> defeat_count;
};

// Unknown names are left out, so an AND of nothing passes and an OR of nothing fails. The draw is
// fixed at 0.5: a chance of 1 passes and 0.4 does not. The draw counts show which checks ran; with
// chance and disabled in one AND, the single draw means that the chance was checked before
// disabled failed the whole.
TEST_F(FulladsWorkflows, ConditionsCombineAsAndOrOr) {
  struct Case {
    const char* name;
    Value conditions;
    bool as_or;
    bool pass;
    int draws;  // chance checks run
  } cases[] = {
      {"unknown names: AND", Value::map({{"nope", 1}, {"nada", 2}}), false, true, 0},
      {"unknown names: OR", Value::map({{"nope", 1}}), true, false, 0},
      {"empty AND", Value::table(), false, true, 0},
      {"empty OR", Value::table(), true, false, 0},
      {"any in AND", Value::map({{"chance", "any"}}), false, true, 0},
      {"any in OR", Value::map({{"chance", "any"}}), true, true, 0},
      {"chance 1", Value::map({{"chance", 1}}), false, true, 1},
      {"chance below the draw", Value::map({{"chance", 0.4}}), false, false, 1},
      {"disabled true", Value::map({{"disabled", true}}), false, false, 0},
      {"disabled false", Value::map({{"disabled", false}}), false, true, 0},
      {"the failing entry decides, the next is not run",
       Value::map({{"chance", 1}, {"disabled", true}}), false, false, 1},
      {"nested OR", Value::map({{"OR", Value::map({{"disabled", true}, {"chance", 1}})}}), false,
       true, 1},
      {"nested AND", Value::map({{"AND", Value::map({{"disabled", true}})}}), true, false, 0},
      {"no battle: restart count -1", Value::map({{"game_was_restarted_eq_times", -1}}), false,
       true, 0},
      {"no battle: no wave", Value::map({{"game_in_wave", 0}}), false, false, 0},
      {"no battle: no gems", Value::map({{"gems_collected_in_game_gt", -1}}), false, false, 0},
      {"never shown", Value::map({{"seconds_passed_since_shown", 1e9}}), false, true, 0},
      {"no ads service", Value::map({{"rewarded_ads_available", false}}), false, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted per row, since the fixture's counter runs on through the test.
    draws = 0;
    EXPECT_EQ(eval(c.conditions, c.as_or), c.pass);
    EXPECT_EQ(draws, c.draws);
  }
  test_log::ExpectErrors expected({"Error evaluating AND condition for wf. Argument 3"});
  // An AND needs a table of conditions. Any other argument, such as 3, is logged and counts as
  // failed, not as unknown.
  EXPECT_FALSE(eval(Value::map({{"AND", 3}})));
}

TEST_F(FulladsWorkflows, SinceShownCountersStartWhenTheIconIsTouched) {
  const Value played = Value::map({{"player_played_levels_since_shown", 1}});
  const Value won = Value::map({{"player_victories_since_shown", 1}});
  // One play and one victory so far, but nothing to compare them with until the icon has been
  // touched.
  ended(true);
  EXPECT_FALSE(eval(played));  // no baseline yet
  signals::emit(SGN_FULLADS_WORKFLOW_ICON_TOUCHED, std::string("wf"));
  // The touch stored 1 play as the baseline, so 1 - 1 = 0 plays have followed it.
  EXPECT_FALSE(eval(played));
  ended(false);
  // 2 plays against the baseline of 1 make the one that is asked for. The victories still stand at
  // 1 - 1 = 0.
  EXPECT_TRUE(eval(played));
  EXPECT_FALSE(eval(won));  // a defeat is no victory
  ended(true);
  EXPECT_TRUE(eval(won));
  const Value counters = storage.load_global()["fullads"];
  EXPECT_EQ(counters["victories_count"].number_or(0), 2);
  EXPECT_EQ(counters["defeats_count"].number_or(0), 1);
  // The baseline is kept in the global record under the workflow's id and is not moved by later
  // battles.
  EXPECT_EQ(counters["plays_count_when_shown_for_wf"].number_or(-1), 1);
  // A pop-up in its phase "reward" starts the clock of seconds since shown.
  auto wf = std::make_shared<ps::FulladsWorkflow>();
  // The id must equal the name that eval() passes, because the time of showing is kept per
  // workflow.
  wf->data.set("id", "wf");
  signals::emit(SGN_FULLADS_REWARDS_SHOWN, wf, std::string("preview"));
  // Still counts as never shown: neither the touched icon nor the preview phase starts this clock.
  EXPECT_TRUE(eval(Value::map({{"seconds_passed_since_shown", 10}})));
  signals::emit(SGN_FULLADS_REWARDS_SHOWN, wf, std::string("reward"));
  EXPECT_FALSE(eval(Value::map({{"seconds_passed_since_shown", 10}})));
  // 11 s after the reward phase is more than the 10 asked for.
  now += 11;
  EXPECT_TRUE(eval(Value::map({{"seconds_passed_since_shown", 10}})));
}

TEST_F(FulladsWorkflows, BattleChecksReadTheLastBattle) {
  // Without a defeat count both defeat checks fail, even the one for equal to 0. A battle that was
  // never restarted reads as -1 restarts, so it matches -1 and not 0; with 2 restarts the check
  // for more than 1 passes.
  struct Case {
    std::optional<int> defeats;
    int restarts;
    const char* check;
    int arg;
    bool pass;
  } cases[] = {
      {std::nullopt, 0, "game_defeats_eq", 0, false}, {1, 0, "game_defeats_eq", 0, false},
      {std::nullopt, 0, "game_defeats_gt", 0, false}, {1, 0, "game_defeats_gt", 0, true},
      {2, 1, "game_defeats_gt", 0, true},             {1, 0, "game_was_restarted_eq_times", -1, true},
      {1, 0, "game_was_restarted_eq_times", 0, false}, {1, 2, "game_was_restarted_gt_times", 1, true},
      {1, 0, "game_in_wave", 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.check) + " " + std::to_string(c.arg));
    defeat_count = c.defeats;
    restart_count = c.restarts;
    ended(false);
    EXPECT_EQ(eval(Value::map({{c.check, c.arg}})), c.pass);
  }
}

TEST_F(FulladsWorkflows, OffersDrawTheirRewardWhenMade) {
  // The chances take consecutive parts of the range from 0 to 1: a draw below 0.2 picks the first
  // entry, from 0.2 up to 0.6 the second, and from 0.6 on no reward is drawn.
  const Value list = Value::list(
      {Value::map({{"chance", 0.2}, {"gems", 5}}),
       Value::map({{"chance", 0.4}, {"gems_multiplier", 2}})});
  rc.set(ps::Fullads::WORKFLOWS_KEY,
         Value::map({{"victory", Value::list({
                         Value::map({{"id", "bonus"}, {"rewards_list", list}}),
                         Value::map({{"id", "off"}, {"conditions", Value::map({{"disabled", true}})}}),
                         Value::map({{"id", "forced"}, {"debug_skip_conditions", true},
                                     {"conditions", Value::map({{"disabled", true}})}}),
                     })}}));
  // With 30 gems collected the multiplier 2 gives 60, and the total is 30 + 60 = 90. Fixed gems
  // carry no total. With nothing collected the multiplier still yields a reward table, of 0 gems,
  // which is not the same as no reward.
  struct Case {
    double draw;
    int collected;
    double gems;            // -1: no reward drawn
    double total_gems;      // -1: none
  } cases[] = {{0.1, 30, 5, -1}, {0.2, 30, 60, 90}, {0.59, 0, 0, 0}, {0.6, 30, -1, -1},
               {0.99, 30, -1, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.draw);
    // The draw and the collected gems are set before the workflows are asked for, because the
    // reward is settled while the offer is being made.
    next_draw = c.draw;
    gems_collected = c.collected;
    ended(true);
    const auto offers = fa().get_workflows("victory");
    ASSERT_TRUE(offers);
    // "off" is dropped by its condition. "forced" has the same condition but skips the check.
    ASSERT_EQ(offers->size(), 2u);
    EXPECT_EQ((*offers)[0]->id(), "bonus");
    EXPECT_EQ((*offers)[1]->id(), "forced");
    // The conditions of a forced offer are taken out of its data as well.
    EXPECT_TRUE((*offers)[1]->data["conditions"].is_nil());
    const Value r = (*offers)[0]->data["rewards"];
    EXPECT_EQ(r.is_table(), c.gems >= 0);
    if (c.gems >= 0) {
      EXPECT_EQ(r["gems"].number_or(-1), c.gems);
    }
    // A missing reward and a missing total both read as -1 here, so one comparison covers both.
    EXPECT_EQ(r["total_gems"].number_or(-1), c.total_gems);
    EXPECT_TRUE((*offers)[0]->data["rewards_list"].is_table());
  }
  // The full list applies no conditions, so the disabled workflow is in it.
  EXPECT_EQ(fa().get_all_workflows("victory")->size(), 3u);
  // A place that is not configured gives no list at all, so callers have to test the result first.
  EXPECT_FALSE(fa().get_workflows("nowhere"));
}

// A stand-in for a host's pop-up.
struct Popup : ps::FulladsPopup {
  // Only notes the call. It never runs the workflow's after, so any count of it comes from the
  // service itself.
  void show(const ps::WorkflowPtr& wf, const std::string& phase) override {
    shown.push_back(wf->id() + " " + phase);
  }
  std::vector<std::string> shown;
};

TEST_F(FulladsWorkflows, PhasesShowThePopUpOrSkipIt) {
  Popup popup;
  // The host knows a single view. The offers below name none, and they reach the pop-up through
  // this one.
  fa().find_popup = [&](const std::string& view) {
    return view == "fullads_rewards_view" ? &popup : nullptr;
  };
  std::vector<std::string> messages;
  signals::Handle h = signals::register_handler(
      SGN_SHOP_SHOW_MESSAGE, [&](const std::string& m) { messages.push_back(m); });
  int afters = 0;
  // Builds an offer with or without a reward and, if asked, with one skip flag set. Its after only
  // counts, which shows whether the workflow was carried through.
  auto offer = [&](bool rewards, const char* skip = nullptr) {
    auto wf = std::make_shared<ps::FulladsWorkflow>();
    wf->data.set("id", rewards ? "with" : "without");
    if (rewards) wf->data.set("rewards", Value::map({{"gems", 10}}));
    if (skip) wf->data.set(skip, true);
    wf->after = [&] { ++afters; };
    return wf;
  };
  // A reward shows the pop-up in both phases.
  fa().do_fullads_workflow(offer(true), "preview");
  fa().do_fullads_workflow(offer(true), "reward");
  EXPECT_EQ(popup.shown, (std::vector<std::string>{"with preview", "with reward"}));
  // No reward: the preview plays the advert (none here: the message), the reward runs `after`.
  fa().do_fullads_workflow(offer(false), "preview");
  EXPECT_EQ(messages, (std::vector<std::string>{"reward_error"}));
  // With no advert service in the registry the advert cannot play, so the message appears and
  // after is held back.
  EXPECT_EQ(afters, 0);
  fa().do_fullads_workflow(offer(false), "reward");
  fa().do_fullads_workflow(offer(true, "skip_rewards"), "reward");
  // Two runs of after: one for the offer without a reward, one for the offer whose reward phase is
  // skipped although it has a reward.
  EXPECT_EQ(afters, 2);
  fa().do_fullads_workflow(offer(true, "skip_preview"), "preview");
  // Skipping the preview goes straight to the advert, which is missing here too, so a second
  // message appears and the pop-up stays at its two earlier shows.
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(popup.shown.size(), 2u);
  // A view the host lacks shows nothing.
  auto wheel = offer(true);
  // An offer may name its own view. The host does not know this one, so the lookup returns null
  // and the service logs an error.
  wheel->data.set("view", "fullads_wheel_view");
  {
    test_log::ExpectErrors expected({"could not find view fullads_wheel_view"});
    fa().do_fullads_workflow(wheel, "preview");
  }
  signals::remove(h);
}

}  // namespace
