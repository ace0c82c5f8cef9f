// The battle HUD of the advert-funded edition, over the ad store (as "iap" and "fullads"), the
// ads service and the desktop's advert stand-in on a fake clock: the edition's atlas, pop-up and
// gnome; the gnome's delayed show, its tap opening the offer over the held battle, the advert
// and the reward phase; a failed advert's message whose closing goes on; the outcome panels'
// bonus label; the defeat's restart and quit through their offers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_fullads.h"
#include "all/i18n.h"
#include "all/screens/fullads_views.h"
#include "all/screens/message_view.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_http.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "all/signals.h"
#include "all/storage.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/format.h"
#include "lib/zframe/image_db.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_ads.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/all/commerce/fullads_edition.h"
#include "tests/support/desktop_services.h"
#include "tests/support/data_node.h"

namespace {

namespace pb = platform::phone_bridge;
namespace ps = platform_services;
using zcore::Value;

constexpr int ADMOB = fullads_test::Edition::ADMOB;

class FulladsHud : public hud_fixture::HudBattle {
 protected:
  bool battle_at_set_up() const override { return false; }

  // The edition's atlas, which the director loads with the HUD's in this edition.
  static void SetUpTestSuite() {
    HudBattle::SetUpTestSuite();
    if (!ready_) return;
    const double scale = game_gui::GameGui::ref_res() / texture_size_alias("iphonehd");
    zframe::image_db.queue_load_atlas(scale, VH_PATH_ASSETS_GAME_TARGET + "/images/iphonehd",
                                      "gui_fullads");
    for (int k = 0; k < 20000 && !zframe::image_db.queue_load_done(); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void SetUp() override {
    HudBattle::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    desktop_services::on([this] { return now; });
    edition_ = std::make_unique<fullads_test::Edition>(Value::list({}), test_data::node(R"({
      ingame = {{id = 'gnome', icon = 'ingame_fullads_icon_gnome',
                 i18n = {preview_title = 'FULLADS_REWARDS_PREVIEW_TITLE',
                         rewards_title = 'FULLADS_REWARDS_TITLE',
                         play_button_text = 'FULLADS_BUTTON_WATCH'},
                 rewards_list = {{chance = 1, gems = 20}}}},
      victory = {{id = 'bonus', rewards_list = {{chance = 1, gems_multiplier = 4}}}},
      defeat_endless = {{id = 'none_drawn', rewards_list = {{chance = 0, gems_multiplier = 4}}}},
      defeat_quit = {{id = 'quit_ad'}},
    })"));
    ASSERT_FALSE(HasFailure());
    start_battle();
    touched_ = signals::register_handler(SGN_FULLADS_WORKFLOW_ICON_TOUCHED,
                                         [this](const std::string& id) { touched.push_back(id); });
  }
  void TearDown() override {
    signals::remove(touched_);
    destroy_battle();
    edition_.reset();
    desktop_services::off();
    HudBattle::TearDown();
  }

  // Frames of the HUD with the registry polled as the director does, on the fake clock.
  void run(double seconds, double dt = 0.1) {
    fullads_test::run_on_clock(now, seconds, dt, [&] { frames(dt, dt); });
  }
  // An advert the stand-in's network has ready.
  void advert_ready() {
    ps::running_ads()->cache_video_ad();
    run(1.2);
    ASSERT_TRUE(ps::running_ads()->get_provider_with_video_ad());
  }
  shop_views::FulladsRewardsView* popup() {
    return hud->view_as<shop_views::FulladsRewardsView>("fullads_rewards_view");
  }
  int gems() { return int(storage.load_slot()["gems"].number_or(0)); }

  double now = 1700000000;
  std::vector<std::string> touched;
  std::unique_ptr<fullads_test::Edition> edition_;
  signals::Handle touched_;
};

TEST_F(FulladsHud, TheGnomeOpensItsOfferOverTheHeldBattleAndTheAdvertPaysIt) {
  const std::vector<std::string> textures = game_gui::GameGui::required_textures();
  EXPECT_NE(std::find(textures.begin(), textures.end(), "gui_fullads"), textures.end());
  ASSERT_TRUE(popup()) << "the template built with `fullads` true";
  ASSERT_TRUE(v("ingame_fullads_icon_gnome"));
  EXPECT_FALSE(shown("ingame_fullads_icon_gnome"));

  // Asked for (as a wave comes), the gnome comes 1.5 s later with its laugh.
  hud->refresh_fullads_icons();
  run(1.4);
  EXPECT_FALSE(shown("ingame_fullads_icon_gnome"));
  EXPECT_EQ(sounds("fullads_gnome_laugh"), 0);
  run(0.2);
  EXPECT_TRUE(shown("ingame_fullads_icon_gnome"));
  EXPECT_EQ(sounds("fullads_gnome_laugh"), 1);

  // Its tap tells the ad store and shows the preview over the held battle.
  advert_ready();
  tap_view("ingame_fullads_icon_gnome");
  EXPECT_EQ(touched, (std::vector<std::string>{"gnome"}));
  EXPECT_FALSE(shown("ingame_fullads_icon_gnome"));
  ASSERT_FALSE(popup()->hidden);
  EXPECT_TRUE(shown("fullads_rewards_button_play"));
  EXPECT_TRUE(store().paused);

  // The advert plays, pays the drawn 20 gems, and the pop-up turns to its reward phase.
  const int before = gems();
  tap_view("fullads_rewards_button_play");
  ASSERT_TRUE(pb::desktop().adverts().showing());
  EXPECT_TRUE(shown("iap_progress_view"));
  run(8);
  EXPECT_FALSE(pb::desktop().adverts().showing());
  EXPECT_FALSE(shown("iap_progress_view"));
  EXPECT_EQ(gems(), before + 20);
  EXPECT_FALSE(popup()->hidden);
  EXPECT_TRUE(shown("fullads_rewards_button_ok"));
  EXPECT_FALSE(shown("fullads_rewards_button_play"));
  // The icons were asked for again: the gnome's offer passes still.
  run(1.6);
  EXPECT_TRUE(shown("ingame_fullads_icon_gnome"));
  tap_view("fullads_rewards_button_ok");
  EXPECT_TRUE(popup()->hidden);
  EXPECT_FALSE(store().paused);
}

// A failed advert (not closed early) shows "reward_error"; closing it runs the offer's `after`.
TEST_F(FulladsHud, AFailedAdvertsMessageGoesOnOnceClosed) {
  advert_ready();
  pb::desktop().adverts().network(ADMOB)->ending = pb::AdvertStandIn::Ending::failed;
  int afters = 0;
  bool quit_now = false;
  hud->through_fullads("defeat_quit", [&] {
    ++afters;
    quit_now = true;
  });
  EXPECT_EQ(afters, 0) << "the offer's interstitial advert first";
  run(8);
  ASSERT_TRUE(shown("message_view"));
  EXPECT_EQ(text(v("message_view"), "message_view_label"), i18n::_("ADS_NO_REWARD_VIDEO_AVAILABLE"));
  EXPECT_EQ(afters, 0);
  tap_view("message_view_close_button");
  EXPECT_FALSE(shown("message_view"));
  EXPECT_EQ(afters, 1);
  EXPECT_TRUE(quit_now);
}

TEST_F(FulladsHud, TheDefeatsWaysGoOnAtOnceWithoutAnOfferOrAnAdvert) {
  int restarts = 0, quits = 0;
  // No "defeat_restart" offer at all: at once.
  hud->through_fullads("defeat_restart", [&] { ++restarts; });
  EXPECT_EQ(restarts, 1);
  // An offer but no advert ready: at once, no message.
  hud->through_fullads("defeat_quit", [&] { ++quits; });
  EXPECT_EQ(quits, 1);
  EXPECT_FALSE(shown("message_view"));
  // With an advert: after it, watched to its end.
  advert_ready();
  hud->through_fullads("defeat_quit", [&] { ++quits; });
  EXPECT_EQ(quits, 1);
  run(8);
  EXPECT_EQ(quits, 2);
}

// The outcome panels' bonus: the first offer's multiplier + 1 (2 + 1 when it drew none); the
// endless defeat's button reads its offers as the victory's does (one button here).
TEST_F(FulladsHud, TheBonusButtonPromisesTheMultiplierPlusOne) {
  struct Case {
    const char* context;
    const char* button;
    int times;
  } cases[] = {{"defeat_endless", "fullads_gems_multiplier", 3},
               {"victory", "fullads_gems_multiplier", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.context);
    hud->show_fullads_bonus(c.context, c.button);
    ASSERT_TRUE(shown(c.button));
    auto* l = dynamic_cast<zframe::zui::ZLabel*>(v(c.button));
    ASSERT_TRUE(l);
    const std::string fmt = i18n::_("FULLADS_VICTORY_CLAIM_BONUS");
    EXPECT_EQ(l->text, zcore::try_format_values(fmt, {Value(c.times)}).value_or("?"));
    EXPECT_NE(l->text.find(std::to_string(c.times)), std::string::npos) << l->text;
  }
  // Its tap (the panel itself is not shown here) draws anew and opens the drawn offer.
  zframe::zui::ZView* bonus = v("fullads_gems_multiplier");
  ASSERT_TRUE(bonus->on_click);
  bonus->on_click(1, 0, 0, true, false);
  EXPECT_FALSE(shown("fullads_gems_multiplier"));
  ASSERT_FALSE(popup()->hidden);
  tap_view("fullads_rewards_close_button");
  EXPECT_TRUE(popup()->hidden);
  EXPECT_TRUE(outcomes.empty()) << "closing the preview does not leave";
}

}  // namespace
