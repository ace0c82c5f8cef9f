// Stage 15, the campaign's last stage, as the battle screen starts and restarts it, at both tick
// lengths: its rules, build sites and pieces by mode, and the campaign's finale on the real
// villain, crystals and final boss (the test sends the groups and ends the waves): the intro
// 2 s in, the scene 3 s after the end wait, the boss at a copy of the home, the HUD back at its
// "loop", every tower and holder blocked as its final death begins and the end sequence as the
// outcome once it is dead.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/battle_outcome.h"
#include "all/components/all.h"
#include "all/components/stage_phase.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/utils.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/support/expected_errors.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

using stage_tests::EPS;

class Stage15 : public stage_tests::DesertStages {
 protected:
  void SetUp() override {
    DesertStages::SetUp();
    auto stamp = [this](const char* what) { events_[what] = store_ ? store_->tick_ts : -1; };
    hooks_ = {signals::register_handler(SGN_GAME_VICTORY, [=](Store*) { stamp("victory"); }),
              signals::register_handler(SGN_SHOW_CURTAINS, [=] { stamp("curtains in"); }),
              signals::register_handler(SGN_HIDE_CURTAINS, [=] { stamp("curtains out"); }),
              signals::register_handler(SGN_SHOW_GUI, [=] { stamp("hud shown"); }),
              signals::register_handler(SGN_HIDE_GUI,
                                        [=](bool for_good) {
                                          stamp(for_good ? "hud gone" : "hud hidden");
                                        }),
              signals::register_handler(SGN_PAN_ZOOM_CAMERA,
                                        [this](double seconds, const Point& p, double zoom) {
                                          cameras_.push_back({seconds, p, zoom});
                                        })};
  }
  void TearDown() override {
    for (signals::Handle h : hooks_) signals::remove(h);
    DesertStages::TearDown();
  }
  struct Camera {
    double seconds;
    Point to;
    double zoom;
  };

  Store& start_cavern(int mode) {
    Store& s = start("level15", mode);
    ticks(2);
    s.lives = 10000;
    events_.clear();
    cameras_.clear();
    return s;
  }
  double now() const { return store_->tick_ts; }
  bool run(double seconds, const std::function<bool()>& done) {
    const double end = now() + seconds - EPS;
    while (now() < end) {
      ticks(1);
      if (done()) return true;
    }
    return false;
  }
  static std::string phase(const EntityPtr& e) {
    const SetPiece* s = e ? e->get<SetPiece>() : nullptr;
    return s && s->phase.is_string() ? s->phase.as_string() : "";
  }
  EntityPtr one(const std::string& tpl) const {
    std::vector<EntityPtr> l = of(tpl);
    return l.size() == 1 ? l.front() : nullptr;
  }
  const Entity* still(const std::string& picture) const {
    for (const EntityPtr& e : of("decal")) {
      const Sprite* s = utils::first_sprite(*e);
      if (s && s->name == picture) return e.get();
    }
    return nullptr;
  }
  double when(const std::string& what) const {
    auto it = events_.find(what);
    return it == events_.end() ? -1 : it->second;
  }

  std::map<std::string, double> events_;
  std::vector<Camera> cameras_;
  std::vector<signals::Handle> hooks_;
  // Without the fonts (the texts system needs them and a window) the villain's and the boss's
  // speech boxes make no text image, and the texts system says so.
  test_log::FixtureGap no_fonts{
      {"Font body_bold not found", "shoutbox could not be made", "s() - Sprite  was not found"}};
};

TEST_P(Stage15, EachModeSetsItsRulesBuildSitesAndPieces) {
  const std::set<std::string> blocked = {"6", "3", "14", "11", "10"};
  for (int mode : {GAME_MODE_CAMPAIGN, GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    Store& s = start_cavern(mode);
    const bool campaign = mode == GAME_MODE_CAMPAIGN;
    const bool iron = mode == GAME_MODE_IRON;
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_UNDERGROUND);
    EXPECT_EQ(upgrades.max_level(), 5);
    EXPECT_EQ(s.level->show_comic_idx, 4);
    ASSERT_TRUE(s.level->pan_extension);
    EXPECT_EQ(s.level->pan_extension->top, 48);
    EXPECT_EQ(s.level->locked_towers,
              iron ? std::vector<std::string>{"tower_build_mage"} : std::vector<std::string>{});
    EXPECT_EQ(s.level->locked_hero, false);
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 17u);
    for (const auto& [id, e] : holders) {
      SCOPED_TRACE(id);
      EXPECT_EQ(e->template_name, !iron && blocked.count(id) ? "tower_holder_blocked_underground"
                                                              : "tower_holder");
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(5), (NavMeshRow{3, 2, 2, 6}));
    EXPECT_FALSE(s.level->nav_mesh->count(18));
    // The tall backgrounds, raised by 24.
    for (const char* name : {"Stage15_tall_0001", "Stage15_tall_0002", "Stage15_tall_0003"}) {
      const Entity* bg = still(name);
      ASSERT_TRUE(bg) << name;
      EXPECT_DOUBLE_EQ(bg->pos->y, REF_H / 2.0 + 24) << name;
    }
    // The roads' first nodes and the home paths' last 30 take no query; no exit is on a home path.
    struct Hidden {
      int pi, first, last;
    } hidden[] = {{1, 1, 15}, {2, 1, 15}, {3, 1, 18}, {4, 1, 18}};
    for (const Hidden& h : hidden) {
      EXPECT_FALSE(path_db.is_node_valid(h.pi, h.last)) << h.pi;
      EXPECT_TRUE(path_db.is_node_valid(h.pi, h.last + 1)) << h.pi;
    }
    for (int pi = 5; pi <= 9; ++pi) {
      const int end = path_db.get_end_node(pi);
      EXPECT_FALSE(path_db.is_node_valid(pi, end - 30)) << pi;
      EXPECT_TRUE(path_db.is_node_valid(pi, end - 31)) << pi;
      EXPECT_FALSE(path_db.is_node_valid(pi, 1, NF_NO_EXIT)) << pi;
    }
    // The home at the node before path 9's end.
    const Point home = path_db.node_pos(9, 1, path_db.get_end_node(9) - 1);
    for (int b = 1; b <= 6; ++b) EXPECT_EQ(of("decal_bat_flying_" + std::to_string(b)).size(), 1u);
    EXPECT_EQ(of("background_sounds_underground").size(), 1u);
    if (campaign) {
      EntityPtr guy = one("umbra_guy");
      ASSERT_TRUE(guy && one("umbra_crystals") && one("umbra_guy_force_field"));
      EXPECT_EQ(s.level->guy, guy);
      EXPECT_EQ(*guy->pos, (home + Point{-3, -75}));
      EXPECT_EQ(*one("umbra_crystals")->pos, (home + Point{0, 45}));
      EXPECT_EQ(*one("umbra_guy_force_field")->pos, (home + Point{-2, -47}));
      EXPECT_TRUE(of("umbra_crystals_broken").empty());
      EXPECT_FALSE(still("boss_corps_thing_0001"));
    } else {
      EXPECT_TRUE(of("umbra_guy").empty());
      EXPECT_TRUE(of("umbra_crystals").empty());
      EXPECT_FALSE(s.level->guy);
      ASSERT_TRUE(one("umbra_crystals_broken"));
      EXPECT_EQ(*one("umbra_crystals_broken")->pos, (home + Point{0, 45}));
      ASSERT_TRUE(still("boss_corps_thing_0001") && still("boss_corps_thing_0002"));
      EXPECT_EQ(*still("boss_corps_thing_0001")->pos, (Point{306, 581}));
      EXPECT_EQ(*still("boss_corps_thing_0002")->pos, (Point{873, 497}));
    }
    stop();
  }
}

// The final boss is hurt only on its battlefield nodes and its pieces only while they crawl
// home before their path's last 30 nodes: the centre node stands in reach of three build sites
// and every node where a piece can crawl in reach of one, for an archer at its third level.
TEST_P(Stage15, TheBossAndItsPiecesCrawlInReachOfTheBuildSites) {
  start_cavern(GAME_MODE_CAMPAIGN);
  EntityPtr archer = entity_db.get_template("tower_archer_3");
  EntityPtr boss = entity_db.get_template("eb_umbra");
  ASSERT_TRUE(archer && archer->attacks && boss && boss->get<UmbraBoss>());
  const double reach = archer->attacks->range;
  const UmbraBoss& b = *boss->get<UmbraBoss>();
  const std::map<std::string, EntityPtr> holders = by_holder();
  auto sites_reaching = [&](Point p) {
    int n = 0;
    for (const auto& [id, e] : holders) n += utils::is_inside_ellipse(p, *e->pos, reach) ? 1 : 0;
    return n;
  };
  ASSERT_FALSE(b.nodes_battlefield.empty());
  const BossNode& centre = b.nodes_battlefield.front();
  EXPECT_GE(sites_reaching(path_db.node_pos(centre.pi, 1, centre.ni)), 3);
  ASSERT_FALSE(b.pieces_paths.empty());
  for (int pi : b.pieces_paths) {
    const int last = path_db.get_end_node(pi) - 31;
    for (int ni = path_db.get_start_node(pi) + b.pieces_node_from_start; ni <= last; ++ni) {
      EXPECT_GE(sites_reaching(path_db.node_pos(pi, 1, ni)), 1) << "path " << pi << " node " << ni;
    }
  }
  stop();
}

// Heroic and iron are won as ordinary stages: no boss, no outcome of their own.
TEST_P(Stage15, HeroicAndIronEndWithTheOrdinaryVictory) {
  for (int mode : {GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    start_cavern(mode);
    store_->wave_group_number = 1;
    end_waves();
    ASSERT_TRUE(run(5, [&] { return when("victory") >= 0; }));
    EXPECT_TRUE(of("eb_umbra").empty());
    EXPECT_FALSE(store_->custom_game_outcome);
    EXPECT_LT(when("curtains in"), 0);
    stop();
  }
}

TEST_P(Stage15, TheCampaignFinaleRunsOnTheRealPieces) {
  Store& s = start_cavern(GAME_MODE_CAMPAIGN);
  const double start = now();
  EntityPtr guy = one("umbra_guy");
  ASSERT_TRUE(guy);
  ASSERT_TRUE(run(3, [&] { return phase(guy) == "intro"; }));
  EXPECT_NEAR(now() - start, 2, 2 * TICK_LENGTH + EPS);
  // The first group called at once does not shorten the intro.
  s.wave_group_number = 1;
  end_waves();
  ASSERT_TRUE(run(12, [&] { return phase(guy) == "intro-finished"; }));
  const double intro_done = now();
  ASSERT_TRUE(run(5, [&] { return when("curtains in") >= 0; }));
  EXPECT_NEAR(when("curtains in") - intro_done, 3, 3 * TICK_LENGTH + EPS);
  ASSERT_EQ(cameras_.size(), 1u);
  EXPECT_EQ(cameras_[0].to, (Point{560, 600}));
  EXPECT_DOUBLE_EQ(cameras_[0].zoom, 1.5);
  EXPECT_DOUBLE_EQ(cameras_[0].seconds, 2.5);
  EXPECT_GE(when("hud hidden"), 0);
  EntityPtr crystals = one("umbra_crystals");
  ASSERT_TRUE(run(10, [&] { return phase(crystals) == "crack"; }));
  const double cracked = now();
  ASSERT_TRUE(run(6, [&] { return !one("umbra_guy_force_field"); }));
  EXPECT_NEAR(now() - cracked, 4.1, 3 * TICK_LENGTH + EPS);
  ASSERT_TRUE(run(1, [&] { return one("eb_umbra") != nullptr; }));
  EXPECT_NEAR(now() - cracked, 4.4, 4 * TICK_LENGTH + EPS);
  EntityPtr boss = one("eb_umbra");
  const UmbraBoss* ub = boss->get<UmbraBoss>();
  ASSERT_TRUE(ub && ub->home_node);
  EXPECT_EQ(ub->home_node->pi, 9);
  EXPECT_EQ(ub->home_node->ni, path_db.get_end_node(9) - 1);
  // The HUD back with the boss's "loop".
  ASSERT_TRUE(run(20, [&] { return phase(boss) == "loop"; }));
  ASSERT_TRUE(run(2 * TICK_LENGTH, [&] { return when("hud shown") >= 0; }));
  EXPECT_GE(when("curtains out"), 0);
  ASSERT_EQ(cameras_.size(), 2u);
  EXPECT_EQ(cameras_[1].to, (Point{512, 384}));
  EXPECT_DOUBLE_EQ(cameras_[1].zoom, 1);
  // Its next death is its last.
  boss->get<UmbraBoss>()->min_pieces_to_respawn = 100;
  boss->health->dead = true;
  ASSERT_TRUE(run(2, [&] { return phase(boss) == "death-animation"; }));
  ASSERT_TRUE(run(2 * TICK_LENGTH, [&] { return when("hud gone") >= 0; }));
  for (const auto& [id, e] : by_holder()) EXPECT_TRUE(e->tower->blocked) << id;
  EXPECT_FALSE(s.custom_game_outcome);
  ASSERT_TRUE(run(8, [&] { return s.custom_game_outcome.has_value(); }));
  EXPECT_EQ(*s.custom_game_outcome, (BattleOutcome{Screen::vh2_end, std::nullopt}));
  EXPECT_EQ(phase(boss), "dead");
  ASSERT_TRUE(run(3, [&] { return when("victory") >= 0; }));
}

TEST_P(Stage15, ARestartSetsTheSetAfresh) {
  Store& s = start_cavern(GAME_MODE_CAMPAIGN);
  const size_t entities = s.entities.size();
  EntityPtr guy = one("umbra_guy");
  ASSERT_TRUE(run(3, [&] { return phase(guy) == "intro"; }));
  game_->restart();
  ticks(2);
  EXPECT_EQ(of("umbra_guy").size(), 1u);
  EXPECT_NE(one("umbra_guy"), guy);
  EXPECT_EQ(s.level->guy, one("umbra_guy"));
  EXPECT_TRUE(phase(one("umbra_guy")).empty());
  EXPECT_TRUE(of("eb_umbra").empty());
  EXPECT_FALSE(s.custom_game_outcome);
  EXPECT_EQ(s.entities.size(), entities);
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage15, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
