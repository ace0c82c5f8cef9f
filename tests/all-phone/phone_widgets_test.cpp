// The phone widgets: balloons with their flags, callouts and fades, the spinner, the volume
// slider, the pop-up on the shared timer and the presets' sizes per locale.
#include "all-phone/phone_widgets.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "all-phone/popup_view.h"
#include "lib/zframe/input_state_machine.h"
#include "lib/zframe/zui_window.h"
#include "tests/all/gg_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

using namespace gg;
using platform::Color;

// Every test builds real widgets from table strings, and the fixture registers the frames those
// widgets look up by name. The frame sizes feed the expected numbers: with callouts of 18 x 14,
// half the height gives the 7 and half the width the 9 found in the anchor checks.
class PhoneWidgets : public gg_test::Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    // A skip in the base SetUp does not leave this one, so it has to return by itself before it
    // registers frames.
    if (IsSkipped()) return;
    for (const char* s : {"lt", "ct", "lc", "cc"}) frame(std::string("bl_") + s, 12, 12);
    frame("bl_callout_center", 18, 14);
    frame("bl_callout_right", 18, 14);
  }
  // `extra` is pasted in after a comma, so it must be bare `key = value` fields without a leading
  // comma. Left empty, it leaves a trailing comma, which a Lua table accepts.
  std::shared_ptr<GGBalloonView> balloon(const std::string& flags, const std::string& extra = "") {
    return make<GGBalloonView>("{class = 'GGBalloonView', prefix = 'bl', flags = '" + flags +
                               "', text = 'Build towers by the road', " + extra + "}");
  }
};

TEST_F(PhoneWidgets, ABalloonSizesItselfToItsTitleAndTextAndPointsWithItsCallout) {
  auto b = balloon("centered red_title small_title callout-bottom-center", "title = 'Tip'");
  ASSERT_TRUE(b->title_label && b->text_label && b->callout);
  EXPECT_EQ(b->title_label->colors.text, (Color{156, 0, 4, 255}));
  EXPECT_EQ(b->title_label->font_size, 14);
  EXPECT_EQ(b->text_label->font_size, 12);
  EXPECT_EQ(b->title_label->text_align, "center");
  EXPECT_EQ(b->title_label->size.x, b->text_label->size.x) << "both on the wider of the two";
  EXPECT_GE(b->size.x, b->text_label->size.x + 12) << "the padding around the block";
  EXPECT_DOUBLE_EQ(b->text_label->pos.y, b->title_label->pos.y + b->title_label->size.y);
  EXPECT_EQ(b->callout->image_name, "bl_callout_center");
  // The callout sits on the middle of the bottom edge. It is 14 high, so its tip ends 7 below the
  // panel, and that tip, not the panel's corner, is the balloon's anchor.
  EXPECT_EQ(b->callout->pos, (Point{b->size.x / 2, b->size.y}));
  EXPECT_EQ(b->anchor, (Point{b->size.x / 2, b->size.y + 7})) << "the callout's tip";
  // The wrapped text stays the one it was sized for when it is drawn.
  EXPECT_EQ(b->text_label->get_wrap_lines().count,
            int(std::round(b->text_label->size.y / (b->text_label->get_font_height() * 0.85))));

  auto side = balloon("callout-middle-left");
  // On the left side the callout is turned a quarter turn, and its position moves to the middle of
  // the left edge.
  EXPECT_EQ(side->callout->r, -std::numbers::pi / 2);
  EXPECT_EQ(side->callout->pos, (Point{0, side->size.y / 2}));
  EXPECT_EQ(side->anchor.x, -9) << "half the callout's width left of the panel";

  // The capture has to exist before the balloon is made, because the missing text is reported
  // during construction.
  LogCapture logs(gg::logger(), zcore::log::ERROR_LEVEL);
  make<GGBalloonView>("{class = 'GGBalloonView', id = 'empty', prefix = 'bl', flags = ''}");
  EXPECT_TRUE(logs.has("Text is required for GGBalloonView with id empty"));
}

TEST_F(PhoneWidgets, OneLineShrinksTheTextToASingleLineOfTheMaximumWidth) {
  // Only the width of 60 limits the text here. The one line is reached by lowering the font size
  // below 16, not by cutting words.
  auto b = balloon("one_line", "max_size = v(60, 0)");
  EXPECT_EQ(b->text_label->get_wrap_lines().count, 1);
  EXPECT_LT(*b->text_label->get_fitted_font_size(), 16);
  EXPECT_LE(b->text_label->size.x, 60);
}

TEST_F(PhoneWidgets, BalloonFadesAndPulses) {
  auto fade = balloon("ani-fade");
  ASSERT_TRUE(fade->timer);
  fade->show();
  // The fade lasts 0.4 s, so 0.2 s gives an alpha of 0.5 and the next 0.2 s lands exactly on 1.
  fade->update(0.2);
  EXPECT_NEAR(fade->alpha, 0.5, 1e-9);
  fade->update(0.2);
  EXPECT_EQ(fade->alpha, 1);
  EXPECT_EQ(fade->scale, (Point{1, 1})) << "fading alone does not pulse";
  fade->hide();
  // Half way through the fade-out the balloon still counts as shown; `hidden` is set only when the
  // fade ends.
  fade->update(0.2);
  EXPECT_FALSE(fade->hidden);
  // Shown again while the fade-out runs: the fade-out no longer hides it at its end.
  fade->show();
  // Together the two steps cover 0.8 s, longer than the rest of the old fade-out and a whole
  // fade-in, so a leftover hide would have fired by now.
  fade->update(0.4);
  fade->update(0.4);
  EXPECT_FALSE(fade->hidden);
  EXPECT_EQ(fade->alpha, 1);
  fade->hide();
  fade->update(0.4);
  EXPECT_TRUE(fade->hidden);

  auto pulse = balloon("ani-pulse");
  std::vector<double> seen;
  // Sixteen steps of 0.1 s make two whole beats, sampled every 0.2 s: 0.98 at 0.4 s, back to 1 at
  // 0.8 s. Rounding to two decimals keeps the summed steps' floating-point error out of the
  // comparison.
  for (int i = 1; i <= 16; ++i) {
    pulse->update(0.1);
    if (i % 2 == 0) seen.push_back(std::round(pulse->scale.x * 100) / 100);
  }
  EXPECT_EQ(seen, (std::vector<double>{0.99, 0.98, 0.99, 1, 0.99, 0.98, 0.99, 1}))
      << "down over 0.4 s, back over 0.4 s, again and again";

  auto still = balloon("");
  EXPECT_FALSE(still->timer);
  still->hide();
  EXPECT_TRUE(still->hidden) << "at once without an animation flag";
}

TEST_F(PhoneWidgets, ASpinnerStepsWithinItsListAndReportsEachSelection) {
  test_log::FixtureGap gap({"sound_db.ERROR"});
  // Indices count from 1, so `value_idx = 2` starts on the '-' entry. The entries carry no image
  // and the spinner no name, hence the two hidden children below.
  auto s = make<GGSpinner>(
      "{class = 'GGSpinner', id = 'modes', edit = true, value_idx = 2, data_values = {"
      "{value = 1, text = 'one'}, {value = 2, text = '-'}, {value = 3, text_key = 'NO_KEY_3'}}, "
      "children = {{class = 'ZLabel', id = 'value_label'}, {class = 'ZImageView', id = "
      "'value_image'}, {class = 'ZButton', id = 'button_prev'}, {class = 'ZButton', id = "
      "'button_next'}, {class = 'ZLabel', id = 'name_label'}}}");
  auto* label = dynamic_cast<zframe::zui::ZLabel*>(s->ci("value_label"));
  EXPECT_EQ(label->text, "-") << "a text that is no key shows unchanged";
  EXPECT_TRUE(s->ci("value_image")->hidden);
  EXPECT_TRUE(s->ci("name_label")->hidden);
  std::vector<int> reported;
  s->on_change = [&](int i) { reported.push_back(i); };
  auto* next = s->ci("button_next");
  // The first click goes from 2 to 3. The second has nowhere to go and does not wrap round, yet it
  // still calls `on_change`.
  next->on_click(1, 0, 0, false, false);
  next->on_click(1, 0, 0, false, false);
  EXPECT_EQ(reported, (std::vector<int>{3, 3})) << "the last entry, reported again";
  EXPECT_EQ(s->get_value(), zcore::Value(3));
  EXPECT_EQ(label->text, "NO_KEY_3");
  LogCapture logs(gg::logger(), zcore::log::ERROR_LEVEL);
  // An index past the three entries and a value not in the list are both logged and ignored, so
  // the selection stays at 3.
  s->set_value_idx(4);
  s->set_value(zcore::Value(9));
  EXPECT_TRUE(logs.has("error in GGSpinner modes: cannot set value_idx to 4. #data_values:3"));
  EXPECT_TRUE(logs.has("value 9 could not be found in data_values for id:modes"));
  EXPECT_EQ(s->value_idx, 3);
}

TEST_F(PhoneWidgets, AVolumeSliderDraggedPastItsEndsClamps) {
  frame("options_barBg", 150, 30);
  frame("options_bar", 140, 10);
  for (int i = 1; i <= 6; ++i) frame(fmt::format("options_sounds_{:04}", i), 20, 20);
  auto w = make<zframe::zui::ZWindow>(
      "{class = 'ZWindow', size = v(480, 320), children = {"
      "{class = 'VolumeSlider', id = 'vol', pos = v(100, 100), style = 'fx'}}}");
  // The window reads this variable through a reference, so assigning to it moves the pointer for
  // the next update. The last field tells whether the button is held.
  zframe::zui::ZWindow::Pointer pointer{0, 0, true};
  w->read_pointer = [&] { return pointer; };
  auto* v = dynamic_cast<VolumeSlider*>(w->ci("vol"));
  ASSERT_TRUE(v && v->button && v->value_bar);
  EXPECT_EQ(v->button->image_name, "options_sounds_0004");
  std::vector<double> values;
  v->on_change = [&](double x) { values.push_back(x); };
  // Pressing the button only starts the slide; the value then follows the window's pointer on each
  // update.
  v->button->on_down(1, 0, 0, false);
  EXPECT_TRUE(v->sliding);
  pointer = {900, 110, true};
  v->update(1 / 30.0);
  EXPECT_EQ(v->value, 1);
  EXPECT_EQ(v->button->pos.x, v->value_bar->pos.x + 140);
  pointer = {-50, 110, true};
  v->update(1 / 30.0);
  EXPECT_EQ(v->value, 0);
  EXPECT_EQ(v->value_bar->scale.x, 0);
  // This is the middle of the 140-wide bar and would give 0.5, but the button is already up: the
  // slide ends without taking that position, so `values` keeps just 1 and 0.
  pointer = {100 + v->value_bar->pos.x + 70, 110, false};
  v->update(1 / 30.0);
  EXPECT_FALSE(v->sliding) << "released";
  EXPECT_EQ(values, (std::vector<double>{1, 0}));
}

TEST_F(PhoneWidgets, APopUpFadesInDisabledAndOutOnTheSharedTimer) {
  auto p = make<PopUpView>(
      "{class = 'PopUpView', size = v(480, 320), children = {{class = 'ZView', id = 'panel', "
      "size = v(200, 100)}}}");
  // `ci` gives a raw pointer, while `back` shares ownership, so the owner is recovered through
  // `shared_from_this`. This is the panel that slides and fades with the pop-up.
  p->back = std::dynamic_pointer_cast<zframe::zui::ZView>(p->ci("panel")->shared_from_this());
  EXPECT_TRUE(p->hidden);
  EXPECT_EQ(p->colors.background, (Color{0, 0, 0, 80}));
  // The pop-up's animation advances with this timer and not with its own `update`, so the test
  // steps the timer by hand.
  auto& timer = platform::default_timer();
  p->show();
  EXPECT_FALSE(p->hidden);
  EXPECT_TRUE(p->is_disabled()) << "nothing reacts before the fade-in ends";
  EXPECT_FALSE(p->colors.tint) << "never tinted";
  // The panel starts 50 above its resting place at 160, the middle of the 320-high pop-up, and is
  // back at 110 after the fade-out.
  EXPECT_EQ(p->ci("panel")->pos.y, 160 - 50);
  // The fade-in takes 0.25 s, and input stays blocked at its half. The fade-out further down takes
  // 0.15 s.
  timer.update(0.125);
  EXPECT_TRUE(p->is_disabled());
  timer.update(0.125);
  EXPECT_FALSE(p->is_disabled());
  EXPECT_EQ(p->colors.background->a, 160);
  EXPECT_EQ(p->ci("panel")->pos.y, 160);
  EXPECT_EQ(p->ci("panel")->alpha, 1);
  p->hide();
  EXPECT_TRUE(p->is_disabled());
  timer.update(0.1);
  EXPECT_FALSE(p->hidden);
  timer.update(0.05);
  EXPECT_TRUE(p->hidden);
  EXPECT_EQ(p->colors.background->a, 1);
  EXPECT_EQ(p->ci("panel")->pos.y, 110);
  // A pop-up that goes while it fades leaves nothing on the shared timer that writes into it.
  p->show();
  // Destroyed in mid-fade and then released. The 0.3 s step that follows outlasts the fade-in, so
  // any tween still on the timer would write into a freed view.
  p->destroy();
  p.reset();
  timer.update(0.3);
}

// The input state machine's show and hide commands reach the pop-up's and the balloon's own
// animations, not just their `hidden` flag.
TEST_F(PhoneWidgets, TheInputStateMachineShowsAndHidesThemWithTheirFades) {
  auto window = make<zframe::zui::ZWindow>(
      "{class = 'ZWindow', size = v(480, 320), children = {"
      "{class = 'PopUpView', id = 'popup', size = v(480, 320), children = {"
      "{class = 'ZView', id = 'panel', size = v(200, 100)}}}, "
      "{class = 'GGBalloonView', id = 'balloon', prefix = 'bl', flags = 'ani-fade', "
      "text = 'Tap here', hidden = true}}}");
  auto* popup = dynamic_cast<PopUpView*>(window->ci("popup"));
  auto* balloon = dynamic_cast<GGBalloonView*>(window->ci("balloon"));
  ASSERT_TRUE(popup && balloon);
  popup->back =
      std::dynamic_pointer_cast<zframe::zui::ZView>(popup->ci("panel")->shared_from_this());
  namespace ism = zframe::ism;
  ism::Table table;
  // Each row ties a key of state "s" to a show or hide command, with the target view's id as its
  // argument.
  table["s"] = ism::Rows{{"o", true, {}, ism::c_show_view, {ism::Arg("popup")}},
                         {"c", true, {}, ism::c_hide_view, {ism::Arg("popup")}},
                         {"b", true, {}, ism::c_show_view, {ism::Arg("balloon")}},
                         {"n", true, {}, ism::c_hide_view, {ism::Arg("balloon")}}};
  zframe::InputStateMachine m;
  m.init(std::move(table), window, zcore::Value::map({{"key_up", "up"}}), zcore::Value::table());
  auto& timer = platform::default_timer();

  ASSERT_TRUE(m.proc_key("s", "o", false));
  EXPECT_TRUE(popup->is_showing());
  EXPECT_TRUE(popup->is_disabled()) << "fading in";
  timer.update(0.25);
  EXPECT_FALSE(popup->is_disabled());
  ASSERT_TRUE(m.proc_key("s", "c", false));
  EXPECT_FALSE(popup->hidden) << "fading out";
  timer.update(0.15);
  EXPECT_TRUE(popup->hidden);

  ASSERT_TRUE(m.proc_key("s", "b", false));
  EXPECT_FALSE(balloon->hidden);
  // Unlike the pop-up, the balloon fades on its own timer, so it is stepped through its `update`
  // and the shared timer does not move it.
  balloon->update(0.2);
  EXPECT_NEAR(balloon->alpha, 0.5, 1e-9) << "half way through its fade-in";
  balloon->update(0.2);
  ASSERT_TRUE(m.proc_key("s", "n", false));
  EXPECT_FALSE(balloon->hidden) << "fading out";
  balloon->update(0.4);
  EXPECT_TRUE(balloon->hidden);
}

TEST_F(PhoneWidgets, ThePresetsSizeTheirLabelsByLocale) {
  for (int i = 1; i <= 2; ++i) {
    frame(fmt::format("options_button_bg_{:04}", i), 120, 30);
    frame(fmt::format("button_border_{:04}", i), 100, 30);
    frame(fmt::format("button_border_large_{:04}", i), 140, 40);
  }
  // The table's sizes are in units of a 768-high screen and are scaled to 320: a 19 becomes 19 *
  // 320 / 768, about 7.92.
  double rs = 320.0 / 768;
  struct Case {
    const char* locale;
    double options, border, large, header;
    const char* valign;
  } cases[] = {{"en", 19, 19, 24, 24, "middle-caps"},
               {"es", 17, 17, 24, 24, "middle-caps"},
               {"fr", 17, 17, 24, 24, "middle-caps"},
               {"ru", 17, 19, 22, 24, "middle-caps"},
               {"ko", 21, 19, 24, 30, "middle"}};
  for (const auto& c : cases) {
    // The locale has to be set before the widgets are made, since their sizes are checked straight
    // after construction.
    use_locale(c.locale);
    auto o = make<GGOptionsButton>("{class = 'GGOptionsButton', label_text = 'Sound'}");
    auto b = make<GGBorderButton>("{class = 'GGBorderButton', label_text = 'Quit'}");
    auto l = make<GGBorderButton>("{class = 'GGBorderButton', label_text = 'Quit', large = true}");
    auto h = make<GGPanelHeader>("{class = 'GGPanelHeader', text = 'Options', size = v(200, 0)}");
    EXPECT_DOUBLE_EQ(*o->label->font_size, c.options * rs) << c.locale;
    EXPECT_DOUBLE_EQ(*b->label->font_size, c.border * rs) << c.locale;
    EXPECT_DOUBLE_EQ(*l->label->font_size, c.large * rs) << c.locale;
    EXPECT_DOUBLE_EQ(*h->font_size, c.header * rs) << c.locale;
    EXPECT_EQ(o->label->vertical_align, c.valign) << c.locale;
    EXPECT_EQ(l->image_name, "button_border_large_0001");
    // The header was given a height of 0 and takes 32 scaled units, about 13.33, while its width
    // of 200 is kept.
    EXPECT_EQ(h->size, (Point{200, 32 * rs}));
    EXPECT_EQ(h->shaders, (std::vector<std::string>{"p_bands", "p_glow"}));
    EXPECT_EQ(o->label->size.x, 106 * rs);
  }
}

}  // namespace
