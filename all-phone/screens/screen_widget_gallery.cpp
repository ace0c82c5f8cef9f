// The styled widgets' gallery: a window built from the gallery template of the tests' data,
// showing the shader labels, buttons, slice panels, balloons with each callout, an arched
// title, a volume slider and a pop-up that fades in. Reached with the start-up option
// `-screen widget_gallery`, as the headless driver does to look at the widgets at the phone's
// aspects.
#include "all-phone/screens/screen_widget_gallery.h"

#include "all-phone/phone_widgets.h"
#include "all-phone/popup_view.h"
#include "all/director.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "all/window_screen.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/zui_db.h"
#include "lib/zframe/zui_window.h"

namespace {

using zcore::Value;
namespace zui = zframe::zui;

class ScreenWidgetGallery final : public screen_utils::WindowScreen {
 public:
  ScreenWidgetGallery() {
    required_textures = {"gui_common", "gui_slices"};
    // The interface atlases are drawn for the phone's high-resolution screens.
    ref_res = texture_size_alias("iphone");
  }

  void init(double w, double h, DoneCallback) override {
    auto area = screen_utils::clamp_window_aspect(w, h, GUI_REF_W, GUI_REF_H);
    gg::GGLabel::font_scale = area.scale;
    gg::GGLabel::ref_h = GUI_REF_H;
    // Its template is test data, not game content: a database of its own reads it.
    zframe::ZuiDb db;
    db.init(VH_FULLPATH_BASE + "/tests/data/zui", true);
    db.translate = [](const std::string& k) { return i18n::_(k); };
    Value ctx = Value::map({{"w", area.sw}, {"h", area.sh}});
    window_ = zui::build_as<zui::ZWindow>(db.get_table("widget_gallery", ctx));
    if (!window_) {
      zcore::log::root().error("the widget gallery could not be built");
      return;
    }
    window_->scale = {area.scale, area.scale};
    window_->origin = area.origin;
    if (auto* b = dynamic_cast<gg::GGButton*>(window_->ci("border"))) b->hover();
    if (auto* t = dynamic_cast<gg::GGToggleButton*>(window_->ci("toggle"))) t->set_value(false);
    if (auto* v = dynamic_cast<gg::VolumeSlider*>(window_->ci("volume"))) v->set_value(0.6);
    if (auto* p = dynamic_cast<gg::PopUpView*>(window_->ci("popup"))) {
      if (zui::ZView* back = p->ci("popup_back"))
        p->back = std::static_pointer_cast<zui::ZView>(back->shared_from_this());
      p->show();
    }
    // What was built, for a headless check at the debug level: each widget of the window by
    // its id and class, in the template's order.
    std::string built;
    for (const zui::ObjectPtr& c : window_->children)
      built += (built.empty() ? "" : " ") + c->id + ":" + c->class_name();
    zcore::log::root().child("screen_widget_gallery").debug("widget gallery built: %s", built);
  }
};

}  // namespace

void screen_widget_gallery::register_screen() {
  director::register_screen("screen_widget_gallery",
                            [] { return std::make_shared<ScreenWidgetGallery>(); });
}
