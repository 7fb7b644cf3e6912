// Scanning one listed file: opened exclusively, its progress logged, its entries put into the
// view's entry table by the job's strategy.
#pragma once

#include <string>

#include "jobs/salvage_strategy.h"
#include "jobs/view_ops.h"

namespace zizo {

// Opens `path` exclusively, logs " file is open....", creates `workFolder` (unless empty),
// scans the file into view.Entries() with `strategy`, logs " file is extracted...." and
// " file is closed....". False only when the file cannot be opened (the user has been shown
// the reason); no work folder is made then.
bool SalvageScan(ViewOps& view, const std::string& path, const RunFlag& run_flag,
                 SalvageStrategy& strategy, const std::string& workFolder);

// The scan alone, with the strategy of params.mode.
bool SalvageScan(ViewOps& view, const std::string& path, const JobParams& params);

}  // namespace zizo
