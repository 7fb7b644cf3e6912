// The salvage scan.
#include "engine/salvage_scan.h"

#include <algorithm>
#include <vector>

#include "engine/deep_salvage.h"
#include "platform/exclusive_file.h"
#include "platform/latin1.h"
#include "platform/os_error.h"

namespace zizo {

namespace {

constexpr uint16_t kMethodDeflate = 8;
constexpr size_t kFixedHeaderSize = 30;  // signature and fixed fields of a local header

struct LocalHeader {
  uint16_t flags;
  uint16_t method;
  uint32_t crc32;
  uint32_t compressed_size;
  uint32_t uncompressed_size;
  uint16_t name_length;
  uint16_t extra_length;
};

LocalHeader DecodeFixedFields(const unsigned char* f) {
  // f points just after the signature: version, flags, method, time, date, CRC-32,
  // compressed size, uncompressed size, name length, extra length.
  return LocalHeader{ReadLe16(f + 2),  ReadLe16(f + 4),  ReadLe32(f + 10), ReadLe32(f + 14),
                     ReadLe32(f + 18), ReadLe16(f + 22), ReadLe16(f + 24)};
}

// A streamed entry carries zero sizes in its header; they come from the first "PK" 7 8 record
// after its name, unless the next local header comes first. The search starts three bytes
// before `after_name`, where the first window of the lookup lies.
// Returns whether the sizes came from a descriptor.
bool TakeSizesFromDescriptor(ScanSource& source, const RunFlag& run_flag, uint64_t after_name,
                             LocalHeader& header) {
  auto hit = source.FindWindow(after_name - 3, true, run_flag);
  if (!hit || hit->signature != kDataDescriptorSignature) {
    return false;
  }
  unsigned char fields[12];  // CRC-32 (kept by deep salvage only), compressed and uncompressed size
  if (source.ReadAt(hit->offset + 4, fields, sizeof fields) != sizeof fields) {
    return false;  // a descriptor cut off by the end of the file holds no sizes
  }
  header.crc32 = ReadLe32(fields);
  header.compressed_size = ReadLe32(fields + 4);
  header.uncompressed_size = ReadLe32(fields + 8);
  return true;
}

// Deep salvage measures an entry whose header carries zero sizes from its own data: any
// deflated one, and a stored one whose flags say a descriptor follows (a stored entry with
// zero sizes and no such flag is an empty part or a folder).
bool IsMeasurable(const LocalHeader& header) {
  if (header.compressed_size != 0 || header.uncompressed_size != 0)
    return false;
  return header.method == kMethodDeflate ||
         (header.method == 0 && (header.flags & kFlagDataDescriptor) != 0);
}

std::string EntryNameFrom(const std::vector<char>& name_bytes) {
  std::string name =
      WidenLatin1(std::string_view(name_bytes.data(), name_bytes.size()), kMaxEntryNameLength);
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

// Processes the local header whose signature is at `offset`; returns where the next window
// starts, or nothing when the scan has to end (header cut off, read error).
std::optional<uint64_t> ProcessLocalHeader(ScanSource& source, const RunFlag& run_flag,
                                           uint64_t offset, EntryTable& table, bool deep) {
  if (source.Length() - offset < kFixedHeaderSize) {
    return std::nullopt;  // the fixed fields are not all in the file
  }
  unsigned char fixed[kFixedHeaderSize - 4];
  if (source.ReadAt(offset + 4, fixed, sizeof fixed) != sizeof fixed) {
    return std::nullopt;
  }
  LocalHeader header = DecodeFixedFields(fixed);

  uint64_t name_offset = offset + kFixedHeaderSize;
  // A name cut off by the end of the file: the bytes that are there form the name.
  size_t available =
      static_cast<size_t>(std::min<uint64_t>(header.name_length, source.Length() - name_offset));
  std::vector<char> name_bytes(available);
  if (available > 0 &&
      source.ReadAt(name_offset, name_bytes.data(), available) != static_cast<ssize_t>(available)) {
    return std::nullopt;
  }
  uint64_t after_name = name_offset + header.name_length;

  uint64_t data_offset = after_name + header.extra_length;
  // With bit 3 set and no CRC-32 in the header, the header's CRC-32 says nothing.
  bool crc_known = (header.flags & kFlagDataDescriptor) == 0 || header.crc32 != 0;
  std::optional<uint64_t> measured_end;
  if (deep && IsMeasurable(header)) {
    if (auto streamed = MeasureStreamedEntry(source, data_offset, header.method, run_flag)) {
      header.compressed_size = streamed->compressed;
      header.uncompressed_size = streamed->uncompressed;
      header.crc32 = streamed->crc32;
      crc_known = streamed->crcKnown;
      measured_end = data_offset + streamed->length;
    }
  }
  if (!measured_end && header.compressed_size == 0 && header.uncompressed_size == 0 &&
      header.method == kMethodDeflate) {
    crc_known = TakeSizesFromDescriptor(source, run_flag, after_name, header);
  }

  std::string name = EntryNameFrom(name_bytes);
  if ((header.compressed_size != 0 || header.uncompressed_size != 0) && !name.empty()) {
    SalvagedEntry entry{header.compressed_size, header.uncompressed_size, name, data_offset};
    if (deep) {
      entry.crc32 = header.crc32;
      entry.crcKnown = crc_known;
    }
    table.Append(name, entry);
  }
  // A measured entry is skipped with its descriptor, so nothing inside it is taken for a
  // header; otherwise the next window starts three bytes before the end of the entry's data.
  return measured_end ? *measured_end : data_offset + header.compressed_size - 3;
}

}  // namespace

void ScanEntries(ScanSource& source, const RunFlag& run_flag, EntryTable& table, bool deep) {
  uint64_t position = 0;
  while (position < source.Length() && run_flag.load(std::memory_order_relaxed) == 1) {
    auto hit = source.FindWindow(position, false, run_flag);
    if (!hit) {
      break;
    }
    auto next_window = ProcessLocalHeader(source, run_flag, hit->offset, table, deep);
    if (!next_window) {
      break;
    }
    position = *next_window;
  }
}

bool SalvageScan(ViewOps& view, const std::string& path, const JobParams& params) {
  ExclusiveFile file;
  std::error_code error;
  if (!file.Open(path, error)) {
    view.AppMessageBox(BoxOwner::None, OsErrorText(error), kBoxInformationOk);
    return false;
  }
  view.AppendLog(path + " file is open....\r\n", kBlack);
  {
    ScanSource source(file.Fd(), file.Size());
    ScanEntries(source, *params.run_flag, view.Entries(), params.deep);
  }
  view.AppendLog(path + " file is extracted....\r\n", kBlack);
  file.Close();
  view.AppendLog(path + " file is closed....\r\n", kBlack);
  return true;
}

}  // namespace zizo
