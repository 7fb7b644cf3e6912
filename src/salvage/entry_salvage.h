// Deep salvage of one entry: its data checked against its header (or the descriptor after it)
// as it is read, a header whose sizes lie told from one whose data is damaged, a flipped bit set
// right, and what is left of damaged XML made whole. Each entry's data is read once; what
// became of the part is returned as a finding with its evidence.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/run_flag.h"
#include "platform/work_budget.h"
#include "salvage/package_boundary.h"
#include "salvage/part_sink.h"
#include "salvage/part_spelling.h"
#include "salvage/salvage_findings.h"
#include "salvage/salvage_limits.h"
#include "zip/descriptors.h"
#include "zip/entry_table.h"
#include "zip/local_header.h"
#include "zip/record_boundary.h"
#include "zip/scan_source.h"

namespace zizo {

// What the entries of one file share while they are salvaged.
struct SalvageContext {
  SalvageContext(ScanSource& source, RunCheck run_flag, PartStore& store, PackageBoundary& boundary)
      : source(source),
        run_flag(run_flag),
        store(store),
        boundary(boundary),
        budget(SalvageBudgetFor(source.Length())),
        repair_budget(RepairBudgetFor(source.Length())),
        read_past_budget(SalvageBudgetFor(source.Length())) {}

  ScanSource& source;
  RunCheck run_flag;
  PartStore& store;
  // The packages of the file by their end records: an entry whose data is a package is bounded
  // by it when its size field does not fit.
  PackageBoundary& boundary;
  StoredEntryMeasure stored;
  WorkBudget budget;
  // Bytes the search for flipped bits may still read and inflate in this file: a few times its
  // length and a fixed allowance (RepairBudgetFor), so that no input makes the search cost more
  // than a few passes over it and a second or so.
  WorkBudget repair_budget;
  // Bytes that reading damaged deflate streams again past their damage may still decode in this
  // file, as many again.
  WorkBudget read_past_budget;
  // The check of the part kept under each name: a later entry of the same name is a copy, left
  // out, whatever it holds.
  std::unordered_map<std::string, EntryCheck> kept;
  // Names that differ only in case are one part, under the first spelling.
  PartSpelling spelling;
  // Where stored data ended at a record before its size did: from that record to where its size
  // ends, the records may be another file's, brought in with a run of its bytes.
  std::vector<RecordSpan> overrun;

  // Whether `offset` lies where stored data's size says its data still runs.
  bool InsideOverrun(uint64_t offset) const;
};

// How one entry is read.
struct ReadOptions {
  // What the header it is read by is: a local header, or a central directory record.
  Witness witness = Witness::Header;
  // Read by a second witness: only a part its CRC-32 proves whole is written, in place of any
  // kept under its name.
  bool only_whole = false;
  // Another package's part: read only to learn where it ends, as a copy is.
  bool left_out = false;
  // A relationships part's text is returned with the outcome (EntryOutcome::relationships).
  bool hold_relationships = false;
};

struct EntryOutcome {
  std::optional<SalvagedEntry> row;  // the entry as the table lists it
  // What became of the part; nothing for an entry that holds no part (an empty one).
  std::optional<PartFinding> finding;
  bool copy = false;     // a later copy of a part already kept: left out
  bool stopped = false;  // the run flag ended the reading of its data
  uint64_t next = 0;     // where the scan goes on
  // errno of each failure of the file system while its part was written.
  std::vector<int> errors;
  // The text of a relationships part as it came out, when ReadOptions asked for it.
  std::optional<std::string> relationships;
};

// Whether deep salvage takes the header at all: a name of printable bytes, and a method it can
// read (stored or deflated). Anything else is bytes that only look like a header.
bool IsPlausibleHeader(const LocalHeader& header);
// The same, but for a name holding control characters (which no part's name may hold).
bool IsPlausibleButForItsName(const LocalHeader& header);
// A byte no part's name may hold: a control character.
bool IsControlByte(char c);

// Salvages the entry of `header` into context.store.
EntryOutcome SalvageEntry(SalvageContext& context, const LocalHeader& header,
                          const ReadOptions& options = {});

}  // namespace zizo
