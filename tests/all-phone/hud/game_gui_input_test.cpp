// The HUD's input routing over a battle screen whose systems only count: picking, the taps of
// each mode, selection markers, Escape, focus and the coordinate transforms.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all/components/abilities.h"
#include "all/components/core.h"
#include "all/components/render.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/support/expected_errors.h"

namespace {

using zcore::Point;
using zcore::Value;
namespace ui = game_gui;

// The window hands its views whole HUD units: a tap lands within one of its world point.
constexpr double kUnit = 2;

// Puts hand-made entities straight into the simulation, so each test sets just the components its
// rule depends on.
class HudInput : public hud_fixture::HudBattle {
 protected:
  // A clickable entity at a world point, in the simulation.
  EntityPtr clickable(Point at, double z = 0) {
    auto e = std::make_shared<Entity>();
    e->template_name = "clickable";
    e->id = next_id_++;
    e->pos.emplace();
    *e->pos = at;
    e->ui.emplace();
    e->ui->z = z;
    game->sim->insert_entity(e);
    return e;
  }

  // Counts up with each entity, so no two made by one test share an id in the store.
  int next_id_ = 90000;
};

TEST_F(HudInput, PickingIsStrictAndPrefersHigherThenLower) {
  EntityPtr a = clickable({300, 300});
  // The default rectangle is 20 x 20 from (-10, -10): its edges pick nothing.
  EXPECT_EQ(hud->entity_at_pos(300, 300), a);
  // 9.9 to the right and 9.9 down: just inside the square from 290 to 310.
  EXPECT_EQ(hud->entity_at_pos(309.9, 290.1), a);
  EXPECT_EQ(hud->entity_at_pos(310, 300), nullptr);
  EXPECT_EQ(hud->entity_at_pos(300, 290), nullptr);
  EXPECT_EQ(hud->entity_at_pos(290, 305), nullptr);
  // Covers 292 to 312 by 286 to 306, so (301, 300) lies in both rectangles and the smaller y
  // decides.
  EntityPtr lower = clickable({302, 296});
  EXPECT_EQ(hud->entity_at_pos(301, 300), lower) << "equal z: the lower one";
  // Its y of 305 is the largest of the three, so it would lose on height alone; z is compared
  // first.
  EntityPtr higher = clickable({304, 305}, 2);
  EXPECT_EQ(hud->entity_at_pos(301, 300), higher) << "the higher z";
  higher->ui->can_click = false;
  EXPECT_EQ(hud->entity_at_pos(301, 300), lower);
}

TEST_F(HudInput, TapsSelectAndDeselectAndMarkUnits) {
  EntityPtr tower = clickable({300, 300});
  tower->tower.emplace();
  tap_world({300, 300});
  EXPECT_EQ(hud->selected_entity(), tower);
  EXPECT_TRUE(tower->ui->clicked);
  tap_world({300, 300});
  EXPECT_EQ(hud->selected_entity(), tower) << "closed and opened again";

  EntityPtr soldier = clickable({500, 300});
  soldier->soldier.emplace();
  tap_world({500, 300});
  EXPECT_EQ(hud->selected_entity(), soldier);
  // Held in a local, so the check after the deselection reads this same marker, whatever the HUD's
  // field holds by then.
  EntityPtr marker = hud->selected_entity_marker;
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->target, soldier);
  EXPECT_TRUE(store().entities.count(marker->id)) << "inserted at once";
  EXPECT_FALSE(marker->done.value_or(false));
  tap_world({700, 500});  // nothing there
  EXPECT_EQ(hud->selected_entity(), nullptr);
  EXPECT_TRUE(marker->done.value_or(false));

  EntityPtr prop = clickable({600, 300});
  // Picking looks at can_click, which stays on: the tap finds the prop and marks it clicked, but
  // the selection stays empty.
  prop->ui->can_select = false;
  tap_world({600, 300});
  EXPECT_TRUE(prop->ui->clicked) << "its script still hears the tap";
  EXPECT_EQ(hud->selected_entity(), nullptr);
}

TEST_F(HudInput, APanIsNoTap) {
  EntityPtr tower = clickable({300, 300});
  tower->tower.emplace();
  // Wider than the default 20 x 20, to leave the finger room to move over the tower: the distance
  // travelled should decide, not a miss.
  tower->ui->click_rect = {{-40, -40}, {80, 80}};
  const Point at = pixels({300, 300});
  press_release(at, at + Point{60, 0});
  EXPECT_EQ(hud->selected_entity(), nullptr) << "60 px is a pan, not a tap";
  // The limit is in HUD units and the events are in pixels, hence the factor. The fixed 60 px
  // above exceeds 10 units only while gui_scale is below 6.
  press_release(at, at + Point{9 * hud->gui_scale, 0});
  EXPECT_EQ(hud->selected_entity(), tower) << "within 10 HUD units it is a tap";
}

TEST_F(HudInput, RallyPointsOfABarrack) {
  EntityPtr barrack = clickable({400, 300});
  barrack->tower.emplace();
  barrack->barrack.emplace();
  barrack->barrack->rally_range = 100;
  barrack->barrack->rally_anywhere = true;
  // The state that the ring's rally button leaves behind: the barrack still selected and the HUD
  // in the rally mode.
  hud->select_entity(barrack);
  hud->set_mode(ui::GUI_MODE_RALLY_TOWER);
  const int before = sounds("GUIPlaceRallyPoint");
  // The ellipse is centred 12 above the barrack, 100 wide and 70 high each way.
  tap_world({400, 312 + 75});
  // The tap 75 above the centre misses the half-height of 70 by 5, more than kUnit, so rounding
  // cannot bring it inside.
  EXPECT_EQ(hud->mode, ui::GUI_MODE_RALLY_TOWER) << "outside: the mode stays";
  EXPECT_FALSE(barrack->barrack->rally_new);
  EXPECT_TRUE(shown("feedback_error_view"));
  // Level with the centre and 80 of the allowed 100 to the side, so inside.
  tap_world({480, 312});
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  ASSERT_TRUE(barrack->barrack->rally_pos);
  EXPECT_NEAR(barrack->barrack->rally_pos->x, 480, kUnit);
  EXPECT_NEAR(barrack->barrack->rally_pos->y, 312, kUnit);
  EXPECT_TRUE(barrack->barrack->rally_new);
  EXPECT_EQ(sounds("GUIPlaceRallyPoint"), before + 1);
  EXPECT_EQ(hud->selected_entity(), nullptr);
}

TEST_F(HudInput, PointModesTakeEveryTapAsAPoint) {
  EntityPtr other = clickable({600, 400});
  other->tower.emplace();
  EntityPtr tower = clickable({400, 300});
  tower->tower.emplace();
  tower->user_selection.emplace();
  // Static, so that the lambda can read it without a capture. It is assigned separately because a
  // static's initialiser would run just once if the test were repeated in one process.
  static bool refuse;
  refuse = true;
  tower->user_selection->can_select_point_fn = CanSelectPointFn::bind(
      "test.hud_point", [](Entity*, double, double, Store*) { return !refuse; });
  hud->select_entity(tower);
  hud->set_mode(ui::GUI_MODE_SELECT_POINT);
  tower->user_selection->in_progress = true;
  // The tap lands on the other tower, which could be selected; a refused point must neither pick
  // it nor end the mode.
  tap_world({600, 400});
  EXPECT_EQ(hud->mode, ui::GUI_MODE_SELECT_POINT) << "refused";
  EXPECT_EQ(hud->selected_entity(), tower);
  refuse = false;
  tap_world({600, 400});
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_FALSE(tower->user_selection->in_progress);
  ASSERT_TRUE(tower->user_selection->new_pos);
  EXPECT_NEAR(tower->user_selection->new_pos->x, 600, kUnit);
  EXPECT_EQ(hud->selected_entity(), nullptr) << "the other tower was a point, not a pick";

  // A pending choice is abandoned by a deselection.
  hud->select_entity(tower);
  hud->set_mode(ui::GUI_MODE_SELECT_POINT);
  tower->user_selection->in_progress = true;
  hud->deselect_all();
  EXPECT_FALSE(tower->user_selection->in_progress);
  // The first choice had filled new_pos, so this also checks that the old point is gone.
  EXPECT_FALSE(tower->user_selection->new_pos);
}

TEST_F(HudInput, AHeroPointNeedsATerrainAndARouteOrATeleport) {
  test_log::FixtureGap gap({"grid_db.ERROR"});
  EntityPtr hero = clickable({400, 400}, 2);
  hero->hero.emplace();
  hero->nav_rally.emplace();
  hero->nav_rally->requires_node_nearby = false;
  hero->nav_grid.emplace();
  hero->teleport.emplace();
  // The hero stands at x 400: the tap at 450 is 50 away and too near to teleport, the one at 700
  // is 300 away and far enough.
  hero->teleport->min_distance = 200;
  tap_world({400, 400});
  EXPECT_EQ(hud->selected_entity(), hero);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_RALLY_HERO);
  // No grid, so no route: only a teleport beyond its least distance reaches a point.
  tap_world({450, 400});
  EXPECT_EQ(hud->mode, ui::GUI_MODE_RALLY_HERO);
  EXPECT_FALSE(hero->nav_rally->new_);
  tap_world({700, 400});
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_TRUE(hero->nav_rally->new_);
  EXPECT_NEAR(hero->nav_rally->pos.x, 700, kUnit);
  EXPECT_TRUE(hero->nav_grid->waypoints.empty());
  // Cleared by hand, as no real system runs to take the order. The hero has not moved either, so
  // 450 is still too near for a teleport and ignore_waypoints must be what lets the tap through.
  hero->nav_rally->new_ = false;
  hero->nav_grid->ignore_waypoints = true;
  hud->select_entity(hero);
  tap_world({450, 400});
  EXPECT_TRUE(hero->nav_rally->new_) << "a hero that ignores waypoints needs no route";
}

TEST_F(HudInput, TheEscapeCascadeAndFocus) {
  key("escape");
  EXPECT_TRUE(hud->pause_shown()) << "nothing selected: pause";
  // Time for the panel to finish moving before the next key.
  frames(0.5);
  key("escape");
  frames(0.5);
  EXPECT_FALSE(hud->pause_shown()) << "the pause panel closes first";
  EntityPtr e = clickable({300, 300});
  hud->select_entity(e);
  key("escape");
  EXPECT_EQ(hud->selected_entity(), nullptr);
  EXPECT_FALSE(hud->pause_shown()) << "the selection goes first";
  hud->set_mode(ui::GUI_MODE_POWER_1);
  key("escape");
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_FALSE(hud->pause_shown());
  // Nothing is selected and the mode is idle, so a fresh press would open the pause panel, as at
  // the start; the repeat flag alone prevents it.
  key("escape", true);
  EXPECT_FALSE(hud->pause_shown()) << "a held key acts once";
  hud->disable_keys();
  key("escape");
  EXPECT_FALSE(hud->pause_shown()) << "keys disabled";
  hud->enable_keys();

  // One loss of focus is sent three times, with a single condition changed between sends, so each
  // refusal has one possible cause.
  platform::Event f;
  f.type = platform::EventType::focus;
  f.focus = false;
  store().paused = true;
  game->on_input(f);
  EXPECT_FALSE(hud->pause_shown()) << "already paused";
  store().paused = false;
  hud->gui_hud_hidden = true;
  game->on_input(f);
  EXPECT_FALSE(hud->pause_shown()) << "slid out";
  hud->gui_hud_hidden = false;
  game->on_input(f);
  EXPECT_TRUE(hud->pause_shown());
  frames(0.5);

  hud->pause_hide();
  frames(0.5);
  // The panel is uncovered directly, without winning a battle. A single outcome afterwards also
  // shows that no earlier key left the screen.
  hud->view("victory_view")->hidden = false;
  key("escape");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::map);
}

TEST_F(HudInput, WorldToHudAndBack) {
  // Moves the camera off its starting zoom and place, so that a transform ignoring either in one
  // direction fails.
  game->camera->zoom = 1.3;
  game->camera->x += 37;
  // The fractional point would expose any rounding to whole units on the way.
  for (Point p : {Point{0, 0}, Point{512, 384}, Point{1000.5, 20.25}}) {
    const Point back = hud->u2w(hud->w2u(p));
    EXPECT_NEAR(back.x, p.x, 1e-9);
    EXPECT_NEAR(back.y, p.y, 1e-9);
  }
}

}  // namespace
