// The deep strategy's view side: the single pass of deep salvage with the file bar following
// its position, then the package completed and everything found logged, ending in a summary.
#pragma once

#include <string>

#include "completion/package_completion.h"
#include "jobs/view_ops.h"
#include "zip/deep_salvage.h"

namespace zizo {

struct DeepSummary {
  int found = 0;        // entries of the package the scan found
  int recovered = 0;    // entries written into the work folder, whole or in part
  int partial = 0;      // of those, damaged parts kept with what came before the damage
  int corrected = 0;    // of those, parts whose one flipped bit was found and set right
  int mismatches = 0;   // of those, parts kept whose bytes do not match their CRC-32
  int synthesised = 0;  // parts written anew
  int dropped = 0;      // relationships removed because their part was lost
};

// Salvages the open input into `workFolder` and fills view.Entries(), driving the file bar.
DeepScanResult DeepSalvageIntoFolder(ViewOps& view, ScanSource& source,
                                     const std::string& workFolder, const RunFlag& run_flag);

// Completes the package in `workFolder` and logs what the scan and the completion found, then
// the summary line. Parts the machine could not write are the job's to report.
DeepSummary CompleteDeepSalvage(ViewOps& view, const std::string& workFolder,
                                const std::string& sourcePath, const DeepScanResult& found);

// The summary line's text after the path, e.g. " deep salvage: 12 parts found, ...\r\n".
std::string DeepSummaryText(const DeepSummary& summary);

}  // namespace zizo
