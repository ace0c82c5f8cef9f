#include "lib/zframe/asset_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/filesystem.h"

namespace zframe::asset_files {

namespace {

bool real_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

bool is_file(const std::string& path) {
  if (path.empty()) return false;
  if (platform::fs::is_initialized() && platform::fs::is_file(path)) return true;
  return real_file(path);
}

std::optional<std::string> read(const std::string& path) {
  if (platform::fs::is_initialized() && platform::fs::is_file(path))
    return platform::fs::read(path);
  if (!real_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<std::string> list(const std::string& folder) {
  std::vector<std::string> out;
  if (platform::fs::is_initialized() && platform::fs::is_directory(folder)) {
    out = platform::fs::get_directory_items(folder);
  } else {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      out.push_back(e.path().filename().string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace zframe::asset_files
