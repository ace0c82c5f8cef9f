// Stage 18, the leviathan's bay, as the battle screen starts it, at both tick lengths: its rules
// and stage towers by mode, the campaign's tentacle turns (the test sends the groups: their
// seconds, the head's show before them, a turn cut short by the next group, one left to end on
// its own), and the boss fight after the waves (the scene, the boss on its lane, the HUD back
// after its rise, the 90 escorts on their timetable, the barricade's break, the end 3 s after the
// death), and a boss that leaves before it has risen.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/bosses/scripts_leviathan.h"

namespace {

using zcore::Point;

using stage_tests::EPS;
const std::set<std::string> ESCORTS = {"enemy_redspine", "enemy_deviltide", "enemy_greenfin",
                                       "enemy_bloodshell", "enemy_bluegale"};

class Stage18 : public stage_tests::DesertStages {
 protected:
  void SetUp() override {
    DesertStages::SetUp();
    hooks_ = {signals::register_handler(SGN_GAME_VICTORY, [this](Store*) { won_at_ = now(); }),
              signals::register_handler(SGN_SHOW_CURTAINS, [this] { said("curtains in"); }),
              signals::register_handler(SGN_HIDE_CURTAINS, [this] { said("curtains out"); }),
              signals::register_handler(SGN_HIDE_GUI, [this](bool) { said("hud hidden"); }),
              signals::register_handler(SGN_SHOW_GUI, [this] { said("hud back"); }),
              signals::register_handler(SGN_PAN_ZOOM_CAMERA, [this](double d, Point p, double z) {
                said("camera");
                camera_.push_back({d, p.x, p.y, z});
              })};
  }
  void TearDown() override {
    for (const signals::Handle& h : hooks_) signals::remove(h);
    DesertStages::TearDown();
  }
  void said(const std::string& what) { events_[what].push_back(now()); }

  Store& start_bay(int mode) {
    Store& s = start("level18", mode);
    ticks(2);
    s.lives = 100000;
    made_.clear();
    events_.clear();
    camera_.clear();
    won_at_ = -1;
    return s;
  }
  // Ticks `seconds`, noting every entity of a template of interest as it appears; stops early
  // when `done` holds.
  bool run(double seconds, const std::function<bool()>& done = {}) {
    return run_watching(
        seconds,
        [this](const EntityPtr& e) {
          const std::string& t = e->template_name;
          if (t == "leviathan_tentacle" || t == "leviathan_head" || ESCORTS.count(t)) {
            made_.push_back({e, now()});
          }
        },
        done);
  }
  std::vector<std::pair<EntityPtr, double>> made(const std::string& tpl) const {
    std::vector<std::pair<EntityPtr, double>> out;
    for (const auto& m : made_) {
      if (m.first->template_name == tpl) out.push_back(m);
    }
    return out;
  }
  bool alive(const EntityPtr& e) const {
    auto it = store_->entities.find(e->id);
    return it != store_->entities.end() && it->second == e;
  }
  static std::string phase_of(const EntityPtr& e) {
    const SetPiece* s = e ? e->get<SetPiece>() : nullptr;
    return s && s->phase.is_string() ? s->phase.as_string() : "";
  }
  // When the head's "show" ended: the tick its sprite turned to "idle".
  double head_idle_at(const EntityPtr& head, double within) {
    run(within, [&] { return utils::first_sprite(*head)->name.str() == "idle"; });
    return now();
  }

  struct Camera {
    double duration, x, y, zoom;
  };
  std::vector<std::pair<EntityPtr, double>> made_;
  std::map<std::string, std::vector<double>> events_;
  std::vector<Camera> camera_;
  double won_at_ = -1;
  std::vector<signals::Handle> hooks_;
};

TEST_P(Stage18, EachModeSetsItsRulesAndStageTowers) {
  struct Case {
    int mode;
    std::vector<std::string> locked;
    std::map<std::string, std::string> towers;
  } cases[] = {
      {GAME_MODE_CAMPAIGN, {}, {{"3", "tower_neptune_holder"}}},
      {GAME_MODE_HEROIC, {}, {{"3", "tower_archmage"}}},
      {GAME_MODE_IRON,
       {"tower_build_archer", "tower_build_barrack"},
       {{"3", "tower_neptune"}, {"4", "tower_neptune"}, {"8", "tower_neptune"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Store& s = start("level18", c.mode);
    ticks(2);
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_BEACH);
    EXPECT_EQ(s.level->locked_towers, c.locked);
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 14u);
    for (const auto& [id, e] : holders) {
      SCOPED_TRACE(id);
      auto want = c.towers.find(id);
      EXPECT_EQ(e->template_name, want == c.towers.end() ? "tower_holder" : want->second);
      // Only the heroic archmage cannot be sold.
      EXPECT_EQ(e->tower->can_be_sold, !(c.mode == GAME_MODE_HEROIC && id == "3"));
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(10), (NavMeshRow{12, 4, 4, 11}));
    EXPECT_EQ(of("decal_water_barricade").size(), 1u);
    EXPECT_EQ(of("decal_jumping_fish").size(), 8u);
    EXPECT_EQ(of("decal_water_wave_16").size(), 11u);
    EXPECT_EQ(of("decal_defense_flag_water").size(), 2u);
    EXPECT_EQ(of("decal_defense_flag").size(), 2u);
    stop();
  }
}

// Each group's turn: the groups without tentacles make none; in 9, 12 and 15 the head shows
// first and the seconds count from the end of its "show". Group 3's turn ends on its own when
// its tentacle has sunk; group 15's head hides once its last tentacle has sunk, while the group
// goes on. Every other turn is cut short by the next group once its last tentacle is out.
TEST_P(Stage18, TheTentacleTurnsOfTheCampaignGroups) {
  start_bay(GAME_MODE_CAMPAIGN);
  const std::vector<Point> places = {{317, 295}, {522, 207}, {695, 130}, {60, 437},
                                     {666, 595}, {626, 277}, {294, 612}};
  struct Row {
    double at;
    int place;
  };
  const std::map<int, std::vector<Row>> turns = {
      {3, {{3, 3}}},
      {6, {{2, 5}, {9, 4}}},
      {9, {{0, 2}, {8, 7}, {20, 6}}},
      {12, {{1, 5}, {5, 1}, {9, 6}}},
      {15, {{1, 2}, {1, 6}, {6, 5}, {11, 4}}},
  };
  const std::map<int, std::pair<Point, bool>> heads = {
      {9, {{236, 530}, true}}, {12, {{236, 530}, true}}, {15, {{786, 590}, false}}};
  for (int g = 1; g <= 16; ++g) {
    SCOPED_TRACE(g);
    const size_t tentacles_before = made("leviathan_tentacle").size();
    const size_t heads_before = made("leviathan_head").size();
    double base = send_group(g);
    auto turn = turns.find(g);
    if (turn == turns.end()) {
      run(2);
      EXPECT_EQ(made("leviathan_tentacle").size(), tentacles_before);
      EXPECT_EQ(made("leviathan_head").size(), heads_before);
      continue;
    }
    EntityPtr head;
    if (auto h = heads.find(g); h != heads.end()) {
      run(1, [&] { return made("leviathan_head").size() > heads_before; });
      ASSERT_EQ(made("leviathan_head").size(), heads_before + 1);
      head = made("leviathan_head").back().first;
      EXPECT_EQ(*head->pos, h->second.first);
      EXPECT_EQ(utils::first_sprite(*head)->flip_x, h->second.second);
      base = head_idle_at(head, 3);
      EXPECT_GT(base, made("leviathan_head").back().second + 0.9) << "the head's 1 s show";
    }
    const std::vector<Row>& rows = turn->second;
    run(rows.back().at + 1,
        [&] { return made("leviathan_tentacle").size() == tentacles_before + rows.size(); });
    const auto all = made("leviathan_tentacle");
    ASSERT_EQ(all.size(), tentacles_before + rows.size());
    for (size_t k = 0; k < rows.size(); ++k) {
      const auto& [t, at] = all[tentacles_before + k];
      EXPECT_NEAR(at - base, rows[k].at, 2 * TICK_LENGTH + EPS) << k;
      const Point want = places[static_cast<size_t>(rows[k].place - 1)];
      EXPECT_EQ(*t->pos, want) << k;
      const bool flip = rows[k].place <= 3 || rows[k].place == 5;
      EXPECT_EQ(t->get<LeviathanTentacle>()->flip, flip) << k;
    }
    if (g == 3 || g == 15) {
      // No tower stands in reach: the tentacles sink after their 8 s, the turn ends, the head
      // hides and goes while the group is still the same.
      run(14, [&] {
        for (size_t k = tentacles_before; k < all.size(); ++k) {
          if (alive(all[k].first)) return false;
        }
        return !head || !alive(head);
      });
      for (size_t k = tentacles_before; k < all.size(); ++k) {
        EXPECT_FALSE(alive(all[k].first)) << k;
        EXPECT_FALSE(all[k].first->get<LeviathanTentacle>()->interrupt) << k;
      }
      if (head) {
        EXPECT_FALSE(alive(head));
      }
      EXPECT_EQ(store_->wave_group_number, g);
    }
  }
}

// Group 9 called off by group 10 between its second and third tentacle: both let go and sink,
// the third is never made, the head hides.
TEST_P(Stage18, TheNextGroupCutsATurnShort) {
  start_bay(GAME_MODE_CAMPAIGN);
  send_group(1);
  run(1);
  send_group(9);
  run(1, [&] { return !made("leviathan_head").empty(); });
  ASSERT_EQ(made("leviathan_head").size(), 1u);
  EntityPtr head = made("leviathan_head")[0].first;
  head_idle_at(head, 3);
  run(9);
  ASSERT_EQ(made("leviathan_tentacle").size(), 2u);
  send_group(10);
  run(1);
  for (const auto& [t, at] : made("leviathan_tentacle")) {
    EXPECT_TRUE(t->get<LeviathanTentacle>()->interrupt);
  }
  EXPECT_EQ(utils::first_sprite(*head)->name.str(), "hide");
  run(15);
  EXPECT_EQ(made("leviathan_tentacle").size(), 2u);
  EXPECT_FALSE(alive(head));
}

// After the waves: the scene, the boss at the head of its lane, the HUD back 1 s after its rise,
// the escort from 6 s later (90 in all, the last at 157 to 166 s, each on path 2, 3 or 5), the
// barricade's break when the boss comes near it, and the end 3 s after its death.
TEST_P(Stage18, TheBossFightAfterTheWaves) {
  start_bay(GAME_MODE_CAMPAIGN);
  send_group(1);
  run(1);
  end_waves();
  run(2, [&] { return !events_["curtains in"].empty(); });
  ASSERT_EQ(events_["curtains in"].size(), 1u);
  const double scene = events_["curtains in"][0];
  EXPECT_EQ(events_["hud hidden"].size(), 1u);
  ASSERT_EQ(camera_.size(), 1u);
  EXPECT_EQ(camera_[0].duration, 2.5);
  EXPECT_EQ(Point(camera_[0].x, camera_[0].y), (Point{738, 576}));
  EXPECT_EQ(camera_[0].zoom, 2);
  run(1.2, [&] { return !of("eb_leviathan").empty(); });
  ASSERT_EQ(of("eb_leviathan").size(), 1u);
  EntityPtr boss = of("eb_leviathan")[0];
  EXPECT_NEAR(now() - scene, 1, 2 * TICK_LENGTH + EPS);
  EXPECT_EQ(boss->nav_path->pi, 6);
  EXPECT_EQ(*boss->pos, path_db.node_pos(6, 1, 1));
  const LeviathanBoss* lb = boss->get<LeviathanBoss>();
  EXPECT_EQ(lb->tentacle_pos.size(), 7u);
  EXPECT_EQ(lb->tentacle_seq.size(), 11u);
  EXPECT_TRUE(events_["hud back"].empty());

  run(6, [&] { return phase_of(boss) == "loop"; });
  ASSERT_EQ(phase_of(boss), "loop");
  const double risen = now();
  run(1.5, [&] { return !events_["hud back"].empty(); });
  ASSERT_EQ(events_["hud back"].size(), 1u);
  EXPECT_NEAR(events_["hud back"][0] - risen, 1, 2 * TICK_LENGTH + EPS);
  EXPECT_EQ(events_["curtains out"].size(), 1u);
  ASSERT_EQ(camera_.size(), 2u);
  EXPECT_EQ(Point(camera_[1].x, camera_[1].y), (Point{512, 384}));
  EXPECT_EQ(camera_[1].zoom, 1);
  const double escort = events_["hud back"][0] + 6;

  // The boss stays at the head of its lane while the escort comes.
  boss->motion->max_speed = 0;
  run(175);
  std::vector<std::pair<EntityPtr, double>> escorts;
  for (const auto& m : made_) {
    if (ESCORTS.count(m.first->template_name)) escorts.push_back(m);
  }
  ASSERT_EQ(escorts.size(), 90u);
  EXPECT_NEAR(escorts.front().second - escort, 0, 2 * TICK_LENGTH + EPS);
  EXPECT_GE(escorts.back().second - escort, 157 - EPS);
  EXPECT_LT(escorts.back().second - escort, 167 + 2 * TICK_LENGTH);
  int bloodshells_late = 0;
  for (const auto& [e, at] : escorts) {
    EXPECT_TRUE(e->nav_path->pi == 2 || e->nav_path->pi == 3 || e->nav_path->pi == 5);
    if (e->template_name == "enemy_bloodshell" && at - escort >= 157 - EPS) ++bloodshells_late;
  }
  EXPECT_EQ(bloodshells_late, 8);

  // Near the barricade it breaks: its "destroy" plays and it goes.
  EntityPtr barricade = of("decal_water_barricade")[0];
  sound_db.request_queue.clear();
  *boss->pos = Point{barricade->pos->x + 60, barricade->pos->y};
  run(0.2);
  EXPECT_EQ(utils::first_sprite(*barricade)->name.str(), "destroy");
  bool heard = false;
  for (const sound::SoundRequest& r : sound_db.request_queue) heard = heard || r.id == "SMBoatBreak";
  EXPECT_TRUE(heard);
  run(2, [&] { return !alive(barricade); });
  EXPECT_FALSE(alive(barricade));

  // Killed, it ends the stage 3 s later.
  EntityPtr d = entity_db.create_entity("damage");
  d->damage->damage_type = DAMAGE_INSTAKILL;
  d->damage->target_id = boss->id;
  script_utils::queue_damage(store_.get(), d);
  run(2, [&] { return phase_of(boss) == "dead"; });
  ASSERT_EQ(phase_of(boss), "dead");
  const double dead = now();
  run(15, [&] { return won_at_ >= 0; });
  EXPECT_GE(won_at_ - dead, 3 - 2 * TICK_LENGTH);
}

// A boss that leaves before it has risen never answers: the error says so, the HUD comes back
// and the stage goes on to its end, so the battle is won.
TEST_P(Stage18, ABossThatLeavesBeforeItRisesEndsTheStage) {
  start_bay(GAME_MODE_CAMPAIGN);
  send_group(1);
  run(1);
  end_waves();
  run(3, [&] { return !of("eb_leviathan").empty(); });
  ASSERT_EQ(of("eb_leviathan").size(), 1u);
  test_log::ExpectErrors expected({"eb_leviathan left the battle before its phase loop"});
  level_utils::queue_remove(store_.get(), of("eb_leviathan")[0]);
  run(6, [&] { return won_at_ >= 0; });
  EXPECT_EQ(events_["hud back"].size(), 1u);
  EXPECT_EQ(events_["curtains out"].size(), 1u);
  EXPECT_GE(won_at_, 0);
  EXPECT_TRUE(made("enemy_redspine").empty()) << "no escort without a boss";
}

// A restart during the boss scene lays the barricade again, forgets the boss and plays the
// tentacle turns afresh.
TEST_P(Stage18, ARestartSetsTheBayAfresh) {
  start_bay(GAME_MODE_CAMPAIGN);
  send_group(1);
  run(1);
  end_waves();
  run(3, [&] { return !of("eb_leviathan").empty(); });
  ASSERT_EQ(of("eb_leviathan").size(), 1u);
  game_->restart();
  watched_.clear();
  made_.clear();
  ticks(2);
  store_->lives = 100000;
  EXPECT_TRUE(of("eb_leviathan").empty());
  EXPECT_EQ(of("decal_water_barricade").size(), 1u);
  send_group(1);
  run(1);
  const double three = send_group(3);
  run(5, [&] { return !made("leviathan_tentacle").empty(); });
  ASSERT_EQ(made("leviathan_tentacle").size(), 1u);
  EXPECT_NEAR(made("leviathan_tentacle")[0].second - three, 3, 2 * TICK_LENGTH + EPS);
}

// Heroic and iron: no tentacles, no head, no boss; the waves' end ends the stage.
TEST_P(Stage18, HeroicAndIronArePlainWaveStages) {
  for (int mode : {GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    start_bay(mode);
    for (int g : {1, 3, 9, 15}) {
      send_group(g);
      run(4);
    }
    end_waves();
    run(4, [&] { return won_at_ >= 0; });
    EXPECT_TRUE(made_.empty());
    EXPECT_TRUE(of("eb_leviathan").empty());
    EXPECT_GE(won_at_, 0);
    stop();
  }
}

INSTANTIATE_TEST_SUITE_P(BothTicks, Stage18, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
