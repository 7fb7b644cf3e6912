// What tells one state of a file from another.
#include "platform/file_stamp.h"

#include <sys/stat.h>

namespace zizo {

namespace {

// Seconds and nanoseconds become one count: a file written 1.5 s after 1970 gives 1500000000.
FileStamp StampFrom(const struct stat& st) {
  return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
          static_cast<uint64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

}  // namespace

std::optional<FileStamp> StampOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    return std::nullopt;
  }
  return StampFrom(st);
}

std::optional<FileStamp> StampOf(const std::string& path) {
  struct stat st {};
  // lstat stamps a link itself, so a change to the link's target does not change its stamp.
  if (::lstat(path.c_str(), &st) != 0) {
    return std::nullopt;
  }
  return StampFrom(st);
}

}  // namespace zizo
