// A test of what a script does first asks that the script is there: a binding that no script
// module answers (a registration lost from its list) fails the test, never skips it.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "all/components/script_fn.h"

namespace test_scripts {

inline ::testing::AssertionResult built(std::string_view name) {
  if (!script_names::is_unbuilt(name)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << name << " is bound by a template but no script module registers it";
}

}  // namespace test_scripts
