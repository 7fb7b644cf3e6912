// What the repair found in one file, as the job reports it: the salvage's findings (every part
// with its check and evidence, the copies and packages left out, the parts the machine could
// not write) and, for deep salvage, what completing the package did. Both salvage modes return
// this one value; ReportFile says it.
#pragma once

#include "completion/package_completion.h"
#include "jobs/salvage_mode.h"
#include "salvage/salvage_findings.h"
#include "salvage/transfer_marks.h"

namespace zizo {

struct FileFindings {
  SalvageFindings salvage;
  // The mode that read the file. Deep salvage checks every part and completes the package; the
  // plain scan does neither and leaves `completion` empty. Every reader asks Checked().
  SalvageMode mode = SalvageMode::Plain;
  // For deep salvage: whether anything of the presentation survived (HoldsPresentation), asked
  // once when the salvage ends.
  bool holdsPresentation = false;
  PackageCompletion completion;
  // What a transfer left around or across the package, seen before the scan.
  TransferMarks transfer;

  bool Checked() const { return mode == SalvageMode::Deep; }
};

// Whether anything of the presentation itself survived: a slide or a slide master kept in the
// work folder, whole or not. Parts completion writes anew do not count.
bool HoldsPresentation(const SalvageFindings& findings);

}  // namespace zizo
