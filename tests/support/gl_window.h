// A test suite with a real OpenGL context: one window (SDL's offscreen driver under the tests)
// opened for the whole suite and closed after it; every test is skipped, with the reason, when
// no context can be made. A suite's SetUp calls this SetUp first and returns when it skipped:
//
//   void SetUp() override {
//     WithGlWindow::SetUp();
//     if (IsSkipped()) return;
//     ...
//   }
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/window.h"

namespace test_support {

template <class Base = ::testing::Test, int W = 480, int H = 320>
class WithGlWindow : public Base {
 protected:
  static void SetUpTestSuite() {
    platform::window::Flags flags;
    flags.vsync = false;
    gl_reason_.clear();
    gl_ok_ = platform::window::set_mode(W, H, flags, &gl_reason_);
  }
  static void TearDownTestSuite() { platform::window::close(); }
  void SetUp() override {
    if (!gl_ok_) GTEST_SKIP() << "no OpenGL context: " << gl_reason_;
    Base::SetUp();
  }

  static inline bool gl_ok_ = false;
  static inline std::string gl_reason_;
};

}  // namespace test_support
