/*
 * Builds editor widgets by class name through zui, drives them with scripted clicks, typing and
 * key events, and checks the resulting values, labels, sizes and callbacks. Widgets come either
 * from init arguments or from a node table that names the class, and clicks call the view's
 * handler directly with no window or mouse. Held keys go through the platform event queue, so that
 * state outlives a single widget and has to be released before the next case. Table-driven tests
 * build a fresh widget per case, which keeps values and change counts from carrying over.
 */
#include "all/editor/game_editor_widgets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/zcore/value.h"
#include "platform/event.h"

namespace {

using namespace game_editor;
using zcore::Value;

template <class T>
std::shared_ptr<T> make(const char* cls, zui::InitArgs args = {}) {
  // The cast gives a null pointer when the created view is not a T, so a wrong class and type pair
  // shows up at the first use of the result.
  return std::dynamic_pointer_cast<T>(zui::find_class(cls)->create(args));
}

template <class T>
std::shared_ptr<T> from_node(const char* text_class, Value node) {
  node.set("class", text_class);
  return zui::build_as<T>(node);
}

void click(zui::ZView* v) {
  // A fatal assertion leaves this helper but not the calling test, which goes on to its next check
  // after a failed click.
  ASSERT_TRUE(v && v->on_click);
  v->on_click(1, 1, 1, false, false);
}

// Scripted modifier keys, as the headless driver holds them.
void hold(const std::vector<std::string>& keys, bool down) {
  for (const std::string& k : keys) {
    platform::Event e;
    e.type = down ? platform::EventType::keypressed : platform::EventType::keyreleased;
    e.key = k;
    platform::event::push(e);
  }
  // Pushing just queues the events; they have to be pumped before the click for the stepper to see
  // the keys as held.
  platform::event::pump();
}

TEST(EditorWidgets, TheNumberStepperStepsByTheModifiers) {
  const struct {
    std::vector<std::string> held;
    bool plus;
    // Expected result from 0 with a step of 1: shift multiplies the step by 10, control by 0.1, so
    // left control with minus gives -0.1.
    double value;
    const char* shown;
  } cases[] = {
      {{}, true, 1, "1.00"},
      {{"lshift"}, true, 10, "10.00"},
      {{"rshift"}, false, -10, "-10.00"},
      {{"lctrl"}, false, -0.1, "-0.10"},
      {{"lshift", "rctrl"}, true, 0.1, "0.10"},  // control wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    auto num = make<ZENum>("ZENum", {{"value", Value(0)}, {"step", Value(1)}});
    EXPECT_EQ(num->lv->text, "0");  // as given, until the first change
    int changes = 0;
    num->on_change = [&](ZENum&) { ++changes; };
    hold(c.held, true);
    click(c.plus ? num->plus : num->minus);
    // Release comes after the click but before the next case, or a held shift would turn a later
    // plain step of 1 into 10.
    hold(c.held, false);
    EXPECT_NEAR(num->value, c.value, 1e-12);
    EXPECT_EQ(num->lv->text, c.shown);
    EXPECT_EQ(changes, 1);
  }
  auto half = make<ZENum>("ZENum", {{"style", Value("half")}});
  EXPECT_EQ(half->size, (zcore::Point{88, 20}));
  EXPECT_EQ(make<ZENum>("ZENum")->size, (zcore::Point{182, 20}));
}

TEST(EditorWidgets, TheListStepperRunsThroughNone) {
  const Value list = Value::list({"a", "b", "c"});
  const struct {
    // Positions count from 1 and nullopt is the "-" entry between the last and the first: plus
    // goes 3, none, 1 and minus goes 1, none, 3.
    std::optional<int> from;
    bool plus;
    std::optional<int> to;
    const char* shown;
  } cases[] = {
      {std::nullopt, true, 1, "a"}, {3, true, std::nullopt, "-"}, {std::nullopt, false, 3, "c"},
      {1, false, std::nullopt, "-"}, {2, true, 3, "c"},
  };
  for (const auto& c : cases) {
    auto e = make<ZEEnum>("ZEEnum", {{"list", list}});
    e->set_value(c.from, true);
    click(c.plus ? e->plus : e->minus);
    EXPECT_EQ(e->index, c.to) << c.shown;
    EXPECT_EQ(e->lv->text, c.shown);
  }
  auto none = make<ZEEnum>("ZEEnum", {{"list", list}});
  // Position 0 lies below the first entry and ends up as no choice, with nil as the value.
  none->set_value(0);
  EXPECT_FALSE(none->index);
  EXPECT_TRUE(none->get_value().is_nil());
}

TEST(EditorWidgets, TheLayoutStacksItsChildren) {
  Value node = Value::table();
  node.set("style", "vertical");
  Value kids = Value::table();
  for (int i = 1; i <= 2; ++i) {
    Value k = Value::table();
    k.set("class", "ZView");
    k.set("size", Value::map({{"x", 50.0 * i}, {"y", 20.0}}));
    if (i == 1) k.set("hidden", true);  // still takes its place
    kids.set(i, k);
  }
  node.set("children", kids);
  auto v = from_node<ZELayout>("ZELayout", node);
  ASSERT_TRUE(v);
  ASSERT_EQ(v->child_views().size(), 2u);
  // The first child is 20 high and the gap is 6, so the second starts at 26. The total height is
  // 26 + 20 = 46, and the width is that of the wider child, 100.
  EXPECT_EQ(v->child_views()[1]->pos, (zcore::Point{0, 26}));
  EXPECT_EQ(v->size, (zcore::Point{100, 46}));
  v->style = "horizontal";
  // The style is a plain field here, so the layout is run again by hand. Side by side, the second
  // child starts at 50 + 6 = 56 and the width becomes 56 + 100 = 156.
  v->update_layout();
  EXPECT_EQ(v->child_views()[1]->pos, (zcore::Point{56, 0}));
  EXPECT_EQ(v->size, (zcore::Point{156, 20}));
}

TEST(EditorWidgets, TheTextFieldTakesTypingOnlyWhenEditable) {
  for (bool editable : {true, false}) {
    SCOPED_TRACE(editable);
    auto f = make<ZEProp>("ZEProp", {{"title", Value("t")},
                                     {"value", Value("ab\xC3\xA9")},
                                     {"editable", Value(editable)}});
    EXPECT_EQ(f->size, (zcore::Point{180, 40}));
    f->on_textinput("x");
    EXPECT_EQ(f->value, editable ? "ab\xC3\xA9x" : "ab\xC3\xA9");
    // This adds a two-byte UTF-8 character. The two backspaces below must remove it whole and then
    // the x, which brings the editable field back to its starting text; removing single bytes
    // would leave the x in place.
    f->on_textinput("\xC3\xA9");
    // The key is never taken: the window goes on with its own handling.
    EXPECT_FALSE(f->on_keypressed("backspace", false));
    f->on_keypressed("backspace", false);
    EXPECT_EQ(f->value, editable ? "ab\xC3\xA9" : "ab\xC3\xA9");
    EXPECT_EQ(f->lv->text, f->value);
    // Unlike backspace, delete empties the whole field at once.
    f->on_keypressed("delete", false);
    EXPECT_EQ(f->value, editable ? "" : "ab\xC3\xA9");
    f->on_keypressed("backspace", false);  // empty: nothing
    EXPECT_EQ(f->value, editable ? "" : "ab\xC3\xA9");
  }
}

TEST(EditorWidgets, TheFieldsFollowTheirSteppers) {
  auto n = make<ZEPropNum>("ZEPropNum", {{"title", Value("n")}, {"value", Value(5)},
                                          {"step", Value(2)}});
  int changes = 0;
  n->on_change = [&](ZEPropNum&) { ++changes; };
  click(n->lv->plus);
  EXPECT_EQ(n->value, 7);
  // With true as the second argument the value changes without calling on_change, so the count
  // stays at 1 from the click.
  n->set_value(3, true);
  EXPECT_EQ(n->value, 3);
  EXPECT_EQ(changes, 1);

  auto c = make<ZEPropCoords>("ZEPropCoords", {{"value", Value::map({{"x", 1.0}, {"y", 2.0}})}});
  zcore::Point seen;
  c->on_change = [&](ZEPropCoords& f) { seen = f.value; };
  click(c->lv2->minus);
  // The second stepper drives y, so minus takes 2 to 1 and leaves x alone; the callback sees the
  // field's value already updated.
  EXPECT_EQ(seen, (zcore::Point{1, 1}));
  EXPECT_EQ(c->lv2->pos.x, 90);
  // Without the second argument, setting the value does report the change.
  c->set_value({4, 5});
  EXPECT_EQ(seen, (zcore::Point{4, 5}));
}

TEST(EditorWidgets, ButtonsAndFlagButtonsShowTheirState) {
  auto b = from_node<ZEButton>("ZEButton", Value::map({{"title", "save"},
                                                      {"size", Value::map({{"x", 86.0},
                                                                           {"y", 20.0}})}}));
  EXPECT_EQ(b->size, (zcore::Point{86, 20}));  // a template's size stays
  EXPECT_EQ(b->text, "save");
  b->activate();
  EXPECT_EQ(b->colors.background, (platform::Color{200, 200, 0, 60}));
  b->deactivate();
  EXPECT_EQ(b->colors.background, (platform::Color{0, 0, 0, 40}));

  const struct {
    std::optional<std::string> inactive;
    const char* after_click;
  } cases[] = {{std::string("off"), "off"}, {std::nullopt, "on"}};
  for (const auto& c : cases) {
    zui::InitArgs args{{"title", Value("on")}, {"value", Value(true)}};
    // The key is left out entirely when there is no inactive title; the button then keeps showing
    // its normal title after being switched off.
    if (c.inactive) args["inactive_title"] = *c.inactive;
    auto f = make<ZEPropBool>("ZEPropBool", args);
    EXPECT_TRUE(f->active);
    EXPECT_EQ(f->text, "on");
    click(f.get());
    EXPECT_FALSE(f->active);
    EXPECT_FALSE(f->value.truthy());
    EXPECT_EQ(f->text, c.after_click);
  }
  // With no value given, the button starts inactive and falls back to its title.
  auto plain = make<ZEPropBool>("ZEPropBool", {{"title", Value("t")}});
  EXPECT_FALSE(plain->active);
  EXPECT_EQ(plain->text, "t");
}

TEST(EditorWidgets, TheListAndTheSectionTitleKeepTheirWidth) {
  auto l = make<ZEList>("ZEList", {{"size", Value::map({{"x", 50.0}, {"y", 0.0}})}});
  // The requested 50 by 0 does not survive: the list comes out 180 wide and 150 high.
  EXPECT_EQ(l->size, (zcore::Point{180, 150}));
  EXPECT_EQ(l->colors.background, (platform::Color{0, 0, 0, 30}));
  auto s = make<ZESep>("ZESep", {{"title", Value("Level")}});
  EXPECT_EQ(s->size, (zcore::Point{180, 30}));
  EXPECT_EQ(s->text, "Level");
  EXPECT_EQ(s->text_offset, (zcore::Point{0, 10}));
}

}  // namespace
