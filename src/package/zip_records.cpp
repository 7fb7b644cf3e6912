// Records of a new archive.
#include "package/zip_records.h"

#include "zip/zip_format.h"

namespace zizo {

namespace {

constexpr uint16_t kVersionMadeBy = 0x0B17;
constexpr uint16_t kVersionNeeded = 20;
constexpr uint16_t kVersionNeededZip64 = 45;
constexpr uint16_t kLocalTimesSize = 17;
constexpr uint16_t kCentralTimesSize = 9;
constexpr uint16_t kLocalZip64Size = 4 + 16;
constexpr uint32_t kZip64EndRecordBody = 44;  // the record's length after its size field

using zip::PutLe16;
using zip::PutLe32;

void PutLe64(std::string& out, uint64_t v) {
  PutLe32(out, static_cast<uint32_t>(v));
  PutLe32(out, static_cast<uint32_t>(v >> 32));
}

// The classic field of a value that may be in a ZIP64 field instead.
uint32_t Classic(uint64_t value, bool in_zip64) {
  return in_zip64 ? zip::kZip64Marker : static_cast<uint32_t>(value);
}

// Extended timestamp (header ID "UT"): the local form carries all three times.
void PutLocalTimes(std::string& out, const ZipEntryRecord& e) {
  out += "UT";
  PutLe16(out, kLocalTimesSize - 4);
  out.push_back(0x07);
  PutLe32(out, static_cast<uint32_t>(e.unix_write));
  PutLe32(out, static_cast<uint32_t>(e.unix_access));
  PutLe32(out, static_cast<uint32_t>(e.unix_creation));
}

// The central form keeps the same flags byte although only the modification time follows.
void PutCentralTimes(std::string& out, int32_t write) {
  out += "UT";
  PutLe16(out, kCentralTimesSize - 4);
  out.push_back(0x07);
  PutLe32(out, static_cast<uint32_t>(write));
}

}  // namespace

std::string LocalHeaderRecord(const ZipEntryRecord& e) {
  const bool zip64 = e.zip64_local;
  std::string h;
  h.reserve(zip::local::kFixedSize + e.name.size() + kLocalTimesSize + kLocalZip64Size);
  PutLe32(h, zip::kLocalHeaderSignature);
  PutLe16(h, zip64 ? kVersionNeededZip64 : kVersionNeeded);
  PutLe16(h, e.flags);
  PutLe16(h, e.method);
  PutLe16(h, static_cast<uint16_t>(e.dos_date_time & 0xFFFF));
  PutLe16(h, static_cast<uint16_t>(e.dos_date_time >> 16));
  PutLe32(h, e.crc);
  PutLe32(h, Classic(e.compressed_size, zip64));
  PutLe32(h, Classic(e.uncompressed_size, zip64));
  PutLe16(h, static_cast<uint16_t>(e.name.size()));
  PutLe16(h, static_cast<uint16_t>(kLocalTimesSize + (zip64 ? kLocalZip64Size : 0)));
  h += e.name;
  PutLocalTimes(h, e);
  if (zip64) {
    // In the local header both sizes are given, the uncompressed first.
    PutLe16(h, zip::kZip64ExtraId);
    PutLe16(h, kLocalZip64Size - 4);
    PutLe64(h, e.uncompressed_size);
    PutLe64(h, e.compressed_size);
  }
  return h;
}

std::string CentralHeaderRecord(const ZipEntryRecord& e, const ZipLimits& limits) {
  // In the central header only the values that do not fit are given, in this order.
  const bool big_uncompressed = e.uncompressed_size > limits.largest_classic;
  const bool big_compressed = e.compressed_size > limits.largest_classic;
  const bool big_offset = e.local_header_offset > limits.largest_classic;
  const uint16_t zip64_values =
      static_cast<uint16_t>(big_uncompressed + big_compressed + big_offset);
  const uint16_t zip64_size = zip64_values == 0 ? 0 : static_cast<uint16_t>(4 + 8 * zip64_values);
  const bool needs_zip64 = e.zip64_local || zip64_values > 0;

  std::string d;
  PutLe32(d, zip::kCentralHeaderSignature);
  PutLe16(d, kVersionMadeBy);
  PutLe16(d, needs_zip64 ? kVersionNeededZip64 : kVersionNeeded);
  PutLe16(d, e.flags);
  PutLe16(d, e.method);
  PutLe16(d, static_cast<uint16_t>(e.dos_date_time & 0xFFFF));
  PutLe16(d, static_cast<uint16_t>(e.dos_date_time >> 16));
  PutLe32(d, e.crc);
  PutLe32(d, Classic(e.compressed_size, big_compressed));
  PutLe32(d, Classic(e.uncompressed_size, big_uncompressed));
  PutLe16(d, static_cast<uint16_t>(e.name.size()));
  PutLe16(d, static_cast<uint16_t>(kCentralTimesSize + zip64_size));
  PutLe16(d, 0);  // comment length
  PutLe16(d, 0);  // disk number start
  PutLe16(d, 0);  // internal attributes
  PutLe32(d, e.external_attributes);
  PutLe32(d, Classic(e.local_header_offset, big_offset));
  d += e.name;
  PutCentralTimes(d, e.unix_write);
  if (zip64_values > 0) {
    PutLe16(d, zip::kZip64ExtraId);
    PutLe16(d, static_cast<uint16_t>(zip64_size - 4));
    if (big_uncompressed) {
      PutLe64(d, e.uncompressed_size);
    }
    if (big_compressed) {
      PutLe64(d, e.compressed_size);
    }
    if (big_offset) {
      PutLe64(d, e.local_header_offset);
    }
  }
  return d;
}

std::string EndRecords(uint64_t entries, uint64_t size, uint64_t offset, const ZipLimits& limits) {
  const bool many = entries > limits.most_classic_entries;
  const bool big_size = size > limits.largest_classic;
  const bool big_offset = offset > limits.largest_classic;
  std::string end;
  if (many || big_size || big_offset) {
    const uint64_t zip64_end_at = offset + size;
    PutLe32(end, zip::kZip64EndRecordSignature);
    PutLe64(end, kZip64EndRecordBody);
    PutLe16(end, kVersionMadeBy);
    PutLe16(end, kVersionNeededZip64);
    PutLe32(end, 0);  // this disk
    PutLe32(end, 0);  // disk where the central directory starts
    PutLe64(end, entries);
    PutLe64(end, entries);
    PutLe64(end, size);
    PutLe64(end, offset);
    PutLe32(end, zip::kZip64LocatorSignature);
    PutLe32(end, 0);  // disk of the ZIP64 end record
    PutLe64(end, zip64_end_at);
    PutLe32(end, 1);  // disks in all
  }
  const uint16_t classic_entries = many ? 0xFFFF : static_cast<uint16_t>(entries);
  PutLe32(end, zip::kEndRecordSignature);
  PutLe16(end, 0);  // this disk
  PutLe16(end, 0);  // disk where the central directory starts
  PutLe16(end, classic_entries);
  PutLe16(end, classic_entries);
  PutLe32(end, Classic(size, big_size));
  PutLe32(end, Classic(offset, big_offset));
  PutLe16(end, 0);  // comment length
  return end;
}

}  // namespace zizo
