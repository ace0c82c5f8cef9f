// Stage 09, the alien nest, as the battle screen starts and restarts it, at both tick lengths:
// its rules and build sites by mode, and the egg timetable driven group by group.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/level_utils.h"
#include "all/pending_content.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

class Stage09 : public stage_tests::DesertStages {
 protected:
  // One egg opening seen: the egg (by its place in the egg table: "top 1" .. "bottom 3") and
  // when.
  struct Opening {
    std::string egg;
    double at = 0;
  };

  Store& start_nest(int mode) {
    Store& s = start("level09", mode);
    ticks(1);
    // Enough lives for every breeder let through.
    s.lives = 10000;
    eggs_ = of("alien_egg");
    opened_.assign(eggs_.size(), false);
    return s;
  }
  std::string name_of(const EntityPtr& egg) const {
    const Point at{egg->pos->x, egg->pos->y};
    const std::pair<const char*, std::vector<Point>> clutches[] = {
        {"top", {{657, 608}, {684, 594}, {685, 622}}},
        {"bottom", {{785, 497}, {812, 514}, {814, 484}}}};
    for (const auto& [clutch, places] : clutches) {
      for (size_t i = 0; i < places.size(); ++i) {
        if (places[i] == at) return std::string(clutch) + " " + std::to_string(i + 1);
      }
    }
    return "stray egg";
  }
  // Runs `seconds` of battle time, noting every egg that starts its opening.
  void run(double seconds) {
    const int n = static_cast<int>(seconds / TICK_LENGTH + 0.5);
    for (int t = 0; t < n; ++t) {
      ticks(1);
      for (size_t i = 0; i < eggs_.size(); ++i) {
        const Sprite* sp = utils::first_sprite(*eggs_[i]);
        const bool open = sp && sp->name == "open";
        if (open && !opened_[i]) {
          openings_.push_back({name_of(eggs_[i]), store_->tick_ts});
          ever_.push_back(openings_.back().egg);
        }
        opened_[i] = open;
      }
    }
  }
  // Sends a wave group as the wave system does; returns the time the stage sees it.
  double send_group(int n) {
    store_->wave_group_number = n;
    return store_->tick_ts + TICK_LENGTH;
  }
  std::vector<std::string> eggs_opened() const {
    std::vector<std::string> out;
    for (const Opening& o : openings_) out.push_back(o.egg);
    return out;
  }

  std::vector<EntityPtr> eggs_;
  std::vector<bool> opened_;
  std::vector<Opening> openings_;
  std::vector<std::string> ever_;  // every egg opening of the battle
};

TEST_P(Stage09, EachModeSetsItsRulesAndBuildSites) {
  const std::vector<std::string> every = {"1", "2",  "3",  "4",  "5",  "6",  "8",
                                          "9", "10", "11", "12", "13", "14", "15"};
  struct Case {
    int mode;
    int cap;
    std::vector<std::string> locked;
    std::map<std::string, std::string> special;  // the rest: `rest`
    std::string rest;
  } cases[] = {
      {GAME_MODE_CAMPAIGN,
       5,
       {"tower_mech"},
       {{"3", "tower_holder_blocked_jungle"},
        {"10", "tower_holder_blocked_jungle"},
        {"15", "tower_holder_blocked_jungle"}},
       "tower_holder"},
      {GAME_MODE_HEROIC, 4, {"tower_mech"}, {}, "tower_holder"},
      {GAME_MODE_IRON,
       4,
       {"tower_build_barrack", "tower_build_mage", "tower_mech"},
       {{"2", "tower_barrack_1"},
        {"9", "tower_barrack_1"},
        {"10", "tower_barrack_1"},
        {"15", "tower_barrack_1"}},
       "tower_holder_blocked_jungle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start("level09", c.mode);
    ticks(1);
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_JUNGLE);
    EXPECT_EQ(upgrades.max_level(), c.cap);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    EXPECT_EQ(s.level->locked_hero, false);
    EXPECT_EQ(s.level->locked_powers, std::vector<bool>{});
    std::map<std::string, EntityPtr> holders = by_holder();
    for (const std::string& id : every) {
      SCOPED_TRACE(id);
      auto it = c.special.find(id);
      const std::string want = it == c.special.end() ? c.rest : it->second;
      ASSERT_TRUE(holders.count(id));
      EXPECT_EQ(holders[id]->template_name, want);
    }
    EXPECT_EQ(holders.size(), every.size());
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(5), (NavMeshRow{6, 13, 15, 15}));
    EXPECT_EQ(s.level->nav_mesh->at(8), (NavMeshRow{std::nullopt, std::nullopt, 12, 13}));
    // The two clutches, each on its own path.
    std::map<int, int> by_path;
    for (const EntityPtr& egg : of("alien_egg")) ++by_path[egg->spawner->pi.value_or(0)];
    EXPECT_EQ(by_path, (std::map<int, int>{{4, 3}, {5, 3}}));
    EXPECT_EQ(of("decal_predator").size(), 1u);
    TearDown();
  }
}

TEST_P(Stage09, TheEggsOpenOnTheTimetableOfTheCurrentGroupOnly) {
  start_nest(GAME_MODE_CAMPAIGN);
  // Groups 1 to 4 open nothing.
  for (int g = 1; g <= 4; ++g) {
    send_group(g);
    run(40);
  }
  EXPECT_TRUE(openings_.empty());
  // Group 5: the first bottom egg, once, 12 s after the stage sees the group.
  const double seen5 = send_group(5);
  run(60);
  ASSERT_EQ(eggs_opened(), std::vector<std::string>{"bottom 1"});
  EXPECT_NEAR(openings_[0].at - seen5, 12, TICK_LENGTH * 1.5);
  // Group 14 opens two eggs of each clutch every 15 s; group 15 begins 40 s in, dropping the
  // third opening (due at 45 s), and starts its own first wait.
  openings_.clear();
  const double seen14 = send_group(14);
  run(40);
  const double seen15 = send_group(15);
  run(20);
  ASSERT_EQ(openings_.size(), 12u);
  for (size_t i = 0; i < openings_.size(); ++i) {
    SCOPED_TRACE(i);
    const double due = i < 8 ? seen14 + 15 * (i / 4 + 1) : seen15 + 15;
    EXPECT_NEAR(openings_[i].at, due, TICK_LENGTH * 1.5);
  }
  std::vector<std::string> names = eggs_opened();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::count(names.begin(), names.end(), "top 1"), 3);
  EXPECT_EQ(std::count(names.begin(), names.end(), "bottom 2"), 3);
  // The waves finishing during a wait drop what is left; no third egg has ever opened.
  openings_.clear();
  run(5);
  store_->waves_finished = true;
  run(60);
  EXPECT_TRUE(openings_.empty());
  for (const std::string& egg : ever_) EXPECT_NE(egg.back(), '3') << egg;
}

TEST_P(Stage09, NoThirdEggEverOpens) {
  start_nest(GAME_MODE_HEROIC);
  for (int g = 5; g <= 15; ++g) {
    send_group(g);
    run(32);
  }
  EXPECT_FALSE(ever_.empty());
  for (const std::string& egg : ever_) EXPECT_NE(egg.back(), '3') << egg;
}

TEST_P(Stage09, IronsSingleGroupOpensNoEgg) {
  Store& s = start_nest(GAME_MODE_IRON);
  s.send_next_wave = true;
  for (int i = 0; i < 40 && !s.waves_finished; ++i) run(10);
  EXPECT_TRUE(s.waves_finished);
  EXPECT_EQ(s.wave_group_number, 1);
  run(30);
  EXPECT_TRUE(openings_.empty());
}

TEST_P(Stage09, ARestartSetsEggsAndTimetableAfresh) {
  Store& s = start_nest(GAME_MODE_CAMPAIGN);
  send_group(5);
  run(14);
  ASSERT_EQ(eggs_opened(), std::vector<std::string>{"bottom 1"});
  const size_t entities = s.entities.size();
  game_->restart();
  ticks(1);
  s.lives = 10000;
  const std::vector<EntityPtr> fresh = of("alien_egg");
  EXPECT_EQ(fresh.size(), 6u);
  for (const EntityPtr& egg : fresh) {
    EXPECT_EQ(std::count(eggs_.begin(), eggs_.end(), egg), 0) << "an egg of the last run";
  }
  EXPECT_EQ(of("decal_predator").size(), 1u);
  EXPECT_EQ(s.wave_group_number, 0);
  // The new run's eggs follow the table from its start.
  eggs_ = fresh;
  opened_.assign(eggs_.size(), false);
  openings_.clear();
  const double seen5 = send_group(5);
  run(14);
  ASSERT_EQ(eggs_opened(), std::vector<std::string>{"bottom 1"});
  EXPECT_NEAR(openings_[0].at - seen5, 12, TICK_LENGTH * 1.5);
  // Nothing of the last run was kept or doubled.
  EXPECT_EQ(s.entities.size(), entities);
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage09, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
