// Saying what the repair of one file found, in one place for both salvage modes: the log lines
// of its findings and, for deep salvage, the summary; the machine's failures (the first of a job
// also in a box); the verdict; the row's image and data; and the outcome the command-line tool's
// exit status is made of.
#pragma once

#include <functional>
#include <string>

#include "jobs/file_findings.h"
#include "jobs/file_record.h"
#include "jobs/view_ops.h"

namespace zizo {

// Per job: the first failure of the machine is also shown in a message box, once.
struct JobReport {
  bool machine_failure_shown = false;
  // Told of each salvaged file's record; may be empty.
  std::function<void(const FileRecord& record)> on_record;
};

// Logs and marks row `row` (whose file is `path`, repaired into `folder`) from `findings`. A
// file of which nothing of the presentation survived is not repaired: its folder is deleted.
RepairOutcome ReportFile(ViewOps& view, int row, const std::string& path, const std::string& folder,
                         const FileFindings& findings, JobReport& report);

}  // namespace zizo
