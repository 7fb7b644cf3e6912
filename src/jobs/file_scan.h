// Scanning one listed file: opened once for its whole job, shared with other readers, its
// progress logged, its entries put into the view's entry table by the job's strategy.
#pragma once

#include <string>

#include "jobs/salvage_strategy.h"
#include "jobs/view_ops.h"
#include "platform/exclusive_file.h"

namespace zizo {

// Opens `path` into `input` (shared with other readers: a writer's lock keeps it out), logs
// " file is open....", creates `workFolder` (unless empty), scans the file into view.Entries()
// with `strategy`, logs " file is extracted...." and " file is closed....". The file stays
// open in `input`, for the extraction to read every part through it. False when the file
// cannot be opened, or its work folder cannot be made (the user has been shown the reason, and
// nothing is scanned).
// `scan_whole`, when given, learns whether the scan reached the end (the run flag can cut it).
bool SalvageScan(ViewOps& view, const std::string& path, const RunFlag& run_flag,
                 SalvageStrategy& strategy, const std::string& workFolder, ExclusiveFile& input,
                 bool* scan_whole = nullptr);

// The scan alone, with the strategy of params.mode.
bool SalvageScan(ViewOps& view, const std::string& path, const JobParams& params);

}  // namespace zizo
