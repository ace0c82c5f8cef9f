// Stage 10, the volcano, as the battle screen starts and restarts it, at both tick lengths: its
// rules, build sites and narrow paths by mode, the sacrifices' timetable (the test sends the
// groups and kills or spares the carriers), the eruption with its bombs, and iron's volcano.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/achievements_data.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

using stage_tests::EPS;
const Point LAUNCH[] = {{595, 446}, {623, 459}, {634, 442}};

class Stage10 : public stage_tests::DesertStages {
 protected:
  void SetUp() override {
    DesertStages::SetUp();
    hook_ = signals::register_handler(SGN_GAME_VICTORY, [this](Store*) { won_at_ = now(); });
    // The game's achievements, and those awarded.
    achievements.init(achievements_data::load());
    got_ = signals::register_handler(SGN_GOT_ACHIEVEMENT,
                                     [this](std::string name) { awards_.push_back(name); });
  }
  void TearDown() override {
    signals::remove(hook_);
    signals::remove(got_);
    DesertStages::TearDown();
    achievements.init({});
  }
  bool awarded(const std::string& name) const {
    return std::count(awards_.begin(), awards_.end(), name) > 0;
  }

  // One bomb seen: when it left and from where.
  struct Bomb {
    double at;
    Point from;
    Point to;
  };

  Store& start_volcano(int mode) {
    Store& s = start("level10", mode);
    // The hero is in from the second tick.
    ticks(2);
    s.lives = 10000;
    seen_.clear();
    bombs_.clear();
    carriers_.clear();
    return s;
  }
  // Ticks `seconds`, noting every carrier and bomb that appears; stops early when `done` holds.
  bool run(double seconds, const std::function<bool()>& done = {}) {
    const double end = now() + seconds - EPS;
    while (now() < end) {
      ticks(1);
      for (const auto& [id, e] : store_->entities) {
        if (!seen_.insert(id).second) continue;
        if (e->template_name == "enemy_cannibal_volcano") carriers_.push_back({e, now()});
        if (e->template_name == "bomb_volcano") {
          bombs_.push_back({now(), *e->bullet->from, *e->bullet->to});
        }
      }
      if (done && done()) return true;
    }
    return false;
  }
  void kill(const EntityPtr& e) {
    EntityPtr d = entity_db.create_entity("damage");
    d->damage->damage_type = DAMAGE_INSTAKILL;
    d->damage->target_id = e->id;
    script_utils::queue_damage(store_.get(), d);
  }
  std::string phase_of(const EntityPtr& e) const {
    const SetPiece* s = e ? e->get<SetPiece>() : nullptr;
    return s && s->phase.is_string() ? s->phase.as_string() : std::string();
  }
  const Sprite* lava() const {
    for (const EntityPtr& e : of("decal")) {
      const Sprite* s = utils::first_sprite(*e);
      if (s && s->name == "volcano_lava_waves") return s;
    }
    return nullptr;
  }
  bool erupting() const {
    const Sprite* s = lava();
    return s && !s->hidden;
  }
  std::vector<double> bubble_delays() const {
    std::vector<double> out;
    for (const EntityPtr& b : of("decal_volcano_bubble")) {
      out.push_back(b->delayed_play->delay.value_or(-1));
    }
    return out;
  }
  bool smokes_on() const {
    for (const EntityPtr& m : of("decal_volcano_smoke")) {
      if (m->delayed_play->disabled) return false;
    }
    return !of("decal_volcano_smoke").empty();
  }
  // A hero that does not fall to the bombs, so that every bomb has its target.
  EntityPtr tough_hero() {
    for (const auto& [id, e] : store_->entities) {
      if (e->hero && e->health) {
        e->health->hp_max = 1e7;
        e->health->hp = 1e7;
        return e;
      }
    }
    return nullptr;
  }
  // The battle won: waves out, no enemy left.

  struct Seen {
    EntityPtr e;
    double at;
  };
  std::set<int> seen_;
  std::vector<Seen> carriers_;
  std::vector<Bomb> bombs_;
  double won_at_ = -1;
  signals::Handle hook_;
  signals::Handle got_;
  std::vector<std::string> awards_;
};

TEST_P(Stage10, EachModeSetsItsRulesBuildSitesAndNarrowPaths) {
  struct Case {
    int mode;
    int cap;
    std::vector<std::string> locked;
    std::set<std::string> blocked;
  } cases[] = {
      {GAME_MODE_CAMPAIGN, 5, {}, {"2", "9", "10", "14", "16"}},
      {GAME_MODE_HEROIC, 4, {}, {"2", "4", "9", "10", "13", "15"}},
      {GAME_MODE_IRON,
       4,
       {"tower_build_mage", "tower_build_engineer"},
       {"2", "9", "10", "14", "16"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start("level10", c.mode);
    ticks(1);
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_JUNGLE);
    EXPECT_EQ(upgrades.max_level(), c.cap);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    EXPECT_EQ(s.level->locked_hero, false);
    EXPECT_EQ(s.level->locked_powers, std::vector<bool>{});
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 16u);
    EXPECT_FALSE(holders.count("7"));
    for (const auto& [id, e] : holders) {
      SCOPED_TRACE(id);
      EXPECT_EQ(e->template_name,
                c.blocked.count(id) ? "tower_holder_blocked_jungle" : "tower_holder");
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(15), (NavMeshRow{14, 13, 10, 10}));
    EXPECT_EQ(s.level->nav_mesh->at(3), (NavMeshRow{std::nullopt, 17, 6, std::nullopt}));
    // The volcano's paths: narrow, and closed to exit queries only.
    for (int pi : {3, 4}) {
      SCOPED_TRACE(pi);
      EXPECT_EQ(path_db.path_width(pi), 10);
      for (int ni : {10, 30, 60, path_db.node_count(pi) - 1}) {
        EXPECT_FALSE(path_db.is_node_valid(pi, ni, NF_NO_EXIT)) << ni;
        EXPECT_TRUE(path_db.is_node_valid(pi, ni)) << ni;
      }
      const Point near = path_db.node_pos(pi, 1, 60);
      EXPECT_TRUE(path_db.valid_node_nearby(near.x + 8, near.y));
      EXPECT_FALSE(path_db.valid_node_nearby(near.x + 8, near.y, 1, NF_NO_EXIT));
    }
    EXPECT_EQ(path_db.path_width(1), 42);
    EXPECT_TRUE(path_db.is_node_valid(1, 30, NF_NO_EXIT));
    // A quiet volcano: lava hidden, seven bubbles every 5 s, three smokes off.
    ASSERT_TRUE(lava());
    EXPECT_TRUE(lava()->hidden);
    EXPECT_EQ(bubble_delays(), std::vector<double>(7, 5));
    EXPECT_EQ(of("decal_volcano_smoke").size(), 3u);
    EXPECT_FALSE(smokes_on());
    stop();
  }
}

TEST_P(Stage10, CampaignSacrificesFollowTheirGroupsAndTheirDelays) {
  start_volcano(GAME_MODE_CAMPAIGN);
  const std::map<int, double> table = {{3, 52}, {5, 27}, {7, 20}, {10, 72}, {13, 24}, {14, 1}};
  for (int g = 1; g <= 14; ++g) {
    SCOPED_TRACE(g);
    const double seen = send_group(g);
    auto it = table.find(g);
    const double wait = it == table.end() ? 80 : it->second + 2;
    const size_t before = carriers_.size();
    run(wait, [&] { return carriers_.size() > before; });
    if (it == table.end()) {
      EXPECT_EQ(carriers_.size(), before);
      continue;
    }
    ASSERT_EQ(carriers_.size(), before + 1);
    EXPECT_NEAR(carriers_.back().at - seen, it->second, 2 * TICK_LENGTH + EPS);
    EXPECT_EQ(carriers_.back().e->nav_path->pi, 3);
    // Killed at once: the stage hears "princess_saved" and nothing erupts.
    kill(carriers_.back().e);
    run(5);
    EXPECT_EQ(phase_of(carriers_.back().e), "princess_saved");
    EXPECT_FALSE(erupting());
  }
}

TEST_P(Stage10, HeroicSacrificesEveryGroupAndALateOneDelaysTheNext) {
  start_volcano(GAME_MODE_HEROIC);
  double seen = send_group(1);
  run(12, [&] { return !carriers_.empty(); });
  ASSERT_EQ(carriers_.size(), 1u);
  EXPECT_NEAR(carriers_[0].at - seen, 10, 2 * TICK_LENGTH + EPS);
  // Group 2 begins while the carrier is still walking; group 3 while he still is. The stage
  // goes on only once he is killed, with group 3 and its own 10 s.
  send_group(2);
  run(2);
  send_group(3);
  run(2);
  ASSERT_EQ(carriers_.size(), 1u);
  kill(carriers_[0].e);
  ASSERT_TRUE(run(2, [&] { return !phase_of(carriers_[0].e).empty(); }));
  // The stage reads the report on the next tick.
  const double reported = now() + TICK_LENGTH;
  run(12, [&] { return carriers_.size() > 1; });
  ASSERT_EQ(carriers_.size(), 2u);
  EXPECT_NEAR(carriers_[1].at - reported, 10, 2 * TICK_LENGTH + EPS);
  kill(carriers_[1].e);
  run(3);
  // Groups 4 to 6: one each, 10 s after it begins; 7 has none.
  for (int g = 4; g <= 7; ++g) {
    SCOPED_TRACE(g);
    seen = send_group(g);
    const size_t before = carriers_.size();
    run(g == 7 ? 40 : 12, [&] { return carriers_.size() > before; });
    if (g == 7) {
      EXPECT_EQ(carriers_.size(), before);
      continue;
    }
    ASSERT_EQ(carriers_.size(), before + 1);
    EXPECT_NEAR(carriers_.back().at - seen, 10, 2 * TICK_LENGTH + EPS);
    kill(carriers_.back().e);
    run(3);
  }
  EXPECT_FALSE(erupting());
}

TEST_P(Stage10, AThrownCaptiveMakesOneEruptionOfTenBombsFromTheCratersInTurn) {
  start_volcano(GAME_MODE_HEROIC);
  EntityPtr hero = tough_hero();
  ASSERT_TRUE(hero);
  send_group(1);
  ASSERT_TRUE(run(12, [&] { return !carriers_.empty(); }));
  const EntityPtr carrier = carriers_[0].e;
  // Nobody stops him: he reaches node 56 and throws her in.
  ASSERT_TRUE(run(120, [&] { return erupting(); }));
  EXPECT_EQ(phase_of(carrier), "princess_thrown");
  EXPECT_GE(carrier->nav_path->ni, 56);
  const double began = now();
  EXPECT_EQ(bubble_delays(), std::vector<double>(7, 2.5));
  EXPECT_TRUE(smokes_on());
  run(31, [&] { return !erupting(); });
  EXPECT_FALSE(erupting());
  EXPECT_NEAR(now() - began, 30, 2 * TICK_LENGTH + EPS);
  // The last bomb, thrown as the eruption ends, is in on the next tick.
  run(2 * TICK_LENGTH);
  ASSERT_EQ(bombs_.size(), 10u);
  for (size_t i = 0; i < bombs_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(bombs_[i].at - began, 3.0 * (i + 1), 2 * TICK_LENGTH + EPS);
    EXPECT_EQ(bombs_[i].from, LAUNCH[i % 3]);
  }
  // Quiet again; nothing more comes from this sacrifice.
  EXPECT_EQ(bubble_delays(), std::vector<double>(7, 5));
  EXPECT_FALSE(smokes_on());
  run(10);
  EXPECT_EQ(bombs_.size(), 10u);
}

TEST_P(Stage10, AKilledCarrierSavesTheCaptiveAndCausesNoEruption) {
  Store& s = start_volcano(GAME_MODE_CAMPAIGN);
  (void)s;
  send_group(3);
  ASSERT_TRUE(run(55, [&] { return !carriers_.empty(); }));
  run(6);
  kill(carriers_[0].e);
  run(2, [&] { return !phase_of(carriers_[0].e).empty(); });
  EXPECT_EQ(phase_of(carriers_[0].e), "princess_saved");
  // The captive walks off and the achievement follows.
  run(2 * TICK_LENGTH);
  ASSERT_EQ(of("decal_volcano_virgin").size(), 1u);
  EXPECT_TRUE(run(30, [this] { return awarded("SAVETHEPRINCESS"); }));
  EXPECT_FALSE(erupting());
  EXPECT_TRUE(bombs_.empty());
}

TEST_P(Stage10, IronErupts2SecondsInBombsEvery8SecondsAndStopsAtTheVictory) {
  start_volcano(GAME_MODE_IRON);
  EntityPtr hero = tough_hero();
  ASSERT_TRUE(hero);
  const double seen = send_group(1);
  ASSERT_TRUE(run(4, [&] { return erupting(); }));
  EXPECT_NEAR(now() - seen, 2, 2 * TICK_LENGTH + EPS);
  const double began = now();
  // Past the first block of 30 s the next goes on, its craters again from the first.
  run(50);
  EXPECT_TRUE(carriers_.empty());
  ASSERT_EQ(bombs_.size(), 6u);
  const double at[] = {8, 16, 24, 32, 40, 48};
  const Point from[] = {LAUNCH[0], LAUNCH[1], LAUNCH[2], LAUNCH[0], LAUNCH[0], LAUNCH[1]};
  for (size_t i = 0; i < bombs_.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bombs_[i].from, from[i]);
    EXPECT_NEAR(bombs_[i].at - began, at[i], 3 * TICK_LENGTH + EPS);
    EXPECT_EQ(bombs_[i].to, utils::pos_of(hero.get()));
  }
  // Won during the eruption: it stops there, the lava still showing, and the stage ends.
  end_waves();
  run(3);
  EXPECT_GE(won_at_, 0);
  EXPECT_TRUE(erupting());
  run(20);
  EXPECT_EQ(bombs_.size(), 6u);
}

TEST_P(Stage10, NoSoldierNoBombAndTheCraterCycleWaits) {
  start_volcano(GAME_MODE_IRON);
  EntityPtr hero = tough_hero();
  ASSERT_TRUE(hero);
  // No soldier on the field for the first two bombs: the block fires nothing and keeps its
  // first crater for the bomb it does fire.
  level_utils::queue_remove(store_.get(), hero);
  send_group(1);
  ASSERT_TRUE(run(4, [&] { return erupting(); }));
  const double began = now();
  run(20);
  EXPECT_TRUE(bombs_.empty());
  EntityPtr soldier = entity_db.create_entity("soldier_militia");
  ASSERT_TRUE(soldier);
  soldier->pos->x = 300;
  soldier->pos->y = 420;
  soldier->health->hp_max = 1e7;
  soldier->health->hp = 1e7;
  level_utils::queue_insert(store_.get(), soldier);
  run(6);
  ASSERT_EQ(bombs_.size(), 1u);
  EXPECT_NEAR(bombs_[0].at - began, 24, 3 * TICK_LENGTH + EPS);
  EXPECT_EQ(bombs_[0].from, LAUNCH[0]);
}

TEST_P(Stage10, ARestartSetsTheVolcanoAndTheTimetableAfresh) {
  Store& s = start_volcano(GAME_MODE_IRON);
  tough_hero();
  send_group(1);
  ASSERT_TRUE(run(4, [&] { return erupting(); }));
  const std::vector<EntityPtr> old_bubbles = of("decal_volcano_bubble");
  game_->restart();
  ticks(2);
  s.lives = 10000;
  seen_.clear();
  bombs_.clear();
  EXPECT_FALSE(erupting());
  const std::vector<EntityPtr> bubbles = of("decal_volcano_bubble");
  ASSERT_EQ(bubbles.size(), 7u);
  for (const EntityPtr& b : bubbles) {
    EXPECT_EQ(std::count(old_bubbles.begin(), old_bubbles.end(), b), 0)
        << "a bubble of the last run";
  }
  EXPECT_EQ(bubble_delays(), std::vector<double>(7, 5));
  EXPECT_FALSE(smokes_on());
  EXPECT_EQ(s.wave_group_number, 0);
  // The new run's volcano follows the new run's first group.
  tough_hero();
  const double seen = send_group(1);
  ASSERT_TRUE(run(4, [&] { return erupting(); }));
  EXPECT_NEAR(now() - seen, 2, 2 * TICK_LENGTH + EPS);
  EXPECT_EQ(bubble_delays(), std::vector<double>(7, 2.5));
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage10, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
