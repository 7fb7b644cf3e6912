// Everything the repair of one salvaged file made known, handed to whoever keeps a record of
// the job (the command-line tool's report, the tests' properties) while the findings still live.
#pragma once

#include <string>
#include <vector>

#include "jobs/deck_outcome.h"
#include "jobs/file_findings.h"
#include "jobs/findings_text.h"

namespace zizo {

struct FileRecord {
  std::string path;
  std::string workFolder;
  const FileFindings* findings = nullptr;  // valid during the call only
  DeepSummary summary;
  DeckOutcome deck;                // empty for the plain scan, or with no presentation kept
  std::vector<LogText> sentences;  // the plain outcome, as the log says it
  std::vector<LogText> details;    // the part-level lines, without the path
};

}  // namespace zizo
