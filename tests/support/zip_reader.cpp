// Reads an intact ZIP archive through its central directory.
#include "support/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace zizo::testing {

namespace {

// Every read is bounds-checked, and Le32 is built from two Le16 reads so it is checked as well:
// bytes 50 4B 03 04 read as 0x04034B50.
uint16_t Le16(const std::string& s, size_t at) {
  if (at + 2 > s.size())
    throw std::runtime_error("zip: field past the end");
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                               (static_cast<unsigned char>(s[at + 1]) << 8));
}
uint32_t Le32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(Le16(s, at)) | (static_cast<uint32_t>(Le16(s, at + 2)) << 16);
}

// The 22-byte end record is searched for backwards from the last place it could start, going no
// further back than a maximum 65535-byte comment allows.
size_t EndRecordOffset(const std::string& archive) {
  if (archive.size() < 22)
    throw std::runtime_error("zip: too short");
  for (size_t at = archive.size() - 22;; --at) {
    if (Le32(archive, at) == 0x06054B50)
      return at;
    if (at == 0 || archive.size() - at > 22 + 65535)
      break;
  }
  throw std::runtime_error("zip: no end record");
}

// The output buffer has exactly the size the central header names. A stream that does not end, or
// that yields fewer bytes, throws, and one that needs more stops without Z_STREAM_END and throws
// too.
std::string Inflate(const std::string& compressed, uint32_t size) {
  std::string out(size, '\0');
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = size;
  int result = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  if (result != Z_STREAM_END || z.total_out != size)
    throw std::runtime_error("zip: inflate");
  return out;
}

}  // namespace

// The 32-bit directory offset lies 16 bytes into the end record.
uint64_t CentralDirectoryOffset(const std::string& archive) {
  return Le32(archive, EndRecordOffset(archive) + 16);
}

namespace {

// One entry as its central header and local header describe it.
struct CentralEntry {
  std::string name;
  uint16_t method;
  uint32_t compressed_size;
  uint32_t uncompressed_size;
  uint32_t header_offset;
  size_t data_offset;
};

// The total entry count is taken from offset 10 of the end record. Each central header is 46 fixed
// bytes followed by its name, extra field and comment, whose lengths are at 28, 30 and 32.
std::vector<CentralEntry> CentralEntries(const std::string& archive) {
  size_t end = EndRecordOffset(archive);
  uint16_t count = Le16(archive, end + 10);
  size_t at = Le32(archive, end + 16);
  std::vector<CentralEntry> entries;
  for (uint16_t i = 0; i < count; ++i) {
    if (Le32(archive, at) != 0x02014B50)
      throw std::runtime_error("zip: bad central header");
    uint16_t name_len = Le16(archive, at + 28);
    uint32_t local = Le32(archive, at + 42);
    // The data offset comes from the local header's own name and extra lengths, which may differ
    // from the central ones: a header at 0 with an 11-byte name and a 20-byte extra field has its
    // data at 61.
    entries.push_back({archive.substr(at + 46, name_len), Le16(archive, at + 10),
                       Le32(archive, at + 20), Le32(archive, at + 24), local,
                       local + 30 + Le16(archive, local + 26) + Le16(archive, local + 28)});
    at += 46 + name_len + Le16(archive, at + 30) + Le16(archive, at + 32);
  }
  return entries;
}

}  // namespace

std::vector<NamedZipPart> ReadZipPartsInFileOrder(const std::string& archive) {
  std::vector<CentralEntry> entries = CentralEntries(archive);
  // A stable sort puts parts in file order, and entries sharing an offset keep their directory
  // order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.header_offset < b.header_offset; });
  std::vector<NamedZipPart> parts;
  for (const CentralEntry& e : entries) {
    std::string raw = archive.substr(e.data_offset, e.compressed_size);
    // Only method 8 is inflated; any other method's bytes are returned as stored.
    parts.push_back(
        {e.name,
         {e.method, e.compressed_size, e.method == 8 ? Inflate(raw, e.uncompressed_size) : raw}});
  }
  return parts;
}

std::vector<EntryExtent> LocalEntryExtents(const std::string& archive) {
  std::vector<EntryExtent> extents;
  for (const CentralEntry& e : CentralEntries(archive))
    extents.push_back(
        {e.name, e.header_offset, e.data_offset + e.compressed_size, e.data_offset, e.method});
  return extents;
}

std::map<std::string, ZipPart> ReadZipParts(const std::string& archive) {
  std::map<std::string, ZipPart> parts;
  for (auto& named : ReadZipPartsInFileOrder(archive))
    parts[named.name] = std::move(named.part);
  return parts;
}

}  // namespace zizo::testing
