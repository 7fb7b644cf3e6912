// How the repair job salvages one file, chosen once per job: the plain scan and extraction, or
// deep salvage. The job calls the same steps in the same order for both.
#pragma once

#include <memory>
#include <string>

#include "engine/scan_source.h"
#include "jobs/view_ops.h"

namespace zizo {

class SalvageStrategy {
 public:
  virtual ~SalvageStrategy() = default;

  // Fills view.Entries() from the open input, in file order; stops early when `run_flag`
  // drops. A strategy that extracts while it scans writes into `workFolder` (an empty one asks
  // for the scan alone).
  virtual void Scan(ViewOps& view, ScanSource& source, const std::string& workFolder,
                    const RunFlag& run_flag) = 0;

  // Completes `workFolder` from what the scan found, drives the file bar and logs the
  // findings.
  virtual void Extract(ViewOps& view, const std::string& workFolder,
                       const std::string& sourcePath) = 0;

  // Whether the entry list is given once extraction has checked each part (rather than
  // right after the scan).
  virtual bool ListsAfterExtraction() const = 0;
};

// A new strategy for one job.
std::unique_ptr<SalvageStrategy> MakeStrategy(SalvageMode mode);

}  // namespace zizo
