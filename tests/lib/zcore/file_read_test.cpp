#include "lib/zcore/file_read.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace {

using zcore::FileReadStatus;

TEST(FileRead, AFileIsReadWholeAndWhatIsNoFileIsNamed) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zcore_file_read_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string nul_bytes("a\0b\0\0c", 6);
  const std::string big(200 * 1024 + 3, 'x');  // more than any one block the system hands over
  std::ofstream(dir / "nul.bin", std::ios::binary) << nul_bytes;
  std::ofstream(dir / "big.bin", std::ios::binary) << big;
  std::ofstream(dir / "empty.bin", std::ios::binary);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);

  struct Case {
    const char* what;
    std::filesystem::path path;
    size_t max_bytes;
    FileReadStatus status;
    std::string bytes;
  };
  const size_t any = std::numeric_limits<size_t>::max();
  const Case cases[] = {
      {"embedded NUL bytes", dir / "nul.bin", any, FileReadStatus::ok, nul_bytes},
      {"a file of many blocks", dir / "big.bin", any, FileReadStatus::ok, big},
      {"an empty file is an empty text", dir / "empty.bin", any, FileReadStatus::ok, ""},
      {"exactly the bound", dir / "nul.bin", 6, FileReadStatus::ok, nul_bytes},
      {"past the bound, unread", dir / "nul.bin", 5, FileReadStatus::too_long, ""},
      {"missing", dir / "missing.bin", any, FileReadStatus::missing, ""},
      {"under a file, not a folder", dir / "nul.bin" / "x", any, FileReadStatus::missing, ""},
      {"a folder", dir, any, FileReadStatus::not_a_file, ""},
      // Not opened: a pipe without a writer would keep the read waiting.
      {"a pipe", dir / "pipe", any, FileReadStatus::not_a_file, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const zcore::FileRead r = zcore::read_file(c.path.string(), c.max_bytes);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.ok(), c.status == FileReadStatus::ok);
    EXPECT_EQ(r.bytes, c.bytes);
    EXPECT_EQ(r.error != 0, c.status == FileReadStatus::missing);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
