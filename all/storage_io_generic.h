// The storage file layer: reads, writes and removes the save files (settings, global record,
// slots) and keeps the last text and table of each file in memory.
//
// Saves are table-literal text made by the persistence writer and read back by the strict
// save reader. A load returns the cached table of the file, so every caller shares it; a write
// whose text equals the cached text touches nothing. Writes and loads refuse the same records:
// those whose tables chain deeper than zcore::kMaxSaveDepth, so whatever is written loads back.
//
// Files are reached through `SaveFileSystem` (whole-file reads and writes in the save
// directory). Every write goes to a temporary file, made afresh, that is then renamed over the
// old one, so a crash or a full disk never leaves a truncated save behind, a symbolic link at
// either name never carries the text outside the folder, and the caches change only once the
// file is safely in place.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/zcore/value.h"

namespace storage_io {

// ---------------------------------------------------------------------------------------
// File access

struct FileRead {
  enum class Status { ok, missing, failed };
  Status status = Status::missing;
  std::string text;
  std::string message;  // the file system's message when not ok
};

// Whole-file access to the save directory; names are plain file names inside it.
class SaveFileSystem {
 public:
  virtual ~SaveFileSystem() = default;
  virtual FileRead read(const std::string& name) = 0;
  // Writes `text` as a new file `name`, flushed to the device: what was at the name before (a
  // stale file, a symbolic link) is replaced, never written through. False with a message when
  // anything fails (the file may then hold part of the text).
  virtual bool write(const std::string& name, std::string_view text, std::string& message) = 0;
  // Renames `from` to `to`. With `replace` an existing `to` is replaced in one step; without,
  // the rename fails when `to` exists.
  virtual bool rename(const std::string& from, const std::string& to, bool replace,
                      std::string& message) = 0;
  virtual bool remove(const std::string& name, std::string& message) = 0;
  // Whether anything is at the name, a symbolic link included (dangling or not).
  virtual bool exists(const std::string& name) = 0;
};

// The save directory as a folder of the host's file system.
class DirectoryFileSystem : public SaveFileSystem {
 public:
  explicit DirectoryFileSystem(std::filesystem::path root);
  const std::filesystem::path& root() const { return root_; }

  FileRead read(const std::string& name) override;
  bool write(const std::string& name, std::string_view text, std::string& message) override;
  bool rename(const std::string& from, const std::string& to, bool replace,
              std::string& message) override;
  bool remove(const std::string& name, std::string& message) override;
  bool exists(const std::string& name) override;

  // Save files larger than this are refused as unreadable rather than read into memory.
  static constexpr uintmax_t max_file_size = 64u << 20;

 private:
  std::filesystem::path path_of(const std::string& name) const;
  std::filesystem::path root_;
};

// ---------------------------------------------------------------------------------------
// File layers

struct LoadResult {
  // How the load went: `damaged` is a file that exists but holds no save text (or a value
  // that cannot be built), `unreadable` one that exists but could not be read.
  enum class Status { ok, missing, unreadable, damaged };
  bool ok = false;
  zcore::Value value;
  Status status = Status::missing;
  // Whether the value is the cached table of an earlier load or write (others may hold it).
  bool cached = false;
};

// What `storage` asks of a file layer.
class FileLayer {
 public:
  virtual ~FileLayer() = default;
  virtual LoadResult load_file(const std::string& name, bool force_load) = 0;
  virtual bool write_file(const std::string& name, const zcore::Value& table) = 0;
  virtual bool remove_file(const std::string& name) = 0;
  // Moves a file out of the way under a numbered name beside it that says why ("slot_1.tbl"
  // kept as "damaged" becomes "slot_1.damaged-1.tbl", then -2 ...), never replacing a file;
  // drops its cache entries. The new name, or nullopt when the file could not be moved.
  virtual std::optional<std::string> keep_aside(const std::string& name,
                                                const std::string& why) = 0;
  virtual bool commit() = 0;
  virtual void update(double dt) {}
  virtual bool is_busy() const = 0;
  virtual bool is_pending() const = 0;
};

// The layer of this build: every write reaches the save directory at once.
class StorageIoGeneric : public FileLayer {
 public:
  explicit StorageIoGeneric(std::shared_ptr<SaveFileSystem> files);

  LoadResult load_file(const std::string& name, bool force_load) override;
  bool write_file(const std::string& name, const zcore::Value& table) override;
  bool remove_file(const std::string& name) override;
  std::optional<std::string> keep_aside(const std::string& name, const std::string& why) override;
  bool commit() override { return true; }
  bool is_busy() const override { return false; }
  bool is_pending() const override { return false; }

  // file name -> the last text read from that file or written to it
  std::map<std::string, std::string> cache_str;
  // file name -> the table of that text (the very table every load returns)
  std::map<std::string, zcore::Value> cache_data;

  SaveFileSystem& files() { return *files_; }

 private:
  std::shared_ptr<SaveFileSystem> files_;
};

// The name a write goes to before it is renamed over `name`.
std::string temporary_name(const std::string& name);

// Lets go of a value whose tables may refer to one another or chain deeply, without recursion.
void release(const zcore::Value& v);

}  // namespace storage_io
