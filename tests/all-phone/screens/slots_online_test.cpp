// The main menu's online side on a GL window over a scratch save, with the registry running the
// phone's game services, store, remote configuration, analytics, push messages and deep links
// against the desktop activity's stand-ins, all on one fake clock: the start-up syncs and
// events, Start through the cloud sync, the corner buttons' rules, the push rationale, deep
// links, and a publisher SDK's sign-in and channel through a small double.
#include "all-phone/screens/slots_online.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <numbers>

#include "all-phone/hud/game_gui.h"
#include "all-phone/screens/screen_slots.h"
#include "all/battle_setup.h"
#include "all/commerce/marketing.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/gg_label.h"
#include "all/i18n.h"
#include "all/services/features_service.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_deep_links.h"
#include "all/services/platform_services_gps.h"
#include "all/services/platform_services_http.h"
#include "all/services/publisher_sdk_api.h"
#include "all/services/remote_config.h"
#include "all/services/remote_links.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/sound_db.h"
#include "all/storage.h"
#include "features_table.h"
#include "lib/zcore/redact.h"
#include "lib/zframe/zui_window.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_store.h"
#include "platform/system.h"
#include "tests/all/game_module_test_support.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/link_cases.h"
#include "tests/support/data_node.h"
#include "tests/support/expected_errors.h"
#include "tests/support/screen_atlases.h"

namespace {

namespace zui = zframe::zui;
namespace pb = platform::phone_bridge;
namespace ps = platform_services;
using screen_slots::ScreenSlots;
using zcore::Point;
using zcore::Value;

// The fake clock starts here, in whole seconds. It is far above zero, so times set before it, such
// as a first launch 1000 s earlier, stay positive.
constexpr double EPOCH = 1700000000;

// Builds one service record for the features table. The params key is left out when nothing is
// passed, so only the deep-links entry in this document carries one.
Value entry(const char* name, const char* src, Value params = {}) {
  Value e = Value::map({{"enabled", true}, {"name", name}, {"src", src}});
  if (!params.is_nil()) e.set("params", params);
  return e;
}

// This build's features with the services the menu uses.
Value edition() {
  // Every call builds fresh tables, so a test can change what it gets, as the more-games cases do
  // when they remove the store, without touching the next case.
  Value services = Value::map({
      {"achievements", entry("gps", "platform_services_gps")},
      {"cloudsave", entry("gps", "platform_services_gps")},
      {"analytics", entry("fba", "platform_services_firebase_a")},
      {"push_noti", entry("fbm", "platform_services_firebase_m")},
      {"deep_links", entry("deep_links", "platform_services_deep_links",
                           Value::map({{"url", "https://links.example.com"}}))},
      {"iap", entry("gpiab", "platform_services_gpiab")},
      {"remoteconfig", entry("fbrc", "platform_services_firebase_rc")},
  });
  return Value::map({{"has_restore_savegame", true},
                     {"more_games_with_label", true},
                     {"platform_services", services}});
}

// A publisher SDK's sign-in and channel, answering as a test sets it.
class PublisherDouble final : public ps::AuthApi, public ps::ChannelApi {
 public:
  // The answer is read from a plain member at each call, so a test can change the sign-in state
  // while the menu is open. It starts as signed out, which makes Start ask for a sign-in first.
  bool is_auth() override { return signed_in; }
  std::optional<int> auth() override {
    ++auth_calls;
    // A fixed request id that never ends by itself. The test finishes it by calling
    // on_auth_finished or by sending the signal, and compares auth_view_request with this same 77.
    return 77;
  }
  bool has_more_games() override { return more_games; }
  std::string get_more_games_i18n_key() override { return more_games_key; }
  void show_more_games() override { ++more_games_shown; }
  std::optional<int> quit_game() override {
    ++quits;
    return 1;
  }
  bool should_hide_quit_prompt() override { return hide_quit_prompt; }
  std::optional<std::string> get_pp_url() override { return "https://publisher.example.com/pp"; }
  std::optional<std::string> get_tos_url() override { return "https://publisher.example.com/tos"; }
  void open_url(const std::optional<std::string>& url) override {
    // A missing address is kept as an empty string, so the call still leaves an entry in the list.
    opened.push_back(url.value_or(""));
  }

  bool signed_in = false, more_games = true, hide_quit_prompt = false;
  std::string more_games_key;
  int auth_calls = 0, more_games_shown = 0, quits = 0;
  std::vector<std::string> opened;
};

// Holds one menu at a time, together with the services and the fake phone it talks to. Time moves
// only when a test calls frames, calls tap (one frame between press and release) or sets wall. The
// usual order is to set the phone, start the services, prepare the global save, open the menu and
// then run frames.
class Online : public test_support::WithScreen<ScreenSlots> {
 protected:
  // Links and other remote values are read through the installed remote configuration.
  services::Scoped<services::RemoteConfig> rc_installed_{rc};

  void SetUp() override {
    WithScreen::SetUp();
    // A skip in the base set-up returns only from the base method, so it has to be checked again
    // here. TearDown still runs after a skip and therefore has to cope with a menu and a save that
    // were never made.
    if (IsSkipped()) return;
    fake_.campaign.last_level = 22;
    fake_.campaign.max_stars = 110;
    fake_.hero = "hero_alric";
    // The smallest slot record the fixture uses: no gems, levels or upgrades, and one selected
    // hero that matches the hero named above.
    fake_.slot = test_data::node(
        "{gems = 0, levels = {}, upgrades = {}, seen = {}, bag = {}, achievements = {},"
        " heroes = {selected = 'hero_alric', status = {}}}");
    // The scratch save is constructed from fake_, so the campaign, hero and slot are filled in
    // first.
    save_ = std::make_unique<battle_setup::ScratchSave>("slots_online", fake_);
    sound_db.init(std::string(VH_BINARY_DIR) + "/assets/vh2-phone/sounds");
    pb::desktop().reset();
    // All the clocks read the same member through this, so moving wall moves the phone, the timers
    // and the sync stamps together. They are global objects that outlive the fixture, which is why
    // TearDown sets each of them back to null.
    pb::desktop().set_clock([this] { return wall; });
    ps::set_monotonic_clock([this] { return wall; });
    ps::set_wall_clock([this] { return wall; });
    ps::game_services().set_clock([this] { return wall; });
    ps::gpiab().reset();
    ps::deep_links().reset();
    features::set_table(edition());
    rc.init();
    remote_links::logger();  // exists before a test listens to it
    // Addresses handed to the system opener are collected in opened, in order, so a test can
    // compare the whole list, including that it is empty.
    platform::system::set_open_url_hook([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override {
    // The menu goes first, because its callbacks capture this fixture and it uses the services
    // shut down next. The clocks and the URL hook are cleared after that, and the scratch save is
    // dropped last.
    close();
    ps::registry().shutdown();
    platform::system::set_open_url_hook(nullptr);
    features::set_table(Value());
    rc.clear();
    ps::game_services().set_clock(nullptr);
    ps::set_monotonic_clock(nullptr);
    ps::set_wall_clock(nullptr);
    pb::desktop().set_clock(nullptr);
    pb::desktop().reset();
    sound_db.reset();
    save_.reset();
  }

  pb::Service& gps_phone() { return *pb::desktop().service(1); }
  // The services start as the director starts them, with the phone as the test set it.
  void start_services() {
    ps::registry().init(false);
    // A first poll with no time passed, so the services have been updated once before the menu
    // opens.
    ps::registry().update(0);
  }
  // A save whose first launch is behind it (no sign-in, no first-launch event).
  void seen_before() {
    // Must run before open, because the first-launch event is sent while the menu is being
    // initialised. The start-up test saves an empty table instead to get a first visit.
    storage.save_global(Value::map({{"first_launch_time", EPOCH - 1000}}));
  }

  // Can be called again within a test to play a later visit: the old menu is destroyed first,
  // while the services and the save stay as they are.
  void open(Point size = {1136, 640}) {
    close();
    screen = std::make_unique<ScreenSlots>();
    // The hooks are set before init, since init already sends the age in its events and starts the
    // syncs. They read the fixture's members at each call, so changing underage or wall later is
    // seen by the open menu.
    screen->now = [this] { return wall; };
    screen->quit = [this] { ++quits; };
    screen->online.is_underage = [this] { return underage; };
    screen->online.can_show = [this](const std::string& name) {
      // For an underage player only achievements and leaderboards are refused; any other service
      // name, cloud saves included, is allowed.
      return !underage || (name != "achievements" && name != "leaderboards");
    };
    // The choice is made once per open, so a test that wants the publisher's sign-in and channel
    // creates the double before it opens the menu. Without it both hooks return null and the menu
    // follows its own rules.
    if (publisher) {
      screen->online.auth = [this]() -> ps::AuthApi* { return publisher.get(); };
      screen->online.channel = [this]() -> ps::ChannelApi* { return publisher.get(); };
    } else {
      screen->online.auth = [] { return nullptr; };
      screen->online.channel = [] { return nullptr; };
    }
    screen->init(size.x, size.y, [this](const ScreenSwitch& o) { outcomes.push_back(o); });
  }
  void close() {
    if (screen) screen->destroy();
    screen.reset();
  }
  // Frames of the menu with the registry polling as the director does, on the fake clock.
  void frames(double seconds) {
    // Runs whole frames and rounds a partial one up: 0.15 s gives 5 frames of 1/30 s. The small
    // tolerance stops rounding errors in the sum from adding a frame, so frames(dt) is exactly
    // one.
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      // The clock moves before the registry and the menu are updated, so both see the new time in
      // the same frame. The registry comes first, so what it finishes in a frame reaches the
      // menu's update of that frame.
      wall += dt;
      ps::registry().update(dt);
      if (screen) screen->update(dt);
    }
  }

  zui::ZView* v(const std::string& id) { return screen->find_view(id); }
  // Looks only at the view's own hidden flag, not at its parents. A view that does not exist
  // counts as not shown, so a negative check alone does not prove that the view is there.
  bool shown(const std::string& id) {
    zui::ZView* view = v(id);
    return view && !view->hidden;
  }
  std::string text(const std::string& id) {
    auto* l = dynamic_cast<zui::ZLabel*>(v(id));
    // A missing view, or one that is not a label, gives a text naming the id, so the comparison
    // fails readably instead of dereferencing null.
    return l ? l->text : "<no label " + id + ">";
  }
  void press(platform::EventType type, Point px) {
    platform::Event e;
    e.type = type;
    e.x = px.x;
    e.y = px.y;
    e.button = 1;
    screen->on_input(e);
  }
  void tap(const std::string& id) {
    zui::ZView* view = v(id);
    // The assertion returns from this helper only; the calling test goes on after the failure.
    ASSERT_TRUE(view) << id;
    // Aims at the centre of the view where it stands now, so sliding buttons need their frames
    // before they are tapped. Window units become pixels by scale and then origin: with scale 2
    // and origin (10, 0), the point (100, 50) is pressed at (210, 100).
    const Point u = game_gui::GameGui::to_window(*view, {view->size.x / 2, view->size.y / 2});
    zui::ZWindow* w = view->get_window();
    const Point px{u.x * w->scale.x + w->origin.x, u.y * w->scale.y + w->origin.y};
    press(platform::EventType::mousepressed, px);
    // One frame passes between press and release, so each tap also moves the clock by 1/30 s.
    frames(dt);
    press(platform::EventType::mousereleased, px);
  }
  void key(const std::string& name) {
    platform::Event e;
    e.type = platform::EventType::keypressed;
    e.key = name;
    screen->on_input(e);
  }
  // The desktop's requests of a method, pending now.
  int requests(const std::string& method) {
    int n = 0;
    // Adds one for each match. Requests that have ended or been cancelled are no longer in the
    // list, so zero can mean either never made or already over.
    for (const auto& [id, r] : pb::desktop().requests()) n += r.method == method;
    return n;
  }
  std::vector<std::string> methods() {
    std::vector<std::string> out;
    for (const auto& [id, r] : pb::desktop().requests()) out.push_back(r.method);
    return out;
  }
  // The analytics events the phone received since the last mark.
  std::vector<std::string> events() {
    const auto& all = pb::desktop().events();
    // The mark is clamped to the length of the list, so a list that has become shorter than the
    // mark gives an empty result instead of an iterator past the end.
    return {all.begin() + long(std::min(events_mark, all.size())), all.end()};
  }
  void mark_events() { events_mark = pb::desktop().events().size(); }
  // Which of the three sign-in buttons shows.
  std::string signin_buttons() {
    // The ids are joined with spaces, so two buttons showing at once give a text that matches no
    // single expected id. This is how the tests check that the buttons exclude each other.
    std::string out;
    for (const char* id : {"button_ps_signin", "button_ps_signout", "button_ps_achievements"})
      if (shown(id)) out += std::string(out.empty() ? "" : " ") + id;
    return out.empty() ? "none" : out;
  }

  double dt = 1.0 / 30;
  // Current time in seconds for every fake clock. Tests may set it directly to jump, as the
  // 300-second test does, without running the frames in between.
  double wall = EPOCH;
  size_t events_mark = 0;
  bool underage = false;
  std::unique_ptr<PublisherDouble> publisher;
  std::unique_ptr<ScreenSlots> screen;
  std::vector<ScreenSwitch> outcomes;
  std::vector<std::string> opened;
  int quits = 0;
  game_module_test::FakeGame fake_;
  std::unique_ptr<battle_setup::ScratchSave> save_;
  // The two Scoped members below hold references, so features_ is declared before the one that
  // installs it and is destroyed after it.
  platform_services::TableFeatures features_;
  services::Scoped<services::Features> features_installed_{features_};
  services::Scoped<services::PlatformServices> registry_installed_{ps::registry()};
};

TEST_F(Online, StartUpSyncsInOrderThenSignsInOnTheFirstVisitOnly) {
  gps_phone().status = 1;  // signed in
  pb::desktop().service(pb::StoreStandIn::SRVID)->status = 1;
  pb::desktop().store().add_item({rc.v("product_premium_unlock")["skus"]["gpiab"].string_or(""),
                                  "pass", "pass", "$4.99", 4990000, "USD"});
  // Slow answers, so every request of the start is still there to be seen.
  gps_phone().outcomes["createRequestSyncSlots"] = pb::Outcome::ending(0, 30);
  // Requests to this service that have no outcome of their own also take 30 s, so none of them
  // leaves the pending list before it is read.
  pb::desktop().service(50)->fallback = pb::Outcome::ending(0, 30);
  pb::desktop().store().set_request_time(30);
  start_services();
  storage.save_global(Value::table());
  // Set by hand so that the check after open shows the menu itself clearing the pause.
  services::platform_services().paused = true;
  // Starting the services may already have left requests on the phone. Only those added after this
  // count belong to the menu.
  const size_t before = methods().size();
  open();
  EXPECT_FALSE(services::platform_services().paused);
  const std::vector<std::string> all = methods();
  const std::vector<std::string> made(all.begin() + long(before), all.end());
  ASSERT_EQ(made.size(), 4u) << testing::PrintToString(made);
  EXPECT_EQ(made[0], "createRequestQueryPurchases") << "a silent purchase sync first";
  EXPECT_EQ(made[1], "createRequestSyncRemoteConfig");
  EXPECT_EQ(made[2], "createRequestSyncSlots");
  EXPECT_EQ(made[3], "createRequestSyncProducts") << "the products last";
  ASSERT_TRUE(screen->online.cloudsave_req_id);
  EXPECT_EQ(events(), (std::vector<std::string>{"vh_pp_first_launch age=overage",
                                                "vh_screen_init file=screen_slots",
                                                "vh_pp_launch age=overage"}));
  EXPECT_EQ(requests("doServiceSignIn"), 0);
  // 27 frames, just short of the 1 s delay. The 6 frames that follow bring the total to 1.1 s, so
  // the sign-in has to appear between the two checks.
  frames(0.9);
  EXPECT_EQ(requests("doServiceSignIn"), 0) << "the sign-in waits 1 s";
  frames(0.2);
  EXPECT_EQ(requests("doServiceSignIn"), 1);
  frames(2);  // the phone answers the sign-in
  ASSERT_EQ(requests("doServiceSignIn"), 0);

  // Later visits: no first-launch event and no sign-in; an underage player is told as such.
  for (bool young : {false, true}) {
    SCOPED_TRACE(young);
    underage = young;
    mark_events();
    open();
    // Longer than the 1 s sign-in delay, so a sign-in that was merely late would be caught too.
    frames(1.2);
    EXPECT_EQ(requests("doServiceSignIn"), 0);
    EXPECT_EQ(events(), (std::vector<std::string>{
                            "vh_screen_init file=screen_slots",
                            std::string("vh_pp_launch age=") + (young ? "underage" : "overage")}));
  }
}

TEST_F(Online, AnUnderagePlayersFirstVisitSignsNobodyIn) {
  start_services();
  storage.save_global(Value::table());
  underage = true;
  open();
  // Twice the sign-in delay, so it is the age and not the timer that keeps the sign-in away. The
  // first-launch event is still sent and carries the age.
  frames(2);
  EXPECT_EQ(requests("doServiceSignIn"), 0);
  EXPECT_EQ(events().front(), "vh_pp_first_launch age=underage");
}

TEST_F(Online, StartWaitsForTheStartUpSyncAndItsProgressViewOpensTheSlots) {
  gps_phone().status = 1;
  gps_phone().outcomes["createRequestSyncSlots"] = pb::Outcome::ending(0, 3);
  start_services();
  seen_before();
  open();
  // The id of the sync begun by opening the menu. It is kept to show that Start attaches the
  // progress view to this request instead of making a second one.
  const std::optional<int> startup = screen->online.cloudsave_req_id;
  ASSERT_TRUE(startup);
  // Lets the buttons finish sliding in, so the tap hits Start, while the 3 s sync is still
  // running.
  frames(1.1);
  tap("button_start");
  EXPECT_TRUE(shown("cloudsave_progress_view"));
  EXPECT_TRUE(shown("overlay_view"));
  EXPECT_DOUBLE_EQ(v("overlay_view")->alpha, 1);
  EXPECT_EQ(screen->online.cloudsave_view_request, startup) << "the same request, no second";
  EXPECT_EQ(requests("createRequestSyncSlots"), 1);
  EXPECT_TRUE(shown("cloudsave_arrow"));
  EXPECT_FALSE(shown("cloudsave_error_label"));
  // About 3.6 s have now passed since the menu opened, beyond the 3 s the sync takes. Its end
  // closes the progress view and opens the slots without another tap.
  frames(2.5);
  EXPECT_FALSE(shown("cloudsave_progress_view"));
  EXPECT_FALSE(shown("overlay_view"));
  EXPECT_TRUE(shown("slots_panel"));
  EXPECT_FALSE(screen->online.cloudsave_req_id);
}

TEST_F(Online, ASyncOf300SecondsAgoStandsAndOneOf301IsRepeated) {
  gps_phone().status = 1;
  gps_phone().outcomes["createRequestSyncSlots"] = pb::Outcome::ending(0, 0.2);
  // Every sync of the test is stamped with one time.
  const double synced = EPOCH + 10;
  // Replaces the fixture's moving clock for the game services only. Both start-up syncs then get
  // the same stamp, and the age depends on wall alone.
  ps::game_services().set_clock([synced] { return synced; });
  start_services();
  seen_before();
  struct Case {
    double age;
    bool repeated;
  };
  for (const Case c : {Case{300, false}, Case{301, true}}) {
    SCOPED_TRACE(c.age);
    open();
    frames(1.1);  // the start-up sync ends
    ASSERT_FALSE(screen->online.cloudsave_req_id);
    ASSERT_EQ(ps::game_services().get_sync_status()["slots"], Value(synced));
    // Jumps straight to the wanted age. The limit itself still counts as recent: at 300 s Start
    // goes directly to the slots, at 301 s it syncs again.
    wall = synced + c.age;
    const int before = requests("createRequestSyncSlots");
    screen->online.start_flow();
    EXPECT_EQ(requests("createRequestSyncSlots") - before, c.repeated ? 1 : 0);
    EXPECT_EQ(shown("cloudsave_progress_view"), c.repeated);
    // Five frames, about 0.17 s, which is less than the 0.2 s a sync takes. The slots can be open
    // by now only if no new sync was started.
    frames(0.15);
    EXPECT_EQ(shown("slots_panel"), !c.repeated);
    frames(3.5);  // the registry polls the game services' requests every few seconds
    EXPECT_TRUE(shown("slots_panel"));
  }
}

TEST_F(Online, AFailedSyncShowsItsStatusAndStatus12SignsThePlayerOut) {
  struct Case {
    const char* name;
    int status;
    bool tapped_start;  // the progress view is up when it ends
  };
  // The third case never taps Start, so there is no progress view to carry the error. The failure
  // then shows only in the event and, for status 12, in the sign-in buttons.
  for (const Case c : {Case{"a failure with the view up", 7, true},
                       Case{"status 12 with the view up", 12, true},
                       Case{"status 12 while the overlay is hidden", 12, false}}) {
    SCOPED_TRACE(c.name);
    gps_phone().status = 1;
    // The failure comes after 2 s, which leaves time for the buttons to arrive at about 1 s and
    // for Start to be tapped while the sync is still pending.
    gps_phone().outcomes["createRequestSyncSlots"] = pb::Outcome::ending(c.status, 2);
    start_services();
    seen_before();
    mark_events();
    LogCapture log({"slots_online"});
    open();
    frames(1.1);
    EXPECT_EQ(signin_buttons(), "button_ps_achievements");
    if (c.tapped_start) tap("button_start");
    frames(3.5);  // the registry polls the game services' requests every few seconds
    EXPECT_EQ(shown("cloudsave_progress_view"), c.tapped_start);
    if (c.tapped_start) {
      EXPECT_TRUE(shown("cloudsave_error_label"));
      EXPECT_TRUE(shown("cloudsave_error_code_label"));
      EXPECT_FALSE(shown("cloudsave_arrow"));
      EXPECT_EQ(text("cloudsave_error_code_label"), "Error code: " + std::to_string(c.status));
      // The view no longer owns a request once the error is up, so the cross has nothing to cancel
      // and only leads on to the local slots.
      EXPECT_FALSE(screen->online.cloudsave_view_request);
      // The cross opens the local slots.
      tap("cloudsave_close_button");
      EXPECT_FALSE(shown("cloudsave_progress_view"));
      EXPECT_TRUE(shown("slots_panel"));
    } else {
      EXPECT_FALSE(shown("overlay_view"));
    }
    const std::string event = "vh_error_ps_sync_slots_finished status_code=" +
                              std::to_string(c.status);
    const std::vector<std::string> seen = events();
    // Counted rather than searched for, so a failure reported twice is caught as well.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), event), 1);
    const bool no_access = c.status == 12;
    EXPECT_EQ(log.has("google play services signing code 12 hack enabled!"), no_access);
    // Status 12 signs the player out on the phone too, while another failure such as 7 leaves the
    // sign-in as it was.
    EXPECT_EQ(gps_phone().status, no_access ? 0 : 1);
    if (no_access) {
      EXPECT_EQ(signin_buttons(), "button_ps_signin");
    }
    close();
    // The next case starts the services anew, so its phone status and outcome are not mixed with
    // requests left from this one.
    ps::registry().shutdown();
  }
}

TEST_F(Online, ClosingTheProgressViewCancelsItsRequestAndOpensTheSlots) {
  gps_phone().status = 1;
  // A minute is far longer than the test runs, so the request can disappear only because the cross
  // cancelled it.
  gps_phone().outcomes["createRequestSyncSlots"] = pb::Outcome::ending(0, 60);
  start_services();
  seen_before();
  open();
  frames(1.1);
  tap("button_start");
  ASSERT_TRUE(shown("cloudsave_progress_view"));
  ASSERT_EQ(requests("createRequestSyncSlots"), 1);
  tap("cloudsave_close_button");
  EXPECT_EQ(requests("createRequestSyncSlots"), 0) << "the device forgot the request";
  EXPECT_FALSE(screen->online.cloudsave_req_id);
  EXPECT_FALSE(shown("cloudsave_progress_view"));
  EXPECT_FALSE(shown("overlay_view"));
  EXPECT_TRUE(shown("slots_panel"));
}

// The button depends on two facts. A signed-out player is offered the sign-in at either age; a
// signed-in one gets the achievements, or the sign-out if underage, since achievements may not be
// shown then.
TEST_F(Online, TheSignInButtonsFollowTheSignInAndTheAge) {
  struct Case {
    bool signed_in, young;
    const char* buttons;
  };
  for (const Case c : {Case{false, false, "button_ps_signin"},
                       Case{true, false, "button_ps_achievements"},
                       Case{false, true, "button_ps_signin"},
                       Case{true, true, "button_ps_signout"}}) {
    SCOPED_TRACE(testing::Message() << "signed in " << c.signed_in << ", underage " << c.young);
    gps_phone().status = c.signed_in ? 1 : 0;
    underage = c.young;
    start_services();
    seen_before();
    open();
    EXPECT_EQ(signin_buttons(), c.buttons);
    frames(1.2);
    EXPECT_EQ(signin_buttons(), c.buttons) << "the status poll changes nothing";
    close();
    ps::registry().shutdown();
  }
  // Without game services none shows.
  features::set_table(Value::map({{"more_games_with_label", true}}));
  start_services();
  open();
  EXPECT_EQ(signin_buttons(), "none");
}

TEST_F(Online, AStatusChangeSwitchesTheSignInButtonsOneAtATime) {
  struct Step {
    Value status;
    bool young;
    const char* buttons;
  };
  // The phone's own status is not touched here, so the buttons follow the signal alone. A nil
  // status counts as signed out, just like false.
  for (const Step& s : {Step{true, false, "button_ps_achievements"},
                       Step{Value(), false, "button_ps_signin"},
                       Step{true, true, "button_ps_signout"},
                       Step{false, true, "button_ps_signin"}}) {
    SCOPED_TRACE(testing::Message() << s.status.describe() << " underage " << s.young);
    underage = s.young;
    start_services();
    seen_before();
    open();
    signals::emit(SGN_PS_STATUS_CHANGED, std::string("leaderboards"), Value(true));
    // The signal above names leaderboards with a true status. If the menu ignored the kind, the
    // sign-in button would already have been replaced.
    EXPECT_EQ(signin_buttons(), "button_ps_signin") << "another kind changes nothing";
    signals::emit(SGN_PS_STATUS_CHANGED, std::string("achievements"), s.status);
    EXPECT_EQ(signin_buttons(), s.buttons);
    close();
    ps::registry().shutdown();
  }
}

TEST_F(Online, TheSignInButtonsSignInAndOutAndOpenTheAchievements) {
  start_services();
  seen_before();
  open();
  frames(1.1);
  tap("button_ps_signin");
  EXPECT_EQ(requests("doServiceSignIn"), 1);
  // The tap only makes the request; the test plays the player's consent by changing the status on
  // the phone.
  gps_phone().status = 1;
  frames(3.5);  // the registry polls the status and tells the menu
  EXPECT_EQ(signin_buttons(), "button_ps_achievements");
  tap("button_ps_achievements");
  // An underage player signs out through the question.
  underage = true;
  open();
  frames(1.1);
  ASSERT_EQ(signin_buttons(), "button_ps_signout");
  tap("button_ps_signout");
  EXPECT_TRUE(shown("cloud_disable_confirm_view"));
  tap("cloud_disable_confirm_no_button");
  EXPECT_FALSE(shown("cloud_disable_confirm_view"));
  // Answering no must leave the player signed in. Only the second round, answered with yes, brings
  // the status to 0.
  EXPECT_EQ(gps_phone().status, 1);
  tap("button_ps_signout");
  tap("cloud_disable_confirm_yes_button");
  EXPECT_FALSE(shown("cloud_disable_confirm_view"));
  EXPECT_EQ(gps_phone().status, 0);
  frames(3.5);
  EXPECT_EQ(signin_buttons(), "button_ps_signin");
}

TEST_F(Online, TheMoreGamesButtonWaitsForThePurchasesAndHidesForAPremiumOwner) {
  const std::string pass = rc.v("product_premium_unlock")["skus"]["gpiab"].string_or("");
  ASSERT_FALSE(pass.empty());
  struct Case {
    const char* name;
    bool store, synced, premium, show_for_premium, young, link;
    bool shown;
  };
  // Each row changes one condition of the rule: a link for this bundle, an age that allows it,
  // purchases already known if there is a store, and no premium purchase unless the remote setting
  // overrides that.
  const Case cases[] = {
      {"no store, a link", false, false, false, false, false, true, true},
      {"before a purchase sync", true, false, false, false, false, true, false},
      {"after a purchase sync", true, true, false, false, false, true, true},
      {"a premium owner", true, true, true, false, false, true, false},
      {"a premium owner, shown by remote", true, true, true, true, false, true, true},
      {"an underage player", true, true, false, false, true, true, false},
      {"no link for this bundle", true, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A purchase or a finished sync would otherwise carry over into the next row, so the phone and
    // the store service both start empty.
    pb::desktop().reset();
    ps::gpiab().reset();
    Value table = edition();
    if (!c.store) {
      Value services = table["platform_services"];  // the same table
      // Setting nil removes the store from the shared table, so the change is seen through table
      // without storing services back into it.
      services.set("iap", Value());
    }
    features::set_table(table);
    rc.set("premium_show_more_games", c.show_for_premium ? Value(true) : Value());
    // For the no-link row the record exists but is keyed to another bundle, which has to count the
    // same as having no link.
    rc.set("link_more_games",
           Value::map({{c.link ? rc.bundle_id() : "com.other.game", "https://games.example.com"}}));
    underage = c.young;
    pb::Service* store = pb::desktop().service(pb::StoreStandIn::SRVID);
    store->status = 1;
    pb::desktop().store().add_item({pass, "pass", "pass", "$4.99", 4990000, "USD"});
    // At 0.1 s the purchases are known well within the 4 s run below; at 60 s the menu is still
    // waiting for them when the button is checked.
    pb::desktop().store().set_request_time(c.synced ? 0.1 : 60);
    if (c.premium) pb::desktop().store().buy_outside(pass);
    start_services();
    seen_before();
    open();
    frames(4);  // the store's requests are polled every few seconds
    EXPECT_EQ(shown("button_moregames"), c.shown);
    close();
    ps::registry().shutdown();
  }
}

TEST_F(Online, TheLinksOpenFromRemoteConfigurationAndOnlyOnTheWeb) {
  start_services();
  seen_before();
  // Fixes the bundle the links are looked up by, so the keys in the cases match whatever the build
  // is called.
  rc.set_bundle_id("com.vexholdgames.farmarch");
  struct Case {
    const char* name;
    Value privacy, more_games;
    std::vector<std::string> opened;
    const char* logged;
  };
  // The bundle's own address comes before the default one. A refused address opens nothing and is
  // logged, and the two links are judged separately: in the last row the mail address is refused
  // while the games page still opens. That page also shows that the scheme is matched without
  // regard to case and the address is passed on unchanged.
  const Case cases[] = {
      {"the bundle's own addresses",
       Value::map({{"com.vexholdgames.farmarch", "https://own.example.com/pp"},
                   {"default", "https://all.example.com/pp"}}),
       Value::map({{"com.vexholdgames.farmarch", "https://own.example.com/games"}}),
       {"https://own.example.com/pp", "https://own.example.com/games"},
       ""},
      {"the default privacy policy, no games link",
       Value::map({{"default", "https://all.example.com/pp"}}), Value::table(),
       {"https://all.example.com/pp"}, "link_more_games[com.vexholdgames.farmarch] is nil"},
      {"other schemes refused",
       Value::map({{"default", "file:///etc/passwd"}}),
       Value::map({{"com.vexholdgames.farmarch", "javascript:alert(1)"}}), {},
       "is not an http or https address"},
      {"mail is no web page", Value::map({{"default", "mailto:x@example.com"}}),
       Value::map({{"com.vexholdgames.farmarch", "HTTPS://own.example.com/games"}}),
       {"HTTPS://own.example.com/games"}, "url_privacy_policy link is not an http"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rc.set("url_privacy_policy", c.privacy);
    rc.set("link_more_games", c.more_games);
    opened.clear();
    LogCapture log({"slots_online", "remote_links"});
    open();
    frames(1.2);
    v("button_moregames")->hidden = false;  // tapped whatever the store rule says
    tap("button_privacy_policy");
    tap("button_moregames");
    EXPECT_EQ(opened, c.opened);
    // An empty expectation means that no log line is checked for that row.
    if (*c.logged) {
      EXPECT_TRUE(log.has(c.logged));
    }
  }
}

// The menu's corner links open through the one opener: web addresses only.
TEST_F(Online, TheCornerLinksOpenOnlyWebAddresses) {
  start_services();
  seen_before();
  link_test::LinkAddresses links;
  open();
  frames(1.2);
  v("button_moregames")->hidden = false;  // tapped whatever the store rule says
  for (const char* button : {"button_privacy_policy", "button_moregames"}) {
    SCOPED_TRACE(button);
    // Both buttons go through the same list of addresses. The callback is one attempt: a tap and
    // then three frames.
    link_test::check_every_case(links, [&] {
      tap(button);
      frames(0.1);
    });
  }
}

TEST_F(Online, ThePermissionIsCheckedFromTheFifthSessionAndNoIsRemembered) {
  pb::Service& push = *pb::desktop().service(52);
  // The phone would ask for a rationale in both cases, so only the session count decides whether
  // the panel shows.
  push.values["should_show_rationale"] = "true";
  start_services();
  struct Case {
    int sessions;
    bool rationale;
  };
  for (const Case c : {Case{4, false}, Case{5, true}}) {
    SCOPED_TRACE(c.sessions);
    storage.save_global(Value::map({{"first_launch_time", EPOCH - 1000},
                                    {"marketing", Value::map({{"session_count", c.sessions}})}}));
    open();
    // The check comes together with the buttons, so nothing may show at 0.5 s even in the fifth
    // session. The next 0.2 s carry it past that moment.
    frames(0.5);
    EXPECT_FALSE(shown("push_noti_rationale_view")) << "checked when the buttons come";
    frames(0.2);
    EXPECT_EQ(shown("push_noti_rationale_view"), c.rationale);
  }
  // Yes asks the phone; the end of the request hides the panel.
  tap("push_noti_rationale_confirm_yes_button");
  EXPECT_FALSE(shown("push_noti_rationale_view"));
  EXPECT_EQ(requests("createRequestMessagingAskPermission"), 1);
  // Called directly to bring the panel back while the request is still open. Yes is not
  // remembered, so the panel may show again, and the signal that ends the request has to hide it.
  screen->online.on_push_rationale();
  EXPECT_TRUE(shown("push_noti_rationale_view"));
  signals::emit(SGN_PS_PUSH_NOTI_PERMISSION_FINISHED, std::string("push_noti"), true, 1);
  EXPECT_FALSE(shown("push_noti_rationale_view"));
  // No is remembered: a later rationale shows nothing.
  screen->online.on_push_rationale();
  tap("push_noti_rationale_confirm_no_button");
  EXPECT_FALSE(shown("push_noti_rationale_view"));
  // The answer is kept in the global save and not in the menu, so it outlasts the visit. The
  // signal that follows is then ignored because of it.
  EXPECT_TRUE(storage.load_global()["push_noti_rationale_shown"].truthy());
  signals::emit(SGN_PS_PUSH_NOTI_SHOULD_SHOW_RATIONALE, std::string("fbm"));
  EXPECT_FALSE(shown("push_noti_rationale_view"));
}

// A restore panel as the menu sees one.
class RestoreDouble final : public zui::ZView, public slots_online::RestorePanel {
 public:
  void show(const std::string& link) override { links.push_back(link); }
  std::vector<std::string> links;
};

TEST_F(Online, DeepLinksGoToTheRestorePanelOrStayPending) {
  start_services();
  seen_before();
  const std::string restore = "https://links.example.com/restore?token=abc123";
  const std::string challenge = "https://links.example.com/challenge?acid=ch_01";
  {
    // A menu without its restore panel.
    LogCapture log({"slots_online"});
    open();
    // The menu was opened with its own panel. Taking it out of the tree leaves the lookup by id
    // with nothing to find.
    v("restore_view")->remove_from_parent();
    screen->online.process_deep_link(restore);
    screen->online.process_deep_link(restore);
    EXPECT_EQ(log.count("restore_view is missing. skipping restore"), 1u) << "once a visit";
  }
  // With one: a restore link closes the open slots panel, brings the buttons back and opens
  // the panel; the link is taken.
  auto panel = std::make_shared<RestoreDouble>();
  // The menu finds the panel by this id, so the double has to carry it before the link arrives.
  panel->id = "restore_view";
  v("bg_view")->get_window()->add_child(panel);
  frames(1.1);
  tap("button_start");
  frames(0.6);
  ASSERT_TRUE(shown("slots_panel"));
  // The link is placed on the phone and not passed to the menu, so the whole path is covered: the
  // service's poll, its signal and the menu's handling.
  pb::desktop().service(90)->values["deep_link"] = restore;
  frames(3.5);  // the deep-link service watches the phone every 3 s
  EXPECT_EQ(panel->links, std::vector<std::string>{restore});
  EXPECT_FALSE(ps::deep_links().get_link()) << "accepted";
  frames(0.5);
  EXPECT_FALSE(shown("slots_panel"));
  EXPECT_TRUE(shown("button_start"));
  // A challenge link is no restore link: logged and left for the world map.
  LogCapture log({"slots_online"});
  pb::desktop().service(90)->values["deep_link"] = challenge;
  pb::desktop().service(90)->values["deep_link_epoch"] = "7";
  frames(3.5);
  // The expected line is built with the same link_for_logs that the menu's message uses, so the
  // test does not depend on how a link is shortened there.
  EXPECT_TRUE(
      log.has("deep link does not match restore format : " + zcore::link_for_logs(challenge)));
  // A link the menu does not accept stays with the service, unlike the restore link above, which
  // was taken.
  EXPECT_EQ(ps::deep_links().get_link(), challenge);
  EXPECT_EQ(panel->links.size(), 1u);
  // A pending link is seen again by the next visit.
  panel->links.clear();
  screen->online.check_deep_links();
  EXPECT_TRUE(log.has("deep link does not match restore format"));
}

TEST_F(Online, APublishersSignInGuardsStartAndItsChannelQuits) {
  test_log::FixtureGap gap({"slots_online.ERROR"});
  publisher = std::make_unique<PublisherDouble>();
  start_services();
  seen_before();
  open();
  frames(1.1);
  tap("button_start");
  EXPECT_TRUE(shown("auth_progress_view"));
  EXPECT_TRUE(shown("auth_arrow"));
  EXPECT_FALSE(shown("auth_error_close_button"));
  EXPECT_EQ(screen->online.auth_view_request, 77);
  EXPECT_EQ(publisher->auth_calls, 1);
  // Request 77 is still pending, so starting again must not call auth a second time.
  screen->online.start_flow();
  EXPECT_EQ(publisher->auth_calls, 1) << "one sign-in request at a time";
  struct Case {
    int status;
    const char* msg;
    std::string shown;
  };
  const std::string generic = i18n::_("ERROR_MESSAGE_GENERIC");
  // The message is split at the bars: the first part is dropped, the second is the title and the
  // third the content. So "x|Title|Content" shows two lines, and an empty title leaves no blank
  // line. Without a bar there is nothing to show, and the generic text with the status takes over,
  // as in the row ending in 8.
  for (const Case& c : {Case{5, "x|Title|Content", "Title\nContent"},
                        Case{6, "x|Only a title", "Only a title\n"},
                        Case{7, "x||Only content", "Only content"},
                        Case{8, "", generic + "\n8"},
                        Case{9, "nothing to split", generic + "\n9"}}) {
    SCOPED_TRACE(c.msg);
    screen->online.on_auth_finished(false, c.status, c.msg);
    EXPECT_TRUE(shown("auth_progress_view"));
    EXPECT_TRUE(shown("auth_error_content"));
    EXPECT_FALSE(shown("auth_arrow"));
    EXPECT_EQ(text("auth_error_content"), c.shown);
    EXPECT_FALSE(screen->online.auth_req_id);
  }
  // Closing the error quits through the channel.
  tap("auth_error_close_button");
  EXPECT_FALSE(shown("auth_progress_view"));
  EXPECT_EQ(publisher->quits, 1);
  // The channel's own quit request shows its message.
  screen->online.on_channel_quit_requested("x|Bye|Maintenance");
  EXPECT_EQ(text("auth_error_content"), "Bye\nMaintenance");
  // The SDK's signals, as its service sends them: a quit request, then a sign-in that passed
  // and opens the slots.
  signals::emit_by_name(SGN_PS_CHANNEL_QUIT_REQUESTED.name, std::string("channel"),
                        std::string("x|Closed|Try later"));
  EXPECT_EQ(text("auth_error_content"), "Closed\nTry later");
  // The failures above cleared the request, so a pending one is put back before the signal reports
  // that the sign-in passed.
  screen->online.show_auth_progress(77);
  signals::emit_by_name(SGN_PS_AUTH_FINISHED.name, std::string("auth"), true, 0, std::string());
  EXPECT_FALSE(shown("auth_progress_view"));
  frames(0.5);
  EXPECT_TRUE(shown("slots_panel"));
  // The more-games caption and tap are the channel's; the quit question is too.
  EXPECT_EQ(text("button_moregames"), i18n::_("MORE_GAMES"));
  publisher->more_games_key = "CLOUD_SAVE_ON";
  screen->online.update_more_games();
  EXPECT_EQ(text("button_moregames"), i18n::_("CLOUD_SAVE_ON"));
  publisher->more_games_key = "NO_SUCH_CAPTION";  // untranslated: the game's own caption
  screen->online.update_more_games();
  EXPECT_EQ(text("button_moregames"), i18n::_("MORE_GAMES"));
  // The channel shows its own page, so the count goes up and nothing reaches the system opener.
  screen->online.open_more_games();
  EXPECT_EQ(publisher->more_games_shown, 1);
  EXPECT_TRUE(opened.empty());
  // The slots are closed and given time to slide away, so that escape reaches the main menu and
  // brings up the quit question.
  tap("slots_close");
  frames(1);
  key("escape");
  EXPECT_TRUE(shown("quit_confirm_view"));
  tap("quit_confirm_yes_button");
  // The first quit came from closing the sign-in error, the second from this answer. The third,
  // below, comes from escape alone, because the channel asks for its prompt to be hidden.
  EXPECT_EQ(publisher->quits, 2);
  EXPECT_EQ(quits, 0) << "the channel quits, not the framework";
  tap("quit_confirm_no_button");
  publisher->hide_quit_prompt = true;
  key("escape");
  EXPECT_FALSE(shown("quit_confirm_view"));
  EXPECT_EQ(publisher->quits, 3);
}

TEST_F(Online, AnAgeRatingRecordBringsItsButtonAndPopUp) {
  Value table = edition();
  // Has to be in the table before the menu opens, since the button and its pop-up exist only when
  // this record does.
  table.set("show_age_rating_popup",
            Value::map({{"icon", "_assets/_resources/com.vexholdgames.farmarch/front_edition/"
                                 "age_rating_icon.png"},
                        {"text_key", "PRIVACY_POLICY_CONSENT_SHORT"}}));
  features::set_table(table);
  start_services();
  seen_before();
  open();
  ASSERT_TRUE(v("button_age_rating"));
  ASSERT_TRUE(v("age_rating_popup"));
  EXPECT_FALSE(shown("age_rating_popup"));
  frames(1.2);
  EXPECT_NEAR(v("button_age_rating")->pos.y, 35, 1e-6) << "slid in with the buttons";
  tap("button_age_rating");
  EXPECT_TRUE(shown("age_rating_popup"));
  EXPECT_EQ(text("age_rating_label"), i18n::_("PRIVACY_POLICY_CONSENT_SHORT"));
  frames(0.45);
  EXPECT_NEAR(v("age_rating_popup")->pos.y, 160, 1e-6);
  EXPECT_NEAR(v("overlay_view")->alpha, 1, 1e-6);
  tap("age_rating_close_button");
  frames(0.45);
  EXPECT_FALSE(shown("age_rating_popup"));
  EXPECT_FALSE(shown("overlay_view"));
  // Closing sends the pop-up back above the top edge, from 160 to -150, so that it can slide in
  // again the next time.
  EXPECT_NEAR(v("age_rating_popup")->pos.y, -150, 1e-6);
  // Hiding the buttons leaves it where it is (it has no hidden place).
  tap("button_start");
  frames(0.5);
  EXPECT_NEAR(v("button_age_rating")->pos.y, 35, 1e-6);
}

TEST_F(Online, TheMoreGamesButtonWobblesThenRestsAndShines) {
  start_services();
  seen_before();
  open();
  zui::ZView* b = v("button_moregames");
  ASSERT_TRUE(b);
  const double rest_y = b->pos.y;
  // 0.6 s of waiting plus three frames of 1/30 s end exactly on the first step. 2.8 degrees are
  // about 0.0489 radians, the unit of the view's rotation.
  frames(0.6 + 0.1);  // the first step turns it to 2.8 degrees over 3 frames
  EXPECT_NEAR(b->r, 2.8 * std::numbers::pi / 180, 1e-6);
  // Positions grow downwards, so the lowest point is the largest y and the highest the smallest.
  // Both are gathered frame by frame, because the button has returned to its resting place by the
  // end of the pass.
  double lowest = rest_y, highest = rest_y;
  for (double t = 0; t < 0.8; t += dt) {  // the pass's five steps end 0.73 s in
    frames(dt);
    lowest = std::max(lowest, b->pos.y);
    highest = std::min(highest, b->pos.y);
  }
  EXPECT_NEAR(highest, rest_y - 4, 1e-6) << "up 4 units at the third step";
  EXPECT_NEAR(lowest, rest_y + 2, 1e-6);
  EXPECT_NEAR(b->r, 0, 1e-9) << "upright at the end of the pass";
  EXPECT_NEAR(b->pos.y, rest_y, 1e-9);
  // The shine's time is set to 5 by hand. Half a second later it would be about 5.5 if it simply
  // ran on, so a value below 1 shows that it was started again.
  v("button_moregames_shine")->ts = 5;
  frames(0.5);
  EXPECT_LT(v("button_moregames_shine")->ts, 1) << "the shine restarts after the pass";
}

TEST(SlotsOnline, TheAuthErrorTextSplitsTitleAndContent) {
  test_log::ExpectErrors expected({"slots_online.ERROR"});
  struct Case {
    const char* msg;
    std::optional<std::string> text;
  };
  // A title without content keeps its line break, and parts after the third are ignored. A message
  // without a bar gives no text at all, which is different from an empty one and lets the menu
  // choose its generic message.
  for (const Case& c : {Case{"a|T|C", "T\nC"}, Case{"a|T", "T\n"}, Case{"a||C", "C"},
                        Case{"", std::nullopt}, Case{"a", std::nullopt},
                        Case{"a|T|C|extra", "T\nC"}}) {
    SCOPED_TRACE(c.msg);
    EXPECT_EQ(slots_online::auth_error_text(c.msg), c.text);
  }
}

}  // namespace
