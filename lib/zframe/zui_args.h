// Reading a view's initialisation arguments (a template's fields) by name.
#pragma once

#include <optional>
#include <string>

#include "lib/zframe/zui.h"

namespace zframe::zui {

// The named argument when it is a text; none when it is missing or of another kind.
std::optional<std::string> string_arg(const InitArgs& args, const char* name);

}  // namespace zframe::zui
