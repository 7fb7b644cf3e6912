// The plain salvage scan.
#include "zip/salvage_scan.h"

#include <algorithm>

namespace zizo {

namespace {

// Whether the descriptor at `offset`, whose fields are `fields`, holds the 64-bit sizes
// streaming writers of large packages give (24 bytes with its signature): its compressed size
// is the distance of the descriptor from the data in both layouts, but only in the 64-bit one
// are the four bytes after it zero (a deflated part's size is not), and the header marked its
// sizes for ZIP64 or the next record follows the longer layout.
bool HoldsZip64Sizes(ScanSource& source, const LocalHeader& header, uint64_t offset,
                     const unsigned char* fields, uint64_t distance) {
  if (zip::ReadLe64(fields + 4) != distance ||
      (zip::ReadLe32(fields + 4) == distance && zip::ReadLe32(fields + 8) != 0)) {
    return false;
  }
  if (header.compressed_size == zip::kZip64Marker) {
    return true;
  }
  unsigned char next[2];
  const ssize_t read = source.ReadAt(offset + 24, next, sizeof next);
  return read == 0 || (read == 2 && next[0] == 'P' && next[1] == 'K');
}

// A streamed entry carries zero sizes in its header; they come from the first "PK" 7 8 record
// after its name, unless the next local header comes first. The search starts three bytes
// before the end of the name, where the first window of the lookup lies.
void TakeSizesFromDescriptor(ScanSource& source, RunCheck run_flag, const LocalHeader& header,
                             EntrySizes& sizes) {
  auto hit = source.FindWindow(header.AfterName() - 3, true, run_flag);
  if (!hit || hit->signature != zip::kDataDescriptorSignature) {
    return;
  }
  unsigned char fields[20];  // CRC-32 (discarded), compressed and uncompressed size
  const ssize_t read = source.ReadAt(hit->offset + 4, fields, sizeof fields);
  if (read < 12) {
    return;  // a descriptor cut off by the end of the file holds no sizes
  }
  const uint64_t distance = hit->offset - std::min(hit->offset, header.DataOffset());
  if (read == sizeof fields && HoldsZip64Sizes(source, header, hit->offset, fields, distance)) {
    sizes = {zip::ReadLe64(fields + 4), zip::ReadLe64(fields + 12)};
    return;
  }
  sizes = {zip::ReadLe32(fields + 4), zip::ReadLe32(fields + 8)};
}

// Processes the local header whose signature is at `offset`; returns where the next window
// starts, or nothing when the scan has to end (header cut off, read error).
std::optional<uint64_t> ProcessLocalHeader(ScanSource& source, RunCheck run_flag, uint64_t offset,
                                           EntryTable& table) {
  std::optional<LocalHeader> header = ReadLocalHeader(source, offset);
  if (!header) {
    return std::nullopt;
  }
  const uint64_t data_offset = header->DataOffset();
  const std::string name = EntryNameFrom(header->name_bytes);
  EntrySizes sizes = SizesWithZip64(source, *header);
  if (sizes.compressed == 0 && sizes.uncompressed == 0 && header->method == zip::kMethodDeflated) {
    TakeSizesFromDescriptor(source, run_flag, *header, sizes);
  }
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
