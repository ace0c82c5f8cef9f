/*
 * Types lines at the console and checks both the answer and what the code behind it then sees. A
 * line goes through `platform::console::run_line` to the scripted desktop bridge, and the effect
 * is read back through `jni_android` or from the bridge itself. That bridge is shared by the
 * tests, so the fixture clears it around each one. The last test does without the fixture and
 * follows the build through `DEBUG`.
 */
#include "app/console_commands.h"

#include <gtest/gtest.h>

#include "all-phone/jni_android.h"
#include "all/editor/debug_tools.h"
#include "globals.h"
#include "platform/console.h"
#include "platform/phone_bridge.h"
#include "platform/phone_bridge_store.h"

namespace {

namespace pb = platform::phone_bridge;

// Clearing on both sides keeps answers scripted elsewhere out of a test, and its own answers out
// of the next. `register_all` runs again for each test sharing the process, so it must bear being
// repeated.
class ActivityCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    pb::clear_scripted();
    console_commands::register_all();
  }
  void TearDown() override { pb::clear_scripted(); }
  static std::string run(const std::string& line) { return platform::console::run_line(line); }
};

// The console changes the desktop activity as a device would change, and `ps` shows it.
TEST_F(ActivityCommand, ChangesTheDevicesServicesAndPsListsThem) {
  EXPECT_EQ(run("activity"), "no service asked for yet");
  EXPECT_EQ(run("activity refuse gps"), "ok");
  EXPECT_EQ(jni_android::init_service(1), 0);
  EXPECT_EQ(run("activity start gps"), "ok");
  EXPECT_EQ(jni_android::init_service(1), 1);
  EXPECT_EQ(run("activity status gps 1"), "ok");
  EXPECT_EQ(jni_android::get_service_status(1), 1);
  EXPECT_EQ(run("activity value deep_links deep_link vh2://open"), "ok");
  EXPECT_EQ(jni_android::get_deep_link(90), "vh2://open");
  EXPECT_EQ(run("activity link vh2://open"), "ok");
  EXPECT_EQ(jni_android::get_deep_link_epoch(90), 1);
  EXPECT_EQ(run("activity outcome gps createRequestDoSignIn 0 0"), "ok");
  EXPECT_EQ(run("activity outcome gps default 12 0 cloud sync refused"), "ok");
  // Sign-in has an outcome of its own and keeps status 0, while the sync request falls to
  // `default` and gets 12. Sign-in is created first, which is why `ps` below lists the sync as
  // request 2.
  int signin = jni_android::create_request_do_signin(1);
  int sync = jni_android::create_request_sync_slots(1, {0, 0, 0});
  EXPECT_EQ(jni_android::get_request_status(signin), 0);
  EXPECT_EQ(jni_android::get_request_status(sync), 12);
  EXPECT_EQ(jni_android::get_request_error_message(sync), "cloud sync refused");
  const std::string ps = run("ps");
  EXPECT_NE(ps.find("activity gps (1): started, status 1"), std::string::npos) << ps;
  EXPECT_NE(ps.find("activity request 2 gps createRequestSyncSlots: status 12"), std::string::npos)
      << ps;
  // Mistakes get the usage or the list of names, and change nothing.
  EXPECT_NE(run("activity refuse nosuch").find("no service nosuch (services: gps"),
            std::string::npos);
  EXPECT_EQ(run("activity status gps x").rfind("usage: activity", 0), 0u);
  EXPECT_EQ(run("activity outcome gps default 0 -1").rfind("usage: activity", 0), 0u);
  EXPECT_EQ(jni_android::get_service_status(1), 1);
  EXPECT_EQ(run("activity reset"), "ok");
  EXPECT_EQ(jni_android::get_deep_link(90), std::nullopt);
}

// The console reaches either store's stand-in: the phone store's by default, the second store's
// (service 61) after "hwpms", each with its own answers.
TEST_F(ActivityCommand, StoreCommandsReachEitherStore) {
  EXPECT_EQ(run("activity store hwpms outcome all failed"), "ok");
  EXPECT_EQ(run("activity store outcome all pending"), "ok");
  // Both stores are scripted before either is read, so a command that reached the wrong one would
  // show: `failed` must survive the later `pending`.
  EXPECT_EQ(pb::desktop().store(pb::StoreStandIn::SECOND_SRVID).answer_for("x"),
            pb::StoreStandIn::Answer::failed);
  EXPECT_EQ(pb::desktop().store().answer_for("x"), pb::StoreStandIn::Answer::pending);
  EXPECT_EQ(run("activity store hwpms account").rfind("store account: ", 0), 0u);
  EXPECT_EQ(run("activity store hwpms bogus").rfind("usage: activity store [hwpms]", 0), 0u);
  EXPECT_EQ(run("activity reset"), "ok");
}

// A scripted sign-in ends after its delay; the services' own commands answer without a service
// or a battle.
TEST_F(ActivityCommand, SignInNewsAndDebugKeysWithoutTheirServices) {
  double now = 10;
  // The clock reads the local `now` by reference, so it must be taken out again before the test
  // returns; otherwise the bridge would keep a reference to a dead variable.
  pb::desktop().set_clock([&] { return now; });
  EXPECT_EQ(jni_android::init_service(1), 1);
  EXPECT_EQ(run("activity signin gps 1 2"), "ok");
  jni_android::do_signin(1);
  EXPECT_EQ(jni_android::get_service_status(1), 0);
  // Asked for at 10 with a delay of 2, the sign-in still shows status 0 at time 10 and has its
  // result 1 at exactly 12.
  now += 2;
  EXPECT_EQ(jni_android::get_service_status(1), 1);
  EXPECT_EQ(run("activity signin gps 1 -2").rfind("usage: activity", 0), 0u);
  pb::desktop().set_clock(nullptr);
  EXPECT_EQ(run("news fetch"), "no news service running");
  if (DEBUG) {
    EXPECT_EQ(run("debug_keys ctrl+l"), "no battle");
  }
}

// Development builds register every tool, each listed by "help" with its call form; the release
// build lists none.
TEST(DebugToolsConsole, RegisteredInDevelopmentBuildsOnly) {
  console_commands::register_all();
  const std::string help = platform::console::run_line("help");
  const std::vector<std::string> tools = {
      "dump_flags", "hex_dump", "ls", "cat",   "copy_file", "get_local", "sk",      "sid",
      "se",         "ft",       "f",  "e",     "ne",        "build",     "victory", "defeat",
      "sshot",      "nn",       "aa", "trace", "dbg_flags", "wid",       "dh",
      "d",          "fd",       "ed", "hook_count"};
  for (const std::string& t : tools) {
    SCOPED_TRACE(t);
    // A tool may stand on a later line, after a newline, or on the first one, which has none
    // before it. Anchoring to the line's start keeps short names apart: `e` is not found in `se -
    // se`.
    const bool listed =
        help.find("\n" + t + " - " + t) != std::string::npos || help.rfind(t + " - " + t, 0) == 0;
    EXPECT_EQ(listed, DEBUG) << help;
  }
  if constexpr (DEBUG) {
    EXPECT_EQ(platform::console::run_line("dump_flags 2112").substr(0, 1), "{");
    // 2112 is 2048 + 64, bits 11 and 6, so written highest bit first in sixteen places it reads
    // 0000 1000 0100 0000.
    EXPECT_NE(platform::console::run_line("dump_flags 2112").find("0000 1000 0100 0000 "),
              std::string::npos);
    EXPECT_EQ(platform::console::run_line("hex_dump abc"), debug_tools::hex_dump("abc"));
    EXPECT_EQ(platform::console::run_line("get_local x"), "not found");
    EXPECT_EQ(platform::console::run_line("cat /nonexistent/file"), "file could not be found");
    EXPECT_EQ(platform::console::run_line("ed 1"), "no battle");
    EXPECT_EQ(platform::console::run_line("hook_count x"), "usage: hook_count N");
    EXPECT_EQ(platform::console::run_line("hook_count 0"), "off");
  }
}

}  // namespace
