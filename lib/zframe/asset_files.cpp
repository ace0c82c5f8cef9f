/*
 * Looks a path up in the virtual file system first, once that is initialized, and on disk second,
 * so a virtual file hides a real one of the same path. Mapping a file falls back on reading it
 * whole, and either way the returned pointer owns the bytes. A listing comes from one source only,
 * never a merge of both.
 */
#include "lib/zframe/asset_files.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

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
  return platform::fs::read_real(path);
}

std::shared_ptr<const std::string_view> map(const std::string& path) {
  if (const std::string file = platform::fs::get_real_file(path); !file.empty()) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    // Mapping a length of zero fails, so an empty file goes to the whole read below.
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size > 0) {
      const auto size = static_cast<size_t>(st.st_size);
      // The mapping outlives its descriptor, which is closed at once whether or not mapping
      // succeeded.
      void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      ::close(fd);
      if (p != MAP_FAILED) {
        // Unmaps on destruction; a copy would unmap the same pages twice.
        struct Mapped {
          std::string_view bytes;
          Mapped(const Mapped&) = delete;
          Mapped& operator=(const Mapped&) = delete;
          explicit Mapped(std::string_view b) : bytes(b) {}
          ~Mapped() { ::munmap(const_cast<char*>(bytes.data()), bytes.size()); }
        };
        auto m = std::make_shared<Mapped>(std::string_view(static_cast<const char*>(p), size));
        // Points at the view but shares ownership of the whole holder, so the pages stay until the
        // last user lets go.
        return std::shared_ptr<const std::string_view>(m, &m->bytes);
      }
    } else if (fd >= 0) {
      ::close(fd);
    }
  }
  auto text = read(path);
  if (!text) return nullptr;
  struct Owned {
    std::string text;
    std::string_view bytes;
  };
  auto o = std::make_shared<Owned>();
  o->text = std::move(*text);
  // Taken only once the text is in its final place: moving a short string afterwards would leave
  // the view dangling.
  o->bytes = o->text;
  return std::shared_ptr<const std::string_view>(o, &o->bytes);
}

std::vector<std::string> list(const std::string& folder) {
  std::vector<std::string> out;
  if (platform::fs::is_initialized() && platform::fs::is_directory(folder)) {
    out = platform::fs::get_directory_items(folder);
  } else {
    std::error_code ec;
    // With `ec`, a folder that cannot be opened gives an empty list instead of throwing.
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
      out.push_back(e.path().filename().string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace zframe::asset_files
