// The toolkit's test screen: a window built from the test template of the tests' data
// (nested and clipped views, a rotated image, an animation, labels in three scripts and image
// buttons in their normal, hover and pressed looks). Reached with the start-up option
// `-screen zui_test`, as the headless driver does to look at the toolkit's drawing.
#include "all/screen_zui_test.h"

#include "all/director.h"
#include "all/i18n.h"
#include "all/screen_utils.h"
#include "all/window_screen.h"
#include "globals.h"
#include "lib/zcore/log.h"
#include "lib/zframe/zui_db.h"
#include "lib/zframe/zui_window.h"

namespace {

using zcore::Value;
namespace zui = zframe::zui;

constexpr double kRefW = 480, kRefH = 320;

class ScreenZuiTest final : public screen_utils::WindowScreen {
 public:
  ScreenZuiTest() { required_textures = {"gui_portraits", "go_towers"}; }

  void init(double w, double h, DoneCallback) override {
    auto area = screen_utils::clamp_window_aspect(w, h, kRefW, kRefH);
    // Its templates are test data, not game content: a database of its own reads them.
    zframe::ZuiDb db;
    db.init(VH_FULLPATH_BASE + "/tests/data/zui", true);
    db.translate = [](const std::string& k) { return i18n::_(k); };
    Value ctx = Value::map({{"w", area.sw}, {"h", area.sh}, {"title", "UI toolkit test window"}});
    window_ = zui::build_as<zui::ZWindow>(db.get_table("zui_test", ctx));
    if (!window_) {
      zcore::log::root().error("the toolkit's test window could not be built");
      return;
    }
    window_->scale = {area.scale, area.scale};
    window_->origin = area.origin;
    const char* states[] = {"button_normal", "button_hover", "button_pressed"};
    const char* captions[] = {"normal", "hover", "pressed"};
    for (int i = 0; i < 3; ++i) {
      auto* b = dynamic_cast<zui::ZImageButton*>(window_->ci(states[i]));
      if (!b) continue;
      if (auto* label =
              dynamic_cast<zui::ZLabel*>(b->child_views().empty() ? nullptr : b->child_views()[0]))
        label->text = captions[i];
      b->on_click = [](int, double, double, bool, bool) { return false; };
      if (i == 1) b->enter();
      if (i == 2) b->down();
    }
  }
};

}  // namespace

void screen_zui_test::register_screen() {
  director::register_screen("screen_zui_test", [] { return std::make_shared<ScreenZuiTest>(); });
}
