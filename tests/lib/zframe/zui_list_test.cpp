// The scroll list: rows and limits, wheel acceleration, the scroller track, its drawing.
#include "lib/zframe/zui_list.h"

#include <gtest/gtest.h>

#include "lib/zframe/zui_window.h"
#include "tests/support/gl_window.h"
#include "tests/support/input_events.h"
#include "tests/support/data_node.h"

namespace {

using namespace zframe::zui;
using zcore::Value;

using test_data::node;

// Builds scroll lists from text nodes and checks how rows, wheel steps, track drags and drawing
// relate to one number, scroll_origin_y. That offset is 0 at the top and falls as the content
// moves up, down to the list's height less the content's. The wheel test calls the list's handler
// directly with a clock of its own, while ListWindow sends events through a real window with a
// pointer the test sets. The drawing test reads the scroller back as pixels.
ViewPtr row(double w, double h) {
  return build_as<ZView>(node(fmt::format("{{class = 'ZView', size = {{x = {}, y = {}}}}}", w, h)));
}

// A list of the given height holding rows of the given heights, 60 wide (clear of the track).
std::shared_ptr<ZScrollList> list_of(double height, std::initializer_list<double> rows) {
  auto l = build_as<ZScrollList>(
      node(fmt::format("{{class = 'ZScrollList', size = {{x = 100, y = {}}}}}", height)));
  for (double h : rows) l->add_row(row(60, h));
  return l;
}

TEST(ScrollList, RowsStackDownwardsAndTheLimitsFollowTheContent) {
  auto l = list_of(50, {20, 30, 40});
  ASSERT_EQ(l->children.size(), 3u);
  EXPECT_EQ(l->child_views()[0]->pos.y, 0);
  EXPECT_EQ(l->child_views()[1]->pos.y, 20);
  EXPECT_EQ(l->child_views()[2]->pos.y, 50);
  EXPECT_EQ(l->content_height, 90);
  // The lowest offset is the list's height less the content's: 50 - 90 = -40.
  EXPECT_EQ(l->min_scroll(), -40);
  // The asked y is brought to the middle of the list, then held within the limits. Here 25 - 80 =
  // -55 is held at -40, y 10 gives 15 and is held at 0, and y 45 gives -20 unchanged.
  l->scroll_to_show_y(80);
  EXPECT_EQ(l->scroll_origin_y, -40);
  EXPECT_TRUE(l->is_at_bottom());
  l->scroll_to_show_y(10);
  EXPECT_EQ(l->scroll_origin_y, 0);
  EXPECT_TRUE(l->is_at_top());
  l->scroll_to_show_y(45);
  EXPECT_EQ(l->scroll_origin_y, -20);
  EXPECT_FALSE(l->is_at_top() || l->is_at_bottom());
  l->scroll_to_bottom();
  EXPECT_EQ(l->scroll_origin_y, -40);
  l->clear_rows();
  EXPECT_EQ(l->content_height, 0);
  EXPECT_EQ(l->scroll_origin_y, 0);
  EXPECT_TRUE(l->children.empty());
  // Content shorter than the list: its end meets the list's bottom.
  l->add_row(row(60, 30));
  // Here the offset goes above 0: 50 - 30 = 20 pushes the short content down.
  l->scroll_to_bottom();
  EXPECT_EQ(l->scroll_origin_y, 20);
}

TEST(ScrollList, WheelStepsAccelerateWhileTheyComeQuicklyInOneDirection) {
  struct Step {
    double at;
    int button;
    double moved;  // what the step adds to the offset
  };
  const int UP = BUTTON_WHEEL_UP, DOWN = BUTTON_WHEEL_DOWN;
  // Steps 0.1 seconds apart double until 30 caps them, so 16 is followed by 30 and not 32. The gap
  // of 0.25 before 1.85 starts again at 1, and so does the change of direction at 1.95, although
  // it comes quickly.
  std::vector<Step> steps = {{1.0, DOWN, -1},  {1.1, DOWN, -2},  {1.2, DOWN, -4},  {1.3, DOWN, -8},
                             {1.4, DOWN, -16}, {1.5, DOWN, -30}, {1.6, DOWN, -30}, {1.85, DOWN, -1},
                             {1.95, UP, 1},    {2.05, UP, 2},    {2.5, UP, 1}};
  auto l = list_of(50, {10000});
  double now = 0;
  // The clock reads the local variable by reference, so setting it in the loops is enough to move
  // time on.
  l->now = [&] { return now; };
  // Starting in the middle of 10000 units keeps both limits out of reach, so each difference is
  // the step alone.
  l->scroll_origin_y = -5000;
  for (const Step& s : steps) {
    now = s.at;
    double before = l->scroll_origin_y;
    EXPECT_FALSE(l->on_scroll(s.button, 0, 0, false)) << "wheel events stop at the list";
    EXPECT_EQ(l->scroll_origin_y - before, s.moved) << "at " << s.at;
  }
  // Without acceleration every step is one amount.
  l->scroll_acceleration = 0;
  for (double t : {3.0, 3.1, 3.2}) {
    now = t;
    double before = l->scroll_origin_y;
    l->on_scroll(DOWN, 0, 0, false);
    EXPECT_EQ(l->scroll_origin_y - before, -1);
  }
}

// A window with a panel that records the wheel and, over it, the list.
struct ListWindow {
  std::shared_ptr<ZWindow> w;
  std::shared_ptr<ZScrollList> list;
  ZWindow::Pointer pointer;
  int beneath = 0;
  explicit ListWindow(std::shared_ptr<ZScrollList> l) : list(std::move(l)) {
    w =
        build_as<ZWindow>(node("{class = 'ZWindow', size = {x = 200, y = 200}, children = {"
                               "{class = 'ZView', id = 'under', size = {x = 200, y = 200}, "
                               "propagate_on_scroll = true}}}"));
    // The handlers capture this object's address, so a ListWindow must stay where it was built and
    // not be copied or moved.
    w->ci("under")->on_scroll = [this](int, double, double, bool) { return ++beneath, false; };
    // Added after the panel, the list lies over it and is the first to get the wheel.
    w->add_child(list);
    w->read_pointer = [this] { return pointer; };
  }
  void wheel(double dy) {
    platform::Event e = input_events::of(platform::EventType::wheelmoved);
    e.dy = dy;
    w->on_input(e);
  }
  void press(double x, double y) {
    pointer = {x, y, true};
    w->on_input(input_events::mouse(x, y));
  }
  void move(double x, double y) {
    // No event is sent for a move: the window reads the pointer during update, so a drag advances
    // only when a frame runs.
    pointer = {x, y, pointer.down};
    w->update(1 / 30.0);
  }
  void release() {
    pointer.down = false;
    w->on_input(
        input_events::mouse(pointer.x, pointer.y, 1, false, platform::EventType::mousereleased));
  }
};

TEST(ScrollList, AListWhoseContentFitsTakesTheWheelAndMovesNothing) {
  ListWindow fits(list_of(100, {20, 30, 40}));
  fits.pointer = {30, 30, false};
  fits.wheel(-1);
  fits.wheel(1);
  EXPECT_EQ(fits.list->scroll_origin_y, 0);
  EXPECT_EQ(fits.beneath, 0) << "nothing beneath the list hears the wheel";
  ListWindow taller(list_of(50, {20, 30, 40}));
  taller.pointer = {30, 30, false};
  taller.wheel(-1);
  EXPECT_EQ(taller.list->scroll_origin_y, -1);
  EXPECT_EQ(taller.beneath, 0);
}

TEST(ScrollList, DraggingAlongTheTrackStepsTheContent) {
  // Track from x 76; one amount of content is (50 - 8) / 90 of thumb travel.
  ListWindow lw(list_of(50, {20, 30, 40}));
  ZScrollList& l = *lw.list;
  EXPECT_EQ(l.scroller_rect, (Rect{{76, 0}, {24, 50}}));
  const double step = 42.0 / 90;
  lw.press(90, 10);
  // One pixel is 1 / 0.467 = 2.14 amounts, and only the whole 2 are applied.
  lw.move(90, 11);
  EXPECT_EQ(l.scroll_origin_y, -2) << "a move of 1 is two whole steps";
  // The fraction left by the last move still counts. From y 11 this is only 3.86 amounts, which
  // alone would stop at -5, but measured from the press it is 6.
  lw.move(90, 10 + 6 * step);
  EXPECT_EQ(l.scroll_origin_y, -6);
  lw.move(20, 30);  // beside the track: the drag pauses
  EXPECT_EQ(l.scroll_origin_y, -6);
  // Three steps below the press gives -3, so the time spent beside the track has not shifted the
  // drag's reference.
  lw.move(90, 10 + 6 * step - 3 * step);
  EXPECT_EQ(l.scroll_origin_y, -3);
  // 39 pixels of travel would be 83 amounts, far past the 40 there are.
  lw.move(90, 49);
  EXPECT_EQ(l.scroll_origin_y, -40) << "held at the lowest offset";
  lw.release();
  // This is the y of the press, so a drag still running would bring the offset back to 0.
  lw.move(90, 10);
  EXPECT_EQ(l.scroll_origin_y, -40) << "the release ended the drag";
  // A press beside the track does not start a drag.
  lw.press(30, 10);
  lw.move(30, 30);
  EXPECT_EQ(l.scroll_origin_y, -40);
}

TEST(ScrollList, TemplateKeysAndWhatTheListAlwaysSets) {
  auto l = build_as<ZScrollList>(
      node("{class = 'ZScrollList', size = {x = 100, y = 80}, clip = false, scroll_amount = 12, "
           "scroller_width = 10, scroller_margin = 2, propagate_on_scroll = true, "
           "colors = {scroller_background = {1, 2, 3}}}"));
  ASSERT_TRUE(l);
  // The node asks for clip = false and propagate_on_scroll = true, and the list overrules both.
  EXPECT_TRUE(l->clip);
  EXPECT_FALSE(l->propagate_on_scroll);
  EXPECT_EQ(l->scroll_amount, 12);
  // The margin counts on both sides: 10 + 2 x 2 = 14 wide, which starts at 100 - 14 = 86.
  EXPECT_EQ(l->scroller_rect, (Rect{{86, 0}, {14, 80}}));
  EXPECT_EQ(l->colors.other["scroller_background"], (platform::Color{1, 2, 3, 255}));
  EXPECT_EQ(l->colors.other["scroller_foreground"], (platform::Color{180, 180, 180, 255}));
  Value s = l->serialize();
  EXPECT_EQ(s["scroll_amount"], Value(12));
  EXPECT_EQ(s["scroller_hidden"], Value(false));
  // A clone scrolls itself.
  auto c = std::dynamic_pointer_cast<ZScrollList>(l->clone());
  ASSERT_TRUE(c);
  c->add_row(row(60, 200));
  // The clone has its own 200-unit row in a height of 80, so one step of 12 fits. A handler still
  // tied to the original would leave the clone at 0.
  c->on_scroll(BUTTON_WHEEL_DOWN, 0, 0, false);
  EXPECT_EQ(c->scroll_origin_y, -12);
  EXPECT_EQ(l->scroll_origin_y, 0);
}

class ScrollListDraw : public test_support::WithGlWindow<> {};

TEST_F(ScrollListDraw, TheScrollerShowsOnlyWhenTheContentIsTallerAndTheListShown) {
  namespace g = platform::graphics;
  auto canvas = g::new_canvas(100, 50);
  auto pixel = [&](ZView& v, int x, int y) {
    g::set_canvas(canvas);
    g::clear({0, 0, 0, 255});
    g::set_color(255, 255, 255, 255);
    v.draw();
    g::set_canvas(nullptr);
    return canvas->new_image_data()->get_pixel(x, y).r;
  };
  auto l = list_of(50, {20, 30, 40});
  // The thumb covers 4 to 27 of the track at the top.
  EXPECT_EQ(pixel(*l, 88, 10), 180);
  // The thumb is 42 x 50 / 90 = 23.3 long, so at the top y 10 is on it and y 40 is bare track. At
  // the bottom it covers about 22.7 to 46 and the two swap.
  EXPECT_EQ(pixel(*l, 88, 40), 220);
  l->scroll_to_bottom();
  EXPECT_EQ(pixel(*l, 88, 10), 220);
  EXPECT_EQ(pixel(*l, 88, 40), 180);
  l->hidden = true;
  EXPECT_EQ(pixel(*l, 88, 40), 0);
  l->hidden = false;
  l->scroller_hidden = true;
  // The list itself is drawn here, but its rows end at x 60, so nothing else can colour x 88.
  EXPECT_EQ(pixel(*l, 88, 40), 0);
  auto fits = list_of(100, {20, 30});
  EXPECT_EQ(pixel(*fits, 88, 10), 0);
}

}  // namespace
