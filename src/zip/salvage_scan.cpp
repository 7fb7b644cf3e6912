// The plain salvage scan.
#include "zip/salvage_scan.h"

#include <algorithm>

namespace zizo {

namespace {

// A streamed entry carries zero sizes in its header; they come from the first "PK" 7 8 record
// after its name, unless the next local header comes first. The search starts three bytes
// before the end of the name, where the first window of the lookup lies.
void TakeSizesFromDescriptor(ScanSource& source, RunCheck run_flag, LocalHeader& header) {
  auto hit = source.FindWindow(header.AfterName() - 3, true, run_flag);
  if (!hit || hit->signature != zip::kDataDescriptorSignature) {
    return;
  }
  unsigned char fields[12];  // CRC-32 (discarded), compressed and uncompressed size
  if (source.ReadAt(hit->offset + 4, fields, sizeof fields) != sizeof fields) {
    return;  // a descriptor cut off by the end of the file holds no sizes
  }
  header.compressed_size = zip::ReadLe32(fields + 4);
  header.uncompressed_size = zip::ReadLe32(fields + 8);
}

// Processes the local header whose signature is at `offset`; returns where the next window
// starts, or nothing when the scan has to end (header cut off, read error).
std::optional<uint64_t> ProcessLocalHeader(ScanSource& source, RunCheck run_flag, uint64_t offset,
                                           EntryTable& table) {
  std::optional<LocalHeader> header = ReadLocalHeader(source, offset);
  if (!header) {
    return std::nullopt;
  }
  if (header->compressed_size == 0 && header->uncompressed_size == 0 &&
      header->method == zip::kMethodDeflated) {
    TakeSizesFromDescriptor(source, run_flag, *header);
  }
  const uint64_t data_offset = header->DataOffset();
  const std::string name = EntryNameFrom(header->name_bytes);
  const EntrySizes sizes = SizesWithZip64(source, *header);
  if ((sizes.compressed != 0 || sizes.uncompressed != 0) && !name.empty()) {
    SalvagedEntry entry{sizes.compressed, sizes.uncompressed, name, data_offset};
    entry.method = header->method;
    table.Append(name, entry);
  } else if (!name.empty() && (header->flags & zip::kFlagDataDescriptor) != 0 &&
             name.back() != '\\') {
    table.NoteUnsized();  // its data follows, but the scan has no size to take it by
  }
  // The next window starts three bytes before the end of the entry's data.
  return data_offset + sizes.compressed - 3;
}

}  // namespace

void ScanEntries(ScanSource& source, RunCheck run_flag, EntryTable& table) {
  uint64_t position = 0;
  while (position < source.Length() && !run_flag.Stopped()) {
    auto hit = source.FindWindow(position, false, run_flag);
    if (!hit) {
      break;
    }
    auto next_window = ProcessLocalHeader(source, run_flag, hit->offset, table);
    if (!next_window) {
      break;
    }
    // Every step moves forward: 64-bit sizes from a ZIP64 field can wrap around to before it.
    position = std::max(*next_window, hit->offset + 1);
  }
}

}  // namespace zizo
