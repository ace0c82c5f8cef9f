// The main menu's news on the menu itself, with the game's services started over a fresh
// desktop phone and the loopback server serving the feed's pictures: when the button shows and
// pulses, the forced feed, the list's layout step as numbers, pictures that arrive late, and a
// tap on an entry.
#include "all-phone/screens/news_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "all/commerce/platform_services_gpiab.h"
#include "all/gg_button.h"
#include "lib/zframe/image_db.h"
#include "platform/graphics.h"
#include "platform/phone_bridge_store.h"
#include "tests/all-phone/screens/menu_panels_test_support.h"

namespace {

namespace zui = zframe::zui;

namespace ps = platform_services;
using menu_test::MenuPanels;
using zcore::Value;

std::string png(int w, int h) {
  platform::ImageData img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      img.set_pixel(x, y, platform::Color{double(40 + x % 200), 120, double(60 + y % 150), 255});
  return img.encode_png().value_or("");
}

class NewsList : public MenuPanels {
 protected:
  void TearDown() override {
    if (!IsSkipped()) {
      if (screen) screen->destroy();
      screen.reset();
      ps::gpiab().reset();
    }
    MenuPanels::TearDown();
  }
  // A feed as the news service keeps it, updated at the given day.
  static Value feed(Value items, bool force = false, const char* updated = "2026-12-01T10:00") {
    return Value::map(
        {{"items", items}, {"lastUpdated", updated}, {"refreshId", 1}, {"forceShow", force}});
  }
  static Value item(std::optional<std::string> image, std::optional<std::string> text,
                    std::optional<std::string> link = std::nullopt) {
    Value i = Value::table();
    if (image) i.set("image", *image);
    if (text) i.set("text", *text);
    if (link) i.set("link", *link);
    return i;
  }
  // The phone's store online, selling the premium pass.
  void store_online() {
    ps::gpiab().reset();
    platform::phone_bridge::desktop().service(platform::phone_bridge::StoreStandIn::SRVID)->status =
        1;
    const std::string id = "premium_unlock";
    platform::phone_bridge::desktop().store().add_item(
        {rc.v("product_" + id)["skus"]["gpiab"].as_string(), "Premium", "The pass", "$4.99",
         4990000, "USD"});
  }
  void start_store_and_services() {
    store_online();
    start_services();
  }
  // The services started and the purchases synced once, as before a visit of the menu.
  void start_synced(bool premium = false) {
    start_store_and_services();
    ps::IapStore* store = ps::running_iap();
    ASSERT_TRUE(store);
    if (premium)
      platform::phone_bridge::desktop().store().buy_outside(
          rc.v("product_premium_unlock")["skus"]["gpiab"].as_string());
    ASSERT_TRUE(store->sync_purchases(true));
    poll_until([&] { return store->is_premium_valid() && store->is_premium() == premium; });
    ASSERT_TRUE(store->is_premium_valid());
  }
  int image_requests() {
    int n = 0;
    for (const HttpsFixture::Seen& s : server.seen()) n += s.path.rfind("/pics/", 0) == 0;
    return n;
  }
  news_view::NewsPanel& news() { return screen->news; }
  std::vector<std::string> opened;
};

TEST_F(NewsList, TheButtonWaitsForTheServiceThePurchaseSyncAndThePremiumRule) {
  ps::news_qn().cached_data = feed(Value::list({item(std::nullopt, "hello")}));
  // No news service (an underage player's is switched off): never.
  open();
  frames(1);
  EXPECT_FALSE(shown("button_news"));

  // The services run but the purchases are not synced yet: still hidden, until the sync.
  start_store_and_services();
  ps::news_qn().cached_data = feed(Value::list({item(std::nullopt, "hello")}));
  open();
  frames(1);
  EXPECT_FALSE(shown("button_news"));
  ps::IapStore* store = ps::running_iap();
  ASSERT_TRUE(store && store->sync_purchases(true));
  poll_until([&] { return shown("button_news"); });
  EXPECT_TRUE(shown("button_news"));
  EXPECT_TRUE(news().pulse_running) << "unseen news pulse";

  // An owner of the premium pass sees news only when the remote value allows it.
  platform::phone_bridge::desktop().store().buy_outside(
      rc.v("product_premium_unlock")["skus"]["gpiab"].as_string());
  ASSERT_TRUE(store->sync_purchases(true));
  poll_until([&] { return store->is_premium(); });
  ASSERT_TRUE(store->is_premium());
  for (bool allowed : {false, true}) {
    SCOPED_TRACE(allowed);
    rc.set("premium_show_news", allowed);
    open();
    frames(1);
    EXPECT_EQ(shown("button_news"), allowed);
  }
}

TEST_F(NewsList, AnUnseenFeedPulsesUntilTheListIsSeenAndThePulseEndsWithItsBeat) {
  start_synced();
  ps::news_qn().cached_data = feed(Value::list({item(std::nullopt, "hello")}));
  open();
  frames(0.7);
  ASSERT_TRUE(shown("button_news"));
  auto* button = dynamic_cast<gg::GGImageButton*>(v("button_news"));
  ASSERT_TRUE(button);
  EXPECT_TRUE(news().pulse_running);
  EXPECT_FALSE(button->down_scale) << "the pulse clears the pressed scale";
  frames(0.5);
  EXPECT_NEAR(button->scale.x, 0.85, 0.02);
  sound_db.request_queue.clear();
  tap("button_news");
  EXPECT_EQ(sounds("GUIButtonCommon"), 1);
  frames(0.5);
  EXPECT_TRUE(shown("news_view"));
  EXPECT_FALSE(ps::news_qn().has_unseen()) << "opening marks the feed seen";
  tap("news_close");
  EXPECT_FALSE(news().pulse_running);
  EXPECT_TRUE(news().stop_animation) << "asked to stop at the end of the beat";
  frames(1.1);
  EXPECT_FALSE(news().stop_animation);
  EXPECT_EQ(button->scale, (zcore::Point{1, 1}));
  EXPECT_EQ(button->down_scale, std::optional<double>(0.95));
  frames(2);
  EXPECT_EQ(button->scale, (zcore::Point{1, 1})) << "still once seen";
  EXPECT_TRUE(shown("button_news"));
  EXPECT_FALSE(shown("news_view"));
  EXPECT_FALSE(shown("overlay_view"));
}

TEST_F(NewsList, AForcedFeedOpensTheListByItselfOnce) {
  start_synced();
  ps::news_qn().cached_data = feed(Value::list({item(std::nullopt, "read me")}), true);
  open();
  frames(1);
  EXPECT_TRUE(shown("news_view"));
  const auto& events = platform::phone_bridge::desktop().events();
  EXPECT_NE(std::find(events.begin(), events.end(), "vh_news_shown forced=1"), events.end());
  key("escape");
  frames(0.5);
  EXPECT_FALSE(shown("news_view"));
  // Seen now: the next visit does not open it again.
  open();
  frames(1);
  EXPECT_FALSE(shown("news_view"));
  EXPECT_TRUE(shown("button_news"));
}

TEST_F(NewsList, TheLayoutStepStacksTheEntriesByTheirPictureAndText) {
  start_synced();
  server.route("/pics/wide.png",
               {.code = 200, .headers = "Content-Type:image/png", .body = png(800, 400)});
  // Never answers in the test's time: its entry keeps the spinner's area.
  server.route("/pics/slow.png", {.code = 200, .headers = "", .body = png(8, 8), .delay = 30});
  ps::news_qn().cached_data =
      feed(Value::list({item("/pics/wide.png", std::nullopt, "https://news.example.com/a"),
                        item(std::nullopt, std::nullopt), item(std::nullopt, "Just a few words"),
                        item("/pics/slow.png", "Soon")}));
  open();
  frames(0.7);
  screen->news.open_url = [this](const std::string& url) { opened.push_back(url); };
  tap("button_news");
  frames(0.5);
  const auto entries = news().entries();
  ASSERT_EQ(entries.size(), 3u) << "the item with neither picture nor text has no entry";
  poll_until([&] { return zframe::image_db.s(ps::news_image_name("/pics/wide.png"), true); });
  // The picture drawn 400 wide: 400 x 200, no text.
  EXPECT_DOUBLE_EQ(entries[0]->pos.y, 0);
  EXPECT_DOUBLE_EQ(entries[0]->size.y, 204);
  EXPECT_DOUBLE_EQ(entries[1]->pos.y, 204 + 15);
  // Text only: no picture area; its label as high as its lines.
  auto* text = dynamic_cast<gg::GGLabel*>(entries[1]->ci("news_item_text"));
  ASSERT_TRUE(text);
  EXPECT_DOUBLE_EQ(text->pos.y, 2);
  EXPECT_GT(text->size.y, 0);
  EXPECT_DOUBLE_EQ(entries[1]->size.y, text->size.y + 4);
  // An awaited picture keeps a 200-unit spinner area above its text.
  EXPECT_TRUE(!entries[2]->ci("news_item_loading")->hidden);
  EXPECT_DOUBLE_EQ(entries[2]->ci("news_item_text")->pos.y, 202);
  EXPECT_DOUBLE_EQ(entries[2]->pos.y, entries[1]->pos.y + entries[1]->size.y + 15);
  // The frame grew under the rows; the foot and the drag limits follow.
  zui::ZView* bg = v("news_scroller_bg");
  zui::ZView* rows = v("news_scroller_rows");
  EXPECT_GE(bg->size.y + 30, rows->size.y);
  EXPECT_DOUBLE_EQ(v("news_scroller_footer")->pos.y, 116 + bg->size.y);
  zui::ZView* scroller = v("news_scroller");
  EXPECT_DOUBLE_EQ(scroller->size.y, bg->size.y + 116 + 70);
  ASSERT_TRUE(scroller->drag_limits);
  EXPECT_DOUBLE_EQ(scroller->drag_limits->size.y, -(scroller->size.y - 320));
  // A tap on the picture opens its link and tells the analytics.
  tap(entries[0]->ci("news_item_image"));
  EXPECT_EQ(opened, std::vector<std::string>{"https://news.example.com/a"});
  const auto& events = platform::phone_bridge::desktop().events();
  EXPECT_NE(
      std::find(events.begin(), events.end(), "vh_news_clicked url=https://news.example.com/a"),
      events.end());
}

TEST_F(NewsList, APictureThatArrivesWhileTheListIsClosedIsUsedAtTheNextOpening) {
  start_synced();
  server.route(
      "/pics/late.png",
      {.code = 200, .headers = "Content-Type:image/png", .body = png(400, 300), .delay = 0.5});
  ps::news_qn().cached_data = feed(Value::list({item("/pics/late.png", std::nullopt)}));
  open();
  frames(0.7);
  tap("button_news");
  frames(0.1);
  ASSERT_EQ(news().entries().size(), 1u);
  EXPECT_DOUBLE_EQ(news().entries()[0]->size.y, 204) << "the spinner's 200 and the border";
  tap("news_close");
  frames(0.5);
  poll_until([&] { return zframe::image_db.s(ps::news_image_name("/pics/late.png"), true); });
  ASSERT_EQ(image_requests(), 1);
  tap("button_news");
  frames(0.5);
  ASSERT_EQ(news().entries().size(), 1u);
  zui::ZView* entry = news().entries()[0];
  EXPECT_FALSE(entry->ci("news_item_image")->hidden);
  EXPECT_TRUE(entry->ci("news_item_loading")->hidden);
  EXPECT_DOUBLE_EQ(entry->size.y, 300 + 4) << "400 x 300 drawn 400 wide";
  EXPECT_EQ(image_requests(), 1) << "no new fetch";
  // Its name is the news service's own: no game frame answers to the feed's name.
  EXPECT_FALSE(zframe::image_db.s(std::string("/pics/late.png"), true));
}

}  // namespace
