// The message box, the purchase-progress overlay and the sparkle burst, in the battle HUD built
// from its templates: each message kind, the buttons' answers, the HUD's handlers of the store's
// and the adverts' ends, the challenge-link question.
#include "all/screens/message_view.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all/challenges.h"
#include "all/i18n.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/platform_services_utils.h"
#include "all/signals.h"
#include "platform/phone_bridge.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/all/log_capture.h"

namespace {

using shop_views::BuyFxParticlesView;
using shop_views::IapProgressView;
using shop_views::MessageView;
using zcore::Value;
namespace zui = zframe::zui;

// ---------------------------------------------------------------------------------------------
// The texts

TEST(MessageTexts, ChannelQuitTextShowsThePiecesItHas) {
  // The text is cut at each "|" and empty pieces are dropped. With two or more pieces the first is
  // left out and the next two are joined by a line feed, so "code|Leaving|See you soon|extra"
  // loses both "code" and "extra". A single piece is shown itself, and nullopt means that there is
  // nothing to show.
  struct Case {
    const char* text;
    std::optional<std::string> label;
  } cases[] = {
      {"code|Leaving|See you soon", "Leaving\nSee you soon"},
      {"code|Leaving|See you soon|extra", "Leaving\nSee you soon"},
      {"||code||Leaving|||See you soon|", "Leaving\nSee you soon"},  // empty pieces dropped
      {"code|Leaving", "Leaving"},
      {"Leaving", "Leaving"},
      {"", std::nullopt},
      {"|||", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(shop_views::channel_quit_text(c.text), c.label) << c.text;
}

TEST(MessageTexts, IapErrorFillsTheAtPlaceholderWithTheStoreName) {
  EXPECT_EQ(shop_views::iap_error_text("Could not reach %@.", "Google Play"),
            "Could not reach Google Play.");
  EXPECT_EQ(shop_views::iap_error_text("No store", "Store"), "No store");
  // Only the placeholder reads as a text directive: another "@" stays.
  EXPECT_EQ(shop_views::iap_error_text("Write to help@example.com about %@.", "Store"),
            "Write to help@example.com about Store.");
  // A translation whose directives do not fit shows as it stands instead of formatting garbage.
  EXPECT_EQ(shop_views::iap_error_text("%d at %@", "Store"), "%d at %@");
  // Two placeholders for one name do not fit either, so neither of them is filled.
  EXPECT_EQ(shop_views::iap_error_text("%@ or %@", "Store"), "%@ or %@");
}

// ---------------------------------------------------------------------------------------------
// In the battle HUD

class ShopMessages : public hud_fixture::HudBattle {
 protected:
  // The challenges, the phone bridge and the deep links outlive a single test. Without this reset
  // the remote settings and link values set by the challenge question's test would reach the tests
  // after it. The battle is destroyed first, before the services its HUD works with are put back.
  void TearDown() override {
    destroy_battle();
    platform::phone_bridge::clear_scripted();
    challenges.init();
    platform_services::deep_links().reset();
    HudBattle::TearDown();
  }
  MessageView* box() { return hud->view_as<MessageView>("message_view"); }
  std::string label() { return text(box(), "message_view_label"); }
  zui::ZView* yes_button() { return box()->get_child_by_id("button_yes"); }
  // Calls the handler directly, so neither the button's place nor its hidden state matters here;
  // visibility needs a check of its own. A failed assert leaves only this helper, not the test
  // that called it, so the test's later checks still run.
  void press(const char* id) {
    zui::ZView* b = box()->get_child_by_id(id);
    ASSERT_TRUE(b && b->on_click) << id;
    b->on_click(1, 0, 0, true, false);
  }
};

TEST_F(ShopMessages, TheHudHoldsTheTemplatedBoxAndOverlayHidden) {
  ASSERT_TRUE(box());
  EXPECT_TRUE(box()->hidden);
  // The yes button has a hidden flag of its own, apart from the box's, because only a question
  // uses it.
  EXPECT_TRUE(yes_button()->hidden);
  auto* progress = hud->view_as<IapProgressView>("iap_progress_view");
  ASSERT_TRUE(progress && progress->spinner);
  EXPECT_TRUE(progress->hidden);
  EXPECT_EQ(text(progress, "iap_progress_view_message"), i18n::_("PROCESSING YOUR REQUEST"));
}

TEST_F(ShopMessages, EachKindShowsItsText) {
  struct Case {
    const char* kind;
    Value arg;
    // Built with the same translation and formatting calls as the product's text, so the cases
    // hold in whatever language is loaded.
    std::string label;
  } cases[] = {
      {"reward", Value(30), zcore::format_values(i18n::_("ADS_REWARD_EARNED"), {Value(30)})},
      {"reward_error", Value(), i18n::_("ADS_NO_REWARD_VIDEO_AVAILABLE")},
      // No store runs in this battle.
      {"iap_error", Value(), shop_views::iap_error_text(i18n::_("IAP_CONNECTION_ERROR"), "Store")},
      {"channel_quit_game", Value("code|Leaving|Bye"), "Leaving\nBye"},
      {"purchase_pending", Value("gem_pack_bag"),
       zcore::format_values(i18n::_("PURCHASE_PENDING_MESSAGE"), {Value("gem_pack_bag")})},
      {"custom_text", Value("Copied!"), "Copied!"},
      {"yes_no_question", Value::map({{"text", Value("Sure?")}}), "Sure?"},
  };
  for (const Case& c : cases) {
    // Hiding first makes the visibility check below prove that this show opened the box, and not
    // the case before it.
    box()->hide();
    EXPECT_TRUE(box()->show(c.kind, c.arg)) << c.kind;
    EXPECT_FALSE(box()->hidden) << c.kind;
    EXPECT_EQ(label(), c.label) << c.kind;
    EXPECT_EQ(yes_button()->hidden, std::string(c.kind) != "yes_no_question") << c.kind;
  }
  // The label is still that of the last case, the question. These three checks look for the
  // inserted words themselves: the expected texts come from the same formatting functions, so a
  // value lost by both sides would pass the comparison in the loop.
  EXPECT_NE(label().find("Sure"), std::string::npos);
  EXPECT_NE(cases[0].label.find("30"), std::string::npos);
  EXPECT_NE(cases[2].label.find("Store"), std::string::npos);
}

TEST_F(ShopMessages, AnEmptyChannelTextKeepsTheLabel) {
  box()->show("custom_text", Value("before"));
  // An empty text has no pieces to show, so the label is left alone and the text of the message
  // before it remains.
  box()->show("channel_quit_game", Value(""));
  EXPECT_EQ(label(), "before");
  // Without a channel service the close button closes.
  press("message_view_close_button");
  EXPECT_TRUE(box()->hidden);
}

TEST_F(ShopMessages, RewardErrorRunsItsCallbackOnceAfterClosing) {
  int runs = 0;
  bool hidden_when_run = false;
  // The callback notes the state of the box at the moment it runs, which tells closing first from
  // running first; a count alone could not.
  box()->show("reward_error", Value(), {.callback = [&] {
                ++runs;
                hidden_when_run = box()->hidden;
              }});
  box()->hide();
  EXPECT_EQ(runs, 0) << "hide runs nothing";
  // Shown again because the close button has to act on an open box. The first callback also adds
  // to the count, so a total of 1 after the press shows that it was replaced and not queued.
  box()->show("reward_error", Value(), {.callback = [&] {
                ++runs;
                hidden_when_run = box()->hidden;
              }});
  // Emptied so that the sound counted below can only come from this press.
  sound_db.request_queue.clear();
  press("message_view_close_button");
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(hidden_when_run);
  EXPECT_EQ(sounds("GUIButtonCommon"), 1);
  box()->show("reward", Value(5));
  press("message_view_close_button");
  EXPECT_EQ(runs, 1) << "a later message drops the callback";

  // Here the second message arrives while the first is still open. The close belongs to the
  // message on show, so the replaced callback is lost, not run late.
  box()->show("reward_error", Value(), {.callback = [&] { ++runs; }});
  box()->show("custom_text", Value("other"));
  press("message_view_close_button");
  EXPECT_EQ(runs, 1) << "replaced before closing";
}

TEST_F(ShopMessages, QuestionYesAndCloseRunTheirAnswerAfterHiding) {
  for (bool yes : {true, false}) {
    std::vector<std::string> answers;
    // Each answer records whether the box was already hidden when it ran. If the box hid after the
    // answer, a message opened by the answer itself would be closed with it.
    box()->show("yes_no_question", Value::map({{"text", Value("Sure?")}}),
                {.yes_fn = [&] { answers.push_back(box()->hidden ? "yes hidden" : "yes shown"); },
                 .no_fn = [&] { answers.push_back(box()->hidden ? "no hidden" : "no shown"); }});
    press(yes ? "button_yes" : "message_view_close_button");
    // Comparing the whole list also proves that the other answer stayed silent.
    EXPECT_EQ(answers, std::vector<std::string>{yes ? "yes hidden" : "no hidden"});
    // Neither answer runs again at a later close.
    box()->show("custom_text", Value("x"));
    press("message_view_close_button");
    EXPECT_EQ(answers.size(), 1u) << yes;
  }
}

TEST_F(ShopMessages, AnUnknownKindChangesNothing) {
  // Captures the logger's errors while the test runs, so the refusal can be checked by its message
  // as well as by the false result.
  LogCapture logs(shop_views::logger(), zcore::log::ERROR_LEVEL);
  EXPECT_FALSE(box()->show("balloon", Value("x")));
  EXPECT_TRUE(box()->hidden) << "a hidden box stays hidden";
  EXPECT_TRUE(logs.has("show_message called with unknown kind. skipping", "ERROR"));

  // A question on show keeps its text, its yes button and its answer.
  int no = 0;
  // Only the no answer is given. It still has to be in place after the refused call, so an unknown
  // kind must be rejected before the label, the buttons or the stored callbacks are touched.
  box()->show("yes_no_question", Value::map({{"text", Value("Sure?")}}), {.no_fn = [&] { ++no; }});
  EXPECT_FALSE(box()->show("balloon", Value("x")));
  EXPECT_FALSE(box()->hidden);
  EXPECT_EQ(label(), "Sure?");
  EXPECT_FALSE(yes_button()->hidden);
  press("message_view_close_button");
  EXPECT_EQ(no, 1);
}

TEST_F(ShopMessages, TheSpinnerTurnsAtHalfATurnASecondAlsoHidden) {
  auto* progress = hud->view_as<IapProgressView>("iap_progress_view");
  ASSERT_TRUE(progress && progress->spinner);
  ASSERT_TRUE(progress->hidden);
  // The angle is in radians and falls as the spinner turns: one second at half a turn a second
  // takes pi off it. The overlay stays hidden throughout, so its update must not depend on being
  // visible.
  const double r0 = progress->spinner->r;
  frames(1);
  EXPECT_NEAR(progress->spinner->r, r0 - std::numbers::pi, 1e-6);
}

// The HUD's handlers of the store's and the adverts' ends.
TEST_F(ShopMessages, TheHudReportsStoreAndAdvertEnds) {
  auto progress_shown = [&] { return shown("iap_progress_view"); };
  signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
  EXPECT_TRUE(progress_shown());

  signals::emit(SGN_PS_PURCHASE_PRODUCT_PENDING, std::string("iap"), false,
                std::string("gem_pack_bag"));
  // The pending message takes the overlay's place; both at once would leave the progress picture
  // over a text that needs closing.
  EXPECT_FALSE(progress_shown());
  EXPECT_FALSE(box()->hidden);
  EXPECT_NE(label().find("gem_pack_bag"), std::string::npos);

  // A purchase that never answered is dropped by the store as a failed one: the overlay goes.
  box()->hide();
  signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
  signals::emit(SGN_PS_PURCHASE_PRODUCT_FINISHED, std::string("iap"), false,
                std::string("gem_pack_bag"), std::string(), false);
  EXPECT_FALSE(progress_shown());
  // The failed purchase only removes the overlay. The box was hidden before the signals, so a
  // message for the failure would show here.
  EXPECT_TRUE(box()->hidden);

  struct Case {
    bool ok;
    // For a failed advert the status decides whether there is a message: a video closed early by
    // the player ends silently, while another failure, here 3, reports that no reward video is
    // available.
    int status;
    Value data;
    std::optional<std::string> label;  // nullopt: no message
  } cases[] = {
      {true, platform_services::REQ_OK,
       Value::map({{"rewards", Value::map({{"gems", Value(50)}})}}),
       zcore::format_values(i18n::_("ADS_REWARD_EARNED"), {Value(50)})},
      {false, platform_services::REQ_ERR_VIDEO_CLOSED_EARLY, Value(), std::nullopt},
      {false, 3, Value(), i18n::_("ADS_NO_REWARD_VIDEO_AVAILABLE")},
  };
  for (const Case& c : cases) {
    // Each round starts with the box hidden and the overlay up, so the checks see only what this
    // advert's end changed.
    box()->hide();
    signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
    sound_db.request_queue.clear();
    signals::emit(SGN_PS_AD_SHOW_VIDEO_FINISHED, std::string("ads"), c.ok, c.data, c.status);
    EXPECT_FALSE(progress_shown()) << c.status;
    EXPECT_EQ(!box()->hidden, c.label.has_value()) << c.status;
    if (c.label) {
      EXPECT_EQ(label(), *c.label) << c.status;
    }
    // The gem sound belongs to an earned reward alone; both failures must leave the queue without
    // it.
    EXPECT_EQ(sounds("InAppEarnGems"), c.ok ? 1 : 0) << c.status;
  }

  signals::emit(SGN_SHOP_SHOW_MESSAGE, std::string("custom_text"), Value("from a signal"));
  EXPECT_EQ(label(), "from a signal");
}

// The challenge link's question through the real box.
TEST_F(ShopMessages, TheChallengeQuestionPausesAndEitherAnswerResumes) {
  // The deep links and challenges are set up afresh for each answer, so the second round does not
  // depend on how the first one ended.
  for (bool yes : {false, true}) {
    platform_services::deep_links().reset();
    challenges.init();
    platform::phone_bridge::Service* links = platform::phone_bridge::desktop().service(90);
    ChallengeSettings s = ChallengeSettings::defaults();
    // Only the switch that enables challenges has a remote value; the other keys answer with an
    // empty value.
    s.remote_value = [](std::string_view key) {
      return key == "challenges_enabled" ? Value(true) : Value();
    };
    challenges.init(s);
    // The link is made by the challenges themselves, so they must be initialised with the settings
    // above before it is asked for.
    const std::string link = challenges.get_share_url(challenges.get_default_acid(false));
    links->values["deep_link"] = link;
    links->values["deep_link_epoch"] = yes ? "1" : "2";
    // Taken before the link is handled, because only the difference counts: yes adds one received
    // challenge, while closing the box adds none.
    const size_t received = challenges.get_from_list("received", false).rows.size();
    hud->process_deep_link(link);
    ASSERT_FALSE(box()->hidden) << yes;
    EXPECT_EQ(label(), i18n::_("CHALLENGE_ACCEPT_LINK_QUESTION"));
    // The battle must stand still while the question is open; the press below has to release it
    // with either answer.
    EXPECT_TRUE(store().paused);
    press(yes ? "button_yes" : "message_view_close_button");
    EXPECT_TRUE(box()->hidden);
    EXPECT_FALSE(store().paused) << yes;
    EXPECT_EQ(challenges.get_from_list("received", false).rows.size(), received + (yes ? 1 : 0))
        << yes;
    frames(0.5);
  }
}

// ---------------------------------------------------------------------------------------------
// The sparkle burst

TEST_F(ShopMessages, ASparkleBurstLeavesAfterOneSecondOfTheClockHoweverSlowTheFrames) {
  // The burst reads its time through the lambda, which refers to this variable, so the test moves
  // the clock separately from the frame time given to update.
  double now = 100;
  auto fx = BuyFxParticlesView::make("inaps_gemParticle_0001", 1, [&] { return now; });
  zui::ZView* layer = hud->view("layer_gui_top");
  ASSERT_TRUE(layer);
  layer->add_child(fx);
  ASSERT_TRUE(fx->particle_system);
  EXPECT_EQ(fx->particle_system->get_count(), BuyFxParticlesView::PARTICLES);
  // Slow frames: a tenth of a second of frame time while the clock runs at a quarter second.
  for (int i = 0; i < 4; ++i) {
    // Four quarters add up to exactly 1 in binary floating point, so the clock stands on the limit
    // without rounding, while the frames have added up to only 0.4 s.
    now += 0.25;
    fx->update(0.1);
  }
  EXPECT_FALSE(fx->is_destroyed()) << "exactly one second has passed";
  now += 0.01;
  // The clock is now at 1.01 s and the frame time at 0.5 s, so a burst that counted frame time
  // would still be alive.
  fx->update(0.1);
  EXPECT_TRUE(fx->is_destroyed());
  // The burst has also taken itself off the layer. The test's own pointer keeps the object alive,
  // so it can still be read.
  EXPECT_EQ(fx->parent, nullptr);
}

}  // namespace
