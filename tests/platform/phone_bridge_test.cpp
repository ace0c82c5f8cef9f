/*
 * Drives the phone bridge on a desktop build, where an activity object answers calls looked up by
 * Java-style name and signature. Properties and services take their values from a configuration
 * table, environment variables and scripted overrides, and the tests check which source wins.
 * Requests go from creation through pending to an outcome, timed by a clock that a test can
 * replace. The bridge state is shared by the whole process, so the fixture resets it after each
 * test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/filesystem.h"
#include "platform/phone_bridge.h"
#include "tests/support/expected_errors.h"

namespace bridge = platform::phone_bridge;

namespace {

class PhoneBridgeTest : public ::testing::Test {
 protected:
  // Runs even when an ASSERT ended the test early. Clearing the scripted state keeps the
  // configuration, so that has to be emptied separately.
  void TearDown() override {
    bridge::clear_scripted();
    bridge::set_config({});
    // The environment outlives a test and outranks the configuration, so a variable left set would
    // decide the property in later tests.
    unsetenv("VH_PROP_API_LEVEL");
    unsetenv("VH_PROP_SAFE_AREA");
  }
};

TEST_F(PhoneBridgeTest, PropertiesComeFromScriptEnvironmentConfigThenTheDesktop) {
  // A value inherited from the shell would hide the desktop default of 33.
  unsetenv("VH_PROP_API_LEVEL");
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "33");
  EXPECT_EQ(bridge::get_system_property("HAS_PERMANENT_MENU_KEY").value_or(""), "false");
  EXPECT_FALSE(bridge::get_system_property("SAFE_AREA"));
  EXPECT_FALSE(bridge::get_system_property("NO_SUCH_PROPERTY"));
  bridge::set_config({{"API_LEVEL", "21"}, {"SAFE_AREA", "0,80,0,0"}});
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "21");
  // The final 1 lets setenv overwrite an existing value. Three sources now hold the property: 33
  // from the desktop, 21 from the configuration and 18 from the environment, which wins.
  setenv("VH_PROP_API_LEVEL", "18", 1);
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "18");
  setenv("VH_PROP_SAFE_AREA", "", 1);  // empty: reported as absent
  // The configuration still holds 0,80,0,0, so the empty variable hides that value instead of
  // falling through to it.
  EXPECT_FALSE(bridge::get_system_property("SAFE_AREA"));
  // A scripted nullopt is an answer in its own right: it stops the search before 18, 21 or 33 is
  // reached.
  bridge::set_property("API_LEVEL", std::nullopt);
  EXPECT_FALSE(bridge::get_system_property("API_LEVEL"));
}

TEST_F(PhoneBridgeTest, ConfigFilesAreReadAsDataAndBadOnesAreRefused) {
  test_log::ExpectErrors expected({"data_reader.ERROR", "phone_bridge.ERROR"});
  auto path = std::filesystem::temp_directory_path() / "vh_device_test.tbl";
  // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
  // closed before load_config opens it. The text mixes bare and bracketed keys, comments and a
  // trailing comma.
  std::ofstream(path) << "-- a test phone\nreturn {\n  API_LEVEL = \"19\",\n  [\"SAFE_AREA\"] = "
                         "\"10,20,30,40\", -- notch\n  DEVICE_SCREEN = \"1170x540\",\n}\n";
  ASSERT_TRUE(bridge::load_config(path.string()));
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "19");
  EXPECT_EQ(bridge::get_system_property("SAFE_AREA").value_or(""), "10,20,30,40");
  EXPECT_EQ(bridge::device_screen(), std::make_pair(1170, 540));
  // Opening the file again truncates it. Run as a script, this text would end the process; read as
  // data, it is merely refused.
  std::ofstream(path) << "os.exit()\n";
  EXPECT_FALSE(bridge::load_config(path.string()));
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "19");  // kept
  std::filesystem::remove(path);
  EXPECT_FALSE(bridge::load_config(path.string()));
}

TEST_F(PhoneBridgeTest, MethodsAreFoundByNameAndSignatureAndCanBeReplaced) {
  bridge::DesktopActivity& a = bridge::desktop();
  EXPECT_TRUE(a.method("getSystemProperty", "(Ljava/lang/String;)Ljava/lang/String;"));
  EXPECT_FALSE(a.method("getSystemProperty", "(I)Ljava/lang/String;"));
  EXPECT_FALSE(a.method("getAdvertisingId", "()Ljava/lang/String;"));
  a.define("getAdvertisingId", "()Ljava/lang/String;",
           [](const bridge::Args&) -> bridge::Arg { return std::string("test-id"); });
  ASSERT_TRUE(a.method("getAdvertisingId", "()Ljava/lang/String;"));
  EXPECT_EQ((*a.method("getAdvertisingId", "()Ljava/lang/String;"))({}),
            bridge::Arg(std::string("test-id")));
  bridge::clear_scripted();  // the activity's own methods again
  EXPECT_FALSE(a.method("getAdvertisingId", "()Ljava/lang/String;"));
  EXPECT_EQ(bridge::signature("IISISZ", "I"), "(IILjava/lang/String;ILjava/lang/String;Z)I");
}

// Requests: ids unique across services, pending, then their outcome; results kept until the
// request is deleted; a successful end updates the service's cache.
TEST_F(PhoneBridgeTest, RequestsStayPendingThenEndAndKeepTheirResultsUntilDeleted) {
  bridge::DesktopActivity& a = bridge::desktop();
  double t = 100;
  // Time moves only when the test changes t. The lambda refers to that local, so the clock is
  // taken off again at the end of the test.
  a.set_clock([&] { return t; });
  bridge::Service* gps = a.service("gps");
  ASSERT_TRUE(gps);
  bridge::Outcome pushed;
  pushed.status = 0;
  pushed.after = 1;
  // Scripted for one request name, so the push alone ends in success; the sync and the remote
  // configuration fall back to the offline outcome.
  gps->outcomes["createRequestPushSlot"] = pushed;
  auto call = [&](const char* name, const std::string& sig, bridge::Args args) {
    const bridge::Method* m = a.method(name, sig);
    EXPECT_TRUE(m) << name;
    return m ? (*m)(args) : bridge::Arg();
  };
  const std::string S = "Ljava/lang/String;";
  int sync =
      std::get<int>(call("createRequestSyncSlots", "(I[I)I", {1, std::vector<int>{3, 0, 9}}));
  int push =
      std::get<int>(call("createRequestPushSlot", "(IILjava/lang/String;ILjava/lang/String;Z)I",
                         {1, 2, std::string("slot"), 40, std::string("{gems=5}"), false}));
  int rc = std::get<int>(call("createRequestSyncRemoteConfig", "(I)I", {50}));
  EXPECT_NE(sync, push);
  EXPECT_NE(push, rc);
  EXPECT_EQ(a.request_status(sync), 1);
  EXPECT_EQ(a.request_status(push), 1);
  EXPECT_EQ(call("getRequestErrorMessage", "(I)" + S, {sync}), bridge::Arg(bridge::Null{}));
  t += 1;
  // The offline default: a failure code with its error text.
  EXPECT_EQ(a.request_status(sync), bridge::REQ_OFFLINE);
  EXPECT_EQ(call("getRequestErrorMessage", "(I)" + S, {sync}),
            bridge::Arg(std::string("gps: the service is offline on this device")));
  EXPECT_EQ(a.request_status(push), 0);
  EXPECT_EQ(call("getCachedSlot", "(II)" + S, {1, 2}), bridge::Arg(std::string("{gems=5}")));
  EXPECT_EQ(a.request_status(rc), bridge::REQ_OFFLINE);
  call("deleteRequest", "(I)V", {sync});
  EXPECT_EQ(a.request_status(sync), -1);
  EXPECT_EQ(a.request_status(push), 0);  // the others stay
  EXPECT_EQ(a.request_status(12345), -1);
  a.set_clock(nullptr);
}

TEST_F(PhoneBridgeTest, ServiceSectionsOfTheConfigurationScriptStartsStatusesAndRequests) {
  auto path = std::filesystem::temp_directory_path() / "vh_device_services.tbl";
  std::ofstream(path) << "return {\n  API_LEVEL = \"30\",\n"
                         "  gpiab = {init = false},\n"
                         "  gps = {status = 1, values = {slot_0 = \"{}\"},\n"
                         "    requests = {default = {status = 7, after = 0, error = \"nope\"},\n"
                         "      createRequestDoSignIn = {status = 0, service_status = 1}}},\n"
                         "  http = {requests = {createRequestHttps = {status = 0, after = 0,\n"
                         "    response = {code = 200, headers = \"A: b\", body = \"x\\0y\"}}}},\n"
                         "}\n";
  ASSERT_TRUE(bridge::load_config(path.string()));
  std::filesystem::remove(path);
  bridge::DesktopActivity& a = bridge::desktop();
  auto call = [&](const char* name, const char* sig, bridge::Args args) {
    return (*a.method(name, sig))(args);
  };
  EXPECT_EQ(call("initService", "(I)Z", {2}), bridge::Arg(false));
  EXPECT_EQ(call("getServiceStatus", "(I)I", {1}), bridge::Arg(0));  // not started yet
  EXPECT_EQ(call("initService", "(I)Z", {1}), bridge::Arg(true));
  EXPECT_EQ(call("getServiceStatus", "(I)I", {1}), bridge::Arg(1));
  EXPECT_EQ(call("initService", "(I)Z", {3}), bridge::Arg(false));  // no such service
  // No entry names createRequestSyncSlots, so the section's default applies: status 7, and after =
  // 0 ends it without waiting.
  int other = a.create_request(1, "createRequestSyncSlots");
  EXPECT_EQ(a.request_status(other), 7);
  int http = a.create_request(80, "createRequestHttps");
  EXPECT_EQ(a.request_status(http), 0);
  // The length 3 is spelled out because a plain literal would stop at the zero byte.
  EXPECT_EQ(call("getHttpsResponseData", "(II)[B", {80, http}),
            bridge::Arg(bridge::Bytes{std::string("x\0y", 3)}));
  EXPECT_EQ(call("getHttpsResponseCode", "(II)I", {80, http}), bridge::Arg(200));
  call("deleteHttpsResponse", "(II)V", {80, http});
  EXPECT_EQ(call("getHttpsResponseData", "(II)[B", {80, http}), bridge::Arg(bridge::Null{}));
  // A reset keeps the configuration's sections.
  bridge::clear_scripted();
  EXPECT_EQ(call("initService", "(I)Z", {2}), bridge::Arg(false));
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "30");
}

TEST_F(PhoneBridgeTest, CrashReportsAreWrittenToTheSaveDirectoryAndReturn) {
  auto dir = std::filesystem::temp_directory_path() / "vh_bridge_save";
  std::filesystem::remove_all(dir);
  // Set before the identity and unset only after deinit, so the file system works in this
  // directory for the whole test.
  setenv("VH_SAVE_DIR", dir.c_str(), 1);
  ASSERT_TRUE(platform::fs::set_identity("vh_bridge_test"));
  // The list may already hold reports from earlier in the process, so the check counts from here.
  size_t before = bridge::crash_reports().size();
  (*bridge::desktop().method("crashWithLog", "(Ljava/lang/String;)V"))(
      {std::string("Error: boom\nstack traceback:\n")});
  // Getting here shows that crashWithLog returned instead of ending the process.
  ASSERT_EQ(bridge::crash_reports().size(), before + 1);
  EXPECT_EQ(
      platform::fs::read(platform::fs::save_path(bridge::crash_reports().back())).value_or(""),
      "Error: boom\nstack traceback:\n");
  platform::fs::deinit();
  unsetenv("VH_SAVE_DIR");
  std::filesystem::remove_all(dir);
}

}  // namespace
