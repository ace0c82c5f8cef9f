// The advert offers' reward pop-up built from its template in a window with its dimming layer:
// the reward of each kind, the two phases on one instance, what hiding emits and when OK runs
// the offer's `after`; the glows' and bursts' emission; the particle system's setters by name.
#include "all/screens/fullads_views.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all/i18n.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "constants.h"
#include "globals.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/zui_db.h"
#include "lib/zframe/zui_window.h"
#include "tests/support/expected_errors.h"
#include "tests/support/gl_window.h"

namespace {

namespace zui = zframe::zui;
namespace ps = platform_services;
using shop_views::FulladsRewardsView;
using shop_views::RewardParticles;
using zcore::Value;

// Builds the pop-up from its real template inside a window and drives it without waiting, by
// feeding time to `timer` and to the views by hand. The window owns the views; `popup` is a plain
// pointer into it and is valid only as long as the window is.
class FulladsPopups : public test_support::WithGlWindow<> {
 protected:
  static void SetUpTestSuite() {
    WithGlWindow::SetUpTestSuite();
    // When preparation fails `ready_` stays false, and the assertion in SetUp then reports it in
    // each test.
    if (!gl_ok_ || !game_gui::prepare_for_tools(true)) return;
    const double scale = game_gui::GameGui::ref_res() / texture_size_alias("iphonehd");
    zframe::image_db.queue_load_atlas(scale, VH_PATH_ASSETS_GAME_TARGET + "/images/iphonehd",
                                      "gui_fullads");
    // The atlas is loaded through a queue, so this polls until the queue is done, for at most
    // 20000 sleeps of 1 ms.
    for (int k = 0; k < 20000 && !zframe::image_db.queue_load_done(); ++k)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ready_ = true;
  }
  void SetUp() override {
    WithGlWindow::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(ready_);
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    for (const char* group : {"common", "fullads_sounds"}) sound_db.load_group_now(group);
    window = std::make_shared<zui::ZWindow>();
    window->initialize({});
    window->size = {694, 320};
    veil = std::make_shared<zui::ZView>();
    veil->initialize({});
    // The veil is known by this id. It starts hidden, so a test can tell that `show` uncovered it
    // and that hiding the pop-up covered it again.
    veil->id = "modal_bg_transparent_view";
    veil->hidden = true;
    window->add_child(veil);
    const Value node = zframe::zui_db.get_table("fullads_rewards_view", Value::table());
    auto p = zui::build_as<FulladsRewardsView>(node);
    ASSERT_TRUE(p);
    popup = p.get();
    window->add_child(p);
    // With the fixture's timer, delayed steps and tweens advance only when a test updates it.
    popup->use_timer(&timer);
    // The three handlers write to a single list, so the tests can check the order of the signals
    // and not just that each one came.
    shown_h = signals::register_handler(
        SGN_FULLADS_REWARDS_SHOWN,
        [this](const ps::WorkflowPtr&, const std::string& ph) { events.push_back("shown " + ph); });
    hidden_h = signals::register_handler(
        SGN_FULLADS_REWARDS_HIDDEN,
        [this](const ps::WorkflowPtr&, const std::string&) { events.push_back("hidden"); });
    gems_h = signals::register_handler(SGN_SHOP_GEMS_CHANGED, [this] { events.push_back("gems"); });
  }
  void TearDown() override {
    // The handlers hold `this` and must go before the fixture does. They are removed ahead of
    // `destroy`, so nothing sent while closing is recorded.
    for (signals::Handle h : {shown_h, hidden_h, gems_h}) signals::remove(h);
    if (window) window->destroy();
    sound_db.reset();
  }
  static ps::WorkflowPtr offer(Value rewards) {
    auto wf = std::make_shared<ps::FulladsWorkflow>();
    wf->data.set("id", "test_offer");
    wf->data.set("rewards", std::move(rewards));
    // These values are translation keys. The pop-up translates them when it shows, and the tests
    // compare its labels with the translated texts.
    wf->data.set("i18n", Value::map({{"preview_title", "FULLADS_REWARDS_PREVIEW_TITLE"},
                                     {"rewards_title", "FULLADS_REWARDS_TITLE"},
                                     {"play_button_text", "FULLADS_BUTTON_WATCH"}}));
    return wf;
  }
  zui::ZView* v(const std::string& id) {
    // A missing child is reported here, but the null is still returned, so the helpers below check
    // for it before using the view.
    zui::ZView* c = popup->get_child_by_id(id);
    EXPECT_TRUE(c) << id;
    return c;
  }
  bool shown(const std::string& id) {
    zui::ZView* c = v(id);
    return c && !c->hidden;
  }
  std::string text(const std::string& id) {
    auto* l = dynamic_cast<zui::ZLabel*>(v(id));
    // "?" matches none of the expected texts, so a view that is missing or is not a label fails
    // the caller's comparison as well.
    return l ? l->text : "?";
  }
  std::string image(const std::string& id) {
    zui::ZView* c = v(id);
    // A view without a picture gives an empty string, which keeps it apart from a missing view's
    // "?".
    return c ? c->image_name.value_or("") : "?";
  }
  void tap(const std::string& id) {
    zui::ZView* b = v(id);
    ASSERT_TRUE(b && b->on_click) << id;
    // Calls the handler directly, with no hit test, so a tap works wherever the button lies. A
    // failed assertion above leaves this helper but not the test that called it.
    b->on_click(1, 0, 0, true, false);
  }
  RewardParticles* fx(const std::string& id) { return dynamic_cast<RewardParticles*>(v(id)); }

  static inline bool ready_ = false;
  std::shared_ptr<zui::ZWindow> window;
  std::shared_ptr<zui::ZView> veil;
  FulladsRewardsView* popup = nullptr;
  platform::Timer timer;
  std::vector<std::string> events;
  signals::Handle shown_h, hidden_h, gems_h;
};

TEST_F(FulladsPopups, EachRewardShowsItsPicturesAndAmounts) {
  struct Case {
    const char* name;
    // The multiplier's caption is `total_gems`, 90, and not the 60 under `gems`. With two items
    // the second takes the right-hand side; the 5 crowns are then not shown and the caption is
    // hidden.
    Value rewards;
    bool single;
    std::string single_image, single_caption;  // the single group's
    std::string left, right, right_caption;    // the two-part group's ("" caption: hidden)
  } cases[] = {
      {"gem multiplier", Value::map({{"gems_multiplier", 2}, {"gems", 60}, {"total_gems", 90}}),
       true, "fullads_reward_big_gems", "90", "", "", ""},
      {"item and crowns", Value::map({{"items", Value::list({"dynamite"})}, {"crowns", 50}}), false,
       "", "", "fullads_reward_big_dynamite", "fullads_reward_big_crowns", "50"},
      {"item and gems", Value::map({{"items", Value::list({"freeze"})}, {"gems", 20}}), false, "",
       "", "fullads_reward_big_freeze", "fullads_reward_big_gems", "20"},
      {"two items", Value::map({{"items", Value::list({"hearts", "coins"})}, {"crowns", 5}}), false,
       "", "", "fullads_reward_big_hearts", "fullads_reward_big_coins", ""},
      // Neither multiplier nor item: its gems or crowns alone.
      {"crowns alone", Value::map({{"crowns", 10}}), true, "fullads_reward_big_crowns", "10", "",
       "", ""},
      {"gems alone", Value::map({{"gems", 30}}), true, "fullads_reward_big_gems", "30", "", "", ""},
  };
  // The cases share one pop-up, so each `show` must also undo the layout of the case before, such
  // as going from the two-part group back to the single one.
  for (const Case& c : cases) {
    popup->show(offer(c.rewards), "preview");
    EXPECT_EQ(shown("fullads_reward_single"), c.single) << c.name;
    EXPECT_EQ(shown("fullads_reward_multiple"), !c.single) << c.name;
    if (c.single) {
      EXPECT_TRUE(shown("fullads_reward_item")) << c.name;
      EXPECT_EQ(image("fullads_reward_item"), c.single_image) << c.name;
      EXPECT_EQ(text("fullads_reward_item_caption"), c.single_caption) << c.name;
      // The centre glows; the sides do not.
      EXPECT_TRUE(fx("fullads_reward_fx_highlight_0")->ps->is_active()) << c.name;
    } else {
      EXPECT_TRUE(shown("fullads_reward_item_+")) << c.name;
      EXPECT_EQ(image("fullads_reward_item_1"), c.left) << c.name;
      EXPECT_EQ(image("fullads_reward_item_2"), c.right) << c.name;
      EXPECT_EQ(shown("fullads_reward_item_2_caption"), !c.right_caption.empty()) << c.name;
      if (!c.right_caption.empty()) {
        EXPECT_EQ(text("fullads_reward_item_2_caption"), c.right_caption) << c.name;
      }
    }
    popup->hide();
  }
}

TEST_F(FulladsPopups, PreviewThenRewardIsOnePopUpWhoseOkRunsAfterOnceHidden) {
  ps::WorkflowPtr wf = offer(Value::map({{"items", Value::list({"dynamite"})}, {"crowns", 50}}));
  // `after` writes to the same list as the signals, which places it in their order.
  wf->after = [this] { events.push_back("after"); };
  popup->show(wf, "preview");
  EXPECT_FALSE(popup->hidden);
  EXPECT_FALSE(veil->hidden);
  EXPECT_EQ(text("fullads_rewards_title"), i18n::_("FULLADS_REWARDS_PREVIEW_TITLE"));
  EXPECT_EQ(text("fullads_rewards_button_play"), i18n::_("FULLADS_BUTTON_WATCH"));
  EXPECT_TRUE(shown("fullads_rewards_close_button"));
  EXPECT_TRUE(shown("fullads_rewards_button_play"));
  EXPECT_FALSE(shown("fullads_rewards_button_ok"));
  // In the preview the glows run but the bursts have emitted nothing.
  EXPECT_FALSE(fx("fullads_reward_fx_boom_1")->ps->get_count());
  EXPECT_TRUE(fx("fullads_reward_fx_highlight_1")->ps->is_active());
  EXPECT_TRUE(fx("fullads_reward_fx_highlight_2")->ps->is_active());

  // The second phase is shown without hiding the first. The workflow stays the same, and the
  // events checked below contain no "hidden" between the two.
  popup->show(wf, "reward");
  EXPECT_EQ(popup->workflow, wf);
  EXPECT_EQ(text("fullads_rewards_title"), i18n::_("FULLADS_REWARDS_TITLE"));
  EXPECT_FALSE(shown("fullads_rewards_close_button"));
  EXPECT_FALSE(shown("fullads_rewards_button_play"));
  EXPECT_TRUE(shown("fullads_rewards_button_ok"));
  // Both sides burst and their pictures pop in from 1.4 back to 1.
  EXPECT_EQ(fx("fullads_reward_fx_boom_1")->ps->get_count(), 80);
  // 80 is the burst of the "explosion" style when its node gives no count of its own.
  EXPECT_EQ(fx("fullads_reward_fx_boom_2")->ps->get_count(), 80);
  EXPECT_DOUBLE_EQ(v("fullads_reward_item_1")->scale.x, 1.4);
  // Ten steps of 0.1 s make one second, given to both the timer and the view, which is enough for
  // the picture to settle at scale 1.
  for (int i = 0; i < 10; ++i) {
    timer.update(0.1);
    popup->update(0.1);
  }
  EXPECT_NEAR(v("fullads_reward_item_1")->scale.x, 1, 1e-9);
  EXPECT_EQ(events, (std::vector<std::string>{"shown preview", "shown reward"}));

  // OK hides the pop-up and lets go of the workflow. The gem label is refreshed first, then the
  // hidden signal goes out, and `after` comes last, so it can rely on the pop-up being gone.
  tap("fullads_rewards_button_ok");
  EXPECT_TRUE(popup->hidden);
  EXPECT_TRUE(veil->hidden);
  EXPECT_FALSE(popup->workflow);
  EXPECT_EQ(events,
            (std::vector<std::string>{"shown preview", "shown reward", "gems", "hidden", "after"}));
  // Closing a preview hides it without running `after`.
  events.clear();
  // The same workflow still carries its `after`, so its absence from the events shows that the
  // close button does not run it.
  popup->show(wf, "preview");
  tap("fullads_rewards_close_button");
  EXPECT_EQ(events, (std::vector<std::string>{"shown preview", "gems", "hidden"}));
}

TEST_F(FulladsPopups, TheRaysTurnWhileThePopUpShows) {
  zui::ZView* rays = v("fullads_rewards_fx_rays");
  popup->show(offer(Value::map({{"gems", 30}})), "preview");
  // The start angle is read after `show`, so the test holds whatever angle the rays begin at.
  const double r0 = rays->r;
  popup->update(0.5);
  EXPECT_NEAR(rays->r - r0, FulladsRewardsView::RAYS_SPEED * 0.5, 1e-9);
}

// --- the lucky wheel -----------------------------------------------------------------------------

class FulladsWheel : public FulladsPopups {
 protected:
  void SetUp() override {
    FulladsPopups::SetUp();
    // A failed assertion in the base SetUp returns from that function alone. Without this check
    // the code below would go on with a window that may not exist.
    if (IsSkipped() || HasFatalFailure()) return;
    // The map's node declares the wheel's class over the template's.
    Value node = zcore::deep_copy(zframe::zui_db.get_table("fullads_wheel_view", Value::table()));
    // The class is set on a deep copy; writing to the node from the database would change the
    // template for whatever is built from it later.
    node.set("class", "FulladsWheelView");
    auto w = zui::build_as<shop_views::FulladsWheelView>(node);
    ASSERT_TRUE(w);
    wheel = w.get();
    window->add_child(w);
    wheel->use_timer(&timer);
  }
  static ps::WorkflowPtr wheel_offer(Value drawn) {
    ps::WorkflowPtr wf = offer(std::move(drawn));
    wf->data.set("view", "fullads_wheel_view");
    // The drawn reward, under `rewards`, is separate from this list of what could be drawn. The
    // list supplies the sectors' texts and the odds, and its chances add up to 1.
    wf->data.set(
        "rewards_list",
        Value::list(
            {Value::map({{"chance", 0.125}, {"items", Value::list({"hearts"})}, {"crowns", 10}}),
             Value::map({{"chance", 0.29}, {"items", Value::list({"coins"})}, {"crowns", 25}}),
             Value::map({{"chance", 0.585}, {"items", Value::list({"freeze"})}, {"gems", 40}})}));
    return wf;
  }
  zui::ZView* w(const std::string& id) {
    zui::ZView* c = wheel->get_child_by_id(id);
    EXPECT_TRUE(c) << id;
    return c;
  }
  void run(double seconds) {
    // Time passes in steps of 0.05 s, the timer first and then the window, which carries it to the
    // views inside. The slack stops rounding in the sum from adding a step.
    for (double t = 0; t < seconds - 1e-9; t += 0.05) {
      timer.update(0.05);
      window->update(0.05);
    }
  }
  shop_views::FulladsWheelView* wheel = nullptr;
};

TEST_F(FulladsWheel, ThePreviewWritesTheSectorsAndTheOdds) {
  ps::WorkflowPtr wf =
      wheel_offer(Value::map({{"items", Value::list({"hearts"})}, {"crowns", 10}}));
  wheel->show(wf, "preview");
  // Sector 0 under the pointer at every show.
  EXPECT_DOUBLE_EQ(w("fullads_wheel")->r, -std::numbers::pi / 2);
  // The label is looked up under its own sector's view, because child ids such as fawi_text and
  // fawi_item are reused from one sector to the next.
  auto* hearts =
      dynamic_cast<zui::ZLabel*>(w("fullads_wheel_hearts")->get_child_by_id("fawi_text"));
  ASSERT_TRUE(hearts);
  EXPECT_EQ(hearts->text, "10");
  EXPECT_EQ(w("fullads_wheel_coins")->get_child_by_id("fawi_item")->image_name.value_or(""),
            "fullads_reward_icon_coins");
  auto* odds = dynamic_cast<zui::ZLabel*>(w("fullads_wheel_prob_desc"));
  ASSERT_TRUE(odds);
  // Halves are shown downwards: 12.5 becomes 12% and 58.5 becomes 58%, so the three lines add up
  // to 99 and not 100.
  EXPECT_EQ(odds->text, i18n::_("INAPP_NAME_hearts") + ": 12%\n" + i18n::_("INAPP_NAME_coins") +
                            ": 29%\n" + i18n::_("INAPP_NAME_freeze") + ": 58%\n");
  for (const char* id :
       {"fullads_wheel_close_button", "fullads_wheel_button_play", "fullads_wheel_button_info"})
    EXPECT_FALSE(w(id)->hidden) << id;
  EXPECT_TRUE(w("fullads_wheel_button_ok")->hidden);
  EXPECT_FALSE(wheel->hide_disabled);
  // The info button opens the odds; their close button shuts them.
  w("fullads_wheel_button_info")->on_click(1, 0, 0, true, false);
  EXPECT_FALSE(w("fullads_wheel_prob_view")->hidden);
  w("fullads_wheel_prob_close_button")->on_click(1, 0, 0, true, false);
  EXPECT_TRUE(w("fullads_wheel_prob_view")->hidden);
  // Closing it refreshes the gem label and says nothing else.
  events.clear();
  w("fullads_wheel_close_button")->on_click(1, 0, 0, true, false);
  EXPECT_TRUE(wheel->hidden);
  // Unlike the rewards pop-up, the wheel sends no hidden signal when a preview is closed.
  EXPECT_EQ(events, (std::vector<std::string>{"gems"}));
}

TEST_F(FulladsWheel, TheSpinStopsOnTheDrawnSectorAndLocksUntilOk) {
  ps::WorkflowPtr wf =
      wheel_offer(Value::map({{"items", Value::list({"hearts"})}, {"gems", 0}, {"crowns", 10}}));
  // The drawn reward also carries gems of 0. That zero must not take the second place, which goes
  // to the 10 crowns checked after the reveal.
  wheel->show(wf, "preview");
  wheel->show(wf, "reward");
  EXPECT_TRUE(wheel->hide_disabled);
  for (const char* id : {"fullads_wheel_close_button", "fullads_wheel_button_play",
                         "fullads_wheel_button_info", "fullads_wheel_button_ok"})
    EXPECT_TRUE(w(id)->hidden) << id;
  // The `run` calls add up: 1.5 s is mid-turn, 2.6 s after the turn, 3.9 s after the reveal and
  // 5.6 s once OK is offered.
  run(1.5);
  EXPECT_TRUE(wheel->sound_on);  // turning
  wheel->hide();                 // the back key's and the close button's hide
  // While `hide_disabled` is set, `hide` does nothing, so the player cannot close the wheel before
  // the reward has been shown.
  EXPECT_FALSE(wheel->hidden);
  run(1.1);
  const double pi = std::numbers::pi;
  // From the start angle of -pi / 2 the wheel makes two full turns, 4 pi, and then 6 pi / 5 more
  // to bring the hearts sector under the pointer.
  EXPECT_NEAR(w("fullads_wheel")->r, -4 * pi - 6 * pi / 5 - pi / 2, 1e-9);
  EXPECT_FALSE(wheel->sound_on);  // the ticks stop with the turn
  run(1.3);                       // 3.9 s: revealed
  EXPECT_EQ(w("fullads_wheel_item_1")->image_name.value_or(""), "fullads_reward_big_hearts");
  EXPECT_EQ(w("fullads_wheel_item_2")->image_name.value_or(""), "fullads_reward_big_crowns");
  EXPECT_EQ(dynamic_cast<zui::ZLabel*>(w("fullads_wheel_item_2_caption"))->text, "10");
  EXPECT_FALSE(w("fullads_wheel_item_1")->hidden);
  // The reveal does not lift the lock; that comes later, together with the OK button.
  EXPECT_TRUE(wheel->hide_disabled);
  run(1.7);  // 5.6 s
  EXPECT_FALSE(w("fullads_wheel_button_ok")->hidden);
  EXPECT_FALSE(wheel->hide_disabled);
  EXPECT_NEAR(w("fullads_wheel_item_1")->pos.x, 120, 1e-6);
  w("fullads_wheel_button_ok")->on_click(1, 0, 0, true, false);
  EXPECT_TRUE(wheel->hidden);
  // The next show turns the wheel back and brings its alpha back.
  wheel->show(wf, "preview");
  // A spin leaves the wheel turned and faded and its prize pictures on show, so the next `show`
  // has to put back all three for the same instance to be used again.
  EXPECT_DOUBLE_EQ(w("fullads_wheel")->r, -pi / 2);
  EXPECT_DOUBLE_EQ(w("fullads_wheel")->alpha, 1);
  EXPECT_TRUE(w("fullads_wheel_item_1")->hidden);
}

TEST_F(FulladsWheel, ARewardWithoutASectorIsRevealedWithoutSpinning) {
  ps::WorkflowPtr wf =
      wheel_offer(Value::map({{"items", Value::list({"atomic_bomb"})}, {"gems", 15}}));
  {
    // The errors are expected just for this call, because the block ends before the checks. This
    // reward lacks both a sector and a big picture, hence two messages.
    test_log::ExpectErrors expected(
        {"the wheel has no sector for the reward atomic_bomb", "fullads_reward_big_atomic_bomb"});
    wheel->show(wf, "reward");
  }
  EXPECT_DOUBLE_EQ(w("fullads_wheel")->r, -std::numbers::pi / 2);
  EXPECT_FALSE(w("fullads_wheel_item_2")->hidden);
  // With no turn to wait for, OK is there within 2 s, where the full spin needed more than 3.9 s.
  run(2);
  EXPECT_FALSE(w("fullads_wheel_button_ok")->hidden);
}

// --- the glows and bursts ----------------------------------------------------------------------

std::shared_ptr<RewardParticles> particles(const std::string& style, Value extra = Value::table()) {
  Value node = Value::map({{"class", "RewardParticles"},
                           {"style", style},
                           {"size", Value::map({{"x", 30}, {"y", 20}})}});
  // The extra entries are written after the basic ones, so a key given in both takes the value
  // from `extra`.
  extra.as_table()->for_each([&](const Value& k, const Value& val) { node.set(k, val); });
  return zui::build_as<RewardParticles>(node);
}

TEST_F(FulladsPopups, GlowsEmitOnlyOnceStartedAndBurstsByTheirCount) {
  auto highlight = particles("highlight", Value::map({{"stopped", true}}));
  ASSERT_TRUE(highlight && highlight->ps);
  // Two seconds go by without a particle because the node says `stopped`; the style does not start
  // by itself here.
  highlight->update(2);
  EXPECT_EQ(highlight->ps->get_count(), 0);
  highlight->start();
  for (int i = 0; i < 20; ++i) highlight->update(0.05);
  EXPECT_GT(highlight->ps->get_count(), 0);
  // Started inside the ellipse of its size.
  for (const auto& p : highlight->ps->particles())
    EXPECT_LE(std::pow(p.x / 30, 2) + std::pow(p.y / 20, 2), 1 + 1e-9);
  // Stopping ends the emission but does not remove living particles; they go as their lives run
  // out.
  highlight->stop();
  highlight->update(1);
  EXPECT_EQ(highlight->ps->get_count(), 0);  // lives of at most 0.9 s ran out

  struct Case {
    const char* style;
    Value extra;
    // The number of particles present right after `start`, with no update between. A `burst` in
    // the node replaces the style's own count, and a field has 0 because it emits by rate alone.
    int per_start;
  } cases[] = {
      {"explosion", Value::map({{"stopped", true}}), 80},
      {"explosion", Value::map({{"stopped", true}, {"burst", 12}}), 12},
      {"explosion_big", Value::map({{"stopped", true}}), 120},
      {"field", Value::map({{"stopped", true}}), 0},
  };
  for (const Case& c : cases) {
    auto fx = particles(c.style, c.extra);
    ASSERT_TRUE(fx && fx->ps) << c.style;
    fx->start();
    EXPECT_EQ(fx->ps->get_count(), c.per_start) << c.style;
  }
  // A field runs from the start at 20 a second; its params may change the rate.
  auto field = particles("field");
  // A quarter of a second at 20 a second gives 5 particles, and the same time at 40 gives 10. The
  // unknown name in the second node is passed over without keeping the rate beside it from being
  // applied.
  field->update(0.25);
  EXPECT_EQ(field->ps->get_count(), 5);
  auto faster = particles(
      "field",
      Value::map({{"particle_params",
                   Value::map({{"EmissionRate", 40},
                               {"NoSuchSetter", 1},
                               {"Colors", Value::list({Value::list({255, 255, 255, 255}),
                                                       Value::list({255, 255, 255, 0})})}})}}));
  faster->update(0.25);
  EXPECT_EQ(faster->ps->get_count(), 10);
}

TEST(ParticleSetters, NamedSettersTakeTheirArgumentsOrRefuse) {
  platform::ParticleSystem ps(nullptr, 10);
  struct Case {
    const char* name;
    std::vector<double> args;
    // Whether `set` accepts the call. It refuses an unknown name and a wrong number of values:
    // Speed wants both ends of its range, and Colors wants groups of four, so 8 values pass and 3
    // do not.
    bool taken;
  } cases[] = {
      {"EmissionRate", {20}, true},
      {"EmissionRate", {}, false},
      {"Speed", {1, 2}, true},
      {"Speed", {1}, false},
      {"Colors", {1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"Colors", {1, 2, 3}, false},
      {"Sizes", {0.1, 0.2, 0.3}, true},
      {"Spin", {3.14, 3.14}, true},
      {"AreaEllipse", {5, 5}, true},
      {"Unknown", {1}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(ps.set(c.name, c.args), c.taken) << c.name;
  // A stopped system emits nothing at its rate; a burst still comes.
  ps.set_emission_rate(100);
  // At a rate of 100 a full second would have filled the system, which holds 10, so the count of 0
  // can only come from the stop. The 3 emitted by hand fit within that limit.
  ps.stop();
  ps.update(1);
  EXPECT_EQ(ps.get_count(), 0);
  ps.emit(3);
  EXPECT_EQ(ps.get_count(), 3);
}

}  // namespace
