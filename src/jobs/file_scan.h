// Scanning one listed file: opened once for its whole job, shared with other readers, its
// progress logged, its entries put into the view's entry table by the job's strategy.
#pragma once

#include <optional>
#include <string>

#include "jobs/salvage_strategy.h"
#include "jobs/view_ops.h"
#include "platform/exclusive_file.h"
#include "salvage/foreign_file.h"
#include "salvage/transfer_marks.h"

namespace zizo {

// Opens `path` into `input` (shared with other readers: a writer's lock keeps it out), logs
// " file is open....", creates `workFolder` (unless empty), scans the file into view.Entries()
// with `strategy`, logs " file is extracted...." and " file is closed....". The file stays
// open in `input`, for the extraction to read every part through it. False when the file
// cannot be opened, or its work folder cannot be made (the user has been shown the reason, and
// nothing is scanned).
// A file that is plainly no deck (RecogniseForeignFile) is not scanned: nothing is made, the
// input is closed, and `end` says what it is.
struct ScanEnd {
  // The file could not be opened (it vanished, or is no file one can read): said in red.
  bool notOpened = false;
  bool whole = false;  // the scan reached the end (the run flag can cut it)
  std::optional<ForeignFile> foreign;
  TransferMarks transfer;  // of a file that was scanned
};
bool SalvageScan(ViewOps& view, const std::string& path, const RunFlag& run_flag,
                 SalvageStrategy& strategy, const std::string& workFolder, ExclusiveFile& input,
                 ScanEnd* end = nullptr);

// The scan alone, with the strategy of params.mode.
bool SalvageScan(ViewOps& view, const std::string& path, const JobParams& params);

}  // namespace zizo
