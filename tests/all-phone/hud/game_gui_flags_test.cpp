// The wave flags and the incoming report: where flags stand, which waves get one, the
// countdown pie, the two taps that call a group, the fading outside the idle mode, the
// report's size and side, and the HUD's reactions to the wave spawner's signals.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_effects.h"
#include "all-phone/hud/game_gui_flags.h"
#include "all/path_db.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/wave_db.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/log_capture.h"

namespace {

using game_gui::FlagMargins;
using game_gui::IncomingTooltip;
using game_gui::WaveFlag;
using zcore::Point;
using zcore::Value;

// ---- placement ------------------------------------------------------------------------------

struct PlaceCase {
  const char* what;
  Point pf, vf;
  std::optional<double> len;
  Point expected;
};

TEST(WaveFlagPlacement, KeepsTheMarginFromTheNearestBorder) {
  // World y up: top 700, bottom 68, left 0, right 1024. Margins: 65 plus insets of 20 at the
  // top and 10 on the right.
  const VisibleCoords vc{700, 0, 68, 1024};
  const FlagMargins m{85, 65, 65, 75};
  const double d = std::sqrt(0.5);
  const PlaceCase cases[] = {
      {"top, closer than the margin", {500, 650}, {0, 1}, {}, {500, 615}},
      {"top, farther than the margin", {500, 600}, {0, 1}, {}, {500, 600}},
      {"bottom, closer than the margin", {300, 100}, {0, -1}, {}, {300, 133}},
      {"side, 400 away with len 100", {624, 400}, {1, 0}, 100, {724, 400}},
      {"side, 120 away with len 100", {904, 400}, {1, 0}, 100, {949, 400}},
      {"side without len", {624, 400}, {1, 0}, {}, {949, 400}},
      {"left, along an angle of 3.1416", {40, 520}, {std::cos(3.1416), std::sin(3.1416)}, {},
       {65, 520}},
      {"diagonal meets the top first", {900, 650}, {d, d}, {}, {950 - 85 * d, 700 - 85 * d}},
  };
  for (const PlaceCase& c : cases) {
    const Point p = game_gui::find_flag_position(vc, c.pf, c.vf, m, c.len);
    EXPECT_NEAR(p.x, c.expected.x, 0.01) << c.what;
    EXPECT_NEAR(p.y, c.expected.y, 0.01) << c.what;
  }
}

// ---- the HUD's flags over a battle screen whose systems only count --------------------------

constexpr double kFps = 30;

class HudFlags : public hud_fixture::HudBattle {
 protected:
  void prepare(Store& s) override {
    // The reports' creep, named by its key.
    battle_test::register_template("enemy_bouncer", "{}");
    if (!saved_active_) saved_active_ = path_db.active_paths;
    path_db.active_paths = {true, true, false, true};
    // Path 1 enters on the left, path 2 at the top, path 3 is closed, path 4 has no entrance.
    s.level->locations.add_entrance({{40, 400}, 3.1416, std::nullopt, 1});
    s.level->locations.add_entrance({{600, 740}, 1.5708, 60.0, 2});
    s.level->locations.add_entrance({{300, 740}, 1.5708, std::nullopt, 3});
  }
  void SetUp() override {
    HudBattle::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    sound_db.request_queue.clear();
  }
  void TearDown() override {
    HudBattle::TearDown();
    if (saved_active_) path_db.active_paths = *saved_active_;
  }
  // A group of one wave of six bouncers on each path given.
  std::shared_ptr<WaveGroup> group(int idx, std::vector<int> paths, double interval = 600) {
    auto g = std::make_shared<WaveGroup>();
    g->group_idx = idx;
    g->interval = interval;
    for (int pi : paths) {
      WaveRecord w;
      w.path_index = pi;
      SpawnRow row;
      row.creep = "enemy_bouncer";
      row.max = 6;
      w.spawns.push_back(row);
      g->waves.push_back(w);
    }
    return g;
  }
  // A finger pressed and lifted on a HUD point, and the frame after.
  void tap(Point hud_point) {
    tap_hud(hud_point);
    frames(1.0 / kFps);
  }
  IncomingTooltip& tooltip() {
    auto* t = hud->view_as<IncomingTooltip>("incoming_tooltip");
    EXPECT_TRUE(t);
    return *t;
  }
  bool in_layer(const WaveFlag& f) {
    return f.parent == hud->view("layer_gui_world");
  }

  std::optional<std::vector<bool>> saved_active_;
};

TEST_F(HudFlags, OneFlagPerWaveOfAnOpenPathWithAnEntrance) {
  LogCapture log(game_gui::logger());
  hud->create_wave_flags(group(1, {1, 2, 3, 4}));
  ASSERT_EQ(hud->wave_flags.size(), 2u) << "path 3 is closed, path 4 has no entrance";
  EXPECT_EQ(log.count("path 4 has no entrance", "WARNING"), 1u);
  hud->create_wave_flags(group(1, {4}));
  EXPECT_TRUE(hud->wave_flags.empty());
  EXPECT_EQ(log.count("path 4 has no entrance"), 1u) << "said once";

  hud->create_wave_flags(group(1, {1, 2}));
  ASSERT_EQ(hud->wave_flags.size(), 2u);
  const VisibleCoords& vc = store().visible_coords;
  const FlagMargins m{hud->safe_frame.t + 65, hud->safe_frame.b + 65, hud->safe_frame.l + 65,
                      hud->safe_frame.r + 65};
  const Point expected[] = {
      game_gui::find_flag_position(vc, {40, 400}, {std::cos(3.1416), std::sin(3.1416)}, m, {}),
      game_gui::find_flag_position(vc, {600, 740}, {std::cos(1.5708), std::sin(1.5708)}, m, 60),
  };
  for (size_t i = 0; i < 2; ++i) {
    const WaveFlag& f = *hud->wave_flags[i];
    EXPECT_NEAR(f.world_pos.x, expected[i].x, 1e-9);
    EXPECT_NEAR(f.world_pos.y, expected[i].y, 1e-9);
    EXPECT_TRUE(in_layer(f));
    EXPECT_LT(*f.get_order(), *tooltip().get_order()) << "drawn under the layer's views";
    const Point at = hud->w2u(f.world_pos);
    EXPECT_NEAR(f.pos.x, at.x, 1e-9) << "placed at once";
    EXPECT_NEAR(f.pos.y, at.y, 1e-9);
  }
  EXPECT_NEAR(hud->wave_flags[1]->pointer->r, 1.5708, 1e-12);
  EXPECT_EQ(hud->wave_flag_world_points().size(), 2u);
}

// The HUD's destroy forgets its flags with the window they stood in: nothing of them is shown,
// pointed at or removed afterwards.
TEST_F(HudFlags, DestroyForgetsTheFlags) {
  hud->create_wave_flags(group(1, {1, 2}));
  ASSERT_EQ(hud->wave_flags.size(), 2u);
  std::weak_ptr<WaveFlag> flag = hud->wave_flags[0];
  hud->destroy();
  EXPECT_TRUE(hud->wave_flags.empty());
  EXPECT_TRUE(hud->wave_flag_world_points().empty());
  EXPECT_TRUE(flag.expired()) << "the HUD holds no view of the window it destroyed";
  hud->show_wave_flags();
  hud->remove_wave_flags();
}

TEST_F(HudFlags, TheFirstGroupShowsTheWholeCircleLaterOnesFillTheirPie) {
  hud->create_wave_flags(group(1, {1}));
  ASSERT_EQ(hud->wave_flags.size(), 1u);
  EXPECT_FALSE(hud->wave_flags[0]->duration);
  store().tick_ts += 1000;
  EXPECT_EQ(hud->wave_flags[0]->phase(), 0) << "no countdown: the whole circle, for ever";

  hud->create_wave_flags(group(2, {1}, 600));
  ASSERT_EQ(hud->wave_flags.size(), 1u);
  const WaveFlag& f = *hud->wave_flags[0];
  EXPECT_DOUBLE_EQ(*f.duration, 20);
  EXPECT_DOUBLE_EQ(f.phase(), 1) << "empty when the wait begins";
  store().tick_ts += 10;
  EXPECT_DOUBLE_EQ(f.phase(), 0.5);
  store().tick_ts += 10;
  EXPECT_DOUBLE_EQ(f.phase(), 0) << "whole when the group comes";
  store().tick_ts += 10;
  EXPECT_DOUBLE_EQ(f.phase(), 0);
}

TEST_F(HudFlags, PulsesBetweenItsScales) {
  hud->create_wave_flags(group(1, {1}));
  const WaveFlag& f = *hud->wave_flags[0];
  double lo = 2, hi = 0;
  for (int i = 0; i < 30; ++i) {
    frames(1.0 / kFps);
    lo = std::min(lo, f.scale.x);
    hi = std::max(hi, f.scale.x);
  }
  EXPECT_NEAR(lo, 0.925, 0.005);
  EXPECT_NEAR(hi, 1.075, 0.005);
}

TEST_F(HudFlags, TwoTapsCallTheGroupAndTheCalledFlagIgnoresTaps) {
  // Readied by the spawner, as the flags' signal comes with it.
  store().next_wave_group_ready = group(1, {1, 2});
  hud->create_wave_flags(store().next_wave_group_ready);
  WaveFlag& f = *hud->wave_flags[1];
  frames(0.1);
  // Where a finger taps each flag (the headless driver's taps): the second flag's point.
  const std::vector<Point> points = hud->wave_flag_tap_points();
  ASSERT_EQ(points.size(), 2u);
  tap(points[1]);
  EXPECT_TRUE(f.selected);
  EXPECT_FALSE(hud->wave_flags[0]->selected);
  EXPECT_FALSE(f.halo->hidden);
  EXPECT_EQ(sounds("GUIQuickMenuOver"), 1);
  EXPECT_FALSE(store().send_next_wave);
  frames(0.3);
  IncomingTooltip& t = tooltip();
  EXPECT_FALSE(t.hidden);
  EXPECT_DOUBLE_EQ(t.alpha, 1);
  EXPECT_EQ(t.tracking_flag.lock().get(), &f);
  EXPECT_EQ(t.title->text, "INCOMING WAVE");
  EXPECT_NE(t.report->text.find("x 6"), std::string::npos) << t.report->text;

  tap(points[1]);
  EXPECT_TRUE(store().send_next_wave);
  EXPECT_TRUE(f.clicked);
  ASSERT_EQ(hud->wave_flag_tap_points().size(), 1u) << "the called flag takes no tap";
  EXPECT_EQ(hud->wave_flag_tap_points()[0], points[0]);
  EXPECT_FALSE(f.selected);
  EXPECT_TRUE(f.is_disabled());
  EXPECT_TRUE(f.colors.tint) << "grey";
  frames(0.3);
  EXPECT_TRUE(t.hidden) << "the report closes";

  store().send_next_wave = false;
  tap(f.pos);
  EXPECT_FALSE(store().send_next_wave);
  EXPECT_FALSE(f.selected);
  EXPECT_TRUE(f.colors.tint) << "still grey in the idle mode";
}

TEST_F(HudFlags, TappingASecondFlagMovesTheSelectionAndTheReport) {
  hud->create_wave_flags(group(2, {1, 2}));
  WaveFlag& a = *hud->wave_flags[0];
  WaveFlag& b = *hud->wave_flags[1];
  frames(0.1);
  tap(a.pos);
  frames(0.3);
  ASSERT_TRUE(a.selected);
  const Point first = tooltip().pos;
  tap(b.pos);
  frames(0.3);
  EXPECT_FALSE(a.selected);
  EXPECT_TRUE(a.halo->hidden);
  EXPECT_TRUE(b.selected);
  EXPECT_FALSE(tooltip().hidden);
  EXPECT_EQ(tooltip().tracking_flag.lock().get(), &b);
  EXPECT_NE(tooltip().pos, first);
  EXPECT_FALSE(store().send_next_wave) << "moving the selection calls nothing";
  EXPECT_FALSE(a.clicked || b.clicked);
}

TEST_F(HudFlags, OutsideTheIdleModeFlagsFadeAndLetTapsThrough) {
  hud->create_wave_flags(group(2, {1, 2}));
  WaveFlag& f = *hud->wave_flags[0];
  frames(0.1);
  tap(f.pos);
  frames(0.3);
  ASSERT_FALSE(tooltip().hidden);

  hud->set_mode(game_gui::GUI_MODE_BAG);
  frames(1.0 / kFps);
  EXPECT_DOUBLE_EQ(f.alpha, 0.2);
  EXPECT_TRUE(f.is_disabled());
  EXPECT_FALSE(f.colors.tint) << "disabled without the grey";
  EXPECT_TRUE(tooltip().hidden) << "the report hides at once";
  EXPECT_FALSE(tooltip().tracking_flag.lock());

  // The tap reaches the battlefield: there it drops the open choice and the selection.
  tap(f.pos);
  EXPECT_FALSE(f.selected);
  EXPECT_EQ(hud->mode, game_gui::GUI_MODE_IDLE);
  frames(1.0 / kFps);
  EXPECT_DOUBLE_EQ(f.alpha, 1);
  EXPECT_FALSE(f.is_disabled());
}

TEST_F(HudFlags, TheReportIsAsWideAsItsWidestTextAndOpensAwayFromTheEdges) {
  IncomingTooltip& t = tooltip();
  t.set_report("Bouncer x 6");
  const double widest = std::max({t.title->get_text_width(t.title->text),
                                  t.report->get_text_width("Bouncer x 6"),
                                  t.phrase->get_text_width(t.phrase->text)});
  EXPECT_GT(widest, 0);
  EXPECT_DOUBLE_EQ(t.size.x, widest + 20);
  EXPECT_DOUBLE_EQ(t.report->size.x, widest + 20);
  EXPECT_DOUBLE_EQ(t.phrase->size.y + t.phrase->pos.y + 8, t.size.y);
  const double one_line_h = t.size.y;
  t.set_report("Bouncer x 6\nDesert Raider x 4");
  EXPECT_NEAR(t.size.y - one_line_h, t.report->get_font_height(), 1e-9) << "one line more";

  t.set_report("Bouncer x 6");
  const double w = t.size.x, h = t.size.y;
  struct Side {
    const char* what;
    Point flag;
    Point top_left;
    Point arrow_scale;
  };
  const double right = hud->sw - 20, bottom = hud->sh - 20;
  const Side sides[] = {
      {"near the top left: right of it and below", {30, 30}, {50, 51}, {1, -1}},
      {"near the bottom right: left of it and above",
       {right, bottom},
       {std::floor(right - w - 20 + 0.5), std::floor(bottom - h - 21 + 0.5)},
       {-1, 1}},
      {"near the top right: left and below", {right, 30}, {std::floor(right - w - 20 + 0.5), 51},
       {-1, -1}},
  };
  for (const Side& s : sides) {
    t.show(s.flag.x, s.flag.y, "Bouncer x 6", nullptr);
    EXPECT_EQ(t.pos, s.top_left) << s.what;
    EXPECT_EQ(t.arrow->scale, s.arrow_scale) << s.what;
    EXPECT_DOUBLE_EQ(t.arrow->pos.x, s.arrow_scale.x < 0 ? w : 0) << s.what;
    EXPECT_DOUBLE_EQ(t.arrow->pos.y, s.arrow_scale.y < 0 ? 0 : h) << s.what;
  }
  EXPECT_DOUBLE_EQ(t.alpha, 0) << "fading in";
  frames(0.3);
  EXPECT_DOUBLE_EQ(t.alpha, 1);
}

TEST_F(HudFlags, TheSpawnerSignalsRaiseAndRemoveTheFlags) {
  store().early_wave_reward = 0;
  auto g1 = group(1, {1, 2});
  signals::emit(SGN_NEXT_WAVE_READY, g1);
  EXPECT_EQ(sounds("GUINextWaveReady"), 1);
  ASSERT_EQ(hud->wave_flags.size(), 2u);
  std::vector<std::shared_ptr<WaveFlag>> flags = hud->wave_flags;
  frames(0.1);
  tap(flags[0]->pos);
  frames(0.3);
  ASSERT_FALSE(tooltip().hidden);

  signals::emit(SGN_NEXT_WAVE_SENT, g1);
  EXPECT_EQ(sounds("MusicBattle_98"), 1) << "the first group starts the battle music";
  EXPECT_EQ(sounds("GUINextWaveIncoming"), 1);
  for (const auto& f : flags) {
    EXPECT_TRUE(f->hide_timer);
    EXPECT_TRUE(f->is_disabled());
  }
  frames(0.6);
  for (const auto& f : flags) EXPECT_FALSE(in_layer(*f)) << "gone after its fade";
  EXPECT_TRUE(tooltip().hidden);
  EXPECT_TRUE(hud->wave_flag_world_points().empty());

  // While the HUD is out, the next group's flags stay hidden; a later group plays no music.
  hud->hide_gui_hud(true);
  auto g2 = group(2, {1});
  signals::emit(SGN_NEXT_WAVE_READY, g2);
  ASSERT_EQ(hud->wave_flags.size(), 1u);
  EXPECT_TRUE(hud->wave_flags[0]->hidden);
  hud->show_gui_hud();
  EXPECT_FALSE(hud->wave_flags[0]->hidden);
  sound_db.request_queue.clear();
  store().early_wave_reward = 40;
  zframe::zui::ZView* layer = hud->view("layer_gui_hud");
  ASSERT_TRUE(layer);
  const size_t before = layer->children.size();
  signals::emit(SGN_NEXT_WAVE_SENT, g2);
  EXPECT_EQ(sounds("MusicBattle_98"), 0);
  EXPECT_EQ(sounds("GUICoins"), 1) << "the early call's gold";
  EXPECT_EQ(layer->children.size(), before + 1);
}

TEST_F(HudFlags, AnEarlyCallInAnEndlessBattleShowsItsScoreBonus) {
  store().level_mode = GAME_MODE_ENDLESS;
  hud->init(1136, 640, *game);  // the endless top bar
  frames(0.5);
  zframe::zui::ZView* bonus = hud->view("hud_bonus_view");
  ASSERT_TRUE(bonus);
  auto g = group(3, {1});
  signals::emit(SGN_EARLY_WAVE_CALLED, g, 20, 12.0, Value());
  EXPECT_TRUE(bonus->hidden) << "no score given";
  signals::emit(SGN_EARLY_WAVE_CALLED, g, 20, 12.0, Value(30));
  EXPECT_FALSE(bonus->hidden);
  auto* label = dynamic_cast<zframe::zui::ZLabel*>(bonus->get_child_by_id("hud_bonus_label"));
  ASSERT_TRUE(label);
  EXPECT_EQ(label->text, "+30");
}

// A flag is kept whole on the screen and off the HUD's controls: below the top bar and the
// pause button, above the powers and the bag, and to the right of a hero's portrait (stage 98's
// first flag stood on the hero's portrait).
TEST_F(HudFlags, AFlagStaysOffTheBarsTheButtonsAndTheHerosPortrait) {
  using Box = hud_fixture::WindowBox;
  const auto box = hud_fixture::window_box;
  auto apart = [](const Box& a, const Box& b) { return hud_fixture::apart(a, b, 1e-6); };
  zframe::zui::ZView* portrait = v("hero_portrait_1");
  ASSERT_TRUE(portrait);
  portrait->hidden = false;
  const Point half{18, 18};
  for (const char* id : {"hud_view", "pause_button", "power_button_1", "bag_button",
                         "hero_portrait_1"}) {
    SCOPED_TRACE(id);
    zframe::zui::ZView* control = v(id);
    ASSERT_TRUE(control);
    const Box c = box(*control);
    const Point u = hud->keep_flag_clear({(c.l + c.r) / 2, (c.t + c.b) / 2}, half);
    const Box flag{u.x - half.x, u.y - half.y, u.x + half.x, u.y + half.y};
    EXPECT_GE(flag.l, hud->safe_frame.l - 1e-6);
    EXPECT_GE(flag.t, hud->safe_frame.t - 1e-6);
    EXPECT_LE(flag.r, hud->sw - hud->safe_frame.r + 1e-6);
    EXPECT_LE(flag.b, hud->sh - hud->safe_frame.b + 1e-6);
    for (const char* other : {"hud_view", "pause_button", "powers_view", "bag_view",
                              "hero_portrait_1"})
      EXPECT_TRUE(apart(flag, box(*v(other)))) << "on " << other;
  }
  // A hidden portrait leaves its place to the flags.
  portrait->hidden = true;
  const Box p = box(*portrait);
  const Point at{(p.l + p.r) / 2, p.b + 1};
  EXPECT_NEAR(hud->keep_flag_clear(at, half).x, at.x, 1e-6);
}

// A flag's update finds the controls where the frame has them: a control that came over a
// standing flag since the last frame moves the flag off it, and the flag goes back once the
// control has gone (the window's update takes the controls' boxes afresh each time).
TEST_F(HudFlags, AFlagMovesOffAControlThatCameOverItAndBackWhenItWent) {
  using Box = hud_fixture::WindowBox;
  const auto box = hud_fixture::window_box;
  hud->create_wave_flags(group(1, {1}));
  ASSERT_EQ(hud->wave_flags.size(), 1u);
  WaveFlag& flag = *hud->wave_flags[0];
  zframe::zui::ZView* pause = v("pause_button");
  ASSERT_TRUE(pause);
  frames(2.0 / kFps);
  const Point own = flag.pos;
  const Point pause_at = pause->pos;
  struct Step {
    bool over;  // the pause button is put over the flag before the frame
    const char* what;
  } steps[] = {{true, "came over"}, {true, "stays over"}, {false, "went"}};
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    if (st.over) {
      // The button's box centred on the flag's own place.
      const Box b = box(*pause);
      pause->pos = pause->pos + (own - Point{(b.l + b.r) / 2, (b.t + b.b) / 2});
    } else {
      pause->pos = pause_at;
    }
    frames(1.0 / kFps);
    const Point half = flag.size * 0.5;
    const Box f{flag.pos.x - half.x, flag.pos.y - half.y, flag.pos.x + half.x,
                flag.pos.y + half.y};
    if (st.over) {
      EXPECT_TRUE(hud_fixture::apart(f, box(*pause), 1e-6));
      EXPECT_NE(flag.pos.y, own.y);
    } else {
      EXPECT_NEAR(flag.pos.x, own.x, 1e-6);
      EXPECT_NEAR(flag.pos.y, own.y, 1e-6);
    }
  }
}

// Two paths entering side by side would stack their flags (stage 01's right edge at 2:1): a
// later flag stands clear of an earlier one, and both take taps of their own.
TEST_F(HudFlags, FlagsOfNeighbouringEntrancesStandApart) {
  hud->create_wave_flags(group(1, {1, 2}));
  ASSERT_EQ(hud->wave_flags.size(), 2u);
  for (const Point at : {Point{300, 400}, Point{300, 100}}) {
    SCOPED_TRACE(at.y);
    for (const auto& f : hud->wave_flags) f->world_pos = at;
    frames(2.0 / kFps);
    const WaveFlag& a = *hud->wave_flags[0];
    const WaveFlag& b = *hud->wave_flags[1];
    EXPECT_TRUE(std::abs(a.pos.x - b.pos.x) >= (a.size.x + b.size.x) / 2 - 1e-6 ||
                std::abs(a.pos.y - b.pos.y) >= (a.size.y + b.size.y) / 2 - 1e-6)
        << "(" << a.pos.x << ", " << a.pos.y << ") and (" << b.pos.x << ", " << b.pos.y << ")";
    const Point first = hud->w2u(at);
    EXPECT_NEAR(a.pos.x, first.x, 1e-6) << "the first flag stays where it stands";
  }
}

}  // namespace
