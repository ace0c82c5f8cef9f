// Where a call was written: std::source_location where the library has it.
#pragma once

#include <version>
#ifdef __cpp_lib_source_location
#include <source_location>
#endif

namespace zcore {

#ifdef __cpp_lib_source_location
using SourceLocation = std::source_location;
#else
// Compilers whose library lacks std::source_location (clang 14 with libstdc++ 12, used for the
// fuzz builds) still know the calling function's plain name.
struct SourceLocation {
  const char* name = "";
  static constexpr SourceLocation current(const char* fn = __builtin_FUNCTION()) { return {fn}; }
  constexpr const char* function_name() const { return name; }
};
#endif

}  // namespace zcore
