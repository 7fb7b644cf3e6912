// Deep salvage of one entry: its data checked against its header as it is extracted, a header
// whose sizes lie told from one whose data is damaged, and what is left of damaged XML made
// whole. Each entry's data is read once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/entry_table.h"
#include "engine/local_header.h"
#include "engine/part_spelling.h"
#include "engine/resync.h"
#include "engine/run_flag.h"
#include "engine/scan_source.h"
#include "engine/streamed_entry.h"

namespace zizo {

// What the entries of one file share while they are salvaged.
struct SalvageContext {
  SalvageContext(ScanSource& source, const RunFlag& run_flag, std::string work_folder)
      : source(source),
        run_flag(run_flag),
        work_folder(std::move(work_folder)),
        budget(source.Length()),
        repair_budget(2 * source.Length() + (16ull << 20)) {}

  ScanSource& source;
  const RunFlag& run_flag;
  std::string work_folder;  // empty: nothing is written
  StoredEntryMeasure stored;
  SpeculationBudget budget;
  // Inflated bytes the search for flipped bits may still spend in this file.
  uint64_t repair_budget;
  // The check of the part kept under each name: a later entry of the same name replaces it
  // only when it is no worse.
  std::unordered_map<std::string, EntryCheck> kept;
  // Names that differ only in case are one part, under the first spelling.
  PartSpelling spelling;
};

struct EntryOutcome {
  std::optional<SalvagedEntry> row;  // an entry the package had, with what became of it
  uint64_t next = 0;                 // where the scan goes on
  // errno of each failure of the file system while its part was written.
  std::vector<int> errors;
};

// Whether deep salvage takes the header at all: a name of printable bytes, and a method it can
// read (stored or deflated). Anything else is bytes that only look like a header.
bool IsPlausibleHeader(const LocalHeader& header);

// Salvages the entry of `header` into context.work_folder.
EntryOutcome SalvageEntry(SalvageContext& context, const LocalHeader& header);

}  // namespace zizo
