// What the tests of the providers over native libraries share: the stand-in libraries of the
// build tree as this run's native libraries, and their control functions.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "all/services/platform_services_utils.h"

namespace standin_test {

// Points the library loader at the build tree's stand-ins for the life of the object.
struct NativeBin {
  NativeBin() { platform_services::set_library_bin(VH_TEST_NATIVE_BIN); }
  ~NativeBin() { platform_services::set_library_bin(""); }
};

// Calls the stand-in's control function (`lib`, `fn`) with "key=value;..." and gives its state
// as a table of key and value.
inline std::map<std::string, std::string> control(const std::string& lib, const std::string& fn,
                                                  const std::string& text = "") {
  static std::map<std::string, std::unique_ptr<platform_services::NativeLibrary>> held;
  auto& l = held[lib];
  if (!l) l = platform_services::load_library(lib);
  EXPECT_TRUE(l) << lib;
  std::map<std::string, std::string> out;
  if (!l) return out;
  auto f = l->function<const char*(const char*)>(fn);
  EXPECT_TRUE(f) << fn;
  if (!f) return out;
  std::string s = f(text.c_str());
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find(';', at);
    if (end == std::string::npos) end = s.size();
    const std::string piece = s.substr(at, end - at);
    const size_t eq = piece.find('=');
    if (eq != std::string::npos) out[piece.substr(0, eq)] = piece.substr(eq + 1);
    at = end + 1;
  }
  return out;
}

}  // namespace standin_test
