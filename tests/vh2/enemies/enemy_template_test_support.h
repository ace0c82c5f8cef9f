// Checks of this game's enemy templates shared by the desert and jungle template tests: the
// values a template shows at one difficulty, written as one row of a table.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "all/components/all.h"
#include "all/difficulty.h"
#include "all/entity_db.h"
#include "lib/zframe/image_db.h"
#include "tests/all/game_module_test_support.h"
#include "vh2/game_module.h"

namespace enemy_template_test {

// The game's templates loaded, the difficulty put back to normal after each test.
class GameTemplates : public ::testing::Test {
 protected:
  void SetUp() override { entity_db.load(); }
  void TearDown() override {
    difficulty.set_level(DIFFICULTY_NORMAL);
    entity_db.load(std::vector<EntityDb::Module>{});
    // Catalogues a test read stay no longer than it: the next test loads its own afresh.
    zframe::image_db.reset();
  }
  static EntityPtr t(const char* name) { return entity_db.get_template(name); }
  game_module_test::InstalledGame installed{vh2_game()};
};

// The first melee blow: its damage range, cooldown and when it lands.
struct Blow {
  double lo, hi, cooldown, hit;
};

// What an enemy's template holds at each difficulty (hit points per level, easy first).
struct Values {
  const char* name;
  std::array<double, 3> hp;
  double armor, magic_armor, speed;
  int gold;
  double lives;
  std::optional<Blow> melee;
};

// Checks the template of the row at the difficulty `level` that is set and patched (a row with
// no blow leaves the melee unchecked).
inline void expect_values(const Values& c, int level) {
  EntityPtr e = entity_db.get_template(c.name);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->health->hp_max.value(), c.hp[static_cast<size_t>(level - 1)]);
  EXPECT_DOUBLE_EQ(e->health->armor.value(), c.armor);
  EXPECT_DOUBLE_EQ(e->health->magic_armor.value(), c.magic_armor);
  EXPECT_DOUBLE_EQ(e->motion->max_speed.value(), c.speed);
  EXPECT_EQ(e->enemy->gold, c.gold);
  EXPECT_EQ(e->enemy->lives_cost.value(), c.lives);
  if (c.melee) {
    const Attack& a = e->melee->attacks.at(0);
    EXPECT_EQ(a.damage_min.value(), c.melee->lo);
    EXPECT_EQ(a.damage_max.value(), c.melee->hi);
    EXPECT_DOUBLE_EQ(a.cooldown.value(), c.melee->cooldown);
    EXPECT_DOUBLE_EQ(a.hit_time.value(), c.melee->hit);
  }
}

}  // namespace enemy_template_test
