// Deep salvage of one file in a single pass: every local header is found as the plain scan
// finds them, each entry's data is checked against its header while it is extracted (read
// once), the scan goes on right after a header whose data does not fit it, streamed entries are
// measured from their data, damaged XML keeps what came before the damage, and the parts of a
// second package in the same file are left out.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "zip/entry_table.h"
#include "zip/part_failure.h"
#include "zip/part_sink.h"
#include "zip/run_flag.h"
#include "zip/scan_source.h"

namespace zizo {

struct DeepScanResult {
  // Where another package begins in the file; its parts are left out.
  std::optional<uint64_t> otherPackageAt;
  std::vector<PartFailure> failures;
};

// Salvages the entries of `source` into `store` and
// appends one row per entry of the package to `table`, in file order, each with what became
// of it. Stops at the next entry, keeping what it found, when `run_flag` drops. `progress`
// hears of the position reached after each entry.
DeepScanResult DeepSalvage(ScanSource& source, PartStore& store, const RunFlag& run_flag,
                           EntryTable& table,
                           const std::function<void(uint64_t position)>& progress = {});

// The same without writing anything: which entries deep salvage finds, and their checks.
void DeepScanEntries(ScanSource& source, const RunFlag& run_flag, EntryTable& table);

}  // namespace zizo
