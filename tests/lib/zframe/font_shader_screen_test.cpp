// Fonts, shaders and a headless screen drawing the placeholder assets, read back as pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "lib/zcore/log.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/font_db.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/shader_db.h"
#include "platform/graphics.h"
#include "platform/window.h"
#include "tests/support/expected_errors.h"
#include "tests/support/gl_window.h"
#include "tests/support/log_lines.h"

namespace {

namespace g = platform::graphics;
const std::string kAssets = std::string(VH_BINARY_DIR) + "/assets";

using test_support::last_error_has;

class GlTest : public test_support::WithGlWindow<> {
 protected:
  void SetUp() override {
    WithGlWindow::SetUp();
    if (IsSkipped()) return;
    g::reset();
    fonts.init(kAssets + "/all-phone/fonts");
    fonts.load();
  }
  zframe::FontDb fonts;
};

TEST_F(GlTest, FontKeysSizesAndSubstitutions) {
  test_log::ExpectErrors expected({"font_db.ERROR"});
  EXPECT_EQ(zframe::font_key("YIKES", 20), "YIKES-20");
  EXPECT_EQ(zframe::font_key("NotoSansCJKkr-Regular", 5.5), "NotoSansCJKkr-Regular-5.5");
  EXPECT_TRUE(
      std::holds_alternative<std::shared_ptr<const std::string_view>>(fonts.font_files["YIKES"]))
      << "listed in the settings' cache";
  fonts.set_font_subst("h", "ObelixPro");
  auto h = fonts.f("h", 22);
  ASSERT_TRUE(h);
  EXPECT_TRUE(fonts.fonts.count("ObelixPro-22"));
  EXPECT_DOUBLE_EQ(h->ascent, h->height);
  EXPECT_EQ(fonts.f("h", 22)->font, h->font);

  fonts.set_font_subst("body", "NotoSansCJKkr-Regular", zframe::FontAdjust{{"size", 1.1}});
  ASSERT_TRUE(fonts.f("body", 14));
  EXPECT_TRUE(fonts.fonts.count("NotoSansCJKkr-Regular-15"));
  ASSERT_TRUE(fonts.f("body", 5));
  EXPECT_TRUE(fonts.fonts.count("NotoSansCJKkr-Regular-5.5"));
  struct Case {
    double factor, size;
    const char* key;
  } cases[] = {{1, 6.4, "YIKES-6"}, {1, 6, "YIKES-6"}, {1, 6.5, "YIKES-7"}, {1, 5.2, "YIKES-5.2"}};
  for (const auto& c : cases) {
    fonts.set_font_subst("x", "YIKES", zframe::FontAdjust{{"size", c.factor}});
    ASSERT_TRUE(fonts.f("x", c.size));
    EXPECT_TRUE(fonts.fonts.count(c.key)) << c.key;
  }
  // A substitution drops every cached font of its face, whichever alias made it.
  fonts.set_font_subst("y", "YIKES");
  EXPECT_FALSE(fonts.fonts.count("YIKES-7"));
  EXPECT_TRUE(fonts.fonts.count("ObelixPro-22"));

  EXPECT_FALSE(fonts.f("NoSuchFace", 12));
  EXPECT_TRUE(last_error_has("Font NoSuchFace not found"));
  EXPECT_TRUE(fonts.f("TOONISH", 12)) << "a face name is its own alias";
}

// The fonts a fit tried and left (held by nothing but the cache) are given back; a font a
// view holds, and an image font (read once, never made again), stay; a given-back size is made
// afresh when asked again.
TEST_F(GlTest, FontsNothingHoldsAreGivenBack) {
  auto held = fonts.f("YIKES", 20);
  ASSERT_TRUE(held);
  for (double trial : {19.0, 18.0, 17.0}) ASSERT_TRUE(fonts.f("YIKES", trial));
  platform::ImageData strip(3, 2);  // separator columns at x 0 and 2, glyph "a" between
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      strip.set_pixel(x, y, x == 1 ? platform::Color{255, 255, 255, 255}
                                   : platform::Color{255, 0, 255, 255});
  fonts.fonts["strip"] = g::new_image_font(strip, "a");
  ASSERT_TRUE(fonts.fonts["strip"]);

  EXPECT_EQ(fonts.give_back_unused(), 3);
  EXPECT_TRUE(fonts.fonts.count("YIKES-20"));
  EXPECT_TRUE(fonts.fonts.count("strip"));
  for (const char* gone : {"YIKES-19", "YIKES-18", "YIKES-17"})
    EXPECT_FALSE(fonts.fonts.count(gone)) << gone;
  EXPECT_EQ(fonts.f("YIKES", 20)->font, held->font);
  ASSERT_TRUE(fonts.f("YIKES", 18));
  EXPECT_TRUE(fonts.fonts.count("YIKES-18"));
  held.reset();
  EXPECT_EQ(fonts.give_back_unused(), 2);
  EXPECT_EQ(fonts.give_back_unused(), 0);
  EXPECT_TRUE(fonts.fonts.count("strip"));
}

TEST_F(GlTest, VerticalAdjustments) {
  fonts.set_font_subst(
      "body", "Comic Book Italic",
      zframe::FontAdjust{
          {"size", 1.1}, {"top", -0.05}, {"middle", -0.025}, {"middle-caps", -0.1}, {"base", 0}});
  auto a = fonts.f_adj("body", 20);
  EXPECT_NEAR(a["top"], -2.1, 1e-9);
  EXPECT_NEAR(a["middle"], -0.55, 1e-9);
  EXPECT_NEAR(a["middle-caps"], -2.2, 1e-9);
  EXPECT_NEAR(a["base"], 0, 1e-9);
  EXPECT_FALSE(a.count("size"));
  fonts.set_font_subst("plain", "YIKES");
  EXPECT_TRUE(fonts.f_adj("plain", 20).empty());
  EXPECT_TRUE(fonts.f_adj("never_substituted", 20).empty());
  fonts.set_font_subst("low", "YIKES", zframe::FontAdjust{{"size", 1.2}, {"bottom", 0.05}});
  auto f = fonts.f("low", 20);
  double D = f->font->get_descent(), H = f->font->get_height();
  EXPECT_NEAR(fonts.f_adj("low", 20)["bottom"], (-D / H * 0.2 + 0.05) * 20, 1e-9);
}

TEST_F(GlTest, TextRenderedIntoAnImage) {
  fonts.set_font_subst("hud", "Comic Book Italic");
  auto img = fonts.create_text_image("Привет, world", {200, 40}, "left", "hud", 16,
                                     platform::Color{255, 255, 255, 255});
  ASSERT_TRUE(img);
  auto f = fonts.f("hud", 16);
  EXPECT_NEAR(img->get_width(), f->font->get_width("Привет, world") + 8, 1.5);
  EXPECT_EQ(img->get_height(), static_cast<int>(std::ceil(f->height)) + 8);
  // Fit to height: a long text in a low box shrinks its font.
  auto fit =
      fonts.create_text_image("one two three four five six seven", {60, 20}, "center", "hud", 16,
                              platform::Color{255, 255, 255, 255}, 1, std::nullopt, true);
  ASSERT_TRUE(fit);
  EXPECT_LT(fit->get_height(), 40);
  // With a scale of 2, a box of {101, 40} and size 15 work as {51, 20} at size 7.
  auto scaled = fonts.create_text_image("Hi", {101, 40}, "left", "hud", 15,
                                        platform::Color{255, 255, 255, 255}, 1, 2.0);
  ASSERT_TRUE(scaled);
  EXPECT_TRUE(fonts.fonts.count("Comic Book Italic-7"));
  // A word longer than the box is not cut: the text shrinks until it fits on its line, and at
  // any scale the image drawn at that scale stays inside the box (one line is under 30 units
  // high, two would be over 40).
  for (double s : {1.0, 0.842105, 0.5}) {
    auto word = fonts.create_text_image("Muahahahahahahahahaha!", {160, 48}, "center", "hud", 18,
                                        platform::Color{255, 255, 255, 255}, 0.9, s, true);
    ASSERT_TRUE(word);
    EXPECT_LE((word->get_width() - 8) * s, 160 + 1) << s;
    EXPECT_LT((word->get_height() - 8) * s, 30) << s;
  }
  // The word gets the largest of the half steps that holds it, in boxes of several widths: the
  // sizes that cut it are passed over without breaking the text into lines, none that holds it.
  const std::string word = "Muahahahahahahahahaha!";
  for (double width : {150.0, 155.0, 160.0, 165.0, 170.0}) {
    double holds = 18;
    while (holds > 1 && fonts.f("hud", holds)->font->get_width(word) > width) holds -= 0.5;
    ASSERT_LT(holds, 18) << width;
    auto fitted =
        fonts.create_text_image(word, {width, 48}, "center", "hud", 18,
                                platform::Color{255, 255, 255, 255}, 0.9, std::nullopt, true);
    ASSERT_TRUE(fitted) << width;
    const zframe::FontRef held = *fonts.f("hud", holds);
    EXPECT_EQ(fitted->get_width(), static_cast<int>(std::ceil(held.font->get_width(word))) + 8)
        << width;
    EXPECT_EQ(fitted->get_height(), static_cast<int>(std::ceil(held.height)) + 8) << width;
  }
  // A box that no size holds the word in still shows it, broken at the smallest size tried.
  auto narrow =
      fonts.create_text_image(word, {4, 48}, "center", "hud", 18,
                              platform::Color{255, 255, 255, 255}, 0.9, std::nullopt, true);
  ASSERT_TRUE(narrow);
  EXPECT_GT(narrow->get_width(), 8);
  EXPECT_GT(narrow->get_height(), 8);
}

TEST_F(GlTest, ShadersCompileFromTheFolder) {
  test_log::ExpectErrors expected({"shader_db.ERROR"});
  zframe::ShaderDb db;
  db.init(kAssets + "/all-phone/shaders", true);
  for (const char* n : {"p_none", "p_tint", "p_glow", "p_outline", "p_bands", "p_edge_blur"})
    EXPECT_TRUE(db.shaders.count(n)) << n;
  EXPECT_EQ(db.get("p_none"), db.shaders["p_none"]);
  EXPECT_FALSE(db.get("p_missing"));
  EXPECT_TRUE(last_error_has("error loading shader:p_missing from file:"));
  EXPECT_FALSE(db.get("p_missing"));

  zframe::ShaderDb lazy;
  lazy.init(kAssets + "/all-phone/shaders", false);
  EXPECT_TRUE(lazy.shaders.empty());
  EXPECT_TRUE(lazy.get("p_tint"));

  zframe::ShaderDb bgfx;
  bgfx.renderer_name_override = "BGFX D3D12";
  bgfx.init("shaders", false);
  EXPECT_EQ(bgfx.path, "shaders/bgfx/Direct3D11");
  bgfx.renderer_name_override = "BGFX Vulkan";
  bgfx.init("shaders", false);
  EXPECT_EQ(bgfx.path, "shaders");
  bgfx.renderer_name_override = "BGFX";
  bgfx.init("shaders", false);
  EXPECT_FALSE(bgfx.get("p_none"));
}

// A test screen: an animated placeholder sprite, a text in three scripts and a label drawn
// through the shader chain. Saved for people to look at, and checked by its pixels.
TEST_F(GlTest, HeadlessScreenshotOfATestScreen) {
  zframe::ImageDb images;
  zframe::AnimationDb anims;
  zframe::ShaderDb shaders;
  std::string folder = kAssets + "/vh2-phone/images/iphonehd";
  images.queue_load_atlas(1.0, folder, "go_enemies_desert");
  for (int k = 0; k < 60000 && !images.queue_load_done(); ++k) {  // up to a minute
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  anims.table_path = kAssets + "/vh2/data/game_animations.tbl";
  anims.load();
  shaders.init(kAssets + "/all-phone/shaders", true);
  fonts.set_font_subst("body", "Comic Book Italic");
  fonts.set_font_subst("ja", "NotoSansCJKjp-Regular");
  fonts.set_font_subst("h", "YIKES");

  g::set_canvas(nullptr);
  g::clear(platform::Color{40, 44, 70, 255});
  // Four frames of the thug's walk, side by side, at twice the size.
  for (int k = 0; k < 4; ++k) {
    auto fr = anims.fn("enemy_desertthug_walkingRightLeft", k * 0.1, true);
    ASSERT_TRUE(fr);
    auto f = images.s(fr->name);
    ASSERT_TRUE(f) << fr->name;
    auto page = images.i(f->atlas);
    ASSERT_TRUE(page);
    g::set_color(255, 255, 255, 255);
    g::draw(*page->image, f->quad, 20 + k * 110 + f->trim[0] * 2, 10 + f->trim[1] * 2, 0, 2, 2);
  }
  auto latin = fonts.f("body", 22);
  auto ja = fonts.f("ja", 22);
  ASSERT_TRUE(latin && ja);
  g::set_color(255, 255, 255, 255);
  g::print(*latin->font, "Defend the realm!", 20, 150);
  g::print(*latin->font, "Защитите королевство!", 20, 180);
  g::print(*ja->font, "王国を守れ！", 20, 210);

  // The label: text on a canvas, then drawn through the bands and glow shaders.
  auto label = fonts.create_text_image("VICTORY", {300, 60}, "left", "h", 30,
                                       platform::Color{255, 255, 255, 255});
  ASSERT_TRUE(label);
  auto bands = shaders.get("p_bands");
  auto glow = shaders.get("p_glow");
  ASSERT_TRUE(bands && glow);
  auto pass1 = g::new_canvas(label->get_width() + 16, label->get_height() + 16);
  g::set_canvas(pass1);
  g::clear(platform::Color{0, 0, 0, 0});
  bands->send("p1", 0.42);
  bands->send("p2", 0.56);
  bands->send("margin", 1.0);
  bands->send("c1", {250 / 255.f, 250 / 255.f, 250 / 255.f, 1.f});
  bands->send("c2", {232 / 255.f, 223 / 255.f, 176 / 255.f, 1.f});
  bands->send("c3", {168 / 255.f, 160 / 255.f, 117 / 255.f, 1.f});
  bands->send("c_ss", 1.0);
  bands->send("c_size", {float(pass1->get_width()), float(pass1->get_height())});
  g::set_shader(bands);
  g::draw(*label, 8, 8);
  g::set_shader(nullptr);
  g::set_canvas(nullptr);
  glow->send("glow_color", {1.f, 0.45f, 0.1f, 1.f});
  glow->send("thickness", 3.0);
  glow->send("c_ss", 1.0);
  glow->send("c_size", {float(pass1->get_width()), float(pass1->get_height())});
  g::set_shader(glow);
  g::draw(*pass1, 230, 235);
  g::set_shader(nullptr);

  auto shot = g::capture_screenshot();
  ASSERT_TRUE(shot);
  std::string out = std::string(VH_BINARY_DIR) + "/test_screen.png";
  EXPECT_TRUE(shot->write_png(out));
  // The sprites, the texts and the glowing label all left pixels of their own.
  auto differs = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        auto c = shot->get_pixel(x, y);
        if (std::abs(c.r - 40) + std::abs(c.g - 44) + std::abs(c.b - 70) > 60) ++n;
      }
    return n;
  };
  EXPECT_GT(differs(20, 10, 460, 140), 1000) << "sprites";
  EXPECT_GT(differs(20, 180, 240, 205), 100) << "Cyrillic";
  EXPECT_GT(differs(20, 210, 200, 240), 100) << "Japanese";
  EXPECT_GT(differs(230, 235, 470, 320), 500) << "label";
}

}  // namespace
