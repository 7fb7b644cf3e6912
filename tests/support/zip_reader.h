// Reads an intact ZIP archive through its central directory, to compare repaired parts with
// the originals.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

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

struct NamedZipPart {
  std::string name;
  ZipPart part;
};
// Name, local-header offset, start and end of data and method of every entry named by the
// central directory.
struct EntryExtent {
  std::string name;
  uint64_t header_offset;
  uint64_t data_end;
  uint64_t data_offset;
  uint16_t method;
};
std::vector<EntryExtent> LocalEntryExtents(const std::string& archive);

// The same entries in the order their data lies in the archive.
std::vector<NamedZipPart> ReadZipPartsInFileOrder(const std::string& archive);

}  // namespace zizo::testing
