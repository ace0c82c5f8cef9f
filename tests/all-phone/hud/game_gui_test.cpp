// The phone's battle HUD over a battle screen whose systems only count (the HUD follows the
// store and the signals; the battle's own rules are tested elsewhere), in a real OpenGL context
// with the generated fonts, templates and atlases. Drawn screens of the panels are left in the
// build folder (hud_*.png) to look at.
#include "all-phone/hud/game_gui.h"

#include <gtest/gtest.h>

#include <fmt/printf.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui_effects.h"
#include "all/achievements.h"
#include "all/components/core.h"
#include "all/components/range_circle.h"
#include "all/components/render.h"
#include "all/components/script.h"
#include "all/components/unit.h"
#include "all/gg_label.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/stage.h"
#include "all/storage.h"
#include "lib/zframe/zui_expr.h"
#include "platform/filesystem.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/all/log_capture.h"

namespace {

using zcore::Point;
using zcore::Value;
namespace zui = zframe::zui;

// The figures are fixed and only the template name changes the result, so a test picks a case by
// the name it gives its unit. The magic armour is set above the plain one on purpose: the info bar
// then has to show the magic one.
Stats enemy_stats(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_ENEMY;
  s.hp = 30;
  s.hp_max = 60;
  s.damage_min = 2;
  s.damage_max = 6;
  s.immune = e->template_name == "enemy_immune";
  s.armor = 0;
  s.magic_armor = 0.5;
  return s;
}
// Each name leads to the damage icon by another way: "soldier_shot" names an icon, "soldier_magic"
// has a damage type with an icon, and "soldier_odd" has a bit without one, which must fall back to
// icon_0007.
Stats soldier_stats(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_SOLDIER;
  s.hp = 10;
  s.hp_max = 20;
  s.damage_min = 1;
  s.damage_max = 3;
  s.armor = 0.4;
  if (e->template_name == "soldier_shot") s.damage_icon = "shot";
  if (e->template_name == "soldier_magic") s.damage_type = DAMAGE_MAGICAL;
  if (e->template_name == "soldier_odd") s.damage_type = 1u << 12;
  s.respawn = 10;
  return s;
}
// One set of figures serves both kinds of tower. Only the type differs, and the type picks which
// stats view the info bar opens.
Stats tower_stats(const Entity* e) {
  Stats s;
  s.type = e->template_name == "tower_barrack_test" ? STATS_TYPE_TOWER_BARRACK : STATS_TYPE_TOWER;
  s.damage_min = 4;
  s.damage_max = 6;
  s.cooldown = 0.8;
  s.range = 160;
  s.hp_max = 20;
  s.respawn = 10;
  return s;
}
// This type has no view in the info bar, so selecting such an entity has to log an error.
Stats no_view_stats(const Entity*) {
  Stats s;
  s.type = STATS_TYPE_TOWER_NO_RANGE;
  return s;
}

// already_won is written only when asked for; otherwise it keeps the default of GameOutcome.
GameOutcome won(int stars, bool already_won = false) {
  GameOutcome o;
  o.victory = true;
  o.stars = stars;
  if (already_won) o.already_won = true;
  return o;
}

// Builds an entity with just the components that a selection reads. It is not put into the store,
// and fn may be null for tests that only need a place on the map.
EntityPtr unit(const std::string& name, InfoFn fn) {
  auto e = std::make_shared<Entity>();
  e->template_name = name;
  e->pos.emplace();
  e->info.emplace();
  e->info->fn = fn;
  e->health.emplace();
  return e;
}

// A test has to call start before it uses hud or v. A second start builds another HUD, so view
// pointers taken earlier must be fetched again.
class Hud : public hud_fixture::HudBattle {
 protected:
  // Each test builds its battles: a size and a mode of its own, sometimes several in turn.
  bool battle_at_set_up() const override { return false; }
  // The achievement signal carries only a name, so the names the tests emit need rows in this
  // table for the panel to find.
  void SetUp() override {
    HudBattle::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    AchievementRow first, slayer;
    first.name = "FIRST_BLOOD";
    first.icon = 1;
    slayer.name = "SLAYER";
    slayer.icon = 17;
    achievements.init({first, slayer});
  }
  // The next test finds no achievement table of this one.
  void TearDown() override {
    // The HUD goes first and the table after it, so nothing is emptied under a HUD that still
    // runs.
    HudBattle::TearDown();
    achievements.init(std::vector<AchievementRow>{});
  }

  // A battle screen of w x h pixels over a store of its own, not slid in yet.
  void start(double w, double h, int mode = GAME_MODE_CAMPAIGN) {
    // The mode decides which views are built; the endless one, for example, has no
    // hud_normal_view. It therefore has to be in the store when the battle is built and cannot be
    // changed afterwards.
    build_battle({w, h}, [mode](Store& s) {
      s.level_mode = mode;
      s.wave_group_number = 1;
      s.wave_group_total = 6;
    });
  }
};

// --- layout ----------------------------------------------------------------------------------

TEST_F(Hud, TheLayoutFollowsTheAspectAndTheSafeFrame) {
  // The layout turns wide somewhere between 1024 x 640, a ratio of 1.6, and 1136 x 640, a ratio of
  // 1.775. The rows stand on both sides of that step.
  struct Case {
    double w, h;
    bool wide;
    double hud_scale;
  };
  for (const Case& c :
       {Case{960, 640, false, 0.85}, Case{1024, 640, false, 0.85}, Case{1136, 640, true, 1},
        Case{1280, 640, true, 1}, Case{1386, 640, true, 1}}) {
    SCOPED_TRACE(std::to_string(int(c.w)) + "x" + std::to_string(int(c.h)));
    start(c.w, c.h);
    EXPECT_EQ(hud->sh, 320);
    // The height is fixed at 320 units and the width follows the ratio, up to a limit. 1386 x 640
    // would give 693 units, so the last row is the one that meets the limit of 692.8.
    EXPECT_LE(hud->sw, 692.8 + 1e-9);
    EXPECT_GE(v("layer_gui")->size.x, hud->sw) << "the layers cover the widest HUD";
    EXPECT_DOUBLE_EQ(hud->hud_scale, c.hud_scale);
    zui::ZView* bar = v("infobar_view");
    // The narrow bar is 40 units shorter, and its inner parts and titles give up the same 40. The
    // anchor is half the width, which keeps the bar centred on its position.
    EXPECT_EQ(bar->size.x, c.wide ? 380 : 340);
    EXPECT_EQ(bar->anchor.x, c.wide ? 190 : 170);
    EXPECT_EQ(v("infobar_part_b")->pos.x, c.wide ? 158 : 118);
    EXPECT_EQ(v("infobar_part_a")->shape["args"][4], Value(c.wide ? 156 : 116));
    EXPECT_EQ(v("with_portrait")->get_child_by_id("title")->size.x, c.wide ? 120 : 80);
    EXPECT_EQ(v("text_only")->get_child_by_id("title")->size.x, c.wide ? 146 : 106);
    // Between the power bar's right edge and the bag button's left edge.
    const double P = 120 * hud->hud_scale;
    // At 1136 x 640 without safe insets the width is 568 and the scale 1, so P = 120, B = 508 and
    // the bar's centre is 314. At 960 x 640 the scale of 0.85 gives 102, 429 and 265.5.
    const double B = hud->sw - hud->safe_frame.r - 60 * hud->hud_scale;
    EXPECT_NEAR(bar->pos.x, hud->safe_frame.l + (P + B) / 2, 1e-9);
    EXPECT_EQ(v("pause_button")->pos.x, hud->sw - hud->safe_frame.r);
    EXPECT_EQ(v("victory_view")->pos.x, hud->sw / 2);
    frames(0.5);
    EXPECT_EQ(v("hud_view")->pos.y, hud->safe_frame.t) << "slid in";
    EXPECT_EQ(v("powers_view")->pos.y, 320 - hud->safe_frame.b);
  }
  shoot("hud_top_bar_2165.png");
}

// --- life cycle ------------------------------------------------------------------------------

TEST_F(Hud, ARestartBuildsTheHudAgainAndDropsWhatRanOnTheOldWindow) {
  start(1136, 640);
  auto old_window = hud->window;
  // In the middle of the victory sequence and of an achievement's slide.
  signals::emit(SGN_GAME_VICTORY, &store());
  // The panel opens 2 s after the signal, so at 2.5 s the sequence still has stars and gems to
  // come when the restart cuts it.
  frames(2.5);
  ASSERT_FALSE(v("victory_view")->hidden);
  signals::emit(SGN_GOT_ACHIEVEMENT, std::string("FIRST_BLOOD"));
  frames(0.2);
  // The ending's camera move (a victory's zoom, a shake's offset) stops at the restart: the new
  // battle starts at the stage's own framing.
  const GameCamera framing = *game->camera;
  // The tween runs on the HUD's timer for 5 s and is stopped after 1 s, so 4 s of it are left that
  // could still move the new battle's camera.
  game->camera->tween(*hud->timer(), 5, 100, 100, 1.5, "linear");
  frames(1);
  store().world_offset = Point{7, -3};
  // Makes sure that the camera did move; otherwise the comparison after the restart would pass
  // without proving anything.
  ASSERT_NE(game->camera->zoom, framing.zoom);
  game->restart();
  // Asked twice: right after the restart, and 5 s later, when a tween that had survived would have
  // pulled the camera away again.
  auto at_framing = [&] {
    EXPECT_EQ(game->camera->zoom, framing.zoom);
    EXPECT_EQ(game->camera->x, framing.x);
    EXPECT_EQ(game->camera->y, framing.y);
    EXPECT_EQ(store().world_offset.x, 0);
    EXPECT_EQ(store().world_offset.y, 0);
  };
  at_framing();
  EXPECT_NE(hud->window, old_window);
  EXPECT_TRUE(v("victory_view")->hidden);
  EXPECT_TRUE(v("achievement_view")->hidden);
  EXPECT_EQ(hud->mode, game_gui::GUI_MODE_IDLE);
  EXPECT_FALSE(hud->keys_disabled);
  // Longer than the 4 s left of the camera's tween.
  frames(5);  // what the old window's timer held must not run (the sanitizers watch)
  EXPECT_TRUE(v("victory_view")->hidden);
  at_framing();
  // Each handler once per signal.
  zui::ZView* world = v("layer_gui_world");
  // A restart that registered the handlers again without removing the first ones would add two
  // rewards for one signal.
  const size_t before = world->children.size();
  signals::emit(SGN_SHOW_GEMS_REWARD, unit("enemy_a", nullptr), 5);
  EXPECT_EQ(world->children.size(), before + 1);
  // After destroy nothing of the HUD reacts or runs (the battle screen's own destroy then
  // drops the HUD).
  hud->destroy();
  // Both timers have to be empty, the one for the views and the one that the battle's effects use;
  // a task left in either could run against a window that is gone.
  EXPECT_EQ(hud->view_timer().size(), 0u);
  EXPECT_EQ(hud->timer()->size(), 0u);
  signals::emit(SGN_SHOW_GEMS_REWARD, unit("enemy_a", nullptr), 5);
  signals::emit(SGN_GAME_VICTORY, static_cast<Store*>(nullptr));
  // The signals above reach no handler of the HUD: the victory is sent with a null store, and
  // still nothing is started.
  EXPECT_FALSE(hud->window);
  EXPECT_EQ(hud->view_timer().size(), 0u) << "no handler started anything";
}

// The labels are read from the store at each update, so lives written straight into it show
// without any signal. The 3 lives and 250 gold are what the fixture's store starts with.
TEST_F(Hud, TheTopBarFollowsTheStoreEveryFrame) {
  start(1136, 640);
  game->update(1.0 / 30);
  zui::ZView* bar = v("hud_view");
  ASSERT_TRUE(bar);
  EXPECT_EQ(text(bar, "hud_lives_label"), "3");
  store().lives = 2;
  game->update(1.0 / 30);
  EXPECT_EQ(text(bar, "hud_lives_label"), "2") << "in the same frame, without a signal";
  EXPECT_EQ(text(bar, "hud_gold_label"), "250");
  EXPECT_EQ(text(bar, "hud_waves_label"), "wave 1 of 6");
  // The campaign builds neither the score nor the endless views; they are absent, not hidden,
  // hence the null results.
  EXPECT_FALSE(v("hud_score_label"));
  EXPECT_FALSE(v("hud_endless_view"));
  EXPECT_FALSE(v("badge_view")) << "the ordinary defeat panel";

  start(1136, 640, GAME_MODE_ENDLESS);
  store().wave_group_number = 14;
  store().player_score = 5200;
  game->update(1.0 / 30);
  // The second start replaced the window, so the pointer taken from the first battle must not be
  // used any more.
  bar = v("hud_view");
  EXPECT_FALSE(v("hud_normal_view"));
  EXPECT_EQ(text(bar, "hud_waves_label"), "14");
  EXPECT_EQ(text(bar, "hud_score_label"), "5200");
  ASSERT_TRUE(v("defeat_view") && v("defeat_view")->get_child_by_id("badge_view"));
  hud->show_bonus(0);
  EXPECT_TRUE(v("hud_bonus_view")->hidden) << "nothing for no reward";
  hud->show_bonus(35);
  EXPECT_EQ(text(v("hud_bonus_view"), "hud_bonus_label"), "+35");
  // The bonus fades to alpha 0 without being hidden, so hidden alone does not tell whether it can
  // be seen.
  frames(1.1);
  EXPECT_FALSE(v("hud_bonus_view")->hidden);
  EXPECT_EQ(v("hud_bonus_view")->alpha, 0) << "faded, still there";
}

// --- info bar --------------------------------------------------------------------------------

// Each stat of the info bar stands beside its own icon, the one the tower menu's tooltip shows
// for it (the manifest names one icon of the set for icon_000N and tooltip_icons_000N): shown
// for an archer tower, a barracks, a barracks soldier and an enemy.
TEST_F(Hud, EachStatOfTheInfoBarStandsBesideItsOwnIcon) {
  start(1136, 640);
  // InfoFn binds a function together with a name, so each is bound once here and shared by the
  // units below.
  const auto enemy_fn = InfoFn::bind("tests.hud.enemy_stats", &enemy_stats);
  const auto soldier_fn = InfoFn::bind("tests.hud.soldier_stats", &soldier_stats);
  const auto tower_fn = InfoFn::bind("tests.hud.tower_stats", &tower_stats);
  // The stat's icon in the info bar; 0 where the tooltip shows the stat by no icon of its own.
  const std::map<std::string, std::pair<std::string, int>> own = {
      {"health", {"icon_0006", 6}}, {"damage", {"icon_0007", 7}},  {"armor", {"icon_0004", 4}},
      {"lives", {"icon_0003", 0}},  {"respawn", {"icon_0001", 0}}, {"cooldown", {"icon_0009", 9}},
      {"range", {"icon_0008", 0}}};
  struct Case {
    const char* what;
    EntityPtr unit;
    int type;
  };
  for (const Case& c :
       {Case{"an enemy", unit("enemy_plain", enemy_fn), STATS_TYPE_ENEMY},
        Case{"a soldier", unit("soldier_plain", soldier_fn), STATS_TYPE_SOLDIER},
        Case{"an archer tower", unit("tower_archer_test", tower_fn), STATS_TYPE_TOWER},
        Case{"a barracks", unit("tower_barrack_test", tower_fn), STATS_TYPE_TOWER_BARRACK}}) {
    SCOPED_TRACE(c.what);
    // The unit's stats decide which view opens: the number at the end of the view's id is the
    // stats type. The wait lets the bar slide in.
    hud->select_entity(c.unit);
    frames(0.5);
    zui::ZView* stats = v("infobar_stats_type_" + std::to_string(c.type));
    ASSERT_TRUE(stats);
    ASSERT_FALSE(stats->hidden);
    int labels = 0;
    for (zui::ZView* l : stats->child_views()) {
      // The view's children are labels, icons and more; only those whose id is a known stat are
      // checked.
      if (!own.count(l->id)) continue;
      ++labels;
      // The label's icon is the picture just left of it.
      zui::ZView* icon = nullptr;
      // Of all the pictures left of the label, the one with the greatest x wins. With icons at 10
      // and 90 and a label at 100, the one at 90 is taken.
      for (zui::ZView* i : stats->child_views())
        if (i->image_name && i->pos.x < l->pos.x && (!icon || i->pos.x > icon->pos.x)) icon = i;
      ASSERT_TRUE(icon) << l->id;
      const std::string expected = own.at(l->id).first;
      // The magic armour has its own icon; the damage shows the kind of damage dealt.
      if (l->id == "armor" && *icon->image_name == "icon_0005") continue;
      // The kind of damage picks this icon, and the next test checks that choice case by case.
      if (l->id == "damage" && icon->id == "damage_icon") continue;
      EXPECT_EQ(*icon->image_name, expected) << l->id;
    }
    // Without a least count, renamed labels would be skipped one by one and the loop would pass
    // having compared nothing.
    EXPECT_GE(labels, 3);
  }
  // The tooltip shows the same stats by the same numbers.
  const std::string path =
      std::string(VH_SOURCE_DIR) + "/vh2-phone/data/zui_templates/game_gui_tower_menu_tooltip.tbl";
  const std::optional<std::string> text = platform::fs::read_real(path);
  ASSERT_TRUE(text);
  // The template is a program, so it is compiled and run with an empty table to get the tree of
  // nodes that is walked below.
  const Value tooltip =
      zframe::zui_expr::run(zframe::zui_expr::compile(*text, path), {Value::table(), nullptr})
          .value;
  int seen = 0;
  // A std::function and not auto, because the lambda has to call itself for the children.
  std::function<void(const Value&)> walk = [&](const Value& n) {
    if (!n.is_table()) return;
    const std::string id = n["id"].string_or("");
    if (own.count(id) && n["image_name"].is_string()) {
      // A stat marked 0 is expected to have no picture in the tooltip under its own id. If one
      // appeared, the comparison with tooltip_icons_0000 would fail; health, marked 6, must give
      // tooltip_icons_0006.
      const int number = own.at(id).second;
      EXPECT_EQ(n["image_name"].as_string(), fmt::sprintf("tooltip_icons_%04d", number)) << id;
      ++seen;
    }
    if (n["children"].is_table())
      n["children"].as_table()->for_each([&](const Value&, const Value& c) { walk(c); });
  };
  walk(tooltip);
  // Only four stats have a tooltip icon, so five matches mean that at least one of them occurs in
  // several places of the template.
  EXPECT_GE(seen, 5);
}

TEST_F(Hud, TheInfoBarDescribesTheSelectedEntity) {
  start(1136, 640);
  const auto enemy_fn = InfoFn::bind("tests.hud.enemy_stats", &enemy_stats);
  const auto soldier_fn = InfoFn::bind("tests.hud.soldier_stats", &soldier_stats);
  zui::ZView* bar = v("infobar_view");
  zui::ZView* enemy_view = v("infobar_stats_type_1");

  EntityPtr immune = unit("enemy_immune", enemy_fn);
  hud->select_entity(immune);
  frames(0.5);
  EXPECT_EQ(bar->pos.y, 320 - hud->safe_frame.b);
  EXPECT_FALSE(enemy_view->hidden);
  // An immune enemy shows the word in place of its 30 of 60 health.
  EXPECT_EQ(text(enemy_view, "health"), "Immune");
  EXPECT_EQ(text(enemy_view, "lives"), "-");
  EXPECT_EQ(text(enemy_view, "damage"), "2-6");
  // The plain armour is 0 and the magic one 0.5, so the single armour label takes the magic value
  // and its icon changes along with it.
  EXPECT_EQ(text(enemy_view, "armor"), "Medium") << "the magic armour, short";
  EXPECT_EQ(enemy_view->get_child_by_id("armor_icon")->image_name, "icon_0005");
  // The name is looked up by a key made from the template name, and this invented unit's key is
  // shown as it is.
  EXPECT_EQ(text(v("text_only"), "title"), "ENEMY_IMMUNE_NAME") << "upper-cased key";
  shoot("hud_infobar_1775.png");

  struct IconCase {
    const char* soldier;
    const char* icon;
  };
  for (const IconCase& c :
       {IconCase{"soldier_shot", "icon_0012"}, IconCase{"soldier_magic", "icon_0010"},
        IconCase{"soldier_odd", "icon_0007"}}) {
    // The unit is a temporary that no store holds. The labels and icon are checked right after the
    // selection, with no frame between, so select_entity fills the view itself.
    hud->select_entity(unit(c.soldier, soldier_fn));
    EXPECT_EQ(v("infobar_stats_type_2")->get_child_by_id("damage_icon")->image_name, c.icon)
        << c.soldier;
    EXPECT_EQ(text(v("infobar_stats_type_2"), "respawn"), "10 s");
  }

  // A dead soldier is deselected at the next update; a dead hero stays selected.
  EntityPtr soldier = unit("soldier_shot", soldier_fn);
  hud->select_entity(soldier);
  // Only the flag is set and no signal is sent; the HUD has to notice the death by itself at its
  // next update.
  soldier->health->dead = true;
  game->update(1.0 / 30);
  EXPECT_FALSE(hud->selected_entity());
  EntityPtr hero = unit("hero_test", soldier_fn);
  // The hero component alone makes the difference, as both units use the same stats function.
  hero->hero.emplace();
  hud->select_entity(hero);
  hero->health->dead = true;
  game->update(1.0 / 30);
  EXPECT_EQ(hud->selected_entity(), hero);

  // Without info (a holder) the bar slides out; a type without a stats view says so.
  auto holder = std::make_shared<Entity>();
  holder->template_name = "tower_holder";
  hud->select_entity(holder);
  frames(0.5);
  // The screen is 320 units high and y grows downwards, so 358 lies 38 units below its lower edge.
  EXPECT_EQ(bar->pos.y, 358);
  LogCapture logs(game_gui::logger(), zcore::log::ERROR_LEVEL);
  hud->select_entity(unit("tower_odd", InfoFn::bind("tests.hud.no_view", &no_view_stats)));
  EXPECT_TRUE(logs.has("Entity tower_odd has no infobar"));
}

// An idle tap lets the selection go and takes only what takes taps: a unit whose ui refuses
// clicks is not clicked, not selected, and the one selected before it is let go all the same.
TEST_F(Hud, ATapSelectsOnlyWhatTakesTaps) {
  start(1136, 640);
  const auto enemy_fn = InfoFn::bind("tests.hud.enemy_stats", &enemy_stats);
  EntityPtr first = unit("enemy_plain", enemy_fn);
  // With the component's defaults the entity takes clicks. The tap then does three things: it
  // marks the unit clicked, selects it and returns true.
  first->ui.emplace();
  EXPECT_TRUE(hud->tap_entity(first));
  EXPECT_TRUE(first->ui->clicked);
  EXPECT_EQ(hud->selected_entity(), first);

  EntityPtr deaf = unit("enemy_immune", enemy_fn);
  deaf->ui.emplace();
  deaf->ui->can_click = false;
  // The old selection is dropped before the new target is asked whether it takes clicks, so a
  // refused tap still ends with nothing selected.
  EXPECT_FALSE(hud->tap_entity(deaf));
  EXPECT_FALSE(deaf->ui->clicked);
  EXPECT_FALSE(hud->selected_entity());

  EXPECT_TRUE(hud->tap_entity(first));
  EXPECT_FALSE(hud->tap_entity(nullptr)) << "a tap on nothing";
  EXPECT_FALSE(hud->selected_entity());
}

// --- panels ----------------------------------------------------------------------------------

TEST_F(Hud, ThePausePanelPausesAndItsSwitchesSaveTheSettings) {
  // A missing volume field counts as on, so the mark over each of the three switches has to be
  // hidden at first.
  storage.save_settings(Value::map({{"locale", "en"}}));  // no volume fields: all on
  start(1136, 640);
  for (const char* id :
       {"game_gui_music_button", "game_gui_sounds_button", "game_gui_vibration_button"})
    EXPECT_TRUE(v(id)->child_views().front()->hidden) << id << " is on";
  int shown = 0, hidden = 0;
  auto h1 = signals::register_handler(SGN_GAME_GUI_PAUSE_SHOW, [&] { ++shown; });
  auto h2 = signals::register_handler(SGN_GAME_GUI_PAUSE_HIDE, [&] { ++hidden; });
  // The click is sent to the button directly, without going through the touch layer. The pause
  // itself is immediate; only the panel's slide needs frames.
  v("pause_button")->on_click(1, 0, 0, false, false);
  EXPECT_TRUE(store().paused);
  EXPECT_TRUE(sound_db.paused);
  EXPECT_TRUE(hud->gui_hud_hidden);
  frames(0.5);
  EXPECT_EQ(v("pause_view")->pos.y, 0);
  shoot("hud_pause_1775.png");
  // Each switch writes its own field into the record read afresh.
  v("game_gui_music_button")->on_click(1, 0, 0, false, false);
  Value edited = storage.load_settings();
  // Another part of the program changes the record between two clicks. If the panel kept a copy
  // from its opening, the second save would put "en" back.
  edited.set("locale", "de");
  storage.save_settings(edited);
  v("game_gui_vibration_button")->on_click(1, 0, 0, false, false);
  Value s = storage.load_settings();
  EXPECT_EQ(s["volume_music"], Value(0));
  EXPECT_EQ(s["volume_vibration"], Value(0));
  // The sound switch was not touched, so its field stays absent; a click writes only what it
  // changes.
  EXPECT_TRUE(s["volume_fx"].is_nil());
  EXPECT_EQ(s["locale"], Value("de")) << "read again before the save";
  v("pause_view_close_button")->on_click(1, 0, 0, false, false);
  // The battle runs on as soon as the panel is told to close, while the panel still needs its
  // slide before it is hidden.
  EXPECT_FALSE(store().paused);
  frames(0.5);
  EXPECT_TRUE(v("pause_view")->hidden);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(hidden, 1);
  signals::remove(h1);
  signals::remove(h2);
}

TEST_F(Hud, AVictoryRunsItsTimedSequence) {
  start(960, 640);
  // The outcome has to be in the store before the panel opens, since the panel takes its stars and
  // gems from there.
  store().game_outcome = won(3);
  store().gems_collected = 42;
  signals::emit(SGN_GAME_VICTORY, &store());
  EXPECT_TRUE(hud->gui_hud_hidden) << "at once";
  EXPECT_TRUE(hud->keys_disabled);
  // 1.9 s and then 0.2 s close in on the 2 s between the signal and the panel.
  frames(1.9);
  EXPECT_TRUE(v("victory_view")->hidden);
  sound_db.request_queue.clear();
  frames(0.2);
  ASSERT_FALSE(v("victory_view")->hidden) << "2 s after the signal";
  // The panel pauses the store, and yet the steps below go on: the sequence runs on the HUD's own
  // time and not on battle time.
  EXPECT_TRUE(store().paused);
  zui::ZView* badge = v("badge_1");
  EXPECT_FALSE(badge->hidden);
  frames(0.7);
  // The three sounds are requested together and spread by their delays of 0, 0.7 and 1.4 s, so all
  // of them are in the queue already.
  auto stars = requests("GUIWinStars");
  ASSERT_EQ(stars.size(), 3u);
  EXPECT_EQ(stars[0].options.delay.value_or(0), 0);
  EXPECT_DOUBLE_EQ(stars[1].options.delay.value_or(0), 0.7);
  EXPECT_DOUBLE_EQ(stars[2].options.delay.value_or(0), 1.4);
  EXPECT_FALSE(badge->get_child_by_id("stars_3")->hidden);
  zui::ZView* gems = v("victory_view")->get_child_by_id("gems_view");
  // The stars showed 0.65 s into the panel, at 2.65 s; their 54 frames end at 4.45 s.
  frames(54 / 30.0 - 0.2);
  EXPECT_TRUE(gems->hidden) << "the three stars' 54 frames come first";
  frames(0.2);
  EXPECT_FALSE(gems->hidden);
  EXPECT_EQ(text(gems, "gems_label"), "42");
  auto* cont = v("victory_view_continue_button");
  // The buttons show before they take clicks, so that a tap meant for the sequence does not leave
  // the panel.
  EXPECT_TRUE(cont->is_disabled());
  frames(1.2);
  EXPECT_FALSE(cont->is_disabled());
  EXPECT_FALSE(v("victory_view_restart_button")->is_disabled());
  EXPECT_EQ(hud->mode, game_gui::GUI_MODE_FINISHED);
  shoot("hud_victory_15.png");
  // Continue leaves for the map.
  cont->on_click(1, 0, 0, false, false);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::map);
}

TEST_F(Hud, VictoriesOutsideTheCampaignAndOfChallenges) {
  start(1136, 640, GAME_MODE_HEROIC);
  // Three stars are given on purpose: outside the campaign the badge shows one star whatever the
  // outcome says.
  store().game_outcome = won(3);
  // A direct call skips the 2 s that the signal waits, so the panel is there almost at once.
  hud->show_victory();
  frames(0.1);
  EXPECT_FALSE(v("badge_2")->hidden);
  EXPECT_TRUE(v("badge_1")->hidden);
  frames(1);
  EXPECT_FALSE(v("badge_2")->get_child_by_id("stars_1")->hidden) << "one star";

  start(1136, 640);
  LevelChallenge ch;
  ch.rewards.emplace();
  ch.rewards->gems = 50;
  ch.rewards->freeze = 2;
  store().level_challenge = ch;
  // Two stars and a challenge that was won before, which is the case in which the rewards are not
  // all given again.
  store().game_outcome = won(2, true);
  hud->show_victory();
  frames(4);
  zui::ZView* rewards = v("challenge_rewards_view");
  EXPECT_FALSE(rewards->hidden);
  // The gems are paid again in full, 50 at alpha 1, while the freeze reward is dimmed to 0.3 and
  // reads 0 instead of the 2 in the challenge.
  EXPECT_EQ(rewards->get_child_by_id("reward_gems")->alpha, 1);
  EXPECT_EQ(text(rewards, "reward_gems_value"), "50");
  EXPECT_EQ(rewards->get_child_by_id("reward_freeze")->alpha, 0.3);
  EXPECT_EQ(text(rewards, "reward_freeze_value"), "0") << "won before";

  // A stage that ends elsewhere hands its outcome over and shows no panel.
  start(1136, 640);
  // An outcome set here takes the place of the whole panel sequence: the battle hands it over as
  // it stands, once.
  store().custom_game_outcome = BattleOutcome{Screen::vh2_end, std::nullopt};
  signals::emit(SGN_GAME_VICTORY, &store());
  frames(2.1);
  EXPECT_TRUE(v("victory_view")->hidden);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::vh2_end);
}

TEST_F(Hud, DefeatPanels) {
  start(1136, 640);
  store().gems_collected = 7;
  signals::emit(SGN_GAME_DEFEAT, &store());
  frames(0.5);
  EXPECT_FALSE(v("defeat_view")->hidden);
  EXPECT_EQ(v("defeat_view")->pos.y, 0);
  EXPECT_EQ(text(v("defeat_view"), "gems_label"), "7 gems");
  shoot("hud_defeat_1775.png");
  v("defeat_view_get_gems")->on_click(1, 0, 0, false, false);
  // The button leaves for the map and carries "shop" along, so the map knows what to open.
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0], (BattleOutcome{Screen::map, "shop"}));

  start(1386, 640, GAME_MODE_ENDLESS);
  // 150 lies past the 120 at which the search for a taunt starts, so the wave shown and the
  // taunt's index must differ.
  store().wave_group_number = 150;
  store().player_score = 99;
  hud->show_defeat();
  frames(2);
  zui::ZView* panel = v("defeat_view");
  EXPECT_EQ(panel->props["taunt_index"], Value(120)) << "the search starts at 120";
  EXPECT_EQ(text(panel, "waves_label"), "150");
  EXPECT_EQ(hud->mode, game_gui::GUI_MODE_FINISHED);
  shoot("hud_defeat_endless_2165.png");
}

// Both signals come at the same moment, so the second has to wait in the queue. Counted from the
// signals, the first still stands at 2.5 s, the second has replaced it at 3 s, and at 6.5 s the
// panel is gone.
TEST_F(Hud, AchievementsShowOneAfterTheOther) {
  start(1136, 640);
  signals::emit(SGN_GOT_ACHIEVEMENT, std::string("FIRST_BLOOD"));
  signals::emit(SGN_GOT_ACHIEVEMENT, std::string("SLAYER"));
  zui::ZView* toast = v("achievement_view");
  frames(0.5);
  EXPECT_EQ(toast->pos.y, 0);
  EXPECT_EQ(text(toast, "title"), "FIRST BLOOD");
  shoot("hud_achievement_1775.png");
  frames(2.0);
  EXPECT_EQ(text(toast, "title"), "FIRST BLOOD") << "stays 2 s";
  frames(0.5);
  EXPECT_EQ(text(toast, "title"), "SLAYER") << "the next one once the first slid out";
  frames(3.5);
  EXPECT_TRUE(toast->hidden);
  // Gained while "hide-gui" dropped them: never shown, even after "show-gui".
  signals::emit(SGN_HIDE_GUI, true);
  signals::emit(SGN_GOT_ACHIEVEMENT, std::string("SLAYER"));
  signals::emit(SGN_SHOW_GUI);
  frames(3);
  EXPECT_TRUE(toast->hidden);
  // A hidden panel could also mean one that is still waiting, so the queue itself is checked too.
  EXPECT_TRUE(hud->ach_queue.empty());
}

// --- flow ------------------------------------------------------------------------------------

TEST_F(Hud, SlidesRestartsAndTheMap) {
  start(1136, 640);
  // The slide in is still under way here, so the slide out has to stop it; two slides left running
  // on the same position would fight over where it ends.
  frames(0.1);
  hud->hide_gui_hud();  // during the slide in
  frames(0.5);
  EXPECT_LT(v("hud_view")->pos.y, 0) << "the last slide wins";
  // Hiding the HUD also shuts the layer that takes touches, so the map cannot be tapped meanwhile.
  EXPECT_TRUE(v("touch_view")->is_disabled());
  hud->show_gui_hud();
  frames(0.5);
  EXPECT_EQ(v("hud_view")->pos.y, hud->safe_frame.t);

  int restarts = 0, quits = 0;
  auto h1 = signals::register_handler(SGN_GAME_RESTART, [&] { ++restarts; });
  auto h2 = signals::register_handler(SGN_GAME_QUIT, [&] { ++quits; });
  // The restart is counted in the store and announced by a signal; the HUD is not rebuilt within
  // this call.
  hud->restart_game();
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(store().restart_count, 1);
  hud->go_to_map();
  EXPECT_EQ(quits, 1);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::map);
  EXPECT_FALSE(outcomes[0].show);
  signals::remove(h1);
  signals::remove(h2);
}

TEST_F(Hud, RangeCirclesAndFeedbackMarks) {
  start(1136, 640);
  auto tower = std::make_shared<Entity>();
  tower->pos.emplace();
  *tower->pos = Point{300, 400};
  tower->tower.emplace();
  // The circle stands on the tower's position plus this offset, so y becomes 400 + 12 = 412.
  tower->tower->range_offset = {0, 12};
  hud->show_tower_range("tower", tower, 200);
  ASSERT_TRUE(hud->tower_ranges.count("tower"));
  EntityPtr c = hud->tower_ranges["tower"];
  EXPECT_EQ(Point(*c->pos), (Point{300, 412}));
  EXPECT_EQ(c->get<RangeCircle>()->range_shown, 200);
  // The circle is made of sprites of one quarter, mirrored by the sign of their scale. A range of
  // 200 over the picture's 137 gives about 1.46 across, and 0.7 of that, about 1.02, in height, as
  // the ground is seen at a slant.
  const double k = 200 / 137.0;
  EXPECT_DOUBLE_EQ(c->render->sprites[0].scale->x, k);
  EXPECT_DOUBLE_EQ(c->render->sprites[1].scale->x, -k);
  EXPECT_DOUBLE_EQ(c->render->sprites[1].scale->y, 0.7 * 200 / 137.0);
  EXPECT_DOUBLE_EQ(c->render->sprites[3].scale->y, -0.7 * 200 / 137.0);
  EXPECT_TRUE(store().entities.count(c->id)) << "inserted at once";
  hud->hide_tower_range("all");
  // Hiding takes the entity out of the store as directly as showing puts it in, with no update in
  // between.
  EXPECT_FALSE(store().entities.count(c->id));
  LogCapture logs(game_gui::logger(), zcore::log::ERROR_LEVEL);
  // An unknown style only logs an error.
  hud->show_tower_range("wide", tower, 100);
  EXPECT_TRUE(logs.has("invalid tower range style wide"));

  // Zoomed in, so the camera's clamp leaves it room to move.
  game->camera->zoom = 2;
  game->camera->clamp();
  // With a world point given as the last two arguments, the mark stands there and not at 10, 10 of
  // the screen.
  hud->show_feedback("ok", 10, 10, 500.0, 300.0);
  auto* mark = hud->view_as<game_gui::WorldImageView>("feedback_ok_view");
  game->update(1.0 / 30);
  const Point before = mark->pos;
  EXPECT_EQ(before, hud->w2u({500, 300}));
  game->camera->x += 40;
  game->update(1.0 / 30);
  // The camera goes right, so the mark goes left on the screen. At zoom 2, 40 world units make 80,
  // divided by the HUD's scale.
  EXPECT_NEAR(mark->pos.x, before.x - 40 * game->camera->zoom / hud->gui_scale, 1e-9)
      << "stays on its world point";
  // Twelve frames take 0.4 s. The drawing has to come before the check, since the mark is hidden
  // only once it has been drawn past its end.
  frames(0.5);
  shoot("hud_feedback_1775.png");  // drawing ends a finished animation
  EXPECT_TRUE(mark->hidden) << "its 12 frames end it";
}

// --- data ------------------------------------------------------------------------------------

TEST_F(Hud, TheDataHoldsEveryNotificationTheProgramRaises) {
  const game_gui::GuiData& d = game_gui::data();
  // The data is looked up by these ids at run time, so a misspelt or dropped entry would show only
  // when that notification is raised. The test asks each for its template.
  for (const char* id : {"TUTORIAL_1",         "TIP_HEROES",          "TIP_UPGRADES",
                         "TIP_SURVIVAL",       "POWER_REINFORCEMENT", "POWER_FIREBALL",
                         "TOWER_LEVEL2",       "TOWER_LEVEL3",        "TOWER_ASSASINS_CROSSBOW",
                         "TOWER_DWAARP",       "TOWER_ARCHMAGE",      "TOWER_TEMPLARS",
                         "TOWER_TOTEM",        "TOWER_NECROMANCER",   "TOWER_MECH",
                         "TIP_ARMOR",          "TIP_STRATEGY",        "enemy_alien_breeder",
                         "enemy_alien_reaper", "enemy_elvira",        "enemy_bouncer"})
    EXPECT_TRUE(d.notifications[id]["template"].is_string()) << id;
  EXPECT_EQ(d.notifications["enemy_jungle_spider_tiny"]["image"],
            d.notifications["enemy_jungle_spider_big"]["image"]);
  EXPECT_EQ(d.notifications["enemy_bouncer"]["icon_signals"][1][2], Value("TB_NOTI"));
  // The first power's balloon borrows the picture of another entry, so the value is not its own
  // id.
  EXPECT_EQ(d.tutorial_balloons["TB_POWER1"]["balloon"], Value("TB_ROAD"));
  ASSERT_EQ(d.tower_menu_button_places.size(), 9u);
  EXPECT_EQ(d.tower_menu_button_places[8], (Point{60, 117}));
  // The icon is looked up by the whole mask and not bit by bit. Two bits that each name a kind of
  // damage make a value with no entry, which gives the common icon.
  EXPECT_EQ(d.damage_icon(std::nullopt, DAMAGE_MAGICAL | DAMAGE_PHYSICAL), "icon_0007")
      << "no key for the two bits together";
}

// --- effects ---------------------------------------------------------------------------------

class HudEffects : public Hud {};

TEST_F(HudEffects, DigitsRewardsAndStars) {
  start(1136, 640);
  auto plus = game_gui::SpriteDigits::make("waveReward", "+105");
  std::vector<double> xs;
  for (zui::ZView* c : plus->child_views()) xs.push_back(c->pos.x);
  // Each glyph is 20 units wide but moves the next one on by 14, so neighbours overlap by 6. The
  // width of 56 is four such steps.
  EXPECT_EQ(xs, (std::vector<double>{0, 14, 28, 42})) << "20-unit glyphs";
  EXPECT_EQ(plus->size.x, 56);
  auto minus = game_gui::SpriteDigits::make("waveRewardTimer", "-12s");
  std::vector<std::string> names;
  for (zui::ZView* c : minus->child_views()) names.push_back(c->image_name.value_or(""));
  // The digits map to the frames of their own number, while the minus and the s have frames after
  // them: 11 and 12.
  EXPECT_EQ(names, (std::vector<std::string>{"waveRewardTimer_0011", "waveRewardTimer_0001",
                                             "waveRewardTimer_0002", "waveRewardTimer_0012"}));

  // A gem reward over a unit stands on its hit point, follows it and rises while it fades.
  EntityPtr e = unit("enemy_a", nullptr);
  *e->pos = Point{400, 300};
  // The reward stands on the hit point, so the world point is 300 + 20 = 320 high.
  e->unit.emplace();
  e->unit->hit_offset = {0, 20};
  signals::emit(SGN_SHOW_GEMS_REWARD, e, 3);
  auto* fx = dynamic_cast<game_gui::GemsRewardFx*>(v("layer_gui_world")->child_views().front());
  ASSERT_TRUE(fx);
  game->update(1.0 / 30);
  EXPECT_EQ(fx->pos, hud->w2u({400, 320}));
  game->camera->x -= 30;
  game->update(1.0 / 30);
  EXPECT_EQ(fx->pos, hud->w2u({400, 320})) << "follows its point as the camera moves";
  // 0.6 s in, near the end of its 0.4 s rise.
  frames(16 / 30.0);
  // Guards the two checks below: with a height of 0 both limits would be 0 and say nothing about
  // the rise.
  EXPECT_GT(fx->image_h, 0);
  // Rising towards half the gem's height (frames of 1/30 s start the rise a frame late).
  EXPECT_LT(fx->ani_offset, -0.85 * fx->image_h / 2);
  EXPECT_GE(fx->ani_offset, -fx->image_h / 2);
  // A weak pointer watches the effect without keeping it alive. fx itself must not be used after
  // the next frame, the 19th, at about 0.63 s.
  std::weak_ptr<zui::ZObject> gone = fx->shared_from_this();
  frames(1 / 30.0);
  EXPECT_TRUE(gone.expired()) << "removed after 0.61 s";
  // One removed while it rises (a restart, a cleared layer) is written no more, though someone
  // still holds it.
  signals::emit(SGN_SHOW_GEMS_REWARD, e, 3);
  auto held = std::dynamic_pointer_cast<game_gui::GemsRewardFx>(
      v("layer_gui_world")->child_views().front()->shared_from_this());
  ASSERT_TRUE(held);
  frames(0.3);
  // The effect is destroyed while this test still holds it, so a tween that went on would write
  // into a live object and show up in the values.
  held->destroy();
  const double alpha = held->alpha, offset = held->ani_offset;
  // An effect that had already faded out would keep its alpha anyway, so it must still be well
  // visible at this moment.
  ASSERT_GT(alpha, 0.2);
  frames(0.5);
  EXPECT_EQ(held->alpha, alpha) << "its follow-up tween ended with it";
  EXPECT_EQ(held->ani_offset, offset);

  struct Life {
    const char* what;
    std::function<std::shared_ptr<zui::ZView>()> make;
    double life;
  };
  for (const Life& l : {Life{"seconds", [] { return game_gui::TimeRewardFx::make(12); }, 1.0},
                        Life{"gold", [] { return game_gui::WaveRewardFx::make(105); }, 1.5}}) {
    std::shared_ptr<zui::ZView> fx_view = l.make();
    v("layer_gui_hud")->add_child(fx_view);
    std::weak_ptr<zui::ZView> weak = fx_view;
    // Leaves the layer as the only owner, so the weak pointer expires exactly when the effect
    // removes itself. The waits stand 0.1 s on either side of its life.
    fx_view.reset();
    frames(l.life - 0.1);
    EXPECT_FALSE(weak.expired()) << l.what;
    frames(0.2);
    EXPECT_TRUE(weak.expired()) << l.what;
  }

  auto burst = game_gui::VictoryParticles::make();
  EXPECT_EQ(burst->ps->get_count(), 150);
  // The burst is updated by hand, outside the view tree. One step emits all 150 particles, and a
  // further 2 s outlast them without a second burst.
  burst->update(0.1);
  EXPECT_EQ(burst->emitted, 150) << "once";
  burst->update(2);
  EXPECT_EQ(burst->ps->get_count(), 0);
}

}  // namespace
