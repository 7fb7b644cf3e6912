// The CRC-32 of ZIP entries (the polynomial of zlib's crc32), as fast as the machine computes it:
// deep salvage checks every byte it extracts, and this runs several times faster than zlib's.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zizo {

// The CRC-32 of `size` bytes at `data`, continuing from `crc` (0 to start).
uint32_t Crc32(uint32_t crc, const void* data, size_t size);

// The CRC-32 of two spans one after the other, from the CRC-32 of each and the second's length.
uint32_t Crc32Combine(uint32_t first, uint32_t second, uint64_t second_length);

}  // namespace zizo
