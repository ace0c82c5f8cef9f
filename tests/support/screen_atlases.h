// A screen's atlases loaded for a test on a GL window, as the director loads them (the locale
// put in place of "LOCALE", the phone's interface scale), from the build's generated assets;
// and a fixture base that does it once per suite, with the tools' view databases.
//
//   class MyScreen : public test_support::WithScreen<ScreenSlots> { ... };
#pragma once

#include <string>

#include "all-phone/hud/game_gui.h"
#include "all/director.h"
#include "all/i18n.h"
#include "constants.h"
#include "globals.h"
#include "lib/zframe/image_db.h"
#include "tests/support/gl_window.h"

namespace test_support {

inline void load_screen_atlases(const director::Item& screen) {
  const std::string folder = VH_PATH_ASSETS_GAME_TARGET + "/images/iphonehd";
  const double scale = texture_size_alias("iphone") / texture_size_alias("iphonehd");
  for (const std::string& a : director::replace_locale(screen.required_textures))
    zframe::image_db.load_catalogue(scale, folder, a);
}

// The suite's GL window, the view databases, fonts and texts, and Screen's atlases; a test
// fails when they could not be made (and skips without OpenGL).
template <class Screen>
class WithScreen : public WithGlWindow<> {
 protected:
  static void SetUpTestSuite() {
    WithGlWindow::SetUpTestSuite();
    if (!gl_ok_ || !game_gui::prepare_for_tools(false)) return;
    Screen probe;
    load_screen_atlases(probe);
    ready_ = true;
  }
  void SetUp() override {
    WithGlWindow::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(ready_);
  }

  static inline bool ready_ = false;
};

}  // namespace test_support
