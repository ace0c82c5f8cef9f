// The world map screen over prepared save slots: the difficulty choice of a new slot, the stage
// flags and their reveal, the stage and endless panels, the bars, the generic controls, the
// input rules and the ways out.
#include "all-phone/map/screen_map.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "all-phone/map/map_decos.h"
#include "all-phone/map/map_panels.h"
#include "all/screen_utils.h"
#include "all/signals.h"
#include "lib/zframe/zui_mixins.h"
#include "tests/all-phone/map/screen_map_fixture.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

using map_fixture::Point;
using zcore::Value;
namespace zui = zframe::zui;
using T = platform::EventType;

// Stages 1 to n won in campaign with the given stars at normal, stage n + 1 unlocked.
std::string won(int n, int stars = 3) {
  std::string s;
  for (int i = 1; i <= n; ++i)
    s += "[" + std::to_string(i) + "] = {stars = " + std::to_string(stars) + ", [1] = 2}, ";
  return s + "[" + std::to_string(n + 1) + "] = {}";
}

class Map : public map_fixture::MapScreen {};

TEST_F(Map, NewSlotChoosesItsDifficultyBeforeTheFlags) {
  open();
  ASSERT_TRUE(map->window);
  EXPECT_TRUE(shown("difficulty_view"));
  frames(3);
  EXPECT_FALSE(flag(1)->hidden == false) << "no flag before the choice";
  // Taps outside the choices and drags do nothing.
  const Point map_at = map->map_view->pos;
  tap_pixels({20, 20});
  input(T::mousepressed, {300, 300});
  frames(0.1);
  pointer = {500, 400, true};
  frames(0.2);
  input(T::mousereleased, {500, 400});
  EXPECT_TRUE(shown("difficulty_view"));
  EXPECT_EQ(map->map_view->pos, map_at);
  EXPECT_TRUE(slot()["difficulty"].is_nil());

  tap("difficulty_normal_button");
  EXPECT_FALSE(shown("difficulty_view"));
  EXPECT_EQ(slot()["difficulty"], Value(2));
  EXPECT_EQ(sounds("GUIButtonCommon"), 1);
  // Flag 1 pops up 1 s after the choice and settles at 2 s; the bars come 1 s after the choice.
  frames(0.9);
  EXPECT_TRUE(flag(1)->hidden);
  zui::ZView* bar = v("top_right_bar_view");
  EXPECT_LT(bar->pos.y, 0);
  frames(0.2);
  EXPECT_FALSE(flag(1)->hidden);
  EXPECT_EQ(flag(1)->mode, "new_flag");
  EXPECT_EQ(sounds("GUIMapNewFlah"), 1);
  frames(0.5);
  EXPECT_DOUBLE_EQ(bar->pos.y, 0);  // 16:9 has no top margin
  frames(0.5);
  EXPECT_EQ(flag(1)->mode, "nostar");
  EXPECT_FALSE(shown("map_balloon_start_here_view"));
  frames(0.5);
  EXPECT_TRUE(shown("map_balloon_start_here_view"));
}

TEST_F(Map, BackKeyOnTheDifficultyChoiceLeavesAndAsksAgainNextVisit) {
  open();
  key("escape");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::slots);
  EXPECT_TRUE(slot()["difficulty"].is_nil());
  open();
  EXPECT_TRUE(shown("difficulty_view"));
}

// A damaged or imported slot's difficulty outside 1..3 counts as unset.
TEST_F(Map, DifficultyOutsideOneToThreeAsksAgain) {
  write_slot("{difficulty = 7, levels = {[1] = {}}}");
  open();
  EXPECT_TRUE(shown("difficulty_view"));
  tap("difficulty_hard_button");
  EXPECT_EQ(slot()["difficulty"], Value(3));
}

// Without an active slot, or with one whose file the forced read finds damaged (storage moves
// it aside), there is nothing to show: the map leaves for the save slots and writes nothing.
TEST_F(Map, WithoutAValidActiveSlotItLeavesForTheSlotsWritingNothing) {
  test_log::FixtureGap gap({"storage.ERROR", "storage_io_generic.ERROR"});
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged slot" : "no active slot");
    if (damaged) {
      storage.set_active_slot(1);
      std::ofstream(save_->path() / "slot_1.tbl") << "return {levels = ";
    } else {
      storage.active_slot_idx.reset();
    }
    // The save folder's files after the forced read (which moves a damaged file aside).
    auto files = [this] {
      std::map<std::string, std::string> out;
      for (const auto& f : std::filesystem::directory_iterator(save_->path())) {
        std::ifstream in(f.path());
        out[f.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
      }
      return out;
    };
    if (damaged) storage.load_slot(1, true);
    const auto before = files();
    LogCapture logs(map_progress::logger());
    open();
    EXPECT_FALSE(map->window);
    EXPECT_TRUE(logs.has("needs an active save slot", "ERROR"));
    EXPECT_EQ(files(), before);
    // Only the shown screen leaves (the warm-up update comes behind the loading doors).
    frames(0.1);
    EXPECT_TRUE(outcomes.empty());
  }
}

// A won flag's stars stand in front of its cloth and pole (the cloth hid the first); that a won
// star looks other than one still to win is asset_controls_legible's.
TEST_F(Map, AWonFlagsStarsStandOverItsCloth) {
  write_slot("{difficulty = 2, levels = {[1] = {stars = 2, [1] = 2}, [2] = {}}}");
  open();
  map_views::LevelFlagView* f = flag(1);
  ASSERT_TRUE(f && f->body);
  const std::vector<zui::ZView*> order = f->child_views();
  const auto at = [&](const zui::ZView* v) {
    return std::find(order.begin(), order.end(), v) - order.begin();
  };
  for (int j = 0; j < 3; ++j) {
    ASSERT_TRUE(f->star[j]) << j;
    EXPECT_GT(at(f->star[j]), at(f->body)) << "star " << j + 1 << " under the cloth";
    EXPECT_FALSE(f->star[j]->hidden) << j;
  }
}

TEST_F(Map, FirstThreeStarWinOfStageThreePlaysItsReveal) {
  write_slot("{difficulty = 2, levels = {" + won(2) +
             "}, last_victory = {level_idx = 3, level_mode = 1, level_difficulty = 2, stars = 3}}");
  open();
  EXPECT_TRUE(slot()["last_victory"].is_nil());
  EXPECT_TRUE(map_progress::level_record(slot(), 4).is_table());
  // Centred on flag 4 at once (within the drag limits).
  map_views::LevelFlagView* f4 = flag(4);
  const Point want = zui::clamp_into({map->sw / 2 - f4->pos.x, map->sh / 2 - f4->pos.y},
                                     *map->map_view->drag_limits);
  EXPECT_EQ(map->map_view->pos, want);
  auto* f3 = flag(3);
  EXPECT_EQ(f3->mode, "nostar");
  EXPECT_TRUE(f4->hidden);
  // The timeline: gotstar at 1.5 s, campaign and the first star at 2.5 s, the others at 3.0
  // and 3.5, enabled at 4.0; the road draws over 0.4 s; flag 4 at 4.4 s, enabled at 5.4 s.
  struct Step {
    double at;
    std::function<void()> check;
  };
  const double dt = 1.0 / 30;
  double t = 0;
  auto until = [&](double at) {
    while (t < at - 1e-9) {
      map->update(dt);
      t += dt;
    }
  };
  until(1.45);
  EXPECT_EQ(f3->mode, "nostar");
  EXPECT_TRUE(f3->is_disabled());
  until(1.55);
  EXPECT_EQ(f3->mode, "gotstar");
  until(2.45);
  EXPECT_EQ(sounds("GUIWinStars"), 0);
  until(2.55);
  EXPECT_EQ(f3->mode, "campaign");
  EXPECT_EQ(sounds("GUIWinStars"), 1);
  until(3.05);
  EXPECT_EQ(sounds("GUIWinStars"), 2);
  until(3.55);
  EXPECT_EQ(sounds("GUIWinStars"), 3);
  until(3.95);
  EXPECT_TRUE(f3->is_disabled());
  until(4.05);
  EXPECT_FALSE(f3->is_disabled());
  auto roads = map->map_view->roads();
  auto road4 = std::find_if(roads.begin(), roads.end(), [](auto* r) { return r->unlock_at == 4; });
  ASSERT_NE(road4, roads.end());
  EXPECT_FALSE((*road4)->hidden);
  EXPECT_TRUE(f4->hidden);
  until(4.45);
  EXPECT_FALSE(f4->hidden);
  EXPECT_EQ(f4->mode, "new_flag");
  until(5.35);
  EXPECT_TRUE(f4->is_disabled());
  until(5.45);
  EXPECT_FALSE(f4->is_disabled());
  EXPECT_EQ(f4->mode, "nostar");
}

// A badge's reveal: the flag keeps its look until 1.5 s, then plays the badge with
// "GUIWinStars" and rests until it has played; a win that changes nothing plays nothing.
struct BadgeCase {
  const char* name;
  int mode;
  double enabled_at;  // 0: nothing to reveal
};
class BadgeReveal : public Map, public ::testing::WithParamInterface<BadgeCase> {};

TEST_P(BadgeReveal, PlaysOnItsTimeline) {
  const BadgeCase& c = GetParam();
  write_slot(
      "{difficulty = 2, levels = {[1] = {stars = 3, [1] = 2, [2] = 1}, [2] = {}}, "
      "last_victory = {level_idx = 1, level_mode = " +
      std::to_string(c.mode) + ", level_difficulty = 2, stars = 1}}");
  open();
  map_views::LevelFlagView* f = flag(1);
  EXPECT_EQ(f->mode, "campaign");
  EXPECT_FALSE(f->wings->hidden) << "the earlier heroic win shows";
  frames(1.4);
  EXPECT_EQ(sounds("GUIWinStars"), 0);
  frames(0.2);
  if (c.enabled_at == 0) {
    EXPECT_FALSE(f->is_disabled());
    EXPECT_EQ(sounds("GUIWinStars"), 0);
    return;
  }
  EXPECT_EQ(sounds("GUIWinStars"), 1);
  EXPECT_TRUE(f->is_disabled());
  if (c.mode == GAME_MODE_IRON) {
    EXPECT_EQ(f->mode, "iron");
  } else {
    EXPECT_FALSE(f->wings->hidden);
  }
  frames(c.enabled_at - 1.6 - 0.1);
  EXPECT_TRUE(f->is_disabled());
  frames(0.2);
  EXPECT_FALSE(f->is_disabled());
}

INSTANTIATE_TEST_SUITE_P(
    Wins, BadgeReveal,
    ::testing::Values(BadgeCase{"FirstIronWin", GAME_MODE_IRON, 5.5},
                      // Heroic won before: the same mode again reveals nothing.
                      BadgeCase{"HeroicAgainChangesNothing", GAME_MODE_HEROIC, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Map, AFirstHeroicWinShowsTheWingsAtOneAndAHalfSeconds) {
  write_slot(
      "{difficulty = 2, levels = {[1] = {stars = 3, [1] = 2}, [2] = {}}, "
      "last_victory = {level_idx = 1, level_mode = 2, level_difficulty = 2, stars = 1}}");
  open();
  map_views::LevelFlagView* f = flag(1);
  EXPECT_TRUE(f->wings->hidden);
  frames(1.4);
  EXPECT_TRUE(f->wings->hidden);
  frames(0.2);
  EXPECT_FALSE(f->wings->hidden);
  EXPECT_TRUE(f->is_disabled());
  frames(1.8);
  EXPECT_TRUE(f->is_disabled());
  frames(0.2);
  EXPECT_FALSE(f->is_disabled()) << "enabled at 3.5 s";
}

TEST_F(Map, TheRoadToStageSixDrawsAndSetsTheBoatSailing) {
  write_slot("{difficulty = 2, levels = {" + won(4) +
             "}, last_victory = {level_idx = 5, level_mode = 1, level_difficulty = 2, stars = 2}}");
  open();
  auto* boat = dynamic_cast<map_views::MapDecoView*>(v("ship_in_road_view"));
  ASSERT_TRUE(boat);
  EXPECT_TRUE(boat->hidden);
  EXPECT_TRUE(boat->disabled);
  frames(4.6);  // 1 s, then the stars of stage 5 (0.5 + 1 + 2 x 0.5 s)
  EXPECT_FALSE(boat->hidden);
  EXPECT_FALSE(boat->disabled);
  EXPECT_TRUE(flag(6)->hidden) << "the 141-frame road draws for 4.7 s first";
  frames(4.7);
  EXPECT_FALSE(flag(6)->hidden);
  // A later visit shows the road at once and keeps the boat hidden.
  open();
  frames(2);
  auto roads = map->map_view->roads();
  for (auto* r : roads)
    if (r->unlock_at == 6) {
      EXPECT_FALSE(r->hidden);
    }
  EXPECT_TRUE(v("ship_in_road_view")->hidden);
}

TEST_F(Map, EndlessFlagComesWithStageSevenAndItsBalloonOnceOnTheNextVisit) {
  write_slot("{difficulty = 2, levels = {" + won(5) +
             "}, last_victory = {level_idx = 6, level_mode = 1, level_difficulty = 2, stars = 3}}");
  open();
  auto flags = map->map_view->endless_flags();
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_TRUE(flags[0]->hidden);
  frames(8);
  EXPECT_FALSE(flags[0]->hidden);
  EXPECT_TRUE(flags[1]->hidden);
  EXPECT_FALSE(shown("map_balloon_endless_view"));
  open();
  EXPECT_FALSE(map->map_view->endless_flags()[0]->hidden);
  EXPECT_TRUE(shown("map_balloon_endless_view"));
  EXPECT_TRUE(slot()["seen"]["map_balloon_endless_view"].truthy());
  open();
  EXPECT_FALSE(shown("map_balloon_endless_view"));
}

TEST_F(Map, TwoQuickTapsOnAFlagOpenThePanelOnceAndADragOpensNothing) {
  write_slot("{difficulty = 2, levels = {" + won(2) + "}}");
  open();
  frames(2);
  ASSERT_FALSE(flag(2)->hidden);
  const Point at = middle(*flag(2)->button);
  tap_pixels(at);
  EXPECT_TRUE(shown("level_view"));
  EXPECT_EQ(map->level_idx, 2);
  map->hide_level();
  tap_pixels(at);
  EXPECT_FALSE(shown("level_view")) << "the flag rests for 0.5 s after a tap";
  EXPECT_EQ(sounds("GUIButtonCommon"), 1);
  frames(0.5);
  // A press on a flag and a drag moves the map and opens nothing.
  const Point before = map->map_view->pos;
  input(T::mousepressed, at);
  frames(1.0 / 30);
  pointer = {at.x - 60, at.y + 40, true};
  frames(1.0 / 30);
  input(T::mousereleased, {at.x - 60, at.y + 40});
  EXPECT_FALSE(shown("level_view"));
  EXPECT_NE(map->map_view->pos, before);
  EXPECT_TRUE(flag(2)->body->animation.has_value()) << "the look is back after the press";
}

// The stage panel filled from a stage's record.
struct PanelCase {
  const char* name;
  const char* record;
  std::vector<std::string> star_badges;  // the three badges' pictures
  const char* heroic_badge;
  bool heroic_locked;
  const char* heroic_stamp;  // shown while heroic is selected ("" for none)
};

class StagePanel : public Map, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(StagePanel, ShowsTheRecord) {
  const PanelCase& c = GetParam();
  write_slot(std::string("{difficulty = 2, levels = {[1] = {stars = 3, [1] = 2}, [2] = ") +
             c.record + ", [3] = {}}}");
  open();
  frames(2);
  tap(*flag(2)->button);
  ASSERT_TRUE(shown("level_view"));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(image("level_badge_star_" + std::to_string(i + 1)), c.star_badges[i]);
  EXPECT_EQ(image("level_badge_heroic"), c.heroic_badge);
  EXPECT_EQ(text("level_title_label"), "The Dry Wells");
  auto buttons = v("level_mode_buttons_view")->child_views();
  auto* heroic = dynamic_cast<map_panels::LevelModeButton*>(buttons[1]);
  ASSERT_TRUE(heroic);
  EXPECT_EQ(heroic->locked, c.heroic_locked);
  EXPECT_TRUE(shown("level_campaign_info"));
  tap(*heroic);
  if (c.heroic_locked) {
    // The locked balloon points at the tapped button; the mode stays campaign.
    EXPECT_TRUE(shown("level_locked_mode_view"));
    zui::ZView* row = v("level_mode_buttons_view");
    EXPECT_DOUBLE_EQ(v("level_locked_mode_balloon")->pos.x,
                     heroic->pos.x + heroic->size.x / 2 + row->pos.x);
    EXPECT_EQ(map->game_mode, GAME_MODE_CAMPAIGN);
    // The overlay takes every tap: the start button beneath it does not start.
    tap("level_start_button");
    EXPECT_TRUE(outcomes.empty());
    EXPECT_FALSE(shown("level_locked_mode_view"));
  } else {
    EXPECT_EQ(map->game_mode, GAME_MODE_HEROIC);
    EXPECT_TRUE(shown("level_heroic_info"));
    EXPECT_FALSE(shown("level_campaign_info"));
    EXPECT_EQ(shown("level_heroic_completed_stamp"), *c.heroic_stamp != 0);
    if (*c.heroic_stamp) {
      EXPECT_EQ(image("level_heroic_completed_stamp"), c.heroic_stamp);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Records, StagePanel,
    ::testing::Values(
        PanelCase{"TwoStarsLockTheChallenges",
                  "{stars = 2, [1] = 2}",
                  {"levelSelect_badges_0001", "levelSelect_badges_0001", "levelSelect_badges_0002"},
                  "levelSelect_badges_0004",
                  true,
                  ""},
        PanelCase{"HeroicWonOnHard",
                  "{stars = 3, [1] = 2, [2] = 3}",
                  {"levelSelect_badges_0001", "levelSelect_badges_0001", "levelSelect_badges_0001"},
                  "levelSelect_badges_0003",
                  false,
                  "levelSelect_CompletedHard"},
        PanelCase{"NeverWon",
                  "{}",
                  {"levelSelect_badges_0002", "levelSelect_badges_0002", "levelSelect_badges_0002"},
                  "levelSelect_badges_0004",
                  true,
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Map, ReopeningThePanelAfterIronSelectsCampaign) {
  write_slot("{difficulty = 2, levels = {[1] = {stars = 3, [1] = 2}, [2] = {}}}");
  open();
  frames(2);
  tap(*flag(1)->button);
  auto buttons = v("level_mode_buttons_view")->child_views();
  tap(*buttons[2]);
  EXPECT_EQ(map->game_mode, GAME_MODE_IRON);
  tap("level_close_button");
  EXPECT_FALSE(shown("level_view"));
  frames(0.6);
  tap(*flag(1)->button);
  EXPECT_EQ(map->game_mode, GAME_MODE_CAMPAIGN);
  EXPECT_TRUE(shown("level_campaign_info"));
}

TEST_F(Map, TheHelpOverlayTakesEveryTap) {
  write_slot("{difficulty = 2, levels = {[1] = {}}}");
  open();
  frames(2);
  tap(*flag(1)->button);
  tap("level_help_button");
  EXPECT_TRUE(shown("level_help_view"));
  tap("level_start_button");
  EXPECT_TRUE(outcomes.empty());
  EXPECT_FALSE(shown("level_help_view"));
}

TEST_F(Map, TheDifficultyCyclesIsSavedAndSharedByBothPanels) {
  write_slot(
      "{difficulty = 2, levels = {" + won(7) +
      ", [81] = {[3] = {waves_survived = 12, high_score = 3400}, [1] = {waves_survived = 4}}}}");
  open();
  frames(2);
  tap(*flag(1)->button);
  EXPECT_EQ(image("level_difficulty_button"), "levelSelect_difficulty_0003");
  tap("level_difficulty_button");
  EXPECT_EQ(slot()["difficulty"], Value(3));
  EXPECT_EQ(image("level_difficulty_button"), "levelSelect_difficulty_0005");
  map->hide_level();
  map->show_endless_level(81);
  EXPECT_EQ(image("endless_level_difficulty_button"), "levelSelect_difficulty_0005");
  EXPECT_EQ(text("endless_level_waves_label"), "12");
  EXPECT_EQ(text("endless_level_score_label"), "3400");
  tap("endless_level_difficulty_button");
  EXPECT_EQ(slot()["difficulty"], Value(1));
  EXPECT_EQ(text("endless_level_waves_label"), "4");
  EXPECT_EQ(text("endless_level_score_label"), "0");
  tap("endless_level_difficulty_button");
  EXPECT_EQ(text("endless_level_waves_label"), "0");
  map->hide_endless_level();
  frames(0.6);
  tap(*flag(1)->button);
  EXPECT_EQ(image("level_difficulty_button"), "levelSelect_difficulty_0003");
}

TEST_F(Map, StartSavesWithTheSyncFlagAndHandsTheBattle) {
  write_slot("{difficulty = 3, levels = {" + won(2) + "}}");
  open();
  frames(2);
  int synced = 0;
  signals::Handle h =
      signals::register_handler(SGN_SLOT_SAVED, [&](int, bool sync) { synced += sync; });
  tap(*flag(3)->button);
  tap("level_start_button");
  signals::remove(h);
  ASSERT_EQ(outcomes.size(), 1u);
  const ScreenSwitch& o = outcomes[0];
  EXPECT_EQ(o.next, Screen::game);
  ASSERT_TRUE(o.get<BattleRequest>());
  EXPECT_EQ(o.get<BattleRequest>()->level_idx, 3);
  EXPECT_EQ(o.get<BattleRequest>()->level_mode, GAME_MODE_CAMPAIGN);
  EXPECT_EQ(o.get<BattleRequest>()->level_difficulty, 3);
  EXPECT_FALSE(o.get<BattleRequest>()->level_challenge);
  EXPECT_EQ(synced, 1);
}

TEST_F(Map, StarsLabelTogglesAndTheBackKey) {
  Value s = storage.load_settings();
  s.set("volume_music", 0.5);
  s.set("volume_fx", 0);
  storage.save_settings(s);
  // 57 stars: 19 stages with 3.
  write_slot("{difficulty = 2, levels = {" + won(19) + "}}");
  open();
  EXPECT_EQ(text("map_stars_label"), "57/110");
  EXPECT_EQ(storage.load_settings()["volume_music"], Value(1));
  EXPECT_EQ(storage.load_settings()["volume_fx"], Value(0));
  frames(2);
  // The back key closes the endless panel before the stage panel, then leaves.
  map->show_level(1, 3, 2, {}, {});
  map->show_endless_level(81);
  key("escape");
  EXPECT_FALSE(shown("endless_level_view"));
  EXPECT_TRUE(shown("level_view"));
  key("escape");
  EXPECT_FALSE(shown("level_view"));
  EXPECT_TRUE(outcomes.empty());
  key("escape");
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::slots);
}

TEST_F(Map, ASecondFingerIsIgnoredWhileTheFirstIsDown) {
  write_slot("{difficulty = 2, levels = {[1] = {}, [2] = {}}}");
  open();
  frames(2);
  const Point one = middle(*flag(1)->button), two = middle(*flag(2)->button);
  input(T::touchpressed, one, false, 1);
  input(T::touchpressed, two, false, 2);
  input(T::touchreleased, two, false, 2);
  EXPECT_FALSE(shown("level_view"));
  input(T::touchreleased, one, false, 1);
  EXPECT_TRUE(shown("level_view"));
  EXPECT_EQ(map->level_idx, 1);
}

// --- bars ------------------------------------------------------------------------------------

TEST_F(Map, BarsSlideInFlushWithoutMarginsAndInsideANotch) {
  write_slot("{difficulty = 2, levels = {[1] = {}}}");
  for (const char* area : {"", "88,0,88,42"}) {
    setenv("VH_PROP_SAFE_AREA", area, 1);
    open({1386, 640});
    frames(0.5 + 0.25);
    zui::ZView* tr = v("top_right_bar_view");
    EXPECT_LT(tr->pos.y, 0.0 + 1e-9 + 100) << "under way";
    frames(0.3);
    const SafeFrame sf = screen_utils::get_safe_frame(1386, 640, GUI_REF_W, GUI_REF_H);
    EXPECT_DOUBLE_EQ(tr->pos.x, map->sw - sf.r) << area;
    EXPECT_DOUBLE_EQ(tr->pos.y, sf.t) << area;
    EXPECT_DOUBLE_EQ(v("bottom_left_bar_view")->pos.x, sf.l) << area;
    EXPECT_DOUBLE_EQ(v("bottom_left_bar_view")->pos.y, map->sh - sf.b) << area;
    EXPECT_DOUBLE_EQ(v("bottom_right_bar_view")->pos.y, map->sh - sf.b) << area;
    if (*area) {
      EXPECT_GT(sf.l, 0) << "the notch moves the bars in";
    }
  }
  unsetenv("VH_PROP_SAFE_AREA");
}

// The rooms drawn over their whole 592 units shrink to a narrower screen, centred both ways;
// the others keep their size.
TEST_F(Map, WideRoomsShrinkToANarrowScreenAndStayCentred) {
  write_slot("{difficulty = 2, levels = {[1] = {}}}");
  struct Case {
    Point window;
    double scale;
  };
  for (const Case& c :
       {Case{{960, 640}, 480.0 / 592}, Case{{1136, 640}, 568.0 / 592}, Case{{1386, 640}, 1}}) {
    open(c.window);
    for (const char* id : {"hero_room_view", "encyclopedia_view", "encyclopedia_enemies_view"}) {
      zui::ZView* room = v(id);
      ASSERT_NE(room, nullptr) << id;
      EXPECT_NEAR(room->scale.x, c.scale, 1e-9) << id << " at " << c.window.x;
      EXPECT_NEAR(room->scale.y, c.scale, 1e-9) << id;
      EXPECT_DOUBLE_EQ(room->pos.x, map->sw / 2) << id;
      EXPECT_NEAR(room->pos.y, (map->sh - 320 * c.scale) / 2, 1e-9) << id;
    }
    EXPECT_DOUBLE_EQ(v("upgrades_view")->scale.x, 1) << "480 units fit every screen";
  }
}

TEST_F(Map, UpgradesBalloonAfterStageOneElseTheLevelUpBalloonOnce) {
  write_slot(
      "{difficulty = 2, levels = {[1] = {}}, heroes = {selected = 'hero_alric', status = "
      "{hero_alric = {xp = 1400}}}, last_victory = {level_idx = 1, level_mode = 1, "
      "level_difficulty = 2, stars = 3}}");
  open();
  frames(0.6);
  EXPECT_TRUE(shown("map_balloon_upgrades_view"));
  EXPECT_FALSE(shown("map_balloon_level_up_view"));
  open();
  frames(0.6);
  EXPECT_FALSE(shown("map_balloon_upgrades_view"));
  EXPECT_TRUE(shown("map_balloon_level_up_view"));
  EXPECT_TRUE(slot()["seen"]["map_balloon_level_up_view"].truthy());
  open();
  frames(0.6);
  EXPECT_FALSE(shown("map_balloon_level_up_view"));
}

TEST_F(Map, HidingTheTopLeftBarMidSlideHidesItAtOnce) {
  write_slot("{difficulty = 2, levels = {[1] = {}}}");
  open();
  map->show_top_left_bar();
  EXPECT_TRUE(map->top_left_bar.showing);
  frames(0.2);
  const double y = v("top_left_bar_view")->pos.y;
  map->hide_top_left_bar();
  EXPECT_TRUE(v("top_left_bar_view")->hidden);
  EXPECT_FALSE(map->top_left_bar.showing);
  frames(0.5);
  EXPECT_DOUBLE_EQ(v("top_left_bar_view")->pos.y, y) << "the slide stopped";
}

// --- map view ------------------------------------------------------------------------------

// A map scaled to the screen centres its focus flag by the flag's scaled position.
TEST_F(Map, AScaledMapCentresOnTheFocusFlag) {
  write_slot("{difficulty = 2, levels = {" + won(9) + "}}");
  open();
  map_views::MapViewBase* m = map->map_view;
  m->scale = {1.5, 1.5};
  const double mw = m->size.x, mh = m->size.y;
  m->drag_limits = zcore::Rect{{0, 0}, {-(mw * 1.5 - map->sw), -(mh * 1.5 - map->sh)}};
  m->show_flags();
  zui::ZView* f = flag(10);
  const Point want = zui::clamp_into({map->sw / 2 - f->pos.x * 1.5, map->sh / 2 - f->pos.y * 1.5},
                                     *m->drag_limits);
  EXPECT_EQ(m->pos, want);
}

// The publisher channel's quit request opens the message box over the map; a map closed since
// no longer listens.
TEST_F(Map, TheChannelsQuitTextOpensTheMessageBox) {
  write_slot("{difficulty = 2, levels = {[1] = {}}}");
  open();
  ASSERT_TRUE(map->view("message_view"));
  EXPECT_FALSE(shown("message_view"));
  signals::emit(SGN_PS_CHANNEL_QUIT_REQUESTED, std::string("channel"),
                std::string("q1|Leaving|See you"));
  EXPECT_TRUE(shown("message_view"));
  close();
  signals::emit(SGN_PS_CHANNEL_QUIT_REQUESTED, std::string("channel"), std::string("q2|x|y"));
}

}  // namespace

// The slot is written at the entry's save points only (the victory merged, or stage 1 made for a
// new slot; an unlock repair that changed something; a balloon marked seen), never on an entry
// with nothing to do, and
// once more, synchronised, when the screen is left. Each entry reads the file, not the copy the
// storage keeps: a slot changed on disk behind it is the one merged.
struct SaveCase {
  const char* name;
  std::string levels;        // the slot's stage records
  std::string last_victory;  // "" for none
  int saves;                 // slot saves of the entry
  std::vector<int> records;  // stages that have a record afterwards
  friend void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }
};

class MapSaves : public map_fixture::MapScreen, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(MapSaves, AtTheEntrysSavePointsOnly) {
  test_log::FixtureGap gap({"screen_map.ERROR"});
  const SaveCase& c = GetParam();
  // The slot as the case has it, written to the file behind the storage's back (as another
  // run of the game leaves it); the copy the storage keeps is another one.
  write_slot("{difficulty = 2, levels = {" + c.levels + "}" +
             (c.last_victory.empty() ? "" : ", last_victory = " + c.last_victory) + "}");
  const auto file = save_->path() / "slot_1.tbl";
  std::string text;
  {
    std::ifstream in(file);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  write_slot("{levels = {[7] = {}}, last_victory = false}");
  std::ofstream(file) << text;
  std::vector<bool> saves;
  signals::Handle h = signals::register_handler(
      SGN_SLOT_SAVED, [&](int idx, bool sync) { saves.push_back(idx == 1 && !sync); });
  open();
  signals::remove(h);
  ASSERT_TRUE(map->window);
  EXPECT_EQ(int(saves.size()), c.saves);
  for (bool unsynced_slot_1 : saves) EXPECT_TRUE(unsynced_slot_1);
  const Value s = slot();
  EXPECT_TRUE(s["last_victory"].is_nil());
  std::vector<int> records;
  for (int i = 1; i <= 22; ++i)
    if (!s["levels"][i].is_nil()) records.push_back(i);
  EXPECT_EQ(records, c.records);

  // Leaving saves once more, with the synchronise flag.
  int synced = 0, unsynced = 0;
  h = signals::register_handler(SGN_SLOT_SAVED,
                                [&](int, bool sync) { ++(sync ? synced : unsynced); });
  frames(2);
  key("escape");
  signals::remove(h);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::slots);
  EXPECT_EQ(synced, 1);
  EXPECT_EQ(unsynced, 0);
}

const std::string kWin1 = "{level_idx = 1, level_difficulty = 2, level_mode = 1, stars = 3}";
INSTANTIATE_TEST_SUITE_P(
    Entries, MapSaves,
    ::testing::Values(SaveCase{"NewSlot", "", "", 1, {1}},
                      SaveCase{"NothingToDo", "[1] = {}", "", 0, {1}},
                      SaveCase{"NothingToDoAfterWins", won(3), "", 0, {1, 2, 3, 4}},
                      SaveCase{"FirstWinMerged", "[1] = {}", kWin1, 1, {1, 2}},
                      SaveCase{"SameWinAgain", won(1), kWin1, 1, {1, 2}},
                      SaveCase{"VictoryOfAStageNeverShown",
                               "[1] = {}",
                               "{level_idx = 5, level_difficulty = 2, level_mode = 1, stars = 3}",
                               1,
                               {1}},
                      SaveCase{"RepairOnly", "[1] = {stars = 2, [1] = 2}", "", 1, {1, 2}},
                      // The merge unlocks 16, the repair 19 and 22: two saves; and the endless flag
                      // that stage 7 brings marks its balloon seen, a third.
                      SaveCase{"LastMainStageWon",
                               won(14),
                               "{level_idx = 15, level_difficulty = 2, level_mode = 1, stars = 1}",
                               3,
                               {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 22}}),
    [](const auto& info) { return std::string(info.param.name); });
