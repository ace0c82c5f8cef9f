// Screen geometry: how a screen's reference size fits a window (letterboxing outside the aspect
// limits), the safe frame its controls keep from the edges, and the HUD scale.
//
// Every screen calls these from its init with the window's size in pixels and its own
// reference size (480 x 320 for the phone's interface).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "constants.h"
#include "lib/zcore/value.h"
#include "lib/zcore/vector.h"

namespace zframe::zui {
class ZView;
class ZImageView;
class ZWindow;
}  // namespace zframe::zui

namespace screen_utils {

// The view lets presses, releases, clicks and touches reach the views beneath.
void pass_taps(zframe::zui::ZView& v);
// An image view of the atlas frame `name`, at the frame's size, letting taps through.
std::shared_ptr<zframe::zui::ZImageView> picture(const std::string& name);

struct ClampedWindow {
  double sw = 0, sh = 0;  // the logical area in reference units
  double scale = 1;       // window pixels per reference unit, both directions
  zcore::Point origin;    // window pixels of the area's top-left corner
};

// A black window over `area` holding a content view and, above it, a black overlay (hidden,
// alpha 0) that fades the content in and out: the splash screens' layers.
struct FadeWindow {
  std::shared_ptr<zframe::zui::ZWindow> window;
  std::shared_ptr<zframe::zui::ZView> content, overlay;
};
// nullopt when a view class is missing (nothing is built then).
std::optional<FadeWindow> make_fade_window(const ClampedWindow& area);

// The logical size, scale and placement for a window of w x h pixels. ref_w may be omitted;
// the aspect limits default to MIN_SCREEN_ASPECT and MAX_SCREEN_ASPECT.
ClampedWindow clamp_window_aspect(double w, double h, std::optional<double> ref_w, double ref_h,
                                  double min_aspect = MIN_SCREEN_ASPECT,
                                  double max_aspect = MAX_SCREEN_ASPECT);

// Margins {t, b, l, r} in reference units. On the phone the device's "SAFE_AREA" (right, top,
// left, bottom in window pixels) decides, made symmetric; otherwise the aspect steps.
SafeFrame get_safe_frame(double w, double h, std::optional<double> ref_w, double ref_h);

double get_hud_scale(double w, double h, std::optional<double> ref_w = std::nullopt,
                     std::optional<double> ref_h = std::nullopt);

// Parses a "SAFE_AREA" text: four comma-separated numbers (right, top, left, bottom). nullopt
// for an empty text or one that is not four numbers.
std::optional<std::array<double, 4>> parse_safe_area(std::string_view text);

// Clears every field that holds an instance of Klass (screens call it with the base view class
// when destroyed, so no view outlives its screen through a forgotten field).
template <typename Klass, typename... Fields>
void remove_references(Fields&... fields) {
  auto clear_one = [](auto& f) {
    if (f && dynamic_cast<const Klass*>(&*f)) f = nullptr;
  };
  (clear_one(fields), ...);
}

// The context every screen template gets: {sw, sh, safe_frame = {t, b, l, r}, hud_scale}.
zcore::Value layout_context(double sw, double sh, const SafeFrame& safe, double hud_scale);

// The layouts the content checker builds a screen's templates at: the narrowest phone, a 16:9
// and the widest one (320 high), each without and with a safe area.
struct Layout {
  double sw, sh;
  SafeFrame safe;
};
std::vector<Layout> checked_layouts();

// What a screen's templates and code name, for the content checker: the templates it builds
// (evaluated with each of its contexts) and the sounds and texts its code uses.
struct ScreenNames {
  std::vector<std::string> templates;
  std::vector<zcore::Value> template_contexts;
  std::vector<std::string> sounds, texts;
};

}  // namespace screen_utils
