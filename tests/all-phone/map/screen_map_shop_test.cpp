// The world map's gems, shop and prompts with the store, advert, leaderboard and analytics
// stand-ins of the desktop bridge: the gem mark and labels, the shop and the gem store over the
// map, the more-gems button and the free-gems icon, the rating panel and its text, the signal
// table (registered while the map shows), the rankings button, the services asked at the start
// and the badge pulse.
#include <cmath>
#include <limits>
#include <numbers>

#include "all-phone/jni_android.h"
#include "all-phone/map/hero_roster.h"
#include "all/commerce/platform_services_ads.h"
#include "all/commerce/platform_services_appstore_rating.h"
#include "all/commerce/platform_services_gpiab.h"
#include "all/commerce/platform_services_hwpms.h"
#include "all/commerce/platform_services_iap_premium.h"
#include "all/commerce/platform_services_storekit.h"
#include "all/screens/gems_store_view.h"
#include "all/screens/message_view.h"
#include "all/screens/shop_signals.h"
#include "all/screens/shop_view.h"
#include "all/services/platform_services.h"
#include "all/services/platform_services_gps.h"
#include "all/services/platform_services_http.h"
#include "all/services/platform_services_utils.h"
#include "all/services/privacy_policy_consent.h"
#include "all/services/remote_config.h"
#include "all/signals.h"
#include "lib/zcore/format.h"
#include "lib/zcore/persistence.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_ads.h"
#include "platform/phone_bridge_store.h"
#include "tests/all-phone/map/screen_map_fixture.h"
#include "tests/all/services/registry_features.h"
#include "tests/all/services/standin_support.h"
#include "version.h"

namespace {

namespace pb = platform::phone_bridge;
namespace zui = zframe::zui;
using zcore::Point;
using zcore::Value;

// The fixture adds a fake clock and the service registry to the map's own. The desktop services
// read the time from `now`, run() moves it on, and `started_` tells run() and TearDown() whether
// the registry is live. A test that shuts the registry down itself clears the flag.
class MapShop : public map_fixture::MapScreen {
 protected:
  // The base SetUp() can skip the test or stop at a failed assertion, and either one ends that
  // function alone, so both are checked before the services are touched. The global save is
  // emptied because the answer to the rating panel is kept there and would keep the panel away.
  void SetUp() override {
    MapScreen::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    desktop_services::on([this] { return now; });
    platform_services::ads().reset();
    storage.save_global(Value::table());
  }
  // The order matters: the map goes first, while the services it calls still run, then the
  // registry, then the desktop services, whose clock lambda holds this fixture. The base
  // TearDown() closes the map once more, which does nothing because close() checks for null.
  void TearDown() override {
    close();
    if (started_) platform_services::registry().shutdown();
    desktop_services::off();
    platform_services::ads().reset();
    MapScreen::TearDown();
  }

  // The store online with its whole catalogue and the game's services started as the game
  // starts them (the store answers after 0.5 s).
  void start_services() {
    // The store is stocked and put online before the registry starts, so the services find it
    // there. The assertion at the end leaves this helper alone when it fails; the calling test
    // carries on.
    map_fixture::stock_desktop_store("$1.99", 1990000, 0.5);
    platform_services::registry().init(true);
    platform_services::registry().init(false);
    started_ = true;
    ASSERT_TRUE(platform_services::running_iap());
  }
  // The map shown with these switch arguments.
  void open_with(const ScreenSwitch& args, Point size = {1136, 640}) {
    // This repeats open() because the arguments have to be on the new screen before init() runs. A
    // map already open is destroyed first, so two maps never live side by side.
    close();
    map = std::make_unique<ScreenMap>();
    map->args = args;
    map->init(size.x, size.y, [this](const ScreenSwitch& o) { outcomes.push_back(o); });
    if (map->window) map->window->read_pointer = [this] { return pointer; };
  }
  // Frames of the map with the registry polled as the director does, on the fake clock.
  void run(double seconds, double dt = 0.1) {
    // The clock moves before the registry and the map, so an answer due at this time can arrive
    // within the same step. The 1e-9 absorbs rounding: ten times 0.1 adds up to just under 1, and
    // without the margin run(1) would take an eleventh step.
    for (double t = 0; t < seconds - 1e-9; t += dt) {
      now += dt;
      if (started_) platform_services::registry().update(dt);
      frames(dt, dt);
    }
  }
  // Counts the requests the desktop bridge holds at the moment under this method name. Starting
  // the services may add some of its own, so tests take a count before and after, or ask for a
  // minimum.
  int requests(const std::string& method) {
    int n = 0;
    for (const auto& [id, r] : pb::desktop().requests()) n += r.method == method;
    return n;
  }
  // Null when no map is open or its template has no such view. The tests use the result unchecked,
  // so a map must be open first.
  shop_views::MessageView* box() {
    return dynamic_cast<shop_views::MessageView*>(v("message_view"));
  }
  std::string box_text() {
    for (zui::ZView* c : box()->child_views())
      if (auto* l = dynamic_cast<zui::ZLabel*>(c); l && !l->text.empty()) return l->text;
    return text("message_view_label");
  }
  // In seconds. run() advances it and a plain frames() does not, so a store answer timed on this
  // clock stays away while a test moves only the map.
  double now = 1700000000;
  // True from the registry's start to its shutdown. Left true after a test's own shutdown, it
  // would make TearDown() shut the registry down a second time.
  bool started_ = false;
};

// ---------------------------------------------------------------------------------------------
// Gems

TEST_F(MapShop, TheGemMarkShowsFromTheCheapestItemsPrice) {
  // 49 and 50 sit on the two sides of the threshold: with 49 gems nothing can be bought and the
  // mark stays hidden, with exactly 50 it shows. Each case writes the slot and then opens a new
  // map, since the labels are checked without running a frame.
  struct Case {
    int gems;
    bool mark;
  } cases[] = {{0, false}, {49, false}, {50, true}, {400, true}};
  for (const Case& c : cases) {
    write_slot("{difficulty = 2, gems = " + std::to_string(c.gems) + "}");
    open();
    EXPECT_EQ(shown("gems_to_spend_view"), c.mark) << c.gems;
    EXPECT_EQ(text("map_gems_label"), std::to_string(c.gems));
    EXPECT_EQ(text("shop_gems"), std::to_string(c.gems));
  }
}

TEST_F(MapShop, APurchaseInTheShopUpdatesBothGemLabels) {
  write_slot("{difficulty = 2, gems = 400}");
  open();
  frames(2);  // the bars are in
  tap("map_shop_button");
  ASSERT_TRUE(shown("shop_view"));
  auto* shop = dynamic_cast<shop_views::ShopView*>(v("shop_view"));
  // The item on sale is whichever one the shop has selected, so the test names no price. It reads
  // what is left from the saved slot and holds both labels to that number, which also shows that
  // the purchase was saved.
  shop->buy_pressed();
  const int left = slot()["gems"].int_or(-1);
  ASSERT_LT(left, 400) << "the shop sold the selected item";
  EXPECT_EQ(text("shop_gems"), std::to_string(left));
  EXPECT_EQ(text("map_gems_label"), std::to_string(left));
}

TEST_F(MapShop, TheGetGemsReturnOpensTheShopAlsoOverTheDifficultyChoice) {
  // Difficulty 0 stands for a slot that has not chosen yet, so the difficulty view is up as well
  // and the shop must still open. The second map of each turn has no arguments and proves that the
  // shop does not come back by itself.
  for (const char* difficulty : {"2", "0"}) {
    write_slot(std::string("{difficulty = ") + difficulty + "}");
    open_with(ScreenSwitch::to(Screen::map, MapArgs{"shop", {}, {}}));
    EXPECT_TRUE(shown("shop_view")) << difficulty;
    EXPECT_EQ(shown("difficulty_view"), std::string(difficulty) == "0");
    open_with(ScreenSwitch::to(Screen::map));
    EXPECT_FALSE(shown("shop_view")) << "only the get-gems return opens it";
  }
}

// Four maps are opened in turn: without a store, with a store that has not answered, and, once
// run(2) has passed the store's 0.5 s, one more that shows the button before any frame. The
// finished sync therefore has to be remembered outside the map.
TEST_F(MapShop, TheMoreGemsButtonWaitsForThePurchaseSyncOfTheRun) {
  write_slot("{difficulty = 2}");
  open();
  EXPECT_FALSE(shown("map_more_gems_button")) << "no store";
  start_services();
  open();
  EXPECT_FALSE(shown("map_more_gems_button")) << "no purchase sync finished in this run";
  EXPECT_GE(requests("createRequestQueryPurchases"), 1);
  run(2);
  EXPECT_TRUE(shown("map_more_gems_button"));
  open();
  EXPECT_TRUE(shown("map_more_gems_button")) << "the premium state is known from now on";
  tap("map_more_gems_button");
  run(0.5);
  EXPECT_TRUE(shown("gems_store_view"));
}

// The premium edition's store: the map takes the free hero set, shows no offers and no
// more-gems button, and a restore's progress comes down at once.
TEST_F(MapShop, ThePremiumStoreGivesTheFreeHeroesNoOffersAndAnEndedRestore) {
  // The replaced registry entry lasts as long as this local object, which is gone before
  // TearDown() runs. That is why the test closes the map, shuts the registry down and clears
  // `started_` in its own body.
  test_services::RegistryFeatures premium(
      Value::map({{"iap", test_services::registry_entry("platform_services_iap_premium")}}));
  platform_services::iap_premium().reset();
  platform_services::registry().init(false);
  started_ = true;
  ASSERT_TRUE(platform_services::running_iap());
  ASSERT_TRUE(platform_services::running_iap()->is_premium());
  write_slot("{difficulty = 2, gems = 10}");
  open();
  run(3);
  EXPECT_FALSE(shown("map_more_gems_button"));
  for (const char* icon :
       {"map_offer_icon_persistent", "map_offer_icon_regular", "map_offer_icon_countdown"})
    EXPECT_FALSE(shown(icon)) << icon;
  const Value free_set = hero_roster::map_data()["hero_data_free"];
  ASSERT_TRUE(free_set.is_table());
  // Both tables are compared as serialised text, so their content decides and not whether they are
  // the same table.
  EXPECT_EQ(zcore::persistence::serialize_to_string(map->hero_data), zcore::persistence::serialize_to_string(free_set));
  map->show_iap_progress();
  ASSERT_TRUE(shown("iap_progress_view"));
  // No frame runs between the restore and the check: this store reports the end within the call
  // itself. The phone stores further down need frames before their progress goes.
  platform_services::running_iap()->restore_purchases();
  EXPECT_FALSE(shown("iap_progress_view"));
  close();
  platform_services::registry().shutdown();
  started_ = false;
  platform_services::iap_premium().reset();
}

// ---------------------------------------------------------------------------------------------
// The free-gems icon

TEST_F(MapShop, TheFreeGemsIconPopsInWhenAVideoIsReadyAndTheStoreIsClosed) {
  // The icon's condition is tested every 3 s, and the waits are chosen around that. The 4 s with
  // the gem store open contain at least one test, which must be put off; 1 s after closing is too
  // soon, and 3 s more make 4 s, enough for a test to bring the icon in.
  write_slot("{difficulty = 2}");
  start_services();
  open();
  run(2);  // the purchase sync and the cached video
  ASSERT_TRUE(platform_services::running_ads());
  ASSERT_TRUE(platform_services::running_ads()->get_provider_with_video_ad());
  EXPECT_FALSE(shown("map_free_gems_view"));
  // The gem store open defers it until closed.
  map->show_gems_store();
  run(4);
  EXPECT_FALSE(shown("map_free_gems_view"));
  map->hide_gems_store();
  run(1);
  EXPECT_FALSE(shown("map_free_gems_view")) << "tested every 3 s only";
  run(3);
  ASSERT_TRUE(shown("map_free_gems_view"));
  EXPECT_NEAR(v("map_free_gems_view")->scale.x, 1, 1e-9);
  // A tap opens the gem store and shrinks the icon away in 0.5 s.
  tap("map_free_gems_image");
  EXPECT_TRUE(shown("gems_store_view"));
  // The two waits stand on either side of the 0.5 s: at 0.4 s the icon is still shrinking and
  // visible, at 0.6 s it is hidden.
  run(0.4);
  EXPECT_TRUE(shown("map_free_gems_view"));
  run(0.2);
  EXPECT_FALSE(shown("map_free_gems_view"));
}

TEST_F(MapShop, TheRemoteSwitchKeepsTheIconAwayButNotTheButton) {
  write_slot("{difficulty = 2}");
  // Set before the map opens. The 10 s that follow cover several of the icon's 3 s tests, so its
  // absence is not a matter of waiting too little, and the button beside it shows that the store
  // is working.
  rc.set("show_free_gems_for_video_button", Value(false));
  start_services();
  open();
  run(10);
  EXPECT_FALSE(shown("map_free_gems_view"));
  EXPECT_TRUE(shown("map_more_gems_button"));
}

TEST_F(MapShop, TheSpinnerTurnsOnceIn30SecondsOnTheMapsTimer) {
  write_slot("{difficulty = 2}");
  open();
  zui::ZView* spinner = v("map_free_gems_spinner");
  ASSERT_TRUE(spinner);
  // Only the map is stepped and the fake clock stands still, so the turn has to come from the
  // map's timer. 15 s of 30 is half a turn, -pi. The next call takes 151 steps, 15.1 s, ending 0.1
  // s into the second turn at about -0.02, inside the tolerance of 0.05; an angle that kept
  // growing would be near -2 pi.
  frames(15, 0.1);
  EXPECT_NEAR(spinner->r, -std::numbers::pi, 0.02);
  frames(15.05, 0.1);
  EXPECT_NEAR(spinner->r, 0, 0.05) << "a new turn from 0";
}

// ---------------------------------------------------------------------------------------------
// The rating prompt

TEST_F(MapShop, TheRatingPanelAsksBetweenItsStageAndTheNext) {
  // The panel shows when the slot has an entry for the asking stage and none for the one after it;
  // an empty entry counts. With no setting, stage 4 asks: {1, 4} shows the panel, {1, 4, 5} is
  // past it and {1, 3} is short of it. With the setting at 6, {1, 6} shows it and {1, 4} no longer
  // does.
  struct Case {
    const char* levels;
    std::optional<int> level_setting;
    bool adult;
    const char* difficulty;
    bool shown;
  } cases[] = {
      {"{[1] = {}, [4] = {}}", std::nullopt, true, "2", true},
      {"{[1] = {}, [4] = {}, [5] = {}}", std::nullopt, true, "2", false},
      {"{[1] = {}, [3] = {}}", std::nullopt, true, "2", false},
      {"{[1] = {}, [4] = {}}", std::nullopt, false, "2", false},   // underage
      {"{[1] = {}, [4] = {}}", std::nullopt, true, "0", false},  // the difficulty first
      {"{[1] = {}, [6] = {}}", 6, true, "2", true},
      {"{[1] = {}, [6] = {}, [7] = {}}", 6, true, "2", false},
      {"{[1] = {}, [4] = {}}", 6, true, "2", false},
  };
  for (const Case& c : cases) {
    // After the reset the player counts as underage until consent is given, which is how the
    // underage case is made. Consent and the remote setting outlive a case, so both are set anew
    // each time; a nil value brings the default stage back.
    privacy_policy_consent.reset();
    if (c.adult) privacy_policy_consent.give_consent_with_age(1, 1980);
    rc.set("ask_for_rating_level", c.level_setting ? Value(*c.level_setting) : Value());
    write_slot(std::string("{difficulty = ") + c.difficulty + ", levels = " + c.levels + "}");
    open();
    EXPECT_EQ(shown("ask_for_rating_view"), c.shown) << c.levels << " " << c.adult;
    // Every entry asks again while unanswered.
    open();
    EXPECT_EQ(shown("ask_for_rating_view"), c.shown) << c.levels;
  }
}

// The other phone stores on the map (the App Store's over the zstore stand-in, answering at the
// registry's first ask; the second phone store over its desktop stand-in): a restore's progress
// comes down when the restore ends, and so does a hero purchase's, which owns the hero.
TEST_F(MapShop, TheOtherStoresRestoreAndPurchaseHideTheirProgress) {
  standin_test::NativeBin bin;
  Value hwpms_params = Value::table();
  // Each parameter name the service lists gets some value; what it is does not matter to this
  // test.
  for (const char* name : platform_services::Hwpms::PARAMS) hwpms_params.set(name, "x");
  struct Case {
    const char* src;
    Value params;
    std::function<void()> stock;
  };
  const std::vector<Case> cases = {
      {"platform_services_storekit", Value::table(),
       [] { standin_test::control("zstore", "zstore_standin_control", "reset;after=0"); }},
      {"platform_services_hwpms", hwpms_params,
       [] { map_fixture::stock_desktop_store("$2.99", 2990000, 0.3, "hwpms"); }},
  };
  // Each turn is a whole life of one store: reset the bridge, stock it, replace the registry
  // entry, start, test, shut down. Stocking comes after the reset, which would otherwise clear it,
  // and the shutdown has to come before the turn ends, because the replaced entry ends with it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.src);
    pb::desktop().reset();
    c.stock();
    test_services::RegistryFeatures store(
        Value::map({{"iap", test_services::registry_entry(c.src, c.params)}}));
    platform_services::storekit().reset();
    platform_services::hwpms().reset();
    platform_services::registry().init(false);
    started_ = true;
    ASSERT_TRUE(platform_services::running_iap());
    write_slot("{difficulty = 2, gems = 10}");
    open();
    run(3);
    map->show_iap_progress();
    ASSERT_TRUE(shown("iap_progress_view"));
    platform_services::running_iap()->restore_purchases();
    // The restore has been asked for but not finished, so the progress must still be up here. It
    // goes during the run that follows.
    EXPECT_TRUE(shown("iap_progress_view"));
    run(4);
    EXPECT_FALSE(shown("iap_progress_view"));
    map->show_iap_progress();
    // The progress is put up again by hand first, so that its going down belongs to the purchase.
    // That the hero is owned afterwards shows that the purchase itself went through, not just that
    // the view was hidden.
    ASSERT_TRUE(platform_services::running_iap()->purchase_product("hero_pirate"));
    run(4);
    EXPECT_FALSE(shown("iap_progress_view"));
    EXPECT_TRUE(platform_services::running_iap()->get_product("hero_pirate")["owned"].truthy());
    close();
    platform_services::registry().shutdown();
    started_ = false;
  }
  platform_services::storekit().reset();
  platform_services::hwpms().reset();
}

// A platform whose store has its own rating request: the map asks it (the App Store's rating
// service over the zstore stand-in counts the requests) and shows no panel of its own.
TEST_F(MapShop, AnotherPlatformAsksItsStoresRatingRequest) {
  standin_test::NativeBin bin;
  standin_test::control("zstore", "zstore_standin_control", "reset");
  // The platform is set for the whole process, so the last line of the test takes the setting
  // back; otherwise later tests would run as this platform too.
  platform_services::set_run_platform("ios");
  test_services::RegistryFeatures rating(
      Value::map({{"rating", test_services::registry_entry("platform_services_appstore_rating")}}));
  platform_services::appstore_rating().reset();
  platform_services::registry().init(false);
  started_ = true;
  ASSERT_TRUE(platform_services::running_rating());
  write_slot("{difficulty = 2, levels = {[1] = {}, [4] = {}}}");
  open();
  EXPECT_FALSE(shown("ask_for_rating_view"));
  EXPECT_EQ(standin_test::control("zstore", "zstore_standin_control")["reviews"], "1");
  close();
  write_slot("{difficulty = 2, levels = {[1] = {}, [4] = {}, [5] = {}}}");
  open();
  // The count is still 1 after a second map, because stage 5 is now in the slot. The store's
  // request therefore follows the same stage rule as the map's own panel.
  EXPECT_EQ(standin_test::control("zstore", "zstore_standin_control")["reviews"], "1");
  close();
  platform_services::registry().shutdown();
  started_ = false;
  platform_services::appstore_rating().reset();
  platform_services::set_run_platform(std::nullopt);
}

TEST_F(MapShop, YesNoAndCloseOfTheRatingPanel) {
  // Yes writes true and opens the market page once, no writes false, and close writes nothing. A
  // nil answer is what lets the panel return on the next map, while either written answer keeps it
  // away.
  struct Case {
    const char* button;
    Value written;
    int market;
  } cases[] = {{"ask_for_rating_yes_button", Value(true), 1},
               {"ask_for_rating_no_button", Value(false), 0},
               {"ask_for_rating_close_button", Value(), 0}};
  write_slot("{difficulty = 2, levels = {[1] = {}, [4] = {}}}");
  for (const Case& c : cases) {
    // An answer left by the case before would keep the panel from showing, and its market launch
    // would be counted again, so both are cleared before the map opens.
    storage.save_global(Value::table());
    pb::desktop().reset();
    open();
    ASSERT_TRUE(shown("ask_for_rating_view"));
    EXPECT_NE(text("ask_for_rating_label").find(std::string(version.title)), std::string::npos);
    EXPECT_EQ(text("ask_for_rating_label").find('@'), std::string::npos);
    // Opening the map may queue sounds of its own; the queue is emptied so that the one counted
    // belongs to the tap.
    sound_db.request_queue.clear();
    tap(c.button);
    EXPECT_FALSE(shown("ask_for_rating_view")) << c.button;
    EXPECT_EQ(sounds("GUIButtonCommon"), 1);
    EXPECT_EQ(storage.load_global()["rating_accepted"], c.written) << c.button;
    EXPECT_EQ(pb::desktop().market_launches(), c.market) << c.button;
    open();
    EXPECT_EQ(shown("ask_for_rating_view"), c.written.is_nil()) << "answered: never again";
  }
}

// The back key does not close the rating panel: with only the panel up, the map leaves.
TEST_F(MapShop, TheBackKeyLeavesTheRatingPanelUp) {
  write_slot("{difficulty = 2, levels = {[1] = {}, [4] = {}}}");
  open();
  ASSERT_TRUE(shown("ask_for_rating_view"));
  key("escape");
  EXPECT_TRUE(shown("ask_for_rating_view"));
  // The key starts the leaving, and the frames give it time to hand over its outcome. The size is
  // asserted before the first outcome is read.
  frames(1);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].next, Screen::slots);
  EXPECT_TRUE(storage.load_global()["rating_accepted"].is_nil()) << "no answer was given";
}

// The function needs no screen, so this is a plain test without the fixture. A translation is used
// when it has exactly one directive and that one takes text; otherwise the English sentence stands
// in, so a bad translation can neither show a raw placeholder nor read an argument that was not
// passed.
TEST(RatingText, ReplacesOnlyItsPlaceholderThroughTheCheckedFormatter) {
  const std::string english = rating_text(
      "If you enjoy using %@, would you mind taking a moment to rate it? It won't take more than "
      "a minute. Thanks for your support!",
      "Game");
  // Searching backwards from position 0 can match nowhere but at the start, so this checks how the
  // text begins.
  EXPECT_EQ(english.rfind("If you enjoy using Game,", 0), 0u);
  // The "@" in "mail@home" survives because the placeholder is replaced and not each "@". "%%"
  // comes out as a single "%", which shows that the text really goes through the formatter.
  struct Case {
    const char* translation;
    std::string expected;
  } cases[] = {
      {"Rate %@ at mail@home!", "Rate Game at mail@home!"},
      {"Rate %@ for 100%%", "Rate Game for 100%"},
      {"%s rate", "Game rate"},  // already a text directive
      {"Rate %@ %@", english},   // two directives
      {"Rate it", english},      // none
      {"Rate %@ %d", english},   // a second directive reads a missing argument
      {"Rate %d", english},      // a number for the title
  };
  for (const Case& c : cases) EXPECT_EQ(rating_text(c.translation, "Game"), c.expected) << c.translation;
}

// ---------------------------------------------------------------------------------------------
// The signal table

TEST_F(MapShop, TheTableIsRegisteredWhileTheMapShowsAndRemovedFirstOnLeaving) {
  write_slot("{difficulty = 2, gems = 10}");
  open();
  EXPECT_TRUE(map->signal_handlers.registered());
  for (auto* sig : {&SGN_SHOP_GEMS_CHANGED, &SGN_SHOP_SHOW_IAP_PROGRESS})
    EXPECT_TRUE(map->signal_handlers.contains(*sig)) << sig->name;
  EXPECT_TRUE(map->signal_handlers.contains(SGN_PS_RESTORE_PURCHASES_FINISHED));
  EXPECT_TRUE(map->signal_handlers.contains(SGN_PS_AD_SHOW_VIDEO_FINISHED));
  EXPECT_TRUE(map->signal_handlers.contains(SGN_PS_STATUS_CHANGED));
  signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
  EXPECT_TRUE(shown("iap_progress_view"));
  // Destroyed but not yet released, so that the signal table can still be asked. The signals sent
  // next would run handlers on a screen already taken down if any were left in the table.
  map->destroy();
  EXPECT_FALSE(map->signal_handlers.registered());
  // Nothing of the left map is reached.
  signals::emit(SGN_SHOP_GEMS_CHANGED);
  signals::emit(SGN_SHOP_SHOW_MESSAGE, std::string("custom_text"), Value("x"));
  signals::emit(SGN_PS_AD_SHOW_VIDEO_FINISHED, std::string("ads"), false, Value(), 3);
  map.reset();
}

TEST_F(MapShop, ABoughtGemPackHidesTheProgressPlaysAndUpdatesTheGems) {
  write_slot("{difficulty = 2, gems = 10}");
  start_services();
  open();
  run(2);
  auto* iap = platform_services::running_iap();
  // The purchase is only under way after this call, so the progress put up next is still there to
  // be taken down by its end. The size of the pack is not fixed here: the slot must hold more than
  // the 10 gems it started with, and the label must agree with it.
  ASSERT_TRUE(iap->purchase_product("gem_pack_bag"));
  signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
  EXPECT_TRUE(shown("iap_progress_view"));
  sound_db.request_queue.clear();
  run(3);
  EXPECT_FALSE(shown("iap_progress_view"));
  EXPECT_EQ(sounds("InAppEarnGems"), 1);
  const int gems = slot()["gems"].int_or(0);
  EXPECT_GT(gems, 10);
  EXPECT_EQ(text("map_gems_label"), std::to_string(gems));
  EXPECT_TRUE(box()->hidden);
}

TEST_F(MapShop, PendingFailedAndNeverAnsweredPurchases) {
  write_slot("{difficulty = 2}");
  start_services();
  open();
  run(2);
  auto* iap = platform_services::running_iap();
  const std::string sku = rc.v("product_gem_pack_bag")["skus"]["gpiab"].as_string();

  pb::desktop().store().set_answer(sku, pb::StoreStandIn::Answer::pending);
  ASSERT_TRUE(iap->purchase_product("gem_pack_bag"));
  signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
  run(2);
  EXPECT_FALSE(shown("iap_progress_view"));
  ASSERT_FALSE(box()->hidden);
  // The message of the pending purchase is put away so that the next check on the box speaks for
  // the failed purchase alone.
  box()->hide();

  pb::desktop().store().set_answer(sku, pb::StoreStandIn::Answer::failed);
  ASSERT_TRUE(iap->purchase_product("gem_pack_bag"));
  signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
  run(2);
  EXPECT_FALSE(shown("iap_progress_view"));
  EXPECT_TRUE(box()->hidden) << "a failure only hides the progress";

  // The store never answers; the phone then forgets the request and the store drops the
  // purchase as a failed one: the progress goes.
  pb::desktop().store().set_answer(sku, pb::StoreStandIn::Answer::silent);
  std::optional<int> rid = iap->purchase_product("gem_pack_bag");
  ASSERT_TRUE(rid);
  signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
  run(20);
  EXPECT_TRUE(shown("iap_progress_view")) << "no answer yet";
  // This points at the request the bridge itself holds, so changing it changes what the store sees
  // on its next poll. Until then the 20 s of silence must leave the progress standing, as the map
  // has no time limit of its own that would end it sooner.
  pb::Request* r = pb::desktop().find_request(*rid);
  ASSERT_TRUE(r);
  r->outcome.after = 0;
  r->forgotten = true;
  run(2);
  EXPECT_FALSE(shown("iap_progress_view"));
  EXPECT_TRUE(box()->hidden);
}

TEST_F(MapShop, VideoEndsShowTheirMessageAndEachAsksForANewVideo) {
  write_slot("{difficulty = 2, gems = 5}");
  open();
  // The three ends are a reward, a video closed early, which passes without a message, and another
  // error, which shows one. The services are not running yet, so the signal sent by the test is
  // what the map reacts to, and it does so before the call returns: no frame runs before the
  // checks.
  struct Case {
    bool ok;
    int status;
    Value data;
    const char* kind;  // nullptr: no message
  } cases[] = {
      {true, 0, Value::map({{"rewards", Value::map({{"gems", Value(30)}})}}), "reward"},
      {false, platform_services::REQ_ERR_VIDEO_CLOSED_EARLY, Value(), nullptr},
      {false, 3, Value(), "reward_error"},
  };
  for (const Case& c : cases) {
    box()->hide();
    signals::emit(SGN_SHOP_SHOW_IAP_PROGRESS);
    sound_db.request_queue.clear();
    signals::emit(SGN_PS_AD_SHOW_VIDEO_FINISHED, std::string("ads"), c.ok, c.data, c.status);
    EXPECT_FALSE(shown("iap_progress_view")) << c.status;
    EXPECT_EQ(!box()->hidden, c.kind != nullptr) << c.status;
    EXPECT_EQ(sounds("InAppEarnGems"), c.ok ? 1 : 0);
  }
  // A success without reward data gives no message unless the last argument is true; with it the
  // same call counts as a reward.
  EXPECT_EQ(shop_views::video_outcome(true, cases[0].data, 0, false).kind, "reward");
  EXPECT_EQ(shop_views::video_outcome(true, Value(), 0, false).kind, "");
  EXPECT_EQ(shop_views::video_outcome(true, Value(), 0, true).kind, "reward");
  // With the advert service running, every end asks for a new video.
  start_services();
  open();
  run(2);
  ASSERT_TRUE(platform_services::running_ads());
  // An infinite ready time means that no video is on its way. The loop below sets all three
  // networks to infinity before each signal, so a finite time afterwards can only come from a new
  // request.
  auto asked = [] {
    bool any = false;
    for (int srvid : {10, 11, 12})
      if (auto* n = pb::desktop().adverts().network(srvid)) any |= std::isfinite(n->ready_at);
    return any;
  };
  EXPECT_TRUE(asked()) << "the start caches a video";
  for (const Case& c : cases) {
    for (int srvid : {10, 11, 12})
      if (auto* n = pb::desktop().adverts().network(srvid))
        n->ready_at = std::numeric_limits<double>::infinity();
    signals::emit(SGN_PS_AD_SHOW_VIDEO_FINISHED, std::string("ads"), c.ok, c.data, c.status);
    EXPECT_TRUE(asked()) << c.status;
  }
}

TEST_F(MapShop, AProductSyncWithTheGemStoreOpenReloadsItsPacks) {
  write_slot("{difficulty = 2}");
  start_services();
  open();
  // The gem store is opened at once, before the product sync has answered, so its packs are built
  // too early for the price. Finding the stocked "$1.99" on the pack later proves that the open
  // view was reloaded.
  map->show_gems_store();
  run(3);
  auto* pack = dynamic_cast<shop_views::GemsStoreItemView*>(v("gem_pack_bag"));
  ASSERT_TRUE(pack) << "the gem store's template has the bag of gems";
  // The price shows once the product sync answered.
  bool priced = false;
  for (zui::ZView* c : pack->child_views())
    if (auto* l = dynamic_cast<zui::ZLabel*>(c); l && l->text == "$1.99") priced = true;
  EXPECT_TRUE(priced);
}

// ---------------------------------------------------------------------------------------------
// Rankings, start-up services, consent and the pulse

TEST_F(MapShop, TheRankingsButtonFollowsTheLeaderboardsStatus) {
  write_slot("{difficulty = 3, levels = {[1] = {}, [81] = {}}}");
  open();
  zui::ZView* b = v("endless_level_rankings_button");
  ASSERT_TRUE(b);
  // Half alpha is how the button looks while the leaderboards are not available. The signals carry
  // the service's name, and the one for achievements must change nothing.
  EXPECT_DOUBLE_EQ(b->alpha, 0.5);
  signals::emit(SGN_PS_STATUS_CHANGED, std::string("leaderboards"), Value(true));
  EXPECT_DOUBLE_EQ(b->alpha, 1);
  signals::emit(SGN_PS_STATUS_CHANGED, std::string("achievements"), Value(false));
  EXPECT_DOUBLE_EQ(b->alpha, 1) << "another service's status";
  signals::emit(SGN_PS_STATUS_CHANGED, std::string("leaderboards"), Value(false));
  EXPECT_DOUBLE_EQ(b->alpha, 0.5);
  // Without the service a tap does nothing more than its sound.
  map->rankings_tapped();
  EXPECT_TRUE(outcomes.empty());
}

TEST_F(MapShop, ARankingsTapShowsTheBoardWhenSignedInElseAsksASignIn) {
  write_slot("{difficulty = 3, levels = {[1] = {}, [81] = {}}}");
  start_services();
  platform_services::GameServices* gps = platform_services::running_gps("leaderboards");
  ASSERT_TRUE(gps);
  pb::Service* s = pb::desktop().service("gps");
  ASSERT_TRUE(s);
  open();
  map->show_endless_level(81);
  for (int status : {0, 1}) {
    SCOPED_TRACE(status);
    s->status = status;
    // The registry has to be polled for the changed status to reach the button. Sign-in requests
    // are counted after that, so that the difference taken below covers the tap alone.
    run(1);
    const int signins = requests("doServiceSignIn");
    // The bridge's calls, recorded on their way to the desktop activity.
    int boards = 0;
    // The recorder passes each call on, so the desktop activity behaves as usual. It holds a
    // reference to `boards`, a local of this turn, and is therefore taken out right after the tap.
    jni_android::set_backend([&boards](std::string_view name, std::string_view sig,
                                       const jni_android::Args& args) {
      boards += name == "showLeaderboard";
      return jni_android::desktop_call(name, sig, args);
    });
    tap("endless_level_rankings_button");
    jni_android::set_backend({});
    EXPECT_DOUBLE_EQ(v("endless_level_rankings_button")->alpha, status ? 1 : 0.5);
    EXPECT_EQ(boards, status ? 1 : 0);
    EXPECT_EQ(requests("doServiceSignIn") - signins, status ? 0 : 1);
  }
}

TEST_F(MapShop, AnUnderagePlayerGetsNoRankingsButton) {
  privacy_policy_consent.reset();
  ASSERT_TRUE(privacy_policy_consent.is_underage());
  write_slot("{difficulty = 2}");
  open();
  // The view does not exist at all, as opposed to being hidden: the template leaves it out when
  // the context says so, which the next line checks directly.
  EXPECT_FALSE(v("endless_level_rankings_button"));
  EXPECT_EQ(template_context(480, 320, true, true, false, "en")["hide_leaderboards"], Value(true));
}

TEST_F(MapShop, TheStartAsksTheServicesAndReportsTheScreen) {
  write_slot("{difficulty = 2}");
  start_services();
  // Starting the services may already have sent requests and events of its own. The counts are
  // taken after it, so the differences belong to opening the map: one purchase query, one product
  // sync and one screen report.
  const size_t events_before = pb::desktop().events().size();
  const int purchases = requests("createRequestQueryPurchases");
  const int products = requests("createRequestSyncProducts");
  open();
  EXPECT_EQ(requests("createRequestQueryPurchases"), purchases + 1);
  EXPECT_EQ(requests("createRequestSyncProducts"), products + 1);
  EXPECT_GE(requests("createRequestSyncProducts"), 1);
  bool reported = false;
  for (size_t i = events_before; i < pb::desktop().events().size(); ++i)
    reported |= pb::desktop().events()[i] == "vh_screen_init file=screen_map";
  EXPECT_TRUE(reported);
  EXPECT_FALSE(services::platform_services().paused);
}

TEST_F(MapShop, TheBadgesPulseEveryPointFourSecondsUntilTheMapLeaves) {
  write_slot("{difficulty = 2, gems = 0}");
  open();
  zui::ZView* mark = v("gems_to_spend_view");
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->hidden) << "it pulses hidden too";
  EXPECT_NEAR(mark->scale.x, 0.9, 1e-9);
  // Four steps of 0.05 s are half a period. The scale goes from 0.9 to 0.86 in 0.2 s and is back
  // at 0.9 at 0.4 s; the loop follows three more periods to show that the pulse starts again by
  // itself.
  frames(0.2, 0.05);
  EXPECT_NEAR(mark->scale.x, 0.86, 1e-6);
  frames(0.2, 0.05);
  EXPECT_NEAR(mark->scale.x, 0.9, 1e-6);
  for (int k = 1; k <= 3; ++k) {
    frames(0.2, 0.05);
    EXPECT_NEAR(mark->scale.x, 0.86, 1e-6) << k;
    frames(0.2, 0.05);
    EXPECT_NEAR(mark->scale.x, 0.9, 1e-6) << k;
  }
  // Leaving clears the map's timer: the loop stops.
  EXPECT_TRUE(map->map_timer().pending(map->badge_pulse));
  // The map object stays after this, so its timer can still be asked whether the pulse is pending.
  map->destroy();
  EXPECT_FALSE(map->map_timer().pending(map->badge_pulse));
}

}  // namespace
