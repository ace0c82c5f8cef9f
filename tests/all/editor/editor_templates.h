// The level editor's window template read from the source tree while a fixture lives.
#pragma once

#include <string>

#include "lib/zframe/zui_db.h"

namespace editor_test {

struct EditorTemplates {
  EditorTemplates() {
    zframe::zui_db.init(std::string(VH_SOURCE_DIR) + "/all-phone/data/zui_templates", false);
  }
  ~EditorTemplates() { zframe::zui_db.init("", false); }
};

}  // namespace editor_test
