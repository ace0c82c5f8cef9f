// Reading asset files by path: a path of the framework's virtual file system, or a real path
// (tests and tools point at the build's asset folder directly).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zframe::asset_files {

bool is_file(const std::string& path);
std::optional<std::string> read(const std::string& path);
// Names of the entries of a folder (sorted).
std::vector<std::string> list(const std::string& folder);

}  // namespace zframe::asset_files
