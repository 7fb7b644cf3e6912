// The bytes of one part as an entry of a file holds them: where salvage found a part whole, what
// the save may copy from the input, and what the writer copies as held.
#pragma once

#include <cstdint>

namespace zizo {

// Where a part's bytes lie in the file as its entry holds them (stored, or deflated), for a
// part its CRC-32 proves whole from exactly these bytes: a save may copy them as they are.
struct SourceStream {
  uint64_t offset = 0;  // of the data's first byte
  uint64_t length = 0;  // of the data as held: the compressed length
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t size = 0;  // of the part
  bool operator==(const SourceStream&) const = default;
};

}  // namespace zizo
