/*
 * Builds the editor's widgets on the zui view classes: an `initialize` typically reads its
 * arguments by name, makes the child labels, buttons or steppers, and hooks their callbacks to
 * itself. A click on a stepper button runs `step_by`, then `set_value`, then `on_change`; in a
 * titled field the inner stepper's `on_change` first brings the field's value up to date and then
 * calls the field's own. The `update` methods keep look and value in step every frame. The picker
 * turns pointer events and per-frame pointer reads into calls on the editor's tools. Child widgets
 * are looked up by class name, so their classes must be registered before a widget is initialized.
 */
#include "all/editor/game_editor_widgets.h"

#include <algorithm>
#include <cmath>

#include <fmt/printf.h>
#include "all/editor/game_editor_gui.h"
#include "all/gg_classes.h"
#include "lib/zframe/zui_window.h"
#include "platform/event.h"

namespace game_editor {

using platform::Color;
using zcore::Point;
using zcore::Value;

namespace {

const Color FAINT{0, 0, 0, 20};
const Color BUTTON_BG{0, 0, 0, 40};
const Color BUTTON_ACTIVE_BG{200, 200, 0, 60};
const Color LIST_BG{0, 0, 0, 30};
// The stepper's "+" and "-" are 8 high: their sign is drawn smaller than the labels' text.
constexpr double SIGN_FONT_SIZE = 8;

// A missing argument reads as nil, so callers treat "not given" and "given as nil" alike.
Value arg(const zui::InitArgs& args, const char* name) {
  auto it = args.find(name);
  return it == args.end() ? Value() : it->second;
}

std::string text_of(const Value& v) {
  if (v.is_nil()) return "";
  return v.is_string() ? v.as_string() : zcore::tostring(v);
}

// A child made by the widget itself: a view of `cls` at pos, of size, with the widgets' font.
template <class T>
T* add_child_view(zui::ZView& parent, const char* cls, Point pos, Point size,
                  const std::string& text = "", const std::string& align = "left",
                  double font_size = WIDGET_FONT_SIZE) {
  // Gives nullptr when the class is unknown or what it creates is not a T, so callers test the
  // result. The pointer returned is a bare one and does not keep the child alive.
  const zui::ClassInfo* c = zui::find_class(cls);
  if (!c) return nullptr;
  auto o = std::dynamic_pointer_cast<T>(
      c->create({{"size", Value::map({{"x", size.x}, {"y", size.y}})}}));
  if (!o) return nullptr;
  o->pos = pos;
  // Set again although `create` was given the size: an `initialize` may choose its own, as ZESep
  // does, and the caller's has to win.
  o->size = size;
  // For a T that is not a label, the text, alignment and font arguments have no effect.
  if constexpr (std::is_base_of_v<zui::ZLabel, T>) {
    o->text = text;
    o->text_align = align;
    o->font_name = WIDGET_FONT;
    o->font_size = font_size;
  }
  T* raw = o.get();
  parent.add_child(o);
  return raw;
}

zui::ZLabel* add_label(zui::ZView& parent, Point pos, Point size, const std::string& text = "",
                       const std::string& align = "left") {
  return add_child_view<zui::ZLabel>(parent, "ZLabel", pos, size, text, align);
}

// The text without its last character (a whole UTF-8 sequence).
std::string drop_last_char(const std::string& s) {
  // Skips back over continuation bytes (10xxxxxx), then drops the lead byte too. For "né", bytes
  // 6E C3 A9, n goes from 3 to 2 and substr(0, 1) leaves "n". An empty text stays empty.
  size_t n = s.size();
  while (n > 0 && (static_cast<unsigned char>(s[n - 1]) & 0xC0) == 0x80) --n;
  return s.substr(0, n > 0 ? n - 1 : 0);
}

bool ctrl_held() {
  return platform::event::is_key_down("lctrl") || platform::event::is_key_down("rctrl");
}

}  // namespace

bool shift_held() {
  return platform::event::is_key_down("lshift") || platform::event::is_key_down("rshift");
}

// --- ZELayout --------------------------------------------------------------------------------

void ZELayout::initialize(const zui::InitArgs& args) {
  if (const Value s = arg(args, "style"); s.is_string()) style = s.as_string();
  ZView::initialize(args);
  // Stacks the children present by now. Nothing in this class restacks later, so whoever adds,
  // removes or resizes a child calls `update_layout` again.
  update_layout();
}

void ZELayout::update_layout() {
  // Vertical children of 180 x 20 and 180 x 40 land at y 0 and 26, and the layout becomes 180 x
  // 66: the gap after the last child is not counted. With a style that is neither of the two, `at`
  // never moves and the children all lie at (0, 0).
  Point at{0, 0};
  double right = 0, bottom = 0;
  for (zui::ZView* c : child_views()) {
    c->pos = at;
    if (style == "vertical") {
      at.y += c->size.y + separation.y;
    } else if (style == "horizontal") {
      at.x += c->size.x + separation.x;
    }
    right = std::max(right, c->pos.x + c->size.x);
    bottom = std::max(bottom, c->pos.y + c->size.y);
  }
  size = {right, bottom};
}

bool ZELayout::set_field(const std::string& key, const Value& v) {
  if (key == "style") {
    // A value that is not a string is refused and the old style stays. An accepted one moves
    // nothing until the next `update_layout`.
    if (v.is_string()) style = v.as_string();
    return v.is_string();
  }
  return ZView::set_field(key, v);
}

Value ZELayout::get_field(const std::string& key) const {
  if (key == "style") return style;
  return ZView::get_field(key);
}

// --- ZESep -----------------------------------------------------------------------------------

void ZESep::initialize(const zui::InitArgs& args) {
  ZLabel::initialize(args);
  size = {PROP_W, 1.5 * PROP_H};
  text = text_of(arg(args, "title"));
  text_align = "center";
  text_offset = {0, PROP_H / 2};
  font_name = WIDGET_FONT;
  font_size = WIDGET_FONT_SIZE;
}

// --- steppers --------------------------------------------------------------------------------

void ZEStepper::build(const std::string& style) {
  // "half" gives a label of 90 - 18 - 4 = 68, buttons at x 70 and a total width of 88, so two fit
  // side by side in 180. Any other style gives a label of 162, buttons at 164 and a width of 182.
  const double label_w =
      style == "half" ? PROP_W / 2 - PROP_NUM_BTN_W - 2 * PROP_NUM_SEP : PROP_W - PROP_NUM_BTN_W;
  lv = add_label(*this, {0, 0}, {label_w, PROP_H});
  if (lv) lv->colors.background = FAINT;
  const double bx = label_w + PROP_NUM_SEP;
  plus = add_child_view<zui::ZButton>(*this, "ZButton", {bx, 0}, {PROP_NUM_BTN_W, 8}, "+",
                                      "center", SIGN_FONT_SIZE);
  minus = add_child_view<zui::ZButton>(*this, "ZButton", {bx, 10}, {PROP_NUM_BTN_W, 8}, "-",
                                       "center", SIGN_FONT_SIZE);
  for (auto [b, sign] : {std::pair{plus, 1}, std::pair{minus, -1}}) {
    if (!b) continue;
    b->colors.background = BUTTON_BG;
    // `sign` comes from a structured binding, hence the copy by init-capture. `step_by` is
    // virtual, so the same button code serves both the number and the list stepper.
    b->on_click = [this, sign = sign](int, double, double, bool, bool) {
      step_by(sign);
      return false;
    };
  }
  size = {bx + PROP_NUM_BTN_W, PROP_H};
}

void ZENum::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  const Value v = arg(args, "value"), s = arg(args, "step");
  value = v.number_or(0);
  step = s.number_or(1);
  const Value style = arg(args, "style");
  build(style.is_string() ? style.as_string() : "full");
  // Until the first `set_value` the label keeps the text as given: 5 is not turned into "5.00",
  // and a missing value shows blank although `value` is 0.
  shown_set_ = false;
  if (lv) lv->text = v.is_nil() ? "" : text_of(v);
}

double ZENum::multiplier() const {
  // Tested before shift, so control wins when both are held.
  if (ctrl_held()) return ctrl_mult;
  if (shift_held()) return shift_mult;
  return 1;
}

void ZENum::step_by(int sign) {
  // From 5 with step 1, "+" gives 6, with shift 15, with control 5.1. There are no limits on the
  // result; an owner that needs a range has to apply it in `on_change`.
  set_value(value + sign * multiplier() * step);
}

void ZENum::set_value(double v, bool silent) {
  // The label is rounded to two decimals but `value` keeps full precision, so small steps add up
  // even when the text does not change.
  value = v;
  shown_set_ = true;
  if (lv) lv->text = fmt::sprintf("%.2f", value);
  if (!silent && on_change) on_change(*this);
}

void ZENum::update(double dt) {
  // Shows a `value` the owner wrote directly, but only once `set_value` has been called; before
  // that the initial text must stay.
  if (shown_set_ && lv) lv->text = fmt::sprintf("%.2f", value);
  ZView::update(dt);
}

void ZEEnum::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  list.clear();
  const Value l = arg(args, "list");
  // The table counts from 1 and the vector from 0; `index` keeps the table's counting, and
  // `get_value` converts.
  for (int i = 1; l.is_table() && i <= l.length(); ++i) list.push_back(l[i]);
  const Value i = arg(args, "index");
  index.reset();
  // Stored without a range check, because `get_value` answers nil for an index outside the list.
  if (i.is_number()) index = static_cast<int>(i.as_number());
  const Value style = arg(args, "style");
  build(style.is_string() ? style.as_string() : "full");
  if (lv) lv->text = "";
}

void ZEEnum::step_by(int sign) {
  // None counts as 0, so a step from none asks for 1 or -1.
  set_value(index.value_or(0) + sign);
}

void ZEEnum::set_value(std::optional<int> v, bool silent) {
  // With three entries, "+" goes none, 1, 2, 3, and then 4 is past the end and gives none. "-"
  // from none asks for -1 and lands on 3; from 1 it asks for 0 and gives none. Asking for 0 while
  // at none changes nothing.
  const int n = static_cast<int>(list.size());
  if (!v) {
    index.reset();
  } else if (!index) {
    // From none: forwards to the position asked, backwards to the last.
    if (*v > 0)
      index = v;
    else if (*v < 0)
      index = n > 0 ? std::optional<int>(n) : std::nullopt;
  } else if (*v < 1 || *v > n) {
    index.reset();
  } else {
    index = v;
  }
  // Refreshes the label at once, so it already shows the new entry when `on_change` runs.
  update(0);
  if (!silent && on_change) on_change(*this);
}

void ZEEnum::update(double dt) {
  if (lv) lv->text = index ? text_of(get_value()) : "-";
  ZView::update(dt);
}

Value ZEEnum::get_value() const {
  if (!index || *index < 1 || *index > static_cast<int>(list.size())) return Value();
  return list[static_cast<size_t>(*index - 1)];
}

// --- ZEList ----------------------------------------------------------------------------------

void ZEList::initialize(const zui::InitArgs& args) {
  ZScrollList::initialize(args);
  const Value s = arg(args, "size");
  // Only the height of the given size counts; the width is fixed.
  const double h = s["y"].number_or(0);
  size = {PROP_W, h > 0 ? h : 150};
  const Value given = node()["colors"];
  // The default background applies only when the node gives none of its own.
  if (!given.is_table() || given["background"].is_nil()) colors.background = LIST_BG;
}

// --- titled fields ---------------------------------------------------------------------------

void ZEField::build_title(const zui::InitArgs& args) {
  lt = add_label(*this, {PROP_OX, 0}, {PROP_W, PROP_H}, text_of(arg(args, "title")));
  // Room for the title row and the value row below it; subclasses put their value at y = PROP_H.
  size = {PROP_W, 2 * PROP_H};
}

bool ZEField::set_field(const std::string& key, const Value& v) {
  if (key == "prop_name") {
    // Only a string is accepted; otherwise the name stays as it was and the caller gets false.
    if (v.is_string()) prop_name = v.as_string();
    return v.is_string();
  }
  return ZView::set_field(key, v);
}

void ZEProp::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  prop_type = PropType::string;
  value = text_of(arg(args, "value"));
  editable = arg(args, "editable").truthy();
  build_title(args);
  lv = add_label(*this, {PROP_OX, PROP_H}, {PROP_W, PROP_H}, value);
  if (lv) lv->colors.background = FAINT;
  // Both callbacks check `editable` when they run, so the owner can switch it at any time. Every
  // piece of text typed is appended at the end and calls `on_change` on its own.
  on_textinput = [this](const std::string& t) {
    if (!editable) return;
    set_value(value + t);
  };
  on_keypressed = [this](const std::string& key, bool) {
    if (!editable) return false;
    if (key == "backspace") {
      // Backspace on an empty value is no change and does not call `on_change`.
      if (!value.empty()) set_value(drop_last_char(value));
    } else if (key == "delete") {
      set_value("");
    }
    // Not taken: the window goes on with its own key handling.
    return false;
  };
}

void ZEProp::set_value(const std::string& v, bool silent) {
  value = v;
  if (lv) lv->text = value;
  if (!silent && on_change) on_change(*this);
}

void ZEPropNum::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  prop_type = PropType::number;
  // The stepper below gets the raw argument instead of this number, so a missing value shows as
  // blank rather than 0.
  value = arg(args, "value").number_or(0);
  build_title(args);
  const zui::ClassInfo* c = zui::find_class("ZENum");
  auto num = c ? std::dynamic_pointer_cast<ZENum>(c->create({{"style", Value("full")},
                                                             {"value", arg(args, "value")},
                                                             {"step", arg(args, "step")}}))
               : nullptr;
  if (num) {
    num->pos = {PROP_OX, PROP_H};
    num->on_change = [this](ZENum&) {
      // Pulls the stepper's number into `value` first, so the owner's callback reads the new one
      // from the field.
      update(0);
      if (on_change) on_change(*this);
    };
    lv = num.get();
    add_child(num);
  }
}

void ZEPropNum::set_value(double v, bool silent) {
  // Silent, or the stepper's callback would call the owner once and the line at the end a second
  // time. The number reaches `value` by way of the stepper, through `update`.
  if (lv) lv->set_value(v, true);
  update(0);
  if (!silent && on_change) on_change(*this);
}

void ZEPropNum::update(double dt) {
  // The stepper holds the true number: a `value` written directly into the field is overwritten
  // here, so changes go through `set_value`.
  if (lv) value = lv->value;
  ZView::update(dt);
}

void ZEPropCoords::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  prop_type = PropType::coords;
  const Value v = arg(args, "value");
  value = {v["x"].number_or(0), v["y"].number_or(0)};
  build_title(args);
  const zui::ClassInfo* c = zui::find_class("ZENum");
  // The x stepper starts at 0 and is 88 wide, the y stepper starts at 90. `slot` points at the
  // member that receives each one.
  for (auto [slot, x, start] : {std::tuple{&lv1, PROP_OX, value.x},
                                std::tuple{&lv2, PROP_W / 2, value.y}}) {
    auto num = c ? std::dynamic_pointer_cast<ZENum>(
                       c->create({{"style", Value("half")},
                                  {"value", Value(start)},
                                  {"step", Value(arg(args, "step").number_or(1))}}))
                 : nullptr;
    if (!num) continue;
    num->pos = {x, PROP_H};
    num->on_change = [this](ZENum&) {
      follow_steppers();
      if (on_change) on_change(*this);
    };
    *slot = num.get();
    add_child(num);
  }
}

void ZEPropCoords::follow_steppers() {
  // The point is taken over only when both steppers exist; otherwise `value` keeps what it had.
  if (lv1 && lv2) value = {lv1->value, lv2->value};
}

void ZEPropCoords::set_value(Point v, bool silent) {
  // Both steppers are set silently, so changing a point calls `on_change` once and never with only
  // one coordinate new.
  if (lv1) lv1->set_value(v.x, true);
  if (lv2) lv2->set_value(v.y, true);
  follow_steppers();
  if (!silent && on_change) on_change(*this);
}

void ZEPropCoords::update(double dt) {
  follow_steppers();
  ZView::update(dt);
}

// --- buttons ---------------------------------------------------------------------------------

void ZEButton::initialize(const zui::InitArgs& args) {
  // Before the base: a size the template gives stays.
  size = {PROP_W, PROP_H};
  ZButton::initialize(args);
  if (size.x <= 0 || size.y <= 0) size = {PROP_W, PROP_H};
  text = text_of(arg(args, "title"));
  font_name = WIDGET_FONT;
  font_size = WIDGET_FONT_SIZE;
  // Centres one line of text, taken as 1.2 times the font size: at height 20 the offset is (20 -
  // 14.4) / 2 = 2.8. It depends on the final size, so it comes after the fallback above.
  text_offset = {0, (size.y - WIDGET_FONT_SIZE * 1.2) / 2};
  deactivate();
}

void ZEButton::activate() {
  active = true;
  colors.background = BUTTON_ACTIVE_BG;
}

void ZEButton::deactivate() {
  active = false;
  colors.background = BUTTON_BG;
}

void ZEPropBool::initialize(const zui::InitArgs& args) {
  ZEButton::initialize(args);
  // The base has just put the "title" argument into `text`; it is saved because `refresh`
  // overwrites `text`.
  active_title = text;
  const Value it = arg(args, "inactive_title");
  inactive_title.reset();
  if (it.is_string()) inactive_title = it.as_string();
  value = arg(args, "value");
  refresh();
  on_click = [this](int, double, double, bool, bool) {
    // `value` may start as any kind of value; a click stores a plain true or false.
    set_value(!value.truthy());
    return false;
  };
}

void ZEPropBool::refresh() {
  const bool on = value.truthy();
  if (on) {
    activate();
    text = active_title;
  } else {
    deactivate();
    text = inactive_title.value_or(active_title);
  }
}

void ZEPropBool::set_value(const Value& v, bool silent) {
  value = v;
  refresh();
  if (!silent && on_change) on_change(*this);
}

void ZEPropBool::update(double dt) {
  // Catches a `value` the owner wrote directly. It also undoes an `activate` or `deactivate` call
  // from outside that disagrees with `value`.
  if (value.truthy() != active) refresh();
  ZEButton::update(dt);
}

// --- the picker and the live labels ----------------------------------------------------------

void ZEPicker::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  tracking = false;
  last_.reset();
  on_click = [this](int button, double x, double y, bool, bool) {
    if (gui) gui->click_tool(button, x, y);
    return false;
  };
  on_down = [this](int button, double x, double y, bool) {
    // Set before the tool hears of the press and cleared before it hears of the release; `update`
    // names a held button only in between.
    tracking = true;
    if (gui) gui->down_tool(button, x, y);
    return false;
  };
  on_up = [this](int button, double x, double y, zui::ZView*, bool) {
    // A finger lifted in the frame of its last move: that move is reported first, held, so a
    // drag ends where the finger left the glass.
    if (tracking && (button == 1 || button == 2) && (!last_ || last_->x != x || last_->y != y)) {
      // Remembered so that `update` does not report the same move again. With the last move at
      // (100, 100) and a release at (120, 100), the tool gets the move to (120, 100) and then the
      // release.
      last_ = Point{x, y};
      if (gui) gui->move_tool(x, y, button);
    }
    tracking = false;
    if (gui) gui->up_tool(button, x, y);
    return false;
  };
}

void ZEPicker::update(double dt) {
  ZView::update(dt);
  zui::ZWindow* w = get_window();
  if (!w) return;
  const auto [x, y, down] = w->get_mouse_position();
  const Point p{x, y};
  // The first reading only sets the starting point, since there is no earlier one to have moved
  // from.
  if (!last_) {
    last_ = p;
    return;
  }
  if (p.x == last_->x && p.y == last_->y) return;
  // Which button is down: the window's pointer answers for the primary one (a finger counts
  // as it), the framework for the secondary.
  std::optional<int> held;
  if (tracking && w->pointer().down) {
    held = 1;
  } else if (tracking && platform::event::is_mouse_down(2)) {
    held = 2;
  }
  last_ = p;
  if (gui) gui->move_tool(x, y, held);
}

void ZEPointerPos::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  size = {PROP_W, PROP_H};
  lt = add_label(*this, {0, 0}, {PROP_W, PROP_H});
}

void ZEPointerPos::update(double dt) {
  // Filled before the base updates. A label is null if it could not be made, so the owner's `fill`
  // has to allow for that.
  if (fill) fill(*this);
  ZView::update(dt);
}

void ZECellInfo::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  size = {PROP_W, PROP_H};
  lt = add_label(*this, {0, 0}, {PROP_W / 2, PROP_H});
  gt = add_label(*this, {PROP_W / 2, 0}, {PROP_W / 2, PROP_H}, "", "right");
}

void ZECellInfo::update(double dt) {
  if (fill) fill(*this);
  ZView::update(dt);
}

// The first name of each entry is the one lookups use: ZEPropNum and ZEPropCoords ask for "ZENum"
// by that text and end up without steppers if it is not found.
void register_classes() {
  using gg::register_like;
  register_like<ZELayout>("ZELayout", "ZView", {"style"}, {"style"}, true);
  register_like<ZESep>("ZESep", "ZLabel", {}, {"title"}, false);
  register_like<ZENum>("ZENum", "ZView", {}, {"style", "value", "step"}, false);
  register_like<ZEEnum>("ZEEnum", "ZView", {}, {"style", "list", "index"}, false);
  register_like<ZEList>("ZEList", "ZScrollList", {}, {"size"}, false);
  register_like<ZEProp>("ZEProp", "ZView", {}, {"title", "value", "editable"}, false);
  register_like<ZEPropNum>("ZEPropNum", "ZView", {}, {"title", "value", "step"}, false);
  register_like<ZEPropCoords>("ZEPropCoords", "ZView", {}, {"title", "value", "step"}, false);
  register_like<ZEButton>("ZEButton", "ZButton", {}, {"title"}, true);
  register_like<ZEPropBool>("ZEPropBool", "ZEButton", {}, {"title", "value", "inactive_title"},
                            true);
  register_like<ZEPicker>("ZEPicker", "ZView", {}, {"size"}, true);
  register_like<ZEPointerPos>("ZEPointerPos", "ZView", {}, {"size"}, false);
  register_like<ZECellInfo>("ZECellInfo", "ZView", {}, {"size"}, false);
}

}  // namespace game_editor
