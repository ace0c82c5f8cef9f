// Stage 07, the first jungle stage, as the battle screen starts and restarts it, at both tick
// lengths: its rules, build sites and groves by mode, the two woodcutters' scenes with the
// roads and the hidden site they open, and a restart that lays everything afresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

class Stage07 : public stage_tests::DesertStages {
 protected:
  Store& start_groves() {
    Store& s = start("level07", GAME_MODE_CAMPAIGN);
    ticks(2);
    // Enough lives for every creep let through.
    s.lives = 10000;
    return s;
  }
  EntityPtr holder(const std::string& id) const {
    std::map<std::string, EntityPtr> all = by_holder();
    return all.count(id) ? all[id] : nullptr;
  }
  static bool selectable(const EntityPtr& h) {
    return h->ui && h->ui->can_click && h->tower && h->tower->can_hover;
  }

  // What one woodcutter's scene did: when it began and ended (the priest queued), the cuts
  // heard, the trees left after each change, where the priest stands and on which road.
  struct Scene {
    double began = -1, ended = -1, path_opened = -1;
    int cuts = 0;
    std::vector<size_t> trees;
    EntityPtr priest;
  };
  // Runs until a new priest is on the field (at most `limit` seconds), watching `path`.
  Scene watch(double limit, int path) {
    Scene sc;
    const size_t priests = of("enemy_shaman_priest").size();
    const double t0 = store_->tick_ts;
    for (int i = 0; i < static_cast<int>(limit / TICK_LENGTH) && !sc.priest; ++i) {
      ticks(1);
      sc.cuts += static_cast<int>(std::count_if(
          sound_db.request_queue.begin(), sound_db.request_queue.end(),
          [](const auto& r) { return r.id == "SpecialCutTrees"; }));
      sound_db.request_queue.clear();
      const size_t n = of("decal_palm_tree").size();
      if (sc.trees.empty() || sc.trees.back() != n) sc.trees.push_back(n);
      if (sc.began < 0 && !of("decal_lumberjack_shaman").empty()) sc.began = store_->tick_ts - t0;
      if (sc.path_opened < 0 && path_db.is_path_active(path)) sc.path_opened = store_->tick_ts - t0;
      const std::vector<EntityPtr> now = of("enemy_shaman_priest");
      if (now.size() > priests) {
        sc.ended = store_->tick_ts - t0;
        for (const EntityPtr& p : now) {
          if (std::find(priests_.begin(), priests_.end(), p) == priests_.end()) sc.priest = p;
        }
        priests_ = now;
      }
    }
    return sc;
  }
  std::vector<EntityPtr> priests_;
};

TEST_P(Stage07, EachModeSetsItsRulesBuildSitesAndRoads) {
  const std::vector<std::string> order = {"3",  "2", "10", "5",  "4",  "9",  "14",
                                          "12", "6", "13", "7",  "1",  "11", "8",
                                          "15", "17", "18", "30", "31"};
  const std::vector<std::string> third = {"tower_totem", "tower_necromancer", "tower_mech"};
  struct Case {
    int mode;
    int cap;
    std::vector<std::string> locked;
    std::string amazons;
    std::vector<std::string> overgrown;
    bool groves;
  } cases[] = {
      {GAME_MODE_CAMPAIGN, 5, third, "5", {"1", "4", "31"}, true},
      {GAME_MODE_HEROIC, 3, third, "5", {"2", "4", "9", "17"}, false},
      {GAME_MODE_IRON,
       3,
       {"tower_build_archer", "tower_necromancer", "tower_build_engineer"},
       "3",
       {"2", "4", "5", "8", "9", "17"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start("level07", c.mode);
    ticks(2);
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_JUNGLE);
    EXPECT_EQ(upgrades.max_level(), c.cap);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    EXPECT_EQ(s.level->locked_hero, false);
    EXPECT_EQ(s.level->locked_powers, std::vector<bool>{});
    EXPECT_EQ(s.level->show_comic_idx, 2);
    // The locations in the design's order, the loader's 4 added to the heights.
    std::vector<std::string> ids;
    for (const StageHolder& h : s.level->locations.holders) ids.push_back(h.id);
    EXPECT_EQ(ids, order);
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), order.size());
    for (const std::string& id : order) {
      SCOPED_TRACE(id);
      ASSERT_TRUE(holders.count(id));
      std::string want = "tower_holder";
      if (id == c.amazons) want = "tower_barrack_amazonas";
      if (std::count(c.overgrown.begin(), c.overgrown.end(), id)) {
        want = "tower_holder_blocked_jungle";
      }
      EXPECT_EQ(holders[id]->template_name, want);
      // Only the site behind the campaign's left grove is out of reach at the start.
      EXPECT_EQ(selectable(holders[id]), !(c.groves && id == "18"));
    }
    EXPECT_EQ(Point(holders["18"]->pos->x, holders["18"]->pos->y), Point(176, 242));
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->size(), 19u);
    EXPECT_EQ(s.level->nav_mesh->at(6), (NavMeshRow{5, std::nullopt, 7, 5}));
    EXPECT_EQ(s.level->nav_mesh->at(18), (NavMeshRow{10, 13, std::nullopt, std::nullopt}));
    // Paths 3 and 4 are shut behind the groves only in the campaign.
    for (int pi = 1; pi <= 4; ++pi) {
      SCOPED_TRACE(pi);
      EXPECT_EQ(path_db.is_path_active(pi), !(c.groves && pi >= 3));
    }
    EXPECT_EQ(of("decal_palm_tree").size(), c.groves ? 39u : 0u);
    EXPECT_EQ(of("decal_palm_land").size(), c.groves ? 8u : 0u);
    EXPECT_EQ(of("decal_predator").size(), 1u);
    EXPECT_EQ(of("decal_monkey_run").size(), 2u);
    EXPECT_EQ(of("background_sounds_jungle").size(), 1u);
    TearDown();
  }
}

TEST_P(Stage07, TheGrovesStandWhereTheAuthoredLayoutPutsThem) {
  start_groves();
  const std::vector<EntityPtr> trees = of("decal_palm_tree");
  ASSERT_EQ(trees.size(), 39u);
  std::vector<Point> at;
  for (const EntityPtr& t : trees) at.push_back({t->pos->x, t->pos->y});
  auto has = [&](Point p) {
    return std::any_of(at.begin(), at.end(), [&](Point q) {
      return std::abs(q.x - p.x) < 1e-6 && std::abs(q.y - p.y) < 1e-6;
    });
  };
  EXPECT_TRUE(has({-204.8, 179.2})) << "the first left tree";
  EXPECT_TRUE(has({1105.92, 459.52})) << "the first right tree";
  // The covers: "Stage07_0006" to "_0013", still pictures on the field's centre.
  std::vector<std::string> covers;
  for (const EntityPtr& c : of("decal_palm_land")) {
    const Sprite* sp = utils::first_sprite(c.get());
    covers.push_back(sp->name.str());
    EXPECT_FALSE(sp->animated);
    EXPECT_EQ(Point(c->pos->x, c->pos->y), Point(REF_W / 2, REF_H / 2));
  }
  std::sort(covers.begin(), covers.end());
  EXPECT_EQ(covers.front(), "Stage07_0006");
  EXPECT_EQ(covers.back(), "Stage07_0013");
  // The predator and its bit.
  const EntityPtr predator = of("decal_predator").front();
  EXPECT_EQ(Point(predator->pos->x, predator->pos->y), Point(98, 576));
  const zcore::Value& flag = predator->click_play->achievement_flag.value;
  EXPECT_EQ(flag[1].string_or(""), "YOUAREONEUGLYMOTHERFUCKER");
  EXPECT_EQ(flag[2].number_or(0), 1);
}

// Group 6 has the left grove felled (about 16.5 s), then path 3 and holder 18 open; group 10
// the right one (about 8.6 s), then path 4.
TEST_P(Stage07, EachWoodcutterFellsHisGroveAndHisRoadOpensAfter) {
  Store& s = start_groves();
  const EntityPtr site = holder("18");
  ASSERT_TRUE(site);
  s.wave_group_number = 5;
  ticks(10);
  EXPECT_TRUE(of("decal_lumberjack_shaman").empty());
  s.wave_group_number = 6;
  Scene left = watch(25, 3);
  ASSERT_TRUE(left.priest);
  // Queued on the stage's first resume after the group, on the field a tick later.
  EXPECT_NEAR(left.began, 2 * TICK_LENGTH, 1e-6);
  EXPECT_NEAR(left.ended - left.began, 16.5, 0.4);
  EXPECT_EQ(left.cuts, 5);
  EXPECT_EQ(left.trees, (std::vector<size_t>{39, 33, 27, 24, 20, 16}));
  // The road opens once the scene has ended (the priest queued), not before; the site too.
  EXPECT_NEAR(left.path_opened, left.ended - TICK_LENGTH, 1e-6);
  EXPECT_TRUE(selectable(site));
  EXPECT_FALSE(path_db.is_path_active(4));
  EXPECT_LT(std::hypot(left.priest->pos->x - 192, left.priest->pos->y - 310), 25);
  EXPECT_EQ(left.priest->nav_path->pi, 3);
  EXPECT_EQ(left.priest->nav_path->spi, 1);
  ticks(5);
  EXPECT_TRUE(of("decal_lumberjack_shaman").empty());
  // The right grove waits for group 10.
  s.wave_group_number = 9;
  ticks(10);
  EXPECT_TRUE(of("decal_lumberjack_shaman").empty());
  s.wave_group_number = 10;
  Scene right = watch(15, 4);
  ASSERT_TRUE(right.priest);
  EXPECT_NEAR(right.ended - right.began, 8.6, 0.3);
  EXPECT_EQ(right.cuts, 3);
  EXPECT_EQ(right.trees, (std::vector<size_t>{16, 10, 3, 0}));
  EXPECT_NEAR(right.path_opened, right.ended - TICK_LENGTH, 1e-6);
  EXPECT_LT(std::hypot(right.priest->pos->x - 1000, right.priest->pos->y - 440), 25);
  EXPECT_EQ(right.priest->nav_path->pi, 4);
  const std::vector<PathDb::NearestNode> near = path_db.nearest_nodes(1000, 440);
  ASSERT_FALSE(near.empty());
  EXPECT_EQ(right.priest->nav_path->ni, near.front().ni + 3);
  ticks(5);
  EXPECT_TRUE(of("decal_palm_land").empty());
}

// Group 10 sent during the left scene: the right scene waits for it, and starts on the tick
// path 3 opens.
TEST_P(Stage07, TheScenesNeverOverlap) {
  Store& s = start_groves();
  s.wave_group_number = 6;
  ticks(60);
  s.wave_group_number = 10;
  double opened3 = -1, right_began = -1;
  for (int i = 0; i < static_cast<int>(30 / TICK_LENGTH) && right_began < 0; ++i) {
    ticks(1);
    // Never two woodcutters at once.
    ASSERT_LE(of("decal_lumberjack_shaman").size(), 1u) << "at " << s.tick_ts;
    if (opened3 < 0 && path_db.is_path_active(3)) opened3 = s.tick_ts;
    for (const EntityPtr& w : of("decal_lumberjack_shaman")) {
      const Sprite* sp = utils::first_sprite(w.get());
      if (sp && sp->flip_x && right_began < 0) right_began = s.tick_ts;
    }
  }
  ASSERT_GE(opened3, 0);
  // Queued on the tick path 3 opens, the right woodcutter is on the field on the next.
  EXPECT_NEAR(right_began, opened3 + TICK_LENGTH, 1e-6);
}

TEST_P(Stage07, HeroicAndIronHaveNoGroveAndAllFourRoadsFromTheStart) {
  for (int mode : {GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    Store& s = start("level07", mode);
    ticks(2);
    s.lives = 10000;
    s.wave_group_number = 10;
    ticks(static_cast<int>(3 / TICK_LENGTH));
    EXPECT_TRUE(of("decal_lumberjack_shaman").empty());
    EXPECT_TRUE(of("enemy_shaman_priest").empty());
    for (int pi = 1; pi <= 4; ++pi) EXPECT_TRUE(path_db.is_path_active(pi)) << pi;
    TearDown();
  }
}

TEST_P(Stage07, ARestartLaysTheGrovesAndTheHiddenSiteAfresh) {
  Store& s = start_groves();
  s.wave_group_number = 6;
  ASSERT_TRUE(watch(25, 3).priest);
  const std::vector<EntityPtr> old_trees = of("decal_palm_tree");
  game_->restart();
  ticks(2);
  s.lives = 10000;
  EXPECT_EQ(s.wave_group_number, 0);
  EXPECT_EQ(of("decal_palm_tree").size(), 39u);
  EXPECT_EQ(of("decal_palm_land").size(), 8u);
  for (const EntityPtr& t : of("decal_palm_tree")) {
    EXPECT_EQ(std::count(old_trees.begin(), old_trees.end(), t), 0) << "a tree of the last run";
  }
  EXPECT_FALSE(path_db.is_path_active(3));
  EXPECT_FALSE(path_db.is_path_active(4));
  const EntityPtr site = holder("18");
  ASSERT_TRUE(site);
  EXPECT_FALSE(selectable(site));
  EXPECT_TRUE(of("enemy_shaman_priest").empty());
  // The new run's scene fells the new grove and frees the new site.
  priests_.clear();
  s.wave_group_number = 6;
  Scene again = watch(25, 3);
  ASSERT_TRUE(again.priest);
  EXPECT_EQ(again.cuts, 5);
  EXPECT_EQ(again.trees.back(), 16u);
  EXPECT_TRUE(selectable(site));
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage07, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
