// The stage sources' tests: data text read as a stage source is, with the stage data sandbox.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "all/level_files.h"
#include "all/level_utils.h"

namespace source_test {

// A data file's text, and a record written as it would stand after "return".
inline zcore::Value file_data(const std::string& text) {
  level_files::ReadResult r = level_files::read_text(text, "test", &level_utils::stage_data_env());
  EXPECT_TRUE(r.ok()) << r.error;
  return r.value;
}
inline zcore::Value data(const std::string& text) {
  return file_data("return " + text);
}

}  // namespace source_test
