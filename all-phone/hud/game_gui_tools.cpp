// What a program outside the game (the battle runner, the benchmarks, tests) sets up so that
// the HUD it builds finds what the game's start-up and director give it: the source tree and
// the generated assets in the file system, the fonts with their substitutions, the shaders,
// the view templates, the English texts and the HUD's atlases at the HUD's scale.
#include <chrono>
#include <thread>

#include "all-phone/font_subst.h"
#include "all-phone/hud/game_gui.h"
#include "all/i18n.h"
#include "all/shell.h"
#include "globals.h"
#include "lib/zframe/font_db.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/shader_db.h"
#include "lib/zframe/zui_db.h"
#include "platform/filesystem.h"

namespace game_gui {

bool prepare_for_tools(bool load_pages) {
  const std::string assets = std::string(VH_BINARY_DIR) + "/assets";
  if (!platform::fs::is_initialized() && !platform::fs::init()) return false;
  platform::fs::mount(VH_SOURCE_DIR, "/");
  platform::fs::mount(assets, "/" + VH_PATH_ASSETS_ROOT);
  zframe::font_db.init(VH_PATH_ASSETS_ALL_TARGET + "/fonts");
  zframe::font_db.load();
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
  if (!shell::main.font_substs) font_subst::install(shell::main);
  shell::main.set_locale(std::string(i18n::default_locale));
  zframe::shader_db.init(VH_PATH_ASSETS_ALL_TARGET + "/shaders", true);
  zframe::zui_db.init(
      VH_PATH_GAME_TARGET + "/data/zui_templates;" + VH_PATH_ALL_TARGET + "/data/zui_templates",
      false);
  zframe::zui_db.translate = [](const std::string& k) { return i18n::_(k); };
  const double scale = GameGui::ref_res() / texture_size_alias("iphonehd");
  const std::string folder = VH_PATH_ASSETS_GAME_TARGET + "/images/iphonehd";
  for (std::string a : GameGui::required_textures()) {
    if (const auto at = a.find("LOCALE"); at != std::string::npos)
      a.replace(at, 6, i18n::current_locale());
    if (load_pages)
      zframe::image_db.queue_load_atlas(scale, folder, a);
    else
      zframe::image_db.load_catalogue(scale, folder, a);
  }
  for (int k = 0; load_pages && k < 20000 && !zframe::image_db.queue_load_done(); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

}  // namespace game_gui
