// The credits: gaps and unknown styles in the layout, the ramp, cruise and slow-down at both
// frame times, the player's pause and steps through the input state machine's rows, the stick's
// rate limit, the outcome delivered once, and the ending variant's logo, skip label and fades.
#include "all/screens/screen_credits.h"

#include <gtest/gtest.h>

#include <functional>

#include "constants.h"
#include "lib/zframe/input_state_machine.h"
#include "tests/all/gg_test_support.h"

namespace {

using screen_credits::CreditsRow;
using screen_credits::ScreenCredits;
using zcore::Value;

// The fixture swaps the process-wide input state machine's clock and gamepad list for its own, so
// time in the stick's rate limit is whatever `now` holds. Outcomes and sounds land in vectors that
// the tests read after running frames.
class Credits : public gg_test::Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    // A skip raised in the base SetUp leaves just that function, so it has to be asked for here
    // before any frames are made.
    if (IsSkipped()) return;
    frame("credits_logo", 200, 80);
    frame("credits_tile_lt", 592, 60);
    frame("credits_tile_lc", 592, 120);
    frame("credits_sword", 80, 120);
    frame("credits_back_0001", 110, 50);
    frame("credits_back_0002", 110, 50);
    auto& m = zframe::input_state_machine;
    m.framework.now = [this] { return now; };
    m.framework.gamepads = [] { return std::vector<zframe::InputStateMachine::Gamepad>{}; };
    m.framework.set_mouse_position = nullptr;
  }
  void TearDown() override {
    if (s) s->destroy();
    // The machine's `now` lambda holds `this`; a fresh machine drops it before the fixture goes
    // away.
    zframe::input_state_machine = zframe::InputStateMachine();
    Widgets::TearDown();
  }
  // Credits on a 960 x 640 window (twice the phone's layout).
  void open(bool ending, std::vector<CreditsRow> rows = {}) {
    s = std::make_shared<ScreenCredits>();
    // An empty `rows` leaves the screen's own loader in place, so a test cannot ask for a credits
    // list with no rows through this helper.
    if (!rows.empty()) s->load_rows = [rows] { return rows; };
    s->load_settings = [] { return Value::table(); };
    s->play_sound = [this](const std::string& id) { sounds.push_back(id); };
    s->init(
        960, 640, [this](const ScreenSwitch& o) { outcomes.push_back(o); }, ending);
  }
  void run(int frames, double dt) {
    for (int i = 0; i < frames; ++i) s->update(dt);
  }
  bool key(const std::string& k) { return zframe::input_state_machine.proc_key({}, k, false); }
  // The scroller's y falls as the credits advance: a second of cruise lowers it by 50, and a step
  // back raises it by 100.
  double y() const { return s->scroller->pos.y; }

  std::shared_ptr<ScreenCredits> s;
  std::vector<ScreenSwitch> outcomes;
  std::vector<std::string> sounds;
  double now = 100;
};

std::vector<CreditsRow> long_rows() {
  std::vector<CreditsRow> r;
  for (int i = 0; i < 40; ++i) r.push_back({"Name " + std::to_string(i), "body", {}});
  return r;
}

TEST_F(Credits, TheGameRowsHaveTranslatedHeadingsAndCreditTheIconSet) {
  auto rows = screen_credits::credits_data();
  ASSERT_EQ(rows.size(), 111u);
  EXPECT_EQ(rows[0].text, "credits_logo");
  EXPECT_EQ(rows[2].text, "Game Design");
  // The icon set's licence (CC BY 3.0) asks for its credit.
  EXPECT_EQ(rows[108].text, "Icons");
  EXPECT_NE(rows[109].text.find("Game Icons"), std::string::npos);
  EXPECT_NE(rows[109].text.find("CC BY 3.0"), std::string::npos);
  // `rfind` with position 0 is a starts-with test: a text still beginning with CREDITS_ would be a
  // key that found no translation. The lowercase credits_logo passes because the match is
  // case-sensitive.
  for (const CreditsRow& r : rows) EXPECT_EQ(r.text.rfind("CREDITS_", 0), std::string::npos);
}

TEST_F(Credits, GapsAdvanceWithoutViewsAndUnknownStylesTakeNoRoom) {
  open(false, {{}, {"", "body", {}}, {"ignored", "h9", {}}, {"A", "h1", {}}});
  ASSERT_EQ(s->row_views.size(), 1u);
  // The 70 comes from the two gap rows alone, since the h9 row between them and the heading adds
  // no height.
  EXPECT_DOUBLE_EQ(s->row_views[0]->pos.y, 70);
}

TEST_F(Credits, TheLogoRowTakesRoomOnlyInTheNormalVariant) {
  std::vector<CreditsRow> rows = {{"credits_logo", "image", Value(true)}, {"A", "h1", {}}};
  open(false, rows);
  ASSERT_EQ(s->row_views.size(), 2u);
  EXPECT_DOUBLE_EQ(s->row_views[1]->pos.y, 88);
  // `open` replaces `s`, and TearDown destroys just the last screen, so the first has to be
  // destroyed by hand.
  s->destroy();
  open(true, rows);
  ASSERT_EQ(s->row_views.size(), 1u);
  EXPECT_DOUBLE_EQ(s->row_views[0]->pos.y, 0);
}

class CreditsClock : public Credits, public ::testing::WithParamInterface<double> {};

TEST_P(CreditsClock, TheRampTakesTwoHundredUpdatesThenCruisesAndSlowsToTheEnd) {
  const double dt = GetParam();
  open(false, long_rows());
  // The ramp is counted in updates, not seconds: 200 updates last about 6.7 s at 1/30 and 3.3 s at
  // 1/60.
  run(199, dt);
  EXPECT_EQ(s->scroll_phase, 1);
  run(1, dt);
  EXPECT_DOUBLE_EQ(s->scroll_speed, 50);
  EXPECT_EQ(s->scroll_phase, 2);
  const double y0 = y();
  // Rounding matters because 1 / dt may fall just under 30 or 60, and a plain cast would then run
  // a frame too few.
  run(int(std::lround(1 / dt)), dt);
  EXPECT_NEAR(y0 - y(), 50, 1e-6) << "the cruise runs at 50 units a second";
  // Dragged near the end: the slow-down finishes below 0.1 unit and the outcome comes once.
  s->scroller->pos.y = s->end_y + 60;
  // The 30 s bound turns a screen that never finishes into a failed assertion instead of an
  // endless loop.
  for (int i = 0; i < int(30 / dt) && outcomes.empty(); ++i) s->update(dt);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::slots);
  EXPECT_LT(std::abs(y() - s->end_y), 0.1);
  run(int(3 / dt), dt);
  EXPECT_EQ(outcomes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, CreditsClock, ::testing::Values(1.0 / 30, 1.0 / 60));

TEST_F(Credits, SpacePausesAndResumesAndUpStepsBackNeverPastTheStart) {
  open(false, long_rows());
  EXPECT_TRUE(zframe::input_state_machine.installed());
  run(300, 1.0 / 30);
  ASSERT_TRUE(key("space"));
  const double paused = y();
  run(30, 1.0 / 30);
  EXPECT_DOUBLE_EQ(y(), paused);
  key("space");
  run(30, 1.0 / 30);
  EXPECT_LT(y(), paused);
  const double before = y();
  key("up");
  EXPECT_TRUE(s->scroll_paused);
  EXPECT_DOUBLE_EQ(y(), std::min(before + 100, s->start_y));
  // The 330 unpaused updates last 11 s at no more than 50 units a second, so at most 550 units
  // were covered. Six steps of 100 exceed that and must stop at the start.
  for (int i = 0; i < 5; ++i) key("up");
  EXPECT_DOUBLE_EQ(y(), s->start_y);
  key("down");
  EXPECT_DOUBLE_EQ(y(), s->start_y - 100);
}

TEST_F(Credits, TheLeftStickScrollsAtMostOncePerTenthOfASecond) {
  open(false, long_rows());
  // Moving away from the start first leaves room for two steps back of 100 without meeting the
  // limit at `start_y`.
  s->scroll_by(-300);
  const double start = y();
  double lefty = 0;
  zframe::InputStateMachine::Gamepad pad;
  pad.id = 1;
  pad.axis = [&lefty](std::string_view a) { return a == "lefty" ? lefty : 0.0; };
  auto& m = zframe::input_state_machine;
  m.proc_axes({}, pad);  // at rest
  EXPECT_DOUBLE_EQ(y(), start);
  lefty = -1;  // pushed up
  m.proc_axes({}, pad);
  EXPECT_DOUBLE_EQ(y(), start + 100) << "pushing up scrolls back";
  // This push comes 0.05 s after the accepted one and is dropped. The next comes at 0.11 s and
  // counts, which also shows that a dropped push does not restart the interval.
  now += 0.05;
  m.proc_axes({}, pad);
  EXPECT_DOUBLE_EQ(y(), start + 100);
  now += 0.06;
  m.proc_axes({}, pad);
  EXPECT_DOUBLE_EQ(y(), start + 200);
}

// Escape, the gamepad's B and the back button each end the credits (the button with its sound);
// all three in a row still end them once.
TEST_F(Credits, EscapeGamepadBAndTheBackButtonEndTheCreditsOnce) {
  auto escape = [this] { EXPECT_TRUE(key("escape")); };
  auto gamepad_b = [] { EXPECT_TRUE(zframe::input_state_machine.proc_button({}, 1, "b")); };
  auto back = [this] { s->back_button->on_click(1, 0, 0, false, false); };
  struct Case {
    const char* name;
    std::vector<std::function<void()>> inputs;
    std::vector<std::string> sounds;
  };
  const std::vector<std::string> click{"GUIButtonCommon"};
  const Case cases[] = {{"escape", {escape}, {}},
                        {"gamepad B", {gamepad_b}, {}},
                        {"the back button", {back}, click},
                        {"all three", {escape, gamepad_b, back}, click}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(false, long_rows());
    ASSERT_TRUE(s->back_button);
    // The vectors live as long as the fixture, so each case clears what the one before left in
    // them.
    outcomes.clear();
    sounds.clear();
    for (const auto& input : c.inputs) input();
    run(60, 1.0 / 30);
    EXPECT_EQ(sounds, c.sounds);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].next, Screen::slots);
    EXPECT_TRUE(zframe::input_state_machine.installed()) << "the rows stay until destroy";
    s->destroy();
    EXPECT_FALSE(zframe::input_state_machine.installed());
    // Clearing the pointer keeps TearDown from destroying this screen a second time.
    s = nullptr;
  }
}

TEST_F(Credits, TheEndingVariantFadesInAndShowsItsSkipLabelAfterFiveSeconds) {
  open(true, long_rows());
  EXPECT_FALSE(s->back_button);
  ASSERT_TRUE(s->skip_label);
  EXPECT_DOUBLE_EQ(s->start_y, s->sh * 2 / 3);
  run(30, 1.0 / 30);
  EXPECT_NEAR(s->scroller->alpha, 1, 1e-9);
  // With the 30 frames above this makes 149, or 4.97 s, so the label is still hidden; two more
  // reach 5.03 s.
  run(119, 1.0 / 30);
  EXPECT_TRUE(s->skip_label->hidden);
  run(2, 1.0 / 30);
  EXPECT_FALSE(s->skip_label->hidden);
  s->skip_label->on_click(1, 0, 0, false, false);
  run(59, 1.0 / 30);
  EXPECT_TRUE(outcomes.empty()) << "a 1 s fade and a 1 s wait come first";
  run(2, 1.0 / 30);
  EXPECT_EQ(outcomes.size(), 1u);
}

}  // namespace
