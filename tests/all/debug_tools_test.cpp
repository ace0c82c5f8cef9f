/*
 * Checks the debug helpers by comparing their returned text and values with exact expectations, so
 * a change in spacing, ordering or wording fails a test. The flag, hex dump and trace cases need
 * no setup, while the file cases share a scratch folder that the fixture builds before the test
 * body and deletes after it. The view case builds a small tree from data text and compares its
 * printed form.
 */
#include "all/editor/debug_tools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "lib/zcore/data_reader.h"
#include "lib/zframe/zui.h"

namespace {

namespace fs = std::filesystem;

TEST(DebugTools, DumpFlagsNamesTheSetFlagsAndWritesTheBitsInGroupsOfFour) {
  struct Case {
    uint32_t v;
    // A set, so the order in which the names come back is left open.
    std::set<std::string> names;
    std::string bits;
  };
  const std::vector<Case> cases = {
      {0, {}, "0000 0000 0000 0000 0000 0000 0000 0000 "},
      {2112, {"F_ENEMY", "F_BOSS"}, "0000 0000 0000 0000 0000 1000 0100 0000 "},
      {16, {}, "0000 0000 0000 0000 0000 0000 0001 0000 "},  // bit 4 has no name
      {2147483648u, {"F_SPELLCASTER"}, "1000 0000 0000 0000 0000 0000 0000 0000 "},
      {1, {"F_BLOCK"}, "0000 0000 0000 0000 0000 0000 0000 0001 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    const debug_tools::FlagDump d = debug_tools::dump_flags(c.v);
    EXPECT_EQ(std::set<std::string>(d.names.begin(), d.names.end()), c.names);
    // The set above would swallow a name reported twice; comparing the counts catches it.
    EXPECT_EQ(d.names.size(), c.names.size());
    EXPECT_EQ(d.bits, c.bits);
    // 32 digits plus a blank after each of the 8 groups, the last one included.
    EXPECT_EQ(d.bits.size(), 40u);
  }
}

TEST(DebugTools, HexDumpWritesWholeLinesOfSixteenBytes) {
  const std::string twenty =
      "0123456789abcdef\x01\x7f"
      "yz";
  const std::string first_line =
      "00000000  30 31 32 33 34 35 36 37  38 39 61 62 63 64 65 66  0123456789abcdef\n";
  // The second line holds 4 of 16 bytes. Each missing byte is padded with three blanks, so the
  // text column stays aligned; the unprintable 01 and 7F show as dots.
  const std::string second_line = "00000010  01 7F 79 7A " + std::string(4 * 3, ' ') + " " +
                                  std::string(8 * 3, ' ') + " " + "..yz\n";
  struct Case {
    const char* what;
    std::string text;
    int first;
    std::optional<int> last;
    std::string dump;
  };
  // Positions count from 1 and the last is inclusive. Byte 20 has offset 19, which lies in the
  // line starting at 16 (hex 10), so that whole line is dumped.
  const std::vector<Case> cases = {
      {"abc", "abc", 1, std::nullopt,
       "00000000  61 62 63 " + std::string(5 * 3, ' ') + " " + std::string(8 * 3, ' ') + " abc\n"},
      {"twenty bytes", twenty, 1, std::nullopt, first_line + second_line},
      {"from byte 20", twenty, 20, std::nullopt, second_line},
      {"up to byte 16", twenty, 1, 16, first_line},
      {"the last cut to the text", twenty, 17, 999, second_line},
      {"empty", "", 1, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(debug_tools::hex_dump(c.text, c.first, c.last), c.dump);
  }
}

class DebugToolsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("vh_debug_tools_" + std::to_string(::getpid()));
    // Creates the parent as well, and must come before the writes, since opening a stream does not
    // create folders.
    fs::create_directories(dir / "sub");
    write("b.txt", "bee");
    write(".hidden", "h");
    write("a.txt", "ay\nline two\n");
  }
  void TearDown() override { fs::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // anything reads it.
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(DebugToolsFiles, ListReadAndCopy) {
  // The files were written in a different order, so this also checks the sorting; dot entries are
  // included.
  EXPECT_EQ(debug_tools::list_folder(dir.string()), ".\n..\n.hidden\na.txt\nb.txt\nsub\n");
  EXPECT_EQ(debug_tools::list_folder(path("none")), std::nullopt);
  EXPECT_EQ(debug_tools::read_file(path("a.txt")), "ay\nline two\n");
  EXPECT_EQ(debug_tools::read_file(path("none")), "file could not be found");
  EXPECT_EQ(debug_tools::read_file(path("sub")), "file could not be found");

  // A copy replaces the destination whole.
  EXPECT_EQ(debug_tools::copy_file(path("a.txt"), path("b.txt")), "");
  EXPECT_EQ(debug_tools::read_file(path("b.txt")), "ay\nline two\n");
  EXPECT_EQ(debug_tools::copy_file(path("a.txt"), path("c.txt")), "");
  EXPECT_EQ(debug_tools::read_file(path("c.txt")), "ay\nline two\n");
  // A failure says so and leaves the destination as it was, with no temporary file beside it.
  EXPECT_NE(debug_tools::copy_file(path("none"), path("b.txt")), "");
  EXPECT_EQ(debug_tools::read_file(path("b.txt")), "ay\nline two\n");
  EXPECT_NE(debug_tools::copy_file(path("a.txt"), path("no_folder/x.txt")), "");
  EXPECT_NE(debug_tools::copy_file(path("a.txt"), path("sub")), "");  // a folder stays
  EXPECT_TRUE(fs::is_directory(dir / "sub"));
  // Since dot files are listed too, a leftover temporary file in this folder would show up here.
  EXPECT_EQ(debug_tools::list_folder(dir.string()), ".\n..\n.hidden\na.txt\nb.txt\nc.txt\nsub\n");
}

// A routine chain reads innermost first; the current stack comes under its rule.
TEST(DebugTools, TraceGivesTheChainAndTheCurrentStack) {
  EXPECT_EQ(debug_tools::trace_routines({"battle", "wave", "wait"}), "wait\nwave\nbattle\n");
  EXPECT_EQ(debug_tools::trace_routines({}), "");
  const std::string now = debug_tools::trace_current();
  // Searching backwards from position 0 can match only at the start, making this a prefix check.
  EXPECT_EQ(now.rfind("-- " + std::string(44, '+') + "\n", 0), 0u);
  // The rule accounts for one newline, so at least one more line must follow it.
  EXPECT_GT(std::count(now.begin(), now.end(), '\n'), 1);
}

// The tree of a view: the root's empty brackets, each child by its index, two blanks deeper.
TEST(DebugTools, ViewTreeListsTheViewsDepthFirst) {
  namespace zui = zframe::zui;
  auto n = zcore::read_data_text(R"({class = 'ZView', id = 'root', size = v(10, 20), children = {
      {class = 'ZView', id = 'a', children = {{class = 'ZView', id = 'c', pos = v(1, 2), hidden = true}}},
      {class = 'ZView', id = 'b'}}})",
                                 "test");
  // Stops the test here, because the next line dereferences the result.
  ASSERT_TRUE(n);
  auto root = zui::build_as<zui::ZView>(*n);
  ASSERT_TRUE(root);
  // Indexes restart at 1 under each parent, and a hidden view is still listed, with a mark.
  EXPECT_EQ(debug_tools::view_tree(*root),
            "() ZView root pos=(0,0) size=(10,20)\n"
            "  (1) ZView a pos=(0,0) size=(0,0)\n"
            "    (1) ZView c pos=(1,2) size=(0,0) hidden\n"
            "  (2) ZView b pos=(0,0) size=(0,0)\n");
  EXPECT_EQ(debug_tools::find_view("root"), nullptr);  // no active screen
}

}  // namespace
