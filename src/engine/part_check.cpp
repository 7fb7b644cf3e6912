// Checking an extracted part against its CRC-32.
#include "engine/part_check.h"

#include <fcntl.h>

#include <vector>

#include "engine/crc32.h"
#include "platform/file_io.h"
#include "platform/unique_fd.h"

namespace zizo {

// Reads the file in 256 KiB chunks, starting from a CRC of 0 and folding in each chunk in order. A
// failed open or read gives nothing, and an empty file gives 0.
std::optional<uint32_t> FileCrc32(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid())
    return std::nullopt;
  std::vector<unsigned char> buffer(256 * 1024);
  uint32_t crc = 0;
  uint64_t offset = 0;
  for (;;) {
    const ssize_t got = ReadFullyAt(fd.Get(), buffer.data(), buffer.size(), offset);
    if (got < 0)
      return std::nullopt;
    if (got == 0)
      break;
    crc = Crc32(crc, buffer.data(), static_cast<size_t>(got));
    offset += static_cast<uint64_t>(got);
  }
  return crc;
}

// The checks run in order. An unwritten part is Lost. A written one whose entry has no known
// CRC-32 is NotChecked. Otherwise it is Good only when the file reads and matches. An unreadable
// file counts as CrcMismatch.
EntryCheck CheckPart(const SalvagedEntry& entry, const std::string& outputPath, bool written) {
  if (!written)
    return EntryCheck::Lost;
  if (!entry.crcKnown)
    return EntryCheck::NotChecked;
  auto crc = FileCrc32(outputPath);
  return crc && *crc == entry.crc32 ? EntryCheck::Good : EntryCheck::CrcMismatch;
}

}  // namespace zizo
