// The deep salvage scan: finds local headers as the plain scan does, but measures an entry
// written in streaming form from its own data, keeps each entry's CRC-32 for checking, and
// never takes the bytes of a measured entry for headers of the package.
#pragma once

#include "engine/entry_table.h"
#include "engine/run_flag.h"
#include "engine/scan_source.h"

namespace zizo {

// Appends the entries of `source` to `table` in file order, each with the CRC-32 its bytes
// should have when one is known; stops early, keeping what it found, when `run_flag` drops.
void DeepScanEntries(ScanSource& source, const RunFlag& run_flag, EntryTable& table);

}  // namespace zizo
