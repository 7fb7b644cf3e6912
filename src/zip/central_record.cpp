// Central directory records read by deep salvage.
#include "zip/central_record.h"

#include "zip/zip_format.h"

namespace zizo {

namespace {

// Full length of one record: the fixed part plus the name, extra and comment lengths it declares.
// For example, a 20-byte name with no extra field or comment gives kCentralHeaderSize + 20.
uint64_t RecordLength(const unsigned char* fixed) {
  namespace central = zip::central;
  return zip::kCentralHeaderSize + zip::ReadLe16(fixed + central::kNameLength) +
         zip::ReadLe16(fixed + central::kExtraLength) +
         zip::ReadLe16(fixed + central::kCommentLength);
}

}  // namespace

std::optional<CentralRecord> ReadCentralRecord(ScanSource& source, uint64_t offset) {
  namespace central = zip::central;
  unsigned char fixed[zip::kCentralHeaderSize];
  // The first test keeps `source.Length() - offset` from wrapping when `offset` lies past the end.
  // A short read or a wrong signature both mean there is no record here.
  if (offset > source.Length() || source.Length() - offset < sizeof fixed ||
      source.ReadAt(offset, fixed, sizeof fixed) != static_cast<ssize_t>(sizeof fixed) ||
      zip::ReadLe32(fixed) != zip::kCentralHeaderSignature) {
    return std::nullopt;
  }
  const uint64_t length = RecordLength(fixed);
  // The comment must fit before the end of the file too, so `end` never points past it.
  if (source.Length() - offset < length) {
    return std::nullopt;
  }
  CentralRecord record;
  record.offset = offset;
  record.end = offset + length;
  record.flags = zip::ReadLe16(fixed + central::kFlags);
  record.method = zip::ReadLe16(fixed + central::kMethod);
  record.crc32 = zip::ReadLe32(fixed + central::kCrc32);
  // The sizes come from the 32-bit fields only; no extra field is read for larger values.
  record.compressed_size = zip::ReadLe32(fixed + central::kCompressedSize);
  record.uncompressed_size = zip::ReadLe32(fixed + central::kUncompressedSize);
  record.extra_length = zip::ReadLe16(fixed + central::kExtraLength);
  record.local_offset = zip::ReadLe32(fixed + central::kLocalHeaderOffset);
  record.name_bytes.resize(zip::ReadLe16(fixed + central::kNameLength));
  // An empty name needs no read. Otherwise the name follows the fixed part directly.
  if (!record.name_bytes.empty() &&
      source.ReadAt(offset + sizeof fixed, record.name_bytes.data(), record.name_bytes.size()) !=
          static_cast<ssize_t>(record.name_bytes.size())) {
    return std::nullopt;
  }
  return record;
}

bool IsChained(ScanSource& source, const CentralRecord& record) {
  unsigned char window[4];
  // A record that ends less than four bytes before the end of the file has nothing after it and
  // counts as unchained.
  if (source.ReadAt(record.end, window, sizeof window) != sizeof window) {
    return false;
  }
  switch (zip::ReadLe32(window)) {
    case zip::kCentralHeaderSignature:
    case zip::kEndRecordSignature:
    case zip::kZip64EndRecordSignature:
      return true;
    default:
      return false;
  }
}

LocalHeader HeaderFromRecord(ScanSource& source, const CentralRecord& record, uint64_t local) {
  LocalHeader header;
  header.offset = local;
  // The header is built with the record's sizes and CRC-32 already in it, so the descriptor flag
  // is cleared.
  header.flags = static_cast<uint16_t>(record.flags & ~zip::kFlagDataDescriptor);
  header.method = record.method;
  header.crc32 = record.crc32;
  header.compressed_size = record.compressed_size;
  header.uncompressed_size = record.uncompressed_size;
  header.name_bytes = record.name_bytes;
  header.name_length = static_cast<uint16_t>(record.name_bytes.size());
  header.extra_length = record.extra_length;
  // The local header's extra length replaces the record's only when that header carries the same
  // name. A mismatched or unreadable header leaves the record's value.
  if (std::optional<LocalHeader> found = ReadLocalHeader(source, local);
      found && found->name_length == header.name_length && found->name_bytes == record.name_bytes) {
    header.extra_length = found->extra_length;
  }
  return header;
}

}  // namespace zizo
