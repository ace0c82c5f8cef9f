// The world map of the advert-funded edition on the game's own templates and data, over the ad
// store (as "iap" and "fullads"), the ads service and the desktop's advert stand-in on a fake
// clock: the edition's bar, crowns and pop-ups in place of the offers and the more-gems button,
// the offers' icons after the product sync and after a reward, the back key closing the reward
// pop-up then the wheel; the hero room selling a hero for crowns (a lease counted down to its
// end) or for gems.
#include <algorithm>
#include <string>

#include "all-phone/map/hero_room.h"
#include "all-phone/map/hero_roster.h"
#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_fullads.h"
#include "all/i18n.h"
#include "all/screens/fullads_views.h"
#include "all/services/platform_services.h"
#include "all/services/remote_config.h"
#include "all/signals.h"
#include "lib/zcore/format.h"
#include "platform/phone_bridge_ads.h"
#include "tests/all-phone/map/screen_map_fixture.h"
#include "tests/all/commerce/fullads_edition.h"
#include "vh2/game_module.h"

namespace {

namespace pb = platform::phone_bridge;
namespace ps = platform_services;
using zcore::Value;

constexpr double LEASE = 30;

class FulladsMap : public map_fixture::MapScreen {
 protected:
  void SetUp() override {
    MapScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    save_.reset();
    save_ = std::make_unique<battle_setup::ScratchSave>("fullads_map", vh2_game());
    entity_db.load();
    hero_roster::reload_map_data();
    desktop_services::on([this] { return now; });
    storage.save_global(Value::table());
    // The edition's atlas, which the map asks for in this edition.
    zframe::image_db.load_catalogue(texture_size_alias("iphone") / texture_size_alias("iphonehd"),
                                    VH_PATH_ASSETS_GAME_TARGET + "/images/iphonehd", "gui_fullads");
    rc.set("product_fullads_hero_pirate",
           Value::map({{"sku", "hero_pirate"}, {"price_crowns", 20}, {"price_gems", 400},
                       {"crowns_lease_time", LEASE}}));
    rc.set("product_fullads_hero_wizard",
           Value::map({{"sku", "hero_wizard"}, {"price_crowns", 30}, {"price_gems", 600}}));
    // Every hero the room sells has a record; the pirate's and the wizard's are the tests'.
    Value products = Value::list({"hero_pirate", "hero_wizard"});
    for (const char* id : {"hero_priest", "hero_giant", "hero_alien", "hero_dragon", "hero_crab",
                           "hero_monk", "hero_van_helsing", "hero_dracolich", "hero_minotaur",
                           "hero_monkey_god"}) {
      products.push(Value(id));
      rc.set(std::string("product_fullads_") + id,
             Value::map({{"sku", id}, {"price_crowns", 60}, {"price_gems", 1500}}));
    }
    edition_ = std::make_unique<fullads_test::Edition>(products, test_data::node(R"({
      map = {
        {id = 'ship', icon = 'map_fullads_icon_ship', conditions = {player_reached_level = 1},
         rewards_list = {{chance = 1, gems = 30}}},
        {id = 'wheel', icon = 'map_fullads_icon_wheel', view = 'fullads_wheel_view',
         conditions = {player_reached_level = 2},
         rewards_list = {{chance = 1, items = {'hearts'}, crowns = 10}}},
      },
    })"));
    ASSERT_FALSE(HasFailure());
  }
  void TearDown() override {
    close();
    edition_.reset();
    desktop_services::off();
    MapScreen::TearDown();
  }
  void run(double seconds, double dt = 0.1) {
    fullads_test::run_on_clock(now, seconds, dt, [&] { frames(dt, dt); });
  }
  hero_room::HeroSliderItemView* item(const std::string& hero) {
    for (auto* i : hero_room::slider_items(v("hero_room_heroes_slider")))
      if (i->hero_name == hero) return i;
    return nullptr;
  }
  bool disabled(const std::string& id) { return v(id) && v(id)->is_disabled(); }
  std::string price_text(const char* key, int price) {
    return zcore::try_format_values(i18n::_(key), {Value(price)}).value_or("?");
  }
  ps::Fullads& fa() { return ps::fullads(); }

  double now = 1700000000;
  std::unique_ptr<fullads_test::Edition> edition_;
};

TEST_F(FulladsMap, TheEditionsBarCrownsAndPopUpsStandInPlaceOfTheOffers) {
  write_slot("{difficulty = 2, crowns = 25, levels = {{stars = 3}}}");
  open();
  const auto& textures = map->required_textures;
  EXPECT_NE(std::find(textures.begin(), textures.end(), "gui_fullads"), textures.end());
  for (const char* id : {"fullads_bar_view", "map_fullads_icon_ship", "map_fullads_icon_wheel",
                         "map_crowns_label", "fullads_rewards_view", "fullads_wheel_view"})
    EXPECT_TRUE(v(id)) << id;
  for (const char* id : {"top_left_bar_view", "map_more_gems_button", "map_free_gems_view"})
    EXPECT_FALSE(v(id)) << id;
  EXPECT_EQ(text("map_crowns_label"), "25");

  // The bar slides in with the others; once the store's products are synced the ship's offer
  // shows (stage 1 reached), the wheel's not (stage 2 not).
  const double hidden_y = v("fullads_bar_view")->pos.y;
  run(3);
  EXPECT_GT(v("fullads_bar_view")->pos.y, hidden_y);
  EXPECT_TRUE(shown("map_fullads_icon_ship"));
  EXPECT_FALSE(shown("map_fullads_icon_wheel"));

  // The ship's offer by taps: its preview, the advert, which pays the drawn 30 gems, and the
  // reward phase, after which the icons are asked for again: stage 2 reached now, the wheel's
  // offer shows too.
  write_slot("{levels = {{stars = 3}, {stars = 1}}}");
  ps::running_ads()->cache_video_ad();
  run(1.2);
  tap("map_fullads_icon_ship");
  EXPECT_FALSE(shown("map_fullads_icon_ship"));
  ASSERT_TRUE(shown("fullads_rewards_view"));
  EXPECT_TRUE(shown("modal_bg_transparent_view"));
  tap("fullads_rewards_button_play");
  ASSERT_TRUE(pb::desktop().adverts().showing());
  run(8);  // the ads service asks every 3 s
  EXPECT_EQ(slot()["gems"].int_or(-1), 30);
  EXPECT_TRUE(shown("fullads_rewards_button_ok"));
  // Analytics heard of each phase and of the advert.
  const auto& events = pb::desktop().events();
  for (const char* e : {"vh_fullads_preview workflow=ship", "vh_fullads_play_ad workflow=ship",
                        "vh_fullads_reward workflow=ship"})
    EXPECT_EQ(std::count(events.begin(), events.end(), e), 1) << e;
  EXPECT_TRUE(shown("map_fullads_icon_ship"));
  EXPECT_TRUE(shown("map_fullads_icon_wheel"));
  auto offers = fa().get_workflows("map");
  ASSERT_TRUE(offers && offers->size() == 2u);
  fa().do_fullads_workflow((*offers)[1], "preview");
  EXPECT_TRUE(shown("fullads_wheel_view"));

  // The back key closes the reward pop-up first, then the wheel.
  key("escape");
  EXPECT_FALSE(shown("fullads_rewards_view"));
  EXPECT_TRUE(shown("fullads_wheel_view"));
  key("escape");
  EXPECT_FALSE(shown("fullads_wheel_view"));
  EXPECT_FALSE(shown("modal_bg_transparent_view"));
}

TEST_F(FulladsMap, AHeroIsHiredForCrownsUntilItsLeaseEndsOrUnlockedForGems) {
  write_slot("{difficulty = 2, crowns = 25, gems = 450, levels = {{stars = 3}, {stars = 3}}}");
  open();
  run(2);
  map->show_hero_room("hero_pirate");
  // The help's veil tapped at its top, away from the balloons over its middle.
  tap_pixels(pixels_of(*v("hero_room_help_bg"), {347, 20}));
  ASSERT_FALSE(shown("hero_room_help_bg"));

  // For sale: both prices; the slot holds enough of each. Their balloons come once a slot.
  ASSERT_TRUE(shown("hero_room_sel_crowns"));
  ASSERT_TRUE(shown("hero_room_sel_gems"));
  EXPECT_EQ(text("hero_room_sel_crowns"), price_text("FULLADS_BUTTON_HIRE", 20));
  EXPECT_EQ(text("hero_room_sel_gems"), price_text("FULLADS_BUTTON_UNLOCK", 400));
  EXPECT_FALSE(disabled("hero_room_sel_crowns"));
  EXPECT_FALSE(disabled("hero_room_sel_gems"));
  EXPECT_FALSE(shown("hero_room_sel_getit"));
  EXPECT_TRUE(shown("hero_room_help_fullads_crowns"));
  EXPECT_TRUE(shown("hero_room_help_fullads_gems"));
  EXPECT_TRUE(slot()["seen"]["fullads_hero_room_sel_help"].truthy());
  // The wizard's 30 crowns and 600 gems are more than the slot holds.
  item("hero_wizard")->show();
  EXPECT_TRUE(disabled("hero_room_sel_crowns"));
  EXPECT_TRUE(disabled("hero_room_sel_gems"));
  EXPECT_FALSE(shown("hero_room_help_fullads_crowns")) << "once a slot";

  // Hired for crowns: no overlay; the lease's time left once a second.
  item("hero_pirate")->show();
  tap("hero_room_sel_crowns");
  EXPECT_FALSE(shown("iap_progress_view"));
  run(0.5);
  EXPECT_EQ(slot()["crowns"].int_or(-1), 5);
  EXPECT_TRUE(shown("hero_room_sel_select"));
  ASSERT_TRUE(shown("hero_room_fullads_counter"));
  const std::string first = text("hero_room_fullads_counter");
  EXPECT_TRUE(first == "00:00:30" || first == "00:00:29") << first;
  run(10);
  EXPECT_EQ(text("hero_room_fullads_counter"), first == "00:00:30" ? "00:00:20" : "00:00:19");

  // At its end the store takes the hero back and the room shows him for sale again.
  run(LEASE);
  EXPECT_FALSE(shown("hero_room_fullads_counter"));
  EXPECT_TRUE(shown("hero_room_sel_crowns"));
  EXPECT_FALSE(fa().owned("hero_pirate"));
  EXPECT_TRUE(slot()["purchases_fullads"]["hero_pirate"].is_nil());

  // Unlocked for gems: his for good.
  tap("hero_room_sel_gems");
  run(0.5);
  EXPECT_EQ(slot()["gems"].int_or(-1), 50);
  EXPECT_TRUE(shown("hero_room_sel_select"));
  EXPECT_FALSE(shown("hero_room_fullads_counter"));
  run(LEASE + 5);
  EXPECT_TRUE(fa().owned("hero_pirate"));
}

}  // namespace
