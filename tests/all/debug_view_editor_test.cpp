#include "all/editor/debug_view_editor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "all/gg_button.h"
#include "all/gg_label.h"
#include "lib/zcore/data_reader.h"
#include "tests/all/log_capture.h"

namespace {

namespace dve = debug_view_editor;
namespace zui = zframe::zui;

// A panel of a label, an image, a button with an action of its own, and a subclass of the
// label (a toggle: never injected).
class DebugViewEditor : public ::testing::Test {
 protected:
  void SetUp() override {
    dve::set_enabled(true);
    dve::set_modifiers(false, false);
    root = build<zui::ZView>(R"({class = 'ZView', id = 'panel', pos = v(10, 20), size = v(300, 200),
      children = {
        {class = 'GGLabel', id = 'title', pos = v(5, 6), size = v(100, 30), font_size = 12,
         text = 'Two\nlines', text_align = 'left'},
        {class = 'ZImageView', id = 'picture', pos = v(40, 50), },
        {class = 'GGImageButton', id = 'ok', pos = v(70, 80), },
        {class = 'GGToggleButton', id = 'toggle', pos = v(1, 2)},
      }})");
    ASSERT_TRUE(root);
    title = dynamic_cast<gg::GGLabel*>(root->get_child_by_id("title"));
    picture = root->get_child_by_id("picture");
    ok = root->get_child_by_id("ok");
    ASSERT_TRUE(title && picture && ok);
    // Names only: the test has no pictures to show.
    picture->image_name = "portrait_0001";
    dynamic_cast<gg::GGImageButton&>(*ok).default_image_name = "button_ok";
    ok->on_click = [this](int, double, double, bool, bool) {
      ++ok_runs;
      return true;
    };
  }
  void TearDown() override {
    dve::set_enabled(true);
    dve::set_modifiers(std::nullopt, std::nullopt);
  }
  template <class T>
  std::shared_ptr<T> build(const std::string& text) {
    auto n = zcore::read_data_text(text, "test");
    return n ? zui::build_as<T>(*n) : nullptr;
  }
  static bool click(zui::ZView* v) { return v->on_click && v->on_click(1, 0, 0, false, false); }
  void key(const std::string& k, bool shift = false, bool ctrl = false) {
    dve::set_modifiers(shift, ctrl);
    dve::keypressed(host, k, false);
  }

  std::shared_ptr<zui::ZView> root;
  gg::GGLabel* title = nullptr;
  zui::ZView* picture = nullptr;
  zui::ZView* ok = nullptr;
  int ok_runs = 0;
  dve::Host host;
};

TEST_F(DebugViewEditor, OnlyExactClassesAreInjectedAndAClickSelects) {
  LogCapture logs({"debug_view_editor"});
  dve::inject_editor(*root, host, "test_screen");
  EXPECT_TRUE(logs.has("---- INJECTING EDITOR TO: panel (test_screen)", "INFO"));
  EXPECT_EQ(logs.count(" + injecting", "INFO"), 3u);
  EXPECT_FALSE(root->get_child_by_id("toggle")->on_click);  // a label's subclass
  EXPECT_FALSE(root->on_click);                             // a plain view

  // "/" does nothing without a selection.
  key("/");
  EXPECT_TRUE(dve::enabled());

  EXPECT_TRUE(click(title));
  EXPECT_EQ(host.selected(), title);
  EXPECT_EQ(title->colors.background, dve::kHighlight);
  // Enabled, a click selects and the button's own action does not run.
  picture->colors.background = platform::Color{1, 2, 3, 4};
  EXPECT_TRUE(click(picture));
  EXPECT_FALSE(title->colors.background);  // it had none
  EXPECT_EQ(host.selected(), picture);
  EXPECT_TRUE(click(ok));
  EXPECT_EQ(ok_runs, 0);
  EXPECT_EQ(picture->colors.background, (platform::Color{1, 2, 3, 4}));  // given back

  // Disabled: the button's action runs, a view without one is still selected.
  key("/");
  EXPECT_FALSE(dve::enabled());
  EXPECT_TRUE(click(ok));
  EXPECT_EQ(ok_runs, 1);
  EXPECT_TRUE(click(title));
  EXPECT_EQ(host.selected(), title);
}

TEST_F(DebugViewEditor, KeysEditTheSelectedView) {
  dve::inject_editor(*root, host, "test_screen");
  click(title);
  struct Case {
    const char* key;
    bool shift, ctrl;
    double x, y, w, h;
  };
  // From pos (5, 6) and size (100, 30), one after another.
  const std::vector<Case> moves = {
      {"right", true, false, 25, 6, 100, 30},   {"left", false, false, 24, 6, 100, 30},
      {"down", false, false, 24, 7, 100, 30},   {"up", true, false, 24, -13, 100, 30},
      {"up", true, true, 24, -13, 100, 10},     {"down", false, true, 24, -13, 100, 11},
      {"right", false, true, 24, -13, 101, 11}, {"left", true, true, 24, -13, 81, 11},
  };
  for (const Case& c : moves) {
    SCOPED_TRACE(std::string(c.key) + (c.shift ? " shift" : "") + (c.ctrl ? " ctrl" : ""));
    key(c.key, c.shift, c.ctrl);
    EXPECT_EQ(title->pos.x, c.x);
    EXPECT_EQ(title->pos.y, c.y);
    EXPECT_EQ(title->size.x, c.w);
    EXPECT_EQ(title->size.y, c.h);
  }
  // Font size within 1..200.
  title->font_size = 1;
  key("-");
  EXPECT_EQ(title->font_size, 1);
  key("=");
  EXPECT_EQ(title->font_size, 2);
  title->font_size = 200;
  key("=");
  EXPECT_EQ(title->font_size, 200);
  // Alignment cycles left, center, right.
  for (const char* want : {"center", "right", "left"}) {
    key("0");
    EXPECT_EQ(title->text_align, want);
  }
  key("h");
  EXPECT_TRUE(title->hidden);
  key("h");
  EXPECT_FALSE(title->hidden);
  key("9");  // the highlight is a background: "9" takes it away, then gives the debug one
  EXPECT_FALSE(title->colors.background);
  key("9");
  EXPECT_EQ(title->colors.background, dve::kDebugBackground);
  key("s");
  key("s");
  key("s", true);
  EXPECT_NEAR(title->scale.x, 1.01, 1e-9);
  EXPECT_NEAR(title->scale.y, 1.01, 1e-9);
  key("8");
  key("8");
  key("7");
  EXPECT_NEAR(title->r, 5 * 3.14159265358979 / 180, 1e-9);
  // "-" and "0" are for labels and image buttons only.
  click(picture);
  key("0");
  key("-");
  // "p": the parent becomes the selection; the highlight stays on the child.
  key("p");
  EXPECT_EQ(host.selected(), root.get());
  EXPECT_EQ(picture->colors.background, dve::kHighlight);
}

TEST_F(DebugViewEditor, SpaceAndReturnListTheParentsChildren) {
  title->r = 10 * 3.14159265358979 / 180;
  title->scale = {1.5, 1.5};
  const std::string rule(27, '-');
  const std::string title_first =
      "pos=v(  5,  6), size=v(100, 30), r=rad(10), scale=v(1.50,1.50), font_size=12, ";
  const std::string picture_first = "pos=v( 40, 50), ";
  const std::string ok_first = "pos=v( 70, 80), ";  // no text: no font size
  const std::string toggle_first = "pos=v(  1,  2), ";
  auto pad = [](std::string s) {
    if (s.size() < 70) s.resize(70, ' ');
    return s;
  };
  const std::string head =
      "pos=v(5,6), size=v(100,30), font_size=12, text_align='left', text='Two\nlines'\n";
  EXPECT_EQ(dve::listing(*title, false), head + rule + "\n" + title_first + "\n" + picture_first +
                                             "\n" + ok_first + "\n" + toggle_first + "\n" + rule +
                                             "\n");
  EXPECT_EQ(dve::child_line(*title, true),
            pad(title_first) + " || id='title', text_align='left', text='Two lines'");
  EXPECT_EQ(dve::child_line(*picture, true),
            pad(picture_first) + " || id='picture', image_name=portrait_0001");
  EXPECT_EQ(dve::child_line(*ok, true),
            pad(ok_first) + " || id='ok', default_image_name=button_ok");
  // The keys log the same lines; a root has its own line only.
  dve::inject_editor(*root, host, "test_screen");
  click(title);
  LogCapture logs({"debug_view_editor"});
  key("return");
  EXPECT_TRUE(logs.has("text='Two lines'", "INFO"));
  EXPECT_EQ(dve::listing(*root, true).find(rule), std::string::npos);
}

TEST(DebugViewEditorFlags, NamesSetTheirFlags) {
  dve::Flags& f = dve::flags();
  const dve::Flags before = f;
  f = dve::Flags{};
  EXPECT_FALSE(f.any_map());
  LogCapture logs({"debug_view_editor"});
  EXPECT_EQ(dve::set_flags("DBG_SLIDE_EDITOR,DBG_NOPE,DBG_OTO_EDITOR"),
            std::vector<std::string>{"DBG_NOPE"});
  EXPECT_TRUE(logs.has("no view editor flag DBG_NOPE", "ERROR"));
  EXPECT_TRUE(f.DBG_SLIDE_EDITOR && f.DBG_OTO_EDITOR && !f.DBG_SHOP_EDITOR);
  EXPECT_TRUE(f.any_map());
  f = before;
}

}  // namespace
