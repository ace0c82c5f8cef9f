// Styled labels measured with the game's fonts at the device pixel size, and drawn.
#include "all/gg_label.h"

#include <gtest/gtest.h>

#include <fmt/printf.h>

#include <cmath>

#include "tests/all/gg_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

namespace g = platform::graphics;
using gg::GGLabel;
using gg::GGShaderLabel;

// Fixture whose draw() renders a view offscreen, so a test can judge a label by the pixels it
// leaves as well as by its measurements.
class Labels : public gg_test::Widgets {
 protected:
  // Draws the view on black into a canvas and gives its pixels.
  platform::ImageDataPtr draw(zframe::zui::ZView& v, int w = 120, int h = 60) {
    // The canvas is kept between draws of one test and replaced when the requested width differs.
    if (!canvas || canvas->get_width() != w) canvas = g::new_canvas(w, h);
    g::set_canvas(canvas);
    // An opaque black ground adds nothing to any channel, so what brightest() later reads comes
    // from the view alone; the white draw colour keeps a colour left over from earlier drawing
    // from tinting it.
    g::clear({0, 0, 0, 255});
    g::set_color(255, 255, 255, 255);
    v.draw();
    g::set_canvas(nullptr);
    return canvas->new_image_data();
  }
  // The member pointer picks the channel, for example &platform::Color::g. Taking the maximum
  // finds a fully covered pixel and ignores the dimmer, antialiased glyph edges. A black picture
  // gives 0.
  static double brightest(const platform::ImageData& px, double platform::Color::*c) {
    double out = 0;
    for (int y = 0; y < px.get_height(); ++y)
      for (int x = 0; x < px.get_width(); ++x) out = std::max(out, px.get_pixel(x, y).*c);
    return out;
  }
  platform::CanvasPtr canvas;
};

// The label allows two lines, but a single word offers no break in English, so it has to shrink
// until it fits on one. The Japanese and Chinese locales may break inside it and therefore keep a
// larger size.
TEST_F(Labels, AOneWordTextMustFitOneLineUnlessTheScriptBreaksAnywhere) {
  const char* node =
      "{class = 'GGLabel', size = v(40, 40), text = 'Unbreakable', font_name = 'body', "
      "font_size = 16, fit_lines = 2}";
  struct Case {
    const char* locale;
    int max_lines;
  } cases[] = {{"en", 1}, {"ja", 2}, {"zh-Hans", 2}, {"zh-Hant", 2}};
  // Filled by the "en" row and dereferenced by the later ones, so that row must stay first in the
  // table.
  std::optional<double> en_size;
  for (const auto& c : cases) {
    use_locale(c.locale);
    auto l = make<GGLabel>(node);
    l->load_font();
    l->fit_text();
    auto w = l->get_wrap_lines();
    EXPECT_LE(w.count, c.max_lines) << c.locale;
    ASSERT_TRUE(l->get_fitted_font_size()) << c.locale;
    if (c.max_lines == 1)
      en_size = l->get_fitted_font_size();
    else
      EXPECT_GT(*l->get_fitted_font_size(), *en_size)
          << c.locale << ": two lines need less shrinking";
  }
  // A text that can break keeps its two lines in English too.
  use_locale("en");
  // Three words give the English text places to wrap, so the limit of two lines is used in full.
  auto two = make<GGLabel>(
      "{class = 'GGLabel', size = v(60, 40), text = 'Hold the road', font_name = 'body', "
      "font_size = 16, fit_lines = 2}");
  two->load_font();
  two->fit_text();
  EXPECT_EQ(two->get_wrap_lines().count, 2);
}

TEST_F(Labels, FitCandidatesStepDownFromTheDeclaredSize) {
  auto l = make<GGLabel>(
      "{class = 'GGLabel', id = 'fit', size = v(120, 14), text = 'one two three four five six', "
      "font_name = 'body', font_size = 11, fit_step = 0.5, fit_size = true}");
  l->load_font();
  l->fit_text();
  auto fitted = l->get_fitted_font_size();
  ASSERT_TRUE(fitted);
  ASSERT_LT(*fitted, 11);
  // Counts the steps down from 11: a fitted size of 9.5 gives 3, while 9.7 would give 2.6 and
  // fail. Halves are exact in binary floating point, so the comparison with floor needs no
  // tolerance.
  double steps = (11 - *fitted) / 0.5;
  EXPECT_EQ(steps, std::floor(steps)) << "a candidate of 11, 10.5, 10, ...";
  // Measures the same text in a fresh label that is never fitted, with the size set directly, so
  // the expected height does not depend on the fitting under test.
  auto height_at = [&](double size) {
    auto m = make<GGLabel>(
        "{class = 'GGLabel', size = v(120, 14), text = 'one two three four five six', "
        "font_name = 'body'}");
    m->font_size = size;
    auto w = m->get_wrap_lines();
    return w.count * m->get_font_height() * m->line_height;
  };
  // Together these two checks pin the result: the chosen size fits the 14 units of height and the
  // next larger candidate does not. As the fitted size is below 11, that larger candidate is still
  // within the declared size.
  EXPECT_LE(height_at(*fitted), 14);
  EXPECT_GT(height_at(*fitted + 0.5), 14) << "the first candidate that fits";

  // A text that fits keeps its size, and a new fit reports no change.
  auto fits = make<GGLabel>(
      "{class = 'GGLabel', size = v(200, 40), text = 'Short', font_name = 'body', "
      "font_size = 11, fit_lines = 1}");
  // A zero count and width mean that nothing had to change; the fitted size is still set, to the
  // declared 11.
  auto r = fits->do_fit_lines(1);
  EXPECT_EQ(r.count, 0);
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(fits->get_fitted_font_size(), 11);
  // One that does not is fitted, and the fit is reported.
  fits->text = "Short words do not fit at sixty";
  // The second argument is the size to start from, here 60 in place of the declared 11.
  auto r2 = fits->do_fit_lines(1, 60);
  EXPECT_EQ(r2.count, 1);
  EXPECT_LT(*fits->get_fitted_font_size(), 60);
}

TEST_F(Labels, AFitThatFailsDrawsAtTheDeclaredSizeAndLogsOnceUntilAnInputChanges) {
  LogCapture logs(gg::logger(), zcore::log::ERROR_LEVEL);
  auto l = make<GGLabel>(
      "{class = 'GGLabel', id = 'nofit', size = v(100, 0.5), text = 'never fits', "
      "font_name = 'body', font_size = 11, fit_size = true}");
  // A box 0.5 high has no room for any candidate. Drawing three times shows that the failure is
  // remembered and not logged on each frame.
  for (int i = 0; i < 3; ++i) draw(*l);
  EXPECT_EQ(logs.count("Could not fit label nofit for text never fits, size:100,0.5, lines:nil, "
                       "fit_size:true"),
            1u);
  EXPECT_EQ(l->get_fitted_font_size(), 11);
  // The font is taken at 22 device pixels, 11 times a scale of 2, while the label reports its
  // height in its own units; hence the factor of 2.
  EXPECT_NEAR(l->get_font_height() * 2, zframe::font_db.f("body", 22)->height, 1e-9)
      << "drawn at the declared size";
  l->text = "still never fits";
  draw(*l);
  draw(*l);
  // The prefix matches both texts, so 2 is one message for each.
  EXPECT_EQ(logs.count("Could not fit label nofit"), 2u) << "a new text is fitted again, once";
}

TEST_F(Labels, ATextChangeRefitsAnInPlaceWidthChangeDoesNot) {
  auto l = make<GGLabel>(
      "{class = 'GGLabel', size = v(60, 40), text = 'one two three', font_name = 'body', "
      "font_size = 16, fit_lines = 1}");
  l->load_font();
  l->fit_text();
  double narrow = *l->get_fitted_font_size();
  // Changing the width in place does not trigger a new fit; the text change below does, and that
  // fit then sees the width of 400.
  l->size.x = 400;
  l->fit_text();
  EXPECT_EQ(*l->get_fitted_font_size(), narrow) << "the same text-area record";
  l->text = "one two";
  l->fit_text();
  EXPECT_EQ(*l->get_fitted_font_size(), 16) << "fits the wider area at its declared size";
}

TEST_F(Labels, VerticalAlignmentsUseTheFontsMetrics) {
  auto l = make<GGLabel>(
      "{class = 'GGLabel', size = v(100, 80), text = 'one two three', font_name = 'body', "
      "font_size = 16, line_height = 0.9, vertical_align = 'middle'}");
  ASSERT_EQ(l->get_wrap_lines().count, 2);
  double fh = l->get_font_height();
  // Two lines take 1.9 font heights: 0.9 for the first, scaled by line_height, and a full one for
  // the last. With a font height of 20 the text is 38 high, so middle gives 21 and bottom 42. Only
  // middle is rounded down.
  EXPECT_EQ(l->vertical_offset(), std::floor((80 - 1.9 * fh) / 2));
  l->vertical_align = "bottom";
  EXPECT_DOUBLE_EQ(l->vertical_offset(), 80 - 1.9 * fh);
  l->vertical_align = "base";
  // The negative offset puts the first line's baseline on the top edge of the view.
  EXPECT_DOUBLE_EQ(l->vertical_offset(), -l->get_font_baseline());
  // A role's adjustment under the alignment's name is added (Japanese "body": middle -0.025).
  use_locale("ja");
  auto j = make<GGLabel>(
      "{class = 'GGLabel', size = v(60, 80), text = 'ab', font_name = 'body', "
      "font_size = 16, vertical_align = 'middle'}");
  j->load_font();
  double jh = j->get_font_height();
  // The adjustment scales with the font size, -0.025 * 16 = -0.4, and is added after the rounding,
  // so the offset need not be whole.
  EXPECT_NEAR(j->vertical_offset(), std::floor((80 - jh) / 2) - 0.025 * 16, 1e-9);
}

TEST_F(Labels, ItsOwnAlphaCountsTwiceForTheTextAParentsOnce) {
  const char* text =
      "{class = 'ZView', size = v(60, 30), alpha = %s, children = {{class = 'GGLabel', "
      "id = 'l', size = v(60, 30), alpha = %s, text = '■■■', font_name = 'NotoSansCJKjp-Regular', "
      "font_size = 14, colors = {text = {255, 255, 255}}}}}";
  gg::GGLabel::font_scale = 1;
  auto own = make<zframe::zui::ZView>(fmt::sprintf(text, "1", "0.5"));
  // White at 0.5 applied twice: 255 * 0.5 * 0.5 is about 64. The parent's 0.5 below applies once
  // and gives about 128. The solid block glyphs provide fully covered pixels to read.
  EXPECT_NEAR(brightest(*draw(*own), &platform::Color::r), 64, 2);
  auto parent = make<zframe::zui::ZView>(fmt::sprintf(text, "0.5", "1"));
  EXPECT_NEAR(brightest(*draw(*parent), &platform::Color::r), 128, 2);
}

TEST_F(Labels, ADisabledLabelTintsItsTextNotItsShadow) {
  gg::GGLabel::font_scale = 1;
  auto l = make<GGLabel>(
      "{class = 'GGLabel', size = v(60, 30), text = '■', font_name = 'NotoSansCJKjp-Regular', "
      "font_size = 14, text_align = 'left', colors = {text = {255, 255, 255}, "
      "text_shadow = {0, 0, 255}}, text_shadow = true, text_shadow_offset = v(30, 0)}");
  l->disable(true, platform::Color{150, 150, 150, 255});
  auto px = draw(*l);
  // The shadow is pure blue, so green can come only from the text: white times the 150 tint. Blue
  // at 255 can come only from the shadow, since the tinted text reaches 150 at most.
  EXPECT_NEAR(brightest(*px, &platform::Color::g), 150, 1) << "tinted text";
  EXPECT_NEAR(brightest(*px, &platform::Color::b), 255, 1) << "untinted shadow";
}

TEST_F(Labels, AShaderLabelRendersOnceUntilItsTextChangesOrItIsRedrawn) {
  auto l = make<GGShaderLabel>(
      "{class = 'GGShaderLabel', size = v(60, 30), text = 'ab', font_name = 'body', "
      "font_size = 14, colors = {text = {255, 255, 255}}, shaders = {'p_glow', 'p_outline'}, "
      "shader_args = {{glow_color = {1, 0, 0, 1}, thickness = 2}, "
      "{outline_color = {0, 0, 1, 1}, thickness = 1}}}");
  draw(*l);
  ASSERT_EQ(l->canvases.size(), 3u) << "the text's canvas and one per shader";
  EXPECT_TRUE(l->canvases_drawn);
  auto first = l->canvases.back();
  double red = brightest(*draw(*l), &platform::Color::r);
  EXPECT_GT(red, 200) << "the glow shows";
  EXPECT_EQ(l->canvases.back(), first) << "the cached canvas";
  // A colour change alone shows only after a new rendering.
  l->colors.text = platform::Color{0, 0, 0, 255};
  // Neither the red glow nor the blue outline contributes green, so this channel shows the text's
  // own colour.
  EXPECT_GT(brightest(*draw(*l), &platform::Color::g), 200) << "still the white rendering";
  l->redraw();
  EXPECT_LT(brightest(*draw(*l), &platform::Color::g), 60) << "black text, red glow, blue outline";
  auto again = l->canvases.back();
  // Unlike the colour, a new text needs no redraw() call.
  l->text = "cd";
  draw(*l);
  EXPECT_NE(l->canvases.back(), again) << "a new text renders anew";
}

TEST_F(Labels, AShaderThatCannotBeBuiltFallsBackToThePassThrough) {
  test_log::FixtureGap gap({"shader_db.ERROR"});
  // The shared shader-drawing code of the toolkit says so.
  LogCapture logs(zframe::zui::logger(), zcore::log::WARNING_LEVEL);
  auto l = make<GGShaderLabel>(
      "{class = 'GGShaderLabel', size = v(60, 30), text = '■■', font_name = "
      "'NotoSansCJKjp-Regular', "
      "font_size = 14, colors = {text = {255, 255, 255}}, shaders = {'p_missing'}, "
      "shader_args = {{thickness = 2}}}");
  // The shader is looked up while drawing, so the picture has to be made before the log is
  // checked.
  auto px = draw(*l);
  EXPECT_TRUE(logs.has("error loading shader:p_missing falling back to p_none"));
  EXPECT_GT(brightest(*px, &platform::Color::r), 200) << "drawn unshaded";
}

TEST_F(Labels, ATranslationKeyIsTranslatedOnceAtCreation) {
  auto l = make<GGLabel>("{class = 'GGLabel', text_key = 'NO_SUCH_KEY_FOR_TESTS'}");
  // Read without loading a font or drawing: the translation is already done when the label has
  // been made.
  EXPECT_EQ(l->text, "NO_SUCH_KEY_FOR_TESTS") << "a missing translation shows its key";
  auto saved = l->serialize();
  // Saving writes the key, not just the text it produced.
  EXPECT_EQ(saved["text_key"], zcore::Value("NO_SUCH_KEY_FOR_TESTS"));
  EXPECT_EQ(saved["children"], zcore::Value()) << "children are not written";
}

}  // namespace
