// Deep salvage of one file in a single pass: every local header is found as the plain scan
// finds them, each entry's data is checked against its header while it is read (once), the
// scan goes on right after a header whose data does not fit it, streamed entries are measured
// from their data, damaged XML keeps what came before the damage, and neither a later copy of
// a part, nor a package inside an entry, nor a second package in the same file joins the deck.
// What became of every part is returned as one value.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/run_flag.h"
#include "salvage/part_sink.h"
#include "salvage/salvage_findings.h"
#include "zip/entry_table.h"
#include "zip/scan_source.h"

namespace zizo {

// Salvages the entries of `source` into `store`; the findings list every entry of the package
// in file order, each with its check (RowsOf makes them the entry table). Stops at the next
// entry, keeping what it found, when `run_flag` says so. `progress` hears of the position
// reached after each entry.
SalvageFindings DeepSalvage(ScanSource& source, PartStore& store, RunCheck run_flag,
                            const std::function<void(uint64_t position)>& progress = {});

// The package as the file holds it, with no transfer undone first: what DeepSalvage reads once
// it has undone one.
SalvageFindings SalvagePackage(ScanSource& source, PartStore& store, RunCheck run_flag,
                               const std::function<void(uint64_t position)>& progress);

// The same without writing anything: which entries deep salvage finds, and their checks, as
// `table` (RowsOf the findings) too.
SalvageFindings DeepScanEntries(ScanSource& source, RunCheck run_flag, EntryTable& table);

}  // namespace zizo
