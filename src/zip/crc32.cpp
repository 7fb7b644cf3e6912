// The CRC-32 of ZIP entries.
#include "zip/crc32.h"

#include <libdeflate.h>

namespace zizo {

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  return libdeflate_crc32(crc, data, size);
}

}  // namespace zizo
