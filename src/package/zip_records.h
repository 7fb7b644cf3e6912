// The records a new archive is made of: local headers, central headers and the end records,
// in the classic layout, with ZIP64 fields only where a value does not fit it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zizo {

// What bounds the entries a writer makes: where the classic fields end (tests lower them to
// reach the ZIP64 records with small data), and when the owner gives the package up.
struct ZipLimits {
  uint64_t largest_classic =
      0xFFFFFFFE;  // larger sizes and offsets need ZIP64 (0xFFFFFFFF marks it)
  uint64_t most_classic_entries = 0xFFFF;
  // Asked between blocks of an entry's data: true abandons the entry in hand, which then fails
  // with ECANCELED, so that a part of any size never holds up a stop.
  std::function<bool()> abandoned;
};

struct ZipEntryRecord {
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t dos_date_time = 0;
  uint32_t crc = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint32_t external_attributes = 0;
  uint64_t local_header_offset = 0;
  int32_t unix_write = 0;
  int32_t unix_access = 0;
  int32_t unix_creation = 0;
  // The local header carries both sizes in a ZIP64 field, decided before the data is written
  // (the header keeps its length when it is rewritten with the final values).
  bool zip64_local = false;
  std::string name;
};

// The local header of `entry`; its length depends only on the name and zip64_local.
std::string LocalHeaderRecord(const ZipEntryRecord& entry);

// The central header of `entry`, with a ZIP64 field for each value over `limits`.
std::string CentralHeaderRecord(const ZipEntryRecord& entry, const ZipLimits& limits);

// The end of an archive whose central directory of `entries` records and `size` bytes starts
// at `offset` (and ends where these records begin): the ZIP64 end record and its locator when
// a value is over `limits`, then the classic end record.
std::string EndRecords(uint64_t entries, uint64_t size, uint64_t offset, const ZipLimits& limits);

}  // namespace zizo
