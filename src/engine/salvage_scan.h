// The salvage scan: reads a damaged package from its first to its last byte, looks for ZIP
// local-file headers without trusting any directory, and turns every usable header into a
// SalvagedEntry.
#pragma once

#include <string>

#include "engine/entry_table.h"
#include "engine/scan_source.h"
#include "engine/view_ops.h"

namespace zizo {

// Longest entry name kept, in code points; longer names are cut.
inline constexpr size_t kMaxEntryNameLength = 1023;

// Opens `path` exclusively, logs its progress and fills view.Entries() with the admitted
// entries. False only when the file cannot be opened (the user has been shown the reason).
bool SalvageScan(ViewOps& view, const std::string& path, const JobParams& params);

// The scan proper over an open source: appends admitted entries to `table` in file order and
// stops early, keeping what it found, when `run_flag` drops to 0. With `deep`, streamed entries
// are measured from their own data and CRC-32 values are kept for checking.
void ScanEntries(ScanSource& source, const RunFlag& run_flag, EntryTable& table, bool deep = false);

}  // namespace zizo
