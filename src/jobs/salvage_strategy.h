// How the repair job salvages one file, chosen once per job: the plain scan and extraction, or
// deep salvage. The job calls the same steps in the same order for both.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "jobs/view_ops.h"
#include "platform/exclusive_file.h"
#include "zip/part_failure.h"
#include "zip/scan_source.h"

namespace zizo {

class SalvageStrategy {
 public:
  virtual ~SalvageStrategy() = default;

  // Fills view.Entries() from the open input, in file order; stops early when `run_flag`
  // drops. A strategy that extracts while it scans writes into `workFolder` (an empty one asks
  // for the scan alone).
  virtual void Scan(ViewOps& view, ScanSource& source, const std::string& workFolder,
                    const RunFlag& run_flag) = 0;

  // Completes `workFolder` from what the scan found, reading parts through the open `source`
  // with scratch files in `scratchFolder`; drives the file bar and logs the findings. Stops at
  // the next part once StopsFileInHand(run_flag). The parts that the machine could not write,
  // with the reason.
  virtual std::vector<PartFailure> Extract(ViewOps& view, const std::string& workFolder,
                                           const std::string& sourcePath,
                                           const ExclusiveFile& source,
                                           const std::filesystem::path& scratchFolder,
                                           const RunFlag& run_flag) = 0;

  // Whether the entry list is given once extraction has checked each part (rather than
  // right after the scan).
  virtual bool ListsAfterExtraction() const = 0;
};

// A new strategy for one job.
std::unique_ptr<SalvageStrategy> MakeStrategy(SalvageMode mode);

}  // namespace zizo
