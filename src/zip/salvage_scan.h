// The plain salvage scan: reads a damaged package from its first to its last byte, looks for
// ZIP local-file headers without trusting any directory, and turns every usable header into a
// SalvagedEntry. It trusts each admitted header's sizes and skips the data they span.
#pragma once

#include "platform/run_flag.h"
#include "zip/entry_table.h"
#include "zip/local_header.h"
#include "zip/scan_source.h"

namespace zizo {

// Appends the admitted entries of `source` to `table` in file order and stops early, keeping
// what it found, when `run_flag` drops to 0.
void ScanEntries(ScanSource& source, RunCheck run_flag, EntryTable& table);

}  // namespace zizo
