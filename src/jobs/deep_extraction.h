// The deep strategy's steps: the single pass of deep salvage into the work folder with the file
// bar following its position, then the package completed unless nothing of the presentation
// survived.
#pragma once

#include <string>

#include "jobs/file_findings.h"
#include "jobs/view_ops.h"
#include "zip/scan_source.h"

namespace zizo {

// Salvages the open input into `workFolder` (nothing is written when it is empty) and fills
// view.Entries(), driving the file bar. A Stop lets the file in hand finish; only a confirmed
// Exit cuts it short.
SalvageFindings DeepSalvageIntoFolder(ViewOps& view, ScanSource& source,
                                      const std::string& workFolder, const RunFlag& run_flag);

// Completes the package in `workFolder` from what the pass found in the file `path`; the file
// bar ends full.
FileFindings CompleteDeepSalvage(ViewOps& view, const std::string& workFolder,
                                 SalvageFindings found, const std::string& path = {});

}  // namespace zizo
