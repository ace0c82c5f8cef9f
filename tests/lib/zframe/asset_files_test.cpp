// Asset files read or mapped by path.
#include "lib/zframe/asset_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

TEST(AssetFiles, AReadOrMappedFileHoldsItsBytesAndAMissingOneNothing) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("vh_asset_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string bytes("face\0data", 9);
  std::ofstream(dir / "face.otf", std::ios::binary) << bytes;
  std::ofstream(dir / "empty.otf", std::ios::binary);
  // Read whole, embedded NUL bytes and all; an empty file is an empty text, not none.
  EXPECT_EQ(zframe::asset_files::read((dir / "face.otf").string()), bytes);
  EXPECT_EQ(zframe::asset_files::read((dir / "empty.otf").string()), std::string());
  EXPECT_FALSE(zframe::asset_files::read((dir / "missing.otf").string()));
  EXPECT_FALSE(zframe::asset_files::read(dir.string())) << "a directory is no file";
  {
    auto mapped = zframe::asset_files::map((dir / "face.otf").string());
    ASSERT_TRUE(mapped);
    EXPECT_EQ(*mapped, bytes);
    // The bytes outlive the file's name: the mapping holds the file.
    std::filesystem::remove(dir / "face.otf");
    EXPECT_EQ(*mapped, bytes);
  }
  auto empty = zframe::asset_files::map((dir / "empty.otf").string());
  ASSERT_TRUE(empty) << "an empty file is read, not mapped";
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(zframe::asset_files::map((dir / "missing.otf").string()));
  std::filesystem::remove_all(dir);
}

}  // namespace
