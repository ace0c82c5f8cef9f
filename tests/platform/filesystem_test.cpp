/*
 * Checks the virtual file tree against real folders under the system's temporary directory. The
 * fixture builds a content folder and a save folder there, points VH_SAVE_DIR at the save folder
 * and mounts the content at the root, so the tests can compare what pfs answers with what lies on
 * the disk. Bare paths read from the mounted content while writes go to the save directory, and
 * save_path() is the way to read a written file back. The later tests cover paths that leave the
 * tree and links planted in the save folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/filesystem.h"

namespace pfs = platform::fs;

namespace {

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart; leftovers under a
    // reused id are removed before the folders are made.
    dir_ = std::filesystem::temp_directory_path() / ("vh_fs_test_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "save");
    std::filesystem::create_directories(dir_ / "content/data");
    std::ofstream(dir_ / "content/data/a.txt") << "content a";
    std::ofstream(dir_ / "content/data/b.txt") << "content b";
    // Set before init() and set_identity() so that the save directory is this one. The tests look
    // for saved files directly in dir_/save, with no folder for the identity in between.
    setenv("VH_SAVE_DIR", (dir_ / "save").c_str(), 1);
    ASSERT_TRUE(pfs::init());
    std::string err;
    ASSERT_TRUE(pfs::set_identity("vh_fs_test", &err)) << err;
    ASSERT_TRUE(pfs::mount((dir_ / "content").string(), "/", true, &err)) << err;
  }
  void TearDown() override {
    // The file system lets go of the folders before they are deleted, and the variable is unset so
    // that a later test does not inherit a path that is gone.
    pfs::deinit();
    unsetenv("VH_SAVE_DIR");
    std::filesystem::remove_all(dir_);
  }
  // Parent of save and content. What lies beside those two is outside the tree unless a test
  // mounts it, so a write that escapes the save folder shows up here.
  std::filesystem::path dir_;
};

TEST_F(FileSystemTest, ReadsMountedContentAndTheSaveDirectoryNeverHidesIt) {
  EXPECT_EQ(pfs::read("data/a.txt").value_or(""), "content a");
  EXPECT_TRUE(pfs::is_directory("data"));
  EXPECT_EQ(pfs::get_directory_items("data"), (std::vector<std::string>{"a.txt", "b.txt"}));
  ASSERT_TRUE(pfs::write("data/a.txt", "saved a"));
  // The saved file lives in the save directory, and the content keeps its own.
  EXPECT_EQ(pfs::read(pfs::save_path("data/a.txt")).value_or(""), "saved a");
  EXPECT_EQ(pfs::read("data/a.txt").value_or(""), "content a");
  // The answer is the root of the mount, dir_/content, and not the file's own parent
  // dir_/content/data.
  EXPECT_EQ(pfs::get_real_directory("data/a.txt"), (dir_ / "content").string());
  EXPECT_EQ(pfs::get_search_path(), (std::vector<std::string>{(dir_ / "content").string()}));
  // The content file itself is untouched.
  std::ifstream in(dir_ / "content/data/a.txt");
  // The empty braces make the end-of-stream iterator, so the whole file is read straight from the
  // disk without pfs.
  std::string s((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(s, "content a");
}

TEST_F(FileSystemTest, TheRealFileBehindATreePathIsFoundWhereverItIsMounted) {
  std::string err;
  std::filesystem::create_directories(dir_ / "fonts");
  std::ofstream(dir_ / "fonts/face.otf") << "face";
  ASSERT_TRUE(pfs::mount((dir_ / "fonts").string(), "_assets/fonts", true, &err)) << err;
  EXPECT_EQ(pfs::get_real_file("data/a.txt"), (dir_ / "content/data/a.txt").string());
  // The mount point is taken off and the real folder put in its place: _assets/fonts/face.otf
  // becomes dir_/fonts/face.otf.
  EXPECT_EQ(pfs::get_real_file("_assets/fonts/face.otf"), (dir_ / "fonts/face.otf").string());
  EXPECT_EQ(pfs::get_real_file((dir_ / "fonts/face.otf").string()),
            (dir_ / "fonts/face.otf").string())
      << "a real path outside the tree";
  EXPECT_EQ(pfs::get_real_file("data/missing.txt"), "");
  EXPECT_EQ(pfs::get_real_file("data"), "") << "a folder is no file";
}

TEST_F(FileSystemTest, AbsolutePathsOutsideTheTreeFallBackToTheDisk) {
  // A folder that is mounted nowhere: its files read, and it lists, from the disk.
  std::filesystem::create_directories(dir_ / "loose/inner");
  // Written in the order z, a so that the listing below proves it is sorted by name, with the
  // folder "inner" between the files.
  std::ofstream(dir_ / "loose/z.txt") << "z";
  std::ofstream(dir_ / "loose/a.txt") << "a";
  const std::string loose = (dir_ / "loose").string();
  EXPECT_EQ(pfs::read(loose + "/a.txt").value_or(""), "a");
  EXPECT_TRUE(pfs::is_directory(loose));
  EXPECT_EQ(pfs::get_directory_items(loose), (std::vector<std::string>{"a.txt", "inner", "z.txt"}));
  EXPECT_TRUE(pfs::get_directory_items(loose + "/missing").empty());
  EXPECT_TRUE(pfs::get_directory_items(loose + "/a.txt").empty()) << "a file lists nothing";
  // A relative path stays inside the tree, and the tree's own folders list from it.
  EXPECT_TRUE(pfs::get_directory_items("loose").empty());
  // A leading slash alone does not make a path leave the tree: "/data" means the tree's "data".
  EXPECT_EQ(pfs::get_directory_items("/data"), (std::vector<std::string>{"a.txt", "b.txt"}));
}

TEST_F(FileSystemTest, WritesReplaceWholeFilesAndLeaveNoTemporaryBehind) {
  ASSERT_TRUE(pfs::write("slot_1.tbl", "first"));
  ASSERT_TRUE(pfs::write("slot_1.tbl", "second, longer"));
  ASSERT_TRUE(pfs::append("slot_1.tbl", "!"));
  // The second write drops "first" entirely, and the append adds to what that write left.
  EXPECT_EQ(pfs::read(pfs::save_path("slot_1.tbl")).value_or(""), "second, longer!");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "save/slot_1.tbl.tmp"));
  ASSERT_TRUE(pfs::remove("slot_1.tbl"));
  EXPECT_FALSE(pfs::exists(pfs::save_path("slot_1.tbl")));
  std::string err;
  // A second removal reports failure, so a missing file does not count as removed.
  EXPECT_FALSE(pfs::remove("slot_1.tbl", &err));
}

TEST_F(FileSystemTest, PathsThatLeaveTheTreeAreRefused) {
  // An empty normal means that the path must be refused.
  struct Case {
    const char* path;
    std::optional<std::string> normal;
  };
  // Dots, doubled slashes, a leading slash and backslashes are tidied away. In "a/../../x" the
  // first ".." returns to the root and the second would climb above it, so the path is refused; a
  // drive prefix is refused too.
  for (const Case& c :
       {Case{"a/./b//c", "a/b/c"}, Case{"/x/y", "x/y"}, Case{"a\\b", "a/b"},
        Case{"../x", std::nullopt}, Case{"a/../../x", std::nullopt}, Case{"C:/x", std::nullopt}}) {
    EXPECT_EQ(pfs::normalize(c.path), c.normal) << c.path;
  }
  std::string err;
  EXPECT_FALSE(pfs::write("../escape.txt", "x", &err));
  // "../escape.txt" taken from dir_/save would land exactly here.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escape.txt"));
  EXPECT_FALSE(pfs::read("missing.txt", &err));
  EXPECT_NE(err.find("missing.txt"), std::string::npos);
}

// Reads from the disk and follows links. A file that cannot be opened gives "", the same as an
// empty one.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Save folders made by hand as a hostile file or a careless user would: every write stays in the
// save folder, whatever links or leftovers are in it, and nothing there stands in for content.
TEST_F(FileSystemTest, AHandMadeSaveFolderNeverCarriesWritesOutsideNorReplacesContent) {
  namespace sfs = std::filesystem;
  const sfs::path save = dir_ / "save", outside = dir_ / "outside.txt";
  // make plants the state in the save folder, act runs the pfs calls, succeeds is the result
  // expected from act, and check then looks at what is on the disk.
  struct Case {
    const char* what;
    std::function<void()> make;
    std::function<bool()> act;
    bool succeeds;
    std::function<void()> check;
  };
  // Builds a check to be run later. text is captured by copy because the parameter is gone by
  // then, while save outlives the whole table.
  auto slot_holds = [&](const char* text) {
    return [&, text] {
      EXPECT_FALSE(sfs::is_symlink(save / "slot_1.tbl"));
      EXPECT_EQ(slurp(save / "slot_1.tbl"), text);
      // symlink_status() looks at the link itself. A plain exists() would follow a dangling link
      // and report nothing there, hiding a leftover.
      EXPECT_FALSE(sfs::exists(sfs::symlink_status(save / "slot_1.tbl.tmp")));
    };
  };
  auto write_slot = [] { return pfs::write("slot_1.tbl", "the save"); };
  std::vector<Case> cases = {
      {"a link at the temporary's name, to a file outside",
       [&] { sfs::create_symlink(outside, save / "slot_1.tbl.tmp"); }, write_slot, true,
       slot_holds("the save")},
      {"a dangling link at the temporary's name",
       [&] { sfs::create_symlink(dir_ / "made_outside.txt", save / "slot_1.tbl.tmp"); }, write_slot,
       true,
       [&] {
         slot_holds("the save")();
         // The link's target does not exist beforehand, so a write that followed the link would
         // create it.
         EXPECT_FALSE(sfs::exists(dir_ / "made_outside.txt"));
       }},
      {"a stale temporary", [&] { std::ofstream(save / "slot_1.tbl.tmp") << "half a save"; },
       write_slot, true, slot_holds("the save")},
      {"a link at the save's own name is replaced by the file",
       [&] { sfs::create_symlink(outside, save / "slot_1.tbl"); }, write_slot, true,
       slot_holds("the save")},
      {"appending through a link at the file's name is refused",
       [&] { sfs::create_symlink(outside, save / "run.log"); },
       [] { return pfs::append("run.log", "more"); }, false, [] {}},
      {"a folder of the save folder that links outside",
       [&] { sfs::create_symlink(dir_, save / "crash_reports"); },
       [] { return pfs::write("crash_reports/crash.txt", "report"); }, false,
       [&] { EXPECT_FALSE(sfs::exists(dir_ / "crash.txt")); }},
      {"a folder link is refused for folders and appends too",
       [&] { sfs::create_symlink(dir_, save / "shots"); },
       [] { return pfs::create_directory("shots/new") || pfs::append("shots/a.txt", "x"); }, false,
       [&] {
         // shots leads to dir_, so anything made through it would appear directly in dir_.
         EXPECT_FALSE(sfs::exists(dir_ / "new"));
         EXPECT_FALSE(sfs::exists(dir_ / "a.txt"));
       }},
      {"a content file placed in the save folder",
       [&] {
         sfs::create_directories(save / "data");
         std::ofstream(save / "data/a.txt") << "planted";
       },
       [] { return pfs::read("data/a.txt") == std::optional<std::string>("content a"); }, true,
       [] {
         // b.txt is still listed although the save folder's data holds a.txt alone.
         EXPECT_EQ(pfs::get_directory_items("data"), (std::vector<std::string>{"a.txt", "b.txt"}));
       }},
      {"a file only the save folder has is not in the tree",
       [&] { std::ofstream(save / "args.tbl") << "{\"-log_file\", \"/x\"}"; },
       [] { return pfs::exists("args.tbl") || pfs::read("args.tbl").has_value(); }, false, [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty save folder. remove_all() deletes a link and not what it
    // points to, so links to dir_ from an earlier case do no harm.
    sfs::remove_all(save);
    sfs::create_directories(save);
    std::ofstream(outside) << "precious";
    c.make();
    // Where act joins two calls with ||, an expected false means that both failed, since the
    // second runs only after the first returned false.
    EXPECT_EQ(c.act(), c.succeeds);
    c.check();
    // This also covers cases with an empty check, such as the append through run.log.
    EXPECT_EQ(slurp(outside), "precious") << "the file outside is untouched";
  }
}

}  // namespace
