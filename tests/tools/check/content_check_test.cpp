#include "tools/check/content_check.h"

#include <fmt/printf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/pending_content.h"
#include "all/screen_names.h"
#include "all/tower_menus.h"
#include "lib/zcore/data_reader.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "vh2/game_module.h"

namespace {

using content_check::Checker;
using content_check::Kind;

std::vector<std::string> lines(const std::vector<content_check::Use>& uses) {
  std::vector<std::string> out;
  for (const auto& u : uses) out.push_back(content_check::miss_line(u));
  return out;
}

// A wave table as a stage author writes it: the second row names a creep nobody defined.
constexpr char kWaves[] = R"(return {
  cash = 100,
  groups = {
    { interval = 300,
      waves = {
        { delay = 0, path_index = 1,
          spawns = {
            { creep = "enemy_known", max = 2, interval = 30 },
            { creep = "enemy_typo", creep_aux = "enemy_known", max = 2, interval = 30 },
          } },
      } },
  },
})";

TEST(ContentCheck, AWaveNamingAnUndefinedCreepIsListedWithItsFileLineAndField) {
  std::optional<zcore::Value> t = zcore::read_data_text(kWaves, "level50_waves_campaign.tbl");
  ASSERT_TRUE(t);
  Checker c;
  c.define(Kind::template_name, "enemy_known");
  content_check::read_wave_table(c, *t, "level50_waves_campaign.tbl");
  EXPECT_EQ(lines(c.resolve().misses),
            (std::vector<std::string>{"missing template enemy_typo used at "
                                      "level50_waves_campaign.tbl:9 "
                                      "groups[1].waves[1].spawns[2].creep"}));
}

// Every wave table is read: those of a stage whose files are still to come, the extra lists,
// and the tables of a test stage folder, each in every mode.
TEST(ContentCheck, EveryWaveTableOfEveryStageAndModeIsRead) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / "content_check_every_wave_table";
  fs::remove_all(root);
  for (const char* d : {"levels", "waves", "test_levels"}) fs::create_directories(root / d);
  auto write = [&](const fs::path& file, const std::string& creep) {
    std::ofstream(file) << "return { cash = 1, groups = { { waves = { { path_index = 1, "
                           "spawns = { { creep = \""
                        << creep << "\", max = 1 } } } } } } }";
  };
  write(root / "waves/level30_waves_campaign.tbl", "enemy_in_campaign");  // no stage files yet
  write(root / "waves/level30_waves_iron.tbl", "enemy_in_iron");
  write(root / "waves/level30_waves_campaign_extra.tbl", "enemy_in_extra");
  write(root / "test_levels/level90_waves_heroic.tbl", "enemy_in_test_stage");
  content_check::Sources src;
  src.source_dir = root.string();
  src.stage_dirs = {(root / "levels").string(), (root / "test_levels").string()};
  src.waves_dir = (root / "waves").string();
  Checker c;
  EntityDb db;
  for (const std::string& d : src.stage_dirs) content_check::read_stage_dir(c, db, d, src);
  std::vector<std::string> creeps;
  for (const content_check::Use& u : c.resolve().misses) {
    if (u.kind == Kind::template_name) creeps.push_back(u.name + " in " + u.where);
  }
  EXPECT_EQ(creeps, (std::vector<std::string>{
                        "enemy_in_campaign in waves/level30_waves_campaign.tbl:1 "
                        "groups[1].waves[1].spawns[1].creep",
                        "enemy_in_extra in waves/level30_waves_campaign_extra.tbl:1 "
                        "groups[1].waves[1].spawns[1].creep",
                        "enemy_in_iron in waves/level30_waves_iron.tbl:1 "
                        "groups[1].waves[1].spawns[1].creep",
                        "enemy_in_test_stage in test_levels/level90_waves_heroic.tbl:1 "
                        "groups[1].waves[1].spawns[1].creep"}));
  fs::remove_all(root);
}

// A template module with a sound, an effect and a script that nothing defines.
void bad_templates(EntityDb& E) {
  auto t = E.register_t("probe_bomb");
  E.add_comps(t, {"pos", "bullet", "sound_events", "main_script"});
  t->sound_events->hit = {"NoSuchSound"};
  t->bullet->hit_fx = "fx_nowhere";
  t->main_script->update = ScriptUpdateFn::named("tests.content_check.never.update");
}

TEST(ContentCheck, NamesSetByTemplatesAreListedWithTheTemplateAndTheFieldPath) {
  EntityDb E;
  E.load({{EntityDb::ORDER_TEMPLATES, "probe", &bad_templates}});
  Checker c;
  content_check::read_templates(c, E);
  content_check::read_scripts(c);
  EXPECT_EQ(lines(c.resolve().misses),
            (std::vector<std::string>{
                "missing template fx_nowhere used at template probe_bomb bullet.hit_fx",
                "missing script tests.content_check.never.update used at template probe_bomb "
                "main_script.update",
                "missing sound NoSuchSound used at template probe_bomb sound_events.hit[1]"}));
}

TEST(ContentCheck, PendingNamesAreReportedApartAndOnceTheyExistTheListSaysSo) {
  Checker c;
  c.define(Kind::sound, "Built");
  c.pending(Kind::template_name, "enemy_later");
  c.pending(Kind::sound, "Built");
  c.use(Kind::template_name, "enemy_later", "a.tbl:1 creep");
  c.use(Kind::template_name, "enemy_later", "a.tbl:2 creep");
  c.use(Kind::sound, "Built", "b.tbl:3 sound");
  c.use(Kind::sound, "Missing", "b.tbl:4 sound");
  Checker::Result r = c.resolve();
  EXPECT_EQ(lines(r.misses),
            (std::vector<std::string>{"missing sound Missing used at b.tbl:4 sound"}));
  EXPECT_EQ(content_check::pending_line(r),
            "warning: 2 uses of 1 names not built yet (pending): template enemy_later");
  ASSERT_EQ(r.stale.size(), 1u);
  EXPECT_EQ(r.stale[0].second, "Built");
}

TEST(ContentCheck, APendingListIsReadByKindWordAndAnUnknownWordIsRefused) {
  const std::string path = ::testing::TempDir() + "/content_check_pending.tbl";
  auto write = [&](const char* text) { std::ofstream(path) << text; };
  Checker c;
  std::string error;
  write(R"(return { template = { "enemy_later" }, screen = { "screen_map" } })");
  ASSERT_TRUE(c.load_pending(path, &error)) << error;
  c.use(Kind::screen, "screen_map", "screens.tbl:3 src");
  EXPECT_TRUE(c.resolve().misses.empty());
  EXPECT_EQ(c.resolve().pending.size(), 1u);

  write(R"(return { templat = { "enemy_later" } })");
  EXPECT_FALSE(c.load_pending(path, &error));
  EXPECT_NE(error.find("templat"), std::string::npos) << error;
  EXPECT_FALSE(c.load_pending(path + ".absent", &error));
  std::remove(path.c_str());
}

// The screen table and the game's list of screens hold each other's names: a row the list
// lacks, a next that is no screen, and the list's screens the table has no row for.
// Every name on the battle's debug spawn pages is a template: an unknown one is a miss, a
// pending one waits; a file that cannot be read is a miss of its own.
TEST(ContentCheck, TheDebugSpawnPagesNameTemplates) {
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / "content_check_debug_pages";
  std::filesystem::create_directories(root / VH_GAME / "data");
  std::ofstream(root / VH_GAME / "data" / "game_debug_data.tbl")
      << R"(return {enemy_pages = {{"enemy_known"}, {"enemy_later", "enemy_typo"}},
                    default_page_for_terrain = {[TERRAIN_STYLE_JUNGLE] = 2}})";
  Checker c;
  c.define(Kind::template_name, "enemy_known");
  c.pending(Kind::template_name, "enemy_later");
  content_check::read_debug_pages(c, content_check::Sources{.source_dir = root.string()});
  Checker::Result r = c.resolve();
  const std::string file = std::string(VH_GAME) + "/data/game_debug_data.tbl";
  EXPECT_EQ(lines(r.misses), (std::vector<std::string>{"missing template enemy_typo used at " +
                                                       file + " enemy_pages[2][2]"}));
  EXPECT_EQ(r.pending.size(), 1u);
  std::filesystem::remove_all(root / VH_GAME);
  Checker none;
  {
    LogCapture logs({"data_reader", "game_debug"});
    content_check::read_debug_pages(none, content_check::Sources{.source_dir = root.string()});
  }
  EXPECT_EQ(none.resolve().misses.size(), 1u);
}

TEST(ContentCheck, TheScreenTableAndTheListOfScreensNameTheSameScreens) {
  const std::string dir = ::testing::TempDir();
  const std::string path = dir + "/content_check_screens.tbl";
  std::ofstream(path) << R"(return { item_props = {
    splash = {type = "screen", src = "screen_splash", next = "consnt"},
    shop_room = {type = "screen", src = "screen_map"},
  } })";
  Checker c;
  content_check::read_screens(c, path, content_check::Sources{.source_dir = dir});
  std::vector<std::string> misses;
  for (const std::string& l : lines(c.resolve().misses))
    if (l.find("missing screen_") == 0) misses.push_back(l);
  std::vector<std::string> want = {
      "missing screen_name consnt used at content_check_screens.tbl:2 item_props.splash.next",
      "missing screen_name shop_room used at content_check_screens.tbl:3 item_props.shop_room"};
  for (const screen_names::Entry& e : screen_names::LIST)
    if (e.name != "splash")
      want.push_back(fmt::sprintf("missing screen_row %s used at all/screen_names.h LIST", e.name));
  std::sort(want.begin(), want.end());
  std::sort(misses.begin(), misses.end());
  EXPECT_EQ(misses, want);
  std::remove(path.c_str());
}

}  // namespace

// Templates of two menu types; the third type of the table has none yet.
void menu_templates(EntityDb& E) {
  auto camp = E.register_t("probe_camp");
  E.add_comps(camp, {"tower", "attacks"});
  camp->tower->type = "camp";
  camp->tower->level = 1;
  camp->attacks->list.resize(1);
  auto mage = E.register_t("probe_mage");
  E.add_comps(mage, {"tower", "powers"});
  mage->tower->type = "mage";
  mage->tower->level = 1;
  (*mage->powers)["ray"] = Power{};
}

TEST(ContentCheck, TheTowerMenusAreHeldAgainstTheTemplatesTheyServe) {
  std::optional<zcore::Value> v = zcore::read_data_text(R"(return {
    camp = {
      {
        { action = "tw_rally", image = "r", place = 8 },
        { action = "tw_buy_attack", image = "a", place = 5, action_arg = 1 },
        { action = "tw_buy_soldier", image = "s", place = 1, action_arg = "soldier_nobody" },
      },
    },
    mage = {
      {
        { action = "upgrade_power", image = "p", place = 1, action_arg = "ray" },
        { action = "upgrade_power", image = "p", place = 2, action_arg = "blast" },
        { action = "tw_upgrade", image = "u", place = 5, action_arg = "probe_camp" },
      },
      { { action = "tw_sell", image = "s", place = 9 } },
    },
    later = { { { action = "tw_sell", image = "s", place = 9 } } },
  })",
                                                        "menus.tbl");
  ASSERT_TRUE(v);
  EntityDb E;
  E.load({{EntityDb::ORDER_TEMPLATES, "probe", &menu_templates}});
  Checker c;
  content_check::read_templates(c, E);
  content_check::MenuReport r =
      content_check::read_tower_menus(c, E, tower_menus::read(*v, "menus.tbl"), "menus.tbl");
  EXPECT_EQ(r.waiting, std::vector<std::string>{"later"});
  EXPECT_EQ(r.problems,
            (std::vector<std::string>{
                "menus.tbl:4 camp[1] place 8 (probe_camp): a rally point without a barrack",
                "menus.tbl:5 camp[1] place 5 (probe_camp): attack 1 has no price",
                "menus.tbl:5 camp[1] place 5 (probe_camp): an attack bought without a user "
                "selection",
                "menus.tbl:6 camp[1] place 1 (probe_camp): soldiers bought without a barrack",
                "menus.tbl:12 mage[1] place 2 (probe_mage): no power blast",
                "menus.tbl mage[2]: no template of this type has this level"}));
  // What the items become or buy are names like any other.
  EXPECT_EQ(lines(c.resolve().misses),
            (std::vector<std::string>{"missing template soldier_nobody used at menus.tbl:6 "
                                      "camp[1] place 1 action_arg"}));
}

// The tooltips of a built type are texts the HUD shows now; those of a type still waiting for
// its template come with it, and a text already written is not listed as pending.
TEST(ContentCheck, TheTowerMenuTooltipsAreTextsAndAWaitingTypesAreWaitingToo) {
  std::optional<zcore::Value> v = zcore::read_data_text(R"(return {
    mage = {
      {
        { action = "upgrade_power", image = "p", place = 1, action_arg = "ray",
          tt_phrase = "RAY_NOTE", tt_list = {
            { tt_title = "RAY_NAME_1", tt_desc = "RAY_DESCRIPTION_1" },
          } },
        { action = "tw_upgrade", image = "u", place = 5, action_arg = "probe_camp",
          tt_title = "CAMP_NAME", tt_desc = "CAMP_DESCRIPTION" },
      },
    },
    later = { { { action = "tw_upgrade", image = "u", place = 5, action_arg = "probe_mage",
                  tt_title = "LATER_NAME", tt_desc = "LATER_DESCRIPTION" } } },
  })",
                                                        "menus.tbl");
  ASSERT_TRUE(v);
  EntityDb E;
  E.load({{EntityDb::ORDER_TEMPLATES, "probe", &menu_templates}});
  Checker c;
  for (const char* k : {"RAY_NOTE", "RAY_NAME_1", "CAMP_NAME", "LATER_NAME"}) {
    c.define(Kind::translation_key, k);
  }
  content_check::read_tower_menus(c, E, tower_menus::read(*v, "menus.tbl"), "menus.tbl");
  const Checker::Result r = c.resolve();
  std::vector<std::string> texts;
  for (const std::string& l : lines(r.misses))
    if (l.find("translation_key") != std::string::npos) texts.push_back(l);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "missing translation_key CAMP_DESCRIPTION used at menus.tbl:8 mage[1] "
                       "place 5 tt_desc",
                       "missing translation_key RAY_DESCRIPTION_1 used at menus.tbl:4 mage[1] "
                       "place 1 tt_list[1].tt_desc"}));
  EXPECT_EQ(lines(r.pending),
            (std::vector<std::string>{"missing translation_key LATER_DESCRIPTION used at "
                                      "menus.tbl:12 later[1] place 5 tt_desc"}));
  EXPECT_TRUE(r.stale.empty());
}

void notified_enemies(EntityDb& E) {
  for (auto [name, icon] : {std::pair{"enemy_probe", 27}, std::pair{"enemy_plain", 0}}) {
    auto e = E.register_t(name);
    E.add_comps(e, {"enemy", "info"});
    if (icon) e->info->enc_icon = icon;
  }
}

// A new enemy's notification shows the encyclopedia's portrait of it: a row with another
// enemy's picture is a problem; rows of enemies not built yet, of a creep without a portrait of
// its own and the other pages are not held to it.
TEST(ContentCheck, ANewEnemysNotificationShowsItsOwnPortrait) {
  std::optional<zcore::Value> v = zcore::read_data_text(R"(return {
    enemy_probe = {icon = "alert_creep_0001", image = "encyclopedia_creep_0227", template = "enemy"},
    enemy_plain = {icon = "alert_creep_0002", image = "encyclopedia_creep_0201", template = "enemy"},
    enemy_later = {icon = "alert_creep_0003", image = "encyclopedia_creep_0299", template = "enemy"},
    TIP_PROBE = {icon = "alert_tip_0001", template = "tip_probe"},
  })",
                                                        "gui.tbl");
  ASSERT_TRUE(v);
  EntityDb E;
  E.load({{EntityDb::ORDER_TEMPLATES, "probe", &notified_enemies}});
  EXPECT_TRUE(content_check::read_enemy_notifications(E, *v, "gui.tbl").empty());
  for (const char* image : {"encyclopedia_creep_0228", ""}) {
    v->get("enemy_probe").set("image", image);
    EXPECT_EQ(content_check::read_enemy_notifications(E, *v, "gui.tbl"),
              std::vector<std::string>{fmt::sprintf(
                  "gui.tbl:2 notifications.enemy_probe: image %s, not the enemy's portrait "
                  "encyclopedia_creep_0227 (enc_icon 27)",
                  *image ? image : "(none)")});
  }
  // A creep without a portrait of its own takes its parent's picture and icon, never the icon
  // of an enemy shown by another picture.
  v->get("enemy_probe").set("image", "encyclopedia_creep_0227");
  v->get("enemy_plain").set("icon", "alert_creep_0001");
  EXPECT_EQ(content_check::read_enemy_notifications(E, *v, "gui.tbl"),
            std::vector<std::string>{
                "gui.tbl:2 notifications.enemy_probe: icon alert_creep_0001, the icon of "
                "gui.tbl:3 notifications.enemy_plain (encyclopedia_creep_0201), with the picture "
                "encyclopedia_creep_0227"});
  v->get("enemy_plain").set("image", "encyclopedia_creep_0227");
  EXPECT_TRUE(content_check::read_enemy_notifications(E, *v, "gui.tbl").empty());
}

// The HUD's views in a source tree of their own: a plain view, a page opened with each of
// its records, the tutorial balloons.
TEST(ContentCheck, TheHudsViewsPagesAndBalloonsNameTheirTexts) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / "content_check_hud";
  const fs::path data = root / "vh2-phone" / "data";
  fs::create_directories(data / "zui_templates");
  auto write = [](const fs::path& p, const char* text) { std::ofstream(p) << text; };
  write(data / "zui_templates" / "game_gui_bar.tbl", R"(return {
    class = 'ZView', children = {
      {class = 'GGLabel', text_key = 'BAR_TITLE'},
      {class = 'GGLabel', text = string.format(_('BAR_COUNT'), 3)},
    }})");
  write(data / "zui_templates" / "game_gui_noti_page.tbl", R"(return {
    class = 'ZView', children = {
      {class = 'GGLabel', text_key = string.upper(ctx.prefix) .. '_NAME'},
      {class = 'GGLabel', text_key = ctx.sub},
    }})");
  write(data / "game_gui_data.tbl", R"(return {
    notifications = {
      ONE = {template = "page", prefix = "power_one", sub = "SUB_ONE"},
      BROKEN = {template = "page"},
      enemy_later = {template = "page", prefix = "enemy_later", sub = "SUB_ONE"},
    },
    tutorial_balloons = {
      TB_X = {text = "BALLOON_TEXT", title = "BALLOON_TITLE"},
    },
  })");
  content_check::Sources src;
  src.source_dir = root.string();
  Checker c;
  for (const char* k : {"BAR_TITLE", "SUB_ONE", "BALLOON_TITLE"}) {
    c.define(Kind::translation_key, k);
  }
  content_check::read_view_classes(c);
  content_check::read_hud_texts(c, src);
  const Checker::Result r = c.resolve();
  std::vector<std::string> misses = lines(r.misses);
  ASSERT_EQ(misses.size(), 4u) << ::testing::PrintToString(misses);
  // A page its record cannot fill is named with the reason.
  EXPECT_EQ(misses[0].rfind("missing translation_key (page game_gui_noti_page: ", 0), 0u)
      << misses[0];
  EXPECT_NE(misses[0].find("used at vh2-phone/data/game_gui_data.tbl:4 notifications.BROKEN"),
            std::string::npos)
      << misses[0];
  EXPECT_EQ(misses[1],
            "missing translation_key BALLOON_TEXT used at vh2-phone/data/game_gui_data.tbl:8 "
            "tutorial_balloons.TB_X.text");
  EXPECT_EQ(misses[2], "missing translation_key BAR_COUNT used at view template game_gui_bar _()");
  EXPECT_EQ(misses[3],
            "missing translation_key POWER_ONE_NAME used at vh2-phone/data/game_gui_data.tbl:3 "
            "notifications.ONE (game_gui_noti_page) text_key");
  // The page of an enemy with no template yet comes with that enemy.
  EXPECT_EQ(lines(r.pending), (std::vector<std::string>{
                                  "missing translation_key ENEMY_LATER_NAME used at "
                                  "vh2-phone/data/game_gui_data.tbl:5 notifications.enemy_later "
                                  "(game_gui_noti_page) text_key"}));
  fs::remove_all(root);
}

// The list of view classes holds every family's classes, and a view template naming a class
// that is not on it (a typo, a widget never built) is a miss with the template and the node.
TEST(ContentCheck, AViewTemplateNamingAClassNotOnTheListOfViewClassesIsAMiss) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(::testing::TempDir()) / "content_check_view_classes";
  const fs::path views = root / "vh2-phone" / "data" / "zui_templates";
  fs::create_directories(views);
  std::ofstream(views.parent_path() / "game_gui_data.tbl") << "return {}";
  std::ofstream(views / "game_gui_probe.tbl") << R"(return {
    class = 'ZView', children = {
      {class = 'GGLabel', text = 'x'},
      {class = 'TowerMenu', children = {{class = 'GGLable', text = 'y'}}},
      {class = 'FuturePanelView', WHEN = ctx.shown == true},
      {class = 'OtherPanelView', UNLESS = true},
      {class = 'SlotView'},
    }})";
  content_check::Sources src;
  src.source_dir = root.string();
  Checker c;
  content_check::read_view_classes(c);
  // One class of each family: the toolkit's, the shared and phone widgets, the shop, the HUD,
  // the map and its rooms, the save slots and the level editor.
  for (const char* name : {"ZView", "ZWindow", "GGLabel", "GGBalloonView", "ShopView", "TowerMenu",
                           "WaveFlag", "NotificationView", "PowerButton", "MapView",
                           "EncycTowerThumbView", "HeroRoomView", "UpgradesView", "SlotView",
                           "RestoreView", "ZEButton"})
    EXPECT_TRUE(c.defined(Kind::view_class, name)) << name;
  EXPECT_FALSE(c.defined(Kind::view_class, "ZObject"));
  content_check::read_hud_texts(c, src);
  // The nodes the context leaves out are not built, so their classes are not asked for.
  EXPECT_EQ(lines(c.resolve().misses),
            (std::vector<std::string>{
                "missing view_class GGLable used at view template game_gui_probe class"}));
  fs::remove_all(root);
}

// Three templates with an info bar: a tower, a soldier named at random, one nothing places.
void info_templates(EntityDb& E) {
  auto tower = E.register_t("probe_tower");
  E.add_comps(tower, {"info"});
  tower->info->fn = InfoFn::named("scripts.tower_mage.get_info");
  auto soldier = E.register_t("probe_soldier");
  E.add_comps(soldier, {"info"});
  soldier->info->fn = InfoFn::named("scripts.tower_mage.get_info");
  soldier->info->random_name_format = "PROBE_RANDOM_%i_NAME";
  soldier->info->random_name_count = 2;
  auto unused = E.register_t("probe_unused");
  E.add_comps(unused, {"info"});
  unused->info->fn = InfoFn::named("scripts.tower_mage.get_info");
}

TEST(ContentCheck, WhatABattleShowsInTheInfoBarHasItsTitle) {
  EntityDb E;
  E.load({{EntityDb::ORDER_TEMPLATES, "probe", &info_templates}});
  Checker c;
  c.use(Kind::template_name, "probe_tower", "stage.tbl:3 template");
  c.use(Kind::template_name, "probe_soldier", "template probe_tower barrack.soldier_type");
  c.define(Kind::translation_key, "PROBE_RANDOM_1_NAME");
  content_check::read_info_names(c, E);
  std::vector<std::string> texts;
  for (const std::string& l : lines(c.resolve().misses))
    if (l.find("translation_key") != std::string::npos) texts.push_back(l);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "missing translation_key PROBE_RANDOM_2_NAME used at template "
                       "probe_soldier (the info bar's title)",
                       "missing translation_key PROBE_TOWER_NAME used at template probe_tower "
                       "(the info bar's title)"}));
}

// The game's own menu table over the game's templates: the stage towers and the camps have
// their templates, and what each item asks of them holds (the city tower's empty menu too).
TEST(ContentCheckGameMenus, TheStageTowersAndTheCampsCheckClean) {
  game_module_test::InstalledGame installed{vh2_game()};
  entity_db.load();
  Checker c;
  content_check::read_templates(c, entity_db);
  const tower_menus::Table& table = tower_menus::reload();
  content_check::MenuReport r = content_check::read_tower_menus(c, entity_db, table, table.file);
  for (const std::string type :
       {"archer_hammerhold", "mercenaries_desert", "mercenaries_pirates_w_flamer",
        "mercenaries_pirates_w_anchor", "mercenaries_amazonas"}) {
    SCOPED_TRACE(type);
    EXPECT_TRUE(table.types.count(type));
    EXPECT_EQ(std::count(r.waiting.begin(), r.waiting.end(), type), 0);
    for (const std::string& p : r.problems)
      EXPECT_EQ(p.find(" " + type + "["), std::string::npos) << p;
  }
  entity_db.load(std::vector<EntityDb::Module>{});
}

// The lists register no script for nothing: every script the family's and the game's lists
// register is bound by one of the game's templates, or the pending list names it as built
// before its template (`unbound_script`); an entry there is a registered script that no
// template binds yet. (The names bound from code alone, a template's expressions and the
// tests' own, are not the lists'.)
TEST(ScriptLists, EveryRegisteredScriptIsBoundByATemplateOrWaitsForOne) {
  game_module_test::InstalledGame installed{vh2_game()};
  EntityDb db;
  content_check::load_every_template(db);
  Checker c;
  content_check::read_templates(c, db);
  const std::set<std::string> used = c.used(Kind::script);
  const std::vector<std::string> registered = script_names::registered();
  int listed = 0;
  for (const std::string& name : registered) {
    if (name.rfind("scripts.", 0) != 0) continue;
    ++listed;
    const bool waits = pending_content::has("unbound_script", name);
    EXPECT_TRUE(used.count(name) || waits || pending_content::has("script", name))
        << name << " is registered, but no template binds it and the pending list does not say "
        << "it waits for one";
    EXPECT_FALSE(used.count(name) && waits)
        << name << " is bound by a template now: drop it from the pending list's unbound_script";
  }
  EXPECT_GT(listed, 150);
  // Every waiting entry names a registered script.
  std::optional<zcore::Value> pending = zcore::read_data_file(pending_content::file());
  ASSERT_TRUE(pending);
  const zcore::Value waiting = pending->get("unbound_script");
  ASSERT_TRUE(waiting.is_table());
  for (int i = 1; i <= waiting.length(); ++i) {
    EXPECT_TRUE(std::binary_search(registered.begin(), registered.end(), waiting[i].string_or("")))
        << waiting[i].describe() << " waits for a template, but no list registers it";
  }
}

// A translated table against the English one: each case a text of the locale, the problem it
// gives (none when it keeps the rules).
TEST(ContentCheck, ATranslationKeepsThePlaceholdersAndLineBreaksAndIsNoCopy) {
  std::optional<zcore::Value> en = zcore::read_data_text(R"(return {
    WAVES = "wave %d of %d",
    NAME = "%s joins",
    CONNECT = "Could not reach %@.",
    SHARE = "up to 30%% more",
    SKIP = "SKIP.\nPLEASE",
    CASUAL = "Casual",
    NORMAL = "Normal",
  })", "en.tbl");
  ASSERT_TRUE(en);
  struct Case {
    const char* key;
    const char* text;
    const char* problem;
  };
  const Case cases[] = {
      {"WAVES", "Welle %d von %d", ""},
      {"WAVES", "Welle %d", "translation de WAVES: placeholders %d, the English text has %d %d"},
      {"NAME", "%d kommt", "translation de NAME: placeholders %d, the English text has %s"},
      {"CONNECT", "%@ nicht erreichbar.", ""},
      {"SHARE", "bis zu 30 % mehr",
       "translation de SHARE: placeholders none, the English text has %%"},
      {"SKIP", "ÜBERSPRINGEN.\nBITTE", ""},
      {"SKIP", "ÜBERSPRINGEN. BITTE",
       "translation de SKIP: 0 line breaks, the English text has 1"},
      {"CASUAL", "Casual",
       "translation de CASUAL: the English text, untranslated (a text the same on purpose is "
       "listed in same-de.tbl)"},
      {"NORMAL", "Normal", ""},  // listed as the same on purpose
  };
  content_check::TranslationRules rules;
  rules.copies_fail = true;
  rules.same = {"NORMAL"};
  for (const Case& k : cases) {
    zcore::Value de = zcore::Value::table();
    de.set(k.key, k.text);
    const std::vector<std::string> got = content_check::check_translation("de", *en, de, rules);
    const std::vector<std::string> want =
        *k.problem ? std::vector<std::string>{k.problem} : std::vector<std::string>{};
    EXPECT_EQ(got, want) << k.key << " = " << k.text;
  }
  // A locale whose table is not written yet may copy, but its placeholders hold all the same.
  zcore::Value fr = zcore::Value::table();
  fr.set("CASUAL", "Casual");
  fr.set("NAME", "%s %s arrive");
  EXPECT_EQ(content_check::check_translation("fr", *en, fr, {}),
            (std::vector<std::string>{
                "translation fr NAME: placeholders %s %s, the English text has %s"}));
  // A same-on-purpose key the English table does not have is stale.
  rules.same = {"GONE"};
  EXPECT_EQ(content_check::check_translation("de", *en, zcore::Value::table(), rules),
            (std::vector<std::string>{"translation de GONE: listed as the same on purpose but "
                                      "no key of the English table"}));
}
