// Reads an intact ZIP archive through its central directory.
#include "support/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace zizo::testing {

namespace {

uint16_t Le16(const std::string& s, size_t at) {
  if (at + 2 > s.size())
    throw std::runtime_error("zip: field past the end");
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                               (static_cast<unsigned char>(s[at + 1]) << 8));
}
uint32_t Le32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(Le16(s, at)) | (static_cast<uint32_t>(Le16(s, at + 2)) << 16);
}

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

uint64_t CentralDirectoryOffset(const std::string& archive) {
  return Le32(archive, EndRecordOffset(archive) + 16);
}

std::vector<NamedZipPart> ReadZipPartsInFileOrder(const std::string& archive) {
  size_t end = EndRecordOffset(archive);
  uint16_t count = Le16(archive, end + 10);
  size_t at = Le32(archive, end + 16);
  std::vector<std::pair<uint32_t, NamedZipPart>> parts;
  for (uint16_t i = 0; i < count; ++i) {
    if (Le32(archive, at) != 0x02014B50)
      throw std::runtime_error("zip: bad central header");
    uint16_t method = Le16(archive, at + 10);
    uint32_t csize = Le32(archive, at + 20);
    uint32_t usize = Le32(archive, at + 24);
    uint16_t name_len = Le16(archive, at + 28);
    uint16_t extra_len = Le16(archive, at + 30);
    uint16_t comment_len = Le16(archive, at + 32);
    uint32_t local = Le32(archive, at + 42);
    std::string name = archive.substr(at + 46, name_len);
    size_t data = local + 30 + Le16(archive, local + 26) + Le16(archive, local + 28);
    std::string raw = archive.substr(data, csize);
    parts.push_back({local, {name, {method, csize, method == 8 ? Inflate(raw, usize) : raw}}});
    at += 46 + name_len + extra_len + comment_len;
  }
  std::stable_sort(parts.begin(), parts.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NamedZipPart> ordered;
  for (auto& [offset, part] : parts)
    ordered.push_back(std::move(part));
  return ordered;
}

std::vector<EntryExtent> LocalEntryExtents(const std::string& archive) {
  size_t end = EndRecordOffset(archive);
  uint16_t count = Le16(archive, end + 10);
  size_t at = Le32(archive, end + 16);
  std::vector<EntryExtent> extents;
  for (uint16_t i = 0; i < count; ++i) {
    if (Le32(archive, at) != 0x02014B50)
      throw std::runtime_error("zip: bad central header");
    uint32_t csize = Le32(archive, at + 20);
    uint16_t name_len = Le16(archive, at + 28);
    uint32_t local = Le32(archive, at + 42);
    size_t data = local + 30 + Le16(archive, local + 26) + Le16(archive, local + 28);
    extents.push_back({archive.substr(at + 46, name_len), local, data + csize});
    at += 46 + name_len + Le16(archive, at + 30) + Le16(archive, at + 32);
  }
  return extents;
}

std::map<std::string, ZipPart> ReadZipParts(const std::string& archive) {
  std::map<std::string, ZipPart> parts;
  for (auto& named : ReadZipPartsInFileOrder(archive))
    parts[named.name] = std::move(named.part);
  return parts;
}

}  // namespace zizo::testing
