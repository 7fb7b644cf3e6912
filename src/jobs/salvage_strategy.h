// How the repair job salvages one file, chosen once per job: the plain scan and extraction, or
// deep salvage. The job calls the same steps in the same order for both.
#pragma once

#include <string>

#include "engine/entry_table.h"
#include "engine/scan_source.h"
#include "jobs/view_ops.h"

namespace zizo {

class SalvageStrategy {
 public:
  virtual ~SalvageStrategy() = default;

  // Fills `table` from the open input, in file order; stops early when `run_flag` drops.
  virtual void Scan(ScanSource& source, const RunFlag& run_flag, EntryTable& table) const = 0;

  // Fills `workFolder` from view.Entries(), drives the file bar and logs what it found.
  virtual void Extract(ViewOps& view, const std::string& workFolder,
                       const std::string& sourcePath) const = 0;

  // Whether the entry list is given once extraction has checked each part (rather than
  // right after the scan).
  virtual bool ListsAfterExtraction() const = 0;
};

const SalvageStrategy& StrategyFor(SalvageMode mode);

}  // namespace zizo
