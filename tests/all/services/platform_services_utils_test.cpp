/*
 * Checks how the file name and folder of a native library follow from the platform situation, then
 * loads real libraries through that choice. The table test compares computed strings and opens
 * nothing. The loading test goes through load_library and calls the functions it finds, whose
 * return values 42 and 7 tell which place a symbol came from.
 */
#include "all/services/platform_services_utils.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/all/log_capture.h"

// A function of the program itself, found among its own symbols where the libraries are linked
// into the program.
extern "C" int zstandin_linked_answer() {
  return 7;
}

namespace {

using platform_services::get_library_file;
using platform_services::get_library_path;
using platform_services::LibrarySituation;

TEST(PlatformServicesLibraries, PathAndFileBySituation) {
  struct Row {
    bool packaged;
    const char* os;
    bool debug;
    std::optional<std::string> path;
    std::string file;
  };
  // Packaged rows have an empty path, so the file is a bare name. Unpackaged Windows adds the
  // architecture to the folder and turns its slashes round, but with debug off its path is empty
  // too. An unknown system has no path at all, which differs from an empty one.
  const std::vector<Row> rows = {
      {true, "Windows", true, "", "zhttps.dll"},
      {true, "Linux", true, "", "zhttps"},
      {true, "iOS", false, "", "zhttps"},
      {false, "Windows", true, "\\g\\platform\\bin\\Windows.x64",
       "\\g\\platform\\bin\\Windows.x64\\zhttps.dll"},
      {false, "Windows", false, "", "zhttps.dll"},
      {false, "OS X", true, "/g/platform/bin/macOS", "/g/platform/bin/macOS/libzhttps.dylib"},
      {false, "iOS", true, "/g/platform/bin/iOS", "/g/platform/bin/iOS/libzhttps.a"},
      {false, "Linux", true, "/g/platform/bin/Linux", "/g/platform/bin/Linux/libzhttps.so"},
      {false, "Android", false, "/g/platform/bin/Android", "/g/platform/bin/Android/libzhttps.so"},
      {false, "Haiku", true, std::nullopt, "zhttps"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.os) + (r.packaged ? " packaged" : "") + (r.debug ? " debug" : ""));
    LibrarySituation s;
    s.packaged = r.packaged;
    s.os = r.os;
    s.debug = r.debug;
    s.arch = "x64";
    s.bin = "/g/platform/bin";
    EXPECT_EQ(get_library_path(s), r.path);
    EXPECT_EQ(get_library_file(s, "zhttps"), r.file);
  }
}

TEST(PlatformServicesLibraries, LoadsFromTheBinFolderOrTheProgram) {
  LibrarySituation s;
  s.os = "Linux";
  s.bin = VH_TEST_NATIVE_BIN;
  auto lib = platform_services::load_library(s, "standin_native");
  ASSERT_NE(lib, nullptr);
  auto* answer = lib->function<int()>("zstandin_answer");
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  EXPECT_EQ(lib->symbol("zstandin_missing"), nullptr);

  // The same library name under iOS resolves symbols in the test program, so the function defined
  // above answers 7.
  s.os = "iOS";
  auto self = platform_services::load_library(s, "standin_native");
  ASSERT_NE(self, nullptr);
  auto* linked = self->function<int()>("zstandin_linked_answer");
  ASSERT_NE(linked, nullptr);
  EXPECT_EQ(linked(), 7);

  // A failed load gives null and an ERROR line naming the library.
  LogCapture log(platform_services::logger(), zcore::log::ERROR_LEVEL);
  s.os = "Linux";
  EXPECT_EQ(platform_services::load_library(s, "no_such_library"), nullptr);
  EXPECT_TRUE(log.has("native library no_such_library cannot be loaded from", "ERROR"));
}

}  // namespace
