// The view mixins: named overrides, and drawing once through a shader chain (in a real
// offscreen OpenGL context, read back as pixels).
#include "lib/zframe/zui_mixins.h"

#include <gtest/gtest.h>

#include "lib/zframe/shader_db.h"
#include "tests/all/log_capture.h"
#include "tests/support/gl_window.h"
#include "tests/support/data_node.h"

namespace {

namespace g = platform::graphics;
using namespace zframe::zui;
using zcore::Value;

using test_data::node;

// Registers a test class made of mixins over a toolkit class.
template <class T>
struct Make : T {
  // Declaring the constructor below removes the implicit default one, which the allocate hook
  // needs.
  Make() = default;
  explicit Make(const T& o) : T(o) {}
};
template <class T>
void register_test_class(const std::string& name, const std::string& base) {
  // The entry starts as a copy of the base's, so whatever is not replaced below is carried over
  // from the base class.
  ClassInfo c = *find_class(base);
  c.name = name;
  c.base = find_class(base);
  T::included(c);
  // The copied hooks belong to the base class. Both are replaced so that building and cloning give
  // an object with the mixin in it, which build_as and the casts in the tests rely on.
  c.allocate = [] { return std::make_shared<Make<T>>(); };
  c.copy = [](const ZObject& o) { return std::make_shared<Make<T>>(static_cast<const T&>(o)); };
  register_class(c);
}

TEST(Overrides, ANamedSetOfFieldsAppliesKeyByKey) {
  using View = ZMOverrides<ZView>;
  register_test_class<View>("TestOverridesView", "ZView");
  auto v = build_as<View>(
      node("{class = 'TestOverridesView', size = {x = 10, y = 10}, scale = {x = 2, y = 3}, "
           "overrides = {pressed = {scale = {x = 0.9}, alpha = 0.5, note = 'down', "
           "colors = {background = {255, 0, 0}}}}}"));
  ASSERT_TRUE(v);
  // An unknown name changes nothing and does not become the active one.
  v->apply_override("missing");
  EXPECT_TRUE(v->overrides["active"].is_nil());
  v->apply_override("pressed");
  // Only x is named in the override, so y keeps the 3 from the node.
  EXPECT_EQ(v->scale, (Point{0.9, 3})) << "a table applies key by key";
  EXPECT_EQ(v->alpha, 0.5);
  // A key that is not a field of the view ends up in props.
  EXPECT_EQ(v->props["note"], Value("down"));
  EXPECT_EQ(v->colors.background, (platform::Color{255, 0, 0, 255}));
  EXPECT_EQ(v->overrides["active"], Value("pressed"));
  EXPECT_TRUE(v->serialize()["overrides"]["pressed"].is_table());
  // A clone keeps its own table.
  auto c = std::dynamic_pointer_cast<View>(v->clone());
  ASSERT_TRUE(c);
  // The clone's table is changed after cloning. If the two shared it, the original's 0.5 would
  // read 0.25 below.
  c->overrides["pressed"].set("alpha", 0.25);
  c->apply_override("pressed");
  EXPECT_EQ(c->alpha, 0.25);
  EXPECT_EQ(v->overrides["pressed"]["alpha"], Value(0.5));
}

// A label that counts how often its own drawing runs.
struct CountingLabel : ZLabel {
  int drawn = 0;
  void _draw_self() override {
    // Counts and then still draws, so one label serves both the pixel checks and the render
    // counts.
    ++drawn;
    ZLabel::_draw_self();
  }
};
using ShadedLabel = ZMShaderDraw<CountingLabel>;
// The same at a font scale of 2, as a screen of twice the reference size sets it.
struct ScaledLabel : CountingLabel {
  static inline double font_scale = 2;
};
using ScaledShadedLabel = ZMShaderDraw<ScaledLabel>;

class ShaderDraw : public test_support::WithGlWindow<> {
 protected:
  static void SetUpTestSuite() {
    // This static function hides the base's, so the base's has to be called by hand. The classes
    // are registered here once for the suite, not before each test.
    WithGlWindow::SetUpTestSuite();
    register_test_class<ShadedLabel>("TestShadedLabel", "ZLabel");
    register_test_class<ScaledShadedLabel>("TestScaledShadedLabel", "ZLabel");
  }
  void SetUp() override {
    WithGlWindow::SetUp();
    if (IsSkipped()) return;
    g::reset();
    zframe::shader_db.init(std::string(VH_BINARY_DIR) + "/assets/all-phone/shaders", true);
    canvas = g::new_canvas(64, 64);
  }
  void TearDown() override { zframe::shader_db.reset(); }

  // A red square of 20 x 20 with a blank text, drawn at (20, 20).
  template <class T = ShadedLabel>
  std::shared_ptr<T> label(const std::string& keys = "",
                           const std::string& cls = "TestShadedLabel") {
    // The extra keys are pasted in behind the colors table, so a non-empty string must begin with
    // a comma.
    return build_as<T>(node("{class = '" + cls +
                            "', size = {x = 20, y = 20}, text = ' ', "
                            "colors = {background = {255, 0, 0, 255}}" +
                            keys + "}"));
  }
  std::shared_ptr<platform::ImageData> draw(ZView& v) {
    g::set_canvas(canvas);
    g::clear({0, 0, 0, 255});
    g::set_color(255, 255, 255, 255);
    g::push();
    // The shift leaves 20 pixels free to the left and above, so anything drawn outside the view
    // can be read too. The view covers 20 to 40 on both axes, with (30, 30) at its centre.
    g::translate(20, 20);
    v.draw();
    g::pop();
    g::set_canvas(nullptr);
    return canvas->new_image_data();
  }
  platform::CanvasPtr canvas;
};

TEST_F(ShaderDraw, RendersOnceAndAgainOnlyForATextChangeOrARedraw) {
  auto l = label();
  ASSERT_TRUE(l);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(draw(*l)->get_pixel(30, 30).r, 255);
  EXPECT_EQ(l->drawn, 1) << "later frames draw the cached canvas";
  EXPECT_EQ(l->canvases.size(), 1u);
  // Two blanks look the same as one, so only the count can show that the changed text caused a new
  // render.
  l->text = "  ";
  draw(*l);
  EXPECT_EQ(l->drawn, 2);
  l->colors.background = platform::Color{0, 0, 255, 255};
  // The pixel is still red because the cached canvas is drawn, not the new colour.
  EXPECT_EQ(draw(*l)->get_pixel(30, 30).r, 255) << "a colour change waits for redraw";
  EXPECT_EQ(l->drawn, 2);
  l->redraw();
  auto px = draw(*l)->get_pixel(30, 30);
  EXPECT_EQ(l->drawn, 3);
  EXPECT_EQ(px.r, 0);
  EXPECT_EQ(px.b, 255);
}

TEST_F(ShaderDraw, TheViewsAlphaStillAppliesToTheCachedCanvas) {
  auto l = label(", alpha = 0.5");
  // The red on the canvas is halved when it is drawn: 255 x 0.5 is about 128.
  EXPECT_NEAR(draw(*l)->get_pixel(30, 30).r, 128, 2);
}

TEST_F(ShaderDraw, AShaderTheDatabaseCannotBuildDrawsThroughPassThrough) {
  LogCapture logs(logger());
  LogCapture database({"shader_db"});
  auto l = label(", shaders = {'p_missing'}");
  auto px = draw(*l);
  draw(*l);
  // The view is drawn twice but warns once, so the failed lookup is not reported again each frame.
  EXPECT_EQ(logs.count("error loading shader:p_missing falling back to p_none", "WARNING"), 1u);
  EXPECT_EQ(px->get_pixel(30, 30).r, 255);
  EXPECT_EQ(px->get_pixel(10, 30).r, 0);
  EXPECT_EQ(l->canvases.size(), 2u);
}

TEST_F(ShaderDraw, AGlowReachesIntoTheMarginAroundTheView) {
  auto plain = draw(*label());
  auto l =
      label(", shaders = {'p_glow'}, shader_args = {{glow_color = {0, 1, 0, 1}, thickness = 4}}");
  auto glow = draw(*l);
  // The margin is 0.2 x 20 = 4 units, so it reaches from the view's edge at 20 out to 16. Column
  // 18 lies inside it and column 8 well outside.
  EXPECT_EQ(plain->get_pixel(18, 30).g, 0);
  EXPECT_GT(glow->get_pixel(18, 30).g, 20) << "two pixels left of the view";
  EXPECT_EQ(glow->get_pixel(8, 30).g, 0) << "beyond the margin";
  EXPECT_EQ(glow->get_pixel(30, 30).r, 255) << "the view stays on top";
}

TEST_F(ShaderDraw, CanvasesAreMadeAtTheFontScaleAndDrawnBackAtViewSize) {
  auto l = label<ScaledShadedLabel>("", "TestScaledShadedLabel");
  auto px = draw(*l);
  // Stops the test here on a wrong count, since the next check indexes the first canvas.
  ASSERT_EQ(l->canvases.size(), 1u);
  // 20 units at scale 2 with a margin of 0.2 x 20 units on each side.
  EXPECT_EQ(l->canvases[0]->get_width(), 56);
  EXPECT_EQ(px->get_pixel(21, 21).r, 255);
  EXPECT_EQ(px->get_pixel(38, 38).r, 255);
  // Drawn without scaling back, the red would be 40 pixels wide and would cover x 42.
  EXPECT_EQ(px->get_pixel(42, 30).r, 0);
}

TEST_F(ShaderDraw, AViewWithoutSizeDrawsNothingAndSaysSoOnce) {
  LogCapture logs(logger());
  auto l = build_as<ShadedLabel>(node("{class = 'TestShadedLabel', text = 'x'}"));
  draw(*l);
  draw(*l);
  // Two draws give one message, and the count of 0 below shows that the label's own drawing was
  // never reached.
  EXPECT_EQ(logs.count("needs a size above 0", "ERROR"), 1u);
  EXPECT_EQ(l->drawn, 0);
}

}  // namespace
