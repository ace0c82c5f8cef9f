/*
 * Fits the layout to the window's aspect ratio, then builds the root window from a named table
 * using that fitted area.
 */
#include "all/window_screen.h"

#include "all/gg_label.h"
#include "constants.h"
#include "lib/zframe/zui_db.h"

namespace screen_utils {

ClampedWindow WindowScreen::fit_layout(double w, double h) {
  const ClampedWindow area = clamp_window_aspect(w, h, GUI_REF_W, GUI_REF_H);
  // Static label settings, so the latest fit replaces the one before for all screens.
  gg::GGLabel::font_scale = area.scale;
  gg::GGLabel::ref_h = GUI_REF_H;
  return area;
}

bool WindowScreen::build_window(const std::string& name, const zcore::Value& ctx,
                                const ClampedWindow& area) {
  const zcore::Value node = zframe::zui_db.get_table(name, ctx);
  window_ = node.is_table() ? zframe::zui::build_as<zframe::zui::ZWindow>(node) : nullptr;
  // By now window_ is already null, so a failed build also drops the previous window.
  if (!window_) return false;
  window_->scale = {area.scale, area.scale};
  window_->size = {area.sw, area.sh};
  window_->origin = area.origin;
  return true;
}

}  // namespace screen_utils
