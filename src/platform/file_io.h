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

}  // namespace zizo
