// Stand-in for the content data reader until the full one lands: reads the subset of
// table-literal text that the asset files use ("return" and one table of strings, numbers,
// booleans and nested tables; `name = v`, `["key"] = v`, `[n] = v`; comments; trailing commas).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/zcore/value.h"

namespace zcore {

std::optional<Value> read_data_text(std::string_view text, std::string_view chunk_name);
std::optional<Value> read_data_file(const std::string& path);

}  // namespace zcore
