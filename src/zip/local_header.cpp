// One local file header as the scans read it.
#include "zip/local_header.h"

#include <algorithm>

#include "platform/latin1.h"

namespace zizo {

// Decodes each fixed field little-endian at its offset within `fixed`, which must hold the full
// fixed part; name_bytes stays empty and the extra field is not read, so the caller fills the
// name.
LocalHeader HeaderFromFixedFields(const unsigned char* fixed, uint64_t offset) {
  namespace local = zip::local;
  LocalHeader header;
  header.offset = offset;
  header.flags = zip::ReadLe16(fixed + local::kFlags);
  header.method = zip::ReadLe16(fixed + local::kMethod);
  header.crc32 = zip::ReadLe32(fixed + local::kCrc32);
  header.compressed_size = zip::ReadLe32(fixed + local::kCompressedSize);
  header.uncompressed_size = zip::ReadLe32(fixed + local::kUncompressedSize);
  header.name_length = zip::ReadLe16(fixed + local::kNameLength);
  header.extra_length = zip::ReadLe16(fixed + local::kExtraLength);
  return header;
}

std::optional<LocalHeader> ReadLocalHeader(ScanSource& source, uint64_t offset) {
  namespace local = zip::local;
  // The fixed fields must lie wholly in the file; once they do, name_offset is at most the length,
  // so the subtraction below cannot wrap.
  if (source.Length() - offset < local::kFixedSize) {
    return std::nullopt;  // the fixed fields are not all in the file
  }
  unsigned char fixed[local::kFixedSize];
  if (source.ReadAt(offset, fixed, sizeof fixed) != sizeof fixed) {
    return std::nullopt;
  }
  LocalHeader header = HeaderFromFixedFields(fixed, offset);

  const uint64_t name_offset = offset + local::kFixedSize;
  // A name cut off by the end of the file keeps what is there: name_length 20 with 12 bytes left
  // gives 12 name bytes.
  const auto available =
      static_cast<size_t>(std::min<uint64_t>(header.name_length, source.Length() - name_offset));
  header.name_bytes.resize(available);
  // An empty name skips the read; a short read drops the whole header.
  if (available > 0 && source.ReadAt(name_offset, header.name_bytes.data(), available) !=
                           static_cast<ssize_t>(available)) {
    return std::nullopt;
  }
  return header;
}

EntrySizes SizesWithZip64(ScanSource& source, const LocalHeader& header) {
  EntrySizes sizes{header.compressed_size, header.uncompressed_size};
  const bool compressed_marked = header.compressed_size == zip::kZip64Marker;
  const bool uncompressed_marked = header.uncompressed_size == zip::kZip64Marker;
  // Only a size equal to the ZIP64 marker sends the lookup into the extra field; otherwise the
  // 32-bit values stand.
  if (!compressed_marked && !uncompressed_marked) {
    return sizes;
  }
  std::string extra(header.extra_length, '\0');
  if (source.ReadAt(header.AfterName(), extra.data(), extra.size()) !=
      static_cast<ssize_t>(extra.size())) {
    // An extra field that cannot be read whole leaves the marked sizes at the marker value.
    return sizes;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  // Walks id/size records of 4 bytes plus their data; a record running past the extra field ends
  // the walk.
  for (size_t at = 0; at + 4 <= extra.size();) {
    const uint16_t id = zip::ReadLe16(p + at);
    const uint16_t size = zip::ReadLe16(p + at + 2);
    const size_t data = at + 4;
    if (data + size > extra.size()) {
      break;
    }
    if (id == zip::kZip64ExtraId) {
      // The uncompressed size comes first; a local header should carry both, but a field that
      // is not marked may be left out.
      size_t field = data;
      // With only the compressed size marked, an 8-byte field holds it at `data`, but a field of
      // 16 or more starts with the uncompressed size, so it is read at data + 8.
      if (uncompressed_marked && field + 8 <= data + size) {
        sizes.uncompressed = zip::ReadLe64(p + field);
        field += 8;
      } else if (!uncompressed_marked && size >= 16) {
        field += 8;
      }
      if (compressed_marked && field + 8 <= data + size) {
        sizes.compressed = zip::ReadLe64(p + field);
      }
      // Only the first ZIP64 record is used.
      break;
    }
    at = data + size;
  }
  return sizes;
}

std::string EntryNameFrom(const std::string& name_bytes) {
  std::string name = WidenLatin1(name_bytes, kMaxEntryNameLength);
  // "word/a.xml" becomes "word\a.xml", the separator the boundary checks compare against.
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

}  // namespace zizo
