// Deep salvage of one file.
#include "zip/deep_salvage.h"

#include "platform/os_error.h"
#include "zip/entry_salvage.h"
#include "zip/local_header.h"
#include "zip/package_boundary.h"
#include "zip/zip_format.h"

namespace zizo {

DeepScanResult DeepSalvage(ScanSource& source, PartStore& store, const RunFlag& run_flag,
                           EntryTable& table,
                           const std::function<void(uint64_t position)>& progress) {
  DeepScanResult result;
  SalvageContext context(source, run_flag, store);
  PackageBoundary boundary;
  uint64_t position = 0;
  // When the run flag drops, the loop ends and the rows already appended stay in the table.
  while (position < source.Length() && KeepsRunning(run_flag)) {
    auto hit =
        source.FindRecord(position, ScanSource::kLocalHeaders | ScanSource::kEndRecords, run_flag);
    if (!hit) {
      break;
    }
    // An end record does not end the scan. A confirmed one is noted so the boundary can tell a
    // second package by later names. Either way, the scan resumes one byte past it.
    if (hit->signature == zip::kEndRecordSignature) {
      if (IsEndRecordAt(source, hit->offset)) {
        boundary.NoteEndRecord();
      }
      position = hit->offset + 1;
      continue;
    }
    std::optional<LocalHeader> header = ReadLocalHeader(source, hit->offset);
    if (!header) {
      break;  // cut off by the end of the file
    }
    if (!IsPlausibleHeader(*header)) {
      position = hit->offset + 1;  // bytes that only look like a header
      continue;
    }
    const std::string name = EntryNameFrom(header->name_bytes);
    // Breaking here keeps every later entry out of both the store and the table.
    if (boundary.BeginsAnotherPackage(name)) {
      result.otherPackageAt = hit->offset;
      break;
    }
    EntryOutcome outcome = SalvageEntry(context, *header);
    if (outcome.row) {
      table.Append(name, *outcome.row);
    }
    for (int error : outcome.errors) {
      // Only machine failures go into `failures`; other error codes are dropped here.
      if (IsMachineFailure(error)) {
        result.failures.push_back({name, error});
      }
    }
    // SalvageEntry decides where the scan resumes.
    position = outcome.next;
    if (progress) {
      progress(position);
    }
  }
  return result;
}

void DeepScanEntries(ScanSource& source, const RunFlag& run_flag, EntryTable& table) {
  // The entries are salvaged as usual, but the store drops the extracted bytes, so only the table
  // rows remain.
  DiscardingPartStore nothing;
  DeepSalvage(source, nothing, run_flag, table);
}

}  // namespace zizo
