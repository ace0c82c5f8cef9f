// Drawing through a real OpenGL context (SDL's offscreen driver on Mesa), checked by reading
// pixels back. Skips when no context can be made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "platform/filesystem.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "tests/support/gl_window.h"

namespace g = platform::graphics;
using platform::Color;

namespace {

class GraphicsTest : public test_support::WithGlWindow<::testing::Test, 64, 48> {
 protected:
  void SetUp() override {
    WithGlWindow::SetUp();
    if (IsSkipped()) return;
    g::reset();
    g::clear(Color{0, 0, 0, 255});
  }
  static Color px(const platform::ImageData& d, int x, int y) { return d.get_pixel(x, y); }
};

}  // namespace

namespace platform {
void PrintTo(const Color& c, std::ostream* os) {
  *os << "rgba(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
}
}  // namespace platform

namespace {

MATCHER_P4(IsRgba, r, g, b, a, "") {
  return std::abs(arg.r - r) <= 2 && std::abs(arg.g - g) <= 2 && std::abs(arg.b - b) <= 2 &&
         std::abs(arg.a - a) <= 2;
}

TEST_F(GraphicsTest, RectanglesLandWhereDrawnWithColourAndTransform) {
  g::set_color(255, 0, 0);
  g::rectangle(platform::DrawMode::fill, 4, 4, 10, 8);
  g::push();
  g::translate(30, 20);
  g::scale(2);
  g::set_color(0, 255, 0);
  g::rectangle(platform::DrawMode::fill, 0, 0, 5, 5);  // covers 30..40 x 20..30
  g::pop();
  auto shot = g::capture_screenshot();
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->get_width(), 64);
  EXPECT_THAT(px(*shot, 5, 5), IsRgba(255, 0, 0, 255));
  EXPECT_THAT(px(*shot, 13, 11), IsRgba(255, 0, 0, 255));
  EXPECT_THAT(px(*shot, 14, 12), IsRgba(0, 0, 0, 255));
  EXPECT_THAT(px(*shot, 39, 29), IsRgba(0, 255, 0, 255));
  EXPECT_THAT(px(*shot, 41, 31), IsRgba(0, 0, 0, 255));
  auto [x, y] = g::transform_point(1, 1);
  EXPECT_DOUBLE_EQ(x, 1);  // pop restored the identity
  EXPECT_DOUBLE_EQ(y, 1);
}

TEST_F(GraphicsTest, ImagesQuadsAndAlphaBlending) {
  platform::ImageData data(4, 2);
  for (int x = 0; x < 4; ++x) {
    data.set_pixel(x, 0, Color{0, 0, 255, 255});
    data.set_pixel(x, 1, Color{255, 255, 0, 255});
  }
  std::string err;
  auto img = g::new_image(data, &err);
  ASSERT_TRUE(img) << err;
  img->set_filter(platform::FilterMode::nearest, platform::FilterMode::nearest);
  // The whole image scaled 5x at (0,0): top rows blue, bottom rows yellow.
  g::draw(*img, 0, 0, 0, 5, 5);
  // Only the bottom row through a quad, at half opacity over black.
  g::set_color(255, 255, 255, 128);
  g::draw(*img, g::new_quad(0, 1, 4, 1, 4, 2), 30, 30, 0, 4, 4);
  auto shot = g::capture_screenshot();
  EXPECT_THAT(px(*shot, 2, 2), IsRgba(0, 0, 255, 255));
  EXPECT_THAT(px(*shot, 2, 7), IsRgba(255, 255, 0, 255));
  EXPECT_THAT(px(*shot, 31, 31), IsRgba(128, 128, 0, 255));
}

// A PNG page is read into its texture a band of rows at a time: every pixel as a whole decode
// gives it, at sizes below a band, across bands and ending inside one; a file cut short fails
// with an error and no image.
TEST_F(GraphicsTest, APngFileReadBandByBandHoldsTheWholeDecodesPixels) {
  struct Case {
    int w, h;
    bool cut;
  } cases[] = {{5, 3, false}, {37, 70, false}, {64, 64, false}, {40, 90, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.cut ? " cut" : ""));
    platform::ImageData made(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        made.set_pixel(x, y, Color{double(x * 7 % 256), double(y * 3 % 256),
                                   double((x * y) % 256), double((x + 2 * y) % 256)});
    const std::string path = ::testing::TempDir() + "/band_page.png";
    std::string err;
    ASSERT_TRUE(made.write_png(path, &err)) << err;
    if (c.cut) {
      auto bytes = platform::fs::read(path, &err);
      ASSERT_TRUE(bytes) << err;
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          .write(bytes->data(), std::streamsize(bytes->size() / 2));
      EXPECT_FALSE(g::new_image(path, &err));
      EXPECT_THAT(err, ::testing::HasSubstr("band_page.png"));
      continue;
    }
    auto whole = platform::ImageData::from_file(path, &err);
    ASSERT_TRUE(whole) << err;
    auto img = g::new_image(path, &err);
    ASSERT_TRUE(img) << err;
    EXPECT_EQ(img->get_width(), c.w);
    EXPECT_EQ(img->get_height(), c.h);
    auto canvas = g::new_canvas(c.w, c.h, 0, &err);
    ASSERT_TRUE(canvas) << err;
    g::set_canvas(canvas);
    g::clear(Color{0, 0, 0, 0});
    g::set_blend_mode(platform::BlendMode::replace, platform::BlendAlphaMode::premultiplied);
    img->set_filter(platform::FilterMode::nearest, platform::FilterMode::nearest);
    g::draw(*img, 0, 0);
    g::set_blend_mode(platform::BlendMode::alpha);
    g::set_canvas(nullptr);
    auto read = canvas->new_image_data();
    ASSERT_TRUE(read);
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        if (!(px(*read, x, y) == px(*whole, x, y))) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(GraphicsTest, RotationTurnsClockwiseAroundTheOrigin) {
  g::set_color(255, 255, 255);
  // A 20x4 bar rotated a quarter turn about its left end at (32, 10) points down.
  g::push();
  g::translate(32, 10);
  g::rotate(std::numbers::pi / 2);
  g::rectangle(platform::DrawMode::fill, 0, -2, 20, 4);
  g::pop();
  auto shot = g::capture_screenshot();
  EXPECT_THAT(px(*shot, 32, 25), IsRgba(255, 255, 255, 255));
  EXPECT_THAT(px(*shot, 45, 12), IsRgba(0, 0, 0, 255));
}

TEST_F(GraphicsTest, CanvasReplaceBlendScissorAndStencil) {
  std::string err;
  auto canvas = g::new_canvas(16, 16, 0, &err);
  ASSERT_TRUE(canvas) << err;
  g::set_canvas(canvas);
  g::clear(Color{0, 0, 0, 0});
  // Replace writes the colour's alpha as it is.
  g::set_blend_mode(platform::BlendMode::replace);
  g::set_color(255, 0, 0, 100);
  g::rectangle(platform::DrawMode::fill, 0, 0, 8, 16);
  g::set_blend_mode(platform::BlendMode::alpha);
  auto data = canvas->new_image_data();
  ASSERT_TRUE(data);
  EXPECT_THAT(px(*data, 2, 2), IsRgba(255, 0, 0, 100));
  EXPECT_THAT(px(*data, 12, 2), IsRgba(0, 0, 0, 0));
  // Scissor keeps drawing inside its rectangle (target pixels, top-left origin).
  g::set_scissor(8, 0, 8, 4);
  g::set_color(0, 255, 0);
  g::rectangle(platform::DrawMode::fill, 0, 0, 16, 16);
  g::set_scissor();
  data = canvas->new_image_data();
  EXPECT_THAT(px(*data, 12, 2), IsRgba(0, 255, 0, 255));
  EXPECT_THAT(px(*data, 12, 8), IsRgba(0, 0, 0, 0));
  // Stencil: draw only where a circle marked the buffer.
  g::stencil([] { g::circle(platform::DrawMode::fill, 12, 12, 3); });
  g::set_stencil_test(platform::CompareMode::greater, 0);
  g::set_color(0, 0, 255);
  g::rectangle(platform::DrawMode::fill, 8, 8, 8, 8);
  g::set_stencil_test();
  g::set_canvas(nullptr);
  data = canvas->new_image_data();
  EXPECT_THAT(px(*data, 12, 12), IsRgba(0, 0, 255, 255));
  EXPECT_THAT(px(*data, 9, 9), IsRgba(0, 0, 0, 0));
  // Drawn as an image, the canvas keeps its orientation.
  g::clear(Color{0, 0, 0, 255});
  g::set_color(255, 255, 255);
  g::draw(*canvas, 0, 0);
  auto shot = g::capture_screenshot();
  EXPECT_THAT(px(*shot, 12, 2), IsRgba(0, 255, 0, 255));
  EXPECT_THAT(px(*shot, 12, 12), IsRgba(0, 0, 255, 255));
}

// A frame nobody sees (a headless run's frame without a screenshot): its draws to the screen
// touch no pixel, with or without a scissor of their own, while a canvas is drawn as always;
// the drawing's own scissor is kept and holds again once the frame is seen.
TEST_F(GraphicsTest, AnUnseenPictureKeepsTheScreensPixelsAndDrawsItsCanvases) {
  std::string err;
  auto canvas = g::new_canvas(16, 16, 0, &err);
  ASSERT_TRUE(canvas) << err;
  platform::window::set_picture_unseen(true);
  EXPECT_TRUE(platform::window::is_picture_unseen());
  g::set_color(255, 0, 0);
  g::rectangle(platform::DrawMode::fill, 0, 0, 64, 48);
  g::set_scissor(0, 0, 32, 48);
  g::rectangle(platform::DrawMode::fill, 0, 0, 64, 48);
  g::set_canvas(canvas);
  g::clear(Color{0, 0, 0, 0});
  g::set_color(0, 255, 0);
  g::rectangle(platform::DrawMode::fill, 0, 0, 16, 16);
  g::set_canvas(nullptr);
  auto data = canvas->new_image_data();
  ASSERT_TRUE(data);
  EXPECT_THAT(px(*data, 8, 8), IsRgba(0, 255, 0, 255)) << "the canvas drawn, within the scissor";
  auto shot = g::capture_screenshot();
  ASSERT_TRUE(shot);
  EXPECT_THAT(px(*shot, 8, 8), IsRgba(0, 0, 0, 255));
  EXPECT_THAT(px(*shot, 50, 8), IsRgba(0, 0, 0, 255));
  platform::window::set_picture_unseen(false);
  ASSERT_TRUE(g::get_scissor());
  EXPECT_EQ(*g::get_scissor(), (std::array<int, 4>{0, 0, 32, 48}));
  g::set_color(0, 0, 255);
  g::rectangle(platform::DrawMode::fill, 0, 0, 64, 48);
  g::set_scissor();
  shot = g::capture_screenshot();
  EXPECT_THAT(px(*shot, 8, 8), IsRgba(0, 0, 255, 255));
  EXPECT_THAT(px(*shot, 50, 8), IsRgba(0, 0, 0, 255)) << "the drawing's own scissor holds";
}

// A texture whose last handle goes while its draws wait in the batch is drawn all the same:
// the batch holds it until it is sent (a canvas baked into another one and dropped at once).
TEST_F(GraphicsTest, ATextureDroppedBeforeItsBatchIsSentIsStillDrawn) {
  auto out = g::new_canvas(16, 16);
  ASSERT_TRUE(out);
  {
    auto source = g::new_canvas(8, 8);
    ASSERT_TRUE(source);
    g::set_canvas(source);
    g::clear(Color{255, 0, 0, 255});
    g::set_canvas(out);
    g::clear(Color{0, 0, 0, 0});
    g::set_color(255, 255, 255);
    g::draw(*source, 4, 4);
    std::weak_ptr<platform::Canvas> held = source;
    source.reset();
    EXPECT_FALSE(held.expired()) << "the pending batch holds the canvas";
  }
  g::set_canvas(nullptr);
  auto data = out->new_image_data();
  EXPECT_THAT(px(*data, 6, 6), IsRgba(255, 0, 0, 255));
  EXPECT_THAT(px(*data, 1, 1), IsRgba(0, 0, 0, 0));
  // Once sent, nothing keeps a texture that its owners let go.
  auto image = g::new_image(platform::ImageData(2, 2));
  ASSERT_TRUE(image);
  g::draw(*image, 0, 0);
  std::weak_ptr<platform::Image> drawn = image;
  image.reset();
  g::flush();
  EXPECT_TRUE(drawn.expired());
}

TEST_F(GraphicsTest, ShadersCompileTakeUniformsAndReportErrors) {
  std::string err;
  auto sh = g::new_shader(R"(
    uniform vec4 tint;
    vec4 effect(vec4 color, Image tex, vec2 uv, vec2 sc) { return tint; }
  )",
                          {}, &err);
  ASSERT_TRUE(sh) << err;
  EXPECT_TRUE(sh->has_uniform("tint"));
  sh->send("tint", {0.f, 1.f, 1.f, 1.f});
  g::set_shader(sh);
  g::rectangle(platform::DrawMode::fill, 0, 0, 8, 8);
  g::set_shader(nullptr);
  auto shot = g::capture_screenshot();
  EXPECT_THAT(px(*shot, 3, 3), IsRgba(0, 255, 255, 255));

  EXPECT_FALSE(
      g::new_shader("vec4 effect(vec4 c, Image t, vec2 u, vec2 s) { return nope; }", {}, &err));
  EXPECT_NE(err.find("nope"), std::string::npos) << err;
}

TEST_F(GraphicsTest, SpriteBatchDrawsItsSpritesWithTheirColours) {
  platform::ImageData white(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) white.set_pixel(x, y, Color{255, 255, 255, 255});
  auto img = g::new_image(white);
  ASSERT_TRUE(img);
  platform::SpriteBatch batch(img, 2);
  batch.set_color(255, 0, 0);
  EXPECT_EQ(batch.add(0, 0, 0, 2, 2), 0);
  batch.set_color(0, 0, 255);
  EXPECT_EQ(batch.add(10, 0, 0, 2, 2), 1);
  EXPECT_EQ(batch.add(20, 0), -1);  // full
  g::draw(batch, 5, 5);
  auto shot = g::capture_screenshot();
  EXPECT_THAT(px(*shot, 6, 6), IsRgba(255, 0, 0, 255));
  EXPECT_THAT(px(*shot, 16, 6), IsRgba(0, 0, 255, 255));
}

TEST_F(GraphicsTest, TextDrawsAndWraps) {
  auto font = g::new_default_font(14);
  ASSERT_TRUE(font) << "no default font";
  EXPECT_GT(font->get_height(), 10);
  EXPECT_GT(font->get_width("Hello"), font->get_width("Hi"));
  EXPECT_TRUE(font->has_glyphs("Hello"));
  g::set_font(font);
  g::set_color(255, 255, 255);
  g::print("Hello", 2, 2);
  auto shot = g::capture_screenshot();
  int lit = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 50; ++x)
      if (shot->get_pixel(x, y).r > 128) ++lit;
  EXPECT_GT(lit, 20);

  auto [w, lines] = font->get_wrap("one two three four", font->get_width("one two") + 1);
  EXPECT_EQ(lines, (std::vector<std::string>{"one two", "three", "four"}));
  EXPECT_LE(w, font->get_width("one two") + 1);
  // Explicit breaks are kept; a word wider than the limit is broken by characters.
  auto [w2, l2] = font->get_wrap("a\nbb", 1000);
  EXPECT_EQ(l2, (std::vector<std::string>{"a", "bb"}));
  auto [w3, l3] = font->get_wrap("abcdefghij", font->get_width("abc"));
  EXPECT_GT(l3.size(), 2u);
  std::string joined;
  for (auto& l : l3) joined += l;
  EXPECT_EQ(joined, "abcdefghij");
}

// A wrap allowed a number of lines gives the whole wrap when the text takes no more, and nothing
// as soon as it takes more.
TEST_F(GraphicsTest, WrapWithinALineCountIsTheWholeWrapOrNothing) {
  auto font = g::new_default_font(14);
  ASSERT_TRUE(font);
  struct Case {
    std::string text;
    double limit;
  };
  const double two_words = font->get_width("one two") + 1;
  const Case cases[] = {
      {"one two three four", two_words},
      {"one two three four", 1000},
      {"a\nbb\n\nccc dd", two_words},
      {"abcdefghij", font->get_width("abc")},
      {"日本語のテキスト。次の文", font->get_width("日本語の") + 1},
      {"", 100},
  };
  for (const Case& c : cases) {
    const auto whole = font->get_wrap(c.text, c.limit);
    for (size_t most = 0; most <= whole.second.size() + 1; ++most) {
      const auto within = font->get_wrap_within(c.text, c.limit, most);
      if (whole.second.size() > most) {
        EXPECT_FALSE(within) << c.text << " within " << most;
      } else {
        ASSERT_TRUE(within) << c.text << " within " << most;
        EXPECT_EQ(within->second, whole.second) << c.text;
        EXPECT_EQ(within->first, whole.first) << c.text;
      }
    }
  }
}

TEST_F(GraphicsTest, CjkTextWrapsBetweenCharactersButNotBeforeClosingPunctuation) {
  auto font = g::new_default_font(14);
  ASSERT_TRUE(font);
  std::string text = "日本語のテキスト。次の文";
  double limit = font->get_width("日本語の") + 1;
  auto [w, lines] = font->get_wrap(text, limit);
  ASSERT_GT(lines.size(), 1u);
  std::string joined;
  for (auto& l : lines) {
    EXPECT_NE(l.rfind("。", 0), 0u) << l;
    joined += l;
  }
  EXPECT_EQ(joined, text);
}

TEST_F(GraphicsTest, ImageFontsSplitTheirStripAtSeparatorColumns) {
  // Strip: separator (magenta) at x 0, 3, 6; glyph "a" at 1..2, glyph "b" at 4..5.
  platform::ImageData strip(7, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x)
      strip.set_pixel(x, y, (x % 3 == 0) ? Color{255, 0, 255, 255} : Color{255, 255, 255, 255});
  std::string err;
  auto font = g::new_image_font(strip, "ab", 0, &err);
  ASSERT_TRUE(font) << err;
  EXPECT_DOUBLE_EQ(font->get_width("ab"), 4);
  EXPECT_DOUBLE_EQ(font->get_height(), 3);
  EXPECT_TRUE(font->has_glyphs("ba"));
  EXPECT_FALSE(font->has_glyphs("c"));
}

TEST_F(GraphicsTest, CompressedFormatsAreReportedAndEtc1UploadsWhereEtc2Exists) {
  auto formats = g::get_compressed_formats();
  ASSERT_EQ(formats.size(), 5u);
  // One ETC1 block (8 bytes) of a 4x4 picture in a PKM file.
  std::string pkm =
      std::string("PKM 10") + std::string("\0\0\0\4\0\4\0\4\0\4", 10) + std::string(8, '\0');
  std::string err;
  auto data = platform::parse_pkm(pkm, &err);
  ASSERT_TRUE(data) << err;
  EXPECT_EQ(data->format, platform::CompressedFormat::ETC1);
  EXPECT_EQ(data->width, 4);
  auto img = g::new_image(*data, &err);
  if (formats[platform::CompressedFormat::ETC1]) {
    ASSERT_TRUE(img) << err;
    EXPECT_TRUE(img->is_compressed());
  } else {
    EXPECT_FALSE(img);
  }
  EXPECT_FALSE(platform::parse_pkm("PKM 10", &err));
}

TEST_F(GraphicsTest, RendererInfoAndStats) {
  auto info = g::get_renderer_info();
  EXPECT_FALSE(info.version.empty());
  g::rectangle(platform::DrawMode::fill, 0, 0, 1, 1);
  g::present();
  EXPECT_GE(g::get_stats().drawcalls, 1);
}

}  // namespace
