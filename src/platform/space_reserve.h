// The last part of a file system is kept free: a part that would eat into it is not written,
// so a small input that inflates without end (a zip bomb) cannot fill the disk the desktop
// lives on. The reserve is 5 % of the file system or 256 MB, whichever is smaller.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zizo {

// Not an errno: the reason a write was refused to keep the reserve free. OsErrorText says it.
inline constexpr int kErrFreeSpaceReserve = 0x10000;

// The bytes kept free on a file system of `total` bytes.
uint64_t FreeSpaceReserve(uint64_t total);

// 0 when `bytes` more can go to the file system of `fd` and leave the reserve free, else
// kErrFreeSpaceReserve. A file system that cannot say how full it is is not refused.
int CheckFreeSpaceFor(int fd, uint64_t bytes);

// Writes one part to `fd`, looking at the free space before the first byte and again every few
// megabytes, since the sizes a damaged input claims for it cannot be trusted.
class SpaceMeteredWriter {
 public:
  explicit SpaceMeteredWriter(int fd) : fd_(fd) {}
  // Writes all of `data`; false with errno (or kErrFreeSpaceReserve) in `error`.
  bool Write(const void* data, size_t size, int& error);

 private:
  int fd_;
  uint64_t written_ = 0;
  uint64_t next_check_ = 0;
};

// Tests stand in for the file system: `probe` says the free and total bytes of `fd`'s file
// system (false: unknown). nullptr restores the real one.
using FreeSpaceProbe = bool (*)(int fd, uint64_t& free, uint64_t& total);
void SetFreeSpaceProbe(FreeSpaceProbe probe);

}  // namespace zizo
