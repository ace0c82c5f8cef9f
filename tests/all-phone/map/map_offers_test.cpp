// The world map's offers with the store, game-services and analytics stand-ins of the desktop
// bridge and marketing as the game starts it: the countdown text, the icons in their slots and
// the bar, the countdown running out, the one-time offer panel in its layouts, an offer of
// either kind, a new screen with an active offer, buying (and the refresh after it), failures,
// and packing icons into slots.
#include "all-phone/map/map_offers.h"

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include "all/commerce/marketing.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/i18n.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_http.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "all/signals.h"
#include "lib/zframe/zui_window.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_store.h"
#include "tests/all-phone/map/screen_map_fixture.h"
#include "tests/all/log_capture.h"

namespace {

namespace pb = platform::phone_bridge;
namespace zui = zframe::zui;
using map_offers::format_countdown_time;
using zcore::Point;
using zcore::Value;

// Whole days drop out of the hours form: 200000 s, which is 2 days 7 h 33 m 20 s, reads "07:33:20"
// there and "2D 07H" in the short form. Smaller units are cut, not rounded, so 23:59:59 reads "23H
// 59M". The leading day or hour has no padding, but minutes in front do, as in "00M 59S".
TEST(CountdownText, TheMapsCountdownsWriteTheTwoLargestUnitsOrTheHours) {
  struct Row {
    long long seconds;
    const char* without_hours;
    const char* with_hours;
  };
  const Row rows[] = {
      {2 * 86400 + 7 * 3600 + 33 * 60 + 20, "2D 07H", "07:33:20"},
      {86400 + 3600 + 60 + 1, "1D 01H", "01:01:01"},
      {23 * 3600 + 59 * 60 + 59, "23H 59M", "23:59:59"},
      {3600 + 2 * 60 + 5, "1H 02M", "01:02:05"},
      {59, "00M 59S", "00:00:59"},
      {0, "00M 00S", "00:00:00"},
  };
  // The expected unit letters are the English ones, so the locale is set before any text is made.
  i18n::load_locale("en");
  for (const Row& r : rows) {
    SCOPED_TRACE(r.seconds);
    EXPECT_EQ(format_countdown_time(r.seconds, false), r.without_hours);
    EXPECT_EQ(format_countdown_time(r.seconds, true), r.with_hours);
  }
}

// Fixture for the map with or without a store behind it. Tests change offers first, then call
// start(), then enter(); those that hand offers straight to the map just call open(), and then no
// registry runs. Time is the fixture's own clock, moved by run() or by adding to `now` while the
// screen is closed.
class MapOffers : public map_fixture::MapScreen {
 protected:
  void SetUp() override {
    MapScreen::SetUp();
    // A skip or fatal failure in the base SetUp returns from that function alone, so without this
    // check the rest would run on a screen that was never prepared.
    if (IsSkipped() || HasFatalFailure()) return;
    // The clock reads `now` through the captured fixture, so a test that moves `now` moves the
    // services' time too. The capture must not outlive the fixture, which is why TearDown turns
    // the services off.
    desktop_services::on([this] { return now; });
    // An empty global save keeps what an earlier test stored there out of this one.
    storage.save_global(Value::table());
    // Only the conditions a test gives; offers pass unless a test says otherwise.
    rc.set("default_offer_conditions", Value::table());
    for (const char* id : {"offer1", "offer2", "offer3", "offer7", "offerall"})
      offer(id, Value::map({{"conditions", Value::map({{"debug_skip_conditions", true}})}}));
    // Difficulty 2 lies in the range 1 to 3 that counts as chosen.
    write_slot("{difficulty = 2}");
  }
  void TearDown() override {
    close();
    marketing.destroy();
    if (started_) platform_services::registry().shutdown();
    desktop_services::off();
    MapScreen::TearDown();
  }
  // Fields over an offer's product record.
  void offer(const std::string& id, const Value& fields) {
    // Works on a copy, so the record already held by the config is not edited in place. Fields are
    // replaced whole, not merged: giving new `conditions` also drops the debug_skip_conditions
    // flag that SetUp put there.
    Value rec = zcore::deep_copy(rc.v("product_" + id));
    fields.as_table()->for_each([&](const Value& k, const Value& v) { rec.set(k, v); });
    rc.set("product_" + id, rec);
  }
  // The store online with every product priced, the game's services and marketing started in
  // the game's order (marketing's handlers before the map's); the store lists `offers`.
  void start(const std::vector<std::string>& offers) {
    Value list = Value::table();
    for (const std::string& o : offers) list.push(o);
    rc.set("offers_gpiab", list);
    map_fixture::stock_desktop_store("$1.99", 1990000, 0.5);
    platform_services::registry().init(true);
    platform_services::registry().init(false);
    // Set before the assertion below, so that TearDown still shuts the registry down when no store
    // came up.
    started_ = true;
    ASSERT_TRUE(platform_services::running_iap());
    marketing.now = nullptr;
    marketing.init();
    // The services had their time before the map: the store is ready.
    for (int i = 0; i < 10; ++i) {
      // Ten steps of 0.1 s, one second in all, with the clock moved before the services are polled
      // for that step.
      now += 0.1;
      platform_services::registry().update(0.1);
    }
  }
  // Frames with the registry polled as the director does, on the fake clock.
  void run(double seconds, double dt = 0.1) {
    // The small tolerance absorbs rounding: ten additions of 0.1 give slightly less than 1, and
    // without it run(1.0) would play an eleventh frame.
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      // Clock first, then the services, then the map, so a store answer delivered in this step is
      // there for the map's frame of the same step.
      now += dt;
      if (started_) platform_services::registry().update(dt);
      frames(dt, dt);
    }
  }
  // The map open and the store's first answers in.
  void enter() {
    open();
    run(1.5);
  }
  // Counts whole lines that match exactly. The list keeps growing through a test, also across a
  // closed and reopened screen, so a count that stays the same proves nothing new was sent.
  int events(const std::string& line) {
    int n = 0;
    for (const std::string& e : pb::desktop().events()) n += e == line;
    return n;
  }
  // The view must exist, since the result of the lookup is used unchecked; a hidden view still has
  // a position.
  Point at(const char* id) { return v(id)->pos; }
  // Gives the suffix of the first visible layout, or an empty string while the panel shows none.
  std::string shown_layout() {
    for (const char* s : {"1", "2", "3", "all"})
      if (shown(std::string("one_time_offer_layout_") + s)) return s;
    return "";
  }
  // The layouts repeat the same child ids, such as new_price and portrait_1, so the search starts
  // at one layout's own root. Null means that the layout or the child is absent.
  zui::ZView* in_layout(const std::string& layout, const std::string& id) {
    zui::ZView* l = v("one_time_offer_layout_" + layout);
    return l ? l->get_child_by_id(id) : nullptr;
  }
  double now = 1700000000;
  bool started_ = false;
  // Where the first and second visible icons are expected to stand.
  static constexpr Point SLOT1{30, 25}, SLOT2{80, 25};
};

TEST_F(MapOffers, APersistentOfferAloneTakesSlotOneAndTheBarSlidesIn) {
  start({"offerall"});
  enter();
  EXPECT_TRUE(shown("map_offer_icon_persistent"));
  EXPECT_FALSE(shown("map_offer_icon_regular"));
  EXPECT_FALSE(shown("map_offer_icon_countdown"));
  EXPECT_EQ(at("map_offer_icon_persistent"), SLOT1);
  EXPECT_TRUE(shown("top_left_bar_view"));
  EXPECT_GE(v("top_left_bar_view")->pos.y, 0) << "slid down into the screen";
  EXPECT_FALSE(shown("one_time_offer_view")) << "a persistent offer never opens by itself";
}

// Follows one panel opening, the placing of both icons, and then the regular offer's expiry, which
// must free slot one without opening the panel again.
TEST_F(MapOffers, BothKindsThenTheRegularRunsOutAndThePersistentMovesUp) {
  start({"offer1", "offerall"});
  enter();
  // offer1 became the active offer: its panel once, with both heroes and both prices.
  EXPECT_TRUE(shown("one_time_offer_view"));
  EXPECT_TRUE(shown("modal_bg_transparent_view"));
  EXPECT_EQ(shown_layout(), "2");
  EXPECT_EQ(map->offer_shown["id"], Value("offer1"));
  for (int i = 1; i <= 2; ++i) {
    // The list counts from 1, like the portrait ids, so product i belongs to portrait i. A hero
    // with icon index 7 would need the image heroroom_bigPortraits_0007.
    const std::string hero = map->offer_shown["includes"][i].as_string();
    zui::ZView* p = in_layout("2", "portrait_" + std::to_string(i));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->image_name.value_or(""),
              fmt::sprintf("heroroom_bigPortraits_%04i", map->hero_icon_idx(hero)));
  }
  EXPECT_EQ(dynamic_cast<zui::ZLabel*>(in_layout("2", "new_price"))->text, "$1.99");
  EXPECT_FALSE(dynamic_cast<zui::ZLabel*>(in_layout("2", "old_price"))->text.empty());
  EXPECT_EQ(events("vh_offer_shown name=offer1"), 1);

  EXPECT_TRUE(shown("map_offer_icon_regular"));
  EXPECT_TRUE(shown("map_offer_icon_countdown"));
  EXPECT_EQ(at("map_offer_icon_regular"), SLOT1);
  // The countdown lies on the regular icon's place and uses up no slot here, which leaves the
  // second slot for the persistent icon.
  EXPECT_EQ(at("map_offer_icon_countdown"), SLOT1);
  EXPECT_EQ(at("map_offer_icon_persistent"), SLOT2);
  // A few seconds of the day have passed already, and the rest is cut to whole minutes.
  EXPECT_EQ(text("map_offer_icon_countdown"), "23H 59M");

  // Closed by hand first, so that the last check can tell whether the expiry opens it again.
  map->hide_one_time_offer();
  EXPECT_FALSE(shown("one_time_offer_view"));
  EXPECT_TRUE(map->offer_shown.is_nil());
  // Steps of 100 s cover the day in 864 frames instead of 864000 of the usual length.
  run(86400, 100);
  EXPECT_FALSE(shown("map_offer_icon_regular"));
  EXPECT_FALSE(shown("map_offer_icon_countdown"));
  EXPECT_EQ(at("map_offer_icon_persistent"), SLOT1);
  // The bar stays because one icon is left in it.
  EXPECT_TRUE(shown("top_left_bar_view"));
  EXPECT_FALSE(shown("one_time_offer_view"));
}

TEST_F(MapOffers, TheBarHidesAtOnceWhenBothIconsGoAlsoMidSlide) {
  // Without start() no store answers arrive, so the icon shown below is the sole one and hiding it
  // empties the bar.
  open();
  const Value offer = Value::map({{"id", "offerall"}, {"persistent", true}});
  map->show_offer_icon(offer);
  // Two frames, short enough to catch the bar before its slide is done.
  run(0.2);
  zui::ZView* bar = v("top_left_bar_view");
  EXPECT_TRUE(map->top_left_bar.showing) << "still sliding in";
  map->hide_offer_icon(true);
  EXPECT_TRUE(bar->hidden);
  EXPECT_FALSE(map->top_left_bar.showing);
  // Taken after the hide: a slide still running would move the bar away from here during the next
  // second.
  const Point still = bar->pos;
  run(1);
  EXPECT_TRUE(bar->hidden);
  EXPECT_EQ(bar->pos, still) << "the slide was cancelled";
}

// The layout follows the length of the list, not the number of different products: the last row
// names two heroes five times and gets "all".
TEST_F(MapOffers, LayoutsByTheNumberOfProducts) {
  open();
  struct Row {
    std::vector<std::string> includes;
    std::string layout;
    int portraits;
  };
  const std::vector<Row> rows = {
      {{"hero_alric"}, "1", 1},
      {{"hero_alric", "hero_mirage", "gem_pack_bag"}, "3", 3},
      {{"hero_alric", "hero_mirage", "hero_alric", "hero_mirage", "hero_alric"}, "all", 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.layout);
    Value inc = Value::table();
    for (const std::string& s : r.includes) inc.push(s);
    map->show_one_time_offer(Value::map({{"id", "test_offer"},
                                         {"includes", inc},
                                         {"new_price_str", "$4.99"},
                                         {"old_price_str", "$9.99"}}));
    EXPECT_EQ(shown_layout(), r.layout);
    for (int i = 1; i <= 3; ++i) {
      zui::ZView* p = in_layout(r.layout, "portrait_" + std::to_string(i));
      // Looks for the portraits as children of the layout, so "all" must have none of the three.
      EXPECT_EQ(p != nullptr, i <= r.portraits) << i;
    }
    if (r.portraits == 3) {
      EXPECT_EQ(in_layout("3", "portrait_3")->image_name.value_or(""), "inaps_gems_0003")
          << "a gem pack shows its gems";
    }
    EXPECT_EQ(dynamic_cast<zui::ZLabel*>(in_layout(r.layout, "new_price"))->text, "$4.99");
    auto* old = dynamic_cast<zui::ZLabel*>(in_layout(r.layout, "old_price"));
    EXPECT_EQ(old != nullptr, r.layout != "all") << "no regular price for them all";
    if (old) {
      EXPECT_EQ(old->text, "$9.99");
    }
    // Closes the panel so that the next row starts from a closed one.
    map->hide_one_time_offer();
  }
  // Missing prices show as empty labels.
  map->show_one_time_offer(Value::map({{"id", "x"}, {"includes", Value::list({"hero_alric"})}}));
  EXPECT_EQ(dynamic_cast<zui::ZLabel*>(in_layout("1", "new_price"))->text, "");
  EXPECT_EQ(dynamic_cast<zui::ZLabel*>(in_layout("1", "old_price"))->text, "");
}

TEST_F(MapOffers, AnOfferOfNoProductKeepsThePanelClosed) {
  open();
  // Counts the signal that goes with a shown offer, to prove that a refused one does not announce
  // itself.
  int emitted = 0;
  signals::HandlerTable probe = {{SGN_MARKETING_OFFER_SHOWN, [&] { ++emitted; }}};
  probe.register_all();
  LogCapture log(map_progress::logger());
  map->show_one_time_offer(Value::map({{"id", "empty"}, {"includes", Value::table()}}));
  // The two spaces belong to the message: the suffix between them is empty when there are no
  // products.
  EXPECT_TRUE(log.has("Offer with layout suffix  not found", "ERROR"));
  EXPECT_FALSE(shown("one_time_offer_view"));
  EXPECT_TRUE(map->offer_shown.is_nil());
  EXPECT_EQ(emitted, 0);
  // The handler refers to the local counter, so it has to go before the test returns.
  probe.remove_all();
}

TEST_F(MapOffers, AnOfferOfEitherKindOpensOnceWithThePersistentIconAndANewScreenKeepsIt) {
  start({"offer7"});
  enter();
  EXPECT_TRUE(shown("one_time_offer_view"));
  EXPECT_EQ(shown_layout(), "3");
  EXPECT_TRUE(shown("map_offer_icon_persistent"));
  EXPECT_FALSE(shown("map_offer_icon_regular"));
  EXPECT_FALSE(shown("map_offer_icon_countdown"));
  EXPECT_EQ(marketing.md_get("active_offer"), Value("offer7"));
  EXPECT_EQ(events("vh_offer_shown name=offer7"), 1);
  // Back on the map later: the icon again, the panel not.
  close();
  // The screen is closed, so the minute passes with no frames, while marketing and the services
  // stay up and keep the active offer.
  now += 60;
  enter();
  EXPECT_TRUE(shown("map_offer_icon_persistent"));
  EXPECT_FALSE(shown("one_time_offer_view"));
  EXPECT_EQ(events("vh_offer_shown name=offer7"), 1);
}

TEST_F(MapOffers, ANewScreenShowsTheActiveOffersTimeLeftWithoutItsPanel) {
  start({"offer1"});
  enter();
  ASSERT_TRUE(shown("one_time_offer_view"));
  close();
  // Three hours and the few seconds of both entries are gone from the day, which leaves just under
  // 21 hours, hence "20H 59M" below.
  now += 3 * 3600;
  enter();
  EXPECT_FALSE(shown("one_time_offer_view"));
  EXPECT_TRUE(shown("map_offer_icon_regular"));
  EXPECT_EQ(text("map_offer_icon_countdown"), "20H 59M");
  // A tap on the icon opens it and tells analytics.
  sound_db.request_queue.clear();
  tap("map_offer_icon_regular");
  EXPECT_EQ(sounds("GUIButtonCommon"), 1);
  EXPECT_TRUE(shown("one_time_offer_view"));
  EXPECT_EQ(events("vh_offer_icon_touched name=offer1"), 1);
  // One from the first automatic opening and one from this tap; reopening the screen added none.
  EXPECT_EQ(events("vh_offer_shown name=offer1"), 2);
  tap("one_time_offer_close_button");
  EXPECT_FALSE(shown("one_time_offer_view"));
  EXPECT_FALSE(shown("modal_bg_transparent_view"));
}

TEST_F(MapOffers, AnOfferWithoutDurationShowsZeroAndHidesASecondLater) {
  Value rec = zcore::deep_copy(rc.v("product_offer1"));
  // Removes the offer's own duration; the defaults are emptied below so that they cannot supply
  // one instead.
  rec.set("seconds_icon_is_visible", Value());
  rc.set("product_offer1", rec);
  rc.set("default_offer_params", Value::table());
  start({"offer1"});
  open();
  // Shorter than enter(), because the icons are gone a second after they appear and must be seen
  // before that.
  run(0.6);
  ASSERT_TRUE(shown("one_time_offer_view")) << "its panel still opens once";
  ASSERT_TRUE(shown("map_offer_icon_countdown"));
  EXPECT_EQ(text("map_offer_icon_countdown"), "00M 00S");
  run(1.0);
  EXPECT_FALSE(shown("map_offer_icon_regular"));
  EXPECT_FALSE(shown("map_offer_icon_countdown"));
  EXPECT_FALSE(shown("top_left_bar_view"));
}

// A purchase: marketing counts it before the map refreshes (its handlers come first), so an
// offer that waits for a purchase shows at once; the refresh after the purchase never opens a
// new panel, the next one does.
TEST_F(MapOffers, BuyingShowsTheProgressThenRefreshesTheIconsAndClosesThePanel) {
  const Value after_a_purchase =
      Value::map({{"conditions", Value::map({{"player_made_purchases", true}})}});
  // These conditions hold until the offer itself is bought, which takes it out of the running
  // after the purchase.
  offer("offer1", Value::map({{"conditions", Value::map({{"offer_was_purchased", false}})}}));
  offer("offer3", after_a_purchase);
  offer("offerall", after_a_purchase);
  start({"offer1", "offer3", "offerall"});
  enter();
  ASSERT_EQ(map->offer_shown["id"], Value("offer1"));
  EXPECT_FALSE(shown("map_offer_icon_persistent"));
  tap("one_time_offer_buy_2_button");
  EXPECT_TRUE(shown("iap_progress_view"));
  EXPECT_TRUE(shown("one_time_offer_view"));
  // Time for the store to finish the purchase and for the map to refresh.
  run(4);
  EXPECT_FALSE(shown("iap_progress_view"));
  EXPECT_FALSE(shown("one_time_offer_view"));
  EXPECT_TRUE(map->offer_shown.is_nil());
  platform_services::IapStore* iap = platform_services::running_iap();
  for (const char* hero : {"hero_pirate", "hero_wizard"})
    EXPECT_TRUE(iap->get_product(hero)["owned"].truthy()) << hero;
  EXPECT_FALSE(shown("map_offer_icon_regular")) << "the bought offer is no longer active";
  EXPECT_TRUE(shown("map_offer_icon_persistent")) << "marketing counted the purchase first";
  // offer3 meets its condition by now, yet it must wait for the next sync.
  EXPECT_TRUE(marketing.md_get("active_offer").is_nil()) << "nothing activated after the buy";
  EXPECT_EQ(events("vh_offer_shown name=offer3"), 0);
  // The next product sync activates the offer that waited and opens its panel.
  ASSERT_TRUE(iap->sync_products());
  run(3);
  EXPECT_EQ(map->offer_shown["id"], Value("offer3"));
  EXPECT_TRUE(shown("one_time_offer_view"));
  EXPECT_TRUE(shown("map_offer_icon_regular"));
}

TEST_F(MapOffers, BuyingWithoutAnOfferOrAStoreSaysSo) {
  open();
  LogCapture log(map_progress::logger());
  map->buy_offer();
  EXPECT_TRUE(log.has("screen_map.offer_shown not present", "ERROR"));
  // No store running: the message and the error, the panel stays.
  map->show_one_time_offer(
      Value::map({{"id", "offer1"}, {"includes", Value::list({"hero_alric", "hero_mirage"})}}));
  tap("one_time_offer_buy_2_button");
  EXPECT_TRUE(log.has("Error trying to purchase product offer1", "ERROR"));
  auto* box = dynamic_cast<shop_views::MessageView*>(v("message_view"));
  ASSERT_TRUE(box);
  EXPECT_FALSE(box->hidden);
  EXPECT_TRUE(shown("one_time_offer_view"));
  EXPECT_FALSE(shown("iap_progress_view"));
}

TEST_F(MapOffers, IconsPackIntoTheSlotsOfTheirHolder) {
  open();
  zui::ZView* holder = v("map_offer_icons_view");
  ASSERT_TRUE(holder);
  zui::ZView* regular = v("map_offer_icon_regular");
  zui::ZView* persistent = v("map_offer_icon_persistent");
  regular->hidden = true;
  // A position that is neither slot, so that any move of the hidden icon would show.
  regular->pos = {1, 1};
  persistent->hidden = false;
  v("map_offer_icon_countdown")->hidden = false;
  EXPECT_TRUE(map_offers::compose_view_icons(*holder));
  EXPECT_EQ(regular->pos, Point(1, 1)) << "a hidden one keeps its place";
  // Slots go to visible icons in turn, with no gap left for the hidden one: the persistent icon
  // takes the first and the countdown the second.
  EXPECT_EQ(persistent->pos, SLOT1);
  EXPECT_EQ(v("map_offer_icon_countdown")->pos, SLOT2);

  // A view without a slot list is refused with an error instead of being laid out.
  zui::ZView plain;
  LogCapture log(map_progress::logger());
  EXPECT_FALSE(map_offers::compose_view_icons(plain));
  EXPECT_TRUE(log.has("view has not pos_slots list", "ERROR"));
}

}  // namespace
