// Looking over the view class registry as a whole (zui.h registers and finds one class).
#pragma once

#include <string>
#include <vector>

namespace zframe::zui {

// The names of every class a node may name (the toolkit's own and the registered ones), sorted.
std::vector<std::string> class_names();

}  // namespace zframe::zui
