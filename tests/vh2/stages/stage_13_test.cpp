// Stage 13, the black dragon's cave, as the battle screen starts and restarts it, at both tick
// lengths: its rules and build sites by mode, the dragon and its gold pile, and the raid
// timetable (the test sends the groups): rows in order, each delay counted from the first tick
// the stage saw its group, rows of one group from the same start, a row whose group is left
// first dropped, iron's four raids on group 1's clock; each request re-arms the pile, which
// pays 100 once per raid.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/store.h"
#include "constants.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/scenery/scripts_black_dragon.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

using stage_tests::EPS;

class Stage13 : public stage_tests::DesertStages {
 protected:
  // The stage started with its waves held: the test sends the groups. With `asleep` the
  // dragon's own script never runs, so the requests stay where the stage writes them.
  Store& start_cave(int mode, bool asleep) {
    Store& s = start("level13", mode);
    if (asleep) {
      for (const EntityPtr& e : s.pending_inserts) {
        if (e->template_name == "decal_black_dragon") e->main_script->update = {};
      }
    }
    ticks(2);
    s.wave_spawn_thread.reset();
    s.waves_active.clear();
    s.lives = 10000;
    raids_.clear();
    return s;
  }
  EntityPtr dragon() const {
    const std::vector<EntityPtr> d = of("decal_black_dragon");
    return d.size() == 1 ? d.front() : nullptr;
  }
  EntityPtr pile() const {
    const std::vector<EntityPtr> p = of("button_steal_dragon_gold");
    return p.size() == 1 ? p.front() : nullptr;
  }
  // Ticks `seconds` with the sleeping dragon, noting each request (taken off the dragon) and
  // whether it re-armed the pile (disarmed again after each).
  void run(double seconds) {
    const double end = now() + seconds - EPS;
    BlackDragon* d = dragon()->get<BlackDragon>();
    DragonGold* g = pile()->get<DragonGold>();
    g->already_stolen = true;
    while (now() < end) {
      ticks(1);
      if (d->attack_requested) {
        raids_.push_back({now(), *d->attack_requested, !g->already_stolen});
        d->attack_requested.reset();
        g->already_stolen = true;
      }
    }
  }
  struct Raid {
    double at;
    DragonAttack row;
    bool rearmed;
  };
  // Raid i: its row {wave, delay, path}, the pile re-armed, `after` s after `t0`.
  void expect_raid(size_t i, int wave, double delay, int path, double after, double t0) {
    SCOPED_TRACE(i);
    ASSERT_LT(i, raids_.size());
    const Raid& r = raids_[i];
    EXPECT_EQ(r.row.wave, wave);
    EXPECT_EQ(r.row.delay, delay);
    EXPECT_EQ(r.row.path, path);
    EXPECT_TRUE(r.rearmed);
    EXPECT_NEAR(r.at - t0, after, TICK_LENGTH + EPS);
  }
  std::vector<Raid> raids_;
};

TEST_P(Stage13, EachModeSetsItsRulesBuildSitesDragonAndPile) {
  const std::set<std::string> blocked = {"5", "7", "12", "16"};
  for (int mode : {GAME_MODE_CAMPAIGN, GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    Store& s = start("level13", mode);
    ticks(2);
    const bool iron = mode == GAME_MODE_IRON;
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_UNDERGROUND);
    EXPECT_EQ(upgrades.max_level(), 5);
    EXPECT_FALSE(s.level->show_comic_idx);
    const std::vector<std::string> locked =
        iron ? std::vector<std::string>{"tower_build_mage", "tower_build_archer"}
             : std::vector<std::string>{};
    EXPECT_EQ(s.level->locked_towers, locked);
    EXPECT_EQ(s.level->locked_hero, false);
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 16u);
    for (const auto& [id, e] : holders) {
      SCOPED_TRACE(id);
      EXPECT_EQ(e->template_name,
                !iron && blocked.count(id) ? "tower_holder_blocked_underground" : "tower_holder");
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(5), (NavMeshRow{8, 8, 3, 15}));
    EXPECT_EQ(s.level->nav_mesh->at(9), (NavMeshRow{std::nullopt, std::nullopt, 8, 7}));
    // The first nodes of paths 1, 2 and 5 take no query; 1 and 5 start in sight, so their
    // next nodes do.
    for (const auto& [pi, last] : std::map<int, int>{{1, 15}, {2, 18}, {5, 10}}) {
      EXPECT_FALSE(path_db.is_node_valid(pi, 1)) << pi;
      EXPECT_FALSE(path_db.is_node_valid(pi, last)) << pi;
      if (pi != 2) {
        EXPECT_TRUE(path_db.is_node_valid(pi, last + 1)) << pi;
      }
    }
    ASSERT_TRUE(dragon());
    const BlackDragon* d = dragon()->get<BlackDragon>();
    EXPECT_EQ(*dragon()->pos, d->sleep_pos);
    EXPECT_EQ(d->sleep_pos, (Point{610, 579}));
    ASSERT_EQ(d->dragon_paths.size(), 4u);
    const std::vector<std::pair<double, std::vector<double>>> lines = {
        {468, {165, 530}}, {305, {300, 450}}, {305, {600, 765}}, {305, {300, 450, 600, 765}}};
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(d->dragon_paths[i].y, lines[i].first) << i;
      EXPECT_EQ(d->dragon_paths[i].x_ranges, lines[i].second) << i;
    }
    ASSERT_TRUE(pile());
    EXPECT_EQ(*pile()->pos, (Point{605, 679}));
    EXPECT_EQ(pile()->get<DragonGold>()->dragon, dragon());
    EXPECT_EQ(pile()->get<DragonGold>()->gold_to_steal, 100);
    for (int b = 1; b <= 6; ++b) EXPECT_EQ(of("decal_bat_flying_" + std::to_string(b)).size(), 1u);
    EXPECT_EQ(of("background_sounds_underground").size(), 1u);
    stop();
  }
}

// Groups 4, 7 and 9 in turn: each row counts from the first tick the stage saw its group, rows
// 3 to 5 of group 9 at 10, 30 and 40 s. Group 10 is left 50 s in, so its 60 s row is dropped;
// group 12's rows count from when it comes.
TEST_P(Stage13, CampaignRaidsCountFromTheirGroupsAndARowWhoseGroupIsLeftIsDropped) {
  start_cave(GAME_MODE_CAMPAIGN, true);
  send_group(1);
  run(5);
  EXPECT_TRUE(raids_.empty());
  const double four = send_group(4);
  run(22);
  expect_raid(0, 4, 20, 1, 20, four);
  const double seven = send_group(7);
  run(27);
  expect_raid(1, 7, 25, 4, 25, seven);
  const double nine = send_group(9);
  run(45);
  expect_raid(2, 9, 10, 1, 10, nine);
  expect_raid(3, 9, 30, 3, 30, nine);
  expect_raid(4, 9, 40, 2, 40, nine);
  const double ten = send_group(10);
  run(50);
  expect_raid(5, 10, 30, 2, 30, ten);
  expect_raid(6, 10, 45, 3, 45, ten);
  send_group(11);
  run(20);
  EXPECT_EQ(raids_.size(), 7u);
  const double twelve = send_group(12);
  run(17);
  EXPECT_EQ(raids_.size(), 8u);
  expect_raid(7, 12, 15, 1, 15, twelve);
}

// Iron runs its four raids off group 1: 10, 110, 230 and 320 s into it.
TEST_P(Stage13, IronRaidsFourTimesOnGroupOnesClock) {
  start_cave(GAME_MODE_IRON, true);
  const double one = send_group(1);
  run(322);
  ASSERT_EQ(raids_.size(), 4u);
  expect_raid(0, 1, 10, 3, 10, one);
  expect_raid(1, 1, 110, 2, 110, one);
  expect_raid(2, 1, 230, 1, 230, one);
  expect_raid(3, 1, 320, 4, 320, one);
  for (const Raid& r : raids_) {
    EXPECT_EQ(r.row.min_time, 5);
    EXPECT_EQ(r.row.max_time, 6);
  }
}

// Heroic's first two raids with the real dragon: the pile pays nothing while the dragon sleeps,
// 100 for the first tap of a raid and nothing for the second; the next raid re-arms it.
TEST_P(Stage13, ThePilePaysAHundredOncePerRaid) {
  Store& s = start_cave(GAME_MODE_HEROIC, false);
  EntityPtr gold = pile();
  const BlackDragon* d = dragon()->get<BlackDragon>();
  auto tap = [&] {
    gold->ui->clicked = true;
    const int before = s.player_gold;
    ticks(static_cast<int>(2.0 / TICK_LENGTH));
    return s.player_gold - before;
  };
  send_group(1);
  ticks(static_cast<int>(5.0 / TICK_LENGTH));
  EXPECT_EQ(tap(), 0);
  for (int raid = 1; raid <= 2; ++raid) {
    SCOPED_TRACE(raid);
    if (raid == 2) send_group(2);
    const double end = now() + 15;
    while (now() < end && !d->can_steal_gold) ticks(1);
    ASSERT_TRUE(d->can_steal_gold);
    EXPECT_EQ(tap(), 100);
    EXPECT_EQ(tap(), 0);
    while (now() < end + 10 && d->can_steal_gold) ticks(1);
    EXPECT_EQ(tap(), 0);
  }
}

TEST_P(Stage13, ARestartSetsTheDragonAndItsPileAfresh) {
  Store& s = start_cave(GAME_MODE_HEROIC, false);
  const EntityPtr first = dragon();
  const size_t entities = s.entities.size();
  send_group(1);
  ticks(static_cast<int>(12.0 / TICK_LENGTH));
  game_->restart();
  ticks(2);
  ASSERT_TRUE(dragon());
  EXPECT_NE(dragon(), first);
  EXPECT_EQ(pile()->get<DragonGold>()->dragon, dragon());
  EXPECT_FALSE(dragon()->get<BlackDragon>()->attack_requested);
  EXPECT_EQ(s.entities.size(), entities);
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage13, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
