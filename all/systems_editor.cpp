#include "all/systems_editor.h"

#include <string>
#include <vector>

#include "all/components/script.h"
#include "all/entity_db.h"
#include "all/level_utils.h"

System editor_overrides_system() {
  System s;
  s.name = "editor_overrides";
  s.on_insert = [](const EntityPtr& e, Store*) {
    if (!e->editor) return true;
    // Copied first: adding components may replace the editor record itself.
    const std::vector<std::string> components = e->editor->components;
    const zcore::Value overrides = e->editor->overrides.value;
    if (!components.empty()) entity_db.add_comps(e.get(), components);
    if (overrides.is_table()) {
      // In key order, so that a run is reproducible.
      std::vector<zcore::Value> keys = overrides.as_table()->keys();
      for (const zcore::Value& k : keys) {
        if (!k.is_string()) continue;
        // A path that does not fit is logged by the setter; the others still apply.
        level_utils::eval_set_prop(*e, k.as_string(), overrides[k]);
      }
    }
    return true;
  };
  return s;
}
