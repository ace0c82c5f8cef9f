/*
 * Builds three clickable widgets: an image button with a shader label as its child, a label that
 * swaps its own picture with the pointer's state, and a toggle with a picture for each value. Each
 * initialize runs its base class first and then installs callbacks, which lead to a few state
 * methods that change picture, scale or label colour. The first button shrinks relative to its
 * scale and puts the saved one back; the other two switch between down_scale and 1. Keyboard focus
 * on the first two looks the same as hovering.
 */
#include "all/gg_button.h"

#include "all/i18n.h"
#include "constants.h"
#include "lib/zframe/zui_args.h"

namespace gg {

using platform::Color;
using zcore::Value;

namespace {

Value point_value(const Point& p) {
  return Value::map({{"x", p.x}, {"y", p.y}});
}

}  // namespace

// --- GGButton --------------------------------------------------------------------------------

const std::vector<std::string> GGButton::label_keys = {
    "label_font_name", "label_font_size", "label_text_align",  "label_vertical_align",
    "label_text",      "label_text_key",  "label_pos",         "label_fit_size",
    "label_fit_lines", "label_shaders",   "label_shader_args", "label_colors"};

void GGButton::initialize(const zui::InitArgs& args) {
  // Assigned ahead of the base class's initialize, so a value set during that call is not
  // overwritten here.
  on_down_scale = 0.95;
  ZImageButton::initialize(args);
  const Value& colors_key = props["label_colors"];
  label_color_default = zui::color_from(colors_key["default"], label_color_default);
  label_color_hover = zui::color_from(colors_key["hover"], label_color_hover);
  // Only a button without a node gets its anchor in the middle; one built from a node keeps the
  // anchor it has by now.
  if (node().is_nil()) anchor = {size.x / 2, size.y / 2};

  // Scales the label's default font size, offset and glow to the reference height in use: at a
  // ratio of 2 the defaults are 38, 36 and 3.6. Values given in the props are taken as they are.
  double rs = GGLabel::ref_h / REF_H;
  auto key = [&](const char* name) -> const Value& { return props[name]; };
  Value n = Value::table();
  n.set("class", "GGShaderLabel");
  n.set("size", key("label_size").is_table() ? key("label_size") : point_value(size));
  // A text key wins over a plain text when both are given.
  if (key("label_text_key").is_string()) {
    n.set("text_key", key("label_text_key"));
  } else if (!key("label_text").is_nil()) {
    n.set("text", key("label_text"));
  }
  n.set("font_name", key("label_font_name").is_string() ? key("label_font_name") : "button");
  n.set("font_size", key("label_font_size").is_number() ? key("label_font_size") : 19 * rs);
  n.set("text_align", key("label_text_align").is_string() ? key("label_text_align") : "center");
  n.set("fit_size", key("label_fit_size"));
  n.set("fit_lines", key("label_fit_lines"));
  n.set("colors", Value::map({{"text", zui::color_value(label_color_default)}}));
  n.set("pos", key("label_pos").is_table() ? key("label_pos") : point_value({0, 18 * rs}));
  n.set("shaders",
        key("label_shaders").is_table() ? key("label_shaders") : Value::list({"p_glow"}));
  n.set("shader_args", key("label_shader_args").is_table()
                           ? key("label_shader_args")
                           : Value::list({Value::map({{"glow_color", Value::list({0, 0, 0, 1})},
                                                      {"thickness", 1.8 * rs}})}));
  n.set("vertical_align",
        key("label_vertical_align").is_string() ? key("label_vertical_align") : "top");
  // The label hands presses, releases and clicks on to the button.
  n.set("propagate_on_down", true);
  n.set("propagate_on_up", true);
  n.set("propagate_on_click", true);
  auto made = zui::build_as<GGShaderLabel>(n);
  if (made) {
    add_child(made);
    // A plain pointer: made goes at the end of initialize, so the label lives on through the child
    // list. It stays null when the build gives nothing, hence the checks in the methods below.
    label = made.get();
  }

  on_down = [this](int, double, double, bool) {
    press();
    return false;
  };
  on_up = [this](int, double, double, zui::ZView*, bool) {
    release();
    return false;
  };
  on_enter = [this](zui::ZView*) { hover(); };
  on_exit = [this](zui::ZView*) { leave(); };
  on_focus = [this] { hover(); };
  on_defocus = [this] { leave(); };
}

void GGButton::press() {
  down();
  // A second press before the release must not save the shrunken scale: from 1 the button would go
  // to 0.95, save that, and never return to 1. The factor multiplies, so a button at scale 2 goes
  // to 1.9 and back to 2.
  if (on_down_scale && !original_scale) {
    original_scale = scale;
    scale = {scale.x * *on_down_scale, scale.y * *on_down_scale};
  }
}

void GGButton::release() {
  up();
  restore_scale();
}

void GGButton::hover() {
  enter();
  set_label_color(label_color_hover);
}

void GGButton::leave() {
  exit();
  set_label_color(label_color_default);
  // The pointer may leave while the button is held, so the scale is put back here as well as on
  // release.
  restore_scale();
}

void GGButton::restore_scale() {
  // Nothing is saved unless a press shrank the button, so whichever of release and leave comes
  // second does nothing.
  if (!original_scale) return;
  scale = *original_scale;
  original_scale.reset();
}

void GGButton::set_label_color(const Color& c) {
  if (!label) return;
  label->colors.text = c;
  // The new colour shows only once the label draws its canvases again, so the flag is cleared with
  // every change.
  label->canvases_drawn = false;
}

void GGButton::apply_disabled_tint(std::optional<Color> color) {
  ZImageButton::apply_disabled_tint(color);
  // The label is marked for redrawing after the base class has changed the tint, here and when the
  // tint is removed.
  if (label) label->canvases_drawn = false;
}

void GGButton::remove_disabled_tint() {
  ZImageButton::remove_disabled_tint();
  if (label) label->canvases_drawn = false;
}

Value GGButton::get_field(const std::string& key) const {
  if (key == "label_colors")
    return Value::map({{"default", zui::color_value(label_color_default)},
                       {"hover", zui::color_value(label_color_hover)}});
  return ZImageButton::get_field(key);
}

Value GGButton::serialize(bool doing_template) const {
  Value out = ZImageButton::serialize(doing_template);
  // Without a label, or when the base class wrote a template table, its output stands unchanged.
  if (!label || out["_template_table"].is_table()) return out;
  // The label's current values win over the keys the button was built from.
  Value l = label->serialize(true);
  for (const auto& k : label_keys) {
    // The label holds just the one colour it shows now, perhaps the hover one; the button's pair
    // of default and hover is a different table, so it is not taken from there.
    if (k == "label_colors") continue;
    // Dropping the six characters of "label_" gives the label's own key: "label_font_size" is
    // looked up as "font_size".
    const Value& v = l[k.substr(6).c_str()];
    if (!v.is_nil()) out.set(k, v);
  }
  return out;
}

// --- GGImageButton ---------------------------------------------------------------------------

void GGImageButton::initialize(const zui::InitArgs& args) {
  default_image_name = zui::string_arg(args, "default_image_name");
  hover_image_name = zui::string_arg(args, "hover_image_name");
  click_image_name = zui::string_arg(args, "click_image_name");
  // The order matters: hover falls back to default first, then click to hover, so a button with
  // only a default image uses it for all three states.
  if (!hover_image_name) hover_image_name = default_image_name;
  if (!click_image_name) click_image_name = hover_image_name;
  // The label gets a fresh set of arguments with at most an image and a size; nothing else in args
  // is passed on.
  zui::InitArgs base;
  if (default_image_name) base["image_name"] = *default_image_name;
  const Value& given = node()["size"];
  if (given.is_table()) base["size"] = given;
  GGLabel::initialize(base);
  on_enter = [this](zui::ZView*) { enter(); };
  on_exit = [this](zui::ZView*) { exit(); };
  on_down = [this](int, double, double, bool) {
    down();
    return false;
  };
  on_up = [this](int, double, double, zui::ZView*, bool) {
    up();
    return false;
  };
  on_focus = [this] { enter(); };
  on_defocus = [this] { exit(); };
}

bool GGImageButton::set_field(const std::string& key, const Value& v) {
  // Reported as handled but not stored: initialize reads the names from its arguments, so setting
  // one later changes nothing.
  if (key == "default_image_name" || key == "hover_image_name" || key == "click_image_name")
    return true;
  if (key == "down_scale") {
    // A value that is not a number is refused and the previous scale stays.
    if (v.is_number()) down_scale = v.as_number();
    return v.is_number();
  }
  return GGLabel::set_field(key, v);
}

Value GGImageButton::get_field(const std::string& key) const {
  auto opt = [](const std::optional<std::string>& s) { return s ? Value(*s) : Value(); };
  if (key == "default_image_name") return opt(default_image_name);
  if (key == "hover_image_name") return opt(hover_image_name);
  if (key == "click_image_name") return opt(click_image_name);
  if (key == "down_scale") return down_scale ? Value(*down_scale) : Value();
  return GGLabel::get_field(key);
}

void GGImageButton::show(const std::optional<std::string>& image) {
  // The view keeps its size (and so its text area) whichever image it shows.
  if (image) set_image(image, size);
}

void GGImageButton::enter() {
  logger().paranoid("GGImageButton:on_enter %s", id);
  // While the click image is up, a hover or focus event must not replace it with the hover image.
  if (image_name && image_name == click_image_name) return;
  show(hover_image_name);
}

void GGImageButton::exit() {
  logger().paranoid("GGImageButton:on_exit %s", id);
  show(default_image_name);
  // With down_scale set, the scale is 1 at rest and down_scale while pressed; any other scale
  // given to the view is lost at the next event.
  if (down_scale) scale = {1, 1};
}

void GGImageButton::down() {
  logger().paranoid("GGImageButton:on_down %s", id);
  show(click_image_name);
  if (down_scale) scale = {*down_scale, *down_scale};
}

void GGImageButton::up() {
  logger().paranoid("GGImageButton:on_up %s", id);
  // Back to the hover image rather than the default one; the default returns with exit.
  show(hover_image_name);
  if (down_scale) scale = {1, 1};
}

// --- GGToggleButton --------------------------------------------------------------------------

void GGToggleButton::initialize(const zui::InitArgs& args) {
  true_image_name = zui::string_arg(args, "true_image_name");
  false_image_name = zui::string_arg(args, "false_image_name");
  // Matches the true image passed to the base class below. on_change is not called for this first
  // value.
  value = true;
  zui::InitArgs base;
  if (true_image_name) base["image_name"] = *true_image_name;
  const Value& given = node()["size"];
  if (given.is_table()) base["size"] = given;
  GGLabel::initialize(base);
  // The toggle never passes pointer events on to the views beneath.
  propagate_on_up = propagate_on_down = propagate_on_click = false;
  propagate_on_touch_down = propagate_on_touch_up = propagate_on_touch_move = false;
  on_down = [this](int, double, double, bool) {
    // The value flips on the press, not on the release, so leaving the toggle while holding it
    // restores the scale but does not undo the change.
    set_value(!value);
    if (down_scale) scale = {*down_scale, *down_scale};
    return false;
  };
  on_up = [this](int, double, double, zui::ZView*, bool) {
    if (down_scale) scale = {1, 1};
    return false;
  };
  on_exit = [this](zui::ZView*) {
    if (down_scale) scale = {1, 1};
  };
}

void GGToggleButton::set_value(bool v) {
  value = v;
  const auto& image = v ? true_image_name : false_image_name;
  if (image) set_image(image, size);
  // Called last, so the handler finds the new value and image in place. It also runs when v equals
  // the old value, so a handler that calls set_value unconditionally would recurse without end.
  if (on_change) on_change(v);
}

bool GGToggleButton::set_field(const std::string& key, const Value& v) {
  if (key == "true_image_name" || key == "false_image_name") return true;
  if (key == "down_scale") {
    if (v.is_number()) down_scale = v.as_number();
    return v.is_number();
  }
  return GGLabel::set_field(key, v);
}

Value GGToggleButton::get_field(const std::string& key) const {
  auto opt = [](const std::optional<std::string>& s) { return s ? Value(*s) : Value(); };
  if (key == "true_image_name") return opt(true_image_name);
  if (key == "false_image_name") return opt(false_image_name);
  if (key == "down_scale") return down_scale ? Value(*down_scale) : Value();
  return GGLabel::get_field(key);
}

}  // namespace gg
