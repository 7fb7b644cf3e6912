// How the repair job salvages one file, chosen once per job: the plain scan and extraction, or
// deep salvage. The job calls the same steps in the same order for both, and both return what
// they found as one FileFindings value, which the job reports.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "jobs/file_findings.h"
#include "jobs/view_ops.h"
#include "platform/exclusive_file.h"
#include "zip/scan_source.h"

namespace zizo {

class SalvageStrategy {
 public:
  virtual ~SalvageStrategy() = default;

  // Fills view.Entries() from the open input, in file order, for the file about to be
  // repaired. A strategy that extracts while it scans writes into `workFolder` (an empty one
  // asks for the scan alone). False when the run flag cut the scan short: the file is then
  // not repaired.
  virtual bool Scan(ViewOps& view, ScanSource& source, const std::string& workFolder,
                    const RunFlag& run_flag) = 0;

  // The name of the file about to be scanned: its extension tells which presentation the
  // package is (a macro-enabled one, a template, a show) where nothing inside it still does.
  virtual void Name(const std::string& path) { (void)path; }

  // Completes `workFolder` from what the scan found, reading parts through the open `source`
  // with scratch files in `scratchFolder`, and drives the file bar. The file in hand is
  // finished after a Stop; only StopsFileInHand(run_flag) ends it at the next part. What
  // became of the file's parts.
  virtual FileFindings Finish(ViewOps& view, const std::string& workFolder,
                              const ExclusiveFile& source,
                              const std::filesystem::path& scratchFolder,
                              const RunFlag& run_flag) = 0;

  // Whether the entry list is given once extraction has checked each part (rather than
  // right after the scan).
  virtual bool ListsAfterExtraction() const = 0;
};

// A new strategy for one job.
std::unique_ptr<SalvageStrategy> MakeStrategy(SalvageMode mode);

// The strategy of a job: the one its parameters give, or a new one of its mode.
std::shared_ptr<SalvageStrategy> StrategyOf(const JobParams& params);

}  // namespace zizo
