// Read-only open with a lock.
#include "platform/exclusive_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace zizo {

bool ExclusiveFile::Open(const std::filesystem::path& path, std::error_code& error,
                         FileSharing sharing) {
  Close();
  // O_NONBLOCK keeps a FIFO from hanging the open; it is cleared once the file is known regular.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.Valid()) {
    error.assign(errno, std::system_category());
    return false;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) {
    error.assign(errno, std::system_category());
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error.assign(EISDIR, std::system_category());
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error.assign(EINVAL, std::system_category());
    return false;
  }
  ::fcntl(fd.Get(), F_SETFL, ::fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
  const int lock = sharing == FileSharing::None ? LOCK_EX : LOCK_SH;
  if (::flock(fd.Get(), lock | LOCK_NB) != 0) {
    error.assign(errno, std::system_category());
    return false;
  }
  size_ = static_cast<uint64_t>(st.st_size);
  fd_ = std::move(fd);
  error.clear();
  return true;
}

}  // namespace zizo
