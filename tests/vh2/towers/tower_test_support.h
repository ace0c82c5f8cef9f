// Helpers of the tests that put this game's towers into a battle.
#pragma once

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <string>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "tests/all/battle_test_support.h"

namespace tower_test {

// A tower of the template at a point, inserted as a stage places it: on the desert's ground
// (which the stage fills into its picture's name) with its rally point set.
inline EntityPtr tower(battle_test::Battle& b, const std::string& tpl, Point at,
                       Point rally = {300, 100}) {
  EntityPtr t = entity_db.create_entity(tpl);
  EXPECT_TRUE(t) << tpl;
  *t->pos = at;
  t->tower->terrain_style = TERRAIN_STYLE_DESERT;
  t->render->sprites[0].name = fmt::sprintf(t->render->sprites[0].name, TERRAIN_STYLE_DESERT);
  t->tower->default_rally_pos = rally;
  if (t->barrack) t->barrack->rally_pos = rally;
  b.insert(t);
  return t;
}

}  // namespace tower_test
