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

namespace {

class EncyclopediaPages : public ::testing::Test {
 protected:
  void SetUp() override {
    i18n::load_locale("en");
    entity_db.load();
    difficulty.set_level(DIFFICULTY_NORMAL);
    difficulty.patch_templates();
  }
  void TearDown() override {
    i18n::reset();
    entity_db.load(std::vector<EntityDb::Module>{});
  }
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
  const Case cases[] = {
      {"tower_archer_1", "Archer Tower", "encyclopedia_towers_info",
       {{"encyclopedia_towers_info_attack", "ARCHER_ATTACK"}}, "None"},
      {"tower_mage_1", "MAGE_NAME", "encyclopedia_towers_info_magical", {}, "None"},
      {"tower_barrack_1", "Militia Barracks", "encyclopedia_towers_info_barracks",
       {{"encyclopedia_towers_info_barracks_respawn", "10 sec."}}, "None"},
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
    for (const auto& [id, text] : p.rows) ADD_FAILURE() << c.tower << " " << id << " = " << text;
  }
}

TEST_F(EncyclopediaPages, EnemiesShowTheirStatsInWords) {
  for (const char* e : {"enemy_bouncer", "enemy_desert_raider", "enemy_wasp", "eb_efreeti"}) {
    const auto s = encyclopedia::shown_entry(e);
    ASSERT_TRUE(s) << e;
    const encyclopedia::EnemyPage p = encyclopedia::enemy_page(*s);
    ADD_FAILURE() << e << " name " << p.name << " specials " << p.specials;
    for (const auto& [id, text] : p.rows) ADD_FAILURE() << e << " " << id << " = " << text;
  }
}

}  // namespace
