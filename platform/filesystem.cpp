#include "platform/filesystem.h"

#include <physfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "lib/zcore/log.h"

namespace platform::fs {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("filesystem");
  return l;
}

struct State {
  std::mutex mutex;
  bool initialized = false;
  std::string identity;
  std::string save_dir;  // real path, mounted
};

State& state() {
  static State s;
  return s;
}

std::string last_physfs_error() {
  PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
  const char* msg = PHYSFS_getErrorByCode(code);
  return msg ? msg : "unknown error";
}

std::string data_home() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return x;
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share";
  return std::filesystem::temp_directory_path().string();
}

}  // namespace

std::optional<std::string> normalize(std::string_view path) {
  std::string out;
  size_t i = 0;
  if (path.size() >= 2 && path[1] == ':') return std::nullopt;
  while (i <= path.size()) {
    size_t j = path.find_first_of("/\\", i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    i = j + 1;
  }
  return out;
}

bool init(const char* argv0) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (s.initialized) return true;
  if (!PHYSFS_isInit() && !PHYSFS_init(argv0)) {
    log().error("PhysicsFS failed to start: %s", last_physfs_error());
    return false;
  }
  PHYSFS_permitSymbolicLinks(1);
  s.initialized = true;
  return true;
}

bool is_initialized() {
  return state().initialized;
}

void deinit() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (PHYSFS_isInit()) PHYSFS_deinit();
  s.initialized = false;
  s.identity.clear();
  s.save_dir.clear();
}

bool set_identity(const std::string& identity, std::string* error) {
  if (!init()) {
    if (error) *error = "file system not started";
    return false;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto clean = normalize(identity);
  if (!clean || clean->empty() || clean->find('/') != std::string::npos) {
    if (error) *error = "bad identity '" + identity + "'";
    return false;
  }
  std::string dir;
  if (const char* env = std::getenv("VH_SAVE_DIR"); env && *env)
    dir = env;
  else
    dir = data_home() + "/" + *clean;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    if (error) *error = "cannot make save directory " + dir + ": " + ec.message();
    return false;
  }
  dir = std::filesystem::weakly_canonical(dir, ec).string();
  if (!s.save_dir.empty()) PHYSFS_unmount(s.save_dir.c_str());
  if (!PHYSFS_mount(dir.c_str(), "/", 0)) {
    if (error) *error = "cannot mount save directory " + dir + ": " + last_physfs_error();
    s.save_dir.clear();
    return false;
  }
  s.identity = *clean;
  s.save_dir = dir;
  return true;
}

const std::string& get_identity() {
  return state().identity;
}

std::string get_save_directory() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.save_dir;
}

bool mount(const std::string& real_path, const std::string& mount_point, bool append,
           std::string* error) {
  if (!init()) return false;
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (!append && !s.save_dir.empty()) {
    // Keep the save directory in front: take it out, prepend the new mount, put it back.
    PHYSFS_unmount(s.save_dir.c_str());
    bool ok = PHYSFS_mount(real_path.c_str(), mount_point.c_str(), 0) != 0;
    std::string err = ok ? "" : last_physfs_error();
    PHYSFS_mount(s.save_dir.c_str(), "/", 0);
    if (!ok && error) *error = err;
    return ok;
  }
  if (!PHYSFS_mount(real_path.c_str(), mount_point.c_str(), append ? 1 : 0)) {
    if (error) *error = last_physfs_error();
    return false;
  }
  return true;
}

bool unmount(const std::string& real_path) {
  if (!is_initialized()) return false;
  return PHYSFS_unmount(real_path.c_str()) != 0;
}

std::vector<std::string> get_search_path() {
  std::vector<std::string> out;
  if (!is_initialized()) return out;
  char** list = PHYSFS_getSearchPath();
  if (!list) return out;
  for (char** p = list; *p; ++p) out.emplace_back(*p);
  PHYSFS_freeList(list);
  return out;
}

namespace {

// A real file outside the virtual tree, allowed for absolute paths (system fonts, tools).
std::optional<std::string> read_real(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

}  // namespace

std::optional<std::string> read(const std::string& path, std::string* error) {
  auto clean = normalize(path);
  if (clean && is_initialized()) {
    if (PHYSFS_File* f = PHYSFS_openRead(clean->c_str())) {
      std::string data;
      PHYSFS_sint64 len = PHYSFS_fileLength(f);
      if (len > 0) data.reserve(size_t(len));
      char buf[65536];
      for (;;) {
        PHYSFS_sint64 n = PHYSFS_readBytes(f, buf, sizeof buf);
        if (n < 0) {
          if (error) *error = "read error in " + path + ": " + last_physfs_error();
          PHYSFS_close(f);
          return std::nullopt;
        }
        if (n == 0) break;
        data.append(buf, size_t(n));
      }
      PHYSFS_close(f);
      return data;
    }
  }
  if (!path.empty() && path[0] == '/') {
    if (auto d = read_real(path)) return d;
  }
  if (error) *error = "file not found: " + path;
  return std::nullopt;
}

std::optional<FileInfo> get_info(const std::string& path) {
  auto clean = normalize(path);
  if (clean && is_initialized()) {
    PHYSFS_Stat st;
    if (PHYSFS_stat(clean->c_str(), &st)) {
      FileInfo fi;
      switch (st.filetype) {
        case PHYSFS_FILETYPE_REGULAR:
          fi.type = FileType::file;
          break;
        case PHYSFS_FILETYPE_DIRECTORY:
          fi.type = FileType::directory;
          break;
        case PHYSFS_FILETYPE_SYMLINK:
          fi.type = FileType::symlink;
          break;
        default:
          fi.type = FileType::other;
      }
      fi.size = st.filesize;
      fi.modtime = st.modtime;
      return fi;
    }
  }
  if (!path.empty() && path[0] == '/') {
    std::error_code ec;
    auto st = std::filesystem::status(path, ec);
    if (!ec && std::filesystem::exists(st)) {
      FileInfo fi;
      fi.type = std::filesystem::is_directory(st)      ? FileType::directory
                : std::filesystem::is_regular_file(st) ? FileType::file
                                                       : FileType::other;
      if (fi.type == FileType::file) fi.size = int64_t(std::filesystem::file_size(path, ec));
      return fi;
    }
  }
  return std::nullopt;
}

bool exists(const std::string& path) {
  return get_info(path).has_value();
}

bool is_file(const std::string& path) {
  auto i = get_info(path);
  return i && i->type == FileType::file;
}

bool is_directory(const std::string& path) {
  auto i = get_info(path);
  return i && i->type == FileType::directory;
}

std::vector<std::string> get_directory_items(const std::string& path) {
  std::vector<std::string> out;
  auto clean = normalize(path);
  PHYSFS_Stat st;
  if (clean && is_initialized() && PHYSFS_stat(clean->c_str(), &st)) {
    char** list = PHYSFS_enumerateFiles(clean->c_str());
    if (!list) return out;
    for (char** p = list; *p; ++p) out.emplace_back(*p);
    PHYSFS_freeList(list);
  } else if (!path.empty() && path[0] == '/') {
    // Not in the tree: an absolute path lists the real folder, as reads and lookups fall back.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
         it.increment(ec)) {
      out.push_back(it->path().filename().string());
    }
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string get_real_directory(const std::string& path) {
  auto clean = normalize(path);
  if (!clean || !is_initialized()) return "";
  const char* d = PHYSFS_getRealDir(clean->c_str());
  return d ? d : "";
}

std::string save_path(const std::string& path) {
  auto clean = normalize(path);
  std::string dir = get_save_directory();
  if (!clean || clean->empty() || dir.empty()) return "";
  return dir + "/" + *clean;
}

namespace {

bool make_parent(const std::string& real, std::string* error) {
  std::error_code ec;
  auto parent = std::filesystem::path(real).parent_path();
  std::filesystem::create_directories(parent, ec);
  if (ec) {
    if (error) *error = "cannot make folder " + parent.string() + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace

bool write(const std::string& path, std::string_view data, std::string* error) {
  std::string real = save_path(path);
  if (real.empty()) {
    if (error) *error = "cannot write '" + path + "': no save directory or bad path";
    return false;
  }
  if (!make_parent(real, error)) return false;
  std::string tmp = real + ".tmp";
  {
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
      if (error) *error = "cannot open " + tmp + " for writing";
      return false;
    }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = std::fflush(f) == 0 && ok;
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
      std::remove(tmp.c_str());
      if (error) *error = "cannot write " + tmp;
      return false;
    }
  }
  std::error_code ec;
  std::filesystem::rename(tmp, real, ec);
  if (ec) {
    std::remove(tmp.c_str());
    if (error) *error = "cannot replace " + real + ": " + ec.message();
    return false;
  }
  return true;
}

bool append(const std::string& path, std::string_view data, std::string* error) {
  std::string real = save_path(path);
  if (real.empty()) {
    if (error) *error = "cannot write '" + path + "': no save directory or bad path";
    return false;
  }
  if (!make_parent(real, error)) return false;
  std::FILE* f = std::fopen(real.c_str(), "ab");
  if (!f) {
    if (error) *error = "cannot open " + real + " for appending";
    return false;
  }
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok && error) *error = "cannot append to " + real;
  return ok;
}

bool create_directory(const std::string& path, std::string* error) {
  std::string real = save_path(path);
  if (real.empty()) {
    if (error) *error = "bad path '" + path + "'";
    return false;
  }
  std::error_code ec;
  std::filesystem::create_directories(real, ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  return true;
}

bool remove(const std::string& path, std::string* error) {
  std::string real = save_path(path);
  if (real.empty()) {
    if (error) *error = "bad path '" + path + "'";
    return false;
  }
  std::error_code ec;
  bool ok = std::filesystem::remove(real, ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  if (!ok && error) *error = "no such file";
  return ok;
}

std::string get_source_base_directory() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return get_working_directory();
  return exe.parent_path().string();
}

std::string get_working_directory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? "" : p.string();
}

std::string get_user_directory() {
  const char* h = std::getenv("HOME");
  return h ? h : "";
}

bool is_fused() {
  return false;
}

}  // namespace platform::fs
