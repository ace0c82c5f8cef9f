// Template values held as rows of (template, property path, value as the data files write it),
// for the tests of the game's template families.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/persistence.h"

namespace template_rows {

// A value as the data files write it ("r(-25, -5, 50, 40)", "9/30", "F_BOSS + F_FLYING",
// "Z_DECALS + 1").
inline zcore::Value data(const std::string& text) {
  zcore::DataEnv env = zcore::DataEnv::with_helpers();
  for (const auto& [name, k] :
       {std::pair{"Z_DECALS", double(Z_DECALS)}, std::pair{"Z_OBJECTS", double(Z_OBJECTS)},
        std::pair{"Z_BULLETS", double(Z_BULLETS)},
        std::pair{"Z_BACKGROUND_COVERS", double(Z_BACKGROUND_COVERS)},
        std::pair{"F_BOSS", double(F_BOSS)}, std::pair{"F_FLYING", double(F_FLYING)},
        std::pair{"F_WATER", double(F_WATER)}, std::pair{"F_CLIFF", double(F_CLIFF)},
        std::pair{"F_FRIEND", double(F_FRIEND)}, std::pair{"F_HERO", double(F_HERO)},
        std::pair{"F_RANGED", double(F_RANGED)}, std::pair{"F_POLYMORPH", double(F_POLYMORPH)},
        std::pair{"DAMAGE_PHYSICAL", double(DAMAGE_PHYSICAL)},
        std::pair{"DAMAGE_EXPLOSION", double(DAMAGE_EXPLOSION)},
        std::pair{"UNIT_SIZE_MEDIUM", double(UNIT_SIZE_MEDIUM)},
        std::pair{"HEALTH_BAR_SIZE_MEDIUM", double(HEALTH_BAR_SIZE_MEDIUM)}}) {
    env.constants.emplace(name, zcore::Value(k));
  }
  std::optional<zcore::Value> v = zcore::read_data_text("return " + text, "expected", &env);
  return v ? *v : zcore::Value("(unreadable " + text + ")");
}

struct Row {
  const char* tpl;
  const char* path;
  const char* value;
};

// Each row's property of the registered template holds its value.
inline void expect_rows(const std::vector<Row>& rows) {
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.tpl) + " " + r.path);
    EntityPtr t = entity_db.get_template(r.tpl);
    ASSERT_TRUE(t);
    std::string err;
    std::optional<zcore::Value> got = refl::get(refl::cursor(t.get()), r.path, &err);
    ASSERT_TRUE(got) << err;
    const zcore::Value want = data(r.value);
    EXPECT_TRUE(zcore::deep_equal(*got, want))
        << zcore::persistence::serialize_to_string(*got) << " is not "
        << zcore::persistence::serialize_to_string(want);
  }
}

}  // namespace template_rows
