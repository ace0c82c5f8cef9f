// The main menu on a GL window over a scratch save, with the game's platform services started
// over a fresh desktop phone and the loopback HTTPS server as the news and restore host: what
// the tests of the menu's panels share (taps as a player taps, frames at a fixed step, polls
// that wait for the real exchanges).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all-phone/screens/screen_slots.h"
#include "all/battle_setup.h"
#include "all/services/features_service.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/platform_services_news_qn_https.h"
#include "all/services/remote_config.h"
#include "all/services/services.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "constants.h"
#include "platform/https_transport.h"
#include "platform/phone_bridge.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/services/game_services_installed.h"
#include "tests/support/data_node.h"
#include "tests/support/https_fixture.h"
#include "tests/support/screen_atlases.h"

namespace menu_test {

namespace zui = zframe::zui;
using zcore::Point;
using zcore::Value;

class MenuPanels : public test_support::WithScreen<screen_slots::ScreenSlots> {
 protected:
  // Links, consent and the features are read through the installed services.
  test_services::GameServicesInstalled services_;

  void SetUp() override {
    WithScreen::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(server.ok());
    fake_.campaign.last_level = 22;
    fake_.campaign.max_stars = 110;
    fake_.hero = "hero_alric";
    fake_.slot = test_data::node(
        "{gems = 0, levels = {}, upgrades = {}, seen = {}, bag = {}, achievements = {},"
        " heroes = {selected = 'hero_alric', status = {}}}");
    save_ = std::make_unique<battle_setup::ScratchSave>("menu_panels", fake_);
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    platform::https_transport::set_ca_file(server.ca_file());
    platform_services::set_monotonic_clock([this] { return clock; });
    platform::phone_bridge::desktop().reset();
    platform::phone_bridge::desktop().set_clock([this] { return clock; });
    platform_services::deep_links().reset();
    platform_services::news_qn().cached_data = Value();
    // The build's remote defaults (links, the store's catalogue), as at start-up.
    rc_had_defaults_ = rc.v("products_gpiab").truthy();
    rc.init();
    rc.set("news_url", server.url("/news/feed.json"));
    rc.set("restore_url_fmt", server.url("/restore/%s"));
  }
  // The services as the game starts them: the essential ones, then the rest after consent.
  void start_services() {
    platform_services::registry().init(true);
    platform_services::registry().init(false);
    services_started_ = true;
  }
  void TearDown() override {
    if (IsSkipped()) return;
    close();
    if (services_started_) platform_services::registry().shutdown();
    platform::phone_bridge::desktop().reset();
    platform::phone_bridge::desktop().set_clock(nullptr);
    platform_services::set_monotonic_clock(nullptr);
    platform::https_transport::set_ca_file("");
    if (rc_had_defaults_)
      rc.init();
    else
      rc.clear();
    platform_services::news_qn().cached_data = Value();
    sound_db.reset();
    save_.reset();
  }

  void open(Point size = {1136, 640}) {
    close();
    screen = std::make_unique<screen_slots::ScreenSlots>();
    screen->now = [] { return 1700000000.0; };
    screen->quit = [this] { ++quits; };
    screen->init(size.x, size.y, [this](const ScreenSwitch& o) { outcomes.push_back(o); });
  }
  void close() {
    if (screen) screen->destroy();
    screen.reset();
  }
  // Frames of the screen (its timer and views) at the fixed step.
  void frames(double seconds) {
    for (double t = 0; t < seconds - 1e-9; t += dt) screen->update(dt);
  }
  // The platform services polled once a (fake) second until `done` or the real time runs out;
  // the screen's frames go on meanwhile.
  template <class Done>
  void poll_until(Done done, double real_seconds = 10) {
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(real_seconds);
    while (!done() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      clock += 1;
      platform_services::registry().update(1);
      if (screen) screen->update(dt);
    }
  }

  zui::ZView* v(const std::string& id) { return screen->find_view(id); }
  bool shown(const std::string& id) {
    zui::ZView* view = v(id);
    return view && !view->hidden;
  }
  void press(platform::EventType type, Point px) {
    platform::Event e;
    e.type = type;
    e.x = px.x;
    e.y = px.y;
    e.button = 1;
    screen->on_input(e);
  }
  // A tap on the middle of a view, in window pixels.
  void tap(zui::ZView* view) {
    ASSERT_TRUE(view);
    const Point u = game_gui::GameGui::to_window(*view, {view->size.x / 2, view->size.y / 2});
    zui::ZWindow* w = view->get_window();
    const Point px{u.x * w->scale.x + w->origin.x, u.y * w->scale.y + w->origin.y};
    press(platform::EventType::mousepressed, px);
    frames(dt);
    press(platform::EventType::mousereleased, px);
  }
  void tap(const std::string& id) { tap(v(id)); }
  void key(const std::string& name) {
    platform::Event e;
    e.type = platform::EventType::keypressed;
    e.key = name;
    screen->on_input(e);
  }
  int sounds(const std::string& id) {
    int n = 0;
    for (const auto& r : sound_db.request_queue) n += r.id == id;
    return n;
  }

  double dt = 1.0 / 30;
  double clock = 1000;
  HttpsFixture server;
  std::unique_ptr<screen_slots::ScreenSlots> screen;
  std::vector<ScreenSwitch> outcomes;
  int quits = 0;
  bool services_started_ = false;
  bool rc_had_defaults_ = false;
  game_module_test::FakeGame fake_;
  std::unique_ptr<battle_setup::ScratchSave> save_;
};

}  // namespace menu_test
