// The free space kept on a file system.
#include "platform/space_reserve.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "platform/file_io.h"

namespace zizo {

namespace {

constexpr uint64_t kLargestReserve = 256ull << 20;
// How far a part may grow between two looks at the free space.
constexpr uint64_t kCheckStep = 4ull << 20;

bool StatFreeSpace(int fd, uint64_t& free, uint64_t& total) {
  struct statvfs st {};
  if (::fstatvfs(fd, &st) != 0 || st.f_blocks == 0) {
    return false;  // a file system without a size (some virtual ones) is not measured
  }
  free = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  total = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
  return true;
}

std::atomic<FreeSpaceProbe> g_probe{nullptr};

}  // namespace

uint64_t FreeSpaceReserve(uint64_t total) {
  return std::min(total / 20, kLargestReserve);
}

int CheckFreeSpaceFor(int fd, uint64_t bytes) {
  uint64_t free = 0;
  uint64_t total = 0;
  const FreeSpaceProbe probe = g_probe.load();
  if (!(probe != nullptr ? probe(fd, free, total) : StatFreeSpace(fd, free, total))) {
    return 0;
  }
  return free >= FreeSpaceReserve(total) && free - FreeSpaceReserve(total) >= bytes
             ? 0
             : kErrFreeSpaceReserve;
}

bool SpaceMeteredWriter::Write(const void* data, size_t size, int& error) {
  if (size > 0 && written_ + size > next_check_) {
    if (const int refused = CheckFreeSpaceFor(fd_, size); refused != 0) {
      error = refused;
      return false;
    }
    next_check_ = written_ + size + kCheckStep;
  }
  if (!WriteFully(fd_, data, size)) {
    error = errno;
    return false;
  }
  written_ += size;
  return true;
}

void SetFreeSpaceProbe(FreeSpaceProbe probe) {
  g_probe.store(probe);
}

}  // namespace zizo
