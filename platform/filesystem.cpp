/*
 * Lookups and reads ask PhysicsFS's virtual tree first, and most of them fall back to the real
 * disk when the tree has no match. Changes bypass PhysicsFS: write, append, create_directory and
 * remove turn their path into a real one with save_path() and then use POSIX or std::filesystem
 * calls. Both sides clean paths with normalize(). One State, guarded by a mutex, holds the started
 * flag, the identity and the save directory. set_identity() has to succeed before anything can be
 * saved; it records the folder without mounting it, so saved files show in the tree only after a
 * mount() of that folder.
 */
#include "platform/filesystem.h"

#include <fcntl.h>
#include <physfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "lib/zcore/file_read.h"
#include "lib/zcore/log.h"

namespace platform::fs {

namespace {

zcore::Logger& log() {
  static zcore::Logger& l = zcore::log::root().child("filesystem");
  return l;
}

// The mutex is not recursive: code holding it must not call init() or get_save_directory(), which
// lock it themselves.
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

// Fetching the code also resets it in PhysicsFS, so call this once per failure and before further
// PhysicsFS calls.
std::string last_physfs_error() {
  PHYSFS_ErrorCode code = PHYSFS_getLastErrorCode();
  const char* msg = PHYSFS_getErrorByCode(code);
  return msg ? msg : "unknown error";
}

// An empty variable counts as unset. With only HOME=/home/u set, the result is
// /home/u/.local/share, and the temporary folder is the last resort.
std::string data_home() {
  if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return x;
  if (const char* h = std::getenv("HOME"); h && *h) return std::string(h) + "/.local/share";
  return std::filesystem::temp_directory_path().string();
}

}  // namespace

// Gives a relative path with single forward slashes: "/a\\b/./c/" becomes "a/b/c", while "", "."
// and "/" become "", the root of the tree. Any ".." part is refused even where it would stay
// inside, as in "a/../b", and so is a colon in second place, as in "C:/x". Callers must tell
// nullopt (refused) from an empty string (root).
std::optional<std::string> normalize(std::string_view path) {
  std::string out;
  size_t i = 0;
  if (path.size() >= 2 && path[1] == ':') return std::nullopt;
  // The bound includes size() so that the last part is handled too; at i == size() the part is
  // empty and adds nothing.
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
  // A library that is already running is taken over, since a second PHYSFS_init would fail.
  if (!PHYSFS_isInit() && !PHYSFS_init(argv0)) {
    log().error("PhysicsFS failed to start: %s", last_physfs_error());
    return false;
  }
  // PhysicsFS ignores symbolic links unless told otherwise, so linked files in mounted folders
  // would seem missing.
  PHYSFS_permitSymbolicLinks(1);
  s.initialized = true;
  return true;
}

bool is_initialized() {
  return state().initialized;
}

// Clearing the save directory makes save_path() give "" again, so writes fail until the next
// set_identity().
void deinit() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  if (PHYSFS_isInit()) PHYSFS_deinit();
  s.initialized = false;
  s.identity.clear();
  s.save_dir.clear();
}

bool set_identity(const std::string& identity, std::string* error) {
  // Runs before the lock is taken, because init() locks the same mutex.
  if (!init()) {
    if (error) *error = "file system not started";
    return false;
  }
  State& s = state();
  std::lock_guard lock(s.mutex);
  auto clean = normalize(identity);
  // The identity must be one folder name: "demo/" passes as "demo", while "a/b", "." and ".." are
  // refused.
  if (!clean || clean->empty() || clean->find('/') != std::string::npos) {
    if (error) *error = "bad identity '" + identity + "'";
    return false;
  }
  std::string dir;
  // The override is the whole save directory; the identity is not added to it.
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
  // Resolves links in the save directory's own path here, so that folders_stay_inside() need only
  // look at the folders below it.
  dir = std::filesystem::weakly_canonical(dir, ec).string();
  s.identity = *clean;
  s.save_dir = dir;
  return true;
}

// The reference is to the shared string, so a later set_identity() or deinit() changes what the
// caller sees; copy it to keep it.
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
  // Appending puts the mount last in the search order, so earlier mounts win for the same name;
  // otherwise it goes first and hides them.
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
  // The list ends with a null pointer and belongs to PhysicsFS, so the names are copied before it
  // is freed.
  for (char** p = list; *p; ++p) out.emplace_back(*p);
  PHYSFS_freeList(list);
  return out;
}

// A real file outside the virtual tree (read() allows it for absolute paths: system fonts,
// tools).
std::optional<std::string> read_real(const std::string& path) {
  zcore::FileRead r = zcore::read_file(path);
  if (!r.ok()) return std::nullopt;
  return std::move(r.bytes);
}

// Once the tree opens the file, its outcome is final: a read error there does not go on to the
// real disk. An empty file gives an empty string, not nullopt.
std::optional<std::string> read(const std::string& path, std::string* error) {
  auto clean = normalize(path);
  if (clean && is_initialized()) {
    if (PHYSFS_File* f = PHYSFS_openRead(clean->c_str())) {
      std::string data;
      const PHYSFS_sint64 len = PHYSFS_fileLength(f);
      if (len >= 0) {
        // One sized read of the whole file.
        data.resize(size_t(len));
        const PHYSFS_sint64 n = len > 0 ? PHYSFS_readBytes(f, data.data(), PHYSFS_uint64(len)) : 0;
        // A short read counts as an error too, so a caller never gets a truncated file as if it
        // were whole.
        if (n != len) {
          if (error) *error = "read error in " + path + ": " + last_physfs_error();
          PHYSFS_close(f);
          return std::nullopt;
        }
      } else {
        // A length the archive cannot tell: in blocks to the end.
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
      }
      PHYSFS_close(f);
      return data;
    }
  }
  // Only absolute paths get the fallback; a relative name missing from the tree is not looked up
  // in the working directory.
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
    // status() follows links, so this branch reports the target's type and never symlink. The
    // modification time keeps its default here.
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
  // The stat separates a path missing from the tree, which may fall back, from an empty folder,
  // which gives an empty list.
  if (clean && is_initialized() && PHYSFS_stat(clean->c_str(), &st)) {
    char** list = PHYSFS_enumerateFiles(clean->c_str());
    if (!list) return out;
    for (char** p = list; *p; ++p) out.emplace_back(*p);
    PHYSFS_freeList(list);
  } else if (!path.empty() && path[0] == '/') {
    // Not in the tree: an absolute path lists the real folder, as reads and lookups fall back.
    std::error_code ec;
    // increment(ec) is used because ++ would throw; on an error the loop ends and the names
    // gathered so far are kept.
    for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end;
         it.increment(ec)) {
      out.push_back(it->path().filename().string());
    }
  }
  // unique() drops only neighbouring equals, so the sort must come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Gives the mounted folder or archive that holds the path, not the path's parent: for "a/b.txt"
// found in a mount of /game it is "/game".
std::string get_real_directory(const std::string& path) {
  auto clean = normalize(path);
  if (!clean || !is_initialized()) return "";
  const char* d = PHYSFS_getRealDir(clean->c_str());
  return d ? d : "";
}

// Finds a file that can be opened directly on disk. With /opt/g mounted at "/data/", "data/a.png"
// loses "data/" and becomes /opt/g/a.png. For a file inside an archive the joined path is no
// regular file, so the result is "".
std::string get_real_file(const std::string& path) {
  auto regular = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  };
  auto clean = normalize(path);
  if (clean && is_initialized()) {
    if (const char* dir = PHYSFS_getRealDir(clean->c_str())) {
      // The tree path is the mount point followed by the path inside the mounted folder.
      std::string mount = PHYSFS_getMountPoint(dir) ? PHYSFS_getMountPoint(dir) : "";
      while (!mount.empty() && mount.front() == '/') mount.erase(0, 1);
      if (clean->compare(0, mount.size(), mount) == 0) {
        const std::string file = std::string(dir) + "/" + clean->substr(mount.size());
        if (regular(file)) return file;
      }
      // The tree's match hides any real file of the same name, so there is no fallback from here.
      return "";
    }
  }
  return regular(path) ? path : "";
}

namespace {

// Whether the folders on the way from the save directory to `rel` are real folders (or not
// made yet): a folder that is a symbolic link would carry the write outside.
bool folders_stay_inside(const std::string& dir, const std::string& rel) {
  // For "a/b/c.txt" this checks "a" and "a/b" but not the last name, which callers handle
  // themselves.
  for (size_t i = rel.find('/'); i != std::string::npos; i = rel.find('/', i + 1)) {
    std::error_code ec;
    // symlink_status() does not follow the link, so a link to a folder is not taken for a folder
    // and is refused below.
    auto st = std::filesystem::symlink_status(dir + "/" + rel.substr(0, i), ec);
    if (ec || !std::filesystem::exists(st)) return true;  // the rest is made afresh
    if (!std::filesystem::is_directory(st)) return false;
  }
  return true;
}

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

// Reads errno as it stands, so messages are built before the clean-up ::close(), which could
// change it.
std::string errno_text() {
  return std::strerror(errno);
}

}  // namespace

// An empty result means refusal: a bad path, the save directory itself, no identity set yet, or a
// linked folder on the way.
std::string save_path(const std::string& path) {
  auto clean = normalize(path);
  std::string dir = get_save_directory();
  if (!clean || clean->empty() || dir.empty()) return "";
  if (!folders_stay_inside(dir, *clean)) return "";
  return dir + "/" + *clean;
}

bool write_new_file(const std::string& real_path, std::string_view data, std::string* error) {
  // A stale file or a link at the name goes first, so that the create below is exclusive and
  // never follows a link somewhere else.
  if (::unlink(real_path.c_str()) != 0 && errno != ENOENT) {
    if (error) *error = "cannot remove " + real_path + ": " + errno_text();
    return false;
  }
  // O_EXCL makes the call fail if something takes the name between the unlink and here.
  int fd = ::open(real_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "cannot create " + real_path + ": " + errno_text();
    return false;
  }
  const char* p = data.data();
  size_t left = data.size();
  // write() may take fewer bytes than asked: if 4 of 10 go out, p moves by 4 and 6 are left. Empty
  // data skips the loop and leaves an empty file.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = "cannot write " + real_path + ": " + errno_text();
      ::close(fd);
      return false;
    }
    p += n;
    left -= size_t(n);
  }
  // The data must reach the disk before write() renames the file, or a crash could leave the final
  // name on incomplete contents.
  if (::fsync(fd) != 0) {
    if (error) *error = "cannot flush " + real_path + ": " + errno_text();
    ::close(fd);
    return false;
  }
  // close() can report a late write error, so its result counts as well.
  if (::close(fd) != 0) {
    if (error) *error = "cannot close " + real_path + ": " + errno_text();
    return false;
  }
  return true;
}

bool write(const std::string& path, std::string_view data, std::string* error) {
  std::string real = save_path(path);
  if (real.empty()) {
    if (error) *error = "cannot write '" + path + "': no save directory or bad path";
    return false;
  }
  if (!make_parent(real, error)) return false;
  // The temporary file sits in the same folder, because a rename replaces in one step only within
  // a file system. Until then the old file stays whole. Anything already at the ".tmp" name is
  // removed.
  std::string tmp = real + ".tmp";
  if (!write_new_file(tmp, data, error)) {
    ::unlink(tmp.c_str());
    return false;
  }
  // The rename replaces whatever is at the name, a link included, and never writes through it.
  std::error_code ec;
  std::filesystem::rename(tmp, real, ec);
  if (ec) {
    ::unlink(tmp.c_str());
    if (error) *error = "cannot replace " + real + ": " + ec.message();
    return false;
  }
  return true;
}

// Works on the file in place, unlike write(): a failure midway leaves the bytes already added, and
// nothing is flushed to disk explicitly.
bool append(const std::string& path, std::string_view data, std::string* error) {
  std::string real = save_path(path);
  if (real.empty()) {
    if (error) *error = "cannot write '" + path + "': no save directory or bad path";
    return false;
  }
  if (!make_parent(real, error)) return false;
  // A link at the name is refused, not followed.
  int fd = ::open(real.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (error) *error = "cannot open " + real + " for appending: " + errno_text();
    return false;
  }
  const char* p = data.data();
  size_t left = data.size();
  bool ok = true;
  while (ok && left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    ok = n >= 0;
    if (ok) {
      p += n;
      left -= size_t(n);
    }
  }
  // close() stands first so that it runs even after a failed write; the other order would leak the
  // descriptor.
  ok = ::close(fd) == 0 && ok;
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
  // Makes missing parents too, and a folder that already exists is no error.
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
  // Removes a link itself, not its target, and fails on a folder that is not empty. False without
  // an error code means that nothing was there.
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
  // This link to the running program exists on Linux; where it cannot be read, the working
  // directory stands in.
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
