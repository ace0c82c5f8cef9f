// The world map screen on a GL window, for its tests: a scratch save with a small game (the
// campaign's ranges, the default hero), slots written as data, the screen opened at a screen
// size, frames at a fixed frame time, taps on views, keys, the sounds queued and the outcomes
// handed over.
//
//   class MyMap : public map_fixture::MapScreen {};
//   TEST_F(MyMap, ...) { write_slot("{difficulty = 2, levels = {[1] = {}}}"); open(); ... }
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all-phone/map/screen_map.h"
#include "all/battle_setup.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/components/unit.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "all/services/platform_services_http.h"
#include "all/services/platform_services_utils.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "constants.h"
#include "lib/zcore/random.h"
#include "lib/zframe/image_db.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_store.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/services/game_services_installed.h"
#include "tests/support/data_node.h"
#include "tests/support/desktop_services.h"
#include "tests/support/gl_window.h"
#include "tests/support/screen_atlases.h"

namespace map_fixture {

namespace zui = zframe::zui;
using zcore::Point;
using zcore::Value;

// The desktop store stand-in of a store (the phone's own, "gpiab", or the second, "hwpms") online
// with every product of the remote configuration's list, each at `price` (its text and micros,
// in dollars), answering after `request_time` seconds.
inline void stock_desktop_store(const std::string& price, long long micros, double request_time,
                                const std::string& suffix = "gpiab") {
  namespace pb = platform::phone_bridge;
  const int srvid =
      suffix == "hwpms" ? pb::StoreStandIn::SECOND_SRVID : pb::StoreStandIn::SRVID;
  pb::desktop().service(srvid)->status = 1;
  const Value ids = rc.v("products_" + suffix);
  for (int i = 1; ids.is_table() && i <= ids.length(); ++i) {
    const std::string id = ids[i].as_string();
    const Value sku = rc.v("product_" + id)["skus"][suffix];
    if (sku.is_string())
      pb::desktop().store(srvid).add_item(
          {sku.as_string(), id, id, price, static_cast<double>(micros), "USD"});
  }
  pb::desktop().store(srvid).set_request_time(request_time);
}

// The hero the fixture's slot selects, as the map's hero room and roster read its template (the
// other heroes of the map's table are content still to come, or not in the family's tests).
inline void hero_templates(EntityDb& db) {
  EntityPtr hero = db.register_t("hero_alric");
  db.add_comps(hero, {"pos", "hero", "health"});
  hero->hero->skills["swordsmanship"].level = 0;
}

class MapScreen : public test_support::WithScreen<ScreenMap> {
 protected:
  test_services::GameServicesInstalled services_;

  void SetUp() override {
    WithScreen::SetUp();
    if (IsSkipped()) return;
    fake_.campaign.level_ranges = {{{1, 15}}, {{16, 18}}, {{19, 21}}, {{22}}};
    fake_.campaign.main_campaign_levels = 15;
    fake_.campaign.last_level = 22;
    fake_.campaign.max_stars = 110;
    fake_.hero = "hero_alric";
    fake_.templates = &hero_templates;
    fake_.rules.hero_xp_thresholds = {1300, 5300, 11300};
    fake_.slot = test_data::node(
        "{gems = 0, levels = {}, upgrades = {archers = 0, mages = 0}, seen = {}, bag = {},"
        " achievements = {}, heroes = {selected = 'hero_alric', status = {hero_alric = {xp = "
        "0}}}}");
    save_ = std::make_unique<battle_setup::ScratchSave>("screen_map", fake_);
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    zcore::random_seed(7);
  }
  void TearDown() override {
    close();
    sound_db.reset();
    save_.reset();
  }

  // Slot 1 as the text gives it, over the new slot (fields it names replace the new slot's).
  void write_slot(const std::string& fields) {
    Value slot = storage.load_slot(1);
    Value extra = test_data::node(fields);
    extra.as_table()->for_each([&](const Value& k, const Value& v) { slot.set(k, v); });
    ASSERT_TRUE(storage.save_slot(slot, 1));
  }
  Value slot() { return storage.load_slot(1, true); }

  // The map on a screen of `size` pixels (1136 x 640: 16:9).
  void open(Point size = {1136, 640}) {
    close();
    map = std::make_unique<ScreenMap>();
    map->init(size.x, size.y, [this](const ScreenSwitch& o) { outcomes.push_back(o); });
    if (map->window) map->window->read_pointer = [this] { return pointer; };
  }
  void close() {
    if (map) map->destroy();
    map.reset();
  }

  void frames(double seconds, double dt = 1.0 / 30) {
    for (double t = 0; t < seconds - 1e-9; t += dt) map->update(dt);
  }

  zui::ZView* v(const std::string& id) { return map->view(id); }
  bool shown(const std::string& id) {
    zui::ZView* view = v(id);
    return view && !view->hidden;
  }
  std::string text(const std::string& id) {
    auto* l = dynamic_cast<zui::ZLabel*>(v(id));
    return l ? l->text : "<no label " + id + ">";
  }
  std::string image(const std::string& id) {
    zui::ZView* view = v(id);
    return view && view->image_name ? *view->image_name : "<no image>";
  }

  // Display pixels of a point of a view's own space, and of its middle.
  Point pixels_of(const zui::ZView& view, Point local) {
    Point u = game_gui::GameGui::to_window(view, local);
    return {u.x * map->scale + map->window->origin.x, u.y * map->scale + map->window->origin.y};
  }
  Point middle(const zui::ZView& view) {
    return pixels_of(view, {view.size.x / 2, view.size.y / 2});
  }
  void input(platform::EventType type, Point px, bool touch = false, int64_t id = 0) {
    platform::Event e;
    e.type = type;
    e.x = px.x;
    e.y = px.y;
    e.button = 1;
    e.id = id;
    if (type == platform::EventType::mousepressed || type == platform::EventType::mousereleased)
      e.istouch = touch;
    pointer = {
        px.x, px.y,
        type == platform::EventType::mousepressed || type == platform::EventType::touchpressed};
    map->on_input(e);
  }
  void tap_pixels(Point px) {
    input(platform::EventType::mousepressed, px);
    frames(1.0 / 30);
    input(platform::EventType::mousereleased, px);
  }
  void tap(const zui::ZView& view) { tap_pixels(middle(view)); }
  void tap(const std::string& id) {
    zui::ZView* view = v(id);
    ASSERT_TRUE(view) << id;
    tap(*view);
  }
  void key(const std::string& name) {
    platform::Event e;
    e.type = platform::EventType::keypressed;
    e.key = name;
    map->on_input(e);
  }
  int sounds(const std::string& id) {
    int n = 0;
    for (const auto& r : sound_db.request_queue) n += r.id == id;
    return n;
  }

  map_views::LevelFlagView* flag(int i) { return map->map_view ? map->map_view->flag(i) : nullptr; }

  std::unique_ptr<ScreenMap> map;
  std::vector<ScreenSwitch> outcomes;
  zui::ZWindow::Pointer pointer;
  game_module_test::FakeGame fake_;
  std::unique_ptr<battle_setup::ScratchSave> save_;
};

}  // namespace map_fixture
