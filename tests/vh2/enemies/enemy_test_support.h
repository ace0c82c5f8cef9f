// Helpers of the tests of this game's enemies: the game's real templates and animation table on
// the straight test road, test soldiers and heroes that stand where they are put, and blocking.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/battle_setup.h"
#include "all/entity_db.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/sound_db.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/enemy_test_support.h"
#include "tests/all/game_module_test_support.h"
#include "vh2/achievements_data.h"
#include "vh2/game_module.h"

namespace enemy_test {

using battle_test::Battle;

// The battle systems a fight needs, in the battle's order.
inline std::vector<std::string> fight_systems() {
  return {"mod_lifecycle", "main_script", "timed", "tween", "health", "count_groups", "render"};
}

// A road test over this game's own templates and the game's generated animation table, so that
// attacks, deaths and casts take the lengths the manifest gives them.
class GameRoadTest : public enemy_road_test::EnemyRoadTest {
 protected:
  void SetUp() override {
    EnemyRoadTest::SetUp();
    entity_db.load();
    // The catalogues (no pages) of what the desert, jungle, sea and halloween enemies, their
    // effects and the jungle's set pieces show, the game's animation table and its sound list,
    // as a battle loads them.
    battle_setup::load_assets(
        {"go_decals", "go_enemies_common", "go_enemies_desert", "go_enemies_desert_b",
         "go_enemies_jungle", "go_enemies_saltmere", "go_enemies_halloween",
         "go_enemies_underground", "go_stages_jungle"},
        false);
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    // The game's achievements, which a kill counts towards.
    achievements.init(achievements_data::load());
    // Soldiers without scripts or motion: they stand where they are put, already arrived.
    battle_test::register_template("test_soldier", battle_test::with_flags(R"({
      pos = v(0, 100), health = {hp_max = 50}, unit = {}, soldier = {},
      vis = {flags = F_FRIEND}})"));
    battle_test::register_template("test_hero", battle_test::with_flags(R"({
      pos = v(0, 100), health = {hp_max = 5000}, unit = {}, soldier = {},
      vis = {flags = F_FRIEND + F_HERO}})"));
  }
  void TearDown() override {
    entity_db.load(std::vector<EntityDb::Module>{});
    achievements.init(std::vector<AchievementRow>{});
    EnemyRoadTest::TearDown();
  }

  game_module_test::InstalledGame installed{vh2_game()};
};

// A fight on the test road, run once at each tick length (the parameter), so that timings that
// hold at one tick length and not the other show.
class FightTest : public GameRoadTest, public ::testing::WithParamInterface<double> {
 protected:
  double tick() const { return GetParam(); }
  Battle battle() const { return Battle(fight_systems(), tick()); }

  // Ticks until `seconds` of battle time have passed, calling `each` after every tick.
  static void run(Battle& b, double seconds, const std::function<void()>& each = {}) {
    const double until = b.store->tick_ts + seconds;
    while (b.store->tick_ts < until) {
      b.ticks(1);
      if (each) each();
    }
  }
  // Queues one blow of the given kind; by default a killing one.
  static void hit(Battle& b, const Entity& e, uint32_t type, double value = 100000) {
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->target_id = e.id;
    d->damage->value = value;
    d->damage->damage_type = type;
    script_utils::queue_damage(b.store.get(), d);
  }
};

}  // namespace enemy_test
