// Stage 11, the temple, as the battle screen starts and restarts it, at both tick lengths: its
// rules and build sites by mode, the temple puzzle pressed as the HUD presses its buttons (the
// test sends the groups), the eggs its wrong sequences open, and the campaign's great ape.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "all/achievements.h"
#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/level_utils.h"
#include "all/path_db.h"
#include "all/script_utils.h"
#include "all/scripts_tower.h"
#include "all/signals.h"
#include "all/store.h"
#include "all/utils_unit.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/vh2/stages/stage_fixture.h"
#include "vh2/achievements_data.h"
#include "vh2/bosses/boss_components.h"
#include "vh2/enemies/scripts_enemies_jungle.h"
#include "vh2/upgrades.h"

namespace {

using zcore::Point;

using stage_tests::EPS;
enum Button { A = 0, B = 1, C = 2 };

class Stage11 : public stage_tests::DesertStages {
 protected:
  void SetUp() override {
    DesertStages::SetUp();
    auto stamp = [this](const char* what) { events_[what] = now(); };
    hooks_ = {signals::register_handler(SGN_GAME_VICTORY, [=](Store*) { stamp("victory"); }),
              signals::register_handler(SGN_SHOW_CURTAINS, [=] { stamp("curtains in"); }),
              signals::register_handler(SGN_SHOW_GUI, [=] { stamp("hud shown"); }),
              signals::register_handler(SGN_PAN_ZOOM_CAMERA,
                                        [this](double seconds, const Point& p, double zoom) {
                                          cameras_.push_back({seconds, p, zoom});
                                        }),
              // The game's achievements, and those awarded.
              signals::register_handler(SGN_GOT_ACHIEVEMENT,
                                        [this](std::string name) { awards_.push_back(name); })};
    achievements.init(achievements_data::load());
  }
  void TearDown() override {
    for (signals::Handle h : hooks_) signals::remove(h);
    DesertStages::TearDown();
    achievements.init({});
  }
  bool awarded(const std::string& name) const {
    return std::count(awards_.begin(), awards_.end(), name) > 0;
  }

  struct Camera {
    double seconds;
    Point to;
    double zoom;
  };

  Store& start_temple(int mode) {
    Store& s = start("level11", mode);
    ticks(2);
    s.lives = 10000;
    fresh();
    return s;
  }
  void fresh() {
    eggs_ = of("alien_egg");
    buttons_.clear();
    for (const char* n :
         {"indiana_puzzle_button_a", "indiana_puzzle_button_b", "indiana_puzzle_button_c"}) {
      std::vector<EntityPtr> l = of(n);
      buttons_.push_back(l.size() == 1 ? l.front() : nullptr);
    }
    opened_.assign(eggs_.size(), 0);
    was_open_.assign(eggs_.size(), false);
    events_.clear();
    cameras_.clear();
  }
  double now() const { return store_ ? store_->tick_ts : 0; }
  void send_group(int n) { store_->wave_group_number = n; }
  // Ticks `seconds`, counting each egg's openings; stops early when `done` holds.
  bool run(double seconds, const std::function<bool()>& done = {}) {
    const double end = now() + seconds - EPS;
    while (now() < end) {
      ticks(1);
      for (size_t i = 0; i < eggs_.size(); ++i) {
        const Sprite* sp = utils::first_sprite(*eggs_[i]);
        const bool open = sp && sp->name == "open";
        if (open && !was_open_[i]) ++opened_[i];
        was_open_[i] = open;
      }
      if (done && done()) return true;
    }
    return false;
  }
  // The puzzle open: group 6 sent and the explorer's entrance over.
  void open_puzzle() {
    send_group(1);
    ticks(1);
    send_group(6);
    ASSERT_TRUE(run(5, [&] { return buttons_[A]->ui->can_click; }));
  }
  // Taps as the HUD does, all on one tick, then that tick.
  void press(std::initializer_list<Button> taps) {
    for (Button b : taps) buttons_[b]->ui->clicked = true;
    run(TICK_LENGTH);
  }
  void presses(std::initializer_list<Button> taps) {
    for (Button b : taps) press({b});
  }
  const Sprite* sprite_of(const std::string& prefix) const {
    for (const EntityPtr& e : of("decal")) {
      const Sprite* s = utils::first_sprite(*e);
      if (s && s->prefix && *s->prefix == prefix) return s;
    }
    return nullptr;
  }
  double when(const std::string& what) const {
    auto it = events_.find(what);
    return it == events_.end() ? -1 : it->second;
  }

  std::vector<EntityPtr> eggs_;
  std::vector<EntityPtr> buttons_;
  std::vector<int> opened_;
  std::vector<bool> was_open_;
  std::map<std::string, double> events_;
  std::vector<Camera> cameras_;
  std::vector<signals::Handle> hooks_;
  std::vector<std::string> awards_;
};

TEST_P(Stage11, EachModeSetsItsRulesBuildSitesAndPieces) {
  const std::set<std::string> blocked = {"3", "6", "8", "10", "15"};
  for (int mode : {GAME_MODE_CAMPAIGN, GAME_MODE_HEROIC, GAME_MODE_IRON}) {
    SCOPED_TRACE(mode);
    Store& s = start_temple(mode);
    const bool iron = mode == GAME_MODE_IRON;
    EXPECT_EQ(s.level_terrain_type, TERRAIN_STYLE_JUNGLE);
    EXPECT_EQ(upgrades.max_level(), mode == GAME_MODE_CAMPAIGN ? 5 : 4);
    const std::vector<std::string> locked =
        iron ? std::vector<std::string>{"tower_build_archer", "tower_build_barrack"}
             : std::vector<std::string>{};
    EXPECT_EQ(s.level->locked_towers, locked);
    EXPECT_EQ(s.level->locked_hero, false);
    EXPECT_EQ(s.level->locked_powers, std::vector<bool>{});
    std::map<std::string, EntityPtr> holders = by_holder();
    EXPECT_EQ(holders.size(), 14u);
    for (const auto& [id, e] : holders) {
      SCOPED_TRACE(id);
      std::string want = "tower_holder";
      if (iron && (id == "7" || id == "8")) want = "tower_necromancer";
      if (!iron && blocked.count(id)) want = "tower_holder_blocked_jungle";
      EXPECT_EQ(e->template_name, want);
      if (want == "tower_necromancer") {
        const Power* rider = scripts::tower_parts::power_of(e.get(), "rider");
        ASSERT_TRUE(rider);
        EXPECT_EQ(rider->level, 1);
      }
    }
    ASSERT_TRUE(s.level->nav_mesh);
    EXPECT_EQ(s.level->nav_mesh->at(8), (NavMeshRow{11, 9, 7, 13}));
    EXPECT_FALSE(s.level->nav_mesh->count(17));
    // The eggs on path 2 from node 106, in the order placed; the buttons worth 1, 2, 3.
    ASSERT_EQ(eggs_.size(), 4u);
    EXPECT_EQ(*eggs_[0]->pos, (Point{911, 592}));
    for (const EntityPtr& egg : eggs_) {
      EXPECT_EQ(egg->spawner->pi, 2);
      EXPECT_EQ(egg->spawner->ni, 106);
    }
    for (const EntityPtr& b : buttons_) {
      ASSERT_TRUE(b);
      EXPECT_FALSE(b->ui->can_click);
    }
    EXPECT_EQ(of("decal_indiana").size(), iron || mode == GAME_MODE_HEROIC ? 0u : 1u);
    EXPECT_EQ(of("decal_monkey_corps_1").size(), mode == GAME_MODE_CAMPAIGN ? 0u : 1u);
    EXPECT_EQ(of("decal_monkey_corps_3").size(), mode == GAME_MODE_CAMPAIGN ? 0u : 1u);
    ASSERT_TRUE(sprite_of("decal_boss_tower"));
    ASSERT_TRUE(sprite_of("decal_indiana_top_door"));
    // Outside the campaign the buttons never react and the eggs stay shut.
    if (mode != GAME_MODE_CAMPAIGN) {
      send_group(1);
      ticks(1);
      send_group(6);
      run(8);
      for (const EntityPtr& b : buttons_) EXPECT_FALSE(b->ui->can_click);
      press({B});
      press({A});
      press({C});
      run(3);
      EXPECT_EQ(opened_, std::vector<int>(4, 0));
      EXPECT_FALSE(awarded("INDIANAJONES"));
    }
    stop();
  }
}

TEST_P(Stage11, OnlyBACSolvesThePuzzle) {
  start_temple(GAME_MODE_CAMPAIGN);
  const EntityPtr figure = of("decal_indiana").front();
  EXPECT_TRUE(utils::first_sprite(*figure)->hidden);
  open_puzzle();
  EXPECT_FALSE(utils::first_sprite(*figure)->hidden);
  presses({B, A, C});
  // Judged on the next tick: the buttons go dead and the scene plays.
  run(TICK_LENGTH);
  for (const EntityPtr& b : buttons_) EXPECT_FALSE(b->ui->can_click);
  ASSERT_TRUE(run(4, [&] { return sprite_of("decal_indiana_top_door")->name == "open"; }));
  ASSERT_TRUE(run(8, [&] { return !of("decal_indiana_boulder").empty(); }));
  const EntityPtr boulder = of("decal_indiana_boulder").front();
  EXPECT_EQ(boulder->motion->dest, (Point{1101, 580}));
  EXPECT_EQ(sprite_of("decal_indiana_side_door")->name, "open");
  ASSERT_TRUE(run(4, [this] { return awarded("INDIANAJONES"); }));
  for (const EntityPtr& egg : eggs_) EXPECT_TRUE(egg->get<AlienEggRequests>()->do_destroy);
  // No more presses are taken.
  press({A});
  press({A});
  press({A});
  run(3);
  EXPECT_EQ(opened_, std::vector<int>(4, 0));
}

TEST_P(Stage11, TheNthWrongSequenceOpensEggsOneToNAtMostFour) {
  start_temple(GAME_MODE_CAMPAIGN);
  open_puzzle();
  // Wrong orders, a button pressed three times among them: egg 1 opens every time, egg n from
  // the nth on.
  const std::vector<std::vector<Button>> wrong = {
      {A, B, C}, {C, C, C}, {B, C, A}, {A, A, B}, {C, B, A}};
  std::vector<int> want(4, 0);
  for (size_t n = 1; n <= wrong.size(); ++n) {
    SCOPED_TRACE(n);
    for (Button b : wrong[n - 1]) press({b});
    run(TICK_LENGTH);
    for (size_t i = 0; i < std::min<size_t>(n, 4); ++i) ++want[i];
    // Each opening takes a while; the next sequence waits for it.
    run(4);
    EXPECT_EQ(opened_, want);
  }
  EXPECT_FALSE(awarded("INDIANAJONES"));
  // Still solvable.
  presses({B, A, C});
  EXPECT_TRUE(run(12, [this] { return awarded("INDIANAJONES"); }));
}

TEST_P(Stage11, PressesBeyondTheThirdCountForTheNextAttempt) {
  start_temple(GAME_MODE_CAMPAIGN);
  open_puzzle();
  // Two presses on the tick after b and a: a is the third (b, a, a: wrong), c stays for the
  // next attempt, which b and a then complete (c, b, a: wrong again).
  presses({B, A});
  press({A, C});
  run(TICK_LENGTH);
  run(4);
  EXPECT_EQ(opened_, (std::vector<int>{1, 0, 0, 0}));
  presses({B, A});
  run(TICK_LENGTH);
  run(4);
  EXPECT_EQ(opened_, (std::vector<int>{2, 1, 0, 0}));
  // A press on the judging tick counts for the next attempt too: b, a, c with b on the tick
  // that judges a wrong a, a, a.
  presses({A, A, A});
  press({B});
  run(TICK_LENGTH);
  presses({A, C});
  EXPECT_TRUE(run(12, [this] { return awarded("INDIANAJONES"); }));
  EXPECT_EQ(opened_, (std::vector<int>{3, 2, 1, 0}));
}

TEST_P(Stage11, WavesEndingUnsolvedFadeTheExplorerOut) {
  start_temple(GAME_MODE_CAMPAIGN);
  open_puzzle();
  const EntityPtr figure = of("decal_indiana").front();
  presses({A, B});
  store_->waves_finished = true;
  run(TICK_LENGTH * 2);
  EXPECT_FALSE(figure->tween->disabled);
  run(2);
  EXPECT_FALSE(utils::in_store(store_.get(), figure));
  presses({C});
  run(3);
  EXPECT_EQ(opened_, std::vector<int>(4, 0));
  EXPECT_FALSE(awarded("INDIANAJONES"));
}

TEST_P(Stage11, CampaignBossDropsBesideTheTotemAndTheStageEnds3SecondsAfterItsDeath) {
  Store& s = start_temple(GAME_MODE_CAMPAIGN);
  open_puzzle();
  presses({B, A, C});
  ASSERT_TRUE(run(12, [this] { return awarded("INDIANAJONES"); }));
  end_waves();
  const double end = now();
  ASSERT_TRUE(run(4, [&] { return when("curtains in") >= 0; }));
  EXPECT_NEAR(when("curtains in") - end, 2, 2 * TICK_LENGTH + EPS);
  ASSERT_FALSE(cameras_.empty());
  EXPECT_EQ(cameras_[0].to, (Point{660, 460}));
  EXPECT_EQ(cameras_[0].zoom, 1.95);
  EXPECT_EQ(sprite_of("decal_boss_tower")->name, "raise");
  // The ape comes once the totem has risen, 300 above path 2's node 104.
  ASSERT_TRUE(run(4, [&] { return !of("eb_gorilla").empty(); }));
  const EntityPtr boss = of("eb_gorilla").front();
  const GorillaBoss* g = boss->get<GorillaBoss>();
  ASSERT_TRUE(g);
  EXPECT_EQ(g->tower_pos_left, (Point{465, 370}));
  EXPECT_EQ(g->tower_pos_right, (Point{549, 370}));
  EXPECT_EQ(boss->nav_path->pi, 2);
  EXPECT_EQ(boss->nav_path->ni, 104);
  EXPECT_NEAR(boss->pos->y, path_db.node_pos(2, 1, 104).y + 300, 40);
  ASSERT_TRUE(run(4, [&] { return when("hud shown") >= 0; }));
  EXPECT_EQ(cameras_.back().to, (Point{512, 384}));
  // No victory while the boss lives.
  run(5);
  EXPECT_LT(when("victory"), 0);
  EntityPtr d = entity_db.create_entity("damage");
  d->damage->damage_type = DAMAGE_INSTAKILL;
  d->damage->target_id = boss->id;
  script_utils::queue_damage(&s, d);
  double killed = -1;
  const auto h = signals::register_handler(SGN_BOSS_KILLED, [&](EntityPtr) { killed = now(); });
  ASSERT_TRUE(run(30, [&] { return when("victory") >= 0; }));
  signals::remove(h);
  ASSERT_GE(killed, 0);
  EXPECT_GE(when("victory") - killed, 3 - EPS);
  EXPECT_LE(when("victory") - killed, 3 + 4 * TICK_LENGTH + EPS);
}

TEST_P(Stage11, HeroicEndsAtTheEndWaitWithNoBoss) {
  start_temple(GAME_MODE_HEROIC);
  send_group(1);
  ticks(1);
  end_waves();
  ASSERT_TRUE(run(3, [&] { return when("victory") >= 0; }));
  EXPECT_TRUE(of("eb_gorilla").empty());
}

TEST_P(Stage11, ARestartSetsThePuzzleAfresh) {
  Store& s = start_temple(GAME_MODE_CAMPAIGN);
  open_puzzle();
  presses({A, B});
  const std::vector<EntityPtr> old_eggs = eggs_;
  const std::vector<EntityPtr> old_buttons = buttons_;
  game_->restart();
  ticks(2);
  s.lives = 10000;
  fresh();
  ASSERT_EQ(eggs_.size(), 4u);
  for (const EntityPtr& egg : eggs_)
    EXPECT_EQ(std::count(old_eggs.begin(), old_eggs.end(), egg), 0);
  for (const EntityPtr& b : buttons_) {
    ASSERT_TRUE(b);
    EXPECT_EQ(std::count(old_buttons.begin(), old_buttons.end(), b), 0);
    EXPECT_FALSE(b->ui->can_click);
  }
  EXPECT_EQ(of("decal_indiana").size(), 1u);
  // The last run's two presses are gone: c, then b, a, c is one wrong sequence and a solution.
  open_puzzle();
  press({C});
  run(TICK_LENGTH);
  run(2);
  EXPECT_EQ(opened_, std::vector<int>(4, 0));
  presses({B, A});
  run(TICK_LENGTH);
  run(4);
  EXPECT_EQ(opened_, (std::vector<int>{1, 0, 0, 0}));
  presses({B, A, C});
  EXPECT_TRUE(run(12, [this] { return awarded("INDIANAJONES"); }));
}

INSTANTIATE_TEST_SUITE_P(TickLengths, Stage11, ::testing::Values(1.0 / 30, 1.0 / 60));

}  // namespace
