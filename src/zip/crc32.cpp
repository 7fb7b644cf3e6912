// The CRC-32 of ZIP entries.
#include "zip/crc32.h"

#include <libdeflate.h>
#include <zlib.h>

namespace zizo {

// Pass the previous result as `crc` to continue a running value across chunks.
uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  return libdeflate_crc32(crc, data, size);
}

// zlib does the combining, and the result always fits 32 bits.
uint32_t Crc32Combine(uint32_t first, uint32_t second, uint64_t second_length) {
  return static_cast<uint32_t>(
      crc32_combine64(first, second, static_cast<z_off64_t>(second_length)));
}

}  // namespace zizo
