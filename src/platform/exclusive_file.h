// Read-only open with no sharing: the file is locked for as long as it is open, and a lock
// held by another process makes the open fail the way a sharing violation does.
#pragma once

#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/unique_fd.h"

namespace zizo {

class ExclusiveFile {
 public:
  // Opens `path` for reading. Directories and other non-regular files are refused with their
  // OS reason (EISDIR, or EINVAL for devices, pipes and sockets). On failure `error` holds
  // the reason and the object stays closed.
  bool Open(const std::filesystem::path& path, std::error_code& error);
  void Close() { fd_.Reset(); }

  bool IsOpen() const { return fd_.Valid(); }
  int Fd() const { return fd_.Get(); }
  uint64_t Size() const { return size_; }

 private:
  UniqueFd fd_;
  uint64_t size_ = 0;
};

}  // namespace zizo
