// Reads an intact ZIP archive through its central directory, to compare repaired parts with
// the originals.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace zizo::testing {

struct ZipPart {
  uint16_t method;
  uint32_t compressed_size;
  std::string data;  // uncompressed
};

// Offset of the central directory named by the end record; throws when there is none.
uint64_t CentralDirectoryOffset(const std::string& archive);

// Every entry of an intact archive by name, inflated. Throws on damage.
std::map<std::string, ZipPart> ReadZipParts(const std::string& archive);

}  // namespace zizo::testing
