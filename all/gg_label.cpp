/*
 * Loads, fits, measures and draws the text of a label. Fonts are asked for at physical pixel size,
 * while the measures are divided by the label's own scale, so callers work in reference units.
 * Drawing goes through load_font, fit_text and vertical_offset in that order and prints last.
 * fit_text tries smaller sizes by setting fitted_font_size_ and dropping the font, which makes the
 * next get_wrap_lines load the new size. The inputs of the last fit are kept, so a repeated draw
 * skips the search.
 */
#include "all/gg_label.h"

#include <algorithm>
#include <cmath>

#include "all/i18n.h"
#include "lib/zframe/font_db.h"

namespace gg {

namespace g = platform::graphics;
using platform::Color;
using zcore::Value;

bool DEBUG_GG_SHOW_BG = false;
double GGLabel::font_scale = 1;
double GGLabel::ref_h = REF_H;

zcore::Logger& logger() {
  static zcore::Logger& l = zcore::log::root().child("gg");
  return l;
}

namespace {

Value point_value(const Point& p) {
  return Value::map({{"x", p.x}, {"y", p.y}});
}

// A text that holds none of these cannot wrap, so in the scripts that break between words it
// must fit one line.
bool has_break(const std::string& s) {
  if (s.find_first_of(" ,\n") != std::string::npos) return true;
  size_t i = 0;
  while (i < s.size()) {
    char32_t c = platform::utf8::next(s, i);
    if (c == 65292 || c == 12290) return true;  // fullwidth comma, ideographic full stop
  }
  return false;
}

// These scripts wrap between characters, so a text without spaces can still fill several lines and
// keeps its whole line limit in fit_text.
bool breaks_anywhere(const std::string& locale) {
  return locale == "ja" || locale == "zh-Hans" || locale == "zh-Hant";
}

}  // namespace

// --- GGLabel ---------------------------------------------------------------------------------

void GGLabel::initialize(const zui::InitArgs& args) {
  own_font_scale = font_scale;
  own_ref_h = ref_h;
  ZLabel::initialize(args);
  if (!colors.other.count("text_shadow")) colors.other["text_shadow"] = Color{0, 0, 0, 255};
  if (DEBUG_GG_SHOW_BG) colors.background = Color{255, 0, 0, 100};
  // Translated after the base initializer, so the key's text replaces a literal one given beside
  // it.
  if (text_key) text = i18n::_(*text_key);
  fitted_.reset();
}

bool GGLabel::set_field(const std::string& key, const Value& v) {
  if (key == "text_key") {
    if (v.is_string()) text_key = v.as_string();
    return v.is_string();
  }
  if (key == "text_shadow") {
    text_shadow = v.truthy();
    return true;
  }
  if (key == "text_shadow_offset") {
    if (!v.is_table()) return false;
    // A coordinate missing from the table keeps its present value: {x = 3} on the default offset
    // gives (3, 1).
    text_shadow_offset.x = v["x"].number_or(text_shadow_offset.x);
    text_shadow_offset.y = v["y"].number_or(text_shadow_offset.y);
    return true;
  }
  if (key == "fit_lines") {
    if (v.is_number()) fit_lines = v.int_or(1);
    return v.is_number();
  }
  if (key == "fit_size") {
    fit_size = v.truthy();
    return true;
  }
  if (key == "fit_step") {
    if (v.is_number()) fit_step = v.as_number();
    return v.is_number();
  }
  if (key == "vertical_align") {
    if (v.is_string()) vertical_align = v.as_string();
    return v.is_string();
  }
  return ZLabel::set_field(key, v);
}

Value GGLabel::get_field(const std::string& key) const {
  if (key == "text_key") return text_key ? Value(*text_key) : Value();
  if (key == "text_shadow") return text_shadow ? Value(true) : Value();
  if (key == "text_shadow_offset") return point_value(text_shadow_offset);
  if (key == "fit_lines") return fit_lines ? Value(*fit_lines) : Value();
  if (key == "fit_size") return fit_size ? Value(true) : Value();
  if (key == "fit_step") return fit_step;
  if (key == "vertical_align") return vertical_align ? Value(*vertical_align) : Value();
  return ZLabel::get_field(key);
}

platform::FontPtr GGLabel::loaded_font() const {
  if (font && font->font) return font->font;
  return fallback_font_;
}

// font_adj was looked up at the scaled size, so it is in physical pixels: an entry of 6 at scale 2
// gives 3 reference units. A name without an entry adjusts nothing.
double GGLabel::adjustment(const std::string& name) const {
  auto it = font_adj.find(name);
  return it == font_adj.end() ? 0 : it->second / own_font_scale;
}

// Keeps the fitted size, so the next load_font asks for the same size again until fit_text starts
// a new search.
void GGLabel::drop_font() {
  font_loaded_ = false;
  font.reset();
  fallback_font_ = nullptr;
}

void GGLabel::load_font() {
  std::optional<double> size = fitted_font_size_ ? fitted_font_size_ : font_size;
  if (font_loaded_ && loaded_name_ == font_name && loaded_size_ == size) return;
  // Whatever the last fit measured with is gone: the next fit check runs.
  if (fitted_) fitted_->font = nullptr;
  font_loaded_ = true;
  // Remembered for the fallback too, so a label without a role or size logs once and not at each
  // later call with the same inputs.
  loaded_name_ = font_name;
  loaded_size_ = size;
  font.reset();
  fallback_font_ = nullptr;
  if (font_name && size) {
    font = zframe::font_db.f(*font_name, *size * own_font_scale);
    font_adj = zframe::font_db.f_adj(*font_name, *size * own_font_scale);
  } else {
    logger().debug("Font not specified for %s", id);
    fallback_font_ = g::get_font();
    font_adj = zframe::FontAdjust{{"size", 1}};
  }
}

void GGLabel::fit_text() {
  // A text that would run out of its box shrinks even where the template asked for no fit:
  // wider than the box, or more lines than its height holds. A box without a size is no limit.
  const bool boxed = text_size().x > 0 && text_size().y > 0 && !text.empty();
  if (!fit_lines && !fit_size && !boxed) return;
  const bool asked = fit_lines || fit_size;
  std::optional<int> limit = fit_lines;
  // A limit of 2 becomes 1 for a text such as "Settings", which has no break, while the same limit
  // stays for "Game settings".
  if (fit_lines && *fit_lines > 1 && !text.empty() && !breaks_anywhere(i18n::current_locale()) &&
      !has_break(text))
    limit = 1;
  const Point* area = own_text_size ? &*own_text_size : &size;
  FitInputs now{loaded_font(), font_size, limit, fit_size, fit_step, area, text};
  if (font_loaded_ && fitted_ && *fitted_ == now) return;

  // The search starts over from the declared size, so a label whose text got shorter can grow
  // back.
  drop_font();
  fitted_font_size_.reset();
  bool fitted = false;
  if (font_size) {
    double candidate = *font_size;
    while (candidate >= 1) {
      // This loads the candidate's font, so it has to come before get_font_height, which only
      // reads the font already loaded.
      WrapLines w = get_wrap_lines();
      const double fh = get_font_height();
      double height = w.count * fh * line_height;
      bool lines_ok = !limit || w.count <= *limit;
      bool height_ok = !fit_size || height <= text_size().y;
      // One word wider than the box cannot wrap: it shrinks too. A single line is as high as
      // its font; more lines must lie inside the box (a quarter line of slack for the
      // descent).
      bool width_ok = !boxed || w.width <= text_size().x + 0.5;
      // For three lines with a font height of 10 and a line height of 1.2 this needs 34 less 2.5,
      // a box of 31.5, where fit_size above asks for the full 36.
      bool box_ok = !boxed || w.count <= 1 ||
                    fh + (w.count - 1) * fh * line_height <= text_size().y + fh * 0.25;
      if (lines_ok && height_ok && width_ok && box_ok) {
        fitted = true;
        break;
      }
      // A step that does not lower the size would measure the same size for ever.
      if (!(fit_step > 0)) break;
      candidate -= fit_step;
      // load_font prefers the fitted size, so dropping the font here makes the next turn measure
      // the smaller candidate.
      fitted_font_size_ = candidate;
      drop_font();
    }
  }
  if (!fitted && !asked) {
    fitted_font_size_.reset();
  } else if (!fitted) {
    logger().error("Could not fit label %s for text %s, size:%s,%s, lines:%s, fit_size:%s", id,
                   text, text_size().x, text_size().y,
                   limit ? std::to_string(*limit) : std::string("nil"), fit_size);
    // Back to the declared size before the inputs are remembered: remembering the smallest
    // candidate's font would make the next draw's reload refit (and log) again.
    fitted_font_size_.reset();
  }
  // The font is part of the remembered inputs, so it is loaded first; otherwise the comparison at
  // the next draw would fail and the search would run again.
  load_font();
  fitted_ = FitInputs{loaded_font(), font_size, limit, fit_size, fit_step, area, text};
}

// The width goes to the font in physical pixels and comes back in reference units: an area of 100
// at scale 3 wraps at 300, and a line of 270 is reported as 90. Without a font a default result is
// returned.
zui::ZLabel::WrapLines GGLabel::get_wrap_lines() {
  load_font();
  WrapLines w;
  platform::FontPtr f = loaded_font();
  if (!f) return w;
  double ss = own_font_scale;
  auto [width, lines] = f->get_wrap(text, text_size().x * ss);
  w.width = width / ss;
  w.count = int(lines.size());
  w.lines = std::move(lines);
  return w;
}

// The metrics read the loaded font without loading one, so load_font or get_wrap_lines must have
// run before.
double GGLabel::get_font_height() {
  platform::FontPtr f = loaded_font();
  return f ? f->get_height() / own_font_scale : 0;
}
double GGLabel::get_font_ascent() {
  platform::FontPtr f = loaded_font();
  return f ? f->get_ascent() / own_font_scale : 0;
}
double GGLabel::get_font_descent() {
  platform::FontPtr f = loaded_font();
  return f ? f->get_descent() / own_font_scale : 0;
}
double GGLabel::get_font_baseline() {
  platform::FontPtr f = loaded_font();
  return f ? f->get_baseline() / own_font_scale : 0;
}

std::optional<double> GGLabel::get_fitted_font_size() const {
  return fitted_font_size_ ? fitted_font_size_ : font_size;
}

double GGLabel::get_text_width(const std::string& s) {
  platform::FontPtr f = loaded_font();
  return f ? f->get_width(s) / own_font_scale : 0;
}

zui::ZLabel::WrapLines GGLabel::do_fit_lines(std::optional<int> max_lines,
                                             std::optional<double> start_size,
                                             std::optional<double> step) {
  if (max_lines) fit_lines = max_lines;
  if (start_size) font_size = start_size;
  if (step) fit_step = *step;
  drop_font();
  fit_text();
  if (!fitted_font_size_) return {};
  return get_wrap_lines();
}

void GGLabel::_draw_self() {
  Color entry = g::get_color();
  ZView::_draw_self();
  // draw_text takes its fade from the current colour's alpha, so a colour set while drawing the
  // background must not reach it.
  g::set_color(entry);
  draw_text();
}

double GGLabel::vertical_offset() {
  load_font();
  double offset = adjustment("top");
  if (!vertical_align || *vertical_align == "top") return offset;
  const std::string& va = *vertical_align;
  double fh = get_font_height();
  WrapLines w = get_wrap_lines();
  double th = fh;
  if (w.count > 1) th += (w.count - 1) * fh * line_height;
  // The descent is negative, so d is positive and lowers the text: with h 40, th 20 and d 4,
  // "middle" gives 10 and "middle-caps" 12.
  double d = -get_font_descent();
  double b = get_font_baseline();
  double h = text_size().y;
  std::optional<double> at;
  if (va == "middle")
    at = std::floor((h - th) / 2);
  else if (va == "middle-caps")
    at = std::floor((h - th + d) / 2);
  else if (va == "bottom")
    at = h - th;
  else if (va == "bottom-caps")
    at = h - th + d;
  else if (va == "base")
    at = -b;
  // A named alignment replaces the role's "top" adjustment by its own.
  return at ? *at + adjustment(va) : offset;
}

void GGLabel::draw_text() {
  Color entry = g::get_color();
  load_font();
  fit_text();
  platform::FontPtr f = loaded_font();
  if (!f) return;
  double ss = own_font_scale;
  platform::FontPtr before = g::get_font();
  g::set_font(f);
  f->set_line_height(line_height);

  double offset = vertical_offset();

  auto align = platform::align_mode_from_name(text_align);
  double fade = alpha * entry.a / 255;
  if (text_shadow) {
    auto shadow = colors.other.find("text_shadow");
    Color s = shadow == colors.other.end() ? Color{0, 0, 0, 255} : shadow->second;
    s.a *= fade;
    g::set_color(s);
    // The font is in physical pixels, so the wrap width is scaled up and the drawing scaled down
    // by the same factor.
    g::printf(text, text_offset.x + text_shadow_offset.x,
              text_offset.y + text_shadow_offset.y + offset, text_size().x * ss, align, 0, 1 / ss,
              1 / ss);
  }
  Color c = colors.text.value_or(Color{0, 0, 0, 255});
  if (colors.tint) {
    c.r *= colors.tint->r / 255;
    c.g *= colors.tint->g / 255;
    c.b *= colors.tint->b / 255;
    c.a *= colors.tint->a / 255;
  }
  c.a *= fade;
  g::set_color(c);
  g::printf(text, text_offset.x, text_offset.y + offset, text_size().x * ss, align, 0, 1 / ss,
            1 / ss);
  g::set_color(entry);
  g::set_font(before);
}

}  // namespace gg
