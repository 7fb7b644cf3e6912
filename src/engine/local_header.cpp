// One local file header as the scans read it.
#include "engine/local_header.h"

#include <algorithm>

#include "platform/latin1.h"

namespace zizo {

// Reads the fixed fields at `offset` and as many name bytes as the file holds. It returns nothing
// when the fixed fields are cut off or a read fails.
std::optional<LocalHeader> ReadLocalHeader(ScanSource& source, uint64_t offset) {
  namespace local = zip::local;
  // The unsigned difference needs `offset` to be no greater than source.Length().
  if (source.Length() - offset < local::kFixedSize) {
    return std::nullopt;  // the fixed fields are not all in the file
  }
  unsigned char fixed[local::kFixedSize];
  if (source.ReadAt(offset, fixed, sizeof fixed) != sizeof fixed) {
    return std::nullopt;
  }
  LocalHeader header;
  header.offset = offset;
  header.flags = zip::ReadLe16(fixed + local::kFlags);
  header.method = zip::ReadLe16(fixed + local::kMethod);
  header.crc32 = zip::ReadLe32(fixed + local::kCrc32);
  header.compressed_size = zip::ReadLe32(fixed + local::kCompressedSize);
  header.uncompressed_size = zip::ReadLe32(fixed + local::kUncompressedSize);
  header.name_length = zip::ReadLe16(fixed + local::kNameLength);
  header.extra_length = zip::ReadLe16(fixed + local::kExtraLength);

  const uint64_t name_offset = offset + local::kFixedSize;
  // A name cut off by the end of the file keeps only the bytes that are there. For example,
  // name_length 20 with 8 bytes left gives 8. name_offset cannot pass the end, because the fixed
  // fields fitted.
  const auto available =
      static_cast<size_t>(std::min<uint64_t>(header.name_length, source.Length() - name_offset));
  header.name_bytes.resize(available);
  // When available is 0 the read is skipped, so an empty or wholly cut-off name still yields a
  // header.
  if (available > 0 && source.ReadAt(name_offset, header.name_bytes.data(), available) !=
                           static_cast<ssize_t>(available)) {
    return std::nullopt;
  }
  return header;
}

std::string EntryNameFrom(const std::string& name_bytes) {
  std::string name = WidenLatin1(name_bytes, kMaxEntryNameLength);
  // Slashes become backslashes after the Latin-1 widening and the cut to kMaxEntryNameLength, so
  // "ppt/slides/slide1.xml" becomes "ppt\slides\slide1.xml".
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

}  // namespace zizo
