#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/filesystem.h"

namespace fs = platform::fs;

namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("vh_fs_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "save");
    std::filesystem::create_directories(dir_ / "content/data");
    std::ofstream(dir_ / "content/data/a.txt") << "content a";
    std::ofstream(dir_ / "content/data/b.txt") << "content b";
    setenv("VH_SAVE_DIR", (dir_ / "save").c_str(), 1);
    ASSERT_TRUE(fs::init());
    std::string err;
    ASSERT_TRUE(fs::set_identity("vh_fs_test", &err)) << err;
    ASSERT_TRUE(fs::mount((dir_ / "content").string(), "/", true, &err)) << err;
  }
  void TearDown() override {
    fs::deinit();
    unsetenv("VH_SAVE_DIR");
    std::filesystem::remove_all(dir_);
  }
  std::filesystem::path dir_;
};

TEST_F(FileSystemTest, ReadsMountedContentAndTheSaveDirectoryHidesIt) {
  EXPECT_EQ(fs::read("data/a.txt").value_or(""), "content a");
  EXPECT_TRUE(fs::is_directory("data"));
  EXPECT_EQ(fs::get_directory_items("data"), (std::vector<std::string>{"a.txt", "b.txt"}));
  ASSERT_TRUE(fs::write("data/a.txt", "saved a"));
  EXPECT_EQ(fs::read("data/a.txt").value_or(""), "saved a");
  EXPECT_EQ(fs::get_real_directory("data/a.txt"), fs::get_save_directory());
  // The content file itself is untouched.
  std::ifstream in(dir_ / "content/data/a.txt");
  std::string s((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(s, "content a");
}

TEST_F(FileSystemTest, AbsolutePathsOutsideTheTreeFallBackToTheDisk) {
  // A folder that is mounted nowhere: its files read, and it lists, from the disk.
  std::filesystem::create_directories(dir_ / "loose/inner");
  std::ofstream(dir_ / "loose/z.txt") << "z";
  std::ofstream(dir_ / "loose/a.txt") << "a";
  const std::string loose = (dir_ / "loose").string();
  EXPECT_EQ(fs::read(loose + "/a.txt").value_or(""), "a");
  EXPECT_TRUE(fs::is_directory(loose));
  EXPECT_EQ(fs::get_directory_items(loose), (std::vector<std::string>{"a.txt", "inner", "z.txt"}));
  EXPECT_TRUE(fs::get_directory_items(loose + "/missing").empty());
  EXPECT_TRUE(fs::get_directory_items(loose + "/a.txt").empty()) << "a file lists nothing";
  // A relative path stays inside the tree, and the tree's own folders list from it.
  EXPECT_TRUE(fs::get_directory_items("loose").empty());
  EXPECT_EQ(fs::get_directory_items("/data"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FileSystemTest, WritesReplaceWholeFilesAndLeaveNoTemporaryBehind) {
  ASSERT_TRUE(fs::write("slot_1.tbl", "first"));
  ASSERT_TRUE(fs::write("slot_1.tbl", "second, longer"));
  ASSERT_TRUE(fs::append("slot_1.tbl", "!"));
  EXPECT_EQ(fs::read("slot_1.tbl").value_or(""), "second, longer!");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "save/slot_1.tbl.tmp"));
  ASSERT_TRUE(fs::remove("slot_1.tbl"));
  EXPECT_FALSE(fs::exists("slot_1.tbl"));
  std::string err;
  EXPECT_FALSE(fs::remove("slot_1.tbl", &err));
}

TEST_F(FileSystemTest, PathsThatLeaveTheTreeAreRefused) {
  struct Case {
    const char* path;
    std::optional<std::string> normal;
  };
  for (const Case& c :
       {Case{"a/./b//c", "a/b/c"}, Case{"/x/y", "x/y"}, Case{"a\\b", "a/b"},
        Case{"../x", std::nullopt}, Case{"a/../../x", std::nullopt}, Case{"C:/x", std::nullopt}}) {
    EXPECT_EQ(fs::normalize(c.path), c.normal) << c.path;
  }
  std::string err;
  EXPECT_FALSE(fs::write("../escape.txt", "x", &err));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escape.txt"));
  EXPECT_FALSE(fs::read("missing.txt", &err));
  EXPECT_NE(err.find("missing.txt"), std::string::npos);
}

}  // namespace
