/*
 * Turns save names into parsed tables and back, with DirectoryFileSystem doing the POSIX file work
 * and StorageIoGeneric the parsing, caching and replacing on top of it. A load looks in
 * cache_data, then cache_str, then the folder, and fills both maps from what it parsed; a write
 * compares against cache_str and refreshes both maps after the rename. Removal, setting aside and
 * a forced load drop both entries first, so the two maps must change together. Names are checked
 * in the folder operations, not in the layer above them.
 */
#include "all/storage_io_generic.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "lib/zcore/file_read.h"
#include "lib/zcore/log.h"
#include "lib/zcore/persistence.h"
#include "lib/zcore/save_reader.h"
#include "platform/filesystem.h"

namespace storage_io {

namespace {

zcore::Logger& log_ = zcore::log::root().child("storage_io_generic");

std::string errno_text(int e) {
  return std::strerror(e);
}

// A plain file name: no folder steps, so a name can never leave the save directory.
bool plain_name(const std::string& name) {
  // The backslash is refused too, although POSIX allows it in a name. An embedded NUL would cut
  // the path short at c_str(), so that a check on the full name and the system call would speak of
  // different files.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Flushes a folder's entry list, so that a rename inside it survives a power cut.
void sync_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  // A folder that cannot be opened is passed over: the rename or removal has already happened, and
  // only its flush to the device is lost.
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// DirectoryFileSystem

DirectoryFileSystem::DirectoryFileSystem(std::filesystem::path root) : root_(std::move(root)) {}

std::filesystem::path DirectoryFileSystem::path_of(const std::string& name) const {
  // Joining an absolute path would replace the root altogether, so callers must pass the name
  // through plain_name first.
  return root_ / name;
}

FileRead DirectoryFileSystem::read(const std::string& name) {
  FileRead r;
  if (!plain_name(name)) {
    r.status = FileRead::Status::failed;
    r.message = "not a plain file name";
    return r;
  }
  zcore::FileRead whole = zcore::read_file(path_of(name).string(), max_file_size);
  switch (whole.status) {
    case zcore::FileReadStatus::ok:
      r.status = FileRead::Status::ok;
      r.text = std::move(whole.bytes);
      return r;
    case zcore::FileReadStatus::missing:
      // Only a save that is not there is missing; a save folder that is no folder is a fault.
      r.status = whole.error == ENOENT ? FileRead::Status::missing : FileRead::Status::failed;
      r.message = errno_text(whole.error);
      return r;
    case zcore::FileReadStatus::too_long:
      r = FileRead{FileRead::Status::failed, {}, "file too large"};
      return r;
    case zcore::FileReadStatus::not_a_file:
      r.status = FileRead::Status::failed;
      r.message = "not a regular file";
      return r;
    case zcore::FileReadStatus::unreadable:
      break;
  }
  r.status = FileRead::Status::failed;
  // An error number of 0 means the reader gave no system error, and the fixed text stands in for
  // it.
  r.message = whole.error ? errno_text(whole.error) : std::string("read error");
  return r;
}

bool DirectoryFileSystem::write(const std::string& name, std::string_view text,
                                std::string& message) {
  if (!plain_name(name)) {
    message = "not a plain file name";
    return false;
  }
  std::error_code ec;
  // The error code is not looked at: if the folder could not be made, creating the file inside it
  // fails and supplies the message.
  std::filesystem::create_directories(root_, ec);
  return platform::fs::write_new_file(path_of(name).string(), text, &message);
}

bool DirectoryFileSystem::rename(const std::string& from, const std::string& to, bool replace,
                                 std::string& message) {
  if (!plain_name(from) || !plain_name(to)) {
    message = "not a plain file name";
    return false;
  }
  std::filesystem::path a = path_of(from), b = path_of(to);
  if (replace) {
    if (::rename(a.c_str(), b.c_str()) != 0) {
      message = errno_text(errno);
      return false;
    }
  } else {
    // The flag makes the test and the rename one step in the kernel, so nothing can take the
    // target name between them.
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE) != 0) {
      // EINVAL can mean that the file system does not know the flag, and ENOSYS that the kernel
      // lacks the call. Any other error, such as EEXIST for a taken name, is final.
      if (errno != EINVAL && errno != ENOSYS) {
        message = errno_text(errno);
        return false;
      }
      // File systems without the no-replace rename: check first (one process owns the folder).
      std::error_code ec;
      if (std::filesystem::exists(b, ec)) {
        message = errno_text(EEXIST);
        return false;
      }
      if (::rename(a.c_str(), b.c_str()) != 0) {
        message = errno_text(errno);
        return false;
      }
    }
  }
  sync_folder(root_);
  return true;
}

bool DirectoryFileSystem::remove(const std::string& name, std::string& message) {
  if (!plain_name(name)) {
    message = "not a plain file name";
    return false;
  }
  // This removes a symbolic link itself and not its target. A name that does not exist is a
  // failure here, with the text of ENOENT.
  if (::unlink(path_of(name).c_str()) != 0) {
    message = errno_text(errno);
    return false;
  }
  sync_folder(root_);
  return true;
}

bool DirectoryFileSystem::exists(const std::string& name) {
  if (!plain_name(name)) return false;
  // A link counts by itself, dangling or not: the name is taken either way.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path_of(name), ec));
}

// ---------------------------------------------------------------------------------------
// Deep values

void release(const zcore::Value& v) {
  zcore::break_cycles(v);
}

// ---------------------------------------------------------------------------------------
// StorageIoGeneric

std::string temporary_name(const std::string& name) {
  // The name is fixed for each file, slot_1.tbl giving slot_1.tbl.tmp, so leftovers of an
  // interrupted write are replaced by the next one and do not pile up.
  return name + ".tmp";
}

StorageIoGeneric::StorageIoGeneric(std::shared_ptr<SaveFileSystem> files)
    : files_(std::move(files)) {}

LoadResult StorageIoGeneric::load_file(const std::string& name, bool force_load) {
  if (force_load) {
    // Both entries must go, or the lookups below would answer from memory. Tables handed out
    // earlier live on with their holders but are no longer the cached ones.
    cache_str.erase(name);
    cache_data.erase(name);
  }
  if (auto it = cache_data.find(name); it != cache_data.end()) {
    log_.debug("loading file %s from cache_data", name);
    return {true, it->second, LoadResult::Status::ok, true};
  }
  std::string text;
  if (auto it = cache_str.find(name); it != cache_str.end()) {
    log_.debug("loading file %s from cache_str", name);
    text = it->second;
  } else {
    log_.debug("loading file %s from filesystem", name);
    FileRead r = files_->read(name);
    if (r.status == FileRead::Status::failed) {
      log_.error("error reading %s", name);
      log_.debug("reading %s failed: %s", name, r.message);
      return {false, {}, LoadResult::Status::unreadable};
    }
    if (r.status == FileRead::Status::missing) {
      log_.info("error reading %s. %s", name, r.message);
      return {false, {}, LoadResult::Status::missing};
    }
    text = std::move(r.text);
  }
  zcore::SaveReadResult parsed = zcore::read_save_text(text);
  if (parsed.ok && zcore::nests_deeper_than(parsed.value)) {
    // The refused table may be a very long chain, so it is taken apart before the assignment below
    // drops it.
    release(parsed.value);
    parsed = {false, {}, "tables nest deeper than " + std::to_string(zcore::kMaxSaveDepth), false};
  }
  if (!parsed.ok) {
    if (parsed.build_failed) {
      log_.error("error evaluating chunk. %s", parsed.error);
    } else {
      log_.error("error parsing %s. %s", name, parsed.error);
    }
    return {false, {}, LoadResult::Status::damaged};
  }
  // A text that yields nil or false still loads as ok but is not cached, so the next load reads
  // the file again.
  if (parsed.value.truthy()) {
    cache_str[name] = text;
    cache_data[name] = parsed.value;
  }
  return {true, parsed.value, LoadResult::Status::ok};
}

bool StorageIoGeneric::write_file(const std::string& name, const zcore::Value& table) {
  // A record the next load would refuse is not written: the file keeps what it held.
  if (zcore::nests_deeper_than(table)) {
    log_.error("refusing to write %s: its tables nest deeper than %d, so it would not load back",
               name, zcore::kMaxSaveDepth);
    return false;
  }
  std::string text = zcore::persistence::serialize_to_string(table);
  // The comparison uses text because the caller's table is often the cached one, already edited;
  // comparing tables would then find no change. Setting gems from 5 to 7 alters the text and is
  // written, and saving again without an edit is skipped.
  if (auto it = cache_str.find(name); it != cache_str.end() && it->second == text) {
    log_.debug("written file %s has no changes. skipping...", name);
    return true;
  }
  log_.debug("writing file %s.", name);
  // The old file stays whole until the new text is safely beside it.
  std::string tmp = temporary_name(name);
  std::string message, ignored;
  if (!files_->write(tmp, text, message)) {
    log_.error("writing %s failed: %s", tmp, message);
    files_->remove(tmp, ignored);
    return false;
  }
  if (!files_->rename(tmp, name, true, message)) {
    log_.error("replacing %s failed: %s", name, message);
    files_->remove(tmp, ignored);
    return false;
  }
  // Only a text that reached the file may stand for it: after a failed write the next save of
  // the same data must try again.
  cache_str[name] = std::move(text);
  // The caller's own table becomes the cached one, so its later edits show in loads even before
  // they are written.
  cache_data[name] = table;
  return true;
}

bool StorageIoGeneric::remove_file(const std::string& name) {
  // The entries go even if the removal then fails, so the next load asks the file system what is
  // there.
  cache_str.erase(name);
  cache_data.erase(name);
  log_.debug("removing file %s", name);
  std::string message;
  if (!files_->remove(name, message)) {
    log_.debug("removing %s failed: %s", name, message);
    return false;
  }
  return true;
}

std::optional<std::string> StorageIoGeneric::keep_aside(const std::string& name,
                                                        const std::string& why) {
  cache_str.erase(name);
  cache_data.erase(name);
  // The name is split at its last dot so the extension survives; a name without a dot just gets
  // the reason and number at its end.
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  std::string message;
  for (int n = 1; n <= 999; ++n) {
    std::string kept = stem + "." + why + "-" + std::to_string(n) + ext;
    if (files_->exists(kept)) continue;
    if (files_->rename(name, kept, false, message)) return kept;
    if (files_->exists(kept)) continue;  // taken in between: try the next number
    // The numbered name is still free, so the rename failed for another reason, and a higher
    // number would not help.
    log_.error("could not keep %s file %s as %s: %s", why, name, kept, message);
    return std::nullopt;
  }
  log_.error("could not keep %s file %s: every numbered name is taken", why, name);
  return std::nullopt;
}

}  // namespace storage_io
