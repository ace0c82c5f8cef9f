// Styled widgets under test: a real OpenGL context, the generated fonts and shaders, the font
// substitutions of a chosen locale as the game applies them, screens built at twice the
// reference size (font scale 2) of the phone's 480 x 320 layout, and atlas frames made up by
// the test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "all-phone/font_subst.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/shell.h"
#include "lib/zcore/data_reader.h"
#include "lib/zframe/font_db.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/shader_db.h"
#include "platform/filesystem.h"
#include "tests/support/gl_window.h"

namespace gg_test {

inline const std::string kAssets = std::string(VH_BINARY_DIR) + "/assets";

class Widgets : public test_support::WithGlWindow<> {
 protected:
  void SetUp() override {
    WithGlWindow::SetUp();
    if (IsSkipped()) return;
    platform::graphics::reset();
    ASSERT_TRUE(platform::fs::init());
    platform::fs::mount(VH_SOURCE_DIR, "/");
    zframe::font_db.reset();
    zframe::font_db.init(kAssets + "/all-phone/fonts");
    zframe::font_db.load();
    zframe::shader_db.reset();
    zframe::shader_db.init(kAssets + "/all-phone/shaders", false);
    zframe::image_db.reset();
    shell::main.reset();
    font_subst::install(shell::main);
    shell::main.font_subst_fn = [](const std::string& alias, const std::string& face,
                                   const zcore::Value& adj) {
      std::optional<zframe::FontAdjust> a;
      if (adj.is_table()) {
        a.emplace();
        adj.as_table()->for_each([&](const zcore::Value& k, const zcore::Value& v) {
          if (k.is_string() && v.is_number()) (*a)[k.as_string()] = v.as_number();
        });
      }
      zframe::font_db.set_font_subst(alias, face, a);
    };
    i18n::reset();  // a table cached by an earlier test (perhaps from another folder) goes
    use_locale("en");
    gg::GGLabel::font_scale = 2;
    gg::GGLabel::ref_h = 320;
  }
  void TearDown() override {
    gg::GGLabel::font_scale = 1;
    gg::GGLabel::ref_h = REF_H;
    zframe::image_db.reset();
    shell::main.reset();
    i18n::reset();
  }
  void use_locale(const std::string& l) { shell::main.set_locale(l); }

  template <class T>
  std::shared_ptr<T> make(const std::string& text) {
    auto n = zcore::read_data_text(text, "test");
    return n ? zframe::zui::build_as<T>(*n) : nullptr;
  }
  // A frame of w x h texture pixels on a plain white page, at reference scale s.
  void frame(const std::string& name, int w, int h, double s = 1) {
    auto f = std::make_shared<zframe::AtlasFrame>();
    f->size = {w, h};
    f->f_quad = {0, 0, w, h};
    f->quad = platform::Quad{0, 0, double(w), double(h), 64, 64};
    f->atlas = "test_page";
    f->ref_scale = s;
    zframe::image_db.db_atlas[name] = f;
    if (!zframe::image_db.db_images.count("test_page")) {
      platform::ImageData white(64, 64);
      for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) white.set_pixel(x, y, {255, 255, 255, 255});
      zframe::ImageDb::ImageEntry e;
      e.image = platform::graphics::new_image(white);
      e.width = e.height = 64;
      zframe::image_db.db_images["test_page"] = e;
    }
  }
};

}  // namespace gg_test
