// The world map's encyclopedia on a small game: the twenty towers of the grid and a list of
// sixty enemies as test templates, over prepared save slots. The locks of a new slot and of a
// slot that has met kinds, the enemy pages, the tips, the strategy guide, the selected
// entries' texts, the back key, and the entries that cannot be shown.
#include "all-phone/map/encyclopedia.h"

#include <gtest/gtest.h>

#include "all/components/all.h"
#include "all/i18n.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "all/services/remote_links.h"
#include "all/services/services.h"
#include "lib/zcore/format.h"
#include "platform/system.h"
#include "tests/all-phone/map/screen_map_fixture.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/link_cases.h"
#include "version.h"

namespace {

using zcore::Value;
namespace zui = zframe::zui;
using encyclopedia::EncycEnemyThumbView;
using encyclopedia::EncycTowerThumbView;

// Four to a row, in the order of the grid. Index i is thumbnail i + 1 and also picture i + 1, and
// the tests use bare indices such as 5 for tower_barrack_2, so a change of order breaks them.
const char* const GRID[20] = {
    "tower_archer_1", "tower_barrack_1", "tower_mage_1",      "tower_engineer_1",
    "tower_archer_2", "tower_barrack_2", "tower_mage_2",      "tower_engineer_2",
    "tower_archer_3", "tower_barrack_3", "tower_mage_3",      "tower_engineer_3",
    "tower_crossbow", "tower_assassin",  "tower_archmage",    "tower_dwaarp",
    "tower_totem",    "tower_templar",   "tower_necromancer", "tower_mech"};

// Entry 59 has no template at all; entry 60 is content not built yet.
const char* const NO_TEMPLATE = "enemy_t59";
const char* const PENDING = "enemy_demon_cerberus";

// The current locale's text (the tests run with whichever locale is loaded).
std::string tr(const std::string& key) {
  return i18n::_(key);
}

// Takes the entry's number counted from one. Entry 59 comes out of the last line as "enemy_t59",
// the same text as NO_TEMPLATE.
std::string enemy_name(int i) {
  if (i == 1) return "enemy_bouncer";
  if (i == 60) return PENDING;
  return "enemy_t" + std::to_string(i);
}

// Chooses the kind of tower by a piece of its template name, and the kind decides which info panel
// the page shows. tower_archmage contains "mage" and so counts as magical, while tower_templar
// matches neither test and is a plain tower.
Stats tower_stats(const Entity* e) {
  Stats s;
  const std::string& n = e->template_name;
  s.damage_min = 4;
  s.damage_max = 7;
  if (n.find("barrack") != std::string::npos) {
    s.type = STATS_TYPE_TOWER_BARRACK;
    s.hp_max = 50;
    s.armor = 0.35;
    // The fraction is there on purpose: the page is expected to show 10 seconds, so the value is
    // cut and not rounded to 11.
    s.respawn = 10.6;
  } else {
    s.type = n.find("mage") != std::string::npos ? STATS_TYPE_TOWER_MAGE : STATS_TYPE_TOWER;
    s.cooldown = 0.8;
    s.range = 160;
  }
  return s;
}

Stats enemy_stats(const Entity* e) {
  Stats s;
  s.type = STATS_TYPE_ENEMY;
  // Health depends on the icon number so that a page showing the wrong enemy is noticed: entry 3
  // has icon 3 and must show 23.
  s.hp_max = 20 + e->info->enc_icon.value_or(0);
  s.damage_min = 1;
  s.damage_max = 4;
  s.armor = 0;
  s.magic_armor = 0.9;
  s.lives = 1;
  return s;
}

// Handed to the fixture as a function pointer and run on its entity database. Entries 59 and 60
// are left out deliberately, as one test needs enemies that are listed but have no template.
void templates(EntityDb& db) {
  map_fixture::hero_templates(db);
  for (int i = 0; i < 20; ++i) {
    EntityPtr t = db.register_t(GRID[i]);
    db.add_comps(t, {"pos", "tower", "info"});
    t->info->fn = InfoFn::bind("tests.encyclopedia.tower", &tower_stats);
    t->info->enc_icon = i + 1;
  }
  // A tower with powers, one named by its record and one by its key.
  EntityPtr mage = db.get_template("tower_archmage");
  // The component has to be added before the map behind mage->powers is filled. The tower itself
  // must already be registered, so this follows the loop.
  db.add_comps(mage, {"powers"});
  Power twister, blast;
  // The name replaces the key in the text's id: "blast" is shown through
  // TOWER_ARCHMAGE_CRITICAL_NAME, while "twister", with no name, uses its key.
  blast.name = "CRITICAL";
  (*mage->powers)["twister"] = twister;
  (*mage->powers)["blast"] = blast;
  for (int i = 1; i <= 59; ++i) {
    if (enemy_name(i) == NO_TEMPLATE) continue;
    EntityPtr e = db.register_t(enemy_name(i));
    db.add_comps(e, {"pos", "enemy", "motion", "info"});
    e->info->fn = InfoFn::bind("tests.encyclopedia.enemy", &enemy_stats);
    // Runs through 1 to 28 and starts again: entry 28 has picture 28, entry 29 has picture 1 and
    // entry 59 would have 3.
    e->info->enc_icon = 1 + (i - 1) % 28;  // pictures the atlas has
    e->motion->max_speed = 40;
  }
}

// Runs each test on a game of 20 towers and 60 enemies. SetUp prepares the fake game, the save
// slot and the remote values; the test then calls open(), after a slot of its own where it needs
// one, and works through taps and view ids.
class Encyclopedia : public map_fixture::MapScreen {
 protected:
  // Links and other remote values are read through the installed remote configuration.
  services::Scoped<services::RemoteConfig> rc_installed_{rc};

  void SetUp() override {
    MapScreen::SetUp();
    if (IsSkipped()) return;
    fake_.templates = &templates;
    fake_.encyclopedia.tips_count = 30;
    // The flag is true for the first enemy alone, the one that a new slot shows unlocked.
    for (int i = 1; i <= 60; ++i) fake_.encyclopedia.enemies.push_back({enemy_name(i), i == 1});
    write_slot("{difficulty = 2, levels = {[1] = {}}}");
    // Reports are given once and remembered beyond a single screen. Without the reset, an earlier
    // test could use up the report that the last test counts.
    encyclopedia::reset_reports();
    rc.init();
  }
  void TearDown() override {
    // The screen goes first, while the remote values and the consent it reads are still in place.
    MapScreen::TearDown();
    rc.clear();
    privacy_policy_consent.reset();
  }

  zui::ZView* page(const char* id) { return v(id); }
  // These are plain pointers to views of the current screen, so fetch them again after another
  // open().
  std::vector<EncycTowerThumbView*> towers() {
    return encyclopedia::tower_thumbs(page("encyclopedia_towers_view"));
  }
  std::vector<EncycEnemyThumbView*> slots() {
    return encyclopedia::enemy_slots(page("encyclopedia_enemies_view"));
  }
  // A failed assertion here returns from this helper only; the calling test runs on, with the
  // failure recorded.
  void open_page(const char* button) {
    tap("map_encyclopedia_button");
    ASSERT_TRUE(shown("encyclopedia_view"));
    tap(button);
  }
  // Gives the position on the current page counted from one, or 0 when nothing is highlighted. It
  // equals the enemy's number on the first page only.
  int highlighted_enemy() {
    auto s = slots();
    for (size_t i = 0; i < s.size(); ++i)
      if (s[i]->highlight && !s[i]->highlight->hidden) return static_cast<int>(i) + 1;
    return 0;
  }
  // Both signs are required, the blocked tap and the faded look. An id with no view gives false.
  bool dimmed(const char* id) {
    zui::ZView* b = v(id);
    return b && b->is_disabled() && b->alpha < 0.5;
  }
};

TEST_F(Encyclopedia, ANewSlotOpensTheFirstTowerRowAndTheBouncerOnly) {
  open();
  open_page("encyclopedia_towers_button");
  ASSERT_TRUE(shown("encyclopedia_towers_view"));
  EXPECT_TRUE(shown("modal_bg_light_view"));
  EXPECT_FALSE(shown("encyclopedia_view"));
  const auto t = towers();
  ASSERT_EQ(t.size(), 20u);
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(GRID[i]);
    // A slot with only the first level opens the first row, indices 0 to 3, and leaves the other
    // sixteen locked.
    EXPECT_EQ(t[i]->locked, i >= 4);
    EXPECT_EQ(*t[i]->image_name, i < 4 ? encyclopedia::tower_thumb_image(i + 1)
                                       : std::string(encyclopedia::TOWER_LOCK_IMAGE));
  }
  // The first tower is selected; a tap on a locked thumbnail changes nothing.
  EXPECT_EQ(text("encyclopedia_towers_name_label"), tr("TOWER_ARCHER_1_NAME"));
  EXPECT_FALSE(t[0]->highlight->hidden);
  tap(*t[5]);
  EXPECT_EQ(text("encyclopedia_towers_name_label"), tr("TOWER_ARCHER_1_NAME"));
  EXPECT_TRUE(t[5]->highlight->hidden);
  tap(*t[2]);
  EXPECT_EQ(text("encyclopedia_towers_name_label"), tr("TOWER_MAGE_1_NAME"));
  EXPECT_EQ(image("encyclopedia_towers_portrait"), "encyclopedia_tower_0103");
  EXPECT_TRUE(t[0]->highlight->hidden);

  // From a page the back key returns to the index, not to the map, so the enemies button can be
  // tapped next.
  key("escape");
  EXPECT_TRUE(shown("encyclopedia_view"));
  tap("encyclopedia_enemies_button");
  const auto s = slots();
  ASSERT_EQ(s.size(), 16u);
  EXPECT_EQ(*s[0]->image_name, encyclopedia::enemy_thumb_image(1));
  EXPECT_EQ(text("encyclopedia_enemies_name_label"), tr("ENEMY_BOUNCER_NAME"));
  for (int i = 1; i < 16; ++i) {
    EXPECT_TRUE(s[i]->is_disabled()) << i;
    EXPECT_EQ(*s[i]->image_name, encyclopedia::TOWER_LOCK_IMAGE) << i;
  }
  // A locked slot must neither take the highlight nor change the text beside the grid.
  tap(*s[3]);
  EXPECT_EQ(highlighted_enemy(), 1);
  EXPECT_EQ(text("encyclopedia_enemies_name_label"), tr("ENEMY_BOUNCER_NAME"));
}

TEST_F(Encyclopedia, KindsTheSlotHasMetAreOpenAtTheNextEntry) {
  open();
  EXPECT_TRUE(towers()[5]->locked);
  map->set_seen("tower_barrack_2");
  map->set_seen("enemy_t3");
  // Tower locks are fixed for the visit; the enemy pages read the slot at every load.
  EXPECT_TRUE(towers()[5]->locked);
  // A second open() starts a new visit, which reads the locks again from the slot that set_seen
  // changed.
  open();
  EXPECT_FALSE(towers()[5]->locked);
  open_page("encyclopedia_enemies_button");
  EXPECT_FALSE(slots()[2]->is_disabled());
  tap(*slots()[2]);
  EXPECT_EQ(highlighted_enemy(), 3);
  EXPECT_EQ(text("encyclopedia_enemies_name_label"), tr("ENEMY_T3_NAME"));
  // The health is 20 plus the entry's icon number, here 3.
  EXPECT_EQ(text("encyclopedia_enemies_info_health"), "23");
  EXPECT_EQ(image("encyclopedia_enemies_portrait"), "encyclopedia_creep_0203");
}

TEST_F(Encyclopedia, TheLastPageShowsTwelveAndReopeningStartsAtPageOne) {
  open();
  open_page("encyclopedia_enemies_button");
  EXPECT_EQ(text("encyclopedia_enemies_page_label"), "1/4");
  EXPECT_TRUE(dimmed("encyclopedia_enemies_prev_button"));
  EXPECT_FALSE(dimmed("encyclopedia_enemies_next_button"));
  for (int p = 2; p <= 4; ++p) tap("encyclopedia_enemies_next_button");
  EXPECT_EQ(text("encyclopedia_enemies_page_label"), "4/4");
  EXPECT_TRUE(dimmed("encyclopedia_enemies_next_button"));
  EXPECT_FALSE(dimmed("encyclopedia_enemies_prev_button"));
  const auto s = slots();
  // Sixteen enemies fit on a page, so three full pages take 48 of the 60 and twelve remain. The
  // four spare slots are hidden, not shown as locked.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(s[i]->hidden, i >= 12) << i;
  // The selection stays with the first enemy.
  EXPECT_EQ(text("encyclopedia_enemies_name_label"), tr("ENEMY_BOUNCER_NAME"));

  // Leaves the list on page 3 before closing, so that the "1/4" below can only come from a reset
  // on opening.
  tap("encyclopedia_enemies_prev_button");
  EXPECT_EQ(text("encyclopedia_enemies_page_label"), "3/4");
  tap("encyclopedia_enemies_close_button");
  EXPECT_TRUE(shown("encyclopedia_view"));
  EXPECT_FALSE(shown("encyclopedia_enemies_view"));
  tap("encyclopedia_enemies_button");
  EXPECT_EQ(text("encyclopedia_enemies_page_label"), "1/4");
  EXPECT_TRUE(dimmed("encyclopedia_enemies_prev_button"));
  EXPECT_EQ(highlighted_enemy(), 1);
  EXPECT_EQ(*slots()[0]->image_name, encyclopedia::enemy_thumb_image(1));
}

TEST_F(Encyclopedia, TipsRunFromOneToThirtyWithTheArrowsDimmedAtTheEnds) {
  open();
  open_page("encyclopedia_tips_button");
  EXPECT_EQ(text("encyclopedia_tips_page_label"), "1/30");
  EXPECT_EQ(text("encyclopedia_tips_text_label"), tr("TIP_1"));
  EXPECT_TRUE(dimmed("encyclopedia_tips_prev_button"));
  // A tap on the dimmed arrow must not step below the first tip or wrap round to the last.
  tap("encyclopedia_tips_prev_button");
  EXPECT_EQ(text("encyclopedia_tips_page_label"), "1/30");
  for (int i = 2; i <= 30; ++i) {
    tap("encyclopedia_tips_next_button");
    ASSERT_EQ(text("encyclopedia_tips_page_label"), std::to_string(i) + "/30");
    EXPECT_EQ(dimmed("encyclopedia_tips_next_button"), i == 30);
    EXPECT_FALSE(dimmed("encyclopedia_tips_prev_button"));
  }
  EXPECT_EQ(text("encyclopedia_tips_text_label"), tr("TIP_30"));
  tap("encyclopedia_tips_next_button");
  EXPECT_EQ(text("encyclopedia_tips_page_label"), "30/30");
  // Going from tip 1 to tip 30 takes 29 steps with one sound each. The lower bound leaves room for
  // sounds from the other taps.
  EXPECT_GE(sounds("GUINotificationPaperOver"), 29);
  // Back to the index, and from there to the map.
  key("escape");
  EXPECT_TRUE(shown("encyclopedia_view"));
  tap("encyclopedia_tips_button");
  EXPECT_EQ(text("encyclopedia_tips_page_label"), "1/30");
  // The first press leaves the tips for the index, the second closes the index. Neither may count
  // as leaving the map, hence the empty outcomes.
  key("escape");
  key("escape");
  EXPECT_FALSE(shown("encyclopedia_view"));
  EXPECT_FALSE(shown("modal_bg_light_view"));
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(Encyclopedia, TheStrategyGuideFollowsConsentAndTheRemoteAddress) {
  std::vector<std::string> opened;
  // The hook takes the place of the real opener and holds a reference to the local list, so it has
  // to be removed before this test returns.
  platform::system::set_open_url_hook([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  rc.set("url_strategy_guide",
         Value::map({{"default", "https://guide.example/any"},
                     {std::string(version.bundle_id), "https://guide.example/this"}}));
  struct Case {
    const char* what;
    bool adult;
    bool for_bundle;
    const char* url;
  };
  // The order counts: the first two cases share the two-entry value set above, and the third
  // replaces it with one that has only the default. A new case that needs the bundle entry must
  // come before it.
  const Case cases[] = {{"underage", false, true, nullptr},
                        {"adult, bundle entry", true, true, "https://guide.example/this"},
                        {"adult, default entry", true, false, "https://guide.example/any"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    opened.clear();
    privacy_policy_consent.reset();
    if (c.adult) privacy_policy_consent.give_consent_with_age(1, 1990);
    if (!c.for_bundle)
      rc.set("url_strategy_guide", Value::map({{"default", "https://guide.example/any"}}));
    open();
    tap("map_encyclopedia_button");
    zui::ZView* b = v("encyclopedia_strategy_button");
    ASSERT_TRUE(b);
    // The view with this id is a label only for an adult. Otherwise another kind of view stands
    // there, and tapping it must open nothing.
    EXPECT_EQ(dynamic_cast<zui::ZLabel*>(b) != nullptr, c.adult);
    tap(*b);
    if (c.url)
      EXPECT_EQ(opened, std::vector<std::string>{c.url});
    else
      EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(shown("encyclopedia_view"));
  }
  platform::system::set_open_url_hook(nullptr);
}

// The strategy guide opens through the one opener: web addresses only.
TEST_F(Encyclopedia, TheStrategyGuideOpensOnlyWebAddresses) {
  privacy_policy_consent.reset();
  privacy_policy_consent.give_consent_with_age(1, 1990);
  link_test::LinkAddresses links;
  open();
  tap("map_encyclopedia_button");
  zui::ZView* b = v("encyclopedia_strategy_button");
  ASSERT_TRUE(b);
  // The tap is passed as a callback, so the shared link cases are run through the real button and
  // not through the opener directly.
  link_test::check_every_case(links, [&] { tap(*b); });
  EXPECT_TRUE(shown("encyclopedia_view"));
}

TEST_F(Encyclopedia, SelectedTowersShowTheirPanelRowsAndSpecials) {
  // Towers 6 and 15 must be marked as seen, because a tap on a locked thumbnail selects nothing.
  // Tower 1 is open through the first level.
  write_slot(
      "{difficulty = 2, levels = {[1] = {}}, seen = {tower_barrack_2 = true, "
      "tower_archmage = true}}");
  open();
  open_page("encyclopedia_towers_button");
  struct Case {
    int thumb;
    const char* panel;
    std::vector<std::pair<std::string, std::string>> rows;
    std::string specials;
  };
  const Case cases[] = {
      {1,
       "encyclopedia_towers_info",
       {{"encyclopedia_towers_info_attack", "4-7"},
        {"encyclopedia_towers_info_reload", tr("CReload2")},
        {"encyclopedia_towers_info_range", tr("CRange1")}},
       tr("None")},
      {6,
       "encyclopedia_towers_info_barracks",
       {{"encyclopedia_towers_info_barracks_health", "50"},
        {"encyclopedia_towers_info_barracks_attack", "4-7"},
        {"encyclopedia_towers_info_barracks_armor", tr("CArmor2")},
        {"encyclopedia_towers_info_barracks_respawn",
         zcore::format_values(tr("%i sec."), {Value(10)})}},
       tr("None")},
      {15,
       "encyclopedia_towers_info_magical",
       {{"encyclopedia_towers_info_magical_attack", "4-7"}},
       // In the component's key order.
       tr("TOWER_ARCHMAGE_CRITICAL_NAME") + ", " + tr("TOWER_ARCHMAGE_TWISTER_NAME")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.thumb);
    // The cases count thumbnails from one, the vector from zero.
    tap(*towers()[c.thumb - 1]);
    // All three panels are checked for each tower, so a panel left visible by the previous
    // selection is caught.
    for (const char* panel : {"encyclopedia_towers_info", "encyclopedia_towers_info_magical",
                              "encyclopedia_towers_info_barracks"})
      EXPECT_EQ(shown(panel), std::string(panel) == c.panel) << panel;
    for (const auto& [id, want] : c.rows) EXPECT_EQ(text(id), want) << id;
    EXPECT_EQ(text("encyclopedia_towers_specials_label"), c.specials);
  }
}

TEST_F(Encyclopedia, EntriesThatCannotBeShownStayLockedWithOneReportEach) {
  // All three enemies are marked as seen, so a lock on 59 or 60 can only come from the missing
  // template. Entry 58 has one and shows that the marking works.
  write_slot(
      "{difficulty = 2, levels = {[1] = {}}, seen = {enemy_t59 = true, enemy_demon_cerberus = true, "
      "enemy_t58 = true}}");
  LogCapture log(map_progress::logger(), zcore::log::WARNING_LEVEL);
  // The second visit meets the same two entries again; the counts after the loop prove that it
  // adds no further report.
  for (int visit = 0; visit < 2; ++visit) {
    open();
    open_page("encyclopedia_enemies_button");
    for (int p = 2; p <= 4; ++p) tap("encyclopedia_enemies_next_button");
    const auto s = slots();
    // The fourth page starts at entry 49, so index 9 is entry 58.
    EXPECT_FALSE(s[9]->is_disabled());  // entry 58
    for (int at : {10, 11}) {           // entries 59 and 60
      EXPECT_TRUE(s[at]->is_disabled()) << at;
      EXPECT_EQ(*s[at]->image_name, encyclopedia::TOWER_LOCK_IMAGE);
      tap(*s[at]);
    }
    EXPECT_EQ(text("encyclopedia_enemies_name_label"), tr("ENEMY_BOUNCER_NAME"));
  }
  EXPECT_EQ(log.count("enemy_t59", "ERROR"), 1u);
  EXPECT_EQ(log.count("enemy_demon_cerberus", "WARNING"), 1u);
  // Counts errors under any name. The total of one shows that the entry not built yet gives a
  // warning and no error beside it.
  EXPECT_EQ(log.count("ERROR"), 1u);
}

}  // namespace
