// Drawing views and labels into a real (offscreen) OpenGL context, read back as pixels.
#include <gtest/gtest.h>

#include "lib/zcore/data_reader.h"
#include "lib/zframe/font_db.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/zui_window.h"
#include "platform/graphics.h"
#include "tests/all/log_capture.h"
#include "tests/support/gl_window.h"

namespace {

namespace g = platform::graphics;
using namespace zframe::zui;

// Builds views and labels from text nodes, draws them into a 64 by 64 canvas and checks single
// pixels. SetUp makes a fresh canvas and a white 8 by 8 image for each test, after the base class
// has set up its window. draw_and_read paints over black from a fixed draw colour, so what it
// returns comes from that one draw. The label test draws by itself because it scans the whole
// canvas, then goes on to fonts and wrapping without reading pixels.
class ZuiDraw : public test_support::WithGlWindow<> {
 protected:
  void SetUp() override {
    WithGlWindow::SetUp();
    // A skip inside the base SetUp returns only from that function, so this one has to stop too
    // before it makes graphics calls.
    if (IsSkipped()) return;
    g::reset();
    canvas = g::new_canvas(64, 64);
    platform::ImageData white(8, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) white.set_pixel(x, y, {255, 255, 255, 255});
    image = g::new_image(white);
  }
  std::shared_ptr<ZView> view(const std::string& text) {
    return build_as<ZView>(*zcore::read_data_text(text, "test"));
  }
  // Draws the view on black and reads the pixel back.
  platform::Color draw_and_read(ZView& v, int x, int y) {
    g::set_canvas(canvas);
    g::clear({0, 0, 0, 255});
    g::set_color(255, 255, 255, 255);
    v.draw();
    g::set_canvas(nullptr);
    return canvas->new_image_data()->get_pixel(x, y);
  }
  platform::CanvasPtr canvas;
  platform::ImagePtr image;
};

TEST_F(ZuiDraw, AlphaMultipliesDownTheTree) {
  auto p = view(
      "{class = 'ZView', size = {x = 64, y = 64}, alpha = 0.5, children = {"
      "{class = 'ZView', id = 'c', size = {x = 8, y = 8}, alpha = 0.5}}}");
  p->ci("c")->set_image(image);
  platform::Color c = draw_and_read(*p, 4, 4);
  // 255 x 0.5 x 0.5 is 63.75. With the child's own alpha alone the pixel would be about 128.
  EXPECT_NEAR(c.r, 64, 1) << "a quarter of white over black";
}

// A raw image set over an atlas frame is drawn whole: the old frame's quad, which named a
// corner of a 64-pixel page, is not cut out of the new 8-pixel texture.
TEST_F(ZuiDraw, ARawImageReplacesTheAtlasFrameBeforeIt) {
  auto v = view("{class = 'ZView', size = {x = 8, y = 8}}");
  platform::ImageData red(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) red.set_pixel(x, y, {255, 0, 0, 255});
  auto frame = std::make_shared<zframe::AtlasFrame>();
  frame->size = {8, 8};
  // The quad starts at 48/64 = 0.75 of the page. On an 8-pixel texture that is column 6, inside
  // the blue half, so a leftover quad shows up as missing green.
  frame->quad = g::new_quad(48, 48, 8, 8, 64, 64);
  v->frame = frame;
  v->image = g::new_image(red);
  // Green on its left half, blue on its right: the old quad would show only blue.
  platform::ImageData halves(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      halves.set_pixel(x, y,
                       x < 4 ? platform::Color{0, 255, 0, 255} : platform::Color{0, 0, 255, 255});
  v->set_image(g::new_image(halves));
  EXPECT_FALSE(v->frame);
  EXPECT_EQ(draw_and_read(*v, 1, 4).g, 255) << "the whole image, not a piece of it";
  EXPECT_EQ(draw_and_read(*v, 6, 4).b, 255);
  EXPECT_EQ(draw_and_read(*v, 12, 12).b, 0) << "nothing beyond its 8 pixels";
}

TEST_F(ZuiDraw, ClippingCutsTheSubtree) {
  auto p = view(
      "{class = 'ZView', size = {x = 16, y = 16}, clip = true, children = {"
      "{class = 'ZView', size = {x = 64, y = 64}, colors = {background = {255, 0, 0, 255}}}}}");
  EXPECT_EQ(draw_and_read(*p, 8, 8).r, 255);
  // (30, 30) lies inside the 64-unit child but outside the 16-unit parent, so only the clip can
  // keep it black.
  EXPECT_EQ(draw_and_read(*p, 30, 30).r, 0);
}

TEST_F(ZuiDraw, LabelTextUnderTheTintAndWithoutAFont) {
  zframe::font_db.init(std::string(VH_BINARY_DIR) + "/assets/all-phone/fonts");
  zframe::font_db.load();
  auto l = build_as<ZLabel>(*zcore::read_data_text(
      "{class = 'ZLabel', size = {x = 64, y = 64}, text = '■■■', "
      "font_name = 'NotoSansCJKjp-Regular', font_size = 40, colors = {text = {255, 255, 255}}}",
      "test"));
  l->colors.tint = platform::Color{150, 150, 150, 255};
  g::set_canvas(canvas);
  g::clear({0, 0, 0, 255});
  l->draw();
  g::set_canvas(nullptr);
  auto px = canvas->new_image_data();
  // The scan takes the brightest pixel, so the check depends neither on where the glyphs land nor
  // on their blended edges. White text under a tint of 150 peaks at 150.
  double brightest = 0;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) brightest = std::max(brightest, px->get_pixel(x, y).r);
  EXPECT_NEAR(brightest, 150, 1);

  LogCapture logs(logger(), zcore::log::DEBUG_LEVEL);
  auto plain = build_as<ZLabel>(*zcore::read_data_text(
      "{class = 'ZLabel', id = 'plain', size = {x = 40, y = 20}, text = 'one two three four'}",
      "t"));
  auto narrow = plain->get_wrap_lines();
  EXPECT_TRUE(logs.has("Font not specified for plain"));
  EXPECT_EQ(plain->current_font(), g::get_font()) << "the framework's current font";
  // Only the field is written and nothing is told to rewrap, so the next get_wrap_lines has to
  // notice the new width itself.
  plain->size.x = 400;
  EXPECT_LT(plain->get_wrap_lines().count, narrow.count) << "rewraps with its size";
  auto boxed = build_as<ZLabel>(*zcore::read_data_text(
      "{class = 'ZLabel', size = {x = 40, y = 20}, text_size = {x = 40, y = 20}, "
      "text = 'one two three four'}",
      "t"));
  // The text_size of 40 sets the wrap width here, so widening the view to 400 leaves the count
  // alone.
  int before = boxed->get_wrap_lines().count;
  boxed->size.x = 400;
  EXPECT_EQ(boxed->get_wrap_lines().count, before) << "its own text box";
}

}  // namespace
