// The hero portraits: the experience bar and level, taps that select and deselect, the death
// cover and the disabled portrait, the slots and the notification column.
#include <gtest/gtest.h>

#include <string>

#include "all-phone/hud/game_gui_portraits.h"
#include "all/components/core.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "all/script_utils.h"
#include "all/signals.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/all/battle_test_support.h"
#include "tests/support/expected_errors.h"

namespace {

using game_gui::HeroPortrait;
using zcore::Point;
namespace ui = game_gui;

class HudPortraits : public hud_fixture::HudBattle {
 protected:
  void SetUp() override {
    HudBattle::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    battle_test::register_template(
        "hero_portrait_test",
        "{hero = {level = 1, xp = 0}, health = {hp_max = 200, hp = 200, dead_lifetime = 10},"
        " info = {hero_portrait = 'hero_portraits_0002'}, ui = {z = 2}, pos = v(500, 400),"
        " nav_rally = {}, nav_grid = {}}");
  }
  // A hero of the test template, in the battle and given its portrait as the stage does.
  EntityPtr hero(Point at = {500, 400}) {
    EntityPtr h = insert("hero_portrait_test");
    *h->pos = at;
    signals::emit(SGN_HERO_ADDED, h);
    return h;
  }
  HeroPortrait* slot(int n) {
    return dynamic_cast<HeroPortrait*>(v("hero_portrait_" + std::to_string(n)));
  }
  zframe::zui::ZView* part(int n, const char* id) { return slot(n)->get_child_by_id(id); }
  void tap_portrait(int n) { tap_view(*slot(n), {20, 20}); }
};

TEST_F(HudPortraits, TheBarShowsTheExperienceWithinTheLevel) {
  struct Case {
    int level;
    double xp, bar;
    const char* label;
  } cases[] = {
      {1, 650, 0.5, "1"},    {3, 8300, 0.5, "3"},  // from 5300 to 11300
      {9, 115300, 1, "9"},                         // the next level's experience, not yet taken
      {10, 115300, 1, "10"}, {10, 200000, 1, "10"},
  };
  EntityPtr h = hero();
  HeroPortrait* p = slot(1);
  ASSERT_EQ(p->hero_entity, h);
  for (const Case& c : cases) {
    h->hero->level = c.level;
    h->hero->xp = c.xp;
    frames(1.0 / 30);
    EXPECT_DOUBLE_EQ(part(1, "xp_bar")->scale.x, c.bar) << c.level << " " << c.xp;
    EXPECT_EQ(dynamic_cast<zframe::zui::ZLabel*>(part(1, "xp_level"))->text, c.label);
  }
  // The level change is reported once, below the top level.
  h->hero->level = 4;
  EXPECT_TRUE(p->update_xp(*h));
  EXPECT_FALSE(p->update_xp(*h));
  h->hero->level = 10;
  EXPECT_FALSE(p->update_xp(*h));

  h->health->hp = 50;
  frames(1.0 / 30);
  EXPECT_DOUBLE_EQ(part(1, "health_bar")->scale.x, 0.25);
  h->info->hero_portrait = "hero_portraits_0003";
  frames(1.0 / 30);
  EXPECT_EQ(p->image_name, "hero_portraits_0003") << "a hero that changes form";
}

// The portrait keeps its bars once found, but a bar put in the place of another (a part of
// the same id) is the one the next frame writes; the one taken out is written no more.
TEST_F(HudPortraits, ABarPutInThePlaceOfAnotherIsTheOneWritten) {
  EntityPtr h = hero();
  HeroPortrait* p = slot(1);
  ASSERT_EQ(p->hero_entity, h);
  frames(1.0 / 30);
  zframe::zui::ZView* old_bar = part(1, "health_bar");
  ASSERT_TRUE(old_bar);
  EXPECT_DOUBLE_EQ(old_bar->scale.x, 1);
  auto keep = std::static_pointer_cast<zframe::zui::ZView>(old_bar->shared_from_this());
  struct Case {
    const char* what;
    bool same_count;  // the old bar is taken out, the list keeping its length
    double hp, bar;
  } cases[] = {{"the old one taken out", true, 100, 0.5},
               {"the old one left behind it", false, 50, 0.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zframe::zui::ZView* before = part(1, "health_bar");
    auto fresh = std::make_shared<zframe::zui::ZView>();
    fresh->id = "health_bar";
    auto before_ref = std::static_pointer_cast<zframe::zui::ZView>(before->shared_from_this());
    const double before_bar = before->scale.x;
    // Taken out, or left behind the new one (which the search by id finds first).
    if (c.same_count) before->remove_from_parent();
    p->add_child(fresh, 1);
    h->health->hp = c.hp;
    frames(1.0 / 30);
    EXPECT_EQ(part(1, "health_bar"), fresh.get());
    EXPECT_DOUBLE_EQ(fresh->scale.x, c.bar);
    EXPECT_DOUBLE_EQ(before_ref->scale.x, before_bar) << "the bar it replaced";
  }
  EXPECT_DOUBLE_EQ(keep->scale.x, 1) << "the bar taken out";
}

TEST_F(HudPortraits, TwoSlotsTheNotificationColumnMovesBelowThem) {
  EXPECT_EQ(v("notification_queue_view")->pos.y, 60);
  EXPECT_FALSE(shown("hero_portrait_1"));
  EntityPtr a = hero();
  EXPECT_TRUE(shown("hero_portrait_1"));
  EXPECT_FALSE(shown("hero_portrait_2"));
  EXPECT_EQ(slot(1)->image_name, "hero_portraits_0002");
  EXPECT_EQ(v("notification_queue_view")->pos.y, 104);
  EntityPtr b = hero({600, 400});
  EntityPtr c = hero({700, 400});
  EXPECT_EQ(slot(1)->hero_entity, a);
  EXPECT_EQ(slot(2)->hero_entity, b);
  EXPECT_TRUE(shown("hero_portrait_2"));
  // A hero announced twice keeps its one slot.
  hud->add_hero(a);
  EXPECT_EQ(slot(2)->hero_entity, b);
  (void)c;
}

TEST_F(HudPortraits, TapsSelectAndDeselectTheirHeroes) {
  EntityPtr a = hero();
  EntityPtr b = hero({600, 400});
  frames(1.0 / 30);
  tap_portrait(1);
  EXPECT_EQ(hud->selected_entity(), a);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_RALLY_HERO);
  EXPECT_TRUE(slot(1)->selected());
  EXPECT_EQ(sounds("GUIQuickMenuOpen"), 1);

  tap_portrait(2);
  EXPECT_EQ(hud->selected_entity(), b);
  EXPECT_FALSE(slot(1)->selected());
  EXPECT_TRUE(slot(2)->selected());

  tap_portrait(2);
  EXPECT_EQ(hud->selected_entity(), nullptr);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_FALSE(slot(2)->selected());

  // A hero picked on the battlefield lights its portrait too; Escape takes it off.
  tap_world({500, 400});
  EXPECT_EQ(hud->selected_entity(), a);
  EXPECT_TRUE(slot(1)->selected());
  platform::Event esc;
  esc.type = platform::EventType::keypressed;
  esc.key = "escape";
  game->on_input(esc);
  EXPECT_FALSE(slot(1)->selected());
}

TEST_F(HudPortraits, ADeadHeroIsDeselectedAndCoveredUntilItsRespawn) {
  EntityPtr a = hero();
  frames(1.0 / 30);
  tap_portrait(1);
  ASSERT_EQ(hud->selected_entity(), a);
  a->health->dead = true;
  frames(1.0 / 30);
  HeroPortrait* p = slot(1);
  EXPECT_EQ(hud->selected_entity(), nullptr);
  EXPECT_EQ(hud->mode, ui::GUI_MODE_IDLE);
  EXPECT_TRUE(p->is_disabled());
  zframe::zui::ZView* cover = part(1, "overlay");
  EXPECT_FALSE(cover->hidden);
  EXPECT_DOUBLE_EQ(cover->scale.y, -1) << "the whole picture at first";

  store().ts = p->death_start_ts + 5;  // half of dead_lifetime
  p->update(0);
  EXPECT_DOUBLE_EQ(cover->scale.y, -0.5);
  store().ts = p->death_start_ts + 12;
  p->update(0);
  EXPECT_DOUBLE_EQ(cover->scale.y, 0);

  tap_portrait(1);
  EXPECT_EQ(hud->selected_entity(), nullptr) << "a dead hero's portrait takes no taps";

  a->health->dead = false;
  frames(1.0 / 30);
  EXPECT_FALSE(p->is_disabled());
  EXPECT_TRUE(cover->hidden);
  tap_portrait(1);
  EXPECT_EQ(hud->selected_entity(), a);
}

TEST_F(HudPortraits, AHeroKeepingItsPortraitOnIsSelectableWhileDead) {
  EntityPtr a = hero();
  a->info->hero_portrait_always_on = true;
  a->health->dead = true;
  frames(1.0 / 30);
  EXPECT_FALSE(slot(1)->is_disabled());
  EXPECT_FALSE(part(1, "overlay")->hidden);
  tap_portrait(1);
  EXPECT_EQ(hud->selected_entity(), a);
}

// A ghost (a dead hero in its ghost span, its portrait kept on) is moved by the HUD's taps, its
// portrait then a point; any other dead hero whose portrait stays on is refused the point.
TEST_F(HudPortraits, AGhostIsMovedByTapsAndNoOtherDeadHero) {
  test_log::FixtureGap gap({"grid_db.ERROR"});
  EntityPtr ghost = hero();
  EntityPtr dead = hero({300, 400});
  for (const EntityPtr& h : {ghost, dead}) {
    h->info->hero_portrait_always_on = true;
    h->nav_rally->requires_node_nearby = false;
    h->nav_grid->ignore_waypoints = true;
    h->health->dead = true;
  }
  script_utils::hold_push(ghost.get(), script_utils::GHOST_HOLD, script_utils::Shield{});
  frames(1.0 / 30);
  for (int n : {1, 2}) {
    const EntityPtr& h = n == 1 ? ghost : dead;
    SCOPED_TRACE(n == 1 ? "the ghost" : "a dead hero");
    tap_portrait(n);
    ASSERT_EQ(hud->selected_entity(), h);
    EXPECT_EQ(hud->mode, ui::GUI_MODE_RALLY_HERO);
    tap_world({700, 400});
    EXPECT_EQ(h->nav_rally->new_, n == 1);
    hud->deselect_all();
  }
  EXPECT_NEAR(ghost->nav_rally->pos.x, 700, 1);
}

TEST_F(HudPortraits, ARespawnWithoutWaitLeavesNoCover) {
  EntityPtr a = hero();
  a->health->dead_lifetime = 0;
  a->health->dead = true;
  frames(1.0 / 30);
  zframe::zui::ZView* cover = part(1, "overlay");
  EXPECT_FALSE(cover->hidden);
  EXPECT_DOUBLE_EQ(cover->scale.y, 0) << "no division by the zero wait";
}

}  // namespace
