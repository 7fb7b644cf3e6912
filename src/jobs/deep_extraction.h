// Deep salvage of one file's work folder: every extracted part is checked against its CRC-32,
// the package is completed so that it opens, and the log says what was found and done.
#pragma once

#include <string>

#include "jobs/view_ops.h"

namespace zizo {

struct DeepSummary {
  int found = 0;        // entries the scan admitted
  int recovered = 0;    // entries written into the work folder
  int mismatches = 0;   // of those, parts kept whose bytes do not match their CRC-32
  int synthesised = 0;  // parts written anew
  int dropped = 0;      // relationships removed because their part was lost
};

// Fills `workFolder` from view.Entries() as the plain extraction does, marks each entry's
// check in the table, completes the package and logs the findings and a summary line.
DeepSummary DeepExtractAll(ViewOps& view, const std::string& workFolder,
                           const std::string& sourcePath);

// The summary line's text after the path, e.g. " deep salvage: 12 parts found, ...\r\n".
std::string DeepSummaryText(const DeepSummary& summary);

}  // namespace zizo
