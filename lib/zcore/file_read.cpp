#include "lib/zcore/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zcore {

namespace {

FileRead failed(FileReadStatus status, int error) {
  FileRead r;
  r.status = status;
  r.error = error;
  return r;
}

}  // namespace

FileRead read_file(const std::string& path, size_t max_bytes) {
  // Looked at before it is opened: opening a pipe for reading would wait for its writer.
  struct stat st;
  if (::stat(path.c_str(), &st) != 0)
    return failed(
        errno == ENOENT || errno == ENOTDIR ? FileReadStatus::missing : FileReadStatus::unreadable,
        errno);
  if (!S_ISREG(st.st_mode)) return failed(FileReadStatus::not_a_file, 0);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed(FileReadStatus::unreadable, errno);
  // The length of the file opened, which may have been replaced since the look above.
  if (::fstat(fd, &st) != 0) {
    const int e = errno;
    ::close(fd);
    return failed(FileReadStatus::unreadable, e);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return failed(FileReadStatus::not_a_file, 0);
  }
  const auto length = static_cast<unsigned long long>(st.st_size);
  if (length > max_bytes) {
    ::close(fd);
    return failed(FileReadStatus::too_long, 0);
  }
  FileRead r;
  r.bytes.resize(static_cast<size_t>(length));
  // The system may hand a large file over in parts; the buffer is sized once all the same.
  size_t got = 0;
  while (got < r.bytes.size()) {
    const ssize_t n = ::read(fd, r.bytes.data() + got, r.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int e = errno;
      ::close(fd);
      return failed(FileReadStatus::unreadable, e);
    }
    if (n == 0) break;  // cut short while being read: what was there
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  r.bytes.resize(got);
  r.status = FileReadStatus::ok;
  return r;
}

}  // namespace zcore
