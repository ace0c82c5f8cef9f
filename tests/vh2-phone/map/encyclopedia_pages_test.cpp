// The encyclopedia's texts of this game's own towers and enemies, as the map loads them (normal
// difficulty, no upgrades), in English: the name, the stat panel and its rows, the specials.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "all-phone/map/encyclopedia.h"
#include "all/difficulty.h"
#include "all/entity_db.h"
#include "all/i18n.h"
#include "constants.h"
#include "platform/filesystem.h"
#include "tests/all/game_module_test_support.h"
#include "vh2/game_module.h"

namespace {

class EncyclopediaPages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(platform::fs::init());
    platform::fs::mount(VH_SOURCE_DIR, "/");
    i18n::load_locale("en");
    entity_db.load();
    difficulty.set_level(DIFFICULTY_NORMAL);
    difficulty.patch_templates();
  }
  void TearDown() override {
    i18n::reset();
    entity_db.load(std::vector<EntityDb::Module>{});
  }
  game_module_test::InstalledGame installed{vh2_game()};
  static std::string row(const encyclopedia::Rows& rows, const std::string& id) {
    for (const auto& [i, text] : rows)
      if (i == id) return text;
    return "<no row " + id + ">";
  }
};

TEST_F(EncyclopediaPages, TowersShowTheirPanelAndSpecials) {
  struct Case {
    const char* tower;
    const char* name;
    const char* panel;
    std::vector<std::pair<std::string, std::string>> rows;
    const char* specials;
  };
  const std::string a = "encyclopedia_towers_info_", m = "encyclopedia_towers_info_magical_",
                    b = "encyclopedia_towers_info_barracks_";
  const Case cases[] = {
      // A basic tower has no powers.
      {"tower_archer_1",
       "Archer Tower",
       "encyclopedia_towers_info",
       {{a + "attack", "4-6"}, {a + "reload", "Average"}, {a + "range", "Short"}},
       "None"},
      {"tower_mage_1",
       "Mage Tower",
       "encyclopedia_towers_info_magical",
       {{m + "attack", "9-17"}, {m + "reload", "Slow"}, {m + "range", "Short"}},
       "None"},
      // Its militia come back 10 s after they fall.
      {"tower_barrack_1",
       "Militia Barracks",
       "encyclopedia_towers_info_barracks",
       {{b + "health", "50"},
        {b + "attack", "1-3"},
        {b + "armor", "No armor"},
        {b + "respawn", "10 sec."}},
       "None"},
      // Powers by their record's name or their key, in the component's order.
      {"tower_archmage",
       "Archmage Tower",
       "encyclopedia_towers_info_magical",
       {},
       "Critical Mass, Twister"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tower);
    const auto s = encyclopedia::shown_entry(c.tower);
    ASSERT_TRUE(s);
    const encyclopedia::TowerPage p = encyclopedia::tower_page(*s);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.panel, c.panel);
    EXPECT_EQ(p.portrait, encyclopedia::tower_portrait_image(s->icon));
    for (const auto& [id, want] : c.rows) EXPECT_EQ(row(p.rows, id), want) << id;
    EXPECT_EQ(p.specials, c.specials);
  }
}

TEST_F(EncyclopediaPages, EnemiesShowTheirStatsInWords) {
  struct Case {
    const char* enemy;
    const char* name;
    // health, armor, speed, damage, magic armor, cost
    std::vector<std::string> rows;
    const char* specials;
  };
  const Case cases[] = {
      // Without a special text the label stays empty.
      {"enemy_bouncer", "Bouncer", {"50", "No armor", "Medium", "2-6", "No armor", "1 Life"}, ""},
      {"enemy_desert_raider",
       "Desert Raider",
       {"160", "Low armor", "Medium", "6-10", "No armor", "1 Life"},
       "Armored"},
      // A flyer has no blow: its damage is none.
      {"enemy_wasp", "Wasp", {"70", "No armor", "Fast", "None", "No armor", "1 Life"}, "Flying"},
      {"eb_efreeti",
       "Efreeti",
       {"8000", "No armor", "Slow", "500-800", "No armor", "20 Lives"},
       "Boss: summons and blasts"},
      // The final battle's: the shadow lord's damage is a volley of two eye rays.
      {"eb_umbra",
       "Shadow Lord",
       {"9000", "No armor", "Slow", "200-300", "No armor", "20 Lives"},
       "Boss: splits into pieces"},
      {"enemy_umbra_minion",
       "Shadow Spawn",
       {"360", "No armor", "Medium", "120-170", "No armor", "1 Life"},
       "Comes through portals"},
      // The saurian king's damage is his tongue's bite of a hero.
      {"eb_saurian_king",
       "Saurian King",
       {"8800", "Medium armor", "Fast", "100-150", "No armor", "20 Lives"},
       "Boss: hammer quakes, eats soldiers"},
  };
  const char* ids[] = {"health", "armor", "speed", "damage", "magic_armor", "cost"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enemy);
    const auto s = encyclopedia::shown_entry(c.enemy);
    ASSERT_TRUE(s);
    const encyclopedia::EnemyPage p = encyclopedia::enemy_page(*s);
    EXPECT_EQ(p.name, c.name);
    EXPECT_EQ(p.specials, c.specials);
    EXPECT_EQ(p.portrait, encyclopedia::enemy_portrait_image(s->icon));
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(row(p.rows, std::string("encyclopedia_enemies_info_") + ids[i]), c.rows[i]);
  }
}

}  // namespace
