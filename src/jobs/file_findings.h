// What the repair found in one file, as the job reports it: the salvage's findings (every part
// with its check and evidence, the copies and packages left out, the parts the machine could
// not write) and, for deep salvage, what completing the package did. Both salvage modes return
// this one value; ReportFile says it.
#pragma once

#include "completion/package_completion.h"
#include "salvage/salvage_findings.h"

namespace zizo {

struct FileFindings {
  SalvageFindings salvage;
  // Deep salvage checks every part and completes the package; the plain scan does neither and
  // leaves this false, `completion` empty.
  bool checked = false;
  PackageCompletion completion;
};

// Whether anything of the presentation itself survived: a slide or a slide master kept in the
// work folder, whole or not. Parts completion writes anew do not count.
bool HoldsPresentation(const SalvageFindings& findings);

}  // namespace zizo
