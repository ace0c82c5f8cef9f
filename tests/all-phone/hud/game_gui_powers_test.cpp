// The HUD's power buttons over a battle screen whose systems only count: the first wave's unlock
// by the stage's list, choosing and taking back a power by taps, the recharge in battle time,
// the early-wave bonus, the debug key's readying, and the seals.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_effects.h"
#include "all-phone/hud/game_gui_powers.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "lib/zcore/data_reader.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/log_capture.h"

namespace {

using game_gui::PowerButton;
using zcore::Point;
using zcore::Value;
namespace ui = game_gui;
namespace zui = zframe::zui;

// Counts the emits of one signal while it lives, keeping the last arguments.
struct Heard {
  // The lambda captures this, so a Heard has to stay at one address while it is registered.
  // make_args turns the typed arguments into plain Values, which lets one struct listen to signals
  // of any signature.
  template <typename... A>
  explicit Heard(const signals::Signal<A...>& sig)
      : h(signals::register_handler(sig, [this](const A&... a) {
          ++count;
          values = signals::make_args(a...).values();
        })) {}
  // Without the removal, a later emit would run a lambda whose object is gone when the test's
  // scope ends.
  ~Heard() { signals::remove(h); }
  signals::Handle h;
  int count = 0;
  std::vector<Value> values;
};

// The base builds the battle in its SetUp, so a test body starts with a HUD that already stands.
// b1 and b2 point into that HUD's views and hold only until its window is rebuilt; no test here
// restarts the battle.
class HudPowers : public hud_fixture::HudBattle {
 protected:
  // Registration in a test body would come too late, because the buttons have read their recharge
  // by then. The waits in the tests below are counted from these 80 s and 10 s.
  void prepare(Store&) override {
    // The recharge times the buttons read when the HUD is built: the fire rain's without
    // upgrades and the reinforcement soldier's.
    battle_test::register_template("user_power_1", "{cooldown = 80}");
    battle_test::register_template("re_current_1", "{cooldown = 10}");
  }
  // A skip or a fatal failure inside the base's SetUp returns only from that function. It has to
  // be asked about here before hud is touched, since there may be no battle to look into.
  void SetUp() override {
    HudBattle::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    b1 = hud->view_as<PowerButton>("power_button_1");
    b2 = hud->view_as<PowerButton>("power_button_2");
    ASSERT_TRUE(b1 && b2);
  }
  std::string infobar_title() { return text(v("text_only"), "title"); }
  std::string infobar_desc() { return text(v("infobar_stats_type_9"), "desc"); }
  // The info bar's place once its slide is over: shown or hidden below the screen.
  bool infobar_up() {
    // The wait is battle time too: each call moves the recharges on by half a second, which the
    // sums in the tests must include. The comparison is exact because a finished slide ends on the
    // resting place itself.
    frames(0.5);
    return hud->view("infobar_view")->pos.y == hud->sh - hud->safe_frame.b;
  }
  // Both buttons open only while the store's locked_powers has no value or is empty, so a test
  // that sets a list resets it first. The call also costs half a second of battle time.
  void unlock_both() {
    hud->unlock_powers_at_first_wave();
    frames(0.5);  // the doors open
  }

  // Neither pointer owns its button; the view tree does.
  PowerButton* b1 = nullptr;
  PowerButton* b2 = nullptr;
};

TEST_F(HudPowers, ButtonsAreBuiltLockedWithTheirPowersRecharges) {
  for (PowerButton* b : {b1, b2}) {
    EXPECT_EQ(b->mode, ui::POWER_LOCKED);
    EXPECT_FALSE(b->is_disabled()) << "a tap says when it comes";
    EXPECT_FALSE(b->left_door->hidden);
    // The opening of the doors is an animation that exists from the start and is held paused;
    // unlocking only lets it run.
    EXPECT_TRUE(b->left_door->animation->paused) << "closed doors";
    ASSERT_TRUE(b->lock);
    EXPECT_FALSE(b->lock->hidden) << "a padlock on the doors";
    EXPECT_EQ(b->lock->image_name, std::optional<std::string>("main_icons_0014"));
    EXPECT_TRUE(b->mask->hidden);
    EXPECT_TRUE(b->timer_mask->hidden);
  }
  EXPECT_EQ(b1->selected_gui_mode, ui::GUI_MODE_POWER_1);
  EXPECT_EQ(b2->selected_gui_mode, ui::GUI_MODE_POWER_2);
  EXPECT_EQ(b1->selected_image_name, "power_portrait_fireball_0002");
  EXPECT_EQ(b2->selected_image_name, "power_portrait_reinforcement_0002");
  // The 80 and the 10 come from the templates registered in prepare, which shows that each button
  // reads the template of its own power.
  EXPECT_EQ(b1->cooldown_time, std::optional<double>(80));
  EXPECT_EQ(b2->cooldown_time, std::optional<double>(10));
  EXPECT_EQ(hud->view("power_button_3"), nullptr) << "the phone has two";
  shoot("hud_powers_locked.png");
}

TEST_F(HudPowers, TheFirstWaveUnlocksWhatTheStageLeavesFree) {
  struct Case {
    const char* name;
    std::optional<std::vector<bool>> locked_powers;
    bool free1, free2;
  };
  // An entry of true locks the button at that place. In {false, true, true} the third entry has no
  // button on the phone and changes nothing, while in {false} the second button has no entry and
  // stays locked, unlike with an empty list.
  const Case cases[] = {
      {"no list", std::nullopt, true, true},
      {"an empty list", std::vector<bool>{}, true, true},
      {"{true, false}", std::vector<bool>{true, false}, false, true},
      {"{false, true, true}", std::vector<bool>{false, true, true}, true, false},
      {"{false}: a missing entry stays locked", std::vector<bool>{false}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share the same two buttons, so each starts by locking them again. Otherwise b2,
    // freed by the {true, false} row, would still be unlocked in the next one, where it must stay
    // locked.
    b1->set_mode(ui::POWER_LOCKED);
    b2->set_mode(ui::POWER_LOCKED);
    store().level->locked_powers = c.locked_powers;
    hud->unlock_powers_at_first_wave();
    EXPECT_EQ(b1->mode, c.free1 ? ui::POWER_UNLOCKED : ui::POWER_LOCKED);
    EXPECT_EQ(b2->mode, c.free2 ? ui::POWER_UNLOCKED : ui::POWER_LOCKED);
    EXPECT_EQ(b1->lock->hidden, c.free1) << "the padlock goes with the lock";
    EXPECT_EQ(b2->lock->hidden, c.free2);
  }
  // The doors of an unlocked button open over their ten frames and go; the glow plays once.
  store().level->locked_powers.reset();
  b1->set_mode(ui::POWER_LOCKED);
  hud->unlock_powers_at_first_wave();
  // No frame has passed yet: the unlock itself starts the doors and shows the glow. Ten frames at
  // 30 a second take a third of a second, so the 0.5 s below covers them.
  EXPECT_FALSE(b1->left_door->animation->paused);
  EXPECT_FALSE(b1->glow->hidden);
  frames(0.5);
  EXPECT_TRUE(b1->left_door->hidden);
  EXPECT_TRUE(b1->right_door->hidden);
  EXPECT_TRUE(b1->glow->hidden);
}

// The signal carries the button's number counted from 1. It acts on a locked button only, so
// sending it to a recharging one must not cut the recharge short.
TEST_F(HudPowers, UnlockUserPowerOpensOnlyThatLockedButton) {
  signals::emit(ui::SGN_UNLOCK_USER_POWER, 2);
  EXPECT_EQ(b1->mode, ui::POWER_LOCKED);
  EXPECT_EQ(b2->mode, ui::POWER_UNLOCKED);
  signals::emit(ui::SGN_UNLOCK_USER_POWER, 3);  // no such button: nothing happens
  signals::emit(SGN_POWER_USED, 2);
  signals::emit(ui::SGN_UNLOCK_USER_POWER, 2);
  EXPECT_EQ(b2->mode, ui::POWER_COOLDOWN) << "a recharging button keeps its recharge";
}

TEST_F(HudPowers, TapsChooseAPowerAndTakeItBack) {
  // A tap on a locked button chooses nothing: the info bar says when the power comes.
  tap_view(*b1);
  // A locked button is not disabled, so the tap does reach it. It answers with text instead of a
  // change of mode.
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_EQ(b1->mode, ui::POWER_LOCKED);
  EXPECT_EQ(infobar_title(), "Rain of fire");
  EXPECT_EQ(infobar_desc(), "Ready when the first wave comes.");
  // A list that locks the first power changes the answer: the power will not come with the first
  // wave, so the text must not promise it.
  store().level->locked_powers = std::vector<bool>{true};
  tap_view(*b1);
  EXPECT_EQ(infobar_desc(), "This battle keeps this power locked.");
  // If the list stayed, unlock_both would leave b1 locked and the taps below would choose nothing.
  store().level->locked_powers.reset();
  unlock_both();

  Heard selected(ui::SGN_POWER_SELECTED), deselected(ui::SGN_POWER_DESELECTED);
  // Emptied so that the count of GUISpellSelect below covers this one tap.
  sound_db.request_queue.clear();
  tap_view(*b1);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_POWER_1);
  EXPECT_EQ(b1->mode, ui::POWER_SELECTED);
  EXPECT_EQ(b1->image_name, "power_portrait_fireball_0002") << "the lit picture";
  EXPECT_EQ(selected.count, 1);
  EXPECT_EQ(selected.values.at(0), Value("POWER_1"));
  EXPECT_EQ(sounds("GUISpellSelect"), 1);
  EXPECT_EQ(infobar_title(), "Rain of fire");
  EXPECT_EQ(infobar_desc(), "Fireballs fall on the chosen place.");
  EXPECT_TRUE(infobar_up());
  shoot("hud_powers_selected.png");

  tap_view(*b1);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_EQ(b1->mode, ui::POWER_DEFAULT);
  EXPECT_EQ(b1->image_name, "power_portrait_fireball_0001");
  // The second tap runs the choice backwards: idle mode, the unlit picture, one deselect signal
  // and the info bar sliding out.
  EXPECT_EQ(deselected.count, 1) << "a second tap takes the power back";
  EXPECT_FALSE(infobar_up());

  tap_view(*b1);
  tap_view(*b2);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_POWER_2) << "the other power replaces the choice";
  EXPECT_EQ(b1->mode, ui::POWER_DEFAULT);
  EXPECT_EQ(b2->mode, ui::POWER_SELECTED);
  EXPECT_EQ(infobar_title(), "Reinforcements");
  hud->deselect_all();
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_EQ(b2->mode, ui::POWER_DEFAULT);
  // The count is still the 1 of the second tap above, so neither the switch from b1 to b2 nor
  // deselect_all has emitted the signal.
  EXPECT_EQ(deselected.count, 1) << "deselecting everything says nothing";
  EXPECT_FALSE(infobar_up());
}

TEST_F(HudPowers, TheRechargeRunsInBattleTimeAndStandsDuringAPause) {
  unlock_both();
  tap_view(*b1);
  signals::emit(SGN_POWER_USED, 1);  // the cast
  EXPECT_EQ(b1->mode, ui::POWER_COOLDOWN);
  EXPECT_TRUE(b1->is_disabled());
  EXPECT_FALSE(b1->mask->hidden);
  EXPECT_FALSE(b1->timer_mask->hidden);
  EXPECT_EQ(b1->image_name, "power_portrait_fireball_0001");
  EXPECT_FALSE(infobar_up()) << "the cast hides the power's text";

  frames(30);
  // The 30 s here and the half second spent in infobar_up make 30.5 s of 80, a phase of about
  // 0.381. The tolerance is one frame of 1/30 s, since the phase moves in whole frames.
  EXPECT_NEAR(b1->phase, 30.5 / 80, 1.0 / 30 / 80 + 1e-9);
  shoot("hud_powers_recharge.png");
  // The HUD is still updated during these 20 s, but the phase is reckoned in battle time, which
  // stands. They are therefore left out of the sums below.
  store().paused = true;
  const double held = b1->phase;
  frames(20);
  EXPECT_EQ(b1->phase, held) << "a pause freezes the sweep";
  store().paused = false;

  tap_view(*b1);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE) << "a recharging button takes no tap";
  // Something else in the info bar when the power is ready: it stays.
  hud->infobar_show_text("OTHER", "other");
  sound_db.request_queue.clear();
  // 30.5 s and 48 s make 78.5 s, short of 80; the next 2 s bring it to 80.5. The refresh sound
  // must come once, although frames go on after the power is ready.
  frames(48);
  EXPECT_EQ(b1->mode, ui::POWER_COOLDOWN);
  frames(2);
  EXPECT_EQ(b1->mode, ui::POWER_DEFAULT);
  EXPECT_FALSE(b1->is_disabled());
  EXPECT_TRUE(b1->mask->hidden);
  EXPECT_TRUE(b1->timer_mask->hidden);
  EXPECT_EQ(sounds("GUISpellRefresh"), 1) << "once";
  EXPECT_TRUE(infobar_up()) << "the info bar is left as it was";

  signals::emit(SGN_POWER_USED, 2);
  // The two waits close in on the 10 s from both sides: 9.9 s is still recharging, 10.1 s is
  // ready.
  frames(9.9);
  EXPECT_EQ(b2->mode, ui::POWER_COOLDOWN);
  frames(0.2);
  EXPECT_EQ(b2->mode, ui::POWER_DEFAULT) << "reinforcements recharge in 10 s";
}

TEST_F(HudPowers, AnEarlyCallMovesRechargingButtonsAhead) {
  unlock_both();
  signals::emit(SGN_POWER_USED, 1);
  // The bonus works by moving the start of the recharge back, not by shortening its length, so the
  // start is what the test compares.
  const double start = b1->start_ts;
  // Gives null when the button has no such child. The pointer is good only until frames run,
  // because the effect leaves the button by itself.
  auto fx_of = [](const PowerButton& b) {
    game_gui::TimeRewardFx* fx = nullptr;
    for (zui::ZView* c : b.child_views())
      if (auto* f = dynamic_cast<game_gui::TimeRewardFx*>(c)) fx = f;
    return fx;
  };
  // One second is the edge that still earns nothing; no shift and no floating digits may appear.
  for (double remaining : {0.0, 1.0}) {
    hud->powers_early_wave_bonus(remaining);
    EXPECT_EQ(b1->start_ts, start) << remaining << " s left: no bonus";
    EXPECT_EQ(fx_of(*b1), nullptr);
  }
  hud->powers_early_wave_bonus(12);
  EXPECT_EQ(b1->start_ts, start - 12);
  game_gui::TimeRewardFx* fx = fx_of(*b1);
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(fx->digits->text, "-12s");
  EXPECT_EQ(fx->pos.x, b1->size.x / 2);
  EXPECT_EQ(fx->pos.y, -fx->size.y * 2 / 3);
  EXPECT_EQ(b2->mode, ui::POWER_UNLOCKED) << "a button not recharging is unaffected";
  EXPECT_EQ(fx_of(*b2), nullptr);
  frames(1.0 / 30);
  // No battle time passed between the cast and the bonus, so the phase comes from the 12 s alone:
  // 12 / 80 = 0.15, give or take the one frame.
  EXPECT_NEAR(b1->phase, 12.0 / 80, 1.0 / 30 / 80 + 1e-9);
  frames(1.2);
  EXPECT_EQ(fx_of(*b1), nullptr) << "the seconds rise and go";
}

// The phase is elapsed time over recharge time, so zero or no value cannot be divided by. The
// button goes straight to phase 1 and its default mode at the next frame.
TEST_F(HudPowers, APowerWithoutARechargeTimeIsReadyAtOnce) {
  unlock_both();
  LogCapture logs(game_gui::logger(), zcore::log::ERROR_LEVEL);
  for (std::optional<double> none : {std::optional<double>(0), std::optional<double>()}) {
    b1->cooldown_time = none;
    // The second cast is there to show that the message is not repeated with each use.
    for (int cast = 0; cast < 2; ++cast) {
      signals::emit(SGN_POWER_USED, 1);
      frames(1.0 / 30);
      EXPECT_EQ(b1->mode, ui::POWER_DEFAULT);
      EXPECT_EQ(b1->phase, 1);
    }
  }
  // Four casts in all leave one line: the two with 0 share it, and the two without a value add
  // none.
  EXPECT_EQ(logs.count("power 1 has a cooldown of 0 s"), 1u) << "said once";
  EXPECT_EQ(logs.lines.size(), 1u) << "a missing one was said when it was read";
}

TEST_F(HudPowers, TheDebugKeyReadiesEveryButtonAndTheBackpack) {
  signals::emit(SGN_POWER_USED, 2);  // whatever the modes were
  sound_db.request_queue.clear();
  signals::emit(SGN_DEBUG_READY_USER_POWERS);
  // b1 comes from locked and b2 from recharging, and both end the same. No frames are run, so the
  // doors are gone at once instead of playing their opening.
  for (PowerButton* b : {b1, b2}) {
    EXPECT_EQ(b->mode, ui::POWER_DEFAULT);
    EXPECT_FALSE(b->is_disabled());
    EXPECT_TRUE(b->left_door->hidden);
    EXPECT_TRUE(b->mask->hidden);
  }
  EXPECT_EQ(sounds("GUISpellRefresh"), 2);
  zui::ZView* bag = hud->view("bag_button");
  ASSERT_NE(bag, nullptr);
  EXPECT_FALSE(bag->is_disabled()) << "the backpack is unlocked too";
  tap_view(*b2);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_POWER_2);
}

TEST_F(HudPowers, ASealClosesAButtonForItsDurationOfBattleTime) {
  unlock_both();
  {
    // This build's data has no seal styles: no seal, one line each time.
    LogCapture logs(game_gui::logger(), zcore::log::ERROR_LEVEL);
    signals::emit(ui::SGN_BLOCK_RANDOM_POWER, 5.0, std::string("drow_queen"));
    // A missing style leaves the buttons as they were: none is disabled and none gets a seal as a
    // child. With both buttons locked the signal ends before a style is missed, hence the count
    // stays at 1.
    EXPECT_EQ(logs.lines.size(), 1u);
    EXPECT_TRUE(logs.has("no power button seal"));
    for (PowerButton* b : {b1, b2}) {
      EXPECT_FALSE(b->is_disabled());
      EXPECT_EQ(b->get_child_by_id("power_button_block"), nullptr);
    }
    // No free button: nothing to seal, nothing said.
    b1->set_mode(ui::POWER_LOCKED);
    b2->set_mode(ui::POWER_LOCKED);
    signals::emit(ui::SGN_BLOCK_RANDOM_POWER, 5.0, std::string("drow_queen"));
    EXPECT_EQ(logs.lines.size(), 1u);
  }
  b2->set_mode(ui::POWER_UNLOCKED);

  // A style of its own: an unknown name falls back to "drow_queen".
  Value styles = *zcore::read_data_text(
      "return {drow_queen = {image = 'power_loading', animations = {"
      "block = {prefix = 'power_portrait_glow', from = 1, to = 12},"
      "unblock = {prefix = 'power_portrait_glow', from = 1, to = 6}}}}",
      "styles");
  // The seal is made for a button, attached to it and then started by block(), which is what
  // disables the button. The name "spider_queen" is not in the table, so the style that is there
  // gets used.
  auto seal = game_gui::PowerButtonBlock::make(*b2, 5, "spider_queen", styles);
  ASSERT_TRUE(seal);
  EXPECT_EQ(seal->image_name, "power_loading");
  EXPECT_EQ(seal->pos, Point(b2->size.x / 2, b2->size.y / 2)) << "on the button's centre";
  b2->add_child(seal);
  seal->block();
  EXPECT_TRUE(b2->is_disabled());
  EXPECT_EQ(seal->animation->prefix, "power_portrait_glow");
  signals::emit(SGN_DEBUG_READY_USER_POWERS);
  // The debug key changes the button's mode beneath the seal but does not lift the block, so the
  // two states are kept apart. The last tap of the test works because that mode is already the
  // default one.
  EXPECT_TRUE(b2->is_disabled()) << "only the seal's end opens it";
  tap_view(*b2);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  store().paused = true;
  frames(6);
  EXPECT_TRUE(b2->is_disabled()) << "battle time: the pause holds the seal";
  store().paused = false;
  // The 6 paused seconds do not count, so this is 4.9 s of the seal's 5 and the next step makes
  // 5.1.
  frames(4.9);
  EXPECT_TRUE(b2->is_disabled());
  frames(0.2);
  EXPECT_FALSE(b2->is_disabled());
  EXPECT_FALSE(b2->blocked);
  EXPECT_NE(b2->get_child_by_id("power_button_block"), nullptr) << "its unblock still plays";
  // The unblock animation began at 5 s and lasts 6 frames, 0.2 s. At 5.1 s the child is still
  // there, at 5.35 s it has removed itself.
  frames(0.25);
  EXPECT_EQ(b2->get_child_by_id("power_button_block"), nullptr) << "gone after 6 frames";
  tap_view(*b2);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_POWER_2);
}

}  // namespace
