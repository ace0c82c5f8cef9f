/*
 * Runs the gamecenter provider through a registry against a native library that the tests script
 * with short control texts. Calls and game signals go in at one end, and the map returned by
 * control() shows what arrived at the other: whether the library started, which ids were unlocked
 * and which scores were sent. Both kinds, achievements and leaderboards, map to the one object
 * behind gc(), so the fixture resets its counter and clocks around each test. Sync results arrive
 * as signals during registry updates, on a clock that moves when run() moves it.
 */
#include "all/services/platform_services_gamecenter.h"

#include <gtest/gtest.h>

#include "all/services/platform_services_ids.h"
#include "all/signals.h"
#include "all/store.h"
#include "constants.h"
#include "platform/signal.h"
#include "tests/all/log_capture.h"
#include "tests/all/services/standin_support.h"

namespace {

namespace ps = platform_services;
using zcore::Value;

class GameCenter : public ::testing::Test {
 protected:
  void SetUp() override {
    ps::set_monotonic_clock([this] { return now; });
    control("reset");
    // The provider object outlives a single test, so its start counter goes back to zero here for
    // the count of one to hold.
    gc().library_starts = 0;
    gc().set_clock([] { return 1700000000.0; });
    for (const char* kind : {"achievements", "leaderboards"})
      entries.set(kind, Value::map({{"enabled", true},
                                    {"name", "gamecenter"},
                                    {"src", "platform_services_gamecenter"}}));
  }
  // Both the registered handlers and the monotonic clock can refer to objects of the test, so they
  // are taken away before the fixture is destroyed.
  void TearDown() override {
    for (signals::Handle h : handles) signals::remove(h);
    registry.shutdown();
    gc().set_clock(nullptr);
    ps::set_monotonic_clock(nullptr);
  }
  static ps::GameCenter& gc() { return ps::gamecenter(); }
  std::map<std::string, std::string> control(const std::string& text = "") {
    return standin_test::control("zgamekit", "gkw_standin_control", text);
  }
  void run(int polls) {
    // Each poll moves the clock and the registry's delta by the same 2 seconds, so run(1) is one
    // update 2 seconds later.
    for (int i = 0; i < polls; ++i) {
      now += 2;
      registry.update(2);
    }
  }
  std::string service_id(const std::string& ach) {
    return ps::service_ids()["gamecenter"]["achievements"][ach].string_or("");
  }

  standin_test::NativeBin bin;
  double now = 100;
  Value entries = Value::table();
  ps::Registry registry{ps::providers, [this] { return entries; }};
  std::vector<signals::Handle> handles;
};

TEST_F(GameCenter, TwoKindsStartTheLibraryOnceAndBothListen) {
  registry.init(false);
  ASSERT_TRUE(gc().inited);
  EXPECT_EQ(gc().library_starts, 1);
  EXPECT_EQ(control()["initialized"], "1");
  std::vector<std::string> names = gc().names;
  // Sorting keeps the order in which the registry starts the kinds out of the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"achievements", "leaderboards"}));
  EXPECT_EQ(gc().signal_handlers().at("achievements").size(), 1u);
  EXPECT_EQ(gc().signal_handlers().at("leaderboards").size(), 1u);

  // An earned achievement reaches the library under its service id.
  ASSERT_FALSE(service_id("ANDSOITBEGINS").empty());
  signals::emit(SGN_GOT_ACHIEVEMENT, std::string("ANDSOITBEGINS"));
  EXPECT_EQ(control()["unlocked"], service_id("ANDSOITBEGINS"));

  // An endless stage's defeat submits its score; a campaign's does not.
  Store endless;
  endless.level_mode = GAME_MODE_ENDLESS;
  endless.level_idx = 81;
  endless.level_difficulty = 1;
  endless.player_score = 4200;
  signals::emit(SGN_GAME_DEFEAT, &endless);
  // This store leaves level_mode at its default and sets no score.
  Store campaign;
  campaign.level_idx = 1;
  signals::emit(SGN_GAME_DEFEAT, &campaign);
  // The leaderboard table is indexed by level_idx and then level_difficulty, here the 81 and 1 of
  // the endless store.
  const std::string board = ps::service_ids()["gamecenter"]["leaderboards"][81][1].string_or("");
  ASSERT_FALSE(board.empty());
  // The whole text is compared, so a second entry from the campaign defeat would fail here too.
  EXPECT_EQ(control()["scores"], board + ":4200");
}

TEST_F(GameCenter, FetchListsTheUnlockedIdsWithoutEmptyOnes) {
  registry.init(false);
  EXPECT_TRUE(gc().list_achievements().empty()) << "nothing fetched yet";
  // The trailing comma produces an empty last piece, which the list of two ids below must not
  // contain.
  control("unlocked=a.one,b.two,");
  std::vector<std::string> heard;
  handles.push_back(signals::register_handler(
      SGN_PS_SYNC_ACHIEVEMENTS_FINISHED, [&](const std::string& kind, bool ok, int rid) {
        heard.push_back(kind + (ok ? " ok " : " failed ") + std::to_string(rid));
      }));
  const std::optional<int> rid = gc().sync_achievements();
  ASSERT_TRUE(rid);
  run(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"achievements ok " + std::to_string(*rid)}));
  EXPECT_EQ(gc().list_achievements(), (std::vector<std::string>{"a.one", "b.two"}));
  // A successful sync records the wall clock fixed in SetUp; a failed one replaces that time with
  // false, as the second half shows.
  EXPECT_EQ(gc().get_sync_status()["achievements"], Value(1700000000.0));

  control("sync_status=5");
  heard.clear();
  const std::optional<int> failed = gc().sync_achievements();
  run(1);
  EXPECT_EQ(heard, (std::vector<std::string>{"achievements failed " + std::to_string(*failed)}));
  EXPECT_EQ(gc().get_sync_status()["achievements"], Value(false));
}

TEST_F(GameCenter, UnknownIdsAndAStoppedServiceSendNothing) {
  registry.init(false);
  LogCapture log({"platform_services_gamecenter"});
  gc().unlock_achievement("NO_SUCH_ACHIEVEMENT");
  gc().submit_score(5, 1, 10);
  EXPECT_EQ(log.count("gkw achievement id missing for NO_SUCH_ACHIEVEMENT", "ERROR"), 1u);
  EXPECT_EQ(log.count("gkw leaderboard id missing for level_idx: 5", "ERROR"), 1u);
  registry.shutdown();
  // This id is a known one, so the error comes from the stopped service and not from the id
  // lookup.
  gc().unlock_achievement("ANDSOITBEGINS");
  EXPECT_EQ(log.count("zgamekit not initialized", "ERROR"), 1u);
  EXPECT_EQ(control()["unlocked"], "");
  EXPECT_EQ(control()["scores"], "");
}

TEST_F(GameCenter, ALibraryThatDoesNotStartLeavesTheKindsOut) {
  // Must come before init, because that is when the library is started.
  control("ready=0");
  LogCapture log({"platform_services_gamecenter"});
  registry.init(false);
  EXPECT_FALSE(gc().inited);
  EXPECT_EQ(registry.service("achievements"), nullptr);
  // A failed start leaves inited false, so the second kind tries again and logs its own error.
  EXPECT_EQ(log.count("Error initializing zgamekit", "ERROR"), 2u) << "once per kind";
}

TEST(GameCenterDirs, TheInstallFolderIsTheHomeConfig) {
  EXPECT_NE(ps::gamecenter().get_install_dir().find("/.config"), std::string::npos);
}

}  // namespace
