#include "tools/check/content_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "all/components/all.h"
#include "all/entity_db.h"
#include "all/tower_menus.h"
#include "lib/zcore/data_reader.h"
#include "tests/all/game_module_test_support.h"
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
