/*
 * Writes small stage files into a temporary folder and checks the status, error text and value
 * that `level_files::read` returns for them.
 */
#include "all/level_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using level_files::ReadStatus;

TEST(LevelFiles, AStageFileIsReadWholeAndAMissingOneOrAFolderIsSaidSo) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vh_level_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // A NUL byte inside a string stays in it: the text is not cut at the first one.
  std::ofstream(dir / "nul.tbl", std::ios::binary)
      << std::string("return {name = \"a\0b\", gold = 300}\n", 34);
  // Opening the stream and letting it close at once is what creates the empty file.
  std::ofstream(dir / "empty.tbl", std::ios::binary);

  struct Case {
    const char* what;
    std::filesystem::path path;
    ReadStatus status;
  };
  const Case cases[] = {
      {"NUL bytes", dir / "nul.tbl", ReadStatus::ok},
      {"empty", dir / "empty.tbl", ReadStatus::ok},
      {"missing", dir / "level99_data.tbl", ReadStatus::missing},
      {"a folder", dir, ReadStatus::unreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const level_files::ReadResult r = level_files::read(c.path.string());
    EXPECT_EQ(r.status, c.status) << r.error;
    // An error text must be present exactly when the read failed.
    EXPECT_EQ(r.error.empty(), r.ok());
  }
  const level_files::ReadResult nul = level_files::read((dir / "nul.tbl").string());
  // The explicit length of 3 keeps the NUL and the "b" in the expected string.
  EXPECT_EQ(nul.value["name"], zcore::Value(std::string("a\0b", 3)));
  EXPECT_EQ(nul.value["gold"], zcore::Value(300));
  // An empty file counts as read, with nil as its value.
  EXPECT_TRUE(level_files::read((dir / "empty.tbl").string()).value.is_nil());
  std::filesystem::remove_all(dir);
}

}  // namespace
