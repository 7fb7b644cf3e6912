// The deep salvage scan.
#include "engine/deep_scan.h"

#include "engine/local_header.h"
#include "engine/streamed_entry.h"

namespace zizo {

namespace {

// An entry whose header carries zero sizes is measured from its own data: any deflated one,
// and a stored one whose flags say a descriptor follows (a stored entry with zero sizes and no
// such flag is an empty part or a folder).
bool IsMeasurable(const LocalHeader& header) {
  if (header.compressed_size != 0 || header.uncompressed_size != 0)
    return false;
  return header.method == zip::kMethodDeflated ||
         (header.method == zip::kMethodStored && (header.flags & zip::kFlagDataDescriptor) != 0);
}

// The sizes and CRC-32 of a streamed deflated entry that could not be measured come from the
// first "PK" 7 8 record after its name, unless the next local header comes first.
void TakeSizesFromDescriptor(ScanSource& source, const RunFlag& run_flag, LocalHeader& header,
                             bool& crc_known) {
  crc_known = false;
  auto hit = source.FindWindow(header.AfterName() - 3, true, run_flag);
  if (!hit || hit->signature != zip::kDataDescriptorSignature) {
    return;
  }
  unsigned char fields[12];
  if (source.ReadAt(hit->offset + 4, fields, sizeof fields) != sizeof fields) {
    return;
  }
  header.crc32 = zip::ReadLe32(fields);
  header.compressed_size = zip::ReadLe32(fields + 4);
  header.uncompressed_size = zip::ReadLe32(fields + 8);
  crc_known = true;
}

std::optional<uint64_t> ProcessLocalHeader(ScanSource& source, const RunFlag& run_flag,
                                           uint64_t offset, EntryTable& table) {
  std::optional<LocalHeader> header = ReadLocalHeader(source, offset);
  if (!header) {
    return std::nullopt;
  }
  const uint64_t data_offset = header->DataOffset();
  // With bit 3 set and no CRC-32 in the header, the header's CRC-32 says nothing.
  bool crc_known = (header->flags & zip::kFlagDataDescriptor) == 0 || header->crc32 != 0;
  std::optional<uint64_t> measured_end;
  if (IsMeasurable(*header)) {
    if (auto streamed = MeasureStreamedEntry(source, data_offset, header->method, run_flag)) {
      header->compressed_size = streamed->compressed;
      header->uncompressed_size = streamed->uncompressed;
      header->crc32 = streamed->crc32;
      crc_known = streamed->crcKnown;
      measured_end = data_offset + streamed->length;
    }
  }
  if (!measured_end && header->compressed_size == 0 && header->uncompressed_size == 0 &&
      header->method == zip::kMethodDeflated) {
    TakeSizesFromDescriptor(source, run_flag, *header, crc_known);
  }

  const std::string name = EntryNameFrom(header->name_bytes);
  if ((header->compressed_size != 0 || header->uncompressed_size != 0) && !name.empty()) {
    SalvagedEntry entry{header->compressed_size, header->uncompressed_size, name, data_offset};
    entry.crc32 = header->crc32;
    entry.crcKnown = crc_known;
    table.Append(name, entry);
  }
  // A measured entry is skipped with its descriptor, so nothing inside it is taken for a
  // header; otherwise the next window starts three bytes before the end of the entry's data.
  return measured_end ? *measured_end : data_offset + header->compressed_size - 3;
}

}  // namespace

void DeepScanEntries(ScanSource& source, const RunFlag& run_flag, EntryTable& table) {
  uint64_t position = 0;
  while (position < source.Length() && KeepsRunning(run_flag)) {
    auto hit = source.FindWindow(position, false, run_flag);
    if (!hit) {
      break;
    }
    auto next_window = ProcessLocalHeader(source, run_flag, hit->offset, table);
    if (!next_window) {
      break;
    }
    position = *next_window;
  }
}

}  // namespace zizo
