// One local file header as the scans read it from a damaged file: its fixed fields, and its name
// as far as the file holds it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "zip/scan_source.h"

namespace zizo {

// Longest entry name kept, in code points; longer names are cut.
inline constexpr size_t kMaxEntryNameLength = 1023;

struct LocalHeader {
  uint64_t offset = 0;  // of its signature
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  uint16_t name_length = 0;
  uint16_t extra_length = 0;
  std::string name_bytes;  // the bytes the file holds, fewer when it ends inside the name

  uint64_t AfterName() const { return offset + zip::local::kFixedSize + name_length; }
  uint64_t DataOffset() const { return AfterName() + extra_length; }
};

// The header whose signature is at `offset`; nothing when its fixed fields are not all in the
// file or cannot be read. A name cut off by the end of the file keeps the bytes that are there.
std::optional<LocalHeader> ReadLocalHeader(ScanSource& source, uint64_t offset);

// The header at `offset` as its fixed fields give it, with no name read yet.
LocalHeader HeaderFromFixedFields(const unsigned char* fixed, uint64_t offset);

// The sizes of `header`, 64-bit ones from its ZIP64 extra field where the header says
// 0xFFFFFFFF: a part of 4 GiB or more has no other place for its size.
struct EntrySizes {
  uint64_t compressed = 0;
  uint64_t uncompressed = 0;
};
EntrySizes SizesWithZip64(ScanSource& source, const LocalHeader& header);

// The entry name of raw name bytes: each byte widened to the code point of the same value,
// stopping at the first zero byte, cut to kMaxEntryNameLength, slashes made backslashes.
std::string EntryNameFrom(const std::string& name_bytes);

}  // namespace zizo
