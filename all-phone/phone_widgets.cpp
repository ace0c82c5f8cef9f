/*
 * Builds the phone interface's widgets: a text balloon, a value picker, a volume slider and some
 * preset buttons and labels. Widgets that need children either find them by id or create them
 * through the class registry, then keep raw pointers to them while the view tree holds the views.
 * Taps and drags end in set_value_idx or set_value, which redraw the widget first and then call
 * on_change. The presets initialize their base class first and then override its font, size and
 * colours, dropping the loaded font afterwards.
 */
#include "all-phone/phone_widgets.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "all-phone/popup_view.h"
#include "all/gg_classes.h"
#include "all/i18n.h"
#include "all/sound_db.h"
#include "globals.h"
#include "lib/zcore/format.h"
#include "lib/zframe/zui_window.h"

namespace gg {

using platform::Color;
using zcore::Value;

// On a tablet the value is scaled and rounded down to a whole number: PHV(6, 1.2) is 7 there, from
// 7.2, and 6 on a phone.
double PHV(double v, double f) {
  return IS_TABLET ? std::floor(v * f) : v;
}

namespace {

Value point_value(const Point& p) {
  return Value::map({{"x", p.x}, {"y", p.y}});
}

// A value that is no table gives nothing, so the caller's default applies; a table lacking x or y
// reads that part as 0.
std::optional<Point> point_of(const Value& v) {
  if (!v.is_table()) return std::nullopt;
  return Point{v["x"].number_or(0), v["y"].number_or(0)};
}

// Numbers are accepted as text. Other types, such as booleans and tables, count as not given.
std::optional<std::string> text_of(const Value& v) {
  if (v.is_string()) return v.as_string();
  if (v.is_number()) return zcore::tostring(v);
  return std::nullopt;
}

const Value& arg(const zui::InitArgs& a, const char* name) {
  // The function returns a reference, so the value for an absent name must outlive the call; hence
  // the static.
  static const Value nil;
  auto it = a.find(name);
  return it == a.end() ? nil : it->second;
}

// Looks for the word anywhere in the string, not for a whole flag. So "-left" is found in
// "callout-left", while "centered" does not contain "-center". A new flag must not contain an
// older one by accident.
bool has(const std::string& flags, const char* word) {
  return flags.find(word) != std::string::npos;
}

bool is_chinese_or_korean() {
  const std::string& l = i18n::current_locale();
  return l == "zh-Hans" || l == "zh-Hant" || l == "ko";
}

}  // namespace

// --- GGBalloonView ---------------------------------------------------------------------------

GGBalloonView::~GGBalloonView() = default;

// Makes a label shrunk to its text, or returns null when GGLabel is not registered; the caller
// then lays out the balloon without it. The text is first fitted inside max_size and only then
// measured, because fitting can change how it wraps.
std::shared_ptr<GGLabel> GGBalloonView::make_label(const std::string& s,
                                                   const std::string& font_role, double font_size,
                                                   const Color& color, const std::string& align,
                                                   const std::optional<std::string>& valign,
                                                   std::optional<int> lines) {
  const zui::ClassInfo* c = zui::find_class("GGLabel");
  auto l = c ? std::dynamic_pointer_cast<GGLabel>(c->create()) : nullptr;
  if (!l) return nullptr;
  // Its text area is its size: the wrap width is `max_size` until the label is sized.
  l->size = max_size;
  l->text = s;
  l->font_name = font_role;
  l->font_size = font_size;
  l->text_align = align;
  l->vertical_align = valign;
  l->fit_lines = lines;
  l->line_height = 0.85;
  l->colors.text = color;
  l->load_font();
  l->fit_text();
  auto w = l->get_wrap_lines();
  // The height uses the same 0.85 as line_height: 3 lines of a font 20 high need 51. Rounding up
  // keeps the last line inside.
  l->size = {w.width, std::ceil(w.count * l->get_font_height() * 0.85)};
  return l;
}

// Works from the inside out: read the arguments, style and measure the labels, then bake a
// background around them, and finally place labels, callout and animation. The background can't
// come earlier, as its size depends on the wrapped text.
void GGBalloonView::initialize(const zui::InitArgs& args) {
  ZView::initialize({});
  max_size = point_of(arg(args, "max_size")).value_or(Point{PHV(160), 0});
  prefix = text_of(arg(args, "prefix"));
  flags = text_of(arg(args, "flags")).value_or("");
  std::optional<std::string> given_text = text_of(arg(args, "text"));
  title = text_of(arg(args, "title"));
  text_padding = point_of(arg(args, "text_padding")).value_or(Point{PHV(6, 1.2), PHV(6, 1.2)});
  text_separation = arg(args, "text_separation").number_or(0);
  // A translation key in the node's properties wins over text passed as an argument; the title
  // follows the same rule.
  if (props["text_key"].is_string()) given_text = i18n::_(props["text_key"].as_string());
  if (props["title_key"].is_string()) title = i18n::_(props["title_key"].as_string());
  if (!given_text) logger().error("Text is required for GGBalloonView with id %s", id);
  // A missing text is logged but not fatal: the balloon goes on with an empty one.
  text = given_text.value_or("");

  // The style, then the flags in order: a later flag overrides an earlier one.
  Color title_color{16, 101, 161, 255}, text_color{46, 41, 39, 255};
  std::string align = "left";
  // The text is smaller under a title, 12 instead of 16 before tablet scaling. The size flags
  // below may still replace both sizes.
  double title_size = PHV(18), text_size = title ? PHV(12) : PHV(16);
  std::optional<int> lines;
  std::optional<std::string> dir;
  if (has(flags, "red_title")) title_color = {156, 0, 4, 255};
  if (has(flags, "cyan_title")) title_color = {0, 133, 160, 255};
  if (has(flags, "blue_text")) text_color = {16, 101, 161, 255};
  if (has(flags, "centered")) align = "center";
  if (has(flags, "one_line")) lines = 1;
  if (has(flags, "small_title")) title_size = PHV(14);
  if (has(flags, "medium_font")) title_size = text_size = PHV(14);
  if (has(flags, "large_font")) title_size = text_size = PHV(20);
  if (has(flags, "direction_v")) dir = "v";
  if (has(flags, "direction_h")) dir = "h";

  std::shared_ptr<GGLabel> tl;
  if (title) tl = make_label(*title, "body_bold", title_size, title_color, align, "top", lines);
  auto xl = make_label(text, "body", text_size, text_color, align, title ? "top" : "middle", lines);
  double title_h = tl ? tl->size.y : 0;
  double block_w = std::max(tl ? tl->size.x : 0.0, xl ? xl->size.x : 0.0);
  // The separation is added even without a title, so it then adds to the height of the background.
  double block_h = title_h + text_separation + (xl ? xl->size.y : 0);
  // Centred lines centre on the whole block.
  if (tl) tl->size.x = block_w;
  if (xl) xl->size.x = block_w;

  bake(Point{block_w + 2 * text_padding.x, block_h + 2 * text_padding.y}, prefix, dir);
  // The margins come from the size after baking, which may differ from the one asked for. A
  // balloon 200 wide around a block of 151 gets a left margin of 24, rounded down from 24.5.
  double mx = std::floor((size.x - block_w) * 0.5), my = std::floor((size.y - block_h) * 0.5);
  if (tl) {
    tl->pos = {mx, my};
    add_child(tl);
    title_label = tl.get();
  }
  if (xl) {
    xl->pos = {mx, tl ? tl->pos.y + title_h + text_separation : my};
    add_child(xl);
    text_label = xl.get();
  }
  // Both "-center" and "-middle" choose the centred callout picture; other positions share the
  // right-hand one, mirrored or turned as needed.
  if (has(flags, "callout-")) place_callout(has(flags, "-center") || has(flags, "-middle"));

  if (flags.find("ani-") != std::string::npos) {
    // Only balloons with an "ani-" flag own a timer. That also decides how show and hide work:
    // with a timer they fade, without one they switch at once.
    timer = std::make_unique<platform::Timer>();
    if (has(flags, "ani-pulse")) {
      // Each wait lasts as long as the tween before it, so one pulse takes 0.8 seconds and two
      // tweens never work on the scale together. The loop has no end of its own; destroy clears
      // the timer.
      timer->script([this]() -> zcore::Co<void> {
        for (;;) {
          timer->tween(0.4, {{&scale.x, 0.98}, {&scale.y, 0.98}}, "linear");
          co_await platform::wait(0.4);
          timer->tween(0.4, {{&scale.x, 1}, {&scale.y, 1}}, "linear");
          co_await platform::wait(0.4);
        }
      });
    }
  }
}

// Adds the callout and moves the balloon's own anchor to it, so that the balloon's position marks
// the spot it points at. Without a prefix there is no picture name to build, and the balloon stays
// as it was.
void GGBalloonView::place_callout(bool centre_image) {
  if (!prefix) return;
  std::string name = *prefix + (centre_image ? "_callout_center" : "_callout_right");
  const zui::ClassInfo* c = zui::find_class("ZImageView");
  if (!c) return;
  auto v = std::dynamic_pointer_cast<zui::ZView>(c->create({{"image_name", name}}));
  if (!v) return;
  double cw = v->size.x, ch = v->size.y, w = size.x, h = size.y;
  bool left = has(flags, "-left"), right = has(flags, "-right");
  bool top = has(flags, "-top"), bottom = has(flags, "-bottom");
  v->scale = {1, 1};
  if (left) {
    v->pos.x = 0, v->anchor.x = cw, v->scale.x = -1, anchor.x = cw / 2;
  } else if (right) {
    // The picture ends flush with the right edge and the anchor lies in its middle: a balloon 200
    // wide with a callout 30 wide is anchored at 185.
    v->pos.x = w, v->anchor.x = cw, anchor.x = w - cw / 2;
  } else {
    v->pos.x = w / 2, v->anchor.x = cw / 2, anchor.x = w / 2;
  }
  if (top) {
    v->pos.y = 0, v->anchor.y = ch / 2, v->scale.y = -1, anchor.y = -ch / 2;
  } else if (bottom) {
    // The callout straddles the bottom edge, half of it outside. With a height of 80 and a callout
    // 20 high, the anchor lies at 80 + 10 = 90.
    v->pos.y = h, v->anchor.y = ch / 2, anchor.y = h + ch / 2;
  } else {
    // On a side: the callout is turned to point outwards from mid-height.
    v->pos.y = h / 2, v->anchor = {cw / 2, ch / 2}, v->scale.x = 1;
    // The left side needs the opposite turn. The mirroring set for "-left" has been undone just
    // before, so the turn alone gives the direction.
    v->r = left ? -std::numbers::pi / 2 : std::numbers::pi / 2;
    anchor = {left ? -cw / 2 : w + cw / 2, h / 2};
  }
  add_child(v);
  callout = v.get();
}

void GGBalloonView::update(double dt) {
  ZView::update(dt);
  if (timer) timer->update(dt);
}

void GGBalloonView::destroy() {
  // The tweens write into this view: they end with it.
  if (timer) timer->clear();
  GG9SlicesView::destroy();
}

void GGBalloonView::show() {
  hidden = false;
  if (!timer) return;
  // A fade-out still running must stop here, or it would keep lowering alpha and hide the balloon
  // when it ends.
  timer->cancel(fade_);
  alpha = 0;
  fade_ = timer->tween(0.4, &alpha, 1, "linear");
}

// With a timer the balloon counts as shown until the fade ends, since hidden is set only in the
// tween's last step. A second call during the fade starts a new one from the current alpha.
void GGBalloonView::hide() {
  if (hidden) return;
  if (!timer) {
    hidden = true;
    return;
  }
  timer->cancel(fade_);
  fade_ = timer->tween(0.4, &alpha, 0, "linear", [this] { hidden = true; });
}

Value GGBalloonView::get_field(const std::string& key) const {
  if (key == "max_size") return point_value(max_size);
  if (key == "prefix") return prefix ? Value(*prefix) : Value();
  if (key == "flags") return flags;
  if (key == "text") return text;
  if (key == "title") return title ? Value(*title) : Value();
  if (key == "text_padding") return point_value(text_padding);
  if (key == "text_separation") return text_separation;
  return GG9SlicesView::get_field(key);
}

// --- GGSpinner -------------------------------------------------------------------------------

void GGSpinner::initialize(const zui::InitArgs& args) {
  ZView::initialize(args);
  auto* prev = ci("button_prev");
  auto* next = ci("button_next");
  if (auto* name = dynamic_cast<zui::ZLabel*>(ci("name_label"))) {
    if (name_key)
      name->text = i18n::_(*name_key);
    else
      name->hidden = true;
  }
  // The label receives the key here; its text is filled in by set_value_idx.
  if (auto* caption = dynamic_cast<GGLabel*>(ci("caption")); caption && caption_key)
    caption->text_key = caption_key;
  if (auto* picture = ci("rule_image"); picture && rule_image) picture->set_image(*rule_image);
  if (edit) {
    auto step = [this](int delta) {
      sound_db.queue("GUIQuickMenuOpen");
      int n = data_values.length();
      // The index stays within 1 and the number of values: with 5 values, a step up from 5 stays
      // at 5 and still calls on_change. The inner max keeps the upper bound from dropping below
      // the lower one on an empty list, which std::clamp does not allow; set_value_idx then logs
      // the index as out of range.
      set_value_idx(std::clamp(value_idx + delta, 1, std::max(n, 1)));
    };
    if (prev)
      prev->on_click = [step](int, double, double, bool, bool) {
        step(-1);
        return false;
      };
    if (next)
      next->on_click = [step](int, double, double, bool, bool) {
        step(1);
        return false;
      };
  } else {
    // Without edit the spinner only displays its value, so the arrows go.
    if (prev) prev->hidden = true;
    if (next) next->hidden = true;
  }
  // An empty list is skipped, as set_value_idx would log an error for it.
  if (data_values.length() > 0) set_value_idx(value_idx);
}

// Indexes count from 1. A missing or out-of-range index is logged and the old value stays on show.
// A valid one redraws everything and calls on_change, even when the index is the one already set.
void GGSpinner::set_value_idx(std::optional<int> idx) {
  int n = data_values.length();
  if (!idx || *idx < 1 || *idx > n) {
    logger().error("error in GGSpinner %s: cannot set value_idx to %s. #data_values:%s", id,
                   idx ? std::to_string(*idx) : std::string("nil"), n);
    return;
  }
  value_idx = *idx;
  const Value& entry = data_values[value_idx];
  if (auto* image = ci("value_image")) {
    if (entry["image"].is_string()) {
      image->hidden = false;
      image->set_image(entry["image"].as_string());
    } else {
      image->hidden = true;
    }
  }
  // An entry's "text_key" wins over its "text", but both go through translation. An entry with
  // neither clears the labels.
  std::string shown;
  if (entry["text_key"].is_string())
    shown = i18n::_(entry["text_key"].as_string());
  else if (auto t = text_of(entry["text"]))
    shown = i18n::_(*t);
  for (const char* label : {"value_label", "value_label_2"})
    if (auto* l = dynamic_cast<zui::ZLabel*>(ci(label))) l->text = shown;
  if (auto* name = dynamic_cast<zui::ZLabel*>(ci("name_label"))) {
    if (name_key)
      name->text = i18n::_(*name_key);
    else
      name->hidden = true;
  }
  if (auto* caption = dynamic_cast<zui::ZLabel*>(ci("caption")); caption && caption_key)
    caption->text = i18n::_(*caption_key);
  if (on_change) on_change(value_idx);
}

// Selects the first entry with an equal value, so of duplicates the lowest index wins. If none
// matches, the selection stays as it is and the error is logged.
void GGSpinner::set_value(const Value& v) {
  for (int i = 1; i <= data_values.length(); ++i)
    if (data_values[i]["value"] == v) {
      set_value_idx(i);
      return;
    }
  logger().error("value %s could not be found in data_values for id:%s",
                 text_of(v).value_or(v.describe()), id);
}

Value GGSpinner::get_value() const {
  return data_values[value_idx]["value"];
}

bool GGSpinner::set_field(const std::string& key, const Value& v) {
  if (key == "value_idx") {
    // This only stores the index: no range check, no redraw and no on_change until set_value_idx
    // runs.
    if (v.is_number()) value_idx = v.int_or(1);
    return v.is_number();
  }
  if (key == "data_values") {
    // The copy keeps later edits of the caller's table from changing the spinner's values.
    if (v.is_table()) data_values = zcore::deep_copy(v);
    return v.is_table();
  }
  if (key == "name_key" || key == "caption_key") {
    if (v.is_string()) (key == "name_key" ? name_key : caption_key) = v.as_string();
    return v.is_string();
  }
  if (key == "rule_image") {
    if (v.is_string()) rule_image = v.as_string();
    return v.is_string();
  }
  if (key == "edit") {
    edit = v.truthy();
    return true;
  }
  return ZView::set_field(key, v);
}

Value GGSpinner::get_field(const std::string& key) const {
  if (key == "value_idx") return value_idx;
  if (key == "data_values") return data_values;
  if (key == "name_key") return name_key ? Value(*name_key) : Value();
  if (key == "caption_key") return caption_key ? Value(*caption_key) : Value();
  if (key == "rule_image") return rule_image ? Value(*rule_image) : Value();
  if (key == "edit") return edit ? Value(true) : Value();
  return ZView::get_field(key);
}

// --- VolumeSlider ----------------------------------------------------------------------------

void VolumeSlider::initialize(const zui::InitArgs& args) {
  // Any style other than "music" gets the second set of knob pictures. The base view receives just
  // the background picture, not the caller's other arguments.
  style = text_of(arg(args, "style")).value_or("music");
  zui::InitArgs base;
  base["image_name"] = "options_barBg";
  ZImageView::initialize(base);
  const zui::ClassInfo* image_class = zui::find_class("ZImageView");
  const zui::ClassInfo* button_class = zui::find_class("ZImageButton");
  if (!image_class || !button_class) return;
  auto bar =
      std::dynamic_pointer_cast<zui::ZView>(image_class->create({{"image_name", "options_bar"}}));
  bar->id = "value_bar";
  // The bar's offset follows the background's width: 150 wide gives 4.
  bar->pos = {size.x * 2 / 75, size.y / 3};
  // The bar starts empty, with the knob at its left end, until set_value is called.
  bar->scale.x = 0;
  add_child(bar);
  value_bar = bar.get();
  bool music = style == "music";
  auto knob = std::dynamic_pointer_cast<zui::ZImageButton>(button_class->create(
      {{"default_image_name", music ? "options_sounds_0001" : "options_sounds_0004"},
       {"hover_image_name", music ? "options_sounds_0002" : "options_sounds_0005"},
       {"click_image_name", music ? "options_sounds_0003" : "options_sounds_0006"}}));
  knob->id = "button";
  // Anchoring the knob at its middle lets its position be the exact point on the bar that the
  // value stands for.
  knob->anchor = {knob->size.x / 2, knob->size.y / 2};
  knob->pos = {bar->pos.x, size.y / 2};
  knob->on_down = [this](int, double, double, bool) {
    button->down();
    // A press only marks the start of a drag; update moves the knob.
    sliding = true;
    return false;
  };
  knob->on_up = [this](int, double, double, zui::ZView*, bool) {
    button->up();
    sliding = false;
    return false;
  };
  add_child(knob);
  button = knob.get();
}

void VolumeSlider::update(double dt) {
  ZImageView::update(dt);
  zui::ZWindow* w = get_window();
  if (!w || !value_bar) return;
  auto [x, y, down] = w->get_mouse_position();
  // The release is also polled here, because the pointer can be let go away from the knob, where
  // on_up may not arrive.
  if (!down) sliding = false;
  if (!sliding) return;
  auto [lx, ly] = screen_to_view(x, y);
  (void)ly;
  double width = value_bar->size.x;
  if (width <= 0) return;
  // The pointer's distance along the bar becomes a share of its width: at 54, with a bar starting
  // at 4 and 200 wide, the value is 50 / 200 = 0.25. Positions beyond the ends give 0 or 1. While
  // the drag lasts this runs at each update, and so does on_change.
  set_value(std::clamp(lx - value_bar->pos.x, 0.0, width) / width);
}

// Does not limit the value, so callers must keep it between 0 and 1 for the knob to stay on the
// bar. Changes made from code are reported through on_change too.
void VolumeSlider::set_value(double v) {
  value = v;
  if (value_bar) {
    value_bar->scale.x = v;
    if (button) button->pos.x = value_bar->pos.x + value_bar->size.x * v;
  }
  if (on_change) on_change(v);
}

Value VolumeSlider::get_field(const std::string& key) const {
  if (key == "style") return style;
  return ZImageView::get_field(key);
}

// --- presets ---------------------------------------------------------------------------------

namespace {

zui::InitArgs button_images(const char* normal, const char* hover) {
  return {{"default_image_name", normal}, {"hover_image_name", hover}, {"click_image_name", hover}};
}

// A text given in code, when the node names no translation key, is set and fitted to one line.
void set_one_line_text(GGShaderLabel& l, const zui::InitArgs& args, const Value& node) {
  // "label_text" is tried before "text". If the node has a translation key the label is left
  // alone, so the translated text isn't overwritten.
  std::optional<std::string> t = text_of(arg(args, "label_text"));
  if (!t) t = text_of(arg(args, "text"));
  if (!t || node["label_text_key"].is_string() || node["text_key"].is_string()) return;
  l.text = *t;
  l.do_fit_lines(1);
}

}  // namespace

void GGOptionsButton::initialize(const zui::InitArgs& args) {
  GGButton::initialize(button_images("options_button_bg_0001", "options_button_bg_0002"));
  if (!label) return;
  // The sizes below are written for a reference height of REF_H and scaled by this ratio: at a
  // ratio of 2, a width of 106 becomes 212.
  double rs = label->own_ref_h / REF_H;
  label->size.x = 106 * rs;
  label->pos = {16 * rs, 0};
  const std::string& l = i18n::current_locale();
  label->vertical_align = l == "zh-Hans" || l == "ko" ? "middle" : "middle-caps";
  label->font_size = rs * i18n::sw<double>(19, {{"es", 17}, {"fr", 17}, {"ru", 17}, {"ko", 21}});
  // The font loaded for the old size must go before the text is fitted, or the fit would measure
  // with the wrong one.
  label->drop_font();
  set_one_line_text(*label, args, node());
}

void GGBorderButton::initialize(const zui::InitArgs& args) {
  // Must be settled before the base is initialized, because it picks the button's pictures. Either
  // the argument or the node can ask for the large form.
  large = arg(args, "large").truthy() || node()["large"].truthy();
  GGButton::initialize(large ? button_images("button_border_large_0001", "button_border_large_0002")
                             : button_images("button_border_0001", "button_border_0002"));
  if (!label) return;
  double rs = label->own_ref_h / REF_H;
  label->font_size = large ? rs * i18n::sw<double>(24, {{"ru", 22}})
                           : rs * i18n::sw<double>(19, {{"es", 17}, {"fr", 17}});
  label->pos.y = 0;
  label->vertical_align = is_chinese_or_korean() ? "middle" : "middle-caps";
  label->drop_font();
  set_one_line_text(*label, args, node());
}

Value GGBorderButton::get_field(const std::string& key) const {
  if (key == "large") return large ? Value(true) : Value();
  return GGButton::get_field(key);
}

void GGOptionsLabel::initialize(const zui::InitArgs& args) {
  GGShaderLabel::initialize(args);
  double rs = own_ref_h / REF_H;
  font_name = "h";
  font_size = 20 * rs;
  colors.text = Color{233, 233, 178, 255};
  shaders = {"p_glow"};
  // One argument map per shader, in the order of the shaders list.
  shader_args = Value::list(
      {Value::map({{"glow_color", Value::list({0, 0, 0, 1})}, {"thickness", 1.8 * rs}})});
  drop_font();
}

void GGPanelHeader::initialize(const zui::InitArgs& args) {
  // Only the width of the given size counts; the height is fixed at 32 before scaling.
  double width = point_of(arg(args, "size")).value_or(Point{}).x;
  zui::InitArgs base;
  GGShaderLabel::initialize(base);
  double rs = own_ref_h / REF_H;
  size = {width, 32 * rs};
  font_name = "h";
  // Korean text is a quarter larger: 24 * 1.25 = 30 before scaling.
  font_size = 24 * rs * i18n::sw<double>(1, {{"ko", 1.25}});
  text_align = "center";
  const std::string& l = i18n::current_locale();
  vertical_align = is_chinese_or_korean() || l == "ja" ? "middle" : "middle-caps";
  colors.text = Color{250, 250, 250, 255};
  // Turns colour parts from 0-255 into the 0-1 range: 250 becomes about 0.98.
  auto c = [](double r, double g, double b) { return Value::list({r / 255, g / 255, b / 255, 1}); };
  shaders = {"p_bands", "p_glow"};
  // The first map belongs to "p_bands" and the second to "p_glow"; changing the order of the
  // shaders means changing it here too.
  shader_args = Value::list(
      {Value::map({{"p1", 0.42},
                   {"p2", 0.56},
                   {"margin", 1 * rs},
                   {"c1", c(250, 250, 250)},
                   {"c2", c(232, 223, 176)},
                   {"c3", c(168, 160, 117)}}),
       Value::map({{"glow_color", Value::list({0, 0, 0, 0.85})}, {"thickness", 2 * rs}})});
  drop_font();
  set_one_line_text(*this, args, node());
}

// --- registry --------------------------------------------------------------------------------

void register_phone_classes() {
  // For the balloon, the first list holds the keys get_field answers and the second the arguments
  // initialize reads. A new option has to be added here as well as there.
  register_like<GGBalloonView>(
      "GGBalloonView", "GG9SlicesView",
      {"max_size", "prefix", "flags", "text", "title", "text_padding", "text_separation"},
      {"max_size", "prefix", "flags", "text", "title", "text_padding", "text_separation"});
  // These are the keys handled by the spinner's set_field and get_field.
  register_like<GGSpinner>(
      "GGSpinner", "ZView",
      {"value_idx", "data_values", "name_key", "caption_key", "rule_image", "edit"});
  register_like<VolumeSlider>("VolumeSlider", "ZImageView", {"style"}, {"style"}, false);
  register_like<PopUpView>("PopUpView", "ZView", {}, {"size"});
  register_like<GGOptionsButton>("GGOptionsButton", "GGButton", {}, {"label_text"}, false);
  register_like<GGBorderButton>("GGBorderButton", "GGButton", {"large"}, {"label_text", "large"},
                                false);
  register_like<GGOptionsLabel>("GGOptionsLabel", "GGShaderLabel", {}, {"size", "image_name"},
                                false);
  register_like<GGPanelHeader>("GGPanelHeader", "GGShaderLabel", {}, {"text", "size"}, false);
}

}  // namespace gg
