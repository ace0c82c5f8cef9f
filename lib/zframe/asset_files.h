// Reading asset files by path: a path of the framework's virtual file system, or a real path
// (tests and tools point at the build's asset folder directly).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zframe::asset_files {

bool is_file(const std::string& path);
std::optional<std::string> read(const std::string& path);
// The bytes of a file: mapped where it is a file on disk (only the pages read become
// resident: a large font face costs what its glyphs in use cost), else read whole; nullptr
// when it cannot be read.
std::shared_ptr<const std::string_view> map(const std::string& path);
// Names of the entries of a folder (sorted).
std::vector<std::string> list(const std::string& folder);

}  // namespace zframe::asset_files
