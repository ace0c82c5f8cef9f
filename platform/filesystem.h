// The framework's file system (PhysicsFS): one virtual tree of mounted content folders and
// archives, and beside it the save directory, the only place that is written.
//
// Paths are virtual: "vh2-phone/data/screens.tbl", "settings.tbl". Reads search the content
// mounts in the order they were mounted. The save directory is not part of that tree: a file
// placed there never stands in for content (save files are read by the storage layer, straight
// from the folder). Writes go to the save directory only; a path with ".." parts or a drive, or
// one through a folder of the save directory that is a symbolic link, is refused, and a write
// never follows a link at the file's own name.
//
// The save directory is <user data folder>/<identity> (XDG_DATA_HOME, else ~/.local/share),
// made when the identity is set. The environment variable VH_SAVE_DIR, when set, names the save
// directory itself (tests and headless runs use a temporary folder).
//
// Every function may be called from any thread (PhysicsFS serialises its own work).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::fs {

// Starts PhysicsFS; argv0 may be null. Safe to call more than once.
bool init(const char* argv0 = nullptr);
bool is_initialized();
// Stops PhysicsFS and forgets every mount (tests).
void deinit();

// The save identity: the name of the save directory, which is made when missing.
bool set_identity(const std::string& identity, std::string* error = nullptr);
const std::string& get_identity();
// Real path of the save directory ("" before set_identity).
std::string get_save_directory();

// Mounts a real folder or archive (.zip/.dat) at a virtual point; `append` puts it behind what
// is already visible, else in front of it.
bool mount(const std::string& real_path, const std::string& mount_point = "/", bool append = true,
           std::string* error = nullptr);
bool unmount(const std::string& real_path);
// Real paths of everything mounted, in search order.
std::vector<std::string> get_search_path();

// Reading.
std::optional<std::string> read(const std::string& path, std::string* error = nullptr);
// A real file of the machine (outside the virtual tree), read whole with one sized read.
std::optional<std::string> read_real(const std::string& path);
bool exists(const std::string& path);
enum class FileType { file, directory, symlink, other };
struct FileInfo {
  FileType type = FileType::other;
  int64_t size = -1;
  int64_t modtime = -1;
};
std::optional<FileInfo> get_info(const std::string& path);
bool is_file(const std::string& path);
bool is_directory(const std::string& path);
// Names (not paths) of the entries of a folder, merged over every mount, sorted. An absolute
// path that is not in the tree lists the real folder, as `read` and `get_info` fall back.
std::vector<std::string> get_directory_items(const std::string& path);
// The real folder or archive that holds `path`, or "".
std::string get_real_directory(const std::string& path);
// The file on disk that `path` of the tree is (or `path` itself, a real file outside the tree);
// "" when it lies in an archive or nowhere.
std::string get_real_file(const std::string& path);

// Writing (save directory only). `write` replaces the file whole: the new content goes to a
// temporary file made afresh that is renamed over the old one, so a crash never leaves half a
// file, and a link at the name is replaced, never written through. `append` refuses a link at
// the name.
bool write(const std::string& path, std::string_view data, std::string* error = nullptr);
bool append(const std::string& path, std::string_view data, std::string* error = nullptr);
bool create_directory(const std::string& path, std::string* error = nullptr);
// Removes a file or an empty folder of the save directory.
bool remove(const std::string& path, std::string* error = nullptr);
// The real path in the save directory that a virtual path would be written to, or "" when the
// path is refused.
std::string save_path(const std::string& path);

// Writes `data` as a new file at a real path, flushed to the device: whatever was at that name
// (a stale file, a symbolic link) is removed first and the file is created exclusively, so no
// link is ever followed. The caller renames it into place.
bool write_new_file(const std::string& real_path, std::string_view data,
                    std::string* error = nullptr);

// Folders of the running program.
std::string get_source_base_directory();  // the folder that holds the executable
std::string get_working_directory();
std::string get_user_directory();
// Whether the game runs packaged (its content fused into the executable). Never on the desktop.
bool is_fused();

// A virtual path made safe: "/" separators, no "." or empty parts; nullopt when it has ".."
// parts or a drive letter.
std::optional<std::string> normalize(std::string_view path);

}  // namespace platform::fs
