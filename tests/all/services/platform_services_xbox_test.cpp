#include "all/services/platform_services_xbox.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "all/services/platform_services.h"
#include "all/services/platform_services_ids.h"
#include "all/signals.h"
#include "all/storage.h"
#include "globals.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/standin_support.h"
#include "tests/all/storage_test_support.h"

namespace {

namespace ps = platform_services;
using zcore::Value;

// The console's services over the stand-in library, on fake clocks: `now` for the registry's
// polls and the controller check, `wall` for the focus changes and sync times.
class Xbox : public storage_test::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    cloud = dir / "cloud";
    std::filesystem::create_directories(cloud);
    control("reset;folder=" + cloud.string());
    ps::set_monotonic_clock([this] { return now; });
    x().clock = [this] { return wall; };
    x().joystick_count = [this] { return joysticks; };
    x().no_joystick_present = true;
    old_os = VH_OS;
    for (const char* kind : {"achievements", "cloudsave"})
      entries.set(kind, Value::map({{"enabled", true},
                                    {"name", "xbox"},
                                    {"src", "platform_services_xbox"},
                                    {"params", Value::map({{"scid", "scid-1234"}})}}));
    registry.init(false);
    ASSERT_TRUE(x().inited);
  }
  // The handlers and hooks capture this fixture, so they must be gone before it is destroyed. The
  // registry shuts down while the fake clocks still work.
  void TearDown() override {
    for (signals::Handle h : handles) signals::remove(h);
    registry.shutdown();
    x().clock = nullptr;
    x().joystick_count = nullptr;
    VH_OS = old_os;
    ps::set_monotonic_clock(nullptr);
    StorageTest::TearDown();
  }
  static ps::Xbox& x() { return ps::xbox(); }
  std::map<std::string, std::string> control(const std::string& text = "") {
    return standin_test::control("zxsapi", "xbox_standin_control", text);
  }
  // The registry's polls, 10 s apart.
  void poll(int n = 1) {
    for (int i = 0; i < n; ++i) {
      now += 10;
      registry.update(10);
    }
  }
  template <typename... A>
  void listen(const signals::Signal<A...>& sig) {
    // Each signal becomes one line, its name followed by the described arguments, which puts
    // strings in quotes. The signal is captured by value, so the handler does not depend on the
    // caller's reference.
    handles.push_back(signals::register_handler(sig, [this, sig](const A&... a) {
      std::string line(sig.name);
      ((line += " " + Value(a).describe()), ...);
      heard.push_back(line);
    }));
  }
  void cloud_doc(const std::string& name, const std::string& text) {
    std::ofstream(cloud / name, std::ios::binary) << text;
  }

  std::filesystem::path cloud;
  standin_test::NativeBin bin;
  double now = 1000, wall = 1700000000.4;
  int joysticks = 0;
  std::string old_os;
  Value entries = Value::table();
  // The registry reads the entries through a callback, so SetUp can fill them after the registry
  // is constructed, as long as that happens before init.
  ps::Registry registry{ps::providers, [this] { return entries; }};
  std::vector<signals::Handle> handles;
  std::vector<std::string> heard;
};

TEST_F(Xbox, StartsTheLibraryOnceWithItsConfigurationId) {
  EXPECT_EQ(control()["initialized"], "1");
  EXPECT_EQ(control()["scid"], "scid-1234");
}

TEST_F(Xbox, TwoSignInsInARowGiveOneRequest) {
  listen(SGN_PS_AUTH_FINISHED);
  control("pending=1;gamertag=Ranger");
  // While the first request is pending, the second call returns the same id and the library sees
  // one authentication. Two polls then yield a single finished signal, and a further call returns
  // no id because the player is signed in.
  const std::optional<int> a = x().do_signin();
  const std::optional<int> b = x().do_signin();
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(control()["auths"], "1");
  poll(2);
  EXPECT_EQ(heard, (std::vector<std::string>{"platform-service-auth-finished \"auth\" true 0 "
                                             "\"Ranger\""}));
  EXPECT_EQ(x().get_gamertag(), "Ranger");
  EXPECT_FALSE(x().do_signin()) << "signed in: nothing to do";
}

TEST_F(Xbox, ANewerCloudSettingsRecordTakesOnlyTheSharedKeys) {
  struct Case {
    const char* name;
    double cloud_timestamp;
    bool taken;
  };
  // Storage stamps every saved settings record with its clock (1700000000 here).
  const Case cases[] = {{"newer", 1700000100, true}, {"equal", 1700000000, false}};
  // Both cases share one storage, so each pass saves the local values again and undoes what the
  // previous pass took from the cloud. A cloud stamp 100 s later wins, while an equal stamp leaves
  // the local record alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value local = Value::map({{"volume_music", 0.5},
                              {"locale", "en"},
                              {"width", 1280},
                              {"height", 720},
                              {"texture_size", "ipad"}});
    storage.save_settings(local);
    Value theirs = Value::map({{"timestamp", c.cloud_timestamp},
                               {"volume_music", 0.1},
                               {"locale", "de"},
                               {"width", 640},
                               {"height", 480},
                               {"texture_size", "iphone"}});
    cloud_doc(storage.get_settings_name(), storage.serialize_slot_text(theirs));
    listen(SGN_PS_SYNC_SETTINGS_FINISHED);
    ASSERT_TRUE(x().sync_slots());
    poll();
    const Value now_settings = storage.load_settings();
    EXPECT_EQ(now_settings["volume_music"], Value(c.taken ? 0.1 : 0.5));
    EXPECT_EQ(now_settings["locale"], Value(c.taken ? "de" : "en"));
    // Size and texture keys stay local even when the cloud record wins: width remains 1280
    // although the cloud says 640.
    EXPECT_EQ(now_settings["width"], Value(1280));
    EXPECT_EQ(now_settings["height"], Value(720));
    EXPECT_EQ(now_settings["texture_size"], Value("ipad"));
  }
}

TEST_F(Xbox, AWinningCloudSlotKeepsTheLocalFileBeside) {
  // The local slot has no levels and the cloud slot has 3 stars in level 1, so progress decides
  // for the cloud and the loaded slot shows 3.
  Value mine = storage.new_slot(1);
  mine.set("levels", Value::table());
  storage.save_slot(mine, 1);
  Value better = storage.new_slot(1);
  Value levels = Value::table();
  levels.set(1, Value::map({{"stars", 3}}));
  better.set("levels", levels);
  cloud_doc(storage.get_slot_name(1), storage.serialize_slot_text(better));
  listen(SGN_PS_SYNC_SLOTS_FINISHED);
  const std::optional<int> rid = x().sync_slots();
  EXPECT_EQ(x().sync_slots(), rid) << "one sync at a time";
  poll();
  EXPECT_EQ(storage.get_slot_progress(storage.load_slot(1, true)), 3);
  bool kept = false;
  // The replaced local save must survive under a file name containing "replaced", so the player's
  // earlier progress is not lost.
  for (const std::string& f : files()) kept |= f.find("replaced") != std::string::npos;
  EXPECT_TRUE(kept);
  EXPECT_EQ(x().get_sync_status()["slots"], Value(wall));
  control("last_sync=1");
  EXPECT_EQ(x().get_sync_status()["slots"], Value(false));
}

TEST_F(Xbox, OnTheDesktopConsoleAFocusChangeWaitsForTheNextClockSecond) {
  // What counts is the whole second of the wall clock, not a full second of waiting: the change
  // made at .4 is still held at .9 and goes out at 1.0, only 0.6 s after it was made.
  VH_OS = "GDK Desktop";
  signals::emit(SGN_FOCUS_CHANGED, false);
  x().update(0.016);
  EXPECT_EQ(control()["focus"], "") << "still the same clock second";
  wall = 1700000000.9;
  x().update(0.016);
  EXPECT_EQ(control()["focus"], "");
  wall = 1700000001.0;
  x().update(0.016);
  EXPECT_EQ(control()["focus"], "0");

  VH_OS = "Windows";
  // No update call follows, so the second entry in the focus list shows that the change was passed
  // on directly.
  x().focus_changed(true);
  EXPECT_EQ(control()["focus"], "0,1") << "elsewhere at once";
}

// Absence has to last from one poll to the next, 10 s apart here, before it is reported, whereas a
// controller that appears is reported at the first poll.
TEST_F(Xbox, AControllerUnpluggedAfterAPollIsReportedAtTheSecondPoll) {
  listen(SGN_PS_CONSOLE_JOYSTICK_PRESENT);
  listen(SGN_PS_CONSOLE_NO_JOYSTICK_PRESENT);
  joysticks = 1;
  poll();
  EXPECT_EQ(heard, (std::vector<std::string>{"platform-service-console-joystick-present "
                                             "\"joystick\""}));
  heard.clear();
  joysticks = 0;  // unplugged just after that poll
  poll();
  EXPECT_TRUE(heard.empty()) << "the first poll only notes the time";
  poll();
  EXPECT_EQ(heard, (std::vector<std::string>{"platform-service-console-no-joystick-present "
                                             "\"joystick\""}));
  EXPECT_TRUE(x().should_show_joystick_dialog());
}

TEST_F(Xbox, AchievementsGoOutAtFullOrNoneAndComeBackByTheirGameIds) {
  // The library knows achievements by service ids and the game by its own. The expected id is read
  // from the shared table, so the test does not depend on its value.
  const Value& ids = ps::service_ids()["xbox"]["achievements"];
  const std::string first = ids["ANDSOITBEGINS"].string_or("");
  ASSERT_FALSE(first.empty());
  EXPECT_FALSE(x().get_achievement("ANDSOITBEGINS")) << "before any fetch";
  EXPECT_FALSE(x().list_achievements());
  signals::emit(SGN_GOT_ACHIEVEMENT, std::string("ANDSOITBEGINS"));
  x().reset_achievement("ANDSOITBEGINS");
  // Earning sends 100 and resetting sends 0, in call order, with no partial progress between.
  EXPECT_EQ(control()["updates"], first + ":100," + first + ":0");
  control("achieved=" + first);
  ASSERT_TRUE(x().sync_achievements());
  poll();
  EXPECT_TRUE(x().get_achievement("ANDSOITBEGINS"));
  ASSERT_TRUE(x().list_achievements());
  EXPECT_EQ(*x().list_achievements(), (std::vector<std::string>{"ANDSOITBEGINS"}));
}

TEST_F(Xbox, SavedSlotsAndSettingsArePushedWithoutTheDevicesKeys) {
  Value s = storage.new_slot(2);
  s.set("levels", Value::table());
  storage.save_slot(s, 2, true);
  storage.save_settings(Value::map({{"volume_fx", 0.3}, {"width", 999}}), true);
  // The cloud files are looked for after a poll. The settings text must contain volume_fx but not
  // width, although both were saved locally.
  poll();
  EXPECT_TRUE(std::filesystem::exists(cloud / storage.get_slot_name(2)));
  std::ifstream in(cloud / storage.get_settings_name());
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("volume_fx"), std::string::npos);
  EXPECT_EQ(text.str().find("width"), std::string::npos);
}

}  // namespace
