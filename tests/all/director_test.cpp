#include "all/director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "all-phone/screens/screen_loading.h"
#include "all/i18n.h"
#include "all/pending_content.h"
#include "all/services/services.h"
#include "all/signals.h"
#include "all/stage.h"
#include "all/storage.h"
#include "all/store.h"
#include "constants.h"
#include "globals.h"
#include "lib/zcore/data_reader.h"
#include "lib/zcore/log.h"
#include "platform/frame_rate.h"
#include "platform/signal.h"
#include "platform/timer.h"
#include "tests/all/log_capture.h"
#include "tests/support/expected_errors.h"
#include "tests/support/input_events.h"

namespace {

using director::Director;
using director::Item;
using director::ItemPtr;
using zcore::Value;
namespace ie = input_events;

// Every asset call in order; queued groups load one pump after they were queued.
struct FakeAssets : director::Assets {
  std::vector<std::string>* events;
  int pending = 0;
  explicit FakeAssets(std::vector<std::string>* e) : events(e) {}
  void init_databases(const Value&) override { events->push_back("init databases"); }
  void load_atlas(double scale, const std::string&, const std::string& name, bool queue) override {
    events->push_back(
        fmt::sprintf("%s %s %.4f", queue ? "queue atlas" : "load atlas", name, scale));
    if (queue) ++pending;
  }
  void load_catalogue(double scale, const std::string&, const std::string& name) override {
    events->push_back(fmt::sprintf("queue catalogue %s %.4f", name, scale));
    ++pending;
  }
  int load_pages(const std::string& name, double scale,
                 const std::function<bool(const std::string&)>&) override {
    events->push_back(fmt::sprintf("load pages %s %.4f", name, scale));
    return 1;
  }
  void unload_atlas(const std::string& name, double scale) override {
    events->push_back(fmt::sprintf("unload atlas %s %.4f", name, scale));
  }
  bool atlas_queue_done() override {
    if (pending > 0) {
      events->push_back("pump atlases");
      pending = 0;
      return false;
    }
    return true;
  }
  void set_sound_source_mode(const std::optional<std::string>&) override {}
  void load_sound_group(const std::string& name, bool queue) override {
    events->push_back((queue ? "queue sounds " : "load sounds ") + name);
  }
  void unload_sound_group(const std::string& name) override {
    events->push_back("unload sounds " + name);
  }
  bool sound_queue_done() override { return true; }
  void update_sounds(double) override {}
  int read_on_draw = 0, garbage = 0;
  int pages_read_on_draw() override { return read_on_draw; }
  void collect_garbage() override { ++garbage; }
};

// A test screen that records what the director does to it.
struct TestScreen : Item {
  std::vector<std::string>* events;
  DoneCallback done;
  std::vector<std::string> keys;
  bool consume_keys = false;
  std::vector<platform::Event> inputs;  // every event, as it came
  TestScreen(std::vector<std::string>* e, std::vector<std::string> textures,
             std::vector<std::string> sounds)
      : events(e) {
    required_textures = std::move(textures);
    required_sounds = std::move(sounds);
    ref_res = 480;
  }
  void init(double w, double h, DoneCallback cb) override {
    done = std::move(cb);
    events->push_back(fmt::sprintf("init %s %.0fx%.0f", item_name, w, h));
  }
  void update(double dt) override {
    events->push_back(fmt::sprintf("update %s %.4f", item_name, dt));
  }
  void draw() override { events->push_back("draw " + item_name); }
  void destroy() override { events->push_back("destroy " + item_name); }
  bool on_input(const platform::Event& e) override {
    inputs.push_back(e);
    if (e.type != platform::EventType::keypressed) return false;
    keys.push_back(e.key);
    return consume_keys;
  }
  int count(platform::EventType t) const {
    return int(std::count_if(inputs.begin(), inputs.end(), [t](auto& e) { return e.type == t; }));
  }
  std::optional<std::string> get_ism_state() override { return "state_" + item_name; }
};

// The real loading screen, drawn as a note (no window in these tests).
struct TestLoading : Item {
  std::shared_ptr<screen_loading::ScreenLoading> real =
      std::make_shared<screen_loading::ScreenLoading>();
  std::vector<std::string>* events;
  explicit TestLoading(std::vector<std::string>* e) : events(e) {
    required_textures = real->required_textures;
    required_sounds = real->required_sounds;
    ref_res = real->ref_res;
    keep_loaded = true;
    is_transition = true;
    real->play_sound = [e](const std::string& id) { e->push_back("sound " + id); };
    real->stop_all_sounds = [e] { e->push_back("stop all sounds"); };
    sync();
  }
  void sync() { transition_state = real->transition_state; }
  void init(double w, double h, DoneCallback cb) override {
    real->init(w, h, cb);
    sync();
  }
  void open() override {
    real->open();
    sync();
  }
  void close() override {
    real->close();
    sync();
  }
  void update(double dt) override {
    real->update(dt);
    sync();
  }
  void draw() override { events->push_back("draw doors"); }
  bool on_input(const platform::Event& e) override { return real->on_input(e); }
};

const char* kTable = R"(return {
  item_props = {
    vh2_end = {type = "screen", src = "test_a", next = "consent"},
    consent = {type = "screen", src = "test_b", next = "slots", skip_check = "check_skip_consent"},
    slots = {type = "screen", src = "test_b", show_loading = true},
    credits = {type = "screen", src = "test_a"},
    game = {type = "game", next = "slots", show_loading = true},
    game_editor = {type = "screen", src = "test_a", scissor = false},
    comic = {type = "comic", next = "slots"},
    comics = {type = "comic", next = "slots"},
  },
})";

struct TestBattle : director::BattleItem {
  std::vector<std::string>* events;
  OutcomeCallback done;
  explicit TestBattle(std::vector<std::string>* e) : events(e) {
    required_textures = {"go_common"};
    required_sounds = {"battle"};
    hud_required_textures = {"gui_LOCALE"};
    hud_ref_res = 480;
    ref_res = REF_H;
  }
  void init(double, double, OutcomeCallback cb) override {
    done = std::move(cb);
    events->push_back("init game");
    start_failures = fail_with;
  }
  void update(double) override { events->push_back("update game"); }
  void destroy() override { events->push_back("destroy game"); }
  std::vector<std::string> fail_with;  // the stage parts its init finds failed
};

// What the fakes below answer and record; the fixture keeps it across the directors it makes.
struct World {
  std::pair<int, int> window{1440, 720};
  double now = 0;
  std::vector<double> sleeps;
  bool quit_posted = false;
  bool shift = false;                                       // left shift held
  std::optional<std::map<std::string, std::string>> files;  // none: the game's file tree
  std::vector<std::string> ism;                             // what the state machine heard
  bool should_ask = false;
  Value challenges;
  int remote_reloads = 0;
};

// The framework: the world's window and clock; the title and the locale are left alone.
struct FakeFramework : director::Framework {
  World* w;
  explicit FakeFramework(World* world) : w(world) {}
  std::pair<int, int> window_size() override { return w->window; }
  double now() override { return w->now; }
  void sleep(double seconds) override { w->sleeps.push_back(seconds); }
  void post_quit() override { w->quit_posted = true; }
  void set_window_title(const std::string&) override {}
  void set_locale(const std::string&) override {}
  bool key_down(const std::string& key) override { return key == "lshift" && w->shift; }
  std::optional<std::string> read_file(const std::string& path) override {
    if (!w->files) return Framework::read_file(path);
    auto it = w->files->find(path);
    if (it == w->files->end()) return std::nullopt;
    return it->second;
  }
};

// The input state machine, as lines of what it heard.
struct FakeInputStates : director::InputStates {
  World* w;
  explicit FakeInputStates(World* world) : w(world) {}
  void update(double, const std::optional<std::string>&) override {}
  void proc_key(const std::optional<std::string>& state, const std::string& key, bool) override {
    w->ism.push_back(state.value_or("none") + " key " + key);
  }
  void proc_button(const std::optional<std::string>& state, int joystick,
                   const std::string& button) override {
    w->ism.push_back(fmt::sprintf("%s button %d %s", state.value_or("none"), joystick, button));
  }
  void joystick_added(int joystick) override {
    w->ism.push_back(fmt::sprintf("joystick %d added", joystick));
  }
  void destroy_window(const std::string&) override {}
};

struct FakeConsent : services::Consent {
  World* w;
  explicit FakeConsent(World* world) : w(world) {}
  bool should_ask_consent() override { return w->should_ask; }
};

struct FakeRemoteConfig : services::RemoteConfig {
  World* w;
  explicit FakeRemoteConfig(World* world) : w(world) {}
  void reload() override { ++w->remote_reloads; }
  Value challenges() override { return w->challenges; }
};

// The slot's hero, and, when `stage` is set, battle stores made with a stage of those groups
// (each request and the last store kept).
struct FakeGameServices : director::GameServices {
  std::optional<std::string> hero;
  struct StageGroups {
    std::vector<std::string> textures, sounds;
    std::optional<int> comic;
  };
  std::optional<StageGroups> stage;
  std::vector<BattleRequest> made;
  std::weak_ptr<Store> store;
  std::optional<std::string> selected_hero() override { return hero; }
  std::shared_ptr<Store> make_battle_store(const BattleRequest& r) override {
    if (!stage) return nullptr;
    made.push_back(r);
    auto s = std::make_shared<Store>();
    s->level = std::make_shared<Stage>();
    s->level->required_textures = stage->textures;
    s->level->required_sounds = stage->sounds;
    s->level->show_comic_idx = stage->comic;
    store = s;
    return s;
  }
};

// Every call of the installed services, in order, with the consent and the features a test sets.
struct ServiceLog {
  std::vector<std::string> calls;
  bool consent_held = true;
  std::set<std::string> features;
};
// A service of the kind that writes to the log.
template <class Service>
struct Logged : Service {
  ServiceLog* log;
  explicit Logged(ServiceLog* l) : log(l) {}
};
struct LoggedPlatformServices : Logged<services::PlatformServices> {
  using Logged::Logged;
  void init(bool only_essential) override {
    log->calls.push_back(only_essential ? "platform init essential" : "platform init all");
  }
  void update(double) override { log->calls.push_back("platform update"); }
  void shutdown() override { log->calls.push_back("platform shutdown"); }
};
struct LoggedRemoteConfig : Logged<services::RemoteConfig> {
  using Logged::Logged;
  void init() override { log->calls.push_back("remote config init"); }
};
struct LoggedConsent : Logged<services::Consent> {
  using Logged::Logged;
  void init() override { log->calls.push_back("consent init"); }
  bool has_consent() override { return log->consent_held; }
  void give_consent_with_age(int month, int year) override {
    log->calls.push_back(fmt::sprintf("consent given %d/%d", month, year));
  }
  void accept_simple_consent() override { log->calls.push_back("simple consent"); }
};
struct LoggedMarketing : Logged<services::Marketing> {
  using Logged::Logged;
  void init() override { log->calls.push_back("marketing init"); }
};
struct LoggedFeatures : Logged<services::Features> {
  using Logged::Logged;
  bool feature(const std::string& key) override { return log->features.count(key) > 0; }
};

class DirectorTest : public ::testing::Test, public World {
 protected:
  std::vector<std::string> events;
  std::shared_ptr<TestScreen> a, b, comic;
  std::shared_ptr<TestLoading> loading;
  std::shared_ptr<TestBattle> battle;
  std::unique_ptr<Director> d;
  FakeGameServices* game_services = nullptr;  // the director's
  FakeConsent consent{this};
  FakeRemoteConfig remote_config{this};
  services::Scoped<services::Consent> consent_installed{consent};
  services::Scoped<services::RemoteConfig> remote_config_installed{remote_config};
  signals::Handle shown;
  std::vector<std::string> shown_names;

  void SetUp() override {
    a = std::make_shared<TestScreen>(&events, std::vector<std::string>{"screens_common_LOCALE"},
                                     std::vector<std::string>{"music_a"});
    b = std::make_shared<TestScreen>(&events, std::vector<std::string>{"screen_b"},
                                     std::vector<std::string>{"music_b"});
    loading = std::make_shared<TestLoading>(&events);
    battle = std::make_shared<TestBattle>(&events);
    director::register_screen("test_a", [this] { return a; });
    director::register_screen("test_b", [this] { return b; });
    director::register_screen("screen_loading", [this] { return loading; });
    director::register_screen("game", [this] { return battle; });
    director::set_fallback_screen("");
    comic = std::make_shared<TestScreen>(&events, std::vector<std::string>{},
                                         std::vector<std::string>{});
    director::register_screen("screen_comics", [this] { return comic; });
    // The stages of these tests are there, but stage 95's files are still to come.
    pending_content::set_file(std::string(VH_SOURCE_DIR) + "/tests/data/pending/stage_files.tbl");
    make_director();
    shown = signals::register_handler(SGN_DIRECTOR_ITEM_SHOWN,
                                      [this](std::string name) { shown_names.push_back(name); });
  }
  // A director over the fake assets and the fixture's framework.
  void make_director() {
    d.reset();
    d = std::make_unique<Director>();
    d->assets = std::make_unique<FakeAssets>(&events);
    d->framework = std::make_unique<FakeFramework>(this);
    d->input_states = std::make_unique<FakeInputStates>(this);
    auto services = std::make_unique<FakeGameServices>();
    game_services = services.get();
    d->game_services = std::move(services);
  }
  void TearDown() override {
    pending_content::set_file("");
    signals::remove(shown);
    for (auto m : {"test_a", "test_b", "screen_loading", "game", "screen_comics"})
      director::unregister_screen(m);
    d.reset();
  }

  Value table() { return (*zcore::read_data_text(kTable, "test"))["item_props"]; }
  void start(Value params = Value::table()) {
    params.set("texture_size", "iphonehd");
    params.set("vsync", true);
    d->init(params, table());
  }
  // Runs updates (each followed by a draw) until pred holds; gives the count, -1 after 100.
  template <typename P>
  int run_until(P pred, double dt = 0.1) {
    for (int i = 1; i <= 100; ++i) {
      d->update(dt);
      d->draw();
      if (pred()) return i;
    }
    return -1;
  }
  int index_of(const std::string& e) {
    for (size_t i = 0; i < events.size(); ++i)
      if (events[i] == e) return int(i);
    return -1;
  }
  bool logged(const std::string& line) {
    for (const auto& m : zcore::log::last_log_msgs())
      if (m.find(line) != std::string::npos) return true;
    return false;
  }
};

TEST_F(DirectorTest, SwitchBehindTheDoors) {
  test_log::FixtureGap gap({"i18n.ERROR"});
  i18n::load_locale("en");
  Value p = Value::table();
  p.set("screen", "credits");
  start(p);
  // One update queues (the groups load at the first pump), one initialises, one swaps.
  ASSERT_EQ(run_until([&] { return d->active_item == a; }), 3);
  EXPECT_EQ(shown_names, std::vector<std::string>{"credits"});
  events.clear();
  shown_names.clear();

  ScreenSwitch outcome = ScreenSwitch::to(Screen::slots);
  a->done(outcome);
  d->update(0.1);  // queued: doors in front, closing starts (this update's time is not counted)
  EXPECT_EQ(d->active_item, loading);
  EXPECT_EQ(d->queue_unload_item, a);
  EXPECT_EQ(loading->transition_state, "closing");
  EXPECT_EQ(index_of("sound GUITransitionClose") >= 0, true);
  d->draw();
  // The outgoing screen is drawn (frozen) beneath the closing doors.
  EXPECT_GE(index_of("draw credits"), 0);
  // 0.7 s of timer time to "closed".
  for (int i = 0; i < 6; ++i) d->update(0.1);
  EXPECT_EQ(loading->transition_state, "closing");
  EXPECT_EQ(index_of("destroy credits"), -1);
  d->update(0.1);
  EXPECT_EQ(loading->transition_state, "closed");
  EXPECT_GE(index_of("stop all sounds"), 0);
  // The old screen's groups go before the new ones start loading.
  int released = index_of("unload atlas screens_common_en 0.5000");
  int sounds_released = index_of("unload sounds music_a");
  int destroyed = index_of("destroy credits");
  int pumped = index_of("pump atlases");
  ASSERT_GE(released, 0);
  ASSERT_GE(pumped, 0);
  EXPECT_LT(released, pumped);
  EXPECT_LT(sounds_released, pumped);
  EXPECT_LT(destroyed, pumped);
  EXPECT_EQ(index_of("init slots 1440x720"), -1);  // loading this frame
  d->update(0.1);
  int init = index_of("init slots 1440x720");
  ASSERT_GE(init, 0);
  // Warmed up with two ticks before the first draw.
  EXPECT_EQ(events[init + 1], fmt::sprintf("update slots %.4f", 2 * TICK_LENGTH));
  EXPECT_EQ(loading->transition_state, "closed");  // not opened before it was drawn
  d->draw();
  EXPECT_EQ(events[events.size() - 2], "draw slots");  // beneath the doors
  EXPECT_EQ(events.back(), "draw doors");
  d->update(0.1);
  EXPECT_EQ(loading->transition_state, "open_requested");
  d->update(0.1);  // the opening starts (this update's time is not counted)
  EXPECT_EQ(loading->transition_state, "opening");
  EXPECT_GE(index_of("sound GUITransitionOpen"), 0);
  EXPECT_TRUE(shown_names.empty());
  // 0.4 s to "open", then the swap in the same update.
  for (int i = 0; i < 3; ++i) d->update(0.1);
  EXPECT_EQ(d->active_item, loading);
  EXPECT_EQ(loading->transition_state, "opening");
  d->update(0.1);
  EXPECT_EQ(d->active_item, b);
  EXPECT_EQ(shown_names, std::vector<std::string>{"slots"});
  EXPECT_FALSE(d->active_item->limit_fps);  // vsync on, no max_fps
  for (int i = 0; i < 5; ++i) d->update(0.1);
  EXPECT_EQ(shown_names.size(), 1u);
  // The loading screen is never released or destroyed.
  EXPECT_EQ(index_of("unload atlas loading_common 0.5000"), -1);
}

TEST_F(DirectorTest, LoadingGroupsLoadOnceAndLocaleOfLoadIsReleased) {
  test_log::FixtureGap gap({"i18n.ERROR"});
  i18n::load_locale("en");
  Value p = Value::table();
  p.set("screen", "slots");
  start(p);
  ASSERT_GT(run_until([&] { return d->active_item == b; }), 0);
  // b -> b again behind the doors, twice: the doors' groups were loaded only at the first.
  for (int round = 0; round < 2; ++round) {
    ScreenSwitch outcome = ScreenSwitch::to(Screen::slots);
    outcome.force_reload = true;
    b->done(outcome);
    ASSERT_GT(run_until([&] { return d->active_item == b && !d->queued_item; }), 0);
  }
  int loads = 0, sounds = 0;
  for (const auto& e : events) {
    loads += e == "load atlas loading_common 0.5000";
    sounds += e == "load sounds common";
  }
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(sounds, 1);

  // A screen loaded under "en" and left under "fr" releases the "en" group.
  events.clear();
  ScreenSwitch outcome = ScreenSwitch::to(Screen::credits);
  b->done(outcome);
  ASSERT_GT(run_until([&] { return d->active_item == a; }), 0);
  EXPECT_GE(index_of("queue atlas screens_common_en 0.5000"), 0);
  i18n::load_locale("fr");
  events.clear();
  outcome = ScreenSwitch::to(Screen::slots);
  a->done(outcome);
  ASSERT_GT(run_until([&] { return d->active_item == b; }), 0);
  EXPECT_GE(index_of("unload atlas screens_common_en 0.5000"), 0);
  EXPECT_EQ(index_of("unload atlas screens_common_fr 0.5000"), -1);
  i18n::load_locale("en");
}

TEST_F(DirectorTest, OutcomesAndSkipChecks) {
  test_log::FixtureGap gap({"director.ERROR"});
  start();
  EXPECT_EQ(d->next_item_name, "splash");
  struct Case {
    bool ask;
    std::string expect;
  };
  for (const Case& c : {Case{false, "slots"}, Case{true, "consent"}}) {
    should_ask = c.ask;
    d->active_item = a;
    a->done_callback_called = false;
    d->item_done_callback("vh2_end", ScreenSwitch{});
    EXPECT_EQ(d->next_item_name, c.expect) << c.ask;
  }
  // A named screen comes with the whole outcome as its arguments.
  a->done_callback_called = false;
  ScreenSwitch outcome = ScreenSwitch::to(Screen::credits);
  outcome.args = MapArgs{{}, {}, 2};
  d->item_done_callback("vh2_end", outcome);
  EXPECT_EQ(d->next_item_name, "credits");
  ASSERT_TRUE(d->next_item_args.get<MapArgs>());
  EXPECT_EQ(d->next_item_args.get<MapArgs>()->slot_idx, std::optional<int>(2));
  // A second done callback is ignored with its log line.
  d->next_item_name.reset();
  d->item_done_callback("vh2_end", outcome);
  EXPECT_FALSE(d->next_item_name);
  EXPECT_TRUE(logged("  Done callback already called... Ignoring!"));
  // No next in the row: nothing chosen. quit: quits.
  a->done_callback_called = false;
  d->item_done_callback("credits", ScreenSwitch{});
  EXPECT_FALSE(d->next_item_name);
  a->done_callback_called = false;
  ScreenSwitch q;
  q.quit = true;
  d->item_done_callback("credits", q);
  EXPECT_TRUE(quit_posted);
}

// The battle's outcome names the next screen, which gets the outcome's fields as its arguments;
// without a name the screen table's row of the battle says what follows.
TEST_F(DirectorTest, TheBattlesOutcomeNamesTheNextScreen) {
  test_log::FixtureGap gap({"director.ERROR"});
  start();
  struct Case {
    BattleOutcome outcome;
    std::string next;
    std::optional<std::string> show;
  };
  for (const Case& c : {Case{{Screen::credits, "shop"}, "credits", "shop"},
                        Case{{Screen::credits, std::nullopt}, "credits", std::nullopt},
                        Case{{std::nullopt, std::nullopt}, "slots", std::nullopt}}) {
    SCOPED_TRACE(c.outcome.describe());
    d->next_item_name.reset();
    d->active_item = battle;
    battle->done_callback_called = false;
    d->battle_done(c.outcome);
    EXPECT_EQ(d->next_item_name, c.next);
    const MapArgs* map = d->next_item_args.get<MapArgs>();
    EXPECT_EQ(map ? map->show : std::nullopt, c.show);
    EXPECT_TRUE(battle->done_callback_called);
  }
  EXPECT_FALSE(d->next_item_args.next) << "from the table: no arguments";
  // Once done, the battle's second outcome is ignored.
  d->next_item_name.reset();
  d->battle_done(BattleOutcome{});
  EXPECT_FALSE(d->next_item_name);
}

// The services start at start-up once consent is held (the essential ones before consent is
// known), or when consent is given or the delayed start comes; they are updated every frame and
// shut down when the game quits.
TEST_F(DirectorTest, TheServicesStartWithConsentAndStopWithTheGame) {
  const std::vector<std::string> before_consent = {"remote config init", "platform init essential",
                                                   "consent init"};
  std::vector<std::string> all = before_consent;
  all.insert(all.end(), {"platform init all", "marketing init"});
  const std::vector<std::string> starts = {"platform init all", "marketing init"};
  struct Case {
    const char* what;
    bool held;
    std::set<std::string> features;
    std::vector<std::string> at_start;
    ScreenArgs outcome;  // what the screen shown hands over
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"consent held", true, {}, all, {}, {}},
      {"consent given",
       false,
       {},
       before_consent,
       ConsentAnswer{false, 3, 2001},
       {"consent given 3/2001", "platform init all", "marketing init"}},
      {"simple consent", true, {}, all, ConsentAnswer{true, 0, 0}, {"simple consent"}},
      {"delayed to the splash's end",
       true,
       {"delay_services_init"},
       before_consent,
       SplashDone{},
       starts},
      {"delayed for consent",
       true,
       {"delay_services_init", "requires_privacy_policy"},
       before_consent,
       SplashDone{},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceLog log;
    log.consent_held = c.held;
    log.features = c.features;
    LoggedPlatformServices platform(&log);
    LoggedRemoteConfig remote(&log);
    LoggedConsent consent(&log);
    LoggedMarketing marketing(&log);
    LoggedFeatures features(&log);
    services::Scoped<services::PlatformServices> p(platform);
    services::Scoped<services::RemoteConfig> r(remote);
    services::Scoped<services::Consent> cs(consent);
    services::Scoped<services::Marketing> m(marketing);
    services::Scoped<services::Features> f(features);
    make_director();
    start();
    EXPECT_EQ(log.calls, c.at_start);
    log.calls.clear();
    d->active_item = a;
    a->done_callback_called = false;
    ScreenSwitch outcome;
    outcome.args = c.outcome;
    d->item_done_callback("credits", outcome);
    EXPECT_EQ(log.calls, c.after);
    log.calls.clear();
    d->next_item_name.reset();
    d->update(0.1);
    d->update(0.1);
    d->quit();
    EXPECT_EQ(log.calls, (std::vector<std::string>{"platform update", "platform update",
                                                   "platform shutdown"}));
  }
}

TEST_F(DirectorTest, PreventLoadingSkipsTheDoors) {
  Value p = Value::table();
  p.set("screen", "credits");
  start(p);
  ASSERT_GT(run_until([&] { return d->active_item == a; }), 0);
  ScreenSwitch outcome;
  outcome.prevent_loading = true;
  // "credits" has no next: name it through a row with one.
  d->item_props.set("credits", d->item_props["vh2_end"]);
  d->item_props["credits"].set("next", "slots");
  a->done(outcome);
  d->update(0.1);
  EXPECT_EQ(d->active_item, a);  // no doors: the old screen stays until the new one is in
  EXPECT_FALSE(d->next_item_prevent_loading);
  ASSERT_GT(run_until([&] { return d->active_item == b; }), 0);
  EXPECT_GE(index_of("destroy credits"), 0);
}

TEST_F(DirectorTest, ANewRequestReleasesTheReplacedQueuedScreen) {
  test_log::FixtureGap gap({"i18n.ERROR"});
  i18n::load_locale("en");
  Value p = Value::table();
  p.set("screen", "slots");
  start(p);
  d->update(0.1);  // "slots" queued behind the doors
  ASSERT_EQ(d->queued_item, b);
  d->next_item_name = "credits";
  d->update(0.1);
  EXPECT_EQ(d->queued_item, a);
  EXPECT_GE(index_of("unload atlas screen_b 0.5000"), 0);
  EXPECT_GE(index_of("unload sounds music_b"), 0);
  EXPECT_EQ(index_of("destroy slots"), -1);  // never initialised
  ASSERT_GT(run_until([&] { return d->active_item == a; }), 0);
}

TEST_F(DirectorTest, TextureScalesLocaleAndLetterbox) {
  start();
  EXPECT_DOUBLE_EQ(d->get_texture_scale("map", 480), 0.5);
  EXPECT_DOUBLE_EQ(d->get_texture_scale("game", 768), 0.8421052631578948);
  EXPECT_DOUBLE_EQ(d->get_texture_scale("game", 768, "ipadhd"), 0.5);
  EXPECT_DOUBLE_EQ(d->get_texture_scale("splash", 1536), 1.6);
  std::vector<std::string> in{"screens_common_LOCALE", "LOCALE_x_LOCALE", "credits"};
  EXPECT_EQ(director::replace_locale(in, std::string("fr")),
            (std::vector<std::string>{"screens_common_fr", "fr_x_fr", "credits"}));
  EXPECT_EQ(in[0], "screens_common_LOCALE");
  events.clear();
  d->load_texture_groups({"x"}, "iphonehd", std::nullopt, false, "");
  EXPECT_EQ(events.back(), "load atlas x 1.0000");

  struct Case {
    int w, h;
    bool on;
    double x, y, sw, sh;
  };
  for (const Case& c : {Case{1024, 768, true, 0, (768 - 1024 / 1.5) / 2, 1024, 1024 / 1.5},
                        Case{2400, 1000, true, (2400 - 2165) / 2.0, 0, 2165, 1000},
                        Case{1440, 720, false, 0, 0, 0, 0}}) {
    window = {c.w, c.h};
    d->reset_screen_params();
    EXPECT_EQ(d->scissor_enabled, c.on) << c.w;
    EXPECT_EQ(d->params["width"], Value(c.w));
    if (!c.on) continue;
    EXPECT_NEAR(*d->scissor_x, c.x, 1e-9);
    EXPECT_NEAR(*d->scissor_y, c.y, 1e-9);
    EXPECT_NEAR(*d->scissor_w, c.sw, 1e-9);
    EXPECT_NEAR(*d->scissor_h, c.sh, 1e-9);
  }
  // The editor's row turns the letterbox off whatever the aspect.
  window = {1024, 768};
  d->queue_load_item_named("game_editor");
  EXPECT_FALSE(d->scissor_enabled);
}

TEST_F(DirectorTest, StartUpOptions) {
  Value p = Value::table();
  p.set("level", "3");
  start(p);
  EXPECT_EQ(d->next_item_name, "game");
  ASSERT_TRUE(d->next_item_args.get<BattleRequest>());
  EXPECT_EQ(d->next_item_args.get<BattleRequest>()->level_idx, 3);
  EXPECT_EQ(d->next_item_args.get<BattleRequest>()->level_mode, GAME_MODE_CAMPAIGN);
  EXPECT_EQ(d->next_item_args.get<BattleRequest>()->level_difficulty, DIFFICULTY_NORMAL);
  game_services->hero = "hero_alric";
  d->update(0.1);
  ASSERT_EQ(d->queued_item, battle);
  EXPECT_EQ(battle->request.level_name, "level03");
  EXPECT_EQ(battle->request.level_idx, 3);
  EXPECT_EQ(battle->request.level_mode, GAME_MODE_CAMPAIGN);
  EXPECT_FALSE(battle->request.level_challenge);
  EXPECT_EQ(battle->request.selected_hero, "hero_alric");
  EXPECT_EQ(battle->request.texture_size, "iphonehd");
  EXPECT_DOUBLE_EQ(battle->request.screen_scale, 0.8421052631578948);
  EXPECT_EQ(battle->max_fps, DRAW_FPS);
  EXPECT_GE(index_of("queue atlas go_common 0.8421"), 0);
  EXPECT_GE(index_of("queue catalogue go_hero_alric 0.8421"), 0);
  EXPECT_GE(index_of("queue sounds hero_alric"), 0);
  ASSERT_GT(run_until([&] { return d->active_item == battle; }), 0);
  EXPECT_EQ(battle->limit_fps, DRAW_FPS);
  // The hero's pictures (a unit group) wait for the battle to say what it draws: read after
  // its set-up and warm-up, before its first draw; the other groups' pages load whole.
  EXPECT_GT(index_of("load pages go_hero_alric 0.8421"), index_of("update game"));
  EXPECT_EQ(index_of("load pages go_common 0.8421"), -1);
  // Leaving the battle releases what it loaded, the hero and the run-time texts.
  events.clear();
  battle->done(BattleOutcome{Screen::slots, std::nullopt});
  ASSERT_GT(run_until([&] { return d->active_item == b; }), 0);
  for (auto e : {"unload atlas go_common 0.8421", "unload atlas go_hero_alric 0.8421",
                 "unload atlas gui_en 0.5000", "unload atlas temp_game_texts 0.8421",
                 "unload sounds hero_alric", "unload sounds battle", "destroy game"})
    EXPECT_GE(index_of(e), 0) << e;

  // Mode and difficulty from the options; -screen wins over -level.
  Value q = Value::table();
  q.set("screen", "comics");
  q.set("level", "5");
  q.set("custom", "7");
  start(q);
  EXPECT_EQ(d->next_item_name, "comics");
  ASSERT_TRUE(d->next_item_args.get<ComicArgs>());
  EXPECT_EQ(d->next_item_args.get<ComicArgs>()->number, std::optional<int>(7));
}

// Options that reach the director unchecked fall back as the start-up checks do: a stage no
// battle has starts the game as usual, a mode or difficulty it lacks plays campaign, normal.
TEST_F(DirectorTest, StartUpOptionsOutOfRangeFallBack) {
  struct Case {
    const char *level, *mode, *diff;
    std::optional<int> level_idx;  // nothing: no battle, the splash screen
    int level_mode, level_difficulty;
    const char* warning;
  };
  for (const Case& c : {
           Case{"5", "99", "99", 5, GAME_MODE_CAMPAIGN, DIFFICULTY_NORMAL, "-mode 99"},
           Case{"5", "4", "0", 5, GAME_MODE_ENDLESS, DIFFICULTY_NORMAL, "-diff 0"},
           Case{"-7", "2", "2", std::nullopt, 0, 0, "-level -7 is not a stage"},
           Case{"nan", "2", "2", std::nullopt, 0, 0, "-level nan is not a stage"},
           Case{"1e300", "2", "2", std::nullopt, 0, 0, "-level 1e300 is not a stage"},
           Case{"2.5", "2", "2", std::nullopt, 0, 0, "-level 2.5 is not a stage"},
       }) {
    Value p = Value::table();
    p.set("level", c.level);
    p.set("mode", c.mode);
    p.set("diff", c.diff);
    start(p);  // the first warning makes the director's logger
    LogCapture log({"director"});
    start(p);
    EXPECT_TRUE(log.has(c.warning, "WARNING")) << c.level;
    if (!c.level_idx) {
      EXPECT_EQ(d->next_item_name, "splash") << c.level;
      continue;
    }
    EXPECT_EQ(d->next_item_name, "game") << c.level;
    ASSERT_TRUE(d->next_item_args.get<BattleRequest>()) << c.level;
    EXPECT_EQ(d->next_item_args.get<BattleRequest>()->level_idx, *c.level_idx) << c.level;
    EXPECT_EQ(d->next_item_args.get<BattleRequest>()->level_mode, c.level_mode) << c.level;
    EXPECT_EQ(d->next_item_args.get<BattleRequest>()->level_difficulty, c.level_difficulty)
        << c.level;
  }
}

// -screen game_editor hands the level editor the stage of -custom (a whole stage number only)
// and the texture size.
TEST_F(DirectorTest, TheLevelEditorGetsTheStageOfCustom) {
  const struct {
    const char* custom;  // nullptr: no option
    std::optional<int> stage;
  } cases[] = {{"97", 97},
               {"5", 5},
               {nullptr, std::nullopt},
               {"2.5", std::nullopt},
               {"100", std::nullopt},
               {"x", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.custom ? c.custom : "none");
    Value p = Value::table();
    p.set("screen", "game_editor");
    if (c.custom) p.set("custom", c.custom);
    std::optional<test_log::ExpectErrors> refused;
    if (c.custom && !c.stage) refused.emplace(std::vector<std::string>{"is not a stage"});
    start(p);
    EXPECT_EQ(d->next_item_name, "game_editor");
    const EditorArgs* a = d->next_item_args.get<EditorArgs>();
    ASSERT_TRUE(a);
    EXPECT_EQ(a->custom, c.stage);
    EXPECT_EQ(a->texture_size, "iphonehd");
  }
}

TEST_F(DirectorTest, StartUpChallenge) {
  test_log::FixtureGap gap({"director.ERROR"});
  Value p = Value::table();
  p.set("challenge", "c2");
  start(p);  // no list at all
  EXPECT_TRUE(logged("challenges are not defined"));
  EXPECT_TRUE(logged("could not find challenge definition for c2"));
  EXPECT_TRUE(quit_posted);
  EXPECT_FALSE(d->next_item_name);

  quit_posted = false;
  challenges = *zcore::read_data_text(
      R"(return {{id = "c1", level_idx = 4, game_mode = 2, difficulty = 3},
                 {id = "c2", level_idx = 6, game_mode = 3, difficulty = 1}})",
      "challenges");
  start(p);
  EXPECT_FALSE(quit_posted);
  EXPECT_EQ(d->next_item_name, "game");
  ASSERT_TRUE(d->next_item_args.get<BattleRequest>());
  EXPECT_EQ(d->next_item_args.get<BattleRequest>()->level_idx, 6);
  EXPECT_EQ(d->next_item_args.get<BattleRequest>()->level_mode, 3);
  EXPECT_EQ(d->next_item_args.get<BattleRequest>()->level_challenge->id, "c2");
  // The battle gets the row as a typed challenge.
  d->update(0.1);
  ASSERT_EQ(d->queued_item, battle);
  const BattleRequest& r = battle->request;
  EXPECT_EQ(r.level_name, "level06");
  EXPECT_EQ(r.level_mode, GAME_MODE_IRON);
  EXPECT_EQ(r.level_difficulty, DIFFICULTY_EASY);
  ASSERT_TRUE(r.level_challenge);
  EXPECT_EQ(r.level_challenge->id, "c2");
  EXPECT_EQ(r.level_challenge->level_idx, 6);
}

// A stage hook that makes the battle's store: the stage's own groups load with the battle's,
// a challenge's forced hero wins over the slot's, and leaving the battle releases them all and
// the store with them.
TEST_F(DirectorTest, TheBattleIsPreparedFromItsRequest) {
  game_services->hero = "hero_alric";
  game_services->stage = FakeGameServices::StageGroups{{"stage_decals"}, {"stage_music"}, {}};
  const std::vector<BattleRequest>& made = game_services->made;
  const std::weak_ptr<Store>& store = game_services->store;
  start();
  BattleRequest request = battle_request::for_stage("level12", GAME_MODE_HEROIC);
  request.level_challenge = LevelChallenge::from_value(
      *zcore::read_data_text(R"(return {id = "c9", level_idx = 12, game_mode = 2,
               difficulty = 2, restrictions = {forced_hero = "hero_forced", tower_count = 3},
               rewards = {gems = 4}})",
                             "challenge"));
  d->item_done_callback("splash", ScreenSwitch::to(Screen::game, request));
  events.clear();
  d->update(0.1);
  ASSERT_EQ(d->queued_item, battle);
  ASSERT_EQ(made.size(), 1u);
  EXPECT_EQ(made[0].level_name, "level12");
  EXPECT_EQ(made[0].level_mode, GAME_MODE_HEROIC);
  EXPECT_EQ(made[0].level_difficulty, DIFFICULTY_NORMAL);
  EXPECT_EQ(made[0].selected_hero, "hero_forced");
  ASSERT_TRUE(made[0].level_challenge);
  EXPECT_EQ(made[0].level_challenge->restrictions.tower_count, 3);
  EXPECT_EQ(made[0].level_challenge->rewards, (ChallengeRewards{4, 0, 0, 0, 0}));
  EXPECT_EQ(battle->battle_store, store.lock());
  for (auto e : {"queue atlas go_common 0.8421", "queue atlas stage_decals 0.8421",
                 "queue catalogue go_hero_forced 0.8421", "queue sounds stage_music",
                 "queue sounds hero_forced"})
    EXPECT_GE(index_of(e), 0) << e;
  EXPECT_EQ(index_of("queue catalogue go_hero_alric 0.8421"), -1);

  ASSERT_GT(run_until([&] { return d->active_item == battle; }), 0);
  events.clear();
  battle->done(BattleOutcome{Screen::slots, std::nullopt});
  ASSERT_GT(run_until([&] { return d->active_item == b; }), 0);
  for (auto e : {"unload atlas stage_decals 0.8421", "unload atlas go_hero_forced 0.8421",
                 "unload sounds stage_music", "unload sounds hero_forced"})
    EXPECT_GE(index_of(e), 0) << e;
  EXPECT_TRUE(store.expired());
  EXPECT_FALSE(battle->request.level_challenge);
}

// The battle's own groups, the stage's, the HUD's and the hero's, then the comic's, all by name,
// with the loading screen waiting for every one of them and each released as it was loaded.
class BattleSetUpTest : public DirectorTest {
 protected:
  void SetUp() override {
    DirectorTest::SetUp();
    {
      // These tests load no translation table: the texts stay keys.
      test_log::FixtureGap gap({"i18n.ERROR"});
      i18n::load_locale("en");
    }
    configure();
  }
  // The director's services for a battle: the slot's hero and a stage made by the test.
  void configure() {
    game_services->hero = "hero_alric";
    game_services->stage =
        FakeGameServices::StageGroups{{"stage_decals", "stage_LOCALE"}, {"stage_music"}, {}};
    files = {{{VH_PATH_GAME_TARGET + "/data/comics/02.csv", "comic two"}}};
  }
  // Asks for the battle of stage 7 (after the screen shown first, behind the doors once so
  // the loading screen's own groups are out of the way).
  void ask_battle(int mode, bool challenge) {
    game_services->stage->comic = stage_comic;
    start();
    ScreenSwitch first = ScreenSwitch::to(Screen::slots);
    d->item_done_callback("splash", first);
    ASSERT_GT(run_until([&] { return d->active_item == b; }), 0);
    BattleRequest request = battle_request::for_stage("level07", mode);
    if (challenge) {
      request.level_challenge = LevelChallenge::from_value(*zcore::read_data_text(
          "return {id = \"c1\", level_idx = 7, game_mode = 1, difficulty = 2}", "c"));
    }
    b->done(ScreenSwitch::to(Screen::game, request));
    events.clear();
    d->update(0.1);
  }
  // The asset calls of one kind ("queue", "unload"), in order.
  std::vector<std::string> asset_calls(const std::string& kind) {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.rfind(kind + " atlas", 0) == 0 || e.rfind(kind + " sounds", 0) == 0 ||
          e.rfind(kind + " catalogue", 0) == 0)
        out.push_back(e);
    return out;
  }

  std::optional<int> stage_comic = 2;
};

TEST_F(BattleSetUpTest, TheComicComesFirstAndTheBattleFollowsWithoutDoors) {
  ask_battle(GAME_MODE_CAMPAIGN, false);
  ASSERT_EQ(d->queued_item, comic);
  EXPECT_EQ(comic->item_name, "comics");
  ASSERT_TRUE(comic->args.get<ComicArgs>());
  EXPECT_EQ(comic->args.get<ComicArgs>()->level_idx, 7);
  EXPECT_EQ(comic->args.get<ComicArgs>()->comic_data, "comic two");
  EXPECT_EQ(d->game, battle);
  // Battle and stage atlases at the battle's scale, the HUD's, the sounds, the hero, then the
  // comic's own atlas (without the loading screen's) at the comic's scale.
  EXPECT_EQ(asset_calls("queue"),
            (std::vector<std::string>{
                "queue atlas go_common 0.8421", "queue atlas stage_decals 0.8421",
                "queue atlas stage_en 0.8421", "queue atlas gui_en 0.5000", "queue sounds battle",
                "queue sounds stage_music", "queue catalogue go_hero_alric 0.8421",
                "queue sounds hero_alric", "queue atlas comic_2 0.5000"}));

  ASSERT_GT(run_until([&] { return d->active_item == comic; }), 0);
  // The comic waited for every group, the battle's included; the battle is not started yet.
  ASSERT_GE(index_of("init comics 1440x720"), 0);
  EXPECT_LT(index_of("pump atlases"), index_of("init comics 1440x720"));
  EXPECT_EQ(index_of("init game"), -1);
  EXPECT_EQ(d->queued_item, nullptr);

  // The comic's end brings the prepared battle in at once: no doors, nothing loaded again.
  events.clear();
  comic->done(ScreenSwitch{});
  ASSERT_EQ(d->queued_item, battle);
  ASSERT_EQ(run_until([&] { return d->active_item == battle; }), 2);
  EXPECT_NE(d->active_item, loading);
  EXPECT_TRUE(asset_calls("queue").empty());
  EXPECT_EQ(asset_calls("unload"), std::vector<std::string>{"unload atlas comic_2 0.5000"});
  EXPECT_GE(index_of("destroy comics"), 0);
  EXPECT_EQ(shown_names.back(), "game");

  // Leaving the battle releases every group it loaded, by the names it loaded them under.
  events.clear();
  battle->done(BattleOutcome{Screen::slots, std::nullopt});
  ASSERT_GT(run_until([&] { return d->active_item == b; }), 0);
  std::vector<std::string> released = asset_calls("unload");
  for (auto e : {"unload atlas go_common 0.8421", "unload atlas stage_decals 0.8421",
                 "unload atlas stage_en 0.8421", "unload atlas gui_en 0.5000",
                 "unload atlas go_hero_alric 0.8421", "unload sounds battle",
                 "unload sounds stage_music", "unload sounds hero_alric"}) {
    EXPECT_EQ(std::count(released.begin(), released.end(), e), 1) << e;
  }
  EXPECT_EQ(std::count(released.begin(), released.end(), "unload atlas comic_2 0.5000"), 0);
}

TEST_F(BattleSetUpTest, TheComicOnlyComesBeforeACampaignBattleOutsideChallenges) {
  struct Case {
    const char* what;
    int mode;
    bool challenge;
    std::optional<int> stage_comic;
    bool comic_first;
  } cases[] = {
      {"campaign", GAME_MODE_CAMPAIGN, false, 2, true},
      {"heroic", GAME_MODE_HEROIC, false, 2, false},
      {"iron", GAME_MODE_IRON, false, 2, false},
      {"campaign challenge", GAME_MODE_CAMPAIGN, true, 2, false},
      {"stage without a comic", GAME_MODE_CAMPAIGN, false, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    make_director();
    configure();
    stage_comic = c.stage_comic;
    ask_battle(c.mode, c.challenge);
    EXPECT_EQ(d->queued_item, c.comic_first ? ItemPtr(comic) : ItemPtr(battle));
    EXPECT_EQ(index_of("queue atlas comic_2 0.5000") >= 0, c.comic_first);
    // The stage's groups load either way.
    EXPECT_GE(index_of("queue atlas stage_decals 0.8421"), 0);
    EXPECT_GE(index_of("queue sounds stage_music"), 0);
    ASSERT_GT(run_until([&] {
                return d->active_item == (c.comic_first ? ItemPtr(comic) : ItemPtr(battle));
              }),
              0);
    EXPECT_EQ(index_of("init comics 1440x720") >= 0, c.comic_first);
  }
}

// A comic started on its own (start-up options -screen comic -custom N) has no battle behind
// it: its end, which carries no outcome, goes on by the row of its item name.
TEST_F(DirectorTest, AComicWithoutABattleGoesOnByItsRow) {
  files = {{{VH_PATH_GAME_TARGET + "/data/comics/05.csv", "comic five"}}};
  Value p = Value::table();
  p.set("screen", "comic");
  p.set("custom", 5);
  start(p);
  ASSERT_GT(run_until([&] { return d->active_item == comic; }), 0);
  EXPECT_EQ(comic->item_name, "comics");
  ASSERT_TRUE(comic->args.get<ComicArgs>());
  EXPECT_EQ(comic->args.get<ComicArgs>()->comic_data, "comic five");
  EXPECT_EQ(comic->required_textures, (std::vector<std::string>{"loading_common", "comic_5"}));
  comic->done(ScreenSwitch{});
  ASSERT_GT(run_until([&] { return d->active_item == b; }), 0);
}

// A battle whose stage fails to load is never shown: the director releases it and goes back
// to the screen after the battle, or raises the failure (the error screen) without one.
TEST_F(DirectorTest, ABattleThatCannotStartGoesBack) {
  test_log::FixtureGap gap({"director.ERROR"});
  battle->fail_with = {"grid", "waves"};
  start();
  const ScreenSwitch args = ScreenSwitch::to(Screen::game, battle_request::for_stage("level97"));
  d->item_done_callback("splash", args);
  ASSERT_GT(run_until([&] { return d->active_item == b; }), 0);
  EXPECT_EQ(index_of("update game"), -1);
  EXPECT_GE(index_of("destroy game"), 0);
  EXPECT_GE(index_of("unload atlas go_common 0.8421"), 0);
  EXPECT_FALSE(d->game);
  EXPECT_TRUE(logged("stage level97: its grid, waves could not be loaded); back to slots"));
  EXPECT_EQ(std::count(shown_names.begin(), shown_names.end(), "game"), 0);

  director::unregister_screen("test_b");
  d->item_done_callback("slots", args);
  try {
    run_until([&] { return d->active_item == battle; });
    ADD_FAILURE() << "no error raised";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "the battle could not start: stage level97: its grid, waves could not be loaded");
  }
}

// A stage whose files are still to come is not tried: one warning, and the screen after the
// battle comes instead; without that screen it fails as any broken stage does.
TEST_F(DirectorTest, AStageStillToComeGoesBackWithOneWarning) {
  start();
  LogCapture logs(*zcore::log::find("director"), zcore::log::INFO_LEVEL);
  const ScreenSwitch args = ScreenSwitch::to(Screen::game, battle_request::for_stage("level95"));
  d->item_done_callback("splash", args);
  ASSERT_GT(run_until([&] { return d->active_item == b; }), 0);
  EXPECT_EQ(index_of("init game"), -1);
  EXPECT_EQ(logs.count("stage level95 is not in this build yet; back to slots", "WARNING"), 1u);
  EXPECT_EQ(logs.count("", "ERROR"), 0u);
}

// A name that is no screen, in a start-up option, the screen table's next or a screen's
// outcome, never leaves the player on the old screen: the map comes instead (the save slots
// when no slot is active), with a warning and no ERROR line.
TEST_F(DirectorTest, ASwitchToANameThatIsNoScreenGoesToTheMapOrTheSlots) {
  Value p = Value::table();
  p.set("screen", "shop_room");
  start(p);  // the first warning makes the director's logger
  for (std::optional<int> slot : {std::optional<int>(), std::optional<int>(1)}) {
    const std::string expect = slot ? "map" : "slots";
    SCOPED_TRACE(expect);
    storage.active_slot_idx = slot;
    LogCapture logs({"director"});
    start(p);
    EXPECT_EQ(d->next_item_name, expect);

    d->active_item = a;
    d->item_props["credits"].set("next", "shop_room");
    a->done_callback_called = false;
    d->item_done_callback("credits", ScreenSwitch{});
    EXPECT_EQ(d->next_item_name, expect);

    for (const char* from : {"-screen", "the screen table's next"})
      EXPECT_EQ(logs.count(std::string(from) + " shop_room names no screen; going to " + expect,
                           "WARNING"),
                1u)
          << from;
    EXPECT_EQ(logs.count("", "ERROR"), 0u);
  }
  storage.active_slot_idx.reset();
}

// Every switch the game's screens hand over, through the game's own screen table: each reaches
// the screen it names (or the one the table names next) with its typed arguments, and the
// director logs no ERROR line on the way.
TEST_F(DirectorTest, EveryScreensSwitchesReachTheirScreensThroughTheGamesTable) {
  test_log::FixtureGap gap({"i18n.ERROR"});
  i18n::load_locale("en");
  std::map<std::string, std::shared_ptr<TestScreen>> screens;
  struct Unregister {
    std::vector<std::string> modules;
    ~Unregister() {
      for (const std::string& m : modules) director::unregister_screen(m);
    }
  } unregister;
  for (const char* m : {"screen_splash", "screen_consent", "screen_slots", "screen_credits",
                        "screen_map", "screen_vh2_end"}) {
    screens[m] = std::make_shared<TestScreen>(&events, std::vector<std::string>{},
                                              std::vector<std::string>{});
    director::register_screen(m, [s = screens[m]] { return s; });
    unregister.modules.push_back(m);
  }
  game_services->stage = FakeGameServices::StageGroups{};
  files = {{{VH_PATH_GAME_TARGET + "/data/comics/02.csv", "comic two"}}};
  should_ask = true;
  std::optional<Value> table =
      zcore::read_data_file(std::string(VH_SOURCE_DIR) + "/vh2-phone/data/screens.tbl");
  ASSERT_TRUE(table);
  Value params = Value::table();
  params.set("texture_size", "iphonehd");
  params.set("vsync", true);
  d->init(params, (*table)["item_props"]);
  ASSERT_GT(run_until([&] { return d->active_item && d->active_item->item_name == "splash"; }), 0);
  ASSERT_TRUE(zcore::log::find("director"));
  LogCapture logs({"director"});

  auto args = [](ScreenArgs a) {
    ScreenSwitch sw;
    sw.args = std::move(a);
    return sw;
  };
  ScreenSwitch reload = ScreenSwitch::to(Screen::slots);
  reload.force_reload = true;
  ScreenSwitch quit;
  quit.quit = true;
  struct Step {
    const char* what;
    ScreenSwitch sw;  // what the shown screen hands over; a battle hands `outcome`
    std::optional<BattleOutcome> outcome;
    const char* shown;   // the screen shown after it
    MapArgs opens = {};  // the map's arguments, when it is the map
  };
  const Step steps[] = {
      {"the splash ends", args(SplashDone{}), {}, "consent"},
      {"the consent is given", args(ConsentAnswer{false, 3, 2001}), {}, "slots"},
      {"the credits from the slots", ScreenSwitch::to(Screen::credits), {}, "credits"},
      {"the credits end", ScreenSwitch::to(Screen::slots), {}, "slots"},
      {"the language changes", reload, {}, "slots"},
      {"a slot is played",
       ScreenSwitch::to(Screen::map, MapArgs{{}, {}, 1}),
       {},
       "map",
       MapArgs{{}, {}, 1}},
      {"a stage starts",
       ScreenSwitch::to(Screen::game, battle_request::for_stage("level03")),
       {},
       "game"},
      {"the defeat's gems", {}, BattleOutcome{Screen::map, "shop"}, "map", MapArgs{"shop", {}, {}}},
      {"a comic from the map",
       ScreenSwitch::to(Screen::comics, ComicArgs{2, "", {}}),
       {},
       "comics"},
      {"the comic ends", {}, {}, "map"},
      {"the last stage",
       ScreenSwitch::to(Screen::game, battle_request::for_stage("level15")),
       {},
       "game"},
      {"its victory", {}, BattleOutcome{Screen::vh2_end, std::nullopt}, "vh2_end"},
      {"the end sequence ends",
       ScreenSwitch::to(Screen::map, MapArgs{{}, 15, {}}),
       {},
       "map",
       MapArgs{{}, 15, {}}},
      {"back to the slots", ScreenSwitch::to(Screen::slots), {}, "slots"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    const std::string from = d->active_item->item_name;
    if (s.outcome)
      battle->done(*s.outcome);
    else if (from == "comics")
      comic->done(s.sw);
    else
      d->item_done_callback(from, s.sw);
    ASSERT_GT(run_until([&] { return d->active_item->item_name == s.shown && !d->queued_item; }),
              0);
    // What the map opens on comes typed: the slot played, the defeat's shop, the end's stage.
    if (std::string(s.shown) == "map") {
      const MapArgs* got = screens["screen_map"]->args.get<MapArgs>();
      EXPECT_EQ(got ? *got : MapArgs{}, s.opens);
    }
  }
  d->item_done_callback("slots", quit);
  EXPECT_TRUE(quit_posted);
  EXPECT_EQ(logs.count("", "ERROR"), 0u);
}

TEST_F(DirectorTest, InputRoutingAndFrameLimit) {
  // Without an active item: keys reach the input state machine, gamepad buttons do not.
  start();
  d->next_item_name.reset();
  EXPECT_FALSE(d->on_input(ie::key("a")));
  EXPECT_FALSE(d->on_input(ie::gamepad(1, "a")));
  EXPECT_EQ(ism, std::vector<std::string>{"none key a"});
  ism.clear();
  d->active_item = a;
  a->item_name = "credits";
  // A key the screen used goes no further; gamepad buttons reach the state machine anyway.
  a->consume_keys = true;
  EXPECT_TRUE(d->on_input(ie::key("x")));
  EXPECT_FALSE(d->on_input(ie::gamepad(2, "start")));
  a->consume_keys = false;
  EXPECT_FALSE(d->on_input(ie::key("y")));
  d->on_input(ie::gamepad(1, "b"));
  d->on_input(ie::touch(1, 10, 10));
  EXPECT_EQ(a->keys, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(ism, (std::vector<std::string>{"state_credits button 2 start", "state_credits key y",
                                           "state_credits button 1 b"}));
  EXPECT_EQ(a->count(platform::EventType::gamepadpressed), 2);
  EXPECT_EQ(a->count(platform::EventType::touchpressed), 1);

  // Frame limit on a fake clock.
  d->limit_fps(0, 0.001);
  EXPECT_TRUE(sleeps.empty());  // no limit
  a->limit_fps = 30;
  now = 0.010;
  d->limit_fps(0, 0.001);
  ASSERT_EQ(sleeps.size(), 1u);
  EXPECT_NEAR(sleeps[0], 1.0 / 30 - 0.001 - 0.010, 1e-12);
  now = 0.05;
  d->limit_fps(0, 0.001);
  EXPECT_EQ(sleeps.size(), 1u);  // a long frame does not sleep
  // vsync off: other screens are held at 60.
  Value p = Value::table();
  p.set("screen", "credits");
  start(p);
  d->params.set("vsync", false);
  d->active_item.reset();
  ASSERT_GT(run_until([&] { return d->active_item == a; }), 0);
  EXPECT_EQ(a->limit_fps, 60);
}

TEST_F(DirectorTest, EveryEventReachesTheActiveScreenUnchanged) {
  using T = platform::EventType;
  auto with = [](platform::Event e, auto change) {
    change(e);
    return e;
  };
  const std::vector<platform::Event> cases = {
      with(ie::key("a", true), [](auto& e) { e.scancode = "q"; }),
      ie::key("lshift", false, T::keyreleased),
      with(ie::of(T::textinput), [](auto& e) { e.text = "\xc3\xa9t\xc3\xa9"; }),
      ie::mouse(12.5, 30, 2, true),
      ie::mouse(12.5, 31, 3, false, T::mousereleased),
      with(ie::mouse(4, 5, 0, false, T::mousemoved), [](auto& e) { e.dx = -2, e.dy = 7.5; }),
      with(ie::of(T::wheelmoved), [](auto& e) { e.dx = -1, e.dy = 3; }),
      ie::touch(int64_t(1) << 40, 100, 200, 0.5),
      with(ie::touch(7, 101, 199, 0.25, T::touchmoved), [](auto& e) { e.dx = 1, e.dy = -1; }),
      ie::touch(7, 101, 199, 0, T::touchreleased),
      with(ie::gamepad(2, "leftx", T::gamepadaxis), [](auto& e) { e.value = -0.25; }),
      ie::gamepad(2, "dpup", T::gamepadreleased),
      with(ie::joystick(3, T::joystickpressed), [](auto& e) { e.button = 7; }),
      with(ie::joystick(3, T::joystickreleased), [](auto& e) { e.button = 7; }),
      ie::joystick(3, T::joystickadded),
      ie::joystick(3, T::joystickremoved),
      ie::focus(false),
      with(ie::of(T::visible), [](auto& e) { e.focus = true; }),
  };
  start();
  d->next_item_name.reset();
  d->active_item = a;
  a->item_name = "credits";
  for (const platform::Event& e : cases) {
    EXPECT_FALSE(d->on_input(e)) << ie::fields(e);
    ASSERT_FALSE(a->inputs.empty());
    EXPECT_EQ(ie::fields(a->inputs.back()), ie::fields(e));
    a->inputs.clear();
  }
  // The state machine hears of the key press the screen left and of the new joystick.
  EXPECT_EQ(ism, (std::vector<std::string>{"state_credits key a", "joystick 3 added"}));
}

TEST_F(DirectorTest, AResizeIsTheDirectorsOwn) {
  start();
  d->next_item_name.reset();
  d->active_item = a;
  window = {800, 1200};  // narrower than the screens allow: letterboxed
  EXPECT_TRUE(d->on_input(ie::resize(800, 1200)));
  EXPECT_TRUE(a->inputs.empty());
  EXPECT_EQ(d->params["width"], Value(800));
  EXPECT_EQ(d->params["height"], Value(1200));
  EXPECT_TRUE(d->scissor_enabled);
}

TEST_F(DirectorTest, BehindTheDoorsNoScreenGetsInput) {
  Value p = Value::table();
  p.set("screen", "credits");
  start(p);
  ASSERT_GT(run_until([&] { return d->active_item == a; }), 0);
  ScreenSwitch outcome = ScreenSwitch::to(Screen::slots);
  a->done(outcome);
  a->inputs.clear();
  // Closing, closed with the next screen being prepared, and opening over it.
  for (const char* state : {"closing", "closed", "opening"}) {
    ASSERT_GT(run_until([&] { return loading->transition_state == state; }, 0.05), 0) << state;
    ASSERT_EQ(d->active_item, loading);
    EXPECT_FALSE(d->on_input(ie::key("k")));
    EXPECT_FALSE(d->on_input(ie::mouse(10, 10)));
    EXPECT_FALSE(d->on_input(ie::touch(1, 10, 10)));
  }
  EXPECT_TRUE(a->inputs.empty());
  EXPECT_TRUE(b->inputs.empty());
  // Keys still reach the state machine, in the doors' state (none).
  EXPECT_EQ(ism, (std::vector<std::string>(3, "none key k")));
}

TEST_F(DirectorTest, ShiftRReloadsTheScreenShownLast) {
  test_log::FixtureGap gap({"director.ERROR"});
  if constexpr (!DEBUG) GTEST_SKIP() << "development builds only";
  Value p = Value::table();
  p.set("screen", "credits");
  start(p);
  ASSERT_GT(run_until([&] { return d->active_item == a; }), 0);
  shift = true;
  EXPECT_TRUE(d->on_input(ie::key("r")));
  EXPECT_TRUE(d->force_reload);
  EXPECT_EQ(d->next_item_name, "credits");
  EXPECT_EQ(remote_reloads, 1);
  // Neither the screen nor the state machine sees the key; a repeat or no shift is a plain r.
  d->force_reload = false;
  d->next_item_name.reset();
  EXPECT_FALSE(d->on_input(ie::key("r", true)));
  shift = false;
  EXPECT_FALSE(d->on_input(ie::key("r")));
  EXPECT_FALSE(d->force_reload);
  EXPECT_EQ(a->keys, (std::vector<std::string>{"r", "r"}));
  EXPECT_EQ(ism, (std::vector<std::string>{"state_credits key r", "state_credits key r"}));
}

TEST_F(DirectorTest, EachFrameAdvancesTheSharedTimer) {
  test_log::FixtureGap gap({"director.ERROR"});
  // Pop-ups fade on the shared timer: the director's update is what moves it.
  start();
  int fired = 0;
  platform::default_timer().after(0.1, [&] { ++fired; });
  d->update(0.05);
  EXPECT_EQ(fired, 0);
  d->update(0.05);
  EXPECT_EQ(fired, 1);
}

// A page read on its first draw ends a load: once the screen has drawn on for a while after
// the last such read (its panel settled), the garbage goes back, once.
TEST_F(DirectorTest, APageReadOnItsFirstDrawHasTheGarbageGoBackOnceTheScreenSettles) {
  test_log::FixtureGap gap({"director.ERROR"});
  start();
  auto& assets = static_cast<FakeAssets&>(*d->assets);
  auto frames = [&](int n) {
    for (int k = 0; k < n; ++k) d->update(1.0 / 30);
  };
  frames(5);
  const int before = assets.garbage;
  frames(Director::kSettleFrames + 5);
  EXPECT_EQ(assets.garbage, before) << "no page read, nothing to give back";
  assets.read_on_draw = 1;
  frames(Director::kSettleFrames / 2);
  assets.read_on_draw = 2;  // another read: the wait starts again
  frames(Director::kSettleFrames);
  EXPECT_EQ(assets.garbage, before);
  frames(1);
  EXPECT_EQ(assets.garbage, before + 1);
  frames(3 * Director::kSettleFrames);
  EXPECT_EQ(assets.garbage, before + 1);
}

TEST(ScreenTable, PhoneBuildRows) {
  auto t = zcore::read_data_file(std::string(VH_SOURCE_DIR) + "/vh2-phone/data/screens.tbl");
  ASSERT_TRUE(t);
  const Value& rows = (*t)["item_props"];
  EXPECT_EQ(rows["splash"]["next"], Value("consent"));
  EXPECT_EQ(rows["consent"]["skip_check"], Value("check_skip_consent"));
  EXPECT_EQ(rows["game"]["type"], Value("game"));
  EXPECT_EQ(rows["game_editor"]["scissor"], Value(false));
  EXPECT_EQ(rows["comic"]["show_loading"], Value(false));
  // Comic items are named "comics": a comic with no battle behind it goes on by this row.
  EXPECT_EQ(rows["comics"]["next"], Value("map"));
  const Value& img = (*t)["loading_image_name"];
  EXPECT_EQ(img["default"], Value("loading_desert"));
  // Stage 22 belongs to the underground row.
  EXPECT_EQ(img[3][1], Value("loading_underground"));
  EXPECT_EQ(img[3][2][5], Value(22));
}

}  // namespace
