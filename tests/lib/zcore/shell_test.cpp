/*
 * Runs the shell helpers against real files in a temporary folder made anew for each test, while
 * log output is caught in a list that tests can inspect. Commands are passed as lists of
 * arguments, so odd characters in a path must reach the program unchanged. Dry run is a global
 * switch that outlives a test, so it has to be put back.
 */
#include "lib/zcore/shell.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "lib/zcore/log.h"

namespace {

namespace sh = zcore::shell;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zcore::log::reset_for_tests();
    zcore::log::root().print_fn = [this](const std::string& l) { lines.push_back(l); };
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/vh_shell_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    // Dry run has to be off before the removal below, or the command would only be logged and the
    // folder would stay.
    sh::DRY_RUN = false;
    sh::run_no_fail({"rm", "-rf", "--", dir});
    // The print function holds a pointer to this fixture, so it must be dropped before the fixture
    // is destroyed.
    zcore::log::reset_for_tests();
  }
  std::string dir;
  std::vector<std::string> lines;
};

// Names are asked for without their dash and must match whole, so "window" does not find
// "-windowed".
TEST_F(ShellTest, Arguments) {
  std::vector<std::string> args = {"-log_file", "x.log", "-windowed", "-level"};
  EXPECT_TRUE(sh::has_arg(args, "windowed"));
  EXPECT_FALSE(sh::has_arg(args, "window"));
  EXPECT_EQ(sh::argv(args, "log_file"), "x.log");
  EXPECT_FALSE(sh::argv(args, "level"));  // no value after it
  EXPECT_FALSE(sh::argv(args, "nothing"));
  EXPECT_FALSE(sh::has_arg(args, "nothing"));
  EXPECT_EQ(sh::path("a", std::string("b"), "c.txt"), "a/b/c.txt");
  EXPECT_EQ(sh::describe({"rm", "--", "a b$"}), "rm -- 'a b$'");
}

TEST_F(ShellTest, AwkwardPathsStayOneArgument) {
  const std::string odd = dir + "/a \"quoted\" $HOME 'x'";
  ASSERT_TRUE(sh::echo("one\n", odd));
  ASSERT_TRUE(sh::echo("two\n", odd, true));
  EXPECT_EQ(sh::read(odd), "one\ntwo\n");
  EXPECT_TRUE(sh::is_file(odd));
  EXPECT_FALSE(sh::is_dir(odd));

  const std::string copy = dir + "/copy $x";
  sh::cp(odd, copy);
  EXPECT_EQ(sh::read(copy), "one\ntwo\n");
  const std::string moved = dir + "/moved ;rm -rf";
  sh::mv(copy, moved);
  EXPECT_FALSE(sh::is_file(copy));
  EXPECT_TRUE(sh::is_file(moved));
  sh::rm(moved);
  EXPECT_FALSE(sh::is_file(moved));

  sh::cp(dir + "/missing", dir + "/never", false);  // nofail given: nothing runs
  EXPECT_FALSE(sh::is_file(dir + "/never"));

  const std::string nested = dir + "/n e/s$t";
  sh::mkdir(nested);
  EXPECT_TRUE(sh::is_dir(nested));
  sh::rmdir(dir + "/n e");
  EXPECT_FALSE(sh::is_dir(nested));
}

TEST_F(ShellTest, GuardedFoldersAndDryRun) {
  lines.clear();
  sh::rmdir("/");
  sh::rmdir("");
  sh::mkdir("~");
  sh::mkdir("");
  EXPECT_TRUE(lines.empty());

  sh::DRY_RUN = true;
  // false would exit with 1, so success shows that nothing ran; runget has no output to give and
  // returns empty.
  EXPECT_TRUE(sh::run({"false"}));
  EXPECT_FALSE(sh::runget({"echo", "hi"}));
  sh::rm(dir + "/x");
  sh::DRY_RUN = false;
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[0].find("dry run cmd: false"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("dry run cmd: echo hi"), std::string::npos) << lines[1];
}

TEST_F(ShellTest, RunAndRunget) {
  EXPECT_EQ(sh::runget({"printf", "%s\\n", "a b"}), "a b");
  EXPECT_EQ(sh::runget({"printf", "x\\n\\n"}), "x\n");  // one line end only
  // The failing exit status is ignored, whereas run ends the whole process on it, which is why
  // that check below needs an exit test.
  EXPECT_TRUE(sh::run_no_fail({"false"}));
  EXPECT_EQ(sh::spawn_and_wait({"sh", "-c", "exit 3"}), 3);
  // A program that cannot be started gives -1, apart from a normal exit status such as the 3
  // above.
  EXPECT_EQ(sh::spawn_and_wait({"/no/such/program"}), -1);
  EXPECT_EXIT(sh::run({"false"}), ::testing::ExitedWithCode(255), "");
}

TEST_F(ShellTest, ListingAndFinding) {
  sh::mkdir(dir + "/sub/deeper");
  sh::echo("x", dir + "/a.tbl");
  sh::echo("x", dir + "/b.png");
  sh::echo("x", dir + "/sub/c.tbl");
  sh::echo("x", dir + "/sub/deeper/d.tbl");

  std::vector<std::string> found;
  sh::find_files(dir, "%.tbl$", found);
  // Folder entries come in no fixed order, so results are sorted before comparing.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{dir + "/a.tbl", dir + "/sub/c.tbl",
                                             dir + "/sub/deeper/d.tbl"}));
  found.clear();
  // With the last argument true the search stays in the top folder: a.tbl and b.png count, the
  // folder sub does not.
  sh::find_files(dir, "", found, true);
  EXPECT_EQ(found.size(), 2u);

  EXPECT_EQ(sh::ls_dir(dir), (std::vector<std::string>{"sub"}));
  auto names = sh::dirmatching(dir, "^[ab]%.");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.tbl", "b.png"}));
  auto all = sh::dirmatching(dir);
  EXPECT_NE(std::find(all.begin(), all.end(), "."), all.end());
  EXPECT_EQ(sh::dirmatching(dir, [](const std::string& n) { return n == "sub"; }),
            (std::vector<std::string>{"sub"}));

  EXPECT_FALSE(sh::read(dir + "/none"));
  EXPECT_NE(lines.back().find("read error: could not open"), std::string::npos);
  EXPECT_FALSE(sh::read(dir + "/sub")) << "a folder is not read";
  EXPECT_FALSE(sh::echo("x", dir + "/no/such/folder/f"));
  EXPECT_NE(lines.back().find("echo error: could not open"), std::string::npos);
}

}  // namespace
