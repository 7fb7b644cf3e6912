// Writes ZIP bytes in tests and tools: local headers, data, data descriptors, central directory
// and end record, each piece at a known offset so a test can damage it on purpose.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zizo::testing {

enum class Method : uint16_t { Stored = 0, Deflated = 8 };

// How an entry records its sizes.
enum class Sizes {
  InHeader,                    // sizes and CRC in the local header
  DescriptorWithSignature,     // zero sizes in the header, "PK" 7 8 record after the data
  DescriptorWithoutSignature,  // zero sizes in the header, bare descriptor after the data
  // As streaming writers of large packages write: sizes marked 0xFFFFFFFF in the header, a ZIP64
  // extra field of zeros, and a 24-byte descriptor with 8-byte sizes after the data.
  Zip64DescriptorWithSignature,
  Zip64DescriptorWithoutSignature,
};

std::string DeflateRaw(std::string_view data, int level = 8);
// `data` deflated with zlib's memory level and strategy as given.
std::string DeflateRaw(std::string_view data, int level, int memory_level, int strategy);
uint32_t Crc32(std::string_view data);

// Raw local-header bytes with any field values, for damaged and hostile fixtures.
struct LocalHeaderFields {
  uint16_t version = 20;
  uint16_t flags = 0;
  uint16_t method = 8;
  uint32_t crc = 0;
  uint32_t compressed_size = 0;
  uint32_t uncompressed_size = 0;
  std::string name;
  std::string extra;
  int name_length = -1;  // -1: the name's own length
};
std::string LocalHeaderBytes(const LocalHeaderFields& fields);
// A ZIP64 extra field giving both sizes, for a local header whose size fields say 0xFFFFFFFF.
std::string Zip64Extra(uint64_t uncompressed, uint64_t compressed);

class ZipBuilder {
 public:
  struct Written {
    std::string name;
    uint64_t header_offset;
    uint64_t data_offset;
    uint64_t data_size;  // compressed bytes written
    std::string data;    // uncompressed content
    Method method = Method::Deflated;
  };

  ZipBuilder& Add(std::string_view name, std::string_view data, Method method = Method::Deflated,
                  Sizes sizes = Sizes::InHeader);
  // Bytes outside any entry (junk, a damaged region).
  ZipBuilder& AddRaw(std::string_view bytes);

  // The archive so far with its central directory and end record.
  std::string Finish() const;
  // The archive so far without them, as a damaged file would be.
  const std::string& LocalPart() const { return bytes_; }
  const std::vector<Written>& Entries() const { return written_; }

 private:
  struct Central {
    std::string name;
    uint16_t flags;
    uint16_t method;
    uint32_t crc;
    uint32_t compressed;
    uint32_t uncompressed;
    uint32_t offset;
  };
  std::string bytes_;
  std::vector<Written> written_;
  std::vector<Central> central_;
};

}  // namespace zizo::testing
