// One record of a central directory as deep salvage reads it from a damaged file: the second
// witness of an entry, beside its local header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zip/local_header.h"
#include "zip/scan_source.h"

namespace zizo {

struct CentralRecord {
  uint64_t offset = 0;  // of its signature
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint16_t extra_length = 0;
  uint32_t local_offset = 0;  // of the entry's local header, from the package's first byte
  std::string name_bytes;
  uint64_t end = 0;  // where the record after this one begins
};

// The record whose signature is at `offset`, when all of it lies in the file.
std::optional<CentralRecord> ReadCentralRecord(ScanSource& source, uint64_t offset);

// Whether a record of the directory follows the one at `record` (another central header, or a
// directory's end): bytes in an entry's data that only look like a record are followed by
// nothing of the kind.
bool IsChained(ScanSource& source, const CentralRecord& record);

// The local header the record stands for, at `local` (its offset in this file): the record's
// method, CRC-32 and sizes, which follow no descriptor, and its name. The name and extra field
// are as long as the header at `local` says where that header still holds the record's name;
// else as the record says.
LocalHeader HeaderFromRecord(ScanSource& source, const CentralRecord& record, uint64_t local);

}  // namespace zizo
