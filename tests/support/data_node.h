// A template node read from inline data text, for tests that build views from data.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lib/zcore/data_reader.h"
#include "lib/zcore/value.h"

namespace test_data {

// The node the text describes; a text that does not read fails the test and gives an empty
// value.
inline zcore::Value node(const std::string& text) {
  auto v = zcore::read_data_text(text, "test");
  EXPECT_TRUE(v) << text;
  if (!v) return {};
  return *v;
}

}  // namespace test_data
