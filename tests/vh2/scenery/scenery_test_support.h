// Helpers of the scenery tests: this game's real templates and animation table over a fresh
// save slot with the real achievement table and triggers, a small store driven by the systems
// that scenery needs, and placeholder pictures for every frame the animation table names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/path_db.h"
#include "all/sound_db.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/random.h"
#include "lib/zframe/animation_db.h"
#include "lib/zframe/image_db.h"
#include "platform/signal.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/storage_test_support.h"
#include "vh2/achievements_data.h"
#include "vh2/game_module.h"
#include "vh2/game_scripts.h"
#include "vh2/templates.h"

namespace scenery_test {

inline std::string assets_dir() {
  return std::string(VH_BINARY_DIR) + "/assets";
}

// The generated animation table of the build, or nil when the assets are not built.
inline zcore::Value animation_table() {
  std::optional<zcore::Value> t =
      zcore::read_data_file(assets_dir() + "/vh2/data/game_animations.tbl");
  return t ? t->get("animations") : zcore::Value();
}

// Loads the table into the animation database and gives each frame it names a 10 x 10
// placeholder picture, with the still pictures given.
inline void load_animations(const std::vector<std::string>& stills = {}) {
  zcore::Value anims = animation_table();
  ASSERT_TRUE(anims.is_table()) << "build the vh_assets target first";
  zframe::animation_db.load_table(zcore::Value::map({{"animations", anims}}));
  zframe::image_db.reset();
  auto add = [](const std::string& name) {
    auto f = std::make_shared<zframe::AtlasFrame>();
    f->size = {10, 10};
    zframe::image_db.db_atlas[name] = f;
  };
  anims.as_table()->for_each([&](const zcore::Value&, const zcore::Value& a) {
    if (!a["prefix"].is_string() || !a["from"].is_number() || !a["to"].is_number()) return;
    const int from = static_cast<int>(a["from"].as_number());
    const int to = static_cast<int>(a["to"].as_number());
    for (int i = std::min(from, to); i <= std::max(from, to); ++i) {
      add(zframe::frame_name(a["prefix"].as_string(), i));
    }
  });
  for (const std::string& s : stills) add(s);
}

// This game's templates and achievements on a fresh slot, a land grid with one road along
// y = 100, and the random numbers seeded.
class SceneryTest : public storage_test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    game.scripts = &game_scripts::register_all;
    game.templates = &vh2_templates::register_all;
    game.on_triggers = [](Achievements& a) { vh2_game().register_achievement_triggers(a); };
    entity_db.load();
    achievements.init(achievements_data::load(), true);
    storage.create_slot(1);
    storage.set_active_slot(1);
    got_h = signals::register_handler(SGN_GOT_ACHIEVEMENT,
                                      [this](std::string name) { awards.push_back(name); });
    path_db.init();
    grid_db.init();
    grid_db.init_grid(64, 32, 0, 0);
    battle_test::fill_cells(1, 64, 1, 32, TERRAIN_LAND);
    battle_test::load_paths({battle_test::straight_path(0, 100, 60)});
    zcore::random_seed(1234);
  }
  void TearDown() override {
    signals::remove(got_h);
    achievements.running_store = nullptr;
    zframe::image_db.reset();
    zframe::animation_db.reset();
    sound_db.reset();
    grid_db.init();
    path_db.init();
    entity_db.load(std::vector<EntityDb::Module>{});
    StorageTest::TearDown();
  }
  // A battle of the systems scenery needs; achievements look at its store.
  std::unique_ptr<battle_test::Battle> battle(double tick) {
    auto b = std::make_unique<battle_test::Battle>(
        std::vector<std::string>{"main_script", "timed", "tween", "health", "render"}, tick);
    Store* s = b->store.get();
    achievements.running_store = [s] { return s; };
    return b;
  }
  // Runs ticks until `done` holds, at most `seconds` of battle time; true when it held.
  static bool run_until(battle_test::Battle& b, double seconds, const std::function<bool()>& done) {
    const double end = b.store->tick_ts + seconds;
    while (!done()) {
      if (b.store->tick_ts > end) return false;
      b.ticks(1);
    }
    return true;
  }
  static void run_for(battle_test::Battle& b, double seconds) {
    const double end = b.store->tick_ts + seconds;
    while (b.store->tick_ts < end) b.ticks(1);
  }

  std::vector<std::string> awards;
  signals::Handle got_h;
};

}  // namespace scenery_test
