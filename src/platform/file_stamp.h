// What tells one state of a file from another without reading it: which file it is (device and
// inode), its length and when it was last written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zizo {

struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t written_ns = 0;  // modification time, nanoseconds since 1970
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the open file `fd`; nothing when it cannot be queried.
std::optional<FileStamp> StampOf(int fd);

// The stamp of the file at `path` (a symbolic link is not followed); nothing when there is
// no such file or it cannot be queried.
std::optional<FileStamp> StampOf(const std::string& path);

}  // namespace zizo
