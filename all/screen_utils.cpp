/*
 * Fits the game's design area to a window and builds small views for it. clamp_window_aspect gives
 * the size, scale and origin that make_fade_window applies to its window, while get_safe_frame and
 * get_hud_scale derive the margins and HUD size that layout_context packs into a table for
 * layouts. Sizes are in design units, and scale turns them into window units.
 */
#include "all/screen_utils.h"

#include <charconv>
#include <cmath>
#include <string>

#include "all-phone/jni_android.h"
#include "all/services/platform_services_utils.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/zui.h"
#include "lib/zframe/zui_window.h"

namespace screen_utils {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("screen_utils");
  return l;
}

}  // namespace

ClampedWindow clamp_window_aspect(double w, double h, std::optional<double> ref_w, double ref_h,
                                  double min_aspect, double max_aspect) {
  ClampedWindow out;
  double aspect = w / h;
  // Without ref_w a tall window takes the path below and gets no bars. With ref_w 480 and
  // min_aspect 1.5, a 900 x 1200 window gives a 480 x 320 area at scale 1.875, 600 high, so
  // origin.y is 300.
  if (aspect < min_aspect && ref_w) {
    // Too tall for the design: full width, centred between two horizontal bars.
    out.sw = *ref_w;
    out.sh = *ref_w / min_aspect;
    out.scale = w / *ref_w;
    out.origin.y = (h - out.sh * out.scale) / 2;
    return out;
  }
  out.sh = ref_h;
  out.sw = ref_h * aspect;
  out.scale = h / ref_h;
  // With ref_h 320 and max_aspect 2, a 1500 x 600 window first gives sw 800 at scale 1.875; sw is
  // cut to 640, which covers 1200, and origin.x is 150.
  if (out.sw / out.sh > max_aspect) {
    // Too wide: centred between two vertical bars.
    out.sw = out.sh * max_aspect;
    out.origin.x = (w - out.sw * out.scale) / 2;
  }
  return out;
}

// Accepts exactly four finite numbers. "1, 2,3,4" passes, while "1,2,3," fails on its empty last
// part and a fifth number fails before it could be written past the array.
std::optional<std::array<double, 4>> parse_safe_area(std::string_view text) {
  std::array<double, 4> v{};
  size_t n = 0, i = 0;
  while (true) {
    size_t comma = text.find(',', i);
    std::string part(
        text.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
    // Tolerate blanks around the numbers.
    part.erase(0, part.find_first_not_of(" \t"));
    // For a part of blanks only, the line above has emptied it; npos + 1 wraps to 0 here, so the
    // erase is still valid.
    part.erase(part.find_last_not_of(" \t") + 1);
    if (part.empty() || n >= 4) return std::nullopt;
    double d = 0;
    auto [p, ec] = std::from_chars(part.data(), part.data() + part.size(), d);
    // The whole part must be used up, which refuses "12px"; from_chars also reads "inf" and "nan",
    // hence the finite test.
    if (ec != std::errc() || p != part.data() + part.size() || !std::isfinite(d))
      return std::nullopt;
    v[n++] = d;
    if (comma == std::string_view::npos) break;
    i = comma + 1;
  }
  if (n != 4) return std::nullopt;
  return v;
}

SafeFrame get_safe_frame(double w, double h, std::optional<double> ref_w, double ref_h) {
  if (VH_TARGET == "phone" && platform_services::uses_phone_bridge()) {
    auto area = jni_android::get_system_property("SAFE_AREA");
    if (area && !area->empty()) {
      if (auto v = parse_safe_area(*area)) {
        // The report's order is right, top, left, bottom. The larger inset of each pair serves
        // both sides, keeping the layout symmetrical: with h 640 and ref_h 320, "40,0,20,10" gives
        // 20 at the sides and 5 at top and bottom.
        auto [right, top, left, bottom] = *v;
        double f = ref_h / h;
        double side = std::max(left, right) * f, vert = std::max(top, bottom) * f;
        return SafeFrame{vert, vert, side, side};
      }
      // A malformed report falls back to the aspect steps, as a device without one.
      static std::string warned;
      // Remembers the last bad text, so asking again with the same report does not repeat the
      // warning.
      if (warned != *area) {
        warned = *area;
        log().warning("SAFE_AREA '%s' is not four numbers; using the aspect steps", *area);
      }
    }
  }
  double aspect = w / h;
  // The first step that fits wins, so the steps must run from the widest aspect to the narrowest;
  // the last one also serves anything narrower.
  for (const auto& step : SAFE_FRAME_STEPS)
    if (step.min_aspect <= aspect) return step.frame;
  return SAFE_FRAME_STEPS.back().frame;
}

double get_hud_scale(double w, double h, std::optional<double>, std::optional<double>) {
  double aspect = w / h;
  // HUD_SCALE_STEPS is searched in the same way and needs the same descending order.
  for (const auto& step : HUD_SCALE_STEPS)
    if (step.min_aspect <= aspect) return step.scale;
  return HUD_SCALE_STEPS.back().scale;
}

zcore::Value layout_context(double sw, double sh, const SafeFrame& safe, double hud_scale) {
  return zcore::Value::map(
      {{"sw", sw},
       {"sh", sh},
       {"safe_frame",
        zcore::Value::map({{"t", safe.t}, {"b", safe.b}, {"l", safe.l}, {"r", safe.r}})},
       {"hud_scale", hud_scale}});
}

std::vector<Layout> checked_layouts() {
  std::vector<Layout> out;
  // Three widths (3:2, 16:9 at about 568.9, and the widest allowed) by two safe frames make six
  // layouts.
  for (double sw : {480.0, 320 * 16.0 / 9, 320 * MAX_SCREEN_ASPECT})
    for (const SafeFrame& safe : {SafeFrame{0, 0, 0, 0}, SafeFrame{6, 10, 14, 14}})
      out.push_back({sw, 320, safe});
  return out;
}

void pass_taps(zframe::zui::ZView& v) {
  v.propagate_on_down = v.propagate_on_up = v.propagate_on_click = true;
  v.propagate_on_touch_down = v.propagate_on_touch_up = v.propagate_on_touch_move = true;
  v.propagate_on_enter = true;
}

std::shared_ptr<zframe::zui::ZImageView> picture(const std::string& name) {
  auto v = std::make_shared<zframe::zui::ZImageView>();
  v->initialize({});
  v->set_image(std::optional<std::string>(name));
  pass_taps(*v);
  return v;
}

std::optional<FadeWindow> make_fade_window(const ClampedWindow& area) {
  namespace zui = zframe::zui;
  // Views are made through the class registry by name; an unknown class or one of another type
  // gives null, and the whole window is then refused.
  auto make = [](const char* klass) -> std::shared_ptr<zui::ZView> {
    const zui::ClassInfo* c = zui::find_class(klass);
    return c ? std::dynamic_pointer_cast<zui::ZView>(c->create({})) : nullptr;
  };
  FadeWindow f{std::dynamic_pointer_cast<zui::ZWindow>(make("ZWindow")), make("ZView"),
               make("ZView")};
  if (!f.window || !f.content || !f.overlay) return std::nullopt;
  f.window->size = {area.sw, area.sh};
  f.window->scale = {area.scale, area.scale};
  f.window->origin = area.origin;
  f.window->colors.background = platform::Color{0, 0, 0, 255};
  f.content->size = f.overlay->size = {area.sw, area.sh};
  f.overlay->colors.background = platform::Color{0, 0, 0, 255};
  f.overlay->alpha = 0;
  // The overlay starts both transparent and hidden, so a fade has to clear hidden as well as raise
  // alpha.
  f.overlay->hidden = true;
  f.window->add_child(f.content);
  f.window->add_child(f.overlay);
  return f;
}

}  // namespace screen_utils
