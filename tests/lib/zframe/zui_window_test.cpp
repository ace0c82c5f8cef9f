// The window fed with the framework's event shapes: presses, releases, clicks, drags, drops,
// hover, keys and focus navigation; image buttons by state.
#include "lib/zframe/zui_window.h"

#include <gtest/gtest.h>

#include "lib/zcore/data_reader.h"
#include "tests/support/input_events.h"

namespace {

using namespace zframe::zui;
using zcore::Value;

// Image buttons look up their pictures in the shared image database, so the fixture fills it with
// three 40 by 20 frames and empties it before and after each test. Nothing is drawn here, so the
// frames need no real texture behind them.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zframe::image_db.reset();
    for (const char* name : {"btn_n", "btn_h", "btn_p"}) {
      auto f = std::make_shared<zframe::AtlasFrame>();
      f->size = {40, 20};
      f->atlas = "page";
      zframe::image_db.db_atlas[name] = f;
    }
  }
  void TearDown() override { zframe::image_db.reset(); }

  // A window from inline node text, its pointer scripted by the test.
  std::shared_ptr<ZWindow> window(const std::string& text) {
    // The two functions read the fixture's members each time they are called, so a test moves the
    // pointer or holds shift simply by setting them. They capture the fixture itself, and so the
    // window must not be used after it.
    auto n = zcore::read_data_text(text, "test");
    auto w = build_as<ZWindow>(*n);
    w->read_pointer = [this] { return pointer; };
    w->shift_down = [this] { return shift; };
    return w;
  }
  // The pointer is set ahead of the event, so that a window reading it while handling the press
  // sees the same place.
  void press(ZWindow& w, double x, double y) {
    pointer = {x, y, true};
    w.on_input(input_events::mouse(x, y));
  }
  void release(ZWindow& w, double x, double y) {
    pointer = {x, y, false};
    w.on_input(input_events::mouse(x, y, 1, false, platform::EventType::mousereleased));
  }
  // No event is sent: the window notices movement by reading the pointer in its update. The button
  // keeps its last state, so the same call hovers after a release and drags after a press.
  void move(ZWindow& w, double x, double y) {
    pointer = {x, y, pointer.down};
    w.update(1 / 30.0);
  }

  ZWindow::Pointer pointer;
  bool shift = false;
  std::vector<std::string> calls;
};

// Without a scripted pointer the window reads the framework's: the first finger down, pressed,
// while any finger is down (the next one once the first lifts), else the mouse. A finger drags
// a view as the mouse does.
TEST_F(WindowTest, TheFirstActiveTouchIsThePointer) {
  using platform::EventType;
  namespace ev = platform::event;
  // Touches are kept by the framework for the whole process, so any left by another test are
  // cleared first, and this test's own at the end.
  ev::clear();
  auto w = window(
      "{class = 'ZWindow', size = {x = 200, y = 200}, children = {"
      "{class = 'ZView', id = 'card', size = {x = 40, y = 40}, pos = {x = 10, y = 10},"
      " can_drag = true}}}");
  // Takes out the scripted pointer that the helper put in, so the window falls back to the
  // framework's state.
  w->read_pointer = nullptr;
  // Goes through the event queue rather than straight to the window, because the framework's list
  // of touches must change along with the event.
  auto finger = [&](int64_t id, double x, double y, EventType type) {
    ev::push(input_events::touch(id, x, y, 1, type));
    for (const platform::Event& e : ev::pump()) w->on_input(e);
  };
  auto at = [&](double x, double y, bool down) {
    const ZWindow::Pointer p = w->pointer();
    EXPECT_EQ(p.x, x);
    EXPECT_EQ(p.y, y);
    EXPECT_EQ(p.down, down);
  };
  finger(1, 20, 30, EventType::touchpressed);
  at(20, 30, true);
  w->mousepressed(20, 30, 1, true);  // the press the framework reports with the touch
  w->update(1 / 30.0);
  finger(1, 60, 30, EventType::touchmoved);
  // The second finger lands in the middle of the drag and must not take the pointer over from the
  // first.
  finger(2, 150, 150, EventType::touchpressed);
  at(60, 30, true);
  w->update(1 / 30.0);
  // The finger went from 20 to 60, and those 40 are added to the starting 10.
  EXPECT_EQ(w->ci("card")->pos.x, 50) << "dragged by the finger";
  finger(1, 60, 30, EventType::touchreleased);
  at(150, 150, true);
  finger(2, 150, 150, EventType::touchreleased);
  EXPECT_TRUE(ev::get_touches().empty());
  // The real mouse may be anywhere, so the expected values are asked from the framework and not
  // written down.
  const auto [mx, my] = ev::get_mouse_position();
  at(mx, my, ev::is_mouse_down(1));
  ev::clear();
}

TEST_F(WindowTest, PropagationDefaultsOfPanelsImagesAndButtons) {
  struct Case {
    const char* cls;
    bool reaches_below;
  } cases[] = {{"ZView", false}, {"ZImageView", true}, {"ZButton", false}, {"ZImageButton", false}};
  for (const auto& c : cases) {
    auto w =
        window(fmt::format("{{class = 'ZWindow', size = {{x = 100, y = 100}}, children = {{"
                           "{{class = 'ZView', id = 'below', size = {{x = 100, y = 100}}}},"
                           "{{class = '{}', id = 'over', size = {{x = 50, y = 50}}, "
                           "default_image_name = 'btn_n'}}}}}}",
                           c.cls));
    ZView* below = w->ci("below");
    // The handlers record their name and return false, which lets the event go no further.
    below->on_down = [&](int, double, double, bool) { return calls.push_back("down"), false; };
    below->on_up = [&](int, double, double, ZView*, bool) { return calls.push_back("up"), false; };
    below->on_click = [&](int, double, double, bool, bool) {
      return calls.push_back("click"), false;
    };
    // The list belongs to the fixture and outlives each pass of the loop, so it is emptied before
    // every class.
    calls.clear();
    press(*w, 10, 10);
    release(*w, 10, 10);
    if (c.reaches_below)
      EXPECT_EQ(calls, (std::vector<std::string>{"down", "up", "click"})) << c.cls;
    else
      EXPECT_TRUE(calls.empty()) << c.cls;
  }
}

TEST_F(WindowTest, ReleaseBeyondTheThresholdIsMoved) {
  auto w = window(
      "{class = 'ZWindow', size = {x = 100, y = 100}, children = {"
      "{class = 'ZView', id = 'v', size = {x = 100, y = 100}}}}");
  std::vector<bool> moved;
  w->ci("v")->on_click = [&](int, double, double, bool, bool m) {
    return moved.push_back(m), false;
  };
  // The window's threshold is 4: from 10 to 14 is exactly that and still a plain click, while 10
  // to 15 is 5 and counts as moved.
  press(*w, 10, 10);
  release(*w, 14, 10);
  press(*w, 10, 10);
  release(*w, 10, 15);
  EXPECT_EQ(moved, (std::vector<bool>{false, true}));
  w->scale = {2, 2};
  press(*w, 10, 10);
  // At double scale the 8 pixels on screen are 4 units in the window, so this is again not beyond
  // the threshold.
  release(*w, 18, 10);
  EXPECT_FALSE(moved.back()) << "the threshold is in window units";
}

TEST_F(WindowTest, DraggingMovesTheViewBeyondTheThresholdAndDrops) {
  auto w = window(
      "{class = 'ZWindow', size = {x = 200, y = 200}, children = {"
      "{class = 'ZView', id = 'target', size = {x = 200, y = 200}},"
      "{class = 'ZView', id = 'drag', size = {x = 40, y = 40}, can_drag = true}}}");
  ZView* drag = w->ci("drag");
  ZView* target = w->ci("target");
  drag->on_dropped = [&](bool) { calls.push_back("dropped"); };
  drag->on_up = [&](int, double, double, ZView*, bool) { return calls.push_back("up"), false; };
  drag->on_click = [&](int, double, double, bool, bool) { return calls.push_back("click"), false; };
  target->on_drop = [&](ZView* d, bool) {
    // The dragged view is compared by address, so a drop that hands over any other view shows up
    // as a different word.
    calls.push_back(d == drag ? "drop" : "drop?");
    return false;
  };
  press(*w, 10, 10);
  w->update(1 / 30.0);
  // One unit per frame: the first four stay within the threshold and are swallowed, and the other
  // sixteen move the view.
  for (int i = 1; i <= 20; ++i) move(*w, 10 + i, 10);
  EXPECT_EQ(drag->pos.x, 16) << "movement within the threshold is not applied";
  release(*w, 30, 10);
  // The dragged view hears of the end of the drag before the target gets the drop, and a drag ends
  // without an up or a click for it.
  EXPECT_EQ(calls, (std::vector<std::string>{"dropped", "drop"}));

  drag->pos = {0, 0};
  press(*w, 10, 10);
  w->update(1 / 30.0);
  move(*w, 30, 10);
  EXPECT_EQ(drag->pos.x, 20) << "one frame: the whole movement";
  // The negative width makes the allowed range -5 to 0. The next movement would take the view from
  // 20 to 30, so it is held at the upper end, 0.
  drag->drag_limits = Rect{{0, 0}, {-5, 0}};
  move(*w, 40, 10);
  EXPECT_EQ(drag->pos.x, 0) << "clamped to the limits, a negative extent too";
}

TEST_F(WindowTest, ClicksGoOnlyToTheViewWhereThePressBegan) {
  auto w = window(
      "{class = 'ZWindow', size = {x = 200, y = 100}, children = {"
      "{class = 'ZView', id = 'a', size = {x = 100, y = 100}},"
      "{class = 'ZView', id = 'b', pos = {x = 100}, size = {x = 100, y = 100}}}}");
  for (const char* name : {"a", "b"}) {
    std::string n = name;
    w->ci(n)->on_up = [this, n](int, double, double, ZView*, bool) {
      return calls.push_back(n + ".up"), false;
    };
    w->ci(n)->on_click = [this, n](int, double, double, bool, bool moved) {
      return calls.push_back(n + (moved ? ".click moved" : ".click")), false;
    };
  }
  // Pressed over 'a' and released over 'b': the view under the release gets its up, but neither
  // gets a click.
  press(*w, 10, 10);
  release(*w, 150, 10);
  EXPECT_EQ(calls, (std::vector<std::string>{"b.up"}));
  calls.clear();
  press(*w, 10, 10);
  // Moving 40 within the same view goes beyond the threshold, yet the click still arrives, flagged
  // as moved, so the handler itself has to decide whether to ignore it.
  move(*w, 50, 10);
  release(*w, 50, 10);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.up", "a.click moved"}));
}

TEST_F(WindowTest, AClickPassingOnNeverReachesAnotherClickHandler) {
  auto w = window(
      "{class = 'ZWindow', size = {x = 100, y = 100}, children = {"
      "{class = 'ZImageView', id = 'under', size = {x = 100, y = 100}},"
      "{class = 'ZImageView', id = 'over', size = {x = 100, y = 100}}}}");
  w->ci("over")->on_click = [&](int, double, double, bool, bool) {
    // Returning true asks for the click to go on, and image views let clicks through by default,
    // but the handler beneath still must not run.
    return calls.push_back("over"), true;
  };
  w->ci("under")->on_click = [&](int, double, double, bool, bool) {
    return calls.push_back("under"), false;
  };
  press(*w, 10, 10);
  release(*w, 10, 10);
  EXPECT_EQ(calls, (std::vector<std::string>{"over"}));
}

TEST_F(WindowTest, PropagateDragFalseShieldsTheDraggableViewBeneath) {
  auto w = window(
      "{class = 'ZWindow', size = {x = 100, y = 100}, children = {"
      "{class = 'ZView', id = 'drag', size = {x = 100, y = 100}, can_drag = true},"
      "{class = 'ZImageView', id = 'shield', size = {x = 50, y = 50}, "
      "propagate_drag = false}}}");
  // The point lies over both views, with the shield on top. The movement of 30 is well beyond the
  // threshold, so only the shield can be what keeps the view still.
  press(*w, 10, 10);
  w->update(0);
  move(*w, 40, 10);
  EXPECT_EQ(w->ci("drag")->pos.x, 0);
}

TEST_F(WindowTest, HoverExitsThenEnters) {
  auto w = window(
      "{class = 'ZWindow', size = {x = 200, y = 100}, children = {"
      "{class = 'ZView', id = 'a', size = {x = 100, y = 100}},"
      "{class = 'ZView', id = 'b', pos = {x = 100}, size = {x = 100, y = 100}}}}");
  for (const char* name : {"a", "b"}) {
    std::string n = name;
    w->ci(n)->on_enter = [this, n](ZView*) { calls.push_back(n + ".enter"); };
    w->ci(n)->on_exit = [this, n](ZView*) { calls.push_back(n + ".exit"); };
  }
  move(*w, 10, 10);
  move(*w, 150, 10);
  // The old view is left before the new one is entered, so a handler can clear a shared state on
  // exit without wiping what enter has set.
  EXPECT_EQ(calls, (std::vector<std::string>{"a.enter", "a.exit", "b.enter"}));
  calls.clear();
  // The flag holds back entering only; a view that is already hovered still gets its exit.
  w->disable_mouse_enter = true;
  move(*w, 10, 10);
  EXPECT_EQ(calls, (std::vector<std::string>{"b.exit"}));
}

TEST_F(WindowTest, WheelAndTouchEventsWalkTheHitList) {
  auto w = window(
      "{class = 'ZWindow', size = {x = 100, y = 100}, children = {"
      "{class = 'ZView', id = 'v', size = {x = 100, y = 100}}}}");
  int wheel_button = 0;
  w->ci("v")->on_scroll = [&](int b, double, double, bool) { return wheel_button = b, false; };
  // The wheel event is given no position, so the place comes from the pointer.
  pointer = {5, 5, false};
  platform::Event e = input_events::of(platform::EventType::wheelmoved);
  e.dy = -1;
  // The handler returned false, yet the window reports the event as handled: the two results mean
  // different things.
  EXPECT_TRUE(w->on_input(e));
  EXPECT_EQ(wheel_button, BUTTON_WHEEL_DOWN);
  double touched = 0;
  w->ci("v")->on_touch_down = [&](int64_t, double x, double, double, double, double p) {
    touched = x + p;
    return false;
  };
  w->origin = {10, 0};
  EXPECT_TRUE(w->on_input(input_events::touch(1, 30, 5, 0.5)));
  // With the window's origin at 10, the touch at 30 is at 20 for the view; adding the pressure of
  // 0.5 lets one number check both.
  EXPECT_EQ(touched, 20.5) << "in the view's own coordinates, pressure unchanged";
}

// Four views without a size, placed so that their order by rows is b, a, c, d, which differs from
// the order they are listed in. From b, view c lies exactly on the diagonal.
class FocusTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    w = window(R"({class = 'ZWindow', size = {x = 300, y = 300}, children = {
        {class = 'ZView', id = 'a', pos = {x = 100, y = 10}},
        {class = 'ZView', id = 'b', pos = {x = 10, y = 10}},
        {class = 'ZView', id = 'c', pos = {x = 50, y = 50}},
        {class = 'ZView', id = 'd', pos = {x = 10, y = 100}}}})");
    for (const char* name : {"a", "b", "c", "d"}) {
      std::string n = name;
      ZView* v = w->ci(n);
      // Returning false leaves the key unhandled, so it goes on to the window's focus navigation.
      v->on_keypressed = [](const std::string&, bool) { return false; };
      v->on_focus = [this, n] { calls.push_back(n + ".focus"); };
      v->on_defocus = [this, n] { calls.push_back(n + ".defocus"); };
    }
    w->set_responder(w);
  }
  // Gives the id of the focused view, or an empty string when there is none or it has been freed.
  std::string focused() {
    auto f = w->focused.lock();
    return f ? f->id : "";
  }
  std::shared_ptr<ZWindow> w;
};

TEST_F(FocusTest, TabOrderWrapsAndShiftTabGoesBack) {
  w->keypressed("tab");
  EXPECT_EQ(focused(), "b") << "same row: by x";
  w->keypressed("tab");
  EXPECT_EQ(focused(), "a");
  w->keypressed("tab");
  w->keypressed("tab");
  EXPECT_EQ(focused(), "d");
  w->keypressed("tab");
  EXPECT_EQ(focused(), "b") << "wraps";
  // Clears the focus, so the next key starts from nothing instead of from b.
  w->focus_view(nullptr);
  shift = true;
  w->keypressed("tab");
  EXPECT_EQ(focused(), "d") << "shift-tab from nothing takes the last";
}

TEST_F(FocusTest, DirectionsOverridesAndOtherKeys) {
  w->ci("b")->focus();
  w->keypressed("right");
  // From b, c is 40 across and 40 down, about 57 away, against 90 for a.
  EXPECT_EQ(focused(), "c") << "exact diagonal counts as right, and is nearer than a";
  w->ci("b")->focus();
  w->keypressed("down");
  // Going down, d wins although it is 90 away and c only 57, because the exact diagonal is not
  // taken at first. With d hidden, c is found after all.
  EXPECT_EQ(focused(), "d");
  w->ci("d")->hidden = true;
  w->ci("b")->focus();
  w->keypressed("down");
  EXPECT_EQ(focused(), "c") << "only the vertical pass finds the diagonal";
  // An override marked none closes that direction, so the focus stays put even though there are
  // views further up.
  w->ci("c")->focus_nav_override["up"].none = true;
  w->keypressed("up");
  EXPECT_EQ(focused(), "c");
  calls.clear();
  w->keypressed("x");
  EXPECT_EQ(calls, (std::vector<std::string>{"c.defocus", "c.focus"})) << "re-focused";
  // The view named here has been hidden since earlier in the test, so the ordinary search would
  // pass it over; an override is followed regardless.
  w->ci("c")->focus_nav_override["left"].view =
      std::static_pointer_cast<ZView>(w->ci("d")->shared_from_this());
  w->keypressed("left");
  EXPECT_EQ(focused(), "d") << "an override names a view that is not a candidate";
}

TEST_F(FocusTest, ReturnClicksAFocusedEnabledImageButtonOnce) {
  auto n = zcore::read_data_text(
      "{class = 'ZImageButton', id = 'btn', pos = {x = 200, y = 200}, "
      "default_image_name = 'btn_n'}",
      "test");
  auto btn = build_as<ZImageButton>(*n);
  w->add_child(btn);
  int clicks = 0;
  btn->on_click = [&](int, double, double, bool, bool) { return ++clicks, false; };
  btn->focus();
  // The button handles the key itself and reports it as handled, so the focus does not move on.
  EXPECT_TRUE(w->keypressed("return"));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(focused(), "btn") << "not passed to the navigation";
  // A disabled button keeps its click handler but no longer answers the key, so the count stays at
  // 1.
  btn->disable();
  w->keypressed("return");
  EXPECT_EQ(clicks, 1);
}

TEST_F(WindowTest, ImageButtonImagesByState) {
  auto w = window(
      "{class = 'ZWindow', size = {x = 200, y = 200}, children = {"
      "{class = 'ZView', id = 'drag', size = {x = 200, y = 200}, can_drag = true, "
      "children = {{class = 'ZImageButton', id = 'b', default_image_name = 'btn_n'},"
      "{class = 'ZImageButton', id = 'h', pos = {y = 100}, default_image_name = 'btn_n', "
      "hover_image_name = 'btn_h'}}}}}");
  auto* b = static_cast<ZImageButton*>(w->ci("b"));
  auto* h = static_cast<ZImageButton*>(w->ci("h"));
  // Screens give buttons their click; a drag starting on one then calls its exit.
  h->on_click = [](int, double, double, bool, bool) { return false; };
  EXPECT_EQ(b->size, (Point{40, 20})) << "the normal image's size";
  // Missing images are filled in from the ones given: hover falls back to the normal image and
  // click to the hover image. So 'b' uses btn_n for all three, and 'h' uses btn_h when pressed.
  EXPECT_EQ(b->hover_image_name, "btn_n");
  EXPECT_EQ(b->click_image_name, "btn_n");
  EXPECT_EQ(h->click_image_name, "btn_h");
  press(*w, 5, 105);
  EXPECT_EQ(h->image_name, "btn_h") << "pressed";
  w->update(0);
  // The 25 units are beyond the threshold, so the draggable parent starts to move and the button
  // gives up its pressed look.
  move(*w, 30, 105);
  EXPECT_EQ(h->image_name, "btn_n") << "a drag restores the normal image";
  release(*w, 30, 105);
  // The drag carried the button along by 25, so it now covers x = 25 to 65 and the press at 30 is
  // still over it.
  press(*w, 30, 105);
  release(*w, 30, 105);
  EXPECT_EQ(h->image_name, "btn_h") << "released over it";
}

}  // namespace
