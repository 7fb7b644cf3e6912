// The repair job: the Repair files command, the worker that scans and extracts every listed
// file, and the Stop command. The same functions serve the desktop program and the
// command-line tool.
#pragma once

#include <functional>

#include "jobs/view_ops.h"
#include "jobs/work_root.h"

namespace zizo {

// The Repair files command: enters the Repairing state, sets the run flag, empties the log,
// the bars and the preview, then calls `start_worker`, which runs RepairWorker(params) on a
// worker thread (or in place). The view keeps its own record that a repair has run.
void OnRepairFiles(JobParams& params, const std::function<void()>& start_worker);

// The worker: deletes the previous work root, repairs every row of the file list in order and
// ends in the Repaired state with the run flag cleared. Never throws; returns 1.
int RepairWorker(const JobParams& params);

// The Stop command: asks the user and, on Yes, disables Stop and clears the run flag. The
// running job notices the flag at its next check.
void OnStop(ViewOps& view, RunFlag& run_flag);

}  // namespace zizo
