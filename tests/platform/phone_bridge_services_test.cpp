// The desktop activity's game services, analytics and deep links: what the stand-in phone keeps
// in the save directory, and the answers a device configuration or a test scripts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/filesystem.h"
#include "platform/phone_bridge.h"

namespace bridge = platform::phone_bridge;

namespace {

// Each test gets a save directory of its own and a clock that moves only when the test adds to
// now, so delays pass without waiting.
class PhoneServices : public ::testing::Test {
 protected:
  void SetUp() override {
    dir =
        std::filesystem::temp_directory_path() / ("vh_phone_services_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    setenv("VH_SAVE_DIR", dir.c_str(), 1);
    ASSERT_TRUE(platform::fs::set_identity("vh_phone_services"));
    bridge::clear_scripted();
    // The lambda reads now at every call, so a later "now += 1" reaches the activity with nothing
    // more to set.
    a().set_clock([this] { return now; });
  }
  void TearDown() override {
    // The clock lambda holds a pointer to this fixture, so it is taken out before the fixture is
    // destroyed.
    a().set_clock(nullptr);
    bridge::clear_scripted();
    // Puts an empty configuration in place of one that a test loaded.
    bridge::set_config({});
    platform::fs::deinit();
    unsetenv("VH_SAVE_DIR");
    std::filesystem::remove_all(dir);
  }
  bridge::DesktopActivity& a() { return bridge::desktop(); }
  // Looks a method up by name and signature together, so a wrong signature counts as a missing
  // method. That is recorded as a failure and answered with Null instead of calling through a null
  // pointer; a std::get<int> on that Null throws.
  bridge::Arg call(const char* name, const std::string& sig, bridge::Args args) {
    const bridge::Method* m = a().method(name, sig);
    if (!m) {
      ADD_FAILURE() << "no method " << name << sig;
      return bridge::Null{};
    }
    return (*m)(args);
  }
  // The file of the phone's side, or "" when absent.
  std::string file(const std::string& name) {
    std::ifstream in(platform::fs::save_path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::filesystem::path dir;
  double now = 100;
};

TEST_F(PhoneServices, SignInEndsAfterItsDelayAsScripted) {
  const std::string status = bridge::signature("I", "I"), signin = bridge::signature("I", "V");
  call("initService", bridge::signature("I", "Z"), {1});
  // Not scripted: the player does not get signed in.
  call("doServiceSignIn", signin, {1});
  now += 5;
  EXPECT_EQ(call("getServiceStatus", status, {1}), bridge::Arg(0));
  // Service 1 is to end in status 1 after a delay of 2. The sign-in starts at 105, so at 106.9 the
  // status is still 0 and at 107.1 it is 1.
  a().script_signin(1, 1, 2);
  call("doServiceSignIn", signin, {1});
  now += 1.9;
  EXPECT_EQ(call("getServiceStatus", status, {1}), bridge::Arg(0)) << "still signing in";
  now += 0.2;
  EXPECT_EQ(call("getServiceStatus", status, {1}), bridge::Arg(1));
  EXPECT_TRUE(a().requests().empty()) << "the ended sign-ins are gone";
  call("doServiceSignOut", signin, {1});
  EXPECT_EQ(call("getServiceStatus", status, {1}), bridge::Arg(0));
}

TEST_F(PhoneServices, UnlocksScoresAndCloudSlotsAreKeptInTheSaveDirectory) {
  call("unlockAchievement", bridge::signature("IS", "V"), {1, std::string("gps.first")});
  call("submitScore", bridge::signature("ISI", "V"), {1, std::string("board.hard"), 4200});
  // Both records are there without the clock having moved, one line per call in the order of the
  // calls.
  EXPECT_EQ(file(bridge::DesktopActivity::GPS_RECORDS),
            "achievement gps.first\nscore board.hard 4200\n");

  const std::string push = bridge::signature("IISISZ", "I"), cached = bridge::signature("II", "S");
  const int rid =
      std::get<int>(call("createRequestPushSlot", push,
                         {1, 1, std::string("slot_2.tbl"), 40, std::string("{a=1}"), false}));
  // Nothing reaches the cloud before the request ends well.
  EXPECT_EQ(file(bridge::DesktopActivity::cloud_slot_file(1)), "");
  // Applies to requests made from here on: the push above was created earlier and still ends as
  // offline.
  a().service(1)->fallback = bridge::Outcome::ending(0, 0.5);
  const int ok =
      std::get<int>(call("createRequestPushSlot", push,
                         {1, 1, std::string("slot_2.tbl"), 40, std::string("{a=1}"), false}));
  // Passes the 0.5 delay of the second push.
  now += 1;
  EXPECT_EQ(a().request_status(rid), bridge::REQ_OFFLINE);
  EXPECT_EQ(a().request_status(ok), 0);
  EXPECT_EQ(file(bridge::DesktopActivity::cloud_slot_file(1)), "{a=1}");
  // A fresh device still finds the cloud's copy.
  a().reset();
  EXPECT_EQ(call("getCachedSlot", cached, {1, 1}), bridge::Arg(std::string("{a=1}")));
  // Slot 0 was never pushed, and an empty slot answers Null rather than an empty string.
  EXPECT_EQ(call("getCachedSlot", cached, {1, 0}), bridge::Arg(bridge::Null{}));
  // With a delay of 0 the delete has ended by the next status query, without moving the clock.
  a().service(1)->fallback = bridge::Outcome::ending(0, 0);
  const int del =
      std::get<int>(call("createRequestDeleteSlot", bridge::signature("II", "I"), {1, 1}));
  EXPECT_EQ(a().request_status(del), 0);
  // Asks the disk directly, because file() gives "" for an empty file as well as for an absent
  // one.
  EXPECT_FALSE(std::filesystem::exists(
      platform::fs::save_path(bridge::DesktopActivity::cloud_slot_file(1))));
  EXPECT_EQ(call("getCachedSlot", cached, {1, 1}), bridge::Arg(bridge::Null{}));
}

TEST_F(PhoneServices, TheSyncEndsAsScripted) {
  for (int status : {0, 12, 5}) {
    // An outcome under a method's name scripts that request, while the fallback above served both
    // push and delete.
    a().service(1)->outcomes["createRequestSyncSlots"] = bridge::Outcome::ending(status, 0);
    const int rid = std::get<int>(call("createRequestSyncSlots", bridge::signature("I[I", "I"),
                                       {1, std::vector<int>{1, -1, 3}}));
    EXPECT_EQ(a().request_status(rid), status);
  }
}

TEST_F(PhoneServices, AnalyticsEventsAreAppendedAsJsonLines) {
  const std::string sig = bridge::signature("ISSS", "V");
  call("logAnalyticsEvent", sig,
       {51, std::string("vh_game_init"), std::string("level"), std::string("1")});
  call("logAnalyticsEvent", sig,
       {51, std::string("premium_unlock_x"), std::string(""), std::string("nil")});
  // The quote and the line break must be escaped, or the event would not stay one valid line. The
  // byte \xff is not valid UTF-8, which the JSON library rejects by default both when writing and
  // when parsing.
  call("logAnalyticsEvent", sig,
       {51, std::string("vh_q"), std::string("k"), std::string("a\"b\n\xff")});
  std::istringstream lines(file(bridge::DesktopActivity::ANALYTICS_EVENTS));
  std::vector<nlohmann::json> events;
  // parse() throws on a line that is not complete JSON, so reaching the count below also shows
  // that every line was well formed.
  for (std::string line; std::getline(lines, line);) events.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0],
            (nlohmann::json{{"name", "vh_game_init"}, {"key", "level"}, {"value", "1"}}));
  EXPECT_EQ(events[1]["key"], "");
  EXPECT_EQ(events[1]["value"], "nil");
  // Compares the four characters before the bad byte and leaves open what stands in its place.
  EXPECT_EQ(events[2]["value"].get<std::string>().substr(0, 4), "a\"b\n");
  EXPECT_EQ(a().events().back().substr(0, 6), "vh_q k");
}

TEST_F(PhoneServices, EveryLinkRaisesTheEpochAlsoFromTheConfiguration) {
  auto path = dir / "device.tbl";
  // SetUp() removes dir without making it again itself, and an ofstream creates no folders.
  std::filesystem::create_directories(dir);
  std::ofstream(path)
      << "return {deep_links = {values = {deep_link = \"https://x/challenge?acid=1\"}}}\n";
  ASSERT_TRUE(bridge::load_config(path.string()));
  const std::string link = bridge::signature("I", "S"), epoch = bridge::signature("I", "I");
  EXPECT_EQ(call("getDeepLink", link, {90}),
            bridge::Arg(std::string("https://x/challenge?acid=1")));
  // The link from the configuration counts as the first one opened.
  EXPECT_EQ(call("getDeepLinkEpoch", epoch, {90}), bridge::Arg(1));
  // The same link again still raises the epoch, from 1 to 2, so opening it twice can be told apart
  // from opening it once even though the text is unchanged.
  a().open_deep_link(90, "https://x/challenge?acid=1");
  EXPECT_EQ(call("getDeepLinkEpoch", epoch, {90}), bridge::Arg(2));
  a().open_deep_link(90, "https://x/other");
  EXPECT_EQ(call("getDeepLink", link, {90}), bridge::Arg(std::string("https://x/other")));
  EXPECT_EQ(call("getDeepLinkEpoch", epoch, {90}), bridge::Arg(3));
}

}  // namespace
