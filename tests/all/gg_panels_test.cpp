// Styled buttons, slice panels, the vertical layout and the ellipse title.
#include "all/gg_panels.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "all/gg_button.h"
#include "tests/all/gg_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

using namespace gg;

// Builds styled widgets from data text and checks them by calling their pointer handlers directly
// or by reading the cells, sizes and child positions they computed. Frames have to be registered
// before a widget is made, because image lookup and its errors happen during construction. Drawing
// matters only for the nine-slice view, which bakes its image on first draw. Each test starts from
// an emptied image database, so frame names do not carry over.
class Buttons : public gg_test::Widgets {
 protected:
  void SetUp() override {
    Widgets::SetUp();
    // A return inside the base SetUp ends only that call, so the skip is checked again here;
    // frame() creates an image and needs the window's graphics context.
    if (IsSkipped()) return;
    // Added after the base SetUp, which resets the image database and would drop them.
    for (const char* n : {"b_n", "b_h", "b_p", "t_on", "t_off"}) frame(n, 40, 20);
  }
};

TEST_F(Buttons, AGGButtonShrinksOnceWhilePressedAndRecoversWhenDraggedOut) {
  auto b = make<GGButton>(
      "{class = 'GGButton', default_image_name = 'b_n', hover_image_name = 'b_h', "
      "click_image_name = 'b_p', scale = v(2, 2), label_text = 'Go'}");
  ASSERT_TRUE(b->label);
  EXPECT_EQ(b->label->text, "Go");
  EXPECT_EQ(b->label->font_name, "button");
  EXPECT_EQ(b->label->shaders, std::vector<std::string>{"p_glow"});
  EXPECT_TRUE(b->label->propagate_on_down && b->label->propagate_on_up &&
              b->label->propagate_on_click);
  b->on_enter(nullptr);
  EXPECT_EQ(b->label->colors.text, (platform::Color{246, 228, 132, 255}));
  b->on_down(1, 0, 0, false);
  // A second press without a release: multiplying again would give 2 * 0.95 * 0.95 = 1.805 instead
  // of 1.9.
  b->on_down(1, 0, 0, false);
  EXPECT_EQ(b->scale.x, 2 * 0.95) << "once, not cumulatively";
  EXPECT_EQ(b->image_name, "b_p");
  // Set by hand, as nothing is drawn here; otherwise the flag being false after on_exit would
  // prove nothing.
  b->label->canvases_drawn = true;
  // The button is still held, so leaving must undo the press by itself, without an on_up.
  b->on_exit(nullptr);
  EXPECT_EQ(b->scale.x, 2);
  EXPECT_EQ(b->label->colors.text, (platform::Color{233, 233, 178, 255}));
  EXPECT_FALSE(b->label->canvases_drawn) << "the label renders its new colour";
  b->on_down(1, 0, 0, false);
  b->on_up(1, 0, 0, nullptr, false);
  EXPECT_EQ(b->scale.x, 2);
  // The text is held by the label child, yet it has to be written back under the button's own key.
  EXPECT_EQ(b->serialize()["label_text"], zcore::Value("Go"));
}

TEST_F(Buttons, ImageButtonsAndTogglesByState) {
  auto b = make<GGImageButton>(
      "{class = 'GGImageButton', default_image_name = 'b_n', hover_image_name = 'b_h', "
      "click_image_name = 'b_p', down_scale = 0.9, scale = v(2, 2)}");
  EXPECT_EQ(b->size.x, 40) << "the default image's size";
  b->on_down(1, 0, 0, false);
  // down_scale replaces the scale: 0.9, not 2 * 0.9 = 1.8. GGButton above multiplies its scale
  // instead.
  EXPECT_EQ(b->scale, (Point{0.9, 0.9}));
  b->on_enter(nullptr);
  EXPECT_EQ(b->image_name, "b_p") << "re-entered while pressed keeps the click image";
  b->on_up(1, 0, 0, nullptr, false);
  EXPECT_EQ(b->scale, (Point{1, 1})) << "back to 1, not the node's scale";
  EXPECT_EQ(b->image_name, "b_h");
  b->on_exit(nullptr);
  EXPECT_EQ(b->image_name, "b_n");

  auto t = make<GGToggleButton>(
      "{class = 'GGToggleButton', true_image_name = 't_on', false_image_name = 't_off', "
      "propagate_on_down = true}");
  // The node gives no value, so a toggle starts out true.
  EXPECT_TRUE(t->value);
  EXPECT_EQ(t->image_name, "t_on");
  EXPECT_FALSE(t->propagate_on_down) << "a toggle never passes presses on";
  std::vector<bool> reported;
  t->on_change = [&](bool v) { reported.push_back(v); };
  // The value flips on the press, with no release needed. Comparing the whole vector also proves
  // that on_change ran exactly once, with the new value.
  t->on_down(1, 0, 0, false);
  EXPECT_EQ(t->image_name, "t_off");
  EXPECT_EQ(reported, std::vector<bool>{false});
}

class Panels : public gg_test::Widgets {};

TEST_F(Panels, ANineViewTilesWholeMiddlesStretchedToTheExactSize) {
  frame("nine", 30, 30);
  // The 30-wide frame with 10-wide borders has a 10-wide middle. Width 45 leaves 25, taken by 3
  // tiles shrunk to 25/30; width 44 leaves 24, taken by 2 tiles stretched to 24/20. The two widths
  // lie either side of the switch between tile counts.
  struct Case {
    double width;
    int tiles;
    double stretch;
  } cases[] = {{45, 3, 25.0 / 30}, {44, 2, 24.0 / 20}};
  for (const auto& c : cases) {
    auto v =
        make<GG9View>(fmt::format("{{class = 'GG9View', image_name = 'nine', size = v({}, 30), "
                                  "slice_rect = r(10, 10, 10, 10)}}",
                                  c.width));
    // Tiles plus two border columns, times three rows, since height 30 needs a single middle row:
    // 15 cells, then 12.
    ASSERT_EQ(v->cells.size(), size_t((c.tiles + 2) * 3)) << c.width;
    // Stays -1 if no "rt" cell turns up, which fails the check below.
    double right_x = -1;
    for (const auto& cell : v->cells) {
      if (cell.frame == "mm") {
        EXPECT_DOUBLE_EQ(cell.sx, c.stretch) << c.width;
      }
      if (cell.frame == "rt") right_x = cell.x;
    }
    EXPECT_DOUBLE_EQ(right_x, c.width - 10) << "the right column ends the panel exactly";
    EXPECT_EQ(v->size.x, c.width);
    EXPECT_FALSE(v->image) << "baked at its first draw, not when made";
    // Larger than the panel and cleared to black, so white frame pixels read 255 and a pixel past
    // the edge reads 0.
    auto canvas = platform::graphics::new_canvas(64, 64);
    platform::graphics::set_canvas(canvas);
    platform::graphics::clear({0, 0, 0, 255});
    v->draw();
    platform::graphics::set_canvas(nullptr);
    ASSERT_TRUE(v->image) << "baked";
    auto px = canvas->new_image_data();
    EXPECT_EQ(px->get_pixel(5, 5).r, 255) << "a corner";
    EXPECT_EQ(px->get_pixel(20, 15).r, 255) << "a middle tile";
    EXPECT_EQ(px->get_pixel(int(c.width) + 2, 15).r, 0) << "nothing beyond the panel";
  }
}

TEST_F(Panels, RefusedPanelsLogTheirReasonAndStayEmptyViewsOfTheirSize) {
  test_log::ExpectErrors expected({"gg.ERROR"});
  frame("nine", 30, 30);
  frame("only_lt", 20, 20);
  // In the size 22 case the corners fit (10 + 10), but only 2 is left for a middle 10 wide, so the
  // panel is still refused.
  struct Case {
    const char* node;
    const char* error;
  } cases[] = {
      {"{class = 'GG9View', image_name = 'nine', size = v(50, 50)}",
       "No slice_rect. GG9View not created"},
      {"{class = 'GG9View', image_name = 'nine', slice_rect = r(10, 10, 10, 10)}",
       "No size. GG9View not created"},
      {"{class = 'GG9View', image_name = 'gone', size = v(50, 50), slice_rect = r(1, 1, 1, 1)}",
       "Image not found gone"},
      {"{class = 'GG9View', image_name = 'nine', size = v(22, 50), slice_rect = r(10, 10, 10, "
       "10)}",
       "GG9View: specified size 22,50 is smaller than which is possible for the "
       "slice_rect:10,10,10,10"},
      {"{class = 'GG9SlicesView', size = v(50, 50), slices_prefix = 3}",
       "No slices_prefix or not a string. View not created"},
      {"{class = 'GG9SlicesView', slices_prefix = 'only'}", "No size. View not created"},
      {"{class = 'GG9SlicesView', size = v(50, 50), slices_prefix = 'only'}",
       "On or more slices with prefix only not found in database"},
  };
  for (const auto& c : cases) {
    // Opened before the widget is made, to catch errors logged while building, and anew for each
    // case, so an earlier message cannot satisfy a later check.
    LogCapture logs(gg::logger(), zcore::log::ERROR_LEVEL);
    // Asking for the base type lets one loop build both panel classes.
    auto v = make<zframe::zui::ZView>(c.node);
    ASSERT_TRUE(v) << c.node;
    EXPECT_TRUE(logs.has(c.error)) << c.node;
    EXPECT_FALSE(v->image) << c.node;
  }
  auto kept = make<zframe::zui::ZView>(
      "{class = 'GG9View', image_name = 'gone', size = v(50, 40), slice_rect = r(1, 1, 1, 1)}");
  EXPECT_EQ(kept->size, (Point{50, 40}));
  // Corner, side and centre exist but the top edge does not, so the error names that one slice
  // rather than the prefix.
  frame("half_lt", 20, 20);
  frame("half_lc", 20, 10);
  frame("half_cc", 10, 10);
  LogCapture logs(gg::logger(), zcore::log::ERROR_LEVEL);
  make<zframe::zui::ZView>("{class = 'GG9SlicesView', size = v(50, 50), slices_prefix = 'half'}");
  EXPECT_TRUE(logs.has("Could not find slice image half_ct with suffix ct"));
}

TEST_F(Panels, SlicesMirrorTheMissingCellsAndGrowToWholeTiles) {
  frame("p_lt", 40, 40);
  frame("p_ct", 15, 40);
  frame("p_lc", 40, 15);
  frame("p_cc", 15, 15);
  auto v =
      make<GG9SlicesView>("{class = 'GG9SlicesView', size = v(100, 100), slices_prefix = 'p'}");
  ASSERT_TRUE(v->canvas_size);
  // The corners take 40 + 40, leaving 20 of the 100. One 15-wide column is too few, so two are
  // used and the panel grows to 80 + 30 = 110.
  EXPECT_EQ(v->canvas_size->first, 110) << "two middle columns";
  EXPECT_EQ(v->size, (Point{110, 110}));
  ASSERT_EQ(v->cells.size(), 16u);
  // The last cell is the bottom right corner, drawn from the top left image flipped both ways. Its
  // x is the left edge of the covered area, 110 - 40 = 70, despite the negative scale.
  const PanelCell& rb = v->cells.back();
  EXPECT_EQ(rb.frame, "p_lt");
  EXPECT_EQ(rb.sx, -1);
  EXPECT_EQ(rb.sy, -1);
  EXPECT_EQ(rb.x, 70);
  EXPECT_EQ(rb.y, 70);
  // Cells run column by column, top to bottom, four to a column, so index 12 opens the last
  // column: the top right corner, flipped only sideways.
  const PanelCell& rt = v->cells[12];
  EXPECT_EQ(rt.frame, "p_lt");
  EXPECT_EQ(rt.sx, -1);
  EXPECT_EQ(rt.sy, 1);

  auto row = make<GG9SlicesView>(
      "{class = 'GG9SlicesView', size = v(100, 100), slices_prefix = 'p', direction = 'h'}");
  std::vector<std::string> names;
  // The "~" marks a mirrored cell, so one list checks both order and flipping.
  for (const auto& c : row->cells) names.push_back(c.frame + (c.sx < 0 ? "~" : ""));
  EXPECT_EQ(names, (std::vector<std::string>{"p_lt", "p_ct", "p_ct", "p_lt~"}));
  EXPECT_EQ(row->size.y, 40) << "one row of the corner's height";

  auto small =
      make<GG9SlicesView>("{class = 'GG9SlicesView', size = v(30, 30), slices_prefix = 'p'}");
  // A size below the corners' 80 is raised to fit them, whereas GG9View refuses such a size.
  EXPECT_EQ(small->size, (Point{80, 80})) << "the two corners alone";
}

TEST_F(Panels, ALayoutStacksItsLabelsByTheirWrappedText) {
  auto l = make<GGLayout>(
      "{class = 'GGLayout', size = v(80, 200), space = 4, children = {"
      "{class = 'GGLabel', id = 'a', text = 'one two three four five', font_name = 'body', "
      "font_size = 12}, {class = 'GGLabel', id = 'b', text = 'six', font_name = 'body', "
      "font_size = 12}, {class = 'ZView', id = 'c', size = v(10, 10)}}}");
  auto* a = dynamic_cast<GGLabel*>(l->ci("a"));
  auto* b = dynamic_cast<GGLabel*>(l->ci("b"));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size.x, 80);
  int lines = a->get_wrap_lines().count;
  // With a single line, the height check below would not show that wrapping counts.
  EXPECT_GT(lines, 1);
  EXPECT_DOUBLE_EQ(a->size.y, lines * a->get_font_height());
  // Holds only if the first label starts at y 0; the 4 is the layout's space.
  EXPECT_DOUBLE_EQ(b->pos.y, a->size.y + 4);
  // A plain view is stacked after the labels in the same way.
  EXPECT_DOUBLE_EQ(l->ci("c")->pos.y, b->pos.y + b->size.y + 4);
}

TEST_F(Panels, EllipseTitlesArchTheirLetters) {
  auto one = make<GGEllipseText>(
      "{class = 'GGEllipseText', size = v(180, -20), text = 'A', font_name = 'body', "
      "font_size = 16}");
  one->redraw();
  ASSERT_EQ(one->children.size(), 1u);
  auto* a = one->child_views()[0];
  // Half the width of 180. The height is negative because y grows downwards and the arch rises
  // above the view's origin.
  EXPECT_DOUBLE_EQ(a->pos.x, 90);
  EXPECT_NEAR(a->pos.y, -20, 1e-9);
  EXPECT_EQ(a->r, 0);

  auto title = make<GGEllipseText>(
      "{class = 'GGEllipseText', size = v(180, -20), text = 'VICTORY', font_name = 'body', "
      "font_size = 16, max_angle = 0.52359877559829887}");
  title->redraw();
  auto letters = title->child_views();
  ASSERT_EQ(letters.size(), 7u);
  double deg = 180 / std::numbers::pi;
  // The tilt changes sign from the first letter to the last and passes through about zero at the
  // fourth of the seven.
  EXPECT_GT(letters.front()->r * deg, 10);
  EXPECT_LT(letters.front()->r * deg, 15);
  EXPECT_LT(letters.back()->r * deg, -10);
  EXPECT_NEAR(letters[3]->r, 0, 0.02);
  EXPECT_LT(letters[3]->pos.y, letters.front()->pos.y) << "the middle rises highest";
  // No letter may rise above the arch's top at -20; the small margin absorbs rounding.
  EXPECT_GT(letters[3]->pos.y, -20.0001);
}

}  // namespace
