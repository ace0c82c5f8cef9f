#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/filesystem.h"
#include "platform/phone_bridge.h"

namespace bridge = platform::phone_bridge;

namespace {

class PhoneBridgeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    bridge::clear_scripted();
    bridge::set_config({});
    unsetenv("VH_PROP_API_LEVEL");
    unsetenv("VH_PROP_SAFE_AREA");
  }
};

TEST_F(PhoneBridgeTest, PropertiesComeFromScriptEnvironmentConfigThenTheDesktop) {
  unsetenv("VH_PROP_API_LEVEL");
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "33");
  EXPECT_EQ(bridge::get_system_property("HAS_PERMANENT_MENU_KEY").value_or(""), "false");
  EXPECT_FALSE(bridge::get_system_property("SAFE_AREA"));
  EXPECT_FALSE(bridge::get_system_property("NO_SUCH_PROPERTY"));
  bridge::set_config({{"API_LEVEL", "21"}, {"SAFE_AREA", "0,80,0,0"}});
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "21");
  setenv("VH_PROP_API_LEVEL", "18", 1);
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "18");
  setenv("VH_PROP_SAFE_AREA", "", 1);  // empty: reported as absent
  EXPECT_FALSE(bridge::get_system_property("SAFE_AREA"));
  bridge::set_property("API_LEVEL", std::nullopt);
  EXPECT_FALSE(bridge::get_system_property("API_LEVEL"));
}

TEST_F(PhoneBridgeTest, ConfigFilesAreReadAsDataAndBadOnesAreRefused) {
  auto path = std::filesystem::temp_directory_path() / "vh_device_test.tbl";
  std::ofstream(path) << "-- a test phone\nreturn {\n  API_LEVEL = \"19\",\n  [\"SAFE_AREA\"] = "
                         "\"10,20,30,40\", -- notch\n  DEVICE_SCREEN = \"1170x540\",\n}\n";
  ASSERT_TRUE(bridge::load_config(path.string()));
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "19");
  EXPECT_EQ(bridge::get_system_property("SAFE_AREA").value_or(""), "10,20,30,40");
  EXPECT_EQ(bridge::device_screen(), std::make_pair(1170, 540));
  std::ofstream(path) << "os.exit()\n";
  EXPECT_FALSE(bridge::load_config(path.string()));
  EXPECT_EQ(bridge::get_system_property("API_LEVEL").value_or(""), "19");  // kept
  std::filesystem::remove(path);
  EXPECT_FALSE(bridge::load_config(path.string()));
}

TEST_F(PhoneBridgeTest, ScriptedMethodsAnswerAndUnknownOnesAreAbsent) {
  EXPECT_FALSE(bridge::call("getAdvertisingId"));
  EXPECT_FALSE(bridge::has_method("getAdvertisingId"));
  bridge::script_method("getAdvertisingId",
                        [](const std::vector<std::string>&) { return std::string("test-id"); });
  EXPECT_EQ(bridge::call("getAdvertisingId").value_or(""), "test-id");
  bridge::script_method("getAdvertisingId", nullptr);
  EXPECT_FALSE(bridge::call("getAdvertisingId"));
}

TEST_F(PhoneBridgeTest, CrashReportsAreWrittenToTheSaveDirectoryAndReturn) {
  auto dir = std::filesystem::temp_directory_path() / "vh_bridge_save";
  std::filesystem::remove_all(dir);
  setenv("VH_SAVE_DIR", dir.c_str(), 1);
  ASSERT_TRUE(platform::fs::set_identity("vh_bridge_test"));
  size_t before = bridge::crash_reports().size();
  bridge::call("crashWithLog", {"Error: boom\nstack traceback:\n"});
  ASSERT_EQ(bridge::crash_reports().size(), before + 1);
  EXPECT_EQ(
      platform::fs::read(platform::fs::save_path(bridge::crash_reports().back())).value_or(""),
      "Error: boom\nstack traceback:\n");
  platform::fs::deinit();
  unsetenv("VH_SAVE_DIR");
  std::filesystem::remove_all(dir);
}

}  // namespace
