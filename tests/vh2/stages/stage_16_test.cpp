// Stage 16, the beach of Saltmere, as the battle screen starts and restarts it, at both tick
// lengths: its rules, stage towers and decorations by mode, and the gunboats' timetable (the
// test sends the groups): campaign's one boat in six groups, a group taken up late, one that came
// and went, a boat still waiting when the waves finish, the end waiting for a living boat,
// iron's eleven on one clock and heroic's none.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/grid_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/store.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/scenery/scripts_gunboat.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

using stage_tests::EPS;

class Stage16 : public stage_tests::DesertStages {
 protected:
  void SetUp() override {
    DesertStages::SetUp();
    hook_ = signals::register_handler(SGN_GAME_VICTORY, [this](Store*) { won_at_ = now(); });
  }
  void TearDown() override {
    signals::remove(hook_);
    DesertStages::TearDown();
  }
  Store& start_beach(int mode) {
    Store& s = start("level16", mode);
    ticks(2);
    s.lives = 10000;
    boats_.clear();
    won_at_ = -1;
    return s;
  }
  // Ticks `seconds`, noting every gunboat that appears; stops early when `done` holds.
  bool run(double seconds, const std::function<bool()>& done = {}) {
    return run_watching(
        seconds,
        [this](const EntityPtr& e) {
          if (e->template_name == "enemy_gunboat") {
            boats_.push_back({e, now(), store_->wave_group_number});
          }
        },
        done);
  }
  std::vector<int> shots_of(const EntityPtr& e) const {
    const Gunboat* g = e->get<Gunboat>();
    return g && g->shots_at_node ? *g->shots_at_node : std::vector<int>{};
  }
  void finish_waves() {
    store_->wave_spawn_thread.reset();
    store_->waves_active.clear();
    store_->waves_finished = true;
  }

  struct Boat {
    EntityPtr e;
    double at;
    int group;
  };
  std::vector<Boat> boats_;
  double won_at_ = -1;
  signals::Handle hook_;
};

TEST_P(Stage16, EachModeSetsItsRulesStageTowersAndDecorations) {
  struct Case {
    int mode;
    std::vector<std::string> locked;
    std::set<std::string> watchtowers;
  } cases[] = {
      {GAME_MODE_CAMPAIGN, {}, {"8", "5"}},
      {GAME_MODE_HEROIC, {}, {"8", "141"}},
      {GAME_MODE_IRON, {"tower_build_mage", "tower_build_engineer"}, {"8", "7", "11"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start("level16", c.mode);
    ticks(1);
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_BEACH);
    EXPECT_EQ(upgrades.max_level(), 5);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    EXPECT_EQ(s.level->locked_hero, false);
    EXPECT_EQ(s.level->show_comic_idx, 7);
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 15u);
    for (const auto& [id, e] : holders) {
      SCOPED_TRACE(id);
      const std::string want = c.watchtowers.count(id) ? "tower_pirate_watchtower"
                               : id == "13"            ? "tower_barrack_pirates_w_anchor"
                                                       : "tower_holder";
      EXPECT_EQ(e->template_name, want);
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(141), (NavMeshRow{1, 10, 3, 14}));
    EXPECT_EQ(s.level->nav_mesh->at(2), (NavMeshRow{std::nullopt, 13, 1, std::nullopt}));
    // The hero at "defend_1", the first exit by id.
    EXPECT_EQ(of("decal_jumping_fish").size(), 4u);
    EXPECT_EQ(of("decal_water_wave_16").size(), 7u);
    // The gunboats' stops lie on the water, the land roads on land.
    for (int ni : {32, 52, 72}) {
      const Point p = path_db.node_pos(6, 1, ni);
      EXPECT_EQ(grid_db.cell_type(p.x, p.y).value, TERRAIN_WATER) << ni;
    }
    const Point land = path_db.node_pos(1, 1, 40);
    EXPECT_EQ(grid_db.cell_type(land.x, land.y).value, TERRAIN_LAND);
    stop();
  }
}

TEST_P(Stage16, CampaignSendsOneGunboatInSixGroupsAfterTheirDelays) {
  start_beach(GAME_MODE_CAMPAIGN);
  struct Row {
    double delay;
    std::vector<int> shots;
  };
  const std::map<int, Row> table = {{2, {5, {0, 4, 0}}},   {4, {5, {4, 0, 4}}},
                                    {6, {3, {4, 6, 6}}},   {8, {5, {5, 5, 0}}},
                                    {11, {2, {11, 0, 12}}}, {14, {18, {0, 0, 20}}}};
  for (int g = 1; g <= 14; ++g) {
    SCOPED_TRACE(g);
    const double seen = send_group(g);
    auto it = table.find(g);
    const size_t before = boats_.size();
    run(it == table.end() ? 25 : it->second.delay + 2, [&] { return boats_.size() > before; });
    if (it == table.end()) {
      EXPECT_EQ(boats_.size(), before);
      continue;
    }
    ASSERT_EQ(boats_.size(), before + 1);
    const Boat& b = boats_.back();
    // Seen on the tick after its queued insertion.
    EXPECT_NEAR(b.at - seen, it->second.delay, 2 * TICK_LENGTH + EPS);
    EXPECT_EQ(b.e->nav_path->pi, 6);
    EXPECT_EQ(shots_of(b.e), it->second.shots);
    const Gunboat* gb = b.e->get<Gunboat>();
    ASSERT_TRUE(gb && gb->stop_at_nodes);
    EXPECT_EQ(*gb->stop_at_nodes, (std::vector<int>{32, 52, 72}));
  }
}

// Groups 3, 4 and 5 all called within group 2's 5 s: the stage takes up group 5 next, so
// group 4's boat never sails. A group taken up late counts its delay from then.
TEST_P(Stage16, AGroupThatCameAndWentMeanwhileGetsNoGunboat) {
  start_beach(GAME_MODE_CAMPAIGN);
  send_group(1);
  run(1);
  const double two = send_group(2);
  run(1);
  send_group(3);
  run(1);
  send_group(4);
  run(1);
  send_group(5);
  run(30);
  ASSERT_EQ(boats_.size(), 1u);
  EXPECT_NEAR(boats_[0].at - two, 5, 2 * TICK_LENGTH + EPS);
  EXPECT_EQ(shots_of(boats_[0].e), (std::vector<int>{0, 4, 0}));
  const double six = send_group(6);
  run(5, [&] { return boats_.size() > 1; });
  ASSERT_EQ(boats_.size(), 2u);
  EXPECT_NEAR(boats_[1].at - six, 3, 2 * TICK_LENGTH + EPS);
}

// Group 14's boat waits 18 s; the waves end first, so it never sails. The victory waits for
// every living enemy, the gunboat of group 11 among them.
TEST_P(Stage16, AGunboatStillWaitingWhenTheWavesFinishIsNeverSent) {
  start_beach(GAME_MODE_CAMPAIGN);
  send_group(1);
  run(1);
  const double eleven = send_group(11);
  run(4, [&] { return !boats_.empty(); });
  ASSERT_EQ(boats_.size(), 1u);
  EXPECT_NEAR(boats_[0].at - eleven, 2, 2 * TICK_LENGTH + EPS);
  send_group(14);
  run(10);
  finish_waves();
  run(20);
  EXPECT_EQ(boats_.size(), 1u) << "group 14's boat stays in port";
  EXPECT_LT(won_at_, 0) << "the gunboat of group 11 still sails";
  EntityPtr d = entity_db.create_entity("damage");
  d->damage->damage_type = DAMAGE_INSTAKILL;
  d->damage->target_id = boats_[0].e->id;
  script_utils::queue_damage(store_.get(), d);
  run(10, [&] { return won_at_ >= 0; });
  EXPECT_GE(won_at_, 0);
}

// Iron: eleven boats on one clock from group 1, whatever groups follow; heroic sends none, and
// a restart runs the timetable afresh.
TEST_P(Stage16, IronRunsElevenBoatsOnOneClockAndHeroicNone) {
  start_beach(GAME_MODE_IRON);
  const double one = send_group(1);
  const std::vector<double> delays = {0, 25, 57, 85, 123, 185, 200, 210, 280, 290, 300};
  run(40);
  send_group(2);
  run(270);
  ASSERT_EQ(boats_.size(), delays.size());
  for (size_t k = 0; k < delays.size(); ++k) {
    EXPECT_NEAR(boats_[k].at - one, delays[k], 2 * TICK_LENGTH + EPS) << k;
  }
  EXPECT_EQ(shots_of(boats_[5].e), (std::vector<int>{3, 3, 35}));
  EXPECT_EQ(shots_of(boats_[10].e), (std::vector<int>{15, 0, 0}));

  game_->restart();
  watched_.clear();
  ticks(2);
  store_->lives = 10000;
  const size_t before = boats_.size();
  const double again = send_group(1);
  run(2);
  ASSERT_EQ(boats_.size(), before + 1);
  EXPECT_NEAR(boats_.back().at - again, 0, 2 * TICK_LENGTH + EPS);
  stop();

  start_beach(GAME_MODE_HEROIC);
  for (int g = 1; g <= 6; ++g) {
    send_group(g);
    run(25);
  }
  EXPECT_TRUE(boats_.empty());
}

INSTANTIATE_TEST_SUITE_P(BothTicks, Stage16, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
