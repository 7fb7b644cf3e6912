// The --report file: the whole outcome of a run as JSON for scripts, one object per input in
// the order given. Its schema is docs/report.schema.json.
#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "jobs/file_record.h"
#include "jobs/view_ops.h"

namespace zizo {

class JsonReport {
 public:
  JsonReport(std::vector<std::string> paths, SalvageMode mode);

  // What the job said of one file, in any order.
  void Record(const FileRecord& record);
  void Repaired(const std::string& path, RepairOutcome outcome);
  void Saved(const std::string& path, bool whole);

  // The report as text.
  std::string Text() const;

 private:
  struct File {
    std::string path;
    std::string verdict = "not-repaired";
    int exit = 1;
    std::string saved = "not-asked";  // "whole", "partly or not", or "not-asked"
    std::string record;               // the members made from the file's findings
  };
  File* FileOf(const std::string& path);

  std::vector<File> files_;
  SalvageMode mode_;
};

// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text);

// Writes `text` to `path` whole or not at all.
[[nodiscard]] std::error_code WriteReportFile(const std::string& path, const std::string& text);

}  // namespace zizo
