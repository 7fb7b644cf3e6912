// Writes ZIP bytes in tests and tools.
#include "support/zip_builder.h"

#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace zizo::testing {

namespace {

// The low byte goes first, as every ZIP field is little-endian: 0x0201 is written as 01 02.
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i)
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A fixed stamp gives every header the same time bytes, so built archives are byte-for-byte
// repeatable.
constexpr uint16_t kDosTime = (10 << 11) | (30 << 5);                 // 10:30:00
constexpr uint16_t kDosDate = ((2026 - 1980) << 9) | (12 << 5) | 11;  // 2026-12-11

}  // namespace

std::string DeflateRaw(std::string_view data, int level) {
  return DeflateRaw(data, level, 8, Z_DEFAULT_STRATEGY);
}

std::string DeflateRaw(std::string_view data, int level, int memory_level, int strategy) {
  z_stream z{};
  // Negative window bits give a raw deflate stream with no zlib header or checksum, the form a ZIP
  // entry holds.
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, memory_level, strategy) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // The buffer is made larger than deflateBound, so that a single deflate call with Z_FINISH can
  // end the stream; it is then trimmed to total_out.
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // The stream is released before the result is checked, so a throw leaks no zlib state.
  deflateEnd(&z);
  if (result != Z_STREAM_END)
    throw std::runtime_error("deflate");
  return out;
}

uint32_t Crc32(std::string_view data) {
  return static_cast<uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The layout is header id 1 and a data length of 16, then the uncompressed size and then the
// compressed size, 8 bytes each.
std::string Zip64Extra(uint64_t uncompressed, uint64_t compressed) {
  std::string out;
  Put16(out, 0x0001);
  Put16(out, 16);
  Put64(out, uncompressed);
  Put64(out, compressed);
  return out;
}

std::string LocalHeaderBytes(const LocalHeaderFields& f) {
  std::string out;
  Put32(out, 0x04034B50);
  Put16(out, f.version);
  Put16(out, f.flags);
  Put16(out, f.method);
  Put16(out, kDosTime);
  Put16(out, kDosDate);
  Put32(out, f.crc);
  Put32(out, f.compressed_size);
  Put32(out, f.uncompressed_size);
  // A non-negative name_length is written as given while the whole name still follows, which
  // yields headers whose length field disagrees with the name.
  Put16(out, static_cast<uint16_t>(f.name_length < 0 ? f.name.size() : f.name_length));
  Put16(out, static_cast<uint16_t>(f.extra.size()));
  out += f.name;
  out += f.extra;
  return out;
}

ZipBuilder& ZipBuilder::Add(std::string_view name, std::string_view data, Method method,
                            Sizes sizes) {
  // `stored` holds the bytes actually written, while the CRC is taken over the uncompressed data.
  std::string stored = method == Method::Deflated ? DeflateRaw(data) : std::string(data);
  uint32_t crc = Crc32(data);
  // Any mode other than InHeader sets flag bit 3 and zeroes the CRC and sizes in the header; the
  // real values follow the data in a descriptor.
  bool streamed = sizes != Sizes::InHeader;
  const bool zip64 = sizes == Sizes::Zip64DescriptorWithSignature ||
                     sizes == Sizes::Zip64DescriptorWithoutSignature;
  LocalHeaderFields header;
  header.flags = streamed ? 0x0008 : 0;
  header.method = static_cast<uint16_t>(method);
  header.crc = streamed ? 0 : crc;
  header.compressed_size = streamed ? 0 : static_cast<uint32_t>(stored.size());
  header.uncompressed_size = streamed ? 0 : static_cast<uint32_t>(data.size());
  header.name = std::string(name);
  // ZIP64 modes then replace the zeroed sizes with 0xFFFFFFFF, add a zero-filled extra field and
  // raise the version to 45.
  if (zip64) {
    header.version = 45;
    header.compressed_size = header.uncompressed_size = 0xFFFFFFFF;
    header.extra = Zip64Extra(0, 0);
  }

  uint64_t header_offset = bytes_.size();
  bytes_ += LocalHeaderBytes(header);
  uint64_t data_offset = bytes_.size();
  bytes_ += stored;
  if (streamed) {
    // The descriptor is an optional signature, then the CRC, then the compressed and uncompressed
    // sizes. With 8-byte sizes it comes to 4+4+8+8 = 24 bytes with the signature and 20 without.
    if (sizes == Sizes::DescriptorWithSignature || sizes == Sizes::Zip64DescriptorWithSignature)
      Put32(bytes_, 0x08074B50);
    Put32(bytes_, crc);
    if (zip64) {
      Put64(bytes_, stored.size());
      Put64(bytes_, data.size());
    } else {
      Put32(bytes_, static_cast<uint32_t>(stored.size()));
      Put32(bytes_, static_cast<uint32_t>(data.size()));
    }
  }
  // Offsets are kept so that a test can damage a header or the data at a known place.
  written_.push_back(
      {std::string(name), header_offset, data_offset, stored.size(), std::string(data), method});
  // The central entry always carries the real CRC and sizes, even when the local header has zeros,
  // cut to 32 bits like the offset.
  central_.push_back({std::string(name), header.flags, header.method, crc,
                      static_cast<uint32_t>(stored.size()), static_cast<uint32_t>(data.size()),
                      static_cast<uint32_t>(header_offset)});
  return *this;
}

// Raw bytes get no central entry, but they shift the offsets of every later entry.
ZipBuilder& ZipBuilder::AddRaw(std::string_view bytes) {
  bytes_ += bytes;
  return *this;
}

// Because the directory is appended to a copy, Finish can be called again after more entries are
// added.
std::string ZipBuilder::Finish() const {
  std::string out = bytes_;
  uint32_t directory_offset = static_cast<uint32_t>(out.size());
  for (const Central& c : central_) {
    Put32(out, 0x02014B50);
    // Every central header says version 20 and has zero extra, comment, disk and attribute fields,
    // so it carries no ZIP64 extra.
    Put16(out, 20);
    Put16(out, 20);
    Put16(out, c.flags);
    Put16(out, c.method);
    Put16(out, kDosTime);
    Put16(out, kDosDate);
    Put32(out, c.crc);
    Put32(out, c.compressed);
    Put32(out, c.uncompressed);
    Put16(out, static_cast<uint16_t>(c.name.size()));
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, c.offset);
    out += c.name;
  }
  uint32_t directory_size = static_cast<uint32_t>(out.size()) - directory_offset;
  // The end record has disk numbers 0, the entry count twice (this disk and total), the directory
  // size and offset, and an empty comment.
  Put32(out, 0x06054B50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<uint16_t>(central_.size()));
  Put16(out, static_cast<uint16_t>(central_.size()));
  Put32(out, directory_size);
  Put32(out, directory_offset);
  Put16(out, 0);
  return out;
}

}  // namespace zizo::testing
