// Helpers of the tests that put this game's towers into a battle.
#pragma once

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zframe/animation_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/game_module_test_support.h"
#include "vh2/achievements_data.h"
#include "vh2/game_module.h"
#include "vh2/upgrades.h"

namespace tower_test {

// A template of this game, which must exist.
inline EntityPtr tpl(const std::string& name) {
  EntityPtr e = entity_db.get_template(name);
  EXPECT_TRUE(e) << name;
  return e;
}

// This game's templates as a battle loads them, without star upgrades; `patched` loads them
// again with one upgrade line at a level.
class GameTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    upgrades.init();
    entity_db.load();
  }
  void TearDown() override {
    upgrades.init();
    entity_db.load(std::vector<EntityDb::Module>{});
  }
  static void patched(const std::string& line, int level) {
    upgrades.set_levels(std::map<std::string, int>{{line, level}});
    entity_db.load();
    upgrades.patch_templates(5);
  }
  game_module_test::InstalledGame installed{vh2_game()};
};

// A tower of the template at a point, inserted as a stage places it: on the desert's ground
// (which the stage fills into its picture's name) with its rally point set.
inline EntityPtr tower(battle_test::Battle& b, const std::string& tpl, Point at,
                       Point rally = {300, 100}) {
  EntityPtr t = entity_db.create_entity(tpl);
  EXPECT_TRUE(t) << tpl;
  *t->pos = at;
  t->tower->terrain_style = TERRAIN_STYLE_DESERT;
  t->render->sprites[0].name = fmt::sprintf(t->render->sprites[0].name.str(), TERRAIN_STYLE_DESERT);
  t->tower->default_rally_pos = rally;
  if (t->barrack) t->barrack->rally_pos = rally;
  b.insert(t);
  return t;
}

// The game's own animation lengths and the towers' atlas frames, as generated for this build.
inline void load_game_art() {
  std::optional<zcore::Value> anims = zcore::read_data_file(
      std::string(VH_BINARY_DIR) + "/assets/" + std::string(VH_GAME) + "/data/game_animations.tbl");
  ASSERT_TRUE(anims);
  zframe::animation_db.load_table(*anims);
  battle_setup::load_assets({"go_special_towers", "go_towers", "go_decals"}, false);
}

// This game's towers on the straight road at a tick length (the parameter), with the game's
// own animation lengths and atlas frames as generated for this build, and a creep that stands
// where it is put (blockable, so soldiers fight it).
class RoadBattle : public battle_test::RoadTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    RoadTest::SetUp();
    upgrades.init();
    achievements.init(achievements_data::load());  // the game's, which the battles count towards
    entity_db.load();
    load_game_art();
    battle_test::register_template("creep", battle_test::with_flags(R"({
      pos = v(0, 0), nav_path = {pi = 1, spi = 1, ni = 1}, health = {hp_max = 1000},
      unit = {hit_offset = v(0, 10)}, enemy = {}, vis = {flags = F_ENEMY + F_BLOCK}, motion = {}
    })"));
  }
  void TearDown() override {
    upgrades.init();
    achievements.init(std::vector<AchievementRow>{});
    RoadTest::TearDown();
  }

  double tick() const { return GetParam(); }
  int ticks_for(double seconds) const { return static_cast<int>(std::ceil(seconds / tick())); }

  // A creep on node `ni` of the road.
  EntityPtr creep(battle_test::Battle& b, int ni, const std::string& extra = "{}") {
    EntityPtr e = battle_test::make("creep", battle_test::with_flags(extra));
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, 1, ni);
    b.insert(e);
    return e;
  }
  // Ticks until the test passes (at most `seconds`); the time it passed at, or -1.
  double until(battle_test::Battle& b, double seconds, const std::function<bool()>& pass) {
    for (int i = 0; i < ticks_for(seconds); ++i) {
      b.ticks(1);
      if (pass()) return b.store->tick_ts;
    }
    return -1;
  }

  game_module_test::InstalledGame installed{vh2_game()};
};

}  // namespace tower_test
