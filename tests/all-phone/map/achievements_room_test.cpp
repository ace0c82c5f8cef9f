// The world map's achievements panel over a slot: the two columns of the list, the earned and
// dimmed items, a long name's description, the background's tiles and the drag range, opening
// at the top, the close button and the back key, taps on icons reaching the game services,
// and the rows' holder drawing only what overlaps the panel.
#include "all-phone/map/achievements_room.h"

#include <gtest/gtest.h>

#include <cmath>

#include "all/achievements.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_gps.h"
#include "lib/zframe/zui_window.h"
#include "platform/phone_bridge.h"
#include "tests/all-phone/map/screen_map_fixture.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

namespace pb = platform::phone_bridge;
namespace zui = zframe::zui;
using achievements_room::AchievementsView;
using zcore::Value;

// 87 rows: the first two the game's own, the rest numbered, icons among those the atlas has.
AchievementRow row(const std::string& name, int icon) {
  AchievementRow r;
  r.name = name;
  r.icon = icon;
  return r;
}
std::vector<AchievementRow> rows87() {
  std::vector<AchievementRow> rows = {row("FIRST_BLOOD", 4), row("ANDSOITBEGINS", 96)};
  // Adds 85 rows to the two above. The icon runs through 1 to 23: row 3 gets 4, row 22 gets 23 and
  // row 23 starts again at 1.
  for (int i = 3; i <= 87; ++i)
    rows.push_back(row("TEST_ACHIEVEMENT_" + std::to_string(i), 1 + i % 23));
  return rows;
}

class MapAchievements : public map_fixture::MapScreen {
 protected:
  void SetUp() override {
    MapScreen::SetUp();
    // A return inside the base SetUp ends only that call, so a skip or fatal failure there has to
    // be tested again before going on.
    if (IsSkipped() || HasFatalFailure()) return;
    // The table is shared by the whole test program. It is filled before any test calls open(),
    // which builds the list from it, and TearDown empties it again.
    achievements.init(rows87());
  }
  void TearDown() override {
    achievements.init(std::vector<AchievementRow>{});
    MapScreen::TearDown();
  }
  // Null when the view is of another type, so tests assert on it before using the items.
  AchievementsView* panel() { return dynamic_cast<AchievementsView*>(v("achievements_view")); }
  std::vector<zui::ZView*> items() { return v("achievements_rows")->child_views(); }
  // The same ids repeat in every item, so the lookup starts at one item and not at the screen.
  static zui::ZView* part(zui::ZView* item, const char* id) { return item->get_child_by_id(id); }
};

TEST_F(MapAchievements, EightySevenRowsFillFortyFourLinesEarnedOnesBright) {
  write_slot("{difficulty = 2, achievements = {ANDSOITBEGINS = true, NOT_IN_THE_TABLE = true}}");
  open();
  ASSERT_TRUE(panel());
  const std::vector<zui::ZView*> list = items();
  ASSERT_EQ(list.size(), 87u) << "an id the table lacks is never shown";
  const double h = list[0]->size.y;
  ASSERT_GT(h, 0);
  for (size_t k = 0; k < list.size(); ++k) {
    const int i = int(k) + 1;
    SCOPED_TRACE(i);
    EXPECT_EQ(list[k]->pos.x, i % 2 ? AchievementsView::LEFT_X : AchievementsView::RIGHT_X);
    EXPECT_DOUBLE_EQ(list[k]->pos.y, (h + AchievementsView::LINE_GAP) * ((i - 1) / 2));
  }
  // The 87th item alone in the 44th line, on the left.
  EXPECT_EQ(list[86]->pos.x, AchievementsView::LEFT_X);
  EXPECT_DOUBLE_EQ(list[86]->pos.y, (h + 4) * 43);
  // Forty-four lines have 43 gaps between them, and the holder ends at the last item's bottom edge
  // with no gap after it.
  EXPECT_DOUBLE_EQ(v("achievements_rows")->size.y, (h + 4) * 43 + h);

  struct Row {
    size_t k;
    const char* name;
    bool earned;
  };
  for (const Row& r : {Row{0, "FIRST_BLOOD", false}, Row{1, "ANDSOITBEGINS", true}}) {
    SCOPED_TRACE(r.name);
    zui::ZView* icon = part(list[r.k], "achievement_item_icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->image_name.value_or(""),
              r.k == 0 ? "achievement_icon_0004" : "achievement_icon_0096");
    EXPECT_NEAR(icon->alpha, r.earned ? 1.0 : 60.0 / 255, 1e-9);
    // A dimmed icon has an empty click handler, so earned state decides both the look and whether
    // a tap does anything.
    EXPECT_EQ(bool(icon->on_click), r.earned);
    auto* title = dynamic_cast<zui::ZLabel*>(part(list[r.k], "achievement_item_title"));
    auto* desc = dynamic_cast<zui::ZLabel*>(part(list[r.k], "achievement_item_desc"));
    ASSERT_TRUE(title && desc);
    EXPECT_EQ(title->text, i18n::_(std::string("ACHIEVEMENT_") + r.name + "_NAME"));
    EXPECT_EQ(desc->text, i18n::_(std::string("ACHIEVEMENT_") + r.name + "_DESCRIPTION"));
    // The mask is found by its picture among the item's direct children, and it must be there
    // exactly when the item is not earned.
    bool masked = false;
    for (zui::ZView* c : list[r.k]->child_views())
      masked |= c->image_name.value_or("") == "achievements_icon_offmask";
    EXPECT_EQ(masked, !r.earned);
  }
}

TEST_F(MapAchievements, ALongNamePushesItsDescriptionDownByALine) {
  // Set before open(), since the titles are laid out when the list is built. The key belongs to
  // the third row, index 2 in the list below.
  i18n::msgs()[i18n::current_locale()].set(
      "ACHIEVEMENT_TEST_ACHIEVEMENT_3_NAME",
      "A name far too long for one line of the achievement's box");
  write_slot("{difficulty = 2}");
  open();
  const std::vector<zui::ZView*> list = items();
  ASSERT_GE(list.size(), 3u);
  // Gives the distance from title to description together with the title's own font height, so the
  // checks hold for whatever font is loaded.
  auto desc_offset = [&](size_t k) {
    auto* title = dynamic_cast<gg::GGLabel*>(part(list[k], "achievement_item_title"));
    zui::ZView* desc = part(list[k], "achievement_item_desc");
    return std::pair{desc->pos.y - title->pos.y, title->get_font_height()};
  };
  const auto [one, fh] = desc_offset(0);
  const auto [two, fh2] = desc_offset(2);
  ASSERT_GT(fh, 0);
  EXPECT_DOUBLE_EQ(one, fh) << "a one-line name";
  EXPECT_DOUBLE_EQ(two, 2 * fh2) << "a two-line name";
}

TEST_F(MapAchievements, TheBackgroundGrowsInWholeTilesToTheFirstThatCoversTheList) {
  write_slot("{difficulty = 2}");
  open();
  zui::ZView* bg = v("achievements_scroll_bg");
  zui::ZView* scroll = v("achievements_scroll_view");
  const double list_h = v("achievements_rows")->size.y;
  const std::vector<zui::ZView*> tiles = bg->child_views();
  ASSERT_FALSE(tiles.empty());
  const double tile = tiles[0]->size.y;
  const int n = int(tiles.size());
  EXPECT_DOUBLE_EQ(bg->size.y, n * tile);
  EXPECT_GE(n * tile + AchievementsView::TILE_SLACK, list_h);
  // Together with the check above this fixes the count exactly. With tiles of 100, a slack of 10
  // and a list of 305, three tiles reach 310 and suffice, while two reach only 210.
  EXPECT_LT((n - 1) * tile + AchievementsView::TILE_SLACK, list_h) << "one tile too many";
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(tiles[size_t(i)]->image_name.value_or(""), "achievementsTileMid");
    EXPECT_DOUBLE_EQ(tiles[size_t(i)]->pos.y, i * tile);
  }
  EXPECT_DOUBLE_EQ(v("achievements_scroll_footer")->pos.y, bg->size.y + bg->pos.y);
  EXPECT_DOUBLE_EQ(scroll->size.y, bg->size.y + bg->pos.y + 70);
  ASSERT_TRUE(scroll->drag_limits);
  // The limit is a negative distance: the list moves up by the part that does not fit the screen.
  // A view 1000 high on a screen 320 high gets -680.
  EXPECT_DOUBLE_EQ(scroll->drag_limits->size.y, -(scroll->size.y - map->sh));
  EXPECT_DOUBLE_EQ(scroll->drag_limits->size.x, 0) << "no sideways drag";
}

TEST_F(MapAchievements, OpensAtTheTopClosesByButtonOrBackKey) {
  write_slot("{difficulty = 2}");
  open();
  frames(2);
  EXPECT_FALSE(shown("achievements_view"));
  tap("map_achievements_button");
  EXPECT_TRUE(shown("achievements_view"));
  EXPECT_TRUE(shown("modal_bg_view"));
  EXPECT_EQ(sounds("GUIButtonCommon"), 1);
  // Moves the list by hand so that the later check can tell a reset on opening from a position
  // that was simply never changed.
  v("achievements_scroll_view")->pos.y = -600;
  tap("achievements_close_button");
  EXPECT_FALSE(shown("achievements_view"));
  EXPECT_FALSE(shown("modal_bg_view"));
  EXPECT_EQ(v("achievements_scroll_view")->pos.y, -600) << "kept while hidden";
  // Hiding keeps the items, so a second opening must find the same number; building again into the
  // same holder would raise it.
  const size_t built = items().size();
  map->show_achievements();
  EXPECT_EQ(v("achievements_scroll_view")->pos.y, 0);
  EXPECT_EQ(items().size(), built) << "not built again";
  key("escape");
  EXPECT_FALSE(shown("achievements_view"));
  EXPECT_FALSE(shown("modal_bg_view"));
  EXPECT_TRUE(outcomes.empty()) << "the back key closed the panel, it did not leave";
}

TEST_F(MapAchievements, OnlyEarnedIconsReachTheGameServices) {
  test_log::FixtureGap gap({"platform_services_gpiab.ERROR"});
  write_slot("{difficulty = 2, achievements = {ANDSOITBEGINS = true}}");
  // The desktop bridge is shared state. It is reset here and again at the end so that values
  // written by one test do not reach another.
  pb::desktop().reset();
  // The services are started before open(), and the assertion below makes sure one is running for
  // achievements; otherwise the taps would have nowhere to report.
  platform_services::registry().init(true);
  platform_services::registry().init(false);
  ASSERT_TRUE(platform_services::running_gps("achievements"));
  open();
  map->show_achievements();
  frames(0.1);
  pb::Service* gps = pb::desktop().service(platform_services::GameServices::ID);
  ASSERT_TRUE(gps);
  tap(*part(items()[0], "achievement_item_icon"));
  // The value stays empty as long as nothing has been reported under this id, so an empty text
  // proves that the tap had no effect.
  EXPECT_TRUE(gps->values["achievement.gps.vh2.first_blood"].empty()) << "dimmed: nothing";
  tap(*part(items()[1], "achievement_item_icon"));
  EXPECT_EQ(gps->values["achievement.gps.vh2.andsoitbegins"], "true");
  // Taken down in reverse: the panel and the screen go first, then the services they report to,
  // then the bridge beneath those.
  map->hide_achievements();
  close();
  platform_services::registry().shutdown();
  pb::desktop().reset();
}

TEST_F(MapAchievements, ASlotWithoutAchievementsShowsEveryItemDimmed) {
  write_slot("{difficulty = 2}");
  open();
  for (zui::ZView* item : items()) {
    zui::ZView* icon = part(item, "achievement_item_icon");
    EXPECT_FALSE(icon->on_click);
    EXPECT_LT(icon->alpha, 0.5);
  }
}

// A view that counts its draws.
struct CountingView : zui::ZView {
  // Points at a counter owned by the test. It must be set before the first draw, as draw() uses it
  // without a null check.
  int* draws = nullptr;
  void draw() override { ++*draws; }
};

TEST_F(MapAchievements, TheRowsDrawOnlyWhatOverlapsThePanel) {
  write_slot("{difficulty = 2}");
  open();
  map->show_achievements();
  zui::ZView* rows = v("achievements_rows");
  // The holder keeps only a weak reference to its clipping view, so lock() has to yield the panel
  // itself; an expired one would give null here.
  ASSERT_EQ(rows->clip_view.lock().get(), v("achievements_view"));
  int near = 0, far = 0;
  auto probe = [&](double y, int* count) {
    auto c = std::make_shared<CountingView>();
    c->draws = count;
    // The position is in the holder's own coordinates, so it moves with the scroll view.
    c->pos = {20, y};
    c->size = {50, 50};
    rows->add_child(c);
  };
  probe(100, &near);
  probe(2000, &far);
  map->draw();
  EXPECT_EQ(near, 1);
  EXPECT_EQ(far, 0) << "far below the panel";
  // Scrolling by -1950 brings the far probe from 2000 to 50 and takes the near one from 100 to
  // -1850. The counters are not reset, so near staying at 1 means the second draw skipped it.
  v("achievements_scroll_view")->pos.y = -1950;
  map->draw();
  EXPECT_EQ(near, 1) << "scrolled out above";
  EXPECT_EQ(far, 1);
}

}  // namespace
