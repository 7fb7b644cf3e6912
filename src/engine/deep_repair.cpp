// Deep salvage of one file's work folder.
#include "engine/deep_repair.h"

#include <fcntl.h>
#include <zlib.h>

#include <optional>
#include <vector>

#include "engine/entry_table.h"
#include "engine/log_text.h"
#include "engine/package_completion.h"
#include "engine/workspace.h"
#include "platform/file_io.h"
#include "platform/unique_fd.h"

namespace zizo {

namespace {

// The CRC-32 of the file at `path`, or nothing when it cannot be read.
std::optional<uint32_t> FileCrc32(const std::string& path) {
  // Reads 256 KiB chunks at rising offsets until a read returns 0. crc32(0, nullptr, 0) gives
  // zlib's starting value.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid())
    return std::nullopt;
  std::vector<unsigned char> buffer(256 * 1024);
  uLong crc = crc32(0, nullptr, 0);
  uint64_t offset = 0;
  for (;;) {
    const ssize_t got = ReadFullyAt(fd.Get(), buffer.data(), buffer.size(), offset);
    // A failed read gives nothing, which CheckPart reports as a mismatch.
    if (got < 0)
      return std::nullopt;
    if (got == 0)
      break;
    crc = crc32(crc, buffer.data(), static_cast<uInt>(got));
    offset += static_cast<uint64_t>(got);
  }
  return static_cast<uint32_t>(crc);
}

// Lost when no part was written, and NotChecked when the entry has no known CRC-32. Otherwise the
// result is Good only when the written file reads back with that CRC-32.
EntryCheck CheckPart(const SalvagedEntry& entry, const std::string& outputPath, bool written) {
  if (!written)
    return EntryCheck::Lost;
  if (!entry.crcKnown)
    return EntryCheck::NotChecked;
  auto crc = FileCrc32(outputPath);
  return crc && *crc == entry.crc32 ? EntryCheck::Good : EntryCheck::CrcMismatch;
}

// The singular is used only for exactly 1: "1 part", but "0 parts".
std::string Plural(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

std::string DeepSummaryText(const DeepSummary& s) {
  // Begins with a space because it is appended to the source path.
  return " deep salvage: " + Plural(s.found, "part", "parts") + " found, " +
         std::to_string(s.recovered) + " recovered, " +
         Plural(s.mismatches, "CRC-32 mismatch", "CRC-32 mismatches") + ", " +
         std::to_string(s.synthesised) + " synthesised, " +
         Plural(s.dropped, "relationship", "relationships") + " dropped....\r\n";
}

DeepSummary DeepExtractAll(ViewOps& view, const std::string& workFolder,
                           const std::string& sourcePath) {
  EntryTable& table = view.Entries();
  DeepSummary summary;
  summary.found = table.Count();
  // Rows that the extraction callback never reaches stay Lost.
  for (int i = 0; i < table.Count(); ++i) {
    table.SetCheck(i, EntryCheck::Lost);  // until a part is written for it
  }
  PackageCompletion completion;
  // The first callback runs for each extracted row with whether its part was written. The second
  // keeps what CompletePackage reports for the work folder.
  ExtractEntriesInto(
      view, workFolder, sourcePath,
      [&](int row, const std::string& outputPath, bool written) {
        table.SetCheck(row, CheckPart(table.EntryAt(row), outputPath, written));
      },
      [&] { completion = CompletePackage(workFolder); });

  for (int i = 0; i < table.Count(); ++i) {
    const EntryCheck check = table.EntryAt(i).check;
    // Every written part counts as recovered, including mismatches and unchecked ones.
    if (check != EntryCheck::Lost)
      ++summary.recovered;
    if (check == EntryCheck::CrcMismatch) {
      ++summary.mismatches;
      view.AppendLog(sourcePath + " part " + table.NameAt(i) +
                         " does not match its CRC-32 and is kept as found....\r\n",
                     kRed);
    }
  }
  for (const std::string& part : completion.synthesised) {
    view.AppendLog(sourcePath + " part " + part + " was missing and is written anew....\r\n",
                   kBlack);
  }
  for (const DroppedRelationship& rel : completion.dropped) {
    view.AppendLog(sourcePath + " relationship " + rel.id + " of " + rel.relsPart +
                       " to lost part " + rel.target + " is dropped....\r\n",
                   kBlack);
  }
  // found was the row count before extraction; these two come from what completing the package
  // reported.
  summary.synthesised = static_cast<int>(completion.synthesised.size());
  summary.dropped = static_cast<int>(completion.dropped.size());
  view.AppendLog(sourcePath + DeepSummaryText(summary), kBlack);
  return summary;
}

}  // namespace zizo
