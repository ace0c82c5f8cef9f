// The off-screen alerts on a 480 x 320 HUD: the edge bands, the enemy alerts near the exit, the
// wave alerts, the camera pan of a tap and an enemy reaching its goal.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "all-phone/hud/game_gui_alerts.h"
#include "all/components/core.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/wave_db.h"
#include "platform/system.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/all/battle_test_support.h"

namespace {

using game_gui::AlertsView;
using game_gui::EnemyAlertView;
using game_gui::WaveAlertView;
using zcore::Point;
using zcore::Value;

// One road along y 300 from x 0 to 1000, a node every 10 units; the stage shows it up to node
// 90.
Value straight_road() {
  Value path = Value::table();
  for (int s = 0; s < 3; ++s) {
    Value sub = Value::table();
    for (int n = 0; n <= 100; ++n) sub.push(Value::map({{"x", n * 10.0}, {"y", 300.0 + s}}));
    path.push(sub);
  }
  Value paths = Value::table();
  paths.push(path);
  return Value::map({{"paths", paths}});
}

class HudAlerts : public hud_fixture::HudBattle {
 protected:
  Point screen_size() const override { return {960, 640}; }
  void SetUp() override {
    HudBattle::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(path_db.load_value(straight_road(), std::nullopt, "alerts test road"));
    path_db.set_visible_end_node(1, 90);
    battle_test::register_template(
        "enemy_alert_test",
        "{enemy = {}, health = {hp_max = 10, hp = 10}, ui = {}, pos = v(800, 300),"
        " nav_path = {pi = 1, spi = 1, ni = 80}}");
    platform::system::set_vibrate_hook(
        [this](double s) { vibrations.push_back(zcore::Value(s).describe()); });
  }
  void TearDown() override {
    platform::system::set_vibrate_hook(nullptr);
    path_db.init();
    HudBattle::TearDown();
  }
  EntityPtr enemy(int ni = 80, double lives_cost = 1) {
    EntityPtr e = insert("enemy_alert_test");
    e->nav_path->ni = ni;
    *e->pos = path_db.node_pos(1, 1, ni);
    e->enemy->lives_cost = lives_cost;
    return e;
  }
  std::shared_ptr<EnemyAlertView> alert_of(const EntityPtr& e) {
    return std::static_pointer_cast<EnemyAlertView>(std::shared_ptr<void>(e->ui->alert_view));
  }
  // The camera zoomed in on the left half of the field: the road's end is off screen.
  void look_left() {
    GameCamera& c = *game->camera;
    c.zoom = 2;
    c.x = 0;
    c.y = (REF_H - 300) * game->game_scale;
    c.clamp();
    frames(1.0 / 30);
  }
  // A finger that lands on the point and lifts in the same frame, as a phone reports a quick
  // tap: no frame passes with the pointer over the badge before it.
  void quick_tap(Point hud_point) {
    const Point px = pixels_of_hud(hud_point);
    input(platform::EventType::mousepressed, px);
    input(platform::EventType::mousereleased, px);
  }
  int alerts_shown() {
    int n = 0;
    for (zframe::zui::ZView* c : v("alerts_view")->child_views()) n += !c->hidden;
    return n;
  }

  std::vector<std::string> vibrations;
};

TEST_F(HudAlerts, BadgesSitOnTheEdgeBands) {
  ASSERT_EQ(hud->sw, 480);
  ASSERT_EQ(hud->hud_scale, 0.85);
  ASSERT_EQ(hud->safe_frame.l + hud->safe_frame.r + hud->safe_frame.t + hud->safe_frame.b, 0);
  struct Case {
    Point at;
    bool visible;
    Point badge;
  } cases[] = {
      {{20, 400}, true, {110.5, 295}},   // below, clamped to the bottom band's start
      {{470, 400}, true, {420.5, 295}},  // below, clamped to its end
      {{240, 500}, true, {240, 295}},
      {{-50, -50}, true, {25, 122}},    // off the upper left corner: the left band's top
      {{-50, 900}, true, {25, 260.5}},  // the left band ends above the power buttons
      {{600, 100}, true, {455, 100}},   // right
      {{600, 10}, true, {455, 54}},     // right, clamped to the band's top
      {{240, -30}, true, {240, 25}},    // above
      {{10, -30}, true, {140, 25}},     // above, clamped clear of the top bar
      {{240, 160}, false, {0, 0}},      // on screen
      {{0, 0}, false, {0, 0}},
  };
  for (const Case& c : cases) {
    const game_gui::AlertVector a = AlertsView::get_alert_vector(*hud, c.at.x, c.at.y);
    EXPECT_EQ(a.visible, c.visible) << c.at.x << "," << c.at.y;
    if (!c.visible) continue;
    EXPECT_DOUBLE_EQ(a.x, c.badge.x) << c.at.x << "," << c.at.y;
    EXPECT_DOUBLE_EQ(a.y, c.badge.y) << c.at.x << "," << c.at.y;
    // Views turn by -r: the drawn arrow points from the badge to the point.
    EXPECT_NEAR(std::cos(-a.r), (c.at.x - a.x) / std::hypot(c.at.x - a.x, c.at.y - a.y), 1e-9);
    EXPECT_NEAR(std::sin(-a.r), (c.at.y - a.y) / std::hypot(c.at.x - a.x, c.at.y - a.y), 1e-9);
  }
  store().level_mode = GAME_MODE_ENDLESS;
  EXPECT_DOUBLE_EQ(AlertsView::get_alert_vector(*hud, 10, -30).x, 160)
      << "the endless top bar is wider";
}

TEST_F(HudAlerts, EnemiesNearTheirExitGetAlertsShownOnlyOffScreen) {
  EntityPtr near = enemy(80);
  EntityPtr free = enemy(85, 0);  // costs no life
  EntityPtr far = enemy(20);
  frames(1.0 / 30);
  ASSERT_TRUE(near->ui->alert_view);
  EXPECT_FALSE(free->ui->alert_view);
  EXPECT_FALSE(far->ui->alert_view);
  EXPECT_TRUE(alert_of(near)->hidden) << "on screen";

  look_left();
  std::shared_ptr<EnemyAlertView> a = alert_of(near);
  EXPECT_FALSE(a->hidden);
  EXPECT_EQ(a->pos, Point(455, 160));
  EXPECT_FALSE(free->ui->alert_view) << "never, even off screen";
  EXPECT_EQ(alerts_shown(), 1);

  // Past the end of the road the stage shows: the badge waits hidden.
  near->nav_path->ni = 95;
  frames(1.0 / 30);
  EXPECT_TRUE(a->hidden);
  EXPECT_EQ(alert_of(near), a);
  near->nav_path->ni = 85;
  frames(1.0 / 30);
  EXPECT_FALSE(a->hidden);

  near->health->dead = true;
  frames(1.0 / 30);
  EXPECT_FALSE(near->ui->alert_view);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_TRUE(a->enemy.expired());
}

// A battle dropped without the views' destroy (the app quits mid-battle) frees an enemy and its
// alert: the enemy holds its alert, the alert holds no share of the enemy.
TEST_F(HudAlerts, AnAlertDoesNotKeepItsEnemyAlive) {
  EntityPtr near = enemy(80);
  EntityPtr far = enemy(10);
  look_left();
  ASSERT_TRUE(near->ui->alert_view);
  ASSERT_FALSE(far->ui->alert_view);
  EXPECT_EQ(alert_of(near)->enemy.lock(), near);
  EXPECT_EQ(near.use_count(), far.use_count()) << "the alert holds the enemy weakly";
}

TEST_F(HudAlerts, ATapOnABadgePansToItsTargetWithoutSelecting) {
  EntityPtr e = enemy(80);
  look_left();
  std::shared_ptr<EnemyAlertView> a = alert_of(e);
  ASSERT_FALSE(a->hidden);
  const double zoom = game->camera->zoom;
  quick_tap(a->pos);
  frames(0.5);
  EXPECT_NEAR(game->camera->x, e->pos->x * game->game_scale, 1e-6);
  EXPECT_NEAR(game->camera->y, (REF_H - 300) * game->game_scale, 1e-6);
  EXPECT_EQ(game->camera->zoom, zoom);
  EXPECT_EQ(hud->selected_entity(), nullptr);
  EXPECT_TRUE(a->hidden) << "the enemy is on screen now";

  // A wave flag's badge does the same for its flag: a group waits at the road's entrance.
  look_left();
  StageEntrance entrance;
  entrance.pos = {700, 500};
  entrance.path_id = 1;
  entrance.r =
      std::numbers::pi / 2;  // up the field, far from its top: the flag stands at the entrance
  store().level->locations.add_entrance(entrance);
  auto group = std::make_shared<WaveGroup>();
  group->waves.emplace_back();
  group->group_idx = 2;
  store().next_wave_group_ready = group;
  hud->create_wave_flags(group);
  frames(1.0 / 30);
  WaveAlertView* w = nullptr;
  for (zframe::zui::ZView* c : v("alerts_view")->child_views())
    if (auto* wa = dynamic_cast<WaveAlertView*>(c)) w = wa;
  ASSERT_TRUE(w);
  ASSERT_FALSE(w->hidden);
  EXPECT_EQ(w->pos.x, 455);
  quick_tap(w->pos);
  frames(0.5);
  EXPECT_NEAR(game->camera->x, 700 * game->game_scale, 1e-6);
  EXPECT_NEAR(game->camera->y, (REF_H - 500) * game->game_scale, 1e-6);
  EXPECT_EQ(hud->selected_entity(), nullptr);
  EXPECT_TRUE(w->hidden) << "the flag is on screen now";
  // The group sent, its flag goes and the badge with it.
  std::weak_ptr<zframe::zui::ZObject> gone = w->shared_from_this();
  store().next_wave_group_ready = nullptr;
  hud->remove_wave_flags();
  frames(1.0 / 30);
  EXPECT_TRUE(gone.expired());
}

TEST_F(HudAlerts, TheAlertsHideWithTheHud) {
  EntityPtr e = enemy(80);
  look_left();
  hud->hide_gui_hud(true);
  frames(1.0 / 30);
  EXPECT_FALSE(shown("alerts_view"));
  EXPECT_FALSE(alert_of(e)->hidden) << "the badges keep their state under the hidden view";
  hud->show_gui_hud();
  EXPECT_TRUE(shown("alerts_view"));
}

TEST_F(HudAlerts, AnEnemyAtItsGoalLosesItsAlertAndTheSelection) {
  EntityPtr e = enemy(80);
  look_left();
  std::shared_ptr<EnemyAlertView> a = alert_of(e);
  hud->select_entity(e);
  ASSERT_EQ(hud->selected_entity(), e);
  signals::emit(SGN_ENEMY_REACHED_GOAL, e);
  EXPECT_EQ(hud->selected_entity(), nullptr);
  EXPECT_FALSE(e->ui->alert_view);
  EXPECT_EQ(a->parent, nullptr);
  EXPECT_EQ(sounds("GUILooseLife"), 1);
  EXPECT_EQ(vibrations, std::vector<std::string>{"0.25"});

  // A free enemy makes no sound; with the vibration switch off nothing vibrates.
  signals::emit(SGN_ENEMY_REACHED_GOAL, enemy(85, 0));
  EXPECT_EQ(sounds("GUILooseLife"), 1);
  Value settings = storage.load_settings();
  settings.set("volume_vibration", 0);
  storage.save_settings(settings);
  signals::emit(SGN_ENEMY_REACHED_GOAL, enemy(85));
  EXPECT_EQ(sounds("GUILooseLife"), 2);
  EXPECT_EQ(vibrations.size(), 1u);
}

}  // namespace
