// The desert stages 01 and 02 as the battle screen starts and restarts them, with the game's
// own templates and stage files, at both tick lengths.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "all/battle_setup.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_files.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/pending_content.h"
#include "all/storage.h"
#include "all/tower_menus.h"
#include "constants.h"
#include "platform/frame_rate.h"
#include "vh2/game_module.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

// The game, with a flying hero for the custom spawn point until the flying heroes exist.
class WithFlyer final : public Vh2Game {
  void register_templates(EntityDb& db) override {
    Vh2Game::register_templates(db);
    if (!db.entities.count("hero_dragon") && db.entities.count("hero_alric")) {
      db.register_t("hero_dragon", "hero_alric")->hero->use_custom_spawn_point = true;
    }
  }
};

class DesertStages : public ::testing::TestWithParam<double> {
 protected:
  void SetUp() override {
    saved_tick_ = TICK_LENGTH;
    TICK_LENGTH = GetParam();
    level_files::set_dirs("", "");
  }
  void TearDown() override {
    if (game_) game_->destroy();
    game_.reset();
    store_.reset();
    save_.reset();
    upgrades.init();
    TICK_LENGTH = saved_tick_;
  }

  // Starts a battle of the stage in the mode with the selected hero (the slot's when empty).
  Store& start(const std::string& stage, int mode, const std::string& hero = "") {
    save_ = std::make_unique<battle_setup::ScratchSave>("vh_stages_test", game_module_);
    if (!hero.empty()) {
      zcore::Value slot = storage.load_slot();
      slot["heroes"].set("selected", hero);
      storage.save_slot(slot);
    }
    battle_setup::Options o;
    o.request = battle_request::for_stage(stage, mode, DIFFICULTY_NORMAL);
    std::string error;
    store_ = battle_setup::load_stage(o, &error);
    EXPECT_TRUE(store_) << error;
    game_ = battle_setup::make_game(store_, o);
    battle_setup::load_assets(battle_setup::battle_atlases(*game_), false);
    game_->init(o.screen_w, o.screen_h, [](const BattleOutcome&) {});
    EXPECT_TRUE(game_->start_failures.empty());
    return *store_;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) game_->update(TICK_LENGTH * 1.0001);
  }
  std::vector<EntityPtr> of(const std::string& tpl) const {
    return level_utils::list_entities(store_->entities, tpl);
  }
  // Every entity on a holder, by holder id.
  std::map<std::string, EntityPtr> by_holder() const {
    std::map<std::string, EntityPtr> out;
    for (const auto& [id, e] : store_->entities) {
      if (e->tower && e->tower->holder_id.is_string()) out[e->tower->holder_id.as_string()] = e;
    }
    return out;
  }

  WithFlyer game_module_;
  std::unique_ptr<battle_setup::ScratchSave> save_;
  std::shared_ptr<Store> store_;
  std::shared_ptr<Game> game_;
  double saved_tick_ = 0;
};

TEST_P(DesertStages, EachModeSetsItsRulesBeforeTheTemplatesArePatched) {
  struct Case {
    const char* stage;
    int mode;
    std::optional<int> cap;
    bool hero_locked;
    const char* locked;  // one of the locked towers
  } cases[] = {
      {"level01", GAME_MODE_CAMPAIGN, 5, false, "tower_archer_2"},
      {"level01", GAME_MODE_HEROIC, 1, true, "tower_mage_2"},
      {"level01", GAME_MODE_IRON, 1, true, "tower_build_archer"},
      {"level02", GAME_MODE_CAMPAIGN, 5, false, "tower_archer_3"},
      {"level02", GAME_MODE_HEROIC, 2, true, "tower_mage_3"},
      {"level02", GAME_MODE_IRON, 2, true, "tower_build_engineer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stage) + " mode " + std::to_string(c.mode));
    Store& s = start(c.stage, c.mode);
    const Stage& st = *s.level;
    // The patch ran with the stage's cap.
    EXPECT_EQ(upgrades.max_level(), c.cap);
    EXPECT_EQ(st.locked_hero.value_or(false), c.hero_locked);
    ASSERT_TRUE(st.locked_towers);
    EXPECT_NE(std::find(st.locked_towers->begin(), st.locked_towers->end(), c.locked),
              st.locked_towers->end());
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_DESERT);
    TearDown();
  }
}

TEST_P(DesertStages, Stage02HoldersByTheirZeroPaddedIds) {
  Store& s = start("level02", GAME_MODE_CAMPAIGN);
  ticks(1);
  std::map<std::string, EntityPtr> holders = by_holder();
  const bool guards = !pending_content::has("template", "tower_archer_hammerhold");
  EXPECT_EQ(holders.size(), guards ? 15u : 13u);
  for (const auto& [id, e] : holders) {
    SCOPED_TRACE(id);
    EXPECT_EQ(id.size(), 2u);  // "01" .. "15"
    const bool guard = id == "14" || id == "15";
    EXPECT_EQ(e->template_name, guard ? "tower_archer_hammerhold" : "tower_holder");
    ASSERT_TRUE(e->ui);
    EXPECT_EQ(e->ui->nav_mesh_id, zcore::Value(id));
  }
  // The mesh goes by number.
  ASSERT_TRUE(s.level->nav_mesh);
  EXPECT_EQ(s.level->nav_mesh->size(), 15u);
  EXPECT_EQ(s.level->nav_mesh->at(14), (NavMeshRow{4, 7, 3, 13}));
  EXPECT_EQ(s.level->nav_mesh->at(1), (NavMeshRow{2, 10, std::nullopt, std::nullopt}));
  // Holder "04" is stored at y 315 and stands at 319, its rally point at 278.
  ASSERT_TRUE(holders.count("04"));
  EXPECT_EQ(holders["04"]->pos->y, 319);
  EXPECT_EQ(holders["04"]->tower->default_rally_pos, (Point{781, 278}));
  if (guards) {
    // The guard towers have an empty menu: neither upgrade nor sale.
    const EntityPtr& g = holders["14"];
    const tower_menus::Entry* menu = tower_menus::reload().find(g->tower->type.value_or(""), 1);
    EXPECT_TRUE(!menu || menu->empty());
  }
}

TEST_P(DesertStages, HoldersAreRaisedByFourOncePerLoadAndARestartDoublesNothing) {
  Store& s = start("level01", GAME_MODE_CAMPAIGN);
  ticks(2);
  const size_t entities = s.entities.size();
  const size_t holders = of("tower_holder").size();
  EXPECT_EQ(holders, 10u);
  auto holder4 = [&] {
    for (const StageHolder& h : s.level->locations.holders) {
      if (h.id == "4") return h;
    }
    return StageHolder{};
  };
  EXPECT_EQ(holder4().pos, (Point{621, 391}));
  EXPECT_EQ(holder4().rally_pos, (Point{710, 408}));
  // Every load gives a fresh record, raised once.
  for (int i = 0; i < 2; ++i) {
    std::optional<StageLocations> loc = level_utils::load_locations(&s);
    ASSERT_TRUE(loc);
    EXPECT_EQ(loc->holders[1].pos, (Point{621, 391}));
  }
  const Stage* stage = s.level.get();
  game_->restart();
  ticks(2);
  EXPECT_EQ(s.level.get(), stage);
  EXPECT_EQ(holder4().pos, (Point{621, 391}));
  EXPECT_EQ(of("tower_holder").size(), holders);
  EXPECT_EQ(s.entities.size(), entities);
  // The new script took the hero over again on its first resume.
  EXPECT_TRUE(s.level->manual_hero_insertion);
  EXPECT_FALSE(s.main_hero);
}

TEST_P(DesertStages, Stage02FlyersStartAtTheirOwnPoint) {
  struct Case {
    const char* hero;
    Point at;
  } cases[] = {{"hero_dragon", {600, 590}}, {"hero_alric", {593, 723}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hero);
    Store& s = start("level02", GAME_MODE_CAMPAIGN, c.hero);
    ticks(2);
    ASSERT_TRUE(s.main_hero);
    EXPECT_EQ(s.main_hero->template_name, c.hero);
    EXPECT_EQ((Point{s.main_hero->pos->x, s.main_hero->pos->y}), c.at);
    TearDown();
  }
}

TEST_P(DesertStages, Stage01InvalidatesItsRoadsBehindTheWall) {
  start("level01", GAME_MODE_CAMPAIGN);
  for (int pi : {1, 2}) {
    EXPECT_TRUE(path_db.is_node_valid(pi, 190));
    EXPECT_FALSE(path_db.is_node_valid(pi, 191));
    EXPECT_FALSE(path_db.is_node_valid(pi, path_db.node_count(pi)));
  }
}

INSTANTIATE_TEST_SUITE_P(TickLengths, DesertStages, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
