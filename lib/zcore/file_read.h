// Reading a whole file of the machine: its length first, then all its bytes with one sized
// read into a buffer of that length. Every reader of real files goes through here (the data
// files, the stage files, the asset files, the platform's file system outside its virtual tree).
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace zcore {

enum class FileReadStatus {
  ok,
  missing,     // no such file
  not_a_file,  // a folder, a device or a pipe: nothing is read from it
  too_long,    // longer than the caller's bound: refused before it is read
  unreadable,  // it exists but could not be opened or read
};

struct FileRead {
  FileReadStatus status = FileReadStatus::missing;
  std::string bytes;  // the whole file when ok (NUL bytes and all; empty for an empty file)
  int error = 0;      // the system's error number of a missing or unreadable file, else 0
  bool ok() const { return status == FileReadStatus::ok; }
};

// Reads the regular file `path` whole. A file longer than `max_bytes` is refused unread.
FileRead read_file(const std::string& path, size_t max_bytes = std::numeric_limits<size_t>::max());

}  // namespace zcore
