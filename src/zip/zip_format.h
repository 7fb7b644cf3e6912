// The ZIP format as the salvage scan, deep salvage and the writer share it: record signatures,
// field offsets, flags and methods, and little-endian reading and writing of fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zizo::zip {

// Record signatures, as the little-endian value of their first four bytes.
inline constexpr uint32_t kLocalHeaderSignature = 0x04034B50;     // "PK" 3 4
inline constexpr uint32_t kDataDescriptorSignature = 0x08074B50;  // "PK" 7 8
inline constexpr uint32_t kCentralHeaderSignature = 0x02014B50;   // "PK" 1 2
inline constexpr uint32_t kEndRecordSignature = 0x06054B50;       // "PK" 5 6
inline constexpr uint32_t kZip64EndRecordSignature = 0x06064B50;  // "PK" 6 6
inline constexpr uint32_t kZip64LocatorSignature = 0x07064B50;    // "PK" 6 7

// Local file header: offsets from the first byte of its signature.
namespace local {
inline constexpr size_t kVersion = 4;
inline constexpr size_t kFlags = 6;
inline constexpr size_t kMethod = 8;
inline constexpr size_t kTime = 10;
inline constexpr size_t kDate = 12;
inline constexpr size_t kCrc32 = 14;
inline constexpr size_t kCompressedSize = 18;
inline constexpr size_t kUncompressedSize = 22;
inline constexpr size_t kNameLength = 26;
inline constexpr size_t kExtraLength = 28;
inline constexpr size_t kFixedSize = 30;  // the name follows
}  // namespace local

// End of central directory record: offsets from its signature.
namespace end_record {
inline constexpr size_t kThisDisk = 4;
inline constexpr size_t kDirectoryDisk = 6;
inline constexpr size_t kEntriesOnDisk = 8;
inline constexpr size_t kEntries = 10;
inline constexpr size_t kDirectorySize = 12;
inline constexpr size_t kDirectoryOffset = 16;
inline constexpr size_t kCommentLength = 20;
inline constexpr size_t kFixedSize = 22;
}  // namespace end_record

inline constexpr size_t kCentralHeaderSize = 46;  // fixed part of a central directory header
// Central directory header: offsets from its signature.
namespace central {
inline constexpr size_t kFlags = 8;
inline constexpr size_t kMethod = 10;
inline constexpr size_t kCrc32 = 16;
inline constexpr size_t kCompressedSize = 20;
inline constexpr size_t kUncompressedSize = 24;
inline constexpr size_t kNameLength = 28;
inline constexpr size_t kExtraLength = 30;
inline constexpr size_t kCommentLength = 32;
inline constexpr size_t kLocalHeaderOffset = 42;
}  // namespace central

// Data descriptor after streamed data: signature (optional), CRC-32, compressed and
// uncompressed size, the sizes in 8 bytes each in large archives.
inline constexpr size_t kSignedDescriptorSize = 16;
inline constexpr size_t kBareDescriptorSize = 12;
inline constexpr size_t kSignedDescriptor64Size = 24;
inline constexpr size_t kBareDescriptor64Size = 20;

// General-purpose flags.
inline constexpr uint16_t kFlagMaximumCompression = 0x0002;  // bit 1 with deflate
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;      // bit 3: sizes follow the data

// Compression methods.
inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;

// A size field that says "see the ZIP64 extra field".
inline constexpr uint32_t kZip64Marker = 0xFFFFFFFF;
// Header ID of the ZIP64 extended information extra field.
inline constexpr uint16_t kZip64ExtraId = 0x0001;

inline uint16_t ReadLe16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t ReadLe32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t ReadLe64(const unsigned char* p) {
  return ReadLe32(p) | (static_cast<uint64_t>(ReadLe32(p + 4)) << 32);
}

inline void PutLe16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
inline void PutLe32(std::string& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) {
    out.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
}

}  // namespace zizo::zip
