// Read-only open with a lock held for as long as the file is open: with no sharing, a lock held
// by another process makes the open fail the way a sharing violation does; shared with other
// readers, only a writer's lock does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/unique_fd.h"

namespace zizo {

// How a locked file shares the file with other readers.
enum class FileSharing {
  None,     // an exclusive lock: a lock held by anybody else makes the open fail
  Readers,  // a shared lock: other readers are welcome, a writer's exclusive lock is not
};

class ExclusiveFile {
 public:
  // Opens `path` for reading. Directories and other non-regular files are refused with their
  // OS reason (EISDIR, or EINVAL for devices, pipes and sockets). On failure `error` holds
  // the reason and the object stays closed.
  bool Open(const std::filesystem::path& path, std::error_code& error,
            FileSharing sharing = FileSharing::None);
  void Close() { fd_.Reset(); }

  bool IsOpen() const { return fd_.Valid(); }
  int Fd() const { return fd_.Get(); }
  uint64_t Size() const { return size_; }

 private:
  UniqueFd fd_;
  uint64_t size_ = 0;
};

}  // namespace zizo
