// The item shop and the gem store in the battle HUD, built from their templates, over the
// desktop's store and advert stand-ins on a fake clock: opening and selecting, buying with the
// slot's gems, the answers to too few gems, the help balloon, the signals; the gem store's
// product syncs, prices, badges, scroll, videos, consent and failed purchases; the backpack's
// "+" opening the shop and the bought item fired from the backpack.
#include "all/screens/shop_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all-phone/hud/game_gui_bag.h"
#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/commerce/platform_services_iap_premium.h"
#include "all/i18n.h"
#include "all/screens/gems_store_view.h"
#include "all/screens/iap_data.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_gump.h"
#include "all/services/platform_services_http.h"
#include "all/services/platform_services_utils.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/storage.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_store.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/registry_features.h"
#include "tests/support/desktop_services.h"
#include "tests/support/expected_errors.h"

namespace {

namespace pb = platform::phone_bridge;
namespace zui = zframe::zui;
using shop_views::GemsStoreItemView;
using shop_views::GemsStoreView;
using shop_views::ShopBagItemView;
using shop_views::ShopItemView;
using shop_views::ShopView;
using zcore::Value;

// The shop's and the gem store's signals, in the order they came.
class ShopSignals {
 public:
  // The handlers capture `this`, so the recorder has to stay at one address while they are
  // registered. As a member of the fixture it starts recording before SetUp runs, so `lines` may
  // already hold entries when a test body begins; the tests clear it just before the action they
  // check.
  ShopSignals() {
    h_.push_back(
        signals::register_handler(SGN_SHOP_GEMS_CHANGED, [this] { lines.push_back("gems"); }));
    h_.push_back(signals::register_handler(SGN_SHOP_SHOWN, [this] { lines.push_back("shown"); }));
    h_.push_back(signals::register_handler(SGN_SHOP_HIDDEN, [this] { lines.push_back("hidden"); }));
    h_.push_back(signals::register_handler(SGN_SHOW_GEMS_STORE, [this](bool no_title) {
      lines.push_back(no_title ? "gem-store no-title" : "gem-store");
    }));
    h_.push_back(signals::register_handler(SGN_SHOP_SHOW_IAP_PROGRESS,
                                           [this] { lines.push_back("progress"); }));
    // Only the message's kind is recorded and its second argument is dropped, so a check on
    // "message iap_error" says nothing about the text shown. Tests that care about the text read
    // the label of message_view.
    h_.push_back(signals::register_handler(
        SGN_SHOP_SHOW_MESSAGE,
        [this](const std::string& kind, const Value&) { lines.push_back("message " + kind); }));
    // The slot number and the sync flag both go into the line: slot 1 saved with sync gives "saved
    // 1 sync", without it "saved 1".
    h_.push_back(signals::register_handler(SGN_SLOT_SAVED, [this](int idx, bool sync) {
      lines.push_back("saved " + std::to_string(idx) + (sync ? " sync" : ""));
    }));
  }
  // A handler left registered would write into a destroyed recorder at the next signal, so each
  // handle is removed here.
  ~ShopSignals() {
    for (auto h : h_) signals::remove(h);
  }
  // Compares whole lines, so count("saved 1") does not count "saved 1 sync".
  int count(const std::string& line) const {
    return int(std::count(lines.begin(), lines.end(), line));
  }
  std::vector<std::string> lines;

 private:
  std::vector<signals::Handle> h_;
};

// Fixture for a battle HUD whose services run on a fake clock. `run` moves the clock, the service
// registry and the HUD together; `frames` alone moves the HUD and leaves `now` as it is, which is
// enough for fades and slides but brings no store answer nearer.
class Shop : public hud_fixture::HudBattle {
 protected:
  void SetUp() override {
    HudBattle::SetUp();
    // A fatal failure or a skip in the base SetUp returns only from that function, so it is
    // checked here before `hud` is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The helpers load and save the slot without naming an index, so they need an active one.
    ASSERT_TRUE(storage.active_slot_idx);
    // Built from their templates with their own classes (no plain stand-in registered first).
    ASSERT_TRUE(hud->view_as<ShopView>("shop_view"));
    ASSERT_TRUE(hud->view_as<GemsStoreView>("gems_store_view"));
    // The flag is a global that one test turns on. It is reset here and in TearDown so that its
    // value does not leak from test to test.
    shop_views::DBG_SHOW_BALLOONS = false;
    // The clock callback reads `now` through `this`, so TearDown has to switch the desktop
    // services off before the fixture is gone.
    desktop_services::on([this] { return now; }, false);
    platform_services::ads().reset();
  }
  void TearDown() override {
    if (started_) platform_services::registry().shutdown();
    platform_services::ads().reset();
    desktop_services::off();
    shop_views::DBG_SHOW_BALLOONS = false;
    HudBattle::TearDown();
  }

  // The store online with every pack but `unpriced` in its catalogue, and the services started
  // as the game starts them.
  void start_store(const std::string& unpriced = "") {
    pb::Service* s = pb::desktop().service(pb::StoreStandIn::SRVID);
    s->status = 1;
    // The product list is a script-style table indexed from 1 to its length. If the key is not a
    // table the loop does not run and the catalogue gets no packs.
    const Value ids = rc.v("products_gpiab");
    for (int i = 1; ids.is_table() && i <= ids.length(); ++i) {
      const std::string id = ids[i].as_string();
      // A product without a sku for this store is not sold, so it never enters the catalogue; the
      // video pack gem_pack_handful is such a one. The `unpriced` product is left out as well,
      // which leaves its button at "?". The price is given twice, as text and in millionths: $1.99
      // is 1990000.
      const Value sku = rc.v("product_" + id)["skus"]["gpiab"];
      if (sku.is_string() && id != unpriced)
        pb::desktop().store().add_item({sku.as_string(), id, id, "$1.99", 1990000, "USD"});
    }
    // Answers take half a second of fake time, so a request stays pending until `run` is called.
    // Tests use this to look at the state before the answer, such as a queued sync or a "?" price.
    pb::desktop().store().set_request_time(0.5);
    platform_services::registry().init(true);
    platform_services::registry().init(false);
    // Set before the assertion below, so TearDown still shuts the registry down if no store turns
    // out to be running.
    started_ = true;
    ASSERT_TRUE(platform_services::running_iap());
  }
  // The store's purchases and products synced, as the console's "iap sync" does.
  void sync() {
    platform_services::IapStore* iap = platform_services::running_iap();
    // A failed ASSERT in a helper leaves the helper, not the test that called it; here it keeps
    // the calls below from using a null store.
    ASSERT_TRUE(iap);
    iap->sync_purchases(false);
    iap->sync_products();
    run(2);
  }
  // Frames of the HUD with the registry polled as the director does, on the fake clock.
  void run(double seconds, double dt = 0.1) {
    // The small tolerance absorbs rounding in the summed steps. With 0.1 added ten times `t` is
    // 0.9999999999999999, so a plain `t < 1` would run an eleventh frame; with the tolerance
    // run(1) makes exactly ten.
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      // The clock moves first, then the services are polled, then the HUD. An answer that falls
      // due at the new time is thus delivered before the HUD's frame of the same step.
      now += dt;
      platform_services::registry().update(dt);
      frames(dt, dt);
    }
  }
  void set_slot(int gems, Value bag = Value::table()) {
    // The stored slot is loaded and changed, so its other keys, such as the seen hints, survive.
    // The bag is replaced as a whole: leaving the argument out empties it.
    Value slot = storage.load_slot();
    slot.set("gems", Value(gems));
    slot.set("bag", bag);
    storage.save_slot(slot);
  }
  // A slot without a gem count gives -1, so it cannot pass for a balance of 0. A missing bag item,
  // in contrast, reads as 0 because it means none owned.
  int gems() { return int(storage.load_slot()["gems"].number_or(-1)); }
  int bag(const std::string& item) {
    return int(storage.load_slot()["bag"][item.c_str()].number_or(0));
  }
  // The store's product syncs waiting for their answer.
  int queued_syncs() {
    // Reads the queue of the gpiab store and counts just the product syncs, so purchases or other
    // requests waiting there do not disturb the number. No queue counts as 0.
    platform_services::PendingRequests* q = platform_services::gpiab().get_pending_requests();
    int n = 0;
    if (q)
      for (const auto& [id, item] : *q) n += item->kind == "sync_products";
    return n;
  }
  // Counts by method name over the requests the desktop bridge holds. Take the number before the
  // action and compare the difference, as the consent test does.
  int requests(const std::string& method) {
    int n = 0;
    for (const auto& [id, r] : pb::desktop().requests()) n += r.method == method;
    return n;
  }

  ShopView* shop() { return hud->view_as<ShopView>("shop_view"); }
  GemsStoreView* gem_store() { return hud->view_as<GemsStoreView>("gems_store_view"); }
  GemsStoreItemView* pack(const std::string& id) { return hud->view_as<GemsStoreItemView>(id); }
  // The selection is read from what the player sees: the first item whose glow is visible, or null
  // if none glows. It would not notice a second glowing item, so the opening test counts the glows
  // separately.
  ShopItemView* selected() {
    for (zui::ZView* c : v("shop_items")->child_views())
      if (auto* item = dynamic_cast<ShopItemView*>(c); item && item->glow && !item->glow->hidden)
        return item;
    return nullptr;
  }
  // Calls the view's handler directly, without going through the HUD's input. A hidden or covered
  // view therefore still reacts unless its handler refuses, which the test under the open gem
  // store relies on. Use `tap_view` where the path of a real touch matters.
  void click(zui::ZView* view) {
    ASSERT_TRUE(view && view->on_click);
    view->on_click(1, 0, 0, true, false);
  }
  void click(const std::string& id) { click(v(id)); }
  bool shown_progress() { return shown("iap_progress_view"); }
  // Hides the overlay by hand, without waiting for the video or purchase behind it to finish.
  void show_progress_off() { v("iap_progress_view")->hidden = true; }
  ShopBagItemView* bag_icon(const std::string& item) {
    return hud->view_as<ShopBagItemView>("shop_bag_" + item);
  }

  double now = 1700000000;
  bool started_ = false;
  ShopSignals sig;
};

// ---------------------------------------------------------------------------------------------
// The item shop

TEST_F(Shop, TheHudHoldsTheTemplatedShopAndGemStore) {
  ASSERT_TRUE(shop());
  EXPECT_TRUE(shop()->hidden);
  std::vector<std::string> items, prices;
  // The container may hold decoration beside the items, so children of another type are skipped.
  // The names are collected in child order, and the lists below fix that order too: the shop board
  // and the backpack order the same six items differently.
  for (zui::ZView* c : v("shop_items")->child_views())
    if (auto* item = dynamic_cast<ShopItemView*>(c)) {
      items.push_back(item->item_name);
      EXPECT_EQ(item->price, iap_data::find(item->item_name)->price);
      EXPECT_TRUE(item->glow && item->glow->hidden);
    }
  EXPECT_EQ(items, (std::vector<std::string>{"atomic_freeze", "atomic_bomb", "freeze", "hearts",
                                             "coins", "dynamite"}));
  std::vector<std::string> bags;
  for (zui::ZView* c : v("shop_bag_items")->child_views())
    if (auto* b = dynamic_cast<ShopBagItemView*>(c)) {
      bags.push_back(b->item_name);
      EXPECT_TRUE(b->get_child_by_id("bag_item_qty")) << b->item_name;
    }
  EXPECT_EQ(bags, (std::vector<std::string>{"atomic_bomb", "atomic_freeze", "dynamite", "freeze",
                                            "hearts", "coins"}));
  ASSERT_TRUE(v("shop_more_gems_button")) << "no advert-funded store in this build";
  ASSERT_TRUE(gem_store());
  EXPECT_TRUE(gem_store()->hidden);
  std::vector<std::string> packs;
  for (zui::ZView* c : v("gems_store_items_slider")->child_views())
    if (auto* p = dynamic_cast<GemsStoreItemView*>(c)) packs.push_back(p->item_name);
  EXPECT_EQ(packs,
            (std::vector<std::string>{"gem_pack_handful", "gem_pack_bag", "gem_pack_barrel",
                                      "gem_pack_chest", "gem_pack_wagon", "gem_pack_vault"}));
  // Every text key and picture the two name resolves (no "<missing>" texts).
  EXPECT_EQ(text(pack("gem_pack_chest"), "title"), "Chest of gems");
}

TEST_F(Shop, OpeningSelectsTheAskedItemOrDynamite) {
  struct Case {
    std::optional<std::string> asked;
    std::string selected;
    int idx, price;
  } cases[] = {
      {std::nullopt, "dynamite", 3, 50},
      {"hearts", "hearts", 5, 350},
      {"no_such_item", "dynamite", 3, 50},
      {"atomic_bomb", "atomic_bomb", 1, 999},
  };
  // The same shop is reopened for each case, so a glow left over from the case before would make
  // the count 2. No item and an unknown name both fall back to dynamite; index 5 for hearts leads
  // to the text key INAPP_NAME_0005.
  for (const Case& c : cases) {
    shop()->show(c.asked);
    ASSERT_TRUE(selected()) << c.selected;
    EXPECT_EQ(selected()->item_name, c.selected);
    int glows = 0;
    for (zui::ZView* ch : v("shop_items")->child_views())
      glows += !dynamic_cast<ShopItemView*>(ch)->glow->hidden;
    EXPECT_EQ(glows, 1);
    EXPECT_EQ(text(shop(), "shop_board_title"), i18n::_(iap_data::indexed("INAPP_NAME_", c.idx)));
    EXPECT_EQ(text(shop(), "shop_board_desc"),
              i18n::_(iap_data::indexed("INAPP_DESCRIPTION_", c.idx)));
    EXPECT_EQ(text(shop(), "shop_board_price"), std::to_string(c.price));
    shop()->hide();
  }
  // The loop compares two lookups of the same key, which would also agree if the key did not
  // resolve. This pins one of them to its real text.
  EXPECT_EQ(i18n::_("INAPP_NAME_0005"), "Hearts");
}

TEST_F(Shop, EachOpeningAndClosingSignalsInOrderAndPausesTheBattle) {
  set_slot(120);
  sig.lines.clear();
  shop()->show();
  // The order is part of the check: opening announces the gems before the shop is shown, while
  // closing announces that it is hidden before the gems.
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"gems", "shown"}));
  EXPECT_FALSE(shop()->hidden);
  EXPECT_TRUE(store().paused);
  EXPECT_EQ(text(shop(), "shop_gems"), "120");
  sig.lines.clear();
  // Emptied after the opening, so the count below covers the sounds of the click alone.
  sound_db.request_queue.clear();
  click("shop_done_button");
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"hidden", "gems"}));
  EXPECT_TRUE(shop()->hidden);
  EXPECT_FALSE(store().paused);
  EXPECT_EQ(sounds("GUIButtonCommon"), 1);
}

TEST_F(Shop, FiftyGemsBuyDynamiteAndTheSuccessBalloonFades) {
  set_slot(50);
  sig.lines.clear();
  shop()->show();
  ASSERT_EQ(selected()->item_name, "dynamite");
  EXPECT_TRUE(bag_icon("dynamite")->hidden) << "none owned yet";
  sig.lines.clear();
  sound_db.request_queue.clear();
  click("shop_buy_button");
  EXPECT_EQ(gems(), 0);
  EXPECT_EQ(bag("dynamite"), 1);
  // The slot is saved before the gems are announced, so a listener that reads the slot on that
  // signal finds the new balance. One save carries both the paid gems and the added item.
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"saved 1 sync", "gems"}));
  EXPECT_EQ(sounds("InAppBuyGems"), 1);
  EXPECT_FALSE(bag_icon("dynamite")->hidden);
  EXPECT_EQ(text(bag_icon("dynamite"), "bag_item_qty"), "1");
  EXPECT_EQ(text(shop(), "shop_gems"), "0");
  // The sparkles stand beside the icon.
  EXPECT_EQ(v("shop_bag_items")->child_views().size(), 7u);
  zui::ZView* balloon = v("shop_success_balloon");
  EXPECT_FALSE(balloon->hidden);
  EXPECT_DOUBLE_EQ(balloon->alpha, 1);
  // The balloon is still partly visible 1 s after the purchase and gone at 1.6 s; the two checks
  // bracket the end of the fade.
  frames(1.0);
  EXPECT_FALSE(balloon->hidden);
  EXPECT_LT(balloon->alpha, 1);
  frames(0.6);
  EXPECT_TRUE(balloon->hidden);
  // The bag of the HUD shows it too.
  EXPECT_EQ(game_gui::bag_slot_count("dynamite"), 1);

  // Nothing left: a second tap changes nothing and saves nothing.
  sig.lines.clear();
  click("shop_buy_button");
  EXPECT_EQ(bag("dynamite"), 1);
  EXPECT_EQ(sig.count("saved 1 sync"), 0);
}

TEST_F(Shop, BagCountsShowOrHideTheBackpackIcons) {
  // An item stored with a count of 0 (coins) has to look the same as one missing from the bag
  // (freeze).
  set_slot(0, Value::map({{"hearts", Value(3)}, {"coins", Value(0)}}));
  shop()->show();
  EXPECT_FALSE(bag_icon("hearts")->hidden);
  EXPECT_EQ(text(bag_icon("hearts"), "bag_item_qty"), "3");
  for (const char* item : {"coins", "freeze", "atomic_bomb"})
    EXPECT_TRUE(bag_icon(item)->hidden) << item;
}

TEST_F(Shop, TooFewGemsWithoutAStoreShowTheBalloonThatFades) {
  // Dynamite, the default selection, costs 50, so 40 gems fall short. No store was started, which
  // is why the refusal ends in the balloon and not in the gem store.
  set_slot(40);
  shop()->show();
  EXPECT_TRUE(v("shop_more_gems_button")->hidden) << "no store service";
  sig.lines.clear();
  sound_db.request_queue.clear();
  click("shop_buy_button");
  EXPECT_EQ(gems(), 40);
  EXPECT_TRUE(sig.lines.empty());
  EXPECT_EQ(sounds("InAppBuyGems"), 0);
  for (const char* id : {"shop_failure_arm", "shop_failure_balloon"}) {
    EXPECT_FALSE(v(id)->hidden) << id;
    EXPECT_DOUBLE_EQ(v(id)->alpha, 1) << id;
  }
  frames(1.0);
  // A second refusal restarts the fade.
  click("shop_buy_button");
  // This is 2 s after the first refusal, when a fade that had not restarted would be over at 1.6
  // s. Counted from the second refusal it is only 1 s, so the balloon must still show; the next
  // 0.6 s bring it to its end.
  frames(1.0);
  EXPECT_FALSE(v("shop_failure_balloon")->hidden);
  frames(0.6);
  for (const char* id : {"shop_failure_arm", "shop_failure_balloon"})
    EXPECT_TRUE(v(id)->hidden) << id;
}

TEST_F(Shop, TooFewGemsAskForTheGemStoreWhileThePremiumStateIsKnownAndNoPass) {
  start_store();
  // Without a finished purchase sync the premium state is not known, and the gem store is offered
  // on the condition that it is known and shows no pass.
  sync();
  platform_services::IapStore* iap = platform_services::running_iap();
  ASSERT_TRUE(iap->is_premium_valid());
  ASSERT_FALSE(iap->is_premium());
  set_slot(40);
  shop()->show();
  EXPECT_FALSE(v("shop_more_gems_button")->hidden);
  sig.lines.clear();
  sound_db.request_queue.clear();
  click("shop_buy_button");
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"gem-store"}));
  EXPECT_EQ(sounds("InAppBuyGems"), 0);
  EXPECT_TRUE(v("shop_failure_balloon")->hidden);
  EXPECT_FALSE(gem_store()->hidden) << "the HUD opens its gem store";

  // With the pass the premium player gets the balloon, and no button to the gem store.
  const std::string pass = rc.v("product_premium_unlock")["skus"]["gpiab"].string_or("");
  // `start_store` has already added the listed products that have a sku, perhaps this pass too, so
  // it is added only if absent to avoid a duplicate.
  if (!std::any_of(pb::desktop().store().catalogue().begin(),
                   pb::desktop().store().catalogue().end(),
                   [&](const auto& item) { return item.sku == pass; }))
    pb::desktop().store().add_item({pass, "premium", "premium", "$9.99", 9990000, "USD"});
  // The purchase happens in the store and not through the game, so the game learns of the pass
  // only from the purchase sync that follows.
  pb::desktop().store().buy_outside(pass);
  iap->sync_purchases();
  run(2);
  ASSERT_TRUE(iap->is_premium());
  // The shop ignores its buttons while the gem store lies over it, so the gem store has to be
  // closed and its slide finished before the next click on "buy". The shop is then reopened to
  // bring its button up to date.
  gem_store()->hide();
  run(0.5);
  shop()->hide();
  shop()->show();
  EXPECT_TRUE(v("shop_more_gems_button")->hidden);
  sig.lines.clear();
  click("shop_buy_button");
  EXPECT_TRUE(sig.lines.empty());
  EXPECT_FALSE(v("shop_failure_balloon")->hidden);
  EXPECT_FALSE(v("shop_failure_arm")->hidden);
}

// The premium edition's store sells nothing: short of gems the balloon shows, never the gem
// store, and there is no button to it.
TEST_F(Shop, ThePremiumStoreShortOfGemsShowsTheBalloonNeverTheGemStore) {
  // The changed registry entry has to be in place before the registry is initialised, since the
  // running store is chosen from it.
  test_services::RegistryFeatures premium(
      Value::map({{"iap", test_services::registry_entry("platform_services_iap_premium")}}));
  platform_services::iap_premium().reset();
  platform_services::registry().init(true);
  platform_services::registry().init(false);
  started_ = true;
  ASSERT_EQ(platform_services::running_iap(),
            static_cast<platform_services::IapStore*>(&platform_services::iap_premium()));
  set_slot(40);
  shop()->show();
  EXPECT_TRUE(v("shop_more_gems_button")->hidden);
  sig.lines.clear();
  click("shop_buy_button");
  EXPECT_TRUE(sig.lines.empty());
  EXPECT_FALSE(v("shop_failure_balloon")->hidden);
  EXPECT_TRUE(gem_store()->hidden);
  EXPECT_EQ(gems(), 40);
  // `premium` ends with the test body, before TearDown, so the registry is shut down here while
  // the premium entry still stands. Clearing `started_` then keeps TearDown from shutting it down
  // a second time.
  platform_services::registry().shutdown();
  started_ = false;
  platform_services::iap_premium().reset();
}

TEST_F(Shop, TheMoreGemsButtonOpensTheGemStoreWithoutTitle) {
  start_store();
  shop()->show();
  sig.lines.clear();
  click("shop_more_gems_button");
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"gem-store no-title"}));
  EXPECT_FALSE(gem_store()->hidden);
}

// The HUD's veil lies under the shop: while the gem store is open over it, the shop's buttons
// do nothing (closing the shop would resume the battle beneath the open gem store).
TEST_F(Shop, TheShopDoesNotReactUnderTheOpenGemStore) {
  // 50 gems would pay for dynamite, so an unchanged balance below shows that the click was refused
  // and not that the gems were short.
  set_slot(50);
  shop()->show();
  click("shop_help_view");
  gem_store()->show();
  sig.lines.clear();
  // `click` skips the HUD's input, so the veil cannot stop these calls; the shop's own handlers
  // have to refuse. The done button is clicked again after the gem store has closed, to show that
  // the refusal ends with it.
  for (const char* id : {"shop_done_button", "shop_buy_button", "shop_item_hearts"}) click(id);
  EXPECT_TRUE(sig.lines.empty());
  EXPECT_FALSE(shop()->hidden);
  EXPECT_TRUE(store().paused);
  EXPECT_EQ(gems(), 50);
  EXPECT_EQ(selected()->item_name, "dynamite");
  gem_store()->hide();
  frames(0.5);
  click("shop_done_button");
  EXPECT_TRUE(shop()->hidden);
  EXPECT_FALSE(store().paused);
}

TEST_F(Shop, TheHelpBalloonShowsUntilTappedOncePerSlot) {
  shop()->show();
  ASSERT_FALSE(v("shop_help_view")->hidden);
  sig.lines.clear();
  click("shop_help_view");
  EXPECT_TRUE(v("shop_help_view")->hidden);
  // Dismissing the balloon saves the slot without the sync flag, unlike a purchase. The seen mark
  // in the slot keeps the balloon away at the next opening, and the debug flag further down
  // overrides that mark.
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"saved 1"}));
  EXPECT_TRUE(storage.load_slot()["seen"]["shop_help"].truthy());
  shop()->hide();
  shop()->show();
  EXPECT_TRUE(v("shop_help_view")->hidden);
  shop()->hide();
  shop_views::DBG_SHOW_BALLOONS = true;
  shop()->show();
  EXPECT_FALSE(v("shop_help_view")->hidden);
}

// The backpack's "+" opens the shop on its item; the bought item fires from the backpack.
TEST_F(Shop, ThePlusOfAnEmptyItemOpensTheShopAndTheBoughtItemFires) {
  struct ShopInBattle : services::RemoteConfig {
    zcore::Value v(const std::string& key) const override {
      return key == "ingame_shop" ? zcore::Value(true) : zcore::Value();
    }
  } shop_on;
  // Declared after `shop_on`, so it is destroyed first and the configuration is taken out before
  // the object it refers to disappears. While it is installed, keys other than "ingame_shop" read
  // as empty.
  services::Scoped<services::RemoteConfig> installed(shop_on);
  set_slot(100);
  hud->refresh_bag_items();
  hud->unlock_bag();
  frames(1);
  auto* item = dynamic_cast<game_gui::BagItemButton*>(
      v("bag_contents_view")->get_child_by_id("bag_item_freeze"));
  // If the lookup by id finds no bag button, the children are searched by item name.
  if (!item) {
    for (zui::ZView* c : v("bag_contents_view")->child_views())
      if (auto* b = dynamic_cast<game_gui::BagItemButton*>(c); b && b->item == "freeze") item = b;
  }
  ASSERT_TRUE(item);
  ASSERT_TRUE(item->plus && !item->plus->hidden);
  // Taps of a finger on the HUD: the bar opened, the "+".
  tap_view("bag_button");
  frames(0.5);
  tap_view(*item->plus);
  EXPECT_FALSE(shop()->hidden);
  EXPECT_EQ(selected()->item_name, "freeze");
  EXPECT_TRUE(store().paused);
  tap_view("shop_help_view");
  EXPECT_TRUE(v("shop_help_view")->hidden);
  tap_view("shop_buy_button");
  EXPECT_EQ(bag("freeze"), 1);
  tap_view("shop_done_button");
  EXPECT_FALSE(store().paused);
  // Checked on the same button object found before the purchase: it has to pick up the new count
  // and drop its "+" without the bag being rebuilt by the test.
  EXPECT_EQ(item->count, 1);
  EXPECT_TRUE(item->plus->hidden);
}

// ---------------------------------------------------------------------------------------------
// The gem store

TEST_F(Shop, OpeningSyncsProductsOnlyWhileNoSyncSucceeded) {
  start_store();
  platform_services::IapStore* iap = platform_services::running_iap();
  // Before any sync: exactly one an opening.
  ASSERT_EQ(iap->get_sync_status().products.state, platform_services::SyncStamp::State::never);
  ASSERT_EQ(queued_syncs(), 0);
  gem_store()->show();
  EXPECT_EQ(queued_syncs(), 1);
  run(2);
  ASSERT_TRUE(iap->get_sync_status().products.done());
  gem_store()->hide();
  // Reopened without running any time, so a sync queued by this opening would still be waiting and
  // be counted.
  gem_store()->show();
  EXPECT_EQ(queued_syncs(), 0) << "after a successful sync none";
  gem_store()->hide();

  // A failed sync: the next opening tries once more.
  pb::desktop().service(pb::StoreStandIn::SRVID)->outcomes["createRequestSyncProducts"].status = 3;
  // The outcome set above makes this sync fail. A failed sync counts as none at all, although an
  // earlier one succeeded, so the next opening queues one again.
  iap->sync_products();
  run(2);
  ASSERT_EQ(iap->get_sync_status().products.state, platform_services::SyncStamp::State::failed);
  ASSERT_EQ(queued_syncs(), 0);
  gem_store()->show();
  EXPECT_EQ(queued_syncs(), 1);
}

TEST_F(Shop, PacksShowPricesOrAQuestionMarkBadgesAndRewards) {
  start_store("gem_pack_wagon");
  gem_store()->show();
  EXPECT_EQ(text(pack("gem_pack_bag"), "buy_button"), "?") << "before the sync ends";
  run(2);
  // The prices are checked on a fresh opening after the sync, with half a second for the slide out
  // to finish.
  gem_store()->hide();
  run(0.5);
  gem_store()->show();
  struct Case {
    const char* id;
    const char* price;  // nullptr: the video button
    bool popular, best;
  } cases[] = {
      {"gem_pack_handful", nullptr, false, false}, {"gem_pack_bag", "$1.99", false, false},
      {"gem_pack_barrel", "$1.99", false, false},  {"gem_pack_chest", "$1.99", true, false},
      {"gem_pack_wagon", "?", false, false},       {"gem_pack_vault", "$1.99", false, true},
  };
  // A null price marks the pack that is paid for by a video: its play button shows in place of the
  // buy button, and no price is compared. The wagon, left out of the catalogue, keeps its buy
  // button with "?" even after the sync.
  for (const Case& c : cases) {
    GemsStoreItemView* p = pack(c.id);
    ASSERT_TRUE(p) << c.id;
    EXPECT_EQ(p->get_child_by_id("most_popular")->hidden, !c.popular) << c.id;
    EXPECT_EQ(p->get_child_by_id("best_value")->hidden, !c.best) << c.id;
    EXPECT_EQ(p->get_child_by_id("play_button")->hidden, c.price != nullptr) << c.id;
    EXPECT_EQ(p->get_child_by_id("buy_button")->hidden, c.price == nullptr) << c.id;
    if (c.price) {
      EXPECT_EQ(text(p, "buy_button"), c.price) << c.id;
    }
    const Value reward = rc.v(std::string("product_") + c.id)["reward"];
    EXPECT_EQ(text(p, "reward"), std::to_string(int(reward.number_or(0)))) << c.id;
  }
}

TEST_F(Shop, WithoutAStoreEveryPackAsksAQuestionMarkAndBuyingReportsIapError) {
  LogCapture logs(shop_views::logger(), zcore::log::ERROR_LEVEL);
  gem_store()->show();
  // Without a store the video pack also shows the buy button with "?", and the reward stays empty,
  // unlike in the test above.
  for (const auto& p : shop_views::GEM_PACKS) {
    EXPECT_FALSE(pack(p.id)->get_child_by_id("buy_button")->hidden) << p.id;
    EXPECT_EQ(text(pack(p.id), "buy_button"), "?") << p.id;
    EXPECT_EQ(text(pack(p.id), "reward"), "") << p.id;
  }
  sig.lines.clear();
  click(pack("gem_pack_bag")->get_child_by_id("buy_button"));
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"message iap_error"}));
  EXPECT_TRUE(logs.has("Error trying to purchase product gem_pack_bag", "ERROR"));
  EXPECT_FALSE(hud->view("message_view")->hidden);
  EXPECT_NE(text(hud->view("message_view"), "message_view_label").find("Store"), std::string::npos);
}

TEST_F(Shop, EveryOpeningScrollsBackAndDropsIn) {
  start_store();
  gem_store()->show();
  zui::ZView* slider = v("gems_store_items_slider");
  EXPECT_DOUBLE_EQ(slider->pos.x, 20);
  EXPECT_DOUBLE_EQ(gem_store()->pos.y, -gem_store()->size.y);
  EXPECT_FALSE(v("modal_bg_transparent_view")->hidden);
  frames(0.5);
  EXPECT_NEAR(gem_store()->pos.y, 0, 1e-6);
  slider->pos.x = -200;
  // A hide during the drop-in takes over from where the store is.
  gem_store()->hide();
  // The veil goes at once, while the store itself is still sliding out.
  EXPECT_TRUE(v("modal_bg_transparent_view")->hidden);
  frames(0.1);
  // Reopened 0.1 s into the slide out. The store must still be visible half a second later, so the
  // end of the interrupted hide may not act on the new opening; the hide left undisturbed below is
  // over within 0.4 s.
  gem_store()->show();
  EXPECT_DOUBLE_EQ(slider->pos.x, 20);
  frames(0.5);
  EXPECT_FALSE(gem_store()->hidden);
  gem_store()->hide();
  frames(0.4);
  EXPECT_TRUE(gem_store()->hidden);
}

TEST_F(Shop, AVideoPackPlaysAReadyVideoOrReportsRewardError) {
  start_store();
  run(2);
  // An adult's consent comes first, since an underage player or a consent still required would
  // take the click down another path.
  privacy_policy_consent.give_consent_with_age(1, 1980);
  ASSERT_FALSE(privacy_policy_consent.is_underage());
  gem_store()->show();
  zui::ZView* play = pack("gem_pack_handful")->get_child_by_id("play_button");
  ASSERT_FALSE(play->hidden);

  // No video ready: "reward_error", and a video is fetched for the next tap.
  LogCapture logs(shop_views::logger(), zcore::log::ERROR_LEVEL);
  sig.lines.clear();
  click(play);
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"message reward_error"}));
  EXPECT_TRUE(logs.has("Error tying to play video ad for product gem_pack_handful", "ERROR"));
  hud->view_as<shop_views::MessageView>("message_view")->hide();
  run(3);
  ASSERT_TRUE(platform_services::running_ads()->get_provider_with_video_ad()) << "preloaded";

  // A ready video: one progress signal, the pack's reward as the show's gems.
  std::vector<Value> shown;
  // The handler writes to a local vector, so it has to be removed before the test returns. That
  // vector hides the fixture's `shown` helper within this body, while `shown_progress` still uses
  // the helper.
  auto h = signals::register_handler(
      SGN_PS_AD_SHOW_VIDEO_FINISHED,
      [&](const std::string&, bool, const Value& data, int) { shown.push_back(data); });
  sig.lines.clear();
  click(play);
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"progress"}));
  EXPECT_TRUE(shown_progress());
  run(6);
  signals::remove(h);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]["rewards"]["gems"], rc.v("product_gem_pack_handful")["reward"]);
  EXPECT_FALSE(shown_progress()) << "the HUD hid the overlay at the end";
}

TEST_F(Shop, ConsentStillRequiredOpensTheFormForAnAdultOnly) {
  test_log::FixtureGap gap({"shop_views.ERROR"});
  start_store();
  pb::Service* cmp = pb::desktop().service(platform_services::Gump::ID);
  cmp->values["consent_status"] = "2";
  run(2);
  ASSERT_TRUE(platform_services::running_cmp());
  // The adult gives consent and an age; without them, after the reset, the player counts as
  // underage. The adult's tap sends one request for the form and no signal. The underage tap sends
  // no request but some signal, and the test leaves open which one.
  for (bool adult : {true, false}) {
    privacy_policy_consent.reset();
    if (adult) privacy_policy_consent.give_consent_with_age(1, 1980);
    ASSERT_EQ(privacy_policy_consent.is_underage(), !adult);
    gem_store()->show();
    const int forms = requests("createRequestShowConsentForm");
    sig.lines.clear();
    click(pack("gem_pack_handful")->get_child_by_id("play_button"));
    EXPECT_EQ(requests("createRequestShowConsentForm"), forms + (adult ? 1 : 0)) << adult;
    if (adult) {
      EXPECT_TRUE(sig.lines.empty());
    } else {
      EXPECT_FALSE(sig.lines.empty()) << "an underage player's video is tried";
    }
    // Both overlays are cleared by hand so that the second pass starts without what the first one
    // left on screen.
    hud->view_as<shop_views::MessageView>("message_view")->hide();
    show_progress_off();
  }
}

TEST_F(Shop, APurchaseStartsTheProgressAndTheFinishedPurchaseHidesIt) {
  start_store();
  run(2);
  // Starting from 0 makes the final balance equal to the pack's reward.
  set_slot(0);
  gem_store()->show();
  sig.lines.clear();
  click(pack("gem_pack_bag")->get_child_by_id("buy_button"));
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"progress"}));
  EXPECT_TRUE(shown_progress());
  run(3);
  EXPECT_FALSE(shown_progress());
  EXPECT_EQ(gems(), int(rc.v("product_gem_pack_bag")["reward"].number_or(0)));
  EXPECT_FALSE(gem_store()->hidden) << "the store stays open beneath";
}

// A purchase the store never answers ends, after the requests' time-out, as a failed one: the
// overlay does not stay up for good, and nothing is credited.
TEST_F(Shop, APurchaseTheStoreNeverAnswersEndsFailedAndHidesTheOverlay) {
  start_store();
  // The purchase's drop is one of its outcomes: its time-out is a warning.
  LogCapture logs(platform_services::logger(), zcore::log::WARNING_LEVEL);
  run(2);
  set_slot(0);
  // The store falls silent only after the run above, when the services are up and products have
  // had time to sync, so the purchase itself can still start and then gets no answer.
  pb::desktop().store().set_answer("all", pb::StoreStandIn::Answer::silent);
  std::vector<bool> finished;
  auto h = signals::register_handler(
      SGN_PS_PURCHASE_PRODUCT_FINISHED,
      [&](const std::string&, bool ok, const std::string&) { finished.push_back(ok); });
  gem_store()->show();
  click(pack("gem_pack_vault")->get_child_by_id("buy_button"));
  // Steps of half a second keep the frame count low over the long wait: 20 frames here. The second
  // run lasts the full time-out on top of these 10 s, so the limit is passed by the end.
  run(10, 0.5);
  EXPECT_TRUE(shown_progress()) << "still waiting";
  run(platform_services::PLATFORM_SERVICE_TIMEOUT, 0.5);
  signals::remove(h);
  EXPECT_EQ(logs.count("timed out", "WARNING"), 1u);
  EXPECT_EQ(logs.count("timed out", "ERROR"), 0u);
  // One entry that is false: the purchase was reported as finished exactly once, and as failed.
  EXPECT_EQ(finished, std::vector<bool>{false});
  EXPECT_FALSE(shown_progress());
  EXPECT_EQ(gems(), 0);
}

TEST_F(Shop, APurchaseThatCannotStartShowsIapErrorNamingTheStore) {
  test_log::ExpectErrors expected({"platform_services_gpiab.ERROR", "shop_views.ERROR"});
  start_store();
  run(2);
  // The purchase below is called on the pack itself because the video pack shows a play button and
  // not a buy button.
  gem_store()->show();
  sig.lines.clear();
  // The video pack has no sku: the store cannot start its purchase.
  pack("gem_pack_handful")->buy_iap();
  EXPECT_EQ(sig.lines, (std::vector<std::string>{"message iap_error"}));
  EXPECT_FALSE(shown_progress());
  // With a store running, the message carries that store's name, "Google Play".
  EXPECT_NE(text(hud->view("message_view"), "message_view_label").find("Google Play"),
            std::string::npos);
}

}  // namespace
