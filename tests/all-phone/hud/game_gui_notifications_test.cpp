// The HUD's notification icons and pages, tutorial balloons and challenge links, over a battle
// screen whose systems only count: balloon placement and hide conditions, the seen rules of
// icons and pages, the pages' opening, chaining and closing, and a challenge link's question.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "all-phone/hud/game_gui.h"
#include "all-phone/hud/game_gui_notifications.h"
#include "all-phone/hud/game_gui_powers.h"
#include "all/challenges.h"
#include "all/i18n.h"
#include "all/screens/gems_store_view.h"
#include "all/screens/message_view.h"
#include "all/screens/shop_view.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/remote_config.h"
#include "all/signals.h"
#include "all/utils_progress.h"
#include "constants.h"
#include "lib/zframe/image_db.h"
#include "lib/zframe/image_pages.h"
#include "platform/phone_bridge.h"
#include "tests/all-phone/hud/game_gui_hud_fixture.h"
#include "tests/all/battle_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"

namespace {

using game_gui::NotificationIcon;
using game_gui::NotificationView;
using game_gui::TutorialBalloon;
using zcore::Point;
using zcore::Value;
namespace zui = zframe::zui;

// A message box that remembers its question and answers when the test says.
class FakeMessageBox : public zui::ZView, public game_gui::QuestionAsker {
 public:
  // Only stores what it gets. A second question replaces the callbacks of an unanswered first one,
  // while `asked` keeps every text, so its size tells a test how often the HUD has asked.
  void ask_yes_no(const std::string& text, std::function<void()> yes,
                  std::function<void()> no) override {
    asked.push_back(text);
    yes_ = std::move(yes);
    no_ = std::move(no);
  }
  void answer(bool yes) {
    // The chosen callback is copied out and both members are cleared before it runs. A callback
    // that asks a new question therefore keeps its new handlers, and a second answer() without a
    // new question finds nothing to call.
    auto fn = yes ? yes_ : no_;
    yes_ = no_ = nullptr;
    if (fn) fn();
  }
  std::vector<std::string> asked;

 private:
  std::function<void()> yes_, no_;
};

// Each test works on the battle and HUD that HudBattle builds. The class adds lookups for
// balloons, icons and the open page, and a way to start the services and feed them a link.
// TearDown puts back the global state these helpers touch: deep links, phone bridge, challenges
// and added records.
class HudNotifications : public hud_fixture::HudBattle {
 protected:
  void TearDown() override {
    // The battle goes first, so its HUD is gone before the services and the records it used are
    // taken away.
    destroy_battle();
    // Services are shut down only for tests that called start_links(); the others did not start
    // them here.
    if (links_started_) {
      platform_services::registry().shutdown();
      rc.clear();
    }
    platform_services::deep_links().reset();
    platform::phone_bridge::clear_scripted();
    challenges.init();
    // The helpers don't note which table an id went into, so each id is emptied in both. The
    // earlier value isn't kept either: a test that reused the id of one of the game's own records
    // would leave it empty for the tests after it. Use ids of your own.
    for (const std::string& id : added_records_) {
      game_gui::data().notifications.set(id, Value());
      game_gui::data().tutorial_balloons.set(id, Value());
    }
    HudBattle::TearDown();
  }
  // Every tutorial balloon of the two balloon layers, by id.
  std::vector<TutorialBalloon*> balloons(const std::string& id = "") {
    // World layer first, then HUD layer, each in child order. An empty id matches every balloon. A
    // balloon that is still shrinking away is listed too, because it remains a child until its
    // removal is done.
    std::vector<TutorialBalloon*> out;
    for (const char* layer : {"layer_gui_world", "layer_gui_hud"})
      for (zui::ZView* c : hud->view(layer)->child_views())
        if (auto* b = dynamic_cast<TutorialBalloon*>(c); b && (id.empty() || b->balloon_id == id))
          out.push_back(b);
    return out;
  }
  // Null when no such balloon stands, so tests assert on it before they read its members.
  TutorialBalloon* balloon(const std::string& id) {
    auto all = balloons(id);
    return all.empty() ? nullptr : all.front();
  }
  // Looks the page up by id on each call. Don't keep the pointer across a press or a frame, since
  // another page may have taken the id by then.
  NotificationView* page() { return hud->view_as<NotificationView>("notification_view"); }
  // In the queue's child order, which the tests read as top to bottom: icons()[0] is the oldest
  // icon and the first to leave a gap.
  std::vector<NotificationIcon*> icons() {
    std::vector<NotificationIcon*> out;
    for (zui::ZView* c : hud->view("notification_queue_view")->child_views())
      if (auto* i = dynamic_cast<NotificationIcon*>(c)) out.push_back(i);
    return out;
  }
  void press(const char* button_id) {
    // A failed ASSERT here leaves only this helper, not the test that called it; the test goes on
    // with its own checks.
    ASSERT_TRUE(page());
    zui::ZView* b = page()->get_child_by_id(button_id);
    ASSERT_TRUE(b) << button_id;
    // Calls the button's handler directly instead of sending a tap through the window. A disabled
    // button is skipped, as a press on it would have no effect.
    if (!b->is_disabled() && b->on_click) b->on_click(1, 0, 0, true, false);
  }
  // A record of the test's own, dropped again at the end.
  void add_notification(const std::string& id, Value record) {
    game_gui::data().notifications.set(id, record);
    // An id added twice is listed twice, which does no harm: TearDown just empties it again.
    added_records_.push_back(id);
  }
  void add_balloon(const std::string& id, Value record) {
    game_gui::data().tutorial_balloons.set(id, record);
    added_records_.push_back(id);
  }
  // The HUD's window holds this message box in place of the plain one.
  FakeMessageBox* install_message_box() {
    // The HUD finds its message box by id, so the old one has to go first, or two views would
    // answer to "message_view".
    if (zui::ZView* old = hud->view("message_view")) old->destroy();
    auto box = std::make_shared<FakeMessageBox>();
    box->initialize({});
    box->id = "message_view";
    hud->view("layer_gui_top")->add_child(box);
    // The layer's child list keeps the box alive after this returns. The raw pointer lasts only as
    // long as the window does: after hud->init() a test has to install a new box and use the new
    // pointer.
    return box.get();
  }
  // The game's services started (the deep-link service among them), challenges switched on.
  void start_links() {
    // Drops any link an earlier test left, so that the first watch below finds nothing.
    platform_services::deep_links().reset();
    // The local defaults the store reads its products from, as the game loads them first.
    rc.init();
    // As the game starts them: the essential ones first, the rest after the consent.
    platform_services::registry().init(true);
    platform_services::registry().init(false);
    // Set before the assertion, so TearDown shuts the services down even when the deep-link
    // service turns out not to be running.
    links_started_ = true;
    ASSERT_TRUE(platform_services::running_deep_links());
    watch();  // the first watch: no link yet
    // Only the switch is answered here. Every other key gets an empty Value, which leaves the
    // default settings in charge of the rest.
    ChallengeSettings s = ChallengeSettings::defaults();
    s.remote_value = [](std::string_view key) {
      return key == "challenges_enabled" ? Value(true) : Value();
    };
    challenges.init(s);
  }
  // The service's next watch of the phone's link.
  void watch() { platform_services::registry().update(3); }
  // A link reaches the phone; the service sees it at its next watch.
  void receive_link(const std::string& link) {
    // The watch follows in the same call, so the HUD has already reacted when this returns: tests
    // check the question or the pause on the next line without running a frame.
    platform::phone_bridge::desktop().open_deep_link(90, link);
    watch();
  }
  // Empty once somebody has accepted the link. A link that nobody took stays here, and that is how
  // the tests tell "handled" from "left for later".
  std::optional<std::string> pending_link() { return platform_services::deep_links().get_link(); }

  bool links_started_ = false;
  std::vector<std::string> added_records_;
};

// ---------------------------------------------------------------------------------------------
// Balloon placement

TEST_F(HudNotifications, BalloonPlacementByOriginWords) {
  // Four different insets, so a mix-up of two sides shows up as a wrong number.
  hud->safe_frame = {10, 12, 30, 24};  // t, b, l, r
  const double sw = hud->sw, sh = hud->sh;
  const VisibleCoords vc = store().visible_coords;
  // In the world y grows upwards, so the "safe" word moves a point inwards by subtracting the
  // inset at the top and adding it at the bottom. For "world-top-left-safe" y is top - 5 - 10: the
  // offset, then the top inset.
  const double top = vc.top, left = vc.left, bottom = vc.bottom, right = vc.right;
  struct Case {
    std::string origin;
    Point offset, want;
    bool world;
  };
  // The expected points are written as edge, inset, offset. "bottom-left" with {30, -46} gives x =
  // 30 + 30 = 60 and y = sh - 12 - 46 = sh - 58. A middle is taken between the safe edges, not the
  // screen's: (10 + sh - 12) / 2.
  const Case cases[] = {
      {"bottom-left", {30, -46}, {30 + 30, sh - 12 - 46}, false},
      {"top-left", {60, 86}, {30 + 60, 10 + 86}, false},
      {"top-center", {0, 5}, {(30 + sw - 24) / 2, 10 + 5}, false},
      {"middle-right", {-5, 0}, {sw - 24 - 5, (10 + sh - 12) / 2}, false},
      // No word for an axis leaves it at 0: the offset is the point.
      {"", {7, 8}, {7, 8}, false},
      {"world", {621, 447}, {621, 447}, true},
      {"world-middle-right-safe", {-60, -40}, {right - 60 - 24, (top + bottom) / 2 - 40}, true},
      {"world-top-left-safe", {5, -5}, {left + 5, top - 5 - 10}, true},
      {"world-bottom-center-safe", {0, 10}, {(left + right) / 2, bottom + 10 + 12}, true},
      // A later word of the order wins on its axis.
      {"top-middle", {0, 0}, {0, (10 + sh - 12) / 2}, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected answer, so place() has to write the flag in every
    // case; one left untouched would fail.
    bool world = !c.world;
    const Point p = TutorialBalloon::place(*hud, c.origin, c.offset, &world);
    EXPECT_EQ(world, c.world) << c.origin;
    EXPECT_NEAR(p.x, c.want.x, 1e-9) << c.origin;
    EXPECT_NEAR(p.y, c.want.y, 1e-9) << c.origin;
  }
}

TEST_F(HudNotifications, ScreenBalloonStandsStillWorldBalloonFollowsTheCamera) {
  // With these insets TB_POWER1 has to stand at x = 20 + 30 = 50 and y = sh - 8 - 46 = sh - 54,
  // and the world point of TB_START at x = right - 60 - 16 = right - 76.
  hud->safe_frame = {0, 8, 20, 16};
  hud->show_balloon("TB_POWER1");
  hud->show_balloon("TB_START");
  TutorialBalloon* power = balloon("TB_POWER1");
  TutorialBalloon* start = balloon("TB_START");
  ASSERT_TRUE(power && start);
  EXPECT_EQ(power->parent_view(), hud->view("layer_gui_hud"));
  EXPECT_EQ(start->parent_view(), hud->view("layer_gui_world"));
  EXPECT_EQ(power->pos, (Point{20 + 30, hud->sh - 8 - 46}));
  // Only a balloon placed in the world carries a world point; it is what the balloon is placed
  // from again after the camera moves.
  ASSERT_TRUE(start->world_pos);
  const VisibleCoords& vc = store().visible_coords;
  EXPECT_EQ(*start->world_pos, (Point{vc.right - 60 - 16, (vc.top + vc.bottom) / 2 - 40}));

  frames(0.1);
  const Point before = start->pos;
  // Its point is near the field's right side: the balloon follows it, standing in where its
  // body would run past the safe frame.
  auto right_side = [&] {
    // Maps both corners and takes the larger x, so the result is the true right side whichever way
    // round the balloon is drawn.
    return std::max(game_gui::GameGui::to_window(*start, {0, 0}).x,
                    game_gui::GameGui::to_window(*start, start->size).x);
  };
  // The height matches the world point exactly, while x may only be smaller: the safe frame at the
  // right pushes the balloon left and leaves its height alone.
  EXPECT_EQ(before.y, hud->w2u(*start->world_pos).y);
  EXPECT_LE(before.x, hud->w2u(*start->world_pos).x);
  EXPECT_LE(right_side(), hud->sw - hud->safe_frame.r + 1e-6);
  ASSERT_TRUE(game->camera);
  // Zoom and position change together, so a balloon that followed only one of them would land in
  // the wrong place.
  game->camera->zoom *= 1.25;
  game->camera->x += 40;
  frames(1.0 / 30);
  EXPECT_EQ(start->pos.y, hud->w2u(*start->world_pos).y);
  EXPECT_LE(start->pos.x, hud->w2u(*start->world_pos).x);
  EXPECT_NE(start->pos, before);
  EXPECT_LE(right_side(), hud->sw - hud->safe_frame.r + 1e-6);
  // The balloon on the HUD layer has the same position as before the camera moved.
  EXPECT_EQ(power->pos, (Point{20 + 30, hud->sh - 8 - 46}));
  // Neither blocks a tap.
  EXPECT_TRUE(power->propagate_on_down && power->propagate_on_click && power->propagate_on_up);
}

TEST_F(HudNotifications, BalloonTextsAreTranslatedAndAnUntranslatedKeyShowsItself) {
  // One key without a translation and one with, in the same record: the first has to show as it is
  // written, the second as its translated text.
  add_balloon("TB_TEST_KEYS", Value::map({{"text", "NO_SUCH_TEXT_KEY"},
                                          {"title", "INGAME_BALLOON_INCOMING"},
                                          {"origin", "top-left"},
                                          {"hide_cond", "wave_sent"}}));
  hud->show_balloon("TB_TEST_KEYS");
  hud->show_balloon("TB_BUILD");
  TutorialBalloon* test = balloon("TB_TEST_KEYS");
  TutorialBalloon* build = balloon("TB_BUILD");
  ASSERT_TRUE(test && build && test->text_label && test->title_label && build->text_label);
  EXPECT_EQ(test->text_label->text, "NO_SUCH_TEXT_KEY");
  EXPECT_EQ(test->title_label->text, i18n::_("INGAME_BALLOON_INCOMING"));
  EXPECT_EQ(build->text_label->text, "Build a tower here");
  // The layout the balloon is built with also comes out of its record.
  EXPECT_EQ(build->prefix, "balloon_map_slices");
}

TEST_F(HudNotifications, UnknownBalloonIsLoggedAndAddsNothing) {
  // Captures from the error level up, so the message has to be logged as an error to be seen at
  // all.
  LogCapture logs(game_gui::logger(), zcore::log::ERROR_LEVEL);
  signals::emit(SGN_SHOW_BALLOON, std::string("TB_NOPE"));
  EXPECT_TRUE(logs.has("Balloon with id:TB_NOPE not found", "ERROR"));
  // An empty id asks for balloons of any kind: the failed request must not leave even an empty one
  // behind.
  EXPECT_TRUE(balloons().empty());
}

// ---------------------------------------------------------------------------------------------
// Balloon conditions

TEST_F(HudNotifications, PowerBalloonGivesWayToTheRoadBalloonOnlyForItsPower) {
  hud->show_balloon("TB_POWER1");
  // Lets the balloon finish appearing before the signals arrive.
  frames(0.4);
  signals::emit(game_gui::SGN_POWER_SELECTED, std::string("POWER_2"));
  // TB_POWER1 belongs to POWER_1. Choosing another power neither removes it nor brings its
  // follower TB_ROAD.
  ASSERT_TRUE(balloon("TB_POWER1"));
  EXPECT_FALSE(balloon("TB_POWER1")->remove_requested);
  EXPECT_FALSE(balloon("TB_ROAD"));

  signals::emit(game_gui::SGN_POWER_SELECTED, std::string("POWER_1"));
  ASSERT_TRUE(balloon("TB_POWER1"));
  // An animated removal has two stages: the request is set at once, and the balloon stays in its
  // layer until it has shrunk away. That is why it is still found here and is gone only 0.5 s
  // later.
  EXPECT_TRUE(balloon("TB_POWER1")->remove_requested);
  ASSERT_TRUE(balloon("TB_ROAD"));
  frames(0.5);
  EXPECT_FALSE(balloon("TB_POWER1"));
  EXPECT_TRUE(balloon("TB_ROAD"));
  // Its subscriptions went with its removal.
  signals::emit(game_gui::SGN_POWER_SELECTED, std::string("POWER_1"));
  // A handler left over from the removed TB_POWER1 would have asked for TB_ROAD a second time, and
  // the count would be 2.
  EXPECT_EQ(balloons("TB_ROAD").size(), 1u);
}

TEST_F(HudNotifications, AnimatedConditionsRemoveTheirBalloon) {
  struct Case {
    std::string balloon;
    std::function<void()> event;
    std::string why;
  };
  // TB_START gets the typed signal with a wave group (null here) and TB_WAVE the same event by its
  // name, without arguments. Both ways of sending have to reach a balloon's condition.
  const Case cases[] = {
      {"TB_ROAD", [] { signals::emit(SGN_POWER_USED, 1); }, "power placed"},
      {"TB_ROAD", [] { signals::emit(game_gui::SGN_POWER_DESELECTED); }, "power deselected"},
      {"TB_NOTI", [] { signals::emit(SGN_NOTIFICATION_SHOWN, Value::table()); }, "page shown"},
      {"TB_START", [] { signals::emit(SGN_NEXT_WAVE_SENT, std::shared_ptr<WaveGroup>()); },
       "wave sent by the player"},
      {"TB_WAVE", [] { signals::emit_by_name("next-wave-sent"); }, "wave sent by the timer"},
  };
  for (const Case& c : cases) {
    hud->show_balloon(c.balloon);
    frames(0.4);
    ASSERT_TRUE(balloon(c.balloon)) << c.why;
    c.event();
    // Checked with no frame in between: the balloon has to be there still, marked for removal. One
    // that vanished at once would fail here, and the next line would have no object to read.
    ASSERT_TRUE(balloon(c.balloon)) << c.why << ": shrinks away first";
    EXPECT_TRUE(balloon(c.balloon)->remove_requested) << c.why;
    frames(0.5);
    EXPECT_FALSE(balloon(c.balloon)) << c.why;
  }
}

TEST_F(HudNotifications, BuildBalloonStepsAsideForTheTowerMenuAndGoesWhenATowerIsBuilt) {
  hud->show_balloon("TB_BUILD");
  frames(0.4);
  TutorialBalloon* b = balloon("TB_BUILD");
  ASSERT_TRUE(b);
  EXPECT_FALSE(b->hidden);
  signals::emit(SGN_TOWER_MENU_SHOWING);
  // Stepping aside is animated, so `hidden` is checked after a wait. Coming back, further down,
  // shows at once without a frame.
  frames(0.5);
  EXPECT_TRUE(b->hidden);
  // The HUD showing its balloons again does not bring it back while the menu is open.
  hud->show_balloons();
  EXPECT_TRUE(b->hidden);
  signals::emit(SGN_TOWER_MENU_HIDING);
  EXPECT_FALSE(b->hidden);
  frames(0.4);
  signals::emit(SGN_TOWER_BUILT);
  // No frame runs between the signal and this check, unlike the animated conditions, which leave
  // the balloon standing while it shrinks.
  EXPECT_FALSE(balloon("TB_BUILD")) << "removed at once";
}

TEST_F(HudNotifications, BattleEndsAndHideGuiRemoveEveryBalloonAtOnceWithoutFollowers) {
  // Victory, defeat and the plain request to hide the GUI. None of them carries anything the
  // balloons need, so the store passed along may be null.
  const std::vector<std::function<void()>> ends = {
      [] { signals::emit(SGN_GAME_VICTORY, static_cast<Store*>(nullptr)); },
      [] { signals::emit(SGN_GAME_DEFEAT, static_cast<Store*>(nullptr)); },
      [] { signals::emit(SGN_HIDE_GUI, false); },
  };
  for (size_t i = 0; i < ends.size(); ++i) {
    // The round before may have left the HUD hidden; the next three balloons should start from a
    // visible one.
    hud->show_gui_hud();
    for (const char* id : {"TB_POWER1", "TB_BUILD", "TB_START"}) hud->show_balloon(id);
    frames(0.1);
    ASSERT_EQ(balloons().size(), 3u) << i;
    ends[i]();
    EXPECT_TRUE(balloons().empty()) << i;
    frames(0.5);
    // TB_ROAD follows TB_POWER1 when its power is chosen. A forced removal must not count as that,
    // and the wait of 0.5 s would let a late follower appear.
    EXPECT_FALSE(balloon("TB_ROAD")) << i;
  }
}

TEST_F(HudNotifications, BalloonsHideWithTheHudAndANewOneStaysHiddenWhileItIsOut) {
  hud->show_balloon("TB_START");
  frames(0.4);
  hud->hide_gui_hud(true);
  EXPECT_TRUE(balloon("TB_START")->hidden);
  hud->show_balloon("TB_BUILD");
  // This balloon is created while the HUD is out, so it missed the hiding itself and has to take
  // on the current state when it is made.
  EXPECT_TRUE(balloon("TB_BUILD")->hidden);
  hud->show_gui_hud();
  EXPECT_FALSE(balloon("TB_START")->hidden);
  EXPECT_FALSE(balloon("TB_BUILD")->hidden);
}

// A balloon shown when the HUD window is rebuilt must not hear signals on a freed view.
TEST_F(HudNotifications, BalloonDropsItsSubscriptionsWithItsWindow) {
  // Other parts of the HUD may listen to the same signals, so the counts are taken before any
  // balloon stands and later compared with these, not with fixed numbers.
  const size_t built = signals::handler_count("tower-built");
  const size_t sent = signals::handler_count("next-wave-sent");
  hud->show_balloon("TB_BUILD");
  hud->show_balloon("TB_START");
  EXPECT_EQ(signals::handler_count("tower-built"), built + 1);
  hud->init(1136, 640, *game);  // a restart builds the window again
  frames(0.1);
  // The rebuilt window starts without balloons: they aren't carried over, and one that is still
  // wanted has to be asked for again.
  EXPECT_TRUE(balloons().empty());
  EXPECT_EQ(signals::handler_count("tower-built"), built);
  // Back at the number from before the balloons. The two signals sent next have no expectation of
  // their own: they would run any handler still bound to a destroyed view.
  EXPECT_EQ(signals::handler_count("next-wave-sent"), sent);
  signals::emit(SGN_TOWER_BUILT);
  signals::emit(SGN_NEXT_WAVE_SENT, std::shared_ptr<WaveGroup>());
}

// ---------------------------------------------------------------------------------------------
// Notifications

TEST_F(HudNotifications, ChallengeBattleIgnoresNotifications) {
  // The presence of a challenge is what counts here, so a default one will do.
  store().level_challenge = LevelChallenge{};
  // Listens from the debug level, so the messages are caught whatever their level. Each names the
  // kind and the id, as in "view,TUTORIAL_1".
  LogCapture logs(game_gui::logger(), zcore::log::DEBUG_LEVEL);
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("view"), std::string("TUTORIAL_1"), false);
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("icon"), std::string("enemy_bouncer"), false);
  frames(0.2);
  EXPECT_TRUE(logs.has("notification ignored while playing challenges. view,TUTORIAL_1"));
  EXPECT_TRUE(logs.has("notification ignored while playing challenges. icon,enemy_bouncer"));
  EXPECT_FALSE(page());
  EXPECT_TRUE(icons().empty());
  // An ignored page must not leave the battle paused behind it either.
  EXPECT_FALSE(store().paused);
}

// A balloon placed past a screen edge (its offset, a world point near the field's side, a
// notch) moves inside the screen's safe frame by as much as it ran out, on every screen shape.
TEST_F(HudNotifications, ABalloonNearAnEdgeMovesInsideTheScreen) {
  struct Case {
    const char* origin;
    double x, y;
  };
  // Each offset pushes its balloon outwards from the corner it starts at. "bottom left" with y =
  // 200 starts 200 below the safe bottom edge and has to be brought all the way back.
  const Case cases[] = {{"top left", -120, -60}, {"bottom right", 120, 60},
                        {"top right", 200, 0}, {"bottom left", 0, 200}};
  for (const Point screen : {Point{1024, 768}, Point{1136, 640}, Point{1386, 640}}) {
    // A new battle for each screen also gives a new `hud`, so nothing taken from the old one may
    // be used after this.
    build_battle(screen);
    frames(0.5);
    for (const Case& c : cases) {
      // The origin makes the id unique within one battle. These records have no hide condition, so
      // earlier balloons still stand, and the id is what picks out the right one.
      const std::string id = std::string("TB_EDGE_") + c.origin;
      SCOPED_TRACE(std::to_string(int(screen.x)) + " " + id);
      add_balloon(id, Value::map({{"text", "INGAME_BALLOON_INCOMING"},
                                  {"origin", c.origin},
                                  {"offset", Value::map({{"x", c.x}, {"y", c.y}})}}));
      hud->show_balloon(id);
      frames(0.1);
      TutorialBalloon* b = balloon(id);
      ASSERT_TRUE(b);
      // Two opposite corners in window coordinates. The min and max below put them in order, so
      // the checks hold for a balloon drawn mirrored as well.
      const Point a = game_gui::GameGui::to_window(*b, {0, 0});
      const Point z = game_gui::GameGui::to_window(*b, b->size);
      const auto& sf = hud->safe_frame;
      EXPECT_GE(std::min(a.x, z.x), sf.l - 1e-6);
      EXPECT_GE(std::min(a.y, z.y), sf.t - 1e-6);
      EXPECT_LE(std::max(a.x, z.x), hud->sw - sf.r + 1e-6);
      EXPECT_LE(std::max(a.y, z.y), hud->sh - sf.b + 1e-6);
    }
  }
}

// Many new-enemy icons at once (stage 87 shows five): the column down the left edge goes on in
// a next one before it reaches the fire power's button, on every screen shape, with the column
// below the hero portraits or not, and the icons close up again when one leaves.
TEST_F(HudNotifications, ManyIconsStayClearOfThePowersAndOfEachOther) {
  using Box = hud_fixture::WindowBox;
  const auto box = hud_fixture::window_box;
  // Returns nothing, because ASSERT needs a void function; a failed count ends this one check and
  // the test goes on to its next screen.
  auto check = [&](const std::string& where, size_t count) {
    const std::vector<NotificationIcon*> all = icons();
    ASSERT_EQ(all.size(), count) << where;
    const Box power = box(*v("power_button_1"));
    for (size_t i = 0; i < all.size(); ++i) {
      const Box a = box(*all[i]);
      // Window y grows downwards, so an icon is clear of the button when its bottom lies above the
      // button's top.
      EXPECT_LT(a.b, power.t) << where << ": icon " << i << " reaches the fire power";
      EXPECT_GE(a.l, -1) << where << ": icon " << i << " off the screen";
      // Compares each icon with the ones before it, so every pair is looked at once: 28 pairs for
      // 8 icons.
      for (size_t j = 0; j < i; ++j) {
        const Box o = box(*all[j]);
        EXPECT_TRUE(hud_fixture::apart(a, o))
            << where << ": icons " << j << " and " << i << " overlap";
      }
    }
  };
  for (const Point screen : {Point{1024, 768}, Point{1136, 640}, Point{1280, 640}}) {
    for (const bool heroes : {false, true}) {
      const std::string where = std::to_string(int(screen.x)) + "x" +
                                std::to_string(int(screen.y)) + (heroes ? " below heroes" : "");
      build_battle(screen);
      frames(0.5);
      if (heroes) {
        // Moves the column to the height the layout gives for a battle with hero portraits,
        // without having to add a hero. The column is then shorter and has to wrap sooner.
        v("notification_queue_view")->pos.y =
            v("notification_queue_view")->props["with_heroes_y"].number_or(0);
      }
      // Forced, because the first one marks the id as seen and the other seven would be ignored.
      for (int i = 0; i < 8; ++i) hud->queue_notification("enemy_desert_raider", true);
      frames(0.5);
      check(where, 8);
      icons().front()->remove();
      // The icons slide to their new places, so overlaps are judged once that has ended.
      frames(1.0);
      check(where + " after a removal", 7);
    }
  }
}

TEST_F(HudNotifications, SeenIdsAreNeitherQueuedNorShownAgainUnlessForcedOrAlways) {
  hud->queue_notification("enemy_desert_raider");
  // Queueing marks the id as seen, not opening its page, so this second call already does nothing.
  hud->queue_notification("enemy_desert_raider");
  EXPECT_EQ(icons().size(), 1u);
  hud->queue_notification("enemy_desert_raider", true);
  EXPECT_EQ(icons().size(), 2u);
  // The next icon stands one icon height plus the layout's own gap further down, so a change in
  // the layout doesn't break the test.
  EXPECT_EQ(icons()[1]->pos.y - icons()[0]->pos.y,
            icons()[0]->size.y +
                hud->view("notification_queue_view")->props["icon_space_y"].number_or(0));
  // Two icons came in, so at least two sounds; the ignored call in between needn't add one.
  EXPECT_GE(sounds("GUINotificationSecondLevel"), 2);

  hud->show_notification("enemy_desert_raider");
  frames(0.2);
  EXPECT_FALSE(page()) << "seen when queued";

  // TIP_SURVIVAL is marked always.
  for (int i = 0; i < 2; ++i) {
    // Opened and closed twice in a row without force: a record marked "always" passes the seen
    // check the second time too.
    hud->show_notification("TIP_SURVIVAL");
    frames(0.6);
    ASSERT_TRUE(page()) << i;
    press("ok_button");
    frames(0.6);
    EXPECT_FALSE(page()) << i;
  }
}

// The signal's force flag reaches the HUD: a seen icon or page comes again only when forced,
// as the debug tools step through the pages.
TEST_F(HudNotifications, TheSignalsForceShowsASeenNotificationAgain) {
  hud->queue_notification("enemy_desert_raider");
  ASSERT_EQ(icons().size(), 1u);
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("icon"), std::string("enemy_desert_raider"),
                false);
  // The flag is false and the id was seen when queued, so the signal adds nothing. The same signal
  // with true adds the second icon.
  EXPECT_EQ(icons().size(), 1u) << "seen";
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("icon"), std::string("enemy_desert_raider"),
                true);
  EXPECT_EQ(icons().size(), 2u) << "forced";
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("view"), std::string("enemy_desert_raider"),
                false);
  frames(0.2);
  EXPECT_FALSE(page()) << "seen";
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("view"), std::string("enemy_desert_raider"),
                true);
  frames(0.2);
  EXPECT_TRUE(page()) << "forced";
}

TEST_F(HudNotifications, OpeningAPageMarksItsSeenList) {
  hud->show_notification("TIP_ARMOR");
  // Checked without running a frame: the ids are marked when the page is asked for, not when it
  // appears. The record lists more than its own id, so TIP_ARMOR_MAGIC counts as seen too and
  // won't come up later by itself.
  EXPECT_TRUE(utils::is_seen(&store(), "TIP_ARMOR"));
  EXPECT_TRUE(utils::is_seen(&store(), "TIP_ARMOR_MAGIC"));
  EXPECT_EQ(page()->notification["id"], Value("TIP_ARMOR"));
}

TEST_F(HudNotifications, MissingRecordIsLogged) {
  LogCapture logs(game_gui::logger(), zcore::log::DEBUG_LEVEL);
  // A missing icon record has to be logged as a warning; for a missing page only the text is
  // checked.
  hud->queue_notification("NO_SUCH_NOTE");
  hud->show_notification("NO_SUCH_PAGE");
  EXPECT_TRUE(logs.has("Notification with id:NO_SUCH_NOTE not found", "WARNING"));
  EXPECT_TRUE(logs.has("Notification with id:NO_SUCH_PAGE not found"));
  EXPECT_TRUE(icons().empty());
  EXPECT_FALSE(page());
}

TEST_F(HudNotifications, BouncerIconAsksForTheTapHereBalloon) {
  hud->queue_notification("enemy_bouncer");
  ASSERT_EQ(icons().size(), 1u);
  // Queueing the icon is enough: the balloon is asked for along with it, before any frame.
  ASSERT_TRUE(balloon("TB_NOTI"));
  // Opening its page takes the balloon away.
  icons()[0]->clicked();
  frames(0.2);
  ASSERT_TRUE(page());
  // At 0.2 s the balloon is marked but still shrinking, so it can still be read here. A longer
  // wait before this line would find none.
  EXPECT_TRUE(balloon("TB_NOTI")->remove_requested);
}

// The "tap here" balloon's callout points at the right side of the bouncer's icon wherever the
// icon column stands: while it slides in, once a hero portrait has pushed it down, and when the
// icon above it has gone and it slid up.
TEST_F(HudNotifications, TheTapHereBalloonPointsAtItsIconWhereverTheColumnStands) {
  // A hero with little more than a portrait: it is there only so that the HUD adds the portrait
  // that pushes the icon column down.
  battle_test::register_template(
      "hero_noti_test",
      "{hero = {level = 1, xp = 0}, health = {hp_max = 200, hp = 200}, ui = {z = 2},"
      " info = {hero_portrait = 'hero_portraits_0002'}, pos = v(500, 400), nav_rally = {}}");
  hud->hide_gui_hud(true);
  hud->show_gui_hud();  // the column slides in from the left
  hud->queue_notification("TIP_ARMOR");
  hud->queue_notification("enemy_bouncer");
  ASSERT_EQ(icons().size(), 2u);
  // Kept as a pointer through the whole test. That works because only the other icon, icons()[0],
  // is removed.
  const NotificationIcon* icon = icons()[1];
  auto tip = [&] {
    const TutorialBalloon* b = balloon("TB_NOTI");
    // With no balloon standing the tip lies far off the screen, so the comparison fails with a
    // number instead of reading a null pointer.
    return b ? game_gui::GameGui::to_window(*b, b->anchor) : Point{-1000, -1000};
  };
  auto icon_side = [&] {
    return game_gui::GameGui::to_window(*icon, {icon->size.x, icon->size.y / 2});
  };
  auto expect_at_icon = [&](const char* when) {
    SCOPED_TRACE(when);
    // The tip stands 2 to the right of the middle of the icon's right side. Half a unit of
    // tolerance is small enough to notice a balloon that lags behind the sliding column.
    EXPECT_NEAR(tip().x, icon_side().x + 2, 0.5);
    EXPECT_NEAR(tip().y, icon_side().y, 0.5);
  };
  frames(0.1);
  expect_at_icon("sliding in");
  frames(0.5);
  expect_at_icon("in place");
  EntityPtr hero = insert("hero_noti_test");
  signals::emit(SGN_HERO_ADDED, hero);
  frames(0.1);
  expect_at_icon("below a hero portrait");
  icons()[0]->remove();  // taken away without its page, which would end the balloon
  frames(1);
  ASSERT_EQ(icons().size(), 1u);
  expect_at_icon("slid up");
}

// A long queue wraps into a second column: the balloon of the first icon stands right of the
// whole column, not under the icons of the second.
TEST_F(HudNotifications, TheTapHereBalloonStandsClearOfAWrappedColumn) {
  hud->queue_notification("enemy_bouncer");
  // Ten icons with the bouncer's, more than one column holds. They are forced because they share
  // one id.
  for (int i = 0; i < 9; ++i) hud->queue_notification("enemy_desert_raider", true);
  frames(1.0);
  const TutorialBalloon* b = balloon("TB_NOTI");
  ASSERT_TRUE(b);
  double right = 0, first_column_right = 0;
  for (const NotificationIcon* icon : icons()) {
    const double r = game_gui::GameGui::to_window(*icon, icon->size).x;
    right = std::max(right, r);
    // The first icon stands in the first column, so its right side is that column's. `right` is
    // the furthest of all icons.
    if (icon == icons().front()) first_column_right = r;
  }
  // Makes sure that there is a second column at all; otherwise the check below would say nothing
  // about wrapping.
  ASSERT_GT(right, first_column_right + 1) << "the queue did not wrap";
  const Point tip = game_gui::GameGui::to_window(*b, b->anchor);
  EXPECT_NEAR(tip.x, right + 2, 0.5);
  const Point mid = game_gui::GameGui::to_window(
      *icons().front(), {icons().front()->size.x, icons().front()->size.y / 2});
  // Only x gives way to the second column. In height the balloon still points at the middle of its
  // own icon.
  EXPECT_NEAR(tip.y, mid.y, 0.5);
}

TEST_F(HudNotifications, EnemyPageShowsTheEnemysTexts) {
  hud->show_notification("enemy_wasp_queen");
  ASSERT_TRUE(page());
  // Collects the text of every label on the page, however deep, so the test doesn't depend on
  // where the layout puts them.
  std::vector<std::string> texts;
  for (zui::ZObject* o : page()->flatten())
    if (auto* l = dynamic_cast<zui::ZLabel*>(o)) texts.push_back(l->text);
  for (const char* key : {"ENEMY_WASP_QUEEN_NAME", "ENEMY_WASP_QUEEN_DESCRIPTION",
                          "ENEMY_WASP_QUEEN_EXTRA", "NOTIFICATION_NEW_ENEMY_TITLE"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), i18n::_(key)), texts.end()) << key;
}

TEST_F(HudNotifications, PageKindsHaveTheirButtons) {
  struct Case {
    std::string id;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {"TUTORIAL_1", {"skip_button", "continue_button"}},
      {"TUTORIAL_2", {"skip_button", "continue_button"}},
      {"TUTORIAL_3", {"gotit_button"}},
      {"TIP_HEROES", {"ok_button"}},
      {"TIP_UPGRADES", {"ok_button"}},
      {"TIP_ARMOR_MAGIC", {"ok_button"}},
      {"TIP_RALLY", {"ok_button"}},
      {"TIP_STRATEGY", {"ok_button"}},
      {"POWER_FIREBALL", {"ok_button"}},
      {"TOWER_DWAARP", {"ok_button"}},
      {"TOWER_ASSASINS_CROSSBOW", {"ok_button"}},
      {"TOWER_LEVEL2", {"ok_button"}},
  };
  // Every page is checked against all four buttons, so one that shows a button too many fails as
  // well as one that lacks its own.
  const std::vector<std::string> all = {"ok_button", "skip_button", "continue_button",
                                        "gotit_button"};
  for (const Case& c : cases) {
    hud->show_notification(c.id);
    ASSERT_TRUE(page()) << c.id;
    for (const std::string& b : all) {
      const bool want = std::find(c.buttons.begin(), c.buttons.end(), b) != c.buttons.end();
      EXPECT_EQ(page()->get_child_by_id(b) != nullptr, want) << c.id << " " << b;
    }
    // Escape closes each kind of page, whichever buttons it has. The wait lets it fade out before
    // the next page is asked for.
    key("escape");
    frames(0.6);
    EXPECT_FALSE(page()) << c.id;
  }
}

TEST_F(HudNotifications, TowerLevelsPageFormatsItsLinesWithTheLevel) {
  hud->show_notification("TOWER_LEVEL2");
  ASSERT_TRUE(page());
  std::vector<std::string> texts;
  for (zui::ZObject* o : page()->flatten())
    if (auto* l = dynamic_cast<zui::ZLabel*>(o)) texts.push_back(l->text);
  // Whole texts are compared, so a placeholder left unfilled in either line would not match.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Towers of level 2"), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Upgrade your towers to level 2: tap a tower, then the upgrade button."),
            texts.end());
}

TEST_F(HudNotifications, TutorialOpensLatePausesAndChainsWithoutASecondFade) {
  signals::emit(SGN_WAVE_NOTIFICATION, std::string("view"), std::string("TUTORIAL_1"), false);
  // The page exists and the battle is held as soon as the signal has been sent; only its
  // appearance waits. No battle time can pass in between.
  ASSERT_TRUE(page());
  EXPECT_TRUE(store().paused);
  EXPECT_TRUE(hud->gui_hud_hidden);
  EXPECT_TRUE(hud->keys_disabled);
  frames(0.05);
  EXPECT_TRUE(page()->hidden) << "appears 0.1 s after the request";
  EXPECT_TRUE(hud->view("modal_bg_transparent_view")->hidden);
  // 0.15 s after the request by now, past the delay of 0.1 s: page, dark background and sound have
  // all come.
  frames(0.1);
  EXPECT_FALSE(page()->hidden);
  EXPECT_FALSE(hud->view("modal_bg_transparent_view")->hidden);
  EXPECT_EQ(sounds("GUINotificationOpen"), 1);
  frames(0.4);

  // Keys other than Escape do nothing; the pause panel stays shut.
  key("space");
  EXPECT_TRUE(page());
  EXPECT_FALSE(hud->pause_shown());

  press("continue_button");
  ASSERT_TRUE(page());
  // The next page is created within the press itself, so there is no moment without a page in
  // which the battle could run on.
  EXPECT_EQ(page()->notification["id"], Value("TUTORIAL_2"));
  // One frame past the delay. A page that faded in would still be partly transparent or small
  // here; a chained one is at full alpha and scale at once.
  frames(0.1 + 1.0 / 30);
  EXPECT_EQ(page()->alpha, 1);
  EXPECT_EQ(page()->scale, (Point{1, 1}));
  EXPECT_TRUE(store().paused);
  EXPECT_FALSE(hud->view("modal_bg_transparent_view")->hidden);

  press("continue_button");
  frames(0.2);
  ASSERT_TRUE(page());
  EXPECT_EQ(page()->notification["id"], Value("TUTORIAL_3"));
  press("gotit_button");
  // Closing gives the battle, the keys and the HUD back with the press, while the page is still
  // fading out.
  EXPECT_FALSE(store().paused);
  EXPECT_FALSE(hud->keys_disabled);
  EXPECT_FALSE(hud->gui_hud_hidden);
  EXPECT_TRUE(hud->view("modal_bg_transparent_view")->hidden);
  // One close sound for three pages: moving on to the next page doesn't count as a close.
  EXPECT_EQ(sounds("GUINotificationClose"), 1);
  frames(0.5);
  EXPECT_FALSE(hud->view("notification_view"));
  // A page on its way out goes by this second id. Both have to be empty, or a faded page would
  // stay in the window unseen.
  EXPECT_FALSE(hud->view("notification_view_closing"));
}

TEST_F(HudNotifications, EscapeClosesThePage) {
  hud->show_notification("TIP_HEROES");
  frames(0.6);
  key("escape");
  EXPECT_FALSE(store().paused);
  // The one key press closes the page and must not reach the pause panel as well.
  EXPECT_FALSE(hud->pause_shown());
  frames(0.5);
  EXPECT_FALSE(page());
  // The next Escape opens the pause panel as usual.
  key("escape");
  EXPECT_TRUE(hud->pause_shown());
}

// The slides' pages read for a page go back once it has faded out and no other page stands, at
// the scale the battle screen loaded their group; the next page that shows one reads it again.
TEST_F(HudNotifications, ThePagesSlidesGoBackOnceNoPageStands) {
  const char* group = "gui_notifications_bg";
  // The scale belongs to the key under which the image store keeps a group, so loading, counting
  // and releasing must all use this same number.
  const double scale = game_gui::GameGui::ref_res() / texture_size_alias("iphonehd");
  // Stands in for the battle screen's own loading: it lists the group and its scale among what the
  // game has loaded.
  game->loaded.emplace_back();
  game->loaded.back().atlases.emplace_back(group, scale);
  auto read_slides = [&] { return zframe::read_deferred_pages(zframe::image_db, group, scale); };
  auto read_all = [](const std::string&) { return true; };
  hud->show_notification("TIP_HEROES");
  frames(0.6);
  // What the page's drawing reads.
  ASSERT_GT(zframe::image_db.load_pages(group, scale, read_all), 0);
  const int read = read_slides();
  key("escape");
  frames(0.2);
  // A page that is fading out is still drawn, so its slides have to stay until the fade has ended.
  EXPECT_EQ(read_slides(), read) << "kept while the page fades out";
  frames(0.5);
  ASSERT_FALSE(page());
  EXPECT_EQ(read_slides(), 0);

  // Two pages in a row: the first one's close leaves them while the second stands.
  hud->show_notification("TIP_HEROES", true);
  // Waits behind the first page and opens when that one closes. Both are forced, as TIP_HEROES has
  // been seen above.
  hud->show_notification("TIP_UPGRADES", true);
  frames(0.6);
  ASSERT_GT(zframe::image_db.load_pages(group, scale, read_all), 0);
  key("escape");
  frames(0.6);
  ASSERT_TRUE(page());
  // The first page has faded out by now, but the second stands and uses the same group, so the
  // count is unchanged.
  EXPECT_EQ(read_slides(), read);
  key("escape");
  frames(0.6);
  EXPECT_EQ(read_slides(), 0);
}

TEST_F(HudNotifications, PageSendsShownThenItsSignals) {
  // Borrows the layout of an existing page. Each entry of "signals" is a list: the signal's name,
  // then its argument.
  add_notification(
      "TEST_SIGNALS",
      Value::map({{"template", "tip_heroes"},
                  {"signals", Value::list({Value::list({"show-balloon", "TB_POWER1"})})}}));
  std::vector<std::string> heard;
  signals::HandlerTable t = {
      {SGN_NOTIFICATION_SHOWN,
       [&](const Value& r) { heard.push_back("shown " + r["id"].string_or("")); }},
      {SGN_SHOW_BALLOON, [&](const std::string& id) { heard.push_back("balloon " + id); }}};
  t.register_all();
  hud->show_notification("TEST_SIGNALS");
  EXPECT_TRUE(heard.empty()) << "sent when the page has opened";
  frames(0.2);
  // The order matters: "shown" removes a waiting TB_NOTI, and the page's own signals, which may
  // ask for new balloons, come after it.
  EXPECT_EQ(heard, (std::vector<std::string>{"shown TEST_SIGNALS", "balloon TB_POWER1"}));
  // The handlers hold references to `heard`, so they have to go before the test returns. Only
  // EXPECTs stand in between, which don't leave early.
  t.remove_all();
}

TEST_F(HudNotifications, NextPageThatDoesNotOpenResumesAsAPlainClose) {
  // TUTORIAL_1 leads to this page. As it has been seen, the request for it is refused, and the
  // press has no page to move on to.
  utils::mark_seen(&store(), "TUTORIAL_2");
  hud->show_notification("TUTORIAL_1");
  frames(0.6);
  press("continue_button");
  // A chain skips the resume because the next page takes over the hold. When none opens, the
  // resume has to be made up for, or the battle would stay paused without a HUD.
  EXPECT_FALSE(page());
  EXPECT_FALSE(store().paused);
  EXPECT_FALSE(hud->keys_disabled);
  EXPECT_FALSE(hud->gui_hud_hidden);
  EXPECT_TRUE(hud->view("modal_bg_transparent_view")->hidden);
}

TEST_F(HudNotifications, PressedButtonActsOnce) {
  hud->show_notification("TIP_HEROES");
  frames(0.6);
  zui::ZView* ok = page()->get_child_by_id("ok_button");
  ASSERT_TRUE(ok && ok->on_click);
  // A copy, so the handler can be called again past the disabled button, which press() would
  // refuse.
  auto click = ok->on_click;
  click(1, 0, 0, true, false);
  EXPECT_TRUE(ok->is_disabled());
  // A second press that got through all the same changes nothing.
  store().paused = true;
  click(1, 0, 0, true, false);
  EXPECT_TRUE(store().paused);
  EXPECT_EQ(sounds("GUINotificationClose"), 1);
}

TEST_F(HudNotifications, SecondPageWaitsForTheFirst) {
  hud->show_notification("TIP_HEROES");
  // Asked for while another page stands. It is kept and not dropped, and opens after the first has
  // closed.
  hud->show_notification("TIP_RALLY");
  frames(0.6);
  EXPECT_EQ(page()->notification["id"], Value("TIP_HEROES"));
  press("ok_button");
  frames(0.2);
  ASSERT_TRUE(page());
  EXPECT_EQ(page()->notification["id"], Value("TIP_RALLY"));
  // The second page holds the battle in its turn.
  EXPECT_TRUE(store().paused);
}

TEST_F(HudNotifications, TappedIconOpensItsPageAndTheOthersSlideUp) {
  for (const char* id : {"enemy_desert_raider", "enemy_wasp", "enemy_scorpion"})
    hud->queue_notification(id);
  ASSERT_EQ(icons().size(), 3u);
  // The places of the first two icons, before any moves. After the first has gone, the other two
  // must stand exactly on them.
  const double y0 = icons()[0]->pos.y, y1 = icons()[1]->pos.y;
  frames(0.7);
  // The icon keeps pulsing, so its scale is only near 1 once it has appeared.
  EXPECT_NEAR(icons()[0]->scale.x, 1, 0.02) << "pulses about 1";
  icons()[0]->clicked();
  ASSERT_TRUE(page());
  EXPECT_EQ(page()->notification["id"], Value("enemy_desert_raider"));
  frames(0.8);
  ASSERT_EQ(icons().size(), 2u);
  EXPECT_EQ(icons()[0]->notification_id, "enemy_wasp");
  // Compared without a tolerance of its own: the slide has to end on the exact place, or small
  // errors would add up with each icon that leaves.
  EXPECT_DOUBLE_EQ(icons()[0]->pos.y, y0);
  EXPECT_DOUBLE_EQ(icons()[1]->pos.y, y1);
}

TEST_F(HudNotifications, RunnerModeAnnouncesPagesWithoutPausing) {
  // In this mode no page is built and nothing is held, but what others depend on still happens
  // within the call: the "shown" signal goes out and the id is marked as seen.
  hud->close_pages_at_once = true;
  int shown = 0;
  signals::Handle h =
      signals::register_handler(SGN_NOTIFICATION_SHOWN, [&](const Value&) { ++shown; });
  hud->show_notification("TUTORIAL_1");
  signals::remove(h);
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(page());
  EXPECT_FALSE(store().paused);
  EXPECT_TRUE(utils::is_seen(&store(), "TUTORIAL_1"));
}

// ---------------------------------------------------------------------------------------------
// Challenge links

std::string share_link() {
  // The link is made by the same object that later reads the code out of it, so the tests don't
  // spell out its format.
  return challenges.get_share_url(challenges.get_default_acid(false));
}

TEST_F(HudNotifications, ChallengeLinkIsAskedAndStoredWhenAccepted) {
  start_links();
  const std::string link = share_link();
  // Has to stand before the link arrives, since the question is asked during receive_link().
  FakeMessageBox* box = install_message_box();
  receive_link(link);
  EXPECT_TRUE(store().paused);
  EXPECT_TRUE(hud->gui_hud_hidden);
  ASSERT_EQ(box->asked.size(), 1u);
  EXPECT_EQ(box->asked[0], i18n::_("CHALLENGE_ACCEPT_LINK_QUESTION"));
  // The link is taken when the question is asked, before any answer. A "no" therefore doesn't
  // bring it back either.
  EXPECT_FALSE(pending_link()) << "accepted";

  box->answer(true);
  EXPECT_FALSE(store().paused);
  EXPECT_FALSE(hud->gui_hud_hidden);
  // Reads the code from the link again, to compare it with the one stored by the "yes".
  const std::string code = *challenges.extract_acid_from_url(link);
  ChallengeList received = challenges.get_from_list("received", false);
  ASSERT_EQ(received.rows.size(), 1u);
  EXPECT_EQ(received.rows[0].acid, code);

  // Not offered again at the next HUD build; the same link received again is.
  hud->init(1136, 640, *game);
  // The rebuilt window has its own plain message box, and the earlier fake went with the old
  // window.
  box = install_message_box();
  frames(0.1);
  EXPECT_TRUE(box->asked.empty());
  // Only a link still pending is offered. The accepted one is gone, but receiving the same text
  // again makes it a new one.
  receive_link(link);
  EXPECT_EQ(box->asked.size(), 1u);
}

TEST_F(HudNotifications, ALinkThatCameBeforeTheHudIsOfferedWhenItStands) {
  start_links();
  const std::string link = share_link();
  if (zui::ZView* real = hud->view("message_view")) real->destroy();
  LogCapture logs(game_gui::logger(), zcore::log::WARNING_LEVEL);
  receive_link(link);  // the HUD has no message box to ask with
  EXPECT_TRUE(logs.has("no message box to offer the challenge link", "WARNING"));
  EXPECT_EQ(pending_link(), link);
  // The box is put in after init() and still gets the question: the pending link is offered on a
  // frame after the build, not during it.
  hud->init(1136, 640, *game);
  FakeMessageBox* box = install_message_box();
  frames(0.1);
  EXPECT_EQ(box->asked.size(), 1u);
  EXPECT_FALSE(pending_link());
}

// Each panel that holds the battle keeps it still through a challenge question asked over it,
// whatever the answer, and no battle time passes until the panel itself closes.
TEST_F(HudNotifications, APanelThatHoldsTheBattleKeepsItStillThroughAQuestionOverIt) {
  start_links();
  const std::string link = share_link();
  auto* shop = hud->view_as<shop_views::ShopView>("shop_view");
  auto* gems = hud->view_as<shop_views::GemsStoreView>("gems_store_view");
  auto* message = hud->view_as<shop_views::MessageView>("message_view");
  ASSERT_TRUE(shop && gems && message);
  // Without the new id install_message_box() would find this view as the old "message_view" and
  // destroy it, and the last case would call into a freed box.
  message->id = "message_box_under_the_question";  // the question asks with the fake below
  struct Case {
    const char* name;
    std::function<void()> open, close;
  };
  const Case cases[] = {
      {"the pause panel", [this] { hud->pause_show(); }, [this] { hud->pause_hide(); }},
      {"the item shop", [shop] { shop->show(); }, [shop] { shop->hide(); }},
      {"the gem store", [gems] { gems->show(); }, [gems] { gems->hide(); }},
      {"the message box", [message] { message->show("custom_text", Value("hello")); },
       [message] { message->hide(); }},
  };
  for (const Case& c : cases) {
    // Eight rounds in all, four panels with two answers each. Every round receives the link anew
    // and uses a new box, so `asked` starts empty.
    for (bool yes : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (yes ? ", yes" : ", no"));
      FakeMessageBox* box = install_message_box();
      c.open();
      frames(0.5);
      ASSERT_TRUE(store().paused);
      // Battle time at the moment of the hold. It is compared for equality later, so even a single
      // tick under the panel would show.
      const double held_at = store().tick_ts;
      receive_link(link);
      ASSERT_EQ(box->asked.size(), 1u);
      frames(0.5);
      box->answer(yes);
      frames(1);
      // The answer lets go only of the question's own hold. One shared pause flag cleared by the
      // answer would set the battle running under the open panel.
      EXPECT_TRUE(store().paused);
      EXPECT_EQ(store().tick_ts, held_at) << "no battle time passes under the panel";
      c.close();
      frames(1);
      EXPECT_FALSE(store().paused);
      EXPECT_GT(store().tick_ts, held_at);
      // No hold may be left over from either side, or the next round would start with a battle
      // that cannot resume.
      EXPECT_FALSE(hud->battle_held());
    }
  }
}

// Escape closes what is on top: the gem store, then the shop, before any pause panel opens.
TEST_F(HudNotifications, EscapeClosesTheGemStoreThenTheShopBeforeItPauses) {
  auto* shop = hud->view_as<shop_views::ShopView>("shop_view");
  auto* gems = hud->view_as<shop_views::GemsStoreView>("gems_store_view");
  ASSERT_TRUE(shop && gems);
  shop->show();
  gems->show();
  frames(0.5);
  key("escape");
  // The holders are told apart by name, so the test can see that the first Escape closed the gem
  // store alone and left the shop's hold in place.
  EXPECT_FALSE(hud->battle_held_by("gems_store"));
  EXPECT_TRUE(hud->battle_held_by("shop"));
  key("escape");
  EXPECT_TRUE(shop->hidden);
  EXPECT_FALSE(hud->pause_shown());
  frames(0.5);
  // The shop is closed at once, while the battle is checked only after its closing has had time to
  // end.
  EXPECT_FALSE(store().paused);
  key("escape");
  EXPECT_TRUE(hud->pause_shown()) << "with nothing over the battle, escape pauses it";
}

// Two holders over each other: the first to close leaves the battle still under the other.
TEST_F(HudNotifications, TheBattleRunsOnlyWhenTheLastHolderLetsGo) {
  auto* shop = hud->view_as<shop_views::ShopView>("shop_view");
  auto* gems = hud->view_as<shop_views::GemsStoreView>("gems_store_view");
  ASSERT_TRUE(shop && gems);
  shop->show();
  gems->show();
  frames(0.5);
  const double held_at = store().tick_ts;
  // The shop opened first and closes first, so the order of release isn't simply the reverse of
  // the order of opening.
  shop->hide();
  frames(1);
  EXPECT_TRUE(store().paused);
  EXPECT_EQ(store().tick_ts, held_at);
  gems->hide();
  frames(1);
  EXPECT_FALSE(store().paused);
  EXPECT_GT(store().tick_ts, held_at);
}

TEST_F(HudNotifications, LinkWithoutACodeChangesNothing) {
  // This link makes the challenges code log an error, which is declared here as expected for this
  // test.
  test_log::FixtureGap gap({"challenges.ERROR"});
  start_links();
  FakeMessageBox* box = install_message_box();
  LogCapture logs(game_gui::logger(), zcore::log::INFO_LEVEL);
  receive_link("https://vh2.example.com/other?x=1");
  // The value of the query is replaced before the link is logged: "x=1" appears as "x=<redacted>",
  // while path and key stay readable.
  EXPECT_TRUE(
      logs.has("could not extract_acid_from_url https://vh2.example.com/other?x=<redacted>. "
               "skipping deep link change.",
               "INFO"));
  EXPECT_TRUE(box->asked.empty());
  EXPECT_FALSE(store().paused);
  EXPECT_FALSE(hud->gui_hud_hidden);
  // A link without a challenge code isn't this handler's to take, so it stays pending for whoever
  // else may want it.
  EXPECT_TRUE(pending_link()) << "left for others";
}

// No link's secret reaches the log at its most talkative level, with the challenges on and off:
// restore, challenge and unknown links, each with a secret in its query, arriving in a battle.
TEST_F(HudNotifications, NoLinkLeavesItsSecretInTheLog) {
  test_log::FixtureGap gap({"platform_services_gpiab.ERROR"});
  start_links();
  install_message_box();
  LogCapture logs({"game_gui", "challenges", "platform_services", "deep_links"});
  for (bool on : {true, false}) {
    // The challenges are set up again with the switch on or off, since the two ways log different
    // things about the same link.
    ChallengeSettings s = ChallengeSettings::defaults();
    s.remote_value = [on](std::string_view key) {
      return key == "challenges_enabled" ? Value(on) : Value();
    };
    challenges.init(s);
    for (const char* link : {"https://vh2.example.com/restore?token=S3CRET-RESTORE",
                             "https://vh2.example.com/challenge?acid=S3CRET-CHALLENGE",
                             "https://elsewhere.example.org/p?key=S3CRET-UNKNOWN"}) {
      SCOPED_TRACE(std::string(link) + (on ? " (challenges on)" : " (challenges off)"));
      // Cleared for each link, so the lines below belong to this one alone.
      logs.clear();
      receive_link(link);
      // With no lines at all the loop below would pass without having checked anything.
      EXPECT_FALSE(logs.lines.empty()) << "the link is logged";
      for (const std::string& line : logs.lines)
        EXPECT_EQ(line.find("S3CRET"), std::string::npos) << line;
    }
  }
}

TEST_F(HudNotifications, WithoutAMessageBoxTheLinkIsLeftAndTheBattleGoesOn) {
  start_links();
  const std::string link = share_link();
  // Taken away after the services have started, so the question has nowhere to go when the link
  // comes.
  if (zui::ZView* box = hud->view("message_view")) box->destroy();
  LogCapture logs(game_gui::logger(), zcore::log::WARNING_LEVEL);
  receive_link(link);
  EXPECT_TRUE(logs.has("no message box to offer the challenge link", "WARNING"));
  // The missing box has to be noticed before the battle is held and the HUD hidden, or undone
  // after it: with no question there is no answer that would resume them.
  EXPECT_FALSE(store().paused);
  EXPECT_FALSE(hud->gui_hud_hidden);
  EXPECT_TRUE(pending_link());
}

// The publisher channel's quit request opens the message box over the battle.
TEST_F(HudNotifications, TheChannelsQuitTextOpensTheMessageBox) {
  zui::ZView* box = hud->view("message_view");
  ASSERT_TRUE(box);
  // Hidden by hand first, so that a visible box afterwards can only come from the signal.
  box->hidden = true;
  LogCapture logs(game_gui::logger(), zcore::log::INFO_LEVEL);
  signals::emit(SGN_PS_CHANNEL_QUIT_REQUESTED, std::string("channel"),
                std::string("q1|Leaving|See you"));
  // No frame runs in between: the box is shown while the signal is being handled.
  EXPECT_FALSE(box->hidden);
  EXPECT_TRUE(logs.has("channel quit requested: q1|Leaving|See you", "INFO"));
}

}  // namespace
