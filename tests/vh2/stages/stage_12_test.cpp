// Stage 12, the first underground stage, as the battle screen starts and restarts it, at both
// tick lengths: its rules and build sites by mode, the tunnels that take the enemies of paths 1
// and 3 at the node before their end and let them out at node 1 of path 6, out of reach and
// still holding back the victory meanwhile, and the light that shows exactly while a tunnel
// carries someone.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/tunnel_light.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

using stage_tests::EPS;

class Stage12 : public stage_tests::DesertStages {
 protected:
  Store& start_tunnels(int mode) {
    Store& s = start("level12", mode);
    ticks(2);
    s.lives = 10000;
    return s;
  }
  // A creep of the stage's waves placed on path `pi` at node `ni`, inserted with the next tick.
  EntityPtr walker(int pi, int ni) {
    EntityPtr e = entity_db.create_entity("enemy_broodguard");
    e->nav_path->pi = pi;
    e->nav_path->spi = 1;
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(pi, 1, ni);
    level_utils::queue_insert(store_.get(), e);
    return e;
  }
  bool in_store(const EntityPtr& e) const { return store_->entities.count(e->id) > 0; }
  bool light_shown() const {
    const std::vector<EntityPtr> l = of("decal_tunnel_light");
    return l.size() == 1 && !utils::first_sprite(*l.front())->hidden;
  }
  // The waves out with group 1 sent, the enemies the test places still walking.
  void waves_out() {
    store_->wave_spawn_thread.reset();
    store_->waves_active.clear();
    store_->waves_finished = true;
    store_->wave_group_number = 1;
  }
};

TEST_P(Stage12, EachModeSetsItsRulesBuildSitesAndPieces) {
  const std::set<std::string> blocked = {"3", "4", "5", "7", "8", "14"};
  for (int mode : {GAME_MODE_CAMPAIGN, GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    Store& s = start_tunnels(mode);
    const bool campaign = mode == GAME_MODE_CAMPAIGN;
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_UNDERGROUND);
    EXPECT_EQ(upgrades.max_level(), 5);
    EXPECT_EQ(s.level->show_comic_idx, 3);
    const std::vector<std::string> locked =
        mode == GAME_MODE_IRON
            ? std::vector<std::string>{"tower_build_mage", "tower_build_engineer"}
            : std::vector<std::string>{};
    EXPECT_EQ(s.level->locked_towers, locked);
    EXPECT_EQ(s.level->locked_hero, false);
    EXPECT_EQ(s.level->locked_powers, std::vector<bool>{});
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), campaign ? 13u : 14u);
    EXPECT_EQ(holders.count("2"), campaign ? 0u : 1u);
    for (const auto& [id, e] : holders) {
      SCOPED_TRACE(id);
      EXPECT_EQ(e->template_name, campaign && blocked.count(id) ? "tower_holder_blocked_underground"
                                                                : "tower_holder");
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(1), (NavMeshRow{10, 3, 4, 5}));
    EXPECT_EQ(s.level->nav_mesh->at(14), (NavMeshRow{std::nullopt, 11, 13, 9}));
    EXPECT_FALSE(s.level->nav_mesh->count(2));
    // The roads into the tunnels and out of them take no query.
    struct Hidden {
      int pi, first, last;
    } hidden[] = {{1, 79, path_db.get_end_node(1)}, {3, 104, path_db.get_end_node(3)}, {6, 1, 8}};
    for (const Hidden& h : hidden) {
      SCOPED_TRACE(h.pi);
      EXPECT_TRUE(path_db.is_node_valid(h.pi, h.first - 1) || h.first == 1);
      EXPECT_FALSE(path_db.is_node_valid(h.pi, h.first));
      EXPECT_FALSE(path_db.is_node_valid(h.pi, h.last));
      if (h.pi == 6) {
        EXPECT_TRUE(path_db.is_node_valid(6, 9));
      }
    }
    EXPECT_EQ(path_db.get_end_node(1), 93);
    // Two tunnels into path 6, and the light tracking both.
    std::vector<EntityPtr> tunnels = of("tunnel");
    ASSERT_EQ(tunnels.size(), 2u);
    std::vector<int> ids;
    for (size_t i = 0; i < tunnels.size(); ++i) {
      EXPECT_EQ(tunnels[i]->tunnel->pick_pi, i == 0 ? 1 : 3);
      EXPECT_EQ(tunnels[i]->tunnel->place_pi, 6);
      ids.push_back(tunnels[i]->id);
    }
    const std::vector<EntityPtr> light = of("decal_tunnel_light");
    ASSERT_EQ(light.size(), 1u);
    EXPECT_EQ(light.front()->get<TunnelLight>()->track_ids, ids);
    EXPECT_EQ(*light.front()->pos, (Point{512, 384}));
    EXPECT_EQ(utils::first_sprite(*light.front())->sort_y, 548);
    EXPECT_FALSE(light_shown());
    ASSERT_EQ(of("decal_cave_eyes").size(), 1u);
    EXPECT_EQ(*of("decal_cave_eyes").front()->pos, (Point{464, 698}));
    for (int b = 1; b <= 6; ++b) EXPECT_EQ(of("decal_bat_flying_" + std::to_string(b)).size(), 1u);
    EXPECT_EQ(of("background_sounds_underground").size(), 1u);
    stop();
  }
}

// Path 1's enemy is picked at node 92, path 3's at the node before its end; each comes back at
// node 1 of path 6 after the straight way over twice its speed, out of the store and holding
// back the victory meanwhile, with the light shown from the pick to the release.
TEST_P(Stage12, TheTunnelsCarryTheirEnemiesToPathSix) {
  for (int pi : {1, 3}) {
    SCOPED_TRACE(pi);
    start_tunnels(GAME_MODE_CAMPAIGN);
    watch_victory();
    waves_out();
    const int pick = path_db.get_end_node(pi) - 1;
    if (pi == 1) {
      EXPECT_EQ(pick, 92);
    }
    EntityPtr e = walker(pi, pick - 3);
    ticks(1);
    ASSERT_TRUE(in_store(e));
    double picked = -1, back = -1;
    int light_wrong = 0;
    bool won_while_carried = false;
    const double end = store_->tick_ts + 30;
    while (store_->tick_ts < end && back < 0) {
      const bool was_in = in_store(e);
      ticks(1);
      bool carrying = false;
      for (const EntityPtr& t : of("tunnel")) carrying |= !t->tunnel->picked_enemies.empty();
      if (light_shown() != carrying) ++light_wrong;
      if (picked < 0 && was_in && !in_store(e)) {
        picked = store_->tick_ts;
        EXPECT_EQ(e->nav_path->ni, pick);
      }
      if (picked >= 0 && in_store(e)) back = store_->tick_ts;
      if (picked >= 0 && back < 0) {
        won_while_carried |= victory_at_ >= 0;
      }
    }
    ASSERT_GE(picked, 0);
    ASSERT_GE(back, 0);
    EXPECT_EQ(light_wrong, 0);
    EXPECT_FALSE(won_while_carried);
    EXPECT_EQ(e->nav_path->pi, 6);
    const Point from = path_db.node_pos(pi, 1, pick);
    const Point to = path_db.node_pos(6, 1, 1);
    const double travel =
        std::hypot(to.x - from.x, to.y - from.y) / (2 * e->motion->max_speed.value());
    EXPECT_NEAR(back - picked, travel, 3 * TICK_LENGTH + EPS);
    EXPECT_LE(std::abs(e->nav_path->ni - 1), 1);
    ticks(2);
    EXPECT_FALSE(light_shown());
    stop();
  }
}

TEST_P(Stage12, ARestartSetsTheTunnelsAndTheLightAfresh) {
  Store& s = start_tunnels(GAME_MODE_CAMPAIGN);
  const size_t entities = s.entities.size();
  const std::vector<EntityPtr> tunnels = of("tunnel");
  waves_out();
  walker(1, 91);
  ticks(10);
  game_->restart();
  ticks(2);
  ASSERT_EQ(of("tunnel").size(), 2u);
  EXPECT_NE(of("tunnel").front(), tunnels.front());
  for (const EntityPtr& t : of("tunnel")) EXPECT_TRUE(t->tunnel->picked_enemies.empty());
  std::vector<int> ids;
  for (const EntityPtr& t : of("tunnel")) ids.push_back(t->id);
  EXPECT_EQ(of("decal_tunnel_light").front()->get<TunnelLight>()->track_ids, ids);
  EXPECT_FALSE(light_shown());
  EXPECT_EQ(s.entities.size(), entities);
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage12, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
