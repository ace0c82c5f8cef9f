// The game's styled labels: GGLabel, the text view of every screen and of the battle HUD, and
// GGShaderLabel, the same label drawn once through a chain of pixel shaders.
//
// A label names a font role ("body", "h", "button", ...) that the font database resolves per
// locale, and is rasterised at the device's real pixel size: sizes are reference units of the
// screen that builds it, times the font scale that screen set before building. It can take its
// text from a translation key, draw a drop shadow, align vertically by the font's own metrics
// and shrink its font step by step until its text fits a number of lines or its height.
//
//   gg::GGLabel::font_scale = window_scale;   // each screen, before it builds styled views
//   gg::GGLabel::ref_h = 320;
//   auto l = zframe::zui::build_as<gg::GGLabel>(node);
//
// Main loop only; drawing and every measure happen in frame time.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "constants.h"
#include "lib/zcore/log.h"
#include "lib/zcore/value.h"
#include "lib/zframe/zui.h"
#include "lib/zframe/zui_mixins.h"
#include "platform/graphics.h"

namespace gg {

namespace zui = zframe::zui;
using zcore::Point;

// The styled widgets' logger ("gg").
zcore::Logger& logger();

// When set, every label made from then on gets a half transparent red background.
extern bool DEBUG_GG_SHOW_BG;

class GGLabel : public zui::ZLabel {
 public:
  // Physical pixels per reference unit, and the reference height, of the screen being built.
  // A label copies both when it is made; later changes do not reach it.
  static double font_scale;
  static double ref_h;

  std::optional<std::string> text_key;
  bool text_shadow = false;
  Point text_shadow_offset{1, 1};
  std::optional<int> fit_lines;
  bool fit_size = false;
  double fit_step = 0.5;
  std::optional<std::string> vertical_align;
  // The statics as they were when the label was made.
  double own_font_scale = 1;
  double own_ref_h = REF_H;

  void initialize(const zui::InitArgs& args) override;
  void _draw_self() override;

  // Makes `font` and `font_adj` match the role and the size in use (the fitted size, else the
  // declared one); nothing happens when they already do.
  void load_font();
  // Chooses the fitted size when a line limit or `fit_size` asks for one and an input of the
  // last fit changed.
  void fit_text();
  // Drops the loaded font: the next draw loads it again and refits.
  void drop_font();
  void forget_font() override {
    drop_font();
    ZLabel::forget_font();
  }

  // The text wrapped at the text area's width, measured in reference units.
  WrapLines get_wrap_lines();
  // Metrics of the loaded font in reference units (0 without a font); the descent is
  // negative, below the baseline.
  double get_font_height();
  double get_font_ascent();
  double get_font_descent();
  double get_font_baseline();
  std::optional<double> get_fitted_font_size() const;
  // Where the first line's top sits below the text area's top, by `vertical_align` and the
  // role's adjustments, in reference units.
  double vertical_offset();
  double get_text_width(const std::string& s);
  // Sets the given fit inputs and fits again; an empty result when no smaller size was chosen
  // (the text fits at its starting size, or at no size), else the wrap at the fitted size.
  WrapLines do_fit_lines(std::optional<int> max_lines, std::optional<double> start_size = {},
                         std::optional<double> step = {});

 protected:
  bool set_field(const std::string& key, const zcore::Value& value) override;
  zcore::Value get_field(const std::string& key) const override;
  // The text alone, after the view's background and image.
  void draw_text();

 private:
  platform::FontPtr loaded_font() const;
  double adjustment(const std::string& name) const;

  struct FitInputs {
    platform::FontPtr font;
    std::optional<double> start;
    std::optional<int> lines;
    bool fit_size = false;
    double step = 0;
    const Point* area = nullptr;
    std::string text;
    bool operator==(const FitInputs&) const = default;
  };
  std::optional<double> fitted_font_size_;
  std::optional<FitInputs> fitted_;
  bool font_loaded_ = false;
  std::optional<std::string> loaded_name_;
  std::optional<double> loaded_size_;
  platform::FontPtr fallback_font_;
};

// A label drawn through its shaders into an offscreen canvas once, and from then on as that
// one cached canvas (the toolkit's shader-drawing mixin, at the font scale the label was made
// at). A text change renders it again; any other change (a colour, a tint) shows only after
// `redraw`, or after the owner clears `canvases_drawn`. `redraw` also drops the loaded font.
class GGShaderLabel : public zui::ZMShaderDraw<GGLabel> {};

}  // namespace gg
