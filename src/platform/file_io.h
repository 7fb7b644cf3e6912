// Whole-buffer reads and writes over descriptors: they retry short transfers and EINTR.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace zizo {

// Reads up to `size` bytes at `offset`; returns the count read (short only at end of file),
// or -1 with errno set on a read error.
ssize_t ReadFullyAt(int fd, void* buffer, size_t size, uint64_t offset);

// Writes all `size` bytes; false with errno set when any of them could not be written.
bool WriteFully(int fd, const void* buffer, size_t size);

// Copies `size` bytes of `from`, starting at `offset`, to `to` at its file position, in the
// kernel where it can; false with errno set when they could not all be copied (EIO when `from`
// ends before them).
bool CopyFully(int from, uint64_t offset, uint64_t size, int to);

}  // namespace zizo
