// Helpers of the level model tests: a temporary stage and wave folder that the loaders read
// from while the fixture lives, and the folder of the shipped test stage.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "all/level_files.h"

// Points the level folders at a fresh temporary folder for the lifetime of the object.
class LevelDirs {
 public:
  LevelDirs() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "x";
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("vh_level_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    level_files::set_dirs(dir_.string(), dir_.string());
  }
  ~LevelDirs() {
    level_files::set_dirs("", "");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  LevelDirs(const LevelDirs&) = delete;
  LevelDirs& operator=(const LevelDirs&) = delete;

  // Writes "<dir>/<name>.tbl".
  void write_level(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / (name + ".tbl"), std::ios::binary) << text;
  }
  std::string read_level(const std::string& name) const {
    std::ifstream in(dir_ / (name + ".tbl"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool exists(const std::string& name) const {
    return std::filesystem::exists(dir_ / (name + ".tbl"));
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// The folder of the test stage shipped with the tests.
inline std::string test_levels_dir() {
  if (const char* d = std::getenv("VH_TEST_DATA")) return std::string(d) + "/levels";
  return std::string(VH_SOURCE_DIR) + "/tests/data/levels";
}

// Points the level folders at the shipped test stage while it lives.
class TestStageDirs {
 public:
  TestStageDirs() { level_files::set_dirs(test_levels_dir(), test_levels_dir()); }
  ~TestStageDirs() { level_files::set_dirs("", ""); }
};
